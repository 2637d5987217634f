// The key table: the 256 key slots with their held flags and bindings, the key-name table, the
// binding commands and the writing of bindings into the configuration file.
#include "framework/KeyInput.h"

#include <cstdlib>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/LangDict.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Input.h"
#include "framework/UsercmdGen.h"
#include "framework/files/File.h"

namespace {

// Key numbers run from 0 to 255, so each fits the bytes of lastKeys and the two hex digits of a
// printed name such as "0xe4". A larger table would break both.
const int NUM_KEYS = 256;
// Bytes, terminator included, for the command that "bind" joins from its arguments and for the
// list KeysFromBinding returns. Text passed straight to SetBinding is not cut to this size.
const int MAX_BINDING = 1024;

// One key's state. The binding and buttonAction belong together: SetBinding writes both, so a
// change to one alone would make ExecKeyBinding choose the wrong route.
struct vxKeySlot {
    // Follows the key events whether or not the key is bound; ClearStates resets it without
    // waiting for a release.
    bool down = false;
    vxStr binding;
    // What the user-command generator returned for the binding text. Non-zero marks a button
    // action, which ExecKeyBinding leaves alone; 0 marks text for the command buffer.
    int buttonAction = 0;
};

// Links a key number with the fixed name used by commands and the configuration file, and with the
// language string shown to the player. A row with a null name ends the table, and the search loops
// stop there.
struct keyName_t {
    const char* name;
    int keyNum;
    const char* strId;
};

// Matched without regard to case; the first row that names a number gives its printed name.
const keyName_t keyNames[] = {{"TAB", K_TAB, "#str_07018"},
                              {"ENTER", K_ENTER, "#str_07019"},
                              {"ESCAPE", K_ESCAPE, "#str_07020"},
                              {"SPACE", K_SPACE, "#str_07021"},
                              {"BACKSPACE", K_BACKSPACE, "#str_07022"},
                              {"UPARROW", K_UPARROW, "#str_07023"},
                              {"DOWNARROW", K_DOWNARROW, "#str_07024"},
                              {"LEFTARROW", K_LEFTARROW, "#str_07025"},
                              {"RIGHTARROW", K_RIGHTARROW, "#str_07026"},
                              {"ALT", K_ALT, "#str_07027"},
                              {"RIGHTALT", K_RIGHTALT, "#str_07027"},
                              {"CTRL", K_CTRL, "#str_07028"},
                              {"SHIFT", K_SHIFT, "#str_07029"},
                              {"LWIN", K_LWIN, "#str_07030"},
                              {"RWIN", K_RWIN, "#str_07031"},
                              {"MENU", K_MENU, "#str_07032"},
                              {"COMMAND", K_COMMAND, "#str_07033"},
                              {"CAPSLOCK", K_CAPSLOCK, "#str_07034"},
                              {"SCROLL", K_SCROLL, "#str_07035"},
                              {"PRINTSCREEN", K_PRINTSCREEN, "#str_07179"},
                              {"F1", K_F1, "#str_07036"},
                              {"F2", K_F2, "#str_07037"},
                              {"F3", K_F3, "#str_07038"},
                              {"F4", K_F4, "#str_07039"},
                              {"F5", K_F5, "#str_07040"},
                              {"F6", K_F6, "#str_07041"},
                              {"F7", K_F7, "#str_07042"},
                              {"F8", K_F8, "#str_07043"},
                              {"F9", K_F9, "#str_07044"},
                              {"F10", K_F10, "#str_07045"},
                              {"F11", K_F11, "#str_07046"},
                              {"F12", K_F12, "#str_07047"},
                              {"INS", K_INS, "#str_07048"},
                              {"DEL", K_DEL, "#str_07049"},
                              {"PGDN", K_PGDN, "#str_07050"},
                              {"PGUP", K_PGUP, "#str_07051"},
                              {"HOME", K_HOME, "#str_07052"},
                              {"END", K_END, "#str_07053"},
                              {"MOUSE1", K_MOUSE1, "#str_07054"},
                              {"MOUSE2", K_MOUSE2, "#str_07055"},
                              {"MOUSE3", K_MOUSE3, "#str_07056"},
                              {"MOUSE4", K_MOUSE4, "#str_07057"},
                              {"MOUSE5", K_MOUSE5, "#str_07058"},
                              {"MOUSE6", K_MOUSE6, "#str_07059"},
                              {"MOUSE7", K_MOUSE7, "#str_07060"},
                              {"MOUSE8", K_MOUSE8, "#str_07061"},
                              {"MWHEELUP", K_MWHEELUP, "#str_07131"},
                              {"MWHEELDOWN", K_MWHEELDOWN, "#str_07132"},
                              {"JOY1", K_JOY1, "#str_07062"},
                              {"JOY2", K_JOY2, "#str_07063"},
                              {"JOY3", K_JOY3, "#str_07064"},
                              {"JOY4", K_JOY4, "#str_07065"},
                              {"JOY5", K_JOY5, "#str_07066"},
                              {"JOY6", K_JOY6, "#str_07067"},
                              {"JOY7", K_JOY7, "#str_07068"},
                              {"JOY8", K_JOY8, "#str_07069"},
                              {"JOY9", K_JOY9, "#str_07070"},
                              {"JOY10", K_JOY10, "#str_07071"},
                              {"JOY11", K_JOY11, "#str_07072"},
                              {"JOY12", K_JOY12, "#str_07073"},
                              {"JOY13", K_JOY13, "#str_07074"},
                              {"JOY14", K_JOY14, "#str_07075"},
                              {"JOY15", K_JOY15, "#str_07076"},
                              {"JOY16", K_JOY16, "#str_07077"},
                              {"JOY17", K_JOY17, "#str_07078"},
                              {"JOY18", K_JOY18, "#str_07079"},
                              {"JOY19", K_JOY19, "#str_07080"},
                              {"JOY20", K_JOY20, "#str_07081"},
                              {"JOY21", K_JOY21, "#str_07082"},
                              {"JOY22", K_JOY22, "#str_07083"},
                              {"JOY23", K_JOY23, "#str_07084"},
                              {"JOY24", K_JOY24, "#str_07085"},
                              {"JOY25", K_JOY25, "#str_07086"},
                              {"JOY26", K_JOY26, "#str_07087"},
                              {"JOY27", K_JOY27, "#str_07088"},
                              {"JOY28", K_JOY28, "#str_07089"},
                              {"JOY29", K_JOY29, "#str_07090"},
                              {"JOY30", K_JOY30, "#str_07091"},
                              {"JOY31", K_JOY31, "#str_07092"},
                              {"JOY32", K_JOY32, "#str_07093"},
                              {"AUX1", K_AUX1, "#str_07094"},
                              {"AUX2", K_AUX2, "#str_07095"},
                              {"AUX3", K_AUX3, "#str_07096"},
                              {"AUX4", K_AUX4, "#str_07097"},
                              {"AUX5", K_AUX5, "#str_07098"},
                              {"AUX6", K_AUX6, "#str_07099"},
                              {"AUX7", K_AUX7, "#str_07100"},
                              {"AUX8", K_AUX8, "#str_07101"},
                              {"AUX9", K_AUX9, "#str_07102"},
                              {"AUX10", K_AUX10, "#str_07103"},
                              {"AUX11", K_AUX11, "#str_07104"},
                              {"AUX12", K_AUX12, "#str_07105"},
                              {"AUX13", K_AUX13, "#str_07106"},
                              {"AUX14", K_AUX14, "#str_07107"},
                              {"AUX15", K_AUX15, "#str_07108"},
                              {"AUX16", K_AUX16, "#str_07109"},
                              {"KP_HOME", K_KP_HOME, "#str_07110"},
                              {"KP_UPARROW", K_KP_UPARROW, "#str_07111"},
                              {"KP_PGUP", K_KP_PGUP, "#str_07112"},
                              {"KP_LEFTARROW", K_KP_LEFTARROW, "#str_07113"},
                              {"KP_5", K_KP_5, "#str_07114"},
                              {"KP_RIGHTARROW", K_KP_RIGHTARROW, "#str_07115"},
                              {"KP_END", K_KP_END, "#str_07116"},
                              {"KP_DOWNARROW", K_KP_DOWNARROW, "#str_07117"},
                              {"KP_PGDN", K_KP_PGDN, "#str_07118"},
                              {"KP_ENTER", K_KP_ENTER, "#str_07119"},
                              {"KP_INS", K_KP_INS, "#str_07120"},
                              {"KP_DEL", K_KP_DEL, "#str_07121"},
                              {"KP_SLASH", K_KP_SLASH, "#str_07122"},
                              {"KP_MINUS", K_KP_MINUS, "#str_07123"},
                              {"KP_PLUS", K_KP_PLUS, "#str_07124"},
                              {"KP_NUMLOCK", K_KP_NUMLOCK, "#str_07125"},
                              {"KP_STAR", K_KP_STAR, "#str_07126"},
                              {"KP_EQUALS", K_KP_EQUALS, "#str_07127"},
                              {"PAUSE", K_PAUSE, "#str_07128"},
                              {"SEMICOLON", ';', "#str_07129"},
                              {"APOSTROPHE", '\'', "#str_07130"},
                              {nullptr, 0, nullptr}};

// Typing one of these as keys earns a word of praise.
const char* const easterEggWords[] = {"vornthree", "keymaster", "quicksand", "lantern", "overdrive", "bindings"};

// Allocated by Init and freed by Shutdown. Outside that span it is null, and the key table's
// functions then ignore the key or return an empty result.
vxKeySlot* keys = nullptr;
bool overwriteMode = false;
// The 16 most recent key-down numbers, twice over, so any 16 in a row read without wrapping.
byte lastKeys[32];
// The slot the next press goes to, 0 to 15. It is also where the oldest of the 16 remembered keys
// stands, so the recent keys read in order from here up to index + 15.
int lastKeyIndex = 0;

// Shared by the calls that build a name instead of returning one from the table, so such a name
// lasts only until the next one is built. The longest text put here is four characters, such as
// "0xe4".
char keyNameBuffer[8];
char keysFromBindingBuffer[MAX_BINDING];

// Tests the key table as well as the range, so one call guards both the index and the pointer.
// Before Init and after Shutdown no key is valid.
bool IsValidKey(int keyNum) { return keyNum >= 0 && keyNum < NUM_KEYS && keys != nullptr; }

// Without a language dictionary the caller gets the string id itself, so the result can still be
// printed.
const char* LanguageText(const char* strId) {
    vxLangDict* dict = common->GetLanguageDict();
    return dict ? dict->GetString(strId) : strId;
}

// Null means the key has no name of its own, and LocalizedKeyName then falls back to a character
// or a hex number.
const keyName_t* RowForKey(int keyNum) {
    for (const keyName_t* row = keyNames; row->name; row++) {
        if (row->keyNum == keyNum) {
            return row;
        }
    }
    return nullptr;
}

// Reads back the lower-case digits that LocalizedKeyName prints with "0x%02x".
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return 0;
}

