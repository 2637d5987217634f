// The map compiler's triangle optimiser on one group against CGAL's constrained Delaunay
// triangulation of the same edges, and its growth on a hall floor cut around pillars.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/lib/Heap.h"
#include "core/lib/Lib.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/support/TestCommon.h"
#include "tools/mapcompiler/Dmap.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/MapLoad.h"
#include "tools/mapcompiler/Optimize.h"

#if VX_HAVE_CGAL
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#endif

namespace {

// Lists of square grid cells become pairs of triangles, which go through OptimizeGroups or, when
// VX_HAVE_CGAL is set, through a constrained triangulation of their edges. The input is built once
// ahead of each timing loop and stays unchanged in it. OptimizeCopies duplicates it into a new
// group on each call, so the copying, the state reset and the release are timed along with the
// optimising. The tris_out counter carries the triangle count of the last iteration.
struct cell_t {
    int x, y, size;
};

// The floor triangles of the cells, wound as up-facing map triangles are.
std::vector<vxMapTri> FloorTris(const std::vector<cell_t>& cells) {
    std::vector<vxMapTri> tris;
    for (const cell_t& c : cells) {
        // One cell step is 16 units, so {2, 1, 1} spans x 32 to 48 and y 16 to 32. These products
        // are exact in float, so neighbouring cells get identical corners.
        const float x0 = c.x * 16.0f, y0 = c.y * 16.0f, x1 = (c.x + c.size) * 16.0f, y1 = (c.y + c.size) * 16.0f;
        const vxVec3 q[4] = {vxVec3(x0, y0, 0), vxVec3(x0, y1, 0), vxVec3(x1, y1, 0), vxVec3(x1, y0, 0)};
        // Both triangles keep the clockwise order seen from +z and share the diagonal from corner
        // 0 to corner 2.
        const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& k : corners) {
            vxMapTri t = {};
            for (int i = 0; i < 3; i++) {
                t.verts[i].position = q[k[i]];
                // Derived from position alone, so a corner shared by several cells has one texture
                // coordinate: x = 32 gives 0.5.
                t.verts[i].texCoord.Set(q[k[i]].x / 64.0f, q[k[i]].y / 64.0f);
                t.verts[i].normal = vxVec3(0, 0, 1);
            }
            tris.push_back(t);
        }
    }
    return tris;
}

// 15 × 15 quads (256 corners) with every seventh left out and some 2 × 2 quads over the rest.
std::vector<cell_t> GroupCells() {
    std::vector<cell_t> cells;
    for (int y = 0; y < 15; y++) {
        for (int x = 0; x < 15; x++) {
            // As 15 % 7 is 1, this drops the diagonals where x + y is 3, 10, 17 or 24: 32 cells,
            // leaving 193.
            if ((x * 15 + y) % 7 != 3) {
                cells.push_back({x, y, 1});
            }
        }
    }
    for (int i = 0; i < 12; i++) {
        // Positions reach 12 at most, so a quad of size 2 ends at 14, within the grid. The quad at
        // (5, 3) also covers the left-out cell (6, 4).
        cells.push_back({(i * 5) % 13, (i * 3) % 13, 2});
    }
    return cells;
}

// A floor under n pillars: a grid of cells three to a pillar's side, the middle one of each
// three-by-three block left out.
std::vector<cell_t> HallCells(int pillars) {
    int side = 1;
    // Finds the smallest square of blocks that holds the pillars: 10 gives side 4, 1000 gives 32.
    while (side * side < pillars) {
        side++;
    }
    std::vector<cell_t> cells;
    for (int y = 0; y < side * 3; y++) {
        for (int x = 0; x < side * 3; x++) {
            // Blocks are numbered row by row, and those past the count keep their middle cell. Ten
            // pillars give 12 × 12 - 10 = 134 cells.
            const bool pillar = x % 3 == 1 && y % 3 == 1 && (y / 3) * side + x / 3 < pillars;
            if (!pillar) {
                cells.push_back({x, y, 1});
            }
        }
    }
    return cells;
}

struct optimizeStart_t {
    optimizeStart_t() {
        common = &testCommon;
        vxLib::common = &testCommon;
        vxLib::Init();
        R_InitTriSurfData();
    }
};

