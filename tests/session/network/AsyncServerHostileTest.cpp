// The server against one admitted client that lies: user command frames anywhere in the int
// range, a game-init identifier that goes stale and back, a pure list while in the game, peer
// text with control characters, and a flood of connectionless lines. Each must leave the server
// running, its game with one player per slot, and its terminal clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "tests/session/network/NetHarness.h"

namespace {

class AsyncServerHostileTest : public vxServerHarness {
protected:
    // Connects and enters the game with an empty message of the right game-init identifier.
    vxRawClient& InGame(int clientId) {
        vxRawClient& client = AddClient(clientId);
        EXPECT_EQ(Connect(client), "connectResponse");
        client.SendUnreliable(0, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
        Frame(16);
        EXPECT_TRUE(server().IsClientInGame(client.slot));
        client.ReceivePackets(0);
        return client;
    }
    // A user command message of `count` commands ending at frame `newest`, each pressing fire
    // at the game time.
    static std::vector<uint8_t> UserCmds(int newest, int count, int gameTime = 0) {
        std::vector<uint8_t> data(512);
        vxBitMsg cmds;
        cmds.Init(data.data(), static_cast<int>(data.size()));
        cmds.WriteShort(0);
        cmds.WriteLong(newest);
        cmds.WriteByte(count);
        const vxUsercmd* base = nullptr;
        vxUsercmd cmd[16] = {};
        for (int i = 0; i < count; i++) {
            cmd[i].gameTime = gameTime;
            cmd[i].buttons = UCB_ATTACK;
            cmd[i].forwardMove = static_cast<signed char>(10 + i);
            vxAsyncNetwork::WriteUserCmdDelta(cmds, cmd[i], base);
            base = &cmd[i];
        }
        data.resize(cmds.GetSize());
        return data;
    }
    void SendReliable(vxRawClient& client, int time, const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> data(bytes);
        data.resize(MAX_MESSAGE_SIZE);
        vxBitMsg msg;
        msg.Init(data.data(), MAX_MESSAGE_SIZE);
        msg.SetSize(static_cast<int>(bytes.size()));
        ASSERT_TRUE(client.channel.SendReliableMessage(msg));
        client.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
    }
    // The server's reliable messages to the client, each as its first byte.
    std::vector<int> ReliableIds(vxRawClient& client, int time) {
        client.ReceivePackets(time);
        std::vector<int> ids;
        uint8_t data[MAX_MESSAGE_SIZE];
        vxBitMsg msg;
        msg.Init(data, sizeof(data));
        while (client.channel.GetReliableMessage(msg)) {
            ids.push_back(msg.ReadByte());
        }
        return ids;
    }
    // Takes the server's reliable messages to the client and keeps the user info they carry,
    // as an engine client keeps it: a whole dictionary or the changes to its copy.
    void KeepUserInfo(vxRawClient& client, int time, vxDict (&userInfo)[MAX_ASYNC_CLIENTS]) {
        client.ReceivePackets(time);
        uint8_t data[MAX_MESSAGE_SIZE];
        vxBitMsg msg;
        msg.Init(data, sizeof(data));
        while (client.channel.GetReliableMessage(msg)) {
            if (msg.ReadByte() != SERVER_RELIABLE_MESSAGE_CLIENTINFO) {
                continue;
            }
            const int slot = msg.ReadByte();
            ASSERT_LT(slot, MAX_ASYNC_CLIENTS);
            const bool changes = msg.ReadBits(1) != 0;
            vxDict info;
            msg.ReadDeltaDict(info, changes ? &userInfo[slot] : nullptr);
            userInfo[slot] = info;
        }
    }
};

TEST_F(AsyncServerHostileTest, UserCommandFramesOutsideTheServersRingAreRefused) {
    vxRawClient& client = InGame(700);
    // Frames given outright, or as a distance from the server's frame when the message arrives.
    const struct {
        int frame;
        bool fromServer;
    } refused[] = {{INT_MAX, false},       {INT_MIN, false},           {INT_MIN + 3, false},
                   {INT_MAX - 200, false}, {MAX_USERCMD_BACKUP, true}, {-MAX_USERCMD_BACKUP, true}};
    int time = 16;
    for (const auto& test : refused) {
        const int newest = test.fromServer ? server().GetGameFrame() + test.frame : test.frame;
        testCommon.Reset();
        client.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_USERCMD, 0, UserCmds(newest, 3));
        Frame(1);
        time += 16;
        EXPECT_NE(testCommon.printed.find("outside the server's frame"), std::string::npos) << newest;
        EXPECT_EQ(server().GetClient(client.slot).gameFrame, 0) << newest;
        for (int i = 0; i < MAX_USERCMD_BACKUP; i++) {
            ASSERT_EQ(server().GetUserCmd(i, client.slot).buttons & UCB_ATTACK, 0) << newest << " wrote frame " << i;
        }
    }
    // A client a few frames ahead is what the ring is for: its commands land on their frames.
    const int newest = server().GetGameFrame() + 5;
    client.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_USERCMD, 0, UserCmds(newest, 3));
    Frame(1);
    EXPECT_EQ(server().GetClient(client.slot).gameFrame, newest);
    for (int i = 0; i < 3; i++) {
        const vxUsercmd& cmd = server().GetUserCmd(newest - 2 + i, client.slot);
        EXPECT_EQ(cmd.gameFrame, newest - 2 + i);
        EXPECT_EQ(cmd.forwardMove, 10 + i);
    }
    EXPECT_TRUE(server().IsClientInGame(client.slot));
}

