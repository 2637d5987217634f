// The navigation types the compiler benchmarks look up, as def/aas.def gives them: aas48,
// flooded from the player start (the benchmarks have no game to find a monster's definition in).
#ifndef VX_BENCH_TOOLS_AAS48BENCHGAMEEDIT_H
#define VX_BENCH_TOOLS_AAS48BENCHGAMEEDIT_H

#include <map>
#include <string>

#include "core/lib/Dict.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"

class vxAAS48BenchGameEdit : public vxDmapTestGameEdit {
public:
    vxAAS48BenchGameEdit() {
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

#endif
