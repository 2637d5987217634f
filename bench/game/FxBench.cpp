// The effect timeline: 200 effect entities of 8 actions (lights and models with delays, a random
// delay, durations that restart, fades) run over 10 s of 16 ms frames into a render world that
// keeps every light and model by handle, beside the same tests and updates over plain records.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "core/math/Random.h"
#include "framework/decls/DeclFX.h"
#include "game/items/EntityFx.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/DeclRecordDouble.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

// Runs the same table of actions through the effect entities and through a flat loop, with the
// results of both written into a render world that only stores records. The table is the single
// source of timings: one side gets it as a declaration, the other reads it directly. Game time
// keeps advancing from one iteration to the next, so effects carry on where they stopped and
// restarts keep happening throughout the run.
const int NUM_FX = 200;
const int FRAME_MS = 16;
// 10000 / 16 is exactly 625 frames, so one iteration moves the clock on by 10000 ms.
const int FRAMES = 10000 / FRAME_MS;

class vxFxTableWorld : public vxRenderWorldDouble {
public:
    vxFxTableWorld() {
        // Room taken up front, so adding records does not reallocate in the timed loop until 8192
        // are held.
        lights.reserve(8192);
        models.reserve(8192);
    }
    // The handle is the index in the vector. Freeing does nothing, so indices handed out earlier
    // keep pointing at their own records.
    int AddLightDef(const renderLight_t* light) override {
        lights.push_back(*light);
        return static_cast<int>(lights.size()) - 1;
    }
    void UpdateLightDef(int handle, const renderLight_t* light) override { lights[handle] = *light; }
    void FreeLightDef(int) override {}
    int AddEntityDef(const renderEntity_t* ent) override {
        models.push_back(*ent);
        return static_cast<int>(models.size()) - 1;
    }
    void UpdateEntityDef(int handle, const renderEntity_t* ent) override { models[handle] = *ent; }
    void FreeEntityDef(int) override {}
    std::vector<renderLight_t> lights;
    std::vector<renderEntity_t> models;
};

struct vxBenchAction {
    int type;
    float delay, duration, fadeIn, fadeOut, randomMin, randomMax;
    bool restart;
};

// Four lights and four models; the first light's and a model's fades, a random delay, restarts.
const vxBenchAction benchActions[8] = {
    {FX_LIGHT, 0.0f, 2.0f, 0.5f, 0.0f, 0.0f, 0.0f, true},      {FX_LIGHT, 0.5f, 1.0f, 0.0f, 0.5f, 0.0f, 0.0f, true},
    {FX_LIGHT, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false},     {FX_LIGHT, 1.0f, 3.0f, 1.0f, 0.0f, 0.0f, 0.0f, true},
    {FX_MODEL, 0.0f, 1.5f, 0.0f, 1.0f, 0.0f, 0.0f, true},      {FX_MODEL, 0.0f, 1.0f, 0.0f, 0.0f, 0.2f, 0.8f, true},
    {FX_PARTICLE, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false}, {FX_MODEL, 2.0f, 4.0f, 2.0f, 0.0f, 0.0f, 0.0f, true}};

class vxFxBenchDecls : public vxDeclManagerDouble {
public:
    vxFxBenchDecls() {
        for (const vxBenchAction& b : benchActions) {
            vxFXAction a;
            a.type = b.type;
            a.delay = b.delay;
            a.duration = b.duration;
            a.fadeIn = b.fadeIn;
            a.fadeOut = b.fadeOut;
            a.randomMin = b.randomMin;
            a.randomMax = b.randomMax;
            // The action stores its restart flag as a float, so the bool is turned into 1 or 0.
            a.restart = b.restart ? 1.0f : 0.0f;
            a.lightRange = 200.0f;
            // The flat loop multiplies its light level by the same 1, 0.5 and 0.25. Change both
            // together.
            a.lightTint.Set(1.0f, 0.5f, 0.25f);
            fx.actions.Append(a);
        }
    }
    // Any name finds the one effect, as long as an effect is what is asked for.
    const vxDecl* FindType(declType_t type, const char*, bool) override { return type == DECL_FX ? &fx : nullptr; }
    vxDeclFX fx;
    vxDeclRecordDouble record{&fx, "fx/bench", DECL_FX};
};

void BM_FxTimeline_ours(benchmark::State& state) {
    // Declared before the fixture that is given its address, so it is destroyed after it.
    vxFxTableWorld world;
    vxEntityBenchWorld fixture(&world);
    vxFxBenchDecls decls;
    declManager = &decls;  // the fixture puts the old one back
    std::vector<vxEntityFx*> effects;
    for (int i = 0; i < NUM_FX; i++) {
        vxDict args;
        args.Set("fx", "fx/bench");
        args.Set("triggered", "1");
        args.Set("manualRemove", "1");
        vxEntityFx* fx = static_cast<vxEntityFx*>(fixture.game.CreateEntityInstance(vxEntityFx::Type, &args));
        fx->Setup("fx/bench");
        fx->Start(fixture.game.time);
        effects.push_back(fx);
    }
    for (auto _ : state) {
        for (int frame = 0; frame < FRAMES; frame++) {
            fixture.game.time += FRAME_MS;
            for (vxEntityFx* fx : effects) {
                fx->Run(fixture.game.time);
            }
        }
        benchmark::DoNotOptimize(world.lights.data());
        benchmark::DoNotOptimize(world.models.data());
    }
    state.SetItemsProcessed(state.iterations() * NUM_FX * FRAMES);
}
BENCHMARK(BM_FxTimeline_ours)->Unit(benchmark::kMillisecond);

