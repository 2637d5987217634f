// Moveables and barrels. BM_BarrelsExplode_ours explodes 100 barrels in one frame among 400
// entities (300 crates) on a 20 x 20 grid 48 units apart, over a clip world without geometry and
// a recording render world: each explosion's radius damage gathers the entities in its reach and
// traces to each. BM_BarrelsExplode_bullet makes the same bounds queries and rays through
// Bullet's btDbvtBroadphase and rayTest over 400 boxes. BM_MoveablesIdle_ours thinks 2,000
// resting moveables for 100 frames beside BM_MoveablesIdle_loop, an empty virtual call each.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "collision/CollisionModel.h"
#include "core/geometry/TraceModel.h"
#include "game/movers/Barrel.h"
#include "game/movers/Moveable.h"
#include "game/physics/Clip.h"
#include "tests/support/EmptyCollisionWorld.h"
#include "tests/support/RenderWorldDouble.h"

#ifdef VX_HAVE_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace {

// Times two loads on grids of equal boxes, each next to a counterpart. The explosion pair takes
// its layout from GridPoint and IsBarrel, so both sides query the same arrangement;
// vxExplosionScene is built anew for each iteration, while the Bullet world only answers queries
// and is reused. The idle pair runs the same number of objects and frames and reports through the
// same counter. The game sides install vxBoxWorld as the collision model manager before the clip
// world starts and entities spawn.
const int GRID = 20;
const float SPACING = 48.0f;
const int NUM_BARRELS = 100;
const float RADIUS = 128.0f;
const int IDLE_MOVEABLES = 2000;
const int IDLE_FRAMES = 100;

// No world geometry; every model is a 16-unit box standing on its origin.
class vxBoxWorld : public vxEmptyCollisionWorld {
public:
    // The name is ignored and the call always succeeds, so the "models/box" in the spawn arguments
    // needs no file behind it.
    bool TrmFromModel(const char*, vxTraceModel& trm) override {
        trm.SetupBox(vxBounds(vxVec3(-8, -8, 0), vxVec3(8, 8, 16)));
        return true;
    }
};

// Fills the grid row by row: point 45 is column 5, row 2, at (240, 96, 0). Since GRID is a
// multiple of 4, every fourth point falls in the same columns of each row, so the barrels stand in
// five straight lines.
vxVec3 GridPoint(int i) {
    return vxVec3(static_cast<float>(i % GRID) * SPACING, static_cast<float>(i / GRID) * SPACING, 0.0f);
}

// Every fourth grid point is a barrel.
bool IsBarrel(int i) { return i % 4 == 0; }

// Member order matters: bench is given the address of world, so world is declared before it.
// Destruction runs the other way, so the game goes before the two worlds it uses.
struct vxExplosionScene {
    vxRenderWorldDouble world;
    vxBoxWorld boxes;
    vxEntityBenchWorld bench{&world};
    std::vector<vxExplodingBarrel*> barrels;

    vxExplosionScene() {
        collisionModelManager = &boxes;
        bench.game.clip.Init();
        bench.game.defs["damage_explosion"].Set("damage", "50");
        // The same reach as RADIUS, which the Bullet version uses; changing one without the other
        // would make the two gather different neighbours.
        bench.game.defs["damage_explosion"].Set("radius", "128");
        bench.game.defs["damage_explosion"].Set("push", "0");
        for (int i = 0; i < GRID * GRID; i++) {
            vxDict args;
            args.Set("classname", IsBarrel(i) ? "bench_barrel" : "bench_crate");
            args.Set("spawnclass", IsBarrel(i) ? "vxExplodingBarrel" : "vxMoveable");
            args.Set("model", "models/box");
            args.Set("nodrop", "1");
            // At 50 damage a hit this takes twenty full hits to use up. The barrels are set off by
            // direct calls to Killed and do not depend on it.
            args.Set("health", "1000");
            args.Set("origin", GridPoint(i).ToString(0));
            args.Set("name", ("e" + std::to_string(i)).c_str());
            vxEntity* ent =
                bench.game.CreateEntityInstance(IsBarrel(i) ? vxExplodingBarrel::Type : vxMoveable::Type, &args);
            if (IsBarrel(i)) {
                barrels.push_back(static_cast<vxExplodingBarrel*>(ent));
            }
        }
        // The frame after the map's spawn: the events the spawns posted have run.
        bench.game.time += 16;
        vxEvent::ServiceEvents();
    }
    ~vxExplosionScene() {
        // Entities go while the clip world is still up, and Shutdown follows. Deleting an empty
        // slot does nothing, and clearing each slot leaves no pointer to a deleted entity for
        // whatever reads the table next.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete bench.game.entities[i];
            bench.game.entities[i] = nullptr;
        }
        bench.game.clip.Shutdown();
    }
};

