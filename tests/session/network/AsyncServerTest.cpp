// The server over the harness: the connect checks with each refusal, the slots, the frame's
// timeline on the test clock, the relay of user commands, time-outs, the remote console,
// info answers, heartbeats and the stop.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/session/network/NetHarness.h"

namespace {

class AsyncServerTest : public vxServerHarness {
protected:
    // The waits of the server's port, on the test clock.
    static inline std::vector<int> waits;
    // The port's onWait takes a plain function, so the record is static and outlives a test; clear
    // it before counting. The harness's Wait still runs, or the test clock would stand still.
    static void CountedWait(int milliseconds) {
        waits.push_back(milliseconds);
        Wait(milliseconds);
    }
};

// The common object's console redirect: prints fill the buffer, each full buffer is flushed.
class vxRedirectCommon : public vxTestCommon {
public:
    char* buffer = nullptr;
    int size = 0;
    int used = 0;
    // Null means that no redirect is on, and Printf then adds to the printed text as usual.
    void (*flush)(const char*) = nullptr;

    // newSize must be at least 2, room for one character and the terminator.
    void BeginRedirect(char* newBuffer, int newSize, void (*newFlush)(const char*)) override {
        buffer = newBuffer;
        size = newSize;
        used = 0;
        flush = newFlush;
        buffer[0] = '\0';
    }
    void EndRedirect() override {
        // What is left in the buffer goes out now; if nothing was printed since the start, flush
        // is not called at all.
        if (flush && used > 0) {
            flush(buffer);
        }
        flush = nullptr;
    }
    void Printf(const char* fmt, ...) override {
        char text[16384];
        va_list args;
        va_start(args, fmt);
        vsnprintf(text, sizeof(text), fmt, args);
        va_end(args);
        if (!flush) {
            printed += text;
            return;
        }
        for (const char* c = text; *c; c++) {
            // One place is kept for the terminator: a buffer of 10 is flushed with nine characters
            // in it, before the tenth is stored. The check comes before the write, so a buffer
            // that is exactly full waits for the next character or for EndRedirect.
            if (used == size - 1) {
                flush(buffer);
                used = 0;
            }
            buffer[used++] = *c;
            buffer[used] = '\0';
        }
    }
};

// Reads the message that NextConnectionless has just loaded, so call it only after that has
// returned "print".
vxPrintMsg ReadPrint(vxRawClient& client) {
    vxPrintMsg print;
    EXPECT_TRUE(Connectionless_ReadPrint(client.msg, print));
    return print;
}

TEST_F(AsyncServerTest, ConnectChecksRefuseInOrderWithTheirPrints) {
    vxRawClient& client = AddClient(100);
    client.SendChallenge();
    Frame(1);
    ASSERT_EQ(client.NextConnectionless(), "challengeResponse");
    vxChallengeResponseMsg response;
    ASSERT_TRUE(Connectionless_ReadChallengeResponse(client.msg, response));
    EXPECT_EQ(response.serverId, server().GetServerId());
    EXPECT_GE(response.serverId, 0);
    EXPECT_LE(response.serverId, 0x7fff);
    client.challenge = response.challenge;

    struct vxCase {
        const char* name;
        int protocol;
        int checksum;
        int challengeDelta;
        int admit;
        int type;
        const char* text;
    };
    // Each row breaks one check and leaves the others in order, so its print shows which check
    // answered.
    const vxCase cases[] = {
        {"old protocol", 0x10029, 0, 0, ALLOW_YES, SERVER_PRINT_BADPROTOCOL, "server uses protocol 1.42\n"},
        {"other declarations", ASYNC_PROTOCOL_VERSION, 5, 0, ALLOW_YES, SERVER_PRINT_MISC, "#str_04842"},
        {"unknown challenge", ASYNC_PROTOCOL_VERSION, 0, 1, ALLOW_YES, SERVER_PRINT_BADCHALLENGE, "#str_04840"},
        {"game refusal", ASYNC_PROTOCOL_VERSION, 0, 0, ALLOW_BADPASS, SERVER_PRINT_GAMEDENY, "#str_04843"},
    };
    for (const vxCase& c : cases) {
        serverGame.admit = c.admit;
        serverGame.admitReason = "#str_04843";
        // Taken from the stored response and not from the client's last value, so the offset of
        // one row does not carry over to the next.
        client.challenge = response.challenge + c.challengeDelta;
        client.SendConnect(c.protocol, c.checksum);
        Frame(1);
        ASSERT_EQ(client.NextConnectionless(), "print") << c.name;
        const vxPrintMsg print = ReadPrint(client);
        EXPECT_EQ(print.type, c.type) << c.name;
        EXPECT_STREQ(print.text.c_str(), c.text) << c.name;
        if (c.type == SERVER_PRINT_GAMEDENY) {
            EXPECT_EQ(print.code, ALLOW_BADPASS);
        }
    }
    // A second challenge from the same address and identifier gets the same value.
    client.SendChallenge();
    Frame(1);
    ASSERT_EQ(client.NextConnectionless(), "challengeResponse");
    vxChallengeResponseMsg again;
    Connectionless_ReadChallengeResponse(client.msg, again);
    EXPECT_EQ(again.challenge, response.challenge);
}

TEST_F(AsyncServerTest, AReconnectWaitsTwoSecondsThenTakesItsSlotBackAndTheThirtyThirdIsRefused) {
    vxRawClient& first = AddClient(200);
    ASSERT_EQ(Connect(first), "connectResponse");
    EXPECT_EQ(first.slot, 0);
    const int connectTime = server().GetClient(0).lastConnectTime;
    // The same address and port within 2 s of its slot's start: ignored without an answer.
    first.SendChallenge();
    Frame(1);
    ASSERT_EQ(first.NextConnectionless(), "challengeResponse");
    vxChallengeResponseMsg response;
    Connectionless_ReadChallengeResponse(first.msg, response);
    first.challenge = response.challenge;
    // Counted from the server's own clock, since the frames run so far have already used part of
    // the time: the server then stands 1500 ms after the connect.
    Advance(connectTime + 1500 - server().GetServerTime());
    first.SendConnect();
    Frame(1);
    EXPECT_EQ(first.NextConnectionless(), "");
    EXPECT_NE(testCommon.printed.find("localhost:40000: reconnect rejected : too soon\n"), std::string::npos);
    // From 2 s on it goes on and gets its own slot back.
    Advance(connectTime + 2000 - server().GetServerTime());
    first.SendConnect();
    Frame(1);
    ASSERT_EQ(first.NextConnectionless(), "connectResponse");
    vxConnectResponseMsg connect;
    Connectionless_ReadConnectResponse(first.msg, connect);
    // Slot 0 again: a second slot for the same client would have put it in 1 and left only 30 for
    // the loop below.
    EXPECT_EQ(connect.clientNum, 0);

    for (int i = 1; i < MAX_ASYNC_CLIENTS; i++) {
        vxRawClient& client = AddClient(200 + i);
        ASSERT_EQ(Connect(client), "connectResponse") << i;
        // The lowest free slot is taken, so with slot 0 held the loop fills 1 to 31 in order.
        EXPECT_EQ(client.slot, i);
    }
    EXPECT_EQ(server().GetNumClients(), MAX_ASYNC_CLIENTS);
    vxRawClient& late = AddClient(999);
    ASSERT_EQ(Connect(late), "print");
    EXPECT_STREQ(ReadPrint(late).text.c_str(), "#str_04845");
}

TEST_F(AsyncServerTest, FortyMillisecondsRunTwoFramesAndLeaveEight) {
    Frame(0);
    const int frames = serverGame.frames;
    const int residual = server().GetServerDelay();
    // Adding just what is missing brings the delay to 40 ms: two frames of 16 ms take 32 and 8 are
    // left.
    Frame(40 - residual);
    EXPECT_EQ(serverGame.frames - frames, 2);
    EXPECT_EQ(server().GetServerDelay(), 8);
    // Longer gaps are cut to 100 ms: at most six frames.
    Frame(5000);
    // The 8 ms left over and the 100 ms make 108, which holds six frames of 16 ms.
    EXPECT_EQ(serverGame.frames - frames, 2 + 6);
}

// Must match the length of the server's game frame, since the expected waits are worked out from
// it.
const int GAME_FRAME_TIME = 16;

TEST_F(AsyncServerTest, AQuietFrameWaitsOnceUntilItsGameFrameIsDue) {
    serverPort.onWait = CountedWait;
    // The first frame takes up the time since the spawn.
    Frame(0);
    for (const int residual : {0, 5, 15}) {
        Frame(0);
        ASSERT_EQ(server().GetServerDelay(), 0);
        // A late frame runs its game frame at once and keeps what is over.
        Frame(GAME_FRAME_TIME + residual);
        ASSERT_EQ(server().GetServerDelay(), residual);
        const int frames = serverGame.frames;
        // Drops the waits of the two frames above, so the list below has just the quiet frame's.
        waits.clear();
        Frame(0);
        // One wait for the whole rest, and not several short ones: with 5 ms over it is 11 ms,
        // with 15 ms over it is 1.
        EXPECT_EQ(waits, std::vector<int>{GAME_FRAME_TIME - residual}) << residual;
        EXPECT_EQ(serverGame.frames, frames + 1) << residual;
        EXPECT_EQ(server().GetServerDelay(), 0) << residual;
    }
    serverPort.onWait = Wait;
}

TEST_F(AsyncServerTest, AFloodWaitsWhileTheGameFramesRun) {
    // 300 datagrams waiting when a game frame is due: 256 are read, then the game runs.
    vxMemoryPort flood(27666, 400);
    // The port has to be on the same network and use the same wait as the harness's before it
    // takes that one's place.
    flood.network = &ports;
    flood.onWait = serverPort.onWait;
    server().UsePort(&flood);
    Frame(0);
    const int frames = serverGame.frames;
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 300; i++) {
        flood.Deliver(vxMemoryPort::LoopbackAddress(41000), junk, sizeof(junk));
    }
    Frame(20);
    EXPECT_EQ(serverGame.frames, frames + 1);
    // The 44 left over stay in the port for a later frame; they are not thrown away.
    EXPECT_EQ(flood.Waiting(), 300 - 256);
    // flood is a local, so the server must let go of it before the test returns and the harness
    // goes on using the server.
    server().UsePort(&serverPort);
}

