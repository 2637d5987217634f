// The console-variable commands: their registration, typing a variable's name, the set family,
// toggle, reset, cvar_restart and every listing form of listCvars.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/TestCommon.h"

namespace {

// Keeps the commands added to it; everything else does nothing.
class vxRecordingCmdSystem : public vxCmdSystemDouble {
public:
    struct Added {
        std::string name;
        cmdHandlerFn handler;
        int flags;
        std::string description;
        argCompletionFn completion;
    };
    std::vector<Added> added;

    void AddCommand(const char* name, cmdHandlerFn handler, int flags, const char* description,
                    argCompletionFn argCompletion) override {
        added.push_back({name, handler, flags, description, argCompletion});
    }
    // Searches from the front, ignoring letter case, and gives null for an unknown name. The
    // pointer goes into the vector, so a later AddCommand or clear may leave it dangling.
    const Added* Lookup(const char* name) const {
        for (const Added& a : added) {
            if (vxStr::CompareNoCase(a.name.c_str(), name) == 0) {
                return &a;
            }
        }
        return nullptr;
    }
};

vxRecordingCmdSystem recordingCmdSystem;

// Read through IsTestMultiplayer, which is handed over as a plain function pointer and so cannot
// reach a fixture member.
bool testMultiplayer;
bool IsTestMultiplayer() { return testMultiplayer; }

const char* const LIST_HELP =
    "listCvar [search string]          = list cvar values\n"
    "listCvar -help [search string]    = list cvar descriptions\n"
    "listCvar -type [search string]    = list cvar types\n"
    "listCvar -flags [search string]   = list cvar flags\n";

// First column of a listing line: the name filled with blanks to 32 characters, then one more
// blank. "tl_Alpha" gives 8 characters and 25 blanks. A longer name is not cut to 32.
std::string Padded(const char* name) {
    char text[256];
    snprintf(text, sizeof(text), "%-32s ", name);
    return text;
}

class CVarCommandsTest : public testing::Test {
protected:
    // Nothing here shuts the cvar system down, so variables made by one test can still exist in
    // the next; the tests therefore use names of their own.
    void SetUp() override {
        vxLib::cvarSystem = cvarSystem;
        vxCVar::RegisterStaticVars();
        // Init registers its commands through the global cmdSystem. The recorder takes its place
        // for that one call, so the handlers land where Run can look them up.
        vxCmdSystem* previous = cmdSystem;
        cmdSystem = &recordingCmdSystem;
        // Init runs before each test; without this the nine commands would pile up and break the
        // count in InitRegistersTheCommands.
        recordingCmdSystem.added.clear();
        cvarSystem->Init();
        cmdSystem = previous;
        cvarSystem->SetMultiplayerQueries(IsTestMultiplayer, nullptr);
        testMultiplayer = false;
        cvarSystem->SetCVarBool("net_allowCheats", false);
        // Comes last, so that output of the set-up itself is not mistaken for output of the test.
        testCommon.Reset();
    }
    void TearDown() override { cvarSystem->SetMultiplayerQueries(nullptr, nullptr); }

    // Runs one typed line: a command of this system, else the typed-name rule.
    bool Run(const char* line) {
        vxCmdArgs args;
        args.TokenizeString(line, false);
        return Run(args);
    }
    // Commands are looked up first, so a variable with a command's name would not be reached. A
    // command counts as handled whatever it did; otherwise the result is false when no variable
    // has the typed name.
    bool Run(const vxCmdArgs& args) {
        const vxRecordingCmdSystem::Added* command = recordingCmdSystem.Lookup(args.Argv(0));
        if (command) {
            command->handler(args);
            return true;
        }
        return cvarSystem->Command(args);
    }
    std::string Listing(const char* line) {
        testCommon.Reset();
        Run(line);
        return testCommon.printed;
    }
};

TEST_F(CVarCommandsTest, InitRegistersTheCommands) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"toggle", "toggles a cvar"},
        {"set", "sets a cvar"},
        {"sets", "sets a cvar and flags it as server info"},
        {"setu", "sets a cvar and flags it as user info"},
        {"sett", "sets a cvar and flags it as tool"},
        {"seta", "sets a cvar and flags it as archive"},
        {"reset", "resets a cvar"},
        {"listCvars", "lists cvars"},
        {"cvar_restart", "restart the cvar system"},
    };
    ASSERT_EQ(recordingCmdSystem.added.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        const auto& added = recordingCmdSystem.added[i];
        EXPECT_EQ(added.name, expected[i].first);
        EXPECT_EQ(added.description, expected[i].second);
        EXPECT_EQ(added.flags, CMDF_SYSTEM);
        EXPECT_NE(added.handler, nullptr);
        EXPECT_EQ(added.completion, nullptr);
    }
    EXPECT_TRUE(cvarSystem->IsInitialized());
    EXPECT_EQ(cvarSystem->GetModifiedFlags(), 0);
}

