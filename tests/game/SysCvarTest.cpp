// The game's console variables: defaults, flags, ranges, value lists, completions, the
// read-only identity variables, and declarations made after registration.
#include <gtest/gtest.h>

#include <cstdarg>
#include <regex>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "game/SysCvar.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// Completion callbacks are plain function pointers with no room for a context argument, so what
// they offer has to land in a namespace-level vector. Complete empties it before each run;
// otherwise offers from one variable would show up in the results of the next.
std::vector<std::string> offered;
void Collect(const char* s) { offered.push_back(s); }

// Splits the line into arguments, runs the variable's own completion function on them and returns
// what it offered. The function pointer is called without a check, so the variable must have a
// completion; g_skill, whose pointer is null, can't be passed here. Returning by value gives the
// caller a copy that the next call's clear doesn't touch.
std::vector<std::string> Complete(const vxCVar& cvar, const char* line) {
    vxCmdArgs args;
    args.TokenizeString(line, false);
    offered.clear();
    cvar.GetValueCompletion()(args, Collect);
    return offered;
}

// One assignment and its outcome: the text that is set, the text expected back, and the integer
// expected back. For a variable with a value list the integer is the position in that list,
// counted from 0.
struct setCase_t {
    const char* name;
    const char* value;
    const char* stored;
    int integer;
};

// List values match without regard to case and come back in the list's spelling: "team dm" is
// stored as "Team DM", the fourth game type, so its integer is 3. A word outside the list, such as
// "capture", falls back to the first entry, singleplayer, with integer 0. Numbers are pulled to
// the nearest limit, so 9 players become 4 and 0 become 1. The ui_ready and ui_spectate rows show
// free text being kept as typed, with integer 0.
TEST(SysCvarTest, SetValuesAreHeldToRangeAndList) {
    // The green skin expects 3 although it stands second in mod_validSkins, so don't work out a
    // ui_skin integer from the order of that string.
    const setCase_t cases[] = {
        {"si_gameType", "team dm", "Team DM", 3},
        {"si_gameType", "capture", "singleplayer", 0},
        {"si_gameType", "LAST MAN", "Last Man", 4},
        {"ui_team", "blue", "Blue", 1},
        {"ui_skin", "skins/characters/player/MARINE_MP_GREEN", "skins/characters/player/marine_mp_green", 3},
        {"si_maxPlayers", "9", "4", 4},
        {"si_maxPlayers", "0", "1", 1},
        {"si_fragLimit", "0", "1", 1},
        {"g_countDown", "2", "4", 4},
        {"g_gameReviewPause", "5000", "3600", 3600},
        {"si_timeLimit", "0", "0", 0},
        {"r_aspectRatio", "-7", "-1", -1},
        {"g_showPVS", "3", "2", 2},
        {"ui_ready", "Whenever", "Whenever", 0},
        {"ui_spectate", "anything at all", "anything at all", 0},
        {"g_skill", "3", "3", 3},
    };
    for (const setCase_t& c : cases) {
        // Copied into a std::string so that the restore at the end of the pass doesn't depend on a
        // pointer obtained before the variable was changed.
        const std::string old = cvarSystem->GetCVarString(c.name);
        cvarSystem->SetCVarString(c.name, c.value);
        // EXPECT rather than ASSERT matters here: a mismatch is reported but the loop goes on to
        // put the old value back. Leaving the test early would leak the changed value into later
        // tests, for example the one that checks the default of ui_skin.
        EXPECT_STREQ(cvarSystem->GetCVarString(c.name), c.stored) << c.name << " " << c.value;
        EXPECT_EQ(cvarSystem->GetCVarInteger(c.name), c.integer) << c.name << " " << c.value;
        cvarSystem->SetCVarString(c.name, old.c_str());
    }
}

