// Scores and deaths per game type, ranks and leaders, the frag limit, wins, global sounds, the
// tourney queue over several matches and Last Man lives.
#include <gtest/gtest.h>

#include <climits>

#include "game/network/GameMessages.h"
#include "tests/game/mp/MultiplayerTestSupport.h"
#include "tests/support/DeclManagerDouble.h"

namespace {

// Tests drive mp and game directly and check scores, flags and queued messages. Tests that loop
// over a table call ClearPlayers at the top of each case, so no score or flag leaks from one row
// into the next.
class MultiplayerScoresTest : public MultiplayerTest {
protected:
    // Client numbers double as entity numbers because AddPlayer registers each player under its
    // client number. The cast is unchecked, and an empty slot gives null.
    vxPlayer* P(int n) { return static_cast<vxPlayer*>(game.entities[n]); }
    // Recomputes the ranks first, then reads only the first rankCount entries; what lies past them
    // in rankedPlayers is not looked at.
    std::vector<int> Ranked() {
        mp.UpdatePlayerRanks();
        std::vector<int> out;
        for (int i = 0; i < mp.rankCount; i++) {
            out.push_back(mp.rankedPlayers[i]->entityNumber);
        }
        return out;
    }
    // The entities go first, while mp still knows them, and then the match state. numClients has
    // to be reset by hand: AddPlayer only ever raises it, so a smaller case would otherwise keep
    // the count of a larger one.
    void ClearPlayers() {
        for (int i = 0; i < MAX_CLIENTS; i++) {
            if (game.entities[i]) {
                RemovePlayer(i);
            }
        }
        mp.Clear();
        game.numClients = 0;
    }
};

// A kill in Team DM moves the team score of every member: player 0 killing player 1 gives
// teamFrags 1 to players 0 and 2. Killing the team mate, player 2, costs the killer one frag and
// its team one point. In Last Man the frags are lives, so only the dead player changes, from 3 to
// 2, and the killer gains nothing.
TEST_F(MultiplayerScoresTest, DeathsScoreByGameType) {
    const struct {
        int gameType;
        int killer;  // -1 none
        int dead;
        int frags[3];
        int teamFrags[3];
    } cases[] = {
        // Players 0 and 2 are on team 0, player 1 on team 1.
        {GAME_DM, 0, 1, {1, 0, 0}, {0, 0, 0}},      {GAME_DM, 0, 0, {-1, 0, 0}, {0, 0, 0}},
        {GAME_DM, -1, 1, {0, -1, 0}, {0, 0, 0}},    {GAME_TDM, 0, 1, {1, 0, 0}, {1, 0, 1}},
        {GAME_TDM, 0, 2, {-1, 0, 0}, {-1, 0, -1}},  {GAME_TDM, 1, 1, {0, -1, 0}, {0, -1, 0}},
        {GAME_LASTMAN, 0, 1, {3, 2, 3}, {0, 0, 0}}, {GAME_LASTMAN, -1, 1, {3, 2, 3}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        ClearPlayers();
        game.gameType = c.gameType;
        for (int i = 0; i < 3; i++) {
            AddPlayer(i, i == 1 ? 1 : 0);
            mp.clients[i].frags = c.gameType == GAME_LASTMAN ? 3 : 0;
        }
        // A killer of -1 becomes a null player, which is a death that nobody caused. It costs the
        // dead player a frag, as a suicide does.
        mp.PlayerDeath(P(c.dead), c.killer >= 0 ? P(c.killer) : nullptr, false);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(mp.clients[i].frags, c.frags[i]) << c.gameType << " " << c.killer << " " << c.dead << " " << i;
            EXPECT_EQ(mp.clients[i].teamFrags, c.teamFrags[i]) << c.gameType << " " << c.killer << " " << i;
        }
    }
}

// In the first row the two players with 5 frags, clients 1 and 3, come first in client order, then
// clients 0 and 2 with 2 each. In the second Team DM row team 1 leads 6 to 5, so client 2 with 3
// frags ranks above client 1 with 4: the team score decides before a player's own.
TEST_F(MultiplayerScoresTest, RanksKeepClientOrderOnTiesAndFollowTheType) {
    const struct {
        int gameType;
        int frags[4];
        int teamFrags[4];
        int teams[4];
        std::vector<int> ranked;
    } cases[] = {
        {GAME_DM, {2, 5, 2, 5}, {}, {}, {1, 3, 0, 2}},
        {GAME_DM, {0, 0, 0, 0}, {}, {}, {0, 1, 2, 3}},
        // Equal team scores: team 0 first, each team by frags.
        {GAME_TDM, {1, 4, 3, 0}, {5, 5, 5, 5}, {1, 0, 1, 0}, {1, 3, 2, 0}},
        {GAME_TDM, {1, 4, 3, 0}, {6, 5, 6, 5}, {1, 0, 1, 0}, {2, 0, 1, 3}},
        // Last Man leaves out players without lives.
        {GAME_LASTMAN, {2, LASTMAN_NO_LIVES, 3, 0}, {}, {}, {2, 0, 3}},
        // Tourney ranks only the two match players (1 and 3).
        {GAME_TOURNEY, {9, 1, 9, 2}, {}, {}, {3, 1}},
    };
    for (const auto& c : cases) {
        ClearPlayers();
        game.gameType = c.gameType;
        // Set in every case, though only the tourney row depends on it: clients 0 and 2 have 9
        // frags there and are still left out, which gives 3 and then 1.
        mp.tourneyPlayers[0] = 1;
        mp.tourneyPlayers[1] = 3;
        for (int i = 0; i < 4; i++) {
            AddPlayer(i, c.teams[i]);
            mp.clients[i].frags = c.frags[i];
            mp.clients[i].teamFrags = c.teamFrags[i];
        }
        EXPECT_EQ(Ranked(), c.ranked) << c.gameType;
    }
    // Spectators and players not yet in the game are not ranked.
    ClearPlayers();
    // Only client 0 is both playing and in the game, so it alone is expected.
    game.gameType = GAME_DM;
    AddPlayer(0);
    AddPlayer(1)->wantSpectate = true;
    AddPlayer(2, 0, false);
    EXPECT_EQ(Ranked(), std::vector<int>{0});
}

// FragLeader answers in two ways: it returns one player or null, and it sets isLeader on each
// player that shares the top score. With frags 3, 3, 2 it returns null but flags clients 0 and 1.
// In Team DM with team scores 4, 2, 4 clients 0 and 2 are team mates, not rivals, so both are
// flagged and client 2 is returned.
TEST_F(MultiplayerScoresTest, TheLeaderIsSingleOrNone) {
    const struct {
        int gameType;
        int frags[3];
        int teamFrags[3];
        bool spectating[3];
        int leader;
        bool flagged[3];
    } cases[] = {
        {GAME_DM, {3, 1, 2}, {}, {}, 0, {true, false, false}},
        {GAME_DM, {3, 3, 2}, {}, {}, -1, {true, true, false}},
        // A spectating best player is flagged by nobody and leads nobody.
        {GAME_DM, {3, 1, 2}, {}, {true, false, false}, -1, {false, false, false}},
        {GAME_DM, {-9999, -9999, -9999}, {}, {}, -1, {true, true, true}},
        // Team DM (teams 0, 1, 0): one team at the top leads through its last flagged player.
        {GAME_TDM, {0, 0, 0}, {4, 2, 4}, {}, 2, {true, false, true}},
        {GAME_TDM, {0, 0, 0}, {4, 4, 4}, {}, -1, {true, true, true}},
    };
    for (const auto& c : cases) {
        ClearPlayers();
        game.gameType = c.gameType;
        for (int i = 0; i < 3; i++) {
            AddPlayer(i, i == 1 ? 1 : 0)->spectating = c.spectating[i];
            mp.clients[i].frags = c.frags[i];
            mp.clients[i].teamFrags = c.teamFrags[i];
        }
        // A leftover flag on client 1. The rows that expect false for it prove that FragLeader
        // clears old flags and doesn't just add new ones.
        P(1)->isLeader = true;
        vxPlayer* leader = mp.FragLeader();
        EXPECT_EQ(leader ? leader->entityNumber : -1, c.leader) << c.gameType << " " << c.frags[0];
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(P(i)->isLeader, c.flagged[i]) << c.gameType << " " << i;
        }
    }
}

