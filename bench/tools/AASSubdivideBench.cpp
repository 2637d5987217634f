// The AAS compiler's portal merging on the tree of a rooms grid beside CGAL's 2D convex hull of
// the same coplanar portal groups, the growth of the ledge subdivision with terraces, and the
// growth of the leaf merge with the size of an empty hall.
#include <benchmark/benchmark.h>

#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "core/geometry/Winding.h"
#include "core/lib/Lib.h"
#include "game/ai/AASSettings.h"
#include "tests/support/BoxMap.h"
#include "tests/support/BoxMapAASBrushes.h"
#include "tests/support/TestCommon.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/Brush.h"
#include "tools/aascompiler/BrushBSP.h"

#if VX_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>
#endif

namespace {

const vxBounds MOVER_BOX(vxVec3(-16, -16, 0), vxVec3(16, 16, 72));

void ChainFromMap(const vxBoxMap& map, vxBrushChain& chain) {
    for (const vxBoxMap::entity_t& e : map.entities) {
        for (const vxBoxMap::brush_t& mapBrush : e.brushes) {
            if (vxBrush* b = vxBoxMapAASBrush(mapBrush, AREACONTENTS_IMPASSABLE)) {
                b->ExpandForAxialBox(MOVER_BOX);
                chain.Append(b);
            }
        }
    }
}

// The tree with its outside made solid, as after outside removal.
std::unique_ptr<vxBrushBSP> TreeOf(const vxBoxMap& map) {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxBrushChain chain;
    ChainFromMap(map, chain);
    std::unique_ptr<vxBrushBSP> bsp(new vxBrushBSP);
    bsp->BuildFromBrushes(chain, AREACONTENTS_IMPASSABLE, vxAASBuild::BrushesHaveEqualContents);
    bsp->Portalize();
    bsp->outside->contents = AREACONTENTS_IMPASSABLE;
    testCommon.Reset();
    return bsp;
}

void BM_MergePortals_ours(benchmark::State& state) {
    const vxBoxMap map = vxBoxMapRoomsGrid(1000);
    int merged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<vxBrushBSP> bsp = TreeOf(map);
        state.ResumeTiming();
        bsp->MergePortals(AREACONTENTS_IMPASSABLE);
        merged = bsp->numMergedPortals;
        state.PauseTiming();
        bsp.reset();
        testCommon.Reset();
        state.ResumeTiming();
    }
    state.counters["merged"] = merged;
}
BENCHMARK(BM_MergePortals_ours)->Unit(benchmark::kMillisecond);

#if VX_HAVE_CGAL
typedef CGAL::Exact_predicates_inexact_constructions_kernel vxHullKernel;

// Every leaf's portals grouped by plane, each group of two or more joined by the hull of its
// points projected along the plane's dominant axis.
void BM_MergePortals_cgal(benchmark::State& state) {
    std::unique_ptr<vxBrushBSP> bsp = TreeOf(vxBoxMapRoomsGrid(1000));
    std::vector<const vxBrushBSPTreeNode*> leaves;
    std::vector<const vxBrushBSPTreeNode*> stack{bsp->root};
    while (!stack.empty()) {
        const vxBrushBSPTreeNode* n = stack.back();
        stack.pop_back();
        if (n->children[0]) {
            stack.push_back(n->children[0]);
            stack.push_back(n->children[1]);
        } else if (!(n->contents & AREACONTENTS_IMPASSABLE)) {
            leaves.push_back(n);
        }
    }
    // The plane numbers the merge would give, outside the timing.
    for (const vxBrushBSPTreeNode* leaf : leaves) {
        for (vxBrushBSPPortal* p = leaf->portals; p; p = p->next[p->SideOf(leaf)]) {
            if (p->planeNum == -1) {
                p->planeNum = bsp->portalPlanes.FindOrAddPlane(p->plane, 0.00001f, 0.01f);
            }
        }
    }
    size_t hullPoints = 0;
    for (auto _ : state) {
        for (const vxBrushBSPTreeNode* leaf : leaves) {
            std::map<int, std::vector<const vxBrushBSPPortal*>> groups;
            for (const vxBrushBSPPortal* p = leaf->portals; p; p = p->next[p->SideOf(leaf)]) {
                groups[p->planeNum >> 1].push_back(p);
            }
            for (const auto& group : groups) {
                if (group.second.size() < 2) {
                    continue;
                }
                const vxVec3 n = group.second[0]->plane.Normal();
                const int drop = std::fabs(n.z) >= std::fabs(n.x) && std::fabs(n.z) >= std::fabs(n.y)
                                     ? 2
                                     : (std::fabs(n.y) >= std::fabs(n.x) ? 1 : 0);
                std::vector<vxHullKernel::Point_2> points;
                for (const vxBrushBSPPortal* p : group.second) {
                    for (int k = 0; k < p->winding->GetNumPoints(); k++) {
                        const vxVec5& v = (*p->winding)[k];
                        const float c[3] = {v.x, v.y, v.z};
                        points.emplace_back(c[(drop + 1) % 3], c[(drop + 2) % 3]);
                    }
                }
                std::vector<vxHullKernel::Point_2> hull;
                CGAL::convex_hull_2(points.begin(), points.end(), std::back_inserter(hull));
                hullPoints += hull.size();
            }
        }
    }
    benchmark::DoNotOptimize(hullPoints);
}
BENCHMARK(BM_MergePortals_cgal)->Unit(benchmark::kMillisecond);
#endif

