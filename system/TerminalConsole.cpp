// The terminal console: console commands typed on standard input. On a terminal the input is
// read a byte at a time in raw mode and edited with an edit line, with Tab completion and a
// 64-line history, and all terminal output is written around the typed line. Otherwise whole
// lines are read, so commands can be piped in.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/EditLine.h"
#include "framework/KeyInput.h"
#include "framework/System.h"

static vxCVar in_tty("in_tty", "0", CVF_BOOL | CVF_SYSTEM | CVF_INIT, "terminal tab-completion and history");

static const int TERMINAL_HISTORY = 64;

static vxEditLine terminalLine;
static vxEditLine terminalBackupLine;
static vxStr terminalHistory[TERMINAL_HISTORY];
static int historyCount = 0;
static int historyStart = 0;
static int historyPosition = 0;
static char completedLine[MAX_EDIT_LINE];
static bool terminalActive = false;
static int terminalHideCount = 0;
static struct termios savedModes;
static int savedStatusFlags = 0;

// Other threads print while the main thread edits the line: the line, the history and the
// hide count change only under this lock. Recursive, because reading prints.
static std::recursive_mutex terminalLock;

// Bytes of standard input not yet handed on as a line, when the terminal console is off.
static char pendingInput[MAX_EDIT_LINE];
static int pendingLength = 0;
static bool discardingLine = false;

// Standard input that is not a terminal and has ended is looked at again only this often: a
// pipe or /dev/null stays at its end, and a frame need not pay two system calls to see that
// again; a file that grows or a fifo that a new writer opens is still read, a moment later.
static const unsigned int ENDED_INPUT_LOOK_MSEC = 1000;
static bool inputEnded = false;
static unsigned int nextEndedInputLook = 0;

static bool EndedInputRests() { return inputEnded && static_cast<int>(Sys_Milliseconds() - nextEndedInputLook) < 0; }

// A terminal's end (Ctrl-D) lasts one read: what is typed next is read at once.
static void NoteInputEnd() {
    inputEnded = isatty(STDIN_FILENO) == 0;
    nextEndedInputLook = Sys_Milliseconds() + ENDED_INPUT_LOOK_MSEC;
}

static void WriteOut(const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = write(STDOUT_FILENO, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
}

bool Sys_TerminalActive() { return terminalActive; }

void Sys_TerminalErase() { WriteOut("\b \b", 3); }

void Sys_TerminalRight() { WriteOut("\x1b[C", 3); }

void Sys_TerminalLeft() { WriteOut("\b", 1); }

void Sys_TerminalRedraw() {
    const char* text = terminalLine.GetBuffer();
    const int length = static_cast<int>(strlen(text));
    if (length == 0) {
        return;
    }
    WriteOut(text, static_cast<size_t>(length));
    for (int i = terminalLine.GetCursor(); i < length; i++) {
        WriteOut("\b", 1);
    }
}

void Sys_TerminalHide() {
    if (!terminalActive) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(terminalLock);
    if (terminalHideCount == 0) {
        const int length = static_cast<int>(strlen(terminalLine.GetBuffer()));
        for (int i = terminalLine.GetCursor(); i < length; i++) {
            Sys_TerminalRight();
        }
        for (int i = 0; i < length; i++) {
            Sys_TerminalErase();
        }
    }
    terminalHideCount++;
}

void Sys_TerminalShow() {
    if (!terminalActive) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(terminalLock);
    terminalHideCount--;
    if (terminalHideCount == 0) {
        Sys_TerminalRedraw();
    }
}

// One byte of pending input, -1 when none is pending.
static int ReadInputByte() {
    unsigned char byte;
    ssize_t got;
    do {
        got = read(STDIN_FILENO, &byte, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1 ? byte : -1;
}

void Sys_TerminalDrainInput() {
    for (int byte = ReadInputByte(); byte >= 0; byte = ReadInputByte()) {
        Sys_Printf("'%d' ", byte);
    }
    Sys_Printf("\n");
}

void Sys_ClearTerminalHistory() {
    std::lock_guard<std::recursive_mutex> lock(terminalLock);
    for (vxStr& line : terminalHistory) {
        line.Clear();
    }
}

// ---- Start-up and exit

void Sys_InitTerminalConsole() {
    common->StartupVariable("in_tty", false);
    if (!in_tty.GetBool()) {
        Sys_Printf("terminal support disabled\n");
        return;
    }
    if (!isatty(STDIN_FILENO)) {
        Sys_Printf("terminal support disabled: stdin is not a tty\n");
        in_tty.SetBool(false);
        return;
    }
    if (tcgetattr(STDIN_FILENO, &savedModes) != 0) {
        Sys_Printf("tcgetattr failed. disabling terminal support: %s\n", strerror(errno));
        in_tty.SetBool(false);
        return;
    }
    savedStatusFlags = fcntl(STDIN_FILENO, F_GETFL);
    if (savedStatusFlags == -1 || fcntl(STDIN_FILENO, F_SETFL, savedStatusFlags | O_NONBLOCK) == -1) {
        Sys_Printf("fcntl STDIN non blocking failed.  disabling terminal support: %s\n", strerror(errno));
        in_tty.SetBool(false);
        return;
    }
    struct termios modes = savedModes;
    modes.c_iflag &= ~(INPCK | ISTRIP);
    modes.c_lflag &= ~(ECHO | ICANON);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSADRAIN, &modes) != 0) {
        Sys_Printf("tcsetattr failed: %s\n", strerror(errno));
        Sys_Printf("terminal support may not work correctly. Use +set in_tty 0 to disable it\n");
    }
    terminalActive = true;
    const char* term = getenv("TERM");
    if (term && strcmp(term, "linux") != 0 && strcmp(term, "xterm") != 0 && strcmp(term, "xterm-color") != 0 &&
        strcmp(term, "screen") != 0) {
        Sys_Printf("WARNING: terminal type '%s' is unknown. terminal support may not work correctly\n", term);
    }
    Sys_Printf("terminal support enabled ( use +set in_tty 0 to disable )\n");
}

// The non-blocking flag belongs to the open terminal, which the shell shares: it goes back
// with the modes, or the shell would find its input non-blocking after the engine left.
bool Sys_RestoreTerminalModes() {
    fcntl(STDIN_FILENO, F_SETFL, savedStatusFlags);
    return tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes) == 0;
}

