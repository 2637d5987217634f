// pk4 archive reads through the file system against their natural peers: one 64 MB deflated
// entry (ReadFile against a bare zlib inflate of the same compressed bytes), 20,000 small
// entries of one archive (ReadFile against minizip's own open/read loop), and FileIsInPAK over
// 30 archives of 10,000 entries. The archives are written once into a temporary base folder,
// and the one global file system is pointed at it.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include "bench/framework/BenchBaseFolder.h"
#include "framework/files/FileSystemLocal.h"

namespace {

const int BIG_SIZE = 64 * 1024 * 1024;
const int SMALL_COUNT = 20000;
const int LOOKUP_PAKS = 30;
const int LOOKUP_ENTRIES = 10000;
const int LOOKUP_NAMES = 4096;

std::string SmallName(int i) {
    char name[64];
    snprintf(name, sizeof(name), "small/entry%05d.txt", i);
    return name;
}

// Letter stems drawn from the index, so the names spread over the hash buckets as varied
// asset names do; numbered names that differ only in digits crowd a few hundred buckets.
std::string LookupName(int pak, int i) {
    unsigned seed = static_cast<unsigned>(pak * LOOKUP_ENTRIES + i) * 2654435761u + 12345u;
    char stem[9];
    for (int c = 0; c < 8; c++) {
        seed = seed * 1664525u + 1013904223u;
        stem[c] = static_cast<char>('a' + (seed >> 24) % 26);
    }
    stem[8] = '\0';
    char name[64];
    snprintf(name, sizeof(name), "lookup/p%02d/%s%05d.dat", pak, stem, i);
    return name;
}

// Text-like bytes: words drawn from a small vocabulary, so deflate works as it does on game text.
std::vector<char> MakeText(size_t size, unsigned seed) {
    static const char* const words[] = {"entity", "origin", "model", "angle", "light", "target", "sound", "func_door",
                                        "speed",  "0",      "128",   "-64",   "{",     "}",      "\"",    "\n"};
    std::vector<char> text;
    text.reserve(size);
    while (text.size() < size) {
        seed = seed * 1664525u + 1013904223u;
        const char* word = words[(seed >> 24) & 15];
        for (const char* c = word; *c && text.size() < size; c++)
            text.push_back(*c);
        if (text.size() < size)
            text.push_back(' ');
    }
    return text;
}

void WriteEntry(zipFile zf, const std::string& name, const char* data, size_t length, int method, int level) {
    zip_fileinfo info = {};
    if (zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, level, 0) != ZIP_OK) {
        abort();
    }
    const size_t CHUNK = 1 << 20;
    for (size_t done = 0; done < length; done += CHUNK) {
        const size_t part = length - done < CHUNK ? length - done : CHUNK;
        if (zipWriteInFileInZip(zf, data + done, static_cast<unsigned>(part)) != ZIP_OK)
            abort();
    }
    if (zipCloseFileInZip(zf) != ZIP_OK)
        abort();
}

zipFile CreatePk4(const std::string& path) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        abort();
    return zf;
}

void ClosePk4(zipFile zf) {
    if (zipClose(zf, nullptr) != ZIP_OK)
        abort();
}

// The archives, the raw deflate bytes of the big entry, and the name lists, built once.
struct Pk4Archives {
    std::string root;
    std::string smallPath;
    std::vector<char> bigCompressed;
    std::vector<std::string> smallNames;
    std::vector<ZPOS64_T> smallOffsets;  // where each small entry's directory record sits
    std::vector<std::string> lookupNames;
    bool startedFileSystem = false;

    Pk4Archives() {
        root = MakeBaseFolder("vx_pk4bench");
        const std::string base = root + "/base";
        WriteBig(base + "/pak_big.pk4");
        smallPath = base + "/pak_small.pk4";
        WriteSmall(smallPath);
        WriteLookups(base);
        ReadBigCompressed(base + "/pak_big.pk4");
        IndexSmall();
        MakeLookupNames();
        startedFileSystem = StartFileSystemAt(root);
    }
    ~Pk4Archives() {
        if (startedFileSystem)
            fileSystemLocal.Shutdown(false);
        RemoveBaseFolder(root);
    }

