// Typed declarations: parsing 5,000 entity definitions that inherit from each other against
// nlohmann-json reading the same pairs as JSON objects, and emitting particles from a
// view-facing stage and from an aimed stage with a trail of three segments.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/framework/BenchBaseFolder.h"
#include "core/geometry/DrawVert.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclLocal.h"
#include "framework/decls/DeclParticle.h"
#include "game/Game.h"
#include "renderer/RenderWorld.h"

namespace {

// Also the least number of definitions the parse benchmark accepts, and the item count of both
// parsers.
const int DEF_COUNT = 5000;

// Every tenth definition is a base; the others inherit the base before them.
void Generate(std::string& defText, std::string& jsonText) {
    char block[1024];
    jsonText = "[";
    for (int i = 0; i < DEF_COUNT; i++) {
        const bool base = i % 10 == 0;
        // Both strings stay empty for a base, so the %s in the formats below adds nothing there.
        char inherit[64] = "";
        char inheritJson[64] = "";
        if (!base) {
            // i - i % 10 is the nearest base at or below i: definition 23 inherits "bench_20".
            snprintf(inherit, sizeof(inherit), "\t\"inherit\"\t\"bench_%d\"\n", i - i % 10);
            snprintf(inheritJson, sizeof(inheritJson), "\"inherit\":\"bench_%d\",", i - i % 10);
        }
        // Each definition has five pairs of its own, plus "inherit" if it is not a base. For i =
        // 23 the health is 123, the pain sound "bench_pain_2" and the mass "23.5".
        snprintf(block, sizeof(block),
                 "entityDef bench_%d\n{\n%s\t\"spawnclass\"\t\"vxAI\"\n\t\"model\"\t\"models/bench/m%d.md5mesh\"\n"
                 "\t\"health\"\t\"%d\"\n\t\"snd_pain\"\t\"bench_pain_%d\"\n\t\"mass\"\t\"%d.5\"\n}\n\n",
                 i, inherit, i, 100 + i, i % 7, i % 300);
        defText += block;
        // The same values as a JSON object, with the definition's name as one more pair. The comma
        // goes in front of every object but the first, so the array has none before its closing
        // bracket.
        snprintf(block, sizeof(block),
                 "%s{\"name\":\"bench_%d\",%s\"spawnclass\":\"vxAI\",\"model\":\"models/bench/m%d.md5mesh\","
                 "\"health\":\"%d\",\"snd_pain\":\"bench_pain_%d\",\"mass\":\"%d.5\"}\n",
                 i ? "," : "", i, inheritJson, i, 100 + i, i % 7, i % 300);
        jsonText += block;
    }
    jsonText += "]";
}

// Owns the temporary folder, the two texts and the two particle stages. The definition file is in
// place before the file system and the declaration manager start.
struct DeclTypesBenchData {
    std::string root;
    std::string defText;
    std::string jsonText;
    bool startedFileSystem = false;
    vxParticleStage viewStage;
    vxParticleStage aimedStage;

