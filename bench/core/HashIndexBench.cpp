// Looking names up through a hash index over a parallel list, against std::unordered_map.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"

namespace {

// Distinct pseudo-random names, and a scrambled order in which to look them up.
std::vector<int> MakeNames(int count) {
    std::vector<int> names(count);
    unsigned int state = 12345u;
    for (int i = 0; i < count; i++) {
        state = state * 1664525u + 1013904223u;
        // The upper 16 bits are random and the lower 16 hold the index, which keeps names distinct
        // up to 65536 of them, the largest size run here. Names can be negative.
        names[i] = static_cast<int>((state & 0xffff0000u) | static_cast<unsigned int>(i));
    }
    return names;
}

std::vector<int> LookupOrder(int count) {
    std::vector<int> order(count);
    for (int i = 0; i < count; i++) {
        // 7919 is odd and the counts used are powers of two, so each index comes up exactly once.
        // For 1024 the order begins 0, 751, 478. The 64-bit product leaves room for larger counts.
        order[i] = static_cast<int>((static_cast<long long>(i) * 7919) % count);
    }
    return order;
}

int NameKey(int name) {
    unsigned int h = static_cast<unsigned int>(name) * 2654435761u;
    // The low bits of the product depend only on the low bits of the name, which are just its
    // index, so the upper bits are folded into them.
    return static_cast<int>(h ^ (h >> 15));
}

// One bucket per name, as the engine sizes its larger indices.
int HashSizeFor(int count) {
    // Rounds up to a power of two: 1000 gives 1024, and 1024 stays as it is.
    int size = 1;
    while (size < count) {
        size <<= 1;
    }
    return size;
}

}  // namespace

static void BM_HashIndexLookup_ours(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<int> names = MakeNames(count);
    const std::vector<int> order = LookupOrder(count);
    vxList<int> list;
    vxHashIndex hash(HashSizeFor(count), count);
    for (int name : names) {
        // The hash keeps only the list position under the key; the name itself stays in the list.
        hash.Add(NameKey(name), list.Append(name));
    }
    for (auto _ : state) {
        long long sum = 0;
        for (int o : order) {
            const int name = names[o];
            int i = hash.First(NameKey(name));
            // Different names can share a chain, so each candidate is compared with the list until
            // the name matches or -1 ends the chain.
            while (i != -1 && list[i] != name) {
                i = hash.Next(i);
            }
            sum += i;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_HashIndexLookup_ours)->Arg(1024)->Arg(65536);

static void BM_HashIndexLookup_unordered_map(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<int> names = MakeNames(count);
    const std::vector<int> order = LookupOrder(count);
    std::unordered_map<int, int> map;
    // Room for all names is reserved up front, so the map does not rehash while it is filled.
    map.reserve(count);
    for (int i = 0; i < count; i++) {
        map.emplace(names[i], i);
    }
    for (auto _ : state) {
        long long sum = 0;
        for (int o : order) {
            auto found = map.find(names[o]);
            // The stored value is the name's index, and a miss adds -1, so this sum matches the
            // one in BM_HashIndexLookup_ours.
            sum += found == map.end() ? -1 : found->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_HashIndexLookup_unordered_map)->Arg(1024)->Arg(65536);
