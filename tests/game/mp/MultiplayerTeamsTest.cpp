// The menu toggles, the throttle on the user-info keys, forcing everyone ready, team changes,
// the main menu's skin keys, the match media's preloading, score lines and the commands.
#include <gtest/gtest.h>

#include "core/lib/BitMsg.h"
#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/files/File.h"
#include "game/SysCvar.h"
#include "game/network/GameMessages.h"
#include "session/NetworkSystem.h"
#include "tests/game/CommandTestSupport.h"
#include "tests/game/mp/MultiplayerTestSupport.h"
#include "tests/game/network/NetTestSupport.h"
#include "tests/game/player/PlayerTestSupport.h"
#include "tests/support/FileSystemDouble.h"

namespace {

// Skins found, with whether a missing one would be made.
class vxSkinDecls : public vxDeclManagerDouble {
public:
    std::vector<std::string> skins;
    // Returns null for every name, so the code under test has to get by without a skin. The suffix
    // lets a test tell a plain lookup from one that would create a missing skin.
    const vxDeclSkin* FindSkin(const char* name, bool makeDefault) override {
        skins.push_back(std::string(name) + (makeDefault ? " default" : ""));
        return nullptr;
    }
};

// Notes the files opened; each opens as an empty file.
class vxOpenRecorder : public vxFileSystemDouble {
public:
    std::vector<std::string> opened;
    int closed = 0;
    // The caller owns the new file until it hands it to CloseFile, which deletes it. A file that
    // is opened but not closed leaves closed smaller than the number of opened paths.
    vxFile* OpenFileRead(const char* path, int, vxPack**, bool, const char*) override {
        opened.push_back(path);
        return new vxFile_Memory(path, "", 0);
    }
    void CloseFile(vxFile* f) override {
        closed++;
        delete f;
    }
};

// Stands in for the network when the game acts as a client: what goes to the server is kept as
// bytes, and the server's own sends are ignored.
class vxClientSends : public vxNetworkSystem {
public:
    std::vector<vxBytes> sent;
    void ServerSendReliableMessage(int, const vxBitMsg&) override {}
    void ServerSendReliableMessageExcluding(int, const vxBitMsg&) override {}
    int ServerGetClientPing(int) override { return 0; }
    void ClientSendReliableMessage(const vxBitMsg& msg) override {
        // Copies the bytes, because the message's buffer belongs to the caller and need not
        // outlive the call.
        sent.emplace_back(msg.GetReadData(), msg.GetReadData() + msg.GetSize());
    }
    int ClientGetTimeSinceLastPacket() override { return 0; }
};

// The console variables are global and outlive a test, so the constructor keeps their values and
// the destructor puts them back. ui_ready is missing here because the base fixture already
// restores it.
class MultiplayerTeamsTest : public MultiplayerTest {
protected:
    MultiplayerTeamsTest()
        : savedSpectate(ui_spectate.GetString()),
          savedTeam(ui_team.GetString()),
          savedSkin(ui_skin.GetString()),
          savedSkins(mod_validSkins.GetString()) {}
    ~MultiplayerTeamsTest() override {
        ui_spectate.SetString(savedSpectate.c_str());
        ui_team.SetString(savedTeam.c_str());
        ui_skin.SetString(savedSkin.c_str());
        mod_validSkins.SetString(savedSkins.c_str());
    }
    // The print events sent, as "event parm1 parm2" each.
    std::vector<std::string> EventsSent() {
        std::vector<std::string> events;
        for (const vxMpMessage& m : OfId(Sent(), GAMEMSG_PRINT_EVENT)) {
            events.push_back(std::to_string(m.bytes[1]) + " " + std::to_string(m.bytes[2]) + " " +
                             std::to_string(m.bytes[3]));
        }
        return events;
    }

