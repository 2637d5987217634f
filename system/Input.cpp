// Input and window events over SDL2: one sysEvent per Sys_GetEvent call, the poll lists the
// user-command generator reads on the tic thread, the per-frame grab step and the keyboard
// layout's console key.
#include "framework/Input.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Heap.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/GLimp.h"
#include "framework/KeyInput.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "session/Session.h"

namespace {

// Turns SDL events into engine events and, on the way, into three poll lists. Sys_GetEvent first
// hands out characters left over from earlier events, then pulls SDL events through NextSdlEvent
// and TranslateEvent until one yields an engine event. The handlers also append keyboard, mouse
// and joystick entries under critical section 0, and the poll functions count, copy out and clear
// them under the same section. Quit and restart requests go back into the SDL queue as console
// text. Sys_SetInput must run for a new window, so that the grab and the console key are worked
// out afresh.
struct sysKeyboardLayout {
    const char* name;
    unsigned char consoleKey;
    unsigned char consoleKeyShifted;
};

// Row 0 ("auto") gets its console key from the detection.
sysKeyboardLayout keyboardLayouts[] = {
    {"auto", 0, 0},        {"english", '`', '~'},   {"french", '<', '>'},
    {"german", '^', 176},  {"italian", '\\', '|'},  {"spanish", 186, 170},
    {"turkish", '"', 233}, {"norwegian", '|', 167}, {"brazilian", '\'', '"'},
};
// Nine rows. Searches by symbol or name start at row 1, because row 0 stands for detection and has
// no fixed key.
const int NUM_LAYOUTS = sizeof(keyboardLayouts) / sizeof(keyboardLayouts[0]);

// Values offered for in_kbd. The list ends with a null pointer, which is what stops the loop in
// ArgCompletion_KeyboardLayout. The names other than "auto" must match those in keyboardLayouts,
// since DetectConsoleKey looks the setting up by name.
const char* layoutNames[] = {"auto",    "english", "french",    "german",    "italian",
                             "spanish", "turkish", "norwegian", "brazilian", nullptr};

// Offers one full command line per layout, such as "in_kbd german", built from the typed command
// name in argument 0.
void ArgCompletion_KeyboardLayout(const vxCmdArgs& args, void (*callback)(const char* s)) {
    for (int i = 0; layoutNames[i]; i++) {
        callback(FormatTempString("%s %s", args.Argv(0), layoutNames[i]));
    }
}

// A change takes effect lazily: Sys_GetConsoleKey sees the modified flag and runs DetectConsoleKey
// again.
vxCVar in_kbd("in_kbd", layoutNames[0], CVF_SYSTEM | CVF_ARCHIVE | CVF_NOCHEAT, "keyboard layout", layoutNames,
              ArgCompletion_KeyboardLayout);
// Read in two places that have to agree: MapKey stops turning the grave scancode into the console
// key, and Sys_GetConsoleKey returns 0.
vxCVar in_ignoreConsoleKey("in_ignoreConsoleKey", "0", CVF_BOOL | CVF_SYSTEM | CVF_ARCHIVE | CVF_NOCHEAT,
                           "Console only opens with Shift+Esc, not ` or ^ etc");
// Checked by Sys_GrabInput only while the console is closed; the cursor is then still hidden, but
// neither the window nor relative mouse mode is grabbed.
vxCVar in_nograb("in_nograb", "0", CVF_SYSTEM | CVF_NOCHEAT, "prevents input grabbing");
// Passed on to SDL as a hint by Sys_GrabInput whenever the modified flag is set, not at the moment
// of the change.
vxCVar in_grabKeyboard("in_grabKeyboard", "0", CVF_BOOL | CVF_SYSTEM | CVF_ARCHIVE | CVF_NOCHEAT,
                       "if enabled, grabs all keyboard input if mouse is grabbed (so keyboard shortcuts from the OS "
                       "like Alt-Tab or Windows Key won't work)");

// Keys that SDL reports without a usable symbol on the current layout; key numbers 256 on.
struct scancodeKey {
    const char* name;
    SDL_Scancode scancode;
};

// The position in this table is the key number: SC_A is 256, SC_Z 281 and the last row 307. A row
// inserted in the middle shifts the number of each row after it, so new rows belong at the end.
const scancodeKey scancodeKeys[] = {
    {"SC_A", SDL_SCANCODE_A},
    {"SC_B", SDL_SCANCODE_B},
    {"SC_C", SDL_SCANCODE_C},
    {"SC_D", SDL_SCANCODE_D},
    {"SC_E", SDL_SCANCODE_E},
    {"SC_F", SDL_SCANCODE_F},
    {"SC_G", SDL_SCANCODE_G},
    {"SC_H", SDL_SCANCODE_H},
    {"SC_I", SDL_SCANCODE_I},
    {"SC_J", SDL_SCANCODE_J},
    {"SC_K", SDL_SCANCODE_K},
    {"SC_L", SDL_SCANCODE_L},
    {"SC_M", SDL_SCANCODE_M},
    {"SC_N", SDL_SCANCODE_N},
    {"SC_O", SDL_SCANCODE_O},
    {"SC_P", SDL_SCANCODE_P},
    {"SC_Q", SDL_SCANCODE_Q},
    {"SC_R", SDL_SCANCODE_R},
    {"SC_S", SDL_SCANCODE_S},
    {"SC_T", SDL_SCANCODE_T},
    {"SC_U", SDL_SCANCODE_U},
    {"SC_V", SDL_SCANCODE_V},
    {"SC_W", SDL_SCANCODE_W},
    {"SC_X", SDL_SCANCODE_X},
    {"SC_Y", SDL_SCANCODE_Y},
    {"SC_Z", SDL_SCANCODE_Z},
    {"SC_MINUS", SDL_SCANCODE_MINUS},
    {"SC_EQUALS", SDL_SCANCODE_EQUALS},
    {"SC_LEFTBRACKET", SDL_SCANCODE_LEFTBRACKET},
    {"SC_RIGHTBRACKET", SDL_SCANCODE_RIGHTBRACKET},
    {"SC_BACKSLASH", SDL_SCANCODE_BACKSLASH},
    {"SC_NONUSHASH", SDL_SCANCODE_NONUSHASH},
    {"SC_SEMICOLON", SDL_SCANCODE_SEMICOLON},
    {"SC_APOSTROPHE", SDL_SCANCODE_APOSTROPHE},
    {"SC_GRAVE", SDL_SCANCODE_GRAVE},
    {"SC_COMMA", SDL_SCANCODE_COMMA},
    {"SC_PERIOD", SDL_SCANCODE_PERIOD},
    {"SC_SLASH", SDL_SCANCODE_SLASH},
    {"SC_NONUSBACKSLASH", SDL_SCANCODE_NONUSBACKSLASH},
    {"SC_INTERNATIONAL1", SDL_SCANCODE_INTERNATIONAL1},
    {"SC_INTERNATIONAL2", SDL_SCANCODE_INTERNATIONAL2},
    {"SC_INTERNATIONAL3", SDL_SCANCODE_INTERNATIONAL3},
    {"SC_INTERNATIONAL4", SDL_SCANCODE_INTERNATIONAL4},
    {"SC_INTERNATIONAL5", SDL_SCANCODE_INTERNATIONAL5},
    {"SC_INTERNATIONAL6", SDL_SCANCODE_INTERNATIONAL6},
    {"SC_INTERNATIONAL7", SDL_SCANCODE_INTERNATIONAL7},
    {"SC_INTERNATIONAL8", SDL_SCANCODE_INTERNATIONAL8},
    {"SC_INTERNATIONAL9", SDL_SCANCODE_INTERNATIONAL9},
    {"SC_THOUSANDSSEPARATOR", SDL_SCANCODE_THOUSANDSSEPARATOR},
    {"SC_DECIMALSEPARATOR", SDL_SCANCODE_DECIMALSEPARATOR},
    {"SC_CURRENCYUNIT", SDL_SCANCODE_CURRENCYUNIT},
    {"SC_CURRENCYSUBUNIT", SDL_SCANCODE_CURRENCYSUBUNIT},
};
// Starts just past the one-byte range, so these numbers can't collide with keys that MapKey
// returns as plain character codes.
const int FIRST_SCANCODE_KEY = 256;
const int NUM_SCANCODE_KEYS = sizeof(scancodeKeys) / sizeof(scancodeKeys[0]);

// One row of the table MapKey searches. Several symbols may share a key number, as left and right
// Shift do, and the engine then can't tell them apart.
struct symbolKey {
    SDL_Keycode symbol;
    int key;
};

// Key symbols above the ASCII range and their key numbers.
const symbolKey symbolKeys[] = {
    {SDLK_CAPSLOCK, K_CAPSLOCK},
    {SDLK_F1, K_F1},
    {SDLK_F2, K_F2},
    {SDLK_F3, K_F3},
    {SDLK_F4, K_F4},
    {SDLK_F5, K_F5},
    {SDLK_F6, K_F6},
    {SDLK_F7, K_F7},
    {SDLK_F8, K_F8},
    {SDLK_F9, K_F9},
    {SDLK_F10, K_F10},
    {SDLK_F11, K_F11},
    {SDLK_F12, K_F12},
    {SDLK_PRINTSCREEN, K_PRINTSCREEN},
    {SDLK_SCROLLLOCK, K_SCROLL},
    {SDLK_PAUSE, K_PAUSE},
    {SDLK_INSERT, K_INS},
    {SDLK_HOME, K_HOME},
    {SDLK_PAGEUP, K_PGUP},
    {SDLK_END, K_END},
    {SDLK_PAGEDOWN, K_PGDN},
    {SDLK_RIGHT, K_RIGHTARROW},
    {SDLK_LEFT, K_LEFTARROW},
    {SDLK_DOWN, K_DOWNARROW},
    {SDLK_UP, K_UPARROW},
    {SDLK_NUMLOCKCLEAR, K_KP_NUMLOCK},
    {SDLK_KP_DIVIDE, K_KP_SLASH},
    {SDLK_KP_MULTIPLY, K_KP_STAR},
    {SDLK_KP_MINUS, K_KP_MINUS},
    {SDLK_KP_PLUS, K_KP_PLUS},
    {SDLK_KP_ENTER, K_KP_ENTER},
    {SDLK_KP_1, K_KP_END},
    {SDLK_KP_2, K_KP_DOWNARROW},
    {SDLK_KP_3, K_KP_PGDN},
    {SDLK_KP_4, K_KP_LEFTARROW},
    {SDLK_KP_5, K_KP_5},
    {SDLK_KP_6, K_KP_RIGHTARROW},
    {SDLK_KP_7, K_KP_HOME},
    {SDLK_KP_8, K_KP_UPARROW},
    {SDLK_KP_9, K_KP_PGUP},
    {SDLK_KP_0, K_KP_INS},
    {SDLK_KP_PERIOD, K_KP_DEL},
    {SDLK_KP_EQUALS, K_KP_EQUALS},
    {SDLK_APPLICATION, K_COMMAND},
    {SDLK_POWER, K_POWER},
    {SDLK_F13, K_F13},
    {SDLK_F14, K_F14},
    {SDLK_F15, K_F15},
    {SDLK_MENU, K_MENU},
    {SDLK_LCTRL, K_CTRL},
    {SDLK_RCTRL, K_CTRL},
    {SDLK_LSHIFT, K_SHIFT},
    {SDLK_RSHIFT, K_SHIFT},
    {SDLK_LALT, K_ALT},
    {SDLK_RALT, K_ALT},
    {SDLK_LGUI, K_LWIN},
    {SDLK_RGUI, K_RWIN},
    {SDLK_MODE, K_RIGHTALT},
};

// The key left of 1, below Escape.
const SDL_Scancode CONSOLE_SCANCODE = SDL_SCANCODE_GRAVE;
// Returned for the console key on each layout, whatever symbol is printed on it: a German '^' key
// also arrives as '~', 126.
const int CONSOLE_KEY_NUM = '~';
// Character sent after a backspace key press, through pendingChar.
const int BACKSPACE_CHAR = 127;

// Equals the size of the text array in SDL's text input event, so a whole event fits and can be
// copied in one go.
const int PENDING_TEXT_SIZE = 32;
// Also the size of the buffer that callers of Sys_Utf8ToLatin1 must supply, and of pendingText,
// into which a converted text is copied whole.
const int LATIN1_SIZE = 32;
const int MAX_JOYSTICK_AXES = 4;
const int MAX_JOYSTICK_BUTTONS = 16;
// SDL_iconv_open reports failure with this same value, so "not opened yet" and "could not be
// opened" are one state, and Sys_SetInput tries again in both cases.
const SDL_iconv_t NO_CONVERTER = reinterpret_cast<SDL_iconv_t>(-1);

// Filled on the main thread, read by the user-command generator on the tic thread: every
// access holds critical section 0, the one the tic runs under.
const int POLL_SECTION = 0;
vxList<sysKeyboardPoll> keyboardPolls(16);
vxList<sysMousePoll> mousePolls(16);
vxList<sysJoystickPoll> joystickPolls(16);

char pendingText[PENDING_TEXT_SIZE];
// Index of the next character to hand out. It is 1 right after a text arrives, because character 0
// goes out with the event itself.
int pendingTextPos = 0;
// A single character owed to the next Sys_GetEvent call, 0 when there is none.
unsigned char pendingChar = 0;
// Kept up to date by the focus events in WindowEvent; without focus Sys_GrabInput asks for no grab
// at all.
bool windowHasFocus = true;
SDL_iconv_t inputConverter = NO_CONVERTER;
// Row of keyboardLayouts that Sys_GetConsoleKey answers from; set by DetectConsoleKey.
int currentLayout = 0;
// Storage behind the pointers that Sys_LocalizedScancodeKeyName returns. A later call may
// overwrite it, so a caller that keeps a name has to copy it.
char keyNameOneChar[2];
char keyNameLatin1[LATIN1_SIZE];
SDL_Joystick* joystick = nullptr;
// The grab last handed to the window, -1 when it must be applied again.
int appliedGrabFlags = -1;
// Between Sys_SetInput and Sys_ShutdownInput a window is open, whose grab the frame keeps and
// whose system events it gathers before its event loop. Without one there is nothing to grab,
// and the event loop's own gathering is all there is to do.
bool windowInputSet = false;
// Without a window SDL gathers only the quit signals and the devices: it is asked this often, so
// that a windowless engine (a dedicated server) does not pay for that every frame.
const unsigned int WINDOWLESS_GATHER_MSEC = 100;
// Time of the last SDL_PumpEvents call made by NextSdlEvent without a window, in milliseconds.
unsigned int lastWindowlessGather = 0;

// Zeroes the whole event first, so that ptr and ptrLength are empty unless the caller fills them
// in, as UserEvent does.
sysEvent_t MakeEvent(int type, int value, int value2) {
    sysEvent_t event = {};
    event.type = type;
    event.value = value;
    event.value2 = value2;
    return event;
}

// The session pointer may still be null when input is polled, which counts as having no menu.
bool SessionHasActiveMenu() { return session && session->GetActiveMenu(); }

void SessionSetPlayingSoundWorld() {
    if (session) {
        session->SetPlayingSoundWorld();
    }
}

// Hands a command line to the event stream as an SDL user event; the event owns the copy.
void PushConsoleText(const char* text) {
    // The size includes the terminating zero: "quit" travels as 5 bytes.
    const int size = static_cast<int>(strlen(text)) + 1;
    char* copy = static_cast<char*>(Mem_Alloc(size));
    memcpy(copy, text, static_cast<size_t>(size));
    SDL_Event event = {};
    event.type = SDL_USEREVENT;
    event.user.code = SYS_USEREVENT_CONSOLE;
    // SDL's user event has only pointer fields; the size travels in data1.
    event.user.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(size));
    event.user.data2 = copy;
    // SDL returns 1 only when the event was queued. With 0 (filtered out) or a negative value
    // (failure) nobody takes over the copy, so it is freed here.
    if (SDL_PushEvent(&event) != 1) {
        Mem_Free(copy);
    }
}

