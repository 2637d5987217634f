// The match block of snapshots with its golden bits and clamps, the start state both ways and
// the faults a client refuses, and the warm-up time of a client joining in the countdown.
#include <gtest/gtest.h>

#include "core/lib/BitMsgDelta.h"
#include "game/SysCvar.h"
#include "game/network/GameMessages.h"
#include "tests/game/mp/MultiplayerTestSupport.h"
#include "tests/game/network/NetTestSupport.h"

namespace {

// Checks both directions of the match's network data: what the server writes is compared with
// hand-packed bits, and what a client reads is checked in the match's fields. WriteBlock and
// ReadBlock carry the snapshot block, ReadStart the start state, and ErrorOf turns a refusal into
// its text. Some tests write and read with the same match object and clear or change it between,
// so that a value found afterwards must have come from the message.
class MultiplayerNetworkTest : public MultiplayerTest {
protected:
    // With no base to compare against, each field is written in full, so the result can be checked
    // bit by bit. The bytes are copied out because the buffer ends with the call.
    vxBytes WriteBlock() {
        byte buffer[1024];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
        vxBitMsgDelta writer;
        writer.InitWriting(nullptr, nullptr, &msg);
        mp.WriteToSnapshot(writer);
        return vxBytes(buffer, buffer + msg.GetSize());
    }
    void ReadBlock(const vxBytes& bytes) {
        vxBitMsg msg;
        InitReading(msg, bytes);
        vxBitMsgDelta reader;
        reader.InitReading(nullptr, nullptr, &msg);
        mp.ReadFromSnapshot(reader);
    }
    // A start-state message after its identifier, as the dispatch hands it on.
    void ReadStart(const vxBitWriter& w) {
        vxBitMsg msg;
        InitReading(msg, w.bytes);
        mp.ReadStartState(msg);
    }
    // Gives the text of the game error raised by the call, or "" when it returned normally. Other
    // kinds of exception pass through and fail the test.
    template <class F>
    static std::string ErrorOf(F call) {
        try {
            call();
        } catch (const vxTestError& e) {
            return e.what();
        }
        return "";
    }
};

// Each client takes 34 bits: 8 for frags, 8 for team frags, 7 for wins, 10 for ping and 1 for
// inGame. Client 0's frags of -150 become -100, its 120 team frags and wins 100, and its ping of
// 1500 becomes 999. Negative wins and pings become 0, while -7 team frags are in range and stay.
TEST_F(MultiplayerNetworkTest, TheSnapshotBlockClampsItsFields) {
    mp.state = SUDDENDEATH;
    mp.tourneyPlayers[0] = 3;
    mp.tourneyPlayers[1] = -1;
    mp.clients[0] = {1500, -150, 120, 120, 0, false, true};  // ping, frags, team frags, wins
    mp.clients[1] = {-5, 7, -7, -3, 0, false, false};
    vxBitWriter w;
    // An empty tourney slot is -1, which is 0xffff in 16 bits and must come back as -1.
    w.Put(SUDDENDEATH, 8).Put(3, 16).Put(0xffff, 16);
    w.Put(0x9c, 8).Put(100, 8).Put(100, 7).Put(999, 10).Put(1, 1);  // -100 in 8 signed bits
    w.Put(7, 8).Put(0xf9, 8).Put(0, 7).Put(0, 10).Put(0, 1);
    for (int i = 2; i < 32; i++) {
        // All 32 slots are written, used or not, so the block has a fixed length.
        w.Put(0, 34);
    }
    const vxBytes bytes = WriteBlock();
    EXPECT_EQ(bytes, w.bytes);

    // The client reads back the clamped values; sudden death makes no GAMEON reset.
    mp.Clear();
    ui_ready.SetString("Ready");
    ReadBlock(bytes);
    EXPECT_EQ(mp.state, SUDDENDEATH);
    EXPECT_EQ(Printed(), "INACTIVE -> SUDDENDEATH\n");
    EXPECT_EQ(mp.tourneyPlayers[0], 3);
    EXPECT_EQ(mp.tourneyPlayers[1], -1);
    EXPECT_EQ(mp.clients[0].frags, -100);
    EXPECT_EQ(mp.clients[0].teamFrags, 100);
    EXPECT_EQ(mp.clients[0].wins, 100);
    EXPECT_EQ(mp.clients[0].ping, 999);
    EXPECT_TRUE(mp.clients[0].inGame);
    EXPECT_EQ(mp.clients[1].teamFrags, -7);
    EXPECT_EQ(mp.clients[1].wins, 0);
    EXPECT_STREQ(ui_ready.GetString(), "Ready");
}

TEST_F(MultiplayerNetworkTest, ASnapshotEnteringTheMatchResetsReadiness) {
    game.isClient = true;
    game.time = 7000;
    game.serverInfo.Set("si_fragLimit", "15");
    mp.state = GAMEON;
    // The block is written while the match is on, then the state is set back, so that reading it
    // is a real change of state.
    const vxBytes gameOn = WriteBlock();
    mp.state = COUNTDOWN;
    ui_ready.SetString("Ready");
    mp.userInfoChangeTime[USERINFO_READY] = 12345;
    ReadBlock(gameOn);
    EXPECT_EQ(mp.state, GAMEON);
    // The block carries no start time, so the client takes its own clock at the moment it sees the
    // match begin.
    EXPECT_EQ(mp.matchStartTime, 7000);
    EXPECT_STREQ(ui_ready.GetString(), "Not Ready");
    EXPECT_EQ(mp.userInfoChangeTime[USERINFO_READY], 0);
    EXPECT_EQ(mp.matchFragLimit, 15);
    // The same state again changes nothing.
    ui_ready.SetString("Ready");
    // The resets hang on the change of state, not on the state itself. Otherwise each snapshot
    // during the match would undo the player's readiness.
    ReadBlock(gameOn);
    EXPECT_STREQ(ui_ready.GetString(), "Ready");
}

// The state is read as 8 unsigned bits, so 255 stays 255. Tourney players are 16 signed bits,
// where -1 is the empty slot and 0 to 31 are clients, so 32 and -2 lie just outside. The messages
// stop after these fields, so the refusal has to come before the client slots are read.
TEST_F(MultiplayerNetworkTest, ASnapshotWithAnUnknownStateOrTourneyPlayerIsRefused) {
    const struct {
        int state;
        int tourney;
        const char* error;
    } cases[] = {
        {7, -1, "multiplayer snapshot: bad match state 7"},
        {255, -1, "multiplayer snapshot: bad match state 255"},
        {GAMEON, 32, "multiplayer snapshot: bad tourney player 32"},
        {GAMEON, -2, "multiplayer snapshot: bad tourney player -2"},
    };
    for (const auto& c : cases) {
        vxBitWriter w;
        w.Put(static_cast<uint32_t>(c.state), 8).Put(static_cast<uint32_t>(c.tourney) & 0xffff, 16).Put(0xffff, 16);
        EXPECT_EQ(ErrorOf([&] { ReadBlock(w.bytes); }), c.error);
    }
}

// The receiver, client 0, is left out of its own list. Each entry holds the client number, the
// power-up bits and one spectating bit, and 32, one past the last client number, ends the list.
// The frag limit is signed: -7 travels as 0xfff9.
TEST_F(MultiplayerNetworkTest, TheStartStateListsTheOtherPlayers) {
    AddPlayer(0);
    vxPlayer* b = AddPlayer(2);
    AddPlayer(3)->spectating = true;
    b->inventory.powerUpBits = 0x5;
    mp.state = GAMEON;
    mp.matchStartTime = 4242;
    mp.matchFragLimit = -7;
    game.serverInfo.Clear();
    mp.WriteStartState(0);
    const std::vector<vxMpMessage> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);  // no warm-up time outside the countdown
    vxBitWriter w;
    w.Put(GAMEMSG_START_STATE, 8).Put(GAMEON, 8).Put(4242, 32).Put(0xfff9, 16);
    w.Put(2, 16).Put(5, 16).Put(0, 1);
    w.Put(3, 16).Put(0, 16).Put(1, 1);
    w.Put(32, 16);
    EXPECT_EQ(sent[0].to, 0);
    EXPECT_EQ(sent[0].bytes, w.bytes);
    EXPECT_EQ(sent[1].id, GAMEMSG_SERVER_INFO);

