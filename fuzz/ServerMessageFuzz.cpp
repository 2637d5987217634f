// libFuzzer target of the server: a spawned dedicated server over a game double and an
// in-memory port, with a scripted client in a slot. The input is a run of records: a byte
// naming the sender (bits 0-1: one of four addresses, the first the client's; bit 2: wrap the
// bytes as the content of a packet of the client's channel), a 2-byte little-endian length and
// the bytes. Each record reaches the server, which then runs a frame. Nothing may reach Error or
// FatalError, read or write outside a buffer, or leave a slot in a state outside its range.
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

class vxFuzzGame : public vxGameDouble {
public:
    void WriteClientSnapshot(int, int, vxBitMsg& msg, unsigned char* inView, int) override {
        msg.WriteLong(0x12345678);
        memset(inView, 0xff, 4);
    }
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

void Frame() {
    now += 16;
    Server().RunFrame();
}

// The scripted client's challenge and connect; false when it got no slot.
bool ConnectClient() {
    uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    Connectionless_WriteChallenge(msg, 77);
    vxNetAdr server = vxMemoryPort::LoopbackAddress(27666);
    clientPorts[0]->SendPacket(server, msg.GetReadData(), msg.GetSize());
    Frame();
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
    Frame();
    while (clientPorts[0]->GetPacket(from, buffer, size, sizeof(buffer))) {
    }
    clientChannel->Init(server, 77);
    return true;
}

void RunInput(const uint8_t* data, size_t size) {
    Server().StopServer();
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
            std::vector<uint8_t> buffer(MAX_MESSAGE_SIZE);
            if (contentSize > 0) {
                memcpy(buffer.data(), data + at, contentSize);
            }
            vxBitMsg msg;
            msg.Init(buffer.data(), MAX_MESSAGE_SIZE);
            msg.SetSize(static_cast<int>(contentSize));
            if (sender & 8) {
                clientChannel->SendReliableMessage(msg);
                msg.SetSize(0);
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
