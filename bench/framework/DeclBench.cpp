// Declaration files: LoadAndParse of one 30 MB material file (whole-file read, split into
// declarations, each text checksummed and compressed) against zlib's fastest compression of the
// same bytes, and decompressing the declaration code against zlib's inflate of the same text.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/framework/BenchBaseFolder.h"
#include "framework/decls/DeclHuffman.h"
#include "framework/decls/DeclLocal.h"

namespace {

// 31,457,280 bytes. This is a lower limit, because MaterialText adds whole blocks until it is
// reached.
const size_t TEXT_SIZE = 30 * 1024 * 1024;

// Material text as artists write it: stages, image programs, tabs and comments.
std::string MaterialText() {
    std::string text;
    char block[1024];
    for (int i = 0; text.size() < TEXT_SIZE; i++) {
        // The seven number fields all take i, so each declaration gets its own name and image
        // paths; the arguments must stay equal in number to the conversions in the format.
        snprintf(block, sizeof(block),
                 "// wall panel %d\n"
                 "textures/bench/wall_%d\n"
                 "{\n"
                 "\tqer_editorimage\ttextures/bench/wall_%d_d.tga\n"
                 "\tsurfaceType\tmetal\n"
                 "\t{\n"
                 "\t\tblend\tdiffusemap\n"
                 "\t\tmap\t\ttextures/bench/wall_%d_d.tga\n"
                 "\t\tvertexColor\n"
                 "\t}\n"
                 "\tbumpmap\taddnormals(textures/bench/wall_%d_local.tga, heightmap(textures/bench/wall_%d_h.tga, 4))\n"
                 "\tspecularmap\ttextures/bench/wall_%d_s.tga\n"
                 "}\n\n",
                 i, i, i, i, i, i, i);
        text += block;
    }
    // Ends the text right after the last closing brace and its blank line, so that it never stops
    // in the middle of a declaration.
    text.resize(text.rfind("}\n\n") + 3);
    return text;
}

// Set-up shared by the four benchmarks. The material file is written before the file system and
// the declaration manager start, and the destructor takes things down in the opposite order, with
// the folder last.
struct DeclBenchData {
    std::string root;
    std::string text;
    // Remembers whether this object started the file system, so that the destructor leaves alone
    // one that was already running.
    bool startedFileSystem = false;

    DeclBenchData() {
        text = MaterialText();
        root = MakeBaseFolder("vx_declbench");
        mkdir((root + "/base/materials").c_str(), 0777);
        WriteBenchText(root + "/base/materials/bench.mtr", text.c_str());
        startedFileSystem = StartFileSystemAt(root);
        declManagerLocal.Init();
    }
    ~DeclBenchData() {
        declManagerLocal.Shutdown();
        if (startedFileSystem)
            fileSystemLocal.Shutdown(false);
        RemoveBaseFolder(root);
    }
};

// Built by the first benchmark that asks for it and kept until the program ends, so the 30 MB are
// generated and written once and both sides get the same text.
DeclBenchData& Data() {
    static DeclBenchData data;
    return data;
}

void BM_LoadAndParse_ours(benchmark::State& state) {
    const DeclBenchData& data = Data();
    vxDeclFile* file = declManagerLocal.FindFile("materials/bench.mtr");
    // Without a record for the file there is nothing to time, so the run is reported as skipped
    // and no null pointer is used.
    if (!file) {
        state.SkipWithError("no file record");
        return;
    }
    for (auto _ : state) {
        // The same record is loaded again in each iteration, so reading the file counts towards
        // the time, whereas zlib works on text already in memory.
        benchmark::DoNotOptimize(file->LoadAndParse());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.text.size()));
}

void BM_LoadAndParse_zlib(benchmark::State& state) {
    const std::string& text = Data().text;
    std::vector<Bytef> out(compressBound(text.size()));
    for (auto _ : state) {
        // compress2 takes the buffer's capacity through this variable and returns the packed
        // length in it, so it has to be set again for each call.
        uLongf size = out.size();
        if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 1) != Z_OK) {
            state.SkipWithError("compress2 failed");
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_DeclDecompress_ours(benchmark::State& state) {
    const std::string& text = Data().text;
    const int length = static_cast<int>(text.size());
    // Allocated at the upper bound and then trimmed to the length CompressDeclText returns,
    // because the decoder and the ratio both use compressed.size() as the packed length.
    std::vector<byte> compressed(static_cast<size_t>(DeclCompressionBound(length)));
    compressed.resize(static_cast<size_t>(
        CompressDeclText(text.data(), length, compressed.data(), static_cast<int>(compressed.size()))));
    std::vector<char> out(text.size() + 1);
    for (auto _ : state) {
        DecompressDeclText(out.data(), length, compressed.data(), static_cast<int>(compressed.size()));
        benchmark::DoNotOptimize(out.data());
    }
    // Compares the last decoded result with the source after the loop, so a broken decoder cannot
    // report a speed and the comparison is not timed.
    if (std::string(out.data(), text.size()) != text)
        state.SkipWithError("decoded text differs");
    state.counters["ratio%"] = 100.0 * static_cast<double>(compressed.size()) / static_cast<double>(text.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_DeclDecompress_zlib(benchmark::State& state) {
    const std::string& text = Data().text;
    std::vector<Bytef> compressed(compressBound(text.size()));
    // Holds the capacity before compress2 and the packed length after it. The vector itself is not
    // trimmed, so size and not compressed.size() is what the decoder gets.
    uLongf size = compressed.size();
    compress2(compressed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 1);
    std::vector<Bytef> out(text.size());
    for (auto _ : state) {
        // Also passed in both directions: capacity in, decoded length out, hence set anew in each
        // iteration.
        uLongf outSize = out.size();
        if (uncompress(out.data(), &outSize, compressed.data(), size) != Z_OK)
            state.SkipWithError("uncompress failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ratio%"] = 100.0 * static_cast<double>(size) / static_cast<double>(text.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// Rates are based on elapsed time, so waiting for the disk counts too, which CPU time would leave
// out.
BENCHMARK(BM_LoadAndParse_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadAndParse_zlib)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeclDecompress_ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeclDecompress_zlib)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