// Limits of "0" and "-3" both count as 100: 99 frags do not win and 100 do. The limit itself is
// enough, so 5 frags win at a limit of 5. In Last Man the limit gives the lives, and the winner is
// the one player who still has some: 2 against 0 wins, 2 against 1 goes on.
TEST_F(MultiplayerScoresTest, TheFragLimitIsAHundredWhenNotSet) {
    const struct {
        int gameType;
        const char* limit;
        int frags0;
        int frags1;
        int winner;
    } cases[] = {
        {GAME_DM, "5", 5, 1, 0},       {GAME_DM, "5", 4, 1, -1},   {GAME_DM, "0", 99, 1, -1},
        {GAME_DM, "0", 100, 1, 0},     {GAME_DM, "-3", 100, 1, 0}, {GAME_LASTMAN, "3", 2, 0, 0},
        {GAME_LASTMAN, "3", 2, 1, -1},
    };
    for (const auto& c : cases) {
        ClearPlayers();
        game.gameType = c.gameType;
        game.serverInfo.Set("si_fragLimit", c.limit);
        AddPlayer(0);
        AddPlayer(1);
        mp.clients[0].frags = c.frags0;
        mp.clients[1].frags = c.frags1;
        vxPlayer* winner = mp.FragLimitHit();
        EXPECT_EQ(winner ? winner->entityNumber : -1, c.winner) << c.gameType << " " << c.limit << " " << c.frags0;
    }
}

