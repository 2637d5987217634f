// The AAS compile commands: usage texts, options, map names, the type catalogue, and the
// pipeline's messages and errors for one type and for several.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/geometry/MapFile.h"
#include "core/lib/CmdArgs.h"
#include "framework/Common.h"
#include "game/ai/AASSettings.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/aascompiler/AASTestSupport.h"
#include "tools/ToolCommands.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/Brush.h"

namespace {

// Hands tokenised lines straight to the AAS command handlers, then compares the error each ends
// with, empty when it finished, and the text and warnings collected by testCommon. The fixture
// supplies one type, two monster classes and two maps, which a test may change before its run.
// Collected text builds up, so a test that checks a new command usually resets testCommon first.
// The option parser, the box expansion and the entity check are also called on their own, without
// a whole compile.
const char* const RUN_AAS_USAGE =
    "runAAS [options] <mapfile>\noptions:\n  -usePatches        = use bezier patches for collision detection.\n"
    "  -writeBrushMap     = write a brush map with the AAS geometry.\n"
    "  -playerFlood       = use player spawn points as valid AAS positions.\n";
// Differs from the text above only by the <aas_type> argument. Both are compared in full, so every
// space counts.
const char* const RUN_SINGLE_AAS_USAGE =
    "runAAS [options] <aas_type> <mapfile>\noptions:\n  -usePatches        = use bezier patches for collision "
    "detection.\n  -writeBrushMap     = write a brush map with the AAS geometry.\n  -playerFlood       = use "
    "player spawn points as valid AAS positions.\n";
const char* const SEPARATOR = "=======================================================\n";

}  // namespace

class AASCommandsTest : public AASTest {
protected:
    void SetUp() override {
        AASTest::SetUp();
        DefineTypes({"aas48"});
        PutMap("test", vxBoxMapSealedRoom());
        // Both classes use aas48, but only this one fits. Its box is 32 units wide, while
        // monster_big gives a size of 48 and serves the error case.
        decls.AddEntityDef("monster_test", {{"use_aas", "aas48"}, {"mins", "-16 -16 0"}, {"maxs", "16 16 72"}});
        decls.AddEntityDef("monster_big", {{"use_aas", "aas48"}, {"size", "48 48 72"}});
        // Two areas, so the ".proc" has its node tree.
        vxBoxMap monsters = vxBoxMapTwoRooms();
        // The monster's class uses aas48, so this map compiles without playerFlood, unlike the
        // plain test map.
        monsters.AddEntity({{"classname", "monster_test"}, {"origin", "0 128 1"}});
        PutMap("monsters", monsters);
    }
};

TEST_F(AASCommandsTest, UsageTextsWithoutArguments) {
    edit.defs.clear();  // nothing may be looked up
    struct usage_t {
        void (*handler)(const vxCmdArgs&);
        const char* line;
        const char* text;
    } cases[] = {
        {RunAASCommand, "runAAS", RUN_AAS_USAGE},
        {RunSingleAASCommand, "runSingleAAS", RUN_SINGLE_AAS_USAGE},
        {RunAASDirCommand, "runAASDir", "runAASDir <folder>\n"},
        {RunReachCommand, "runReach", "runReach [options] <mapfile>\n"},
    };
    for (const usage_t& c : cases) {
        testCommon.Reset();
        // With the definitions gone, a lookup by runAAS or runReach would end in an error about
        // aas_types, so an empty result shows that the usage text comes first.
        EXPECT_EQ(Run(c.handler, c.line), "");
        EXPECT_EQ(testCommon.printed, c.text) << c.line;
    }
}