// A client whose command frames the server keeps refusing plays on with none of them taken: after
// three seconds of refusals in a row it is dropped with the reason, which reaches it. Refusals
// with taken commands between them, for longer than that, leave it in the game.
TEST_F(AsyncServerHostileTest, AClientWhoseCommandFramesAreRefusedForSecondsIsToldAndDropped) {
    const std::string reason = "was dropped: its game frames fell too far from the server's";
    int time = 16;
    vxRawClient& mixed = InGame(760);
    for (int i = 0; i < 300; i++) {
        const int distance = i % 2 ? 0 : 5000;
        mixed.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_USERCMD, 0,
                             UserCmds(server().GetGameFrame() - distance, 1, server().GetGameTime()));
        Frame(16);
        time += 16;
    }
    EXPECT_TRUE(server().IsClientInGame(mixed.slot));

    vxRawClient& behind = InGame(761);
    testCommon.Reset();
    bool droppedEarly = false;
    for (int i = 0; i < 250 && server().IsClientInGame(behind.slot); i++) {
        behind.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_USERCMD, 0,
                              UserCmds(server().GetGameFrame() - 5000, 1, server().GetGameTime()));
        Frame(16);
        time += 16;
        droppedEarly = droppedEarly || (i < 150 && !server().IsClientInGame(behind.slot));
    }
    EXPECT_FALSE(droppedEarly) << "dropped before three seconds of refusals";
    EXPECT_EQ(server().GetClient(behind.slot).clientState, SCS_ZOMBIE);
    EXPECT_NE(testCommon.printed.find("outside the server's frame"), std::string::npos);
    // The reliable message that tells the client why.
    behind.ReceivePackets(time);
    uint8_t data[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(data, sizeof(data));
    bool told = false;
    while (behind.channel.GetReliableMessage(msg)) {
        if (msg.ReadByte() != SERVER_RELIABLE_MESSAGE_DISCONNECT || msg.ReadLong() != behind.slot) {
            continue;
        }
        char text[MAX_STRING_CHARS];
        msg.ReadString(text, sizeof(text));
        told = reason == text;
    }
    EXPECT_TRUE(told) << "no disconnect with the reason";
    EXPECT_TRUE(server().IsClientInGame(mixed.slot));
}