// One minute is 60000 ms, and the limit is hit on that very millisecond. A start of 0x7fffffff
// plus 60000 does not fit an int; a wrapped, negative end would look long past and stop the match
// at once. The INT_MIN row covers the other direction, where the time elapsed, 2147483648 ms, does
// not fit either. A limit of "0" never ends the match.
TEST_F(MultiplayerScoresTest, TheTimeLimitHoldsAtTheEndOfTheClock) {
    const struct {
        int start;
        int now;
        const char* minutes;
        bool hit;
    } cases[] = {
        {0, 59999, "1", false},
        {0, 60000, "1", true},
        {1000, 0x7fffffff, "0", false},
        // A match begun late on the clock ends past the int range, never before it began.
        {0x7fffffff, 0x7fffffff, "1", false},
        {0x7fffffff - 60000, 0x7fffffff, "1", true},
        {0x7fffffff - 100, 0x7fffffff, "60", false},
        {INT_MIN, 0, "60", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.now) + " " + c.minutes);
        mp.matchStartTime = c.start;
        game.time = c.now;
        game.serverInfo.Set("si_timeLimit", c.minutes);
        EXPECT_EQ(mp.TimeLimitHit(), c.hit);
    }
}

TEST_F(MultiplayerScoresTest, GlobalSoundsPlayForTheLocalClientAndTravelToTheTarget) {
    // Declared before the guard, so the guard puts the old declaration manager back before this
    // one is destroyed.
    vxDeclManagerDouble decls;
    vxScopedGlobal<vxDeclManager> installedDecls(declManager, &decls);
    // The sound for client 2 is both played here and sent, while the one for client 3 is only
    // sent.
    game.localClientNum = 2;
    mp.PlayGlobalSound(2, SND_FIGHT);
    mp.PlayGlobalSound(3, SND_ONE);
    mp.PlayGlobalSound(-1, SND_COUNT);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"sound/feedback/fight.wav"});
    EXPECT_EQ(game.warnings, std::vector<std::string>{"unknown global sound event 10"});
    // Three calls give three messages: the unknown event plays nothing and draws a warning, but is
    // still sent. Sent also empties the queue, so the later checks for emptiness see only what
    // came after.
    const std::vector<vxMpMessage> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].to, 2);
    EXPECT_EQ(sent[0].bytes, (std::vector<unsigned char>{GAMEMSG_SOUND_EVENT, SND_FIGHT}));
    EXPECT_EQ(sent[1].to, 3);
    // A sound shader the declarations lack is played but not sent.
    mp.PlayGlobalSound(-1, GLOBAL_SOUND_SHADER, "no_such_shader");
    EXPECT_EQ(sounds.played.back(), "no_such_shader");
    EXPECT_TRUE(Sent().empty());
    // A client only plays what it receives.
    game.isClient = true;
    mp.PlayGlobalSound(-1, SND_YOUWIN);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(sounds.played.back(), "sound/feedback/voc_youwin.wav");
}

