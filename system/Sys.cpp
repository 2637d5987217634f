// vxSysLocal, the system layer's interface object behind `sys`, the language variable with the
// save-list time stamps it formats, and starting other programs: the process spawner, the
// delayed start at exit and opening web addresses through the "openurl.sh" helper.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Sys.h"
#include "framework/System.h"

static const char* languageNames[] = {"english", "spanish", "italian",  "german",  "french", "russian",
                                      "polish",  "korean",  "japanese", "chinese", nullptr};

static void ArgCompletion_Language(const vxCmdArgs& args, void (*callback)(const char* s)) {
    for (int i = 0; languageNames[i]; i++) {
        callback(FormatTempString("%s %s", args.Argv(0), languageNames[i]));
    }
}

vxCVar sys_lang("sys_lang", "english", CVF_SYSTEM | CVF_ARCHIVE, "", languageNames, ArgCompletion_Language);

static bool exitAfterProcess = false;

const char* Sys_TimeStampToText(time_t timeStamp) {
    static char text[1024];
    text[0] = '\0';
    struct tm local;
    if (!localtime_r(&timeStamp, &local)) {
        return text;
    }
    if (vxStr::CompareNoCase(sys_lang.GetString(), "english") == 0) {
        const int hour = local.tm_hour;
        char hourText[16];
        if (hour == 0) {
            snprintf(hourText, sizeof(hourText), "12");
        } else {
            snprintf(hourText, sizeof(hourText), "%02d", hour > 12 ? hour - 12 : hour);
        }
        snprintf(text, sizeof(text), "%02d/%02d/%d\t%s:%02d%s", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                 hourText, local.tm_min, hour < 12 ? "am" : "pm");
    } else {
        snprintf(text, sizeof(text), "%02d/%02d/%d\t%02d:%02d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900,
                 local.tm_hour, local.tm_min);
    }
    return text;
}

// Starts the program twice removed, so it never stays behind as a zombie of the engine; the
// pipe reports whether the exec itself failed. Only fork, exec, write and _exit run in the
// children: the engine may have other threads.
bool Sys_SpawnProcess(const char* path, const char* argument) {
    if (!path || path[0] == '\0') {
        return false;
    }
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return false;
    }
    char* argv[3] = {const_cast<char*>(path), const_cast<char*>(argument), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        if (fork() == 0) {
            execv(path, argv);
            const int error = errno;
            ssize_t written = write(report[1], &error, sizeof(error));
            (void)written;
            _exit(127);
        }
        _exit(0);
    }
    close(report[1]);
    if (child < 0) {
        close(report[0]);
        return false;
    }
    waitpid(child, nullptr, 0);
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof(error));
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got > 0) {
        Sys_Printf("Sys_SpawnProcess: %s: %s\n", path, strerror(error));
        return false;
    }
    return true;
}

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
        if (bufferSize > 0)
            snprintf(buffer, static_cast<size_t>(bufferSize), "%s.so", baseName);
    }
    sysEvent_t GenerateMouseButtonEvent(int button, bool down) override {
        return MakeEvent(SYSEV_KEY, button + 186, down);
    }
    sysEvent_t GenerateMouseMoveEvent(int deltaX, int deltaY) override {
        return MakeEvent(SYSEV_MOUSE, deltaX, deltaY);
    }
    sysEvent_t GenerateValuePairEvent(int value, int value2) override {
        return MakeEvent(SYSEV_JOYSTICK_AXIS, value, value2);
    }
    void OpenURL(const char* url, bool quit) override;
    void StartProcess(const char* exePath, bool quit) override { StartProgram(exePath, nullptr, quit); }

private:
    static sysEvent_t MakeEvent(int type, int value, int value2) {
        sysEvent_t event = {};
        event.type = type;
        event.value = value;
        event.value2 = value2;
        return event;
    }
    static void StartProgram(const char* path, const char* argument, bool quit);
};

// With quit the program starts from the exit path, after the engine has shut down in order.
void vxSysLocal::StartProgram(const char* path, const char* argument, bool quit) {
    if (!quit) {
        common->DeveloperPrintf("Sys_StartProcess %s\n", path);
        Sys_SpawnProcess(path, argument);
        return;
    }
    common->DeveloperPrintf("Sys_StartProcess %s (delaying until final exit)\n", path);
    Sys_SetExitSpawn(path, argument);
    cmdSystem->BufferCommandText(EXEC_APPEND, "quit\n");
}

// A "file://" address names a file the engine saved itself (a verified update): it is handed
// on only for a regular file below the save folder, links resolved, so a server cannot make
// the helper open anything else on the machine.
static bool IsSavedFileAddress(const char* url) {
    if (vxStr::CompareNoCaseN(url, "file://", 7) != 0) {
        return false;
    }
    const char* savePath = cvarSystem->GetCVarString("fs_savepath");
    char saveFolder[PATH_MAX];
    char file[PATH_MAX];
    if (!savePath[0] || !realpath(savePath, saveFolder) || !realpath(url + 7, file)) {
        return false;
    }
    const size_t folderLength = strlen(saveFolder);
    return strncmp(file, saveFolder, folderLength) == 0 && file[folderLength] == '/' &&
           Sys_GetPathType(file) == PATHTYPE_FILE;
}

// Only web addresses and saved files are handed on: any other scheme (javascript:, a bare
// path, a file elsewhere) could make the helper open or run something local.
static bool IsOpenableAddress(const char* url) {
    if (vxStr::CompareNoCaseN(url, "http://", 7) != 0 && vxStr::CompareNoCaseN(url, "https://", 8) != 0 &&
        !IsSavedFileAddress(url)) {
        return false;
    }
    for (const char* c = url; *c; c++) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte < 32 || byte == 127)
            return false;
    }
    return strlen(url) < 1024;
}

// The helper script is taken from the executable's folder only: the save and game folders
// are writable by downloads and by the game itself, so a script there could be planted.
void vxSysLocal::OpenURL(const char* url, bool quit) {
    if (exitAfterProcess) {
        common->DeveloperPrintf("Sys_OpenURL: already in a doexit sequence, ignoring %s\n", url);
        return;
    }
    common->Printf("Open URL: %s\n", url);
    if (!IsOpenableAddress(url)) {
        common->Printf("OpenURL '%s' failed\n", url);
        return;
    }
    vxStr script;
    if (!Sys_GetPath(PATH_EXE, script)) {
        common->Printf("OpenURL '%s' failed\n", url);
        return;
    }
    const vxStr folder = script;
    script += "/openurl.sh";
    if (Sys_GetPathType(script.c_str()) != PATHTYPE_FILE) {
        common->Printf("Can't find URL script 'openurl.sh' in %s\n", folder.c_str());
        common->Printf("OpenURL '%s' failed\n", url);
        return;
    }
    if (quit) {
        exitAfterProcess = true;
    }
    common->Printf("URL script: %s\n", script.c_str());
    StartProgram(script.c_str(), url, quit);
}

static vxSysLocal sysLocal;
vxSys* sys = &sysLocal;
