// The game's console variables and their value lists and completions.
#include "game/SysCvar.h"

#include <cstdio>

#include "core/lib/CmdArgs.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"

// Defines the console variables that tune the game, each a global vxCVar built during static
// initialisation from a name, a default given as text, flags and a help text. Many also take a
// range, a list of allowed values or a completion function, and the last two draw on the string
// tables and small helpers at the top. Those helpers build one candidate line at a time and pass
// it to the console's callback. Order matters in one place: the version text must be formatted
// before g_version is constructed from it. Other code, such as vxGameLocal's spawning, reads the
// variables at run time.
const char* gameTypeList[] = {"singleplayer", "deathmatch", "Tourney", "Team DM", "Last Man", nullptr};
// The first entry is also the default of ui_skin. The same five paths appear in the default of
// mod_validSkins, there joined by semicolons and in another order, so a skin added or renamed in
// one place has to be carried to the other. The closing nullptr is what stops CompleteList; an
// entry placed after it would not be offered.
const char* skinList[] = {"skins/characters/player/marine_mp",        "skins/characters/player/marine_mp_red",
                          "skins/characters/player/marine_mp_blue",   "skins/characters/player/marine_mp_green",
                          "skins/characters/player/marine_mp_yellow", nullptr};
// ui_team takes this table twice, as its list of values and through its completion function, so
// both follow from one edit here. The spelling, capitals included, is what completion offers and
// what the default "Red" repeats.
const char* teamList[] = {"Red", "Blue", nullptr};
// Unlike the team table, this one reaches ui_ready through the completion function only: the
// variable is declared without a value list. Its default repeats the first entry, so a changed
// wording has to be changed there too.
const char* readyList[] = {"Not Ready", "Ready", nullptr};
// Serves ui_spectate in the same way, for completion only, with the first entry as the default.
const char* spectateList[] = {"Play", "Spectate", nullptr};

namespace {

// Printed straight after the engine version and a dot, and followed by the release suffix without
// a space, so it shows up as ".1305-release" in g_version.
const int GAME_BUILD_NUMBER = 1305;

// Formatted before the first declaration below reads it (same file, so in order).
struct gameVersion_t {
    // The text lives inside a static object, so pointers to it stay valid until the program ends.
    // Both gameVersionString and the default of g_version point here, which a buffer local to the
    // constructor would not allow.
    char string[256];
    gameVersion_t() {
        // Gives the engine version followed by ".1305-release amigaos4-ppc ", the date and the
        // time. That tail takes 47 characters (27 fixed, 11 for the date, 1 space, 8 for the
        // time), which leaves 208 of the 255 usable ones for the engine version; snprintf cuts off
        // the rest and still ends the string. Date and time are those of compiling this file, so
        // they stand still when only other files are rebuilt.
        snprintf(string, sizeof(string), "%s.%d%s %s-%s %s %s", ENGINE_VERSION, GAME_BUILD_NUMBER, "-release",
                 "amigaos4", "ppc", __DATE__, __TIME__);
    }
};
// Objects of one file are constructed in the order they are defined, so this has to stay above
// g_version. Moved below it, the variable would be built from a buffer that static storage had
// merely zeroed, and its default would be an empty string.
gameVersion_t gameVersion;

// Kept here rather than taken from the engine core, so the game's variables build over the core
// library alone.
void CompleteIntegers(const vxCmdArgs& args, void (*callback)(const char* s), int first, int last) {
    // One buffer serves every candidate: the next turn overwrites it and it is gone on return. A
    // callback that wants to keep a line must copy it before it returns.
    char text[256];
    // Both ends are included, so 0 and 2 give three candidates. A first value above the last gives
    // none.
    for (int i = first; i <= last; i++) {
        // Argument 0 is the name being completed, so one helper serves any variable: for
        // pm_modelView with 0 and 2 the callback gets "pm_modelView 0", "pm_modelView 1" and
        // "pm_modelView 2". What has been typed after the name is not looked at here; every value
        // is handed over.
        snprintf(text, sizeof(text), "%s %d", args.Argv(0), i);
        callback(text);
    }
}

// Walks a table up to its nullptr, so no count has to be kept in step with the entries. A table
// without that end would be read past its last element, and one holding nothing but the nullptr
// offers nothing.
void CompleteList(const vxCmdArgs& args, void (*callback)(const char* s), const char** list) {
    // Refilled for each entry, as in CompleteIntegers, so the callback may use the text only
    // during the call. The longest skin line, "ui_skin " with the yellow skin's path, needs 48
    // characters, well within the buffer.
    char text[256];
    for (int i = 0; list[i]; i++) {
        // For ui_team this gives "ui_team Red" and then "ui_team Blue": candidates come in table
        // order, and each is a whole command line, not the value alone.
        snprintf(text, sizeof(text), "%s %s", args.Argv(0), list[i]);
        callback(text);
    }
}

// This and the functions after it exist because a completion function gets only the arguments and
// the callback. The table or the bounds cannot be passed in, so each variable that needs its own
// gets a small function that supplies them.
void ArgCompletion_GameType(const vxCmdArgs& args, void (*callback)(const char* s)) {
    CompleteList(args, callback, gameTypeList);
}
void ArgCompletion_Skin(const vxCmdArgs& args, void (*callback)(const char* s)) {
    CompleteList(args, callback, skinList);
}
void ArgCompletion_Team(const vxCmdArgs& args, void (*callback)(const char* s)) {
    CompleteList(args, callback, teamList);
}
void ArgCompletion_Ready(const vxCmdArgs& args, void (*callback)(const char* s)) {
    CompleteList(args, callback, readyList);
}
void ArgCompletion_Spectate(const vxCmdArgs& args, void (*callback)(const char* s)) {
    CompleteList(args, callback, spectateList);
}
// Map names are looked up on disk, not in a table, so the work goes to the command system with the
// folder and the extension to search for. cmdSystem is read when a completion is asked for, not
// while the variables are constructed, so it need not be set during static initialisation.
void ArgCompletion_MapName(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "maps/", true, ".map", nullptr);
}
// The bounds repeat the range given where ai_showObstacleAvoidance is declared. Nothing ties the
// two together, so a new mode means changing both and the help text.
void ArgCompletion_ai_showObstacleAvoidance(const vxCmdArgs& args, void (*callback)(const char* s)) {
    CompleteIntegers(args, callback, 0, 2);
}
// Offers eight values, one for each mode listed in the help text of g_editEntityMode, and matches
// the range of 0 to 7 declared there.
void ArgCompletion_g_editEntityMode(const vxCmdArgs& args, void (*callback)(const char* s)) {
    CompleteIntegers(args, callback, 0, 7);
}
// Matches the range of pm_modelView: off, always, or only when dead.
void ArgCompletion_pm_modelView(const vxCmdArgs& args, void (*callback)(const char* s)) {
    CompleteIntegers(args, callback, 0, 2);
}
void ArgCompletion_g_testModelAnimate(const vxCmdArgs& args, void (*callback)(const char* s)) {
    CompleteIntegers(args, callback, 0, 4);
}

}  // namespace

