// The command system's interface: console commands and the command buffer.
#ifndef VX_FRAMEWORK_CMDSYSTEM_H
#define VX_FRAMEWORK_CMDSYSTEM_H

class vxCmdArgs;
class vxFile;

enum {
    CMDF_ALL = -1,
    CMDF_CHEAT = 1 << 0,  // refused in multiplayer unless net_allowCheats is set
    CMDF_SYSTEM = 1 << 1,
    CMDF_RENDERER = 1 << 2,
    CMDF_SOUND = 1 << 3,
    CMDF_GAME = 1 << 4,
    CMDF_TOOL = 1 << 5  // refused in multiplayer like a cheat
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
    // A name already registered keeps its first command.
    virtual void AddCommand(const char* name, cmdHandlerFn handler, int flags, const char* description,
                            argCompletionFn argCompletion = nullptr) = 0;
    virtual void RemoveCommand(const char* name) = 0;
    virtual void RemoveFlaggedCommands(int flags) = 0;
    virtual void CommandCompletion(void (*callback)(const char* s)) = 0;
    virtual void ArgCompletion(const char* cmdString, void (*callback)(const char* s)) = 0;
    virtual void BufferCommandText(cmdExecution_t exec, const char* text) = 0;
    // Runs the buffered lines until the buffer is empty or a "wait" stops it.
    virtual void ExecuteCommandBuffer() = 0;
    // Extensions end with a null pointer. stripFolder is an int because va_start may not name a
    // parameter that promotes (bool).
    virtual void ArgCompletion_FolderExtension(const vxCmdArgs& args, void (*callback)(const char* s),
                                               const char* folder, int stripFolder, ...) = 0;
    virtual void ArgCompletion_DeclName(const vxCmdArgs& args, void (*callback)(const char* s), int type) = 0;
    virtual void BufferCommandArgs(cmdExecution_t exec, const vxCmdArgs& args) = 0;
    virtual void SetupReloadEngine(const vxCmdArgs& args) = 0;
    // Queues the command kept by SetupReloadEngine; false when there was none.
    virtual bool PostReloadEngine() = 0;
    // An engine reload sets the commands buffered behind it aside while it runs the
    // configuration files, then queues them again behind whatever those leave.
    virtual void HoldBufferedCommands() = 0;
    virtual void ReleaseHeldCommands() = 0;

    // Cheat and tool commands ask this whether a multiplayer game runs. The session installs
    // it when it starts; a null query answers no, so until then every game is single player.
    virtual void SetMultiplayerQuery(bool (*isMultiplayer)()) = 0;

    // Whether the next buffered command is the one named (case-insensitive): a load followed by
    // "quit" need not hold its loading screen for a viewer.
    virtual bool NextCommandIs(const char* name) const {
        (void)name;
        return false;
    }

    // The flags of the command whose handler runs now (the innermost one), 0 between commands:
    // the error path tells a failed tool command by them.
    virtual int RunningCommandFlags() const { return 0; }

    // Whether some of the file's text was never buffered by its last "exec": a line longer than
    // the buffer, or no room left. The configuration is then not written back over it.
    virtual bool ExecLeftTextUnrun(const char* fileName) const {
        (void)fileName;
        return false;
    }
};

extern vxCmdSystem* cmdSystem;

#endif