TEST_F(CVarCommandsTest, TypingAVariableName) {
    vxCVar described("t_typed", "d", 0, "what it does");
    vxCVar bare("t_typed_bare", "d", 0, "");
    described.SetString("v");

    EXPECT_TRUE(Run("T_TYPED"));
    EXPECT_EQ(testCommon.printed, "\"t_typed\" is:\"v\"^7 default:\"d\"\n^7what it does\n");
    testCommon.Reset();
    Run("t_typed_bare");
    EXPECT_EQ(testCommon.printed, "\"t_typed_bare\" is:\"d\"^7 default:\"d\"\n");

    testCommon.Reset();
    // The words after the name are joined with one blank, so the run of three is lost.
    EXPECT_TRUE(Run("t_typed a   b"));
    EXPECT_STREQ(described.GetString(), "a b");
    EXPECT_EQ(testCommon.printed, "");

    vxCVar readOnly("t_typed_ro", "1", CVF_READONLY, "");
    // True although the change is refused: the line belonged to a known variable. An unknown name,
    // as in the last check, gives false.
    EXPECT_TRUE(Run("t_typed_ro 2"));
    EXPECT_EQ(testCommon.printed, "t_typed_ro is read only.\n");
    EXPECT_STREQ(readOnly.GetString(), "1");
    EXPECT_FALSE(Run("t_typed_unknown 2"));
}

// The set commands change read-only and write-protected variables, which typing the name does not.
TEST_F(CVarCommandsTest, SetFamily) {
    vxCVar readOnly("t_set_ro", "1", CVF_READONLY, "");
    vxCVar writeProtected("t_set_init", "1", CVF_INIT, "");
    vxCVar plain("t_seta_plain", "1", CVF_GAME, "");
    // setu and sets add their flags without computing CVF_CHEAT again: "setu t_setu_new 1" ends
    // with CVF_USERINFO, CVF_ARCHIVE and CVF_CHEAT together, though a variable declared with
    // either of the first two would not be a cheat.
    const struct {
        const char* line;
        const char* name;
        const char* value;
        int flags;  // exactly, with CVF_STATIC left out
    } cases[] = {
        {"set t_set_new a b", "t_set_new", "a b", CVF_CHEAT | CVF_MODIFIED},
        {"set t_set_empty", "t_set_empty", "", CVF_CHEAT | CVF_MODIFIED},
        {"setu t_setu_new 1", "t_setu_new", "1", CVF_USERINFO | CVF_ARCHIVE | CVF_CHEAT | CVF_MODIFIED},
        {"sets t_sets_new 1", "t_sets_new", "1", CVF_SERVERINFO | CVF_ARCHIVE | CVF_CHEAT | CVF_MODIFIED},
        {"sett t_sett_new 1", "t_sett_new", "1", CVF_TOOL | CVF_CHEAT | CVF_MODIFIED},
        {"seta t_seta_new 1", "t_seta_new", "1", CVF_CHEAT | CVF_MODIFIED},
        {"seta t_seta_plain 2", "t_seta_plain", "2", CVF_GAME | CVF_CHEAT | CVF_MODIFIED},
        {"set t_set_ro 2", "t_set_ro", "2", CVF_READONLY | CVF_MODIFIED},
        {"set t_set_init 2", "t_set_init", "2", CVF_INIT | CVF_MODIFIED},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        Run(c.line);
        const vxCVar* cvar = cvarSystem->Find(c.name);
        ASSERT_NE(cvar, nullptr) << c.line;
        EXPECT_STREQ(cvar->GetString(), c.value) << c.line;
        // Declared variables carry CVF_STATIC and those created by the command do not; masking it
        // lets one table serve both.
        EXPECT_EQ(cvar->GetFlags() & ~CVF_STATIC, c.flags) << c.line;
        EXPECT_EQ(testCommon.printed, "") << c.line;
    }

    testCommon.Reset();
    Run("set");
    EXPECT_EQ(testCommon.printed, "usage: set <variable> [value]\n");
    EXPECT_EQ(cvarSystem->Find(""), nullptr);
}