// Gives other files the version text without going through a console variable. Static initialisers
// in another file have no fixed order against this one and may run before the text is formatted;
// code that runs after startup sees the whole string.
const char* gameVersionString = gameVersion.string;

// Read-only, since the text describes the build. The default comes from the buffer filled above,
// not from a literal, which is why the order of these definitions matters.
vxCVar g_version("g_version", gameVersion.string, CVF_GAME | CVF_READONLY, "game version");
vxCVar gamename("gamename", "baseVORN-1", CVF_GAME | CVF_SERVERINFO | CVF_READONLY, "");
// The same date that stands inside g_version, as both are expanded while compiling this one file.
vxCVar gamedate("gamedate", __DATE__, CVF_GAME | CVF_READONLY, "");
// The si_ variables describe the server and carry CVF_SERVERINFO. Those with CVF_ARCHIVE are also
// kept in the configuration file, which holds for each of them except si_pure.
vxCVar si_name("si_name", "quolm server", CVF_GAME | CVF_SERVERINFO | CVF_ARCHIVE, "name of the server");
// Passes the table as the list of values and a completion function built on the same table, so the
// two cannot drift apart. The help text spells the names out once more and has to be edited by
// hand when a game type is added.
vxCVar si_gameType("si_gameType", "singleplayer", CVF_GAME | CVF_SERVERINFO | CVF_ARCHIVE,
                   "game type - singleplayer, deathmatch, Tourney, Team DM or Last Man", gameTypeList,
                   ArgCompletion_GameType);
// Has a completion function but no value list, because the maps depend on what is installed:
// completion can suggest names without the declaration fixing a set.
vxCVar si_map("si_map", "game/mp/vr3dm1", CVF_GAME | CVF_SERVERINFO | CVF_ARCHIVE, "map to be played next on server",
              ArgCompletion_MapName);
// The two numbers after the help text are the lowest and highest value. The default is text even
// for numeric variables; the kind comes from the flag, here CVF_INTEGER.
vxCVar si_maxPlayers("si_maxPlayers", "4", CVF_GAME | CVF_INTEGER | CVF_SERVERINFO | CVF_ARCHIVE,
                     "max number of players allowed on the server", 1, 4);
vxCVar si_fragLimit("si_fragLimit", "10", CVF_GAME | CVF_INTEGER | CVF_SERVERINFO | CVF_ARCHIVE, "frag limit", 1, 100);
// The range starts at 0, whereas si_fragLimit starts at 1, so of the two limits only the time
// limit can be set to zero.
vxCVar si_timeLimit("si_timeLimit", "10", CVF_GAME | CVF_INTEGER | CVF_SERVERINFO | CVF_ARCHIVE,
                    "time limit in minutes", 0, 60);
vxCVar si_teamDamage("si_teamDamage", "0", CVF_GAME | CVF_BOOL | CVF_SERVERINFO | CVF_ARCHIVE, "enable team damage");
vxCVar si_warmup("si_warmup", "0", CVF_GAME | CVF_BOOL | CVF_SERVERINFO | CVF_ARCHIVE, "do pre-game warmup");
vxCVar si_usePass("si_usePass", "0", CVF_GAME | CVF_BOOL | CVF_SERVERINFO | CVF_ARCHIVE,
                  "enable client password checking");
// Without CVF_ARCHIVE a changed value is not written to the configuration file, so switching this
// off does not carry over to later sessions by itself.
vxCVar si_pure("si_pure", "1", CVF_GAME | CVF_BOOL | CVF_SERVERINFO, "server is pure and does not allow modified data");
vxCVar si_spectators("si_spectators", "1", CVF_GAME | CVF_BOOL | CVF_SERVERINFO | CVF_ARCHIVE,
                     "allow spectators or require all clients to play");
vxCVar si_serverURL("si_serverURL", "", CVF_GAME | CVF_SERVERINFO | CVF_ARCHIVE,
                    "where to reach the server admins and get information about the server");
// The ui_ variables are the player's own settings and carry CVF_USERINFO where the si_ ones carry
// CVF_SERVERINFO.
vxCVar ui_name("ui_name", "Player", CVF_GAME | CVF_USERINFO | CVF_ARCHIVE, "player name");
// The default must be one of the entries in skinList, which is also passed as the list of values;
// it repeats the first.
vxCVar ui_skin("ui_skin", "skins/characters/player/marine_mp", CVF_GAME | CVF_USERINFO | CVF_ARCHIVE, "player skin",
               skinList, ArgCompletion_Skin);
vxCVar ui_team("ui_team", "Red", CVF_GAME | CVF_USERINFO | CVF_ARCHIVE, "player team", teamList, ArgCompletion_Team);
vxCVar ui_autoSwitch("ui_autoSwitch", "1", CVF_GAME | CVF_BOOL | CVF_USERINFO | CVF_ARCHIVE, "auto switch weapon");
vxCVar ui_autoReload("ui_autoReload", "1", CVF_GAME | CVF_BOOL | CVF_USERINFO | CVF_ARCHIVE, "auto reload weapon");
vxCVar ui_showGun("ui_showGun", "1", CVF_GAME | CVF_BOOL | CVF_USERINFO | CVF_ARCHIVE, "show gun");
// Neither this nor ui_spectate is archived: both describe the player's state in a running game,
// and a saved "Ready" would otherwise still be set at the next start.
vxCVar ui_ready("ui_ready", "Not Ready", CVF_GAME | CVF_USERINFO, "player is ready to start playing",
                ArgCompletion_Ready);