// The caller must have checked that the table exists and that keyNum is in range. An unbound key
// matches nothing, not even an empty text, so unbound keys are never counted, listed or cleared as
// matches.
bool MatchesBinding(int keyNum, const char* binding) {
    return keys[keyNum].binding.Length() > 0 && vxStr::CompareNoCase(keys[keyNum].binding.c_str(), binding) == 0;
}

// A binding with a quote or a line break would leave its quotes when the file is run again and
// turn the rest of the text into commands of its own.
bool BindingWritesSafely(const char* binding) { return strpbrk(binding, "\"\r\n") == nullptr; }

// In ISO-8859-1 the accented capitals stand 32 below their small letters, as in ASCII: 196 becomes
// 228, just as 'A' (65) becomes 'a' (97).
byte LowerLatin1(byte c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 223)) {
        return static_cast<byte>(c + 32);
    }
    return c;
}

// Folds ASCII letters only, because the bytes compared here are key numbers, and those from 128 up
// must not be treated as accented letters.
byte LowerAscii(byte c) { return (c >= 'A' && c <= 'Z') ? static_cast<byte>(c + 32) : c; }

// Whether the word matches the most recent keys, ending with the one just typed.
bool RecentKeysSpell(const char* word) {
    const int length = static_cast<int>(strlen(word));
    // lastKeyIndex already points past the newest key, whose second copy is at lastKeyIndex + 15.
    // With index 3 and a word of 7 letters, start is 12 and the loop reads 12 to 18; slot 18 is
    // the copy of slot 2, the key just typed. The word may have at most 16 letters, or the read
    // would reach past the remembered keys.
    const int start = lastKeyIndex + 16 - length;
    for (int i = 0; i < length; i++) {
        if (LowerAscii(lastKeys[start + i]) != LowerAscii(static_cast<byte>(word[i]))) {
            return false;
        }
    }
    return true;
}