// Exploding changes the barrels, so every iteration needs a fresh scene. The inner braces place
// the scene's destructor between the second PauseTiming and the final ResumeTiming, so neither
// building nor tearing down is measured.
void BM_BarrelsExplode_ours(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        {
            vxExplosionScene scene;
            state.ResumeTiming();
            for (vxExplodingBarrel* barrel : scene.barrels) {
                barrel->Killed(nullptr, nullptr, 0, vxVec3(0, 0, 0), 0);
            }
            benchmark::DoNotOptimize(scene.barrels.data());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BarrelsExplode_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_HAVE_BULLET
// Closest-hit rays that skip the object they start in.
struct vxSkipSelfRay : public btCollisionWorld::ClosestRayResultCallback {
    const btCollisionObject* self;
    vxSkipSelfRay(const btVector3& from, const btVector3& to, const btCollisionObject* skip)
        : ClosestRayResultCallback(from, to), self(skip) {}
    // The proxy's client object is the collision object itself, so comparing pointers is enough to
    // leave out the box the ray starts in. Bullet's own group and mask filter still decides about
    // the others.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return proxy->m_clientObject != self && ClosestRayResultCallback::needsCollision(proxy);
    }
};

struct vxGatherCallback : public btBroadphaseAabbCallback {
    // Points to the caller's vector, which must be set before the first query and cleared between
    // queries, since process only appends.
    std::vector<btCollisionObject*>* found;
    bool process(const btBroadphaseProxy* proxy) override {
        found->push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};

void BM_BarrelsExplode_bullet(benchmark::State& state) {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    // Bullet takes half extents, so this is the same 16-unit cube as the game's. Its shape is
    // centred on the origin while the game's box stands on it, hence the 8 added to z below.
    btBoxShape box(btVector3(8, 8, 8));
    // Sized once and never grown, because the world keeps pointers to the elements.
    std::vector<btCollisionObject> objects(GRID * GRID);
    for (int i = 0; i < GRID * GRID; i++) {
        const vxVec3 p = GridPoint(i);
        objects[i].setCollisionShape(&box);
        objects[i].getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z + 8));
        world.addCollisionObject(&objects[i]);
    }
    world.updateAabbs();
    std::vector<btCollisionObject*> found;
    found.reserve(64);
    vxGatherCallback gather;
    gather.found = &found;
    for (auto _ : state) {
        int hits = 0;
        for (int i = 0; i < GRID * GRID; i++) {
            if (!IsBarrel(i)) {
                continue;
            }
            const vxVec3 c = GridPoint(i);
            const btVector3 centre(c.x, c.y, c.z + 8);
            found.clear();
            // Gathers by box overlap, not by distance: the query is a cube 256 units on a side, so
            // its corners reach further out than RADIUS.
            broadphase.aabbTest(centre - btVector3(RADIUS, RADIUS, RADIUS), centre + btVector3(RADIUS, RADIUS, RADIUS),
                                gather);
            for (btCollisionObject* obj : found) {
                // The query always covers the barrel's own box, which must not be traced to.
                if (obj == &objects[i]) {
                    continue;
                }
                // The ray ends at the target's centre, inside its box. A box standing in between
                // is hit first and counts just the same, so hits tells how many rays struck
                // something, not which targets were visible.
                vxSkipSelfRay ray(centre, obj->getWorldTransform().getOrigin(), &objects[i]);
                world.rayTest(centre, obj->getWorldTransform().getOrigin(), ray);
                hits += ray.hasHit() ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_BarrelsExplode_bullet)->Unit(benchmark::kMillisecond);
#endif

void BM_MoveablesIdle_ours(benchmark::State& state) {
    vxRenderWorldDouble world;
    vxBoxWorld boxes;
    vxEntityBenchWorld bench(&world);
    collisionModelManager = &boxes;
    bench.game.clip.Init();
    std::vector<vxMoveable*> crates;
    for (int i = 0; i < IDLE_MOVEABLES; i++) {
        vxDict args;
        args.Set("model", "models/box");
        args.Set("nodrop", "1");
        // Fifty to a row, 24 units apart, which leaves 8 units between the 16-unit boxes: crate
        // 120 stands at (480, 48, 0).
        args.Set("origin",
                 vxVec3(static_cast<float>(i % 50) * 24.0f, static_cast<float>(i / 50) * 24.0f, 0).ToString(0));
        args.Set("name", ("c" + std::to_string(i)).c_str());
        crates.push_back(static_cast<vxMoveable*>(bench.game.CreateEntityInstance(vxMoveable::Type, &args)));
    }
    for (auto _ : state) {
        for (int frame = 0; frame < IDLE_FRAMES; frame++) {
            bench.game.time += 16;
            for (vxMoveable* crate : crates) {
                crate->Think();
            }
        }
        // Winds the clock back by 1600 ms, so every iteration runs over the same span of game time
        // however many there are.
        bench.game.time -= 16 * IDLE_FRAMES;
    }
    // The two flags turn the count into seconds per frame: 10 iterations in one second make 1000
    // frames, shown as 1 ms.
    state.counters["frame"] =
        benchmark::Counter(IDLE_FRAMES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (int i = 0; i < MAX_GENTITIES; i++) {
        delete bench.game.entities[i];
        bench.game.entities[i] = nullptr;
    }
    bench.game.clip.Shutdown();
}
BENCHMARK(BM_MoveablesIdle_ours)->Unit(benchmark::kMillisecond);

// Kept out of line, so the loop pays for the call as the entities do.
struct vxIdleThinker {
    virtual ~vxIdleThinker() = default;
    __attribute__((noinline)) virtual void Think() { benchmark::ClobberMemory(); }
};

void BM_MoveablesIdle_loop(benchmark::State& state) {
    std::vector<vxIdleThinker*> thinkers;
    for (int i = 0; i < IDLE_MOVEABLES; i++) {
        thinkers.push_back(new vxIdleThinker);
    }
    for (auto _ : state) {
        for (int frame = 0; frame < IDLE_FRAMES; frame++) {
            for (vxIdleThinker* t : thinkers) {
                // Hides where the pointer came from, so the compiler cannot work out the object's
                // type and replace the virtual call with a direct one.
                benchmark::DoNotOptimize(t);
                t->Think();
            }
            benchmark::ClobberMemory();
        }
    }
    state.counters["frame"] =
        benchmark::Counter(IDLE_FRAMES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (vxIdleThinker* t : thinkers) {
        delete t;
    }
}
BENCHMARK(BM_MoveablesIdle_loop)->Unit(benchmark::kMillisecond);

}  // namespace