// Each entry is appended under its own short lock. A mouse motion makes two calls, so a reader may
// see its DX entry before the DY entry is there.
template <class T>
void AppendPoll(vxList<T>& list, const T& entry) {
    Sys_EnterCriticalSection(POLL_SECTION);
    list.Append(entry);
    Sys_LeaveCriticalSection(POLL_SECTION);
}

// Gives 256 plus the row index, or 0 for a scancode without a row. For example
// SDL_SCANCODE_APOSTROPHE is row 33 and gives 289.
int MapScancodeKey(SDL_Scancode scancode) {
    for (int i = 0; i < NUM_SCANCODE_KEYS; i++) {
        if (scancodeKeys[i].scancode == scancode) {
            return FIRST_SCANCODE_KEY + i;
        }
    }
    return 0;
}

// The engine key number of an SDL key, 0 when it has none.
int MapKey(SDL_Scancode scancode, SDL_Keycode symbol) {
    // The digit row gives digits on every layout, even where they need Shift.
    if (scancode == SDL_SCANCODE_0) {
        return '0';
    }
    // Goes by position, not symbol: the second key of the row gives '1' + 1, which is '2', even on
    // a French layout where the unshifted key is a letter.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return '1' + (scancode - SDL_SCANCODE_1);
    }
    // Has to come before the symbol tests, which would otherwise return the printed character,
    // such as '`' (96) on an English layout.
    if (scancode == CONSOLE_SCANCODE && !in_ignoreConsoleKey.GetBool()) {
        return CONSOLE_KEY_NUM;
    }
    // Backspace is symbol 8 and would pass the range test below as a plain 8, so it is picked out
    // first.
    if (symbol == SDLK_BACKSPACE) {
        return K_BACKSPACE;
    }
    // Symbols 1 to 122 are their own key numbers, which covers Return, Escape, Space, punctuation
    // and lower-case letters.
    if (symbol > 0 && symbol <= 'z') {
        return symbol;
    }
    // Delete is symbol 127, just above the range taken over unchanged.
    if (symbol == SDLK_DELETE) {
        return K_DEL;
    }
    // Symbols with no row fall through to the scancode table. On a German layout the key for 228
    // (a with umlaut) sits at the apostrophe position and so becomes 289.
    if (symbol != 0) {
        for (const symbolKey& row : symbolKeys) {
            if (row.symbol == symbol) {
                return row.key;
            }
        }
    }
    return MapScancodeKey(scancode);
}