vxCVar ui_spectate("ui_spectate", "Play", CVF_GAME | CVF_USERINFO, "play or spectate", ArgCompletion_Spectate);
vxCVar ui_chat("ui_chat", "0", CVF_GAME | CVF_BOOL | CVF_USERINFO | CVF_CHEAT | CVF_READONLY, "player is chatting");
vxCVar developer("developer", "0", CVF_GAME | CVF_BOOL, "");
// The one variable here flagged CVF_RENDERER and not CVF_GAME. Its range has to begin at -1, since
// that is both the default and the value for guessing the ratio from the resolution.
vxCVar r_aspectRatio("r_aspectRatio", "-1", CVF_RENDERER | CVF_INTEGER | CVF_ARCHIVE,
                     "aspect ratio of view:\n0 = 4:3\n1 = 16:9\n2 = 16:10\n-1 = auto (guess from resolution)", -1, 2);
vxCVar g_cinematic("g_cinematic", "1", CVF_GAME | CVF_BOOL,
                   "skips updating entities that aren't marked 'cinematic' '1' during cinematics");
// Counted in seconds: the default of 600 lets a skipped cinematic run for ten minutes of game time
// before it is given up, and the range allows up to an hour.
vxCVar g_cinematicMaxSkipTime(
    "g_cinematicMaxSkipTime", "600", CVF_GAME | CVF_FLOAT,
    "# of seconds to allow game to run when skipping cinematic.  prevents lock-up when cinematic doesn't end.", 0,
    3600);
vxCVar g_muzzleFlash("g_muzzleFlash", "1", CVF_GAME | CVF_BOOL | CVF_ARCHIVE, "show muzzle flashes");
vxCVar g_projectileLights("g_projectileLights", "1", CVF_GAME | CVF_BOOL | CVF_ARCHIVE,
                          "show dynamic lights on projectiles");
vxCVar g_bloodEffects("g_bloodEffects", "1", CVF_GAME | CVF_BOOL | CVF_ARCHIVE, "show blood splats, sprays and gibs");
vxCVar g_doubleVision("g_doubleVision", "1", CVF_GAME | CVF_BOOL | CVF_ARCHIVE,
                      "show double vision when taking damage");