// The number of arguments picks the job: none prints the usage, a key alone shows its binding, and
// a key with more words binds it.
void Bind_f(const vxCmdArgs& args) {
    if (args.Argc() < 2) {
        common->Printf("bind <key> [command] : attach a command to a key\n");
        return;
    }
    const int keyNum = vxKeyTable::StringToKeyNum(args.Argv(1));
    if (keyNum == -1) {
        common->Printf("\"%s\" isn't a valid key\n", args.Argv(1));
        return;
    }
    if (args.Argc() == 2) {
        const char* binding = vxKeyTable::GetBinding(keyNum);
        if (binding[0]) {
            common->Printf("\"%s\" = \"%s\"\n", args.Argv(1), binding);
        } else {
            common->Printf("\"%s\" is not bound\n", args.Argv(1));
        }
        return;
    }
    char command[MAX_BINDING];
    command[0] = '\0';
    // Joins the remaining words with single spaces, so "bind F5 toggle foo" stores "toggle foo"
    // and a command of several words needs no quotes.
    for (int i = 2; i < args.Argc(); i++) {
        if (i > 2) {
            vxStr::Append(command, sizeof(command), " ");
        }
        vxStr::Append(command, sizeof(command), args.Argv(i));
    }
    vxKeyTable::SetBinding(keyNum, command);
}