    // The client takes the state as sent, without the match entry's resets.
    ui_ready.SetString("Ready");
    mp.Clear();
    vxBitWriter read;
    // Client 3 spectates at this point and the message says it doesn't, so the check below can see
    // that the entry was applied.
    read.Put(GAMEON, 8).Put(4242, 32).Put(0xfff9, 16).Put(3, 16).Put(0, 16).Put(0, 1).Put(32, 16);
    ReadStart(read);
    EXPECT_EQ(mp.state, GAMEON);
    EXPECT_EQ(mp.matchStartTime, 4242);
    EXPECT_EQ(mp.matchFragLimit, -7);
    EXPECT_FALSE(static_cast<vxPlayer*>(game.entities[3])->spectating);
    EXPECT_STREQ(ui_ready.GetString(), "Ready");
}

TEST_F(MultiplayerNetworkTest, AClientJoiningInTheCountdownGetsTheWarmupTime) {
    AddPlayer(0);
    AddPlayer(1);
    Frame();
    ASSERT_EQ(mp.state, COUNTDOWN);
    Sent();
    mp.WriteStartState(1);
    const std::vector<vxMpMessage> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].to, 1);
    // The countdown's end goes out as a message of its own after the start state, to the joining
    // client alone.
    EXPECT_EQ(sent[2].bytes, vxBitWriter().Put(GAMEMSG_WARMUP_TIME, 8).Put(mp.countdownEndTime, 32).bytes);

    // The joining client shows the same end of the countdown.
    const int end = mp.countdownEndTime;
    mp.Clear();
    vxBitMsg msg;
    InitReading(msg, sent[2].bytes);
    msg.ReadByte();
    mp.ReadWarmupTime(msg);
    EXPECT_EQ(mp.countdownEndTime, end);
}

