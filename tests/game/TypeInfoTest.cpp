// The game-state tools: the listing and the dump over the shipped (empty) tables, the member walk
// over a table of our own with a member of every kind, EscapeText, DerivesFrom and the
// map-save-load test's command lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/geometry/Bounds.h"
#include "core/lib/Dict.h"
#include "core/lib/List.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/text/Lexer.h"
#include "game/TypeInfo.h"
#include "game/physics/Physics.h"
#include "tests/game/EditTestSupport.h"

namespace {

// Lines gathered by RecordVariable, which is a plain function with no object to write to. A test
// clears this before a walk, since nothing else empties it.
std::vector<std::string> walked;

void RecordVariable(const char* varName, const char*, const char* scope, const char* prefix, const char* postfix,
                    const char* value, const void*, int) {
    // The parts are joined in the order a nested member needs: for the count inside inner, prefix
    // "vxSample::inner.", scope "vxInner" and name "count" give "vxSample::inner.vxInner::count =
    // 4".
    walked.push_back(std::string(prefix) + scope + "::" + varName + postfix + " = " + value);
}

// The values skip 1, so a name has to be found by value and not by position: entry 2 of the value
// table is its terminator, while the value 2 must print MODE_ON.
enum testMode_t { MODE_OFF = 0, MODE_ON = 2 };

// Two members of four bytes each, which is why the record table can state offsets 0 and 4 and a
// class size of 8 outright.
struct vxInner {
    int count;
    float scale;
};

// One member for each kind of rendering. A new member shows up in the walk only when it also gets
// a row in vars, and then needs its line at the same place in the expected list.
struct vxSample {
    int number;
    unsigned short small;
    bool flag;
    float ratio;
    double precise;
    vxVec3 where;
    vxMat3 axis;
    vxAngles turn;
    vxBounds box;
    vxBounds empty;
    vxStr text;
    vxDict keys;
    vxList<int> list;
    int triple[3];
    vxEntity* nobody;
    vxEntity* somebody;
    vxEntityPtr<vxEntity> handle;
    vxPhysics* physics;
    vxSample* other;
    testMode_t mode;
    testMode_t oddMode;
    vxInner inner;
    int uninitialised;
    char unknown[4];
};

// Measures the distance on a live object, because offsetof is guaranteed only for standard-layout
// types. The member comes by reference, so an array such as triple keeps its own address instead
// of decaying to a temporary pointer.
template <class M>
int Offset(const vxSample& s, const M& member) {
    return static_cast<int>(reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&s));
}

class TypeInfoTest : public EditTest {
protected:
    // The tool's tables and action are static settings, while the tables a test hands over are
    // arrays on its own stack. Clearing them in the destructor also covers a test that an ASSERT
    // ends early.
    ~TypeInfoTest() override {
        vxGameStateTool::SetTypeTables(nullptr, nullptr);
        vxGameStateTool::SetVariableAction(nullptr);
    }
};

TEST_F(TypeInfoTest, TheShippedTablesListTheHeaderAndDumpEmptyBlocks) {
    const std::string header = "type name                        : super type name                  size (B)\n";
    // With no class rows to sort, both orders print the header alone.
    EXPECT_EQ(Run("listTypeInfo"), header);
    EXPECT_EQ(Run("listTypeInfo size"), header);
    EXPECT_EQ(vxGameStateTool::LookUpClass("vxEntity"), nullptr);

    vxEntity* a = SpawnPlain(Keys({{"name", "a"}}));
    vxEntity* b = SpawnPlain(Keys({{"name", "b"}}));
    vxEntity* gone = SpawnPlain(Keys({{"name", "gone"}}));
    // Leaves a freed entity behind that the dump must pass over: the player, a and b make the 3
    // entities it counts.
    delete gone;
    (void)a;
    (void)b;
    EXPECT_EQ(Run("writeGameState"), "3 entities written\n");
    // Without a class record an entity still gets its block, with nothing between the braces. The
    // blocks come in entity number order, the player holding number 0.
    std::string expected = "\nentity 0 vxPlayer {\n}\n";
    expected += "\nentity " + std::to_string(a->entityNumber) + " vxEntity {\n}\n";
    expected += "\nentity " + std::to_string(b->entityNumber) + " vxEntity {\n}\n";
    // The file system's text printer ends lines the way the platform's tools read them.
    std::string crlf;
    for (char c : expected) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    expected = crlf;
    EXPECT_EQ(editFiles.Written("GameState.gameState.txt"), expected);

    // The argument replaces the default base name and the ".gameState.txt" ending is still added.
    // Nothing changed in between, so the text is the same.
    Run("writeGameState foo");
    EXPECT_EQ(editFiles.Written("foo.gameState.txt"), expected);

    // Emptied so that the one warning counted below belongs to the refused path alone.
    game.warnings.clear();
    EXPECT_EQ(Run("writeGameState ../outside"), "");
    EXPECT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(editFiles.Written("../outside.gameState.txt"), "");
}

