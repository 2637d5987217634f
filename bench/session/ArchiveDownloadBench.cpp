// One 16 MB archive a pure server offers, fetched by the client from a local "python3 -m
// http.server" through its frame's download handling and the file system's background thread,
// checked and moved into place; beside libcurl's easy interface fetching the same URL into a
// file. The handshake that leads to the offer is not timed.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/framework/BenchBaseFolder.h"
#include "bench/session/NetBenchSupport.h"
#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "game/Game.h"
#include "session/AsyncClient.h"
#include "session/AsyncNetwork.h"
#include "session/Connectionless.h"
#include "session/Session.h"
#include "session/SessionLocal.h"
#include "tests/framework/files/LocalServer.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/FetchFileSystemDouble.h"
#include "tests/support/MemoryPort.h"
#include "tests/support/SessionDouble.h"
#include "tests/support/TestCommon.h"
#include "ui/UserInterface.h"

namespace {

const int ARCHIVE_BYTES = 16 * 1024 * 1024;
const int SERVER_PORT = 27700;
const int CLIENT_PORT = 41000;

// The archive, stored uncompressed so that its bytes are what travels.
void WriteArchive(const std::string& path) {
    std::vector<char> data(ARCHIVE_BYTES);
    // A fixed seed gives the same bytes, and so the same payload, in every run. The top byte of
    // each state is used because the low bits of such a generator repeat after short periods.
    uint32_t seed = 1;
    for (char& c : data) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    zip_fileinfo info = {};
    // Method 0 stores the bytes as they are. The calls have to run in this order, as zipClose
    // writes the directory that makes the file a readable archive; any failure aborts, since
    // neither benchmark can run without it.
    if (!zf || zipOpenNewFileInZip64(zf, "maps/big.bin", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1) != ZIP_OK ||
        zipWriteInFileInZip(zf, data.data(), ARCHIVE_BYTES) != ZIP_OK || zipCloseFileInZip(zf) != ZIP_OK ||
        zipClose(zf, nullptr) != ZIP_OK) {
        abort();
    }
}

// Owns the folder, the archive in it and the server process for as long as the benchmarks run. The
// constructor writes the archive before starting the server, and aborts if any step fails.
struct vxArchiveServer {
    vxArchiveServer() {
        root = MakeBaseFolder("vx_bench_fetch");
        mkdir((root + "/www").c_str(), 0777);
        WriteArchive(root + "/www/big.pk4");
        struct stat st;
        if (stat((root + "/www/big.pk4").c_str(), &st) != 0) {
            abort();
        }
        // The size on disk, a little over ARCHIVE_BYTES because of the zip headers. The offer and
        // both throughput figures use it.
        size = static_cast<int>(st.st_size);
        // Port 0 lets the system choose a free port, and the server prints the choice after the
        // word port. Without -u that line could sit in Python's output buffer while the start
        // waits for it.
        if (!server.Start({"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1"}, root + "/www",
                          " port ")) {
            abort();
        }
        url = "http://127.0.0.1:" + std::to_string(server.port) + "/big.pk4";
    }
    ~vxArchiveServer() {
        // The process is stopped before the folder it serves is removed.
        server.Stop();
        RemoveBaseFolder(root);
    }
    std::string root;
    std::string url;
    int size = 0;
    LocalServer server;
};

vxArchiveServer& Server() {
    // Created on the first call and shared by both benchmarks, so the archive is written and the
    // server started once.
    static vxArchiveServer server;
    return server;
}

// The real file system's fetch, except that the checked archive is not added: every round
// fetches it anew.
class vxFetchBenchFiles : public vxFetchFileSystemDouble {
public:
    int AddZipFile(const char* path) override {
        // The checksum is taken from the file now under fs_savepath, so it describes the bytes
        // that arrived and not the ones expected.
        vxStr target = fs_savepath.GetString();
        target.AppendPath(path);
        return fileSystemLocal.PakChecksum(target.c_str());
    }
};

vxFetchBenchFiles benchFiles;
vxCmdSystemDouble benchCommands;
vxSessionDouble benchSession;
// The client's clock during the benchmark. It moves only when Frame adds 16 ms or a port waits,
// and a wait adds its length without sleeping, so the handshake costs no real waiting time.
int fakeNow = 1000;
unsigned int FakeNow() { return static_cast<unsigned int>(fakeNow); }
void FakeWait(int milliseconds) { fakeNow += milliseconds; }

// The next connectionless message of the name on the port; false when none came.
bool Receive(vxMemoryPort& port, const char* wanted, vxBitMsg& msg, uint8_t* buffer) {
    // Packets are taken off the port until the wanted one turns up, and those before it are
    // dropped. On success msg stands just past the name and still reads from buffer, which must
    // hold MAX_MESSAGE_SIZE bytes and outlive it.
    vxNetAdr from;
    int size = 0;
    while (port.GetPacket(from, buffer, size, MAX_MESSAGE_SIZE)) {
        msg.Init(buffer, MAX_MESSAGE_SIZE);
        msg.SetSize(size);
        char name[MAX_CONNECTIONLESS_NAME];
        if (Connectionless_ReadName(msg, name) && vxStr::Compare(name, wanted) == 0) {
            return true;
        }
    }
    return false;
}

void Frame(vxAsyncClient& client) {
    fakeNow += 16;
    client.RunFrame();
}

// Challenge, pure list, request and offer: the client holds a list of one archive to fetch.
bool Offered(vxAsyncClient& client, vxMemoryPort& server, const vxArchiveServer& archive) {
    // Plays the server's side by hand. Each reply is sent before the Frame that lets the client
    // read it, so the order of sends and frames matters; a missing client message ends the
    // exchange with false.
    static uint8_t buffer[MAX_MESSAGE_SIZE];
    static uint8_t out[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    vxBitMsg reply;
    reply.Init(out, sizeof(out));
    const vxNetAdr clientAdr = vxMemoryPort::LoopbackAddress(CLIENT_PORT);
    client.ConnectToServer(server.boundAddress);
    Frame(client);
    if (!Receive(server, "challenge", msg, buffer)) {
        return false;
    }
    vxChallengeResponseMsg challenge;
    challenge.challenge = 0x1234;
    challenge.serverId = 77;
    // The folders come from the cvars of this same process, so the server names the game the
    // client is running.
    challenge.gameBase = cvarSystem->GetCVarString("fs_game_base");
    challenge.game = cvarSystem->GetCVarString("fs_game");
    Connectionless_WriteChallengeResponse(reply, challenge);
    server.SendPacket(clientAdr, reply.GetReadData(), reply.GetSize());
    Frame(client);
    // The one checksum is that of the served archive, so benchFiles.missing must be filled before
    // this runs. Listing it is what leads the client to send its download request.
    const int list[] = {benchFiles.missing[0]};
    Connectionless_WritePureServer(reply, list, 1);
    server.SendPacket(clientAdr, reply.GetReadData(), reply.GetSize());
    Frame(client);
    if (!Receive(server, "downloadRequest", msg, buffer)) {
        return false;
    }
    Connectionless_Begin(reply, "downloadInfo");
    // The id is read back from the client so that the answer belongs to its current request. Two
    // entries follow, one refused and one offered with path, URL and size, and the list is
    // expected to hold just the offered one.
    reply.WriteLong(client.GetDownloadRequestId());
    reply.WriteByte(SERVER_DL_LIST);
    reply.WriteByte(SERVER_PAK_NO);
    reply.WriteString("");
    reply.WriteByte(SERVER_PAK_YES);
    reply.WriteString("base/big.pk4");
    reply.WriteString(archive.url.c_str());
    reply.WriteLong(archive.size);
    reply.WriteByte(SERVER_PAK_END);
    server.SendPacket(clientAdr, reply.GetReadData(), reply.GetSize());
    Frame(client);
    return client.GetDownloadList().Num() == 1;
}

// Takes its copies when it is declared, so it has to stand before the first change to these
// globals. The destructor puts them back on each way out of the benchmark.
struct vxSavedGlobals {
    vxFileSystem* savedFiles = fileSystem;
    vxCmdSystem* savedCommands = cmdSystem;
    vxSession* savedSession = session;
    vxUserInterfaceManager* savedGuis = userInterfaceManager;
    ~vxSavedGlobals() {
        fileSystem = savedFiles;
        cmdSystem = savedCommands;
        session = savedSession;
        userInterfaceManager = savedGuis;
        vxAsyncClient::clockSource = Sys_Milliseconds;
    }
};

// The engine core as the other session benchmarks start it, and the file system on the folder.
bool StartFiles(const std::string& root) {
    StartNetBenchCore();
    static std::once_flag threads;
    // The benchmark function can be entered several times in one process, while the threads are to
    // be started once.
    std::call_once(threads, [] { Sys_InitThreads(); });
    fileSystem = &fileSystemLocal;
    vxLib::fileSystem = &fileSystemLocal;
    PointFileSystemAt(root);
    // True means this call started the file system and the caller has to shut it down; false means
    // it was already running and was only restarted on the folder.
    if (fileSystemLocal.IsInitialized()) {
        fileSystemLocal.Restart();
        return false;
    }
    fileSystemLocal.Init();
    return true;
}

void BM_ArchiveDownload_ours(benchmark::State& state) {
    vxArchiveServer& archive = Server();
    vxSavedGlobals saved;
    const bool started = StartFiles(archive.root);
    // Needs the file system that StartFiles has just set up. The global is switched to benchFiles
    // afterwards, which then reports this checksum as missing.
    benchFiles.missing = {fileSystemLocal.PakChecksum((archive.root + "/www/big.pk4").c_str())};
    fileSystem = &benchFiles;
    cmdSystem = &benchCommands;
    session = &benchSession;
    userInterfaceManager = nullptr;
    vxAsyncClient::clockSource = FakeNow;
    vxAsyncClient::startMap = [](bool) {};
    cvarSystem->SetCVarInteger("net_clientDownload", 2);
    cvarSystem->SetCVarInteger("net_serverDedicated", 0);

    // The ports share this list to find each other. It is declared before them, and the client
    // after them, so destruction runs from the client to the ports to the list.
    std::vector<vxMemoryPort*> ports;
    vxMemoryPort server(SERVER_PORT);
    vxMemoryPort clientPort(CLIENT_PORT, 256);
    for (vxMemoryPort* port : {&server, &clientPort}) {
        port->network = &ports;
        port->onWait = FakeWait;
        ports.push_back(port);
    }
    auto client = std::make_unique<vxAsyncClient>();
    auto spawnData = std::make_unique<vxMapSpawnData>();
    client->UseSpawnData(spawnData.get());
    client->UsePort(&clientPort);
    const std::string target = archive.root + "/base/big.pk4";
    for (auto _ : state) {
        state.PauseTiming();
        // Removing the last round's file makes the check below prove that this round fetched it.
        unlink(target.c_str());
        const bool offered = Offered(*client, server, archive);
        state.ResumeTiming();
        if (!offered) {
            state.SkipWithError("no offer reached the client");
            break;
        }
        // The whole transfer has to finish inside this single frame: right after it the download
        // list must be empty and the file in place, or the run is given up.
        Frame(*client);
        if (client->GetDownloadList().Num() != 0 || access(target.c_str(), F_OK) != 0) {
            state.SkipWithError("the archive was not fetched");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(archive.size));
    client->DisconnectFromServer();
    unlink(target.c_str());
    cvarSystem->SetCVarInteger("net_clientDownload", 1);
    // A file system that was running before this call is left running.
    if (started) {
        fileSystemLocal.Shutdown(false);
    }
}

void BM_ArchiveDownload_curl(benchmark::State& state) {
    vxArchiveServer& archive = Server();
    const std::string target = archive.root + "/base/curl.pk4";
    for (auto _ : state) {
        // A new file each round, as the client writes.
        state.PauseTiming();
        unlink(target.c_str());
        state.ResumeTiming();
        // Opening and closing the file are timed, as is a new handle, and so a new connection,
        // each round.
        FILE* f = fopen(target.c_str(), "wb");
        CURL* curl = curl_easy_init();
        if (!f || !curl) {
            state.SkipWithError("no file or no easy handle");
            break;
        }
        curl_easy_setopt(curl, CURLOPT_URL, archive.url.c_str());
        // Without this, an HTTP error such as 404 would count as success and its error page would
        // be saved as the archive.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        // With no write callback set, libcurl writes the body to this FILE with fwrite.
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, f);
        const CURLcode result = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        fclose(f);
        if (result != CURLE_OK) {
            state.SkipWithError("curl_easy_perform failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(archive.size));
    unlink(target.c_str());
}

// Much of the work happens in the server process and on the background thread, so this thread's
// CPU time would miss it; wall time covers the whole fetch.
BENCHMARK(BM_ArchiveDownload_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ArchiveDownload_curl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
