// The match's states on a scripted game clock: warm-up, the countdown and its words, the frag
// limit and its hold, the time limit, sudden death, the review pause, the next game, aborts and
// map restarts.
#include <gtest/gtest.h>

#include "core/lib/BitMsg.h"
#include "game/SysCvar.h"
#include "game/network/GameMessages.h"
#include "session/NetworkSystem.h"
#include "tests/game/mp/MultiplayerTestSupport.h"
#include "tests/game/network/NetTestSupport.h"

namespace {

// Drives the match one Frame at a time on a clock the tests control, then checks its state, its
// timers and what it sent, played and printed. Sent() and Printed() hand over what has gathered
// since their last call and empty it, so tests call them first to drop the set-up output and again
// for the part they check. Loops over cases share one match object, so each pass clears it and
// removes the players of the pass before. Where the way to a state doesn't matter, a test calls
// NewState or writes the state directly.
class MultiplayerGameTest : public MultiplayerTest {
protected:
    // Two players in a running match of the type, the messages of the way there dropped.
    void StartMatch(int gameType, int players = 2) {
        // The type must stand before NewState, because entering the match reads it: in last man,
        // for example, it decides the starting scores.
        game.gameType = gameType;
        for (int i = 0; i < players; i++) {
            // The second argument is the team, so three players land on teams 0, 1 and 0.
            AddPlayer(i, i % 2);
        }
        mp.NewState(GAMEON);
        Sent();
        Printed();
    }
    // Byte 0 of a message is its identifier and byte 1 the sound event. The order of sending is
    // kept but the receiver is dropped, so tests that care who hears a sound use OfId directly.
    std::vector<int> SoundEvents(const std::vector<vxMpMessage>& messages) {
        std::vector<int> events;
        for (const vxMpMessage& m : OfId(messages, GAMEMSG_SOUND_EVENT)) {
            events.push_back(m.bytes[1]);
        }
        return events;
    }
};

// Each row gives the state after a single frame. With si_warmup "0" two players are enough, while
// "1" also waits until they are ready. In team deathmatch both teams need a player: two players on
// team 0 stay in warm-up, one on each team start the countdown.
TEST_F(MultiplayerGameTest, WarmupEndsWhenEnoughPlayersAreReady) {
    const struct {
        const char* warmup;
        int gameType;
        int players;
        bool sameTeam;
        bool allReady;
        int state;
    } cases[] = {
        {"0", GAME_DM, 2, false, false, COUNTDOWN}, {"0", GAME_DM, 1, false, false, WARMUP},
        {"1", GAME_DM, 2, false, false, WARMUP},    {"1", GAME_DM, 2, false, true, COUNTDOWN},
        {"0", GAME_TDM, 2, true, false, WARMUP},    {"0", GAME_TDM, 2, false, false, COUNTDOWN},
    };
    for (const auto& c : cases) {
        // Clear resets the match but leaves the player entities, so these are removed separately.
        // Otherwise the row with one player would still find two.
        mp.Clear();
        for (int i = 0; i < MAX_CLIENTS; i++) {
            if (game.entities[i]) {
                RemovePlayer(i);
            }
        }
        game.gameType = c.gameType;
        game.serverInfo.Set("si_warmup", c.warmup);
        for (int i = 0; i < c.players; i++) {
            AddPlayer(i, c.sameTeam ? 0 : i)->ready = c.allReady;
        }
        // Adding players may send and print too, and the checks below compare the exact text of
        // the one frame.
        Sent();
        Printed();
        Frame();
        EXPECT_EQ(mp.state, c.state) << c.warmup << " " << c.gameType << " " << c.players;
        if (c.state == COUNTDOWN) {
            // One frame takes both steps, from the cleared state through warm-up into the
            // countdown.
            EXPECT_EQ(Printed(), "INACTIVE -> WARMUP\nWARMUP -> COUNTDOWN\n");
            EXPECT_EQ(mp.nextState, GAMEON);
            EXPECT_EQ(mp.nextStateTime, game.time + 10000);
            const std::vector<vxMpMessage> warmup = OfId(Sent(), GAMEMSG_WARMUP_TIME);
            ASSERT_EQ(warmup.size(), 1u);
            EXPECT_EQ(warmup[0].to, -1);
            vxBitMsg msg;
            InitReading(msg, warmup[0].bytes);
            // Skips the identifier. The end of the countdown follows as 32 bits of absolute game
            // time, not as a remaining duration.
            msg.ReadByte();
            EXPECT_EQ(msg.ReadLong(), game.time + 10000);
        } else {
            EXPECT_EQ(mp.warmupText, "Warming up.. waiting for players to get ready");
        }
    }
}

TEST_F(MultiplayerGameTest, TheCountdownSaysEachWordOnceThenTheMatchBegins) {
    AddPlayer(0);
    AddPlayer(1);
    // Readiness and its change time get values that the entry into the match must visibly reset.
    ui_ready.SetString("Ready");
    mp.userInfoChangeTime[USERINFO_READY] = 99999;
    Frame();
    ASSERT_EQ(mp.state, COUNTDOWN);
    Sent();
    // Kept before the loop, which runs on until the state has changed and the countdown's own
    // timer no longer counts.
    const int end = mp.nextStateTime;
    std::vector<std::pair<int, int>> words;  // event, milliseconds left
    std::vector<std::string> texts;
    while (mp.state == COUNTDOWN) {
        Frame();
        for (int event : SoundEvents(Sent())) {
            // The frame that leaves the countdown is read here too, and its "fight" belongs to the
            // match, not to the countdown's words.
            if (event != SND_FIGHT) {
                words.push_back({event, end - game.time});
            }
        }
        // The text is sampled while the countdown still runs and stored when it differs from the
        // last one, so front and back are the first and last texts shown.
        if (mp.state == COUNTDOWN && (texts.empty() || texts.back() != mp.warmupText.c_str())) {
            texts.push_back(mp.warmupText.c_str());
        }
    }
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].first, SND_THREE);
    // "Three" falls in the second that has 2000 to 2999 ms left, "two" in the next one. An exact
    // value would tie the test to the frame length.
    EXPECT_TRUE(words[0].second >= 2000 && words[0].second < 3000) << words[0].second;
    EXPECT_EQ(words[1].first, SND_TWO);
    EXPECT_TRUE(words[1].second >= 1000 && words[1].second < 2000) << words[1].second;
    EXPECT_EQ(words[2].first, SND_ONE);
    EXPECT_TRUE(words[2].second > -1000 && words[2].second < 1000) << words[2].second;
    EXPECT_EQ(texts.front(), "Match starts in 10");
    EXPECT_EQ(texts.back(), "Match starts in 1");
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"sound/feedback/three.wav", "sound/feedback/two.wav",
                                                       "sound/feedback/one.wav", "sound/feedback/fight.wav"}));

    // Entering the match: a local restart, the clients' restart with one 0 bit, "fight".
    EXPECT_EQ(mp.state, GAMEON);
    // The change comes in the first frame whose time is past the end; a frame exactly on it would
    // still be countdown.
    EXPECT_GT(game.time, end);
    EXPECT_EQ(game.restarts, 1);
    EXPECT_EQ(mp.matchStartTime, game.time);
    EXPECT_STREQ(ui_ready.GetString(), "Not Ready");
    EXPECT_EQ(mp.userInfoChangeTime[USERINFO_READY], 0);
    EXPECT_EQ(mp.matchFragLimit, 10);
}