// True for an empty string as well. The bytes are read as unsigned, since a signed char could
// never compare as 128 or more.
bool IsAscii(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
        if (*p >= 128) {
            return false;
        }
    }
    return true;
}

// An empty first byte is the mark for "nothing pending" that TakePendingText tests.
void ClearPendingText() {
    memset(pendingText, 0, sizeof(pendingText));
    pendingTextPos = 0;
}

// Hands out one stored character per call. After the text "abc", 'a' has already gone out with its
// own event; the next two calls give 'b' and 'c', and the second of them clears the buffer.
bool TakePendingText(sysEvent_t& event) {
    if (pendingText[0] == '\0') {
        return false;
    }
    const unsigned char c = static_cast<unsigned char>(pendingText[pendingTextPos]);
    pendingTextPos++;
    // Clears as soon as the last character is taken, so that the next call goes straight on to new
    // events.
    if (pendingTextPos >= PENDING_TEXT_SIZE || pendingText[pendingTextPos] == '\0') {
        ClearPendingText();
    }
    event = MakeEvent(SYSEV_CHAR, c, 0);
    return true;
}

// Returns the first character at once and stores the whole text for TakePendingText when there is
// more. It may overwrite the buffer, because Sys_GetEvent empties that before it fetches another
// SDL event.
bool TextInputEvent(const SDL_TextInputEvent& text, sysEvent_t& event) {
    if (text.text[0] == '\0') {
        return false;
    }
    // Plain ASCII skips the converter, so typing it works even when the converter could not be
    // opened.
    if (IsAscii(text.text)) {
        if (text.text[1] != '\0') {
            memcpy(pendingText, text.text, sizeof(pendingText));
            pendingText[PENDING_TEXT_SIZE - 1] = '\0';
            pendingTextPos = 1;
        }
        event = MakeEvent(SYSEV_CHAR, static_cast<unsigned char>(text.text[0]), 0);
        return true;
    }
    char latin1[LATIN1_SIZE];
    // The conversion can succeed and still leave an empty string, when each byte was skipped as
    // unconvertible; no character event is made then.
    if (!Sys_Utf8ToLatin1(text.text, latin1) || latin1[0] == '\0') {
        return false;
    }
    // Both buffers are 32 bytes and the converted text carries its own terminator, so it is copied
    // whole.
    if (latin1[1] != '\0') {
        memcpy(pendingText, latin1, sizeof(pendingText));
        pendingTextPos = 1;
    }
    event = MakeEvent(SYSEV_CHAR, static_cast<unsigned char>(latin1[0]), 0);
    return true;
}

