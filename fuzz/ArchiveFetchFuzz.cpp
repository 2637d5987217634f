// libFuzzer target of the client's archive fetch: a client connecting to a scripted pure server
// is offered "base/fetched.pk4" and fetches it with the real file system in a temporary folder;
// the transfer's body is the input. Its first byte: bit 0, offer the body's own checksum (else
// bytes 3-6 are the checksum offered); bytes 1-2, little-endian, the size offered (0: the body's).
// The body is written into the ".part" file up to the size offered, as the download thread
// writes it, then checksummed, moved into place and added. Nothing may reach Error or
// FatalError, read or write outside a buffer, leave a ".part" behind, or leave an archive in
// place whose checksum is not the one asked for.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/Threads.h"
#include "fuzz/SessionFuzzSupport.h"
#include "session/AsyncServer.h"
#include "session/SessionLocal.h"
#include "tests/support/FetchFileSystemDouble.h"
#include "tests/support/GameDouble.h"

namespace {

// The transfer writes the body as the download thread would: no more than offered.
class vxFetchFuzzFiles : public vxFetchFileSystemDouble {
public:
    const uint8_t* body = nullptr;
    size_t bodySize = 0;
    void BackgroundDownload(vxBackgroundDownload* bgl) override {
        const size_t cap = bgl->dltotal > 0 ? static_cast<size_t>(bgl->dltotal) : 0;
        const size_t taken = bodySize < cap ? bodySize : cap;
        if (taken > 0) {
            bgl->f->Write(body, static_cast<int>(taken));
        }
        bgl->dlnow = static_cast<int>(taken);
        bgl->status = bodySize > cap ? DL_FAILED : DL_DONE;
        bgl->completed = true;
    }
};

vxFetchFuzzFiles fuzzFiles;
vxGameDouble fuzzGame;
vxMemoryPort* clientPort;
vxMemoryPort* scriptPort;
vxAsyncClient* client;
vxMapSpawnData* clientData;
std::string root;
uint32_t& now = sessionFuzzNow;

const int CLIENT_PORT = 41000;
const int SCRIPT_PORT = 27700;

void ClientFrame() {
    now += 16;
    client->RunFrame();
}

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The checksum the file system gives the bytes as an archive, 0 when they are none.
int OwnChecksum(const uint8_t* data, size_t size) {
    const std::string scratch = root + "/scratch.pk4";
    FILE* f = fopen(scratch.c_str(), "wb");
    if (!f) {
        abort();
    }
    if (size > 0) {
        fwrite(data, 1, size, f);
    }
    fclose(f);
    const int checksum = fileSystemLocal.PakChecksum(scratch.c_str());
    unlink(scratch.c_str());
    return checksum;
}

// Challenged and answered, the pure list read and the archive asked for: the request's number.
int Requested(int checksum) {
    static uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    client->DisconnectFromServer();
    DrainSessionFuzzPorts();
    client->ConnectToServer(vxMemoryPort::LoopbackAddress(SCRIPT_PORT));
    ClientFrame();
    if (NextConnectionless(*scriptPort, msg, buffer) != "challenge") {
        fprintf(stderr, "the client sent no challenge\n");
        abort();
    }
    SendChallengeResponse(*scriptPort, CLIENT_PORT, 5, 9);
    ClientFrame();
    fuzzFiles.missing = {checksum};
    const int list[] = {checksum};
    msg.Init(buffer, sizeof(buffer));
    Connectionless_WritePureServer(msg, list, 1);
    scriptPort->SendPacket(vxMemoryPort::LoopbackAddress(CLIENT_PORT), msg.GetReadData(), msg.GetSize());
    ClientFrame();
    std::string name;
    do {
        name = NextConnectionless(*scriptPort, msg, buffer);
    } while (!name.empty() && name != "downloadRequest");
    if (name != "downloadRequest") {
        fprintf(stderr, "the client asked for no download\n%s", testCommon.printed.c_str());
        abort();
    }
    return client->GetDownloadRequestId();
}

void Offer(int requestNum, int size) {
    static uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    Connectionless_Begin(msg, "downloadInfo");
    msg.WriteLong(requestNum);
    msg.WriteByte(SERVER_DL_LIST);
    msg.WriteByte(SERVER_PAK_NO);
    msg.WriteString("");
    msg.WriteByte(SERVER_PAK_YES);
    msg.WriteString("base/fetched.pk4");
    msg.WriteString("http://127.0.0.1:1/fetched.pk4");
    msg.WriteLong(size);
    msg.WriteByte(SERVER_PAK_END);
    scriptPort->SendPacket(vxMemoryPort::LoopbackAddress(CLIENT_PORT), msg.GetReadData(), msg.GetSize());
    ClientFrame();
    ClientFrame();
}

void RunInput(const uint8_t* data, size_t size) {
    if (size < 7) {
        return;
    }
    fuzzFiles.body = data + 7;
    fuzzFiles.bodySize = size - 7;
    const int own = OwnChecksum(fuzzFiles.body, fuzzFiles.bodySize);
    int offered = 0;
    memcpy(&offered, data + 3, 4);
    if (data[0] & 1) {
        offered = own;
    }
    // No pure list holds 0: the client would not ask for it.
    if (offered == 0) {
        return;
    }
    const int offeredSize = data[1] | (data[2] << 8);
    Offer(Requested(offered), offeredSize ? offeredSize : static_cast<int>(fuzzFiles.bodySize));

    const std::string target = root + "/save/base/fetched.pk4";
    if (Exists(target + ".part")) {
        fprintf(stderr, "the transfer's .part was left behind\n");
        abort();
    }
    if (Exists(target)) {
        if (fileSystemLocal.PakChecksum(target.c_str()) != offered) {
            fprintf(stderr, "an archive was kept that is not the one asked for\n");
            abort();
        }
        unlink(target.c_str());
        // The added archive leaves the search list with the next input.
        fileSystemLocal.Restart();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartSessionFuzz(&fuzzFiles, &fuzzGame);
    // The file system's download thread waits on the platform's conditions.
    Sys_InitThreads();
    char folder[] = "/tmp/vx_fetch_fuzzXXXXXX";
    if (!mkdtemp(folder)) {
        abort();
    }
    root = folder;
    atexit([] { std::system(("rm -rf '" + root + "'").c_str()); });
    for (const char* made : {"/basepath", "/basepath/base", "/save", "/save/base"}) {
        mkdir((root + made).c_str(), 0777);
    }
    FILE* f = fopen((root + "/basepath/base/default.cfg").c_str(), "wb");
    if (!f) {
        abort();
    }
    fputs("// defaults\n", f);
    fclose(f);
    cvarSystem->SetCVarString("fs_basepath", (root + "/basepath").c_str());
    cvarSystem->SetCVarString("fs_savepath", (root + "/save").c_str());
    cvarSystem->SetCVarString("fs_configpath", (root + "/save").c_str());
    cvarSystem->SetCVarString("fs_game", "base");
    fileSystemLocal.Init();
    clientPort = SessionFuzzPort(CLIENT_PORT, 256);
    scriptPort = SessionFuzzPort(SCRIPT_PORT);
    vxAsyncNetwork::Init();
    cvarSystem->SetCVarInteger("net_clientDownload", 2);
    clientData = new vxMapSpawnData;
    client = StartSessionFuzzClient(clientPort, clientData);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testCommon.Reset();
    sessionFuzzSeed = 1;
    try {
        RunInput(data, size);
    } catch (const vxTestError& error) {
        fprintf(stderr, "%s\n", error.what());
        abort();
    }
    return 0;
}
