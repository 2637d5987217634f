// The map compiler: plane numbering against a hash map on quantised planes, and the growth of
// the face BSP with the size of a rooms grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "core/geometry/Winding.h"
#include "core/lib/Lib.h"
#include "tests/support/BoxMap.h"
#include "tests/support/TestCommon.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/FaceBsp.h"
#include "tools/mapcompiler/MapLoad.h"

namespace {

// Times plane numbering two ways on one shared set of planes, then the building of the face BSP on
// its own. PlaneWork makes the sides and probes once, and both numbering benchmarks run through
// them in the same order from an empty table. For the BSP, GridFaces cuts every brush side to its
// polygon ahead of time, and each pass copies those faces into a new list for FaceBSP. Map plane
// numbers index the global list in dmapGlobals, so the benchmarks that use it clear it before
// their work and again at the end.
void InstallCommon() {
    common = &testCommon;
    vxLib::common = &testCommon;
}

// Duplicates are kept: a plane that two brushes share is looked up twice, and the second lookup is
// a hit.
std::vector<vxPlane> GridPlanes(int brushes) {
    std::vector<vxPlane> planes;
    const vxBoxMap map = vxBoxMapRoomsGrid(brushes);
    for (const vxBoxMap::brush_t& b : map.entities[0].brushes) {
        planes.insert(planes.end(), b.planes.begin(), b.planes.end());
    }
    return planes;
}

// Every side plane of the grid, then 100,000 lookups: half moved within the tolerances (hits),
// half moved beyond them (misses, which add planes).
struct planeWork_t {
    std::vector<vxPlane> sides;
    std::vector<vxPlane> probes;
};

const planeWork_t& PlaneWork() {
    static planeWork_t work;
    // Filled by whichever benchmark calls first. The fixed seed and the static keep the probes the
    // same for both. The sides must not be empty, as the inclusive upper bound size() - 1 would
    // wrap.
    if (work.sides.empty()) {
        work.sides = GridPlanes(1000);
        std::mt19937 random(7);
        std::uniform_int_distribution<size_t> pick(0, work.sides.size() - 1);
        std::uniform_real_distribution<float> small(-0.004f, 0.004f);
        std::uniform_real_distribution<float> large(0.05f, 40.0f);
        for (int i = 0; i < 100000; i++) {
            vxPlane p = work.sides[pick(random)];
            // Only the distance moves, never the normal. Even probes shift by at most 0.004,
            // inside the 0.01 tolerance; odd ones shift by 0.05 to 40, beyond it.
            p.d += (i & 1) ? large(random) : small(random);
            work.probes.push_back(p);
        }
    }
    return work;
}

void BM_FindOrAddMapPlane_ours(benchmark::State& state) {
    InstallCommon();
    const planeWork_t& work = PlaneWork();
    dmapGlobals.planes.SetGranularity(1024);  // as while a map loads
    for (auto _ : state) {
        // Without this the planes added by one pass would turn the next pass's misses into hits.
        dmapGlobals.planes.Clear();
        int sum = 0;
        for (const vxPlane& p : work.sides) {
            sum += FindOrAddMapPlane(p);
        }
        for (const vxPlane& p : work.probes) {
            sum += FindOrAddMapPlane(p);
        }
        benchmark::DoNotOptimize(sum);
    }
    dmapGlobals.planes.Clear();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(work.sides.size() + work.probes.size()));
}
BENCHMARK(BM_FindOrAddMapPlane_ours)->Unit(benchmark::kMillisecond);