    vxStr savedSpectate;
    vxStr savedTeam;
    vxStr savedSkin;
    vxStr savedSkins;
};

// The old value is compared without regard to letter case, and the new one is written in the
// standard spelling: "play" becomes "Spectate". With si_spectators at "0" only the step from Play
// to Spectate is refused; a spectator may still join.
TEST_F(MultiplayerTeamsTest, TogglesFlipTheirValues) {
    const struct {
        vxCVar* cvar;
        const char* before;
        const char* spectators;
        const char* after;
    } cases[] = {
        {&ui_spectate, "Play", "1", "Spectate"}, {&ui_spectate, "play", "1", "Spectate"},
        {&ui_spectate, "Spectate", "1", "Play"}, {&ui_spectate, "spectate", "0", "Play"},
        {&ui_spectate, "Play", "0", "Play"},  // this server wants everyone to play
        {&ui_ready, "Ready", "1", "Not Ready"},  {&ui_ready, "Not Ready", "1", "Ready"},
        {&ui_team, "Red", "1", "Blue"},          {&ui_team, "Blue", "1", "Red"},
        {&ui_team, "red", "1", "Blue"},
    };
    for (const auto& c : cases) {
        game.serverInfo.Set("si_spectators", c.spectators);
        c.cvar->SetString(c.before);
        const int lines = mp.chatLineNext;
        if (c.cvar == &ui_spectate) {
            mp.ToggleSpectate();
        } else if (c.cvar == &ui_ready) {
            mp.ToggleReady();
        } else {
            mp.ToggleTeam();
        }
        EXPECT_STREQ(c.cvar->GetString(), c.after) << c.before;
        // CompareNoCase returns 0 for equal strings. The one refused toggle leaves the value alone
        // and adds one chat line, while the others add none.
        const bool refused =
            c.cvar == &ui_spectate && vxStr::CompareNoCase(c.before, "Play") == 0 && c.spectators[0] == '0';
        EXPECT_EQ(mp.chatLineNext, lines + (refused ? 1 : 0)) << c.before;
    }
    EXPECT_EQ(mp.chatLines[0].line, "#str_06747");
}

// An accepted change holds its key for 5000 ms: one at 1000 is held until 6000. The stored user
// info is the reference, both for noticing a change and for the value put back.
TEST_F(MultiplayerTeamsTest, AChangeTooSoonAfterTheLastIsSetBack) {
    game.localClientNum = 0;
    vxDict& stored = game.clientUserInfo[0];
    stored.Set("ui_spectate", "Play");
    stored.Set("ui_ready", "Not Ready");
    stored.Set("ui_team", "Red");
    ui_spectate.SetString("Play");
    ui_ready.SetString("not ready");  // letter case alone is no change
    ui_team.SetString("Blue");
    // Both clocks are moved together, here and in the later steps, so the throttle sees one
    // consistent time.
    game.time = game.realClientTime = 1000;
    mp.ThrottleUserInfo();
    EXPECT_STREQ(ui_team.GetString(), "Blue");
    EXPECT_EQ(mp.userInfoChangeTime[USERINFO_TEAM], 6000);
    EXPECT_EQ(mp.userInfoChangeTime[USERINFO_READY], 0);
    EXPECT_EQ(mp.chatLineNext, 0);

    // The change reached the stored user info; the next one comes 2.5 s later.
    stored.Set("ui_team", "Blue");
    // Back at 3500, inside the hold, so the stored "Blue" returns. The refusal does not lengthen
    // the hold, which still ends at 6000.
    ui_team.SetString("Red");
    game.time = game.realClientTime = 3500;
    mp.ThrottleUserInfo();
    EXPECT_STREQ(ui_team.GetString(), "Blue");
    EXPECT_EQ(mp.chatLines[0].line, "#str_04299");  // no language file: the key alone
    EXPECT_EQ(mp.userInfoChangeTime[USERINFO_TEAM], 6000);

    // The seconds left fill the shipped text; the hold ends at 6000.
    vxLangDict strings;
    strings.AddKeyVal("#str_04299", "%s can be changed again in %d seconds.");
    strings.AddKeyVal("#str_06738", "Spectating");
    testCommon.languageDict = &strings;
    ui_spectate.SetString("Spectate");
    // With 9000 - 3500 = 5500 ms left the text says 6 seconds: a part of a second counts as a
    // whole one, so the player is not told to try too early.
    mp.userInfoChangeTime[USERINFO_SPECTATE] = 9000;
    mp.ThrottleUserInfo();
    EXPECT_EQ(mp.chatLines[1].line, "Spectating can be changed again in 6 seconds.");
    // The dictionary is a local, so the global pointer to it must be cleared before the test ends.
    testCommon.languageDict = nullptr;
    EXPECT_STREQ(ui_spectate.GetString(), "Play");

    ui_team.SetString("Red");
    // Exactly at the end of the hold the change is allowed, and it starts a new hold to 6000 +
    // 5000 = 11000. No chat line is added.
    game.time = game.realClientTime = 6000;
    mp.ThrottleUserInfo();
    EXPECT_STREQ(ui_team.GetString(), "Red");
    EXPECT_EQ(mp.userInfoChangeTime[USERINFO_TEAM], 11000);
    EXPECT_EQ(mp.chatLineNext, 2);
}

// Client 0 is ready and client 2 already forced, so only 1 and 4 are announced, each by its client
// number. The empty slot 3 is passed over. The second call finds nobody left to force and sends
// nothing.
TEST_F(MultiplayerTeamsTest, ForcingReadyAnnouncesEachPlayerNotReady) {
    AddPlayer(0)->ready = true;
    vxPlayer* late = AddPlayer(1);
    AddPlayer(2)->forcedReady = true;
    vxPlayer* later = AddPlayer(4);
    mp.ForceReady();
    EXPECT_EQ(EventsSent(), (std::vector<std::string>{"8 1 0", "8 4 0"}));
    EXPECT_TRUE(late->forcedReady);
    EXPECT_TRUE(later->forcedReady);
    mp.ForceReady();
    EXPECT_TRUE(EventsSent().empty());
}

// The mover takes over the score of its new team: its own 2 becomes the 7 that client 0 holds. An
// old team of -1 is a first assignment, so even during the match it neither kills nor ends
// anything.
TEST_F(MultiplayerTeamsTest, ATeamChangeKillsOnlyDuringTheMatch) {
    game.gameType = GAME_TDM;
    const struct {
        int state;
        int oldTeam;
        bool matchEnds;
    } cases[] = {
        {WARMUP, 1, false},
        {GAMEON, -1, false},  // a first team, at the spawn
        {GAMEON, 1, true},    // team 1 is left empty: the match has no opponents
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 3; i++) {
            if (game.entities[i]) {
                RemovePlayer(i);
            }
        }
        AddPlayer(0, 0);
        vxPlayer* mover = AddPlayer(1, 0);  // the player has taken its new team already
        // Any entity will do as the teleporter. This one is a player not in the game, so it does
        // not count as a member of a team.
        vxPlayer* gate = AddPlayer(2, 0, false);
        mover->teleportEntity = gate;
        mp.clients[0].teamFrags = 7;
        mp.clients[1].teamFrags = 2;
        mp.state = c.state;
        // Drops the messages of the setup, since the first print event below is expected to be the
        // join line.
        Sent();
        mp.SwitchToTeam(1, c.oldTeam, 0);
        const std::vector<vxMpMessage> sent = Sent();
        ASSERT_FALSE(OfId(sent, GAMEMSG_PRINT_EVENT).empty());
        EXPECT_EQ(OfId(sent, GAMEMSG_PRINT_EVENT)[0].bytes, (vxBytes{GAMEMSG_PRINT_EVENT, MSG_JOINTEAM, 1, 0}));
        EXPECT_EQ(mp.clients[1].teamFrags, 7) << c.state;
        // The teleport in progress is called off on the clients before the kill.
        // (The players' spectate events of the match's end go out too: only the abort counts.)
        size_t aborts = 0;
        for (const vxMpMessage& m : OfId(sent, GAMEMSG_ENTITY_EVENT)) {
            // The event number sits in byte 5, so shorter messages are skipped before it is read.
            aborts += m.bytes.size() > 5 && m.bytes[5] == vxPlayer::EVENT_ABORT_TELEPORTER;
        }
        EXPECT_EQ(aborts, c.matchEnds ? 1u : 0u) << c.state;
        EXPECT_EQ(mp.state, c.matchEnds ? GAMEREVIEW : c.state);
    }