// In last man a player's frags and team frags start at the frag limit, here 3. The entry clears
// leadership and spectating but keeps the wins, which run across matches. The third player, added
// with false as its last argument, is not counted as present.
TEST_F(MultiplayerGameTest, EnteringTheMatchRestartsTheClientsAndResetsScores) {
    game.gameType = GAME_LASTMAN;
    game.serverInfo.Set("si_fragLimit", "3");
    vxPlayer* a = AddPlayer(0);
    vxPlayer* b = AddPlayer(1);
    vxPlayer* watcher = AddPlayer(2, 0, false);
    a->isLeader = true;
    a->spectating = b->spectating = true;
    mp.clients[0].wins = 4;
    mp.NewState(GAMEON);
    const std::vector<vxMpMessage> sent = Sent();
    const std::vector<vxMpMessage> restart = OfId(sent, GAMEMSG_RESTART);
    ASSERT_EQ(restart.size(), 1u);
    EXPECT_EQ(restart[0].to, -1);
    EXPECT_EQ(restart[0].bytes, (std::vector<unsigned char>{GAMEMSG_RESTART, 0}));
    EXPECT_EQ(SoundEvents(sent), std::vector<int>{SND_FIGHT});
    EXPECT_FALSE(a->isLeader);
    EXPECT_FALSE(a->spectating);
    EXPECT_EQ(mp.clients[0].frags, 3);
    EXPECT_EQ(mp.clients[1].teamFrags, 3);
    EXPECT_EQ(mp.clients[0].wins, 4);
    EXPECT_TRUE(a->lastManPresent);
    EXPECT_FALSE(watcher->lastManPresent);
}

