// Light entities and the distance events beside their floors: a frame of 1,000 fading lights
// (think and present into a render world that records each light) against the same lerps and
// light updates in a flat loop, and the distance events' fast root against sqrtf.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/entities/Light.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/physics/ClipModel.h"
#include "renderer/ModelManager.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

// Keeps the last state of every light by handle, as a renderer's light table would.
class vxLightTableWorld : public vxRenderWorldDouble {
public:
    // Room for more than the thousand lights in use, so adding them never reallocates the table.
    vxLightTableWorld() { lights.reserve(4096); }
    // The handle is the index of the stored copy. It stays valid because FreeLightDef erases
    // nothing, so no later light moves down.
    int AddLightDef(const renderLight_t* light) override {
        lights.push_back(*light);
        return static_cast<int>(lights.size()) - 1;
    }
    void UpdateLightDef(int handle, const renderLight_t* light) override { lights[handle] = *light; }
    void FreeLightDef(int) override {}
    std::vector<renderLight_t> lights;
};

const int NUM_LIGHTS = 1000;
const int FRAME_MS = 16;

class vxLightFixture : public vxEntityBenchWorld {
public:
    // Ties the classname that the spawn loop passes to the vxLight class; the cast after
    // SpawnEntityFromDict relies on this entry.
    vxLightFixture() : vxEntityBenchWorld(&world) { game.defs["light"].Set("spawnclass", "vxLight"); }

    vxLightTableWorld world;
};

// A fade long enough that every frame measured is inside it.
const float FADE_SECONDS = 100000.0f;

// Spawning and starting the fades happen before the timed loop, so an iteration holds only the
// clock step and a thousand Think calls.
void BM_LightFade_ours(benchmark::State& state) {
    vxLightFixture fixture;
    std::vector<vxLight*> lights;
    for (int i = 0; i < NUM_LIGHTS; i++) {
        vxDict args;
        args.Set("classname", "light");
        // Rows of 32 lights, 64 units apart: light 33 gets the origin "64 64 128".
        args.Set("origin", (std::to_string(i % 32 * 64) + " " + std::to_string(i / 32 * 64) + " 128").c_str());
        args.Set("light_radius", "300 300 200");
        args.Set("levels", "3");
        vxEntity* ent = nullptr;
        fixture.game.SpawnEntityFromDict(args, &ent);
        vxLight* light = static_cast<vxLight*>(ent);
        light->FadeTo(vxVec4(1.0f, 0.0f, 0.0f, 1.0f), FADE_SECONDS);
        lights.push_back(light);
    }
    for (auto _ : state) {
        // The old time is saved before the clock moves, so each frame spans exactly FRAME_MS
        // between previousTime and time.
        fixture.game.previousTime = fixture.game.time;
        fixture.game.time += FRAME_MS;
        for (vxLight* light : lights) {
            light->Think();
        }
        benchmark::DoNotOptimize(fixture.world.lights.data());
    }
    state.SetItemsProcessed(state.iterations() * NUM_LIGHTS);
}
BENCHMARK(BM_LightFade_ours)->Unit(benchmark::kMicrosecond);

// The floor: per light the fraction, the lerp, the level's scale and one light update.
struct vxFlatFade {
    vxVec4 start;
    vxVec4 end;
    int startTime;
    int endTime;
    float intensity;
    int handle;
    renderLight_t parms;
};

// Every light keeps its own start, end and handle, so the loop reads and writes as much per-light
// state as a fade needs, but without entities, events or virtual Think calls.
void BM_LightFade_loop(benchmark::State& state) {
    vxLightTableWorld world;
    std::vector<vxFlatFade> fades(NUM_LIGHTS);
    int time = 1000;
    for (vxFlatFade& f : fades) {
        // UpdateLightDef copies the whole struct, so the fields this loop never fills must hold a
        // defined value as well.
        memset(&f.parms, 0, sizeof(f.parms));
        f.start.Set(1, 1, 1, 1);
        f.end.Set(1, 0, 0, 1);
        f.startTime = time;
        // 100000 seconds are 100,000,000 ms, which with the start time still fits a 32-bit int. At
        // 16 ms a frame the fade lasts 6.25 million frames; beyond that the clamp below would hold
        // the end colour.
        f.endTime = time + static_cast<int>(FADE_SECONDS * 1000.0f);
        f.intensity = 1.0f;
        f.handle = world.AddLightDef(&f.parms);
    }
    for (auto _ : state) {
        time += FRAME_MS;
        for (vxFlatFade& f : fades) {
            // The subtraction is done in integers before the conversion. After 1,000 frames this
            // is 16000 / 100000000 = 0.00016.
            float frac = static_cast<float>(time - f.startTime) / static_cast<float>(f.endTime - f.startTime);
            frac = frac < 0.0f ? 0.0f : (frac > 1.0f ? 1.0f : frac);
            // From white to red only green and blue move: at a fraction of 0.25 the colour is (1,
            // 0.75, 0.75, 1).
            const vxVec4 color = f.start + (f.end - f.start) * frac;
            f.parms.shaderParms[0] = color.x * f.intensity;
            f.parms.shaderParms[1] = color.y * f.intensity;
            f.parms.shaderParms[2] = color.z * f.intensity;
            // Alpha is passed on without the intensity that scales the three colour channels.
            f.parms.shaderParms[3] = color.w;
            world.UpdateLightDef(f.handle, &f.parms);
        }
        benchmark::DoNotOptimize(world.lights.data());
    }
    // Counts lights, not frames, so the reported rate can be compared per light with the entity
    // version.
    state.SetItemsProcessed(state.iterations() * NUM_LIGHTS);
}
BENCHMARK(BM_LightFade_loop)->Unit(benchmark::kMicrosecond);

const int NUM_DELTAS = 4096;

// The moduli 97, 31 and 13 share no factor, so a triple could repeat only after 39,091 entries and
// all 4,096 vectors differ. Entry 0 is the zero vector; entry 100 is (10.5, -50.75, 99).
std::vector<vxVec3> Deltas() {
    std::vector<vxVec3> deltas(NUM_DELTAS);
    for (int i = 0; i < NUM_DELTAS; i++) {
        deltas[i].Set(static_cast<float>(i % 97) * 3.5f, static_cast<float>(i % 31) * -7.25f,
                      static_cast<float>(i % 13) * 11.0f);
    }
    return deltas;
}

void BM_DistanceTo_ours(benchmark::State& state) {
    const std::vector<vxVec3> deltas = Deltas();
    std::vector<float> lengths(NUM_DELTAS);
    for (auto _ : state) {
        for (int i = 0; i < NUM_DELTAS; i++) {
            lengths[i] = vxEntity::FastLength(deltas[i]);
        }
        benchmark::DoNotOptimize(lengths.data());
        // Makes the compiler treat the stored lengths as read, so every iteration has to write the
        // array again.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * NUM_DELTAS);
}
BENCHMARK(BM_DistanceTo_ours);

// Same vectors, same output array and same barriers as the run above, which leaves the way the
// length is computed as the difference.
void BM_DistanceTo_sqrtf(benchmark::State& state) {
    const std::vector<vxVec3> deltas = Deltas();
    std::vector<float> lengths(NUM_DELTAS);
    for (auto _ : state) {
        for (int i = 0; i < NUM_DELTAS; i++) {
            lengths[i] = sqrtf(deltas[i].LengthSqr());
        }
        benchmark::DoNotOptimize(lengths.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * NUM_DELTAS);
}
BENCHMARK(BM_DistanceTo_sqrtf);

}  // namespace