// The peer: planes quantised to the tolerances (0.00001 on the normal, 0.01 on the distance)
// as the key of a std::unordered_map, each plane added with its opposite.
struct quantisedPlane_t {
    int64_t a, b, c, d;
    bool operator==(const quantisedPlane_t& o) const { return a == o.a && b == o.b && c == o.c && d == o.d; }
};
struct quantisedHash_t {
    size_t operator()(const quantisedPlane_t& q) const {
        // Unsigned arithmetic, so negative components convert and the product wraps with defined
        // results. The shifts make the order of components count, so normals along different axes
        // do not simply cancel to one hash.
        uint64_t h = static_cast<uint64_t>(q.a) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(q.b) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(q.c) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(q.d) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};
// Rounds to the nearest cell instead of testing a distance. A plane at d = -128 gives -12800, and
// one moved to -128.004 rounds to the same cell, while d = 0.0049 and 0.0051 fall into cells 0 and
// 1 though they are close. As integers, 0.0 and -0.0 make equal keys.
quantisedPlane_t Quantise(const vxPlane& p) {
    return {std::llround(p.a * 100000.0), std::llround(p.b * 100000.0), std::llround(p.c * 100000.0),
            std::llround(p.d * 100.0)};
}

void BM_FindOrAddMapPlane_unorderedmap(benchmark::State& state) {
    const planeWork_t& work = PlaneWork();
    for (auto _ : state) {
        std::unordered_map<quantisedPlane_t, int, quantisedHash_t> table;
        std::vector<vxPlane> list;
        int sum = 0;
        auto findOrAdd = [&](const vxPlane& p) {
            auto it = table.find(Quantise(p));
            if (it != table.end()) {
                return it->second;
            }
            const int n = static_cast<int>(list.size());
            // Planes go in as pairs: the first takes 0 and its opposite 1, the next 2 and 3.
            // llround is symmetric about zero, so when the key of p is missing the key of its
            // opposite is missing too.
            list.push_back(p);
            list.push_back(-p);
            table.emplace(Quantise(p), n);
            table.emplace(Quantise(-p), n + 1);
            return n;
        };
        for (const vxPlane& p : work.sides) {
            sum += findOrAdd(p);
        }
        for (const vxPlane& p : work.probes) {
            sum += findOrAdd(p);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(work.sides.size() + work.probes.size()));
}
BENCHMARK(BM_FindOrAddMapPlane_unorderedmap)->Unit(benchmark::kMillisecond);

// The structural faces of a rooms grid's brushes: each side's polygon clipped by the others.
struct boxFace_t {
    int planeNum;
    vxWinding winding;
};

std::vector<boxFace_t> GridFaces(int brushes) {
    std::vector<boxFace_t> faces;
    const vxBoxMap map = vxBoxMapRoomsGrid(brushes);
    for (const vxBoxMap::brush_t& b : map.entities[0].brushes) {
        for (size_t i = 0; i < b.planes.size(); i++) {
            vxWinding* w = new vxWinding;
            w->BaseForPlane(b.planes[i]);
            for (size_t j = 0; j < b.planes.size() && w; j++) {
                if (j != i) {
                    // Brush planes face outwards, so the negated plane has the brush's inside in
                    // front, the part that is kept. Clip's result replaces the pointer, and the
                    // loop ends if nothing is left.
                    w = w->Clip(-b.planes[j], 0.0f, false);
                }
            }
            if (w) {
                // Clearing the low bit gives both facings of a plane one even number: 7 becomes 6.
                // The list takes its own copy of the winding, so w is freed here.
                faces.push_back({FindOrAddMapPlane(b.planes[i]) & ~1, *w});
                delete w;
            }
        }
    }
    return faces;
}

void BM_FaceBsp_ours(benchmark::State& state) {
    InstallCommon();
    // Must come before GridFaces, whose faces hold numbers into this list; it then has to stay
    // untouched until the last tree is built.
    dmapGlobals.planes.Clear();
    const std::vector<boxFace_t> faces = GridFaces(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        vxBspFace* list = nullptr;
        for (const boxFace_t& f : faces) {
            vxBspFace* face = AllocBspFace();
            face->planeNum = f.planeNum;
            // Each pass hands its faces to FaceBSP, so they get their own windings and the
            // prepared ones stay whole for the next pass.
            face->winding = f.winding.Copy();
            face->next = list;
            list = face;
        }
        state.ResumeTiming();
        vxDmapTree* tree = FaceBSP(list);
        state.PauseTiming();
        ReleaseTree(tree);
        testCommon.Reset();  // the stage's report would pile up
        state.ResumeTiming();
    }
    dmapGlobals.planes.Clear();
    // The argument sets the brushes asked for; this is the number of faces the BSP really
    // received.
    state.counters["faces"] = static_cast<double>(faces.size());
}
BENCHMARK(BM_FaceBsp_ours)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
