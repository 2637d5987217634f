// libFuzzer target of the pure checks and download offers, both sides, over in-memory ports. A
// pure server (two archives in its list) holds a scripted client's challenge in the pure wait;
// a client is connecting to a scripted server. The input's first byte picks the reader and the
// file system's verdict for the client, the rest is the message body after its fixed fields:
// "pureClient" or "downloadRequest" to the server (after the right challenge and identifier),
// "pureServer" or "downloadInfo" to the client (the latter answering the request a "pureServer"
// made, and fetched in the next frame). Nothing may reach Error or FatalError, read or write
// outside a buffer, or open a file for writing anywhere but as a new pack beside its place in
// the save folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "fuzz/SessionFuzzSupport.h"
#include "session/AsyncServer.h"
#include "session/SessionLocal.h"
#include "tests/support/GameDouble.h"

namespace {

const char* const SAVE_FOLDER = "/fuzz/save/";

class vxPureFuzzFiles : public vxFuzzFiles {
public:
    fsPureReply_t verdict = PURE_REPLY_OK;
    findFile_t FindFile(const char*, bool) override { return FIND_FOUND; }
    void GetPureServerChecksums(int checksums[MAX_PURE_PAKS]) override {
        checksums[0] = 0x11;
        checksums[1] = 0x22;
        checksums[2] = 0;
    }
    fsPureReply_t SetPureServerChecksums(const int[MAX_PURE_PAKS], int missing[MAX_PURE_PAKS]) override {
        memset(missing, 0, sizeof(int) * MAX_PURE_PAKS);
        missing[0] = 0x33;
        return verdict;
    }
    int ValidateDownloadPak(int checksum, char path[MAX_OSPATH]) override {
        if (checksum & 1) {
            return 0;
        }
        snprintf(path, MAX_OSPATH, "base/pak%08x.pk4", checksum);
        return checksum & 0xffff;
    }
    vxFile* OpenFileWrite(const char* path, const char*) override {
        fprintf(stderr, "a file was written: %s\n", path);
        abort();
    }
    // The fetch: every transfer succeeds and sums to the checksum asked for.
    vxFile* OpenExplicitFileWrite(const char* path) override {
        RequireInSaveFolder(path, ".pk4.part");
        return new vxFile_Memory(path);
    }
    void BackgroundDownload(vxBackgroundDownload* bgl) override {
        bgl->status = DL_DONE;
        bgl->completed = true;
    }
    int PakChecksum(const char* path) override {
        RequireInSaveFolder(path, ".pk4.part");
        return 0x33;
    }
    bool RenameFile(const char* from, const char* to) override {
        RequireInSaveFolder(from, ".pk4.part");
        RequireInSaveFolder(to, ".pk4");
        return true;
    }
    int AddZipFile(const char*) override { return 0x33; }

private:
    // A pack directly in a game folder of the save folder (the extension in any case).
    static void RequireInSaveFolder(const char* path, const char* ending) {
        const std::string text = path;
        const std::string folder = SAVE_FOLDER;
        const size_t slash = text.find('/', folder.size());
        const bool inside = text.compare(0, folder.size(), folder) == 0 && slash != std::string::npos &&
                            text.find('/', slash + 1) == std::string::npos && text.find("..") == std::string::npos &&
                            text.size() > strlen(ending) &&
                            strcasecmp(text.c_str() + text.size() - strlen(ending), ending) == 0;
        if (!inside) {
            fprintf(stderr, "a file outside the save folder: %s\n", path);
            abort();
        }
    }
};

class vxOfferingGame : public vxGameDouble {
public:
    bool HandleDownloadRequest(const char*, const char*, const char* paks, char reply[MAX_GAME_COMMAND_TEXT]) override {
        snprintf(reply, MAX_GAME_COMMAND_TEXT, "2;%s", paks);
        return true;
    }
};

vxPureFuzzFiles fuzzFiles;
vxOfferingGame fuzzGame;
vxMemoryPort* serverPort;
vxMemoryPort* rawPort;
vxMemoryPort* clientPort;
vxMemoryPort* scriptPort;
vxAsyncClient* client;
vxMapSpawnData* clientData;
int challenge = 0;
uint32_t& now = sessionFuzzNow;

const int SERVER_PORT = 27666;
const int RAW_PORT = 40000;
const int CLIENT_PORT = 41000;
const int SCRIPT_PORT = 27700;
const int RAW_ID = 77;

vxAsyncServer& Server() { return vxAsyncNetwork::server; }

void ServerFrame() {
    now += 16;
    Server().RunFrame();
}

// The raw client's challenge and first connect: the server now waits for its list.
bool PureWaiting() {
    static uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    Connectionless_WriteChallenge(msg, RAW_ID);
    rawPort->SendPacket(vxMemoryPort::LoopbackAddress(SERVER_PORT), msg.GetReadData(), msg.GetSize());
    ServerFrame();
    vxChallengeResponseMsg response;
    if (NextConnectionless(*rawPort, msg, buffer) != "challengeResponse" ||
        !Connectionless_ReadChallengeResponse(msg, response)) {
        return false;
    }
    challenge = response.challenge;
    vxConnectMsg connect;
    connect.challenge = challenge;
    connect.clientId = RAW_ID;
    connect.maxRate = 16000;
    msg.BeginWriting();
    Connectionless_WriteConnect(msg, connect);
    rawPort->SendPacket(vxMemoryPort::LoopbackAddress(SERVER_PORT), msg.GetReadData(), msg.GetSize());
    ServerFrame();
    return NextConnectionless(*rawPort, msg, buffer) == "pureServer";
}

// The client challenged and answered: it is connecting to the scripted server.
bool ClientConnecting() {
    static uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    client->DisconnectFromServer();
    client->ConnectToServer(vxMemoryPort::LoopbackAddress(SCRIPT_PORT));
    now += 16;
    client->RunFrame();
    if (NextConnectionless(*scriptPort, msg, buffer) != "challenge") {
        return false;
    }
    SendChallengeResponse(*scriptPort, CLIENT_PORT, 5, 9);
    now += 16;
    client->RunFrame();
    return client->GetState() == CS_CONNECTING;
}

void RunInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return;
    }
    const int choice = data[0] & 3;
    fuzzFiles.verdict = static_cast<fsPureReply_t>((data[0] >> 2) % 3);
    const size_t bodySize = size - 1 < static_cast<size_t>(MAX_MESSAGE_SIZE - 64) ? size - 1 : MAX_MESSAGE_SIZE - 64;
    static uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    DrainSessionFuzzPorts();
    if (choice < 2) {
        Server().StopServer();
        Server().Spawn();
        if (!Server().IsActive() || !PureWaiting()) {
            abort();
        }
        Connectionless_Begin(msg, choice == 0 ? "pureClient" : "downloadRequest");
        msg.WriteLong(challenge);
        msg.WriteShort(RAW_ID);
        if (choice == 1) {
            msg.WriteLong(3);
        }
        msg.WriteData(data + 1, static_cast<int>(bodySize));
        rawPort->SendPacket(vxMemoryPort::LoopbackAddress(SERVER_PORT), msg.GetReadData(), msg.GetSize());
        ServerFrame();
        return;
    }
    // Downloads asked for (and refused by the box) or always taken.
    cvarSystem->SetCVarInteger("net_clientDownload", choice == 3 && !(data[0] & 16) ? 2 : 1);
    if (!ClientConnecting()) {
        abort();
    }
    if (choice == 3) {
        // The request an offer answers.
        fuzzFiles.verdict = PURE_REPLY_MISSING;
        const int list[] = {0x11, 0x33};
        Connectionless_WritePureServer(msg, list, 2);
        scriptPort->SendPacket(vxMemoryPort::LoopbackAddress(CLIENT_PORT), msg.GetReadData(), msg.GetSize());
        now += 16;
        client->RunFrame();
        msg.BeginWriting();
    }
    Connectionless_Begin(msg, choice == 2 ? "pureServer" : "downloadInfo");
    if (choice == 3) {
        msg.WriteLong(client->GetDownloadRequestId());
    }
    msg.WriteData(data + 1, static_cast<int>(bodySize));
    scriptPort->SendPacket(vxMemoryPort::LoopbackAddress(CLIENT_PORT), msg.GetReadData(), msg.GetSize());
    now += 16;
    client->RunFrame();
    // The fetch of what the offer left.
    now += 16;
    client->RunFrame();
    if (client->GetState() < CS_DISCONNECTED || client->GetState() > CS_INGAME) {
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartSessionFuzz(&fuzzFiles, &fuzzGame);
    vxAsyncServer::clockSource = SessionFuzzNow;
    vxAsyncServer::randomSource = SessionFuzzRandom;
    vxAsyncServer::sleepSource = SessionFuzzWait;
    vxAsyncServer::startMap = [] {};
    serverPort = SessionFuzzPort(SERVER_PORT);
    rawPort = SessionFuzzPort(RAW_PORT);
    clientPort = SessionFuzzPort(CLIENT_PORT, 256);
    scriptPort = SessionFuzzPort(SCRIPT_PORT);
    vxAsyncNetwork::Init();
    Server().UsePort(serverPort);
    cvarSystem->SetCVarInteger("net_serverDedicated", 1);
    cvarSystem->SetCVarBool("net_LANServer", true);
    sessionLocal.mapSpawnData.serverInfo.Set("si_map", "two_rooms");
    sessionLocal.mapSpawnData.serverInfo.Set("si_pure", "1");
    cvarSystem->SetCVarString("fs_savepath", "/fuzz/save");
    clientData = new vxMapSpawnData;
    client = StartSessionFuzzClient(clientPort, clientData);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testCommon.Reset();
    sessionFuzzSeed = 1;
    try {
        // The client refuses to connect as a dedicated server: only the server's turns are.
        cvarSystem->SetCVarInteger("net_serverDedicated", data && size && (data[0] & 3) < 2 ? 1 : 0);
        RunInput(data, size);
    } catch (const vxTestError& error) {
        fprintf(stderr, "%s\n", error.what());
        abort();
    }
    return 0;
}
