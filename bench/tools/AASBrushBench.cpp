// The AAS compiler's brush expansion by a mover's box against CGAL's convex hull of the same
// Minkowski sum, and the growth of the brush merge with the size of a rooms grid.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/geometry/Winding.h"
#include "core/lib/Lib.h"
#include "tests/support/BoxMap.h"
#include "tests/support/BoxMapAASBrushes.h"
#include "tests/support/TestCommon.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/Brush.h"
#include "tools/aascompiler/BrushChain.h"

#if VX_HAVE_CGAL
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/convex_hull_3.h>
#endif

namespace {

// Times brush expansion over 10,000 brushes and brush merging over grids of rooms. ExpandWork
// makes the brushes once and both expansion benchmarks read them, with this same box, so they work
// on the same sums. Expanding and merging change the brushes they are given, so those benchmarks
// clone their input in each iteration with the clock stopped; the hull benchmark only reads the
// corners and needs no clones.
const vxBounds MOVER_BOX(vxVec3(-16, -16, 0), vxVec3(16, 16, 72));

// Boxes with one corner cut off by a tilted plane: convex, and in need of bevels.
const std::vector<vxBrush*>& ExpandWork() {
    // Filled on the first call and kept for the life of the process. The vector is const to
    // callers but the brushes are not, so whoever changes a brush must clone it first.
    static std::vector<vxBrush*> brushes;
    if (brushes.empty()) {
        common = &testCommon;
        vxLib::common = &testCommon;
        std::mt19937 random(17);
        std::uniform_real_distribution<float> position(-4096.0f, 4096.0f);
        std::uniform_real_distribution<float> size(16.0f, 256.0f);
        // Positive on all three axes, so the cut faces the brush's maxs corner.
        std::uniform_real_distribution<float> direction(0.2f, 1.0f);
        while (brushes.size() < 10000) {
            const vxVec3 mins(position(random), position(random), position(random));
            const vxVec3 extent(size(random), size(random), size(random));
            vxBrush* b = new vxBrush;
            b->InitFromBounds(vxBounds(mins, mins + extent));
            vxVec3 normal(direction(random), direction(random), direction(random));
            normal.Normalize();
            vxPlane cut(normal, 0.0f);
            // The plane passes 70% of the way along the diagonal, so it always crosses the box.
            // With an extent of 100, maxs lies 30 units beyond that point on each axis, in front
            // of the plane, and mins lies behind it.
            cut.FitThroughPoint(mins + extent * 0.7f);
            vxList<vxBrushFace*> sides;
            for (int i = 0; i < b->GetNumSides(); i++) {
                // New faces made from copies of the planes, so the box can be deleted before the
                // brush is built again with the cut as a seventh side.
                sides.Append(new vxBrushFace(b->GetSide(i)->plane, -1));
            }
            sides.Append(new vxBrushFace(cut, -1));
            delete b;
            b = new vxBrush;
            // A brush that cannot be built is dropped and another drawn, so the list always ends
            // with exactly 10,000.
            if (b->InitFromSides(sides)) {
                brushes.push_back(b);
            } else {
                delete b;
            }
        }
    }
    return brushes;
}

void BM_ExpandBrush_ours(benchmark::State& state) {
    const std::vector<vxBrush*>& work = ExpandWork();
    std::vector<vxBrush*> copies(work.size());
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < work.size(); i++) {
            // Expansion works in place; without new copies each iteration would grow brushes
            // already grown by the last.
            copies[i] = work[i]->Clone();
        }
        state.ResumeTiming();
        // Summing a result from each brush keeps the compiler from dropping the work as unused.
        float reach = 0.0f;
        for (vxBrush* b : copies) {
            b->ExpandForAxialBox(MOVER_BOX);
            reach += b->bounds[1].x;
        }
        benchmark::DoNotOptimize(reach);
        state.PauseTiming();
        for (vxBrush* b : copies) {
            delete b;
        }
        state.ResumeTiming();
    }
    // Counts brushes, here and in the hull benchmark, so the two rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(work.size()));
}
BENCHMARK(BM_ExpandBrush_ours)->Unit(benchmark::kMillisecond);

#if VX_HAVE_CGAL
typedef CGAL::Exact_predicates_inexact_constructions_kernel vxHullKernel;
typedef CGAL::Surface_mesh<vxHullKernel::Point_3> vxHullMesh;

// Every corner of the brush moved by every corner of the box.
std::vector<vxHullKernel::Point_3> SumCorners(const vxBrush* b) {
    std::vector<vxHullKernel::Point_3> points;
    for (int i = 0; i < b->GetNumSides(); i++) {
        const vxWinding* w = b->GetSide(i)->winding;
        // A side without a winding adds nothing. A corner is listed once for each side that meets
        // there, so a plain box gives 6 * 4 * 8 = 192 points for 64 different sums; the hull
        // ignores the repeats.
        for (int k = 0; w && k < w->GetNumPoints(); k++) {
            for (int c = 0; c < 8; c++) {
                // The bits of c choose mins or maxs on each axis: c = 5 takes maxs for x, mins for
                // y and maxs for z, which is (16, -16, 72).
                points.emplace_back((*w)[k].x + MOVER_BOX[c & 1].x, (*w)[k].y + MOVER_BOX[(c >> 1) & 1].y,
                                    (*w)[k].z + MOVER_BOX[(c >> 2) & 1].z);
            }
        }
    }
    return points;
}

void BM_ExpandBrush_cgalhull(benchmark::State& state) {
    const std::vector<vxBrush*>& work = ExpandWork();
    for (auto _ : state) {
        size_t faces = 0;
        for (const vxBrush* b : work) {
            // Gathering the points is part of the measured time, as the hull cannot start without
            // them.
            const std::vector<vxHullKernel::Point_3> points = SumCorners(b);
            vxHullMesh hull;
            CGAL::convex_hull_3(points.begin(), points.end(), hull);
            faces += hull.number_of_faces();
        }
        benchmark::DoNotOptimize(faces);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(work.size()));
}
BENCHMARK(BM_ExpandBrush_cgalhull)->Unit(benchmark::kMillisecond);
#endif

// The brushes of a rooms grid, windings built.
vxBrushChain* RoomsChain(int brushes) {
    // The caller owns the chain and has to call DeleteAll for the brushes before deleting the
    // chain itself.
    vxBrushChain* chain = new vxBrushChain;
    vxBoxMapAASBrushes(vxBoxMapRoomsGrid(brushes), 1, *chain);
    return chain;
}

void BM_MergeBrushes_ours(benchmark::State& state) {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxBrushChain* rooms = RoomsChain(static_cast<int>(state.range(0)));
    int left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Merging shrinks the chain, so it works on a clone and rooms keeps the full count
        // reported as brushes.
        vxBrushChain* chain = rooms->Clone();
        testCommon.Reset();
        state.ResumeTiming();
        chain->MergeBrushes(vxAASBuild::MayMergeBrushes);
        left = chain->count;
        state.PauseTiming();
        chain->DeleteAll();
        delete chain;
        state.ResumeTiming();
    }
    state.counters["brushes"] = rooms->count;
    state.counters["left"] = left;
    rooms->DeleteAll();
    delete rooms;
}
// Ten times the brushes from one size to the next: the ratio of the two times shows how the merge
// grows.
BENCHMARK(BM_MergeBrushes_ours)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
