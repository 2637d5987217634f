// Votes: who counts, when a vote passes, fails or times out, what a passed vote does 2000 ms
// later, and every refusal of a called vote with the line its caller reads.
#include <gtest/gtest.h>

#include "core/lib/BitMsg.h"
#include "game/SysCvar.h"
#include "game/network/GameMessages.h"
#include "tests/game/mp/MultiplayerTestSupport.h"
#include "tests/support/FileSystemDouble.h"

namespace {

// Two declared maps.
class vxVoteMapFiles : public vxFileSystemDouble {
public:
    vxVoteMapFiles() {
        // Only a path here; the map votes below name a map by its path.
        maps[0].Set("path", "maps/two_rooms");
        maps[1].Set("path", "maps/arena");
        maps[1].Set("name", "Arena");
    }
    int GetNumMaps() override { return 2; }
    const vxDict* GetMapDecl(int index) override { return index >= 0 && index < 2 ? &maps[index] : nullptr; }
    vxDict maps[2];
};

class MultiplayerVoteTest : public MultiplayerTest {
protected:
    // These cvars outlive a test, so the initialisers save them before the body sets known values,
    // and the destructor puts them back. The refusal table relies on the values set here: with
    // both limits at 10, a vote for 10 asks for what is already set.
    MultiplayerVoteTest()
        : installedFiles(fileSystem, &files),
          savedFlags(g_voteFlags.GetInteger()),
          savedTime(si_timeLimit.GetInteger()),
          savedFrag(si_fragLimit.GetInteger()),
          savedType(si_gameType.GetString()),
          savedMap(si_map.GetString()) {
        g_voteFlags.SetInteger(0);
        si_timeLimit.SetInteger(10);
        si_fragLimit.SetInteger(10);
        si_gameType.SetString("Deathmatch");
        si_map.SetString("maps/two_rooms");
    }
    ~MultiplayerVoteTest() override {
        g_voteFlags.SetInteger(savedFlags);
        si_timeLimit.SetInteger(savedTime);
        si_fragLimit.SetInteger(savedFrag);
        si_gameType.SetString(savedType.c_str());
        si_map.SetString(savedMap.c_str());
    }

    // The results of the vote updates sent since the last call.
    std::vector<int> Results() {
        // Sent() hands over all messages since its last call, so asking for results also uses up
        // the chat lines of the same stretch, and the other way round.
        std::vector<int> out;
        for (const vxMpMessage& m : OfId(Sent(), GAMEMSG_UPDATE_VOTE)) {
            // Byte 0 is the message identifier, byte 1 the result.
            out.push_back(m.bytes[1]);
        }
        return out;
    }

    // The server's chat lines to one client since the last call.
    std::vector<std::string> ServerLinesTo(int client) {
        std::vector<std::string> out;
        for (const vxMpMessage& m : OfId(Sent(), GAMEMSG_CHAT)) {
            if (m.to != client) {
                continue;
            }
            vxBitMsg msg;
            msg.Init(static_cast<const byte*>(m.bytes.data()), static_cast<int>(m.bytes.size()));
            msg.SetSize(static_cast<int>(m.bytes.size()));
            // Skips the identifier; the sender's name and the text follow.
            msg.ReadByte();
            char name[64];
            char text[256];
            msg.ReadString(name, sizeof(name));
            msg.ReadString(text, sizeof(text));
            EXPECT_STREQ(name, "server");
            out.push_back(text);
        }
        return out;
    }

    // Runs whole frames of 16 ms, so it may overshoot: 1990 ms take 125 frames, which is 2000 ms.
    void FramesFor(int msec) {
        const int until = game.time + msec;
        while (game.time < until) {
            Frame();
        }
    }