// Reads the variables through the game's own objects instead of looking them up by name. The
// default values hold only while every test that runs earlier puts back what it sets.
TEST(SysCvarTest, DefaultsFlagsAndHelpTexts) {
    EXPECT_STREQ(si_map.GetString(), "game/mp/vr3dm1");
    EXPECT_STREQ(ui_skin.GetString(), "skins/characters/player/marine_mp");
    // The help text gives the unit as milliseconds, so this is 35 seconds of air.
    EXPECT_EQ(pm_air.GetInteger(), 35000);
    EXPECT_FLOAT_EQ(g_armorProtection.GetFloat(), 0.3f);
    EXPECT_EQ(ai_debugScript.GetInteger(), -1);
    EXPECT_TRUE(g_mouselook.GetBool());
    // Adjacent literals are joined by the compiler, so this is one string of five skins with a
    // semicolon between them and none after the last. The break inside the red, blue or green
    // paths would be harmless too, as long as no blank slips in.
    EXPECT_STREQ(mod_validSkins.GetString(),
                 "skins/characters/player/marine_mp;skins/characters/player/marine_mp_green;skins/characters/player/"
                 "marine_mp_blue;skins/characters/player/marine_mp_red;skins/characters/player/marine_mp_yellow");
    EXPECT_STREQ(g_cinematicMaxSkipTime.GetDescription(),
                 "# of seconds to allow game to run when skipping cinematic.  prevents lock-up when cinematic doesn't "
                 "end.");
    EXPECT_STREQ(r_HDR_postProcess.GetDescription(),
                 " Activates HDR bloom . \n 1: HDR Bloom with automatic eye exposure ");
    EXPECT_EQ(si_timeLimit.GetMinValue(), 0.0f);
    EXPECT_EQ(si_timeLimit.GetMaxValue(), 60.0f);
    EXPECT_GT(g_gravity.GetMinValue(), g_gravity.GetMaxValue());  // no range

    // Masking two bits and expecting one checks both directions at once: the renderer bit must be
    // set and the game bit must be clear.
    EXPECT_EQ(r_aspectRatio.GetFlags() & (CVF_GAME | CVF_RENDERER), CVF_RENDERER);
    EXPECT_EQ(g_version.GetFlags() & CVF_STATIC, CVF_STATIC);
    // Comparing with the whole mask requires all three bits; a test for non-zero would pass with
    // just one of them.
    EXPECT_EQ(si_gameType.GetFlags() & (CVF_SERVERINFO | CVF_ARCHIVE | CVF_GAME),
              CVF_SERVERINFO | CVF_ARCHIVE | CVF_GAME);
    // The cheat bit is in the mask but not in the expected value, so it has to be clear while the
    // other two are set.
    EXPECT_EQ(pm_walkspeed.GetFlags() & (CVF_NETWORKSYNC | CVF_FLOAT | CVF_CHEAT), CVF_NETWORKSYNC | CVF_FLOAT);
    // Registration makes every unprotected variable a cheat and takes the bit from protected ones.
    EXPECT_NE(g_showTargets.GetFlags() & CVF_CHEAT, 0);
    EXPECT_EQ(ui_chat.GetFlags() & CVF_CHEAT, 0);
    EXPECT_EQ(g_fov.GetFlags() & CVF_CHEAT, 0);
    // The server password must never reach the configuration file.
    EXPECT_EQ(g_password.GetFlags() & CVF_ARCHIVE, 0);
    // The counterpart of the password check: the map cycle does have to carry the archive bit.
    EXPECT_EQ(g_mapCycle.GetFlags() & CVF_ARCHIVE, CVF_ARCHIVE);
}