// One group of copies of the triangles, optimised; the result's triangle count.
int OptimizeCopies(const std::vector<vxMapTri>& tris) {
    // Start-up runs on the first call only, whichever benchmark makes it.
    static optimizeStart_t start;
    ResetDmapState();
    // Cleared memory leaves tris null, which ends the list built below.
    vxOptimizeGroup* group = static_cast<vxOptimizeGroup*>(Mem_ClearedAlloc(sizeof(vxOptimizeGroup)));
    group->planeNum = FindOrAddMapPlane(vxPlane(0, 0, 1, 0));
    for (const vxMapTri& t : tris) {
        vxMapTri* copy = DuplicateMapTri(&t);
        copy->planeNum = group->planeNum;
        copy->next = group->tris;
        group->tris = copy;
    }
    OptimizeGroups(group);
    // Read the list head again after optimising, and count before the group is released.
    const int out = TriListLength(group->tris);
    ReleaseOptimizeGroupList(group);
    testCommon.Reset();
    return out;
}

void BM_OptimizeGroup_ours(benchmark::State& state) {
    const std::vector<vxMapTri> tris = FloorTris(GroupCells());
    int out = 0;
    for (auto _ : state) {
        out = OptimizeCopies(tris);
        benchmark::DoNotOptimize(out);
    }
    state.counters["tris_in"] = static_cast<double>(tris.size());
    state.counters["tris_out"] = out;
}
BENCHMARK(BM_OptimizeGroup_ours)->Unit(benchmark::kMillisecond);

#if VX_HAVE_CGAL
// Every input edge a constraint; the faces kept are those whose centroid lies in an input
// triangle.
void BM_OptimizeGroup_cgal(benchmark::State& state) {
    typedef CGAL::Exact_predicates_inexact_constructions_kernel kernel_t;
    typedef CGAL::Triangulation_vertex_base_2<kernel_t> vertex_t;
    typedef CGAL::Constrained_triangulation_face_base_2<kernel_t> face_t;
    typedef CGAL::Triangulation_data_structure_2<vertex_t, face_t> tds_t;
    typedef CGAL::Constrained_Delaunay_triangulation_2<kernel_t, tds_t, CGAL::Exact_intersections_tag> cdt_t;
    const std::vector<vxMapTri> tris = FloorTris(GroupCells());
    int kept = 0;
    for (auto _ : state) {
        cdt_t cdt;
        for (const vxMapTri& t : tris) {
            for (int i = 0; i < 3; i++) {
                const vxVec3& a = t.verts[i].position;
                const vxVec3& b = t.verts[(i + 1) % 3].position;
                cdt.insert_constraint(kernel_t::Point_2(a.x, a.y), kernel_t::Point_2(b.x, b.y));
            }
        }
        kept = 0;
        // The triangulation fills the convex hull, holes included. No face crosses a constraint,
        // so its centroid decides for the whole face.
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
            const kernel_t::Point_2 c =
                CGAL::centroid(f->vertex(0)->point(), f->vertex(1)->point(), f->vertex(2)->point());
            for (const vxMapTri& t : tris) {
                const kernel_t::Triangle_2 input(kernel_t::Point_2(t.verts[0].position.x, t.verts[0].position.y),
                                                 kernel_t::Point_2(t.verts[1].position.x, t.verts[1].position.y),
                                                 kernel_t::Point_2(t.verts[2].position.x, t.verts[2].position.y));
                // This test does not depend on the winding, so the clockwise input triangles work
                // as they are.
                if (!input.has_on_unbounded_side(c)) {
                    kept++;
                    // Overlapping input triangles must count a face once.
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(kept);
    }
    state.counters["tris_out"] = kept;
}
BENCHMARK(BM_OptimizeGroup_cgal)->Unit(benchmark::kMillisecond);
#endif

void BM_OptimizeHall_ours(benchmark::State& state) {
    const std::vector<vxMapTri> tris = FloorTris(HallCells(static_cast<int>(state.range(0))));
    int out = 0;
    for (auto _ : state) {
        out = OptimizeCopies(tris);
        benchmark::DoNotOptimize(out);
    }
    state.counters["tris_in"] = static_cast<double>(tris.size());
    state.counters["tris_out"] = out;
}
// These sizes give 268, 1,600 and 16,432 input triangles.
BENCHMARK(BM_OptimizeHall_ours)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