// A ping response echoes the server's clock: what the client makes of it is a round trip only
// within what the info answer's short carries, and anything else leaves the last ping standing.
TEST_F(AsyncServerHostileTest, APingResponseOutsideARoundTripIsIgnored) {
    vxRawClient& client = InGame(730);
    // The echoed long given outright, or as the round trip it makes when the response arrives.
    const struct {
        const char* what;
        int value;
        bool roundTrip;
        int ping;  // the ping kept; -1 for the one before
    } rows[] = {{"40 ms", 40, true, 40},           {"INT_MIN", INT_MIN, false, -1},
                {"INT_MAX", INT_MAX, false, -1},   {"none at all", 0, true, 0},
                {"from the future", -1, true, -1}, {"the longest a short holds", 32767, true, 32767},
                {"longer", 32768, true, -1}};
    int time = 16;
    int kept = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const int arrival = now + 1;
        const int echoed = row.roundTrip ? arrival - row.value : row.value;
        std::vector<uint8_t> bytes(4);
        for (int i = 0; i < 4; i++) {
            bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(echoed) >> (8 * i));
        }
        client.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_PINGRESPONSE, 0, bytes);
        Frame(1);
        time += 16;
        kept = row.ping >= 0 ? row.ping : kept;
        EXPECT_EQ(server().GetClientPing(client.slot), kept);
        EXPECT_TRUE(server().IsClientInGame(client.slot));
    }
}

// The newest user command carries the client's game time, which runs with its frame: one further
// from the server's than the command ring reaches is no client of this game, and is dropped
// before the snapshot's lead is taken from it.
TEST_F(AsyncServerHostileTest, AUserCommandTimeFarFromTheServersDropsTheClient) {
    const int ring = MAX_USERCMD_BACKUP * 16;
    // Times given outright, or as a distance from the server's game time.
    const struct {
        const char* what;
        int time;
        bool fromServer;
        bool kept;
    } rows[] = {{"INT_MIN", INT_MIN, false, false},
                {"INT_MAX", INT_MAX, false, false},
                {"a ring ahead", ring, true, false},
                {"a ring behind", -ring, true, false},
                {"five frames ahead", 80, true, true},
                {"five frames behind", -80, true, true},
                {"just inside the ring", ring - 1, true, true}};
    int clientId = 740;
    int time = 32;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        vxRawClient& client = InGame(clientId++);
        Advance(100);
        const int slot = client.slot;
        const int64_t sent = row.fromServer ? static_cast<int64_t>(server().GetGameTime()) + row.time : row.time;
        testCommon.Reset();
        client.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_USERCMD, 0,
                              UserCmds(server().GetGameFrame(), 1, static_cast<int>(sent)));
        Frame(1);
        time += 16;
        if (row.kept) {
            EXPECT_TRUE(server().IsClientInGame(slot));
            EXPECT_EQ(server().GetClient(slot).gameTime, sent);
        } else {
            EXPECT_EQ(server().GetClient(slot).clientState, SCS_ZOMBIE);
            EXPECT_NE(testCommon.printed.find("user command time " + std::to_string(sent) + " far from the server's"),
                      std::string::npos)
                << testCommon.printed;
            for (int i = 0; i < MAX_USERCMD_BACKUP; i++) {
                ASSERT_EQ(server().GetUserCmd(i, slot).buttons & UCB_ATTACK, 0) << "kept frame " << i;
            }
        }
        // The next snapshot takes the client's lead from its time.
        Advance(100);
        if (row.kept) {
            // Taken at a snapshot within the last 100 ms of the server's clock.
            EXPECT_NEAR(server().GetClient(slot).clientAheadTime, sent - server().GetGameTime(), 150);
            server().DropClient(slot, "#str_07134");
        }
        EXPECT_TRUE(server().IsActive());
    }
}