// Every help text that gives values, units or codes, exactly as a player reads it in the console.
TEST(SysCvarTest, HelpTextsThatGiveValuesAreExact) {
    // The comparison is byte for byte, so leading blanks, double spaces, line breaks and spelling
    // all count. Changing a help text in the game means changing its row here to match.
    const struct {
        const char* name;
        const char* help;
    } cases[] = {
        {"af_useFixedDensityBuoyancy",
         "if set, use liquidDensity as a fixed density for each body when calculating buoyancy.  If clear, bodies are "
         "floated uniformly by a scalar liquidDensity as defined in the decls."},
        {"ai_debugScript", "displays script calls for the specified monster entity number"},
        {"ai_showObstacleAvoidance",
         "draws obstacle avoidance information for monsters.  if 2, draws obstacles for player, as well"},
        {"g_armorProtection", "armor takes this percentage of damage"},
        {"g_armorProtectionMP", "armor takes this percentage of damage in mp"},
        {"g_cinematic", "skips updating entities that aren't marked 'cinematic' '1' during cinematics"},
        {"g_cinematicMaxSkipTime",
         "# of seconds to allow game to run when skipping cinematic.  prevents lock-up when cinematic doesn't end."},
        {"g_countDown", "pregame countdown in seconds"},
        {"g_damageScale", "scale final damage on player by this factor"},
        {"g_debugAnim",
         "displays information on which animations are playing on the specified entity number.  set to -1 to disable."},
        {"g_debugBounds", "checks for models with bounds > 2048"},
        {"g_disasm", "disassemble script into base/script/disasm.txt on the local drive when script is compiled"},
        {"g_dragEntity",
         "allows dragging physics objects around by placing the crosshair over them and holding the fire button"},
        {"g_editEntityMode",
         "0 = off\n1 = lights\n2 = sounds\n3 = articulated figures\n4 = particle systems\n5 = monsters\n6 = entity "
         "names\n7 = entity models"},
        {"g_flushSave", "1 = don't buffer file writing for save games."},
        {"g_gameReviewPause", "scores review time in seconds (at end game)"},
        {"g_healthTakeAmt", "how much health to take in nightmare mode"},
        {"g_healthTakeLimit", "how low can health get taken in nightmare mode"},
        {"g_healthTakeTime", "how often to take health in nightmare mode"},
        {"g_mapCycle", "map cycling script for multiplayer games - see mapcycle.scriptcfg"},
        {"g_mouselook", "Use the mouse to aim"},
        {"g_mpWeaponAngleScale", "Control the weapon sway in MP"},
        {"g_showActiveEntities",
         "draws boxes around thinking entities.  dormant entities (outside of pvs) are drawn yellow.  non-dormant are "
         "green."},
        {"g_showEnemies", "draws boxes around monsters that have targeted the the player"},
        {"g_showTargets", "draws entities and their targets.  hidden entities are drawn grey."},
        {"g_showTriggers",
         "draws trigger entities (orange) and their targets (green).  disabled triggers are drawn grey."},
        {"g_testModelAnimate",
         "test model animation,\n0 = cycle anim with origin reset\n1 = cycle anim with fixed origin\n2 = cycle anim "
         "with continuous origin\n3 = frame by frame with continuous origin\n4 = play anim once"},
        {"g_testModelBlend", "number of frames to blend"},
        {"g_testPostProcess", "name of material to draw over screen"},
        {"g_timeEntities",
         "when non-zero, shows entities whose think functions exceeded the # of milliseconds specified"},
        {"g_useDynamicProtection", "scale damage and armor dynamically to keep the player alive more often"},
        {"g_voteFlags",
         "vote flags. bit mask of votes not allowed on this server\nbit 0 (+1)   restart now\nbit 1 (+2)   time "
         "limit\nbit 2 (+4)   frag limit\nbit 3 (+8)   game type\nbit 4 (+16)  kick player\nbit 5 (+32)  change "
         "map\nbit 6 (+64)  spectators\nbit 7 (+128) next map"},
        {"net_clientPredictGUI", "test guis in networking without prediction"},
        {"net_serverDlTable", "pak names for which download is provided, separated by ;"},
        {"net_serverDownload",
         "enable server download redirects. 0: off 1: redirect to si_serverURL 2: use builtin download. see "
         "net_serverDl cvars for configuration"},
        {"pm_air", "how long in milliseconds the player can go without air before he starts taking damage"},
        {"pm_character", "Change Player character. 1 = Kestrel. 0 = Vorn Marine"},
        {"pm_crouchrate", "time it takes for player's view to change from standing to crouching"},
        {"pm_minviewpitch", "amount player's view can look up (negative values are up)"},
        {"pm_modelView", "draws camera from POV of player model (1 = always, 2 = when dead)"},
        {"pm_stamina", "length of time player can run"},
        {"pm_staminarate",
         "rate that player regains stamina. divide pm_stamina by this value to determine how long it takes to fully "
         "recharge."},
        {"pm_staminathreshold", "when stamina drops below this value, player gradually slows to a walk"},
        {"pm_thirdPersonAngle",
         "direction of camera from player in 3rd person in degrees (0 = behind player, 180 = in front)"},
        {"r_HDR_HaloIntensity", " Adjusts the Halo intensity. Set to 0.0 disables halo pass. "},
        {"r_HDR_bloomIntensity", " Adjusts the Bloom intensity. 0.0 disables both bloom as well as halo passes"},
        {"r_HDR_colorCurveBias",
         " Applies Exponential Color Curve to final pass (range 0 to 1), 1 = color curve fully applied , 0= No color "
         "curve"},
        {"r_HDR_debugTextureIndex",
         " Show intermediate textures used for HDR postprocess \n 1: scene Image(64x Scaled down) \n 2: Average "
         "Luminance Initial pass texture\n 3: Average luminance "},
        {"r_HDR_enableDebugMode",
         " Shows all the textures generated for HDR postprocess. \n 1: Shows all textures \n 2: Decodes and shows all "
         "textures"},
        {"r_HDR_eyeAdjustmentBias",
         " Automatic eye exposure factor (range 0 to 1) \n e.g. 0.0 - No automatic eye exposure, \n 0.5 - 50% "
         "automatic eye exposure, \n 1.0 Full automatic eye exposure. "},
        {"r_HDR_eyeAdjustmentBloomBias",
         " Bloom can have a separate eye adjustment bias. See cvar descritption for r_HDR_eyeAdjustmentBias. "},
        {"r_HDR_lumUpdateRate", " Updates luminance data after every these many number of frames. "},
        {"r_HDR_maxColorIntensity",
         " Adjusting this value will cause color burnout in a controllable fashion (range 0.0 - 256.0) \nHigher values "
         "reduces the contrast, lower values increases the contrast."},
        {"r_HDR_postProcess", " Activates HDR bloom . \n 1: HDR Bloom with automatic eye exposure "},
        {"r_aspectRatio", "aspect ratio of view:\n0 = 4:3\n1 = 16:9\n2 = 16:10\n-1 = auto (guess from resolution)"},
        {"si_timeLimit", "time limit in minutes"},
    };
    for (const auto& c : cases) {
        // Looked up by name, so a row needs only the registered name and not a declared object.
        vxCVar* cvar = cvarSystem->Find(c.name);
        // The next line dereferences the pointer, so a missing name has to end the test here. Rows
        // after it then go unchecked until that name is found.
        ASSERT_NE(cvar, nullptr) << c.name;
        EXPECT_STREQ(cvar->GetDescription(), c.help) << c.name;
    }
}