// A staircase of steps higher than a step height, each top edge a ledge.
vxBoxMap Terraces(int steps) {
    vxBoxMap map;
    for (int i = 0; i < steps; i++) {
        map.AddBox(0, vxVec3(i * 64.0f, 0, 0), vxVec3((i + 1) * 64.0f, 128, 24.0f * (i + 1)), "step");
    }
    return map;
}

vxAASSettings MoverSettings() {
    vxAASSettings settings;
    settings.SetGravity(vxVec3(0, 0, -1066));
    settings.boundingBoxes[0] = MOVER_BOX;
    return settings;
}

// The map's tree after gravitational subdivision for the settings, the build kept for the stage
// measured next.
std::unique_ptr<vxBrushBSP> SubdividedTree(const vxBoxMap& map, const vxAASSettings& settings, vxAASBuild& build) {
    std::unique_ptr<vxBrushBSP> bsp = TreeOf(map);
    build.typeSettings = &settings;
    build.GravitationalSubdivision(*bsp);
    return bsp;
}

void BM_LedgeSubdivision_ours(benchmark::State& state) {
    const vxBoxMap map = Terraces(static_cast<int>(state.range(0)));
    const vxAASSettings settings = MoverSettings();
    int ledges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vxAASBuild build;
        std::unique_ptr<vxBrushBSP> bsp = SubdividedTree(map, settings, build);
        state.ResumeTiming();
        build.LedgeSubdivision(*bsp);
        ledges = build.ledgeList.Num();
        state.PauseTiming();
        bsp.reset();
        testCommon.Reset();
        state.ResumeTiming();
    }
    state.counters["ledges"] = ledges;
}
BENCHMARK(BM_LedgeSubdivision_ours)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// An empty hall of side x side x 16 cells of the 512-unit grid inside walls 256 thick: its open
// leaves all merge into one floor leaf and one gap leaf above it, the merged leaf growing to
// thousands of portals.
vxBoxMap EmptyHall(int side) {
    vxBoxMap map;
    map.AddRoom(0, vxVec3(0, 0, 0), vxVec3(side * 512.0f, side * 512.0f, 16 * 512.0f), 256.0f,
                "textures/two_rooms/wall");
    return map;
}

void BM_MergeLeafNodesHall_ours(benchmark::State& state) {
    const vxBoxMap map = EmptyHall(static_cast<int>(state.range(0)));
    const vxAASSettings settings = MoverSettings();
    int merged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        vxAASBuild build;
        std::unique_ptr<vxBrushBSP> bsp = SubdividedTree(map, settings, build);
        bsp->MergePortals(AREACONTENTS_IMPASSABLE);
        bsp->MeltPortals(AREACONTENTS_IMPASSABLE);
        testCommon.Reset();
        state.ResumeTiming();
        build.MergeLeafNodes(*bsp);
        merged = build.numMergedLeafNodes;
        state.PauseTiming();
        bsp.reset();
        testCommon.Reset();
        state.ResumeTiming();
    }
    state.counters["merged"] = merged;
}
// 8 and 25 cells a side: about ten times the leaves.
BENCHMARK(BM_MergeLeafNodesHall_ours)->Arg(8)->Arg(25)->Unit(benchmark::kMillisecond);

}  // namespace
