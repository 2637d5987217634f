// The common object's print path (redirection, console, terminal, time stamps), warnings,
// the two error levels and the orderly shut-down.

#include <cstdio>

#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/Console.h"
#include "framework/EventLoop.h"
#include "framework/KeyInput.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "framework/UsercmdGen.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/Game.h"
#include "renderer/RenderSystem.h"
#include "session/AsyncNetwork.h"
#include "session/Session.h"
#include "sound/SoundSystem.h"
#include "ui/UserInterface.h"

// The text part of a message holds at most this many characters.
static const int MAX_PRINT_TEXT = MAX_PRINT_MSG - 2;

// Cuts text that is too long to size - 1 characters; size must be at least 1. The last byte is set
// by hand so that the buffer is ended even when vsnprintf reports an error.
void vxCommonLocal::FormatInto(char* buffer, int size, const char* fmt, va_list args) {
    vsnprintf(buffer, static_cast<size_t>(size), fmt, args);
    buffer[size - 1] = '\0';
}

// Formats once, then sends the text one of two ways: into the redirect buffer alone, or to the
// console with its colours and to the terminal without them. Until the cvar system is up, messages
// are dropped.
void vxCommonLocal::VPrintf(const char* fmt, va_list args) {
    if (!cvarSystem || !cvarSystem->IsInitialized()) {
        return;
    }
    // Held through the flush callback and the screen update further down, so a print made from
    // either on this thread takes the lock a second time. That is why it must be recursive.
    std::lock_guard<std::recursive_mutex> lock(printLock);

    char msg[MAX_PRINT_MSG];
    int start = 0;
    const int stamps = com_timestampPrints.GetInteger();
    if (stamps != 0) {
        unsigned int t = Sys_Milliseconds();
        // 1 stamps whole seconds and other non-zero values milliseconds: at 12345 ms the message
        // begins with [12] or [12345].
        if (stamps == 1) {
            t /= 1000;
        }
        start = snprintf(msg, sizeof(msg), "[%u]", t);
    }
    const int written = vsnprintf(msg + start, static_cast<size_t>(MAX_PRINT_MSG - start), fmt, args);
    // vsnprintf returns the length the whole text needs, which is how a cut shows. The last two
    // bytes are kept for a line end and the terminator, so a message of 4095 characters is cut to
    // 4094, stamp included.
    if (written < 0 || start + written > MAX_PRINT_TEXT) {
        msg[MAX_PRINT_TEXT] = '\n';
        msg[MAX_PRINT_TEXT + 1] = '\0';
        Sys_Printf("vxCommon::VPrintf: truncated to %zd characters\n", strlen(msg) - 1);
    }

    if (redirectBuffer) {
        const int length = static_cast<int>(strlen(msg));
        // The >= leaves room for the terminator. With a 16 byte buffer holding 10 characters, a
        // message of 6 flushes first, while one of 5 is appended and fills it exactly.
        if (length + static_cast<int>(strlen(redirectBuffer)) >= redirectBufferSize) {
            redirectFlush(redirectBuffer);
            redirectBuffer[0] = '\0';
        }
        if (length >= redirectBufferSize) {
            // Would overrun the buffer even when empty: hand it over directly.
            redirectFlush(msg);
        } else {
            vxStr::Append(redirectBuffer, redirectBufferSize, msg);
        }
        return;
    }

    if (console) {
        console->Print(msg);
    }
    vxStr::RemoveColors(msg);
    if (!(com_enableDebuggerServer.GetBool() && (editorFlags & EDITOR_DEBUGGER))) {
        Sys_Printf("%s", msg);
    }

    if (errorState == ERP_FATAL || !session || !Sys_IsMainThread()) {
        return;
    }
    // Only the main task may draw.
    if (refreshOnPrint && !multithreadActive) {
        const unsigned int now = Sys_Milliseconds();
        // The unsigned difference stays right when the millisecond counter wraps. After a draw at
        // 5000, a line at 5060 draws nothing and one at 5100 draws again.
        if (printRefreshPending || now - lastPrintRefresh >= PRINT_REFRESH_MSEC) {
            // Both are updated before drawing, so a message printed by UpdateScreen itself finds
            // the interval just begun and does not start another draw, unless 100 ms have already
            // passed.
            printRefreshPending = false;
            lastPrintRefresh = now;
            session->UpdateScreen(true);
        }
    }
    session->PacifierUpdate();
}