// A connect's rate is the client's wish, limited by the server's; one that is no rate (zero or
// below) takes the server's, so the channel's rate arithmetic never sees a negative.
TEST_F(AsyncServerHostileTest, AConnectsRateOfZeroOrBelowTakesTheServersRate) {
    const int serverRate = 16000;
    const vxStr saved = cvarSystem->GetCVarString("net_serverMaxClientRate");
    cvarSystem->SetCVarInteger("net_serverMaxClientRate", serverRate);
    const struct {
        int wish;
        int rate;
    } rows[] = {{INT_MIN, serverRate}, {-1, serverRate}, {0, serverRate}, {1000, 1000}, {INT_MAX, serverRate}};
    int clientId = 760;
    int time = 32;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.wish);
        vxRawClient& client = AddClient(clientId++);
        client.maxRate = row.wish;
        ASSERT_EQ(Connect(client), "connectResponse");
        client.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
        Frame(16);
        time += 16;
        EXPECT_EQ(server().GetClient(client.slot).channel.GetMaxOutgoingRate(), row.rate);
        // Each frame asks the channel whether the rate lets it send.
        for (int i = 0; i < 8; i++) {
            client.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
            Frame(16);
            time += 16;
            client.ReceivePackets(time);
        }
        EXPECT_TRUE(server().IsClientInGame(client.slot));
        server().DropClient(client.slot, "#str_07134");
    }
    cvarSystem->SetCVarString("net_serverMaxClientRate", saved.c_str());
}

// Both ways back from the game to "connected" take the live player with them, so entering again
// spawns one player, never a second beside the first.
TEST_F(AsyncServerHostileTest, LeavingTheGameAndEnteringAgainNeverSpawnsASecondPlayer) {
    for (const bool pure : {false, true}) {
        SCOPED_TRACE(pure ? "reliable pure while in the game" : "stale game-init identifier");
        vxRawClient& client = InGame(pure ? 711 : 710);
        const int slot = client.slot;
        serverGame.begun.clear();
        serverGame.dropped.clear();
        int time = 32;
        if (pure) {
            std::vector<uint8_t> bytes(MAX_MESSAGE_SIZE);
            vxBitMsg msg;
            msg.Init(bytes.data(), MAX_MESSAGE_SIZE);
            msg.WriteByte(CLIENT_RELIABLE_MESSAGE_PURE);
            msg.WriteLong(server().GetGameInitId());
            msg.WriteLong(0);
            bytes.resize(msg.GetSize());
            // The datagram's own unreliable part, read after the reliable one, enters again.
            SendReliable(client, time, bytes);
            Frame(1);
            EXPECT_NE(testCommon.printed.find("got reliable pure while != SCS_PUREWAIT"), std::string::npos);
        } else {
            // The stale identifier counts once the client has acknowledged its game init.
            for (int i = 0; i < 4; i++) {
                time += 16;
                Frame(16);
                client.ReceivePackets(time);
                client.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
            }
            const int right = client.gameInitId;
            client.gameInitId = right + 1;
            client.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
            Frame(1);
            client.gameInitId = right;
            EXPECT_EQ(server().GetClient(slot).clientState, SCS_CONNECTED);
            EXPECT_FALSE(serverGame.live[slot]);
        }
        EXPECT_EQ(serverGame.dropped, std::vector<int>{slot});
        std::vector<int> reliable;
        for (int i = 0; i < 4; i++) {
            time += 16;
            client.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_USERCMD, 0, UserCmds(server().GetGameFrame(), 1));
            Frame(16);
            const std::vector<int> ids = ReliableIds(client, time);
            reliable.insert(reliable.end(), ids.begin(), ids.end());
        }
        if (pure) {
            EXPECT_NE(std::find(reliable.begin(), reliable.end(), SERVER_RELIABLE_MESSAGE_RELOAD), reliable.end());
        }
        EXPECT_TRUE(server().IsClientInGame(slot));
        EXPECT_EQ(serverGame.begun, std::vector<int>{slot});
        EXPECT_EQ(serverGame.dropped, std::vector<int>{slot});
        EXPECT_TRUE(serverGame.live[slot]);
        server().DropClient(slot, "#str_07134");
    }
}

