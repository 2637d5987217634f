// The game's console variables: defaults, flags, ranges, value lists, completions, the
// read-only identity variables, and declarations made after registration.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "game/SysCvar.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/ScopedGlobal.h"

namespace {

std::vector<std::string> offered;
void Collect(const char* s) { offered.push_back(s); }

std::vector<std::string> Complete(const vxCVar& cvar, const char* line) {
    vxCmdArgs args;
    args.TokenizeString(line, false);
    offered.clear();
    cvar.GetValueCompletion()(args, Collect);
    return offered;
}

struct setCase_t {
    const char* name;
    const char* value;
    const char* stored;
    int integer;
};

TEST(SysCvarTest, SetValuesAreHeldToRangeAndList) {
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
        const std::string old = cvarSystem->GetCVarString(c.name);
        cvarSystem->SetCVarString(c.name, c.value);
        EXPECT_STREQ(cvarSystem->GetCVarString(c.name), c.stored) << c.name << " " << c.value;
        EXPECT_EQ(cvarSystem->GetCVarInteger(c.name), c.integer) << c.name << " " << c.value;
        cvarSystem->SetCVarString(c.name, old.c_str());
    }
}

TEST(SysCvarTest, DefaultsFlagsAndHelpTexts) {
    EXPECT_STREQ(si_map.GetString(), "game/mp/vr3dm1");
    EXPECT_STREQ(ui_skin.GetString(), "skins/characters/player/marine_mp");
    EXPECT_EQ(pm_air.GetInteger(), 35000);
    EXPECT_FLOAT_EQ(g_armorProtection.GetFloat(), 0.3f);
    EXPECT_EQ(ai_debugScript.GetInteger(), -1);
    EXPECT_TRUE(g_mouselook.GetBool());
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

    EXPECT_EQ(r_aspectRatio.GetFlags() & (CVF_GAME | CVF_RENDERER), CVF_RENDERER);
    EXPECT_EQ(g_version.GetFlags() & CVF_STATIC, CVF_STATIC);
    EXPECT_EQ(si_gameType.GetFlags() & (CVF_SERVERINFO | CVF_ARCHIVE | CVF_GAME),
              CVF_SERVERINFO | CVF_ARCHIVE | CVF_GAME);
    EXPECT_EQ(pm_walkspeed.GetFlags() & (CVF_NETWORKSYNC | CVF_FLOAT | CVF_CHEAT), CVF_NETWORKSYNC | CVF_FLOAT);
    // Registration makes every unprotected variable a cheat and takes the bit from protected ones.
    EXPECT_NE(g_showTargets.GetFlags() & CVF_CHEAT, 0);
    EXPECT_EQ(ui_chat.GetFlags() & CVF_CHEAT, 0);
    EXPECT_EQ(g_fov.GetFlags() & CVF_CHEAT, 0);
    // The server password must never reach the configuration file.
    EXPECT_EQ(g_password.GetFlags() & CVF_ARCHIVE, 0);
    EXPECT_EQ(g_mapCycle.GetFlags() & CVF_ARCHIVE, CVF_ARCHIVE);
}

TEST(SysCvarTest, VersionTextAndIdentityAreReadOnly) {
    const std::string version = g_version.GetString();
    EXPECT_EQ(version.rfind("Quolm3 1.5.6 MesaGL AmigaOS4.1305-release amigaos4-ppc " __DATE__ " ", 0), 0u) << version;
    EXPECT_EQ(version, gameVersionString);
    EXPECT_STREQ(gamedate.GetString(), __DATE__);
    // Typed at the console, as a player would.
    for (const char* name : {"g_version", "gamedate", "gamename"}) {
        const std::string old = cvarSystem->GetCVarString(name);
        vxCmdArgs args;
        args.TokenizeString((std::string(name) + " changed").c_str(), false);
        EXPECT_TRUE(cvarSystem->Command(args));
        EXPECT_EQ(cvarSystem->GetCVarString(name), old) << name;
    }
    EXPECT_STREQ(gamename.GetString(), "baseVORN-1");
}