TEST_F(MultiplayerGameTest, TheFragLimitWinsAfterATwoSecondHold) {
    StartMatch(GAME_DM);
    game.serverInfo.Set("si_fragLimit", "5");
    // The score is written straight into the client's slot; the next frame notices it without a
    // kill being played.
    mp.clients[0].frags = 5;
    Frame();
    EXPECT_EQ(Printed(), "enter FragLimit timeout, player 0 is leader\n");
    // The hold counts from the frame that saw the limit reached, not from the frag itself.
    const int hold = game.time + 2000;
    EXPECT_EQ(mp.fragLimitTimeout, hold);
    EXPECT_EQ(RunUntilStateChange(5000), GAMEREVIEW);
    // The match ends in the first 16 ms frame past the hold, so the time lies 1 to 16 ms after it.
    EXPECT_GT(game.time, hold);
    EXPECT_LE(game.time, hold + 16);
    EXPECT_EQ(mp.lastWinner, 0);
    EXPECT_EQ(mp.clients[0].wins, 1);
    EXPECT_EQ(mp.clients[1].wins, 0);
    for (int i = 0; i < 2; i++) {
        const vxPlayer* p = static_cast<vxPlayer*>(game.entities[i]);
        EXPECT_TRUE(p->spectating);
        EXPECT_FALSE(p->forcedReady);
    }
    // Winner and loser hear different sounds, so the receivers are checked along with the events.
    const std::vector<vxMpMessage> sounds = OfId(Sent(), GAMEMSG_SOUND_EVENT);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].to, 0);
    EXPECT_EQ(sounds[0].bytes[1], SND_YOUWIN);
    EXPECT_EQ(sounds[1].to, 1);
    EXPECT_EQ(sounds[1].bytes[1], SND_YOULOSE);
}

// At 5:5 there is no single leader, so the hold is dropped and sudden death begins at once. At 5:6
// a new hold starts for player 1, and this one runs out into a win.
TEST_F(MultiplayerGameTest, ALeaderOvertakenInsideTheHoldGivesSuddenDeath) {
    StartMatch(GAME_DM);
    game.serverInfo.Set("si_fragLimit", "5");
    mp.clients[0].frags = 5;
    Frame();
    ASSERT_NE(mp.fragLimitTimeout, 0);
    mp.clients[1].frags = 5;  // a tie: no single leader
    // Drops the line about the first hold. The next Printed() call comes two frames later and so
    // covers both the tie and the new leader.
    Printed();
    Frame();
    EXPECT_EQ(mp.state, SUDDENDEATH);
    EXPECT_EQ(mp.fragLimitTimeout, 0);
    EXPECT_EQ(SoundEvents(Sent()), std::vector<int>{SND_SUDDENDEATH});
    EXPECT_EQ(sounds.played.back(), "sound/feedback/sudden_death.wav");

    // Sudden death: the next single leader wins after holding it two seconds.
    mp.clients[1].frags = 6;
    Frame();
    // The announcements print their keys: these tests load no language file.
    EXPECT_EQ(
        Printed(),
        "#str_06732\nGAMEON -> SUDDENDEATH\n#str_04287\nenter sudden death FragLeader timeout, player 1 is leader\n");
    EXPECT_EQ(RunUntilStateChange(5000), GAMEREVIEW);
    EXPECT_EQ(mp.lastWinner, 1);
}