    // Declared before installedFiles, so it is built before its address is handed over and
    // destroyed after installedFiles.
    vxVoteMapFiles files;
    vxScopedGlobal<vxFileSystem> installedFiles;
    int savedFlags;
    int savedTime;
    int savedFrag;
    // Copies of the text, since the constructor sets the cvars anew right after reading them.
    std::string savedType;
    std::string savedMap;
};

TEST_F(MultiplayerVoteTest, TwoPlayersNeedBothYesAndOneNoFailsAtOnce) {
    AddPlayer(0);
    AddPlayer(1);
    mp.CallVote(0, VOTE_RESTART, "");
    EXPECT_EQ(OfId(Sent(), GAMEMSG_START_VOTE).size(), 1u);
    EXPECT_EQ(mp.clients[0].vote, PLAYER_VOTE_YES);
    EXPECT_EQ(mp.clients[1].vote, PLAYER_VOTE_WAIT);
    Frame();
    EXPECT_TRUE(Results().empty());  // one of two is not more than a half
    mp.CastVote(1, false);
    // The cast itself only reports new counts. The decision falls in the next frame, where one yes
    // of two can no longer become more than a half.
    EXPECT_EQ(Results(), std::vector<int>{VOTE_UPDATE});
    Frame();
    EXPECT_EQ(Results(), std::vector<int>{VOTE_FAILED});
    EXPECT_EQ(mp.voteKind, VOTE_NONE);
}

TEST_F(MultiplayerVoteTest, APassedVoteIsCarriedOut2000MillisecondsLater) {
    AddPlayer(0);
    AddPlayer(1);
    AddPlayer(2);
    mp.CallVote(2, VOTE_RESTART, "");
    mp.CastVote(0, true);
    // Drops the start of the vote and the update from the cast, leaving only what the next frame
    // sends.
    Sent();
    Frame();
    EXPECT_EQ(Results(), std::vector<int>{VOTE_PASSED});  // two of three
    const int passed = game.time;
    // The clock now stands exactly 2000 ms after the pass and nothing has happened yet; the loop
    // below runs two more frames, to 2032 ms.
    FramesFor(1990);
    EXPECT_EQ(game.restarts, 0);
    EXPECT_TRUE(Results().empty());
    while (game.time <= passed + 2000 + 16) {
        Frame();
    }
    EXPECT_EQ(Results(), std::vector<int>{VOTE_RESET});
    EXPECT_EQ(game.restarts, 1);
    EXPECT_EQ(mp.voteKind, VOTE_NONE);
}

TEST_F(MultiplayerVoteTest, AVoteWithoutAnswerFailsAfter20Seconds) {
    AddPlayer(0);
    AddPlayer(1);
    mp.CallVote(0, VOTE_NEXTMAP, "");
    Sent();
    // 19984 is 1249 frames of 16 ms, the last full frame before 20000; two more reach 20016.
    FramesFor(19984);
    EXPECT_TRUE(Results().empty());
    FramesFor(32);
    EXPECT_EQ(Results(), std::vector<int>{VOTE_FAILED});
}

TEST_F(MultiplayerVoteTest, ALateJoinerTakesNoPartAndACastFromItIsRefused) {
    AddPlayer(0);
    AddPlayer(1);
    mp.CallVote(0, VOTE_SPECTATORS, "");
    // Joins after the call, so the refused yes must leave the count at the caller's own 1.
    AddPlayer(2);
    Sent();
    mp.CastVote(2, true);
    EXPECT_EQ(ServerLinesTo(2), std::vector<std::string>{"#str_04274"});
    EXPECT_FLOAT_EQ(mp.yesVotes, 1.0f);
}

TEST_F(MultiplayerVoteTest, CalledVotesAreCheckedBeforeTheyStart) {
    // Of the wrapping kick numbers, 4294967296 would become 0 and -4294967295 would become 1, both
    // clients in play. They show that the range is checked before the number is used.
    const struct {
        int kind;
        const char* argument;
        int localClient;  // -1: a dedicated server
        const char* key;  // the caller's line, null when the vote starts
    } cases[] = {
        {VOTE_TIMELIMIT, "10", -1, "#str_04270"},
        {VOTE_TIMELIMIT, "61", -1, "#str_04269"},
        {VOTE_TIMELIMIT, "5;quit", -1, "#str_04269"},
        {VOTE_TIMELIMIT, "20", -1, nullptr},
        // Beyond the int range a number wraps into another one (20 and 10 here).
        {VOTE_TIMELIMIT, "4294967316", -1, "#str_04269"},
        {VOTE_TIMELIMIT, "2147483648", -1, "#str_04269"},
        {VOTE_TIMELIMIT, "-2147483649", -1, "#str_04269"},
        {VOTE_FRAGLIMIT, "4294967306", -1, "#str_04266"},
        {VOTE_FRAGLIMIT, "10", -1, "#str_04267"},
        {VOTE_FRAGLIMIT, "0", -1, "#str_04266"},
        {VOTE_GAMETYPE, "0", -1, "#str_04259"},
        {VOTE_GAMETYPE, "deathmatch", -1, "#str_04259"},
        {VOTE_GAMETYPE, "2", -1, nullptr},
        {VOTE_KICK, "0", 0, "#str_04257"},
        // A dedicated server's client 0 is a player like any other.
        {VOTE_KICK, "0", -1, nullptr},
        {VOTE_KICK, "32", -1, "#str_04297"},
        {VOTE_KICK, "-1", -1, "#str_04297"},
        {VOTE_KICK, "5", -1, "#str_04297"},
        {VOTE_KICK, "0;quit", -1, "#str_04297"},
        {VOTE_KICK, "4294967296", -1, "#str_04297"},
        {VOTE_KICK, "-4294967295", -1, "#str_04297"},
        {VOTE_KICK, "2147483647", -1, "#str_04297"},
        {VOTE_KICK, "-2147483648", -1, "#str_04297"},
        {VOTE_MAP, "two_rooms", -1, "#str_04295"},
        {VOTE_MAP, "maps/elsewhere", -1, "#str_04296"},
        {VOTE_MAP, "maps/arena", -1, nullptr},
        {8, "", -1, "#str_04297"},
        {255, "", -1, "#str_04297"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.argument);
        // An accepted row leaves its vote running, and the next call would then be refused for
        // that reason instead of its own.
        mp.voteKind = VOTE_NONE;
        AddPlayer(0);
        AddPlayer(1);
        game.localClientNum = c.localClient;
        Sent();
        // Client 1 calls, so kicking 0 aims at another player; only the row where 0 is the local
        // client is refused for that.
        mp.CallVote(1, c.kind, c.argument);
        if (c.key) {
            EXPECT_EQ(ServerLinesTo(1), std::vector<std::string>{c.key});
            EXPECT_EQ(mp.voteKind, VOTE_NONE);
        } else {
            EXPECT_EQ(mp.voteKind, c.kind);
        }
        RemovePlayer(0);
        RemovePlayer(1);
    }
}

TEST_F(MultiplayerVoteTest, ASecondCallAndADisabledKindStartNothing) {
    AddPlayer(0);
    AddPlayer(1);
    mp.CallVote(0, VOTE_RESTART, "");
    Sent();
    mp.CallVote(1, VOTE_NEXTMAP, "");
    EXPECT_EQ(ServerLinesTo(1), std::vector<std::string>{"#str_04273"});
    EXPECT_EQ(mp.voteKind, VOTE_RESTART);

    // Ends the running vote by hand, so that the flag alone can stop the next call.
    mp.voteKind = VOTE_NONE;
    // One bit for each kind, and a set bit disables it; the constructor's 0 allows them all.
    g_voteFlags.SetInteger(1 << VOTE_NEXTMAP);
    mp.CallVote(1, VOTE_NEXTMAP, "");
    // Unlike a second call, a disabled kind is dropped without a line to the caller.
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(mp.voteKind, VOTE_NONE);
}

TEST_F(MultiplayerVoteTest, APassedKickSendsOnlyTheNumberToTheCommandBuffer) {
    AddPlayer(0);
    AddPlayer(1);
    // A name with quotes and semicolons would split a command line it was pasted into, so the line
    // may hold the client number only.
    game.clientUserInfo[1].Set("ui_name", "a';quit;'");
    mp.CallVote(0, VOTE_KICK, "1");
    mp.CastVote(1, true);
    Frame();
    // 2100 ms become 132 frames, 2112 ms, past the 2000 ms delay.
    FramesFor(2100);
    EXPECT_EQ(Executed(), std::vector<std::string>{"kick 1"});
}

TEST_F(MultiplayerVoteTest, AClientLearnsOfAVoteAndItsEnd) {
    game.isClient = true;
    game.isServer = false;
    mp.ServerStartVote(3, "restart?");
    EXPECT_EQ(mp.voteKind, VOTE_RESTART);
    EXPECT_EQ(mp.voteText, "restart?");
    EXPECT_EQ(sounds.played, std::vector<std::string>{"sound/feedback/vote_now.wav"});
    mp.ClientUpdateVote(VOTE_UPDATE, 2, 1);
    EXPECT_FLOAT_EQ(mp.yesVotes, 2.0f);
    EXPECT_FLOAT_EQ(mp.noVotes, 1.0f);
    mp.ClientUpdateVote(VOTE_FAILED, 2, 1);
    EXPECT_EQ(mp.voteKind, VOTE_NONE);
    // A number out of range from the server is a game error on the client, not a vote.
    EXPECT_FALSE(ErrorOf([&] { mp.ServerStartVote(40, "x"); }).empty());
}

}  // namespace
