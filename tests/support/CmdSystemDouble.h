// A do-nothing vxCmdSystem for tests: commands are dropped, completions and the buffer are
// empty, so a test's fake overrides only the few operations it exercises.
#ifndef VX_TESTS_SUPPORT_CMDSYSTEMDOUBLE_H
#define VX_TESTS_SUPPORT_CMDSYSTEMDOUBLE_H

#include "framework/CmdSystem.h"

class vxCmdSystemDouble : public vxCmdSystem {
public:
    void Init() override {}
    void Shutdown() override {}
    void AddCommand(const char*, cmdHandlerFn, int, const char*, argCompletionFn) override {}
    void RemoveCommand(const char*) override {}
    void RemoveFlaggedCommands(int) override {}
    void CommandCompletion(void (*)(const char*)) override {}
    void ArgCompletion(const char*, void (*)(const char*)) override {}
    void BufferCommandText(cmdExecution_t, const char*) override {}
    void ExecuteCommandBuffer() override {}
    void ArgCompletion_FolderExtension(const vxCmdArgs&, void (*)(const char*), const char*, int, ...) override {}
    void ArgCompletion_DeclName(const vxCmdArgs&, void (*)(const char*), int) override {}
    void BufferCommandArgs(cmdExecution_t, const vxCmdArgs&) override {}
    void SetupReloadEngine(const vxCmdArgs&) override {}
    bool PostReloadEngine() override { return false; }
    void HoldBufferedCommands() override {}
    void ReleaseHeldCommands() override {}
    void SetMultiplayerQuery(bool (*)()) override {}
};

#endif