// The refusal stops the value and not the flags. Declared with no flags, the variable is a cheat,
// and it stays one even with the two exempting flags added.
TEST_F(CVarCommandsTest, SetFlagsAreAddedEvenWhenTheSetIsRefused) {
    vxCVar cheat("t_set_refused", "1", 0, "");
    testMultiplayer = true;
    Run("sets t_set_refused 9");
    testMultiplayer = false;
    EXPECT_EQ(testCommon.printed, "t_set_refused cannot be changed in multiplayer.\n");
    EXPECT_STREQ(cheat.GetString(), "1");
    EXPECT_EQ(cheat.GetFlags() & (CVF_SERVERINFO | CVF_ARCHIVE | CVF_CHEAT), CVF_SERVERINFO | CVF_ARCHIVE | CVF_CHEAT);
}

TEST_F(CVarCommandsTest, ToggleUsageAndUnknown) {
    Run("toggle");
    EXPECT_EQ(testCommon.printed,
              "usage:\n   toggle <variable>  - toggles between 0 and 1\n   toggle <variable> <value> - toggles "
              "between 0 and <value>\n   toggle <variable> [string 1] [string 2]...[string n] - cycles through all "
              "strings\n");
    testCommon.Reset();
    Run("toggle t_toggle_unknown");
    EXPECT_EQ(testCommon.warnings, std::vector<std::string>{"Toggle_f: cvar \"t_toggle_unknown\" not found"});
    EXPECT_EQ(testCommon.printed, "");
}

TEST_F(CVarCommandsTest, ToggleBetweenZeroAndATarget) {
    vxCVar cvar("t_toggle", "0.5", CVF_FLOAT, "");
    // Each step starts from the value the previous one left, so their order matters. The message
    // shows six decimals and the name as typed, while the stored text is the short form.
    const struct {
        const char* line;
        const char* printed;
        const char* value;
    } steps[] = {
        {"toggle t_toggle", "set t_toggle = 0.000000\n", "0"},
        {"toggle T_Toggle", "set T_Toggle = 1.000000\n", "1"},
        {"toggle t_toggle", "set t_toggle = 0.000000\n", "0"},
        {"toggle t_toggle 2.5", "set t_toggle = 2.500000\n", "2.5"},
        {"toggle t_toggle 2.5", "set t_toggle = 0.000000\n", "0"},
    };
    for (const auto& step : steps) {
        testCommon.Reset();
        Run(step.line);
        EXPECT_EQ(testCommon.printed, step.printed) << step.line;
        EXPECT_STREQ(cvar.GetString(), step.value) << step.line;
    }
}

// With several values after the name, toggle compares texts: it finds the current value in the
// list, ignoring case, and takes the one after it.
TEST_F(CVarCommandsTest, ToggleCyclesThroughValues) {
    vxCVar cvar("t_toggle_cycle", "MEDIUM", 0, "");
    // "high" is last and wraps to "low"; "other" is not in the list and also gives the first
    // value. The match without case rests on the first step: the variable is declared as "MEDIUM",
    // whereas setting "LOW" over the stored "low" changes nothing.
    const struct {
        const char* before;
        const char* after;
    } steps[] = {{"MEDIUM", "high"}, {"high", "low"}, {"other", "low"}, {"LOW", "medium"}};
    for (const auto& step : steps) {
        cvar.SetString(step.before);
        testCommon.Reset();
        Run("toggle t_toggle_cycle low medium high");
        EXPECT_EQ(testCommon.printed, std::string("set t_toggle_cycle = ") + step.after + "\n") << step.before;
        EXPECT_STREQ(cvar.GetString(), step.after) << step.before;
    }
}

// Its "set" message comes before the attempt, so a refused toggle still prints the new value and
// the refusal follows.
TEST_F(CVarCommandsTest, ToggleRespectsProtection) {
    vxCVar readOnly("t_toggle_ro", "0", CVF_BOOL | CVF_READONLY, "");
    vxCVar writeProtected("t_toggle_init", "a", CVF_INIT, "");
    Run("toggle t_toggle_ro");
    Run("toggle t_toggle_init a b");
    EXPECT_EQ(testCommon.printed,
              "set t_toggle_ro = 1.000000\nt_toggle_ro is read only.\n"
              "set t_toggle_init = b\nt_toggle_init is write protected.\n");
    EXPECT_STREQ(readOnly.GetString(), "0");
    EXPECT_STREQ(writeProtected.GetString(), "a");
}