// A limit of 1 minute ends 60000 ms after matchStartTime. At 3:3 the match goes on in sudden death
// with no winner (-1); at 4:3 or 2:3 the leader wins without any hold.
TEST_F(MultiplayerGameTest, TheTimeLimitEndsTheMatchOrATieGoesToSuddenDeath) {
    const struct {
        int frags0;
        int frags1;
        int state;
        int winner;
    } cases[] = {{3, 3, SUDDENDEATH, -1}, {4, 3, GAMEREVIEW, 0}, {2, 3, GAMEREVIEW, 1}};
    for (const auto& c : cases) {
        mp.Clear();
        for (int i = 0; i < 2; i++) {
            if (game.entities[i]) {
                RemovePlayer(i);
            }
        }
        game.serverInfo.Set("si_timeLimit", "1");
        StartMatch(GAME_DM);
        mp.clients[0].frags = c.frags0;
        mp.clients[1].frags = c.frags1;
        const int limit = mp.matchStartTime + 60000;
        // 70000 ms leaves ten seconds beyond the limit, so a match that fails to end shows up as a
        // wrong state.
        EXPECT_EQ(RunUntilStateChange(70000), c.state) << c.frags0 << ":" << c.frags1;
        // A frame exactly on the limit already ends the match, unlike the frag limit's hold, which
        // must be passed.
        EXPECT_GE(game.time, limit);
        EXPECT_LT(game.time, limit + 16);
        EXPECT_EQ(mp.lastWinner, c.winner);
    }
}

// The map cycle's answer decides what follows. If it changes the server info, the match stays in
// NEXTGAME and a server map restart is queued; if not, the same frame goes on to warm-up.
TEST_F(MultiplayerGameTest, TheReviewPausesThenTheMapCycleDecides) {
    for (bool changes : {false, true}) {
        mp.Clear();
        for (int i = 0; i < 2; i++) {
            if (game.entities[i]) {
                RemovePlayer(i);
            }
        }
        commands.appended.clear();
        game.mapCycleChangesInfo = changes;
        game.mapCycles = 0;
        StartMatch(GAME_DM);
        mp.NewState(GAMEREVIEW);
        const int reviewStart = game.time;
        Frame();
        EXPECT_EQ(mp.nextState, NEXTGAME);
        // The pause is timed by the first frame after entering the review, hence one 16 ms frame
        // plus ten seconds.
        EXPECT_EQ(mp.nextStateTime, reviewStart + 16 + 10000);
        // NEXTGAME runs the map cycle in the frame that enters it.
        const int pauseEnd = mp.nextStateTime;
        EXPECT_EQ(RunUntilStateChange(20000), changes ? NEXTGAME : WARMUP);
        EXPECT_GT(game.time, pauseEnd);
        EXPECT_LE(game.time, pauseEnd + 16);
        EXPECT_EQ(game.mapCycles, 1);
        if (changes) {
            EXPECT_EQ(commands.appended, std::vector<std::string>{"serverMapRestart\n"});
            EXPECT_EQ(mp.state, NEXTGAME);
        } else {
            EXPECT_TRUE(commands.appended.empty());
            EXPECT_EQ(mp.state, WARMUP);
            // Everyone that wants to play is back in play.
            EXPECT_FALSE(static_cast<vxPlayer*>(game.entities[0])->spectating);
            EXPECT_FALSE(static_cast<vxPlayer*>(game.entities[1])->spectating);
        }
    }
}

TEST_F(MultiplayerGameTest, TooFewPlayersEndTheMatchWithoutAWinner) {
    StartMatch(GAME_DM, 3);
    mp.lastWinner = 2;
    RemovePlayer(2);
    // The leaving client was the last winner, so its number is forgotten. Two players remain,
    // which is still enough to go on.
    mp.DisconnectClient(2);
    EXPECT_EQ(mp.state, GAMEON);
    EXPECT_EQ(mp.lastWinner, -1);
    // The wish to spectate already takes the player out of the count. One is left, and the match
    // ends without giving that player a win.
    static_cast<vxPlayer*>(game.entities[1])->wantSpectate = true;
    Frame();
    EXPECT_EQ(mp.state, GAMEREVIEW);
    EXPECT_EQ(mp.lastWinner, -1);
    EXPECT_EQ(mp.clients[0].wins, 0);
}

