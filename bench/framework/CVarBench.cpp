// Console-variable lookup by name: the system's case-insensitive hash index against a
// case-insensitive std::unordered_map, on a few hundred engine-like names looked up in mixed
// letter case.
#include <benchmark/benchmark.h>

#include <strings.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/CVarSystem.h"

namespace {

// Names like "r_shadowQuality17", spread over the owners' prefixes; the lookup texts have
// every other name raised to capitals.
struct CVarNames {
    // names[i] and lookups[i] spell the same variable and may differ only in letter case, so any
    // lookup text has a registered counterpart.
    std::vector<std::string> names;
    std::vector<std::string> lookups;
    // The prefix changes with each step and the word every ten steps, while the number at the end
    // keeps names unique. For i = 17 the parts are prefixes[7], words[1] and 17, giving
    // "pm_maxFps17".
    explicit CVarNames(int count) {
        const char* prefixes[] = {"com_", "r_", "s_", "g_", "net_", "ui_", "si_", "pm_", "fs_", "image_"};
        const char* words[] = {"shadowQuality", "maxFps",  "showTris", "volume",         "allowCheats",
                               "playerName",    "gravity", "basePath", "useCompression", "skipBump"};
        for (int i = 0; i < count; i++) {
            std::string name = std::string(prefixes[i % 10]) + words[(i / 10) % 10] + std::to_string(i);
            names.push_back(name);
            // Odd entries are raised after the original spelling has been stored, so 17 stays
            // "pm_maxFps17" in names and becomes "PM_MAXFPS17" in lookups. Digits and underscores
            // pass through unchanged.
            if (i & 1) {
                for (char& c : name) {
                    c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
                }
            }
            lookups.push_back(name);
        }
    }
};

// 32-bit FNV-1a over lower-cased characters. Capitals are folded before mixing ('R', 82, becomes
// 114, 'r') because the map requires keys that NoCaseEqual calls equal to have equal hashes.
struct NoCaseHash {
    size_t operator()(std::string_view s) const {
        uint32_t h = 2166136261u;
        for (unsigned char c : s) {
            h = (h ^ ((c >= 'A' && c <= 'Z') ? c + 32u : c)) * 16777619u;
        }
        return h;
    }
};

struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const {
        // Sizes are compared first, which rejects prefixes and keeps strncasecmp within both
        // views; a string_view need not end in a zero.
        return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
    }
};

void BM_CVarFind_ours(benchmark::State& state) {
    const CVarNames names(static_cast<int>(state.range(0)));
    // The variables are set before timing starts, so the loop measures lookups of names that have
    // already been given a value.
    for (const std::string& name : names.names) {
        cvarSystem->SetCVarString(name.c_str(), "1");
    }
    for (auto _ : state) {
        for (const std::string& lookup : names.lookups) {
            benchmark::DoNotOptimize(cvarSystem->Find(lookup.c_str()));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.lookups.size()));
}

void BM_CVarFind_unordered_map(benchmark::State& state) {
    const CVarNames names(static_cast<int>(state.range(0)));
    // The keys are views into names.names, not copies. names is const and declared before the map,
    // so its strings neither move nor die while the map uses them.
    std::unordered_map<std::string_view, vxCVar*, NoCaseHash, NoCaseEqual> map;
    for (const std::string& name : names.names) {
        cvarSystem->SetCVarString(name.c_str(), "1");
        map[name] = cvarSystem->Find(name.c_str());
    }
    for (auto _ : state) {
        for (const std::string& lookup : names.lookups) {
            // Going through c_str() makes the map side measure the length on each lookup, since
            // Find also receives only a zero-terminated string.
            auto it = map.find(std::string_view(lookup.c_str()));
            benchmark::DoNotOptimize(it == map.end() ? nullptr : it->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.lookups.size()));
}

}  // namespace

// With 100 names each prefix and word pair occurs once; with 400 it occurs four times, told apart
// by the number.
BENCHMARK(BM_CVarFind_ours)->Arg(100)->Arg(400);
BENCHMARK(BM_CVarFind_unordered_map)->Arg(100)->Arg(400);
