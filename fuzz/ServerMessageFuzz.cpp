// libFuzzer target of the server: a spawned dedicated server over a game double and an
// in-memory port, with a scripted client in a slot. The input is a run of records: a byte
// naming the sender (bits 0-1: one of four addresses, the first the client's; bit 2: wrap the
// bytes as the content of a packet of the client's channel; bit 3: as a reliable message of it;
// bit 4: after the client's own header, its acknowledged sequence and the server's game-init
// identifier, or for a reliable message with that identifier after its first byte; bit 5: the
// identifier one off, stale), a 2-byte little-endian length and the bytes. Each record reaches
// the server, which then runs a frame, and the client's channel takes the server's packets.
// Nothing may reach Error or FatalError, read or write outside a buffer, spawn a slot's player
// while it lives, or leave a slot in a state outside its range.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/decls/DeclManager.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "session/AsyncNetwork.h"
#include "session/AsyncServer.h"
#include "session/Connectionless.h"
#include "session/Session.h"
#include "session/SessionLocal.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/GameDouble.h"
#include "tests/support/MemoryPort.h"
#include "tests/support/SessionDouble.h"

namespace {

vxFuzzFiles files;

// One player per slot, as the game holds them: a second spawn of a live one is the game's error.
class vxFuzzGame : public vxGameDouble {
public:
    bool live[MAX_ASYNC_CLIENTS] = {};
    void WriteClientSnapshot(int, int, vxBitMsg& msg, unsigned char* inView, int) override {
        msg.WriteLong(0x12345678);
        memset(inView, 0xff, 4);
    }
    void BeginClient(int clientNum) override {
        if (live[clientNum]) {
            fprintf(stderr, "slot %d spawned while its player lives\n", clientNum);
            abort();
        }
        live[clientNum] = true;
    }
    void DropClient(int clientNum) override { live[clientNum] = false; }
    void ServerClientConnect(int clientNum, const char*) override { live[clientNum] = false; }
};

class vxFuzzFileSystem : public vxFuzzFiles {
public:
    findFile_t FindFile(const char*, bool) override { return FIND_FOUND; }
};

vxFuzzGame fuzzGame;
vxCmdSystemDouble fuzzCommands;
vxFuzzFileSystem fuzzFiles;
vxSessionDouble fuzzSession;
std::vector<vxMemoryPort*> ports;
vxMemoryPort* serverPort;
vxMemoryPort* clientPorts[4];
vxMsgChannel* clientChannel;
int now = 1000;

unsigned int Now() { return static_cast<unsigned int>(now); }
void Wait(int milliseconds) { now += milliseconds; }
uint32_t seed = 1;
unsigned int Seeded() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

vxAsyncServer& Server() { return vxAsyncNetwork::server; }

// The client's channel takes what the server sent it, so its acknowledgements are real ones.
void TakeServerPackets() {
    static uint8_t buffer[MAX_MESSAGE_SIZE];
    static uint8_t reliable[MAX_MESSAGE_SIZE];
    vxNetAdr from;
    int size = 0;
    while (clientPorts[0]->GetPacket(from, buffer, size, sizeof(buffer))) {
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.SetSize(size);
        msg.BeginReading();
        int sequence = 0;
        if (msg.ReadShort() == CONNECTIONLESS_MESSAGE_ID || !clientChannel->Process(from, now, msg, sequence)) {
            continue;
        }
        vxBitMsg taken;
        taken.Init(reliable, sizeof(reliable));
        while (clientChannel->GetReliableMessage(taken)) {
        }
    }
}

void ServerFrame() {
    now += 16;
    Server().RunFrame();
}

void Frame() {
    ServerFrame();
    TakeServerPackets();
}

// The scripted client's challenge and connect; false when it got no slot.
bool ConnectClient() {
    uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    Connectionless_WriteChallenge(msg, 77);
    vxNetAdr server = vxMemoryPort::LoopbackAddress(27666);
    clientPorts[0]->SendPacket(server, msg.GetReadData(), msg.GetSize());
    ServerFrame();
    vxNetAdr from;
    int size = 0;
    char name[MAX_CONNECTIONLESS_NAME];
    if (!clientPorts[0]->GetPacket(from, buffer, size, sizeof(buffer))) {
        return false;
    }
    msg.SetSize(size);
    vxChallengeResponseMsg response;
    if (!Connectionless_ReadName(msg, name) || !Connectionless_ReadChallengeResponse(msg, response)) {
        return false;
    }
    vxConnectMsg connect;
    connect.challenge = response.challenge;
    connect.clientId = 77;
    connect.maxRate = 16000;
    Connectionless_WriteConnect(msg, connect);
    clientPorts[0]->SendPacket(server, msg.GetReadData(), msg.GetSize());
    ServerFrame();
    while (clientPorts[0]->GetPacket(from, buffer, size, sizeof(buffer))) {
    }
    clientChannel->Init(server, 77);
    return true;
}

void RunInput(const uint8_t* data, size_t size) {
    Server().StopServer();
    memset(fuzzGame.live, 0, sizeof(fuzzGame.live));
    for (vxMemoryPort* port : ports) {
        vxNetAdr from;
        int length = 0;
        uint8_t drain[MAX_MESSAGE_SIZE];
        while (port->GetPacket(from, drain, length, sizeof(drain))) {
        }
    }
    Server().Spawn();
    if (!Server().IsActive() || !ConnectClient()) {
        abort();
    }
    const vxNetAdr server = vxMemoryPort::LoopbackAddress(27666);
    size_t at = 0;
    while (at + 3 <= size) {
        const int sender = data[at];
        const size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
        at += 3;
        const size_t take = length < size - at ? length : size - at;
        const size_t bounded = take < static_cast<size_t>(MAX_MESSAGE_SIZE) ? take : MAX_MESSAGE_SIZE;
        vxMemoryPort* port = clientPorts[sender & 3];
        if (sender & 4) {
            // Room for the channel's own fields around the content.
            const size_t contentSize =
                bounded < static_cast<size_t>(MAX_MESSAGE_SIZE - 64) ? bounded : MAX_MESSAGE_SIZE - 64;
            const int gameInitId = Server().GetGameInitId() + ((sender & 32) ? 1 : 0);
            std::vector<uint8_t> buffer(MAX_MESSAGE_SIZE);
            vxBitMsg msg;
            msg.Init(buffer.data(), MAX_MESSAGE_SIZE);
            const bool reliable = (sender & 8) != 0;
            const bool header = (sender & 16) != 0;
            if (header && !reliable) {
                msg.WriteLong(clientChannel->GetIncomingSequence());
                msg.WriteLong(gameInitId);
            }
            if (header && reliable && contentSize > 0) {
                msg.WriteByte(data[at]);
                msg.WriteLong(gameInitId);
                msg.WriteData(data + at + 1, static_cast<int>(contentSize - 1));
            } else if (contentSize > 0) {
                msg.WriteData(data + at, static_cast<int>(contentSize));
            }
            if (reliable) {
                clientChannel->SendReliableMessage(msg);
                msg.SetSize(0);
                if (header) {
                    // The reliable message rides on an empty message of the right game.
                    msg.WriteLong(clientChannel->GetIncomingSequence());
                    msg.WriteLong(Server().GetGameInitId());
                    msg.WriteLong(0);
                    msg.WriteByte(CLIENT_UNRELIABLE_MESSAGE_EMPTY);
                }
            }
            if (clientChannel->UnsentFragmentsLeft()) {
                clientChannel->SendNextFragment(*clientPorts[0], now);
            } else {
                clientChannel->SendMessage(*clientPorts[0], now, msg);
            }
        } else {
            port->SendPacket(server, data + at, static_cast<int>(bounded));
        }
        at += take;
        Frame();
    }
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        const int state = Server().GetClient(i).clientState;
        if (state < SCS_FREE || state > SCS_INGAME) {
            abort();
        }
    }
    Server().StopServer();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&fuzzFiles);
    game = &fuzzGame;
    cmdSystem = &fuzzCommands;
    session = &fuzzSession;
    declManager = nullptr;
    vxAsyncServer::clockSource = Now;
    vxAsyncServer::randomSource = Seeded;
    vxAsyncServer::sleepSource = Wait;
    vxAsyncServer::startMap = [] {};
    serverPort = new vxMemoryPort(27666);
    ports.push_back(serverPort);
    for (int i = 0; i < 4; i++) {
        clientPorts[i] = new vxMemoryPort(40000 + i);
        clientPorts[i]->network = &ports;
        ports.push_back(clientPorts[i]);
    }
    serverPort->network = &ports;
    serverPort->onWait = Wait;
    clientChannel = new vxMsgChannel;
    vxAsyncNetwork::Init();
    Server().UsePort(serverPort);
    cvarSystem->SetCVarInteger("net_serverDedicated", 1);
    cvarSystem->SetCVarBool("net_LANServer", true);
    cvarSystem->SetCVarString("net_serverRemoteConsolePassword", "fuzz");
    sessionLocal.mapSpawnData.serverInfo.Set("si_map", "two_rooms");
    sessionLocal.mapSpawnData.serverInfo.Set("si_pure", "0");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testCommon.Reset();
    seed = 1;
    try {
        RunInput(data, size);
    } catch (const vxTestError& error) {
        // A peer's bytes must never reach the engine's error paths.
        fprintf(stderr, "%s\n", error.what());
        abort();
    }
    return 0;
}