void vxCommonLocal::Printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    VPrintf(fmt, args);
    va_end(args);
}

void vxCommonLocal::DeveloperPrintf(const char* fmt, ...) {
    if (!cvarSystem || !cvarSystem->IsInitialized() || !com_developer.GetBool()) {
        return;
    }
    char msg[MAX_PRINT_MSG];
    va_list args;
    va_start(args, fmt);
    FormatInto(msg, sizeof(msg), fmt, args);
    va_end(args);
    const bool refresh = refreshOnPrint;
    refreshOnPrint = false;
    Printf("^1%s", msg);
    refreshOnPrint = refresh;
}

void vxCommonLocal::BeginRedirect(char* buffer, int buffersize, void (*flush)(const char*)) {
    if (!buffer || buffersize <= 0 || !flush) {
        return;
    }
    redirectBuffer = buffer;
    redirectBufferSize = buffersize;
    redirectFlush = flush;
    redirectBuffer[0] = '\0';
}

void vxCommonLocal::EndRedirect() {
    if (redirectFlush && redirectBuffer && redirectBuffer[0]) {
        redirectFlush(redirectBuffer);
    }
    redirectBuffer = nullptr;
    redirectBufferSize = 0;
    redirectFlush = nullptr;
}

// Prints one warning and keeps it for PrintWarnings; a trailing line end is dropped so every
// warning prints as one line.
void vxCommonLocal::PrintWarningText(const char* text) {
    vxStr warning = text;
    warning.StripTrailing('\n');
    Printf(WARNING_COLOR "WARNING: %s\n", warning.c_str());
    std::lock_guard<std::recursive_mutex> lock(printLock);
    for (int i = 0; i < warningList.Num(); i++) {
        // A repeated warning was printed again above but is listed once, so the total of
        // PrintWarnings counts distinct texts.
        if (warningList[i].Length() == warning.Length() &&
            vxStr::Compare(warningList[i].c_str(), warning.c_str()) == 0) {
            return;
        }
    }
    warningList.Append(warning);
}

void vxCommonLocal::Warning(const char* fmt, ...) {
    char msg[MAX_PRINT_MSG];
    va_list args;
    va_start(args, fmt);
    FormatInto(msg, sizeof(msg), fmt, args);
    va_end(args);
    PrintWarningText(msg);
}

void vxCommonLocal::DeveloperWarning(const char* fmt, ...) {
    if (!cvarSystem || !cvarSystem->IsInitialized() || !com_developer.GetBool()) {
        return;
    }
    char msg[MAX_PRINT_MSG];
    va_list args;
    va_start(args, fmt);
    FormatInto(msg, sizeof(msg), fmt, args);
    va_end(args);
    PrintWarningText(msg);
}

void vxCommonLocal::PrintWarnings() {
    if (warningList.Num() == 0) {
        return;
    }
    Printf("------------- Warnings ---------------\n");
    Printf("during %s...\n", warningCaption.c_str());
    for (int i = 0; i < warningList.Num(); i++) {
        Printf(WARNING_COLOR "WARNING: %s\n", warningList[i].c_str());
    }
    Printf("%d warning%s\n", warningList.Num(), warningList.Num() == 1 ? "" : "s");
}

void vxCommonLocal::ClearWarnings(const char* reason) {
    std::lock_guard<std::recursive_mutex> lock(printLock);
    warningCaption = reason;
    warningList.Clear();
}

// An error storm: errors that keep coming within 100 ms of each other would never let a frame
// finish.
bool vxCommonLocal::IsFifthQuickError(int now) {
    bool storm = false;
    // After a quiet spell, errors at 1000, 1050, 1100, 1150 and 1200 ms set the count to 0, 1, 2,
    // 3 and 4, and the fifth returns true. A gap of 100 ms or more starts again at 0.
    if (now - lastErrorTime < 100) {
        storm = ++errorCount > 3;
    } else {
        errorCount = 0;
    }
    lastErrorTime = now;
    return storm;
}

