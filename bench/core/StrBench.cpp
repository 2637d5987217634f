// String comparison and formatting against the C library, on name-like texts of a few lengths.
#include <benchmark/benchmark.h>

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lib/Str.h"

namespace {

const int PAIR_COUNT = 64;

// Pairs of equal-length path-like texts that differ only in their last character, so the
// whole text is compared. With mixedCase the second of each pair has its letters raised.
struct StrPairs {
    std::vector<std::string> first, second;
    StrPairs(int length, bool mixedCase) {
        const char pattern[] = "textures/base_wall/lfwall13f3_";
        for (int p = 0; p < PAIR_COUNT; p++) {
            std::string a, b;
            for (int i = 0; i < length; i++) {
                char c = pattern[(i + p) % (sizeof(pattern) - 1)];
                a += c;
                b += (mixedCase && c >= 'a' && c <= 'z' && (i % 3) == 0) ? static_cast<char>(c - 32) : c;
            }
            b.back() = static_cast<char>(b.back() + 1);
            first.push_back(a);
            second.push_back(b);
        }
    }
};

template <typename Compare>
void RunCompare(benchmark::State& state, bool mixedCase, Compare compare) {
    const StrPairs pairs(static_cast<int>(state.range(0)), mixedCase);
    for (auto _ : state) {
        int sum = 0;
        for (int p = 0; p < PAIR_COUNT; p++) {
            sum += compare(pairs.first[p].c_str(), pairs.second[p].c_str());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * PAIR_COUNT);
}

// Lambdas, so that each loop calls its function directly as real callers do.
void BM_StrCmp_ours(benchmark::State& state) {
    RunCompare(state, false, [](const char* a, const char* b) { return vxStr::Compare(a, b); });
}
void BM_StrCmp_strcmp(benchmark::State& state) {
    RunCompare(state, false, [](const char* a, const char* b) { return strcmp(a, b); });
}
void BM_StrICmp_ours(benchmark::State& state) {
    RunCompare(state, true, [](const char* a, const char* b) { return vxStr::CompareNoCase(a, b); });
}
void BM_StrICmp_strcasecmp(benchmark::State& state) {
    RunCompare(state, true, [](const char* a, const char* b) { return strcasecmp(a, b); });
}

BENCHMARK(BM_StrCmp_ours)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(BM_StrCmp_strcmp)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(BM_StrICmp_ours)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(BM_StrICmp_strcasecmp)->Arg(8)->Arg(32)->Arg(128);

// A typical engine message: a name, an integer and a float.
const char* const FORMAT = "%s: entity %d at %.2f";
const char* const NAME = "models/mapobjects/light";

void BM_StrFormat_ours(benchmark::State& state) {
    vxStr text;
    int i = 0;
    for (auto _ : state) {
        vxStr::Format(text, FORMAT, NAME, i++, 12.5f);
        benchmark::DoNotOptimize(text.c_str());
    }
}

int FormatPlain(char* buffer, size_t size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int len = vsnprintf(buffer, size, fmt, args);
    va_end(args);
    return len;
}

void BM_StrFormat_vsnprintf(benchmark::State& state) {
    char buffer[256];
    int i = 0;
    for (auto _ : state) {
        FormatPlain(buffer, sizeof(buffer), FORMAT, NAME, i++, 12.5f);
        benchmark::DoNotOptimize(buffer);
    }
}

BENCHMARK(BM_StrFormat_ours);
BENCHMARK(BM_StrFormat_vsnprintf);

}  // namespace