TEST_F(CVarCommandsTest, ResetRestoresTheDefaultWithoutMarking) {
    vxCVar cvar("t_reset", "3", CVF_INTEGER, "");
    cvar.SetString("8");
    // Setting 8 marked both the variable and the system; with the marks cleared, one found later
    // can only come from reset.
    cvar.ClearModified();
    cvarSystem->ClearModifiedFlags(CVF_ALL);
    Run("reset T_RESET");
    EXPECT_STREQ(cvar.GetString(), "3");
    EXPECT_EQ(cvar.GetInteger(), 3);
    EXPECT_FALSE(cvar.IsModified());
    EXPECT_EQ(cvarSystem->GetModifiedFlags(), 0);
    EXPECT_EQ(testCommon.printed, "");

    Run("reset t_reset_unknown");
    EXPECT_EQ(testCommon.printed, "");
    Run("reset");
    Run("reset t_reset extra");
    EXPECT_EQ(testCommon.printed, "usage: reset <variable>\nusage: reset <variable>\n");
}

// Protection is decided first: read-only or write-protected variables keep their value, however
// they were made. Of the rest, those created by name are deleted and declared ones return to their
// default.
TEST_F(CVarCommandsTest, RestartKeepsProtectedDeletesCreatedAndResetsDeclared) {
    vxCVar declared("t_restart_declared", "1", CVF_INTEGER, "");
    vxCVar readOnly("t_restart_ro", "1", CVF_READONLY, "");
    vxCVar writeProtected("t_restart_init", "1", CVF_INIT, "");
    declared.SetString("2");
    readOnly.SetString("2");
    writeProtected.SetString("2");
    // Two deletable records in a row, then one that stays, then another to delete: a loop that
    // steps over the neighbour of a removed record would leave one behind.
    Run("set t_restart_made1 1");
    Run("set t_restart_made2 1");
    cvarSystem->SetCVarString("t_restart_made_ro", "1", CVF_READONLY);
    Run("set t_restart_made3 1");
    declared.ClearModified();
    cvarSystem->ClearModifiedFlags(CVF_ALL);

    Run("cvar_restart");
    EXPECT_STREQ(declared.GetString(), "1");
    EXPECT_FALSE(declared.IsModified());
    EXPECT_EQ(cvarSystem->GetModifiedFlags(), 0);
    EXPECT_STREQ(readOnly.GetString(), "2");
    EXPECT_STREQ(writeProtected.GetString(), "2");
    EXPECT_EQ(cvarSystem->Find("t_restart_made1"), nullptr);
    EXPECT_EQ(cvarSystem->Find("t_restart_made2"), nullptr);
    EXPECT_EQ(cvarSystem->Find("t_restart_made3"), nullptr);
    EXPECT_NE(cvarSystem->Find("t_restart_made_ro"), nullptr);

    // The hash index follows the shortened list: every remaining name finds its own record.
    static std::vector<std::string> names;
    // The callback is a plain function pointer, so the lambda can capture nothing and names has to
    // be static. It keeps its content if the test is repeated in one process, hence the clear.
    names.clear();
    cvarSystem->CommandCompletion([](const char* s) { names.push_back(s); });
    for (const std::string& name : names) {
        const vxCVar* cvar = cvarSystem->Find(name.c_str());
        ASSERT_NE(cvar, nullptr) << name;
        EXPECT_EQ(cvar->GetName(), name);
    }
    EXPECT_NE(cvarSystem->Find("t_restart_declared"), nullptr);
}

TEST_F(CVarCommandsTest, ListValuesFilteredAndSorted) {
    // Created out of order and in mixed case, since the listing sorts without regard to case.
    // tlx_other must stay out: its third character is not the underscore of the filter.
    Run("set tl_gamma 3");
    Run("set TL_beta two");
    Run("set tl_Alpha 1");
    Run("set tlx_other 4");
    const std::string expected = Padded("tl_Alpha") + "^7\"1\"\n" + Padded("TL_beta") + "^7\"two\"\n" +
                                 Padded("tl_gamma") + "^7\"3\"\n" + "\n3 cvars listed\n\n" + LIST_HELP;
    // A filter acts as if it ended in "*" and ignores letter case.
    EXPECT_EQ(Listing("listCvars tl_"), expected);
    EXPECT_EQ(Listing("listCvars TL_*"), expected);
    // The words of the filter are joined without blanks: "t l _" is "tl_".
    EXPECT_EQ(Listing("listCvars t l _"), expected);
    // "?" stands for one character: in TL_beta it takes the "b" and an "e" follows. In tl_gamma an
    // "a" follows the "g", so that one is left out.
    EXPECT_EQ(Listing("listCvars tl_?e"), Padded("TL_beta") + "^7\"two\"\n" + "\n1 cvars listed\n\n" + LIST_HELP);
    EXPECT_EQ(Listing("listCvars tl_nothing"), std::string("\n0 cvars listed\n\n") + LIST_HELP);
}