// A Team DM win counts for each member of the winner's team, and players outside the match hear
// nothing. The wins and the sounds are checked together because one call to UpdateWinsLosses makes
// both.
TEST_F(MultiplayerScoresTest, WinsCountForTheWinnerItsTeamOrNobody) {
    const struct {
        int gameType;
        int wins[3];
        int sounds[3];  // -1: none
    } cases[] = {
        // Player 0 wins; player 2 is on its team (Team DM), waits (Tourney) or spectates (others).
        {GAME_DM, {1, 0, 0}, {SND_YOUWIN, SND_YOULOSE, -1}},
        {GAME_TDM, {1, 0, 1}, {SND_YOUWIN, SND_YOULOSE, SND_YOUWIN}},
        {GAME_TOURNEY, {1, 0, 0}, {SND_YOUWIN, SND_YOULOSE, -1}},
    };
    for (const auto& c : cases) {
        ClearPlayers();
        game.gameType = c.gameType;
        mp.tourneyPlayers[0] = 0;
        mp.tourneyPlayers[1] = 1;
        AddPlayer(0, 0);
        AddPlayer(1, 1);
        AddPlayer(2, 0)->wantSpectate = c.gameType == GAME_DM;
        // Drops whatever adding the players has queued, so that only the sounds of the win are
        // read below.
        Sent();
        mp.UpdateWinsLosses(P(0));
        int heard[3] = {-1, -1, -1};
        for (const vxMpMessage& m : OfId(Sent(), GAMEMSG_SOUND_EVENT)) {
            // Byte 0 is the message id and byte 1 the sound event. Using m.to as an index relies
            // on each of these sounds being addressed to a single client, not to everyone with -1.
            heard[m.to] = m.bytes[1];
        }
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(mp.clients[i].wins, c.wins[i]) << c.gameType << " " << i;
            EXPECT_EQ(heard[i], c.sounds[i]) << c.gameType << " " << i;
        }
        EXPECT_EQ(mp.lastWinner, 0);
        // Without a winner lastWinner goes back to -1, so an earlier winner is not carried on.
        mp.UpdateWinsLosses(nullptr);
        EXPECT_EQ(mp.lastWinner, -1);
    }
}

// The matches are played by 3 and 2, then 2 and 1, then 1 and 0. After the second, client 0 has
// sat out two matches and client 3 only one, so client 0 joins the winner, 1. After the third,
// client 3 has waited longer than client 2 and gets the slot.
TEST_F(MultiplayerScoresTest, TourneyPlayersCycleOverThreeMatches) {
    game.gameType = GAME_TOURNEY;
    for (int i = 0; i < 4; i++) {
        // Spawn times are 400, 300, 200 and 100 for clients 0 to 3, the reverse of client order,
        // so filling the slots by client number would fail.
        AddPlayer(i)->spawnedTime = 100 * (4 - i);  // the later clients spawned first
    }
    // Warm-up: the earliest spawned players take the slots.
    mp.FillTourneySlots();
    EXPECT_EQ(mp.tourneyPlayers[0], 3);
    EXPECT_EQ(mp.tourneyPlayers[1], 2);
    const int winners[3] = {2, 1, 1};
    const int pairs[3][2] = {{2, 1}, {1, 0}, {1, 3}};
    for (int match = 0; match < 3; match++) {
        mp.NewState(GAMEON);
        for (int i = 0; i < 4; i++) {
            const bool plays = i == mp.tourneyPlayers[0] || i == mp.tourneyPlayers[1];
            EXPECT_EQ(P(i)->spectating, !plays) << match << " " << i;
        }
        // The winner is handed over with the state change, and CycleTourneyPlayers keeps it in the
        // first slot, so the review has to come before the cycle.
        mp.NewState(GAMEREVIEW, P(winners[match]));
        // Clears the messages of the state changes, so that the two line messages counted below
        // come from the cycle alone.
        Sent();
        mp.CycleTourneyPlayers();
        // The last winner first, then the player that waited longest.
        EXPECT_EQ(mp.tourneyPlayers[0], pairs[match][0]) << match;
        EXPECT_EQ(mp.tourneyPlayers[1], pairs[match][1]) << match;
        for (int i = 0; i < 4; i++) {
            const bool plays = i == mp.tourneyPlayers[0] || i == mp.tourneyPlayers[1];
            EXPECT_EQ(P(i)->spectating, !plays) << match << " " << i;
        }
        // The two waiting players get places 1 and 2 in the line, the longer waiter first.
        const std::vector<vxMpMessage> line = OfId(Sent(), GAMEMSG_TOURNEY_LINE);
        ASSERT_EQ(line.size(), 2u) << match;
        EXPECT_EQ(line[0].bytes[1], 1);
        EXPECT_EQ(line[1].bytes[1], 2);
        EXPECT_GE(P(line[0].to)->tourneyRank, P(line[1].to)->tourneyRank);
    }
    mp.PrintTourneyRanks();
    EXPECT_NE(game.printed.find("client 0: rank "), std::string::npos);
}

