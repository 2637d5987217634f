// The navigation compiler's growth: "runAAS" of a map of N boxes (16 x 16 x 32 on a 96-unit grid
// inside a sealed hull of six brushes, a player start and a demo monster), run in process into a
// memory file system, at 100, 1,000 and 5,000 boxes; and the brush merge stage alone on the same
// brushes. The map has no render file, so every brush side is kept, as for a map not yet dmapped.
// Each box makes about six areas (the middle of its top, the four ledge strips round it and a
// floor piece), so 5,000 boxes come near the 32,767 areas a file can number; 10,000 are refused
// at the store. Beside them, the grid of rooms the map compiler's growth benchmark compiles.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/tools/AAS48BenchGameEdit.h"
#include "core/lib/CmdArgs.h"
#include "core/lib/Dict.h"
#include "core/lib/Lib.h"
#include "game/ai/AASFile.h"
#include "tests/support/BoxMap.h"
#include "tests/support/BoxMapAASBrushes.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/ToolCommands.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/BrushChain.h"

namespace {

struct AASBenchWorld {
    vxDmapTestFiles files;
    vxDmapTestDecls decls;
    vxAAS48BenchGameEdit edit;
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> installLibFiles{vxLib::fileSystem, &files};
    vxScopedGlobal<vxDeclManager> installDecls{declManager, &decls};
    vxScopedGlobal<vxGameEdit> installEdit{gameEdit, &edit};

    AASBenchWorld() {
        common = &testCommon;
        vxLib::common = &testCommon;
        static bool started = false;
        if (!started) {
            vxLib::Init();
            started = true;
        }
    }
};

// "runAAS" of a map already written as "maps/<name>.map"; false after a skip.
bool RunAASOnce(benchmark::State& state, AASBenchWorld& world, const char* name) {
    world.files.written.clear();
    testCommon.Reset();
    vxCmdArgs args;
    args.TokenizeString((std::string("runAAS ") + name).c_str(), false);
    try {
        RunAASCommand(args);
    } catch (const vxTestError& error) {
        state.SkipWithError(error.what());
        return false;
    }
    if (world.files.written.count(std::string("maps/") + name + ".aas48") != 1) {
        state.SkipWithError("no .aas48 written");
        return false;
    }
    return true;
}

void BM_RunAASBoxes_ours(benchmark::State& state) {
    AASBenchWorld world;
    world.files.files["maps/boxes.map"] = vxBoxMapBoxField(static_cast<int>(state.range(0))).Text();
    for (auto _ : state) {
        if (!RunAASOnce(state, world, "boxes")) {
            break;
        }
    }
    state.counters["boxes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RunAASBoxes_ours)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// "runAAS" of the sealed grid of rooms the map compiler's growth benchmark compiles (area-portal
// doors between blocks of rooms), at about 1,000, 3,000 and 10,000 brushes: the navigation build
// should grow as the map does.
void BM_RunAASRoomsGrid_ours(benchmark::State& state) {
    AASBenchWorld world;
    world.files.files["maps/rooms.map"] =
        vxBoxMapRoomsGrid(static_cast<int>(state.range(0)), "textures/test/areaportal").Text();
    for (auto _ : state) {
        if (!RunAASOnce(state, world, "rooms")) {
            break;
        }
    }
    state.counters["brushes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RunAASRoomsGrid_ours)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The merge stage alone on the boxes' brushes, before any expansion.
void BM_MergeBoxes_ours(benchmark::State& state) {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxBrushChain boxes;
    vxBoxMapAASBrushes(vxBoxMapBoxField(static_cast<int>(state.range(0))), 1, boxes);
    for (auto _ : state) {
        state.PauseTiming();
        vxBrushChain* chain = boxes.Clone();
        testCommon.Reset();
        state.ResumeTiming();
        chain->MergeBrushes(vxAASBuild::MayMergeBrushes);
        state.PauseTiming();
        chain->DeleteAll();
        delete chain;
        state.ResumeTiming();
    }
    boxes.DeleteAll();
    state.counters["brushes"] = static_cast<double>(state.range(0) + 6);
}
BENCHMARK(BM_MergeBoxes_ours)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