// Keeps at most two keys on one action: a third key takes the action from the other two.
void BindUnbindTwo_f(const vxCmdArgs& args) {
    // The key is given as a number, not a name, and only the one argument after it is used, so a
    // command of several words has to arrive as a single argument.
    if (args.Argc() < 3) {
        common->Printf("bindunbindtwo <keynum> [command]\n");
        return;
    }
    const int keyNum = atoi(args.Argv(1));
    const char* command = args.Argv(2);
    // With keys 97 and 98 on an action, binding 99 finds two binds, clears both and leaves 99
    // alone on it. Binding 97 again clears nothing, since it is already one of the two. An empty
    // command skips the count and just unbinds the key.
    if (command[0] && vxKeyTable::NumBinds(command) >= 2 && !vxKeyTable::KeyIsBoundTo(keyNum, command)) {
        vxKeyTable::UnbindBinding(command);
    }
    vxKeyTable::SetBinding(keyNum, command);
}

void Unbind_f(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        common->Printf("unbind <key> : remove commands from a key\n");
        return;
    }
    // The argument is tried as a key first and as a bound command second, so a text that is both
    // unbinds the key. The error appears only when neither fits.
    const int keyNum = vxKeyTable::StringToKeyNum(args.Argv(1));
    if (keyNum != -1) {
        vxKeyTable::UnbindKey(keyNum);
        return;
    }
    if (!vxKeyTable::UnbindBinding(args.Argv(1))) {
        common->Printf("\"%s\" isn't a valid key\n", args.Argv(1));
    }
}

void Unbindall_f(const vxCmdArgs&) {
    for (int i = 0; i < NUM_KEYS; i++) {
        vxKeyTable::UnbindKey(i);
    }
}

void ListBinds_f(const vxCmdArgs&) {
    for (int i = 0; i < NUM_KEYS; i++) {
        const char* binding = vxKeyTable::GetBinding(i);
        if (binding[0]) {
            // Prints the fixed names, not the translated ones, so a listed key can be typed back
            // into "bind".
            common->Printf("%s \"%s\"\n", vxKeyTable::KeyNumToString(i), binding);
        }
    }
}

}  // namespace

