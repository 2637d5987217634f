// Projectiles in flight. BM_ProjectileThink_ours thinks 1,000 launched projectiles with thrust,
// a tracer and a light for 60 frames, their bodies stepped by a stub (no clip model: the body's
// step returns at once), beside BM_ProjectileThink_loop, the same thrust, fuse and light updates
// over a plain array. BM_ProjectileFlight_ours flies 1,000 projectile bodies (set up as the
// launch sets them: a 2-unit box, bounce, gravity) for 60 frames in the physics tests' room,
// where they hit the walls, the floor and the ceiling, beside Bullet's discrete dynamics world
// flying small spheres with continuous collision from the same starts against the same room.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "collision/CollisionModel.h"
#include "core/geometry/MapFile.h"
#include "core/geometry/TraceModel.h"
#include "core/geometry/Winding.h"
#include "core/lib/Lib.h"
#include "framework/files/FileSystem.h"
#include "game/SysCvar.h"
#include "game/items/Projectile.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_RigidBody.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/support/RenderWorldDouble.h"

#ifdef VX_HAVE_BULLET
#include <btBulletDynamicsCommon.h>
#endif

namespace {

// Compares projectile frames in two pairs of benchmarks that share these two counts, so their
// figures can be set side by side. The think pair runs entities against a plain array and rewinds
// its clock after each iteration. The flight pair gets its room and starting shots from one
// struct, which loads the map into the engine's collision manager and also hands out the map's
// polygons for the other physics library. Flights change their bodies, so both flight benchmarks
// rebuild them with the timer paused and count the slowed shots at the end as a sign that the room
// was hit.
const int NUM_PROJECTILES = 1000;
const int FRAMES = 60;

// --- Think -------------------------------------------------------------------------------------

void BM_ProjectileThink_ours(benchmark::State& state) {
    vxRenderWorldDouble world;
    vxModelManagerDouble models;
    vxEntityBenchWorld bench(&world);
    renderModelManager = &models;
    // The setting is shared by the whole program, so its value is kept and put back at the end; it
    // is forced on here so that the light is part of the measured work.
    const bool lights = g_projectileLights.GetBool();
    g_projectileLights.SetBool(true);
    bench.game.defs["bench_shot"] = vxDict();
    vxDict& def = bench.game.defs["bench_shot"];
    // Velocity, thrust, thrust end, fuse and light offset are the same figures that the plain loop
    // below uses; change them in both places.
    const char* const keys[][2] = {{"classname", "bench_shot"},
                                   {"spawnclass", "vxProjectile"},
                                   {"mass", "1"},
                                   {"velocity", "600 0 0"},
                                   {"thrust", "20"},
                                   {"thrust_end", "0.5"},
                                   {"fuse", "3"},
                                   {"mtr_light_shader", "lights/shot"},
                                   {"light_radius", "64"},
                                   {"light_offset", "-4 0 0"},
                                   {"tracers", "1"},
                                   {"model_tracer", "models/tracer"}};
    for (const auto& kv : keys) {
        def.Set(kv[0], kv[1]);
    }
    std::vector<vxProjectile*> shots;
    for (int i = 0; i < NUM_PROJECTILES; i++) {
        vxEntity* ent = nullptr;
        bench.game.SpawnEntityFromDict(def, &ent, true);
        // The cast holds because the spawnclass key above names vxProjectile.
        vxProjectile* p = static_cast<vxProjectile*>(ent);
        // A grid of 40 columns and 25 rows, 8 units apart: shot 0 starts at (0, 0, 32) and shot
        // 999 at (312, 192, 32).
        const vxVec3 start(static_cast<float>(i % 40) * 8.0f, static_cast<float>(i / 40) * 8.0f, 32.0f);
        p->PrepareLaunch(nullptr, start, vxVec3(1, 0, 0));
        vxLaunchEffect tracer;
        tracer.launchPoint = start;
        // The barrel point is kept apart from the launch point, so the tracer has an offset to
        // work with.
        tracer.barrelPoint = start + vxVec3(0, 4, -4);
        tracer.axis.Identity();
        tracer.value = 1.0f;
        p->SetLaunchEffect(tracer);
        p->Launch(start, vxVec3(1, 0, 0), vxVec3(0, 0, 0), 0.0f, 1.0f, 1.0f);
        shots.push_back(p);
    }
    for (auto _ : state) {
        for (int frame = 0; frame < FRAMES; frame++) {
            bench.game.time += 16;
            for (vxProjectile* p : shots) {
                p->Think();
            }
        }
        // Takes back the 960 ms the frames added, so each iteration sees the same clock. Without
        // it the time would pass the 3 second fuse in the fourth iteration. Positions and
        // velocities are not reset.
        bench.game.time -= 16 * FRAMES;
    }
    // The rate multiplies the 60,000 thinks by the iterations and divides by the time, and the
    // inversion turns that into time per think: an iteration of 6 ms shows as 100 ns.
    state.counters["think"] =
        benchmark::Counter(static_cast<double>(NUM_PROJECTILES) * FRAMES,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    g_projectileLights.SetBool(lights);
    // The double is a local, so the global must not point at it after the return.
    renderModelManager = nullptr;
}
BENCHMARK(BM_ProjectileThink_ours)->Unit(benchmark::kMillisecond);

// The same work without entities: thrust while it lasts, the fuse test and the light placed at
// its offset in the body's axis, over a plain array.
struct vxPlainShot {
    vxVec3 origin;
    vxVec3 velocity;
    vxMat3 axis;
    float thrust;
    // Both times are on the same millisecond clock as now in the benchmark loop.
    int thrustEnd;
    int fuseTime;
    bool fizzled;
    vxVec3 lightOffset;
    vxVec3 lightOrigin;
    vxMat3 lightAxis;
};

void BM_ProjectileThink_loop(benchmark::State& state) {
    std::vector<vxPlainShot> shots(NUM_PROJECTILES);
    for (int i = 0; i < NUM_PROJECTILES; i++) {
        vxPlainShot& s = shots[i];
        s.origin = vxVec3(static_cast<float>(i % 40) * 8.0f, static_cast<float>(i / 40) * 8.0f, 32.0f);
        s.velocity = vxVec3(600, 0, 0);
        s.axis.Identity();
        s.thrust = 20.0f;
        // The clock starts at 1000, so this is 0.5 s of thrust, and the fuse time below is 3 s.
        s.thrustEnd = 1500;
        s.fuseTime = 4000;
        s.fizzled = false;
        s.lightOffset = vxVec3(-4, 0, 0);
    }
    int now = 1000;
    for (auto _ : state) {
        for (int frame = 0; frame < FRAMES; frame++) {
            now += 16;
            for (vxPlainShot& s : shots) {
                // True for the first 31 frames of an iteration (31 * 16 + 1000 = 1496) and false
                // from the 32nd (1512), so both branches are measured. Each thrust frame adds 20 *
                // 0.016 = 0.32 units a second.
                if (now < s.thrustEnd) {
                    s.velocity += s.axis[0] * (s.thrust * 0.016f);
                }
                s.origin += s.velocity * 0.016f;
                // Once set, the flag stays set. The clock reaches 1960 at most, so with a fuse
                // time of 4000 the test is paid for but does not trip.
                s.fizzled = s.fizzled || now >= s.fuseTime;
                s.lightOrigin =
                    s.origin + s.axis[0] * s.lightOffset.x + s.axis[1] * s.lightOffset.y + s.axis[2] * s.lightOffset.z;
                s.lightAxis = s.axis;
            }
            // Makes the results count as used, so the compiler cannot drop the frame's stores.
            benchmark::DoNotOptimize(shots.data());
        }
        // Without the rewind, later iterations would have no thrust left and would measure less
        // work.
        now -= 16 * FRAMES;
    }
    state.counters["think"] =
        benchmark::Counter(static_cast<double>(NUM_PROJECTILES) * FRAMES,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProjectileThink_loop)->Unit(benchmark::kMillisecond);

// --- Flight ------------------------------------------------------------------------------------

struct vxBenchMaterial {
    // A record whose address is handed out as a vxMaterial pointer. It is not a vxMaterial, so it
    // may only be read through the class below, which casts it back.
    const char* name;
    int contents;
};
const vxBenchMaterial benchSolid = {"solid", CONTENTS_SOLID};
const vxBenchMaterial benchTraceModel = {"_tracemodel", MASK_ALL};

class vxFlightMaterials : public vxCollisionMaterials {
public:
    // Any name but the trace models' own gives the solid record, so all the map's surfaces block
    // the shots.
    const vxMaterial* FindMaterial(const char* name, bool) override {
        return reinterpret_cast<const vxMaterial*>(strcmp(name, benchTraceModel.name) == 0 ? &benchTraceModel
                                                                                           : &benchSolid);
    }
    int GetContentFlags(const vxMaterial* m) const override {
        return reinterpret_cast<const vxBenchMaterial*>(m)->contents;
    }
    int GetSurfaceFlags(const vxMaterial*) const override { return 0; }
    bool IsTwoSided(const vxMaterial*) const override { return false; }
    const char* GetMaterialName(const vxMaterial* m) const override {
        return reinterpret_cast<const vxBenchMaterial*>(m)->name;
    }
};

class vxFlightFiles : public vxFileSystemDouble {
public:
    // Both outputs are cleared before the file is opened, so a failed read leaves a null buffer
    // and returns -1. A null buffer argument asks for the size alone.
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 0;
        }
        if (buffer) {
            *buffer = nullptr;
        }
        std::ifstream in(std::string(VX_SOURCE_DIR "/tests/data/") + relativePath, std::ios::binary);
        if (!in) {
            return -1;
        }
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        if (buffer) {
            // One byte more than the size returned: the string's terminating zero is copied too,
            // so text can be parsed as a C string. The caller gives the block back through
            // FreeFile, whose delete[] matches this new[].
            char* block = new char[s.size() + 1];
            memcpy(block, s.data(), s.size() + 1);
            *buffer = block;
        }
        return static_cast<int>(s.size());
    }
    // Reports the full size as written but writes nothing, so a run leaves the test data as it
    // was.
    int WriteFile(const char*, const void*, int size, const char*) override { return size; }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

// The engine's own manager: other benchmarks of this program install doubles in its place.
vxCollisionModelManager* const engineCollision = collisionModelManager;

struct vxShotStart {
    vxVec3 origin;
    vxVec3 velocity;
};

// A 40 x 25 grid over the room's floor, 24 units up, each shot 600 units a second in a seeded
// direction, a little upwards.
std::vector<vxShotStart> ShotStarts() {
    std::vector<vxShotStart> starts;
    // The fixed seed makes each call return the same list, so both flight benchmarks start from
    // the same shots.
    std::mt19937 rng(91);
    std::uniform_real_distribution<float> yaw(0.0f, 6.2831853f), up(0.0f, 0.3f);
    for (int i = 0; i < NUM_PROJECTILES; i++) {
        const float a = yaw(rng);
        // The upward part is at most 0.3 before normalizing, about 17 degrees above the
        // horizontal.
        vxVec3 dir(std::cos(a), std::sin(a), up(rng));
        dir.Normalize();
        // Shot 0 starts at (-390, -360, 24) and shot 999 at (390, 360, 24). The direction has unit
        // length here, so the speed is exactly the factor 600.
        starts.push_back(
            {vxVec3(-390.0f + 20.0f * static_cast<float>(i % 40), -360.0f + 30.0f * static_cast<float>(i / 40), 24.0f),
             dir * 600.0f});
    }
    return starts;
}

struct vxFlightRoom {
    vxEntityBenchWorld bench{nullptr};
    vxFlightMaterials materials;
    vxFlightFiles files;
    vxMapFile map;
    std::vector<std::unique_ptr<vxEntity>> owners;
    std::vector<vxShotStart> starts = ShotStarts();

    vxFlightRoom() {
        // The manager, materials and files must be in place before the map is parsed and loaded
        // below.
        collisionModelManager = engineCollision;
        collisionMaterials = &materials;
        fileSystem = &files;
        vxLib::fileSystem = &files;
        // The same gravity is written out again for each body and for the Bullet world; keep the
        // three equal.
        bench.game.gravity.Set(0, 0, -1066);
        if (!map.Parse("maps/physics/room.map")) {
            fprintf(stderr, "ProjectileBench: the room map did not load\n");
            abort();
        }
        collisionModelManager->LoadMap(&map);
        bench.game.clip.Init();
        for (int i = 0; i < NUM_PROJECTILES; i++) {
            owners.emplace_back(new vxEntity);
            // The numbers start past the clients' slots, and the game's tables are filled by hand
            // under the same index.
            owners.back()->entityNumber = MAX_CLIENTS + i;
            bench.game.entities[MAX_CLIENTS + i] = owners.back().get();
            bench.game.spawnIds[MAX_CLIENTS + i] = 1;
        }
    }
    ~vxFlightRoom() {
        for (int i = 0; i < NUM_PROJECTILES; i++) {
            // The owners are destroyed before the game, since they are declared after it, so its
            // table must let go of them first.
            bench.game.entities[MAX_CLIENTS + i] = nullptr;
        }
        // The manager outlives this room, so the map is released for the next room to load its
        // own.
        collisionModelManager->FreeMap();
    }
    std::vector<vxFixedWinding> Polygons() const {
        std::vector<vxFixedWinding> polygons;
        vxFixedWinding w;
        // Model 0 is the loaded map; the walk ends at the first index for which the manager has no
        // polygon.
        for (int i = 0; collisionModelManager->GetModelPolygon(0, i, w); i++) {
            polygons.push_back(w);
        }
        return polygons;
    }
};

void BM_ProjectileFlight_ours(benchmark::State& state) {
    vxFlightRoom room;
    vxTraceModel trm;
    trm.SetupBox(vxBounds(vxVec3(-1, -1, -1), vxVec3(1, 1, 1)));
    double hits = 0;
    for (auto _ : state) {
        // Building the bodies is left out of the time. They are made anew in each iteration
        // because a flight changes position, velocity and rest state.
        state.PauseTiming();
        std::vector<std::unique_ptr<vxPhysics_RigidBody>> bodies;
        for (int i = 0; i < NUM_PROJECTILES; i++) {
            vxPhysics_RigidBody* body = new vxPhysics_RigidBody;
            bodies.emplace_back(body);
            body->SetSelf(room.owners[i].get());
            body->SetClipModel(new vxClipModel(trm), 1.0f);
            // Set after the clip model, whose density of 1 would make a 2-unit cube weigh 8; the
            // Bullet spheres weigh 1 too.
            body->SetMass(1.0f);
            body->SetFriction(0.5f, 0.5f, 0.5f);
            body->SetBouncyness(0.5f);
            body->SetGravity(vxVec3(0, 0, -1066));
            body->SetContents(vxProjectile::CONTENTS_PROJECTILE);
            body->SetClipMask(CONTENTS_SOLID);
            body->SetOrigin(room.starts[i].origin);
            // The stored velocity is the direction times 600, so dividing by 600 gives back the
            // unit direction.
            body->SetAxis(vxProjectile::LaunchFrame(room.starts[i].velocity * (1.0f / 600.0f)));
            body->SetLinearVelocity(room.starts[i].velocity);
            room.owners[i]->ReplacePhysicsObject(body);
        }
        room.bench.game.time = 0;
        state.ResumeTiming();
        for (int frame = 0; frame < FRAMES; frame++) {
            room.bench.game.time += 16;
            for (auto& body : bodies) {
                // A body that has come to rest is skipped, so late frames may cost less than early
                // ones.
                if (!body->IsAtRest()) {
                    body->Evaluate(16, room.bench.game.time);
                }
            }
        }
        state.PauseTiming();
        for (auto& body : bodies) {
            // Compares squares to avoid a root: the limit of 324,000 is a speed of about 569 units
            // a second.
            hits += body->GetLinearVelocity().LengthSqr() < 600.0f * 600.0f * 0.9f ? 1 : 0;
        }
        for (int i = 0; i < NUM_PROJECTILES; i++) {
            // The owners outlive the bodies, so they are detached before the vector frees them.
            room.owners[i]->ReplacePhysicsObject(nullptr);
        }
        bodies.clear();
        state.ResumeTiming();
    }
    // The sum over the iterations is divided by their number, so the counter reads as shots per
    // flight, from 0 to 1000.
    state.counters["slowed"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProjectileFlight_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_HAVE_BULLET
void BM_ProjectileFlight_bullet(benchmark::State& state) {
    vxFlightRoom room;
    btTriangleMesh mesh;
    for (const vxFixedWinding& w : room.Polygons()) {
        // Splits each polygon into a fan around its first point: four points give the triangles 0,
        // 1, 2 and 0, 2, 3. This covers convex polygons only.
        for (int k = 2; k < w.GetNumPoints(); k++) {
            const vxVec5 &a = w[0], &b = w[k - 1], &c = w[k];
            mesh.addTriangle(btVector3(a.x, a.y, a.z), btVector3(b.x, b.y, b.z), btVector3(c.x, c.y, c.z));
        }
    }
    // The shape refers to the mesh instead of copying it, so the mesh has to live as long; both
    // are shared by all iterations.
    btBvhTriangleMeshShape roomShape(&mesh, true);
    btSphereShape sphere(1.0f);
    btVector3 inertia;
    sphere.calculateLocalInertia(1.0f, inertia);
    double hits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The world keeps pointers to these helpers, so it is declared after them and destroyed
        // before them.
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, 0, -1066));
        // A mass of 0 makes the room a static body.
        btRigidBody roomBody(0, nullptr, &roomShape);
        world.addRigidBody(&roomBody);
        // Declared before the bodies so that they outlive them, as each body points at its motion
        // state.
        std::vector<std::unique_ptr<btDefaultMotionState>> motions;
        std::vector<std::unique_ptr<btRigidBody>> shots;
        for (const vxShotStart& start : room.starts) {
            btTransform t;
            t.setIdentity();
            t.setOrigin(btVector3(start.origin.x, start.origin.y, start.origin.z));
            motions.emplace_back(new btDefaultMotionState(t));
            shots.emplace_back(new btRigidBody(1.0f, motions.back().get(), &sphere, inertia));
            btRigidBody* body = shots.back().get();
            body->setLinearVelocity(btVector3(start.velocity.x, start.velocity.y, start.velocity.z));
            body->setRestitution(0.5f);
            body->setFriction(0.5f);
            // A shot covers 600 * 0.016 = 9.6 units in a step, far more than its radius of 1.
            // Moves longer than 1 unit are therefore swept with a slightly smaller sphere, so a
            // wall is not skipped between two positions.
            body->setCcdMotionThreshold(1.0f);
            body->setCcdSweptSphereRadius(0.9f);
            // Keeps Bullet from putting slow shots to sleep, so all of them are stepped in each
            // frame.
            body->setActivationState(DISABLE_DEACTIVATION);
            world.addRigidBody(body);
        }
        state.ResumeTiming();
        for (int frame = 0; frame < FRAMES; frame++) {
            // With 0 substeps Bullet takes one step of exactly the time given; otherwise it would
            // cut the time into its own fixed steps.
            world.stepSimulation(0.016f, 0);
        }
        state.PauseTiming();
        for (auto& shot : shots) {
            // Gravity alone cannot bring a shot under this limit: its horizontal speed starts at
            // 575 or more, above the 569 that the limit stands for.
            hits += shot->getLinearVelocity().length2() < 600.0f * 600.0f * 0.9f ? 1 : 0;
            // The bodies are destroyed before the world, so each must leave it first.
            world.removeRigidBody(shot.get());
        }
        world.removeRigidBody(&roomBody);
        state.ResumeTiming();
    }
    state.counters["slowed"] = benchmark::Counter(hits, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProjectileFlight_bullet)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
