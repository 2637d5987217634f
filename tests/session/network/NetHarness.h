// The network's test harness: the server on an in-memory switch of ports, a test clock, game,
// command, file-system and session doubles, and scripted raw clients that speak the
// connectionless messages and a message channel each. Nothing leaves the process.
#ifndef VX_TESTS_SESSION_NETWORK_NETHARNESS_H
#define VX_TESTS_SESSION_NETWORK_NETHARNESS_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/Game.h"
#include "session/AsyncNetwork.h"
#include "session/AsyncServer.h"
#include "session/Connectionless.h"
#include "session/Session.h"
#include "session/SessionLocal.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/GameDouble.h"
#include "tests/support/MemoryPort.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/SessionDouble.h"
#include "tests/support/TestCommon.h"

const int SERVER_TEST_PORT = 27666;

// The game as the server sees it: a refusal to give, snapshots of a set size, a view set.
class vxServerGame : public vxGameDouble {
public:
    int admit = ALLOW_YES;
    std::string admitReason;
    int snapshotBytes = 8;
    unsigned char inView[4] = {0xff, 0xff, 0xff, 0xff};
    int frames = 0;
    std::vector<int> dropped;
    std::vector<int> begun;

    // The calls named in raiseIn raise a game error for one slot, as a failed spawn or a
    // message the game cannot take raises it.
    std::string raiseIn;
    int raiseFor = -1;
    void RaiseIf(const char* call, int clientNum) {
        if (raiseIn.find(call) != std::string::npos && clientNum == raiseFor) {
            common->Error("%s failed for client %d", call, clientNum);
        }
    }

    int AdmitClient(int, const char*, const char*, const char*, char reason[MAX_GAME_COMMAND_TEXT]) override {
        vxStr::Copynz(reason, admitReason.c_str(), MAX_GAME_COMMAND_TEXT);
        return admit;
    }
    vxGameReturn AdvanceFrame(const vxUsercmd*) override {
        RaiseIf("AdvanceFrame", raiseFor);
        frames++;
        return vxGameReturn{};
    }
    void WriteClientSnapshot(int, int, vxBitMsg& msg, unsigned char* clientInPVS, int) override {
        for (int i = 0; i < snapshotBytes; i++) {
            msg.WriteByte(i & 255);
        }
        memcpy(clientInPVS, inView, sizeof(inView));
    }
    // The game holds one player per slot: a second spawn of a live one is the game's error.
    bool live[MAX_ASYNC_CLIENTS] = {};
    void DropClient(int clientNum) override {
        RaiseIf("DropClient", clientNum);
        dropped.push_back(clientNum);
        live[clientNum] = false;
    }
    // An error after the player is made leaves it half spawned: only a drop frees it.
    void BeginClient(int clientNum) override {
        begun.push_back(clientNum);
        EXPECT_FALSE(live[clientNum]) << "slot " << clientNum << " spawned while its player lives";
        live[clientNum] = true;
        RaiseIf("BeginClient", clientNum);
    }
    const vxDict* StoreClientUserInfo(int clientNum, const vxDict&, bool, bool) override {
        RaiseIf("StoreClientUserInfo", clientNum);
        return nullptr;
    }
    bool AcknowledgeSnapshot(int clientNum, int) override {
        RaiseIf("AcknowledgeSnapshot", clientNum);
        return false;
    }
    void ProcessClientMessage(int clientNum, const vxBitMsg&) override { RaiseIf("ProcessClientMessage", clientNum); }
    void ServerClientConnect(int clientNum, const char*) override { live[clientNum] = false; }
    void CopyCommandText(const char*, const char* gameType, char buffer[MAX_GAME_COMMAND_TEXT]) override {
        vxStr::Copynz(buffer, gameType, MAX_GAME_COMMAND_TEXT);
    }
};

