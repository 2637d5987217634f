// The map compiler's brush cut against CGAL's mesh clipping, and the growth of the entity flood
// with the size of a rooms grid.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "core/geometry/MapFile.h"
#include "core/geometry/Winding.h"
#include "core/lib/Lib.h"
#include "tests/support/BoxMap.h"
#include "tests/support/TestCommon.h"
#include "tools/mapcompiler/Brushes.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/EntityFlood.h"
#include "tools/mapcompiler/FaceBsp.h"
#include "tools/mapcompiler/MapLoad.h"
#include "tools/mapcompiler/TreePortals.h"

#if VX_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/generators.h>
#endif

namespace {

// Times four stages of map compiling work: cutting a brush by a plane, the same cut with CGAL on
// closed meshes, the entity flood, and the making of tree portals. Both cuts draw on one set of
// random boxes and planes from CutWork. The other two build a rooms grid by hand as a
// floodWorld_t, publish it through dmapGlobals and rebuild or reset what the stage changes outside
// the timing. Brushes and trees refer to planes by number, so the global plane list is emptied
// before they are made and again only when they are gone.
struct cutWork_t {
    std::vector<vxBounds> boxes;
    std::vector<vxPlane> planes;  // one through each box
};

const cutWork_t& CutWork() {
    static cutWork_t work;
    // Filled on the first call and shared afterwards, so both cutters get the same input whichever
    // runs first.
    if (work.boxes.empty()) {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> position(-4096.0f, 4096.0f);
        std::uniform_real_distribution<float> size(8.0f, 256.0f);
        std::uniform_real_distribution<float> direction(-1.0f, 1.0f);
        std::uniform_real_distribution<float> offset(-0.3f, 0.3f);
        for (int i = 0; i < 10000; i++) {
            const vxVec3 mins(position(random), position(random), position(random));
            const vxVec3 extent(size(random), size(random), size(random));
            work.boxes.push_back(vxBounds(mins, mins + extent));
            vxVec3 normal(direction(random), direction(random), direction(random));
            // Normalize returns the old length; a zero vector has no direction, so it is replaced
            // by straight up.
            if (normal.Normalize() == 0.0f) {
                normal = vxVec3(0, 0, 1);
            }
            vxPlane plane(normal, 0.0f);
            // One factor between 0.2 and 0.8 serves all three axes, so the point lies on the box's
            // diagonal, well inside. With mins 0 and extent 100 it falls between 20 and 80 on each
            // axis, and the plane cuts every box in two.
            const vxVec3 through = mins + extent * (0.5f + offset(random));
            plane.FitThroughPoint(through);
            work.planes.push_back(plane);
        }
    }
    return work;
}

void BM_CutBrush_ours(benchmark::State& state) {
    common = &testCommon;
    vxLib::common = &testCommon;
    const cutWork_t& work = CutWork();
    dmapGlobals.planes.Clear();
    dmapGlobals.planes.SetGranularity(1024);
    std::vector<vxDmapBrush*> brushes;
    std::vector<int> planeNums;
    for (size_t i = 0; i < work.boxes.size(); i++) {
        // Brushes and plane numbers are made before the loop, which leaves plane lookup out of the
        // figure.
        brushes.push_back(MakeBoxBrush(work.boxes[i]));
        planeNums.push_back(FindOrAddMapPlane(work.planes[i]));
    }
    for (auto _ : state) {
        float kept = 0.0f;
        for (size_t i = 0; i < brushes.size(); i++) {
            vxDmapBrush* front;
            vxDmapBrush* back;
            // The same brushes are cut in every pass and freed only after the loop, so this relies
            // on the cut leaving its input whole. Both halves belong to the caller; freeing them
            // is part of the time measured.
            CutBrushByPlane(brushes[i], planeNums[i], &front, &back);
            kept += front ? front->bounds[1].x : 0.0f;
            DeleteDmapBrush(front);
            DeleteDmapBrush(back);
        }
        benchmark::DoNotOptimize(kept);
    }
    for (vxDmapBrush* b : brushes) {
        DeleteDmapBrush(b);
    }
    dmapGlobals.planes.Clear();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(brushes.size()));
}
BENCHMARK(BM_CutBrush_ours)->Unit(benchmark::kMillisecond);

