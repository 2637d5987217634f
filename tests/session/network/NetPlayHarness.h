// A whole network game in one process: a fresh server and any number of clients on an in-memory
// switch with seeded loss, duplication and reordering, all on the harness's test clock. The
// game double writes and reads snapshots and numbered game messages on both sides, the
// session double records its message boxes and the command double sends "reconnect" and
// "disconnect" to the client whose frame typed them.
#ifndef VX_TESTS_SESSION_NETWORK_NETPLAYHARNESS_H
#define VX_TESTS_SESSION_NETWORK_NETPLAYHARNESS_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "session/AsyncClient.h"
#include "tests/session/network/NetHarness.h"
#include "ui/UserInterface.h"

const int PLAY_SERVER_PORT = 27700;

// Both sides of the game: the server's snapshots and numbered messages, the clients' reads.
class vxPlayGame : public vxServerGame {
public:
    std::map<int, std::vector<int>> messages;  // per client slot, the numbers received
    std::map<int, int> snapshotsRead;
    std::map<int, int> predicted;
    std::map<int, std::vector<int>> lastFlags;
    std::vector<int> fromClients;  // slot, first byte
    bool acknowledge = true;

    void ProcessClientMessage(int clientNum, const vxBitMsg& msg) override {
        fromClients.push_back(clientNum);
        fromClients.push_back(msg.ReadByte());
    }

    void ClientReadSnapshot(int clientNum, int, int, int, int, int, const vxBitMsg& msg) override {
        for (int i = 0; i < snapshotBytes; i++) {
            msg.ReadByte();
        }
        snapshotsRead[clientNum]++;
    }
    bool ClientAcknowledgeSnapshot(int, int) override { return acknowledge; }
    void ProcessServerMessage(int clientNum, const vxBitMsg& msg) override {
        messages[clientNum].push_back(msg.ReadLong());
    }
    vxGameReturn PredictClientFrame(int clientNum, const vxUsercmd*, bool last) override {
        predicted[clientNum]++;
        lastFlags[clientNum].push_back(last ? 1 : 0);
        return vxGameReturn{};
    }
};

// A message box: its kind, text and title, and the answer it gives.
struct vxBoxCall {
    int type;
    std::string text;
    std::string title;
};

class vxPlaySession : public vxSessionDouble {
public:
    std::vector<vxBoxCall> boxes;
    int stops = 0;
    int menus = 0;
    const char* answer = nullptr;
    const char* MessageBox(vxMsgBoxType type, const char* message, const char* title, bool, const char*, const char*,
                           bool) override {
        boxes.push_back({type, message ? message : "", title ? title : ""});
        return answer;
    }
    void Stop() override { stops++; }
    void StartMenu(bool) override { menus++; }
};

class vxPlayCmdSystem : public vxServerCmdSystem {
public:
    vxAsyncClient* current = nullptr;
    void BufferCommandText(cmdExecution_t when, const char* text) override {
        vxServerCmdSystem::BufferCommandText(when, text);
        if (!current) {
            return;
        }
        const std::string line = text;
        if (line.rfind("reconnect", 0) == 0) {
            current->Reconnect();
        } else if (line.rfind("disconnect", 0) == 0 || line == "reloadEngine") {
            // The engine's reload disconnects as it shuts the game down.
            current->DisconnectFromServer();
        }
    }
};

struct vxPlayPeer {
    std::unique_ptr<vxMemoryPort> port;
    std::unique_ptr<vxAsyncClient> client;
    std::unique_ptr<vxMapSpawnData> data;
};

class vxNetPlayHarness : public vxServerHarness {
protected:
    static uint32_t clientSeed;
    static unsigned int ClientRandom() {
        clientSeed = clientSeed * 22695477u + 1u;
        return clientSeed >> 9;
    }
    static vxUsercmd held;
    static vxUsercmd HeldInput() { return held; }

