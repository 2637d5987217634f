// The client against the real server in one process (joining under loss, snapshots, numbered
// game messages, prediction, a full server, a silent server, the same bytes from the same seeds)
// and against a scripted server for the handshake's and the frame's edge cases, the pure checks,
// the version check and the archive fetch (one from a local HTTP server).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "framework/files/File.h"
#include "framework/files/FileSystemLocal.h"
#include "session/NetworkSystem.h"
#include "tests/framework/files/LocalServer.h"
#include "tests/framework/files/Pk4WriterSupport.h"
#include "tests/session/network/NetPlayHarness.h"
#include "tests/support/FetchFileSystemDouble.h"
#include "tests/support/TempFolder.h"

namespace {

class AsyncClientTest : public vxNetPlayHarness {
protected:
    // Numbered game messages from the server to every client in game.
    int nextMessage = 0;
    void SendGameMessage() {
        uint8_t data[8];
        vxBitMsg msg;
        msg.Init(data, sizeof(data));
        msg.WriteLong(nextMessage++);
        playServer->SendReliableGameMessage(-1, msg);
    }
    bool AllInGame(size_t count, size_t first = 0) {
        for (size_t i = first; i < count; i++) {
            if (peers[i].client->GetState() != CS_INGAME) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(AsyncClientTest, ClientsJoinUnderLossGetMessagesOnceInOrderAndSettleTheirPrediction) {
    const int losses[] = {0, 10, 30};
    for (int loss : losses) {
        SCOPED_TRACE(loss);
        playGame.messages.clear();
        playGame.snapshotsRead.clear();
        const size_t first = peers.size();
        for (int i = 0; i < 4; i++) {
            AddPlayer();
        }
        SetFaults(loss, loss / 2, loss / 2);
        for (size_t i = first; i < peers.size(); i++) {
            Connect(*peers[i].client);
        }
        const int deadline = now + 30000;
        while (!AllInGame(peers.size(), first) && now < deadline) {
            Round();
        }
        ASSERT_TRUE(AllInGame(peers.size(), first)) << testCommon.printed;
        // Messages go out every 100 ms for three seconds, then the queues drain.
        const int until = now + 3000;
        int nextSend = now;
        while (now < until) {
            if (now >= nextSend) {
                SendGameMessage();
                nextSend = now + 100;
            }
            Round();
        }
        Play(3000);
        for (size_t i = first; i < peers.size(); i++) {
            const std::vector<int>& got = playGame.messages[peers[i].client->GetClientNum()];
            ASSERT_GE(got.size(), 25u);
            for (size_t k = 1; k < got.size(); k++) {
                ASSERT_EQ(got[k], got[k - 1] + 1) << "client " << i;
            }
            const int prediction = peers[i].client->GetPrediction();
            const int wanted = cvarSystem->GetCVarInteger("net_clientPrediction");
            // The server sees the client ahead by about the wish; the client predicts that plus
            // the harness's one round (16 ms) of latency, more under loss.
            const int ahead = playServer->GetClient(peers[i].client->GetClientNum()).clientAheadTime;
            EXPECT_GE(prediction, wanted);
            EXPECT_LE(prediction, wanted + (loss == 0 ? 32 : 48));
            if (loss == 0) {
                EXPECT_GE(ahead, wanted);
                EXPECT_LE(ahead, wanted + 16);
            }
        }
        if (loss == 0) {
            // One snapshot every fourth 16 ms frame (50 ms apart at the least).
            playGame.snapshotsRead.clear();
            Play(1000);
            for (size_t i = first; i < peers.size(); i++) {
                const int read = playGame.snapshotsRead[peers[i].client->GetClientNum()];
                EXPECT_GE(read, 14);
                EXPECT_LE(read, 17);
            }
        }
        for (size_t i = first; i < peers.size(); i++) {
            playCommands.current = peers[i].client.get();
            peers[i].client->DisconnectFromServer();
        }
        playCommands.current = nullptr;
        SetFaults(0, 0, 0);
        Play(200);
    }
}

TEST_F(AsyncClientTest, TheThirtyThirdClientIsRefusedAndTheOthersPlay) {
    for (int i = 0; i < 33; i++) {
        Connect(AddPlayer());
        Round();
    }
    Play(3000);
    EXPECT_TRUE(AllInGame(32));
    EXPECT_EQ(peers[32].client->GetState(), CS_CONNECTING);
    EXPECT_NE(testCommon.printed.find("#str_04845\n"), std::string::npos);
    // Every slot is someone else's: no two clients hold one.
    std::vector<int> slots;
    for (int i = 0; i < 32; i++) {
        slots.push_back(peers[i].client->GetClientNum());
    }
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(std::unique(slots.begin(), slots.end()), slots.end());
}

TEST_F(AsyncClientTest, ASilentServerEndsTheConnectionAfterTheTimeout) {
    vxAsyncClient& client = AddPlayer();
    Connect(client);
    Play(2000);
    ASSERT_EQ(client.GetState(), CS_INGAME);
    cvarSystem->SetCVarInteger("net_clientServerTimeout", 2);
    SetFaults(100, 0, 0);
    Play(1900);
    EXPECT_EQ(client.GetState(), CS_INGAME);
    Play(400);
    EXPECT_EQ(client.GetState(), CS_DISCONNECTED);
    ASSERT_FALSE(playSession.boxes.empty());
    EXPECT_EQ(playSession.boxes.back().text, "#str_04328");
    EXPECT_EQ(playSession.boxes.back().title, "#str_04329");
    EXPECT_FALSE(client.IsActive());
}

// A client whose frames take 150 ms, longer than many of the server's tics and than the clock
// step it once limited to 100 ms: it reads every snapshot waiting each frame and catches its
// lost time up, so its command frames stay near the server's and the server takes them (its
// player walks there). Before, it read one datagram a frame and fell ever further behind.
TEST_F(AsyncClientTest, AClientSlowerThanTheServersTicsKeepsUpAndItsCommandsAreTaken) {
    vxAsyncClient& client = AddPlayer();
    Connect(client);
    Play(2000);
    ASSERT_EQ(client.GetState(), CS_INGAME);
    const int slot = client.GetClientNum();
    held.forwardMove = 127;
    testCommon.printed.clear();
    const int serverStart = playServer->GetGameFrame();
    const int clientStart = playServer->GetClient(slot).gameFrame;
    int64_t widest = 0;
    for (int frame = 0; frame < 130; frame++) {
        const int until = now + 150;
        while (now < until) {
            playServer->RunFrame();
        }
        playCommands.current = &client;
        client.RunFrame();
        playCommands.current = nullptr;
        const int64_t gap = static_cast<int64_t>(playServer->GetClient(slot).gameFrame) - playServer->GetGameFrame();
        widest = std::max(widest, gap < 0 ? -gap : gap);
    }
    ASSERT_EQ(client.GetState(), CS_INGAME) << testCommon.printed;
    EXPECT_LT(widest, 32) << "the client's command frames drifted from the server's";
    EXPECT_EQ(testCommon.printed.find("outside the server's frame"), std::string::npos) << testCommon.printed;
    // The client's frames went on as fast as the server's: its time was caught up, not lost.
    const int serverRun = playServer->GetGameFrame() - serverStart;
    const int clientRun = playServer->GetClient(slot).gameFrame - clientStart;
    EXPECT_GT(clientRun, serverRun * 9 / 10);
    const vxUsercmd& taken = playServer->GetUserCmd(playServer->GetClient(slot).gameFrame, slot);
    EXPECT_EQ(taken.forwardMove, 127);
}

// Two runs from the same seeds and the same start of the clock.
TEST_F(AsyncClientTest, TheSameSeedsGiveTheSameBytes) {
    std::vector<std::vector<uint8_t>> runs[2];
    for (int run = 0; run < 2; run++) {
        playServer->StopServer();
        peers.clear();
        playPorts.clear();
        now = 50000000;
        clientSeed = 11;
        seed = 7;
        StartServer();
        for (int i = 0; i < 3; i++) {
            AddPlayer();
        }
        SetFaults(10, 5, 5);
        for (vxPlayPeer& peer : peers) {
            Connect(*peer.client);
        }
        Play(3000);
        EXPECT_TRUE(AllInGame(3));
        for (vxMemoryPort* port : playPorts) {
            runs[run].insert(runs[run].end(), port->captured.begin(), port->captured.end());
        }
        for (vxPlayPeer& peer : peers) {
            peer.client->DisconnectFromServer();
        }
    }
    ASSERT_GT(runs[0].size(), 100u);
    EXPECT_TRUE(runs[0] == runs[1]);
}

// The engine's own client behind the network system interface: asked before a server, its
// statistics forwarded, its game messages reaching the server's game.
TEST_F(AsyncClientTest, TheNetworkSystemForwardsToTheRunningClient) {
    vxAsyncClient& client = vxAsyncNetwork::client;
    vxMemoryPort port(41900, 256);
    port.network = &playPorts;
    port.onWait = Wait;
    playPorts.push_back(&port);
    vxMapSpawnData data;
    client.UsePort(&port);
    client.UseSpawnData(&data);
    vxNetworkSystem* network = vxAsyncNetworkSystem();
    playCommands.current = &client;
    client.ConnectToServer(ServerAddress());
    for (int i = 0; i < 200 && client.GetState() != CS_INGAME; i++) {
        playServer->RunFrame();
        client.RunFrame();
    }
    ASSERT_EQ(client.GetState(), CS_INGAME);
    EXPECT_EQ(network->ClientGetPrediction(), client.GetPrediction());
    EXPECT_EQ(network->ClientGetIncomingRate(), client.GetIncomingRate());
    uint8_t data1[1] = {42};
    vxBitMsg msg;
    msg.Init(data1, sizeof(data1));
    msg.SetSize(1);
    network->ClientSendReliableMessage(msg);
    for (int i = 0; i < 20; i++) {
        client.RunFrame();
        playServer->RunFrame();
    }
    EXPECT_EQ(playGame.fromClients, (std::vector<int>{client.GetClientNum(), 42}));
    client.DisconnectFromServer();
    playCommands.current = nullptr;
    EXPECT_EQ(network->ClientGetPrediction(), 0);
    client.UsePort(nullptr);
    client.UseSpawnData(nullptr);
    // The server's stop still sends to the slot: the port leaves the switch with the test.
    playPorts.erase(std::find(playPorts.begin(), playPorts.end(), &port));
}

// ---- against a scripted server ----

const int SCRIPTED_PORT = PLAY_SERVER_PORT + 1;
const int SCRIPTED_SERVER_ID = 1234;

class AsyncClientScriptTest : public vxNetPlayHarness {
protected:
    void SetUp() override {
        vxNetPlayHarness::SetUp();
        playCommands.current = &AddPlayer();
        script.network = &playPorts;
        script.onWait = Wait;
        playPorts.push_back(&script);
    }

    vxNetAdr ScriptAddress() const { return vxMemoryPort::LoopbackAddress(SCRIPTED_PORT); }

    // The next datagram the client sent; its connectionless name, or "" for a channel packet.
    bool Next(std::string& name) {
        int size = 0;
        if (!script.GetPacket(from, buffer, size, sizeof(buffer))) {
            return false;
        }
        msg.Init(buffer, sizeof(buffer));
        msg.SetSize(size);
        char text[MAX_CONNECTIONLESS_NAME];
        name = Connectionless_ReadName(msg, text) ? text : "";
        return true;
    }

    void Frames(vxAsyncClient& client, int count) {
        for (int i = 0; i < count; i++) {
            now += 16;
            client.RunFrame();
        }
    }

    void SendConnectionless(const vxBitMsg& out) { script.SendPacket(from, out.GetReadData(), out.GetSize()); }

    void ChallengeResponse(const char* gameBase, const char* gameName) {
        uint8_t data[512];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        out.BeginWriting();
        vxChallengeResponseMsg response;
        response.challenge = 0x5150;
        response.serverId = SCRIPTED_SERVER_ID;
        response.gameBase = gameBase;
        response.game = gameName;
        Connectionless_WriteChallengeResponse(out, response);
        SendConnectionless(out);
    }

    void ConnectResponse(int clientNum = 3, int gameFrame = 1000, int gameTime = 16000) {
        uint8_t data[512];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        out.BeginWriting();
        vxConnectResponseMsg response;
        response.clientNum = clientNum;
        response.gameInitId = 77;
        response.gameFrame = gameFrame;
        response.gameTime = gameTime;
        response.serverInfo.Set("si_map", "two_rooms");
        Connectionless_WriteConnectResponse(out, response);
        SendConnectionless(out);
    }

    void Print(int type, int code, const char* text) {
        uint8_t data[512];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        out.BeginWriting();
        vxPrintMsg print;
        print.type = type;
        print.code = code;
        print.text = text;
        Connectionless_WritePrint(out, print);
        SendConnectionless(out);
    }

    // Challenge and connect with the scripted answers; the client ends connected.
    void Join(vxAsyncClient& client) {
        std::string name;
        while (Next(name)) {
        }
        client.ConnectToServer(ScriptAddress());
        client.RunFrame();
        ASSERT_TRUE(Next(name));
        ASSERT_EQ(name, "challenge");
        ChallengeResponse(cvarSystem->GetCVarString("fs_game_base"), cvarSystem->GetCVarString("fs_game"));
        client.RunFrame();
        client.RunFrame();
        ASSERT_TRUE(Next(name));
        ASSERT_EQ(name, "connect");
        ConnectResponse();
        client.RunFrame();
        ASSERT_EQ(client.GetState(), CS_CONNECTED);
        channel.Init(from, SCRIPTED_SERVER_ID);
    }

    // An unreliable server message: game init identifier, identifier, the rest.
    void SendUnreliable(int gameInitId, int id, const std::vector<int>& longs, const std::vector<uint8_t>& bytes = {}) {
        uint8_t data[MAX_MESSAGE_SIZE];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        out.BeginWriting();
        out.WriteLong(gameInitId);
        out.WriteByte(id);
        for (int value : longs) {
            out.WriteLong(value);
        }
        out.WriteData(bytes.data(), static_cast<int>(bytes.size()));
        channel.SendMessage(script, now, out);
    }

    // A snapshot of the scripted game (eight game bytes) with relayed commands per client.
    void SendSnapshot(int sequence, int frame, int time, int ahead, const std::vector<std::pair<int, int>>& relays) {
        uint8_t data[MAX_MESSAGE_SIZE];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        out.BeginWriting();
        out.WriteLong(77);
        out.WriteByte(SERVER_UNRELIABLE_MESSAGE_SNAPSHOT);
        out.WriteLong(sequence);
        out.WriteLong(frame);
        out.WriteLong(time);
        out.WriteByte(0);
        out.WriteShort(ahead);
        for (int i = 0; i < playGame.snapshotBytes; i++) {
            out.WriteByte(i);
        }
        const vxUsercmd* base = nullptr;
        vxUsercmd cmds[16];
        for (const auto& relay : relays) {
            out.WriteByte(relay.first);
            out.WriteByte(relay.second);
            for (int i = 0; i < relay.second; i++) {
                memset(&cmds[i], 0, sizeof(cmds[i]));
                cmds[i].gameTime = time + 16 * i;
                cmds[i].forwardMove = static_cast<int8_t>(10 + i);
                vxAsyncNetwork::WriteUserCmdDelta(out, cmds[i], base);
                base = &cmds[i];
            }
        }
        out.WriteByte(MAX_ASYNC_CLIENTS);
        channel.SendMessage(script, now, out);
    }

    void SendReliable(const std::vector<uint8_t>& bytes) {
        uint8_t data[MAX_MESSAGE_SIZE];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        out.BeginWriting();
        out.WriteData(bytes.data(), static_cast<int>(bytes.size()));
        channel.SendReliableMessage(out);
        SendUnreliable(77, SERVER_UNRELIABLE_MESSAGE_EMPTY, {});
    }

    // The unreliable messages of the client's channel packets since the last call.
    std::vector<std::vector<uint8_t>> ClientMessages() {
        std::vector<std::vector<uint8_t>> messages;
        std::string name;
        while (Next(name)) {
            if (!name.empty()) {
                continue;
            }
            msg.BeginReading();
            msg.ReadShort();
            int sequence = 0;
            if (channel.Process(from, now, msg, sequence)) {
                messages.emplace_back(msg.GetReadData() + msg.GetReadCount(), msg.GetReadData() + msg.GetSize());
            }
        }
        return messages;
    }

    vxMemoryPort script{SCRIPTED_PORT};
    vxMsgChannel channel;
    vxNetAdr from;
    uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
};

TEST_F(AsyncClientScriptTest, TheConnectCommandsFormsAndRefusals) {
    vxAsyncClient& client = *peers[0].client;
    struct vxCase {
        const char* text;
        const char* box;      // "" when none
        const char* printed;  // a line the console shows, "" for none
    };
    const vxCase cases[] = {
        {"3", "#str_06733", ""},
        {"-1", "#str_06733", ""},
        {"no.such.host.invalid", "#str_06734", ""},
        {"127.0.0.1", "", "\"127.0.0.1\" resolved to localhost:27666\n"},
        {"127.0.0.1:27701", "", "\"127.0.0.1:27701\" resolved to localhost:27701\n"},
    };
    for (const vxCase& c : cases) {
        SCOPED_TRACE(c.text);
        playSession.boxes.clear();
        testCommon.Reset();
        client.ConnectToServer(c.text);
        if (c.box[0]) {
            ASSERT_EQ(playSession.boxes.size(), 1u);
            EXPECT_EQ(playSession.boxes[0].title, "#str_06735");
            EXPECT_EQ(client.GetState(), CS_DISCONNECTED);
        } else {
            EXPECT_TRUE(playSession.boxes.empty());
            EXPECT_NE(testCommon.printed.find(c.printed), std::string::npos) << testCommon.printed;
            EXPECT_EQ(client.GetState(), CS_CHALLENGING);
        }
        client.DisconnectFromServer();
    }
    // A dedicated server refuses and sends nothing.
    cvarSystem->SetCVarInteger("net_serverDedicated", 1);
    const int sent = PortOf(0).sentCount;
    testCommon.Reset();
    client.ConnectToServer(ScriptAddress());
    client.RunFrame();
    cvarSystem->SetCVarInteger("net_serverDedicated", 0);
    EXPECT_NE(testCommon.printed.find("Can't connect to a server as dedicated\n"), std::string::npos);
    EXPECT_EQ(PortOf(0).sentCount, sent);
}

TEST_F(AsyncClientScriptTest, ChallengeResponsesByGameFolders) {
    vxAsyncClient& client = *peers[0].client;
    const std::string gameBaseBefore = cvarSystem->GetCVarString("fs_game_base");
    const std::string gameBefore = cvarSystem->GetCVarString("fs_game");
    cvarSystem->SetCVarString("fs_game_base", "");
    cvarSystem->SetCVarString("fs_game", "");
    struct vxCase {
        const char* gameBase;
        const char* gameName;
        int state;            // after the answer
        const char* command;  // the first command typed, "" for none
    };
    const vxCase cases[] = {
        {"", "", CS_CONNECTING, ""},
        {"", "ourMod", CS_CHALLENGING, "reloadEngine"},
        {"", "../elsewhere", CS_DISCONNECTED, "disconnect\n"},
        {"a b", "", CS_DISCONNECTED, "disconnect\n"},
        {"", "vr3xp", CS_DISCONNECTED, "disconnect\n"},
        {"\x1b[2J", "mod\a", CS_DISCONNECTED, "disconnect\n"},
    };
    testCommon.Reset();
    for (const vxCase& c : cases) {
        SCOPED_TRACE(c.gameName);
        client.ConnectToServer(ScriptAddress());
        client.RunFrame();
        std::string name;
        ASSERT_TRUE(Next(name));
        playCommands.executed.clear();
        ChallengeResponse(c.gameBase, c.gameName);
        client.RunFrame();
        EXPECT_EQ(client.GetState(), c.state);
        if (c.command[0]) {
            ASSERT_FALSE(playCommands.executed.empty());
            EXPECT_EQ(playCommands.executed[0], c.command);
        } else {
            EXPECT_TRUE(playCommands.executed.empty());
        }
        cvarSystem->SetCVarString("fs_game", "");
        while (Next(name)) {
        }
        client.DisconnectFromServer();
    }
    // The refused names are printed as text, never as terminal controls.
    EXPECT_NE(testCommon.printed.find("([2J-mod)"), std::string::npos) << testCommon.printed;
    EXPECT_EQ(testCommon.printed.find('\x1b'), std::string::npos);
    EXPECT_EQ(testCommon.printed.find('\a'), std::string::npos);
    // The same folders in other letters are the same; one restart per connect and no more.
    cvarSystem->SetCVarString("fs_game", "OurMod");
    client.ConnectToServer("127.0.0.1:27701");
    client.RunFrame();
    std::string name;
    ASSERT_TRUE(Next(name));
    ChallengeResponse("", "ourmod");
    client.RunFrame();
    EXPECT_EQ(client.GetState(), CS_CONNECTING);
    // A second challenge response while connecting is unwanted.
    testCommon.Reset();
    ChallengeResponse("", "ourmod");
    client.RunFrame();
    EXPECT_NE(testCommon.printed.find("Unwanted challenge response received.\n"), std::string::npos);
    cvarSystem->SetCVarString("fs_game", "");
    client.DisconnectFromServer();

    client.ConnectToServer("127.0.0.1:27701");
    client.RunFrame();
    while (Next(name)) {
    }
    ChallengeResponse("", "other");
    client.RunFrame();
    EXPECT_EQ(cvarSystem->GetCVarString("fs_game"), std::string("other"));
    cvarSystem->SetCVarString("fs_game", "");
    playCommands.executed.clear();
    client.Reconnect();
    client.RunFrame();
    while (Next(name)) {
    }
    ChallengeResponse("", "other");
    client.RunFrame();
    ASSERT_FALSE(playCommands.executed.empty());
    EXPECT_EQ(playCommands.executed[0], "disconnect\n");
    cvarSystem->SetCVarString("fs_game_base", gameBaseBefore.c_str());
    cvarSystem->SetCVarString("fs_game", gameBefore.c_str());
}

TEST_F(AsyncClientScriptTest, ConnectResponsesPrintsAndSenders) {
    vxAsyncClient& client = *peers[0].client;
    // Before connecting, and a print with code 4 while challenging does not reconnect.
    client.ConnectToServer(ScriptAddress());
    client.RunFrame();
    std::string name;
    ASSERT_TRUE(Next(name));
    testCommon.Reset();
    ConnectResponse();
    Print(SERVER_PRINT_BADCHALLENGE, 0, "#str_04840");
    const int id = client.GetClientId();
    client.RunFrame();
    EXPECT_NE(testCommon.printed.find("Connect response packet while not connecting.\n"), std::string::npos);
    EXPECT_NE(testCommon.printed.find("#str_04840\n"), std::string::npos);
    EXPECT_EQ(client.GetClientId(), id);

    // A sender that is not the server.
    vxNetAdr stranger;
    memset(&stranger, 0, sizeof(stranger));
    stranger.type = NA_IP;
    stranger.ip[0] = 10;
    stranger.ip[3] = 5;
    stranger.port = 27666;
    uint8_t data[64];
    vxBitMsg out;
    out.Init(data, sizeof(data));
    out.BeginWriting();
    Connectionless_WriteDisconnect(out);
    PortOf(0).Deliver(stranger, out.GetReadData(), out.GetSize());
    cvarSystem->SetCVarInteger("developer", 1);
    testCommon.Reset();
    client.RunFrame();
    cvarSystem->SetCVarInteger("developer", 0);
    EXPECT_NE(testCommon.printed.find("got message 'disconnect' from bad source: 10.0.0.5:27666\n"), std::string::npos)
        << testCommon.printed;
    EXPECT_EQ(client.GetState(), CS_CHALLENGING);
    client.DisconnectFromServer();

    // Connected: a second connect response is a duplicate; the password prompt; the server's
    // disconnect ends the game with its box and the menu.
    Join(client);
    testCommon.Reset();
    ConnectResponse();
    client.RunFrame();
    EXPECT_NE(testCommon.printed.find("Duplicate connect received.\n"), std::string::npos);
    Print(SERVER_PRINT_BADCHALLENGE, 0, "#str_04840");
    client.RunFrame();
    EXPECT_EQ(client.GetState(), CS_CHALLENGING) << "code 4 reconnects once connecting";
    EXPECT_NE(client.GetClientId(), id);

    playSession.answer = "letmein";
    Print(SERVER_PRINT_GAMEDENY, 1, "#str_07139");
    client.RunFrame();
    ASSERT_FALSE(playSession.boxes.empty());
    EXPECT_EQ(playSession.boxes.back().type, MSGBOX_PROMPT);
    EXPECT_EQ(playSession.boxes.back().text, "#str_04321");
    EXPECT_EQ(playSession.boxes.back().title, "#str_07139");
    EXPECT_EQ(cvarSystem->GetCVarString("password"), std::string("letmein"));
    cvarSystem->SetCVarString("password", "");
    playSession.answer = nullptr;

    client.DisconnectFromServer();
    Join(client);
    const int menus = playSession.menus;
    out.Init(data, sizeof(data));
    out.BeginWriting();
    Connectionless_WriteDisconnect(out);
    SendConnectionless(out);
    client.RunFrame();
    EXPECT_EQ(client.GetState(), CS_DISCONNECTED);
    EXPECT_EQ(playSession.boxes.back().text, "#str_04320");
    EXPECT_EQ(playSession.menus, menus + 1);
}

TEST_F(AsyncClientScriptTest, TheFrameClocksAndUserCommands) {
    vxAsyncClient& client = *peers[0].client;
    Join(client);
    // A frame of 250 ms moves the clock by all of it and the wait's millisecond: a long frame's
    // time is caught up. A stall of 5 s moves it by the limit of a second.
    int before = client.GetClientTime();
    now += 250;
    client.RunFrame();
    EXPECT_EQ(client.GetClientTime() - before, 251);
    before = client.GetClientTime();
    now += 5000;
    client.RunFrame();
    EXPECT_EQ(client.GetClientTime() - before, 1001);

    // Connected, no snapshot yet: an empty message at most every 500 ms and no user commands.
    ClientMessages();
    for (int i = 0; i < 60; i++) {
        now += 16;
        client.RunFrame();
    }
    std::vector<std::vector<uint8_t>> sent = ClientMessages();
    ASSERT_GE(sent.size(), 1u);
    ASSERT_LE(sent.size(), 2u);
    for (const auto& message : sent) {
        ASSERT_EQ(message.size(), 13u);
        EXPECT_EQ(message[12], CLIENT_UNRELIABLE_MESSAGE_EMPTY);
        // The game init identifier, little-endian.
        EXPECT_EQ(message[4], 77);
        EXPECT_EQ(message[5], 0);
    }

    // The first snapshot puts the client in the game; each frame then sends user commands,
    // as many as the backup asks for plus one, limited to eleven.
    SendSnapshot(1, 1000, 16000, 16, {});
    client.RunFrame();
    ASSERT_EQ(client.GetState(), CS_INGAME);
    const int backups[][2] = {{0, 1}, {5, 6}, {10, 11}, {15, 11}, {-3, 1}};
    for (const auto& backup : backups) {
        SCOPED_TRACE(backup[0]);
        cvarSystem->SetCVarInteger("net_clientUsercmdBackup", backup[0]);
        ClientMessages();
        now += 16;
        client.RunFrame();
        sent = ClientMessages();
        ASSERT_FALSE(sent.empty());
        const std::vector<uint8_t>& last = sent.back();
        EXPECT_EQ(last[12], CLIENT_UNRELIABLE_MESSAGE_USERCMD);
        // prediction (2 bytes) and the game frame (4), then the count.
        EXPECT_EQ(last[19], backup[1]);
        EXPECT_EQ(last[15] | (last[16] << 8) | (last[17] << 16) | (last[18] << 24), client.GetGameFrame() - 1);
    }
    cvarSystem->SetCVarInteger("net_clientUsercmdBackup", 5);

    // A snapshot two seconds ahead makes the game clock jump to it.
    SendSnapshot(2, 1200, 16000 + 200 * 16, 16, {});
    client.RunFrame();
    EXPECT_GE(client.GetGameTime(), 16000 + 200 * 16);
    EXPECT_LE(client.GetGameTime(), 16000 + 200 * 16 + 64);
}

TEST_F(AsyncClientScriptTest, SnapshotPredictionAndRelayedCommands) {
    vxAsyncClient& client = *peers[0].client;
    Join(client);
    SendSnapshot(1, 1000, 16000, 16, {});
    client.RunFrame();
    ASSERT_EQ(client.GetState(), CS_INGAME);
    const int wanted = cvarSystem->GetCVarInteger("net_clientPrediction");
    // An ahead value below the wish raises the prediction by one, at the wish lowers it.
    struct vxCase {
        int ahead;
        int delta;
    };
    int prediction = client.GetPrediction();
    const vxCase cases[] = {{wanted - 1, 1}, {wanted, -1}, {wanted + 50, -1}};
    int sequence = 2;
    for (const vxCase& c : cases) {
        SCOPED_TRACE(c.ahead);
        SendSnapshot(sequence, 1000 + sequence, 16000 + sequence * 16, c.ahead, {});
        sequence++;
        client.RunFrame();
        const int expected = std::max(wanted, prediction + c.delta);
        EXPECT_EQ(client.GetPrediction(), expected);
        prediction = client.GetPrediction();
    }
    // Ten relayed commands of one client land in the rows from the snapshot's frame; the
    // client's later rows are emptied.
    SendSnapshot(sequence, 1100, 17600, wanted, {{5, 10}, {6, 1}});
    client.RunFrame();
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(client.GetUserCmd(1100 + i, 5).forwardMove, 10 + i);
        EXPECT_EQ(client.GetUserCmd(1100 + i, 5).gameFrame, 1100 + i);
    }
    EXPECT_EQ(client.GetUserCmd(1100, 6).forwardMove, 10);
    EXPECT_EQ(client.GetUserCmd(1100 + 40, 5).gameTime, 0);
    // Predicted frames fill rows of every client and the own commands theirs; the next snapshot
    // that lists a client empties each of its rows but those it brings.
    Frames(client, 16);
    const int own = client.GetClientNum();
    auto timedRows = [&client](int slot) {
        int rows = 0;
        for (int frame = 0; frame < CLIENT_USERCMD_BACKUP; frame++) {
            rows += client.GetUserCmd(frame, slot).gameFrame != 0 || client.GetUserCmd(frame, slot).gameTime != 0;
        }
        return rows;
    };
    ASSERT_GT(timedRows(5), 10);
    ASSERT_GT(timedRows(own), 1);
    const int frame = client.GetSnapshotGameFrame() + 2;
    SendSnapshot(sequence + 1, frame, 16 * frame, wanted, {{5, 1}, {own, 2}});
    client.RunFrame();
    EXPECT_EQ(client.GetUserCmd(frame, 5).gameFrame, frame);
    EXPECT_EQ(timedRows(5), 1);
    EXPECT_EQ(timedRows(own), 2);
    // Eleven end the connection through the Error.
    SendSnapshot(sequence + 2, 1110, 17760, wanted, {{5, 11}});
    EXPECT_THROW(client.RunFrame(), vxTestError);
}

TEST_F(AsyncClientScriptTest, ASnapshotFarFromTheClocksRestartsThemInsteadOfPredictingUpToIt) {
    vxAsyncClient& client = *peers[0].client;
    Join(client);
    // A server that has run a while, so that the clocks far behind are still ones a server keeps.
    SendSnapshot(1, 1000000, 16000000, 16, {});
    client.RunFrame();
    ASSERT_EQ(client.GetState(), CS_INGAME);
    // The frames of the prediction window, and as many again for what the clock owes.
    const int mostFrames = 2 * (cvarSystem->GetCVarInteger("net_clientMaxPrediction") / 16) + 16;
    struct vxCase {
        const char* name;
        int framesBehind;
        int timeBehind;
    };
    const vxCase cases[] = {
        {"a frame far behind, the time in step", 100000, 32},
        {"a frame far behind, the time ahead", 100000, -32},
        {"both far behind", 100000, 1600000},
        {"both far ahead", -100000, -1600000},
        {"in step", 2, 32},
    };
    const int own = client.GetClientNum();
    int sequence = 2;
    for (const vxCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = playGame.predicted[own];
        SendSnapshot(sequence++, client.GetGameFrame() - c.framesBehind, client.GetGameTime() - c.timeBehind, 16, {});
        client.RunFrame();
        ASSERT_EQ(client.GetState(), CS_INGAME);
        EXPECT_LE(playGame.predicted[own] - before, mostFrames);
        EXPECT_LE(client.GetGameFrame() - client.GetSnapshotGameFrame(), mostFrames);
    }
}

// The clocks a server sends are its game's: from 0 up to a little past the time at which a server
// changes its map. A game init, a snapshot or a connect response with a frame or time outside
// that would run the client's clocks and its command loop past the int range; the connection
// ends with a box before the clocks take them, and a connect response is not taken.
TEST_F(AsyncClientScriptTest, AServersClockNoServerKeepsEndsTheConnection) {
    vxAsyncClient& client = *peers[0].client;
    enum Kind { GAME_INIT, SNAPSHOT };
    const struct {
        const char* what;
        Kind kind;
        int frame;
        int time;
        bool kept;
    } rows[] = {
        {"a game init at frame INT_MAX", GAME_INIT, INT_MAX, 16000, false},
        {"a game init at frame INT_MIN", GAME_INIT, INT_MIN, 16000, false},
        {"a game init at time INT_MIN", GAME_INIT, 1000, INT_MIN, false},
        {"a game init at time INT_MAX", GAME_INIT, 1000, INT_MAX, false},
        {"a snapshot at time INT_MIN", SNAPSHOT, 1001, INT_MIN, false},
        {"a snapshot at time INT_MAX", SNAPSHOT, 1001, INT_MAX, false},
        {"a snapshot at frame INT_MAX", SNAPSHOT, INT_MAX, 16016, false},
        {"a snapshot at frame -1", SNAPSHOT, -1, 16016, false},
        {"a game init of a new map", GAME_INIT, 0, 0, true},
        {"a snapshot days ahead", SNAPSHOT, 100000000, 1600000000, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Join(client);
        SendSnapshot(1, 1000, 16000, 16, {});
        Frames(client, 2);
        ASSERT_EQ(client.GetState(), CS_INGAME);
        const size_t boxes = playSession.boxes.size();
        testCommon.Reset();
        if (row.kind == GAME_INIT) {
            uint8_t data[256];
            vxBitMsg info;
            info.Init(data, sizeof(data));
            vxDict serverInfo;
            serverInfo.Set("si_map", "two_rooms");
            info.WriteDeltaDict(serverInfo, nullptr);
            SendUnreliable(78, SERVER_UNRELIABLE_MESSAGE_GAMEINIT, {row.frame, row.time},
                           std::vector<uint8_t>(data, data + info.GetSize()));
        } else {
            SendSnapshot(2, row.frame, row.time, 16, {});
        }
        Frames(client, 4);
        if (row.kept) {
            EXPECT_EQ(client.GetState(), CS_INGAME);
            EXPECT_GE(client.GetGameTime(), row.time);
            EXPECT_LE(client.GetGameTime(), row.time + 16 * 8);
            EXPECT_EQ(playSession.boxes.size(), boxes);
        } else {
            EXPECT_EQ(client.GetState(), CS_DISCONNECTED);
            ASSERT_EQ(playSession.boxes.size(), boxes + 1);
            EXPECT_EQ(playSession.boxes.back().text, "the server sent a game clock no server keeps");
            EXPECT_NE(testCommon.printed.find("game clock of frame " + std::to_string(row.frame) + ", time " +
                                              std::to_string(row.time) + " refused"),
                      std::string::npos)
                << testCommon.printed;
        }
        client.DisconnectFromServer();
    }

    // The connect response: one with a clock no server keeps is refused and the client waits on.
    const int refused[][2] = {{INT_MAX, 16000}, {1000, INT_MIN}, {-1, 0}};
    for (const auto& clock : refused) {
        SCOPED_TRACE(clock[0]);
        std::string name;
        client.ConnectToServer(ScriptAddress());
        client.RunFrame();
        ChallengeResponse(cvarSystem->GetCVarString("fs_game_base"), cvarSystem->GetCVarString("fs_game"));
        client.RunFrame();
        client.RunFrame();
        while (Next(name)) {
        }
        ASSERT_EQ(client.GetState(), CS_CONNECTING);
        testCommon.Reset();
        ConnectResponse(3, clock[0], clock[1]);
        client.RunFrame();
        EXPECT_EQ(client.GetState(), CS_CONNECTING);
        EXPECT_NE(testCommon.printed.find("connect response: game clock of frame " + std::to_string(clock[0]) +
                                          ", time " + std::to_string(clock[1]) + " refused"),
                  std::string::npos)
            << testCommon.printed;
        client.DisconnectFromServer();
    }
}

TEST_F(AsyncClientScriptTest, ReliableMessagesAndWhatTheServerMaySet) {
    vxAsyncClient& client = *peers[0].client;
    Join(client);
    SendSnapshot(1, 1000, 16000, 16, {});
    Frames(client, 4);
    // Identifier 7 and those above 8 go to the game.
    SendReliable({SERVER_RELIABLE_MESSAGE_GAME, 1, 0, 0, 0});
    SendReliable({9, 2, 0, 0, 0});
    Frames(client, 4);
    EXPECT_EQ(playGame.messages[3], (std::vector<int>{1, 2}));

    // Synced variables: only network-synced ones are set; a user-info or plain one is not.
    const std::string showviewpos = cvarSystem->GetCVarString("g_showviewpos");
    vxDict synced;
    synced.Set("pm_jumpheight", "77");
    synced.Set("com_journal", "1");
    synced.Set("net_allowCheats", "1");
    synced.Set("\x1b[2Jnone", "1");
    uint8_t data[1024];
    vxBitMsg out;
    out.Init(data, sizeof(data));
    out.BeginWriting();
    out.WriteByte(SERVER_RELIABLE_MESSAGE_SYNCEDCVARS);
    out.WriteDeltaDict(synced, nullptr);
    SendReliable(std::vector<uint8_t>(data, data + out.GetSize()));
    Frames(client, 4);
    EXPECT_EQ(cvarSystem->GetCVarInteger("pm_jumpheight"), 77);
    EXPECT_NE(cvarSystem->GetCVarString("com_journal"), std::string("1"));
    // A name the server may not set is named in the warning as text, not as terminal controls.
    std::string warned;
    for (const std::string& warning : testCommon.warnings) {
        warned += warning;
    }
    EXPECT_NE(warned.find("the server may not set [2Jnone"), std::string::npos) << warned;
    EXPECT_EQ(warned.find('\x1b'), std::string::npos);
    cvarSystem->SetCVarString("pm_jumpheight", "120");
    cvarSystem->SetCVarBool("net_allowCheats", false);

    // Client info outside 0..31 is ignored; the client-left chat line loses quotes and controls.
    out.Init(data, sizeof(data));
    out.BeginWriting();
    out.WriteByte(SERVER_RELIABLE_MESSAGE_CLIENTINFO);
    out.WriteByte(200);
    out.WriteBits(0, 1);
    vxDict name;
    name.Set("ui_name", "Bad\"; quit");
    out.WriteDeltaDict(name, nullptr);
    SendReliable(std::vector<uint8_t>(data, data + out.GetSize()));
    out.Init(data, sizeof(data));
    out.BeginWriting();
    out.WriteByte(SERVER_RELIABLE_MESSAGE_CLIENTINFO);
    out.WriteByte(4);
    out.WriteBits(0, 1);
    out.WriteDeltaDict(name, nullptr);
    SendReliable(std::vector<uint8_t>(data, data + out.GetSize()));
    out.Init(data, sizeof(data));
    out.BeginWriting();
    out.WriteByte(SERVER_RELIABLE_MESSAGE_DISCONNECT);
    out.WriteLong(4);
    out.WriteString("left\x01");
    SendReliable(std::vector<uint8_t>(data, data + out.GetSize()));
    playCommands.executed.clear();
    Frames(client, 4);
    ASSERT_FALSE(playCommands.executed.empty()) << testCommon.printed;
    EXPECT_EQ(playCommands.executed.back(), "addChatLine \"Bad; quit^0 left\"");

    // A refused snapshot acknowledgement ends the connection through the Error.
    playGame.acknowledge = false;
    SendReliable({SERVER_RELIABLE_MESSAGE_APPLYSNAPSHOT, 1, 0, 0, 0});
    EXPECT_THROW(client.RunFrame(), vxTestError);
    playGame.acknowledge = true;
    EXPECT_EQ(cvarSystem->GetCVarString("g_showviewpos"), showviewpos);
}

// A frame longer than the server's snapshots reads every datagram that came during it: one a
// frame left the rest queued, and each frame then read a snapshot older than the server's last.
TEST_F(AsyncClientScriptTest, ALongFrameReadsEveryDatagramWaiting) {
    vxAsyncClient& client = *peers[0].client;
    Join(client);
    SendSnapshot(1, 1000, 16000, 16, {});
    Frames(client, 2);
    ASSERT_EQ(client.GetState(), CS_INGAME);
    const int read = playGame.snapshotsRead[client.GetClientNum()];
    for (int sequence = 2; sequence <= 9; sequence++) {
        SendSnapshot(sequence, 1000 + 3 * sequence, 16000 + 48 * sequence, 16, {});
    }
    now += 150;
    client.RunFrame();
    EXPECT_EQ(client.GetSnapshotSequence(), 9);
    EXPECT_EQ(playGame.snapshotsRead[client.GetClientNum()], read + 8);
}

// The server's drop of this client (a reason it keeps refusing its commands for one) is printed
// as well as shown: the player learns why the game ended.
TEST_F(AsyncClientScriptTest, TheServersDropOfThisClientIsPrintedAndShown) {
    vxAsyncClient& client = *peers[0].client;
    Join(client);
    SendSnapshot(1, 1000, 16000, 16, {});
    Frames(client, 2);
    ASSERT_EQ(client.GetState(), CS_INGAME);
    testCommon.Reset();
    uint8_t data[256];
    vxBitMsg out;
    out.Init(data, sizeof(data));
    out.BeginWriting();
    out.WriteByte(SERVER_RELIABLE_MESSAGE_DISCONNECT);
    out.WriteLong(client.GetClientNum());
    out.WriteString("was dropped: its game frames fell too far from the server's");
    SendReliable(std::vector<uint8_t>(data, data + out.GetSize()));
    Frames(client, 2);
    EXPECT_EQ(client.GetState(), CS_DISCONNECTED);
    EXPECT_NE(testCommon.printed.find("client 3 was dropped: its game frames fell too far from the server's\n"),
              std::string::npos)
        << testCommon.printed;
    ASSERT_FALSE(playSession.boxes.empty());
    EXPECT_EQ(playSession.boxes.back().text, "was dropped: its game frames fell too far from the server's");
}

// A server numbers its snapshots up from 1: a negative sequence (the game takes the distance
// between two) ends the connection as a clock no server keeps would.
TEST_F(AsyncClientScriptTest, ASnapshotSequenceNoServerSendsEndsTheConnection) {
    vxAsyncClient& client = *peers[0].client;
    for (const int sequence : {INT_MIN, -1}) {
        SCOPED_TRACE(sequence);
        Join(client);
        SendSnapshot(1, 1000, 16000, 16, {});
        Frames(client, 2);
        ASSERT_EQ(client.GetState(), CS_INGAME);
        const int read = playGame.snapshotsRead[client.GetClientNum()];
        testCommon.Reset();
        SendSnapshot(sequence, 1003, 16048, 16, {});
        Frames(client, 2);
        EXPECT_EQ(client.GetState(), CS_DISCONNECTED);
        EXPECT_EQ(playGame.snapshotsRead[client.GetClientNum()], read) << "the game read the snapshot";
        EXPECT_NE(testCommon.printed.find("snapshot: sequence " + std::to_string(sequence) + " refused"),
                  std::string::npos)
            << testCommon.printed;
        ASSERT_FALSE(playSession.boxes.empty());
        EXPECT_EQ(playSession.boxes.back().text, "the server sent a game clock no server keeps");
        client.DisconnectFromServer();
    }
}

// A server's print, reliable or connectionless, reaches the client's terminal as text: an
// escape, a bell or a form feed would clear it, colour it or ring it.
TEST_F(AsyncClientScriptTest, AServersPrintReachesTheConsoleWithoutControlCharacters) {
    vxAsyncClient& client = *peers[0].client;
    Join(client);
    SendSnapshot(1, 1000, 16000, 16, {});
    Frames(client, 4);
    const int state = client.GetState();
    const std::string text = "\x1b[2J\x1b[31mred\a\f\b\r\tline\nnext\x7f";
    for (const bool reliable : {true, false}) {
        SCOPED_TRACE(reliable ? "reliable" : "connectionless");
        testCommon.Reset();
        if (reliable) {
            std::vector<uint8_t> bytes = {SERVER_RELIABLE_MESSAGE_PRINT};
            bytes.insert(bytes.end(), text.begin(), text.end());
            bytes.push_back(0);
            SendReliable(bytes);
        } else {
            Print(SERVER_PRINT_MISC, 0, text.c_str());
        }
        Frames(client, 4);
        EXPECT_NE(testCommon.printed.find("[2J[31mredline\nnext\x7f\n"), std::string::npos) << testCommon.printed;
        for (const char control : {'\x1b', '\a', '\f', '\b', '\r', '\t'}) {
            EXPECT_EQ(testCommon.printed.find(control), std::string::npos) << static_cast<int>(control);
        }
    }
    EXPECT_EQ(client.GetState(), state);
}

TEST_F(AsyncClientScriptTest, AFullReliableQueueStillLetsTheDisconnectGo) {
    vxAsyncClient& client = *peers[0].client;
    Join(client);
    SendSnapshot(1, 1000, 16000, 16, {});
    client.RunFrame();
    uint8_t data[1000];
    memset(data, 'x', sizeof(data));
    vxBitMsg game;
    game.Init(data, sizeof(data));
    game.SetSize(sizeof(data));
    // The server hears nothing: the queue fills until the Error says so.
    EXPECT_THROW(
        {
            for (int i = 0; i < 40; i++) {
                client.SendReliableGameMessage(game);
            }
        },
        vxTestError);
    ClientMessages();
    const int before = PortOf(0).sentCount;
    client.DisconnectFromServer();
    EXPECT_EQ(client.GetState(), CS_DISCONNECTED);
    EXPECT_EQ(PortOf(0).sentCount - before, 3);
    // The three forced empties carry the disconnect message.
    const std::vector<std::vector<uint8_t>> sent = ClientMessages();
    EXPECT_EQ(sent.size(), 3u);
    bool sawDisconnect = false;
    uint8_t reliable[MAX_MESSAGE_SIZE];
    vxBitMsg rmsg;
    rmsg.Init(reliable, sizeof(reliable));
    while (channel.GetReliableMessage(rmsg)) {
        sawDisconnect = rmsg.ReadByte() == CLIENT_RELIABLE_MESSAGE_DISCONNECT;
    }
    EXPECT_TRUE(sawDisconnect);
}

}  // namespace

namespace {

// The file system's pure verdicts as a test sets them, and this engine's own list.
class vxClientPureFiles : public vxServerFiles {
public:
    fsPureReply_t verdict = PURE_REPLY_OK;
    std::vector<int> missing;
    std::vector<int> own = {0x0a0b0c0d};
    std::vector<int> seen;
    int restarts = 0;
    fsPureReply_t SetPureServerChecksums(const int pure[MAX_PURE_PAKS], int out[MAX_PURE_PAKS]) override {
        seen.clear();
        for (int i = 0; i < MAX_PURE_PAKS && pure[i]; i++) {
            seen.push_back(pure[i]);
        }
        memset(out, 0, sizeof(int) * MAX_PURE_PAKS);
        for (size_t i = 0; i < missing.size(); i++) {
            out[i] = missing[i];
        }
        return verdict;
    }
    void GetPureServerChecksums(int checksums[MAX_PURE_PAKS]) override {
        for (size_t i = 0; i < own.size(); i++) {
            checksums[i] = own[i];
        }
        checksums[own.size()] = 0;
    }
    void SetRestartChecksums(const int[MAX_PURE_PAKS]) override { restarts++; }
    std::string restartFailure;
    const char* PureRestartFailure() const override { return restartFailure.c_str(); }
};

class AsyncClientPureTest : public AsyncClientScriptTest {
protected:
    void PureServer(const std::vector<int>& list) {
        uint8_t data[MAX_MESSAGE_SIZE];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        Connectionless_WritePureServer(out, list.data(), static_cast<int>(list.size()));
        SendConnectionless(out);
    }
    // Challenged and answered: the client now sends "connect".
    void Connecting(vxAsyncClient& client) {
        std::string name;
        while (Next(name)) {
        }
        client.ConnectToServer(ScriptAddress());
        client.RunFrame();
        ASSERT_TRUE(Next(name));
        ChallengeResponse(cvarSystem->GetCVarString("fs_game_base"), cvarSystem->GetCVarString("fs_game"));
        client.RunFrame();
        ASSERT_EQ(client.GetState(), CS_CONNECTING);
        while (Next(name)) {
        }
    }
    // The connectionless message the client sent last, by name.
    std::string LastSent(std::vector<uint8_t>& bytes) {
        std::string name;
        std::string last;
        while (Next(name)) {
            if (!name.empty()) {
                last = name;
                bytes.assign(buffer, buffer + msg.GetSize());
            }
        }
        return last;
    }
    vxClientPureFiles pureFiles;
    vxScopedGlobal<vxFileSystem> pureScope{fileSystem, &pureFiles};
};

TEST_F(AsyncClientPureTest, TheServersListAndTheFileSystemsVerdict) {
    vxAsyncClient& client = *peers[0].client;
    std::vector<uint8_t> bytes;
    // The engine fits: its own list goes back, little-endian, closed by 0.
    Connecting(client);
    PureServer({0x11, 0x22});
    client.RunFrame();
    EXPECT_EQ(pureFiles.seen, (std::vector<int>{0x11, 0x22}));
    ASSERT_EQ(LastSent(bytes), "pureClient");
    const std::vector<uint8_t> tail(bytes.end() - 8, bytes.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{0x0d, 0x0c, 0x0b, 0x0a, 0, 0, 0, 0}));

    // 126 checksums are read; 127 are refused before the file system is asked.
    std::vector<int> many;
    for (int i = 1; i <= 127; i++) {
        many.push_back(i);
    }
    pureFiles.seen.clear();
    PureServer(std::vector<int>(many.begin(), many.begin() + 126));
    client.RunFrame();
    EXPECT_EQ(pureFiles.seen.size(), 126u);
    EXPECT_EQ(LastSent(bytes), "pureClient");
    pureFiles.seen.clear();
    PureServer(many);
    client.RunFrame();
    EXPECT_TRUE(pureFiles.seen.empty());
    EXPECT_EQ(LastSent(bytes), "");

    // Missing archives: a request, the same identifier for the same list, another for another.
    pureFiles.verdict = PURE_REPLY_MISSING;
    pureFiles.missing = {0x33};
    PureServer({0x11, 0x33});
    client.RunFrame();
    ASSERT_EQ(LastSent(bytes), "downloadRequest");
    const int first = client.GetDownloadRequestId();
    EXPECT_GE(first, 0);
    now += 7;
    PureServer({0x11, 0x33});
    client.RunFrame();
    EXPECT_EQ(LastSent(bytes), "downloadRequest");
    EXPECT_EQ(client.GetDownloadRequestId(), first);
    pureFiles.missing = {0x33, 0x44};
    PureServer({0x11, 0x33, 0x44});
    client.RunFrame();
    EXPECT_EQ(LastSent(bytes), "downloadRequest");
    EXPECT_NE(client.GetDownloadRequestId(), first);

    // An answer to another request changes nothing; to the pending one it ends the attempt.
    auto downloadInfo = [&](int requestNum) {
        uint8_t data[64];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        vxDownloadInfoMsg info;
        info.requestNum = requestNum;
        info.type = SERVER_DL_NONE;
        Connectionless_WriteDownloadInfo(out, info);
        SendConnectionless(out);
        client.RunFrame();
    };
    const size_t boxes = playSession.boxes.size();
    downloadInfo(client.GetDownloadRequestId() ^ 1);
    EXPECT_EQ(client.GetState(), CS_CONNECTING);
    EXPECT_EQ(playSession.boxes.size(), boxes);
    downloadInfo(client.GetDownloadRequestId());
    EXPECT_EQ(client.GetState(), CS_DISCONNECTED);
    ASSERT_EQ(playSession.boxes.size(), boxes + 1);
    EXPECT_EQ(playSession.boxes.back().text, "#str_07223");
    Connecting(client);
    pureFiles.missing = {0x33};

    // Downloads off: the refusal box and a disconnect.
    cvarSystem->SetCVarInteger("net_clientDownload", 0);
    PureServer({0x11, 0x33});
    client.RunFrame();
    cvarSystem->SetCVarInteger("net_clientDownload", 1);
    ASSERT_FALSE(playSession.boxes.empty());
    EXPECT_EQ(playSession.boxes.back().text, "#str_07210#str_06751");
    EXPECT_EQ(playSession.boxes.back().title, "#str_06735");
    EXPECT_EQ(client.GetState(), CS_DISCONNECTED);

    // A restart: disconnect, the restart list, the reload (whose disconnect keeps the restart
    // state); the frame then connects to the same server again.
    pureFiles.verdict = PURE_REPLY_RESTART;
    Connecting(client);
    const int idBefore = client.GetClientId();
    playCommands.executed.clear();
    PureServer({0x55});
    client.RunFrame();
    EXPECT_EQ(pureFiles.restarts, 1);
    EXPECT_EQ(playCommands.executed, (std::vector<std::string>{"disconnect", "reloadEngine"}));
    EXPECT_EQ(client.GetState(), CS_CHALLENGING);
    EXPECT_NE(client.GetClientId(), idBefore);
    EXPECT_TRUE(Sys_CompareNetAdrBase(client.GetServerAddress(), ScriptAddress()));

    // Outside the handshake the list is ignored.
    testCommon.Reset();
    PureServer({0x55});
    client.RunFrame();
    EXPECT_NE(testCommon.printed.find("clientState != CS_CONNECTING, pure msg ignored\n"), std::string::npos);

    // A restart that could not take the server's order ends the connect with a message: another
    // connect would only ask for another restart.
    Connecting(client);
    pureFiles.restartFailure = "Failed to restart with pure mode restrictions for server connect";
    playSession.boxes.clear();
    testCommon.Reset();
    PureServer({0x55});
    client.RunFrame();
    EXPECT_EQ(pureFiles.restarts, 2);
    EXPECT_EQ(client.GetState(), CS_DISCONNECTED);
    ASSERT_FALSE(playSession.boxes.empty());
    EXPECT_EQ(playSession.boxes.back().text, pureFiles.restartFailure);
    ASSERT_FALSE(testCommon.warnings.empty());
    EXPECT_NE(testCommon.warnings.back().find("not connecting to"), std::string::npos);
    pureFiles.restartFailure.clear();
    pureFiles.verdict = PURE_REPLY_OK;
}

TEST_F(AsyncClientPureTest, TheReliableListAfterANewGame) {
    vxAsyncClient& client = *peers[0].client;
    Join(client);
    SendSnapshot(1, 1000, 16000, 16, {});
    Frames(client, 1);
    ASSERT_EQ(client.GetState(), CS_INGAME);
    auto reliablePure = [&](int gameInitId, const std::vector<int>& list) {
        uint8_t data[512];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        out.BeginWriting();
        out.WriteByte(SERVER_RELIABLE_MESSAGE_PURE);
        out.WriteLong(gameInitId);
        for (int value : list) {
            out.WriteLong(value);
        }
        out.WriteLong(0);
        SendReliable(std::vector<uint8_t>(data, data + out.GetSize()));
        Frames(client, 3);
    };
    // An old game's list is ignored; the current one is answered with this engine's list.
    reliablePure(76, {0x11});
    EXPECT_TRUE(pureFiles.seen.empty());
    ClientMessages();
    reliablePure(77, {0x11});
    EXPECT_EQ(pureFiles.seen, (std::vector<int>{0x11}));
    ClientMessages();
    uint8_t reliable[MAX_MESSAGE_SIZE];
    vxBitMsg got;
    got.Init(reliable, sizeof(reliable));
    bool answered = false;
    while (channel.GetReliableMessage(got)) {
        if (got.ReadByte() == CLIENT_RELIABLE_MESSAGE_PURE) {
            answered = got.ReadLong() == 77 && got.ReadLong() == 0x0a0b0c0d && got.ReadLong() == 0;
        }
    }
    EXPECT_TRUE(answered);
    // Missing archives in game: the client joins again to ask for them.
    pureFiles.verdict = PURE_REPLY_MISSING;
    pureFiles.missing = {0x99};
    reliablePure(77, {0x99});
    EXPECT_EQ(client.GetState(), CS_CHALLENGING);
}

}  // namespace

namespace {

// Files the update may be written to, an update that is already there, and a download that
// ends at once with the status a test sets.
class vxUpdateFiles : public vxServerFiles {
public:
    std::vector<std::string> opened;
    std::vector<std::string> removed;
    std::string existing;
    int status = DL_DONE;
    int ReadFile(const char* path, void** buffer, int*) override {
        if (buffer) {
            *buffer = nullptr;
        }
        return existing == path ? 1 : -1;
    }
    vxFile* OpenFileWrite(const char* path, const char*) override {
        opened.push_back(path);
        return new vxFile_Memory(FormatTempString("/save/base/%s", path));
    }
    void RemoveFile(const char* path) override { removed.push_back(path); }
    void BackgroundDownload(vxBackgroundDownload* bgl) override {
        bgl->status = status;
        bgl->completed = true;
    }
};

class AsyncClientUpdateTest : public AsyncClientScriptTest {
protected:
    void SetUp() override {
        AsyncClientScriptTest::SetUp();
        master.network = &playPorts;
        playPorts.push_back(&master);
    }
    // The names of the connectionless messages the master got since the last call.
    std::vector<std::string> MasterGot() {
        std::vector<std::string> names;
        vxNetAdr from;
        int size = 0;
        uint8_t data[MAX_MESSAGE_SIZE];
        while (master.GetPacket(from, data, size, sizeof(data))) {
            vxBitMsg in;
            in.Init(data, sizeof(data));
            in.SetSize(size);
            char name[MAX_CONNECTIONLESS_NAME];
            if (Connectionless_ReadName(in, name)) {
                names.push_back(name);
            }
        }
        return names;
    }
    void NewVersion(const char* url, bool direct) {
        uint8_t data[2048];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        vxNewVersionMsg version;
        version.message = "Version 2 is out";
        version.directDownload = direct;
        version.url = url;
        Connectionless_WriteNewVersion(out, version);
        master.SendPacket(vxMemoryPort::LoopbackAddress(41000), out.GetReadData(), out.GetSize());
    }
    vxMemoryPort master{27650};
    vxUpdateFiles updateFiles;
    vxScopedGlobal<vxFileSystem> updateScope{fileSystem, &updateFiles};
};

TEST_F(AsyncClientUpdateTest, TheCheckWaitsTwoSecondsAndAskedTwiceSendsOnce) {
    vxAsyncClient& client = *peers[0].client;
    testCommon.Reset();
    client.SendVersionCheck(false);
    EXPECT_EQ(MasterGot(), (std::vector<std::string>{"versionCheck"}));
    EXPECT_NE(testCommon.printed.find("sent a version check request\n"), std::string::npos);
    // Frames of 16 ms and the packet wait's millisecond: about 1.9 s, then past 2 s.
    Frames(client, 110);
    EXPECT_EQ(client.GetUpdateState(), UPDATE_SENT);
    Frames(client, 10);
    EXPECT_EQ(client.GetUpdateState(), UPDATE_DONE);
    EXPECT_NE(testCommon.printed.find("No update available\n"), std::string::npos);
    EXPECT_TRUE(playSession.boxes.empty());
    // A late answer is ignored; a second automatic check sends nothing; one from the menu does
    // and shows its negative answer.
    testCommon.Reset();
    NewVersion("http://example.invalid/v2.run", true);
    Frames(client, 1);
    EXPECT_NE(testCommon.printed.find("ProcessVersionMessage: version reply, != UPDATE_SENT\n"), std::string::npos);
    client.SendVersionCheck(false);
    EXPECT_TRUE(MasterGot().empty());
    EXPECT_NE(testCommon.printed.find("up-to-date check was already performed\n"), std::string::npos);
    client.SendVersionCheck(true);
    EXPECT_EQ(MasterGot(), (std::vector<std::string>{"versionCheck"}));
    Frames(client, 140);
    ASSERT_EQ(playSession.boxes.size(), 1u);
    EXPECT_EQ(playSession.boxes[0].text, "#str_04839");
    EXPECT_EQ(playSession.boxes[0].title, "#str_04837");
}

TEST_F(AsyncClientUpdateTest, AnUpdateIsSavedUnderUpdatesAndNeverOpened) {
    vxAsyncClient& client = *peers[0].client;
    playSession.answer = "yes";
    struct vxCase {
        const char* url;
        const char* saved;  // "" when refused
        int status;
    };
    const vxCase cases[] = {
        {"http://example.invalid/dl/vorn3-2.0.run?from=menu", "updates/vorn3-2.0.run", DL_DONE},
        {"http://example.invalid/a/../../.hidden.run", "updates/hidden.run", DL_DONE},
        {"http://example.invalid/x/$(rm -rf).sh", "updates/rm-rf.sh", DL_DONE},
        {"http://example.invalid/dl/", "", DL_DONE},
        {"http://example.invalid/dl/old.run", "", DL_DONE},
        {"http://example.invalid/dl/broken.run", "updates/broken.run", DL_FAILED},
    };
    updateFiles.existing = "updates/old.run";
    for (const vxCase& c : cases) {
        SCOPED_TRACE(c.url);
        updateFiles.opened.clear();
        updateFiles.removed.clear();
        updateFiles.status = c.status;
        playSession.boxes.clear();
        client.SendVersionCheck(true);
        MasterGot();
        NewVersion(c.url, true);
        Frames(client, 2);
        EXPECT_EQ(client.GetUpdateState(), UPDATE_DONE);
        ASSERT_FALSE(playSession.boxes.empty());
        EXPECT_EQ(playSession.boxes[0].title, "#str_04330");
        EXPECT_EQ(playSession.boxes[0].text, "Version 2 is out");
        if (!c.saved[0]) {
            EXPECT_TRUE(updateFiles.opened.empty());
            EXPECT_EQ(playSession.boxes.back().text, "#str_04335");
            continue;
        }
        ASSERT_EQ(updateFiles.opened.size(), 1u);
        EXPECT_EQ(updateFiles.opened[0], c.saved);
        const std::vector<std::string> dl = MasterGot();
        EXPECT_EQ(dl, (std::vector<std::string>{"versionDL", "versionDL"}));
        if (c.status == DL_DONE) {
            // Offered, then shown where it lies: there is nothing to verify it with.
            ASSERT_EQ(playSession.boxes.size(), 3u);
            EXPECT_EQ(playSession.boxes[1].text, "#str_04331");
            EXPECT_EQ(playSession.boxes[2].text, "#str_04333");
            EXPECT_TRUE(updateFiles.removed.empty());
        } else {
            EXPECT_EQ(updateFiles.removed, (std::vector<std::string>{c.saved}));
            EXPECT_EQ(playSession.boxes.back().text, "#str_04335");
        }
    }
    playSession.answer = nullptr;
}

}  // namespace

namespace {

// The fetch's file operations, recorded; a transfer ends at once with the status a test sets and
// the downloaded pack sums to the checksum it sets.
class vxFetchFiles : public vxClientPureFiles {
public:
    std::vector<std::string> existing;  // host paths
    std::vector<std::string> written;
    std::vector<std::string> removed;
    std::vector<std::string> renamed;
    std::vector<std::string> added;
    std::vector<int> caps;
    int status = DL_DONE;
    int checksum = 0x33;
    vxFile* OpenExplicitFileRead(const char* path) override {
        const bool there = std::find(existing.begin(), existing.end(), path) != existing.end();
        return there ? new vxFile_Memory(path) : nullptr;
    }
    vxFile* OpenExplicitFileWrite(const char* path) override {
        written.push_back(path);
        return new vxFile_Memory(path);
    }
    void BackgroundDownload(vxBackgroundDownload* bgl) override {
        caps.push_back(bgl->dltotal);
        bgl->status = status;
        bgl->completed = true;
    }
    int PakChecksum(const char*) override { return checksum; }
    bool RenameFile(const char* from, const char* to) override {
        renamed.push_back(std::string(from) + " > " + to);
        return true;
    }
    void RemoveExplicitFile(const char* path) override { removed.push_back(path); }
    int AddZipFile(const char* path) override {
        added.push_back(path);
        return checksum;
    }
};

// Boxes as the play session records them, and the progress boxes' titles and ranges.
class vxFetchSession : public vxPlaySession {
public:
    std::vector<std::string> progress;
    void DownloadProgressBox(vxBackgroundDownload*, const char* title, int start, int end) override {
        progress.push_back(FormatTempString("%s %d-%d", title, start, end));
    }
};

struct vxOffered {
    int type;
    std::string name;
    std::string url;
    int size;
};

class AsyncClientFetchTest : public AsyncClientPureTest {
protected:
    void SetUp() override {
        AsyncClientPureTest::SetUp();
        savedSavePath = cvarSystem->GetCVarString("fs_savepath");
        cvarSystem->SetCVarString("fs_savepath", "/save");
        fetchFiles.verdict = PURE_REPLY_MISSING;
    }
    void TearDown() override {
        cvarSystem->SetCVarString("fs_savepath", savedSavePath.c_str());
        cvarSystem->SetCVarInteger("net_clientDownload", 1);
        AsyncClientPureTest::TearDown();
    }
    // Connecting, with a request for the missing checksums pending; its identifier.
    int Requested(vxAsyncClient& client, const std::vector<int>& missing) {
        *missingList = missing;
        Connecting(client);
        PureServer(missing);
        client.RunFrame();
        std::vector<uint8_t> bytes;
        EXPECT_EQ(LastSent(bytes), "downloadRequest");
        return client.GetDownloadRequestId();
    }
    // A list offer: the server's reserved entry first, then the entries given.
    void Offer(vxAsyncClient& client, int requestNum, const std::vector<vxOffered>& entries) {
        uint8_t data[MAX_MESSAGE_SIZE];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        Connectionless_Begin(out, "downloadInfo");
        out.WriteLong(requestNum);
        out.WriteByte(SERVER_DL_LIST);
        out.WriteByte(SERVER_PAK_NO);
        out.WriteString("");
        for (const vxOffered& entry : entries) {
            out.WriteByte(entry.type);
            out.WriteString(entry.name.c_str());
            if (entry.type == SERVER_PAK_YES) {
                out.WriteString(entry.url.c_str());
                out.WriteLong(entry.size);
            }
        }
        out.WriteByte(SERVER_PAK_END);
        SendConnectionless(out);
        client.RunFrame();
    }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const vxBoxCall& box : fetchSession.boxes) {
            texts.push_back(box.text);
        }
        return texts;
    }
    std::string savedSavePath;
    vxFetchFiles fetchFiles;
    std::vector<int>* missingList = &fetchFiles.missing;
    vxScopedGlobal<vxFileSystem> fetchScope{fileSystem, &fetchFiles};
    vxFetchSession fetchSession;
    vxScopedGlobal<vxSession> fetchSessionScope{session, &fetchSession};
};

TEST_F(AsyncClientFetchTest, TheOfferIsReadByPlaceAndFetchedOnlyWithConsent) {
    vxAsyncClient& client = *peers[0].client;
    const vxOffered x = {SERVER_PAK_YES, "base/x.pk4", "http://127.0.0.1:1/x.pk4", 1000};
    const vxOffered y = {SERVER_PAK_YES, "base/y.pk4", "http://127.0.0.1:1/y.pk4", 3000};
    const vxOffered none = {SERVER_PAK_NO, "base/z.pk4", "", 0};
    struct vxCase {
        const char* what;
        int download;  // net_clientDownload
        const char* answer;
        std::vector<int> missing;
        std::vector<vxOffered> offer;
        std::vector<std::string> boxes;
        size_t kept;  // entries left for the fetch
    };
    const vxCase cases[] = {
        {"nothing to download", 2, "yes", {0x33}, {none}, {"#str_07219"}, 0},
        {"always", 2, nullptr, {0x33}, {x}, {}, 1},
        {"asked, yes", 1, "yes", {0x33}, {x}, {"#str_07224"}, 1},
        {"asked, no", 1, nullptr, {0x33}, {x}, {"#str_07224"}, 0},
        {"part offered", 2, "yes", {0x33, 0x44}, {x, none}, {"#str_07222"}, 2},
        {"fewer entries than asked for", 2, "yes", {0x33, 0x44}, {x}, {"#str_07222"}, 1},
    };
    for (const vxCase& c : cases) {
        SCOPED_TRACE(c.what);
        cvarSystem->SetCVarInteger("net_clientDownload", c.download);
        fetchSession.boxes.clear();
        fetchSession.answer = c.answer;
        testCommon.Reset();
        const int requestNum = Requested(client, c.missing);
        Offer(client, requestNum, c.offer);
        EXPECT_EQ(BoxTexts(), c.boxes);
        EXPECT_EQ(client.GetState(), CS_DISCONNECTED);
        ASSERT_EQ(static_cast<size_t>(client.GetDownloadList().Num()), c.kept);
        // Each entry carries the checksum asked for at its place after the reserved one.
        for (int i = 0; i < client.GetDownloadList().Num(); i++) {
            EXPECT_EQ(client.GetDownloadList()[i].checksum, c.missing[i]);
        }
        if (c.offer.size() < c.missing.size()) {
            EXPECT_NE(testCommon.printed.find("1 files were ignored by the server\n"), std::string::npos);
        }
        // A second answer to the same request changes nothing.
        const size_t boxes = fetchSession.boxes.size();
        Offer(client, requestNum, c.offer);
        EXPECT_EQ(fetchSession.boxes.size(), boxes);
        // The kept entries are fetched by the next frame; none is left.
        fetchSession.answer = "yes";
        client.RunFrame();
        EXPECT_EQ(client.GetDownloadList().Num(), 0);
    }
    EXPECT_NE(testCommon.printed.find("download base/x.pk4 from http://127.0.0.1:1/x.pk4 ( 0x33 )\n"),
              std::string::npos);

    // A redirect asks whether to open the address.
    fetchSession.boxes.clear();
    fetchSession.answer = nullptr;
    const int requestNum = Requested(client, {0x33});
    uint8_t data[256];
    vxBitMsg out;
    out.Init(data, sizeof(data));
    vxDownloadInfoMsg info;
    info.requestNum = requestNum;
    info.type = SERVER_DL_REDIRECT;
    info.url = "http://127.0.0.1:1/archives";
    Connectionless_WriteDownloadInfo(out, info);
    SendConnectionless(out);
    client.RunFrame();
    ASSERT_EQ(fetchSession.boxes.size(), 1u);
    EXPECT_EQ(fetchSession.boxes[0].title, "#str_07218");
    EXPECT_EQ(client.GetState(), CS_DISCONNECTED);
}

TEST_F(AsyncClientFetchTest, ANameTheServerChoseNeverLeavesAGameFolderNorReplacesAFile) {
    vxAsyncClient& client = *peers[0].client;
    cvarSystem->SetCVarInteger("net_clientDownload", 2);
    fetchFiles.existing = {"/save/base/old.pk4"};
    struct vxCase {
        const char* name;
        bool fetched;
    };
    const vxCase cases[] = {
        {"../x.pk4", false},          {"base/../../x.pk4", false}, {"/etc/x.pk4", false}, {"base/autoexec.cfg", false},
        {"base/sub/x.pk4", false},    {"base/old.pk4", false},     {"x.pk4", false},      {"config/x.pk4", false},
        {"base/\x1b[2Jx.pk4", false}, {"base/x\n.pk4", false},     {"base/x.pk4", true},
    };
    testCommon.Reset();
    for (const vxCase& c : cases) {
        SCOPED_TRACE(c.name);
        fetchFiles.written.clear();
        fetchFiles.renamed.clear();
        fetchFiles.added.clear();
        fetchSession.boxes.clear();
        playCommands.executed.clear();
        Offer(client, Requested(client, {0x33}), {{SERVER_PAK_YES, c.name, "http://127.0.0.1:1/x.pk4", 1000}});
        client.RunFrame();
        EXPECT_EQ(client.GetDownloadList().Num(), 0);
        if (!c.fetched) {
            EXPECT_TRUE(fetchFiles.written.empty());
            EXPECT_TRUE(fetchFiles.added.empty());
            EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"#str_07215"}));
            continue;
        }
        // Into a new file beside the target, capped at the offered size, moved and added.
        EXPECT_EQ(fetchFiles.written, (std::vector<std::string>{"/save/base/x.pk4.part"}));
        EXPECT_EQ(fetchFiles.caps.back(), 1000);
        EXPECT_EQ(fetchFiles.renamed, (std::vector<std::string>{"/save/base/x.pk4.part > /save/base/x.pk4"}));
        EXPECT_EQ(fetchFiles.added, (std::vector<std::string>{"base/x.pk4"}));
        EXPECT_TRUE(BoxTexts().empty());
        EXPECT_EQ(playCommands.executed.back(), "reconnect\n");
    }
    // The refused names are printed as text, never as terminal controls.
    std::string output = testCommon.printed;
    for (const std::string& warning : testCommon.warnings) {
        output += warning;
    }
    EXPECT_NE(output.find("download base/[2Jx.pk4 from"), std::string::npos) << output;
    EXPECT_NE(output.find("archive name \"base/[2Jx.pk4\""), std::string::npos) << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos);
}

