// Dictionary lookups and insertions against std::unordered_map with the same case-insensitive
// key rule, and the cost of pooled strings coming and going.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/lib/Dict.h"

namespace {

// Spawn-argument-like names of mixed case, distinct without case.
std::vector<std::string> MakeKeys(int count, const char* stem) {
    std::vector<std::string> keys;
    keys.reserve(count);
    for (int i = 0; i < count; i++) {
        // The number at the end keeps the keys distinct: index 0 gives "find_Target0", index 1
        // "find_param1".
        keys.push_back(std::string(stem) + (i % 3 == 0 ? "_Target" : "_param") + std::to_string(i));
    }
    return keys;
}

// Visits every key once in an order unlike that of insertion. 7919 is prime and shares no factor
// with the sizes used, so no index repeats: 10,000 keys go 0, 7919, 5838, 3757.
std::vector<int> LookupOrder(int count) {
    std::vector<int> order(count);
    for (int i = 0; i < count; i++) {
        // The product is formed in 64 bits, since it would overflow an int for counts above about
        // 271,000.
        order[i] = static_cast<int>((static_cast<long long>(i) * 7919) % count);
    }
    return order;
}

// An FNV-1a hash over the letters folded to lower case. Keys that NoCaseEqual calls equal must
// hash alike, or the map would look in the wrong bucket.
struct NoCaseHash {
    size_t operator()(const std::string& s) const {
        size_t h = 14695981039346656037ull;
        for (unsigned char c : s) {
            // Adding 32 turns 'A' to 'Z' into 'a' to 'z'. Other bytes pass unchanged.
            h = (h ^ static_cast<size_t>(c >= 'A' && c <= 'Z' ? c + 32 : c)) * 1099511628211ull;
        }
        return h;
    }
};

// Uses the engine's own comparison, so both containers follow one rule for equal keys.
struct NoCaseEqual {
    bool operator()(const std::string& a, const std::string& b) const {
        return vxStr::CompareNoCase(a.c_str(), b.c_str()) == 0;
    }
};

typedef std::unordered_map<std::string, std::string, NoCaseHash, NoCaseEqual> PeerMap;

}  // namespace

static void BM_DictFind_ours(benchmark::State& state) {
    // Called in each engine benchmark before its first dictionary, because a filter may run any of
    // them alone.
    vxDict::Init();
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> keys = MakeKeys(count, "find");
    const std::vector<int> order = LookupOrder(count);
    vxDict dict;
    for (const std::string& key : keys) {
        dict.Set(key.c_str(), "1");
    }
    for (auto _ : state) {
        size_t found = 0;
        for (int o : order) {
            // Counting the keys found makes each lookup's result matter, so none can be optimized
            // away.
            found += dict.FindKey(keys[o].c_str()) != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    // One item is one lookup, which lets the two sizes be compared per key.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DictFind_ours)->Arg(16)->Arg(10000);

static void BM_DictFind_unordered_map(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> keys = MakeKeys(count, "find");
    const std::vector<int> order = LookupOrder(count);
    PeerMap map;
    for (const std::string& key : keys) {
        map[key] = "1";
    }
    for (auto _ : state) {
        size_t found = 0;
        for (int o : order) {
            found += map.find(keys[o]) != map.end();
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DictFind_unordered_map)->Arg(16)->Arg(10000);

// Filling a dictionary whose texts other dictionaries already hold: only references are taken.
static void BM_DictSet_ours(benchmark::State& state) {
    vxDict::Init();
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> keys = MakeKeys(count, "set");
    // Holds every text for the whole run. The dictionaries made in the loop can then come and go
    // without emptying the pool.
    vxDict holder;
    for (const std::string& key : keys) {
        holder.Set(key.c_str(), key.c_str());
    }
    for (auto _ : state) {
        // Made inside the loop, so its destruction is timed along with the filling.
        vxDict dict;
        for (const std::string& key : keys) {
            dict.Set(key.c_str(), key.c_str());
        }
        benchmark::DoNotOptimize(dict.GetNumKeyVals());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DictSet_ours)->Arg(16)->Arg(10000);

static void BM_DictSet_unordered_map(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> keys = MakeKeys(count, "set");
    for (auto _ : state) {
        PeerMap map;
        for (const std::string& key : keys) {
            // Stores its own copies of key and value, where the engine's dictionary refers to
            // pooled texts.
            map[key] = key;
        }
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DictSet_unordered_map)->Arg(16)->Arg(10000);

// Pool churn: texts held by no other dictionary are pooled on Set and destroyed on Clear, each
// removal renumbering the pool's hash index.
static void BM_DictPoolChurn_ours(benchmark::State& state) {
    vxDict::Init();
    const int count = static_cast<int>(state.range(0));
    const std::vector<std::string> keys = MakeKeys(count, "churn");
    for (auto _ : state) {
        // No holder exists here, so when this dictionary ends its texts leave the pool, and the
        // next pass has to add them all again.
        vxDict dict;
        for (const std::string& key : keys) {
            dict.Set(key.c_str(), key.c_str());
        }
        benchmark::DoNotOptimize(dict.GetNumKeyVals());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DictPoolChurn_ours)->Arg(16)->Arg(1000)->Arg(10000);
