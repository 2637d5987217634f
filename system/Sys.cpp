// vxSysLocal, the system layer's interface object behind `sys`, and the language variable.
#include <cstdio>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Sys.h"
#include "framework/files/FileSystem.h"
#include "system/System.h"

static const char* languageNames[] = {"english", "spanish", "italian", "german",   "french",
                                      "russian", "polish",  "korean",  "japanese", "chinese", nullptr};

static void ArgCompletion_Language(const vxCmdArgs& args, void (*callback)(const char* s)) {
    for (int i = 0; languageNames[i]; i++) {
        callback(FormatTempString("%s %s", args.Argv(0), languageNames[i]));
    }
}

vxCVar sys_lang("sys_lang", "english", CVF_SYSTEM | CVF_ARCHIVE, "", languageNames, ArgCompletion_Language);

static char exitSpawnPath[1024];
static bool exitAfterProcess = false;

// Starting other programs is not supported on this platform.
static void Sys_SpawnProcess(const char* path, bool) { (void)path; }

class vxSysLocal : public vxSys {
public:
    void DebugPrintf(const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        Sys_DebugVPrintf(fmt, args);
        va_end(args);
    }
    void DebugVPrintf(const char* fmt, va_list args) override { Sys_DebugVPrintf(fmt, args); }
    unsigned int GetClockTicks() override { return Sys_Milliseconds(); }
    int GetProcessorId() override { return Sys_GetProcessorId(); }
    const char* GetProcessorString() override { return Sys_GetProcessorString(); }
    void FPU_SetFTZ(bool) override {}
    void FPU_SetDAZ(bool) override {}
    const char* FPU_GetState() override { return ""; }
    bool FPU_StackIsEmpty() override { return true; }
    bool LockMemory(void*, int) override { return true; }
    bool UnlockMemory(void*, int) override { return true; }
    uintptr_t LoadLibrary(const char*) override { return 0; }
    void* GetLibraryProc(uintptr_t, const char*) override { return nullptr; }
    void UnloadLibrary(uintptr_t) override {}
    void LibraryFileName(const char* baseName, char* buffer, int bufferSize) override {
        if (bufferSize > 0) snprintf(buffer, static_cast<size_t>(bufferSize), "%s.so", baseName);
    }
    sysEvent_t GenerateMouseButtonEvent(int button, bool down) override { return MakeEvent(SYSEV_KEY, button + 186, down); }
    sysEvent_t GenerateMouseMoveEvent(int deltaX, int deltaY) override { return MakeEvent(SYSEV_MOUSE, deltaX, deltaY); }
    sysEvent_t GenerateValuePairEvent(int value, int value2) override {
        return MakeEvent(SYSEV_JOYSTICK_AXIS, value, value2);
    }
    void OpenURL(const char* url, bool quit) override;
    void StartProcess(const char* exePath, bool quit) override;

private:
    static sysEvent_t MakeEvent(int type, int value, int value2) {
        sysEvent_t event = {};
        event.type = type;
        event.value = value;
        event.value2 = value2;
        return event;
    }
};

void vxSysLocal::StartProcess(const char* exePath, bool quit) {
    if (!quit) {
        common->DeveloperPrintf("Sys_StartProcess %s\n", exePath);
        Sys_SpawnProcess(exePath, false);
        return;
    }
    common->DeveloperPrintf("Sys_StartProcess %s (delaying until final exit)\n", exePath);
    vxStr::Copynz(exitSpawnPath, exePath, sizeof(exitSpawnPath));
    cmdSystem->BufferCommandText(EXEC_APPEND, "quit\n");
}

void vxSysLocal::OpenURL(const char* url, bool quit) {
    if (exitAfterProcess) {
        common->DeveloperPrintf("Sys_OpenURL: already in a doexit sequence, ignoring %s\n", url);
        return;
    }
    common->Printf("Open URL: %s\n", url);
    vxStr script = fileSystem->BuildOSPath(cvarSystem->GetCVarString("fs_savepath"), "", "openurl.sh");
    vxFile* f = fileSystem->OpenExplicitFileRead(script.c_str());
    if (!f) {
        script = fileSystem->BuildOSPath(cvarSystem->GetCVarString("fs_basepath"), "", "openurl.sh");
        f = fileSystem->OpenExplicitFileRead(script.c_str());
    }
    if (!f) {
        common->Printf("Can't find URL script 'openurl.sh' in either savepath or basepath\n");
        common->Printf("OpenURL '%s' failed\n", url);
        return;
    }
    fileSystem->CloseFile(f);
    if (quit) {
        exitAfterProcess = true;
    }
    common->Printf("URL script: %s\n", script.c_str());
    // The address reaches the script as one argument: no program is started on this platform,
    // so nothing here hands it to a shell.
    StartProcess(script.c_str(), quit);
}

static vxSysLocal sysLocal;
vxSys* sys = &sysLocal;