TEST_F(AASCommandsTest, ArgumentTable) {
    // Option rows show that letter case and the number of dashes do not matter and that an unknown
    // option is passed over. A runAAS name beginning with "maps", in either case, gets no folder
    // added even without a slash: mapsx is looked for as mapsx.map. runReach adds the folder
    // regardless, so maps/test becomes maps/maps/test.map.
    struct argCase_t {
        void (*handler)(const vxCmdArgs&);
        const char* line;
        const char* error;    // empty when the compile runs
        const char* printed;  // a line the run prints
    } cases[] = {
        {RunAASCommand, "runAAS --USEPATCHES -playerFlood test", "", "usePatches = true\nplayerFlood = true\n"},
        {RunAASCommand, "runAAS -playerFlood maps\\test", "", "[Brush Load]\n"},
        {RunAASCommand, "runAAS -playerFlood Maps/test", "Couldn't load map file: 'Maps/test.map'", ""},
        {RunAASCommand, "runAAS -playerFlood mapsx", "Couldn't load map file: 'mapsx.map'", ""},
        {RunAASCommand, "runAAS -playerFlood -----noOptimize -v test", "", "noOptimize = true\n"},
        {RunAASCommand, "runAAS ../test", "'../test' is not a map name", ""},
        {RunAASCommand, "runAAS /maps/test", "'/maps/test' is not a map name", ""},
        {RunAASCommand, "runAAS base:test", "'base:test' is not a map name", ""},
        {RunReachCommand, "runReach maps/test", "Couldn't load map file: 'maps/maps/test.map'", ""},
        {RunSingleAASCommand, "runSingleAAS test", "", SEPARATOR},
        {RunSingleAASCommand, "runSingleAAS -playerFlood aas48 test", "", "playerFlood = true\n"},
        {RunAASDirCommand, "runAASDir ../up", "'../up' is not a map name", ""},
    };
    for (const argCase_t& c : cases) {
        SCOPED_TRACE(c.line);
        testCommon.Reset();
        EXPECT_EQ(Run(c.handler, c.line), c.error);
        EXPECT_TRUE(Printed(c.printed));
        if (c.error[0] == '\0') {
            // A run without an error either reaches the closing line or, like "runSingleAAS test",
            // warns that the type is unknown; a missing type is not an error.
            EXPECT_TRUE(Printed(" seconds to create AAS\n") || Warned("Unable to find"));
        }
    }
    // runSingleAAS with one word looks for a type named like the command.
    testCommon.Reset();
    Run(RunSingleAASCommand, "runSingleAAS test");
    EXPECT_TRUE(Warned("Unable to find 'runSingleAAS' in def/aas.def"));
    EXPECT_EQ(CountPrinted(SEPARATOR), 1);
}

TEST_F(AASCommandsTest, TheTypesRunInCatalogueOrderWithSeparators) {
    DefineTypes({"aas48", "aas32", "aas99"});
    // The catalogue still lists aas32 but its definition is gone. The run must warn about it and
    // go on to aas99.
    edit.defs.erase("aas32");
    testCommon.Reset();
    EXPECT_EQ(Run(RunAASCommand, "runAAS test"), "");
    // Without playerFlood no class of the map uses a type.
    EXPECT_EQ(CountPrinted("no entities in map that use aas48\n"), 1);
    EXPECT_EQ(CountPrinted("no entities in map that use aas99\n"), 1);
    EXPECT_TRUE(Warned("Unable to find 'aas32' in def/aas.def"));
    EXPECT_EQ(CountPrinted(SEPARATOR), 2);
    EXPECT_LT(testCommon.printed.find("aas48"), testCommon.printed.find("aas99"));
}

