// The console-variable system: validation per type, the refusal rules of setting, registration
// and the merging of declarations, variables created by name, the flag-driven operations, the
// configuration lines and the dictionaries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Dict.h"
#include "framework/CVarSystem.h"
#include "framework/files/File.h"
#include "tests/support/TestCommon.h"

namespace {

// Registered by the first test that closes the declaration list; constructed in this order.
vxCVar staticFirst("t_static_first", "1", CVF_BOOL, "declared first");
// Listed before staticFirst although constructed after it;
// StaticDeclarationsRegisterInReverseOrder checks this through the completion order.
vxCVar staticSecond("t_static_second", "abc", 0, "declared second");

// Namespace variables, because SetMultiplayerQueries is given plain function pointers, which
// cannot reach a fixture member.
bool testMultiplayer;
bool testClientActive;
bool IsTestMultiplayer() { return testMultiplayer; }
bool IsTestClientActive() { return testClientActive; }

std::vector<std::string> completions;
void CollectCompletion(const char* s) { completions.push_back(s); }

// Keeps everything written to it.
class vxRecordingFile : public vxFile {
public:
    std::string text;
    // The text is taken by length, not up to a null, and appended, so a line written in pieces
    // comes out whole. Returning len reports a complete write.
    int Write(const void* buffer, int len) override {
        text.append(static_cast<const char*>(buffer), static_cast<size_t>(len));
        return len;
    }
};

// A declaration without CVF_STATIC: only code that fills the fields itself makes one.
class vxPlainDeclaration : public vxCVar {
public:
    // Fills the fields directly and so skips the constructor that would add CVF_STATIC and
    // register the variable; a test has to call Register itself. Until then internalVar points at
    // the object itself.
    vxPlainDeclaration(const char* newName, const char* newValue) {
        name = newName;
        value = newValue;
        description = "";
        internalVar = this;
    }
};

std::string Format(const char* fmt, const char* name) {
    char text[512];
    snprintf(text, sizeof(text), fmt, name);
    return text;
}

// Goes straight to the typed-name rule and drops its result, so an unknown name passes unnoticed
// here.
void TypeLine(const char* line) {
    vxCmdArgs args;
    args.TokenizeString(line, false);
    cvarSystem->Command(args);
}

class CVarSystemTest : public testing::Test {
protected:
    // Records outlive the tests that made them, so the tests use variable names of their own.
    void SetUp() override {
        vxLib::cvarSystem = cvarSystem;
        vxCVar::RegisterStaticVars();
        cvarSystem->SetMultiplayerQueries(IsTestMultiplayer, IsTestClientActive);
        testMultiplayer = false;
        testClientActive = false;
        cvarSystem->SetCVarBool("net_allowCheats", false);
        cvarSystem->ClearModifiedFlags(CVF_ALL);
        completions.clear();
        testCommon.Reset();
    }
    void TearDown() override { cvarSystem->SetMultiplayerQueries(nullptr, nullptr); }
};

// Zeros are dropped from the end of the decimals, then a bare dot: 3 gives "3". The zeros of 100
// stand before the dot and stay, and 1e-7 is too small for the decimals written and gives "0".
TEST_F(CVarSystemTest, FloatTextFormDropsTrailingZerosAndDot) {
    const struct {
        float value;
        const char* text;
    } cases[] = {{0.5f, "0.5"},   {3.0f, "3"},     {0.0f, "0"}, {0.25f, "0.25"},
                 {-1.5f, "-1.5"}, {100.0f, "100"}, {1e-7f, "0"}};
    for (const auto& c : cases) {
        cvarSystem->SetCVarFloat("t_float_text", c.value);
        EXPECT_STREQ(cvarSystem->GetCVarString("t_float_text"), c.text) << c.value;
    }
}

// Each case sets one text and checks three views of the result: the stored text, the integer and
// the float. Where type flags are combined, bool decides over integer and integer over float: "5"
// set on a bool and integer variable becomes "1".
TEST_F(CVarSystemTest, ValidationByType) {
    static const char* filters[] = {"GL_NEAREST", "GL_LINEAR", nullptr};
    // The two lengths stand on either side of a limit: 31 digits are still read as a number, so
    // the integer saturates, while 32 digits count as plain text with the number 0.
    const std::string longNumber(32, '1');
    const std::string shorterNumber(31, '1');
    const struct {
        const char* what;
        int flags;
        // A minimum above the maximum, such as 1 and -1, means no range. With 0 to 10, "12" is
        // stored as "10" and "-4" as "0".
        float min, max;
        // Allowed values, ended by null. A match ignores case and takes the list's spelling, and
        // the integer is its position: "gl_linear" becomes "GL_LINEAR" with 1. A text outside the
        // list becomes the first entry.
        const char** strings;
        const char* input;
        // Rewritten when the input is not a plain number of the type or leaves the range: integer
        // "3.7" becomes "3" and float "1e0" becomes "1", while float "1.50" stays as typed.
        const char* text;
        // Decimals are cut, so 1.5 gives 1, and a number too large saturates at 2147483647.
        int integer;
        float number;
    } cases[] = {
        {"int above the range", CVF_INTEGER, 0, 10, nullptr, "12", "10", 10, 10.0f},
        {"int below the range", CVF_INTEGER, 0, 10, nullptr, "-4", "0", 0, 0.0f},
        {"int with a dot", CVF_INTEGER, 0, 10, nullptr, "3.7", "3", 3, 3.0f},
        {"int not numeric", CVF_INTEGER, 0, 10, nullptr, "abc", "0", 0, 0.0f},
        {"int with leading digits", CVF_INTEGER, 0, 10, nullptr, "7x", "7", 7, 7.0f},
        {"int empty", CVF_INTEGER, 0, 10, nullptr, "", "", 0, 0.0f},
        {"int without range", CVF_INTEGER, 1, -1, nullptr, "-40", "-40", -40, -40.0f},
        {"int saturates", CVF_INTEGER, 1, -1, nullptr, "99999999999", "99999999999", 2147483647, 2147483648.0f},
        {"float above the range", CVF_FLOAT, 0.5f, 3, nullptr, "5", "3", 3, 3.0f},
        {"float below the range", CVF_FLOAT, 0.5f, 3, nullptr, "0.1", "0.5", 0, 0.5f},
        {"float numeric text kept", CVF_FLOAT, 0.5f, 3, nullptr, "1.50", "1.50", 1, 1.5f},
        {"float exponent rebuilt", CVF_FLOAT, 0.5f, 3, nullptr, "1e0", "1", 1, 1.0f},
        {"float empty", CVF_FLOAT, 1, -1, nullptr, "", "", 0, 0.0f},
        {"float nan held in range", CVF_FLOAT, 0.5f, 3, nullptr, "nan", "0.5", 0, 0.5f},
        {"float huge saturates integer", CVF_FLOAT, 1, -1, nullptr, "1e20", "100000002004087734272", 2147483647, 1e20f},
        {"bool word", CVF_BOOL, 1, -1, nullptr, "yes", "0", 0, 0.0f},
        {"bool two", CVF_BOOL, 1, -1, nullptr, "2", "1", 1, 1.0f},
        {"bool minus one", CVF_BOOL, 1, -1, nullptr, "-1", "1", 1, 1.0f},
        {"bool zero", CVF_BOOL, 1, -1, nullptr, "0", "0", 0, 0.0f},
        {"bool decides over int", CVF_BOOL | CVF_INTEGER, 0, 10, nullptr, "5", "1", 1, 1.0f},
        {"int decides over float", CVF_INTEGER | CVF_FLOAT, 1, -1, nullptr, "2.5", "2", 2, 2.0f},
        {"allowed value in another case", 0, 1, -1, filters, "gl_linear", "GL_LINEAR", 1, 1.0f},
        {"value outside the list", 0, 1, -1, filters, "GL_CUBIC", "GL_NEAREST", 0, 0.0f},
        {"text read as a number", 0, 1, -1, nullptr, "12.5", "12.5", 12, 12.5f},
        {"text not a number", 0, 1, -1, nullptr, "hello", "hello", 0, 0.0f},
        {"text of 31 digits", 0, 1, -1, nullptr, shorterNumber.c_str(), shorterNumber.c_str(), 2147483647,
         1.111111111111111111111111111111e30f},
        {"text of 32 digits", 0, 1, -1, nullptr, longNumber.c_str(), longNumber.c_str(), 0, 0.0f},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A fresh variable for each case; a repeated name would merge with the earlier
        // declaration's flags and range.
        const std::string name = "t_valid_" + std::to_string(index++);
        std::unique_ptr<vxCVar> cvar;
        if (c.strings) {
            cvar = std::make_unique<vxCVar>(name.c_str(), "GL_NEAREST", c.flags, "", c.strings);
        } else {
            cvar = std::make_unique<vxCVar>(name.c_str(), "1", c.flags, "", c.min, c.max);
        }
        cvar->SetString(c.input);
        EXPECT_STREQ(cvar->GetString(), c.text) << c.what;
        EXPECT_EQ(cvar->GetInteger(), c.integer) << c.what;
        EXPECT_FLOAT_EQ(cvar->GetFloat(), c.number) << c.what;
    }
}

TEST_F(CVarSystemTest, ChangeOfLetterCaseOnlyChangesNothing) {
    cvarSystem->SetCVarString("t_case", "Hello");
    vxCVar* cvar = cvarSystem->Find("T_CASE");
    ASSERT_NE(cvar, nullptr);
    // Creating the variable left CVF_MODIFIED on it, so the mark is cleared before the set under
    // test.
    cvar->ClearModified();
    cvarSystem->ClearModifiedFlags(CVF_ALL);
    cvar->SetString("HELLO");
    EXPECT_STREQ(cvar->GetString(), "Hello");
    EXPECT_FALSE(cvar->IsModified());
    EXPECT_EQ(cvarSystem->GetModifiedFlags(), 0);
}

TEST_F(CVarSystemTest, SetRefusals) {
    // Three ways to set: SetCVarString from code, a typed line, and a dictionary from the server.
    // The read-only and write-protected rules stop typing but not code; the cheat and synced rules
    // stop code too; no case in the table stops the server.
    enum { FORCED, TYPED, FROM_SERVER };
    const char* readOnly = "%s is read only.\n";
    const char* protectedText = "%s is write protected.\n";
    const char* multiplayer = "%s cannot be changed in multiplayer.\n";
    const char* synced = "%s is a synced over the network and cannot be changed on a multiplayer client.\n";
    const struct {
        const char* what;
        int flags;
        // clientActive counts in multiplayer alone: with it set in single player, a synced
        // variable is still changed. allowCheats lifts the cheat rule.
        bool multiplayer, clientActive, allowCheats;
        int how;
        const char* refusal;  // null: the change is made
    } cases[] = {
        {"read only, typed", CVF_READONLY, false, false, false, TYPED, readOnly},
        {"read only, forced", CVF_READONLY, false, false, false, FORCED, nullptr},
        {"read only, from the server", CVF_READONLY, true, true, false, FROM_SERVER, nullptr},
        {"write protected, typed", CVF_INIT, false, false, false, TYPED, protectedText},
        {"write protected, forced", CVF_INIT, false, false, false, FORCED, nullptr},
        {"read only is asked first", CVF_INIT | CVF_READONLY, false, false, false, TYPED, readOnly},
        {"read only in multiplayer is no cheat", CVF_READONLY, true, false, false, TYPED, readOnly},
        {"cheat in multiplayer, forced", 0, true, false, false, FORCED, multiplayer},
        {"cheat in multiplayer, typed", 0, true, false, false, TYPED, multiplayer},
        {"cheat with net_allowCheats", 0, true, false, true, FORCED, nullptr},
        {"cheat from the server", 0, true, false, false, FROM_SERVER, nullptr},
        {"cheat in single player", 0, false, false, false, TYPED, nullptr},
        {"archived in multiplayer", CVF_ARCHIVE, true, false, false, FORCED, nullptr},
        {"no cheat in multiplayer", CVF_NOCHEAT, true, false, false, FORCED, nullptr},
        {"user info in multiplayer", CVF_USERINFO, true, true, false, TYPED, nullptr},
        {"synced on an active client", CVF_NETWORKSYNC, true, true, false, FORCED, synced},
        {"synced on an active client, from the server", CVF_NETWORKSYNC, true, true, false, FROM_SERVER, nullptr},
        {"synced without an active client", CVF_NETWORKSYNC, true, false, false, FORCED, nullptr},
        {"synced in single player", CVF_NETWORKSYNC, false, true, false, FORCED, nullptr},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string name = "t_refuse_" + std::to_string(index++);
        vxCVar cvar(name.c_str(), "old", c.flags, "");
        // A new declaration starts modified, which would hide whether the set marked it.
        cvar.ClearModified();
        // Written while testMultiplayer is still false and before the marks are cleared, so
        // neither a refusal nor a mark from this write reaches the case.
        cvarSystem->SetCVarBool("net_allowCheats", c.allowCheats);
        testMultiplayer = c.multiplayer;
        testClientActive = c.clientActive;
        cvarSystem->ClearModifiedFlags(CVF_ALL);
        testCommon.Reset();

        if (c.how == FORCED) {
            cvarSystem->SetCVarString(name.c_str(), "new");
        } else if (c.how == TYPED) {
            TypeLine((name + " new").c_str());
        } else {
            vxDict dict;
            dict.Set(name.c_str(), "new");
            cvarSystem->SetCVarsFromDict(dict);
        }

        // Back to single player before the next pass declares its variable and writes
        // net_allowCheats.
        testMultiplayer = false;
        if (c.refusal) {
            EXPECT_EQ(testCommon.printed, Format(c.refusal, name.c_str())) << c.what;
            EXPECT_STREQ(cvar.GetString(), "old") << c.what;
            EXPECT_FALSE(cvar.IsModified()) << c.what;
            EXPECT_EQ(cvarSystem->GetModifiedFlags(), 0) << c.what;
        } else {
            EXPECT_EQ(testCommon.printed, "") << c.what;
            EXPECT_STREQ(cvar.GetString(), "new") << c.what;
            EXPECT_TRUE(cvar.IsModified()) << c.what;
            // The system takes over all flags of the changed variable, not just CVF_MODIFIED.
            EXPECT_EQ(cvarSystem->GetModifiedFlags(), cvar.GetFlags()) << c.what;
        }
    }
}

// CVF_CHEAT is not written in a declaration but computed: a variable gets it unless one of the
// exempting flags is present. Type and subsystem flags, even seven together, do not exempt.
TEST_F(CVarSystemTest, CheatFlagIsComputedFromTheExemptingFlags) {
    const struct {
        int flags;
        bool cheat;
    } cases[] = {{0, true},
                 {CVF_BOOL | CVF_SYSTEM | CVF_RENDERER | CVF_SOUND | CVF_GUI | CVF_GAME | CVF_TOOL, true},
                 {CVF_NOCHEAT, false},
                 {CVF_INIT, false},
                 {CVF_READONLY, false},
                 {CVF_ARCHIVE, false},
                 {CVF_USERINFO, false},
                 {CVF_SERVERINFO, false},
                 {CVF_NETWORKSYNC, false}};
    int index = 0;
    for (const auto& c : cases) {
        const std::string name = "t_cheat_" + std::to_string(index++);
        vxCVar cvar(name.c_str(), "0", c.flags, "");
        EXPECT_EQ((cvar.GetFlags() & CVF_CHEAT) != 0, c.cheat) << c.flags;
        EXPECT_TRUE(cvar.GetFlags() & CVF_STATIC);
        EXPECT_TRUE(cvar.IsModified());
    }
}

TEST_F(CVarSystemTest, VariablesCreatedByName) {
    // CVF_STATIC belongs to declarations and is dropped here, as the flags checked below show.
    cvarSystem->SetCVarString("t_made_archived", "1", CVF_ARCHIVE | CVF_STATIC);
    cvarSystem->SetCVarString("t_made_plain", "1");
    EXPECT_EQ(cvarSystem->GetModifiedFlags(), 0);  // creating marks nothing

    const vxCVar* archived = cvarSystem->Find("t_made_archived");
    ASSERT_NE(archived, nullptr);
    EXPECT_EQ(archived->GetFlags(), CVF_ARCHIVE | CVF_MODIFIED);
    EXPECT_STREQ(archived->GetDescription(), "");
    EXPECT_EQ(archived->GetValueCompletion(), nullptr);
    EXPECT_EQ(cvarSystem->Find("t_made_plain")->GetFlags(), CVF_CHEAT | CVF_MODIFIED);

    // Setting a known variable by name adds the flags and computes the cheat flag again.
    cvarSystem->SetCVarInteger("T_MADE_PLAIN", 42, CVF_USERINFO);
    const vxCVar* plain = cvarSystem->Find("t_made_plain");
    EXPECT_STREQ(plain->GetString(), "42");
    // CVF_USERINFO exempts, so the CVF_CHEAT given at creation is gone.
    EXPECT_EQ(plain->GetFlags(), CVF_USERINFO | CVF_MODIFIED);
    EXPECT_STREQ(plain->GetName(), "t_made_plain");

    cvarSystem->SetCVarBool("t_made_bool", true);
    EXPECT_STREQ(cvarSystem->GetCVarString("t_made_bool"), "1");
    EXPECT_TRUE(cvarSystem->GetCVarBool("t_made_bool"));
    cvarSystem->SetCVarFloat("t_made_float", 2.75f);
    EXPECT_FLOAT_EQ(cvarSystem->GetCVarFloat("t_made_float"), 2.75f);
    EXPECT_EQ(cvarSystem->GetCVarInteger("t_made_float"), 2);
}

// Reading, typing or receiving an unknown name must not create it; setting it by name from code
// does. Its numbers read as 0.
TEST_F(CVarSystemTest, UnknownNames) {
    EXPECT_EQ(cvarSystem->Find("t_never_made"), nullptr);
    EXPECT_STREQ(cvarSystem->GetCVarString("t_never_made"), "");
    EXPECT_FALSE(cvarSystem->GetCVarBool("t_never_made"));
    EXPECT_EQ(cvarSystem->GetCVarInteger("t_never_made"), 0);
    EXPECT_EQ(cvarSystem->GetCVarFloat("t_never_made"), 0.0f);
    vxCmdArgs args;
    args.TokenizeString("t_never_made 1", false);
    EXPECT_FALSE(cvarSystem->Command(args));
    vxDict dict;
    dict.Set("t_never_made", "1");
    cvarSystem->SetCVarsFromDict(dict);
    EXPECT_EQ(cvarSystem->Find("t_never_made"), nullptr);
}

TEST_F(CVarSystemTest, StaticDeclarationsRegisterInReverseOrder) {
    EXPECT_STREQ(staticFirst.GetString(), "1");
    EXPECT_TRUE(staticFirst.GetBool());
    EXPECT_EQ(cvarSystem->Find("T_STATIC_SECOND"), cvarSystem->Find("t_static_second"));
    EXPECT_STREQ(staticSecond.GetDescription(), "declared second");
    cvarSystem->CommandCompletion(CollectCompletion);
    // -1 means not seen. The callbacks come in list order, so the positions show the order of
    // registration.
    int first = -1, second = -1;
    for (int i = 0; i < static_cast<int>(completions.size()); i++) {
        first = completions[i] == "t_static_first" ? i : first;
        second = completions[i] == "t_static_second" ? i : second;
    }
    ASSERT_GE(first, 0);
    EXPECT_LT(second, first);

    // The list is closed: a new declaration goes straight to its record.
    vxCVar late("t_static_late", "5", CVF_INTEGER, "");
    EXPECT_NE(cvarSystem->Find("t_static_late"), nullptr);
    EXPECT_EQ(late.GetInteger(), 5);
}

TEST_F(CVarSystemTest, BooleanDeclarationsGetTheBooleanCompletion) {
    vxCVar flag("t_completed_bool", "0", CVF_BOOL, "");
    // The candidates repeat the name as typed and replace the value: after "T_Completed_Bool 1"
    // both 0 and 1 are still offered.
    cvarSystem->ArgCompletion("T_Completed_Bool 1", CollectCompletion);
    EXPECT_EQ(completions, (std::vector<std::string>{"T_Completed_Bool 0", "T_Completed_Bool 1"}));

    // Captures nothing, so it converts to a plain function pointer, and the cast further down
    // yields the same one for the comparison.
    auto own = [](const vxCmdArgs&, void (*callback)(const char*)) { callback("own"); };
    vxCVar ownBool("t_own_bool", "0", CVF_BOOL, "", own);
    EXPECT_EQ(ownBool.GetValueCompletion(), static_cast<argCompletionFn>(own));
    vxCVar integer("t_uncompleted_int", "0", CVF_INTEGER, "");
    EXPECT_EQ(integer.GetValueCompletion(), nullptr);

    completions.clear();
    // Works by flag and not by name, so boolean variables left by other tests are affected too.
    cvarSystem->RemoveFlaggedAutoCompletion(CVF_BOOL);
    EXPECT_EQ(flag.GetValueCompletion(), nullptr);
    cvarSystem->ArgCompletion("t_completed_bool", CollectCompletion);
    EXPECT_TRUE(completions.empty());
}

TEST_F(CVarSystemTest, DeclarationKeepsAValueSetBeforeIt) {
    // Created by name, with no declared default or type, so the declaration has nothing to
    // contradict and no warning follows.
    cvarSystem->SetCVarString("t_merge_set", "7");
    vxCVar cvar("t_merge_set", "3", CVF_INTEGER | CVF_ARCHIVE, "merged", 0, 10);
    EXPECT_STREQ(cvar.GetString(), "7");
    EXPECT_EQ(cvar.GetInteger(), 7);
    EXPECT_STREQ(cvar.GetDescription(), "merged");
    // The CVF_CHEAT from creation is gone, because CVF_ARCHIVE exempts. The merge also marks the
    // system, with the declaration's flags but without CVF_MODIFIED.
    EXPECT_EQ(cvar.GetFlags(), CVF_INTEGER | CVF_ARCHIVE | CVF_STATIC | CVF_MODIFIED);
    EXPECT_EQ(cvarSystem->GetModifiedFlags(), CVF_INTEGER | CVF_ARCHIVE | CVF_STATIC);
    EXPECT_TRUE(testCommon.warnings.empty());
    TypeLine("t_merge_set");
    EXPECT_EQ(testCommon.printed, "\"t_merge_set\" is:\"7\"^7 default:\"3\"\n^7merged\n");
}

// The earlier text was stored without a type. The declaration brings type and range and checks it
// again, so 50 is held to 10 and "yes" reads as 0 for a bool.
TEST_F(CVarSystemTest, DeclarationValidatesAnEarlierValueUnderItsTypeAndRange) {
    cvarSystem->SetCVarString("t_merge_range", "50");
    vxCVar ranged("t_merge_range", "3", CVF_INTEGER, "", 0, 10);
    EXPECT_STREQ(ranged.GetString(), "10");
    EXPECT_EQ(ranged.GetInteger(), 10);

    cvarSystem->SetCVarString("t_merge_bool", "yes");
    vxCVar flag("t_merge_bool", "1", CVF_BOOL, "");
    EXPECT_STREQ(flag.GetString(), "0");
}

TEST_F(CVarSystemTest, SecondDeclarationWarnsAndWins) {
    vxCVar first("t_twice", "1", CVF_FLOAT, "first", 0, 5);
    first.SetString("2");
    // The default is compared with the first declaration's 1, not with the current value 2, so
    // nothing differs.
    vxCVar sameDefault("t_twice", "1", CVF_FLOAT, "first", 0, 5);
    EXPECT_TRUE(testCommon.warnings.empty());

    // The value and both type flags survive the merge; default, description and range come from
    // the later declaration.
    vxCVar second("t_twice", "4", CVF_INTEGER, "second", 0, 8);
    EXPECT_EQ(testCommon.warnings,
              (std::vector<std::string>{"CVar 't_twice' declared multiple times with different initial value",
                                        "CVar 't_twice' declared multiple times with different type",
                                        "CVar 't_twice' declared multiple times with different minimum/maximum"}));
    EXPECT_STREQ(first.GetString(), "2");
    EXPECT_STREQ(first.GetDescription(), "second");
    EXPECT_EQ(first.GetMaxValue(), 8.0f);
    EXPECT_EQ(first.GetFlags() & (CVF_INTEGER | CVF_FLOAT), CVF_INTEGER | CVF_FLOAT);
    first.SetString("9.5");  // integer decides now, with the second range
    // Both objects read one record: "9.5" is cut to 9, held to 8 and seen through second.
    EXPECT_STREQ(second.GetString(), "8");

    testCommon.Reset();
    // Repeats what the record holds by now: default 4, both type flags and the range 0 to 8.
    vxCVar caseOnly("t_twice", "4", CVF_INTEGER | CVF_FLOAT, "", 0, 8);
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(CVarSystemTest, PlainDeclarationMergesInitialValues) {
    cvarSystem->SetCVarString("t_plain", "a");
    vxPlainDeclaration other("t_plain", "b");
    cvarSystem->Register(&other);
    // Without CVF_STATIC the value already held wins, and the warning names both texts.
    EXPECT_EQ(testCommon.warnings,
              (std::vector<std::string>{"cvar \"t_plain\" given initial values: \"a\" and \"b\"\n"}));
    EXPECT_STREQ(other.GetString(), "a");

    testCommon.Reset();
    cvarSystem->SetCVarString("t_plain_empty", "");
    vxPlainDeclaration filling("t_plain_empty", "b");
    cvarSystem->Register(&filling);
    EXPECT_TRUE(testCommon.warnings.empty());
    TypeLine("t_plain_empty");
    EXPECT_EQ(testCommon.printed, "\"t_plain_empty\" is:\"\"^7 default:\"b\"\n");
}

TEST_F(CVarSystemTest, AllowedValuesAreCopied) {
    // Points at the system's record, which outlives the declaration and the texts of the inner
    // block; the reads after that block need the list to have been copied.
    vxCVar* cvar;
    {
        std::vector<std::string> texts = {"low", "medium", "high"};
        const char* strings[] = {texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), nullptr};
        vxCVar declaration("t_copied_strings", "medium", 0, "", strings);
        cvar = cvarSystem->Find("t_copied_strings");
        EXPECT_NE(cvar->GetValueStrings(), strings);
    }
    cvar->SetString("HIGH");
    EXPECT_STREQ(cvar->GetString(), "high");
    EXPECT_EQ(cvar->GetInteger(), 2);
    EXPECT_STREQ(cvar->GetValueStrings()[0], "low");
    // The copy needs its own closing null, as a reader gets no count and finds the end by it.
    EXPECT_EQ(cvar->GetValueStrings()[3], nullptr);

    // A later declaration's list replaces the first one's.
    const char* other[] = {"only", nullptr};
    vxCVar again("t_copied_strings", "medium", 0, "", other);
    EXPECT_STREQ(cvar->GetValueStrings()[0], "only");
    EXPECT_EQ(cvar->GetValueStrings()[1], nullptr);
}

TEST_F(CVarSystemTest, ResetFlaggedVariablesSetsLikeTheServer) {
    vxCVar cheat("t_reset_cheat", "1", CVF_GAME, "");
    vxCVar other("t_reset_other", "1", CVF_GUI | CVF_NOCHEAT, "");
    cheat.SetString("5");
    other.SetString("5");
    cheat.ClearModified();
    cvarSystem->ClearModifiedFlags(CVF_ALL);
    // Code could not change a cheat variable now; that the reset goes through without a message
    // shows it sets as the server does.
    testMultiplayer = true;
    cvarSystem->ResetFlaggedVariables(CVF_GAME);
    testMultiplayer = false;
    EXPECT_STREQ(cheat.GetString(), "1");
    // Unlike the reset command, this marks the variable.
    EXPECT_TRUE(cheat.IsModified());
    // Masked, since the same call may have reset other CVF_GAME variables, which leave flags of
    // their own.
    EXPECT_EQ(cvarSystem->GetModifiedFlags() & cheat.GetFlags(), cheat.GetFlags());
    EXPECT_STREQ(other.GetString(), "5");
    EXPECT_EQ(testCommon.printed, "");
}

TEST_F(CVarSystemTest, ModifiedFlags) {
    vxCVar cvar("t_modified", "1", CVF_RENDERER | CVF_ARCHIVE, "");
    cvarSystem->ClearModifiedFlags(CVF_ALL);
    cvar.SetInteger(2);
    EXPECT_EQ(cvarSystem->GetModifiedFlags(), CVF_RENDERER | CVF_ARCHIVE | CVF_STATIC | CVF_MODIFIED);
    cvarSystem->ClearModifiedFlags(CVF_RENDERER);
    EXPECT_EQ(cvarSystem->GetModifiedFlags() & CVF_RENDERER, 0);
    cvarSystem->SetModifiedFlags(CVF_SOUND);
    EXPECT_TRUE(cvarSystem->GetModifiedFlags() & CVF_SOUND);
}

TEST_F(CVarSystemTest, WriteFlaggedVariablesWritesOneLinePerVariable) {
    vxCVar archived("t_write_archived", "1", CVF_ARCHIVE | CVF_SOUND, "");
    vxCVar plain("t_write_plain", "1", CVF_SOUND, "");
    archived.SetString("two words");
    vxRecordingFile file;
    // One matching flag is enough: t_write_plain has CVF_SOUND without CVF_ARCHIVE and is written.
    cvarSystem->WriteFlaggedVariables(CVF_ARCHIVE | CVF_SOUND, "seta", &file);
    // Searched for and not compared whole, because other variables with these flags may stand in
    // the same text.
    EXPECT_NE(file.text.find("seta t_write_archived \"two words\"\r\nseta t_write_plain \"1\"\r\n"), std::string::npos);
    EXPECT_TRUE(testCommon.warnings.empty());
}

// A value that holds quotes, ';' or line breaks must read back as one command that sets it.
TEST_F(CVarSystemTest, WriteFlaggedVariablesCannotInjectCommands) {
    vxCVar hostile("t_write_hostile", "", CVF_TOOL, "");
    // Quotes and line breaks are taken out on writing; semicolons stay, as they do not split a
    // quoted text.
    hostile.SetString("x\"; quit; \"y\nbind a kill\r;");
    // A name with a blank or ";" would not read back as one word; this variable and the next are
    // left out, each with a warning.
    cvarSystem->SetCVarString("t write spaced", "1", CVF_TOOL);
    cvarSystem->SetCVarString("t_write;quit", "1", CVF_TOOL);
    vxRecordingFile file;
    cvarSystem->WriteFlaggedVariables(CVF_TOOL, "seta", &file);

    const std::string line = "seta t_write_hostile \"x; quit; ybind a kill;\"\r\n";
    EXPECT_NE(file.text.find(line), std::string::npos) << file.text;
    EXPECT_EQ(file.text.find("spaced"), std::string::npos);
    EXPECT_EQ(file.text.find("t_write;quit"), std::string::npos);
    EXPECT_EQ(testCommon.warnings.size(), 2u);

    // Nothing ends the quoted text early, so the buffer does not split at the ';'s in it.
    vxCmdArgs args;
    args.TokenizeString(line.c_str(), false);
    // Ends the test on a difference, since Argv(2) is read next. The three words are the command,
    // the name and the whole value.
    ASSERT_EQ(args.Argc(), 3);
    EXPECT_STREQ(args.Argv(2), "x; quit; ybind a kill;");
}

TEST_F(CVarSystemTest, WriteFlaggedVariablesKeepsLongValuesOnTheirLine) {
    vxCVar tool("t_write_long", "", CVF_TOOL, "");
    // The value must come out in one piece between its quotes, neither cut nor split at some
    // buffer length.
    const std::string value(5000, 'v');
    tool.SetString(value.c_str());
    vxRecordingFile file;
    cvarSystem->WriteFlaggedVariables(CVF_TOOL, "set", &file);
    EXPECT_NE(file.text.find("set t_write_long \"" + value + "\"\r\n"), std::string::npos);
}

TEST_F(CVarSystemTest, Dictionaries) {
    vxCVar server("t_dict_server", "a", CVF_SERVERINFO, "");
    vxCVar user("t_dict_user", "b", CVF_USERINFO | CVF_READONLY, "");
    // The variables stay in the system despite the method's name: both are set again further down.
    const vxDict* dict = cvarSystem->MoveCVarsToDict(CVF_SERVERINFO);
    EXPECT_STREQ(dict->GetString("T_DICT_SERVER"), "a");
    EXPECT_EQ(dict->FindKey("t_dict_user"), nullptr);
    dict = cvarSystem->MoveCVarsToDict(CVF_USERINFO);
    EXPECT_EQ(dict->FindKey("t_dict_server"), nullptr);

    vxDict incoming;
    incoming.Set("t_dict_server", "c");
    incoming.Set("t_dict_user", "d");  // read only, yet the server sets it
    incoming.Set("t_dict_unknown", "e");
    cvarSystem->SetCVarsFromDict(incoming);
    EXPECT_STREQ(server.GetString(), "c");
    EXPECT_STREQ(user.GetString(), "d");
    EXPECT_EQ(cvarSystem->Find("t_dict_unknown"), nullptr);
}

// Runs in a child process: the records of this process stay for the other tests.
void ShutdownAndStartAgain() {
    cvarSystem->SetCVarString("t_shutdown", "1");
    // Puts an entry into the dictionary, so that one left over after Shutdown would show in the
    // count below.
    cvarSystem->MoveCVarsToDict(CVF_ALL);
    cvarSystem->Shutdown();
    bool ok = !cvarSystem->IsInitialized() && cvarSystem->Find("t_shutdown") == nullptr &&
              cvarSystem->MoveCVarsToDict(CVF_ALL)->GetNumKeyVals() == 0;
    // The system must take variables again after Shutdown; reading 2 shows that a new record was
    // made.
    cvarSystem->SetCVarString("t_shutdown", "2");
    ok = ok && cvarSystem->GetCVarInteger("t_shutdown") == 2;
    // Leaves at once, without static destructors or exit handlers, and hands the result to the
    // parent as the exit code.
    _exit(ok ? 0 : 1);
}

TEST(CVarSystemDeathTest, ShutdownDeletesEveryRecord) {
    // Uses no fixture, and googletest by default runs suites named like this one first, so the
    // child cannot count on a SetUp having run.
    EXPECT_EXIT(ShutdownAndStartAgain(), testing::ExitedWithCode(0), "");
}

}  // namespace
