// The command system's interface: console commands and the command buffer.
#ifndef VX_FRAMEWORK_CMDSYSTEM_H
#define VX_FRAMEWORK_CMDSYSTEM_H

class vxCmdArgs;
class vxFile;

enum {
    CMDF_ALL = -1,
    CMDF_CHEAT = 1 << 0,     // refused in multiplayer unless net_allowCheats is set
    CMDF_SYSTEM = 1 << 1,
    CMDF_RENDERER = 1 << 2,
    CMDF_SOUND = 1 << 3,
    CMDF_GAME = 1 << 4,
    CMDF_TOOL = 1 << 5       // refused in multiplayer like a cheat
};

enum cmdExecution_t {
    EXEC_NOW = 0,     // executes at once, leaving the buffer alone
    EXEC_INSERT = 1,  // in front of the buffered text
    EXEC_APPEND = 2   // after the buffered text
};

typedef void (*cmdHandlerFn)(const vxCmdArgs& args);
typedef void (*argCompletionFn)(const vxCmdArgs& args, void (*callback)(const char* s));

class vxCmdSystem {
public:
    virtual ~vxCmdSystem() {}

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    virtual void AddCommand(const char* name, cmdHandlerFn handler, int flags, const char* description,
                            argCompletionFn argCompletion = nullptr) = 0;
    virtual void RemoveCommand(const char* name) = 0;
    virtual void RemoveFlaggedCommands(int flags) = 0;
    virtual void CommandCompletion(void (*callback)(const char* s)) = 0;
    virtual void ArgCompletion(const char* cmdString, void (*callback)(const char* s)) = 0;
    virtual void BufferCommandText(cmdExecution_t exec, const char* text) = 0;
    virtual void ExecuteCommandBuffer() = 0;
    // Extensions end with a null pointer.
    virtual void ArgCompletion_FolderExtension(const vxCmdArgs& args, void (*callback)(const char* s),
                                               const char* folder, bool stripFolder, ...) = 0;
    virtual void ArgCompletion_DeclName(const vxCmdArgs& args, void (*callback)(const char* s), int type) = 0;
    virtual void BufferCommandArgs(cmdExecution_t exec, const vxCmdArgs& args) = 0;
    virtual void SetupReloadEngine(const vxCmdArgs& args) = 0;
    virtual bool PostReloadEngine() = 0;
};

extern vxCmdSystem* cmdSystem;

#endif