// Alt+Return toggles full screen through a video restart and ends the pass.
bool KeyEvent(const SDL_KeyboardEvent& key, sysEvent_t& event, bool& endPass) {
    const bool down = key.state == SDL_PRESSED;
    if (down && key.keysym.sym == SDLK_RETURN && (key.keysym.mod & KMOD_ALT) != 0) {
        // The cvar has to be set before the restart command is queued, since the restart is meant
        // to pick up the new mode. The press itself reaches neither the poll list nor the caller.
        cvarSystem->SetCVarInteger("r_fullscreen", glConfig.isFullscreen ? 0 : 1);
        PushConsoleText("vid_restart");
        endPass = true;
        return false;
    }
    const int keyNum = MapKey(key.keysym.scancode, key.keysym.sym);
    if (keyNum == 0) {
        // Warns on the press only, so that one stroke of an unknown key doesn't report twice for
        // press and release.
        if (down) {
            common->Warning("unmapped SDL key %d (scancode %d)", key.keysym.sym, key.keysym.scancode);
        }
        return false;
    }
    AppendPoll(keyboardPolls, sysKeyboardPoll{keyNum, down});
    // Backspace yields two engine events: the key event now and character 127 from the next
    // Sys_GetEvent call.
    if (down && keyNum == K_BACKSPACE) {
        pendingChar = BACKSPACE_CHAR;
    }
    event = MakeEvent(SYSEV_KEY, keyNum, down ? 1 : 0);
    return true;
}

// Full-screen positions are ignored, so win_xpos and win_ypos keep the place of the last windowed
// mode.
void StoreWindowPosition(int x, int y) {
    if (glConfig.isFullscreen) {
        return;
    }
    cvarSystem->SetCVarInteger("win_xpos", x);
    cvarSystem->SetCVarInteger("win_ypos", y);
}

