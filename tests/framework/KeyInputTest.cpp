// The key table: key names and numbers both ways, the binding commands, writing bindings back
// and running them again through "exec", unsafe bindings kept out of the file, the recent-keys
// word and running a key's binding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/KeyInput.h"
#include "framework/UsercmdGen.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// Filled by Rec_f when a "rec" command runs, so a test can tell a binding that was merely stored
// from one that was executed. The command name is left out: "rec pressed" is recorded as
// "pressed".
std::vector<std::string> ran;
void Rec_f(const vxCmdArgs& args) { ran.push_back(args.Args(1, -1)); }

// Global because Collect is passed as a plain function pointer and has no object to write to. The
// strings are copied, so they stay valid after the completion call has returned.
std::vector<std::string> completions;
void Collect(const char* s) { completions.push_back(s); }

// Serves one configuration file, "keys.cfg", from memory.
class vxConfigFileSystem : public vxFileSystemDouble {
public:
    std::string config;
    // The returned length leaves out the terminating zero, although the buffer holds it. A name
    // other than "keys.cfg" gives -1 and a null buffer.
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 0;
        }
        if (strcmp(relativePath, "keys.cfg") != 0) {
            *buffer = nullptr;
            return -1;
        }
        // One extra byte takes the zero that c_str() supplies. The array form of new has to match
        // the delete[] in FreeFile.
        char* data = new char[config.size() + 1];
        memcpy(data, config.c_str(), config.size() + 1);
        *buffer = data;
        return static_cast<int>(config.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

// A common object with a language dictionary, for the localised key names.
class vxLanguageCommon : public vxTestCommon {
public:
    vxLangDict dict;
    vxLangDict* GetLanguageDict() override { return &dict; }
};

// Writes the bindings into a memory file and returns exactly the bytes written, carriage returns
// included. The file is switched to reading before its length is taken, and the string gets its
// full size first because Read fills it in place.
std::string Written() {
    vxFile_Memory file("keys.cfg");
    vxKeyTable::WriteBindings(&file);
    file.MakeReadOnly();
    std::string text(static_cast<size_t>(file.Length()), '\0');
    file.Read(&text[0], file.Length());
    return text;
}

class KeyInputTest : public testing::Test {
protected:
    // Declared before the two scoped globals because they take its address. Members are destroyed
    // in reverse order, so both guards are gone before the file system they refer to.
    vxConfigFileSystem files;
    vxScopedGlobal<vxFileSystem> useFiles{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> useLibFiles{vxLib::fileSystem, &files};

    // The order matters: the library's variable system pointer is set before the static variables
    // register, and the command system is initialised before "rec" is added and the key table
    // starts. TearDown shuts the last two down in the opposite order.
    void SetUp() override {
        vxLib::cvarSystem = cvarSystem;
        vxCVar::RegisterStaticVars();
        cmdSystem->Init();
        cmdSystem->AddCommand("rec", Rec_f, CMDF_GAME, "records its arguments");
        vxKeyTable::Init();
        ran.clear();
        completions.clear();
        testCommon.Reset();
    }
    void TearDown() override {
        vxKeyTable::Shutdown();
        cmdSystem->Shutdown();
        common = &testCommon;
    }

    // Appends the text and empties the buffer at once, so the effects can be checked as soon as
    // this returns. One call may hold several commands separated by semicolons.
    static void Run(const char* text) {
        cmdSystem->BufferCommandText(EXEC_APPEND, text);
        cmdSystem->ExecuteCommandBuffer();
    }
    // Clears the captured output first, so the result holds what this text printed and nothing
    // from earlier commands.
    static std::string RunAndPrint(const char* text) {
        testCommon.printed.clear();
        Run(text);
        return testCommon.printed;
    }
    // Copies the bindings of key numbers 0 to 255 by index. Being copies, they can be compared
    // with a second snapshot after the table has changed.
    static std::vector<std::string> AllBindings() {
        std::vector<std::string> bindings;
        for (int i = 0; i < 256; i++) {
            bindings.push_back(vxKeyTable::GetBinding(i));
        }
        return bindings;
    }
};

// ---------------------------------------------------------------------------------------------
// Names and numbers

TEST_F(KeyInputTest, StringToKeyNumReadsCharactersHexAndNames) {
    // A single character gives its own code, taken as unsigned, so "\xe9" is 233 and not negative.
    // Hex needs a lower-case "0x" and exactly two digits: "0x41" is 4 * 16 + 1 = 65. A character
    // that is not a lower-case hex digit counts as zero, so "0xg1" gives 1 and "0xFF" gives 0.
    // Names ignore case. Joystick and AUX numbers have gaps (JOY27 is 223, JOY28 is 225), so they
    // can't be worked out from the first one.
    const struct {
        const char* text;
        int key;
    } cases[] = {
        {nullptr, -1},        {"", -1},       {"a", 97},         {"A", 65},
        {"\xe9", 233},        {";", 59},      {"0x41", 65},      {"0xff", 255},
        {"0x4", -1},          {"0xFF", 0},    {"0xg1", 1},       {"0X41", -1},
        {"tab", 9},           {"TaB", 9},     {"ENTER", 13},     {"mouse1", 187},
        {"MWHEELUP", 196},    {"joy27", 223}, {"JOY28", 225},    {"aux1", 230},
        {"aux2", 233},        {"AUX16", 251}, {"kp_slash", 177}, {"kp_minus", 179},
        {"rightalt", 253},    {"alt", 140},   {"semicolon", 59}, {"apostrophe", 39},
        {"printscreen", 252}, {"f13", -1},    {"nosuchkey", -1},
    };
    for (const auto& c : cases) {
        // A null C string must not be streamed into the failure message, so a printable text takes
        // its place.
        EXPECT_EQ(vxKeyTable::StringToKeyNum(c.text), c.key) << (c.text ? c.text : "(null)");
    }
}

TEST_F(KeyInputTest, KeyNumToStringGivesCharactersNamesOrHex) {
    // The quote character comes back as hex and the semicolon as a name, because either one
    // written bare would upset the parsing of a bind command. The backslash stays as it is.
    // Unnamed codes outside plain ASCII give two lower-case hex digits, the form StringToKeyNum
    // reads. Numbers below and above the range have different texts.
    const struct {
        int key;
        const char* name;
    } cases[] = {
        {-1, "<KEY NOT FOUND>"},
        {256, "<OUT OF RANGE>"},
        {34, "0x22"},
        {39, "APOSTROPHE"},
        {59, "SEMICOLON"},
        {33, "!"},
        {126, "~"},
        {97, "a"},
        {65, "A"},
        {92, "\\"},
        {32, "SPACE"},
        {0, "0x00"},
        {127, "BACKSPACE"},
        {131, "0x83"},
        {140, "ALT"},
        {200, "JOY4"},
        {161, "0xa1"},
        {224, "0xe0"},
        {231, "0xe7"},
        {252, "PRINTSCREEN"},
        {253, "RIGHTALT"},
        {255, "0xff"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(vxKeyTable::KeyNumToString(c.key), c.name) << c.key;
    }
}

TEST_F(KeyInputTest, EveryKeyNumberAndEveryTableNameReadsBack) {
    // Holds for unnamed keys too: 161 becomes "0xa1", which reads back as 10 * 16 + 1 = 161.
    for (int key = 0; key < 256; key++) {
        EXPECT_EQ(vxKeyTable::StringToKeyNum(vxKeyTable::KeyNumToString(key)), key) << key;
    }
    vxCmdArgs args;
    args.TokenizeString("bind", false);
    vxKeyTable::ArgCompletion_KeyName(args, Collect);
    // The completions are 45 single characters at indexes 0 to 44, followed by 117 names at 45 to
    // 161. Adding a key name to the table changes the second number and may change the last entry
    // checked below.
    ASSERT_EQ(completions.size(), 45u + 117u);
    EXPECT_EQ(completions[0], "bind *");
    EXPECT_EQ(completions[7], "bind \\");
    EXPECT_EQ(completions[44], "bind z");
    EXPECT_EQ(completions[45], "bind TAB");
    EXPECT_EQ(completions.back(), "bind APOSTROPHE");
    for (size_t i = 45; i < completions.size(); i++) {
        // Drops the five characters of "bind ", leaving the name alone.
        const std::string name = completions[i].substr(5);
        // Comparing names and not numbers also catches two names that share one number, since a
        // number can give back only one of them.
        EXPECT_EQ(vxKeyTable::KeyNumToString(vxKeyTable::StringToKeyNum(name.c_str())), name);
    }
}

TEST_F(KeyInputTest, LocalizedNamesComeFromTheLanguageDictionary) {
    // Without a dictionary the identifier stands for its text.
    EXPECT_STREQ(vxKeyTable::LocalizedKeyName(187, true), "#str_07054");
    EXPECT_STREQ(vxKeyTable::LocalizedKeyName(187, false), "MOUSE1");

    vxLanguageCommon languageCommon;
    languageCommon.dict.AddKeyVal("#str_07054", "Maus 1");
    languageCommon.dict.AddKeyVal("#str_07027", "Alt Gr");
    common = &languageCommon;
    EXPECT_STREQ(vxKeyTable::LocalizedKeyName(187, true), "Maus 1");
    EXPECT_STREQ(vxKeyTable::LocalizedKeyName(253, true), "Alt Gr");  // shares ALT's text
    EXPECT_STREQ(vxKeyTable::LocalizedKeyName(97, true), "a");
    // Here the localised form differs from KeyNumToString, which gives "0xa1" for the same key:
    // the character itself is shown. Key 131 keeps its hex form in both.
    EXPECT_STREQ(vxKeyTable::LocalizedKeyName(161, true), "\xa1");
    EXPECT_STREQ(vxKeyTable::LocalizedKeyName(131, true), "0x83");
    EXPECT_STREQ(vxKeyTable::LocalizedKeyName(256, true), "<OUT OF RANGE>");
}

// The result follows key numbers, not the order of binding: 'W' is 87 and so comes before MOUSE1
// at 187, though it was bound later. The binding text is compared without regard to case.
TEST_F(KeyInputTest, KeysFromBindingJoinsLocalizedNamesInLowerCase) {
    vxLanguageCommon languageCommon;
    languageCommon.dict.AddKeyVal("#str_07054", "MAUS \xc4");
    languageCommon.dict.AddKeyVal("#str_07183", " ODER ");
    languageCommon.dict.AddKeyVal("#str_07133", "UNBELEGT");
    common = &languageCommon;

    // An action without keys, an empty text and a null pointer all give the dictionary's word for
    // "unbound".
    EXPECT_STREQ(vxKeyTable::KeysFromBinding("_attack"), "unbelegt");
    EXPECT_STREQ(vxKeyTable::KeysFromBinding(""), "unbelegt");
    EXPECT_STREQ(vxKeyTable::KeysFromBinding(nullptr), "unbelegt");
    vxKeyTable::SetBinding(187, "_attack");
    vxKeyTable::SetBinding('W', "_ATTACK");
    vxKeyTable::SetBinding('x', "_forward");
    // The lower-casing covers the whole joined text, including the separator and the accented byte
    // 0xc4, which becomes 0xe4.
    EXPECT_STREQ(vxKeyTable::KeysFromBinding("_Attack"), "w oder maus \xe4");
    common = &testCommon;
    // With no dictionary the separator and the mouse button appear as their identifiers, joined
    // without blanks.
    EXPECT_STREQ(vxKeyTable::KeysFromBinding("_attack"), "w#str_07183#str_07054");
}

// Callers have three outcomes to tell apart: the binding, an empty string for a valid key with no
// binding, and null for a name that is no key.
TEST_F(KeyInputTest, BindingFromKeyFindsTheKeyByName) {
    vxKeyTable::SetBinding(K_MOUSE2, "_zoom");
    EXPECT_STREQ(vxKeyTable::BindingFromKey("mouse2"), "_zoom");
    EXPECT_STREQ(vxKeyTable::BindingFromKey("MOUSE3"), "");
    EXPECT_EQ(vxKeyTable::BindingFromKey("nosuchkey"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Commands

TEST_F(KeyInputTest, BindCommandMessagesAndJoining) {
    EXPECT_EQ(RunAndPrint("bind"), "bind <key> [command] : attach a command to a key\n");
    EXPECT_EQ(RunAndPrint("bind nosuchkey say"), "\"nosuchkey\" isn't a valid key\n");
    EXPECT_EQ(RunAndPrint("bind 0x4 say"), "\"0x4\" isn't a valid key\n");
    EXPECT_EQ(RunAndPrint("bind a"), "\"a\" is not bound\n");
    // The words after the key are joined with single blanks, so a simple command needs no quotes.
    Run("bind a say hello");
    EXPECT_STREQ(vxKeyTable::GetBinding(97), "say hello");
    EXPECT_EQ(RunAndPrint("bind a"), "\"a\" = \"say hello\"\n");
    // One character names its own code, so the upper-case letter is another key.
    Run("bind A rec upper");
    EXPECT_STREQ(vxKeyTable::GetBinding(65), "rec upper");
    EXPECT_STREQ(vxKeyTable::GetBinding(97), "say hello");
    // 0x41 is 65, the code of 'A', so this replaces "rec upper" and leaves 'a' alone.
    Run("bind 0x41 rec hex");
    EXPECT_STREQ(vxKeyTable::GetBinding(65), "rec hex");
    // A quoted command is one argument and keeps its two blanks.
    Run("bind MOUSE1 \"rec  two blanks\"");
    EXPECT_STREQ(vxKeyTable::GetBinding(K_MOUSE1), "rec  two blanks");
}

TEST_F(KeyInputTest, BindMarksArchivedVariablesAndSetsTheButtonAction) {
    // Cleared first, so that the archive flag seen below can only have been raised by the bind
    // command.
    cvarSystem->ClearModifiedFlags(CVF_ALL);
    Run("bind w _FORWARD");
    EXPECT_NE(cvarSystem->GetModifiedFlags() & CVF_ARCHIVE, 0);
    EXPECT_EQ(vxKeyTable::GetButtonAction('w'), usercmdGen->CommandStringUsercmdData("_forward"));
    // The comparison above would also pass if both sides were zero, so the action is checked to be
    // a real one.
    EXPECT_NE(vxKeyTable::GetButtonAction('w'), 0);
    // Binding an ordinary command over a button action must reset the stored action, or the key
    // would go on acting as the button.
    Run("bind w rec w");
    EXPECT_EQ(vxKeyTable::GetButtonAction('w'), 0);
    EXPECT_EQ(vxKeyTable::GetButtonAction(-1), 0);
    EXPECT_EQ(vxKeyTable::GetButtonAction(256), 0);
}

// This command takes a key number and not a name: 102 is 'f' and 103 is 'g'. When two other keys
// already hold the action, both are cleared before the new key gets it.
TEST_F(KeyInputTest, BindUnbindTwoKeepsAtMostTwoKeysOnAnAction) {
    EXPECT_EQ(RunAndPrint("bindunbindtwo 102"), "bindunbindtwo <keynum> [command]\n");
    Run("bind w _forward; bind UPARROW _forward");
    Run("bindunbindtwo 102 _forward");
    EXPECT_STREQ(vxKeyTable::GetBinding('w'), "");
    EXPECT_STREQ(vxKeyTable::GetBinding(K_UPARROW), "");
    EXPECT_STREQ(vxKeyTable::GetBinding(102), "_forward");

    Run("bind w _forward");
    // 'f' and 'w' hold the action now. As 'f' is one of them, nothing is cleared and the count
    // stays at 2.
    Run("bindunbindtwo 102 _forward");  // already one of the two
    EXPECT_STREQ(vxKeyTable::GetBinding('w'), "_forward");
    EXPECT_EQ(vxKeyTable::NumBinds("_forward"), 2);

    Run("bindunbindtwo 103 _back");
    EXPECT_STREQ(vxKeyTable::GetBinding(103), "_back");
}

// The argument may be a key or a binding text. "s" names a key and clears that one; "_forward"
// names none, so it clears each key bound to it, whatever the case. With no match left, the same
// command reports an invalid key.
TEST_F(KeyInputTest, UnbindByKeyOrByBinding) {
    EXPECT_EQ(RunAndPrint("unbind"), "unbind <key> : remove commands from a key\n");
    EXPECT_EQ(RunAndPrint("unbind a b"), "unbind <key> : remove commands from a key\n");
    Run("bind w _forward; bind UPARROW _FORWARD; bind s _back");
    Run("unbind s");
    EXPECT_STREQ(vxKeyTable::GetBinding('s'), "");
    Run("unbind _forward");
    EXPECT_EQ(vxKeyTable::NumBinds("_forward"), 0);
    EXPECT_EQ(RunAndPrint("unbind _forward"), "\"_forward\" isn't a valid key\n");
    // An empty text must not count as a binding, or it would match the unbound keys.
    EXPECT_EQ(RunAndPrint("unbind \"\""), "\"\" isn't a valid key\n");

    Run("bind w _forward; bind 0x22 rec quote");
    Run("unbindall");
    for (const std::string& binding : AllBindings()) {
        EXPECT_EQ(binding, "");
    }
}

TEST_F(KeyInputTest, ListBindsPrintsBoundKeysInOrder) {
    Run("bind w _forward; bind MOUSE1 _attack; bind 0x22 rec quote");
    // Listed by key number, 34, 119, 187, and not in the order the keys were bound. Unbound keys
    // are left out.
    EXPECT_EQ(RunAndPrint("listBinds"), "0x22 \"rec quote\"\nw \"_forward\"\nMOUSE1 \"_attack\"\n");
}

// 256 is the first number past the table and -1 the first before it. Reads on such keys give an
// empty string or false, never null.
TEST_F(KeyInputTest, OutOfRangeKeysAreRefused) {
    vxKeyTable::SetBinding(-1, "rec x");
    vxKeyTable::SetBinding(256, "rec x");
    vxKeyTable::Key_Event(256, true);
    vxKeyTable::Key_Event(-5, true);
    EXPECT_FALSE(vxKeyTable::IsDown(256));
    EXPECT_FALSE(vxKeyTable::IsDown(-1));
    EXPECT_STREQ(vxKeyTable::GetBinding(-1), "");
    EXPECT_FALSE(vxKeyTable::KeyIsBoundTo(300, "rec x"));
    EXPECT_FALSE(vxKeyTable::ExecKeyBinding(256));
    EXPECT_FALSE(vxKeyTable::UnbindBinding(nullptr));
    // Zero even though the whole table is unbound at this point: an empty text does not count
    // unbound keys.
    EXPECT_EQ(vxKeyTable::NumBinds(""), 0);
    // Shows that the refused SetBinding calls did not end up in some other key's slot.
    for (const std::string& binding : AllBindings()) {
        EXPECT_EQ(binding, "");
    }
}

// ---------------------------------------------------------------------------------------------
// Writing and reading back

TEST_F(KeyInputTest, FreshTableWritesOnlyUnbindall) { EXPECT_EQ(Written(), "unbindall\r\n"); }

TEST_F(KeyInputTest, WrittenBindingsRunBackThroughExec) {
    Run("bind w _forward; bind MOUSE1 _attack; bind 0x22 \"rec quote key\"; bind SEMICOLON \"rec a; rec b\"");
    // Set directly so that these awkward keys and texts reach the table without passing through
    // the command parser. The trip through the file is then the first time they are parsed.
    vxKeyTable::SetBinding('\\', "rec backslash");
    vxKeyTable::SetBinding('\'', "rec apostrophe");
    vxKeyTable::SetBinding(0, "rec zero");
    vxKeyTable::SetBinding(255, "rec // not a comment");
    vxKeyTable::SetBinding('A', "rec upper");
    vxKeyTable::SetBinding(K_RIGHTALT, "rec altgr");
    const std::vector<std::string> before = AllBindings();

    files.config = Written();
    // Without the C++ escapes the line begins with bind "\". The backslash does not escape the
    // quote after it, so the key argument ends where it should.
    EXPECT_NE(files.config.find("bind \"\\\" \"rec backslash\"\r\n"), std::string::npos);
    EXPECT_NE(files.config.find("bind \"0x22\" \"rec quote key\"\r\n"), std::string::npos);
    // Eleven characters: nine for "unbindall" and two for the line ending.
    EXPECT_EQ(files.config.compare(0, 11, "unbindall\r\n"), 0);

    // This key is missing from the file, so only the leading "unbindall" can remove it and make
    // the tables equal again.
    Run("bind x rec stale");
    Run("exec keys.cfg");
    EXPECT_EQ(AllBindings(), before);
    // Reading the file must store the commands without running them. Had the quotes around "rec a;
    // rec b" failed to hold, "b" would be recorded here.
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(testCommon.warnings.empty());
}

// A quote or line break inside a binding would end the quoted text in the file, and the rest would
// run as commands on "exec". Such bindings are left out with one warning each, while the others
// are still written.
TEST_F(KeyInputTest, BindingsWithQuotesOrLineBreaksAreNotWritten) {
    Run("bind w _forward");
    vxKeyTable::SetBinding('a', "rec a\" ; rec injected ; rec \"");
    vxKeyTable::SetBinding('b', "rec b\nrec injected");
    vxKeyTable::SetBinding('c', "rec c\rrec injected");
    vxKeyTable::SetBinding(K_MOUSE1, "_attack");

    files.config = Written();
    EXPECT_EQ(files.config, "unbindall\r\nbind \"w\" \"_forward\"\r\nbind \"MOUSE1\" \"_attack\"\r\n");
    ASSERT_EQ(testCommon.warnings.size(), 3u);
    EXPECT_NE(testCommon.warnings[0].find(" a "), std::string::npos) << testCommon.warnings[0];

    Run("exec keys.cfg");
    EXPECT_TRUE(ran.empty());
    EXPECT_STREQ(vxKeyTable::GetBinding('w'), "_forward");
    // The key was bound before "exec". The file's "unbindall" cleared it and no line in the file
    // sets it again.
    EXPECT_STREQ(vxKeyTable::GetBinding('a'), "");
}

// ---------------------------------------------------------------------------------------------
// Key events and running bindings

TEST_F(KeyInputTest, KeyEventRecordsTheDownFlag) {
    vxKeyTable::Key_Event(K_SHIFT, true);
    EXPECT_TRUE(vxKeyTable::IsDown(K_SHIFT));
    vxKeyTable::Key_Event(K_SHIFT, false);
    EXPECT_FALSE(vxKeyTable::IsDown(K_SHIFT));
    vxKeyTable::Key_Event(K_CTRL, true);
    // Releases held keys without an up event for them.
    vxKeyTable::ClearStates();
    EXPECT_FALSE(vxKeyTable::IsDown(K_CTRL));
}

TEST_F(KeyInputTest, TypingTheWordPrintsOnceOnItsLastLetter) {
    const char message[] = "your memory serves you well!\n";
    const std::string word = "VornThree";
    for (size_t i = 0; i < word.size(); i++) {
        testCommon.printed.clear();
        // The cast keeps the key number from being negative for bytes above 127. Case does not
        // matter to the word, and the up event sent between letters does not break it.
        vxKeyTable::Key_Event(static_cast<unsigned char>(word[i]), true);
        vxKeyTable::Key_Event(static_cast<unsigned char>(word[i]), false);
        EXPECT_EQ(testCommon.printed, i + 1 == word.size() ? message : "") << i;
    }
    testCommon.printed.clear();
    // One more letter after the word must not print the message a second time.
    vxKeyTable::Key_Event('e', true);
    EXPECT_EQ(testCommon.printed, "");
    // A word spread over the ring's wrap still counts.
    for (int i = 0; i < 11; i++) {
        vxKeyTable::Key_Event('x', true);
    }
    for (char c : std::string("vornthree")) {
        // Cleared before each letter, so the text checked after the loop came from the last letter
        // alone.
        testCommon.printed.clear();
        vxKeyTable::Key_Event(c, true);
    }
    EXPECT_EQ(testCommon.printed, message);
}

// False means the binding is a button action, which is not put in the command buffer. An unbound
// key still returns true. The command itself runs only when the buffer is executed, so "ran" is
// read after that.
TEST_F(KeyInputTest, ExecKeyBindingBuffersCommandsButNotButtons) {
    vxKeyTable::SetBinding('k', "rec pressed");
    vxKeyTable::SetBinding(K_MOUSE1, "_attack");
    EXPECT_TRUE(vxKeyTable::ExecKeyBinding('k'));
    EXPECT_FALSE(vxKeyTable::ExecKeyBinding(K_MOUSE1));
    EXPECT_TRUE(vxKeyTable::ExecKeyBinding('j'));  // unbound: nothing to run
    cmdSystem->ExecuteCommandBuffer();
    EXPECT_EQ(ran, std::vector<std::string>{"pressed"});
}

TEST_F(KeyInputTest, OverwriteModeIsKept) {
    EXPECT_FALSE(vxKeyTable::GetOverwriteMode());
    vxKeyTable::SetOverwriteMode(true);
    EXPECT_TRUE(vxKeyTable::GetOverwriteMode());
    // Put back to the value the first check expects, so the test leaves the mode as it found it.
    vxKeyTable::SetOverwriteMode(false);
}

}  // namespace