void vxKeyTable::Init() {
    // A second Init keeps the existing slots and their bindings.
    if (!keys) {
        keys = new vxKeySlot[NUM_KEYS];
    }
    cmdSystem->AddCommand("bind", Bind_f, CMDF_SYSTEM, "binds a command to a key", ArgCompletion_KeyName);
    cmdSystem->AddCommand("bindunbindtwo", BindUnbindTwo_f, CMDF_SYSTEM,
                          "binds a key but unbinds it first if there are more than two binds");
    cmdSystem->AddCommand("unbind", Unbind_f, CMDF_SYSTEM, "unbinds any command from a key", ArgCompletion_KeyName);
    cmdSystem->AddCommand("unbindall", Unbindall_f, CMDF_SYSTEM, "unbinds any commands from all keys");
    cmdSystem->AddCommand("listBinds", ListBinds_f, CMDF_SYSTEM, "lists key bindings");
}

// Pointers handed out by GetBinding and BindingFromKey end with the slots. Setting the table to
// null makes later calls harmless and lets Init allocate a new one.
void vxKeyTable::Shutdown() {
    delete[] keys;
    keys = nullptr;
}

bool vxKeyTable::GetOverwriteMode() { return overwriteMode; }

void vxKeyTable::SetOverwriteMode(bool overwrite) { overwriteMode = overwrite; }

// Records the key's state and runs no binding; that is left to ExecKeyBinding. The event queue
// calls this before it passes the same event to the session, so the session already sees the new
// held flag.
void vxKeyTable::Key_Event(int keyNum, bool down) {
    if (!IsValidKey(keyNum)) {
        return;
    }
    keys[keyNum].down = down;
    if (!down) {
        return;
    }
    // Both halves must be written on each press, or RecentKeysSpell would read an old key once its
    // range crosses slot 16. Releases return earlier and leave no trace in the history.
    lastKeys[lastKeyIndex] = static_cast<byte>(keyNum);
    lastKeys[lastKeyIndex + 16] = static_cast<byte>(keyNum);
    lastKeyIndex = (lastKeyIndex + 1) & 15;
    for (const char* word : easterEggWords) {
        if (RecentKeysSpell(word)) {
            common->Printf("your memory serves you well!\n");
            break;
        }
    }
}

bool vxKeyTable::IsDown(int keyNum) { return IsValidKey(keyNum) && keys[keyNum].down; }

// Two places remember held keys: the flags here and the user-command generator's own state. Both
// are cleared together, and the generator is cleared even when there is no key table.
void vxKeyTable::ClearStates() {
    if (keys) {
        for (int i = 0; i < NUM_KEYS; i++) {
            keys[i].down = false;
        }
    }
    usercmdGen->Clear();
}

// Turns a typed key name into its number, or -1 if there is none. The forms are tried in order: a
// single character, a two-digit hex number, then the name table.
int vxKeyTable::StringToKeyNum(const char* str) {
    if (!str || !str[0]) {
        return -1;
    }
    if (!str[1]) {
        // The cast keeps characters above 127 positive: the Latin-1 byte 0xe4 gives 228 and cannot
        // be mistaken for the -1 of a failure. Case is kept, so 'A' is 65 and 'a' is 97.
        return static_cast<byte>(str[0]);
    }
    // Takes back the form LocalizedKeyName prints for keys without a name: "0xe4" gives 14 * 16 +
    // 4 = 228. Exactly two digits are required, so the result cannot pass 255.
    if (str[0] == '0' && str[1] == 'x' && strlen(str) == 4) {
        return HexDigit(str[2]) * 16 + HexDigit(str[3]);
    }
    for (const keyName_t* row = keyNames; row->name; row++) {
        if (vxStr::CompareNoCase(str, row->name) == 0) {
            return row->keyNum;
        }
    }
    return -1;
}

const char* vxKeyTable::KeyNumToString(int keyNum) { return LocalizedKeyName(keyNum, false); }