void WindowEvent(const SDL_WindowEvent& window) {
    switch (window.event) {
        case SDL_WINDOWEVENT_MOVED: StoreWindowPosition(window.data1, window.data2); break;
        // Only saves the final position. Quitting is handled by SDL_QUIT, which SDL sends when the
        // last window closes.
        case SDL_WINDOWEVENT_CLOSE: {
            SDL_Window* sdlWindow = SDL_GetWindowFromID(window.windowID);
            if (sdlWindow) {
                int x = 0;
                int y = 0;
                SDL_GetWindowPosition(sdlWindow, &x, &y);
                StoreWindowPosition(x, y);
            }
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // An Alt held while switching windows would otherwise stay down.
            SDL_SetModState(static_cast<SDL_Keymod>(SDL_GetModState() & KMOD_CAPS));
            windowHasFocus = true;
            SessionSetPlayingSoundWorld();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST: windowHasFocus = false; break;
        default: break;
    }
}

bool MouseButtonEvent(const SDL_MouseButtonEvent& button, sysEvent_t& event) {
    int action;
    switch (button.button) {
        // SDL numbers its buttons left 1, middle 2, right 3, while the engine has right second and
        // middle third, hence the explicit cases.
        case SDL_BUTTON_LEFT: action = MOUSE_ACTION_BUTTON1; break;
        case SDL_BUTTON_RIGHT: action = MOUSE_ACTION_BUTTON2; break;
        case SDL_BUTTON_MIDDLE: action = MOUSE_ACTION_BUTTON3; break;
        default:
            // Extra buttons 4 to 8 map in order: SDL button 6 gives MOUSE_ACTION_BUTTON4 + 2.
            // Other numbers produce neither a poll entry nor an event.
            if (button.button < 4 || button.button > 8) {
                return false;
            }
            action = MOUSE_ACTION_BUTTON4 + (button.button - 4);
            break;
    }
    const int pressed = button.state == SDL_PRESSED ? 1 : 0;
    AppendPoll(mousePolls, sysMousePoll{action, pressed});
    // Relies on the key numbers from K_MOUSE1 on running in the same order as the button actions.
    event = MakeEvent(SYSEV_KEY, K_MOUSE1 + action, pressed);
    return true;
}

// Only the vertical direction counts, not the distance: a turn of 3 gives one poll entry of 1 and
// one key press. No release event follows a wheel press.
sysEvent_t MouseWheelEvent(const SDL_MouseWheelEvent& wheel) {
    if (wheel.y > 0) {
        AppendPoll(mousePolls, sysMousePoll{MOUSE_ACTION_WHEEL, 1});
        return MakeEvent(SYSEV_KEY, K_MWHEELUP, 1);
    }
    if (wheel.y < 0) {
        AppendPoll(mousePolls, sysMousePoll{MOUSE_ACTION_WHEEL, -1});
        return MakeEvent(SYSEV_KEY, K_MWHEELDOWN, 1);
    }
    return MakeEvent(SYSEV_KEY, 0, 1);
}

// Joystick buttons go to the keyboard list, so the reader meets them as ordinary keys from K_JOY1
// on.
sysEvent_t JoystickButtonEvent(const SDL_JoyButtonEvent& button) {
    const int keyNum = button.button < MAX_JOYSTICK_BUTTONS ? K_JOY1 + button.button : 0;
    const bool down = button.state == SDL_PRESSED;
    AppendPoll(keyboardPolls, sysKeyboardPoll{keyNum, down});
    return MakeEvent(SYSEV_KEY, keyNum, down ? 1 : 0);
}

sysEvent_t JoystickAxisEvent(const SDL_JoyAxisEvent& axis) {
    if (axis.axis >= MAX_JOYSTICK_AXES) {
        return MakeEvent(SYSEV_JOYSTICK_AXIS, 0, 0);
    }
    AppendPoll(joystickPolls, sysJoystickPoll{axis.axis, axis.value});
    return MakeEvent(SYSEV_JOYSTICK_AXIS, axis.axis, axis.value);
}

// Passes the text block on through ptr. From here whoever receives the engine event owns it, as
// this module keeps no other pointer to it.
sysEvent_t UserEvent(const SDL_UserEvent& user, bool& handled) {
    handled = user.code == SYS_USEREVENT_CONSOLE;
    if (!handled) {
        common->Warning("unknown user event %u", static_cast<unsigned int>(user.code));
        return MakeEvent(SYSEV_NONE, 0, 0);
    }
    sysEvent_t event = MakeEvent(SYSEV_CONSOLE, 0, 0);
    event.ptrLength = static_cast<int>(reinterpret_cast<intptr_t>(user.data1));
    event.ptr = user.data2;
    return event;
}

// One SDL event; false when it yields no engine event. endPass is set when the call must
// return SYSEV_NONE (a request was pushed back into SDL instead).
bool TranslateEvent(const SDL_Event& sdlEvent, sysEvent_t& event, bool& endPass) {
    bool handled = true;
    switch (sdlEvent.type) {
        case SDL_QUIT:
            // The quit request becomes a console command, so it reaches the engine through the
            // same stream as typed commands. The pass ends here and the command comes out of a
            // later Sys_GetEvent call.
            PushConsoleText("quit");
            endPass = true;
            return false;
        case SDL_USEREVENT: event = UserEvent(sdlEvent.user, handled); return handled;
        // Window events change only state kept here and cvars, so the caller's loop moves on to
        // the next SDL event.
        case SDL_WINDOWEVENT: WindowEvent(sdlEvent.window); return false;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return KeyEvent(sdlEvent.key, event, endPass);
        case SDL_TEXTINPUT: return TextInputEvent(sdlEvent.text, event);
        case SDL_MOUSEMOTION:
            // The poll list has one value per entry, so a motion takes two entries, whereas the
            // engine event carries both axes at once.
            AppendPoll(mousePolls, sysMousePoll{MOUSE_ACTION_DX, sdlEvent.motion.xrel});
            AppendPoll(mousePolls, sysMousePoll{MOUSE_ACTION_DY, sdlEvent.motion.yrel});
            event = MakeEvent(SYSEV_MOUSE, sdlEvent.motion.xrel, sdlEvent.motion.yrel);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return MouseButtonEvent(sdlEvent.button, event);
        case SDL_MOUSEWHEEL: event = MouseWheelEvent(sdlEvent.wheel); return true;
        case SDL_JOYAXISMOTION: event = JoystickAxisEvent(sdlEvent.jaxis); return true;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP: event = JoystickButtonEvent(sdlEvent.jbutton); return true;
        default: return false;
    }
}

// The device is opened once, when it is there, and closed by Sys_ShutdownInput.
void OpenJoystick() {
    const int device = 1;
    // Called at the start of each Sys_GetEvent; the null test makes it cheap once the device is
    // open, and a device plugged in later is still found.
    if (!joystick && SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_NumJoysticks() > device) {
        joystick = SDL_JoystickOpen(device);
    }
}

void CloseJoystick() {
    if (joystick) {
        SDL_JoystickClose(joystick);
        // Cleared so that a later OpenJoystick opens the device anew instead of using a closed
        // handle.
        joystick = nullptr;
    }
}

// Picks the row that Sys_GetConsoleKey reads. It starts from row 0 with no key, so an unknown
// layout name or an unusable symbol leaves the result at 0.
void DetectConsoleKey() {
    keyboardLayouts[0].consoleKey = 0;
    currentLayout = 0;
    const char* layout = in_kbd.GetString();
    const SDL_Keycode symbol = SDL_GetKeyFromScancode(CONSOLE_SCANCODE);
    if (layout[0] == '\0' || vxStr::CompareNoCase(layout, "auto") == 0) {
        // The result has to fit an unsigned char. SDL's symbols for keys without a character are
        // far above 255 and are rejected here.
        if (symbol <= 0 || symbol > 255) {
            return;
        }
        // The first row with the same unshifted key wins: symbol 94, '^', selects row 3, "german",
        // which also supplies the shifted key 176.
        for (int i = 1; i < NUM_LAYOUTS; i++) {
            if (keyboardLayouts[i].consoleKey == symbol) {
                currentLayout = i;
                common->Printf("Detected keyboard layout as \"%s\"\n", keyboardLayouts[i].name);
                return;
            }
        }
        // No known layout matches, so the symbol itself becomes the key. Symbol 178, for example,
        // is in no row and is stored in row 0, whose shifted key stays 0.
        keyboardLayouts[0].consoleKey = static_cast<unsigned char>(symbol);
        return;
    }
    for (int i = 1; i < NUM_LAYOUTS; i++) {
        if (vxStr::CompareNoCase(layout, keyboardLayouts[i].name) == 0) {
            currentLayout = i;
            const int rowKey = keyboardLayouts[i].consoleKey;
            // A layout named by the user is kept even when the real key differs; the mismatch is
            // only reported.
            if (symbol != 0 && symbol != rowKey) {
                common->Warning(
                    "in_kbd is set to \"%s\", but the actual keycode of the 'console key' is %c (%d), "
                    "not %c (%d), so this might not work that well..\n",
                    layout, static_cast<int>(symbol), static_cast<int>(symbol), rowKey, rowKey);
            }
            return;
        }
    }
}

// The count holds only for the moment of the call, as the lock is released before returning.
// PollEntry therefore checks the index again.
template <class T>
int PollCount(const vxList<T>& list) {
    Sys_EnterCriticalSection(POLL_SECTION);
    const int count = list.Num();
    Sys_LeaveCriticalSection(POLL_SECTION);
    return count;
}

template <class T>
bool PollEntry(const vxList<T>& list, int index, T& entry) {
    Sys_EnterCriticalSection(POLL_SECTION);
    const bool found = index >= 0 && index < list.Num();
    if (found) {
        // Copied while the lock is held, because an append on the other thread may move the list's
        // storage.
        entry = list[index];
    }
    Sys_LeaveCriticalSection(POLL_SECTION);
    return found;
}

// Keeps the storage: the lists refill every tic.
template <class T>
void PollClear(vxList<T>& list) {
    Sys_EnterCriticalSection(POLL_SECTION);
    list.SetNum(0);
    Sys_LeaveCriticalSection(POLL_SECTION);
}

}  // namespace

