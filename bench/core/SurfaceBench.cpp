// Triangle surfaces: building the edges of a grid mesh (against a plain hash-map build of the
// same table), splitting and clipping it by a plane, and subdividing bezier patches.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/geometry/Surface.h"
#include "core/geometry/Surface_Patch.h"

namespace {

// n x n points, two triangles per cell: 2 (n - 1)^2 triangles.
vxSurface Grid(int n) {
    vxSurface s;
    // Sized up front: the lists grow by a fixed step, so a million appends would be quadratic.
    s.vertices.Resize(n * n);
    // Six indexes per cell: n = 16 gives 15 x 15 cells and 1350 indexes.
    s.indexes.Resize(6 * (n - 1) * (n - 1));
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            vxDrawVert v = {};
            v.position.Set(static_cast<float>(x), static_cast<float>(y), std::sin(x * 0.3f) * std::cos(y * 0.2f));
            s.vertices.Append(v);
        }
    }
    for (int y = 0; y + 1 < n; y++) {
        for (int x = 0; x + 1 < n; x++) {
            const int a = y * n + x;
            // For n = 16 the first cell is 0, 17, 1 and 0, 16, 17. The triangles run along their
            // shared diagonal 0-17 in opposite directions, so it becomes one edge with a triangle
            // on each side.
            const int tri[6] = {a, a + n + 1, a + 1, a, a + n, a + n + 1};
            for (int i : tri) {
                s.indexes.Append(i);
            }
        }
    }
    // The edges are derived from the index list, so this has to follow the last append.
    s.BuildEdges();
    return s;
}

// The same edge table through a hash map keyed by the vertex pair.
void BuildEdgesHashMap(const vxSurface& s, std::vector<vxSurfaceEdge>& edges, std::vector<int>& edgeIndexes) {
    std::unordered_map<uint64_t, int> lookup;
    // There can be no more distinct edges than indexes, so the map never rehashes while it fills.
    lookup.reserve(s.indexes.Num());
    edges.clear();
    // Entry 0 is a placeholder. The sign of an edge number carries the direction, and 0 has no
    // negative, so real edges start at 1.
    edges.push_back(vxSurfaceEdge{{0, 0}, {0, 0}});
    edgeIndexes.resize(s.indexes.Num());
    for (int i = 0; i + 2 < s.indexes.Num(); i += 3) {
        for (int j = 0; j < 3; j++) {
            int v0 = s.indexes[i + j];
            int v1 = s.indexes[i + (j + 1) % 3];
            // Ordering the pair gives both directions of an edge the same key, while side
            // remembers which way this triangle runs.
            const int side = v0 > v1 ? 1 : 0;
            if (side) {
                std::swap(v0, v1);
            }
            // The casts to 32 bits come first so that no sign bits spill into the upper half. The
            // pair 2, 5 becomes 2 in the high word and 5 in the low one.
            const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(v0)) << 32) | static_cast<uint32_t>(v1);
            // The current size is the slot the push_back below will fill. If the key is already
            // there, emplace leaves the map alone and returns the older entry.
            auto found = lookup.emplace(key, static_cast<int>(edges.size()));
            if (found.second) {
                edges.push_back(vxSurfaceEdge{{v0, v1}, {-1, -1}});
            }
            const int edgeNum = found.first->second;
            // Stores the position of the triangle's first index, not a triangle number; -1 means
            // that side has none yet. In the 16-point grid, edge 1 is 0-17: the first triangle
            // sets side 0 to 0, and the second, running 17 to 0, sets side 1 to 3 and records -1
            // as its edge index.
            edges[edgeNum].triFirstIndex[side] = i;
            edgeIndexes[i + j] = side ? -edgeNum : edgeNum;
        }
    }
}

vxSurface_Patch BumpyPatch(int size) {
    vxSurface_Patch patch(size, size);
    patch.SetSize(size, size);
    for (int j = 0; j < size; j++) {
        for (int i = 0; i < size; i++) {
            vxDrawVert& v = patch.vertices[j * size + i];
            v = {};
            // Heights step through multiples of 24 from 0 to 96, for example 7 % 5 * 24 = 48 at i
            // = 1, j = 0, so the patch is curved and has something to subdivide.
            v.position.Set(i * 64.0f, j * 64.0f, ((i * 7 + j * 3) % 5) * 24.0f);
            v.texCoord.Set(i * 0.25f, j * 0.25f);
        }
    }
    return patch;
}

// Oblique, through the middle of a grid of n x n points.
vxPlane CutPlane(int n) { return vxPlane(0.6f, 0.48f, 0.64f, -0.54f * (n - 1)); }

}  // namespace