// Records what the server runs; "print N" prints N characters, standing for a command's output.
class vxServerCmdSystem : public vxCmdSystemDouble {
public:
    std::vector<std::string> executed;
    std::vector<std::pair<std::string, cmdHandlerFn>> handlers;
    void AddCommand(const char* name, cmdHandlerFn handler, int, const char*, argCompletionFn) override {
        handlers.emplace_back(name, handler);
    }
    // Runs a registered command's handler as the console would.
    void Run(const char* line) {
        vxCmdArgs args;
        args.TokenizeString(line, false);
        for (const auto& handler : handlers) {
            if (handler.first == args.Argv(0)) {
                handler.second(args);
                return;
            }
        }
        ADD_FAILURE() << "no command " << args.Argv(0);
    }
    void BufferCommandText(cmdExecution_t, const char* text) override {
        executed.push_back(text);
        if (strncmp(text, "print ", 6) == 0) {
            const int count = atoi(text + 6);
            std::string output;
            for (int i = 0; i < count; i++) {
                output.push_back(static_cast<char>('a' + i % 26));
            }
            common->Printf("%s", output.c_str());
        }
    }
};

class vxServerFiles : public vxFileSystemDouble {
public:
    findFile_t found = FIND_FOUND;
    findFile_t FindFile(const char*, bool) override { return found; }
};

// One client that speaks the protocol by hand.
struct vxRawClient {
    vxMemoryPort port;
    vxMsgChannel channel;
    int clientId;
    int slot = -1;
    int gameInitId = 0;
    int challenge = 0;
    int serverId = 0;
    std::string guid = "GUID";
    int maxRate = 16000;
    uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;

    vxRawClient(int portNumber, int id) : port(portNumber), clientId(id) {}

    vxNetAdr ServerAddress() const { return vxMemoryPort::LoopbackAddress(SERVER_TEST_PORT); }

    void Send(const vxBitMsg& out) { port.SendPacket(ServerAddress(), out.GetReadData(), out.GetSize()); }

    // The next connectionless message waiting, read up to its fields; "" when none.
    std::string NextConnectionless() {
        vxNetAdr from;
        int size = 0;
        while (port.GetPacket(from, buffer, size, sizeof(buffer))) {
            msg.Init(buffer, sizeof(buffer));
            msg.SetSize(size);
            char name[MAX_CONNECTIONLESS_NAME];
            if (Connectionless_ReadName(msg, name)) {
                return name;
            }
        }
        return "";
    }

    void SendChallenge() {
        uint8_t data[64];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        Connectionless_WriteChallenge(out, clientId);
        Send(out);
    }

    void SendConnect(int protocol = ASYNC_PROTOCOL_VERSION, int checksum = 0) {
        uint8_t data[256];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        vxConnectMsg connect;
        connect.protocol = protocol;
        connect.checksum = checksum;
        connect.challenge = challenge;
        connect.clientId = clientId;
        connect.maxRate = maxRate;
        connect.guid = guid.c_str();
        Connectionless_WriteConnect(out, connect);
        Send(out);
    }

    // An unreliable message of the client: the three longs, then the identifier.
    void SendUnreliable(int time, int id, int snapshotSequence = 0, const std::vector<uint8_t>& rest = {}) {
        std::vector<uint8_t> data(MAX_MESSAGE_SIZE);
        vxBitMsg out;
        out.Init(data.data(), MAX_MESSAGE_SIZE);
        out.WriteLong(channel.GetIncomingSequence());
        out.WriteLong(gameInitId);
        out.WriteLong(snapshotSequence);
        out.WriteByte(id);
        out.WriteData(rest.data(), static_cast<int>(rest.size()));
        channel.SendMessage(port, time, out);
    }

    // Takes channel packets through the channel; returns the unreliable identifiers seen.
    std::vector<int> ReceivePackets(int time) {
        std::vector<int> ids;
        vxNetAdr from;
        int size = 0;
        while (port.GetPacket(from, buffer, size, sizeof(buffer))) {
            msg.Init(buffer, sizeof(buffer));
            msg.SetSize(size);
            msg.BeginReading();
            if (msg.ReadShort() == CONNECTIONLESS_MESSAGE_ID) {
                continue;
            }
            int sequence = 0;
            if (channel.Process(from, time, msg, sequence)) {
                msg.ReadLong();
                ids.push_back(msg.ReadByte());
            }
        }
        return ids;
    }
};