TEST(SysCvarTest, VersionTextAndIdentityAreReadOnly) {
    const std::string version = g_version.GetString();
    // The build's date is the game's own: this file may have been built on another day.
    const std::string date = gamedate.GetString();
    // The pattern must cover the whole text: a three-letter month, a two-character day and a
    // four-digit year. A day below ten is padded with a blank instead of a zero, which is why the
    // first character of the day may be a blank.
    EXPECT_TRUE(std::regex_match(date, std::regex("[A-Z][a-z]{2} [ 123][0-9] [0-9]{4}"))) << date;
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the version begins with this text. Whatever follows the last blank is left open here and is
    // covered by the comparison with gameVersionString.
    EXPECT_EQ(version.rfind("Quolm3 1.5.6 MesaGL AmigaOS4.1305-release amigaos4-ppc " + date + " ", 0), 0u) << version;
    EXPECT_EQ(version, gameVersionString);
    // Typed at the console, as a player would.
    for (const char* name : {"g_version", "gamedate", "gamename"}) {
        const std::string old = cvarSystem->GetCVarString(name);
        vxCmdArgs args;
        // Builds a line such as "g_version changed", a name followed by a new value. The temporary
        // string lives until the end of the full expression, which covers the call that reads it.
        args.TokenizeString((std::string(name) + " changed").c_str(), false);
        // True is expected even though the value stays as it was, so the return value can't be
        // used to tell whether an assignment took effect. The comparison below does that.
        EXPECT_TRUE(cvarSystem->Command(args));
        EXPECT_EQ(cvarSystem->GetCVarString(name), old) << name;
    }
    EXPECT_STREQ(gamename.GetString(), "baseVORN-1");
}

