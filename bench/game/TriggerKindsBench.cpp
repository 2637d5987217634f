// Two trigger kinds under load. A touch trigger's volume test, every frame, over 400 boxes of
// which 64 stand inside it (the clip world's gathering, the trace-model and owner filter and the
// contents test per candidate), beside the same boxes queried through Bullet's dynamic AABB-tree
// broadphase. And 1,000 running timers through 10 seconds of frames (the event queue's posts and
// services, the spread drawn per tick), beside the same firing times through a priority queue.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "core/geometry/TraceModel.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/movers/TriggerKinds.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics.h"

#ifdef VX_HAVE_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace {

const int NUM_BOXES = 400;
const int NUM_INSIDE = 64;
const int FRAME_MS = 16;
const int NUM_TIMERS = 1000;
const int TIMER_FRAMES = 625;  // 10 s

// The world's bounds hold every box, so the clip world cuts them into sectors as a map would.
// Contents of a trace model against the touch volume's model is the overlap of their boxes:
// the stand-in the benchmark needs without a loaded map.
class vxTouchWorldModels : public vxFuzzCollisionModels {
public:
    vxBounds volume;
    bool GetModelBounds(vxCollisionModelHandle, vxBounds& bounds) const override {
        bounds = vxBounds(vxVec3(-2048, -2048, -256), vxVec3(2048, 2048, 512));
        return true;
    }
    int Contents(const vxVec3& start, const vxTraceModel* trm, const vxMat3&, int, vxCollisionModelHandle,
                 const vxVec3& modelOrigin, const vxMat3&) override {
        for (int i = 0; i < 3; i++) {
            if (trm->bounds[0][i] + start[i] > volume[1][i] + modelOrigin[i] ||
                trm->bounds[1][i] + start[i] < volume[0][i] + modelOrigin[i]) {
                return 0;
            }
        }
        return CONTENTS_BODY;
    }
};

// Box i stands on a 20 x 20 grid 64 apart; the volume covers the 8 x 8 corner of it.
vxVec3 BoxOrigin(int i) {
    return vxVec3(static_cast<float>(i % 20) * 64.0f - 1216.0f, static_cast<float>(i / 20) * 64.0f - 1216.0f, 0.0f);
}
const vxBounds touchVolume(vxVec3(-1248, -1248, 0), vxVec3(-1248 + 8 * 64, -1248 + 8 * 64, 64));

class vxTouchFixture : public vxEntityBenchWorld {
public:
    vxTouchFixture() : vxEntityBenchWorld(nullptr) {
        collisionModelManager = &models;
        game.defs["trigger_touch"].Set("spawnclass", vxTrigger_Touch::Type.classname);
        game.defs["box"].Set("spawnclass", "vxPathCorner");
        game.clip.Init();
        for (int i = 0; i < NUM_BOXES; i++) {
            vxDict args;
            args.Set("classname", "box");
            args.Set("name", ("box" + std::to_string(i)).c_str());
            args.Set("origin", BoxOrigin(i).ToString(0));
            args.Set("mins", "-16 -16 0");
            args.Set("maxs", "16 16 56");
            Spawn(args);
        }
        vxDict args;
        args.Set("classname", "trigger_touch");
        args.Set("name", "volume");
        args.Set("mins", touchVolume[0].ToString(0));
        args.Set("maxs", touchVolume[1].ToString(0));
        trigger = static_cast<vxTrigger_Touch*>(Spawn(args));
        models.volume = touchVolume;
    }
    ~vxTouchFixture() {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete game.entities[i];
            game.entities[i] = nullptr;
        }
        game.clip.Shutdown();
        vxClipModel::ClearTraceModelCache();
    }
    vxEntity* Spawn(const vxDict& args) {
        vxEntity* ent = nullptr;
        if (!game.SpawnEntityFromDict(args, &ent)) {
            fprintf(stderr, "could not spawn '%s'\n", args.GetString("name"));
            abort();
        }
        return ent;
    }

    vxTouchWorldModels models;
    vxTrigger_Touch* trigger = nullptr;
};

void BM_TouchTrigger_ours(benchmark::State& state) {
    vxTouchFixture fixture;
    std::vector<int> handles(MAX_GATHER);
    int found = 0;
    for (auto _ : state) {
        found = fixture.trigger->TouchingEntities(handles.data(), MAX_GATHER);
        benchmark::DoNotOptimize(handles.data());
    }
    if (found != NUM_INSIDE) {
        static std::string message;
        message = "the volume holds " + std::to_string(found) + " boxes";
        state.SkipWithError(message.c_str());
        return;
    }
    state.SetItemsProcessed(state.iterations() * NUM_BOXES);
}
BENCHMARK(BM_TouchTrigger_ours)->Unit(benchmark::kMicrosecond);

