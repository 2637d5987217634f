// The common object's implementation, private to the engine core (and its tests): start-up,
// the frame loop and the asynchronous tic, printing, errors, shut-down and the command line.
#ifndef VX_FRAMEWORK_COMMONLOCAL_H
#define VX_FRAMEWORK_COMMONLOCAL_H

#include <atomic>
#include <mutex>

#include "core/lib/CmdArgs.h"
#include "core/lib/LangDict.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/Common.h"

class vxCVar;

// Error states.
enum { ERP_NONE = 0, ERP_FATAL = 1, ERP_DROP = 2 };

const int MAX_PRINT_MSG = 4096;
const int MAX_CONSOLE_LINES = 32;
// The colour escape of warnings: yellow on the console, removed on the terminal.
#define WARNING_COLOR "^3"

class vxCommonLocal : public vxCommon {
public:
    vxCommonLocal();
    ~vxCommonLocal() override;

    void Init(int argc, const char* const* argv) override;
    void Shutdown() override;
    [[noreturn]] void Quit() override;
    bool IsInitialized() const override { return initialized; }
    void Frame() override;
    void GUIFrame(bool execCmd, bool network) override;
    void Async() override;
    void StartupVariable(const char* match, bool once) override;
    void InitTool(int toolFlag, const vxDict* dict) override;
    void ActivateTool(bool active) override { toolActive = active; }
    void WriteConfigToFile(const char* filename) override;
    void WriteFlaggedCVarsToFile(const char* filename, int flags, const char* setCmd) override;
    void BeginRedirect(char* buffer, int buffersize, void (*flush)(const char*)) override;
    void EndRedirect() override;
    void SetRefreshOnPrint(bool set) override {
        refreshOnPrint = set;
        printRefreshPending = set;
    }
    void ToolCommandFailed() override { toolCommandFailed = true; }
    void Printf(const char* fmt, ...) override VX_PRINTF_LIKE(2, 3);
    void VPrintf(const char* fmt, va_list args) override;
    void DeveloperPrintf(const char* fmt, ...) override VX_PRINTF_LIKE(2, 3);
    void Warning(const char* fmt, ...) override VX_PRINTF_LIKE(2, 3);
    void DeveloperWarning(const char* fmt, ...) override VX_PRINTF_LIKE(2, 3);
    void PrintWarnings() override;
    void ClearWarnings(const char* reason) override;
    [[noreturn]] void Error(const char* fmt, ...) override VX_PRINTF_LIKE(2, 3);
    [[noreturn]] void FatalError(const char* fmt, ...) override VX_PRINTF_LIKE(2, 3);
    bool SetClientErrors(bool set) override {
        const bool previous = clientErrors;
        clientErrors = set;
        return previous;
    }
    vxLangDict* GetLanguageDict() override { return &languageDict; }
    const char* KeysFromBinding(const char* bind) override;
    const char* BindingFromKey(const char* key) override;
    int ButtonState(int key) override;
    int KeyState(int key) override;
    bool GetAdditionalFunction(int type, additionalFunction_t* function, void** userArg) override;

    // The command line: lines that each begin with a "+" argument.
    void ParseCommandLine(int argc, const char* const* argv);
    void ClearCommandLine() { commandLineLineCount = 0; }
    int GetCommandLineLineCount() const { return commandLineLineCount; }
    const vxCmdArgs& GetCommandLineLine(int index) const { return commandLineLines[index]; }
    // Scans the first words for tool words.
    void CheckToolMode();
    // Buffers every line; true when one of them is a command rather than a "set".
    bool AddStartupCommands();
    // Empties the first "safe" or "cvar_restart" line; true when there was one.
    bool TakeSafeModeLine();
    static bool IsUsageWord(const char* arg);
    static void PrintUsage();

