// The "dmap" command: options, map names, the run's banners and the state between runs.
#include "core/lib/CmdArgs.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/ToolCommands.h"
#include "tools/mapcompiler/Dmap.h"
#include "tools/mapcompiler/DmapState.h"

namespace {

// No words at all is a request for help: the text is printed and no error is raised. Options
// without a map name are an error instead, as the usage test further down shows.
TEST_F(DmapTest, TheCommandAlonePrintsTheUsage) {
    EXPECT_EQ(Dmap({}), "");
    EXPECT_EQ(testCommon.printed,
              "Usage: dmap [options] mapfile\nOptions:\nnoCurves          = don't process curves\n"
              "noCM              = don't create collision map\nnoAAS             = don't create AAS files\n");
    EXPECT_TRUE(files.reads.empty());
}

// The echoes are looked up as one unbroken piece of the output, so a row also proves that nothing
// else is printed between its lines.
struct argumentCase_t {
    std::vector<std::string> words;
    const char* echoes;       // printed in this order after the banner
    const char* mapBaseName;  // what was compiled
};

// Options match in any case, with a dash, without one, or with the dash as a word of its own.
// "editorOutput" echoes nothing, so the load banner directly follows "noAAS = true". The first
// word that is no option is the map and later words are ignored. Backslashes become slashes,
// "maps/" is put in front unless the name already starts with it in any case, and the ".map"
// extension is dropped.
TEST_F(DmapTest, ArgumentVectorsCompileTheMapAndEchoTheirOptions) {
    const argumentCase_t cases[] = {
        {{"room"}, "---- dmap ----\n--- LoadDMapFile ---\nloading maps/room\n", "maps/room"},
        {{"-v", "room"}, "---- dmap ----\nverbose = true\n--- LoadDMapFile ---", "maps/room"},
        {{"v", "-noFlood", "room"}, "verbose = true\nnoFlood = true\n", "maps/room"},
        {{"-", "noOpt", "room"}, "---- dmap ----\nnoOptimize = true\n--- LoadDMapFile", "maps/room"},
        {{"shadowOpt", "3", "room"}, "shadowOpt = 3\n", "maps/room"},
        {{"NOTJUNC", "room"}, "noTJunc = true\nforcing noOptimize = true\n", "maps/room"},
        {{"lightCarve", "noCarve", "noCM", "noAAS", "editorOutput", "room"},
         "noLightCarve = false\nnoCarve = true\nnoCM = true\nnoAAS = true\n--- LoadDMapFile",
         "maps/room"},
        {{"room", "other"}, "loading maps/room\n", "maps/room"},
        {{"maps\\room"}, "loading maps/room\n", "maps/room"},
        {{"Maps/room.map"}, "loading Maps/room\n", "Maps/room"},
        {{"room.map"}, "loading maps/room\n", "maps/room"},
    };
    for (const argumentCase_t& c : cases) {
        SCOPED_TRACE(c.words.front() + " ... " + c.words.back());
        testCommon.Reset();
        files.files.clear();
        PutMap("room", vxBoxMapSealedRoom());
        // A prefix typed as "Maps/" keeps its spelling, so the same map is stored under that path
        // for its row.
        files.files["Maps/room.map"] = files.files["maps/room.map"];
        EXPECT_EQ(Dmap(c.words), "");
        EXPECT_NE(testCommon.printed.find(c.echoes), std::string::npos) << testCommon.printed;
        EXPECT_TRUE(Printed("--- FaceBSP ---\n"));
        EXPECT_TRUE(Printed("----- MakeTreePortals -----\n"));
        EXPECT_TRUE(Printed("-----------------------\n"));
        EXPECT_TRUE(Printed(" seconds for dmap\n"));
        // The base name is still set after the run, unlike the map data, which a finished run has
        // already released.
        EXPECT_EQ(std::string(dmapGlobals.mapBaseName), c.mapBaseName);
    }
}

TEST_F(DmapTest, OptionDefaultsAndTheUsageError) {
    PutMap("room", vxBoxMapSealedRoom());
    // The name is found missing after the options were read, so the globals hold the defaults plus
    // noCurves and can be checked. Light carving is off by default, which is why the "lightCarve"
    // option echoes noLightCarve = false.
    EXPECT_EQ(Dmap({"noCurves"}), "usage: dmap [options] mapfile");
    EXPECT_EQ(dmapGlobals.shadowOpt, 1);
    EXPECT_TRUE(dmapGlobals.noLightCarve);
    EXPECT_TRUE(dmapGlobals.fragmentSurfaces);
    EXPECT_TRUE(dmapGlobals.noCurves);
    EXPECT_FALSE(dmapGlobals.noFlood);

    // "shadowOpt" last takes no value: 0, then the map name is missing.
    testCommon.Reset();
    EXPECT_EQ(Dmap({"shadowOpt"}), "usage: dmap [options] mapfile");
    EXPECT_TRUE(Printed("shadowOpt = 0\n"));
    // The default is 1, so the 0 shows that the option was applied even without its number.
    EXPECT_EQ(dmapGlobals.shadowOpt, 0);
}

TEST_F(DmapTest, TheConsoleTokenisedDashIsSkipped) {
    PutMap("room", vxBoxMapSealedRoom());
    vxCmdArgs args;
    // This goes through the real tokenizer, which splits "-v" into "-" and "v". The lone dash must
    // be neither an unknown option nor the map name, or "room" would never be compiled.
    args.TokenizeString("dmap -v room", false);
    DmapCommand(args);
    EXPECT_TRUE(Printed("verbose = true\n"));
    EXPECT_TRUE(Printed("loading maps/room\n"));
}

// The names climb out of the maps directory, start at a root or a drive, or do the climbing with
// backslashes. A normal run removes the map's old .lin file, so the name has to be judged before
// that step.
TEST_F(DmapTest, UnsafeMapNamesAreRefusedBeforeAnythingIsTouched) {
    for (const char* name : {"../room", "maps/../../etc/room", "/tmp/room", "C:room", "maps\\..\\..\\room"}) {
        SCOPED_TRACE(name);
        files.removed.clear();
        files.reads.clear();
        // The message quotes the name as it was typed, with its backslashes.
        EXPECT_EQ(Dmap({name}), std::string("'") + name + "' is not a map name");
        EXPECT_TRUE(files.removed.empty());
        EXPECT_TRUE(files.reads.empty());
    }
}

TEST_F(DmapTest, ARegionFileSurvivesANormalCompileAndCompilesByItsName) {
    PutMap("room", vxBoxMapSealedRoom());
    vxBoxMap region = vxBoxMapSealedRoom();
    // One extra box makes the region seven brushes against the room's six, so the printed count
    // tells which of the two files was compiled.
    region.AddBox(0, vxVec3(64, 64, 0), vxVec3(96, 96, 32), "textures/two_rooms/wall");
    files.files["maps/room.reg"] = region.Text();

    EXPECT_EQ(Dmap({"room"}), "");
    EXPECT_EQ(files.files.count("maps/room.reg"), 1u);
    EXPECT_TRUE(Printed("    6 total world brushes\n")) << testCommon.printed;
    // The old collision file stays until the new one replaces it whole.
    EXPECT_EQ(files.removed, (std::vector<std::string>{"maps/room.lin"}));

    testCommon.Reset();
    // Unlike ".map", the ".reg" extension is not simply dropped: it selects the region file even
    // though room.map exists as well.
    EXPECT_EQ(Dmap({"room.reg"}), "");
    EXPECT_TRUE(Printed("    7 total world brushes\n"));
    EXPECT_EQ(files.files.count("maps/room.reg"), 1u);
}

TEST_F(DmapTest, AMissingMapIsWarnedAndEndsTheRun) {
    // A missing map is no command error: the returned text is empty and the warning alone reports
    // it. The run ends before the closing time line.
    EXPECT_EQ(Dmap({"nothing"}), "");
    EXPECT_TRUE(Warned("Couldn't load map file: 'maps/nothing'"));
    EXPECT_FALSE(Printed("seconds for dmap"));
    EXPECT_EQ(dmapGlobals.mapSource, nullptr);
}

// Nothing to compile is an error that names the file, and no file is written.
TEST_F(DmapTest, AMapWithoutAWorldIsAnErrorAndWritesNothing) {
    // The first two texts hold no entity at all, with and without a version line. The third has
    // one, but the first entity must be the world, and the message gives the class found in its
    // place.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "maps/room.map has no entities"},
        {"Version 2\n", "maps/room.map has no entities"},
        {"Version 2\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 0\"\n}\n",
         "maps/room.map has no worldspawn: its first entity is 'info_player_start'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testCommon.Reset();
        // Written files pile up across rows, so they are cleared for the check below to speak for
        // this row alone.
        files.written.clear();
        files.files["maps/room.map"] = c.text;
        EXPECT_EQ(Dmap({"room"}), c.error);
        EXPECT_TRUE(files.written.empty());
        EXPECT_FALSE(Printed("entities\n"));
        // A map refused at this stage is already released, whereas an error later in the run
        // leaves it for the next reset.
        EXPECT_EQ(dmapGlobals.mapSource, nullptr);
    }
    // A world of any case compiles.
    vxBoxMap map = vxBoxMapSealedRoom();
    // The first key of entity 0 is its classname, and the comparison with "worldspawn" ignores
    // case.
    map.entities[0].keys[0].second = "WorldSpawn";
    PutMap("room", map);
    testCommon.Reset();
    EXPECT_EQ(Dmap({"room"}), "");
    EXPECT_EQ(files.written.count("maps/room.proc"), 1u);
}

// Banners carry the entity's index in the map, not a running count. The world is 0 and the room's
// own entity 1 has no primitives, so the door comes out as 2. The info_null after it has no
// primitives either and is passed over.
TEST_F(DmapTest, EntitiesWithPrimitivesGetTheirBanner) {
    vxBoxMap map = vxBoxMapSealedRoom();
    const int door = map.AddEntity({{"classname", "func_door"}, {"name", "door"}});
    map.AddBox(door, vxVec3(0, 0, 0), vxVec3(16, 16, 16), "textures/two_rooms/wall");
    map.AddEntity({{"classname", "info_null"}});
    PutMap("room", map);
    EXPECT_EQ(Dmap({"room"}), "");
    EXPECT_TRUE(Printed("############### entity 0 ###############\n"));
    EXPECT_TRUE(Printed("############### entity 2 ###############\n"));
    EXPECT_FALSE(Printed("############### entity 1 ###############\n"));
    EXPECT_FALSE(Printed("############### entity 3 ###############\n"));
    EXPECT_TRUE(Printed("0 total shadow triangles\n0 total shadow verts\n-----------------------\n"));
}

// A run that a drop error ends leaves everything to the next run's reset (the sanitizer tree
// reports a leak otherwise), and the next run compiles normally.
TEST_F(DmapTest, ADropErrorMidRunThenAFullRun) {
    vxBoxMap map = vxBoxMapSealedRoom();
    // The light has no name, which is an error found after loading has begun to fill the globals.
    map.AddEntity({{"classname", "light"}, {"origin", "128 128 64"}});
    PutMap("broken", map);
    EXPECT_EQ(Dmap({"broken"}), "Light at (128.000000,128.000000,64.000000) didn't have a name");
    // The error leaves the run at once, so its map and entities are still held. The next run has
    // to free them before it loads its own.
    EXPECT_NE(dmapGlobals.mapSource, nullptr);
    EXPECT_NE(dmapGlobals.entities, nullptr);

    testCommon.Reset();
    PutMap("room", vxBoxMapSealedRoom());
    EXPECT_EQ(Dmap({"room"}), "");
    EXPECT_TRUE(Printed(" seconds for dmap\n"));
    EXPECT_EQ(dmapGlobals.mapSource, nullptr);
    // A run that reaches its end empties the globals itself, including the plane list, so plane
    // numbers do not carry over to another run.
    EXPECT_EQ(dmapGlobals.planes.Num(), 0);
}

}  // namespace
