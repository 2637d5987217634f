// The built executable started whole on a copy of the shipped base/ folder, once: each row of the
// table below names a subsystem, the commands that show it is linked and running, and the signs
// its output must hold. A subsystem that lands adds its row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/EngineProcess.h"
#include "tests/support/TempFolder.h"

namespace {

// Where a sign is looked for: the start-up before the first row's commands, the output of the
// row's own commands, or the shutdown after the last row.
enum smokeWhere_t { AT_START, IN_COMMANDS, AT_QUIT };

struct smokeSign_t {
    smokeWhere_t where;
    const char* text;
};

struct smokeRow_t {
    const char* subsystem;
    std::vector<std::pair<const char*, const char*>> settings;  // "+set" on the command line
    std::vector<std::vector<std::string>> commands;             // each a "+" command with its arguments
    std::vector<smokeSign_t> signs;
};

const std::vector<smokeRow_t>& SmokeRows() {
    static const std::vector<smokeRow_t> rows = {
        {"collision", {}, {{"listCvars", "cm_"}}, {{IN_COMMANDS, "cm_drawMask"}, {IN_COMMANDS, "20 cvars listed"}}},
        // The game object and its variables, with the network front's one server-information
        // variable among them: the network's variables are declared.
        {"game",
         {},
         {{"listCvars", "si_"}},
         {{IN_COMMANDS, "si_gameType"},
          {IN_COMMANDS, "si_idleServer                    \"0\""},
          {IN_COMMANDS, "14 cvars listed"},
          {AT_START, "----- Initializing Game -----"},
          {AT_QUIT, "----- Game Shutdown -----"}}},
        // Only a running sound hardware answers a bad speaker count; OpenAL's null device stands
        // in for a sound card.
        {"sound",
         {{"s_numberOfSpeakers", "4"}},
         {},
         {{AT_START, "OpenAL renderer: OpenAL Soft"},
          {AT_START, "invalid value for s_numberOfSpeakers. Use either 2 or 6"},
          {AT_QUIT, "Shutting down sound hardware"}}},
        // The demo game's shader, parsed on first use: its sample comes through the sound cache.
        // The arcade's game windows of the main menu, made at start-up, have loaded theirs (the
        // command line has no room for a row of their own).
        {"sound shaders",
         {},
         {{"touch", "sound", "demo/tone"}, {"listSoundShaders"}},
         {{IN_COMMANDS, "demo/tone"},
          {IN_COMMANDS, "100ms"},
          {IN_COMMANDS, "sound/demo/tone.wav"},
          {IN_COMMANDS, "arcade_turretshoot"},
          {IN_COMMANDS, "arcade_blaster"},
          {IN_COMMANDS, "sound/arcade/ballbounce.wav"}}},
        // The session's menus, loaded at its start without a warning, beside the one touched.
        {"GUI",
         {},
         {{"touchGui", "guis/mainmenu.gui"}, {"listGuis"}},
         {{IN_COMMANDS, "(unique) guis/mainmenu.gui"},
          {IN_COMMANDS, "guis/restart.gui"},
          {IN_COMMANDS, "guis/gameover.gui"},
          {IN_COMMANDS, "guis/msg.gui"},
          {IN_COMMANDS, "guis/takeNotes.gui"},
          {IN_COMMANDS, "guis/intro.gui"},
          {IN_COMMANDS, "7 total Guis"}}},
        // Declarations, model definitions among them.
        {"declarations",
         {},
         {{"listDecls"}, {"listModelDefs"}},
         {{IN_COMMANDS, " material\n"}, {IN_COMMANDS, "total decls is"}, {IN_COMMANDS, " model"}}},
        {"images", {}, {{"listImages"}}, {{IN_COMMANDS, "_default"}, {IN_COMMANDS, "textures/bigchars"}}},
        {"render models", {}, {{"listModels"}}, {{IN_COMMANDS, "_DEFAULT"}, {IN_COMMANDS, "loaded models"}}},
        // The map compiler on the shipped map: loaded, its entities' face trees and portals built,
        // the world sealed and flooded into its two areas, its surfaces optimised.
        {"map compiler",
         {},
         {{"dmap", "noCM", "noAAS", "two_rooms"}},
         {{IN_COMMANDS, "---- dmap ----"},
          {IN_COMMANDS, "loading maps/two_rooms"},
          {IN_COMMANDS, "   19 total world brushes"},
          {IN_COMMANDS, "   65 entities"},
          {IN_COMMANDS, "--- FaceBSP ---"},
          {IN_COMMANDS, "----- MakeTreePortals -----"},
          {IN_COMMANDS, "--- FillOutside ---"},
          {IN_COMMANDS, "    2 areas"},
          {IN_COMMANDS, "----- OptimizeAreaGroups Results -----"},
          {IN_COMMANDS, " seconds for dmap"}}},
        // The map started by the session behind its loading screen, through the game: its PVS,
        // its navigation file, its entities and the classes of map entities; the session's
        // start-up with its menu GUIs and its load-time line.
        {"game map",
         {},
         {{"map", "two_rooms"}, {"listClasses"}},
         {{AT_START, "----- Initializing Session -----"},
          {AT_START, "session initialized"},
          {IN_COMMANDS, "----- Map Initialization -----"},
          {IN_COMMANDS, "Map: two_rooms"},
          {IN_COMMANDS, "----- Game Map Init -----"},
          {IN_COMMANDS, "2 areas visible on average"},
          {IN_COMMANDS, "loading maps/two_rooms.aas48"},
          {IN_COMMANDS, "...65 entities spawned, 0 inhibited"},
          {IN_COMMANDS, "msec to load two_rooms"},
          // The model importers: the format blocks by the west room's far wall load through
          // the ASE and LightWave readers (TwoRoomsTest checks they are whole, not defaulted).
          {IN_COMMANDS, "loaded collision model models/formats/ase_block.ase"},
          {IN_COMMANDS, "loaded collision model models/formats/lwo2_block.lwo"},
          {IN_COMMANDS, "loaded collision model models/formats/lwob_block.lwo"},
          {IN_COMMANDS, "...loaded 'models/formats/dae_block.dae' in "},
          {IN_COMMANDS, "loaded collision model models/formats/dae_block.dae"},
          {IN_COMMANDS, "loaded collision model models/formats/ma_block.ma"},
          {IN_COMMANDS, "vxPlayerStart"},
          // The map entity classes, from this row's listing.
          {IN_COMMANDS, "vxStaticEntity"},
          {IN_COMMANDS, "vxSound"},
          {IN_COMMANDS, "vxBeam"},
          {IN_COMMANDS, "vxDamagable"},
          {IN_COMMANDS, "vxProjLauncher"},
          {IN_COMMANDS, "vxFuncPortal"},
          {IN_COMMANDS, "vxPortalSky"},
          // This stop's classes: projectiles and their effects, items, the camera, figures, the monster.
          {IN_COMMANDS, "vxProjectile"},
          {IN_COMMANDS, "vxDebris"},
          {IN_COMMANDS, "vxEntityFx"},
          {IN_COMMANDS, "vxItemPowerup"},
          {IN_COMMANDS, "vxSecurityCamera"},
          {IN_COMMANDS, "vxAFEntity_VehicleSimple"},
          {IN_COMMANDS, "vxCombatNode"},
          {IN_COMMANDS, "vxTestModel"},
          // The game physics' classes, registered at the game's start: moving bodies, figures
          // and forces; then the animated entities, figures and actors.
          {IN_COMMANDS, "vxPhysics_Player"},
          {IN_COMMANDS, "vxPhysics_Monster"},
          {IN_COMMANDS, "vxPhysics_RigidBody"},
          {IN_COMMANDS, "vxPhysics_Parametric"},
          {IN_COMMANDS, "vxPhysics_AF"},
          {IN_COMMANDS, "vxForce_Field"},
          {IN_COMMANDS, "vxAnimatedEntity"},
          {IN_COMMANDS, "vxAFEntity_Generic"},
          {IN_COMMANDS, "vxActor"},
          // The monsters' and bots' classes: the bot and its squad come with the game, not the map.
          {IN_COMMANDS, "vxAI_Hurler"},
          {IN_COMMANDS, "vxAI_Bot"},
          {IN_COMMANDS, "vxBotSquad"},
          {IN_COMMANDS, "vxLiquid"}}},
        // The game's debug pass, one frame with the navigation and clip statistics on: the
        // player's area and its flags, the frame's trace counts.
        {"debug pass",
         {},
         {{"set", "aas_test", "0"},
          {"set", "aas_showAreas", "1"},
          {"set", "g_showCollisionTraces", "1"},
          {"wait", "2"},
          {"set", "aas_showAreas", "0"},
          {"set", "g_showCollisionTraces", "0"}},
         {{IN_COMMANDS, "AREA_REACHABLE_WALK"}, {IN_COMMANDS, "t = "}}},
        // A test effect spawned in front of the player from the shipped effect declarations: an
        // effect entity of no definition, named after its class and number.
        {"test effect",
         {},
         {{"testFx", "fx/two_rooms/flicker"}, {"wait", "2"}, {"listEntities"}},
         {{IN_COMMANDS, "*unknown*            vxEntityFx           vxEntityFx__"}}},
        // The game's console commands: the shipped map's entities listed, its ragdoll, chain,
        // animated prop, actor and the player spawned from its shipped definition among them; the
        // player's cheats; the animation cache; a test save of the game with the player's record
        // (it prints nothing; a text it names that the language file lacks would be caught
        // below).
        {"game commands",
         {},
         {{"listEntities"}, {"god"}, {"give", "all"}, {"listAnims"}, {"testSave"}},
         {{IN_COMMANDS, "godmode ON"},
          {IN_COMMANDS, "Health, armor and ammo given."},
          {IN_COMMANDS, "ragdoll_1"},
          {IN_COMMANDS, "vxAFEntity_Generic"},
          {IN_COMMANDS, "vxChain"},
          {IN_COMMANDS, "vxAnimated"},
          {IN_COMMANDS, "demo_walker          vxActor              walker_1"},
          // The east room's ceiling fan, exploding barrel, glass pane and the trail bound to its
          // shuttle.
          {IN_COMMANDS, "func_fan             vxRotater            fan_1"},
          {IN_COMMANDS, "vxExplodingBarrel    barrel_1"},
          {IN_COMMANDS, "func_fracture        vxBrittleFracture    glass_1"},
          {IN_COMMANDS, "func_trail           vxTrailWrapper       shuttle_trail_1"},
          {IN_COMMANDS, "   0: player_vornmarine    vxPlayer             player1"},
          // The anims of the two rooms' figures, walker and monster (its own walk), the player's six loops and the six
          // converted semaphores' waves, which the model converters made from their sources when
          // the map asked for them.
          {IN_COMMANDS, "memory used in 24 anims"},
          {IN_COMMANDS, "models/converted/iqm/wave.md5anim"},
          {IN_COMMANDS, "models/converted/glb/wave.md5anim"},
          {IN_COMMANDS, "func_animated        vxAnimated           semaphore_iqm"},
          {IN_COMMANDS, "func_animated        vxAnimated           semaphore_gltf"},
          {IN_COMMANDS, "models/md5/player/walk.md5anim"},
          {IN_COMMANDS, "joint names"},
          // The map's targets and trigger kinds, spawned from their definitions: the entry
          // trigger's tip, light fades and tint, the doorway's counter, the hurt strip and the
          // timer of the east room's flicker.
          {IN_COMMANDS, "target_tip           vxTarget_Tip         east_entry_tip_1"},
          {IN_COMMANDS, "target_lightfadeout  vxTarget_LightFadeOut west_light_dim_1"},
          {IN_COMMANDS, "target_lightfadein   vxTarget_LightFadeIn west_light_back_1"},
          {IN_COMMANDS, "target_setshaderparm vxTarget_SetShaderParm crate_tint_1"},
          {IN_COMMANDS, "trigger_count        vxTrigger_Count      doorway_count_1"},
          {IN_COMMANDS, "trigger_hurt         vxTrigger_Hurt       south_wall_hurt_1"},
          {IN_COMMANDS, "trigger_timer        vxTrigger_Timer      flicker_timer_1"},
          {IN_COMMANDS, "func_fx              vxEntityFx           flicker_fx_1"}}},
        // The RoQ encoder answers its own usage line, not the stand-in's.
        {"RoQ encoder", {}, {{"roq"}}, {{IN_COMMANDS, "Usage: roq <paramfile>"}}},
        // The render-bump tools: the crate's material asks for no map, and its flat maps are
        // baked small.
        {"render-bump tools",
         {},
         {{"renderbump", "models/two_rooms/crate.obj"},
          {"renderbumpFlat", "-size", "8", "8", "models/two_rooms/crate.obj"}},
         {{IN_COMMANDS, "(no action)\n"},
          {IN_COMMANDS, "---------- RenderBump Completed ----------"},
          {IN_COMMANDS, "Final image size: 8, 8"},
          {IN_COMMANDS, "writing models/two_rooms/crate_local.tga (8,8)"}}},
        // The network client: "connect" ends the running map (the game map row's) and resolves
        // the address, the next frame challenges it; nobody answers on port 1, and "disconnect"
        // ends the attempt. After the rows that need the map, as it ends it.
        {"network client",
         {},
         {{"connect", "127.0.0.1:1"}, {"wait", "3"}, {"disconnect"}},
         {{IN_COMMANDS, "----- Game Map Shutdown -----"},
          {IN_COMMANDS, "\"127.0.0.1:1\" resolved to localhost:1"},
          {IN_COMMANDS, "sending challenge to localhost:1"}}},
        // The server scan and its browser: with no server joined or running, "serverInfo" finds
        // none; the browser's five filters are variables.
        {"server browser",
         {},
         {{"serverInfo"}, {"listCvars", "gui_filter_"}},
         {{IN_COMMANDS, "no server found"}, {IN_COMMANDS, "gui_filter_gameType"}, {IN_COMMANDS, "5 cvars listed"}}},
        // The AAS compiler after dmap: the shipped map's brushes loaded, merged and clipped by the
        // ".proc" just written, its brush BSP portalized, flooded and subdivided (the east room's
        // box has four ledges), the navigation file stored;
        // alone, "runAAS" prints its usage. Last: its navigation file in the save folder takes the
        // place of the shipped one for any map started after it.
        {"AAS compiler",
         {},
         {{"dmap", "noCM", "two_rooms"}, {"runAAS"}},
         {{IN_COMMANDS, "[Brush Load]\n    19 brushes"},
          {IN_COMMANDS, "[Brush Merge]\n    19 original brushes"},
          {IN_COMMANDS, " brush sides clipped"},
          {IN_COMMANDS, "[Brush BSP]"},
          {IN_COMMANDS, "[Portalize BSP]"},
          {IN_COMMANDS, " inside leaf nodes"},
          {IN_COMMANDS, "[Gravitational Subdivision]"},
          {IN_COMMANDS, "[Merge Portals]"},
          {IN_COMMANDS, "[Melt Portals]"},
          {IN_COMMANDS, "[Ledge Subdivision]"},
          {IN_COMMANDS, "     4 ledges"},
          {IN_COMMANDS, "[Merge Leaf Nodes]"},
          {IN_COMMANDS, "[Store AAS]"},
          {IN_COMMANDS, "[Reachability]"},
          // The doorway's portal between the rooms' clusters, dummies counted.
          {IN_COMMANDS, "     2 portals\n     3 clusters"},
          {IN_COMMANDS, "writing maps/two_rooms.aas48"},
          {IN_COMMANDS, " seconds to create AAS"},
          {IN_COMMANDS, "runAAS [options] <mapfile>"}}},
    };
    return rows;
}

std::string Marker(const char* subsystem) { return std::string("smoke row: ") + subsystem; }

// The text between the row's marker and the next one (or the end).
std::string SectionOf(const std::string& output, size_t row) {
    const std::vector<smokeRow_t>& rows = SmokeRows();
    const std::string marker = Marker(rows[row].subsystem);
    const size_t begin = output.find(marker);
    if (begin == std::string::npos) {
        return std::string();
    }
    const std::string next = row + 1 < rows.size() ? Marker(rows[row + 1].subsystem) : "smoke done";
    const size_t end = output.find(next, begin);
    return output.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

class SmokeTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.Created());
        std::error_code error;
        std::filesystem::copy(std::string(VX_SOURCE_DIR) + "/base", folder / "base",
                              std::filesystem::copy_options::recursive, error);
        ASSERT_FALSE(error) << error.message();
    }

    vxEngineRun RunAllRows() {
        std::vector<std::string> args = {"+set", "fs_configpath", folder / "config",
                                         "+set", "fs_savepath",   folder / "save"};
        for (const smokeRow_t& row : SmokeRows()) {
            for (const auto& setting : row.settings) {
                args.insert(args.end(), {"+set", setting.first, setting.second});
            }
        }
        // The rows' commands run from one script: the command line holds at most 32 "+" lines.
        std::ofstream script(folder / "base/smoke.cfg");
        for (const smokeRow_t& row : SmokeRows()) {
            script << "echo \"" << Marker(row.subsystem) << "\"\n";
            for (const std::vector<std::string>& command : row.commands) {
                for (const std::string& word : command) {
                    script << "\"" << word << "\" ";
                }
                script << "\n";
            }
        }
        script << "echo \"smoke done\"\nquit\n";
        script.close();
        args.insert(args.end(), {"+exec", "smoke.cfg"});
        vxEngineOptions options = vxHeadlessEngineOptions(folder.Path());
        return vxRunEngine(args, options);
    }

    vxTempFolder folder{"vx_smoke"};
};

TEST_F(SmokeTest, EverySubsystemIsLinkedStartedAndAnswers) {
    const vxEngineRun run = RunAllRows();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const size_t firstRow = run.output.find(Marker(SmokeRows()[0].subsystem));
    const size_t done = run.output.find("smoke done");
    ASSERT_NE(firstRow, std::string::npos) << run.output;
    ASSERT_NE(done, std::string::npos) << run.output;
    const std::string start = run.output.substr(0, firstRow);
    const std::string quit = run.output.substr(done);
    for (size_t i = 0; i < SmokeRows().size(); i++) {
        const smokeRow_t& row = SmokeRows()[i];
        const std::string section = SectionOf(run.output, i);
        for (const smokeSign_t& sign : row.signs) {
            const std::string& where = sign.where == AT_START ? start : sign.where == AT_QUIT ? quit : section;
            EXPECT_NE(where.find(sign.text), std::string::npos) << row.subsystem << ": no \"" << sign.text << "\" in\n"
                                                                << where;
        }
    }
    // What the shipped game folder starts with is all known to the engine, and no error ends its
    // map (the engine would go on without it).
    EXPECT_EQ(run.output.find("ERROR:"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Unknown command"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Unknown string id"), std::string::npos) << run.output;
}

}  // namespace
