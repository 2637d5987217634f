// The AAS compiler's brush BSP build with portalization on rooms grids of growing size, and the
// store of such a tree beside the same vertex and edge lookups through std::unordered_map.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/geometry/Winding.h"
#include "core/lib/Lib.h"
#include "game/ai/AASFileLocal.h"
#include "game/ai/AASSettings.h"
#include "tests/support/BoxMap.h"
#include "tests/support/BoxMapAASBrushes.h"
#include "tests/support/TestCommon.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/Brush.h"
#include "tools/aascompiler/BrushBSP.h"

namespace {

// Builds brush BSP trees from grids of rooms and times two things on them: the build with its
// portals, and the numbering of vertices and edges from a finished tree. The first works on a
// fresh copy of the brushes each time. The other two each prepare one tree outside the timed loop
// and go over it repeatedly; the engine's store leaves numbers in the tree, which Forget clears
// between passes, while the map version only reads it. Each benchmark points common at testCommon
// before it builds anything.
void RoomsBrushes(int count, vxBrushChain& chain) {
    vxBoxMapAASBrushes(vxBoxMapRoomsGrid(count), AREACONTENTS_IMPASSABLE, chain);
}

std::unique_ptr<vxBrushBSP> RoomsTree(int count) {
    vxBrushChain chain;
    RoomsBrushes(count, chain);
    std::unique_ptr<vxBrushBSP> bsp(new vxBrushBSP);
    bsp->BuildFromBrushes(chain, AREACONTENTS_IMPASSABLE, vxAASBuild::BrushesHaveEqualContents);
    // Must follow the build: portals lie between the finished leaves, and both stores read their
    // faces from them.
    bsp->Portalize();
    return bsp;
}

// Zeroes the area and face numbers in the whole tree, so that the next store starts as if the tree
// were new. A portal hangs in the lists of two nodes, and SideOf picks the link that belongs to
// this one; following the other would wander into the neighbour's list.
void Forget(vxBrushBSPTreeNode* node) {
    if (!node) {
        return;
    }
    node->areaNum = 0;
    for (vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
        p->faceNum = 0;
    }
    Forget(node->children[0]);
    Forget(node->children[1]);
}

void BM_AASBrushBSP_ours(benchmark::State& state) {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxBrushChain rooms;
    RoomsBrushes(static_cast<int>(state.range(0)), rooms);
    int leaves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The build gets a copy, so rooms stays as it was made for the next iteration.
        vxBrushChain* chain = rooms.Clone();
        testCommon.Reset();
        state.ResumeTiming();
        // Its destructor runs at the end of the loop body, after the clock has resumed, and so
        // counts in the time.
        vxBrushBSP bsp;
        bsp.BuildFromBrushes(*chain, AREACONTENTS_IMPASSABLE, vxAASBuild::BrushesHaveEqualContents);
        bsp.Portalize();
        // Each split turns one leaf into two, so 3 splits make 4 leaves.
        leaves = bsp.numSplits + 1;
        state.PauseTiming();
        delete chain;
        state.ResumeTiming();
    }
    state.counters["brushes"] = rooms.count;
    state.counters["leaves"] = leaves;
    rooms.DeleteAll();
}
BENCHMARK(BM_AASBrushBSP_ours)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_StoreAAS_ours(benchmark::State& state) {
    common = &testCommon;
    vxLib::common = &testCommon;
    std::unique_ptr<vxBrushBSP> bsp = RoomsTree(1000);
    // Declared before build, which keeps a pointer to it, and so destroyed after it.
    vxAASSettings settings;
    vxAASBuild build;
    build.typeSettings = &settings;
    for (auto _ : state) {
        state.PauseTiming();
        Forget(bsp->root);
        testCommon.Reset();
        state.ResumeTiming();
        build.StoreAAS(*bsp);
    }
    state.counters["areas"] = build.file->GetNumAreas();
    state.counters["vertices"] = build.file->GetNumVertices();
}
BENCHMARK(BM_StoreAAS_ours)->Unit(benchmark::kMillisecond);

// The store's snapping, with the vertices and edges found through hash maps of exact keys.
struct vxMapStore {
    std::unordered_map<int64_t, int> vertices;
    std::unordered_map<uint64_t, int> edges;
    int numVertices = 0;
    int numEdges = 0;

    int Vertex(const vxVec5& p) {
        int64_t key = 0;
        for (int a = 0; a < 3; a++) {
            float c = p[a];
            const float r = std::floor(c + 0.5f);
            if (std::fabs(c - r) < 0.01f) {
                c = r;
            }
            // Packs three coordinates in tenths of a unit, 21 bits each, 63 in all. Adding
            // 1,048,576 makes negatives positive: 12.34 becomes 123, then 1,048,699. Coordinates
            // must stay within about 104,857 units of zero, or they spill into the neighbouring
            // field.
            key = key * 2097152 + static_cast<int64_t>(std::floor(c * 10.0f + 0.5f)) + 1048576;
        }
        // Inserts only when the key is new; otherwise it finds the number given earlier. Points A,
        // B, A get 0, 1, 0, and the count ends at 2.
        auto it = vertices.emplace(key, numVertices);
        numVertices += it.second ? 1 : 0;
        return it.first->second;
    }
    void Edge(int v1, int v2) {
        // Two corners that snapped to one vertex leave no edge.
        if (v1 == v2) {
            return;
        }
        // The smaller number goes in the upper half, so 3 to 7 and 7 to 3 are one edge. Two leaves
        // that share a portal both walk its winding, and this counts its edges once.
        const uint64_t key =
            (static_cast<uint64_t>(v1 < v2 ? v1 : v2) << 32) | static_cast<uint32_t>(v1 < v2 ? v2 : v1);
        numEdges += edges.emplace(key, numEdges).second ? 1 : 0;
    }
    void Node(const vxBrushBSPTreeNode* node) {
        if (!node || (node->contents & AREACONTENTS_IMPASSABLE)) {
            return;
        }
        if (node->children[0] || node->children[1]) {
            Node(node->children[0]);
            Node(node->children[1]);
            return;
        }
        for (const vxBrushBSPPortal* p = node->portals; p; p = p->next[p->SideOf(node)]) {
            const vxWinding& w = *p->winding;
            for (int i = 0; i < w.GetNumPoints(); i++) {
                // The remainder closes the loop: in a winding of 4 points, point 3 joins point 0.
                Edge(Vertex(w[i]), Vertex(w[(i + 1) % w.GetNumPoints()]));
            }
        }
    }
};

void BM_StoreAAS_unorderedmap(benchmark::State& state) {
    common = &testCommon;
    vxLib::common = &testCommon;
    std::unique_ptr<vxBrushBSP> bsp = RoomsTree(1000);
    int vertices = 0;
    for (auto _ : state) {
        // New maps for each pass; old ones would already hold every key and only be searched.
        vxMapStore store;
        store.Node(bsp->root);
        vertices = store.numVertices;
        benchmark::DoNotOptimize(store.numEdges);
    }
    state.counters["vertices"] = vertices;
}
BENCHMARK(BM_StoreAAS_unorderedmap)->Unit(benchmark::kMillisecond);

}  // namespace