TEST_F(AsyncClientFetchTest, AFailedOrWrongDownloadIsDeletedAndStopsTheList) {
    vxAsyncClient& client = *peers[0].client;
    cvarSystem->SetCVarInteger("net_clientDownload", 2);
    const std::vector<vxOffered> three = {{SERVER_PAK_YES, "base/a.pk4", "http://127.0.0.1:1/a.pk4", 1000},
                                          {SERVER_PAK_YES, "base/b.pk4", "http://127.0.0.1:1/b.pk4", 1000},
                                          {SERVER_PAK_YES, "base/c.pk4", "http://127.0.0.1:1/c.pk4", 2000}};
    struct vxCase {
        const char* what;
        int status;
        int checksum;
        std::vector<std::string> boxTitles;
        std::vector<std::string> removed;
    };
    const vxCase cases[] = {
        {"transfer failed", DL_FAILED, 0x33, {"#str_07216"}, {"/save/base/a.pk4.part"}},
        {"another checksum", DL_DONE, 0x77, {"Download failed"}, {"/save/base/a.pk4.part"}},
        {"no pack", DL_DONE, 0, {"Download failed"}, {"/save/base/a.pk4.part"}},
    };
    for (const vxCase& c : cases) {
        SCOPED_TRACE(c.what);
        fetchFiles.status = c.status;
        fetchFiles.checksum = c.checksum;
        fetchFiles.removed.clear();
        fetchFiles.renamed.clear();
        fetchSession.boxes.clear();
        fetchSession.progress.clear();
        playCommands.executed.clear();
        Offer(client, Requested(client, {0x33, 0x44, 0x55}), three);
        client.RunFrame();
        EXPECT_EQ(client.GetDownloadList().Num(), 0);
        std::vector<std::string> titles;
        for (const vxBoxCall& box : fetchSession.boxes) {
            titles.push_back(box.title);
        }
        EXPECT_EQ(titles, c.boxTitles);
        EXPECT_EQ(fetchFiles.removed, c.removed);
        EXPECT_TRUE(fetchFiles.renamed.empty());
        EXPECT_EQ(fetchSession.progress, (std::vector<std::string>{"#str_07213 (1/3) 0-25"}));
        EXPECT_TRUE(std::find(playCommands.executed.begin(), playCommands.executed.end(), "reconnect\n") ==
                    playCommands.executed.end());
    }

    // All three pass: ranges across the total, then one reconnect.
    fetchFiles.status = DL_DONE;
    fetchSession.progress.clear();
    playCommands.executed.clear();
    fetchFiles.checksum = 0x33;
    Offer(client, Requested(client, {0x33, 0x33, 0x33}), three);
    client.RunFrame();
    EXPECT_EQ(fetchSession.progress,
              (std::vector<std::string>{"#str_07213 (1/3) 0-25", "#str_07213 (2/3) 25-50", "#str_07213 (3/3) 50-100"}));
    EXPECT_EQ(fetchFiles.added, (std::vector<std::string>{"base/a.pk4", "base/b.pk4", "base/c.pk4"}));
    EXPECT_EQ(std::count(playCommands.executed.begin(), playCommands.executed.end(), "reconnect\n"), 1);
    // One archive: no place in the title.
    fetchSession.progress.clear();
    Offer(client, Requested(client, {0x33}), {three[0]});
    client.RunFrame();
    EXPECT_EQ(fetchSession.progress, (std::vector<std::string>{"#str_07213 0-100"}));
    // Sizes the server gives at the end of the int range: the sums saturate, the ranges stay
    // within the whole.
    std::vector<vxOffered> huge = three;
    for (vxOffered& entry : huge) {
        entry.size = INT_MAX;
    }
    fetchSession.progress.clear();
    Offer(client, Requested(client, {0x33, 0x33, 0x33}), huge);
    client.RunFrame();
    EXPECT_EQ(fetchSession.progress, (std::vector<std::string>{"#str_07213 (1/3) 0-100", "#str_07213 (2/3) 100-100",
                                                               "#str_07213 (3/3) 100-100"}));
    EXPECT_EQ(fetchFiles.added.size(), 7u);
}

}  // namespace