// A game error raised on one client's messages (a game message, its user info, its entry into
// the game, its user commands' acknowledgement) drops that client with the error and frees its
// slot as a disconnect does; the other client keeps its snapshots and the server runs on.
TEST_F(AsyncServerHostileTest, AGameErrorOnOneClientsMessagesDropsOnlyThatClient) {
    enum Send { GAME_MESSAGE, USER_INFO, ENTER, USER_COMMAND };
    const struct {
        const char* call;
        Send send;
    } rows[] = {{"ProcessClientMessage", GAME_MESSAGE},
                {"StoreClientUserInfo", USER_INFO},
                {"BeginClient", ENTER},
                {"AcknowledgeSnapshot", USER_COMMAND}};
    int clientId = 900;
    int time = 32;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        vxRawClient& honest = InGame(clientId++);
        vxRawClient& hostile = row.send == ENTER ? AddClient(clientId++) : InGame(clientId++);
        if (row.send == ENTER) {
            ASSERT_EQ(Connect(hostile), "connectResponse");
        }
        const int slot = hostile.slot;
        serverGame.raiseIn = row.call;
        serverGame.raiseFor = slot;
        serverGame.dropped.clear();
        testCommon.Reset();
        if (row.send == GAME_MESSAGE) {
            SendReliable(hostile, time, {200, 1, 2, 3});
        } else if (row.send == USER_INFO) {
            std::vector<uint8_t> bytes(MAX_MESSAGE_SIZE);
            vxBitMsg msg;
            msg.Init(bytes.data(), MAX_MESSAGE_SIZE);
            msg.WriteByte(CLIENT_RELIABLE_MESSAGE_CLIENTINFO);
            vxDict info;
            info.Set("ui_name", "boom");
            msg.WriteDeltaDict(info, nullptr);
            bytes.resize(msg.GetSize());
            SendReliable(hostile, time, bytes);
        } else if (row.send == ENTER) {
            hostile.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
        } else {
            hostile.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_USERCMD, 0, UserCmds(server().GetGameFrame(), 1));
        }
        ASSERT_NO_THROW(Frame(1));
        serverGame.raiseIn.clear();

        const std::string error = std::string(row.call) + " failed for client " + std::to_string(slot);
        EXPECT_EQ(server().GetClient(slot).clientState, SCS_ZOMBIE);
        EXPECT_EQ(serverGame.dropped, std::vector<int>{slot});
        EXPECT_FALSE(serverGame.live[slot]);
        EXPECT_FALSE(testCommon.clientErrors);
        EXPECT_NE(testCommon.printed.find("client " + std::to_string(slot) + " server error: " + error + "\n"),
                  std::string::npos)
            << testCommon.printed;
        // The client hears why (a waiting slot is sent to twice a second); the honest one goes on
        // receiving snapshots.
        int snapshots = 0;
        std::string reason;
        for (int i = 0; i < 70; i++) {
            time += 16;
            Frame(16);
            hostile.ReceivePackets(time);
            uint8_t data[MAX_MESSAGE_SIZE];
            vxBitMsg msg;
            msg.Init(data, sizeof(data));
            while (hostile.channel.GetReliableMessage(msg)) {
                if (msg.ReadByte() == SERVER_RELIABLE_MESSAGE_DISCONNECT && msg.ReadLong() == slot) {
                    char text[MAX_STRING_CHARS];
                    msg.ReadString(text, sizeof(text));
                    reason = text;
                }
            }
            for (int id : honest.ReceivePackets(time)) {
                snapshots += id == SERVER_UNRELIABLE_MESSAGE_SNAPSHOT ? 1 : 0;
            }
            honest.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
        }
        EXPECT_EQ(reason, "server error: " + error);
        EXPECT_GE(snapshots, 15);
        EXPECT_TRUE(server().IsActive());
        EXPECT_TRUE(server().IsClientInGame(honest.slot));
        EXPECT_TRUE(serverGame.live[honest.slot]);
        server().DropClient(honest.slot, "#str_07134");
    }
}

