// Input and window events over SDL2: turns SDL's event stream into sysEvent records, keeps the
// raw keyboard, mouse and joystick poll lists that the user-command generator reads each tic,
// applies the per-frame mouse grab and picks the console key from the keyboard layout.
// The platform layer (system/) defines them; they are declared here, beside Sys.h, so that
// includes run one way: the platform layer includes the engine core, never the reverse.
#ifndef VX_FRAMEWORK_INPUT_H
#define VX_FRAMEWORK_INPUT_H

#include "framework/Sys.h"

struct sysKeyboardPoll {
    int key;
    bool down;
};

struct sysMousePoll {
    int action;
    int value;
};

struct sysJoystickPoll {
    int axis;
    int value;
};

// Mouse poll actions. Buttons carry 1 pressed, 0 released; DX/DY relative pixels; the wheel +1 or -1.
enum {
    MOUSE_ACTION_BUTTON1 = 0,
    MOUSE_ACTION_BUTTON2,
    MOUSE_ACTION_BUTTON3,
    MOUSE_ACTION_BUTTON4,
    MOUSE_ACTION_BUTTON5,
    MOUSE_ACTION_BUTTON6,
    MOUSE_ACTION_BUTTON7,
    MOUSE_ACTION_BUTTON8,
    MOUSE_ACTION_DX,
    MOUSE_ACTION_DY,
    MOUSE_ACTION_WHEEL
};

// SDL user-event code that carries a console command line (data1 its size, data2 the text).
const int SYS_USEREVENT_CONSOLE = 7;

// Called after the GL window exists, and again after every video restart.
void Sys_SetInput();
void Sys_ShutdownInput();

// The next engine event, SYSEV_NONE when SDL has nothing left.
sysEvent_t Sys_GetEvent();
// Drops every waiting SDL event and empties the poll lists.
void Sys_ClearEvents();
// The per-frame input step: mouse grab, terminal lines, keyboard-grab hint, event pump.
void Sys_GrabInput();
void Sys_GrabMouseCursor(bool grab);
// The console toggle character of the keyboard layout, 0 for none.
unsigned char Sys_GetConsoleKey(bool shifted);

// Poll lists, filled by Sys_GetEvent and emptied by their consumer. The entry calls return false
// and write nothing for an index at or past the count. Safe to call from the tic thread.
int Sys_KeyboardPollCount();
bool Sys_KeyboardPollEntry(int index, int& key, bool& down);
void Sys_KeyboardPollClear();
int Sys_MousePollCount();
bool Sys_MousePollEntry(int index, int& action, int& value);
void Sys_MousePollClear();
int Sys_JoystickPollCount();
bool Sys_JoystickPollEntry(int index, int& axis, int& value);
void Sys_JoystickPollClear();

unsigned char Sys_CharForKey(int key);

// Names of the scancode keys 256 to 307; null (or -1) outside the table.
const char* Sys_ScancodeKeyName(int key);
int Sys_ScancodeKeyNumForName(const char* name);
// The current layout's name for the key, falling back to the table name.
const char* Sys_LocalizedScancodeKeyName(int key);

void Sys_AfterLanguageLoad();

// Converts UTF-8 to ISO-8859-1 into a 32-byte buffer; false with no converter or bad input.
bool Sys_Utf8ToLatin1(const char* utf8, char latin1[32]);

#endif