    DeclTypesBenchData() {
        Generate(defText, jsonText);
        root = MakeBaseFolder("vx_decltypesbench");
        mkdir((root + "/base/def").c_str(), 0777);
        WriteBenchText(root + "/base/def/bench.def", defText.c_str());
        startedFileSystem = StartFileSystemAt(root);
        declManagerLocal.Init();
        // Makes the files in "def" known as entity definitions; it needs the manager initialised
        // by the line above.
        declManagerLocal.RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
        viewStage.Default();
        // The aimed stage starts from the same defaults as the other one and changes only its
        // orientation settings, so a difference in time comes from the orientation.
        aimedStage.Default();
        aimedStage.orientation = POR_AIMED;
        // The trail's three segments.
        aimedStage.orientationValues[0] = 3.0f;
        aimedStage.orientationValues[1] = 0.2f;
    }
    // Undoes the set-up in reverse: the manager before the file system it loads from, and the
    // folder when neither uses it any more.
    ~DeclTypesBenchData() {
        declManagerLocal.Shutdown();
        if (startedFileSystem)
            fileSystemLocal.Shutdown(false);
        RemoveBaseFolder(root);
    }
};

DeclTypesBenchData& Data() {
    static DeclTypesBenchData data;
    return data;
}

// The definitions parsed by the declaration manager alone, as the peer reads its pairs: a game in
// the program would precache each definition's media on the way (and this program starts none).
void BM_EntityDefParse_ours(benchmark::State& state) {
    // Called for its effect: the first call writes the files and starts the manager, without which
    // there would be no definitions to count.
    Data();
    const int count = declManagerLocal.GetNumDecls(DECL_ENTITYDEF);
    if (count < DEF_COUNT) {
        state.SkipWithError("definitions missing");
        return;
    }
    vxGame* const savedGame = game;
    // The pointer is global, so the value saved above is put back after the loop. A new early
    // return between the two would have to restore it as well.
    game = nullptr;
    const vxList<vxDeclLocal*>& records = declManagerLocal.GetDeclList(DECL_ENTITYDEF);
    size_t pairs = 0;
    for (auto _ : state) {
        // All records are invalidated before the first is parsed, so no definition can use a base
        // left parsed by the previous iteration.
        for (int i = 0; i < count; i++) {
            records[i]->Invalidate();
        }
        for (int i = 0; i < count; i++) {
            const vxDecl* decl = declManagerLocal.DeclByIndex(DECL_ENTITYDEF, i, true);
            // The cast is valid because the index was looked up among DECL_ENTITYDEF only. The sum
            // gives the parsed pairs a use.
            pairs += static_cast<size_t>(static_cast<const vxDeclEntityDef*>(decl)->keyValues.GetNumKeyVals());
        }
    }
    game = savedGame;
    benchmark::DoNotOptimize(pairs);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * DEF_COUNT);
}

void BM_EntityDefParse_nlohmann(benchmark::State& state) {
    const std::string& text = Data().jsonText;
    size_t pairs = 0;
    for (auto _ : state) {
        // The last argument turns exceptions off; malformed text then yields a discarded value,
        // which the next line tests.
        nlohmann::json document = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (document.is_discarded()) {
            state.SkipWithError("bad JSON");
            return;
        }
        // The size of the top-level array is its number of objects, 5,000 here; the sum only keeps
        // the parsed document in use.
        pairs += document.size();
    }
    benchmark::DoNotOptimize(pairs);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * DEF_COUNT);
}

// One iteration emits one particle; the time per iteration is the time per particle.
void EmitParticles(benchmark::State& state, const vxParticleStage& stage) {
    renderEntity_t entity = {};
    entity.axis.Identity();
    renderView_t view = {};
    view.viewAxis.Identity();
    // Four vertices for each quad the stage can need for one particle. The buffer is allocated
    // once and overwritten by each particle.
    std::vector<vxDrawVert> verts(static_cast<size_t>(stage.QuadsPerParticle()) * 4);
    // Holds pointers to the local entity and view, so these must live as long as the loop runs.
    vxParticleGen g = {};
    g.entity = &entity;
    g.view = &view;
    g.axis.Identity();
    int index = 0;
    int vertices = 0;
    for (auto _ : state) {
        g.index = index;
        // Spreads the particles over their life: index 100 gives 3/97, about 0.03, and the largest
        // value, 96/97, stays below 1.
        g.lifeFraction = static_cast<float>(index % 97) / 97.0f;
        // Derived from the fraction, so the two always describe the same moment of the particle's
        // life.
        g.age = g.lifeFraction * stage.lifeTime;
        // Seeding from the index makes a particle depend on its index alone, so both stages are
        // measured with the same series of random seeds.
        g.seed.SetSeed(index);
        g.birthSeed.SetSeed(index);
        vertices += stage.EmitParticle(&g, verts.data());
        // Wraps to 0 after 1023, so the loop repeats the same 1,024 particles however long it
        // runs.
        index = (index + 1) & 1023;
    }
    benchmark::DoNotOptimize(vertices);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

// Data() is evaluated before EmitParticles starts, so building the shared data stays outside the
// timed loop.
void BM_EmitParticle_view(benchmark::State& state) { EmitParticles(state, Data().viewStage); }
void BM_EmitParticle_aimed3(benchmark::State& state) { EmitParticles(state, Data().aimedStage); }

BENCHMARK(BM_EntityDefParse_ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntityDefParse_nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmitParticle_view)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_EmitParticle_aimed3)->Unit(benchmark::kNanosecond);

}  // namespace