void Sys_SetInput() {
    Sys_EnterCriticalSection(POLL_SECTION);
    keyboardPolls.SetGranularity(64);
    mousePolls.SetGranularity(64);
    Sys_LeaveCriticalSection(POLL_SECTION);

    // After a failed open the module goes on without a converter: ASCII input still works, and
    // other text is dropped by TextInputEvent.
    if (inputConverter == NO_CONVERTER) {
        inputConverter = SDL_iconv_open("ISO-8859-1", "UTF-8");
        if (inputConverter == NO_CONVERTER) {
            common->Warning(
                "Sys_SetInput(): iconv_open( \"ISO-8859-1\", \"UTF-8\" ) failed! Can't translate "
                "non-ascii input!\n");
        }
    }

    // A new window takes the grab afresh.
    appliedGrabFlags = -1;
    windowInputSet = true;

    // Forces a fresh detection right away, since Sys_GetConsoleKey runs it only when the flag is
    // set. With in_ignoreConsoleKey on, the flag stays set and detection waits until that is
    // turned off.
    in_kbd.SetModified();
    Sys_GetConsoleKey(false);

    const char* grabKeyboard = SDL_getenv("SDL_GRAB_KEYBOARD");
    if (grabKeyboard) {
        common->Printf(
            "The SDL_GRAB_KEYBOARD environment variable is set, setting the in_grabKeyboard CVar to the "
            "same value (%s)\n",
            grabKeyboard);
        in_grabKeyboard.SetString(grabKeyboard);
    } else {
        // Makes the next Sys_GrabInput hand the current value to SDL even though it hasn't
        // changed.
        in_grabKeyboard.SetModified();
    }
}

