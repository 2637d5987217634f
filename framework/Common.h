// The common object's interface: start-up, the frame, printing, errors and shutdown.
// Every subsystem reports through the one implementation behind `common`.
#ifndef VX_FRAMEWORK_COMMON_H
#define VX_FRAMEWORK_COMMON_H

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "core/lib/Lib.h"
#include "core/lib/LibServices.h"

class vxLangDict;
class vxDict;

// Editor and tool bits of editorFlags.
enum {
    EDITOR_NONE = 0,
    EDITOR_RADIANT = 1 << 1,
    EDITOR_GUI = 1 << 2,
    EDITOR_DEBUGGER = 1 << 3,
    EDITOR_MATERIAL = 1 << 12
};

// Types handed out by GetAdditionalFunction.
enum { FT_IsDemo = 1, FT_IsDebugger = 2 };
typedef bool (*additionalFunction_t)();

// The engine's exception: Error throws it and the frame loop (or the start-up) catches it.
class vxException {
public:
    static const int MAX_ERROR_LEN = 1024;
    char error[MAX_ERROR_LEN];

    // A longer text is cut to fit.
    explicit vxException(const char* text = "") {
        const char* from = text ? text : "";
        const size_t length = strnlen(from, MAX_ERROR_LEN - 1);
        memcpy(error, from, length);
        error[length] = '\0';
    }
};

// The engine's version text, and the one "si_version" shows.
#define ENGINE_VERSION "Quolm3 1.5.6 MesaGL AmigaOS4"
extern const char* versionString;

// The length of one tic of game time.
const int USERCMD_MSEC = 16;

// Tics run since start; only the asynchronous tic on the timer thread advances it.
extern std::atomic<int> com_ticNumber;
// com_ticNumber times 16, set at each frame.
extern int frameTime;
// Frames completed.
extern int frameNumber;
// EDITOR_* bits from the command line.
extern int editorFlags;
extern bool toolActive;
// The frame timings the session writes for the com_speeds line.
extern int gameFrameTime;
extern int gameDrawTime;
extern int frontEndTime;
extern int backEndTime;

class vxCVar;
// Read by the server's frame, which prints its rates while it is set.
extern vxCVar com_showAsyncStats;

// Printing and errors are the core library's vxLibCommon, which this extends.
class vxCommon : public vxLibCommon {
public:
    virtual ~vxCommon() {}

    // argc and argv are the process's arguments less the program name.
    virtual void Init(int argc, const char* const* argv) = 0;
    virtual void Shutdown() = 0;
    virtual void Quit() = 0;
    virtual bool IsInitialized() const = 0;
    virtual void Frame() = 0;
    // A reduced frame run by code that holds the main task (modal message boxes, reloads).
    virtual void GUIFrame(bool execCmd, bool network) = 0;
    // Called every 16 ms from the timer thread.
    virtual void Async() = 0;
    // Applies the command line's "set" lines for one variable, or for all when match is null.
    virtual void StartupVariable(const char* match, bool once) = 0;
    virtual void InitTool(int toolFlag, const vxDict* dict) = 0;
    virtual void ActivateTool(bool active) = 0;
    virtual void WriteConfigToFile(const char* filename) = 0;
    virtual void WriteFlaggedCVarsToFile(const char* filename, int flags, const char* setCmd) = 0;
    virtual void BeginRedirect(char* buffer, int buffersize, void (*flush)(const char*)) = 0;
    virtual void EndRedirect() = 0;
    virtual void SetRefreshOnPrint(bool set) = 0;
    // A tool command that ends without its result (a map that does not load or leaks, a
    // parameter file that does not open) says so; an error inside a tool command counts the
    // same. Quitting then exits with 1, so a script that runs the tool sees the failure.
    virtual void ToolCommandFailed() {}

    virtual void Printf(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
    virtual void VPrintf(const char* fmt, va_list args) = 0;
    virtual void DeveloperPrintf(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
    virtual void Warning(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
    virtual void DeveloperWarning(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
    virtual void PrintWarnings() = 0;
    virtual void ClearWarnings(const char* reason) = 0;
    // A recoverable error: unwinds to the frame with a vxException. Never returns.
    [[noreturn]] virtual void Error(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
    // Shuts the engine down and ends the process. Never returns.
    [[noreturn]] virtual void FatalError(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
    // While set, the server is handing one client's messages to the game and an error raised
    // there is that client's: Error only throws its vxException, for the server to drop the
    // client, where it would stop the game (and end a dedicated server's process). Answers the
    // setting it replaces.
    virtual bool SetClientErrors(bool) { return false; }

    virtual vxLangDict* GetLanguageDict() = 0;
    virtual const char* KeysFromBinding(const char* bind) = 0;
    virtual const char* BindingFromKey(const char* key) = 0;
    virtual int ButtonState(int key) = 0;
    virtual int KeyState(int key) = 0;
    virtual bool GetAdditionalFunction(int type, additionalFunction_t* function, void** userArg) = 0;
};

extern vxCommon* common;

// Sets whether errors are one client's for a block, and puts the setting back however the block
// is left: the server's drop of a client sets it off, so an error while dropping stays fatal.
class vxClientErrorScope {
public:
    explicit vxClientErrorScope(bool clientErrors) : previous(common->SetClientErrors(clientErrors)) {}
    ~vxClientErrorScope() { common->SetClientErrors(previous); }
    vxClientErrorScope(const vxClientErrorScope&) = delete;
    vxClientErrorScope& operator=(const vxClientErrorScope&) = delete;

private:
    bool previous;
};

#endif