    // Alone on the new team, no join line for a slot not yet in the game.
    mp.state = WARMUP;
    mp.clients[2].inGame = false;
    mp.clients[2].teamFrags = 3;
    // Nobody else is on team 1, so there is no score to take over and the old 3 becomes 0.
    mp.SwitchToTeam(2, 0, 1);
    EXPECT_EQ(mp.clients[2].teamFrags, 0);
    EXPECT_TRUE(OfId(Sent(), GAMEMSG_PRINT_EVENT).empty());
}

// The menu keys count from skin1 in the order of the list, and the chosen skin gets 1. The match
// ignores letter case, so the red skin is found in the second place of the first row. A skin that
// is not in the list selects the first entry, and an empty list still sets skin1.
TEST_F(MultiplayerTeamsTest, TheSelectedSkinIsOneAmongZeros) {
    vxGuiDouble menu;
    mp.mainGui = &menu;
    const struct {
        const char* skins;
        const char* skin;
        const char* keys;
    } cases[] = {
        // "ui_skin" takes only the skins of its list; the menu's list may spell them otherwise.
        {"x/marine_mp;Skins/Characters/Player/Marine_MP_Red;x/blue", "skins/characters/player/marine_mp_red",
         "0 1 0 -"},
        {"x/a;x/b;x/c", "skins/characters/player/marine_mp_red", "1 0 0 -"},
        {"x/a;x/b;x/c;skins/characters/player/marine_mp_blue", "skins/characters/player/marine_mp_blue", "0 0 0 1"},
        {"", "skins/characters/player/marine_mp", "1 - - -"},
    };
    for (const auto& c : cases) {
        // Without this, keys from a longer list would survive into the next case and hide the "-"
        // that marks a key never set.
        menu.state.Clear();
        mod_validSkins.SetString(c.skins);
        ui_skin.SetString(c.skin);
        mp.SetMenuSkin();
        std::string keys;
        for (int i = 1; i <= 4; i++) {
            keys += std::string(i > 1 ? " " : "") + menu.state.GetString(("skin" + std::to_string(i)).c_str(), "-");
        }
        EXPECT_EQ(keys, c.keys) << c.skins << " " << c.skin;
    }
}