TEST(SysCvarTest, CompletionsOfferWordBlankAndValue) {
    EXPECT_EQ(Complete(g_dragEntity, "g_dragEntity"), (std::vector<std::string>{"g_dragEntity 0", "g_dragEntity 1"}));
    // With an empty line the first word is empty, so the offers start with the blank.
    EXPECT_EQ(Complete(ik_enable, ""), (std::vector<std::string>{" 0", " 1"}));
    // The 3 already typed doesn't narrow the offers; all eight modes from 0 to 7 come back.
    const std::vector<std::string> modes = Complete(g_editEntityMode, "g_editEntityMode 3");
    // The loop below indexes eight elements, so a wrong size has to stop the test before it reads
    // past the end.
    ASSERT_EQ(modes.size(), 8u);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(modes[i], "g_editEntityMode " + std::to_string(i));
    }
    EXPECT_EQ(Complete(ai_showObstacleAvoidance, "x").size(), 3u);
    // Checking the last offer pins the upper end of the range: 2 here and 4 on the next line.
    EXPECT_EQ(Complete(pm_modelView, "x").back(), "x 2");
    EXPECT_EQ(Complete(g_testModelAnimate, "x").back(), "x 4");
    // The order matters as well as the words, since the position in this list is the integer a
    // game type reads back as.
    EXPECT_EQ(Complete(si_gameType, "si_gameType"),
              (std::vector<std::string>{"si_gameType singleplayer", "si_gameType deathmatch", "si_gameType Tourney",
                                        "si_gameType Team DM", "si_gameType Last Man"}));
    EXPECT_EQ(Complete(ui_team, "t"), (std::vector<std::string>{"t Red", "t Blue"}));
    // These two words are only suggestions: the set test stores "Whenever" in the same variable
    // unchanged.
    EXPECT_EQ(Complete(ui_ready, "r"), (std::vector<std::string>{"r Not Ready", "r Ready"}));
    EXPECT_EQ(Complete(ui_spectate, "s"), (std::vector<std::string>{"s Play", "s Spectate"}));
    EXPECT_EQ(Complete(ui_skin, "k").size(), 5u);
    EXPECT_EQ(g_skill.GetValueCompletion(), nullptr);
}

// Records what a folder completion was asked for: the line, the folder, the strip flag and
// the extensions.
class vxFolderCompletionRecorder : public vxCmdSystemDouble {
public:
    // One line per call, in call order, so comparing the whole vector also checks how many calls
    // were made.
    std::vector<std::string> asked;
    // The callback is left unnamed and is never called, so a completion that ends up here offers
    // nothing and only the recorded request can be checked.
    void ArgCompletion_FolderExtension(const vxCmdArgs& args, void (*)(const char*), const char* folder,
                                       int stripFolder, ...) override {
        std::string text = std::string(args.Argv(0)) + " " + folder + " " + std::to_string(stripFolder);
        va_list list;
        va_start(list, stripFolder);
        // The extensions carry no count; a null pointer marks the end, and the caller must supply
        // it.
        for (const char* ext = va_arg(list, const char*); ext; ext = va_arg(list, const char*)) {
            text += std::string(" ") + ext;
        }
        va_end(list);
        asked.push_back(text);
    }
};

TEST(SysCvarTest, MapNamesCompleteFromTheMapsFolder) {
    // Declared before the guard that installs it, so it is destroyed after the guard: locals go in
    // reverse order.
    vxFolderCompletionRecorder recorder;
    vxScopedGlobal<vxCmdSystem> installed(cmdSystem, &recorder);
    Complete(si_map, "si_map game/");
    // Only the first word of the line is recorded, so the typed "game/" doesn't appear. The 1 is
    // the strip flag.
    EXPECT_EQ(recorder.asked, (std::vector<std::string>{"si_map maps/ 1 .map"}));
}

// A second sink of the same kind, for variable names; the test below clears it before use.
std::vector<std::string> names;
void CollectName(const char* s) { names.push_back(s); }

TEST(SysCvarTest, DeveloperExistsOnceAndLateDeclarationsRegisterAtOnce) {
    names.clear();
    cvarSystem->CommandCompletion(CollectName);
    int developers = 0;
    for (const std::string& name : names) {
        // The comparison yields 1 for a match and 0 otherwise, so the sum counts matches. Case is
        // ignored, so a second entry spelled "Developer" would count too.
        developers += vxStr::CompareNoCase(name.c_str(), "developer") == 0;
    }
    EXPECT_EQ(developers, 1);
    // Written through the game's object and read back by name, which shows that both reach the
    // same variable.
    developer.SetBool(true);
    EXPECT_TRUE(cvarSystem->GetCVarBool("developer"));
    developer.SetBool(false);

    EXPECT_EQ(cvarSystem->Find("g_lateDeclaredForTest"), nullptr);
    // A static local is constructed when control first reaches it, so the lookup above runs before
    // the variable exists. Static storage also keeps the object alive for lookups made after the
    // test returns.
    static vxCVar late("g_lateDeclaredForTest", "7", CVF_GAME | CVF_INTEGER, "");
    ASSERT_NE(cvarSystem->Find("g_lateDeclaredForTest"), nullptr);
    EXPECT_EQ(late.GetInteger(), 7);
}

}  // namespace