vxCVar g_monsters("g_monsters", "1", CVF_GAME | CVF_BOOL, "");
vxCVar g_decals("g_decals", "1", CVF_GAME | CVF_BOOL | CVF_ARCHIVE, "show decals such as bullet holes");
vxCVar g_knockback("g_knockback", "0", CVF_GAME | CVF_INTEGER, "");
// Picks the key that vxGameLocal::SpawnInhibited reads from a map entity outside multiplayer: 0
// reads not_easy, 1 reads not_medium and any other value reads not_hard. No range is given, so 2,
// 3 and even -1 all end at not_hard. The value 3 also drops item_medkit and item_medkit_small, in
// multiplayer as well. With the default of 1, an entity that sets not_medium is left out.
vxCVar g_skill("g_skill", "1", CVF_GAME | CVF_INTEGER, "");
// SpawnInhibited does not consult this variable; it takes the case of skill 3 from g_skill alone.
vxCVar g_nightmare("g_nightmare", "0", CVF_GAME | CVF_BOOL | CVF_ARCHIVE, "if nightmare mode is allowed");
vxCVar g_gravity("g_gravity", "1066", CVF_GAME | CVF_FLOAT, "");
vxCVar g_skipFX("g_skipFX", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_skipParticles("g_skipParticles", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_disasm("g_disasm", "0", CVF_GAME | CVF_BOOL,
                "disassemble script into base/script/disasm.txt on the local drive when script is compiled");
vxCVar g_debugBounds("g_debugBounds", "0", CVF_GAME | CVF_BOOL, "checks for models with bounds > 2048");
// Off is -1 and not 0, because 0 is a real entity number: vxGameLocal::SpawnPlayer puts client 0
// into slot 0.
vxCVar g_debugAnim(
    "g_debugAnim", "-1", CVF_GAME | CVF_INTEGER,
    "displays information on which animations are playing on the specified entity number.  set to -1 to disable.");
vxCVar g_debugMove("g_debugMove", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_debugDamage("g_debugDamage", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_debugWeapon("g_debugWeapon", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_debugScript("g_debugScript", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_debugMover("g_debugMover", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_debugTriggers("g_debugTriggers", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_debugCinematic("g_debugCinematic", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_stopTime("g_stopTime", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_damageScale("g_damageScale", "1", CVF_GAME | CVF_FLOAT | CVF_ARCHIVE,
                     "scale final damage on player by this factor");
// Kept apart from g_armorProtectionMP so that multiplayer can be balanced alone; by default armor
// there takes twice the share, 0.6 against 0.3.
vxCVar g_armorProtection("g_armorProtection", "0.3", CVF_GAME | CVF_FLOAT | CVF_ARCHIVE,
                         "armor takes this percentage of damage");
vxCVar g_armorProtectionMP("g_armorProtectionMP", "0.6", CVF_GAME | CVF_FLOAT | CVF_ARCHIVE,
                           "armor takes this percentage of damage in mp");
vxCVar g_useDynamicProtection("g_useDynamicProtection", "1", CVF_GAME | CVF_BOOL | CVF_ARCHIVE,
                              "scale damage and armor dynamically to keep the player alive more often");
// Works together with the next two: this one sets how often, g_healthTakeAmt how much and
// g_healthTakeLimit where it stops. By the defaults, a player with 100 health would be down to the
// limit of 25 after 15 takings of 5.
vxCVar g_healthTakeTime("g_healthTakeTime", "5", CVF_GAME | CVF_INTEGER | CVF_ARCHIVE,
                        "how often to take health in nightmare mode");
vxCVar g_healthTakeAmt("g_healthTakeAmt", "5", CVF_GAME | CVF_INTEGER | CVF_ARCHIVE,
                       "how much health to take in nightmare mode");
vxCVar g_healthTakeLimit("g_healthTakeLimit", "25", CVF_GAME | CVF_INTEGER | CVF_ARCHIVE,
                         "how low can health get taken in nightmare mode");
vxCVar g_showPVS("g_showPVS", "0", CVF_GAME | CVF_INTEGER, "", 0, 2);
vxCVar g_showTargets("g_showTargets", "0", CVF_GAME | CVF_BOOL,
                     "draws entities and their targets.  hidden entities are drawn grey.");
vxCVar g_showTriggers("g_showTriggers", "0", CVF_GAME | CVF_BOOL,
                      "draws trigger entities (orange) and their targets (green).  disabled triggers are drawn grey.");
vxCVar g_showCollisionWorld("g_showCollisionWorld", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_showCollisionModels("g_showCollisionModels", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_showCollisionTraces("g_showCollisionTraces", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_maxShowDistance("g_maxShowDistance", "128", CVF_GAME | CVF_FLOAT, "");
vxCVar g_showEntityInfo("g_showEntityInfo", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_showviewpos("g_showviewpos", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_showcamerainfo("g_showcamerainfo", "0", CVF_GAME | CVF_ARCHIVE,
                        "displays the current frame # for the camera when playing cinematics");
vxCVar g_showTestModelFrame("g_showTestModelFrame", "0", CVF_GAME | CVF_BOOL,
                            "displays the current animation and frame # for testmodels");
vxCVar g_showActiveEntities("g_showActiveEntities", "0", CVF_GAME | CVF_BOOL,
                            "draws boxes around thinking entities.  dormant entities (outside of pvs) are drawn "
                            "yellow.  non-dormant are green.");
vxCVar g_showEnemies("g_showEnemies", "0", CVF_GAME | CVF_BOOL,
                     "draws boxes around monsters that have targeted the the player");
vxCVar g_frametime("g_frametime", "0", CVF_GAME | CVF_BOOL, "displays timing information for each game frame");
// Both the switch and the threshold: 0 turns the display off and any other value is the number of
// milliseconds to exceed. Being a float, it can go below one millisecond, such as 0.5.
vxCVar g_timeEntities("g_timeEntities", "0", CVF_GAME | CVF_FLOAT,
                      "when non-zero, shows entities whose think functions exceeded the # of milliseconds specified");
vxCVar g_enablePortalSky("g_enablePortalSky", "1", CVF_GAME | CVF_BOOL, "enables the portal sky");
// Uses -1 for no monster, for the same reason as g_debugAnim: 0 is a valid entity number.
vxCVar ai_debugScript("ai_debugScript", "-1", CVF_GAME | CVF_INTEGER,
                      "displays script calls for the specified monster entity number");
vxCVar ai_debugMove("ai_debugMove", "0", CVF_GAME | CVF_BOOL, "draws movement information for monsters");
vxCVar ai_debugTrajectory("ai_debugTrajectory", "0", CVF_GAME | CVF_BOOL, "draws trajectory tests for monsters");
vxCVar ai_testPredictPath("ai_testPredictPath", "0", CVF_GAME | CVF_BOOL, "");
vxCVar ai_showCombatNodes("ai_showCombatNodes", "0", CVF_GAME | CVF_BOOL, "draws attack cones for monsters");
vxCVar ai_showPaths("ai_showPaths", "0", CVF_GAME | CVF_BOOL, "draws path_* entities");
// The trailing arguments are the range and then the completion function, which offers the same 0
// to 2.
vxCVar ai_showObstacleAvoidance(
    "ai_showObstacleAvoidance", "0", CVF_GAME | CVF_INTEGER,
    "draws obstacle avoidance information for monsters.  if 2, draws obstacles for player, as well", 0, 2,
    ArgCompletion_ai_showObstacleAvoidance);
vxCVar ai_blockedFailSafe("ai_blockedFailSafe", "1", CVF_GAME | CVF_BOOL, "enable blocked fail safe handling");
vxCVar g_dvTime("g_dvTime", "1", CVF_GAME | CVF_FLOAT, "");
vxCVar g_dvAmplitude("g_dvAmplitude", "0.001", CVF_GAME | CVF_FLOAT, "");
vxCVar g_dvFrequency("g_dvFrequency", "0.5", CVF_GAME | CVF_FLOAT, "");
vxCVar g_kickTime("g_kickTime", "0", CVF_GAME | CVF_FLOAT, "");
vxCVar g_kickAmplitude("g_kickAmplitude", "0", CVF_GAME | CVF_FLOAT, "");
vxCVar g_blobTime("g_blobTime", "1", CVF_GAME | CVF_FLOAT, "");
vxCVar g_blobSize("g_blobSize", "1", CVF_GAME | CVF_FLOAT, "");
vxCVar g_testHealthVision("g_testHealthVision", "0", CVF_GAME | CVF_FLOAT, "");
// The modes exist in three places that have to agree: the help text, the range, and the bounds in
// ArgCompletion_g_editEntityMode.
vxCVar g_editEntityMode("g_editEntityMode", "0", CVF_GAME | CVF_INTEGER,
                        "0 = off\n1 = lights\n2 = sounds\n3 = articulated figures\n4 = particle systems\n5 = "
                        "monsters\n6 = entity names\n7 = entity models",
                        0, 7, ArgCompletion_g_editEntityMode);
vxCVar g_dragEntity(
    "g_dragEntity", "0", CVF_GAME | CVF_BOOL,
    "allows dragging physics objects around by placing the crosshair over them and holding the fire button");
vxCVar g_dragDamping("g_dragDamping", "0.5", CVF_GAME | CVF_FLOAT, "");
vxCVar g_dragShowSelection("g_dragShowSelection", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_dropItemRotation("g_dropItemRotation", "", CVF_GAME, "");
vxCVar g_vehicleVelocity("g_vehicleVelocity", "1000", CVF_GAME | CVF_FLOAT, "");
vxCVar g_vehicleForce("g_vehicleForce", "50000", CVF_GAME | CVF_FLOAT, "");
vxCVar g_vehicleSuspensionUp("g_vehicleSuspensionUp", "32", CVF_GAME | CVF_FLOAT, "");
vxCVar g_vehicleSuspensionDown("g_vehicleSuspensionDown", "20", CVF_GAME | CVF_FLOAT, "");
vxCVar g_vehicleSuspensionKCompress("g_vehicleSuspensionKCompress", "200", CVF_GAME | CVF_FLOAT, "");
vxCVar g_vehicleSuspensionDamping("g_vehicleSuspensionDamping", "400", CVF_GAME | CVF_FLOAT, "");
vxCVar g_vehicleTireFriction("g_vehicleTireFriction", "0.8", CVF_GAME | CVF_FLOAT, "");
vxCVar ik_enable("ik_enable", "1", CVF_GAME | CVF_BOOL, "enable IK");
vxCVar ik_debug("ik_debug", "0", CVF_GAME | CVF_BOOL, "show IK debug lines");
vxCVar af_useLinearTime("af_useLinearTime", "1", CVF_GAME | CVF_BOOL,
                        "use linear time algorithm for tree-like structures");
vxCVar af_useImpulseFriction("af_useImpulseFriction", "0", CVF_GAME | CVF_BOOL, "use impulse based contact friction");
vxCVar af_useJointImpulseFriction("af_useJointImpulseFriction", "0", CVF_GAME | CVF_BOOL,
                                  "use impulse based joint friction");
vxCVar af_useSymmetry("af_useSymmetry", "1", CVF_GAME | CVF_BOOL, "use constraint matrix symmetry");
vxCVar af_useBodyDensityBuoyancy("af_useBodyDensityBuoyancy", "0", CVF_GAME | CVF_BOOL,
                                 "uses density of each body to calculate buoyancy");
// Chooses how liquidDensity is used: as a density for each body when set, or as one scalar for the
// whole figure when clear. It is separate from af_useBodyDensityBuoyancy, which takes the density
// from each body itself and is off by default.
vxCVar af_useFixedDensityBuoyancy(
    "af_useFixedDensityBuoyancy", "1", CVF_GAME | CVF_BOOL,
    "if set, use liquidDensity as a fixed density for each body when calculating buoyancy.  If clear, bodies are "
    "floated uniformly by a scalar liquidDensity as defined in the decls.");
vxCVar af_skipSelfCollision("af_skipSelfCollision", "0", CVF_GAME | CVF_BOOL, "skip self collision detection");
vxCVar af_skipLimits("af_skipLimits", "0", CVF_GAME | CVF_BOOL, "skip joint limits");
vxCVar af_skipFriction("af_skipFriction", "0", CVF_GAME | CVF_BOOL, "skip friction");
vxCVar af_forceFriction("af_forceFriction", "-1", CVF_GAME | CVF_FLOAT, "force the given friction value");
vxCVar af_maxLinearVelocity("af_maxLinearVelocity", "128", CVF_GAME | CVF_FLOAT, "maximum linear velocity");
vxCVar af_maxAngularVelocity("af_maxAngularVelocity", "1.57", CVF_GAME | CVF_FLOAT, "maximum angular velocity");
vxCVar af_timeScale("af_timeScale", "1", CVF_GAME | CVF_FLOAT, "scales the time");
vxCVar af_jointFrictionScale("af_jointFrictionScale", "0", CVF_GAME | CVF_FLOAT, "scales the joint friction");
vxCVar af_contactFrictionScale("af_contactFrictionScale", "0", CVF_GAME | CVF_FLOAT, "scales the contact friction");
vxCVar af_highlightBody("af_highlightBody", "", CVF_GAME, "name of the body to highlight");
vxCVar af_highlightConstraint("af_highlightConstraint", "", CVF_GAME, "name of the constraint to highlight");
vxCVar af_showTimings("af_showTimings", "0", CVF_GAME | CVF_INTEGER, "show articulated figure cpu usage");
vxCVar af_showConstraints("af_showConstraints", "0", CVF_GAME | CVF_BOOL, "show constraints");
vxCVar af_showConstraintNames("af_showConstraintNames", "0", CVF_GAME | CVF_BOOL, "show constraint names");
// Needs af_highlightConstraint to name a constraint, since the two bodies shown are those which
// that constraint joins.
vxCVar af_showConstrainedBodies("af_showConstrainedBodies", "0", CVF_GAME | CVF_BOOL,
                                "show the two bodies contrained by the highlighted constraint");
vxCVar af_showPrimaryOnly("af_showPrimaryOnly", "0", CVF_GAME | CVF_BOOL, "show primary constraints only");
vxCVar af_showTrees("af_showTrees", "0", CVF_GAME | CVF_BOOL, "show tree-like structures");
vxCVar af_showLimits("af_showLimits", "0", CVF_GAME | CVF_BOOL, "show joint limits");
vxCVar af_showBodies("af_showBodies", "0", CVF_GAME | CVF_BOOL, "show bodies");
vxCVar af_showBodyNames("af_showBodyNames", "0", CVF_GAME | CVF_BOOL, "show body names");
vxCVar af_showMass("af_showMass", "0", CVF_GAME | CVF_BOOL, "show the mass of each body");
vxCVar af_showTotalMass("af_showTotalMass", "0", CVF_GAME | CVF_BOOL, "show the total mass of each articulated figure");
vxCVar af_showInertia("af_showInertia", "0", CVF_GAME | CVF_BOOL, "show the inertia tensor of each body");
vxCVar af_showVelocity("af_showVelocity", "0", CVF_GAME | CVF_BOOL, "show the velocity of each body");
vxCVar af_showActive("af_showActive", "0", CVF_GAME | CVF_BOOL,
                     "show tree-like structures of articulated figures not at rest");
vxCVar af_testSolid("af_testSolid", "1", CVF_GAME | CVF_BOOL, "test for bodies initially stuck in solid");
vxCVar rb_showTimings("rb_showTimings", "0", CVF_GAME | CVF_BOOL, "show rigid body cpu usage");
vxCVar rb_showBodies("rb_showBodies", "0", CVF_GAME | CVF_BOOL, "show rigid bodies");
vxCVar rb_showMass("rb_showMass", "0", CVF_GAME | CVF_BOOL, "show the mass of each rigid body");
vxCVar rb_showInertia("rb_showInertia", "0", CVF_GAME | CVF_BOOL, "show the inertia tensor of each rigid body");
vxCVar rb_showVelocity("rb_showVelocity", "0", CVF_GAME | CVF_BOOL, "show the velocity of each rigid body");
vxCVar rb_showActive("rb_showActive", "0", CVF_GAME | CVF_BOOL, "show rigid bodies that are not at rest");
vxCVar rb_showBuoyancy("rb_showBuoyancy", "0", CVF_GAME | CVF_BOOL, "show rigid body buoyancy information");
// The player movement and view settings from here to pm_air carry CVF_NETWORKSYNC, because
// machines in one game have to work with the same numbers to move a player alike. None of them is
// archived, so a value tried out in the console is not kept in the configuration file.
vxCVar pm_jumpheight("pm_jumpheight", "120", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                     "approximate hieght the player can jump");
vxCVar pm_stepsize("pm_stepsize", "16", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                   "maximum height the player can step up without jumping");
vxCVar pm_crouchspeed("pm_crouchspeed", "140", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                      "speed the player can move while crouched");
vxCVar pm_walkspeed("pm_walkspeed", "260", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                    "speed the player can move while walking");
// Equal to pm_walkspeed by default, so running is no faster than walking until one of the two is
// changed.
vxCVar pm_runspeed("pm_runspeed", "260", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                   "speed the player can move while running");
vxCVar pm_noclipspeed("pm_noclipspeed", "300", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                      "speed the player can move while in noclip");
vxCVar pm_spectatespeed("pm_spectatespeed", "450", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                        "speed the player can move while spectating");
vxCVar pm_spectatebbox("pm_spectatebbox", "32", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                       "size of the spectator bounding box");
vxCVar pm_usecylinder("pm_usecylinder", "0", CVF_GAME | CVF_BOOL | CVF_NETWORKSYNC,
                      "use a cylinder approximation instead of a bounding box for player collision detection");
// Negative is up, so this is the upper limit of the view and pm_maxviewpitch the lower one. Both
// stop one degree short of vertical, at -89 and 89.
vxCVar pm_minviewpitch("pm_minviewpitch", "-89", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                       "amount player's view can look up (negative values are up)");
vxCVar pm_maxviewpitch("pm_maxviewpitch", "89", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                       "amount player's view can look down");
vxCVar pm_stamina("pm_stamina", "24", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC, "length of time player can run");
vxCVar pm_staminathreshold("pm_staminathreshold", "45", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                           "when stamina drops below this value, player gradually slows to a walk");
// By the rule in the help text, the defaults give 24 / 0.75 = 32 for a full recharge. A rate of
// zero would leave that division without a result.
vxCVar pm_staminarate("pm_staminarate", "0.75", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                      "rate that player regains stamina. divide pm_stamina by this value to determine how long it "
                      "takes to fully recharge.");
// Each posture has a box height and a view height, and the view has to stay below the top of its
// box or the eye would be outside the player's bounds. The defaults leave 6 units when crouched
// (38 and 32), 6 when standing (74 and 68) and 10 when dead (20 and 10).
vxCVar pm_crouchheight("pm_crouchheight", "38", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                       "height of player's bounding box while crouched");
vxCVar pm_crouchviewheight("pm_crouchviewheight", "32", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                           "height of player's view while crouched");
vxCVar pm_normalheight("pm_normalheight", "74", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                       "height of player's bounding box while standing");
vxCVar pm_normalviewheight("pm_normalviewheight", "68", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                           "height of player's view while standing");
vxCVar pm_deadheight("pm_deadheight", "20", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                     "height of player's bounding box while dead");
vxCVar pm_deadviewheight("pm_deadviewheight", "10", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                         "height of player's view while dead");
vxCVar pm_crouchrate("pm_crouchrate", "0.87", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                     "time it takes for player's view to change from standing to crouching");
vxCVar pm_bboxwidth("pm_bboxwidth", "20", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC, "x/y size of player's bounding box");
vxCVar pm_crouchbob("pm_crouchbob", "0.5", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC, "bob much faster when crouched");
vxCVar pm_walkbob("pm_walkbob", "0.3", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC, "bob slowly when walking");
vxCVar pm_runbob("pm_runbob", "0.4", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC, "bob faster when running");
vxCVar pm_runpitch("pm_runpitch", "0.002", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC, "");
vxCVar pm_runroll("pm_runroll", "0.005", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC, "");
vxCVar pm_bobup("pm_bobup", "0.005", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC, "");
vxCVar pm_bobpitch("pm_bobpitch", "0.002", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC, "");
vxCVar pm_bobroll("pm_bobroll", "0.002", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC, "");
vxCVar pm_thirdPersonRange("pm_thirdPersonRange", "350", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                           "camera distance from player in 3rd person");
// Added to the normal view height, not measured from the floor: with pm_normalviewheight at 68 the
// default puts the camera at 118.
vxCVar pm_thirdPersonHeight("pm_thirdPersonHeight", "50", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
                            "height of camera from normal view height in 3rd person");
// Since 0 is behind the player and 180 in front, the default of 90 views the player from the side.
vxCVar pm_thirdPersonAngle(
    "pm_thirdPersonAngle", "90", CVF_GAME | CVF_FLOAT | CVF_NETWORKSYNC,
    "direction of camera from player in 3rd person in degrees (0 = behind player, 180 = in front)");
vxCVar pm_thirdPersonClip("pm_thirdPersonClip", "0", CVF_GAME | CVF_BOOL | CVF_NETWORKSYNC,
                          "clip third person view into world space");
// On by default, so the game starts in third person view and pm_thirdPersonRange,
// pm_thirdPersonHeight and pm_thirdPersonAngle shape what is seen from the start.
vxCVar pm_thirdPerson("pm_thirdPerson", "1", CVF_GAME | CVF_BOOL | CVF_NETWORKSYNC, "enables third person view");
vxCVar pm_thirdPersonDeath("pm_thirdPersonDeath", "0", CVF_GAME | CVF_BOOL | CVF_NETWORKSYNC,
                           "enables third person view when player dies");
vxCVar pm_modelView("pm_modelView", "0", CVF_GAME | CVF_INTEGER | CVF_NETWORKSYNC,
                    "draws camera from POV of player model (1 = always, 2 = when dead)", 0, 2,
                    ArgCompletion_pm_modelView);
// In milliseconds, so the default is 35 seconds of air.
vxCVar pm_air("pm_air", "35000", CVF_GAME | CVF_INTEGER | CVF_NETWORKSYNC,
              "how long in milliseconds the player can go without air before he starts taking damage");
// Read in vxGameLocal::SpawnPlayer, where it picks the classname player_kestrel or
// player_vornmarine. A change therefore shows at the next spawn through that method, not on a
// player already in the game. In multiplayer it is not read, since player_vornmarine_mp is used
// there, and unlike its pm_ neighbours it is not network synced.
vxCVar pm_character("pm_character", "0", CVF_GAME | CVF_BOOL, "Change Player character. 1 = Kestrel. 0 = Vorn Marine");
vxCVar g_showPlayerShadow("g_showPlayerShadow", "1", CVF_GAME | CVF_BOOL | CVF_ARCHIVE,
                          "enables shadow of player model");
vxCVar g_showHud("g_showHud", "1", CVF_GAME | CVF_BOOL | CVF_ARCHIVE, "");
vxCVar g_showProjectilePct("g_showProjectilePct", "0", CVF_GAME | CVF_BOOL | CVF_ARCHIVE,
                           "enables display of player hit percentage");
vxCVar g_showBrass("g_showBrass", "1", CVF_GAME | CVF_BOOL | CVF_ARCHIVE, "enables ejected shells from weapon");
vxCVar g_gunX("g_gunX", "0", CVF_GAME | CVF_FLOAT, "");
vxCVar g_gunY("g_gunY", "0", CVF_GAME | CVF_FLOAT, "");
vxCVar g_gunZ("g_gunZ", "0", CVF_GAME | CVF_FLOAT, "");
vxCVar g_viewNodalX("g_viewNodalX", "0", CVF_GAME | CVF_FLOAT, "");
vxCVar g_viewNodalZ("g_viewNodalZ", "0", CVF_GAME | CVF_FLOAT, "");
// Carries CVF_NOCHEAT, which only this and password do among the variables here.
vxCVar g_fov("g_fov", "90", CVF_GAME | CVF_INTEGER | CVF_NOCHEAT, "");
vxCVar g_skipViewEffects("g_skipViewEffects", "0", CVF_GAME | CVF_BOOL, "skip damage and other view effects");
vxCVar g_mpWeaponAngleScale("g_mpWeaponAngleScale", "0", CVF_GAME | CVF_FLOAT, "Control the weapon sway in MP");
vxCVar g_testParticle("g_testParticle", "0", CVF_GAME | CVF_INTEGER,
                      "test particle visualation, set by the particle editor");
vxCVar g_testParticleName("g_testParticleName", "", CVF_GAME,
                          "name of the particle being tested by the particle editor");
vxCVar g_testModelRotate("g_testModelRotate", "0", CVF_GAME, "test model rotation speed");
vxCVar g_testPostProcess("g_testPostProcess", "", CVF_GAME, "name of material to draw over screen");
vxCVar g_testModelAnimate(
    "g_testModelAnimate", "0", CVF_GAME | CVF_INTEGER,
    "test model animation,\n0 = cycle anim with origin reset\n1 = cycle anim with fixed origin\n2 = cycle anim with "
    "continuous origin\n3 = frame by frame with continuous origin\n4 = play anim once",
    // 5 (frame by frame without the origin offset) works too, though the help and completion stop at 4.
    0, 5, ArgCompletion_g_testModelAnimate);
vxCVar g_testModelBlend("g_testModelBlend", "0", CVF_GAME | CVF_INTEGER, "number of frames to blend");
vxCVar g_testDeath("g_testDeath", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_exportMask("g_exportMask", "", CVF_GAME, "");
// Concerns the buffering of the file. The packing in vxSaveRun comes before that and does not look
// at this variable: values are still gathered in runs of up to 256 bytes before they are written
// to the save game.
vxCVar g_flushSave("g_flushSave", "0", CVF_GAME | CVF_BOOL, "1 = don't buffer file writing for save games.");
vxCVar aas_test("aas_test", "0", CVF_GAME | CVF_INTEGER, "");
vxCVar aas_showAreas("aas_showAreas", "0", CVF_GAME | CVF_BOOL, "");
vxCVar aas_showPath("aas_showPath", "0", CVF_GAME | CVF_INTEGER, "");
vxCVar aas_showFlyPath("aas_showFlyPath", "0", CVF_GAME | CVF_INTEGER, "");
vxCVar aas_showWallEdges("aas_showWallEdges", "0", CVF_GAME | CVF_BOOL, "");
vxCVar aas_showHideArea("aas_showHideArea", "0", CVF_GAME | CVF_INTEGER, "");
vxCVar aas_pullPlayer("aas_pullPlayer", "0", CVF_GAME | CVF_INTEGER, "");
vxCVar aas_randomPullPlayer("aas_randomPullPlayer", "0", CVF_GAME | CVF_BOOL, "");
vxCVar aas_goalArea("aas_goalArea", "0", CVF_GAME | CVF_INTEGER, "");
vxCVar aas_showPushIntoArea("aas_showPushIntoArea", "0", CVF_GAME | CVF_BOOL, "");
// Not archived: the configuration file would hold the server password in clear.
vxCVar g_password("g_password", "", CVF_GAME, "game password");
// The client's side of g_password: this is what a player sends, while g_password is the game's own
// and si_usePass turns the check on. It is not marked CVF_USERINFO or CVF_ARCHIVE, so it stays out
// of the player's info and the configuration file.
vxCVar password("password", "", CVF_GAME | CVF_NOCHEAT, "client password used when connecting");
vxCVar g_countDown("g_countDown", "10", CVF_GAME | CVF_INTEGER | CVF_ARCHIVE, "pregame countdown in seconds", 4, 3600);
vxCVar g_gameReviewPause("g_gameReviewPause", "10", CVF_GAME | CVF_INTEGER | CVF_NETWORKSYNC | CVF_ARCHIVE,
                         "scores review time in seconds (at end game)", 2, 3600);
vxCVar g_TDMArrows("g_TDMArrows", "1", CVF_GAME | CVF_BOOL | CVF_NETWORKSYNC,
                   "draw arrows over teammates in team deathmatch");
vxCVar g_balanceTDM("g_balanceTDM", "1", CVF_GAME | CVF_BOOL, "maintain even teams");
vxCVar net_clientPredictGUI("net_clientPredictGUI", "1", CVF_GAME | CVF_BOOL,
                            "test guis in networking without prediction");
// A set bit forbids a vote, so the default of 0 allows every kind. Values are added: forbidding
// kicks and next map is 16 + 128 = 144, and 255 forbids all eight. The setting is network synced
// as well as archived.
vxCVar g_voteFlags("g_voteFlags", "0", CVF_GAME | CVF_INTEGER | CVF_NETWORKSYNC | CVF_ARCHIVE,
                   "vote flags. bit mask of votes not allowed on this server\nbit 0 (+1)   restart now\nbit 1 (+2)   "
                   "time limit\nbit 2 (+4)   frag limit\nbit 3 (+8)   game type\nbit 4 (+16)  kick player\nbit 5 (+32) "
                   " change map\nbit 6 (+64)  spectators\nbit 7 (+128) next map");
vxCVar g_mapCycle("g_mapCycle", "mapcycle", CVF_GAME | CVF_ARCHIVE,
                  "map cycling script for multiplayer games - see mapcycle.scriptcfg");
// One string with semicolons between the paths, unlike the nullptr-ended skinList. Because it is
// archived, a value saved in an existing configuration file takes the place of a default changed
// here.
vxCVar mod_validSkins(
    "mod_validSkins",
    "skins/characters/player/marine_mp;skins/characters/player/marine_mp_green;skins/characters/player/"
    "marine_mp_blue;skins/characters/player/marine_mp_red;skins/characters/player/marine_mp_yellow",
    CVF_GAME | CVF_ARCHIVE, "valid skins for the game");
// Selects which of the other settings matter: 1 redirects to si_serverURL, while the builtin
// download of 2 is configured through net_serverDlBaseURL and net_serverDlTable. The values are
// listed only in the help text; no range is passed.
vxCVar net_serverDownload("net_serverDownload", "0", CVF_GAME | CVF_INTEGER | CVF_ARCHIVE,
                          "enable server download redirects. 0: off 1: redirect to si_serverURL 2: use builtin "
                          "download. see net_serverDl cvars for configuration");
vxCVar net_serverDlBaseURL("net_serverDlBaseURL", "", CVF_GAME | CVF_ARCHIVE, "base URL for the download redirection");
vxCVar net_serverDlTable("net_serverDlTable", "", CVF_GAME | CVF_ARCHIVE,
                         "pak names for which download is provided, separated by ;");
// The only archived variable of the r_HDR_ group. The player's choice to use HDR is kept, while
// the tuning values below return to their defaults unless they are set again.
vxCVar r_HDR_enable("r_HDR_enable", "0", CVF_GAME | CVF_BOOL | CVF_ARCHIVE, "enables HDR post-processing");
vxCVar r_HDR_enableDebugMode("r_HDR_enableDebugMode", "0", CVF_GAME | CVF_INTEGER,
                             " Shows all the textures generated for HDR postprocess. \n 1: Shows all textures \n 2: "
                             "Decodes and shows all textures");
vxCVar r_HDR_postProcess("r_HDR_postProcess", "1", CVF_GAME | CVF_INTEGER,
                         " Activates HDR bloom . \n 1: HDR Bloom with automatic eye exposure ");
vxCVar r_HDR_middleGray("r_HDR_middleGray", "0.1", CVF_GAME | CVF_FLOAT, "middle gray value of the tone mapping");
vxCVar r_HDR_brightPassThreshold("r_HDR_brightPassThreshold", "1.7", CVF_GAME | CVF_FLOAT,
                                 "luminance a pixel needs to take part in the bloom");
vxCVar r_HDR_brightPassOffset("r_HDR_brightPassOffset", "5.0", CVF_GAME | CVF_FLOAT, "offset of the bright pass");
// Lower end of the interval the eye adapts within, with r_HDR_max_luminance as the upper end. The
// two are declared independently, so whoever changes one has to keep this one the smaller; the
// defaults span a factor of about 73.
vxCVar r_HDR_min_luminance("r_HDR_min_luminance", "0.003", CVF_GAME | CVF_FLOAT,
                           "lowest scene luminance the eye adapts to");
vxCVar r_HDR_max_luminance("r_HDR_max_luminance", "0.22", CVF_GAME | CVF_FLOAT,
                           "highest scene luminance the eye adapts to");
vxCVar r_HDR_eyeAdjustmentDelay("r_HDR_eyeAdjustmentDelay", "2.2", CVF_GAME | CVF_FLOAT,
                                "seconds the eye takes to adapt");
vxCVar r_HDR_colorCurveBias(
    "r_HDR_colorCurveBias", "0.26", CVF_GAME | CVF_FLOAT,
    " Applies Exponential Color Curve to final pass (range 0 to 1), 1 = color curve fully applied , 0= No color curve");
vxCVar r_HDR_sceneExposure("r_HDR_sceneExposure", "1.0", CVF_GAME | CVF_FLOAT, "scene exposure");
vxCVar r_HDR_gammaCorrection("r_HDR_gammaCorrection", "1.0", CVF_GAME | CVF_FLOAT,
                             "gamma correction of the final pass");
vxCVar r_HDR_maxColorIntensity("r_HDR_maxColorIntensity", "1.0", CVF_GAME | CVF_FLOAT,
                               " Adjusting this value will cause color burnout in a controllable fashion (range 0.0 - "
                               "256.0) \nHigher values reduces the contrast, lower values increases the contrast.");
// Stands above r_HDR_HaloIntensity: 0 here switches off the halo too, while 0 there removes only
// the halo. A halo therefore needs both values above zero.
vxCVar r_HDR_bloomIntensity("r_HDR_bloomIntensity", "0.6", CVF_GAME | CVF_FLOAT,
                            " Adjusts the Bloom intensity. 0.0 disables both bloom as well as halo passes");
vxCVar r_HDR_HaloIntensity("r_HDR_HaloIntensity", "1.0", CVF_GAME | CVF_FLOAT,
                           " Adjusts the Halo intensity. Set to 0.0 disables halo pass. ");
vxCVar r_HDR_debugTextureIndex("r_HDR_debugTextureIndex", "0", CVF_GAME | CVF_INTEGER,
                               " Show intermediate textures used for HDR postprocess \n 1: scene Image(64x Scaled "
                               "down) \n 2: Average Luminance Initial pass texture\n 3: Average luminance ");
// Counted in frames, not in time, so the rate follows the frame rate: with 11, a game at 60 frames
// a second updates the luminance between five and six times a second.
vxCVar r_HDR_lumUpdateRate("r_HDR_lumUpdateRate", "11", CVF_GAME | CVF_INTEGER,
                           " Updates luminance data after every these many number of frames. ");
// A share of automatic exposure from 0 to 1: the default of 0.09 means 9 percent for the scene,
// while r_HDR_eyeAdjustmentBloomBias defaults to the full effect for the bloom.
vxCVar r_HDR_eyeAdjustmentBias("r_HDR_eyeAdjustmentBias", "0.09", CVF_GAME | CVF_FLOAT,
                               " Automatic eye exposure factor (range 0 to 1) \n e.g. 0.0 - No automatic eye exposure, "
                               "\n 0.5 - 50% automatic eye exposure, \n 1.0 Full automatic eye exposure. ");
vxCVar r_HDR_eyeAdjustmentBloomBias(
    "r_HDR_eyeAdjustmentBloomBias", "1", CVF_GAME | CVF_FLOAT,
    " Bloom can have a separate eye adjustment bias. See cvar descritption for r_HDR_eyeAdjustmentBias. ");
vxCVar r_HDR_vignetteBias("r_HDR_vignetteBias", "0.45", CVF_GAME | CVF_FLOAT, "strength of the darkened corners");
// Archived because it is the memory of a step done once: if it were not kept in the configuration
// file, the controls would be bound afresh at every start and the player's own bindings lost.
vxCVar korvath_bind_run_once("korvath_bind_run_once", "0", CVF_GAME | CVF_BOOL | CVF_ARCHIVE,
                             "rebinds all controls once for the modification");
vxCVar s_music_volume("s_music_volume", "0", CVF_GAME | CVF_INTEGER | CVF_ARCHIVE, "music volume");
vxCVar g_mouselook("g_mouselook", "1", CVF_GAME | CVF_BOOL | CVF_ARCHIVE, "Use the mouse to aim");
