// File objects: small writes into a growing memory file against a string, the float-text
// writer against plain snprintf, and reading a deflated archive entry through vxFile_InZip
// (with its own CRC check) against minizip alone.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unzip.h>
#include <zip.h>

#include "framework/files/File.h"
#include "tests/support/TempFolder.h"

namespace {

void BM_MemoryFileWrite_ours(benchmark::State& state) {
    const int total = static_cast<int>(state.range(0));
    // Fifteen characters and the terminating zero fill the 16 bytes, and all 16 are written.
    const char record[16] = "0123456789abcde";
    for (auto _ : state) {
        // A new file in each iteration, so growth from empty is measured every time, as with the
        // new string in the peer.
        vxFile_Memory f;
        // Both totals are multiples of 16: 4,096 bytes take 256 writes and 1 << 20 takes 65,536,
        // so the last write ends exactly at the total.
        for (int written = 0; written < total; written += 16) {
            f.Write(record, 16);
        }
        benchmark::DoNotOptimize(f.Length());
    }
    state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(BM_MemoryFileWrite_ours)->Arg(4096)->Arg(1 << 20);

void BM_MemoryFileWrite_string(benchmark::State& state) {
    const int total = static_cast<int>(state.range(0));
    const char record[16] = "0123456789abcde";
    for (auto _ : state) {
        std::string s;
        for (int written = 0; written < total; written += 16) {
            s.append(record, 16);
        }
        benchmark::DoNotOptimize(s.size());
    }
    state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(BM_MemoryFileWrite_string)->Arg(4096)->Arg(1 << 20);

// FS_WriteFloatString takes a va_list, so this wrapper collects the arguments and lets the
// benchmark call it in the form snprintf has.
int FloatString(char* buffer, int size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int length = FS_WriteFloatString(buffer, size, fmt, args);
    va_end(args);
    return length;
}

void BM_WriteFloatString_ours(benchmark::State& state) {
    char buffer[256];
    double x = 1.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FloatString(buffer, sizeof(buffer), "( %f %f %f )\n", x, -x * 0.25, x * 1024.0));
        // The value changes in each iteration, so the conversion cannot be reduced to a constant;
        // 0.125 is exact in binary and adds no rounding noise to the digits.
        x += 0.125;
    }
}
BENCHMARK(BM_WriteFloatString_ours);

void BM_WriteFloatString_snprintf(benchmark::State& state) {
    char buffer[256];
    double x = 1.5;
    for (auto _ : state) {
        // The same format and the same series of values as above, so the two rows differ only in
        // the writer.
        benchmark::DoNotOptimize(snprintf(buffer, sizeof(buffer), "( %f %f %f )\n", x, -x * 0.25, x * 1024.0));
        x += 0.125;
    }
}
BENCHMARK(BM_WriteFloatString_snprintf);

// A pk4 with one deflated megabyte, made once in a temporary folder.
class BenchArchive {
public:
    std::string path;
    // The entry's place in the archive's directory as minizip reports it. Both readers use it to
    // reach the entry without a search by name.
    uint64_t position = 0;
    static const int SIZE = 1 << 20;

    BenchArchive() {
        folder = vxTempFolder::Create("vx_bench_zip");
        // Without a folder the path stays empty and the position 0, and the destructor then has
        // nothing to remove.
        if (folder.empty()) {
            return;
        }
        path = folder + "/bench.pk4";
        std::string data(SIZE, '\0');
        uint32_t seed = 1;
        for (int i = 0; i < SIZE; i++) {
            // A fixed linear congruential sequence, so the contents are the same in every run.
            // Four of its bits select one of the 16 letters 'a' to 'p', which gives deflate
            // roughly 4 bits per byte to save.
            seed = seed * 1103515245u + 12345u;
            data[static_cast<size_t>(i)] = static_cast<char>('a' + ((seed >> 16) & 15));
        }
        zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
        zip_fileinfo info = {};
        zipOpenNewFileInZip64(zf, "data.bin", &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
        zipWriteInFileInZip(zf, data.data(), SIZE);
        // The entry is closed before the archive, and zipClose writes the directory, so the file
        // can be opened for reading only after both.
        zipCloseFileInZip(zf);
        zipClose(zf, nullptr);
        unzFile uf = unzOpen64(path.c_str());
        // Makes "data.bin" the current entry, which is the one unzGetOffset64 reports on.
        unzLocateFile(uf, "data.bin", 1);
        position = unzGetOffset64(uf);
        unzClose(uf);
    }
    ~BenchArchive() {
        if (!folder.empty()) {
            vxTempFolder::RemoveTree(folder);
        }
    }

private:
    std::string folder;
};

// Made on first use and destroyed at program exit, so both read benchmarks share one archive.
BenchArchive& Archive() {
    static BenchArchive archive;
    return archive;
}

void BM_InZipRead_ours(benchmark::State& state) {
    BenchArchive& archive = Archive();
    std::string out(BenchArchive::SIZE, '\0');
    vxFile_InZip f;
    // Archive and entry are opened once outside the loop; each iteration only goes back to the
    // start and reads the entry in full.
    f.OpenArchive(archive.path.c_str());
    f.OpenEntry(archive.position, "data.bin", "data.bin");
    for (auto _ : state) {
        // Without it, the second read would begin at the end of the entry and find no data.
        f.Rewind();
        benchmark::DoNotOptimize(f.Read(&out[0], BenchArchive::SIZE));
    }
    state.SetBytesProcessed(state.iterations() * BenchArchive::SIZE);
}
BENCHMARK(BM_InZipRead_ours);

void BM_InZipRead_minizip(benchmark::State& state) {
    BenchArchive& archive = Archive();
    std::string out(BenchArchive::SIZE, '\0');
    unzFile uf = unzOpen64(archive.path.c_str());
    for (auto _ : state) {
        // Selects the entry by its stored position, after which opening it starts decompression
        // from its first byte, the counterpart of Rewind above.
        unzSetOffset64(uf, archive.position);
        unzOpenCurrentFile(uf);
        benchmark::DoNotOptimize(unzReadCurrentFile(uf, &out[0], BenchArchive::SIZE));
        unzCloseCurrentFile(uf);
    }
    unzClose(uf);
    state.SetBytesProcessed(state.iterations() * BenchArchive::SIZE);
}
BENCHMARK(BM_InZipRead_minizip);

}  // namespace