    void SetUp() override {
        vxServerHarness::SetUp();
        clientSeed = 11;
        memset(&held, 0, sizeof(held));
        vxAsyncClient::clockSource = Now;
        vxAsyncClient::randomSource = ClientRandom;
        vxAsyncClient::usercmdSource = HeldInput;
        vxAsyncClient::startMap = [](bool) {};
        cvarSystem->SetCVarInteger("net_serverDedicated", 1);
        StartServer();
        cvarSystem->SetCVarInteger("net_serverDedicated", 0);
        testCommon.Reset();
    }

    void TearDown() override {
        for (vxPlayPeer& peer : peers) {
            playCommands.current = peer.client.get();
            peer.client->DisconnectFromServer();
        }
        playCommands.current = nullptr;
        if (playServer) {
            playServer->StopServer();
        }
        vxAsyncClient::clockSource = Sys_Milliseconds;
        cvarSystem->SetCVarInteger("net_clientServerTimeout", 40);
        vxServerHarness::TearDown();
    }

    // A fresh server: the same seeds and clock give the same bytes.
    void StartServer() {
        playServerPort = std::make_unique<vxMemoryPort>(PLAY_SERVER_PORT);
        playServerPort->network = &playPorts;
        playServerPort->onWait = Wait;
        playServerPort->capture = true;
        playPorts.push_back(playServerPort.get());
        playServer = std::make_unique<vxAsyncServer>();
        playServer->UsePort(playServerPort.get());
        playServer->Spawn();
    }

    vxNetAdr ServerAddress() const { return vxMemoryPort::LoopbackAddress(PLAY_SERVER_PORT); }

    vxAsyncClient& AddPlayer() {
        vxPlayPeer peer;
        peer.port = std::make_unique<vxMemoryPort>(41000 + static_cast<int>(peers.size()), 256);
        peer.port->network = &playPorts;
        peer.port->onWait = Wait;
        peer.port->capture = true;
        peer.port->seed = 100 + static_cast<uint32_t>(peers.size());
        playPorts.push_back(peer.port.get());
        peer.client = std::make_unique<vxAsyncClient>();
        peer.client->UsePort(peer.port.get());
        peer.data = std::make_unique<vxMapSpawnData>();
        peer.client->UseSpawnData(peer.data.get());
        peers.push_back(std::move(peer));
        return *peers.back().client;
    }

    vxMemoryPort& PortOf(size_t index) { return *peers[index].port; }

    void Connect(vxAsyncClient& client) {
        playCommands.current = &client;
        client.ConnectToServer(ServerAddress());
        playCommands.current = nullptr;
    }

    // One round: the server frame, then each client's.
    void Round() {
        playServer->RunFrame();
        for (vxPlayPeer& peer : peers) {
            playCommands.current = peer.client.get();
            peer.client->RunFrame();
        }
        playCommands.current = nullptr;
    }

    // Rounds until the server's clock has moved on by at least ms.
    void Play(int milliseconds) {
        const int until = now + milliseconds;
        while (now < until) {
            Round();
        }
    }

    // Sets the link faults of the server's port and every client's.
    void SetFaults(int drop, int duplicate, int reorder) {
        for (vxMemoryPort* port : playPorts) {
            port->dropPercent = drop;
            port->duplicatePercent = duplicate;
            port->reorderPercent = reorder;
        }
    }

    vxPlayGame playGame;
    vxPlayCmdSystem playCommands;
    vxPlaySession playSession;
    vxScopedGlobal<vxGame> playGameScope{game, &playGame};
    vxScopedGlobal<vxCmdSystem> playCmdScope{cmdSystem, &playCommands};
    vxScopedGlobal<vxSession> playSessionScope{session, &playSession};
    // No GUI manager: the clients' menus would stay with it past the test (their boxes go to the
    // session double).
    vxScopedGlobal<vxUserInterfaceManager> playUiScope{userInterfaceManager, nullptr};
    std::vector<vxMemoryPort*> playPorts;
    std::unique_ptr<vxMemoryPort> playServerPort;
    std::unique_ptr<vxAsyncServer> playServer;
    std::vector<vxPlayPeer> peers;
};

inline uint32_t vxNetPlayHarness::clientSeed = 0;
inline vxUsercmd vxNetPlayHarness::held;

#endif
