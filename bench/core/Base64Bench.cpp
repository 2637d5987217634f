// Base64 encoding and decoding beside OpenSSL's EVP_EncodeBlock and EVP_DecodeBlock.
#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <vector>

#include "core/lib/Base64.h"

// Every benchmark here makes the same pseudo-random bytes for its size, then encodes or decodes
// them over and over. The decoders prepare their text once before the timed loop, each with its
// own library's encoder. Rates are counted in raw bytes, not in characters of text.
static std::vector<unsigned char> Base64BenchData(size_t count) {
    std::vector<unsigned char> data(count);
    unsigned int x = 4321;
    for (unsigned char& b : data) {
        // The unsigned product wraps by definition, so the bytes are alike on each platform. The
        // top byte is taken because the low bits of such a generator repeat after short cycles.
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 24);
    }
    return data;
}

// 48 bytes divide evenly into groups of three and need no padding. 4096 and 1 << 20 both leave one
// byte over, so their text ends in padding.
static void Base64Sizes(benchmark::internal::Benchmark* b) { b->Arg(48)->Arg(4096)->Arg(1 << 20); }

static void BM_Base64Encode_ours(benchmark::State& state) {
    const std::vector<unsigned char> data = Base64BenchData(static_cast<size_t>(state.range(0)));
    vxBase64 b64;
    for (auto _ : state) {
        b64.Encode(data.data(), static_cast<int>(data.size()));
        benchmark::DoNotOptimize(b64.c_str());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64Encode_ours)->Apply(Base64Sizes);

static void BM_Base64Encode_openssl(benchmark::State& state) {
    const std::vector<unsigned char> data = Base64BenchData(static_cast<size_t>(state.range(0)));
    // The encoder writes four characters for each started group of three and a closing zero. For
    // 4096 bytes that is 5465, and this gives 5469.
    std::vector<unsigned char> text(data.size() * 4 / 3 + 8);
    for (auto _ : state) {
        benchmark::DoNotOptimize(EVP_EncodeBlock(text.data(), data.data(), static_cast<int>(data.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64Encode_openssl)->Apply(Base64Sizes);

// Bytes processed are the decoded bytes, so both pairs read alike.
static void BM_Base64Decode_ours(benchmark::State& state) {
    const std::vector<unsigned char> data = Base64BenchData(static_cast<size_t>(state.range(0)));
    vxBase64 encoder;
    encoder.Encode(data.data(), static_cast<int>(data.size()));
    // Decoding starts from plain text, as it would for text received from elsewhere.
    const vxBase64 b64(encoder.c_str());
    std::vector<byte> out(static_cast<size_t>(b64.DecodedLength()) + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(b64.Decode(out.data()));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64Decode_ours)->Apply(Base64Sizes);

static void BM_Base64Decode_openssl(benchmark::State& state) {
    const std::vector<unsigned char> data = Base64BenchData(static_cast<size_t>(state.range(0)));
    std::vector<unsigned char> text(data.size() * 4 / 3 + 8);
    // The returned length leaves out the closing zero, so it is a multiple of four as the decoder
    // requires.
    const int length = EVP_EncodeBlock(text.data(), data.data(), static_cast<int>(data.size()));
    // EVP_DecodeBlock writes three bytes for every four characters, padding included. 4096 bytes
    // come back as 4098, which the spare four cover.
    std::vector<unsigned char> out(data.size() + 4);
    for (auto _ : state) {
        benchmark::DoNotOptimize(EVP_DecodeBlock(out.data(), text.data(), length));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Base64Decode_openssl)->Apply(Base64Sizes);