#ifdef VX_HAVE_BULLET
// Counts the proxies whose boxes overlap the query's.
struct vxOverlapCounter : btBroadphaseAabbCallback {
    int count = 0;
    bool process(const btBroadphaseProxy*) override {
        count++;
        return true;
    }
};

void BM_TouchTrigger_bullet(benchmark::State& state) {
    btDbvtBroadphase broadphase;
    for (int i = 0; i < NUM_BOXES; i++) {
        const vxVec3 o = BoxOrigin(i);
        const btVector3 mins(o.x - 16, o.y - 16, o.z), maxs(o.x + 16, o.y + 16, o.z + 56);
        broadphase.createProxy(mins, maxs, BOX_SHAPE_PROXYTYPE, nullptr, 1, -1, nullptr);
    }
    const btVector3 qmins(touchVolume[0].x, touchVolume[0].y, touchVolume[0].z);
    const btVector3 qmaxs(touchVolume[1].x, touchVolume[1].y, touchVolume[1].z);
    int found = 0;
    for (auto _ : state) {
        vxOverlapCounter counter;
        broadphase.aabbTest(qmins, qmaxs, counter);
        found = counter.count;
        benchmark::DoNotOptimize(found);
    }
    if (found != NUM_INSIDE) {
        static std::string message;
        message = "the query holds " + std::to_string(found) + " boxes";
        state.SkipWithError(message.c_str());
        return;
    }
    state.SetItemsProcessed(state.iterations() * NUM_BOXES);
}
BENCHMARK(BM_TouchTrigger_bullet)->Unit(benchmark::kMicrosecond);
#endif

class vxTimerFixture : public vxEntityBenchWorld {
public:
    vxTimerFixture() : vxEntityBenchWorld(nullptr) {
        game.defs["trigger_timer"].Set("spawnclass", vxTrigger_Timer::Type.classname);
        game.clip.Init();
        game.random.SetSeed(7);
        for (int i = 0; i < NUM_TIMERS; i++) {
            vxDict args;
            args.Set("classname", "trigger_timer");
            args.Set("name", ("timer" + std::to_string(i)).c_str());
            args.Set("wait", "1");
            args.Set("random", "0.5");
            args.Set("start_on", "1");
            args.Set("delay", (std::to_string(i % 100) + "e-3").c_str());
            vxEntity* ent = nullptr;
            if (!game.SpawnEntityFromDict(args, &ent)) {
                fprintf(stderr, "could not spawn a timer\n");
                abort();
            }
        }
    }
    ~vxTimerFixture() {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete game.entities[i];
            game.entities[i] = nullptr;
        }
        vxEvent::ClearEventList();
        game.clip.Shutdown();
    }
};

void BM_TimerTriggers_ours(benchmark::State& state) {
    vxTimerFixture fixture;
    for (auto _ : state) {
        for (int f = 0; f < TIMER_FRAMES; f++) {
            fixture.game.previousTime = fixture.game.time;
            fixture.game.time += FRAME_MS;
            vxEvent::ServiceEvents();
        }
    }
    benchmark::DoNotOptimize(fixture.game.random.GetSeed());
    state.SetItemsProcessed(state.iterations() * NUM_TIMERS);
}
BENCHMARK(BM_TimerTriggers_ours)->Unit(benchmark::kMillisecond);

// The same timeline in a heap of (time, timer): each due timer fires and takes its next time
// from the same spread.
void BM_TimerTriggers_heap(benchmark::State& state) {
    typedef std::pair<int, int> vxTick;
    std::priority_queue<vxTick, std::vector<vxTick>, std::greater<vxTick>> heap;
    vxRandomGenerator random(7);
    int time = 0;
    for (int i = 0; i < NUM_TIMERS; i++) {
        heap.push(vxTick(time + i % 100, i));
    }
    int fired = 0;
    for (auto _ : state) {
        for (int f = 0; f < TIMER_FRAMES; f++) {
            time += FRAME_MS;
            while (!heap.empty() && heap.top().first <= time) {
                const vxTick tick = heap.top();
                heap.pop();
                fired++;
                const float seconds = 1.0f + 0.5f * random.CRandomFloat();
                heap.push(vxTick(time + static_cast<int>(seconds * 1000.0f), tick.second));
            }
        }
    }
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * NUM_TIMERS);
}
BENCHMARK(BM_TimerTriggers_heap)->Unit(benchmark::kMillisecond);

}  // namespace