// ---- Whole lines, when the terminal console is off

// Moves one whole line out of the pending bytes into completedLine. A line too long for it
// is reported and dropped up to its line feed, never cut into two commands.
static bool TakePendingLine() {
    for (;;) {
        char* end = static_cast<char*>(memchr(pendingInput, '\n', static_cast<size_t>(pendingLength)));
        if (!end) {
            if (pendingLength == MAX_EDIT_LINE) {
                if (!discardingLine)
                    Sys_Printf("read overflow\n");
                discardingLine = true;
                pendingLength = 0;
            }
            return false;
        }
        const int lineLength = static_cast<int>(end - pendingInput);
        const bool keep = !discardingLine;
        if (keep) {
            memcpy(completedLine, pendingInput, static_cast<size_t>(lineLength));
            completedLine[lineLength] = '\0';
        }
        discardingLine = false;
        pendingLength -= lineLength + 1;
        memmove(pendingInput, end + 1, static_cast<size_t>(pendingLength));
        if (keep)
            return true;
    }
}

static const char* ReadWholeLine() {
    if (TakePendingLine()) {
        return completedLine;
    }
    if (EndedInputRests()) {
        return nullptr;
    }
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0 || !(input.revents & (POLLIN | POLLHUP))) {
        return nullptr;
    }
    const ssize_t got =
        read(STDIN_FILENO, pendingInput + pendingLength, static_cast<size_t>(MAX_EDIT_LINE - pendingLength));
    if (got < 0) {
        if (errno != EAGAIN && errno != EINTR)
            Sys_Printf("read failed: %s\n", strerror(errno));
        return nullptr;
    }
    if (got == 0) {
        NoteInputEnd();
        // The last line may lack its line feed.
        if (pendingLength > 0 && !discardingLine) {
            memcpy(completedLine, pendingInput, static_cast<size_t>(pendingLength));
            completedLine[pendingLength] = '\0';
            pendingLength = 0;
            return completedLine;
        }
        return nullptr;
    }
    inputEnded = false;
    pendingLength += static_cast<int>(got);
    return TakePendingLine() ? completedLine : nullptr;
}

// ---- Line editing, when the terminal console is on

// One step through the history: back (older) or forward (newer), wrapping through the line
// that was being typed.
static void HistoryStep(bool back) {
    if (historyPosition == 0) {
        terminalBackupLine = terminalLine;
    }
    int position = historyPosition + (back ? 1 : -1);
    const int count = historyCount;
    if (position < 0) {
        position = count;
    } else {
        position %= count + 1;
    }
    historyPosition = position;
    if (position == 0) {
        terminalLine = terminalBackupLine;
    } else {
        terminalLine.SetBuffer(terminalHistory[(count + historyStart - position) % TERMINAL_HISTORY].c_str());
    }
}

static void AddToHistory(const char* line) {
    if (historyCount < TERMINAL_HISTORY) {
        terminalHistory[historyCount++] = line;
    } else {
        terminalHistory[historyStart] = line;
        historyStart = (historyStart + 1) % TERMINAL_HISTORY;
    }
    historyPosition = 0;
}