// The floor: per action the start and delay test, the duration and restart, and the fade of the
// presented light or model, over flat arrays.
struct vxFlatAction {
    float delay;
    int start;
    int handle;  // -1: not presented yet
};

void BM_FxTimeline_loop(benchmark::State& state) {
    vxFxTableWorld world;
    vxRandomGenerator random(0);
    std::vector<vxFlatAction> actions(NUM_FX * 8);
    int time = 1000;
    for (int i = 0; i < NUM_FX * 8; i++) {
        const vxBenchAction& b = benchActions[i % 8];
        // A random range replaces the fixed delay as soon as either bound is not zero. For the
        // range 0.2 to 0.8, a random value of 0.5 gives 0.2 + 0.5 * 0.6 = 0.5 s.
        actions[i].delay = b.randomMin != 0.0f || b.randomMax != 0.0f
                               ? b.randomMin + random.RandomFloat() * (b.randomMax - b.randomMin)
                               : b.delay;
        actions[i].start = time;
        actions[i].handle = -1;
    }
    renderLight_t light;
    std::memset(&light, 0, sizeof(light));
    renderEntity_t model;
    std::memset(&model, 0, sizeof(model));
    for (auto _ : state) {
        for (int frame = 0; frame < FRAMES; frame++) {
            time += FRAME_MS;
            for (int i = 0; i < NUM_FX * 8; i++) {
                const vxBenchAction& b = benchActions[i % 8];
                vxFlatAction& a = actions[i];
                // A start of -1 marks an action that has finished. In this table every action with
                // a duration also restarts, so the mark is overwritten at once.
                if (a.start == -1) {
                    continue;
                }
                int actualStart = a.start;
                if (a.delay > 0.0f) {
                    // Delays are in seconds and times in milliseconds. A start of 1000 with a
                    // delay of 0.5 is held back until 1500, and the first frame to reach that is
                    // at 1512.
                    if (static_cast<float>(time) < static_cast<float>(a.start) + a.delay * 1000.0f) {
                        continue;
                    }
                    // Durations and fades count from the end of the delay, not from the moment the
                    // action was started.
                    actualStart = a.start + static_cast<int>(a.delay * 1000.0f);
                }
                // The duration test comes first, so an action with no duration never ends and is
                // never divided by zero. A 1 s action that began at 1500 ends at the 2504 frame,
                // the first one past 2500.
                if (b.duration > 0.0f && static_cast<float>(time - actualStart) * 0.001f / b.duration >= 1.0f) {
                    a.start = -1;
                    if (b.restart) {
                        // A restart draws a new random delay, so the action with a range changes
                        // its rhythm from round to round.
                        a.delay = b.randomMin != 0.0f || b.randomMax != 0.0f
                                      ? b.randomMin + random.RandomFloat() * (b.randomMax - b.randomMin)
                                      : b.delay;
                        // The restart counts from the current frame, and its delay applies again:
                        // restarted at 2504 with a delay of 0.5, the action shows again from 3004.
                        a.start = time;
                    }
                    continue;
                }
                const bool isLight = b.type == FX_LIGHT;
                // Added on the first frame it is shown and kept through restarts, so the world
                // holds at most one record per action, 1600 in all.
                if (a.handle == -1) {
                    a.handle = isLight ? world.AddLightDef(&light) : world.AddEntityDef(&model);
                }
                float level;
                // A fade in takes precedence over a fade out. With a fade in of 0.5 s, 250 ms
                // gives level 0.5, and from 500 ms on it stays at 1.
                if (b.fadeIn != 0.0f) {
                    const float f = static_cast<float>(time - actualStart) * 0.001f / b.fadeIn;
                    level = f > 1.0f ? 1.0f : f;
                } else if (b.fadeOut != 0.0f) {
                    // Counted from the action's beginning, not back from its end. With 0.5 s the
                    // level falls from 1 to 0 in the first half second and stays at 0 until the
                    // duration runs out.
                    const float f = static_cast<float>(time - actualStart) * 0.001f / b.fadeOut;
                    level = 1.0f - (f > 1.0f ? 1.0f : f);
                } else {
                    // Without a fade there is nothing to update after the add, and level has no
                    // value to use.
                    continue;
                }
                if (isLight) {
                    // The one light record is reused for all actions. That works because the world
                    // copies it on each update.
                    light.shaderParms[0] = level;
                    light.shaderParms[1] = 0.5f * level;
                    light.shaderParms[2] = 0.25f * level;
                    world.UpdateLightDef(a.handle, &light);
                } else {
                    model.shaderParms[0] = model.shaderParms[1] = model.shaderParms[2] = level;
                    world.UpdateEntityDef(a.handle, &model);
                }
            }
        }
        benchmark::DoNotOptimize(world.lights.data());
        benchmark::DoNotOptimize(world.models.data());
    }
    state.SetItemsProcessed(state.iterations() * NUM_FX * FRAMES);
}
BENCHMARK(BM_FxTimeline_loop)->Unit(benchmark::kMillisecond);

}  // namespace