// Ranks are 1, 2, 2 and 2, client 3 is in the match and the other slot is empty. Each pass down
// the ranks hands out one place: client 1 gets the first for rank 2 and client 0 the second for
// rank 1. Client 2, equal in rank to client 1, gets no message.
TEST_F(MultiplayerScoresTest, WaitersOfEqualRankGetOnePlaceAPass) {
    game.gameType = GAME_TOURNEY;
    for (int i = 0; i < 4; i++) {
        AddPlayer(i)->tourneyRank = 2;
    }
    P(0)->tourneyRank = 1;
    mp.tourneyPlayers[0] = 3;
    mp.tourneyPlayers[1] = -1;
    mp.UpdateTourneyLine();
    const std::vector<vxMpMessage> line = OfId(Sent(), GAMEMSG_TOURNEY_LINE);
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].to, 1);
    EXPECT_EQ(line[0].bytes[1], 1);
    EXPECT_EQ(line[1].to, 0);
    EXPECT_EQ(line[1].bytes[1], 2);
}

// Frags serve as lives, filled from si_fragLimit when the match starts, so the limit must be set
// before NewState. Three deaths bring client 0 from 3 to 0.
TEST_F(MultiplayerScoresTest, LastManPlayersRunOutOfLives) {
    game.gameType = GAME_LASTMAN;
    game.serverInfo.Set("si_fragLimit", "3");
    for (int i = 0; i < 3; i++) {
        AddPlayer(i);
    }
    mp.NewState(GAMEON);
    EXPECT_EQ(mp.clients[0].frags, 3);
    // Player 0 dies three times; its respawn after the third puts it out.
    for (int death = 0; death < 3; death++) {
        mp.PlayerDeath(P(0), P(1), false);
        // Death alone does not put a player out. The respawn that finds no lives left does, and
        // replaces the 0 by LASTMAN_NO_LIVES, which also takes the player out of the ranking.
        P(0)->forceRespawn = true;
        mp.CheckRespawns();
    }
    EXPECT_TRUE(P(0)->lastManOver);
    EXPECT_TRUE(P(0)->spectating);
    EXPECT_EQ(mp.clients[0].frags, LASTMAN_NO_LIVES);
    EXPECT_EQ(Printed(),
              "INACTIVE -> GAMEON\n#str_04292\n#str_04292\n#str_04292\nclient 0 has lost all last man lives\n");
    mp.UpdatePlayerRanks();
    EXPECT_EQ(mp.rankCount, 2);

    // The last two die together: the second stays in play, and wins.
    mp.clients[1].frags = 0;
    mp.clients[2].frags = 0;
    // Both ask in the same pass. Client 1 is handled first and goes out, which leaves client 2 as
    // the last one standing, so it is spared although its lives are at 0 too.
    P(1)->forceRespawn = P(2)->forceRespawn = true;
    mp.CheckRespawns();
    EXPECT_TRUE(P(1)->lastManOver);
    EXPECT_FALSE(P(2)->lastManOver);
    EXPECT_FALSE(P(2)->spectating);
    vxPlayer* winner = mp.FragLimitHit();
    ASSERT_NE(winner, nullptr);
    EXPECT_EQ(winner->entityNumber, 2);
}