enum class vxInputStep { Next, EndCall, Dropped };

// An unknown sequence: its bytes so far and the rest of the pending input are reported and
// thrown away.
static vxInputStep DropSequence(const char* shown, int byte) {
    if (byte == -2) {
        Sys_Printf("dropping sequence: %s", shown);
    } else {
        Sys_Printf("dropping sequence: %s'%d' ", shown, byte);
    }
    Sys_TerminalDrainInput();
    return vxInputStep::Dropped;
}

// "ESC [ n ~": the key the digit names, or the sequence is dropped.
static vxInputStep TildeSequence(int digit) {
    const int next = ReadInputByte();
    if (digit == '3' && next < 0) {
        return DropSequence("'27' '91' '51' ", -2);
    }
    if (next != '~') {
        if (digit == '3') {
            Sys_Printf("dropping sequence: '27' '91' '51' '%d'", next);
            Sys_TerminalDrainInput();
            return vxInputStep::Dropped;
        }
        char shown[32];
        snprintf(shown, sizeof(shown), "'27' '91' '%d' ", digit);
        return DropSequence(shown, next);
    }
    switch (digit) {
        case '1': terminalLine.SetCursor(0); break;
        case '4': terminalLine.SetCursor(static_cast<int>(strlen(terminalLine.GetBuffer()))); break;
        case '2': terminalLine.KeyDownEvent(K_INS); break;
        default: terminalLine.KeyDownEvent(K_DEL); break;
    }
    return vxInputStep::Next;
}

static vxInputStep EscapeSequence() {
    const int first = ReadInputByte();
    if (first < 0) {
        return DropSequence("'27' ", -2);
    }
    if (first == 'O') {
        const int second = ReadInputByte();
        if (second == 'H')
            terminalLine.SetCursor(0);
        else if (second == 'F')
            terminalLine.SetCursor(static_cast<int>(strlen(terminalLine.GetBuffer())));
        else if (second < 0)
            return DropSequence("'27' '79' ", -2);
        else
            return DropSequence("'27' '79' ", second);
        return vxInputStep::Next;
    }
    if (first != '[') {
        return DropSequence("'27' ", first);
    }
    const int second = ReadInputByte();
    switch (second) {
        case -1: return DropSequence("'27' '91' ", -2);
        case '1':
        case '2':
        case '3':
        case '4': return TildeSequence(second);
        case 'C': terminalLine.KeyDownEvent(K_RIGHTARROW); return vxInputStep::Next;
        case 'D': terminalLine.KeyDownEvent(K_LEFTARROW); return vxInputStep::Next;
        case 'A': HistoryStep(true); return vxInputStep::EndCall;
        case 'B': HistoryStep(false); return vxInputStep::EndCall;
        default: return DropSequence("'27' '91' ", second);
    }
}

static vxInputStep InputByte(int byte) {
    if ((byte >= 32 && byte <= 126) || byte >= 128) {
        terminalLine.CharEvent(byte);
    } else if (byte == 127 || byte == 8) {
        terminalLine.CharEvent(127);
    } else if (byte == 1) {
        terminalLine.SetCursor(0);
    } else if (byte == 5) {
        terminalLine.SetCursor(static_cast<int>(strlen(terminalLine.GetBuffer())));
    } else if (byte == '\t') {
        terminalLine.AutoComplete();
    } else if (byte == 27) {
        return EscapeSequence();
    } else {
        Sys_Printf("dropping sequence: '%d' ", byte);
        Sys_TerminalDrainInput();
        return vxInputStep::Dropped;
    }
    return vxInputStep::Next;
}

// The line feed: the entered text stays on the terminal, the edit line starts afresh.
static const char* CompleteLine() {
    vxStr::Copynz(completedLine, terminalLine.GetBuffer(), sizeof(completedLine));
    Sys_TerminalShow();
    WriteOut("\n", 1);
    terminalLine.Clear();
    AddToHistory(completedLine);
    return completedLine;
}

static const char* ReadEditedLine() {
    std::lock_guard<std::recursive_mutex> lock(terminalLock);
    bool hidden = false;
    for (int byte = ReadInputByte(); byte >= 0; byte = ReadInputByte()) {
        if (!hidden) {
            Sys_TerminalHide();
            hidden = true;
        }
        if (byte == '\n') {
            return CompleteLine();
        }
        if (InputByte(byte) != vxInputStep::Next) {
            break;
        }
    }
    if (hidden) {
        Sys_TerminalShow();
    }
    return nullptr;
}

const char* Sys_ReadTerminalLine() { return terminalActive ? ReadEditedLine() : ReadWholeLine(); }
