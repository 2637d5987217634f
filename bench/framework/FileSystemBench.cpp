// Whole-file reads: the file system's ReadFile (search-list lookup, host open, one read into a
// new buffer, length check) against a plain open/read loop into a buffer of the same size, on
// one 256 MB host file that stays in the page cache between runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/framework/BenchBaseFolder.h"
#include "framework/files/FileSystemLocal.h"

namespace {

const int FILE_SIZE = 256 * 1024 * 1024;

// A temporary base folder holding base/default.cfg and base/big.bin, with the file system up.
struct BigFile {
    std::string root;
    std::string path;
    bool startedFileSystem = false;

    BigFile() {
        root = MakeBaseFolder("vx_fsbench");
        path = root + "/base/big.bin";
        std::vector<char> chunk(1 << 20);
        for (size_t i = 0; i < chunk.size(); i++)
            chunk[i] = static_cast<char>(i * 31);
        FILE* f = fopen(path.c_str(), "wb");
        if (!f)
            abort();
        for (int written = 0; written < FILE_SIZE; written += static_cast<int>(chunk.size())) {
            if (fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size())
                abort();
        }
        fclose(f);
        startedFileSystem = StartFileSystemAt(root);
    }
    ~BigFile() {
        if (startedFileSystem)
            fileSystemLocal.Shutdown(false);
        RemoveBaseFolder(root);
    }
};

BigFile& TheBigFile() {
    static BigFile file;
    return file;
}

void BM_ReadFile_ours(benchmark::State& state) {
    TheBigFile();
    for (auto _ : state) {
        void* buffer = nullptr;
        const int length = fileSystemLocal.ReadFile("big.bin", &buffer);
        if (length != FILE_SIZE)
            state.SkipWithError("ReadFile failed");
        benchmark::DoNotOptimize(buffer);
        if (buffer)
            fileSystemLocal.FreeFile(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FILE_SIZE);
}

void BM_ReadFile_read(benchmark::State& state) {
    const std::string& path = TheBigFile().path;
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        struct stat info;
        fstat(fd, &info);
        const size_t length = static_cast<size_t>(info.st_size);
        char* buffer = static_cast<char*>(malloc(length + 1));
        size_t done = 0;
        while (done < length) {
            const ssize_t got = read(fd, buffer + done, length - done);
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        buffer[done] = '\0';
        close(fd);
        if (done != static_cast<size_t>(FILE_SIZE))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer);
        free(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * FILE_SIZE);
}

// On a busy machine the fastest of several repetitions (--benchmark_repetitions=N) is the
// steadier figure for the ratio of a pair.
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK(BM_ReadFile_ours)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_ReadFile_read)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);

}  // namespace
