// Hostile copies of the shipped map and its level script, run one after another by the built
// engine: keys that are NaN or absurd, teams that would loop, chains too long to solve, periods
// under a frame, waits of nothing and scripts that use the event pool up. Each copy prints its
// line naming what was refused, no copy ends the engine, and the engine goes on to the next
// command and quits cleanly. A termination signal during a long wait still quits cleanly.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/EngineProcess.h"
#include "tests/support/TempFolder.h"

namespace {

struct hostileEdit_t {
    std::string find;  // text of the shipped map, or "" to append to its end
    std::string replace;
};

struct hostileRow_t {
    std::string name;
    std::vector<hostileEdit_t> mapEdits;
    std::string levelScript;                   // "" keeps the shipped level script
    int frames;                                // how long the map runs before the next row
    std::string expect;                        // the line the row must print
    int fewestFires = 0;                       // with a hostile trigger: how often "hostile: fired" may print
    int mostFires = -1;                        // -1: not counted
    std::vector<std::string> alsoExpect = {};  // more lines the row must print
    std::string placeOf = "";                  // an entity whose place must be a number
};

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A second door after the shipped one, of the first one's team: the first is the team master.
const char* const SECOND_DOOR =
    "{\n\"classname\" \"func_door\"\n\"name\" \"door_2\"\n\"model\" \"models/two_rooms/crate.obj\"\n"
    "\"origin\" \"-60 -150 0\"\n\"team\" \"pair\"\n}\n";

const std::string SHIPPED_DOOR = "\"name\" \"door_1\"\n";

// A platform of the crate's model beside the door, with the given keys.
std::string PlatWith(const std::string& name, const std::string& keys) {
    return "{\n\"classname\" \"func_plat\"\n\"name\" \"" + name +
           "\"\n\"model\" \"models/two_rooms/crate.obj\"\n\"origin\" \"60 -150 0\"\n" + keys + "}\n";
}

// A trigger around the player's start, which the player stands in from its first frame, with the
// given keys; it calls the level script's hostileFired.
std::string TriggerAtStart(const std::string& keys) {
    return "{\n\"classname\" \"trigger_multiple\"\n\"name\" \"hostile_trigger_1\"\n\"origin\" \"0 224 0\"\n"
           "\"mins\" \"-32 -32 0\"\n\"maxs\" \"32 32 64\"\n\"call\" \"hostileFired\"\n" +
           keys + "}\n";
}

// The shipped level script with the function the hostile triggers call.
std::string ScriptWithFired() {
    return ReadText(std::filesystem::path(VX_SOURCE_DIR) / "base/maps/two_rooms.script") +
           "\nvoid hostileFired() {\n\tsys.println(\"hostile: fired\");\n}\n";
}

std::vector<hostileRow_t> Rows() {
    return {
        {"nan_angle",
         {{SHIPPED_DOOR, SHIPPED_DOOR + "\"angle\" \"nan\"\n"}},
         "",
         30,
         "vxMapEntity::Parse: invalid angle nan"},
        {"team_bind_loop",
         {{SHIPPED_DOOR, SHIPPED_DOOR + "\"team\" \"pair\"\n\"bind\" \"door_2\"\n"}, {"", SECOND_DOOR}},
         "",
         60,
         "'door_1' cannot bind to 'door_2', which is in its team"},
        {"chain_links",
         {{"\"links\" \"3\"", "\"links\" \"100000\""}},
         "",
         60,
         "entity 'chain_1': \"links\" \"100000\" is more than a chain holds; 64 is used"},
        // Each period under a frame once posted itself again within the same event service.
        {"timer_wait_zero",
         {{"\"delay\" \"1\"\n\"wait\" \"2\"", "\"delay\" \"0\"\n\"wait\" \"0\""}},
         "",
         120,
         "vxTrigger_Timer 'flicker_timer_1' at (120 -236 120) has random >= wait"},
        {"waits_of_nothing",
         {},
         "void main() {\n\tfloat i;\n\tfor (i = 0; i < 20; i++) {\n\t\tsys.wait(0);\n\t\tsys.wait(-1);\n"
         "\t\tsys.wait(0.0001);\n\t}\n\tsys.println(\"hostile: sixty waits of nothing ended\");\n}\n",
         120,
         "hostile: sixty waits of nothing ended"},
        // Read at each touch: a NaN lock once made the view origin NaN every frame.
        {"camera_lock_nan",
         {{"\"cameraLockedZpos\" \"96\"", "\"cameraLockedZpos\" \"nan\""}},
         "",
         30,
         "entity 'info_player_start_1': \"cameraLockedZpos\" \"nan\" is out of range; the entity's origin is used"},
        // A NaN or huge travel once put the platform at a NaN place, without a word.
        {"plat_height_nan",
         {{"", PlatWith("plat_1", "\"height\" \"nan\"\n")}},
         "",
         30,
         "entity 'plat_1': \"height\" \"nan\" is out of range; the platform's height less the lip is used",
         0,
         -1,
         {},
         "plat_1"},
        {"plat_height_huge_lip_inf",
         {{"", PlatWith("plat_1", "\"height\" \"1e30\"\n\"lip\" \"-inf\"\n")}},
         "",
         30,
         "entity 'plat_1': \"height\" \"1e30\" is out of range; the platform's height less the lip is used",
         0,
         -1,
         {"entity 'plat_1': \"lip\" \"-inf\" is out of range; 8 is used"},
         "plat_1"},
        // Once named the end of the definitions file included before it.
        {"first_token_error", {}, "foo x;\n", 30, "hostile_first_token_error.script, line 1: \"foo\" is not a type"},
        // The pool's exhaustion ends the map; its shutdown once raised the error again and ended the
        // engine with exit code 1.
        {"event_pool",
         {},
         "void idle() {\n\tsys.wait(100);\n}\nvoid main() {\n\tfloat i;\n\tfor (i = 0; i < 20000; i++) {\n"
         "\t\tthread idle();\n\t}\n}\n",
         30,
         "No more free events"},
    };
}

// Keys of triggers, timers, speakers and names that once fired every frame, twice, or ended the
// map; a run of their own, so that each run stays within its time limit on a loaded machine.
std::vector<hostileRow_t> TriggerRows() {
    return {
        // A NaN spread made the lockout NaN, which converts to 0: the trigger fired every frame.
        {"trigger_random_nan",
         {{"", TriggerAtStart("\"wait\" \"0.5\"\n\"random\" \"nan\"\n")}},
         ScriptWithFired(),
         120,
         "entity 'hostile_trigger_1': \"random\" \"nan\" is not a number; 0 is used",
         2,
         8},
        {"trigger_random_delay_nan",
         {{"", TriggerAtStart("\"wait\" \"0.5\"\n\"delay\" \"0.1\"\n\"random_delay\" \"nan\"\n")}},
         ScriptWithFired(),
         120,
         "entity 'hostile_trigger_1': \"random_delay\" \"nan\" is not a number; 0 is used",
         2,
         8},
        // The timer drives a trigger far from the player, which fires each time it is activated.
        {"timer_random_nan",
         {{"",
           "{\n\"classname\" \"trigger_timer\"\n\"name\" \"hostile_timer_1\"\n\"origin\" \"0 0 200\"\n"
           "\"start_on\" \"1\"\n\"wait\" \"2\"\n\"random\" \"nan\"\n\"target\" \"hostile_relay_1\"\n}\n"
           "{\n\"classname\" \"trigger_multiple\"\n\"name\" \"hostile_relay_1\"\n\"origin\" \"0 0 200\"\n"
           "\"noTouch\" \"1\"\n\"wait\" \"0\"\n\"call\" \"hostileFired\"\n}\n"}},
         ScriptWithFired(),
         120,
         "entity 'hostile_timer_1': \"random\" \"nan\" is not a number; 1 is used",
         1,
         4},
        {"speaker_random_nan",
         {{"\"s_looping\" \"1\"\n", "\"s_looping\" \"1\"\n\"wait\" \"1\"\n\"random\" \"nan\"\n"}},
         "",
         30,
         "entity 'hum_1': \"random\" \"nan\" is not a number; 0 is used"},
        // A trigger that fires once, touched by the player from its first frame: a second touch
        // before the trigger goes is ignored.
        {"trigger_wait_once",
         {{"", TriggerAtStart("\"wait\" \"-1\"\n")}},
         ScriptWithFired(),
         30,
         "hostile: fired",
         1,
         1},
        // Not a number, the wait is the key's default (half a second), as for any key.
        {"trigger_wait_nan",
         {{"", TriggerAtStart("\"wait\" \"nan\"\n")}},
         ScriptWithFired(),
         120,
         "entity 'hostile_trigger_1': \"wait\" \"nan\" is not a number; the default is used",
         2,
         8},
        // Cut to the same name, the second once ended the map as a duplicate.
        {"long_names_alike",
         {{"", "{\n\"classname\" \"path_corner\"\n\"name\" \"" + std::string(140, 'p') +
                   "_a\"\n\"origin\" \"0 0 8\"\n}\n"
                   "{\n\"classname\" \"path_corner\"\n\"name\" \"" +
                   std::string(140, 'p') + "_b\"\n\"origin\" \"0 0 16\"\n}\n"}},
         "",
         30,
         "are used, with '_1' to keep it unique"},
    };
}

// A level script that spawns a static model of the crate with the given key: a map file with
// such a key is refused as it is read, a script's spawn keys are not.
std::string SpawnStaticWith(const std::string& name, const std::string& key, const std::string& value) {
    return "void main() {\n\tsys.setSpawnArg(\"name\", \"" + name +
           "\");\n\tsys.setSpawnArg(\"model\", \"models/two_rooms/crate.obj\");\n\tsys.setSpawnArg(\"" + key +
           "\", \"" + value + "\");\n\tsys.spawn(\"func_static\");\n}\n";
}

// Render, light and sound keys that are not finite once passed through to the renderer and the
// sound system without a word (the light's radius, a model at an infinite place), and a facing
// trigger's NaN limit refused every touch. Each takes what its absence gives, warned once.
std::vector<hostileRow_t> RenderAndSoundRows() {
    return {
        {"light_radius_nan",
         {{"\"light_radius\" \"320 320 320\"", "\"light_radius\" \"nan 300 300\""}},
         "",
         30,
         "entity 'light_1': \"light_radius\" \"nan 300 300\" is not a number; the default is used"},
        {"static_origin_huge",
         {},
         SpawnStaticWith("hostile_static_1", "origin", "1e39 0 0"),
         30,
         "entity 'hostile_static_1': \"origin\" \"1e39 0 0\" is not a number; the default is used",
         0,
         -1,
         {},
         "hostile_static_1"},
        {"static_rotation_nan",
         {},
         SpawnStaticWith("hostile_static_2", "rotation", "1 0 0 0 nan 0 0 0 1"),
         30,
         "entity 'hostile_static_2': \"rotation\" \"1 0 0 0 nan 0 0 0 1\" is not a number; the default is used"},
        {"speaker_volume_inf",
         {{"\"s_looping\" \"1\"\n", "\"s_looping\" \"1\"\n\"s_volume\" \"inf\"\n"}},
         "",
         30,
         "entity 'hum_1': \"s_volume\" \"inf\" is not a number; 0 is used"},
        {"trigger_angle_limit_nan",
         {{"", TriggerAtStart("\"facing\" \"1\"\n\"angleLimit\" \"nan\"\n")}},
         ScriptWithFired(),
         30,
         "entity 'hostile_trigger_1': \"angleLimit\" \"nan\" is not a number; 30 is used"},
    };
}

// Entities the player's trigger activates whose times no int of milliseconds or samples holds:
// the sound world's fades, the teleporter's stages and an effect's next activation once
// overflowed their sums (undefined, and in a release tree a wrapped time that let every later
// activation through). Each runs, held at the clock's end.
std::vector<hostileRow_t> HugeTimeRows() {
    const auto activated = [](const std::string& target, const std::string& entity) {
        return std::vector<hostileEdit_t>{{"", TriggerAtStart("\"target\" \"" + target + "\"\n") + entity}};
    };
    return {
        {"teleport_delay_huge",
         activated("hostile_tele_1",
                   "{\n\"classname\" \"info_player_teleport\"\n\"name\" \"hostile_tele_1\"\n"
                   "\"origin\" \"0 224 0\"\n\"visualFx\" \"1\"\n\"teleportDelay\" \"100000\"\n}\n"),
         ScriptWithFired(), 60, "hostile: fired", 1, 8},
        {"fade_sound_class_time_huge",
         activated("hostile_fade_1",
                   "{\n\"classname\" \"target_fadesoundclass\"\n\"name\" \"hostile_fade_1\"\n"
                   "\"origin\" \"0 0 8\"\n\"fadeTime\" \"-1e30\"\n\"fadeDB\" \"10\"\n"
                   "\"fadeDuration\" \"1e30\"\n}\n"),
         ScriptWithFired(), 60, "hostile: fired", 1, 8},
        {"fx_action_delay_huge",
         activated("hostile_fx_1",
                   "{\n\"classname\" \"func_fx\"\n\"name\" \"hostile_fx_1\"\n\"origin\" \"0 0 8\"\n"
                   "\"fx\" \"fx/two_rooms/flicker\"\n\"triggered\" \"1\"\n\"fxActionDelay\" \"1e30\"\n}\n"),
         ScriptWithFired(), 60, "hostile: fired", 1, 8},
    };
}

// Keys that once ended the map with an error where the others take their default with a warning:
// a pendulum's frequency, a light's levels and health, a monster's size beyond its navigation's
// box, a moveable item whose collision model cannot be loaded.
std::vector<hostileRow_t> DefaultedKeyRows() {
    return {
        {"pendulum_freq_negative",
         {{"",
           "{\n\"classname\" \"func_pendulum\"\n\"name\" \"hostile_pendulum_1\"\n"
           "\"model\" \"models/two_rooms/crate.obj\"\n\"origin\" \"0 150 96\"\n\"freq\" \"-1\"\n}\n"}},
         "",
         30,
         "entity 'hostile_pendulum_1': \"freq\" \"-1\" is out of range; the default is used",
         0,
         -1,
         {},
         "hostile_pendulum_1"},
        {"light_levels_negative",
         {{"",
           "{\n\"classname\" \"light\"\n\"name\" \"hostile_light_1\"\n\"origin\" \"0 150 40\"\n"
           "\"levels\" \"-1\"\n}\n"}},
         "",
         30,
         "entity 'hostile_light_1': \"levels\" \"-1\" is out of range; the default is used"},
        {"light_health_negative",
         {{"",
           "{\n\"classname\" \"light\"\n\"name\" \"hostile_light_2\"\n\"origin\" \"0 150 40\"\n"
           "\"health\" \"-1\"\n}\n"}},
         "",
         30,
         "entity 'hostile_light_2': \"health\" \"-1\" is out of range; the default is used"},
        {"monster_size_huge",
         {{"\"classname\" \"monster_demo\"\n\"name\" \"monster_1\"",
           "\"classname\" \"monster_sized\"\n\"name\" \"monster_1\""}},
         "",
         60,
         "entity 'monster_1': \"size\" \"1e30 1e30 1e30\" is out of range; the box of use_aas aas48 is used",
         0,
         -1,
         {},
         "monster_1"},
        {"moveable_item_clipmodel_missing",
         {{"",
           "{\n\"classname\" \"moveable_item_default\"\n\"name\" \"hostile_item_1\"\n"
           "\"origin\" \"0 150 40\"\n\"model\" \"models/two_rooms/crate.obj\"\n"
           "\"clipmodel\" \"models/two_rooms/nothing.obj\"\n}\n"}},
         "",
         30,
         "vxMoveableItem 'hostile_item_1': cannot load collision model models/two_rooms/nothing.obj; the box of its "
         "model's bounds is used",
         0,
         -1,
         {},
         "hostile_item_1"},
    };
}

// The demo monster's definition as "monster_sized", sized by "size" instead of its box.
std::string SizedMonsterDefinition(const std::string& size) {
    const std::string shipped = ReadText(std::filesystem::path(VX_SOURCE_DIR) / "base/def/monster_demo.def");
    const size_t from = shipped.find("entityDef monster_demo");
    std::string def = shipped.substr(from, shipped.find('}', from) + 1 - from);
    def.replace(0, std::string("entityDef monster_demo").size(), "entityDef monster_sized");
    for (const char* box : {"\"mins\"\t\t\t\"-16 -16 0\"", "\"maxs\"\t\t\t\"16 16 72\""}) {
        const size_t at = def.find(box);
        if (at != std::string::npos) {
            def.erase(at, std::string(box).size());
        }
    }
    return def.substr(0, def.size() - 1) + "\t\"size\"\t\"" + size + "\"\n}\n";
}

std::vector<std::string> CommonArgs(const vxTempFolder& folder) {
    // Each frame one tic, and no wipe timed by the clock between the maps.
    return {"+set",         "com_fixedTic", "1",    "+set",          "com_wipeSeconds", "0",    "+set",
            "fs_basepath",  VX_SOURCE_DIR,  "+set", "fs_configpath", folder / "config", "+set", "fs_savepath",
            folder / "save"};
}

vxEngineOptions Options(const vxTempFolder& folder) {
    vxEngineOptions options = vxHeadlessEngineOptions(folder.Path());
    options.timeoutMilliseconds = vxLongRunMilliseconds;
    return options;
}

// Writes the row's copy of the shipped map beside the save folder's game folder, which the
// engine searches before the shipped one.
void WriteCopy(const std::filesystem::path& maps, const hostileRow_t& row) {
    const std::filesystem::path shipped = std::filesystem::path(VX_SOURCE_DIR) / "base/maps";
    std::string map = ReadText(shipped / "two_rooms.map");
    for (const hostileEdit_t& edit : row.mapEdits) {
        if (edit.find.empty()) {
            map += edit.replace;
            continue;
        }
        const size_t at = map.find(edit.find);
        ASSERT_NE(at, std::string::npos) << row.name << ": " << edit.find;
        map.replace(at, edit.find.size(), edit.replace);
    }
    const std::string name = "hostile_" + row.name;
    std::ofstream(maps / (name + ".map"), std::ios::binary) << map;
    std::ofstream(maps / (name + ".script"), std::ios::binary)
        << (row.levelScript.empty() ? ReadText(shipped / "two_rooms.script") : row.levelScript);
    for (const char* extension : {".proc", ".aas48"}) {
        std::filesystem::copy_file(shipped / ("two_rooms" + std::string(extension)), maps / (name + extension),
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

// Runs the rows' copies one after another in one engine, then the closing commands, and checks
// each row's part of the output; the output is returned for the closing commands' checks.
std::string RunRows(const char* folderName, const std::vector<hostileRow_t>& rows, const std::string& closing,
                    const std::string& definitions = "") {
    vxTempFolder folder(folderName);
    EXPECT_TRUE(folder.Created());
    const std::filesystem::path maps = folder / "save/base/maps";
    std::error_code error;
    std::filesystem::create_directories(maps, error);
    EXPECT_FALSE(error) << error.message();
    if (!definitions.empty()) {
        std::filesystem::create_directories(folder / "save/base/def", error);
        std::ofstream(folder / "save/base/def/hostile.def", std::ios::binary) << definitions;
    }

    // The maps come from a script: the command line takes 32 commands at most.
    std::string script;
    for (const hostileRow_t& row : rows) {
        WriteCopy(maps, row);
        script += "echo row " + row.name + " begins .\nmap hostile_" + row.name + "\nwait " +
                  std::to_string(row.frames) + "\n";
        if (!row.placeOf.empty()) {
            script +=
                "script sys.println(\"place of " + row.placeOf + ": \" + $" + row.placeOf + ".getWorldOrigin())\n";
        }
        script += "echo row " + row.name + " ends .\n";
    }
    script += closing + "quit\n";
    std::ofstream(folder / "save/base/hostile_maps.cfg") << script;

    std::vector<std::string> args = CommonArgs(folder);
    args.insert(args.end(), {"+exec", "hostile_maps.cfg"});
    const vxEngineRun run = vxRunEngine(args, Options(folder));
    EXPECT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;

    for (const hostileRow_t& row : rows) {
        const size_t from = run.output.find("row " + row.name + " begins .");
        if (from == std::string::npos) {
            ADD_FAILURE() << row.name << "\n" << run.output;
            break;
        }
        const size_t to = run.output.find("row " + row.name + " ends .", from);
        if (to == std::string::npos) {
            ADD_FAILURE() << row.name << "\n" << run.output.substr(from);
            break;
        }
        const std::string part = run.output.substr(from, to - from);
        EXPECT_NE(part.find(row.expect), std::string::npos) << row.name << "\n" << part;
        for (const std::string& line : row.alsoExpect) {
            EXPECT_NE(part.find(line), std::string::npos) << row.name << ": " << line << "\n" << part;
        }
        if (!row.placeOf.empty()) {
            const size_t place = part.find("place of " + row.placeOf + ": ");
            EXPECT_NE(place, std::string::npos) << row.name << "\n" << part;
            const std::string line =
                place == std::string::npos ? "" : part.substr(place, part.find('\n', place) - place);
            EXPECT_EQ(line.find("nan"), std::string::npos) << row.name << ": " << line;
            EXPECT_EQ(line.find("inf"), std::string::npos) << row.name << ": " << line;
        }
        EXPECT_EQ(part.find("Event overflow"), std::string::npos) << row.name << "\n" << part;
        EXPECT_EQ(part.find("Multiple entities named"), std::string::npos) << row.name << "\n" << part;
        if (row.mostFires >= 0) {
            int fires = 0;
            for (size_t at = part.find("hostile: fired"); at != std::string::npos;
                 at = part.find("hostile: fired", at + 1)) {
                fires++;
            }
            EXPECT_GE(fires, row.fewestFires) << row.name << "\n" << part;
            EXPECT_LE(fires, row.mostFires) << row.name << "\n" << part;
        }
    }
    return run.output;
}

TEST(HostileMapTest, EachHostileCopyPrintsItsLineAndTheEngineGoesOn) {
    // A reloaded anim keeps its users: the next map start once freed anims still in use.
    const std::string output = RunRows("vx_hostile_map", Rows(),
                                       "echo row reloadanims begins .\nmap two_rooms\nwait 10\nreloadanims\n"
                                       "map two_rooms\nwait 30\necho row reloadanims ends .\n");
    const size_t reload = output.find("row reloadanims begins .");
    ASSERT_NE(reload, std::string::npos) << output;
    EXPECT_NE(output.find("row reloadanims ends .", reload), std::string::npos) << output.substr(reload);
}

TEST(HostileMapTest, HostileTriggerKeysFireNoMoreThanTheirDefaults) {
    RunRows("vx_hostile_triggers", TriggerRows(), "");
}

TEST(HostileMapTest, RenderAndSoundKeysThatAreNotFiniteTakeTheirDefaults) {
    RunRows("vx_hostile_render_keys", RenderAndSoundRows(), "");
}

TEST(HostileMapTest, HugeTimesAreHeldAtTheClocksEnd) { RunRows("vx_hostile_huge_times", HugeTimeRows(), ""); }

TEST(HostileMapTest, KeysThatEndedTheMapTakeTheirDefaultWithAWarning) {
    const std::string definitions = SizedMonsterDefinition("1e30 1e30 1e30");
    ASSERT_EQ(definitions.find("\"mins\""), std::string::npos) << definitions;
    RunRows("vx_hostile_defaulted", DefaultedKeyRows(), "", definitions);
}

// A copy of the player's definition whose maximum health no int holds, or is no number: it
// once read as 1 and 0 (the text's leading digits), and "give all" then lowered the health to 1
// or killed the player. The key takes its default with a warning naming the player, and "give
// all" keeps the health.
TEST(HostileMapTest, AnUnusableMaximumHealthTakesItsDefaultAndGiveAllKeepsTheHealth) {
    const struct {
        const char* maxHealth;
        const char* why;
    } cases[] = {{"1e30", "is out of range"}, {"inf", "is not a number"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxHealth);
        vxTempFolder folder("vx_hostile_maxhealth");
        ASSERT_TRUE(folder.Created());
        std::error_code error;
        std::filesystem::create_directories(folder / "save/base/def", error);
        ASSERT_FALSE(error) << error.message();
        std::string def = ReadText(std::filesystem::path(VX_SOURCE_DIR) / "base/def/player.def");
        const std::string shipped = "\"maxhealth\"\t\t\"100\"";
        const size_t at = def.find(shipped);
        ASSERT_NE(at, std::string::npos);
        def.replace(at, shipped.size(), std::string("\"maxhealth\"\t\t\"") + c.maxHealth + "\"");
        std::ofstream(folder / "save/base/def/player.def", std::ios::binary) << def;
        std::ofstream(folder / "save/base/hostile_health.cfg")
            << "map two_rooms\nwait 30\ngive all\nwait 2\n"
               "script sys.println(\"health after give all: \" + $player1.getHudFloat(\"player_health\"))\nquit\n";

        std::vector<std::string> args = CommonArgs(folder);
        args.insert(args.end(), {"+exec", "hostile_health.cfg"});
        const vxEngineRun run = vxRunEngine(args, Options(folder));
        EXPECT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        const std::string warning =
            std::string("entity 'player1': \"maxhealth\" \"") + c.maxHealth + "\" " + c.why + "; 100 is used";
        EXPECT_NE(run.output.find(warning), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("health after give all: 100\n"), std::string::npos) << run.output;
    }
}

// A termination signal queues a quit; a pending "wait" once held it back until the two-second
// watchdog killed the engine, with nothing written at exit.
TEST(HostileMapTest, ATerminationSignalDuringAWaitQuitsCleanly) {
    vxTempFolder folder("vx_hostile_signal");
    ASSERT_TRUE(folder.Created());
    std::vector<std::string> args = CommonArgs(folder);
    args.insert(args.end(), {"+map", "two_rooms", "+echo", "MARK_waiting", "+wait", "100000", "+quit"});
    vxEngineProcess engine(Options(folder));
    ASSERT_TRUE(engine.Start(args));
    ASSERT_TRUE(engine.WaitForOutput("MARK_waiting", 120000)) << engine.Output();
    kill(engine.Pid(), SIGTERM);
    const vxEngineRun run = engine.Wait();
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("----- Game Map Shutdown -----"), std::string::npos) << run.output;
}

// A wipe of 1e30 seconds once held the next map change for good, and a termination signal then
// ended only by the watchdog, with nothing written at exit. The wipe lasts a few seconds at most
// and the signal ends it at once.
TEST(HostileMapTest, ATerminationSignalDuringAWipeQuitsCleanly) {
    vxTempFolder folder("vx_hostile_wipe");
    ASSERT_TRUE(folder.Created());
    const std::vector<std::string> args = {"+set", "com_wipeSeconds", "1e30",
                                           "+set", "fs_basepath",     VX_SOURCE_DIR,
                                           "+set", "fs_configpath",   folder / "config",
                                           "+set", "fs_savepath",     folder / "save",
                                           "+map", "two_rooms",       "+wait",
                                           "20",   "+echo",           "MARK_changing",
                                           "+map", "two_rooms"};
    vxEngineProcess engine(Options(folder));
    ASSERT_TRUE(engine.Start(args));
    ASSERT_TRUE(engine.WaitForOutput("MARK_changing", 120000)) << engine.Output();
    kill(engine.Pid(), SIGTERM);
    const vxEngineRun run = engine.Wait();
    ASSERT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("----- Game Map Shutdown -----"), std::string::npos) << run.output;
}

}  // namespace