// In warm-up a spectating player just loses the tourney slot, which becomes -1. The same check
// during the match finds the pair incomplete and ends in the review.
TEST_F(MultiplayerGameTest, TourneyWarmupForgetsASpectatingMatchPlayer) {
    game.gameType = GAME_TOURNEY;
    AddPlayer(0);
    AddPlayer(1)->spectating = true;
    mp.state = WARMUP;
    mp.tourneyPlayers[0] = 0;
    mp.tourneyPlayers[1] = 1;
    mp.CheckAbortGame();
    EXPECT_EQ(mp.tourneyPlayers[0], 0);
    EXPECT_EQ(mp.tourneyPlayers[1], -1);
    mp.state = GAMEON;
    mp.CheckAbortGame();
    EXPECT_EQ(mp.state, GAMEREVIEW);
}

TEST_F(MultiplayerGameTest, AMapRestartGoesBackToWarmup) {
    StartMatch(GAME_DM);
    // Leaves a state change pending, which the restart must cancel so that it can't fire in the
    // new warm-up.
    mp.nextState = GAMEREVIEW;
    mp.nextStateTime = 5;
    mp.MapRestart();
    EXPECT_EQ(mp.state, WARMUP);
    EXPECT_EQ(mp.nextState, INACTIVE);
    EXPECT_EQ(mp.nextStateTime, 0);
    EXPECT_EQ(mp.previousGameType, GAME_DM);
    EXPECT_EQ(Printed(), "GAMEON -> WARMUP\n");
    // Already in warm-up, so a second restart changes no state and prints no line.
    mp.MapRestart();
    EXPECT_EQ(Printed(), "");
}

TEST_F(MultiplayerGameTest, StatesHaveSevenNames) {
    const char* names[] = {"INACTIVE", "WARMUP", "COUNTDOWN", "GAMEON", "SUDDENDEATH", "GAMEREVIEW", "NEXTGAME"};
    for (int i = 0; i < STATE_COUNT; i++) {
        EXPECT_STREQ(vxMultiplayerGame::StateName(i), names[i]);
    }
    // Numbers just outside both ends give null, so a caller can't print a result without checking
    // it.
    EXPECT_EQ(vxMultiplayerGame::StateName(-1), nullptr);
    EXPECT_EQ(vxMultiplayerGame::StateName(7), nullptr);
    // An unknown state runs no step.
    AddPlayer(0);
    AddPlayer(1);
    // Two players would be enough to leave warm-up, so an unchanged state shows that no step ran.
    mp.state = 9;
    Frame();
    EXPECT_EQ(mp.state, 9);
    EXPECT_EQ(mp.warmupText, "");
}

}  // namespace

namespace {

// Answers a ping of base plus the client number, so each value tells which slot it was asked for.
class vxPingNetwork : public vxNetworkSystem {
public:
    int base = 10;
    void ServerSendReliableMessage(int, const vxBitMsg&) override {}
    void ServerSendReliableMessageExcluding(int, const vxBitMsg&) override {}
    int ServerGetClientPing(int clientNum) override { return base + clientNum; }
    void ClientSendReliableMessage(const vxBitMsg&) override {}
    int ClientGetTimeSinceLastPacket() override { return 0; }
};

// The copy takes the slots below the client count whether or not a player sits there: with clients
// 0 and 2, slot 1 gets 11 and slot 3 stays 0. The next copy waits until the clock has passed
// nextPingTime.
TEST_F(MultiplayerGameTest, PingsAreCopiedOnceASecond) {
    vxPingNetwork network;
    vxScopedGlobal<vxNetworkSystem> installedNetwork(networkSystem, &network);
    AddPlayer(0);
    AddPlayer(2);
    Frame();
    EXPECT_EQ(mp.clients[0].ping, 10);
    EXPECT_EQ(mp.clients[1].ping, 11);  // every slot below the client count
    EXPECT_EQ(mp.clients[2].ping, 12);
    EXPECT_EQ(mp.clients[3].ping, 0);
    EXPECT_EQ(mp.nextPingTime, game.time + 1000);
    network.base = 50;
    // The refresh itself moves nextPingTime on, so the loop compares with a copy. Against the live
    // value it would not end.
    const int next = mp.nextPingTime;
    while (game.time <= next) {
        Frame();
        EXPECT_EQ(mp.clients[0].ping, game.time <= next ? 10 : 50) << game.time;
    }
}

}  // namespace