#if VX_HAVE_CGAL
// The same boxes as closed meshes, each copy clipped by its plane with the volume kept.
void BM_CutBrush_cgal(benchmark::State& state) {
    typedef CGAL::Exact_predicates_inexact_constructions_kernel kernel_t;
    typedef CGAL::Surface_mesh<kernel_t::Point_3> mesh_t;
    const cutWork_t& work = CutWork();
    std::vector<mesh_t> meshes(work.boxes.size());
    std::vector<kernel_t::Plane_3> planes;
    for (size_t i = 0; i < work.boxes.size(); i++) {
        const vxBounds& b = work.boxes[i];
        CGAL::make_hexahedron(kernel_t::Point_3(b[0].x, b[0].y, b[0].z), kernel_t::Point_3(b[1].x, b[0].y, b[0].z),
                              kernel_t::Point_3(b[1].x, b[1].y, b[0].z), kernel_t::Point_3(b[0].x, b[1].y, b[0].z),
                              kernel_t::Point_3(b[0].x, b[1].y, b[1].z), kernel_t::Point_3(b[0].x, b[0].y, b[1].z),
                              kernel_t::Point_3(b[1].x, b[0].y, b[1].z), kernel_t::Point_3(b[1].x, b[1].y, b[1].z),
                              meshes[i]);
        // Clipping works on triangle meshes, and the hexahedron starts with four-sided faces.
        CGAL::Polygon_mesh_processing::triangulate_faces(meshes[i]);
        const vxPlane& p = work.planes[i];
        planes.push_back(kernel_t::Plane_3(p.a, p.b, p.c, p.d));
    }
    for (auto _ : state) {
        size_t kept = 0;
        for (size_t i = 0; i < meshes.size(); i++) {
            // clip changes its mesh in place, so each pass needs a new copy, and the copying is
            // timed. It keeps just the part on the plane's negative side, where the brush cut
            // yields both halves.
            mesh_t copy = meshes[i];
            CGAL::Polygon_mesh_processing::clip(copy, planes[i], CGAL::parameters::clip_volume(true));
            kept += copy.number_of_faces();
        }
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(meshes.size()));
}
BENCHMARK(BM_CutBrush_cgal)->Unit(benchmark::kMillisecond);
#endif

// A rooms grid as the world entity: its brushes, its tree with portals and filtered fragments,
// and a player start.
struct floodWorld_t {
    vxMapEntity start;
    // The first is the world and the second the player start, whose mapEntity points at the member
    // above; both therefore live and die with this struct.
    vxDmapEntity entities[2];
};

// The world's brushes and its player start, without a tree.
floodWorld_t* BuildFloodBrushes(int brushCount) {
    floodWorld_t* world = new floodWorld_t;
    // Leaves the primitive list and the tree null, which the insertion at the head of the list
    // below depends on.
    memset(static_cast<void*>(world->entities), 0, sizeof(world->entities));
    const vxBoxMap map = vxBoxMapRoomsGrid(brushCount);
    vxDmapEntity& e = world->entities[0];
    for (const vxBoxMap::brush_t& box : map.entities[0].brushes) {
        vxDmapBrush* b = NewDmapBrush(static_cast<int>(box.planes.size()));
        b->numSides = static_cast<int>(box.planes.size());
        for (int i = 0; i < b->numSides; i++) {
            // The planes must be numbered before the windings are built, since the sides know
            // their planes by these numbers alone.
            b->sides[i].planeNum = FindOrAddMapPlane(box.planes[static_cast<size_t>(i)]);
        }
        BuildBrushWindings(b);
        b->opaque = true;
        b->source = b;
        vxDmapPrimitive* prim = new vxDmapPrimitive();
        prim->brush = b;
        prim->next = e.primitives;
        e.primitives = prim;
    }
    world->start.epairs.Set("origin", "128 128 32");
    world->entities[1].mapEntity = &world->start;
    // The globals now point into this allocation, so it has to outlive their use;
    // ReleaseFloodWorld resets them before deleting it.
    dmapGlobals.entities = world->entities;
    dmapGlobals.numEntities = 2;
    return world;
}