// Picks a level, then leaves in one of two ways: a drop throws vxException, which Frame catches so
// the next frame can run, and a fatal error runs Shutdown and ends in Sys_Error. errorState must
// be back at ERP_NONE before a throw, or the next error would count as nested.
void vxCommonLocal::Error(const char* fmt, ...) {
    refreshOnPrint = false;

    // One client's error drops that client, whether or not this process draws.
    const bool clientError = clientErrors && Sys_IsMainThread();
    int code = ERP_DROP;
    if (cvarSystem && cvarSystem->GetCVarInteger("fs_copyfiles") != 0) {
        code = ERP_FATAL;
    }
    if (!clientError && (!renderSystem || !renderSystem->IsOpenGLRunning())) {
        code = ERP_FATAL;
    }

    char text[MAX_PRINT_MSG];
    va_list args;
    va_start(args, fmt);
    FormatInto(text, sizeof(text), fmt, args);
    va_end(args);

    if (errorState == ERP_FATAL) {
        // An error inside the fatal path: leave at once, and never as a success.
        Sys_Error("%s", text);
    }
    // An error raised while a drop is still being handled, such as from session->Stop below,
    // arrives with ERP_DROP set and becomes fatal.
    if (errorState != ERP_NONE) {
        code = ERP_FATAL;
    }

    // A client's error ends with its client and lets the frame finish, so errors from several
    // hostile clients in a row are no storm.
    if (!clientError && IsFifthQuickError(static_cast<int>(Sys_Milliseconds()))) {
        code = ERP_FATAL;
    }

    errorState = code;
    // Quit reads this flag and exits with 1, so a failed tool run shows in the exit code even
    // though the error itself was only dropped.
    if (cmdSystem && (cmdSystem->RunningCommandFlags() & CMDF_TOOL)) {
        toolCommandFailed = true;
    }
    vxStr::Copynz(errorMessage, text, sizeof(errorMessage));
    if (clientError && code == ERP_DROP) {
        // The server drops the client with this text; the game and the other clients go on.
        errorState = ERP_NONE;
        throw vxException(errorMessage);
    }
    Sys_SetClipboardData(errorMessage);

    bool known = false;
    for (int i = 0; i < errorList.Num() && !known; i++) {
        known = vxStr::Compare(errorList[i].c_str(), errorMessage) == 0;
    }
    if (!known) {
        errorList.Append(vxStr(errorMessage));
    }

    if (editorFlags & (EDITOR_GUI | EDITOR_DEBUGGER)) {
        errorState = ERP_NONE;
        throw vxException(errorMessage);
    }
    if (session) {
        session->Stop();
    }
    if (editorFlags & (EDITOR_GUI | EDITOR_DEBUGGER)) {
        errorState = ERP_NONE;
        throw vxException(errorMessage);
    }

    if (code == ERP_DROP) {
        Printf("********************\nERROR: %s\n********************\n", errorMessage);
        errorState = ERP_NONE;
        throw vxException(errorMessage);
    }

    Printf("********************\nERROR: %s\n********************\n", errorMessage);
    if (cvarSystem && cvarSystem->GetCVarBool("r_fullscreen")) {
        cmdSystem->BufferCommandText(EXEC_NOW, "vid_restart partial windowed\n");
    }
    Shutdown();
    // errorMessage is an array inside this object, so it can still be read after Shutdown.
    Sys_Error("%s", errorMessage);
}

