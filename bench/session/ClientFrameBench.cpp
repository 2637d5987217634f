// One client frame in game over UDP on 127.0.0.1: a 1,200-byte snapshot with the user commands
// of 31 other clients read, one user-command packet sent and four frames predicted through a
// game that does nothing; beside an ENet host receiving the same 1,200 bytes and sending 100.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/session/NetBenchSupport.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "game/Game.h"
#include "session/AsyncClient.h"
#include "session/AsyncNetwork.h"
#include "session/Session.h"
#include "session/SessionLocal.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/GameDouble.h"
#include "tests/support/SessionDouble.h"
#include "ui/UserInterface.h"

namespace {

// The first benchmark drives a real client through connection and play, acting as the server
// itself on the same thread. It answers the client's challenge and connect messages by hand, then
// sends snapshots over a message channel until the client is in game; only then does timing start.
// The client's clock is a counter moved 16 ms before each client frame, so it does not depend on
// the machine's speed. Game, commands and session are doubles swapped into the engine's globals
// for the run. Writing the snapshot and emptying the server's port are part of the timed loop.
const int SNAPSHOT_BYTES = 1200;
const int USERCMD_BYTES = 100;
const int OWN_SLOT = 2;
const int PREDICTION = 48;  // three frames behind before the game frame: four predicted
const int WAIT_MS = 1000;

class vxPredictingGame : public vxGameDouble {
public:
    int gameBytes = 0;
    int predicted = 0;
    // Reads exactly as many bytes as WriteSnapshot put in for the game, which leaves the message
    // at the first user command; with another count the commands would be parsed from the wrong
    // place.
    void ClientReadSnapshot(int, int, int, int, int, int, const vxBitMsg& msg) override {
        for (int i = 0; i < gameBytes; i++) {
            msg.ReadByte();
        }
    }
    bool ClientAcknowledgeSnapshot(int, int) override { return true; }
    vxGameReturn PredictClientFrame(int, const vxUsercmd*, bool) override {
        predicted++;
        return vxGameReturn{};
    }
};

vxPredictingGame predictingGame;
vxCmdSystemDouble quietCommands;
vxSessionDouble quietSession;
int fakeNow = 1000;
unsigned int FakeNow() { return static_cast<unsigned int>(fakeNow); }

// Takes the globals when constructed and puts them back on every return, skipped runs included.
struct vxSavedGlobals {
    vxGame* savedGame = game;
    vxCmdSystem* savedCommands = cmdSystem;
    vxSession* savedSession = session;
    vxDeclManager* savedDecls = declManager;
    vxUserInterfaceManager* savedGuis = userInterfaceManager;
    ~vxSavedGlobals() {
        game = savedGame;
        cmdSystem = savedCommands;
        session = savedSession;
        declManager = savedDecls;
        userInterfaceManager = savedGuis;
        vxAsyncClient::clockSource = Sys_Milliseconds;
        cvarSystem->SetCVarInteger("net_clientPrediction", 16);
    }
};

// A snapshot: header, the game's part, one command of each of 31 other clients.
void WriteSnapshot(vxBitMsg& msg, int sequence, int frame, int time, int gameBytes) {
    msg.BeginWriting();
    // The same number as gameInitId in the connect response.
    msg.WriteLong(5);
    msg.WriteByte(SERVER_UNRELIABLE_MESSAGE_SNAPSHOT);
    msg.WriteLong(sequence);
    msg.WriteLong(frame);
    msg.WriteLong(time);
    msg.WriteByte(0);
    msg.WriteShort(PREDICTION);
    for (int i = 0; i < gameBytes; i++) {
        msg.WriteByte((i * 13 + sequence) & 255);
    }
    vxUsercmd cmds[CLIENT_MAX_CLIENTS];
    const vxUsercmd* base = nullptr;
    for (int i = 0; i < CLIENT_MAX_CLIENTS; i++) {
        // The client's own slot is left out and its entry stays unset, so base passes over it:
        // slot 3 is coded against slot 1.
        if (i == OWN_SLOT) {
            continue;
        }
        memset(&cmds[i], 0, sizeof(cmds[i]));
        cmds[i].gameTime = time;
        cmds[i].forwardMove = static_cast<int8_t>(i * 3);
        cmds[i].angles[1] = static_cast<int16_t>(sequence * 7 + i);
        msg.WriteByte(i);
        msg.WriteByte(1);
        vxAsyncNetwork::WriteUserCmdDelta(msg, cmds[i], base);
        base = &cmds[i];
    }
    // A number one past the last slot ends the list.
    msg.WriteByte(CLIENT_MAX_CLIENTS);
}

void BM_ClientFrame_ours(benchmark::State& state) {
    StartNetBenchCore();
    // Has to stand before the client below, so that the client is destroyed first, while the
    // doubles are still in place.
    vxSavedGlobals saved;
    game = &predictingGame;
    cmdSystem = &quietCommands;
    session = &quietSession;
    declManager = nullptr;
    userInterfaceManager = nullptr;
    vxAsyncClient::clockSource = FakeNow;
    vxAsyncClient::startMap = [](bool) {};
    cvarSystem->SetCVarInteger("net_serverDedicated", 0);
    cvarSystem->SetCVarInteger("net_clientPrediction", PREDICTION);

    // Static because the benchmark library may call this function several times while it settles
    // the iteration count; a port already bound is kept. StartNetBenchCore has to run first, since
    // it sets the address to bind.
    static vxPort serverPort;
    if (serverPort.boundAddress.port == 0 && !serverPort.InitForPort(-1)) {
        state.SkipWithError("no UDP port on 127.0.0.1");
        return;
    }
    auto client = std::make_unique<vxAsyncClient>();
    auto spawnData = std::make_unique<vxMapSpawnData>();
    client->UseSpawnData(spawnData.get());
    static uint8_t buffer[MAX_MESSAGE_SIZE];
    static uint8_t out[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    vxBitMsg reply;
    reply.Init(out, sizeof(out));

    client->ConnectToServer(serverPort.boundAddress);
    fakeNow += 16;
    client->RunFrame();
    vxNetAdr clientAdr;
    if (!ReceiveConnectionless(serverPort, buffer, msg, "challenge", clientAdr, WAIT_MS)) {
        state.SkipWithError("no challenge");
        return;
    }
    vxChallengeResponseMsg challenge;
    challenge.challenge = 0x1234;
    challenge.serverId = 77;
    challenge.gameBase = cvarSystem->GetCVarString("fs_game_base");
    challenge.game = cvarSystem->GetCVarString("fs_game");
    Connectionless_WriteChallengeResponse(reply, challenge);
    serverPort.SendPacket(clientAdr, reply.GetReadData(), reply.GetSize());
    for (int i = 0; i < 3 && client->GetState() != CS_CONNECTING; i++) {
        fakeNow += 16;
        client->RunFrame();
    }
    fakeNow += 16;
    client->RunFrame();
    if (!ReceiveConnectionless(serverPort, buffer, msg, "connect", clientAdr, WAIT_MS)) {
        state.SkipWithError("no connect");
        return;
    }
    reply.BeginWriting();
    vxConnectResponseMsg response;
    response.clientNum = OWN_SLOT;
    response.gameInitId = 5;
    response.gameFrame = 1000;
    response.gameTime = 16000;
    response.serverInfo.Set("si_map", "two_rooms");
    Connectionless_WriteConnectResponse(reply, response);
    serverPort.SendPacket(clientAdr, reply.GetReadData(), reply.GetSize());
    for (int i = 0; i < 10 && client->GetState() != CS_CONNECTED; i++) {
        fakeNow += 16;
        client->RunFrame();
    }
    vxMsgChannel channel;
    // The id is the serverId from the challenge response.
    channel.Init(clientAdr, 77);
    channel.SetMaxOutgoingRate(0);

    // The game's part fills the snapshot to its size.
    WriteSnapshot(reply, 1, 1000, 16000, 0);
    predictingGame.gameBytes = SNAPSHOT_BYTES - reply.GetSize();
    int sequence = 1;
    vxNetAdr from;
    int size = 0;
    auto sendSnapshot = [&] {
        // With the client at frame 1000 and time 16000, sequence 1 gives frame 1000 - 48 / 16 =
        // 997 and time 16000 - 48 + 1 = 15953. Even sequences leave out the extra millisecond.
        const int time = client->GetGameTime() - PREDICTION + (sequence & 1);
        WriteSnapshot(reply, sequence, client->GetGameFrame() - PREDICTION / 16, time, predictingGame.gameBytes);
        sequence++;
        channel.SendMessage(serverPort, fakeNow, reply);
    };
    auto drain = [&] {
        // Takes the client's packets out of the socket, so that they do not pile up in the receive
        // buffer over many iterations.
        while (serverPort.GetPacket(from, buffer, size, MAX_MESSAGE_SIZE)) {
        }
    };
    for (int i = 0; i < 20; i++) {
        sendSnapshot();
        fakeNow += 16;
        client->RunFrame();
        drain();
    }
    if (client->GetState() != CS_INGAME) {
        state.SkipWithError("the client did not get in");
        return;
    }
    // Cleared so that frames predicted on the way in do not count towards the average per
    // iteration.
    predictingGame.predicted = 0;
    for (auto _ : state) {
        sendSnapshot();
        fakeNow += 16;
        client->RunFrame();
        drain();
    }
    state.counters["predicted"] =
        benchmark::Counter(static_cast<double>(predictingGame.predicted) / static_cast<double>(state.iterations()));
    client->DisconnectFromServer();
    drain();
}
BENCHMARK(BM_ClientFrame_ours)->Unit(benchmark::kMicrosecond);

void BM_ClientFrame_enet(benchmark::State& state) {
    vxEnetPair pair;
    if (const char* error = ConnectEnetPair(pair)) {
        state.SkipWithError(error);
        return;
    }
    ENetHost* server = pair.server;
    ENetHost* client = pair.client;
    ENetEvent event;
    uint8_t snapshot[SNAPSHOT_BYTES] = {};
    uint8_t command[USERCMD_BYTES] = {};
    for (auto _ : state) {
        // ENet takes over a packet that was sent successfully, while a received one belongs to the
        // receiver, hence the destroy calls on that side only.
        enet_peer_send(pair.remote, 0, enet_packet_create(snapshot, sizeof(snapshot), 0));
        enet_host_flush(server);
        bool received = false;
        // Each call waits at most 1 ms and a return of 0 only means nothing came yet, so a lost
        // datagram costs up to 1,000 rounds instead of hanging the run.
        for (int round = 0; !received && round < 1000 && enet_host_service(client, &event, 1) >= 0; round++) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
                received = true;
            }
        }
        enet_peer_send(pair.link, 0, enet_packet_create(command, sizeof(command), 0));
        enet_host_flush(client);
        // A zero timeout does not wait for the command: one still on its way is taken in a later
        // iteration.
        while (enet_host_service(server, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
            }
        }
    }
}
BENCHMARK(BM_ClientFrame_enet)->Unit(benchmark::kMicrosecond);

}  // namespace