// The order is fixed: the tree comes from the brushes' faces, portals are made on its nodes, and
// the brushes are then filtered down into it.
floodWorld_t* BuildFloodWorld(int brushCount) {
    floodWorld_t* world = BuildFloodBrushes(brushCount);
    vxDmapEntity& e = world->entities[0];
    e.tree = FaceBSP(BuildStructuralFaceList(e.primitives));
    MakeTreePortals(e.tree);
    FilterBrushesIntoTree(&e);
    return world;
}

// Does not free the tree: the caller must release that first. The next pointer is read before its
// primitive is deleted, and the globals are reset before the world they point into goes.
void ReleaseFloodWorld(floodWorld_t* world) {
    for (vxDmapPrimitive* p = world->entities[0].primitives; p;) {
        vxDmapPrimitive* next = p->next;
        DeleteDmapBrush(p->brush);
        delete p;
        p = next;
    }
    dmapGlobals.entities = nullptr;
    dmapGlobals.numEntities = 0;
    dmapGlobals.planes.Clear();
    delete world;
}

// Resets inner nodes and leaves alike; a planeNum of -1 marks a leaf and ends the descent. Without
// it a second flood would start with the first one's distances still set.
void ClearFlood_r(vxDmapNode* node) {
    node->floodDistance = 0;
    node->floodEntity = nullptr;
    if (node->planeNum != -1) {
        ClearFlood_r(node->children[0]);
        ClearFlood_r(node->children[1]);
    }
}

// Counts portals as seen from flooded leaves, so one between two flooded leaves counts twice:
// three such leaves in a row, joined by two portals, give 1 + 2 + 1 = 4. A portal is linked into
// the lists of both its leaves, and the leaf's side, 0 or 1, picks which next pointer to follow.
int CountPortals_r(const vxDmapNode* node) {
    if (node->planeNum != -1) {
        return CountPortals_r(node->children[0]) + CountPortals_r(node->children[1]);
    }
    int n = 0;
    for (const vxDmapPortal* p = node->portals; p; p = p->next[p->nodes[1] == node]) {
        n += node->floodDistance != 0;
    }
    return n;
}

void BM_FloodEntities_ours(benchmark::State& state) {
    common = &testCommon;
    vxLib::common = &testCommon;
    dmapGlobals.planes.Clear();
    dmapGlobals.planes.SetGranularity(1024);
    floodWorld_t* world = BuildFloodWorld(static_cast<int>(state.range(0)));
    vxDmapTree* tree = world->entities[0].tree;
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing comes before the flood, not after, so the last pass leaves its marks and its
        // printed report for the counters below.
        ClearFlood_r(tree->headNode);
        testCommon.Reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize(FloodEntities(tree));
    }
    const size_t at = testCommon.printed.find(" flooded leafs");
    // Reads the count from the report, starting five characters before the match; atof skips
    // leading blanks, so "  123 flooded leafs" gives 123. The count must fit in those five
    // characters. With no such text the counter is 0.
    state.counters["flooded"] = at == std::string::npos ? 0.0 : atof(testCommon.printed.c_str() + at - 5);
    state.counters["portals"] = CountPortals_r(tree->headNode);
    ReleaseTree(tree);
    ReleaseFloodWorld(world);
}
BENCHMARK(BM_FloodEntities_ours)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The portals of the same grid's tree, made afresh each time: what the flood's leaf links add
// to portal making shows here.
void BM_MakeTreePortals_ours(benchmark::State& state) {
    common = &testCommon;
    vxLib::common = &testCommon;
    dmapGlobals.planes.Clear();
    dmapGlobals.planes.SetGranularity(1024);
    floodWorld_t* world = BuildFloodBrushes(static_cast<int>(state.range(0)));
    vxDmapEntity& e = world->entities[0];
    for (auto _ : state) {
        state.PauseTiming();
        // Portals are attached to the tree, so each pass needs a new one, built from the same
        // primitives with the clock stopped. The brushes are not filtered into it, as portal
        // making comes before that step.
        e.tree = FaceBSP(BuildStructuralFaceList(e.primitives));
        testCommon.Reset();
        state.ResumeTiming();
        MakeTreePortals(e.tree);
        state.PauseTiming();
        ReleaseTree(e.tree);
        // The entity outlives each tree, so its pointer must not be left on a released one.
        e.tree = nullptr;
        state.ResumeTiming();
    }
    ReleaseFloodWorld(world);
}
BENCHMARK(BM_MakeTreePortals_ours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