namespace {

class AsyncClientHttpFetchTest : public AsyncClientFetchTest {
protected:
    void SetUp() override {
        AsyncClientFetchTest::SetUp();
        ASSERT_TRUE(folder.Created());
        missingList = &realFiles.missing;
        for (vxCVar* var : {&fs_basepath, &fs_savepath, &fs_configpath, &fs_devpath, &fs_cdpath, &fs_game}) {
            saved.push_back(var->GetString());
        }
        fs_basepath.SetString((folder / "basepath").c_str());
        fs_savepath.SetString((folder / "save").c_str());
        fs_configpath.SetString((folder / "config").c_str());
        fs_devpath.SetString("");
        fs_cdpath.SetString("");
        fs_game.SetString("");
        for (const char* made : {"basepath", "basepath/base", "save", "config", "www"}) {
            mkdir((folder / made).c_str(), 0777);
        }
        std::ofstream(folder / "basepath/base/default.cfg") << "// defaults\n";
        fileSystemLocal.Init();
        cvarSystem->SetCVarInteger("net_clientDownload", 2);
    }
    void TearDown() override {
        fileSystemLocal.Shutdown(false);
        vxCVar* vars[] = {&fs_basepath, &fs_savepath, &fs_configpath, &fs_devpath, &fs_cdpath, &fs_game};
        for (size_t i = 0; i < saved.size(); i++) {
            vars[i]->SetString(saved[i].c_str());
        }
        AsyncClientFetchTest::TearDown();
    }
    // Asks for the checksum, is offered the URL with the size, and fetches in the next frame.
    void Fetch(vxAsyncClient& client, int checksum, const std::string& url, int size) {
        Offer(client, Requested(client, {checksum}), {{SERVER_PAK_YES, "base/fetched.pk4", url, size}});
        client.RunFrame();
    }
    bool Exists(const std::string& name) const {
        struct stat st;
        return stat((folder / name).c_str(), &st) == 0;
    }
    vxTempFolder folder{"vx_fetch"};
    std::vector<std::string> saved;
    vxFetchFileSystemDouble realFiles;
    vxScopedGlobal<vxFileSystem> realScope{fileSystem, &realFiles};
};

TEST_F(AsyncClientHttpFetchTest, AnArchiveFromALocalHttpServerIsVerifiedAddedAndFollowedByAReconnect) {
    vxAsyncClient& client = *peers[0].client;
    WritePk4(folder / "www/fetched.pk4", {{"maps/fetched.txt", "fetched over http\n"}});
    WritePk4(folder / "www/other.pk4", {{"maps/other.txt", "another archive\n"}});
    const int checksum = fileSystemLocal.PakChecksum((folder / "www/fetched.pk4").c_str());
    ASSERT_NE(checksum, 0);
    struct stat st;
    ASSERT_EQ(stat((folder / "www/fetched.pk4").c_str(), &st), 0);
    const int size = static_cast<int>(st.st_size);
    LocalServer http;
    ASSERT_TRUE(
        http.Start({"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1"}, folder / "www", " port "));
    const std::string base = "http://127.0.0.1:" + std::to_string(http.port) + "/";

    // Refused, each leaving nothing behind: another archive than the one asked for, more bytes
    // than offered, a missing file.
    struct vxCase {
        const char* what;
        std::string url;
        int size;
        const char* title;
    };
    const vxCase refused[] = {
        {"another archive", base + "other.pk4", 1 << 20, "Download failed"},
        {"more than offered", base + "fetched.pk4", size - 1, "#str_07216"},
        {"not there", base + "absent.pk4", 1000, "#str_07216"},
    };
    for (const vxCase& c : refused) {
        SCOPED_TRACE(c.what);
        fetchSession.boxes.clear();
        Fetch(client, checksum, c.url, c.size);
        ASSERT_FALSE(fetchSession.boxes.empty());
        EXPECT_EQ(fetchSession.boxes.back().title, c.title);
        EXPECT_FALSE(Exists("save/base/fetched.pk4"));
        EXPECT_FALSE(Exists("save/base/fetched.pk4.part"));
    }
    EXPECT_EQ(fileSystemLocal.ReadFile("maps/fetched.txt", nullptr), -1);

    playCommands.executed.clear();
    testCommon.Reset();
    Fetch(client, checksum, base + "fetched.pk4", size);
    EXPECT_TRUE(Exists("save/base/fetched.pk4"));
    EXPECT_FALSE(Exists("save/base/fetched.pk4.part"));
    void* text = nullptr;
    ASSERT_EQ(fileSystemLocal.ReadFile("maps/fetched.txt", &text), 18);
    EXPECT_EQ(std::string(static_cast<const char*>(text), 18), "fetched over http\n");
    fileSystemLocal.FreeFile(text);
    EXPECT_NE(std::find(playCommands.executed.begin(), playCommands.executed.end(), "reconnect\n"),
              playCommands.executed.end());
    for (const char* line : {"start download for ", "file downloaded\n", "saved as "}) {
        EXPECT_NE(testCommon.printed.find(line), std::string::npos) << line;
    }
    // Offered again, the archive that is there now is not fetched over it.
    fetchSession.boxes.clear();
    Fetch(client, checksum, base + "fetched.pk4", size);
    ASSERT_FALSE(fetchSession.boxes.empty());
    EXPECT_EQ(fetchSession.boxes.back().text, "#str_07215");
}

}  // namespace
