// The match client's texts: the timer, the HUD's rank rows, the scoreboard rows and the
// spectator lines.
#include <gtest/gtest.h>

#include "tests/game/entities/EntityTestSupport.h"
#include "tests/game/mp/MultiplayerTestSupport.h"

namespace {

// Puts the match rules into a chosen moment by writing their fields directly (state, match start,
// countdown end, frags, ranked players), then calls one view method and compares the text it
// produced. No server frame is run in between. The scoreboard, HUD and spectator tests pass in a
// GUI double and read the keys the rules set on it. The HUD test compares the whole key set
// through Dump, so an unexpected key fails as surely as a wrong value.
class MultiplayerViewTest : public MultiplayerTest {
protected:
    // The keys of a GUI as "key=value" lines, sorted.
    static std::string Dump(const vxGuiDouble& gui) {
        std::vector<std::string> lines;
        for (int i = 0; i < gui.state.GetNumKeyVals(); i++) {
            const vxKeyValue* kv = gui.state.GetKeyVal(i);
            lines.push_back(std::string(kv->GetKey().c_str()) + "=" + kv->GetValue().c_str());
        }
        // Sorting frees the comparison from the order in which the rules set the keys. It is by
        // byte, so player1= comes before player1_score=, and rank5 before rank_self.
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const std::string& line : lines) {
            out += line + "\n";
        }
        return out;
    }
};