    static void WriteBig(const std::string& path) {
        const std::vector<char> text = MakeText(BIG_SIZE, 1);
        zipFile zf = CreatePk4(path);
        WriteEntry(zf, "big.txt", text.data(), text.size(), Z_DEFLATED, 6);
        ClosePk4(zf);
    }
    void WriteSmall(const std::string& path) {
        zipFile zf = CreatePk4(path);
        for (int i = 0; i < SMALL_COUNT; i++) {
            smallNames.push_back(SmallName(i));
            const std::vector<char> text = MakeText(200 + (i * 37) % 400, static_cast<unsigned>(i));
            WriteEntry(zf, smallNames.back(), text.data(), text.size(), Z_DEFLATED, 6);
        }
        ClosePk4(zf);
    }
    // Stored entries keep start-up short; lookups never read them.
    static void WriteLookups(const std::string& base) {
        for (int pak = 0; pak < LOOKUP_PAKS; pak++) {
            char name[64];
            snprintf(name, sizeof(name), "/pak_lookup%02d.pk4", pak);
            zipFile zf = CreatePk4(base + name);
            for (int i = 0; i < LOOKUP_ENTRIES; i++) {
                WriteEntry(zf, LookupName(pak, i), "data", 4, 0, 0);
            }
            ClosePk4(zf);
        }
    }
    // The deflate stream exactly as stored, read back raw through minizip.
    void ReadBigCompressed(const std::string& path) {
        unzFile z = unzOpen64(path.c_str());
        unz_file_info64 info;
        int method = 0;
        int level = 0;
        if (!z || unzLocateFile(z, "big.txt", 0) != UNZ_OK ||
            unzGetCurrentFileInfo64(z, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile2(z, &method, &level, 1) != UNZ_OK) {
            abort();
        }
        bigCompressed.resize(info.compressed_size);
        if (unzReadCurrentFile(z, bigCompressed.data(), static_cast<unsigned>(bigCompressed.size())) !=
            static_cast<int>(bigCompressed.size())) {
            abort();
        }
        unzCloseCurrentFile(z);
        unzClose(z);
    }
    // minizip's unzLocateFile walks the directory from the first entry, which at 20,000 entries
    // costs seconds per pass; the peer seeks by recorded offset, as the pack's index does.
    void IndexSmall() {
        unzFile z = unzOpen64(smallPath.c_str());
        if (!z || unzGoToFirstFile(z) != UNZ_OK)
            abort();
        for (const std::string& name : smallNames) {
            char stored[64];
            if (unzGetCurrentFileInfo64(z, nullptr, stored, sizeof(stored), nullptr, 0, nullptr, 0) != UNZ_OK ||
                name != stored) {
                abort();
            }
            smallOffsets.push_back(unzGetOffset64(z));
            unzGoToNextFile(z);
        }
        unzClose(z);
    }
    // Hits spread evenly over all 30 archives, in a scattered order.
    void MakeLookupNames() {
        unsigned seed = 7;
        for (int i = 0; i < LOOKUP_NAMES; i++) {
            seed = seed * 1664525u + 1013904223u;
            lookupNames.push_back(LookupName(i % LOOKUP_PAKS, static_cast<int>((seed >> 8) % LOOKUP_ENTRIES)));
        }
    }
};

Pk4Archives& TheArchives() {
    static Pk4Archives archives;
    return archives;
}

void BM_Pk4DeflatedEntry_ours(benchmark::State& state) {
    TheArchives();
    for (auto _ : state) {
        void* buffer = nullptr;
        const int length = fileSystemLocal.ReadFile("big.txt", &buffer);
        if (length != BIG_SIZE)
            state.SkipWithError("ReadFile failed");
        benchmark::DoNotOptimize(buffer);
        if (buffer)
            fileSystemLocal.FreeFile(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * BIG_SIZE);
}

void BM_Pk4DeflatedEntry_zlib(benchmark::State& state) {
    std::vector<char>& compressed = TheArchives().bigCompressed;
    for (auto _ : state) {
        char* buffer = static_cast<char*>(malloc(BIG_SIZE + 1));
        z_stream stream = {};
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = reinterpret_cast<Bytef*>(compressed.data());
        stream.avail_in = static_cast<uInt>(compressed.size());
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = BIG_SIZE;
        int status = Z_OK;
        while (status == Z_OK)
            status = inflate(&stream, Z_NO_FLUSH);
        inflateEnd(&stream);
        buffer[stream.total_out] = '\0';
        if (status != Z_STREAM_END || stream.total_out != static_cast<uLong>(BIG_SIZE)) {
            state.SkipWithError("inflate failed");
        }
        benchmark::DoNotOptimize(buffer);
        free(buffer);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * BIG_SIZE);
}

void BM_Pk4SmallEntries_ours(benchmark::State& state) {
    const std::vector<std::string>& names = TheArchives().smallNames;
    for (auto _ : state) {
        for (const std::string& name : names) {
            void* buffer = nullptr;
            if (fileSystemLocal.ReadFile(name.c_str(), &buffer) <= 0)
                state.SkipWithError("ReadFile failed");
            benchmark::DoNotOptimize(buffer);
            if (buffer)
                fileSystemLocal.FreeFile(buffer);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * SMALL_COUNT);
}

// One entry through minizip: find it, open it, read it whole into a new buffer, close it.
bool ReadWithMinizip(unzFile z, ZPOS64_T offset) {
    unz_file_info64 info;
    if (unzSetOffset64(z, offset) != UNZ_OK ||
        unzGetCurrentFileInfo64(z, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile(z) != UNZ_OK) {
        return false;
    }
    const unsigned length = static_cast<unsigned>(info.uncompressed_size);
    char* buffer = static_cast<char*>(malloc(length + 1));
    const int got = unzReadCurrentFile(z, buffer, length);
    buffer[length] = '\0';
    benchmark::DoNotOptimize(buffer);
    free(buffer);
    return unzCloseCurrentFile(z) == UNZ_OK && got == static_cast<int>(length);
}

void BM_Pk4SmallEntries_minizip(benchmark::State& state) {
    Pk4Archives& archives = TheArchives();
    for (auto _ : state) {
        unzFile z = unzOpen64(archives.smallPath.c_str());
        if (!z)
            state.SkipWithError("unzOpen failed");
        for (const ZPOS64_T offset : archives.smallOffsets) {
            if (!ReadWithMinizip(z, offset))
                state.SkipWithError("minizip read failed");
        }
        unzClose(z);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * SMALL_COUNT);
}

void BM_FileIsInPAK_ours(benchmark::State& state) {
    const std::vector<std::string>& names = TheArchives().lookupNames;
    size_t next = 0;
    for (auto _ : state) {
        const bool found = fileSystemLocal.FileIsInPAK(names[next].c_str());
        if (!found)
            state.SkipWithError("lookup missed");
        benchmark::DoNotOptimize(found);
        next = (next + 1) % names.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// On a busy machine the fastest of several repetitions (--benchmark_repetitions=N) is the
// steadier figure for the ratio of a pair.
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

BENCHMARK(BM_Pk4DeflatedEntry_ours)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_Pk4DeflatedEntry_zlib)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_Pk4SmallEntries_ours)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_Pk4SmallEntries_minizip)->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", Fastest);
BENCHMARK(BM_FileIsInPAK_ours)->ComputeStatistics("min", Fastest);

}  // namespace
