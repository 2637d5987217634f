// The game PVS: the map-load build over a 20 x 20 grid of rooms with a door in every inner wall
// (400 areas, 1,520 portal sides), and the union of two current sets of 4,096-area rows beside
// CRoaring's union of the same sets and a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/GameServices.h"
#include "game/Pvs.h"
#include "tests/game/PortalWorldDouble.h"

#ifdef VX_HAVE_ROARING
#include <roaring/roaring.h>
#endif

namespace {

class vxQuietGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    [[noreturn]] void RaiseError(const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        vfprintf(stderr, fmt, args);
        va_end(args);
        abort();
    }
};

// Installs a quiet game and a world for the life of a benchmark.
class vxPvsBenchWorld {
public:
    vxPvsBenchWorld() : savedGame(gameLocal), savedWorld(gameRenderWorld) {
        gameLocal = &game;
        gameRenderWorld = &world;
    }
    ~vxPvsBenchWorld() {
        gameLocal = savedGame;
        gameRenderWorld = savedWorld;
    }
    vxQuietGame game;
    vxPortalWorldDouble world;

private:
    vxGameLocal* savedGame;
    vxRenderWorld* savedWorld;
};

const float ROOM = 100.0f;

void BuildRoomGrid(vxPortalWorldDouble& world, int size) {
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            world.AddArea(vxBounds(vxVec3(ROOM * x, ROOM * y, 0), vxVec3(ROOM * (x + 1), ROOM * (y + 1), ROOM)));
        }
    }
    // A door 40 wide and 80 high in the middle of every inner wall.
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const int area = y * size + x;
            if (x + 1 < size) {
                world.AddWallPortal(area, area + 1, 0, ROOM * (x + 1), ROOM * y + 30, ROOM * y + 70, 0, 80);
            }
            if (y + 1 < size) {
                world.AddWallPortal(area, area + size, 1, ROOM * (y + 1), ROOM * x + 30, ROOM * x + 70, 0, 80);
            }
        }
    }
}

void BM_PVSInit_ours(benchmark::State& state) {
    vxPvsBenchWorld bench;
    BuildRoomGrid(bench.world, 20);
    vxPVS pvs;
    for (auto _ : state) {
        pvs.Init();
        benchmark::ClobberMemory();
    }
    state.counters["areas"] = bench.world.NumAreas();
    state.counters["portalSides"] = 2.0 * bench.world.NumPortals();
}
BENCHMARK(BM_PVSInit_ours)->Unit(benchmark::kMillisecond);

const int MERGE_AREAS = 4096;
const int MERGE_BYTES = MERGE_AREAS / 8;

// Areas without portals: every row of the table is all ones.
void BuildMergeWorld(vxPortalWorldDouble& world) {
    for (int i = 0; i < MERGE_AREAS; i++) {
        world.AddArea(vxBounds(vxVec3(ROOM * i, 0, 0), vxVec3(ROOM * i + 50, 50, 50)));
    }
}

void BM_PVSMerge_ours(benchmark::State& state) {
    vxPvsBenchWorld bench;
    BuildMergeWorld(bench.world);
    vxPVS pvs;
    pvs.Init();
    const vxPVSHandle a = pvs.SetupCurrentPVSFromArea(1, PVS_TYPE_ALL_PORTALS_OPEN);
    const vxPVSHandle b = pvs.SetupCurrentPVSFromArea(2, PVS_TYPE_ALL_PORTALS_OPEN);
    for (auto _ : state) {
        const vxPVSHandle merged = pvs.MergeCurrentPVS(a, b);
        benchmark::DoNotOptimize(pvs.CurrentBits(merged));
        pvs.FreeCurrentPVS(merged);
    }
    pvs.FreeCurrentPVS(a);
    pvs.FreeCurrentPVS(b);
    state.SetBytesProcessed(state.iterations() * MERGE_BYTES);
}
BENCHMARK(BM_PVSMerge_ours);

void BM_PVSMerge_memcpy(benchmark::State& state) {
    std::vector<uint8_t> from(MERGE_BYTES, 0xFF);
    std::vector<uint8_t> to(MERGE_BYTES);
    for (auto _ : state) {
        memcpy(to.data(), from.data(), MERGE_BYTES);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * MERGE_BYTES);
}
BENCHMARK(BM_PVSMerge_memcpy);

#ifdef VX_HAVE_ROARING
void BM_PVSMerge_roaring(benchmark::State& state) {
    // The same two sets: every area of the row.
    std::vector<uint32_t> areas;
    for (uint32_t i = 0; i < static_cast<uint32_t>(MERGE_AREAS); i++) {
        areas.push_back(i);
    }
    roaring_bitmap_t* a = roaring_bitmap_create();
    roaring_bitmap_t* b = roaring_bitmap_create();
    roaring_bitmap_add_many(a, areas.size(), areas.data());
    roaring_bitmap_add_many(b, areas.size(), areas.data());
    for (auto _ : state) {
        roaring_bitmap_t* merged = roaring_bitmap_or(a, b);
        benchmark::DoNotOptimize(merged);
        roaring_bitmap_free(merged);
    }
    roaring_bitmap_free(a);
    roaring_bitmap_free(b);
    state.SetBytesProcessed(state.iterations() * MERGE_BYTES);
}
BENCHMARK(BM_PVSMerge_roaring);
#endif

}  // namespace