static void BM_BuildEdges_ours(benchmark::State& state) {
    vxSurface s = Grid(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        s.BuildEdges();
        benchmark::DoNotOptimize(s.edges[1]);
    }
    state.SetItemsProcessed(state.iterations() * (s.indexes.Num() / 3));
}
BENCHMARK(BM_BuildEdges_ours)->Arg(16)->Arg(100)->Arg(708);  // 708: about 1M triangles

static void BM_BuildEdges_hashmap(benchmark::State& state) {
    const vxSurface s = Grid(static_cast<int>(state.range(0)));
    // Kept outside the loop so that their capacity is reused; the hash map is built anew in every
    // pass.
    std::vector<vxSurfaceEdge> edges;
    std::vector<int> edgeIndexes;
    for (auto _ : state) {
        BuildEdgesHashMap(s, edges, edgeIndexes);
        benchmark::DoNotOptimize(edges[1]);
    }
    state.SetItemsProcessed(state.iterations() * (s.indexes.Num() / 3));
}
BENCHMARK(BM_BuildEdges_hashmap)->Arg(16)->Arg(100)->Arg(708);

static void BM_SurfaceSplit(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const vxSurface s = Grid(n);
    const vxPlane cutPlane = CutPlane(n);
    for (auto _ : state) {
        vxSurface* front;
        vxSurface* back;
        vxList<int> frontOn, backOn;
        s.Split(cutPlane, 0.1f, &front, &back, &frontOn, &backOn);
        benchmark::DoNotOptimize(front->indexes.Num());
        // The benchmark owns both halves and frees them in each pass, so the timing includes their
        // allocation and release.
        delete front;
        delete back;
    }
    state.SetItemsProcessed(state.iterations() * (s.indexes.Num() / 3));
}
BENCHMARK(BM_SurfaceSplit)->Arg(16)->Arg(40);

static void BM_SurfaceClipInPlace(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const vxSurface s = Grid(n);
    const vxPlane cutPlane = CutPlane(n);
    vxSurface work;
    for (auto _ : state) {
        // Clipping changes the surface itself, so each pass starts from a fresh copy, and the copy
        // is timed too.
        work = s;
        work.ClipInPlace(cutPlane, 0.1f, false);
        benchmark::DoNotOptimize(work.indexes.Num());
    }
    state.SetItemsProcessed(state.iterations() * (s.indexes.Num() / 3));
}
BENCHMARK(BM_SurfaceClipInPlace)->Arg(16)->Arg(40);

static void BM_RayIntersection(benchmark::State& state) {
    const vxSurface s = Grid(static_cast<int>(state.range(0)));
    float scale;
    for (auto _ : state) {
        // The ray starts above the grid and drops steeply: ten units down it is at x = 7.4, y =
        // 5.3, well inside the 40 x 40 points.
        benchmark::DoNotOptimize(s.RayIntersection(vxVec3(7.3f, 5.1f, 10), vxVec3(0.01f, 0.02f, -1), scale, true));
    }
    state.SetItemsProcessed(state.iterations() * (s.indexes.Num() / 3));
}
BENCHMARK(BM_RayIntersection)->Arg(40);

// The map compiler's limits (4, 4, with normals) and the collision model's (24, 24).
static void BM_PatchSubdivide(benchmark::State& state) {
    const float error = static_cast<float>(state.range(1));
    const vxSurface_Patch base = BumpyPatch(static_cast<int>(state.range(0)));
    int triangles = 0;
    for (auto _ : state) {
        vxSurface_Patch patch = base;
        // One argument selects both settings: 4 passes true for the last parameter, 24 passes
        // false.
        patch.Subdivide(error, error, -1, error < 10);
        triangles = patch.indexes.Num() / 3;
        benchmark::DoNotOptimize(triangles);
    }
    // Every pass starts from the same base, so the last count stands for them all and shows how
    // much geometry the time paid for.
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_PatchSubdivide)->Args({3, 4})->Args({9, 4})->Args({9, 24});

static void BM_PatchSubdivideExplicit(benchmark::State& state) {
    const vxSurface_Patch base = BumpyPatch(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Subdividing works on the patch in place, so base is copied each time and the copy counts
        // towards the result.
        vxSurface_Patch patch = base;
        patch.SubdivideExplicit(8, 8, true, false);
        benchmark::DoNotOptimize(patch.indexes.Num());
    }
}
BENCHMARK(BM_PatchSubdivideExplicit)->Arg(3)->Arg(9);
