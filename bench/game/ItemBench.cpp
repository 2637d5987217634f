// Items waiting in the world: 500 spinning, bobbing items think for one frame, beside the same
// turns and bobs over a plain array.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "game/items/Item.h"

namespace {

// Times one frame of 500 spinning items, once as spawned entities that each run Think and once as
// plain structs given the turn and bob directly. Both stand on the same grid and advance 16 ms per
// iteration.
const int NUM_ITEMS = 500;
const int FRAME_MS = 16;

class vxItemFixture : public vxEntityBenchWorld {
public:
    vxItemFixture() : vxEntityBenchWorld(nullptr) {
        game.defs["item_bench"].Set("spawnclass", vxItem::Type.classname);
        game.clip.Init();
        for (int i = 0; i < NUM_ITEMS; i++) {
            vxDict args;
            args.Set("classname", "item_bench");
            args.Set("spin", "1");
            // Rows of 25, 64 units apart: item 27 stands at (128, 64, 0).
            args.Set("origin", (std::to_string((i % 25) * 64) + " " + std::to_string((i / 25) * 64) + " 0").c_str());
            vxEntity* ent = nullptr;
            if (!game.SpawnEntityFromDict(args, &ent)) {
                fprintf(stderr, "could not spawn an item\n");
                abort();
            }
            items.push_back(static_cast<vxItem*>(ent));
        }
    }
    ~vxItemFixture() {
        // The items vector only borrows its pointers; the entities are deleted through the game's
        // table, and before the clip world shuts down.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete game.entities[i];
            game.entities[i] = nullptr;
        }
        game.clip.Shutdown();
    }

    std::vector<vxItem*> items;
};

void BM_ItemThink_ours(benchmark::State& state) {
    vxItemFixture fixture;
    for (auto _ : state) {
        fixture.game.time += FRAME_MS;
        for (vxItem* item : fixture.items) {
            item->Think();
        }
    }
    benchmark::DoNotOptimize(fixture.items[0]->PhysicsObject()->GetOrigin());
    state.SetItemsProcessed(state.iterations() * NUM_ITEMS);
}
BENCHMARK(BM_ItemThink_ours)->Unit(benchmark::kMicrosecond);

struct PlainItem {
    vxVec3 rest;
    vxVec3 origin;
    vxMat3 axis;
};

void BM_ItemThink_loop(benchmark::State& state) {
    std::vector<PlainItem> items(NUM_ITEMS);
    for (int i = 0; i < NUM_ITEMS; i++) {
        items[i].rest = vxVec3(static_cast<float>((i % 25) * 64), static_cast<float>((i / 25) * 64), 0.0f);
    }
    int time = 1000;
    for (auto _ : state) {
        time += FRAME_MS;
        for (PlainItem& item : items) {
            // One turn takes 4096 ms, as the factor is 360 / 4096: at time 1024 the yaw is -90
            // degrees. The mask keeps the angle within a single turn.
            item.axis = vxAngles(0.0f, static_cast<float>(time & 4095) * -0.087890625f, 0.0f).ToMat3();
            // Starting again from the rest position each frame keeps the bob from adding up.
            item.origin = item.rest;
            // The cosine plus one runs from 0 to 2, so the item floats between 0 and 8 units above
            // its rest height, about once every 1257 ms.
            item.origin.z += 4.0f * (std::cos(static_cast<float>(time + 2000) * 0.005f) + 1.0f);
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(items[0].origin);
    state.SetItemsProcessed(state.iterations() * NUM_ITEMS);
}
BENCHMARK(BM_ItemThink_loop)->Unit(benchmark::kMicrosecond);

}  // namespace
