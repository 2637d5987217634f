// libFuzzer target of the client: a client joined to a scripted server over in-memory ports. The
// input is a run of records: a byte naming the sender (bits 0-1: the server's address or one of
// three others; bit 2: wrap the bytes as the unreliable content of a packet of the server's
// channel; bit 3: queue them as a reliable message of that channel first), a 2-byte
// little-endian length and the bytes. Each record reaches the client, which then runs a frame.
// Only the Errors the client names for a server's faults may end a run; nothing may reach
// FatalError, read or write outside a buffer, or leave the client in a state outside its range.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/SessionFuzzSupport.h"
#include "session/SessionLocal.h"
#include "tests/support/GameDouble.h"

namespace {

class vxFuzzClientGame : public vxGameDouble {
public:
    bool ClientAcknowledgeSnapshot(int, int) override { return true; }
};

vxFuzzFiles fuzzFiles;
vxFuzzClientGame fuzzGame;
vxMemoryPort* serverPort;
vxMemoryPort* clientPort;
vxMsgChannel* serverChannel;
vxAsyncClient* client;
vxMapSpawnData* spawnData;
uint32_t& now = sessionFuzzNow;

const int SERVER_PORT = 27666;
const int CLIENT_PORT = 41000;

vxNetAdr Sender(int index) {
    if (index == 0) {
        return vxMemoryPort::LoopbackAddress(SERVER_PORT);
    }
    vxNetAdr adr;
    memset(&adr, 0, sizeof(adr));
    adr.type = NA_IP;
    adr.ip[0] = 10;
    adr.ip[3] = static_cast<uint8_t>(index);
    adr.port = SERVER_PORT;
    return adr;
}

void Frame() {
    now += 16;
    client->RunFrame();
}

void SendToClient(const vxBitMsg& msg) {
    serverPort->SendPacket(vxMemoryPort::LoopbackAddress(CLIENT_PORT), msg.GetReadData(), msg.GetSize());
}

// Challenge, connect and the connect response; false when the client did not get connected.
bool Join() {
    static uint8_t buffer[MAX_MESSAGE_SIZE];
    static uint8_t out[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    client->ConnectToServer(vxMemoryPort::LoopbackAddress(SERVER_PORT));
    Frame();
    if (NextConnectionless(*serverPort, msg, buffer) != "challenge") {
        return false;
    }
    SendChallengeResponse(*serverPort, CLIENT_PORT, 0x1234, 77);
    Frame();
    Frame();
    if (NextConnectionless(*serverPort, msg, buffer) != "connect") {
        return false;
    }
    vxConnectMsg connect;
    if (!Connectionless_ReadConnect(msg, connect)) {
        return false;
    }
    vxBitMsg reply;
    reply.Init(out, sizeof(out));
    vxConnectResponseMsg response;
    response.clientNum = 2;
    response.gameInitId = 5;
    response.gameFrame = 100;
    response.gameTime = 1600;
    response.serverInfo.Set("si_map", "two_rooms");
    Connectionless_WriteConnectResponse(reply, response);
    SendToClient(reply);
    Frame();
    serverChannel->Init(vxMemoryPort::LoopbackAddress(CLIENT_PORT), 77);
    return client->GetState() == CS_CONNECTED;
}

// The Errors a server's faults may raise: each ends the connection.
bool NamedError(const char* text) {
    return strstr(text, "contains too many user commands") || strstr(text, "couldn't apply snapshot") ||
           strstr(text, "client->server reliable messages overflow");
}

void RunInput(const uint8_t* data, size_t size) {
    client->DisconnectFromServer();
    DrainSessionFuzzPorts();
    serverChannel->Shutdown();
    if (!Join()) {
        abort();
    }
    size_t at = 0;
    static uint8_t content[MAX_MESSAGE_SIZE];
    while (at + 3 <= size) {
        const int sender = data[at];
        const size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
        at += 3;
        const size_t take = length < size - at ? length : size - at;
        const size_t bounded = take < static_cast<size_t>(MAX_MESSAGE_SIZE - 64) ? take : MAX_MESSAGE_SIZE - 64;
        if (sender & 4) {
            if (bounded > 0) {
                memcpy(content, data + at, bounded);
            }
            vxBitMsg msg;
            msg.Init(content, MAX_MESSAGE_SIZE);
            msg.SetSize(static_cast<int>(bounded));
            if (sender & 8) {
                serverChannel->SendReliableMessage(msg);
                msg.SetSize(0);
            }
            if (serverChannel->UnsentFragmentsLeft()) {
                serverChannel->SendNextFragment(*serverPort, now);
            } else {
                serverChannel->SendMessage(*serverPort, now, msg);
            }
        } else {
            clientPort->Deliver(Sender(sender & 3), data + at, static_cast<int>(bounded));
        }
        at += take;
        Frame();
        if (client->GetState() < CS_DISCONNECTED || client->GetState() > CS_INGAME) {
            abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartSessionFuzz(&fuzzFiles, &fuzzGame);
    serverPort = SessionFuzzPort(SERVER_PORT);
    clientPort = SessionFuzzPort(CLIENT_PORT, 256);
    serverChannel = new vxMsgChannel;
    spawnData = new vxMapSpawnData;
    vxAsyncNetwork::Init();
    client = StartSessionFuzzClient(clientPort, spawnData);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testCommon.Reset();
    sessionFuzzSeed = 1;
    try {
        RunInput(data, size);
    } catch (const vxTestError& error) {
        // A server's faults end the connection only through the Errors named for them.
        if (error.fatal || !NamedError(error.what())) {
            fprintf(stderr, "%s\n", error.what());
            abort();
        }
    }
    return 0;
}
