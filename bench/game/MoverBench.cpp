// A thousand ramped scripted moves (250 ms up, 500 ms at speed, 250 ms down), each mover run
// through its physics every 16 ms frame until every move is done, beside the same trapezoid
// profile evaluated in a plain loop over the same frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "game/movers/Mover.h"

namespace {

const int NUM_MOVERS = 1000;
const float DISTANCE = 100.0f;

void BM_MoverPhases_ours(benchmark::State& state) {
    vxEntityBenchWorld world(nullptr);
    std::vector<vxMover*> movers;
    for (int i = 0; i < NUM_MOVERS; i++) {
        vxDict args;
        args.Set("name", ("mover" + std::to_string(i)).c_str());
        args.Set("move_time", "1");
        args.Set("accel_time", "0.25");
        args.Set("decel_time", "0.25");
        args.Set("origin", (std::to_string(i * 10) + " 0 0").c_str());
        movers.push_back(static_cast<vxMover*>(world.game.CreateEntityInstance(vxMover::Type, &args)));
    }
    float sum = 0.0f;
    for (auto _ : state) {
        for (vxMover* mover : movers) {
            const vxVec3 from = mover->GetPhysics()->GetOrigin();
            mover->MoveToPos(vxVec3(from.x, 0.0f, from.z < DISTANCE * 0.5f ? DISTANCE : 0.0f));
        }
        bool moving = true;
        while (moving) {
            world.game.previousTime = world.game.time;
            world.game.time += 16;
            moving = false;
            for (vxMover* mover : movers) {
                mover->Think();
                sum += mover->GetPhysics()->GetOrigin().z;
                moving |= mover->LastCommand() != COMMAND_NONE;
            }
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_MoverPhases_ours)->Unit(benchmark::kMillisecond);

// The position of a ramp-up, constant, ramp-down move at t ms of total ms with ramps of ramp ms.
float Trapezoid(float distance, int total, int ramp, int t) {
    const float v = distance * 1000.0f / static_cast<float>(total - ramp);
    const float ts = static_cast<float>(t) * 0.001f;
    const float r = static_cast<float>(ramp) * 0.001f;
    const float T = static_cast<float>(total) * 0.001f;
    if (ts <= r) {
        return 0.5f * v * ts * ts / r;
    }
    if (ts <= T - r) {
        return 0.5f * v * r + v * (ts - r);
    }
    const float left = T - ts;
    return distance - 0.5f * v * left * left / r;
}

void BM_MoverPhases_closedform(benchmark::State& state) {
    std::vector<float> positions(NUM_MOVERS, 0.0f);
    // The ramps snap to 256 ms and lengthen the move to 1024 ms, as the mover's do.
    const int total = 1024;
    const int ramp = 256;
    float sum = 0.0f;
    for (auto _ : state) {
        for (int t = 16; t <= total + 16; t += 16) {
            for (int i = 0; i < NUM_MOVERS; i++) {
                positions[i] = Trapezoid(DISTANCE, total, ramp, t < total ? t : total);
                sum += positions[i];
            }
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_MoverPhases_closedform)->Unit(benchmark::kMillisecond);

}  // namespace