// With localize false the name must be one that StringToKeyNum can read, because the configuration
// file is written with it. With localize true it is meant for display and may be a translated
// text. The caller must use or copy the result before asking for another name.
const char* vxKeyTable::LocalizedKeyName(int keyNum, bool localize) {
    if (keyNum < 0) {
        return "<KEY NOT FOUND>";
    }
    if (keyNum >= NUM_KEYS) {
        return "<OUT OF RANGE>";
    }
    // The quote, apostrophe and semicolon would not read back as one word in a "bind" line.
    if (keyNum > 32 && keyNum < 127 && keyNum != '"' && keyNum != '\'' && keyNum != ';') {
        keyNameBuffer[0] = static_cast<char>(Sys_CharForKey(keyNum));
        keyNameBuffer[1] = '\0';
        return keyNameBuffer;
    }
    // The three characters kept out above are found here or printed as hex: ';' as SEMICOLON, the
    // apostrophe as APOSTROPHE, and the double quote, which has no row, as "0x22".
    const keyName_t* row = RowForKey(keyNum);
    if (row) {
        if (localize && row->strId[0] == '#') {
            return LanguageText(row->strId);
        }
        return row->name;
    }
    // For display the character itself is clearer, so key 228 shows as the Latin-1 letter; without
    // localize it falls through to "0xe4", which does not depend on a character set.
    if (localize && keyNum >= 161) {
        keyNameBuffer[0] = static_cast<char>(keyNum);
        keyNameBuffer[1] = '\0';
        return keyNameBuffer;
    }
    vxStr::snPrintf(keyNameBuffer, sizeof(keyNameBuffer), "0x%02x", keyNum);
    return keyNameBuffer;
}

// The one place where bindings change: binding, unbinding and "unbindall" all end up here, so the
// derived button action and the modified flag stay in step with the text. Null counts as empty,
// which unbinds the key, and an invalid key changes nothing.
void vxKeyTable::SetBinding(int keyNum, const char* binding) {
    if (!IsValidKey(keyNum)) {
        return;
    }
    // A button held under the old binding must not stay held.
    usercmdGen->Clear();
    keys[keyNum].binding = binding ? binding : "";
    // Looked up once per change, so that GetButtonAction and ExecKeyBinding need not parse the
    // text at each key press.
    keys[keyNum].buttonAction = usercmdGen->CommandStringUsercmdData(keys[keyNum].binding.c_str());
    // Bindings are not console variables, so the archive flag is raised by hand to mark that there
    // is something new to save.
    cvarSystem->SetModifiedFlags(CVF_ARCHIVE);
}

// Never null: an invalid key gives an empty text, as an unbound one does. The pointer belongs to
// the slot, so copy the text if it must outlive the next SetBinding on that key.
const char* vxKeyTable::GetBinding(int keyNum) { return IsValidKey(keyNum) ? keys[keyNum].binding.c_str() : ""; }

void vxKeyTable::UnbindKey(int keyNum) { SetBinding(keyNum, ""); }

// Clears each key whose whole binding equals the text, ignoring case, and reports whether there
// was one. "unbind" relies on that result to tell a bound command from a mistyped key.
bool vxKeyTable::UnbindBinding(const char* binding) {
    if (!binding || !binding[0] || !keys) {
        return false;
    }
    bool unbound = false;
    for (int i = 0; i < NUM_KEYS; i++) {
        if (MatchesBinding(i, binding)) {
            UnbindKey(i);
            unbound = true;
        }
    }
    return unbound;
}

int vxKeyTable::NumBinds(const char* binding) {
    if (!binding || !binding[0] || !keys) {
        return 0;
    }
    int count = 0;
    for (int i = 0; i < NUM_KEYS; i++) {
        if (MatchesBinding(i, binding)) {
            count++;
        }
    }
    return count;
}

// Unlike MatchesBinding, this accepts an empty text, which is true for a key that is not bound.
bool vxKeyTable::KeyIsBoundTo(int keyNum, const char* binding) {
    return IsValidKey(keyNum) && binding && vxStr::CompareNoCase(keys[keyNum].binding.c_str(), binding) == 0;
}

int vxKeyTable::GetButtonAction(int keyNum) { return IsValidKey(keyNum) ? keys[keyNum].buttonAction : 0; }