TEST_F(AsyncServerTest, AClientInGameGetsASnapshotEveryFourthFrame) {
    vxRawClient& client = AddClient(300);
    ASSERT_EQ(Connect(client), "connectResponse");
    // This first message puts the connected client in the game, as the check after the frame
    // shows.
    client.SendUnreliable(0, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
    Frame(16);
    ASSERT_TRUE(server().IsClientInGame(client.slot));
    EXPECT_EQ(serverGame.begun, std::vector<int>{client.slot});
    client.ReceivePackets(0);
    int snapshots = 0;
    // The loop runs 63 frames of 16 ms; one snapshot in four frames makes 15 or 16, depending on
    // where the first one falls.
    for (int t = 0; t < 1000; t += 16) {
        Frame(16);
        for (int id : client.ReceivePackets(t)) {
            snapshots += id == SERVER_UNRELIABLE_MESSAGE_SNAPSHOT ? 1 : 0;
        }
        client.SendUnreliable(t, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
    }
    // A snapshot waits for 50 ms to have passed: every fourth 16 ms frame, 64 ms apart.
    EXPECT_GE(snapshots, 15);
    EXPECT_LE(snapshots, 16);
}

TEST_F(AsyncServerTest, ASilentClientsLastCommandRepeatsAndFadesAfterTwentyFiveCopies) {
    vxRawClient& client = AddClient(350);
    ASSERT_EQ(Connect(client), "connectResponse");
    std::vector<uint8_t> data(64);
    vxBitMsg cmds;
    cmds.Init(data.data(), 64);
    cmds.WriteShort(0);
    const int newest = server().GetGameFrame();
    cmds.WriteLong(newest);
    cmds.WriteByte(1);
    vxUsercmd cmd{};
    cmd.gameTime = server().GetGameTime();
    cmd.buttons = UCB_ATTACK;
    cmd.forwardMove = 127;
    // Without a base the command is written whole, so the server needs no earlier one to read it.
    vxAsyncNetwork::WriteUserCmdDelta(cmds, cmd, nullptr);
    client.SendUnreliable(0, CLIENT_UNRELIABLE_MESSAGE_USERCMD, 0,
                          std::vector<uint8_t>(data.begin(), data.begin() + cmds.GetSize()));
    for (int i = 0; i < 30; i++) {
        Frame(16);
    }
    const vxUsercmd& copy25 = server().GetUserCmd(newest + 25, client.slot);
    const vxUsercmd& copy26 = server().GetUserCmd(newest + 26, client.slot);
    EXPECT_EQ(copy25.duplicateCount, 25);
    EXPECT_EQ(copy25.buttons & UCB_ATTACK, UCB_ATTACK);
    EXPECT_EQ(copy25.forwardMove, 127);
    EXPECT_EQ(copy26.duplicateCount, 26);
    // Up to the 25th copy the command repeats unchanged. The 26th lets go of the attack button and
    // halves the move, 127 / 2 = 63 in whole numbers.
    EXPECT_EQ(copy26.buttons & UCB_ATTACK, 0);
    EXPECT_EQ(copy26.forwardMove, 63);
    EXPECT_EQ(copy26.gameFrame, newest + 26);
}

TEST_F(AsyncServerTest, RelayCountsFollowHowFarAheadTheOtherClientIs) {
    vxRawClient& watcher = AddClient(400);
    vxRawClient& runner = AddClient(401);
    ASSERT_EQ(Connect(watcher), "connectResponse");
    ASSERT_EQ(Connect(runner), "connectResponse");
    struct vxCase {
        int ahead;
        int relay;
        int expected;
    };
    // The count follows the distance ahead but is cut to net_serverMaxUsercmdRelay: 30 ahead gives
    // 10 or 5. A client that is behind still has one command sent.
    const vxCase cases[] = {{30, 10, 10}, {30, 5, 5}, {-5, 5, 1}};
    for (const vxCase& c : cases) {
        cvarSystem->SetCVarInteger("net_serverMaxUsercmdRelay", c.relay);
        // The runner's newest command lies c.ahead frames from the server's frame.
        std::vector<uint8_t> usercmd;
        vxBitMsg cmds;
        std::vector<uint8_t> data(256);
        cmds.Init(data.data(), 256);
        cmds.WriteShort(0);
        // 30 frames ahead is far enough: the two steps of 60 ms below run at most eight game
        // frames, so the command is still over 20 ahead when the snapshot goes out, beyond either
        // limit.
        const int newest = server().GetGameFrame() + c.ahead;
        cmds.WriteLong(newest);
        cmds.WriteByte(1);
        vxUsercmd cmd{};
        cmd.gameTime = newest * 16;
        vxAsyncNetwork::WriteUserCmdDelta(cmds, cmd, nullptr);
        usercmd.assign(data.begin(), data.begin() + cmds.GetSize());
        runner.SendUnreliable(0, CLIENT_UNRELIABLE_MESSAGE_USERCMD, 0, usercmd);
        watcher.SendUnreliable(0, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
        Frame(60);
        // Earlier snapshots are taken away first; the next 60 ms are longer than the 50 ms between
        // snapshots, so a new one is sent.
        watcher.ReceivePackets(0);
        // The watcher's last snapshot: header, the game's bytes, then client and count.
        serverPort.captured.clear();
        Frame(60);
        // Stays -1 if no snapshot comes, which matches none of the expected counts. If several
        // come, the last one decides.
        int count = -1;
        vxNetAdr from;
        int size = 0;
        while (watcher.port.GetPacket(from, watcher.buffer, size, sizeof(watcher.buffer))) {
            vxBitMsg& msg = watcher.msg;
            msg.Init(watcher.buffer, sizeof(watcher.buffer));
            msg.SetSize(size);
            msg.BeginReading();
            msg.ReadShort();
            int sequence = 0;
            // The channel must take the packet before its contents can be read; one that it does
            // not pass on is skipped.
            if (!watcher.channel.Process(from, 0, msg, sequence)) {
                continue;
            }
            msg.ReadLong();
            if (msg.ReadByte() != SERVER_UNRELIABLE_MESSAGE_SNAPSHOT) {
                continue;
            }
            // Reading into null steps over 12 + 1 + 2 = 15 bytes of the header and what the game
            // wrote. If the server's layout changes, this sum has to change with it.
            msg.ReadData(nullptr, 4 * 3 + 1 + 2 + serverGame.snapshotBytes);
            EXPECT_EQ(msg.ReadByte(), runner.slot);
            count = msg.ReadByte();
        }
        EXPECT_EQ(count, c.expected) << "ahead " << c.ahead << " relay " << c.relay;
    }
}

TEST_F(AsyncServerTest, SilentClientsTimeOutAndZombiesAreFreed) {
    vxRawClient& client = AddClient(500);
    ASSERT_EQ(Connect(client), "connectResponse");
    server().DropClient(client.slot, "#str_07134");
    // A dropped client is kept as a zombie first and freed only after some time, so the state is
    // checked before and after the loop.
    EXPECT_EQ(server().GetClient(client.slot).clientState, SCS_ZOMBIE);
    EXPECT_EQ(serverGame.dropped, std::vector<int>{client.slot});
    EXPECT_NE(testCommon.printed.find("client 0 #str_07134\n"), std::string::npos);
    // The chat line is one quoted argument.
    ASSERT_FALSE(commands.executed.empty());
    // A client that never sent its user info is named by its slot.
    EXPECT_EQ(commands.executed.back(), "addChatLine \"client 0^0 #str_07134\"");
    // Steps of 100 ms, the longest gap that a frame takes over in full: a single frame of 5200 ms
    // would move the server on by just 100.
    for (int t = 0; t < 5200; t += 100) {
        Frame(100);
    }
    EXPECT_EQ(server().GetClient(client.slot).clientState, SCS_FREE);

    vxRawClient& silent = AddClient(501);
    ASSERT_EQ(Connect(silent), "connectResponse");
    for (int t = 0; t < 40100; t += 100) {
        Frame(100);
    }
    // Dropped after 40 s; its last packet being that old, the zombie is freed at once.
    EXPECT_LT(server().GetClient(silent.slot).clientState, SCS_PUREWAIT);
    EXPECT_NE(testCommon.printed.find(FormatTempString("client %d #str_07137\n", silent.slot)), std::string::npos);
    EXPECT_EQ(serverGame.dropped.back(), silent.slot);
}

TEST_F(AsyncServerTest, IdleFlagTurnsOnWhenEveryConnectedClientIsIdle) {
    Frame(16);
    EXPECT_FALSE(cvarSystem->GetCVarBool("si_idleServer"));
    vxRawClient& client = AddClient(600);
    ASSERT_EQ(Connect(client), "connectResponse");
    for (int t = 0; t < 30100; t += 100) {
        Frame(100);
        // The client keeps sending, yet empty messages do not count as activity: after 30 s of
        // nothing else it is idle.
        client.SendUnreliable(t, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
    }
    EXPECT_TRUE(cvarSystem->GetCVarBool("si_idleServer"));
    EXPECT_STREQ(sessionLocal.mapSpawnData.serverInfo.GetString("si_idleServer"), "1");
}

TEST_F(AsyncServerTest, RemoteConsoleRunsOnlyWithThePasswordAndAnswersEachTime) {
    vxRawClient& admin = AddClient(700);
    auto rcon = [&](const char* password, const char* command) {
        uint8_t data[512];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        Connectionless_WriteRcon(out, password, command);
        admin.Send(out);
        Frame(1);
    };
    rcon("x", "print 3");
    ASSERT_EQ(admin.NextConnectionless(), "print");
    EXPECT_STREQ(ReadPrint(admin).text.c_str(), "#str_04846");

    cvarSystem->SetCVarString("net_serverRemoteConsolePassword", "Secret");
    now += 2000;
    rcon("wrong", "print 3");
    ASSERT_EQ(admin.NextConnectionless(), "print");
    EXPECT_STREQ(ReadPrint(admin).text.c_str(), "#str_04847");
    // A second wrong password within the second is dropped, and game frames go on.
    const int frames = serverGame.frames;
    rcon("wrong", "print 3");
    EXPECT_EQ(admin.NextConnectionless(), "");
    Frame(32);
    EXPECT_GT(serverGame.frames, frames);
    EXPECT_TRUE(commands.executed.empty() || commands.executed.back().find("print") == std::string::npos);

    // Letter case does not count in the password. This comes within a second of the last wrong one
    // and is still answered, so the limit does not hold back a right password.
    rcon("SECRET", "nothing");
    ASSERT_EQ(admin.NextConnectionless(), "print");
    vxPrintMsg print = ReadPrint(admin);
    EXPECT_EQ(print.type, SERVER_PRINT_RCON);
    EXPECT_STREQ(print.text.c_str(), "#str_04848");
    EXPECT_EQ(admin.NextConnectionless(), "");
    EXPECT_NE(testCommon.printed.find("rcon from localhost:40000: nothing\n"), std::string::npos);
}

TEST_F(AsyncServerTest, LongRemoteConsoleOutputArrivesInOrderedPieces) {
    // Takes the place of the common object, so the output fills the server's buffer piece by
    // piece. Declared before the scope, it outlives it.
    vxRedirectCommon redirect;
    vxScopedGlobal<vxCommon> commonScope(common, &redirect);
    cvarSystem->SetCVarString("net_serverRemoteConsolePassword", "pw");
    vxRawClient& admin = AddClient(750);
    uint8_t data[512];
    vxBitMsg out;
    out.Init(data, sizeof(data));
    Connectionless_WriteRcon(out, "pw", "print 2000");
    admin.Send(out);
    Frame(1);
    std::string output;
    int pieces = 0;
    while (admin.NextConnectionless() == "print") {
        const vxPrintMsg print = ReadPrint(admin);
        EXPECT_EQ(print.type, SERVER_PRINT_RCON);
        EXPECT_LT(print.text.Length(), 952);
        output += print.text.c_str();
        pieces++;
    }
    // A piece is at most 951 characters, so 2000 need three, for example 951, 951 and 98.
    EXPECT_EQ(pieces, 3);
    ASSERT_EQ(output.size(), 2000u);
    for (size_t i = 0; i < output.size(); i++) {
        // The text runs through the alphabet, so pieces in the wrong order show up as wrong
        // letters: a second piece that begins at index 951 starts with 'p', since 951 = 36 * 26 +
        // 15.
        ASSERT_EQ(output[i], static_cast<char>('a' + i % 26)) << i;
    }
}

TEST_F(AsyncServerTest, InfoAnswersListConnectedSlotsAndHeartbeatsGoToTheMaster) {
    vxRawClient& player = AddClient(800);
    ASSERT_EQ(Connect(player), "connectResponse");
    sessionLocal.mapSpawnData.userInfo[player.slot].Set("ui_name", "Runner");
    uint8_t data[64];
    vxBitMsg out;
    out.Init(data, sizeof(data));
    Connectionless_WriteGetInfo(out, 1234);
    // Letter case does not matter in a name.
    memcpy(data + 2, "GETINFO", 7);
    player.Send(out);
    Frame(1);
    ASSERT_EQ(player.NextConnectionless(), "infoResponse");
    vxInfoResponseMsg info;
    ASSERT_TRUE(Connectionless_ReadInfoResponse(player.msg, info));
    EXPECT_EQ(info.challenge, 1234);
    EXPECT_STREQ(info.serverInfo.GetString("si_map"), "two_rooms");
    ASSERT_EQ(info.numClients, 1);
    EXPECT_STREQ(info.clients[0].name, "Runner");

    // The master: localhost:27650 unless configured; none under net_LANServer.
    vxMemoryPort master(27650);
    ports.push_back(&master);
    server().SendHeartbeatIfDue(true);
    EXPECT_EQ(master.Waiting(), 0);
    EXPECT_NE(testCommon.printed.find("net_LANServer is enabled. Not sending heartbeats\n"), std::string::npos);
    cvarSystem->SetCVarBool("net_LANServer", false);
    server().SendHeartbeatIfDue(true);
    EXPECT_EQ(master.Waiting(), 1);
    // true sends at once; false sends only when a heartbeat is due, and right after the last one
    // it is not, so the count stays at 1.
    server().SendHeartbeatIfDue(false);
    EXPECT_EQ(master.Waiting(), 1);
    EXPECT_NE(testCommon.printed.find("Sending heartbeat to localhost:27650\n"), std::string::npos);
}

TEST_F(AsyncServerTest, CommandsOnARunningServer) {
    // "spawnServer" restarts the running map in place, as deathmatch on the named map.
    cvarSystem->SetCVarBool("com_asyncInput", true);
    cvarSystem->SetCVarString("si_gameType", "SinglePlayer");
    commands.Run("spawnServer two_rooms");
    EXPECT_STREQ(cvarSystem->GetCVarString("si_map"), "two_rooms");
    EXPECT_STREQ(cvarSystem->GetCVarString("si_gameType"), "deathmatch");
    EXPECT_FALSE(cvarSystem->GetCVarBool("com_asyncInput"));
    ASSERT_FALSE(commands.executed.empty());
    EXPECT_EQ(commands.executed.back(), "serverMapRestart");

    testCommon.Reset();
    commands.Run("connect localhost");
    EXPECT_EQ(testCommon.printed, "already running a server\n");

    vxRawClient& client = AddClient(950);
    ASSERT_EQ(Connect(client), "connectResponse");
    struct vxCase {
        const char* line;
        const char* printed;
        int state;
    };
    // Slots run from 0 to 31, so -1 and 32 fall just outside and print the usage. The kick that
    // works stands last because it drops the client that the other rows need connected.
    const vxCase cases[] = {
        {"kick", "usage: kick <client number>\n", SCS_CONNECTED},
        {"kick -1", "usage: kick <client number>\n", SCS_CONNECTED},
        {"kick 32", "usage: kick <client number>\n", SCS_CONNECTED},
        {"updateUI 40", "", SCS_CONNECTED},
        {"kick 0", "client 0 #str_07134\n", SCS_ZOMBIE},
    };
    for (const vxCase& c : cases) {
        testCommon.Reset();
        commands.Run(c.line);
        EXPECT_EQ(testCommon.printed, c.printed) << c.line;
        EXPECT_EQ(server().GetClient(client.slot).clientState, c.state) << c.line;
    }
}

// A client's reliable message: the identifier, then its bytes.
void SendReliable(vxRawClient& client, int id, const vxDict* info, const char* text) {
    std::vector<uint8_t> data(MAX_MESSAGE_SIZE);
    vxBitMsg msg;
    msg.Init(data.data(), MAX_MESSAGE_SIZE);
    msg.WriteByte(id);
    if (info) {
        msg.WriteDeltaDict(*info, nullptr);
    }
    if (text) {
        msg.WriteString(text);
    }
    // Only queued: the caller has to follow it with an unreliable message, whose packet carries it
    // to the server.
    client.channel.SendReliableMessage(msg);
}

TEST_F(AsyncServerTest, PeerDataIsBoundedBeforeItIsKeptOrRepeated) {
    vxRawClient& client = AddClient(960);
    ASSERT_EQ(Connect(client), "connectResponse");
    // User info within the bounds is kept; 65 keys more are refused and the old info stays.
    vxDict info;
    // The quote and the newline are kept in the info as they came; the chat line at the end leaves
    // them out.
    info.Set("ui_name", "Bad\"Name\n");
    SendReliable(client, CLIENT_RELIABLE_MESSAGE_CLIENTINFO, &info, nullptr);
    client.SendUnreliable(0, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
    Frame(16);
    EXPECT_STREQ(sessionLocal.mapSpawnData.userInfo[client.slot].GetString("ui_name"), "Bad\"Name\n");
    vxDict large;
    for (int i = 0; i < 65; i++) {
        large.Set(FormatTempString("key%d", i), "v");
    }
    SendReliable(client, CLIENT_RELIABLE_MESSAGE_CLIENTINFO, &large, nullptr);
    client.SendUnreliable(16, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
    testCommon.Reset();
    Frame(16);
    // The new keys are laid over the old info before they are counted: 65 and ui_name make 66. The
    // refusal leaves the old info with its one key.
    EXPECT_EQ(sessionLocal.mapSpawnData.userInfo[client.slot].GetNumKeyVals(), 1);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("user info of 66 keys"), std::string::npos);

    // A count of user commands the byte allows but the layout does not ends the packet.
    for (int count : {0, 12}) {
        std::vector<uint8_t> body;
        vxBitMsg cmds;
        std::vector<uint8_t> data(64);
        cmds.Init(data.data(), 64);
        cmds.WriteShort(0);
        cmds.WriteLong(server().GetGameFrame() + 3);
        // 0 and 12 lie outside what the layout takes, one on either side. No commands follow the
        // count, so it has to be refused before any is read.
        cmds.WriteByte(count);
        body.assign(data.begin(), data.begin() + cmds.GetSize());
        testCommon.Reset();
        client.SendUnreliable(32, CLIENT_UNRELIABLE_MESSAGE_USERCMD, 0, body);
        Frame(16);
        EXPECT_NE(testCommon.printed.find(FormatTempString("bad user command count %d", count)), std::string::npos);
    }

    // The chat line of a drop carries no quote or control character of the name.
    server().DropClient(client.slot, "#str_07134");
    // The name stands inside a quoted argument, where its quote would end the argument early.
    EXPECT_EQ(commands.executed.back(), "addChatLine \"BadName^0 #str_07134\"");
}

TEST_F(AsyncServerTest, MapChangesStartANewGameForEveryClient) {
    vxRawClient& client = AddClient(970);
    ASSERT_EQ(Connect(client), "connectResponse");
    client.SendUnreliable(0, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
    Frame(16);
    ASSERT_TRUE(server().IsClientInGame(client.slot));
    client.ReceivePackets(0);
    std::vector<int> ids;
    for (int change = 0; change < 2; change++) {
        Frame(7);
        server().ExecuteMapChange();
        ids.push_back(server().GetGameInitId());
        EXPECT_GE(server().GetGameInitId(), 0);
        // Time and frame number start again at 0 with the new game, so they cannot tell it from
        // the old one; the id can.
        EXPECT_EQ(server().GetServerTime(), 0);
        EXPECT_EQ(server().GetGameFrame(), 0);
        // The client is back to connected and told of the new game.
        EXPECT_EQ(server().GetClient(client.slot).clientState, SCS_CONNECTED);
        const std::vector<int> received = client.ReceivePackets(0);
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back(), SERVER_UNRELIABLE_MESSAGE_GAMEINIT);
    }
    EXPECT_NE(ids[0], ids[1]);
    // A client still loading is ignored and keeps its state.
    client.gameInitId = ID_MAP_LOAD;
    // At the start of the test the same message took the client into the game; under this id it
    // changes nothing.
    client.SendUnreliable(0, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
    Frame(16);
    EXPECT_EQ(server().GetClient(client.slot).clientState, SCS_CONNECTED);
    // A missing map disconnects.
    files.found = FIND_NONE;
    server().ExecuteMapChange();
    EXPECT_NE(testCommon.printed.find("Can't find map maps/two_rooms.map\n"), std::string::npos);
    EXPECT_EQ(commands.executed.back(), "disconnect\n");
}

TEST_F(AsyncServerTest, AListenServersOwnPlayerHoldsSlotZeroInGame) {
    // The harness already has a server running; it has to stop first, and the new setting takes
    // effect with the Spawn below.
    server().StopServer();
    cvarSystem->SetCVarInteger("net_serverDedicated", 0);
    server().Spawn();
    EXPECT_EQ(server().GetLocalClientNum(), 0);
    EXPECT_EQ(server().GetClient(0).clientState, SCS_INGAME);
    testCommon.Reset();
    commands.Run("kick 0");
    EXPECT_EQ(testCommon.printed, "can't kick the host\n");
    vxRawClient& remote = AddClient(980);
    ASSERT_EQ(Connect(remote), "connectResponse");
    EXPECT_EQ(remote.slot, 1);
}

TEST_F(AsyncServerTest, StopServerSaysGoodbyeToEveryClient) {
    vxRawClient& a = AddClient(900);
    vxRawClient& b = AddClient(901);
    ASSERT_EQ(Connect(a), "connectResponse");
    ASSERT_EQ(Connect(b), "connectResponse");
    a.ReceivePackets(0);
    b.ReceivePackets(0);
    server().StopServer();
    EXPECT_FALSE(server().IsActive());
    for (vxRawClient* client : {&a, &b}) {
        EXPECT_EQ(client->ReceivePackets(0).size(), 4u);
        uint8_t data[MAX_MESSAGE_SIZE];
        vxBitMsg reliable;
        reliable.Init(data, sizeof(data));
        // Everybody hears of every slot's disconnect; each its own among them.
        bool own = false;
        while (client->channel.GetReliableMessage(reliable)) {
            EXPECT_EQ(reliable.ReadByte(), SERVER_RELIABLE_MESSAGE_DISCONNECT);
            const int slot = reliable.ReadLong();
            char reason[64];
            reliable.ReadString(reason, sizeof(reason));
            EXPECT_STREQ(reason, "#str_07135");
            own = own || slot == client->slot;
        }
        EXPECT_TRUE(own) << client->slot;
    }
    // The harness stops it again: nothing more happens.
    server().StopServer();
}

}  // namespace

namespace {

// Commands of every shape the coding takes: whole ones, fields kept or changed, small steps of
// the time and jumps that send it whole.
std::vector<vxUsercmd> CodingCommands() {
    // The seed is fixed, so the commands are the same in each run and a failure can be repeated.
    uint32_t state = 7;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    std::vector<vxUsercmd> cmds;
    vxUsercmd cmd{};
    for (int i = 0; i < 60; i++) {
        const uint32_t pick = next();
        cmd.gameTime = (pick & 3) == 0 ? static_cast<int32_t>(next()) : cmd.gameTime + static_cast<int>(pick >> 28);
        auto change = [&](auto& field) {
            if (next() & 1) {
                field = static_cast<std::remove_reference_t<decltype(field)>>(next() >> 7);
            }
        };
        change(cmd.buttons);
        change(cmd.mouseX);
        change(cmd.mouseY);
        change(cmd.forwardMove);
        change(cmd.rightMove);
        change(cmd.upMove);
        change(cmd.angles[0]);
        change(cmd.angles[1]);
        change(cmd.angles[2]);
        cmds.push_back(cmd);
    }
    // The longest change of the time that is sent as a part, then changes of its top bit.
    for (uint32_t time : {0x00000005u, 0x40000005u, 0xc0000005u, 0x40000004u, 0x00000000u}) {
        // The other fields stay as they are, so the time is the sole change. 0x40000005 to
        // 0xc0000005 flips the top bit alone, and 0xc0000005 to 0x40000004 the top and the lowest.
        cmd.gameTime = static_cast<int32_t>(time);
        cmds.push_back(cmd);
    }
    return cmds;
}

}  // namespace

// Both readers go through the same cut message side by side and have to agree after each command,
// in what they read and in how many bits it took, past the cut as well as before it.
TEST(AsyncServerUsercmd, TheServersReaderReadsWhatTheNetworksDoesUpToEveryCutOfTheMessage) {
    const std::vector<vxUsercmd> cmds = CodingCommands();
    std::vector<byte> written(4096);
    vxBitMsg out;
    out.Init(written.data(), static_cast<int>(written.size()));
    out.WriteBits(5, 3);  // the commands off a byte's start
    const vxUsercmd* base = nullptr;
    for (const vxUsercmd& cmd : cmds) {
        // Each command after the first is written against the one before it, so a reader must take
        // them in order and keep the last as its base.
        vxAsyncNetwork::WriteUserCmdDelta(out, cmd, base);
        base = &cmd;
    }
    const int size = out.GetSize();
    // Cut at every byte, in a buffer that ends where the data does and in a larger one.
    for (int cut = 0; cut <= size; cut++) {
        // With room equal to cut the buffer ends with the message; with 64 bytes more there is
        // memory behind it that the reader must not take for data.
        for (int room : {cut, cut + 64}) {
            SCOPED_TRACE(testing::Message() << "cut " << cut << " room " << room);
            std::vector<byte> data(written.begin(), written.begin() + cut);
            // One byte more than room, so that the vector is not empty when both are 0 and data()
            // is a real pointer.
            data.resize(static_cast<size_t>(room) + 1, 0);
            vxBitMsg expected;
            vxBitMsg fast;
            for (vxBitMsg* msg : {&expected, &fast}) {
                msg->Init(static_cast<const byte*>(data.data()), room);
                msg->SetSize(cut);
                msg->BeginReading();
                msg->ReadBits(3);
            }
            vxUsercmd expectedBase{};
            vxUsercmd fastBase{};
            for (size_t i = 0; i < cmds.size(); i++) {
                vxUsercmd expectedCmd;
                vxUsercmd fastCmd;
                vxAsyncNetwork::ReadUserCmdDelta(expected, expectedCmd, i == 0 ? nullptr : &expectedBase);
                vxAsyncServer::ReadUserCmd(fast, fastCmd, i == 0 ? nullptr : &fastBase);
                // Compares the raw bytes, so a field that one reader leaves unset or fills
                // differently can show.
                ASSERT_EQ(memcmp(&expectedCmd, &fastCmd, sizeof(fastCmd)), 0) << "command " << i;
                ASSERT_EQ(expected.GetNumBitsRead(), fast.GetNumBitsRead()) << "command " << i;
                if (cut == size) {
                    // Only the uncut message has to give back the original commands; a cut one is
                    // checked just for agreement.
                    ASSERT_TRUE(expectedCmd == cmds[i] && expectedCmd.gameTime == cmds[i].gameTime) << "command " << i;
                }
                expectedBase = expectedCmd;
                fastBase = fastCmd;
            }
        }
    }
}
