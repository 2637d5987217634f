// CRC-32, MD4 and MD5 block checksums beside zlib's crc32 and OpenSSL's MD4 and MD5.
#include <benchmark/benchmark.h>

#include <openssl/md4.h>
#include <openssl/md5.h>
#include <zlib.h>

#include <vector>

#include "core/math/CRC32.h"
#include "core/math/MD4.h"
#include "core/math/MD5.h"

// Each benchmark fills a buffer with the same pseudo-random bytes and checksums all of it in one
// call per iteration. Engine and library versions get equal data and sizes, and both report bytes
// per second, so their rates compare directly. The data is made before timing starts.
static std::vector<unsigned char> BenchData(size_t count) {
    std::vector<unsigned char> data(count);
    unsigned int x = 12345;
    for (unsigned char& b : data) {
        x = x * 1103515245u + 12345u;
        // The top byte is used because the low bits of this generator repeat quickly. The fixed
        // seed keeps the data the same in every run.
        b = static_cast<unsigned char>(x >> 24);
    }
    return data;
}

// At 16 bytes the fixed cost of a call dominates, while at 1 << 20 the speed of the inner loop
// does. 4096 lies in between.
static void ChecksumSizes(benchmark::internal::Benchmark* b) { b->Arg(16)->Arg(4096)->Arg(1 << 20); }

static void BM_CRC32_ours(benchmark::State& state) {
    std::vector<unsigned char> data = BenchData(state.range(0));
    for (auto _ : state) {
        // Passing the result on keeps the compiler from dropping a call whose value nobody reads.
        benchmark::DoNotOptimize(CRC32_BlockChecksum(data.data(), static_cast<int>(data.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CRC32_ours)->Apply(ChecksumSizes);

static void BM_CRC32_zlib(benchmark::State& state) {
    std::vector<unsigned char> data = BenchData(state.range(0));
    for (auto _ : state) {
        // zlib takes the running checksum as its first argument, and 0 starts a new one.
        benchmark::DoNotOptimize(crc32(0L, data.data(), static_cast<uInt>(data.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CRC32_zlib)->Apply(ChecksumSizes);

static void BM_MD4_ours(benchmark::State& state) {
    std::vector<unsigned char> data = BenchData(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MD4_BlockChecksum(data.data(), static_cast<unsigned int>(data.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MD4_ours)->Apply(ChecksumSizes);

static void BM_MD5_ours(benchmark::State& state) {
    std::vector<unsigned char> data = BenchData(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MD5_BlockChecksum(data.data(), static_cast<unsigned int>(data.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MD5_ours)->Apply(ChecksumSizes);

// OpenSSL 3 marks its low-level digest calls deprecated; they are the plain peer here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

static void BM_MD4_openssl(benchmark::State& state) {
    std::vector<unsigned char> data = BenchData(state.range(0));
    // Room for the full 16-byte digest, which the library writes through the pointer.
    unsigned char digest[MD4_DIGEST_LENGTH];
    for (auto _ : state) {
        MD4(data.data(), data.size(), digest);
        // The digest array is marked as used, so the writes into it cannot be removed.
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MD4_openssl)->Apply(ChecksumSizes);

static void BM_MD5_openssl(benchmark::State& state) {
    std::vector<unsigned char> data = BenchData(state.range(0));
    // MD5 fills 16 bytes as well. The same array is overwritten in each iteration.
    unsigned char digest[MD5_DIGEST_LENGTH];
    for (auto _ : state) {
        MD5(data.data(), data.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MD5_openssl)->Apply(ChecksumSizes);

#pragma GCC diagnostic pop