TEST_F(TypeInfoTest, TheMemberWalkRendersEveryKind) {
    vxSample s;
    s.number = -12;
    // The largest 16-bit value: read as a signed short it would print -1.
    s.small = 65535;
    s.flag = true;
    // This and the other fractions used here are exact in binary, so the printed text carries no
    // rounding digits.
    s.ratio = 0.5f;
    s.precise = 2.25;
    s.where = vxVec3(1, 2.5f, -3);
    s.axis = mat3Identity;
    s.turn = vxAngles(0, 90, 0);
    s.box = vxBounds(vxVec3(-1, -1, -1), vxVec3(1, 1, 1));
    // Cleared bounds hold no point, and the walk prints "<cleared>" for them instead of two
    // corners.
    s.empty.Clear();
    s.text = "a\tb\\c";
    s.keys.Set("k", "v\n");
    s.list.Append(7);
    s.list.Append(8);
    s.triple[0] = 1;
    s.triple[1] = 2;
    s.triple[2] = 3;
    s.nobody = nullptr;
    // The same entity is reached through a raw pointer and through an entity handle, and both must
    // print its number and name.
    vxEntity* target = SpawnPlain(Keys({{"name", "target"}}));
    s.somebody = target;
    s.handle = target;
    // The member is declared as the base vxPhysics, but the line expected is the class of the
    // object it points at, vxPhysics_Static.
    s.physics = target->PhysicsObject();
    // Points back at the sample itself. The walk names the pointer's type and does not follow it,
    // although vxSample has a class row; following it would never end.
    s.other = &s;
    s.mode = MODE_ON;
    // No enum row has the value 5, so the number itself is printed.
    s.oddMode = static_cast<testMode_t>(5);
    s.inner.count = 4;
    s.inner.scale = 1.5f;
    // As a signed 32-bit number this is 3452816845 - 4294967296 = -842150451. The walk prints that
    // value and also warns about it.
    s.uninitialised = static_cast<int>(0xcdcdcdcd);

    const vxTypeVariableRecord innerVars[] = {
        {"int", "count", 0, 4}, {"float", "scale", 4, 4}, {nullptr, nullptr, 0, 0}};
    // The type strings vary on purpose: "const", "class" and "struct" prefixes and spaces inside
    // template brackets must not keep a type from being recognised. The text, dictionary and list
    // rows give size 0 and still render, so their output does not rest on that column. Pointer
    // rows state 8, the size in a 64-bit build.
    const vxTypeVariableRecord vars[] = {{"int", "number", Offset(s, s.number), 4},
                                         {"unsigned short", "small", Offset(s, s.small), 2},
                                         {"bool", "flag", Offset(s, s.flag), 1},
                                         {"float", "ratio", Offset(s, s.ratio), 4},
                                         {"double", "precise", Offset(s, s.precise), 8},
                                         {"const vxVec3", "where", Offset(s, s.where), 12},
                                         {"vxMat3", "axis", Offset(s, s.axis), 36},
                                         {"vxAngles", "turn", Offset(s, s.turn), 12},
                                         {"vxBounds", "box", Offset(s, s.box), 24},
                                         {"vxBounds", "empty", Offset(s, s.empty), 24},
                                         {"vxStr", "text", Offset(s, s.text), 0},
                                         {"vxDict", "keys", Offset(s, s.keys), 0},
                                         {"vxList < int >", "list", Offset(s, s.list), 0},
                                         {"int[3]", "triple", Offset(s, s.triple), 12},
                                         {"class vxEntity *", "nobody", Offset(s, s.nobody), 8},
                                         {"vxEntity *", "somebody", Offset(s, s.somebody), 8},
                                         {"vxEntityPtr < vxEntity >", "handle", Offset(s, s.handle), 4},
                                         {"vxPhysics *", "physics", Offset(s, s.physics), 8},
                                         {"vxSample *", "other", Offset(s, s.other), 8},
                                         {"testMode_t", "mode", Offset(s, s.mode), 4},
                                         {"testMode_t", "oddMode", Offset(s, s.oddMode), 4},
                                         {"struct vxInner", "inner", Offset(s, s.inner), 8},
                                         {"int", "uninitialised", Offset(s, s.uninitialised), 4},
                                         {"vxMystery", "unknown", Offset(s, s.unknown), 4},
                                         {nullptr, nullptr, 0, 0}};
    // innerVars + 2 is that table's terminating row, which makes it an empty member list for
    // vxBase and vxOrphan. vxOrphan names a super class without a row, for the DerivesFrom check
    // further down.
    const vxTypeClassRecord classes[] = {{"vxBase", "", 0, innerVars + 2},
                                         {"vxSample", "vxBase", static_cast<int>(sizeof(vxSample)), vars},
                                         {"vxInner", "", 8, innerVars},
                                         {"vxOrphan", "vxMissing", 0, innerVars + 2},
                                         {nullptr, nullptr, 0, nullptr}};
    const vxTypeEnumValue modes[] = {{"MODE_OFF", 0}, {"MODE_ON", 2}, {nullptr, 0}};
    const vxTypeEnumRecord enums[] = {{"testMode_t", modes}, {nullptr, nullptr}};
    // Tables and action have to be in place before the walk, which looks up each type string in
    // them.
    vxGameStateTool::SetTypeTables(classes, enums);
    vxGameStateTool::SetVariableAction(RecordVariable);
    walked.clear();
    game.warnings.clear();
    vxGameStateTool::WalkClass(&s, "", "vxSample", "vxSample", "", 0);

    const std::string entity = "entity " + std::to_string(target->entityNumber) + ": 'target'";
    // Lines follow the order of the rows in vars, and one row can give several: 24 rows make 30
    // lines, as the list adds three, the triple two and inner one. vxBase adds none, its member
    // list being empty.
    const std::vector<std::string> expected = {
        "vxSample::number = -12",
        "vxSample::small = 65535",
        "vxSample::flag = 1",
        "vxSample::ratio = 0.5",
        "vxSample::precise = 2.25",
        "vxSample::where = 1 2.5 -3",
        "vxSample::axis = 1 0 0 0 1 0 0 0 1",
        "vxSample::turn = 0 90 0",
        "vxSample::box = (-1 -1 -1)-(1 1 1)",
        "vxSample::empty = <cleared>",
        "vxSample::text = a\\tb\\\\c",
        "vxSample::keys[0] = 'k'  'v\\n'",
        "vxSample::list.num = 2",
        "vxSample::list.granularity = 16",
        "vxSample::list[0] = 7",
        "vxSample::list[1] = 8",
        "vxSample::triple[0] = 1",
        "vxSample::triple[1] = 2",
        "vxSample::triple[2] = 3",
        "vxSample::nobody = <NULL>",
        "vxSample::somebody = " + entity,
        "vxSample::handle. = " + entity,
        "vxSample::physics = vxPhysics_Static",
        "vxSample::other = <pointer type 'vxSample' not listed>",
        "vxSample::mode = MODE_ON",
        "vxSample::oddMode = 5",
        "vxSample::inner.vxInner::count = 4",
        "vxSample::inner.vxInner::scale = 1.5",
        "vxSample::uninitialised = -842150451",
        "vxSample::unknown = <unknown type 'vxMystery'>",
    };
    EXPECT_EQ(walked, expected);
    // Stops the test here if the count is off, since indexing an empty vector is undefined.
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "vxSample::uninitialised uses uninitialized memory");

    EXPECT_TRUE(vxGameStateTool::DerivesFrom("vxSample", "vxBase"));
    EXPECT_TRUE(vxGameStateTool::DerivesFrom("vxSample", "vxSample"));
    EXPECT_FALSE(vxGameStateTool::DerivesFrom("vxInner", "vxBase"));
    // Equal names count as derived only when they name something: "vxSample" derives from itself,
    // but the empty name does not.
    EXPECT_FALSE(vxGameStateTool::DerivesFrom("", ""));
    game.warnings.clear();
    // The search climbs from vxOrphan to vxMissing, finds no row for it, warns and answers false.
    EXPECT_FALSE(vxGameStateTool::DerivesFrom("vxOrphan", "vxBase"));
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "super class vxMissing not found");

    const std::string header = "type name                        : super type name                  size (B)\n";
    const std::string byName = Run("listTypeInfo");
    EXPECT_EQ(byName.compare(0, header.size(), header), 0);
    // The class table holds vxSample before vxInner, so this order can only come from sorting. The
    // trailing space ends the name, so a longer name cannot match.
    EXPECT_LT(byName.find("vxBase "), byName.find("vxInner "));
    EXPECT_LT(byName.find("vxInner "), byName.find("vxSample "));
    const std::string bySize = Run("listTypeInfo size");
    // Sizes ascend: 0 for vxBase, 8 for vxInner, then vxSample, which contains a vxInner and much
    // more.
    EXPECT_LT(bySize.find("vxInner "), bySize.find("vxSample "));
    EXPECT_LT(bySize.find("vxBase "), bySize.find("vxInner "));
}

