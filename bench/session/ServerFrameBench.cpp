// One server frame with 32 clients in game over UDP on 127.0.0.1: 32 user-command packets in,
// one game frame of a game that does nothing, 32 snapshots of 1,200 bytes out (and read by the
// clients, which have acknowledged the connection's reliable messages before), beside an ENet
// host servicing 32 peers with the same packet sizes, unreliable.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/session/NetBenchSupport.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/Game.h"
#include "session/AsyncNetwork.h"
#include "session/AsyncServer.h"
#include "session/Session.h"
#include "session/SessionLocal.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/GameDouble.h"
#include "tests/support/SessionDouble.h"

namespace {

const int CLIENTS = MAX_ASYNC_CLIENTS;
const int SNAPSHOT_BYTES = 1200;
const int USERCMD_BYTES = 100;
const int WAIT_MS = 1000;

// Header and relay list around the game's part make the rest of the 1,200 bytes.
const int GAME_SNAPSHOT_BYTES = SNAPSHOT_BYTES - 20;

// The game does nothing but hand over its part: byte i of snapshot s is (7 i + s) mod 256, one
// copy from a table of the 256 phases, so that its own cost stays out of the server's (the
// peer's side copies its 1,200 bytes as well). 183 is the inverse of 7 modulo 256.
class vxSnapshotGame : public vxGameDouble {
public:
    vxSnapshotGame() {
        for (int i = 0; i < static_cast<int>(sizeof(pattern)); i++) {
            pattern[i] = static_cast<uint8_t>(i * 7);
        }
    }
    void WriteClientSnapshot(int, int sequence, vxBitMsg& msg, unsigned char*, int) override {
        msg.WriteData(pattern + ((sequence * 183) & 255), GAME_SNAPSHOT_BYTES);
    }

private:
    uint8_t pattern[256 + GAME_SNAPSHOT_BYTES];
};

class vxFoundFiles : public vxFileSystemDouble {
public:
    findFile_t FindFile(const char*, bool) override { return FIND_FOUND; }
};

vxSnapshotGame snapshotGame;
vxCmdSystemDouble quietCommands;
vxFoundFiles foundFiles;
vxSessionDouble quietSession;
int fakeNow = 1000;
unsigned int FakeNow() { return static_cast<unsigned int>(fakeNow); }

struct vxBenchClient {
    vxPort port;
    vxMsgChannel channel;
    int gameInitId = 0;
    int frame = 0;
};

void Tick(vxAsyncServer& server) {
    fakeNow += 16;
    server.RunFrame();
}

// A client's user commands: the three longs, the identifier, prediction, frame, count and
// commands padded to the benchmark's packet size.
void SendUsercmd(vxBenchClient& client) {
    uint8_t buffer[256];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteLong(client.channel.GetIncomingSequence());
    msg.WriteLong(client.gameInitId);
    msg.WriteLong(0);
    msg.WriteByte(CLIENT_UNRELIABLE_MESSAGE_USERCMD);
    msg.WriteShort(16);
    msg.WriteLong(client.frame);
    msg.WriteByte(6);
    vxUsercmd cmd{};
    const vxUsercmd* base = nullptr;
    vxUsercmd cmds[6];
    for (int i = 0; i < 6; i++) {
        cmd.gameTime = (client.frame - 5 + i) * 16;
        cmd.forwardMove = 127;
        cmd.angles[1] = static_cast<int16_t>(client.frame * 5 + i);
        cmds[i] = cmd;
        vxAsyncNetwork::WriteUserCmdDelta(msg, cmds[i], base);
        base = &cmds[i];
    }
    while (msg.GetSize() < USERCMD_BYTES - 20) {
        msg.WriteByte(0);
    }
    client.channel.SendMessage(client.port, fakeNow, msg);
    client.frame++;
}

void DrainSnapshots(std::vector<std::unique_ptr<vxBenchClient>>& clients, uint8_t* buffer) {
    for (auto& client : clients) {
        vxNetAdr from;
        int size = 0;
        while (client->port.GetPacket(from, buffer, size, MAX_MESSAGE_SIZE)) {
        }
    }
}

// Before the timed frames, each client takes the server's packets through its channel, as a
// client in game does, so that its next commands acknowledge the reliable messages of the
// connection and the server stops sending them: the frames then carry the snapshots alone.
void AcknowledgeReliable(std::vector<std::unique_ptr<vxBenchClient>>& clients, uint8_t* buffer) {
    static uint8_t reliable[MAX_MESSAGE_SIZE];
    for (auto& client : clients) {
        vxNetAdr from;
        int size = 0;
        while (client->port.GetPacket(from, buffer, size, MAX_MESSAGE_SIZE)) {
            vxBitMsg msg;
            msg.Init(buffer, MAX_MESSAGE_SIZE);
            msg.SetSize(size);
            msg.BeginReading();
            int sequence = 0;
            if (msg.ReadShort() == CONNECTIONLESS_MESSAGE_ID ||
                !client->channel.Process(from, fakeNow, msg, sequence)) {
                continue;
            }
            vxBitMsg taken;
            taken.Init(reliable, sizeof(reliable));
            while (client->channel.GetReliableMessage(taken)) {
            }
        }
    }
}

// Puts the engine globals the benchmark replaces back when it ends, for the benchmarks after it.
struct vxSavedGlobals {
    vxGame* savedGame = game;
    vxCmdSystem* savedCommands = cmdSystem;
    vxFileSystem* savedFiles = fileSystem;
    vxSession* savedSession = session;
    vxDeclManager* savedDecls = declManager;
    ~vxSavedGlobals() {
        vxAsyncNetwork::server.StopServer();
        game = savedGame;
        cmdSystem = savedCommands;
        fileSystem = savedFiles;
        session = savedSession;
        declManager = savedDecls;
        vxAsyncServer::clockSource = Sys_Milliseconds;
        vxAsyncNetwork::server.UsePort(nullptr);
    }
};

void BM_ServerFrame32_ours(benchmark::State& state) {
    StartNetBenchCore();
    vxSavedGlobals saved;
    game = &snapshotGame;
    cmdSystem = &quietCommands;
    fileSystem = &foundFiles;
    session = &quietSession;
    declManager = nullptr;
    vxAsyncServer::clockSource = FakeNow;
    vxAsyncServer::startMap = [] {};
    vxAsyncNetwork::Init();
    cvarSystem->SetCVarInteger("net_serverDedicated", 1);
    cvarSystem->SetCVarBool("net_LANServer", true);
    cvarSystem->SetCVarInteger("net_serverSnapshotDelay", 16);
    cvarSystem->SetCVarInteger("net_serverMaxClientRate", 10000000);
    sessionLocal.mapSpawnData.serverInfo.Set("si_map", "two_rooms");
    sessionLocal.mapSpawnData.serverInfo.Set("si_pure", "0");

    static vxPort serverPort;
    if (serverPort.boundAddress.port == 0 && !serverPort.InitForPort(-1)) {
        state.SkipWithError("no UDP port on 127.0.0.1");
        return;
    }
    vxAsyncServer& server = vxAsyncNetwork::server;
    server.UsePort(&serverPort);
    server.Spawn();
    static uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    std::vector<std::unique_ptr<vxBenchClient>> clients;
    const vxNetAdr serverAdr = serverPort.boundAddress;
    for (int i = 0; i < CLIENTS; i++) {
        clients.push_back(std::make_unique<vxBenchClient>());
        vxBenchClient& client = *clients.back();
        client.port.InitForPort(-1);
        uint8_t out[256];
        vxBitMsg request;
        request.Init(out, sizeof(out));
        Connectionless_WriteChallenge(request, 1000 + i);
        client.port.SendPacket(serverAdr, request.GetReadData(), request.GetSize());
        Tick(server);
        vxChallengeResponseMsg challenge;
        vxNetAdr from;
        if (!ReceiveConnectionless(client.port, buffer, msg, "challengeResponse", from, WAIT_MS) ||
            !Connectionless_ReadChallengeResponse(msg, challenge)) {
            state.SkipWithError("no challenge response");
            return;
        }
        vxConnectMsg connect;
        connect.challenge = challenge.challenge;
        connect.clientId = 1000 + i;
        connect.maxRate = 10000000;
        Connectionless_WriteConnect(request, connect);
        client.port.SendPacket(serverAdr, request.GetReadData(), request.GetSize());
        Tick(server);
        vxConnectResponseMsg response;
        if (!ReceiveConnectionless(client.port, buffer, msg, "connectResponse", from, WAIT_MS) ||
            !Connectionless_ReadConnectResponse(msg, response)) {
            state.SkipWithError("no connect response");
            return;
        }
        client.gameInitId = response.gameInitId;
        client.channel.Init(serverAdr, 1000 + i);
        client.channel.SetMaxOutgoingRate(0);
    }
    // Rounds enough for a fragmented packet's last piece and the acknowledgement to go.
    for (int round = 0; round < 4; round++) {
        for (auto& client : clients) {
            SendUsercmd(*client);
        }
        Tick(server);
        AcknowledgeReliable(clients, buffer);
    }
    if (server.GetNumClients() != CLIENTS || !server.IsClientInGame(CLIENTS - 1)) {
        state.SkipWithError("the clients did not get in");
        return;
    }
    for (auto _ : state) {
        for (auto& client : clients) {
            SendUsercmd(*client);
        }
        Tick(server);
        DrainSnapshots(clients, buffer);
    }
    state.SetItemsProcessed(state.iterations() * CLIENTS);
}
BENCHMARK(BM_ServerFrame32_ours)->Unit(benchmark::kMicrosecond);

void BM_ServerFrame32_enet(benchmark::State& state) {
    StartEnet();
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = ENET_PORT_ANY;
    ENetHost* host = enet_host_create(&address, CLIENTS, 1, 0, 0);
    if (!host) {
        state.SkipWithError("no ENet host on 127.0.0.1");
        return;
    }
    ENetAddress hostAddress;
    enet_address_set_host(&hostAddress, "127.0.0.1");
    hostAddress.port = host->address.port;
    std::vector<ENetHost*> peers;
    std::vector<ENetPeer*> links;
    ENetEvent event;
    for (int i = 0; i < CLIENTS; i++) {
        ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
        links.push_back(enet_host_connect(client, &hostAddress, 1, 0));
        peers.push_back(client);
        bool connected = false;
        for (int round = 0; round < 200 && !connected; round++) {
            enet_host_service(host, &event, 2);
            connected = enet_host_service(client, &event, 2) > 0 && event.type == ENET_EVENT_TYPE_CONNECT;
        }
        if (!connected) {
            state.SkipWithError("ENet did not connect");
            return;
        }
    }
    uint8_t command[USERCMD_BYTES] = {};
    uint8_t snapshot[SNAPSHOT_BYTES] = {};
    for (auto _ : state) {
        for (size_t i = 0; i < peers.size(); i++) {
            enet_peer_send(links[i], 0, enet_packet_create(command, sizeof(command), 0));
            enet_host_flush(peers[i]);
        }
        int received = 0;
        while (received < CLIENTS && enet_host_service(host, &event, 1) > 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
                received++;
            }
        }
        for (size_t i = 0; i < host->peerCount; i++) {
            if (host->peers[i].state == ENET_PEER_STATE_CONNECTED) {
                enet_peer_send(&host->peers[i], 0, enet_packet_create(snapshot, sizeof(snapshot), 0));
            }
        }
        enet_host_flush(host);
        for (ENetHost* client : peers) {
            while (enet_host_service(client, &event, 0) > 0) {
                if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    enet_packet_destroy(event.packet);
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * CLIENTS);
    for (ENetHost* client : peers) {
        enet_host_destroy(client);
    }
    enet_host_destroy(host);
}
BENCHMARK(BM_ServerFrame32_enet)->Unit(benchmark::kMicrosecond);

}  // namespace