    // One tic of the timer thread.
    void SingleAsyncTic();
    // The tics a precise Async runs at clock time msec, moving lastTicMsec on by each: a tic
    // is 16 ms of clock time at time scale 1, of which at most 10 are caught up, and 16 / scale
    // ms (at least 1) at any other scale, with every missed tic run.
    int TicsDue(int msec, float timescale);
    // The clock milliseconds of one tic at a time scale.
    static int TicMsec(float timescale);
    // The timer's next delay at clock time now: until tic time (ticNumber x 16) when that is
    // ahead, else 1 ms; with precise tics at a time scale other than 1, never past the clock
    // time at which the next tic is due.
    unsigned int TimerDelay(unsigned int now, int ticNumber, float timescale, bool precise) const;
    // Counts an error at clock time now; true for the fifth in a row, each within 100 ms of the
    // one before, which makes it fatal.
    bool IsFifthQuickError(int now);
    // The SDL timer's callback: runs Async, wakes the session and asks for the next call.
    // One tic on the timer thread; returns the milliseconds until the next.
    static unsigned int AsyncTimerCallback();

    int GetErrorState() const { return errorState; }
    const vxList<vxStr>& GetWarningList() const { return warningList; }
    const vxList<vxStr>& GetErrorList() const { return errorList; }
    const char* GetWarningCaption() const { return warningCaption.c_str(); }

private:
    friend class vxCommonCommands;

    void InitGame();
    void ShutdownGame(bool reloading);
    void AddCommands();
    void InitLanguageDict();
    void WriteConfiguration();
    // After the configuration files ran: a user configuration that did not run whole is kept
    // as it is on disk for the rest of the session.
    void CheckUserConfigurationLoaded();
    void CheckMachineSpec();
    // The quality preset of com_machineSpec.
    void SetMachineSpec();
    void PrintLoadingMessage(const char* msg);
    void LoadingMessage(const char* key);
    void FormatInto(char* buffer, int size, const char* fmt, va_list args);
    void PrintWarningText(const char* text);
    void ReloadEngine(bool menu);

    bool initialized;
    bool keepUserConfiguration = false;
    // A tool command (dmap, roq, runAAS, ...) failed: quitting exits with 1.
    bool toolCommandFailed = false;
    bool refreshOnPrint;
    // A tool printing thousands of lines redraws a few times a second, not per line: the
    // first line after refresh is switched on draws, then no sooner than the interval after.
    static const unsigned int PRINT_REFRESH_MSEC = 100;
    bool printRefreshPending = false;
    unsigned int lastPrintRefresh = 0;
    int errorState;
    // Set by vxClientErrorScope; only the main thread's errors are a client's.
    bool clientErrors = false;
    // Read by the timer thread's tic, which may still run while Shutdown begins.
    std::atomic<bool> shuttingDown;
    char errorMessage[MAX_PRINT_MSG];
    char* redirectBuffer;
    int redirectBufferSize;
    void (*redirectFlush)(const char* text);
    vxStr warningCaption;
    vxList<vxStr> warningList;
    vxList<vxStr> errorList;
    vxLangDict languageDict;
    bool asyncTimer;

    int lastTicMsec;
    int lastErrorTime;
    int errorCount;
    int lastSpeedsTime;

    vxCmdArgs commandLineLines[MAX_CONSOLE_LINES + 1];  // and a closing "quit" past the limit
    int commandLineLineCount;

    // Any thread may print; the lock keeps one message whole from formatting to terminal.
    std::recursive_mutex printLock;
};

extern vxCommonLocal commonLocal;

// The common object's console variables that its other files read.
extern vxCVar com_machineSpec;
extern vxCVar com_timestampPrints;
extern vxCVar com_enableDebuggerServer;
extern vxCVar com_developer;
extern vxCVar com_forceGenericSIMD;
extern vxCVar com_speeds;
extern vxCVar com_skipRenderer;
extern vxCVar com_asyncInput;
extern vxCVar com_asyncSound;
extern vxCVar com_preciseTic;
extern vxCVar com_timescale;

#endif