// Prints through Sys_Printf, so the report does not depend on the cvar system being up. An error
// state already set counts as recursion and exits without running Shutdown.
void vxCommonLocal::FatalError(const char* fmt, ...) {
    va_list args;
    if (errorState != ERP_NONE) {
        Sys_Printf("FATAL: recursed fatal error:\n%s\n", errorMessage);
        va_start(args, fmt);
        FormatInto(errorMessage, sizeof(errorMessage), fmt, args);
        va_end(args);
        Sys_Printf("%s\n", errorMessage);
        // A recursion of errors never leaves as a success.
        Sys_Exit(1);
    }
    errorState = ERP_FATAL;
    va_start(args, fmt);
    FormatInto(errorMessage, sizeof(errorMessage), fmt, args);
    va_end(args);
    if (cvarSystem && cvarSystem->IsInitialized() && cvarSystem->GetCVarBool("r_fullscreen")) {
        cmdSystem->BufferCommandText(EXEC_NOW, "vid_restart partial windowed\n");
    }
    Sys_Printf("shutting down: %s\n", errorMessage);
    Shutdown();
    Sys_Error("%s", errorMessage);
}

void vxCommonLocal::Quit() {
    if (errorState == ERP_NONE) {
        // A change made in the frame that quits is saved too.
        WriteConfiguration();
        Shutdown();
    }
    if (toolCommandFailed) {
        Sys_QuitSDL();
        Sys_Exit(1);
    }
    Sys_Quit();
}

void vxCommonLocal::Shutdown() {
    // Set before the timer is stopped: Async returns at once when it sees the flag, so a callback
    // that still gets in runs no tic while the systems below go away.
    shuttingDown = true;
    if (asyncTimer) {
        Sys_StopAsyncTimer();
        asyncTimer = false;
    }
    vxAsyncNetwork::server.StopServer();
    vxAsyncNetwork::client.Shutdown();
    // The history is written through the file system, which ShutdownGame closes, so it must be
    // saved first.
    console->SaveHistory();
    ShutdownGame(false);
    Sys_Shutdown();

    // The console unregisters its commands through cmdSystem, so it must go before that system
    // does.
    console->Shutdown();
    vxKeyTable::Shutdown();
    cvarSystem->Shutdown();
    cmdSystem->Shutdown();

    ClearWarnings(ENGINE_VERSION " shutdown");
    warningCaption.Clear();
    errorList.Clear();
    languageDict.Clear();

    Sys_ModuleShutdownHook("vorn");
    vxLib::ShutDown();
    Sys_ShutdownThreads();
    Sys_QuitSDL();
}

// The tic calls into soundSystem and usercmdGen, so the timer must not be running tics here;
// Shutdown stops it beforehand. The file system goes last.
void vxCommonLocal::ShutdownGame(bool reloading) {
    if (soundSystem) {
        vxSoundWorld* world = soundSystem->GetPlayingSoundWorld();
        if (world) {
            world->StopAllSounds();
        }
    }
    vxAsyncNetwork::client.Shutdown();
    session->Shutdown();
    userInterfaceManager->Shutdown();
    soundSystem->Shutdown();
    vxAsyncNetwork::Shutdown();
    usercmdGen->Shutdown();
    eventLoop->Shutdown();
    renderSystem->Shutdown();
    declManager->Shutdown();
    if (game) {
        game->ShutdownGame();
    }
    fileSystem->Shutdown(reloading);
}

static bool AnswerFalse() { return false; }

// Reads the flag on each call, so a function pointer handed out earlier still gives the current
// answer.
static bool IsDebuggerActive() { return (editorFlags & EDITOR_DEBUGGER) != 0; }

// Returns true with a function for a known type, else warns and returns false. userArg is cleared
// in either case, and function too for an unknown type, so no stale pointer is left.
bool vxCommonLocal::GetAdditionalFunction(int type, additionalFunction_t* function, void** userArg) {
    if (userArg) {
        *userArg = nullptr;
    }
    if (!function) {
        Warning("vxCommonLocal::GetAdditionalFunction: no function slot for type %d", type);
        return false;
    }
    switch (type) {
        case FT_IsDemo: *function = AnswerFalse; return true;
        case FT_IsDebugger: *function = IsDebuggerActive; return true;
        default:
            *function = nullptr;
            Warning("vxCommonLocal::GetAdditionalFunction: unknown type %d", type);
            return false;
    }
}