// Only players still in the match are marked, so client 2 stays unmarked. In Deathmatch the same
// call does nothing.
TEST_F(MultiplayerScoresTest, ALastManLeaderLostInTheHoldLetsEveryoneLeftPlayAgain) {
    game.gameType = GAME_LASTMAN;
    AddPlayer(0);
    AddPlayer(1);
    AddPlayer(2)->lastManOver = true;
    mp.MarkLastManPlayAgainInLastMan();
    EXPECT_TRUE(P(0)->lastManPlayAgain);
    EXPECT_TRUE(P(1)->lastManPlayAgain);
    EXPECT_FALSE(P(2)->lastManPlayAgain);
    game.gameType = GAME_DM;
    // Cleared by hand, as the flag set by the first call would otherwise hide whether the second
    // one marks anybody.
    P(0)->lastManPlayAgain = false;
    mp.MarkLastManPlayAgainInLastMan();
    EXPECT_FALSE(P(0)->lastManPlayAgain);
}

// The player starts as a spectator asking to respawn, so a false result means it came back into
// play. The review lets nobody in. Sudden death lets in only the leader in Deathmatch, but any
// player in Team DM.
TEST_F(MultiplayerScoresTest, RespawnsFollowTheTypeAndState) {
    const struct {
        int gameType;
        int state;
        bool leader;
        bool spectating;
    } cases[] = {
        {GAME_DM, WARMUP, false, false},       {GAME_DM, GAMEREVIEW, false, true},
        {GAME_DM, SUDDENDEATH, false, true},   {GAME_DM, SUDDENDEATH, true, false},
        {GAME_TDM, SUDDENDEATH, false, false}, {GAME_LASTMAN, COUNTDOWN, false, false},
    };
    for (const auto& c : cases) {
        ClearPlayers();
        game.gameType = c.gameType;
        vxPlayer* p = AddPlayer(0);
        AddPlayer(1);
        AddPlayer(2);
        // Written directly instead of through NewState, so that no side effect of a state change
        // touches the player before CheckRespawns.
        mp.state = c.state;
        p->spectating = true;
        p->forceRespawn = true;
        p->isLeader = c.leader;
        mp.CheckRespawns();
        EXPECT_EQ(p->spectating, c.spectating) << c.gameType << " " << c.state << " " << c.leader;
    }
    // A player that asks to spectate loses its frags.
    ClearPlayers();
    game.gameType = GAME_DM;
    vxPlayer* p = AddPlayer(0);
    mp.clients[0].frags = 7;
    p->wantSpectate = true;
    mp.CheckRespawns();
    EXPECT_TRUE(p->spectating);
    EXPECT_EQ(mp.clients[0].frags, 0);
}

// On the server a spawn clears the 9 old frags, stamps the spawn time and, with a tourney match
// running, starts the player at rank 1 in the queue.
TEST_F(MultiplayerScoresTest, SpawningAndEnteringTheGameKeepTheSlot) {
    game.gameType = GAME_TOURNEY;
    mp.state = GAMEON;
    vxPlayer* p = AddPlayer(4);
    mp.clients[4].frags = 9;
    game.time = 5000;
    mp.SpawnPlayer(4);
    EXPECT_EQ(mp.clients[4].frags, 0);
    EXPECT_TRUE(mp.clients[4].inGame);
    EXPECT_EQ(p->spawnedTime, 5000);
    EXPECT_EQ(p->tourneyRank, 1);
    game.isClient = true;
    // On a client the same call leaves the slot out of the game, although the spawn before had put
    // it in.
    mp.SpawnPlayer(4);
    EXPECT_FALSE(mp.clients[4].inGame);

    game.isClient = false;
    game.clientUserInfo[4].Set("ui_name", "Ann");
    mp.EnterGame(4);
    EXPECT_TRUE(mp.clients[4].inGame);
    const std::vector<vxMpMessage> chat = OfId(Sent(), GAMEMSG_CHAT);
    ASSERT_EQ(chat.size(), 1u);
    EXPECT_EQ(chat[0].to, -1);
    // The slot is in the game already, so entering again is silent; the arrival is announced to
    // everyone just once.
    mp.EnterGame(4);
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