TEST_F(AASCommandsTest, MissingCatalogueAndEmptyMaps) {
    edit.defs.clear();
    EXPECT_EQ(Run(RunAASCommand, "runAAS test"), "Unable to find entityDef for 'aas_types'");
    EXPECT_EQ(Run(RunReachCommand, "runReach test"), "Unable to find entityDef for 'aas_types'");
    DefineTypes({"aas48"});
    // The only brush belongs to the trigger, so the map parses but leaves nothing to compile. The
    // run needs -playerFlood, or it would stop earlier for want of an entity that uses the type.
    vxBoxMap triggers;
    triggers.AddEntity({{"classname", "info_player_start"}, {"origin", "0 0 0"}});
    const int trigger = triggers.AddEntity({{"classname", "trigger_once"}});
    triggers.AddBox(trigger, vxVec3(0, 0, 0), vxVec3(64, 64, 64), "textures/test/trigger");
    PutMap("triggers", triggers);
    EXPECT_EQ(Run(RunAASCommand, "runAAS -playerFlood triggers"), "maps/triggers.map is empty");
}

TEST_F(AASCommandsTest, ACompilePrintsItsStages) {
    testCommon.Reset();
    EXPECT_EQ(Run(RunAASCommand, "runAAS -playerFlood test"), "");
    const std::string& out = testCommon.printed;
    const size_t load = out.find("[Brush Load]\n     6 brushes\n");
    const size_t merge = out.find("[Brush Merge]\n     6 original brushes\n");
    const size_t done = out.find(" seconds to create AAS\n");
    // The positions must be known to exist before they are compared: npos is the largest size_t,
    // so a missing later stage would pass the order checks.
    ASSERT_NE(load, std::string::npos) << out;
    ASSERT_NE(merge, std::string::npos);
    ASSERT_NE(done, std::string::npos);
    EXPECT_LT(load, merge);
    EXPECT_LT(merge, done);
    // No ".proc" beside the map: the sides stay unclipped.
    EXPECT_TRUE(Warned("vxAASBuild::LoadProcBSP: couldn't load maps/test.proc"));
}

TEST_F(AASCommandsTest, OptionsOverrideTheDeclarationAndNoOptimizeStays) {
    vxAASSettings settings;
    vxCmdArgs args;
    args.TokenizeString("runAAS -noOptimize --writeBrushMap unknown test", false);
    // Of the five words the last has index 4, and that is the result: the stray word "unknown" is
    // stepped over, not taken for the map.
    EXPECT_EQ(ApplyCompileOptions(args, settings), args.Argc() - 1);
    EXPECT_STREQ(args.Argv(args.Argc() - 1), "test");
    EXPECT_TRUE(settings.noOptimize);
    EXPECT_TRUE(settings.writeBrushMap);
    EXPECT_FALSE(settings.usePatches);
    // Loading a declaration sets writeBrushMap back to false but leaves noOptimize alone, so
    // writeBrushMap has to be applied again after each load.
    settings.FromDict("aas48", &edit.defs["aas48"]);
    EXPECT_TRUE(settings.noOptimize);
    EXPECT_FALSE(settings.writeBrushMap);
}

TEST_F(AASCommandsTest, EveryBoundingBoxGetsItsCopyAndBit) {
    vxAASSettings settings;
    settings.FromDict("aas48", &edit.defs["aas48"]);
    // The first box comes from the declaration; the second is added by hand, 64 units wide.
    settings.numBoundingBoxes = 2;
    settings.boundingBoxes[1][0].Set(-32, -32, 0);
    settings.boundingBoxes[1][1].Set(32, 32, 96);
    vxAASBuild build;
    // A plain pointer: settings is declared before build and so outlives it.
    build.typeSettings = &settings;
    vxBrushChain chain;
    chain.Append(MakeCube(vxVec3(0, 0, 0), vxVec3(64, 64, 64)));
    chain.Append(MakeCube(vxVec3(100, 0, 0), vxVec3(164, 64, 64)));
    // Replaces the chain's contents with one grown copy of each brush per box: 2 brushes * 2 boxes
    // = 4, all copies for the first box before those for the second.
    build.ExpandForBoundingBoxes(chain);
    ASSERT_EQ(chain.count, 4);
    const vxBrush* b = chain.head;
    // Box n is marked by bit 24 + n, next to the low bit that all four copies carry.
    const int bits[4] = {1 | (1 << 24), 1 | (1 << 24), 1 | (1 << 25), 1 | (1 << 25)};
    // Each brush's low side moves out by half the box's width: 0 - 16 = -16 and 100 - 16 = 84 for
    // the first box, 0 - 32 = -32 and 100 - 32 = 68 for the second.
    const float minX[4] = {-16, 84, -32, 68};
    for (int i = 0; i < 4; i++, b = b->next) {
        EXPECT_EQ(b->contents, bits[i]) << i;
        EXPECT_NEAR(b->bounds[0].x, minX[i], 0.01f) << i;
    }
    chain.DeleteAll();
}