void Sys_ShutdownInput() {
    // From here on Sys_GrabInput and Sys_GrabMouseCursor leave the window alone, and NextSdlEvent
    // switches to its slower gathering.
    windowInputSet = false;
    Sys_EnterCriticalSection(POLL_SECTION);
    keyboardPolls.Clear();
    mousePolls.Clear();
    Sys_LeaveCriticalSection(POLL_SECTION);
    if (inputConverter != NO_CONVERTER) {
        SDL_iconv_close(inputConverter);
        inputConverter = NO_CONVERTER;
    }
    CloseJoystick();
}

namespace {

// The next SDL event; with a window SDL gathers first, as SDL_PollEvent does.
bool NextSdlEvent(SDL_Event& sdlEvent) {
    if (windowInputSet) {
        return SDL_PollEvent(&sdlEvent) == 1;
    }
    const unsigned int now = Sys_Milliseconds();
    // The unsigned difference stays right when the millisecond counter wraps. With a last gather
    // at 1000, a call at 1099 skips the pump and one at 1100 does it.
    if (now - lastWindowlessGather >= WINDOWLESS_GATHER_MSEC) {
        lastWindowlessGather = now;
        SDL_PumpEvents();
    }
    // Takes one event from the queue without gathering. Events pushed by PushConsoleText thus come
    // out without waiting for the next pump.
    return SDL_PeepEvents(&sdlEvent, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
}

}  // namespace

sysEvent_t Sys_GetEvent() {
    OpenJoystick();
    sysEvent_t event = MakeEvent(SYSEV_NONE, 0, 0);
    // Leftovers come before new SDL events, which keeps typed characters in order and lets the
    // handlers reuse the buffers.
    if (TakePendingText(event)) {
        return event;
    }
    if (pendingChar != 0) {
        event = MakeEvent(SYSEV_CHAR, pendingChar, 0);
        pendingChar = 0;
        return event;
    }
    SDL_Event sdlEvent;
    bool endPass = false;
    // SDL events that yield nothing are skipped within the same call. endPass stops the loop
    // early, so the caller gets SYSEV_NONE although the queue may hold more.
    while (!endPass && NextSdlEvent(sdlEvent)) {
        if (TranslateEvent(sdlEvent, event, endPass)) {
            return event;
        }
    }
    // Built anew, because a handler may have written to event before reporting that it yields
    // nothing.
    return MakeEvent(SYSEV_NONE, 0, 0);
}

void Sys_ClearEvents() {
    SDL_Event sdlEvent;
    while (SDL_PollEvent(&sdlEvent)) {
        // A console text travels with its event; dropping the event frees it.
        if (sdlEvent.type == SDL_USEREVENT && sdlEvent.user.code == SYS_USEREVENT_CONSOLE) {
            Mem_Free(sdlEvent.user.data2);
        }
    }
    Sys_KeyboardPollClear();
    Sys_MousePollClear();
    Sys_JoystickPollClear();
}

// Run once a frame. It works out the wanted grab from focus, tool, console and menu state, then
// queues a line typed at the terminal, forwards a changed in_grabKeyboard and gathers events.
void Sys_GrabInput() {
    int flags = 0;
    if (windowHasFocus && !toolActive) {
        const bool menuActive = SessionHasActiveMenu();
        if (console->Active()) {
            // An open console without a menu frees the mouse completely; over a menu the system
            // cursor stays hidden.
            flags = menuActive ? GRAB_HIDE_CURSOR : 0;
        } else if (in_nograb.GetBool()) {
            flags = GRAB_HIDE_CURSOR;
        } else {
            // Both cases use relative motion and hide the cursor, but only play without a menu
            // also confines the mouse to the window.
            flags = menuActive ? GRAB_HIDE_CURSOR | GRAB_RELATIVE_MOUSE
                               : GRAB_WINDOW | GRAB_HIDE_CURSOR | GRAB_RELATIVE_MOUSE;
        }
    }
    // The window is touched only when the wanted flags change. The value -1 matches no combination
    // of flags and so forces one call.
    if (windowInputSet && flags != appliedGrabFlags) {
        GLimp_GrabInput(flags);
        appliedGrabFlags = flags;
    }

    const char* terminalLine = Sys_ReadTerminalLine();
    if (terminalLine) {
        PushConsoleText(terminalLine);
    }

    if (in_grabKeyboard.IsModified()) {
        SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, in_grabKeyboard.GetString());
        if (in_grabKeyboard.GetInteger() != 0) {
            common->Printf(
                "in_grabKeyboard: Will grab the keyboard if mouse is grabbed, so global "
                "keyboard-shortcuts (like Alt-Tab or the Windows key) will *not* work\n");
        } else {
            common->Printf(
                "in_grabKeyboard: Will *not* grab the keyboard if mouse is grabbed, so global "
                "keyboard-shortcuts (like Alt-Tab) will still work\n");
        }
        // Cleared only after the hint is set, so the hint and its message come once per change.
        in_grabKeyboard.ClearModified();
    }

    if (windowInputSet) {
        SDL_PumpEvents();
    }
}

void Sys_GrabMouseCursor(bool grab) {
    // This call bypasses the bookkeeping of Sys_GrabInput, so the remembered flags no longer
    // describe the window. The next frame then applies its own choice again.
    appliedGrabFlags = -1;
    // Without a window (a dedicated server) there is no cursor to hand over, and the loading
    // screen asks every time it draws.
    if (!windowInputSet) {
        return;
    }
    GLimp_GrabInput(grab ? GRAB_WINDOW | GRAB_HIDE_CURSOR | GRAB_RELATIVE_MOUSE : 0);
}