// Outside one client's messages, and while its drop is under way, an error is what it always
// was: it leaves the server's frame, never swallowed as a client's.
TEST_F(AsyncServerHostileTest, AGameErrorOutsideOneClientsMessagesIsNotSwallowed) {
    vxRawClient& client = InGame(950);
    serverGame.raiseIn = "AdvanceFrame";
    serverGame.raiseFor = client.slot;
    EXPECT_THROW(Frame(16), vxTestError);
    EXPECT_FALSE(testCommon.clientErrors);
    EXPECT_TRUE(server().IsClientInGame(client.slot));

    // The client's game message fails, and so does its drop: that second error leaves the frame.
    serverGame.raiseIn = "ProcessClientMessage DropClient";
    testCommon.Reset();
    SendReliable(client, 48, {200});
    EXPECT_THROW(Frame(1), vxTestError);
    EXPECT_FALSE(testCommon.clientErrors);
    ASSERT_EQ(testCommon.errors.size(), 2u);
    EXPECT_EQ(testCommon.errors[1], "DropClient failed for client " + std::to_string(client.slot));

    // A drop the client's own messages ask for is a drop too, though it runs among them.
    vxRawClient& leaving = InGame(951);
    serverGame.raiseIn = "DropClient";
    serverGame.raiseFor = leaving.slot;
    testCommon.Reset();
    SendReliable(leaving, 48, {CLIENT_RELIABLE_MESSAGE_DISCONNECT});
    EXPECT_THROW(Frame(1), vxTestError);
    EXPECT_EQ(testCommon.errors.size(), 1u) << "the drop's error was taken for the client's";
    EXPECT_FALSE(testCommon.clientErrors);
    serverGame.raiseIn.clear();
}

TEST_F(AsyncServerHostileTest, AClientsPrintReachesTheConsoleWithoutControlCharacters) {
    vxRawClient& client = InGame(720);
    const std::string text = "\x1b[2J\x1b[31mred\a\b\r\tline\nnext\x7f";
    std::vector<uint8_t> bytes = {CLIENT_RELIABLE_MESSAGE_PRINT};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    testCommon.Reset();
    SendReliable(client, 32, bytes);
    Frame(1);
    EXPECT_NE(testCommon.printed.find("[2J[31mredline\nnext\x7f\n"), std::string::npos) << testCommon.printed;
    EXPECT_EQ(testCommon.printed.find('\x1b'), std::string::npos);
    EXPECT_EQ(testCommon.printed.find('\a'), std::string::npos);
}

// Challenges and info requests from a flood of ports are each answered; only the first few a
// second are printed, and the next line after that second counts the ones left out.
TEST_F(AsyncServerHostileTest, AFloodPrintsAFewLinesASecondAndCountsTheRest) {
    const struct {
        bool getInfo;
        const char* answer;
        const char* line;
        const char* leftOut;
    } floods[] = {{false, "challengeResponse", "sending challenge", "16 challenge lines left out\n"},
                  {true, "infoResponse", "Sending info response", "16 info response lines left out\n"}};
    int clientId = 800;
    for (const auto& kind : floods) {
        SCOPED_TRACE(kind.answer);
        std::vector<vxRawClient*> flood;
        for (int i = 0; i < 20; i++) {
            flood.push_back(&AddClient(clientId++));
        }
        auto send = [&](vxRawClient& client) {
            if (!kind.getInfo) {
                client.SendChallenge();
                return;
            }
            uint8_t data[64];
            vxBitMsg out;
            out.Init(data, sizeof(data));
            Connectionless_WriteGetInfo(out, client.clientId);
            client.Send(out);
        };
        Frame(1000);
        testCommon.Reset();
        for (vxRawClient* client : flood) {
            send(*client);
        }
        Frame(1);
        int answered = 0;
        for (vxRawClient* client : flood) {
            answered += client->NextConnectionless() == kind.answer ? 1 : 0;
        }
        EXPECT_EQ(answered, 20);
        size_t lines = 0;
        for (size_t at = testCommon.printed.find(kind.line); at != std::string::npos;
             at = testCommon.printed.find(kind.line, at + 1)) {
            lines++;
        }
        EXPECT_EQ(lines, 4u) << testCommon.printed;
        Frame(1000);
        testCommon.Reset();
        send(*flood[0]);
        Frame(1);
        EXPECT_NE(testCommon.printed.find(kind.leftOut), std::string::npos) << testCommon.printed;
        EXPECT_NE(testCommon.printed.find(kind.line), std::string::npos);
    }
}