// The doubles are declared before their guards, so each global is restored before the object it
// points to is destroyed.
TEST_F(MultiplayerTeamsTest, PrecachingLoadsTheMatchMediaOnce) {
    vxSkinDecls decls;
    vxOpenRecorder files;
    playertest::vxGuiManagerDouble guis;
    vxScopedGlobal<vxDeclManager> installedDecls(declManager, &decls);
    vxScopedGlobal<vxFileSystem> installedFiles(fileSystem, &files);
    vxScopedGlobal<vxUserInterfaceManager> installedGuis(userInterfaceManager, &guis);
    mod_validSkins.SetString("skins/one;skins/two");

    // Outside multiplayer Precache must not touch any media; the same doubles then record the full
    // load.
    game.isMultiplayer = false;
    mp.Precache();
    EXPECT_TRUE(decls.skins.empty());
    EXPECT_TRUE(files.opened.empty());

    game.isMultiplayer = true;
    mp.Precache();
    // The skins of mod_validSkins come first, then the built-in player skins. No name carries the
    // " default" suffix, so a missing skin is not created.
    EXPECT_EQ(decls.skins, (std::vector<std::string>{
                               "skins/one", "skins/two", "skins/characters/player/marine_mp",
                               "skins/characters/player/marine_mp_red", "skins/characters/player/marine_mp_blue",
                               "skins/characters/player/marine_mp_green", "skins/characters/player/marine_mp_yellow"}));
    ASSERT_EQ(files.opened.size(), 10u);
    EXPECT_EQ(files.opened[0], "sound/feedback/voc_youwin.wav");
    EXPECT_EQ(files.opened[9], "sound/feedback/sudden_death.wav");
    // Opening is enough to load a sound here, and each of the ten files has to be given back.
    EXPECT_EQ(files.closed, 10);
    EXPECT_EQ(guis.requests, (std::vector<std::string>{"guis/mphud.gui 100", "guis/mpmain.gui 100",
                                                       "guis/mpmsgmode.gui 100", "guis/netmenu.gui 100"}));
}

// The value printed after tks is teamFrags, whatever the game type.
TEST_F(MultiplayerTeamsTest, TheScoreLineNamesTeamScoreAndTeamScore) {
    AddPlayer(1, 1);
    mp.clients[1].frags = -3;
    mp.clients[1].teamFrags = 12;
    // Old content shows that the refused client numbers below really write an empty string and do
    // not just leave the buffer alone.
    char buffer[64] = "stale";
    mp.FormatClientScore(1, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "team=1 score=-3 tks=12");
    // Ten bytes hold nine characters and the end mark, so the line is cut after "team=1 sc".
    char small[10];
    mp.FormatClientScore(1, small, sizeof(small));
    EXPECT_STREQ(small, "team=1 sc");
    // Numbers without a player, whether an empty slot or far outside the range, give an empty
    // line.
    for (int clientNum : {0, 2, -1, 32, 4096}) {
        mp.FormatClientScore(clientNum, buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, "") << clientNum;
    }
}

TEST_F(MultiplayerTeamsTest, TheCommandsAskTheServerOrRefuse) {
    vxCommandRecorder recorder;
    vxScopedGlobal<vxCmdSystem> installedRecorder(cmdSystem, &recorder);
    vxClientSends net;
    vxScopedGlobal<vxNetworkSystem> installedNet(networkSystem, &net);
    // Must follow the installation of the recorder, which is what keeps the commands for Run.
    vxMultiplayerGame::RegisterCommands();
    AddPlayer(0);

    // The request goes to the server as the message id alone, with no arguments.
    recorder.Run("clientDropWeapon");
    EXPECT_EQ(net.sent, std::vector<vxBytes>{vxBytes{GAMEMSG_DROP_WEAPON}});
    recorder.Run("serverForceReady");
    EXPECT_EQ(EventsSent(), std::vector<std::string>{"8 0 0"});

    game.isClient = true;
    game.isServer = false;
    // Throws away earlier output, so that the refusal can be compared as the exact text.
    Printed();
    recorder.Run("serverForceReady");
    EXPECT_EQ(Printed(), "forceReady: multiplayer server only\n");
    game.isMultiplayer = false;
    recorder.Run("clientDropWeapon");
    EXPECT_EQ(Printed(), "clientDropWeapon: only valid in multiplayer\n");
    // The count is still the one from the first command: the refused one sent nothing.
    EXPECT_EQ(net.sent.size(), 1u);

    // A server ignores the requests of a slot without a player.
    game.isClient = false;
    game.isServer = true;
    game.isMultiplayer = true;
    mp.DropWeaponOfClient(3);
    mp.KillClient(3);
    mp.KillClient(-1);
    mp.DropWeaponOfClient(99);
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
