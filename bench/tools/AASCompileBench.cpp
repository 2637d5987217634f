// The navigation compiler's growth: "runAAS" of a map of N boxes (16 x 16 x 32 on a 96-unit grid
// inside a sealed hull of six brushes, a player start and a demo monster), run in process into a
// memory file system, at 1,000 and 10,000 boxes; and the brush merge stage alone on the same
// brushes. The map has no render file, so every brush side is kept, as for a map not yet dmapped.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>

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

// N boxes on a square grid in one sealed hall.
vxBoxMap BoxesMap(int boxes) {
    vxBoxMap map;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(boxes > 1 ? boxes : 1))));
    const float spacing = 96.0f, margin = 64.0f, height = 128.0f;
    const float extent = 2.0f * margin + side * spacing;
    map.AddRoom(0, vxVec3(0, 0, 0), vxVec3(extent, extent, height), 16.0f, "textures/two_rooms/wall");
    int placed = 0;
    for (int y = 0; y < side && placed < boxes; y++) {
        for (int x = 0; x < side && placed < boxes; x++, placed++) {
            const vxVec3 o(margin + x * spacing + 40.0f, margin + y * spacing + 40.0f, 0.0f);
            map.AddBox(0, o, o + vxVec3(16, 16, 32), "textures/two_rooms/wall");
        }
    }
    map.AddEntity({{"classname", "light"}, {"origin", "32 32 96"}, {"light_radius", "300 300 300"}});
    map.AddEntity({{"classname", "info_player_start"}, {"origin", "32 32 1"}});
    map.AddEntity({{"classname", "monster_demo"}, {"origin", "48 32 1"}});
    return map;
}

// def/aas.def's aas48, flooded from the player start (the benchmark has no game to look the
// demo monster's definition up in).
class vxAASBenchGameEdit : public vxDmapTestGameEdit {
public:
    vxAASBenchGameEdit() {
        defs["aas_types"].Set("type1", "aas48");
        vxDict& d = defs["aas48"];
        const char* const keys[][2] = {
            {"mins", "-16 -16 0"},           {"maxs", "16 16 72"},       {"usePatches", "0"},
            {"writeBrushMap", "0"},          {"playerFlood", "1"},       {"allowSwimReachabilities", "0"},
            {"allowFlyReachabilities", "0"}, {"fileExtension", "aas48"}, {"gravity", "0 0 -1066"},
            {"maxStepHeight", "14"},         {"maxBarrierHeight", "32"}, {"maxWaterJumpHeight", "20"},
            {"maxFallHeight", "64"},         {"minFloorCos", "0.7"},     {"tt_barrierJump", "100"},
            {"tt_startCrouching", "100"},    {"tt_waterJump", "100"},    {"tt_startWalkOffLedge", "100"},
        };
        for (const auto& kv : keys) {
            d.Set(kv[0], kv[1]);
        }
    }
    const vxDict* FindEntityDefDict(const char* name, bool) override {
        auto it = defs.find(name);
        return it == defs.end() ? nullptr : &it->second;
    }
    std::map<std::string, vxDict> defs;
};

struct AASBenchWorld {
    vxDmapTestFiles files;
    vxDmapTestDecls decls;
    vxAASBenchGameEdit edit;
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

void BM_RunAASBoxes_ours(benchmark::State& state) {
    AASBenchWorld world;
    world.files.files["maps/boxes.map"] = BoxesMap(static_cast<int>(state.range(0))).Text();
    for (auto _ : state) {
        world.files.written.clear();
        testCommon.Reset();
        vxCmdArgs args;
        args.TokenizeString("runAAS boxes", false);
        try {
            RunAASCommand(args);
        } catch (const vxTestError& error) {
            state.SkipWithError(error.what());
            break;
        }
        if (world.files.written.count("maps/boxes.aas48") != 1) {
            state.SkipWithError("no .aas48 written");
            break;
        }
    }
    state.counters["boxes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RunAASBoxes_ours)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The merge stage alone on the boxes' brushes, before any expansion.
void BM_MergeBoxes_ours(benchmark::State& state) {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxBrushChain boxes;
    vxBoxMapAASBrushes(BoxesMap(static_cast<int>(state.range(0))), 1, boxes);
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