// False means the key is invalid or carries a button action, and nothing was queued. True covers
// an unbound key too, so it does not prove that a command was added.
bool vxKeyTable::ExecKeyBinding(int keyNum) {
    if (!IsValidKey(keyNum) || keys[keyNum].buttonAction != 0) {
        return false;
    }
    if (keys[keyNum].binding.Length() > 0) {
        cmdSystem->BufferCommandText(EXEC_APPEND, keys[keyNum].binding.c_str());
        // The line break ends the command, so text appended later cannot run on into it. The event
        // loop, when it executes commands, runs the buffer before it takes the next event.
        cmdSystem->BufferCommandText(EXEC_APPEND, "\n");
    }
    return true;
}

void vxKeyTable::WriteBindings(vxFile* f) {
    // Running the file first drops whatever was bound, so a key the player had unbound does not
    // come back with a default binding set earlier.
    f->Printf("unbindall\n");
    if (!keys) {
        return;
    }
    for (int i = 0; i < NUM_KEYS; i++) {
        const char* binding = keys[i].binding.c_str();
        if (!binding[0]) {
            continue;
        }
        if (!BindingWritesSafely(binding)) {
            common->Warning("binding of key %s holds a quote or a line break and is not written to %s",
                            KeyNumToString(i), f->GetName());
            continue;
        }
        f->Printf("bind \"%s\" \"%s\"\n", KeyNumToString(i), binding);
    }
}

// Builds the list of keys bound to a command for display, with a language string between two names
// and another one when no key matches. The buffer is static and the next call overwrites it.
const char* vxKeyTable::KeysFromBinding(const char* binding) {
    keysFromBindingBuffer[0] = '\0';
    if (binding && binding[0] && keys) {
        for (int i = 0; i < NUM_KEYS; i++) {
            if (!MatchesBinding(i, binding)) {
                continue;
            }
            if (keysFromBindingBuffer[0]) {
                vxStr::Append(keysFromBindingBuffer, sizeof(keysFromBindingBuffer), LanguageText("#str_07183"));
            }
            // The name is copied at once, which matters because the next key may reuse
            // keyNameBuffer.
            vxStr::Append(keysFromBindingBuffer, sizeof(keysFromBindingBuffer), LocalizedKeyName(i, true));
        }
    }
    if (!keysFromBindingBuffer[0]) {
        vxStr::Copynz(keysFromBindingBuffer, LanguageText("#str_07133"), sizeof(keysFromBindingBuffer));
    }
    // Lowers the finished list in place, joining text included. Since the language strings were
    // copied into the buffer, the dictionary's own text is not touched.
    for (char* c = keysFromBindingBuffer; *c; c++) {
        *c = static_cast<char>(LowerLatin1(static_cast<byte>(*c)));
    }
    return keysFromBindingBuffer;
}

// Null means the name is not a key or there is no table; a known key without a binding gives an
// empty text, so callers can tell the two apart.
const char* vxKeyTable::BindingFromKey(const char* keyName) {
    const int keyNum = StringToKeyNum(keyName);
    if (keyNum == -1 || !keys) {
        return nullptr;
    }
    return keys[keyNum].binding.c_str();
}

// Offers whole command lines, such as "bind TAB", not bare key names, by putting the command's own
// name in front. The same text buffer serves each candidate, so the callback must copy what it
// wants to keep.
void vxKeyTable::ArgCompletion_KeyName(const vxCmdArgs& args, void (*callback)(const char* s)) {
    // Keys typed as themselves that have no row in the name table. The semicolon and the
    // apostrophe are left out because the second loop offers them by name.
    static const char oneCharacterKeys[] = "*,-=./[\\]1234567890abcdefghijklmnopqrstuvwxyz";
    char text[256];
    for (const char* c = oneCharacterKeys; *c; c++) {
        vxStr::snPrintf(text, sizeof(text), "%s %c", args.Argv(0), *c);
        callback(text);
    }
    for (const keyName_t* row = keyNames; row->name; row++) {
        vxStr::snPrintf(text, sizeof(text), "%s %s", args.Argv(0), row->name);
        callback(text);
    }
}
