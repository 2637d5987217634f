// The key table: key numbers and names, the state and the binding of each of the 256 keys,
// and the commands that bind and unbind them.
#ifndef VX_FRAMEWORK_KEYINPUT_H
#define VX_FRAMEWORK_KEYINPUT_H

class vxFile;
class vxCmdArgs;

// Key numbers. Printable characters use their own (lower-case) character code; the other keys
// have the fixed numbers below. Gaps are valid keys without a name.
enum {
    K_TAB = 9,
    K_ENTER = 13,
    K_ESCAPE = 27,
    K_SPACE = 32,
    K_BACKSPACE = 127,

    K_COMMAND = 128,
    K_CAPSLOCK = 129,
    K_SCROLL = 130,
    K_POWER = 131,  // no name in the key table, like F13 to F15
    K_PAUSE = 132,

    K_UPARROW = 133,
    K_DOWNARROW = 134,
    K_LEFTARROW = 135,
    K_RIGHTARROW = 136,

    K_LWIN = 137,
    K_RWIN = 138,
    K_MENU = 139,

    K_ALT = 140,
    K_CTRL = 141,
    K_SHIFT = 142,
    K_INS = 143,
    K_DEL = 144,
    K_PGDN = 145,
    K_PGUP = 146,
    K_HOME = 147,
    K_END = 148,

    K_F1 = 149,
    K_F2 = 150,
    K_F3 = 151,
    K_F4 = 152,
    K_F5 = 153,
    K_F6 = 154,
    K_F7 = 155,
    K_F8 = 156,
    K_F9 = 157,
    K_F10 = 158,
    K_F11 = 159,
    K_F12 = 160,
    K_F13 = 162,
    K_F14 = 163,
    K_F15 = 164,

    K_KP_HOME = 165,
    K_KP_UPARROW = 166,
    K_KP_PGUP = 167,
    K_KP_LEFTARROW = 168,
    K_KP_5 = 169,
    K_KP_RIGHTARROW = 170,
    K_KP_END = 171,
    K_KP_DOWNARROW = 172,
    K_KP_PGDN = 173,
    K_KP_ENTER = 174,
    K_KP_INS = 175,
    K_KP_DEL = 176,
    K_KP_SLASH = 177,
    K_KP_MINUS = 179,
    K_KP_PLUS = 181,
    K_KP_NUMLOCK = 182,
    K_KP_STAR = 183,
    K_KP_EQUALS = 184,

    K_MOUSE1 = 187,
    K_MOUSE2 = 188,
    K_MOUSE3 = 189,
    K_MOUSE4 = 190,
    K_MOUSE5 = 191,
    K_MOUSE6 = 192,
    K_MOUSE7 = 193,
    K_MOUSE8 = 194,
    K_MWHEELDOWN = 195,
    K_MWHEELUP = 196,

    K_JOY1 = 197,
    K_JOY2 = 198,
    K_JOY3 = 199,
    K_JOY4 = 200,
    K_JOY5 = 201,
    K_JOY6 = 202,
    K_JOY7 = 203,
    K_JOY8 = 204,
    K_JOY9 = 205,
    K_JOY10 = 206,
    K_JOY11 = 207,
    K_JOY12 = 208,
    K_JOY13 = 209,
    K_JOY14 = 210,
    K_JOY15 = 211,
    K_JOY16 = 212,
    K_JOY17 = 213,
    K_JOY18 = 214,
    K_JOY19 = 215,
    K_JOY20 = 216,
    K_JOY21 = 217,
    K_JOY22 = 218,
    K_JOY23 = 219,
    K_JOY24 = 220,
    K_JOY25 = 221,
    K_JOY26 = 222,
    K_JOY27 = 223,
    K_JOY28 = 225,
    K_JOY29 = 226,
    K_JOY30 = 227,
    K_JOY31 = 228,
    K_JOY32 = 229,

    K_AUX1 = 230,
    K_AUX2 = 233,
    K_AUX3 = 234,
    K_AUX4 = 235,
    K_AUX5 = 237,
    K_AUX6 = 238,
    K_AUX7 = 239,
    K_AUX8 = 240,
    K_AUX9 = 243,
    K_AUX10 = 244,
    K_AUX11 = 245,
    K_AUX12 = 246,
    K_AUX13 = 247,
    K_AUX14 = 248,
    K_AUX15 = 250,
    K_AUX16 = 251,

    K_PRINTSCREEN = 252,
    K_RIGHTALT = 253
};

class vxKeyTable {
public:
    static void Init();
    static void Shutdown();

    static bool GetOverwriteMode();
    static void SetOverwriteMode(bool overwrite);

    // Records the key's state and the recent-keys ring; bindings run elsewhere.
    static void Key_Event(int keyNum, bool down);
    static bool IsDown(int keyNum);
    static void ClearStates();

    // -1 when the text names no key.
    static int StringToKeyNum(const char* str);
    static const char* KeyNumToString(int keyNum);
    static const char* LocalizedKeyName(int keyNum, bool localize);

    static void SetBinding(int keyNum, const char* binding);
    static const char* GetBinding(int keyNum);
    static void UnbindKey(int keyNum);
    static bool UnbindBinding(const char* binding);
    static int NumBinds(const char* binding);
    static bool KeyIsBoundTo(int keyNum, const char* binding);
    static int GetButtonAction(int keyNum);
    // Buffers the key's binding unless it names a user-command button.
    static bool ExecKeyBinding(int keyNum);

    // "unbindall" and one "bind" line per bound key.
    static void WriteBindings(vxFile* f);
    static const char* KeysFromBinding(const char* binding);
    // Null when the key name is unknown.
    static const char* BindingFromKey(const char* keyName);

    // Offers "<command> <key>" for each one-character key and each key name.
    static void ArgCompletion_KeyName(const vxCmdArgs& args, void (*callback)(const char* s));
};

#endif