TEST_F(AASCommandsTest, ADmapRunEndsWithTheAASCompilerOnTheMapItCompiled) {
    PutMap("other", vxBoxMapSealedRoom());
    testCommon.Reset();
    vxCmdArgs args;
    // Two names are given on purpose. dmap compiles the first, while the AAS option parser takes
    // the last word as the map, so the AAS run must be handed the compiled name and not this same
    // line.
    args.TokenizeString("dmap noCM test other", false);
    try {
        DmapCommand(args);
    } catch (const vxTestError& e) {
        FAIL() << e.what();
    }
    EXPECT_TRUE(Printed("no entities in map that use aas48\n"));
    EXPECT_FALSE(Printed("maps/other"));
    // The AAS compile read the map dmap compiled, and the ".proc" it wrote.
    EXPECT_GE(std::count(files.reads.begin(), files.reads.end(), "maps/test.map"), 2);
    EXPECT_EQ(std::count(files.reads.begin(), files.reads.end(), "maps/other.map"), 0);

    testCommon.Reset();
    // This map has a monster that uses the type, so the AAS run goes past the entity check. Its
    // two areas give the ".proc" a node tree, and the clipped sides show that the tree was used.
    args.TokenizeString("dmap noCM monsters", false);
    DmapCommand(args);
    EXPECT_TRUE(Printed("[Brush Load]\n")) << testCommon.printed;
    EXPECT_TRUE(Printed(" brush sides clipped\n"));
    EXPECT_FALSE(Warned("LoadProcBSP"));
}

TEST_F(AASCommandsTest, TheEntityCheckTakesTheClassesThatUseTheType) {
    vxAASSettings settings;
    settings.FromDict("aas48", &edit.defs["aas48"]);
    vxAASBuild build;
    build.typeSettings = &settings;
    vxBoxMap map = vxBoxMapSealedRoom();
    map.AddEntity({{"classname", "monster_test"}, {"origin", "64 64 1"}});
    map.AddEntity({{"classname", "monster_test"}, {"origin", "96 64 1"}});
    map.AddEntity({{"classname", "light"}});
    PutMap("check", map);
    vxMapFile mapFile;
    ASSERT_TRUE(mapFile.Parse("maps/check", false, false));
    vxList<vxStr> classes;
    EXPECT_TRUE(build.CollectTypeEntityClasses(&mapFile, classes));
    // The two monsters share one class, which is listed once; the light's class uses no type and
    // is left out.
    ASSERT_EQ(classes.Num(), 1);
    EXPECT_STREQ(classes[0].c_str(), "monster_test");
    EXPECT_EQ(editorFlags & 0x800, 0);

    // A class too big for the type's box ends the command.
    map.AddEntity({{"classname", "monster_big"}});
    PutMap("check", map);
    // A new map object is parsed because mapFile still holds the entities from before the change.
    vxMapFile big;
    ASSERT_TRUE(big.Parse("maps/check", false, false));
    // The list still holds monster_test from the first check.
    classes.Clear();
    try {
        build.CollectTypeEntityClasses(&big, classes);
        FAIL() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "monster_big cannot use aas48\n");
    }
    // The error leaves the function by an exception, so the bit has to be clear on that way out
    // too.
    EXPECT_EQ(editorFlags & 0x800, 0);
}