// Returns 0 when there is no console key. A changed in_kbd is picked up here, before the row is
// read.
unsigned char Sys_GetConsoleKey(bool shifted) {
    if (in_ignoreConsoleKey.GetBool()) {
        return 0;
    }
    if (in_kbd.IsModified()) {
        DetectConsoleKey();
        in_kbd.ClearModified();
    }
    const sysKeyboardLayout& layout = keyboardLayouts[currentLayout];
    return shifted ? layout.consoleKeyShifted : layout.consoleKey;
}

int Sys_KeyboardPollCount() { return PollCount(keyboardPolls); }

// Leaves key and down untouched when the index is out of range.
bool Sys_KeyboardPollEntry(int index, int& key, bool& down) {
    sysKeyboardPoll entry;
    if (!PollEntry(keyboardPolls, index, entry)) {
        return false;
    }
    key = entry.key;
    down = entry.down;
    return true;
}

void Sys_KeyboardPollClear() { PollClear(keyboardPolls); }

int Sys_MousePollCount() { return PollCount(mousePolls); }

bool Sys_MousePollEntry(int index, int& action, int& value) {
    sysMousePoll entry;
    if (!PollEntry(mousePolls, index, entry)) {
        return false;
    }
    action = entry.action;
    value = entry.value;
    return true;
}

void Sys_MousePollClear() { PollClear(mousePolls); }

int Sys_JoystickPollCount() { return PollCount(joystickPolls); }

bool Sys_JoystickPollEntry(int index, int& axis, int& value) {
    sysJoystickPoll entry;
    if (!PollEntry(joystickPolls, index, entry)) {
        return false;
    }
    axis = entry.axis;
    value = entry.value;
    return true;
}

void Sys_JoystickPollClear() { PollClear(joystickPolls); }

// Keeps the low eight bits, so key numbers below 256 come back unchanged.
unsigned char Sys_CharForKey(int key) { return static_cast<unsigned char>(key & 0xff); }

// The inverse of MapScancodeKey by number: 256 gives "SC_A", and a number outside 256 to 307 gives
// null.
const char* Sys_ScancodeKeyName(int key) {
    const int index = key - FIRST_SCANCODE_KEY;
    return index >= 0 && index < NUM_SCANCODE_KEYS ? scancodeKeys[index].name : nullptr;
}

// Ignores case. An unknown name gives -1, unlike MapScancodeKey, where 0 means no key.
int Sys_ScancodeKeyNumForName(const char* name) {
    for (int i = 0; i < NUM_SCANCODE_KEYS; i++) {
        if (vxStr::CompareNoCase(name, scancodeKeys[i].name) == 0) {
            return FIRST_SCANCODE_KEY + i;
        }
    }
    return -1;
}

// Names the key by what the current layout has on it, and falls back to the fixed SC_ name when
// there is nothing printable. Null means that the number isn't a scancode key.
const char* Sys_LocalizedScancodeKeyName(int key) {
    const int index = key - FIRST_SCANCODE_KEY;
    if (index < 0 || index >= NUM_SCANCODE_KEYS) {
        return nullptr;
    }
    const SDL_Keycode symbol = SDL_GetKeyFromScancode(scancodeKeys[index].scancode);
    // In this range SDL's symbol is the Unicode code, which equals the Latin-1 byte, so it can be
    // used as a one-character name without conversion.
    if (symbol >= 161 && symbol <= 255) {
        keyNameOneChar[0] = static_cast<char>(symbol);
        keyNameOneChar[1] = '\0';
        return keyNameOneChar;
    }
    if (symbol != 0) {
        const char* sdlName = SDL_GetKeyName(symbol);
        if (sdlName && sdlName[0] != '\0') {
            if (IsAscii(sdlName)) {
                return sdlName;
            }
            if (Sys_Utf8ToLatin1(sdlName, keyNameLatin1) && keyNameLatin1[0] != '\0') {
                return keyNameLatin1;
            }
        }
    }
    return scancodeKeys[index].name;
}

void Sys_AfterLanguageLoad() {}

// Converts into a buffer that must hold 32 bytes. On false its content may lack a terminator and
// must not be used; on true it is terminated but can be empty.
bool Sys_Utf8ToLatin1(const char* utf8, char latin1[32]) {
    if (inputConverter == NO_CONVERTER) {
        return false;
    }
    const char* in = utf8;
    // Counts the terminator too, so it is converted along with the text. An e with acute accent is
    // two UTF-8 bytes plus zero, so inLeft is 3 and outLeft ends at 30.
    size_t inLeft = strlen(utf8) + 1;
    char* out = latin1;
    size_t outLeft = LATIN1_SIZE;
    bool result = false;
    bool done = false;
    while (!done) {
        const size_t status = SDL_iconv(inputConverter, &in, &inLeft, &out, &outLeft);
        if (status == SDL_ICONV_EILSEQ) {
            // Skip the bad byte and convert the rest.
            in++;
            inLeft--;
            done = inLeft == 0;
            // When the skipped byte was the last one, success depends on whether at least one byte
            // was written.
            result = done && outLeft < LATIN1_SIZE;
        } else if (status == SDL_ICONV_E2BIG) {
            // The output is full, so its last byte is given up for the terminator; at most 31
            // characters remain.
            latin1[LATIN1_SIZE - 1] = '\0';
            common->DeveloperPrintf(
                "Cutting off UTF-8 to ISO-8859-1 conversion to '%s' because destination is too "
                "small for '%s'\n",
                latin1, utf8);
            result = true;
            done = true;
        } else if (status == SDL_ICONV_EINVAL || status == SDL_ICONV_ERROR) {
            result = false;
            done = true;
        } else {
            result = outLeft < LATIN1_SIZE;
            done = true;
        }
    }
    // Resets the converter's state, which is shared by all calls, so that a broken conversion
    // can't affect the next one.
    SDL_iconv(inputConverter, nullptr, nullptr, nullptr, nullptr);
    return result;
}