TEST_F(TypeInfoTest, EscapeTextAndTemplateArguments) {
    EXPECT_EQ(vxGameStateTool::EscapeText(nullptr), nullptr);
    EXPECT_STREQ(vxGameStateTool::EscapeText("a\tb\nc\vd\re\\f"), "a\\tb\\nc\\vd\\re\\\\f");
    const std::string longText(20000, 'x');
    // Long input is cut instead of overrunning the result.
    EXPECT_EQ(strlen(vxGameStateTool::EscapeText(longText.c_str())), 16382u);
    // Each tab becomes two characters, so 9000 would need 18000. The limit applies to the escaped
    // length, and 16382 is 8191 whole pairs, so no escape is split at the cut.
    const std::string tabs(9000, '\t');
    EXPECT_EQ(strlen(vxGameStateTool::EscapeText(tabs.c_str())), 16382u);
    // Four results stay valid at once.
    const char* first = vxGameStateTool::EscapeText("one");
    vxGameStateTool::EscapeText("two");
    vxGameStateTool::EscapeText("three");
    vxGameStateTool::EscapeText("four");
    EXPECT_STREQ(first, "one");

    const char* text = "< vxList < int > , float > rest";
    vxLexer src(text, static_cast<int>(strlen(text)), "t", LEXER_NO_ERRORS | LEXER_NO_WARNINGS);
    vxStr args;
    // Reading ends at the bracket that matches the first one, not at the inner ">" after "int",
    // and "rest" is left out. The inner brackets are dropped from the result too.
    ASSERT_TRUE(vxGameStateTool::ReadTemplateArguments(src, args));
    EXPECT_STREQ(args.c_str(), "vxList int , float");
    vxLexer none("int", 3, "t", LEXER_NO_ERRORS | LEXER_NO_WARNINGS);
    vxStr nothing;
    // Text that does not open with "<" has no arguments and gives false.
    EXPECT_FALSE(vxGameStateTool::ReadTemplateArguments(none, nothing));

    // The member name matches without regard to case, yet it counts only together with the class:
    // the usual spelling under vxEntity is refused.
    EXPECT_TRUE(vxGameStateTool::IsRenderHandle("LIGHTDEFHANDLE", "vxLight"));
    EXPECT_FALSE(vxGameStateTool::IsRenderHandle("lightDefHandle", "vxEntity"));
    // The class vxPhysics_AF is enough for a member of any name. In the next case that class
    // appears only in the prefix, the path that led to the member.
    EXPECT_TRUE(vxGameStateTool::MayDifferAfterLoad("anything", "vxPhysics_AF", ""));
    EXPECT_TRUE(
        vxGameStateTool::MayDifferAfterLoad("x", "vxAF", "vxAFEntity_Base::af.vxAF::physicsObj.vxPhysics_AF::"));
    EXPECT_FALSE(vxGameStateTool::MayDifferAfterLoad("origin", "vxEntity", ""));
}