TEST_F(MultiplayerViewTest, TheTimerCountsDownOrUp) {
    const struct {
        int state;
        const char* limit;
        int played;    // since the match start
        int leftMsec;  // of the countdown
        const char* text;
    } cases[] = {
        {GAMEON, "10", 30000, 0, "9:30"},
        {GAMEON, "0", 30000, 0, "0:30"},
        {GAMEON, "1", 90000, 0, "0:00"},
        {COUNTDOWN, "0", 0, 2500, "WMP 3"},
        {COUNTDOWN, "0", 0, 0, "WMP --"},
        {COUNTDOWN, "0", 0, -5, "WMP --"},
        {GAMEON, "60", 0, 0, "60:00"},
        // The limit is the server's word: any int shows, in minutes, without wrapping.
        {GAMEON, "35792", 0, 0, "35792:00"},
        {GAMEON, "2147483647", 0, 0, "2147483647:00"},
        {GAMEON, "-2147483648", 0, 0, "0:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        mp.state = c.state;
        // 35792 minutes are 2147520000 ms, just past the int limit of 2147483647, while 35791
        // would still fit. That row catches a limit multiplied out in an int.
        game.serverInfo.Set("si_timeLimit", c.limit);
        mp.matchStartTime = game.time - c.played;
        // The countdown is set against realClientTime, the match clock against game.time. With 10
        // minutes and 30000 ms played, 600 - 30 = 570 seconds show as 9:30.
        mp.countdownEndTime = game.realClientTime + c.leftMsec;
        EXPECT_STREQ(mp.GameTime(), c.text);
    }
}

TEST_F(MultiplayerViewTest, TeamScoresAreClampedOnTheScoreboard) {
    game.gameType = GAME_TDM;
    game.serverInfo.Set("si_gameType", "Team DM");
    vxPlayer* one = AddPlayer(0, 0);
    AddPlayer(1, 1, false);
    game.clientUserInfo[0].Set("ui_name", "Ann");
    mp.clients[0].frags = 120;
    // 120 and 130 must both come out as 100, the team score with its slash in front.
    mp.clients[0].teamFrags = 130;
    mp.clients[0].wins = 3;
    mp.clients[0].ping = 40;
    mp.state = GAMEON;
    // Only the first player is ranked; the other client is still listed below, with rank 0.
    mp.rankCount = 1;
    mp.rankedPlayers[0] = one;
    vxGuiDouble board;
    mp.UpdateScoreboard(&board, one);
    EXPECT_STREQ(board.state.GetString("player1"), "Ann");
    EXPECT_STREQ(board.state.GetString("player1_tdm_score"), "100");
    EXPECT_STREQ(board.state.GetString("player1_tdm_tscore"), "/ 100");
    // A team game fills the tdm keys and leaves the plain score empty.
    EXPECT_STREQ(board.state.GetString("player1_score"), "");
    EXPECT_STREQ(board.state.GetString("player1_wins"), "3");
    EXPECT_STREQ(board.state.GetString("rank_self"), "1");
    // The second client has not entered the game yet.
    EXPECT_STREQ(board.state.GetString("player2"), "#str_04244");
    EXPECT_STREQ(board.state.GetString("rank2"), "0");
    EXPECT_STREQ(board.state.GetString("player4"), "");
    // FindKey shows that no such key was written, not merely that its text is empty.
    EXPECT_FALSE(board.state.FindKey("player5"));
    EXPECT_STREQ(board.state.GetString("timeinfo"), "#str_07209");
}

TEST_F(MultiplayerViewTest, TheHudShowsRanksOnlyDuringTheMatch) {
    vxPlayer* one = AddPlayer(0);
    vxPlayer* two = AddPlayer(1);
    mp.clients[0].frags = 4;
    mp.clients[1].frags = 2;
    mp.rankCount = 2;
    mp.rankedPlayers[0] = one;
    mp.rankedPlayers[1] = two;
    game.serverInfo.Set("si_timeLimit", "0");
    mp.matchStartTime = game.time - 5000;
    const struct {
        int state;
        const char* keys;
    } cases[] = {
        {GAMEON,
         "player1_score=4\nplayer2_score=2\nplayer3=\nplayer3_score=\nplayer4=\nplayer4_score=\nplayer5=\n"
         "player5_score=\nrank1=1\nrank2=1\nrank3=0\nrank4=0\nrank5=0\nrank_self=2\ntimer=0:05\nvote=\nwarmup=0\n"},
        {WARMUP,
         "player1=\nplayer1_score=\nplayer2=\nplayer2_score=\nplayer3=\nplayer3_score=\nplayer4=\nplayer4_score=\n"
         "player5=\nplayer5_score=\nrank1=0\nrank2=0\nrank3=0\nrank4=0\nrank5=0\nrank_self=0\ntimer=#str_04251\n"
         "vote=\nwarmup=1\nwarmuptext=#str_07002\n"},
    };
    for (const auto& c : cases) {
        // A fresh GUI for each state, or the scores of the match would linger in the warmup dump.
        vxGuiDouble hud;
        mp.state = c.state;
        mp.UpdateHud(two, &hud);
        std::string dump = Dump(hud);
        // Colours are floats in the double's own format; the rows above are what matter.
        std::string kept;
        size_t at = 0;
        while (at < dump.size()) {
            // Dump ends each line with a newline, so find succeeds. Without the last one, end
            // would be npos, end + 1 would wrap to 0 and the loop would never finish.
            const size_t end = dump.find('\n', at);
            const std::string line = dump.substr(at, end - at + 1);
            if (line.find("_color") == std::string::npos) {
                kept += line;
            }
            at = end + 1;
        }
        EXPECT_EQ(kept, c.keys);
    }
}

TEST_F(MultiplayerViewTest, ASpectatorReadsWhomItFollows) {
    vxPlayer* watcher = AddPlayer(0);
    AddPlayer(1);
    game.clientUserInfo[1].Set("ui_name", "Bob");
    vxGuiDouble spectate;
    mp.spectateGui = &spectate;
    watcher->spectating = true;
    watcher->wantSpectate = true;
    watcher->spectatedClient = 0;
    EXPECT_TRUE(mp.Draw(0));
    EXPECT_STREQ(spectate.state.GetString("spectatetext0"), "#str_04246");
    EXPECT_STREQ(spectate.state.GetString("spectatetext1"), "");
    watcher->spectatedClient = 5;
    EXPECT_FALSE(mp.Draw(0));  // follows nobody there
    EXPECT_FALSE(mp.Draw(7));
    // The GUI is a local of this test while mp lives on in the fixture, so the pointer must not
    // outlast it.
    mp.spectateGui = nullptr;
}

}  // namespace