class vxServerHarness : public ::testing::Test {
protected:
    static int now;
    static unsigned int Now() { return static_cast<unsigned int>(now); }
    static void Wait(int milliseconds) { now += milliseconds; }
    static uint32_t seed;
    static unsigned int Seeded() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }

    void SetUp() override {
        testCommon.Reset();
        // The clock only moves forward: the server keeps its last reading across tests.
        now += 1000;
        seed = 7;
        vxAsyncServer::clockSource = Now;
        vxAsyncServer::randomSource = Seeded;
        vxAsyncServer::sleepSource = Wait;
        vxAsyncServer::startMap = [] {};
        serverPort.network = &ports;
        serverPort.onWait = Wait;
        serverPort.capture = true;
        ports.push_back(&serverPort);
        server().UsePort(&serverPort);
        // The master entries and the commands, as the engine's start-up makes them.
        vxAsyncNetwork::Init();
        cvarSystem->SetCVarInteger("net_serverDedicated", 1);
        cvarSystem->SetCVarBool("net_LANServer", true);
        cvarSystem->SetCVarBool("si_idleServer", false);
        sessionLocal.mapSpawnData.serverInfo.Clear();
        sessionLocal.mapSpawnData.serverInfo.Set("si_map", "two_rooms");
        sessionLocal.mapSpawnData.serverInfo.Set("si_pure", "0");
        for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
            sessionLocal.mapSpawnData.userInfo[i].Clear();
        }
        server().Spawn();
        ASSERT_TRUE(server().IsActive());
        testCommon.Reset();
    }

    void TearDown() override {
        server().StopServer();
        server().UsePort(nullptr);
        vxAsyncServer::clockSource = Sys_Milliseconds;
        vxAsyncServer::sleepSource = Sys_Sleep;
        cvarSystem->SetCVarInteger("net_serverDedicated", 0);
        cvarSystem->SetCVarBool("net_LANServer", false);
        cvarSystem->SetCVarString("net_serverRemoteConsolePassword", "");
        cvarSystem->SetCVarInteger("net_serverMaxUsercmdRelay", 5);
    }

    static vxAsyncServer& server() { return vxAsyncNetwork::server; }

    // One server frame, ms after the last.
    void Frame(int milliseconds) {
        now += milliseconds;
        server().RunFrame();
    }

    // Frames of 16 ms until the server's clock has moved on by at least ms.
    void Advance(int milliseconds) {
        const int until = server().GetServerTime() + milliseconds;
        while (server().GetServerTime() < until) {
            Frame(16);
        }
    }

    vxRawClient& AddClient(int clientId) {
        clientList.push_back(std::make_unique<vxRawClient>(40000 + static_cast<int>(clientList.size()), clientId));
        vxRawClient& client = *clientList.back();
        client.port.network = &ports;
        ports.push_back(&client.port);
        return client;
    }

    // Challenge and connect; the connect response names the slot, -1 when refused.
    std::string Connect(vxRawClient& client) {
        client.SendChallenge();
        Frame(1);
        if (client.NextConnectionless() != "challengeResponse") {
            return "no challenge response";
        }
        vxChallengeResponseMsg response;
        Connectionless_ReadChallengeResponse(client.msg, response);
        client.challenge = response.challenge;
        client.serverId = response.serverId;
        client.SendConnect();
        Frame(1);
        const std::string answer = client.NextConnectionless();
        if (answer == "connectResponse") {
            vxConnectResponseMsg connect;
            Connectionless_ReadConnectResponse(client.msg, connect);
            client.slot = connect.clientNum;
            client.gameInitId = connect.gameInitId;
            client.channel.Init(client.ServerAddress(), client.clientId);
        }
        return answer;
    }

    vxServerGame serverGame;
    vxServerCmdSystem commands;
    vxServerFiles files;
    vxSessionDouble sessionDouble;
    vxScopedGlobal<vxGame> gameScope{game, &serverGame};
    vxScopedGlobal<vxCmdSystem> cmdScope{cmdSystem, &commands};
    vxScopedGlobal<vxFileSystem> filesScope{fileSystem, &files};
    vxScopedGlobal<vxSession> sessionScope{session, &sessionDouble};
    // No declarations: the server's checksum is 0, what the raw clients send.
    vxScopedGlobal<vxDeclManager> declScope{declManager, nullptr};
    std::vector<vxMemoryPort*> ports;
    vxMemoryPort serverPort{SERVER_TEST_PORT};
    std::vector<std::unique_ptr<vxRawClient>> clientList;
};

inline int vxServerHarness::now = 0;
inline uint32_t vxServerHarness::seed = 0;

#endif