TEST(SysCvarTest, CompletionsOfferWordBlankAndValue) {
    EXPECT_EQ(Complete(g_dragEntity, "g_dragEntity"), (std::vector<std::string>{"g_dragEntity 0", "g_dragEntity 1"}));
    EXPECT_EQ(Complete(ik_enable, ""), (std::vector<std::string>{" 0", " 1"}));
    const std::vector<std::string> modes = Complete(g_editEntityMode, "g_editEntityMode 3");
    ASSERT_EQ(modes.size(), 8u);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(modes[i], "g_editEntityMode " + std::to_string(i));
    }
    EXPECT_EQ(Complete(ai_showObstacleAvoidance, "x").size(), 3u);
    EXPECT_EQ(Complete(pm_modelView, "x").back(), "x 2");
    EXPECT_EQ(Complete(g_testModelAnimate, "x").back(), "x 4");
    EXPECT_EQ(Complete(si_gameType, "si_gameType"),
              (std::vector<std::string>{"si_gameType singleplayer", "si_gameType deathmatch", "si_gameType Tourney",
                                        "si_gameType Team DM", "si_gameType Last Man"}));
    EXPECT_EQ(Complete(ui_team, "t"), (std::vector<std::string>{"t Red", "t Blue"}));
    EXPECT_EQ(Complete(ui_ready, "r"), (std::vector<std::string>{"r Not Ready", "r Ready"}));
    EXPECT_EQ(Complete(ui_spectate, "s"), (std::vector<std::string>{"s Play", "s Spectate"}));
    EXPECT_EQ(Complete(ui_skin, "k").size(), 5u);
    EXPECT_EQ(g_skill.GetValueCompletion(), nullptr);
}

// Records what a folder completion was asked for: the line, the folder, the strip flag and
// the extensions.
class vxFolderCompletionRecorder : public vxCmdSystemDouble {
public:
    std::vector<std::string> asked;
    void ArgCompletion_FolderExtension(const vxCmdArgs& args, void (*)(const char*), const char* folder,
                                       int stripFolder, ...) override {
        std::string text = std::string(args.Argv(0)) + " " + folder + " " + std::to_string(stripFolder);
        va_list list;
        va_start(list, stripFolder);
        for (const char* ext = va_arg(list, const char*); ext; ext = va_arg(list, const char*)) {
            text += std::string(" ") + ext;
        }
        va_end(list);
        asked.push_back(text);
    }
};

TEST(SysCvarTest, MapNamesCompleteFromTheMapsFolder) {
    vxFolderCompletionRecorder recorder;
    vxScopedGlobal<vxCmdSystem> installed(cmdSystem, &recorder);
    Complete(si_map, "si_map game/");
    EXPECT_EQ(recorder.asked, (std::vector<std::string>{"si_map maps/ 1 .map"}));
}

std::vector<std::string> names;
void CollectName(const char* s) { names.push_back(s); }

TEST(SysCvarTest, DeveloperExistsOnceAndLateDeclarationsRegisterAtOnce) {
    names.clear();
    cvarSystem->CommandCompletion(CollectName);
    int developers = 0;
    for (const std::string& name : names) {
        developers += vxStr::CompareNoCase(name.c_str(), "developer") == 0;
    }
    EXPECT_EQ(developers, 1);
    developer.SetBool(true);
    EXPECT_TRUE(cvarSystem->GetCVarBool("developer"));
    developer.SetBool(false);

    EXPECT_EQ(cvarSystem->Find("g_lateDeclaredForTest"), nullptr);
    static vxCVar late("g_lateDeclaredForTest", "7", CVF_GAME | CVF_INTEGER, "");
    ASSERT_NE(cvarSystem->Find("g_lateDeclaredForTest"), nullptr);
    EXPECT_EQ(late.GetInteger(), 7);
}

}  // namespace
