// A 5 MB download from a local "python3 -m http.server" through the file system's background
// thread against the same transfer made directly with libcurl; both drop the data.
#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <chrono>
#include <string>
#include <thread>

#include "bench/framework/BenchBaseFolder.h"
#include "tests/framework/files/LocalServer.h"

namespace {

// 5,242,880 bytes: the size of the payload file and the amount both benchmarks count per
// iteration.
const int DOWNLOAD_BYTES = 5 * 1024 * 1024;

struct DownloadServer {
    DownloadServer() {
        root = MakeBaseFolder("vx_bench_dl");
        std::string data(DOWNLOAD_BYTES, '\0');
        // The pattern repeats every 256 bytes and moves on by one every 512: byte 0 is 0, while
        // byte 512 is 3584 + 1, whose low byte is 1.
        for (int i = 0; i < DOWNLOAD_BYTES; i++)
            data[i] = static_cast<char>(i * 7 + (i >> 9));
        FILE* f = fopen((root + "/payload.bin").c_str(), "wb");
        if (!f || fwrite(data.data(), 1, data.size(), f) != data.size())
            abort();
        fclose(f);
        // Port 0 lets the system choose a free port, and "-u" makes Python print its start line at
        // once. The number following " port " in that line is needed for the address built below.
        if (!server.Start({"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1"}, root, " port "))
            abort();
        url = "http://127.0.0.1:" + std::to_string(server.port) + "/payload.bin";
    }
    ~DownloadServer() {
        // The server is stopped before the folder it serves is removed.
        server.Stop();
        RemoveBaseFolder(root);
    }
    std::string root;
    std::string url;
    LocalServer server;
};

DownloadServer& Server() {
    static DownloadServer server;
    return server;
}

// Returning the full byte count tells libcurl the data was taken; any smaller number would make it
// abort the transfer.
size_t Drop(char*, size_t size, size_t count, void*) { return size * count; }

void BM_Download_ours(benchmark::State& state) {
    DownloadServer& server = Server();
    // True if this call started the file system, in which case it is also shut down at the end.
    const bool started = StartFileSystemAt(server.root);
    for (auto _ : state) {
        // A new request for each transfer. Its url points into the static server object's string,
        // which outlives the download.
        vxBackgroundDownload request;
        request.url = server.url.c_str();
        fileSystemLocal.BackgroundDownload(&request);
        // The transfer runs on another thread, and request lives on this stack, so the loop must
        // not be left before completed is set. The status is read only after that.
        while (!request.completed.load()) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));  // a requester polls, it does not spin
        }
        if (request.status.load() != DL_DONE) {
            state.SkipWithError(request.dlerror);
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * DOWNLOAD_BYTES);
    if (started)
        fileSystemLocal.Shutdown(false);
}

void BM_Download_curl(benchmark::State& state) {
    DownloadServer& server = Server();
    for (auto _ : state) {
        // A new handle per iteration means a new connection for each transfer, with none kept open
        // from the one before.
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, server.url.c_str());
        // Makes an HTTP status of 400 or above an error, so that a short error page is not timed
        // as a download.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Drop);
        if (curl_easy_perform(curl) != CURLE_OK) {
            state.SkipWithError("curl_easy_perform failed");
        }
        curl_easy_cleanup(curl);
    }
    state.SetBytesProcessed(state.iterations() * DOWNLOAD_BYTES);
}

// This thread mostly sleeps while another does the work, so its CPU time would say little; elapsed
// time is what a requester waits.
BENCHMARK(BM_Download_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Download_curl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