// A client in the game that keeps asking to connect again is refused every time, printed a few
// times a second like the other flood lines.
TEST_F(AsyncServerHostileTest, ReconnectsTooSoonPrintAFewLinesASecond) {
    vxRawClient& client = InGame(820);
    testCommon.Reset();
    for (int i = 0; i < 20; i++) {
        client.SendConnect();
    }
    Frame(1);
    EXPECT_TRUE(server().IsClientInGame(client.slot));
    size_t lines = 0;
    for (size_t at = testCommon.printed.find("reconnect rejected : too soon"); at != std::string::npos;
         at = testCommon.printed.find("reconnect rejected : too soon", at + 1)) {
        lines++;
    }
    EXPECT_EQ(lines, 4u) << testCommon.printed;
    Frame(1000);
    testCommon.Reset();
    client.SendConnect();
    Frame(1);
    EXPECT_NE(testCommon.printed.find("16 reconnect lines left out\n"), std::string::npos) << testCommon.printed;
    EXPECT_NE(testCommon.printed.find("reconnect rejected : too soon"), std::string::npos) << testCommon.printed;
}

// One client that changes a large user info value as fast as its channel takes it would fill
// every other client's reliable queue with its broadcasts; the others stay in the game and still
// end up with the flooder's last user info.
TEST_F(AsyncServerHostileTest, AUserInfoFloodNeverOverflowsTheOtherClientsQueues) {
    vxRawClient& honest = InGame(830);
    vxRawClient& flooder = InGame(831);
    vxDict sent;
    vxDict seen[MAX_ASYNC_CLIENTS];
    int time = 32;
    int changes = 0;
    auto frame = [&] {
        honest.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
        flooder.SendUnreliable(time, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
        while (flooder.channel.UnsentFragmentsLeft()) {
            flooder.channel.SendNextFragment(flooder.port, time);
        }
        Frame(16);
        time += 16;
        flooder.ReceivePackets(time);
        KeepUserInfo(honest, time, seen);
    };
    for (int i = 0; i < 300; i++) {
        // As many changes as the server takes, a few to a datagram; no more than six on the way,
        // so the flooder's own channel never outgrows a datagram.
        const int taken = sessionLocal.mapSpawnData.userInfo[flooder.slot].GetInt("ui_skin", "-1");
        while (changes - taken <= 6) {
            vxDict next;
            next.Set("ui_name", std::string(1000, static_cast<char>('a' + changes % 26)).c_str());
            next.Set("ui_skin", std::to_string(changes).c_str());
            std::vector<uint8_t> bytes(MAX_MESSAGE_SIZE);
            vxBitMsg msg;
            msg.Init(bytes.data(), MAX_MESSAGE_SIZE);
            msg.WriteByte(CLIENT_RELIABLE_MESSAGE_CLIENTINFO);
            msg.WriteDeltaDict(next, &sent);
            if (!flooder.channel.SendReliableMessage(msg)) {
                break;
            }
            sent = next;
            changes++;
        }
        frame();
        ASSERT_TRUE(server().IsClientInGame(honest.slot)) << "after " << changes << " changes\n" << testCommon.printed;
    }
    ASSERT_GT(changes, 10);
    // Once the flood stops every change is taken, the last one included.
    for (int i = 0; i < 1000 && seen[flooder.slot].GetInt("ui_skin", "-1") != changes - 1; i++) {
        frame();
    }
    EXPECT_TRUE(server().IsClientInGame(honest.slot));
    EXPECT_TRUE(server().IsClientInGame(flooder.slot));
    EXPECT_EQ(seen[flooder.slot].GetInt("ui_skin", "-1"), changes - 1);
    EXPECT_STREQ(seen[flooder.slot].GetString("ui_name"),
                 sessionLocal.mapSpawnData.userInfo[flooder.slot].GetString("ui_name"));
}

// Only the whole password, in any letter case, runs a command; a prefix, a longer text or a
// near miss is refused, and neither the guesses nor the password reach the console.
TEST_F(AsyncServerHostileTest, RemoteConsoleTakesOnlyTheWholePasswordAndPrintsNone) {
    cvarSystem->SetCVarString("net_serverRemoteConsolePassword", "Secret7");
    vxRawClient& admin = AddClient(840);
    const struct {
        const char* password;
        bool runs;
    } tries[] = {{"", false},        {"Secret", false}, {"Secret7x", false}, {"Secret8", false},
                 {"Tecret7", false}, {"sECRET7", true}, {"Secret7", true},   {"Secret7\x01", false}};
    testCommon.Reset();
    for (const auto& test : tries) {
        SCOPED_TRACE(test.password);
        now += 2000;
        commands.executed.clear();
        uint8_t data[512];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        Connectionless_WriteRcon(out, test.password, "status");
        admin.Send(out);
        Frame(1);
        ASSERT_EQ(admin.NextConnectionless(), "print");
        const bool ran =
            std::find(commands.executed.begin(), commands.executed.end(), "status") != commands.executed.end();
        EXPECT_EQ(ran, test.runs);
    }
    EXPECT_EQ(testCommon.printed.find("ecret"), std::string::npos) << testCommon.printed;
    EXPECT_EQ(testCommon.printed.find("ECRET"), std::string::npos) << testCommon.printed;
}

// The log shows who ran which command, never a password the command sets.
TEST_F(AsyncServerHostileTest, RemoteConsoleLogsNoPasswordACommandSets) {
    cvarSystem->SetCVarString("net_serverRemoteConsolePassword", "Secret7");
    vxRawClient& admin = AddClient(845);
    const struct {
        const char* command;
        const char* logged;
    } rows[] = {{"set net_serverRemoteConsolePassword NewOne", "set net_serverRemoteConsolePassword ...\n"},
                {"say hi; set G_PASSWORD NewOne", "say hi; set G_PASSWORD ...\n"},
                {"password NewOne", "password ...\n"},
                {"kick 2", "kick 2\n"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        testCommon.Reset();
        uint8_t data[512];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        Connectionless_WriteRcon(out, "Secret7", row.command);
        admin.Send(out);
        Frame(1);
        EXPECT_EQ(commands.executed.back(), row.command);
        EXPECT_NE(testCommon.printed.find(std::string("rcon from localhost:") +
                                          std::to_string(admin.port.boundAddress.port) + ": " + row.logged),
                  std::string::npos)
            << testCommon.printed;
        EXPECT_EQ(testCommon.printed.find("NewOne"), std::string::npos) << testCommon.printed;
    }
}

// A client's name is printed on the server's console when the operator lists the clients: as
// text, never as terminal controls.
TEST_F(AsyncServerHostileTest, TheClientListPrintsNamesWithoutControlCharacters) {
    vxRawClient& client = InGame(850);
    sessionLocal.mapSpawnData.userInfo[client.slot].Set("ui_name", "\x1b[2Jboss\a\r");
    testCommon.Reset();
    server().PrintLocalServerInfo();
    EXPECT_NE(testCommon.printed.find("[2Jboss, ping"), std::string::npos) << testCommon.printed;
    EXPECT_EQ(testCommon.printed.find('\x1b'), std::string::npos);
    EXPECT_EQ(testCommon.printed.find('\a'), std::string::npos);
}

// Anyone's connect names an identifier the game prints: it is kept without terminal controls.
TEST_F(AsyncServerHostileTest, AConnectsIdentifierLosesItsControlCharacters) {
    vxRawClient& client = AddClient(860);
    client.guid = "\x1b[2Jid\a\n";
    ASSERT_EQ(Connect(client), "connectResponse");
    EXPECT_STREQ(server().GetClient(client.slot).guid, "[2Jid");
}

}  // namespace