// With a 10 minute limit and the clock at 61234, a start at 0 leaves 538766 ms, shown as 8:58, and
// a start at 1234 leaves 540000 ms, shown as 9:00. The timer adds the limit to the start time. At
// NET_MAX_GAME_TIME that sum still fits an int, while from 0x7fffffff it would overflow.
TEST_F(MultiplayerNetworkTest, AClockNoServerKeepsIsRefusedAndTheTimerStaysRight) {
    game.isClient = true;
    game.time = 61234;
    game.realClientTime = 61234;
    game.serverInfo.Set("si_timeLimit", "10");
    const struct {
        uint32_t time;
        const char* error;  // "" when taken
        const char* timer;  // during the match, after the start state
    } cases[] = {
        {0, "", "8:58"},
        {NET_MAX_GAME_TIME, "", "31606:04"},
        {NET_MAX_GAME_TIME + 1u, "match start time 1895825409 out of range", "9:00"},
        {0xffffffffu, "match start time -1 out of range", "9:00"},
        {0x80000000u, "match start time -2147483648 out of range", "9:00"},
        {0x7fffffffu, "match start time 2147483647 out of range", "9:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // Known values in all three fields show whether a refused message has touched any of them.
        mp.state = WARMUP;
        mp.matchStartTime = 1234;
        mp.matchFragLimit = 5;
        const std::string error = ErrorOf(
            [&] { ReadStart(vxBitWriter().Put(GAMEON, 8).Put(c.time, 32).Put(7, 16).Put(MP_START_STATE_END, 16)); });
        if (c.error[0]) {
            EXPECT_EQ(error, std::string("GAMEMSG_START_STATE: ") + c.error);
            // A refused message changes nothing of the match.
            EXPECT_EQ(mp.state, WARMUP);
            EXPECT_EQ(mp.matchStartTime, 1234);
            EXPECT_EQ(mp.matchFragLimit, 5);
            // The refused message left the match in warm-up, but the timer is checked as it runs
            // during the match, now from the old start time.
            mp.state = GAMEON;
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(mp.state, GAMEON);
            EXPECT_EQ(mp.matchStartTime, static_cast<int>(c.time));
            EXPECT_EQ(mp.matchFragLimit, 7);
        }
        EXPECT_STREQ(mp.GameTime(), c.timer);
    }

    // The countdown's end has the same range as the match start: both limits are taken, and one
    // past the upper one is refused.
    const struct {
        uint32_t time;
        const char* error;  // "" when taken
    } ends[] = {
        {0, ""},
        {NET_MAX_GAME_TIME, ""},
        {NET_MAX_GAME_TIME + 1u, "countdown end 1895825409 out of range"},
        {0xffffffffu, "countdown end -1 out of range"},
        {0x80000000u, "countdown end -2147483648 out of range"},
        {0x7fffffffu, "countdown end 2147483647 out of range"},
    };
    for (const auto& c : ends) {
        SCOPED_TRACE(c.time);
        mp.countdownEndTime = 64000;
        vxBitMsg msg;
        // Named so that the bytes outlive the set-up and are still there when ReadWarmupTime reads
        // them.
        const vxBytes bytes = vxBitWriter().Put(c.time, 32).bytes;
        InitReading(msg, bytes);
        const std::string error = ErrorOf([&] { mp.ReadWarmupTime(msg); });
        if (c.error[0]) {
            EXPECT_EQ(error, std::string("GAMEMSG_WARMUP_TIME: ") + c.error);
            EXPECT_EQ(mp.countdownEndTime, 64000);
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(mp.countdownEndTime, static_cast<int>(c.time));
        }
    }
}

TEST_F(MultiplayerNetworkTest, ABadStartStateIsAGameErrorNotALoop) {
    // Client 1 needs a player so that its entry gets past the player check and reaches the cut.
    // Client 5 has none and fails at that check.
    AddPlayer(1);
    // The rows stop one step further on each time: before the frag limit, at the state, before the
    // list, at a client number, and inside an entry. An entry needs 17 bits after the number, so 8
    // leave it cut.
    const struct {
        vxBitWriter message;
        const char* error;
    } cases[] = {
        {vxBitWriter().Put(GAMEON, 8).Put(0, 32), "GAMEMSG_START_STATE: cut message"},
        {vxBitWriter().Put(9, 8).Put(0, 32).Put(0, 16).Put(32, 16), "GAMEMSG_START_STATE: bad match state 9"},
        // Cut before the end marker: the old reader ran on past the message.
        {vxBitWriter().Put(GAMEON, 8).Put(0, 32).Put(0, 16),
         "GAMEMSG_START_STATE: cut before the end of the client list"},
        {vxBitWriter().Put(GAMEON, 8).Put(0, 32).Put(0, 16).Put(0xffff, 16),
         "GAMEMSG_START_STATE: bad client number -1"},
        {vxBitWriter().Put(GAMEON, 8).Put(0, 32).Put(0, 16).Put(33, 16), "GAMEMSG_START_STATE: bad client number 33"},
        {vxBitWriter().Put(GAMEON, 8).Put(0, 32).Put(0, 16).Put(5, 16).Put(0, 17),
         "GAMEMSG_START_STATE: client 5 has no player"},
        {vxBitWriter().Put(GAMEON, 8).Put(0, 32).Put(0, 16).Put(1, 16).Put(0, 8),
         "GAMEMSG_START_STATE: cut in the state of client 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf([&] { ReadStart(c.message); }), c.error);
    }
    vxBitMsg msg;
    // 8 bits where the time needs 32. The reader must report the cut and not take a partial value.
    const vxBytes cut = vxBitWriter().Put(1, 8).bytes;
    InitReading(msg, cut);
    EXPECT_EQ(ErrorOf([&] { mp.ReadWarmupTime(msg); }), "GAMEMSG_WARMUP_TIME: cut message");
}

}  // namespace