// The text column begins after 33 characters and a line in it holds up to 44. "sets the number of
// samples per pixel, for" has 41; the next word would make it 49, so the break replaces the blank
// before that word.
TEST_F(CVarCommandsTest, ListDescriptionsWrapToTheColumn) {
    vxCVar wrapped("td_wrapped", "0", 0,
                   "sets the number of samples per pixel, for example 4 or 8, used when the window opens");
    vxCVar lines("td_lines", "0", 0, "short line\nsecond line");
    // Fifty characters without a blank to break at are cut after 44, leaving 6 for the next line.
    vxCVar word("td_word", "0", 0, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx");
    const std::string indent = "\n" + std::string(33, ' ');
    const std::string expected = Padded("td_lines") + "^7short line" + indent + "second line\n" + Padded("td_word") +
                                 "^7" + std::string(44, 'x') + indent + std::string(6, 'x') + "\n" +
                                 Padded("td_wrapped") + "^7sets the number of samples per pixel, for" + indent +
                                 "example 4 or 8, used when the window opens\n" + "\n3 cvars listed\n\n" + LIST_HELP;
    EXPECT_EQ(Listing("listCvars -help td_"), expected);

    // Built from separate words, so the check does not rest on how TokenizeString would split
    // "/?". The pair acts as -help.
    vxCmdArgs slashForm;
    slashForm.AppendArg("listCvars");
    slashForm.AppendArg("/");
    slashForm.AppendArg("?");
    slashForm.AppendArg("td_");
    testCommon.Reset();
    Run(slashForm);
    EXPECT_EQ(testCommon.printed, expected);
}

TEST_F(CVarCommandsTest, ListTypes) {
    static const char* allowed[] = {"GL_NEAREST", "GL_LINEAR", nullptr};
    vxCVar a("tt_a", "0", CVF_BOOL, "");
    // The limits of an integer are cut toward zero for display, [-2, 10] here; a number without
    // limits shows no brackets.
    vxCVar b("tt_b", "0", CVF_INTEGER, "", -2.7f, 10.9f);
    vxCVar c("tt_c", "0", CVF_INTEGER, "");
    vxCVar d("tt_d", "1", CVF_FLOAT, "", 0.5f, 2.25f);
    vxCVar e("tt_e", "0", CVF_FLOAT, "");
    vxCVar f("tt_f", "GL_NEAREST", 0, "", allowed);
    vxCVar g("tt_g", "text", 0, "");
    const std::string expected = Padded("tt_a") + "^5bool\n" + Padded("tt_b") + "^2int ^7[-2, 10]\n" + Padded("tt_c") +
                                 "^2int\n" + Padded("tt_d") + "^1float ^7[0.5, 2.25]\n" + Padded("tt_e") + "^1float\n" +
                                 Padded("tt_f") + "^7string ^7[^7GL_NEAREST^7, GL_LINEAR^7]\n" + Padded("tt_g") +
                                 "^7string\n" + "\n7 cvars listed\n\n" + LIST_HELP;
    EXPECT_EQ(Listing("listCvars -type tt_"), expected);
    // -RANGE gives the same listing as -type, and the switch ignores letter case.
    EXPECT_EQ(Listing("listCvars -RANGE tt_"), expected);
}

TEST_F(CVarCommandsTest, ListFlags) {
    vxCVar a("tf_a", "0", CVF_BOOL | CVF_SYSTEM | CVF_RENDERER | CVF_ARCHIVE, "");
    vxCVar b("tf_b", "0", CVF_FLOAT | CVF_TOOL | CVF_READONLY | CVF_INIT | CVF_NETWORKSYNC, "");
    // Declared variables start out modified. The mark is cleared here, so the first row shows no
    // MO while the second does.
    a.ClearModified();
    // Made by a command and not declared, so its row has no ST.
    Run("setu tf_c 1");
    const std::string expected = Padded("tf_a") + "^5B ^7SYS        ST          AR    \n" + Padded("tf_b") +
                                 "^1F ^7TOOL       ST    IN RO    MO \n" + Padded("tf_c") +
                                 "^7S ^7     UI       CH       AR MO \n" + "\n3 cvars listed\n\n" + LIST_HELP;
    EXPECT_EQ(Listing("listCvars -flags tf_"), expected);
}

}  // namespace