// A command system that keeps what is executed at once.
class vxImmediateRecorder : public vxCommandRecorder {
public:
    std::vector<std::string> executed;
    // Keeps the execution mode in front of the text, so the test checks when a command is to run
    // as well as what it says. Nothing is run.
    void BufferCommandText(cmdExecution_t exec, const char* text) override {
        executed.push_back(std::to_string(exec) + " " + text);
    }
};

TEST_F(TypeInfoTest, TestSaveGameLoadsSavesLoadsAndQuits) {
    vxImmediateRecorder immediate;
    // Declared after the recorder, so the swap ends before the recorder is destroyed.
    vxScopedGlobal<vxCmdSystem> swap(cmdSystem, &immediate);
    EXPECT_EQ(Run("testSaveGame"), "testSaveGame <mapName>\n");
    EXPECT_TRUE(immediate.executed.empty());
    // The map command keeps the name as typed, while the save name turns both kinds of slash into
    // underscores: "game/sub\two" becomes "test_game_sub_two".
    Run("testSaveGame game/sub\\two");
    const std::vector<std::string> expected = {"0 map game/sub\\two", "0 saveGame test_game_sub_two",
                                               "0 loadGame test_game_sub_two", "0 quit"};
    EXPECT_EQ(immediate.executed, expected);
}

}  // namespace
