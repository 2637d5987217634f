// 200 crates dropped on the physics tests' room floor, tumbling from seeded angles, stepped at
// 16 ms for the first 0.75 s (the fall, the landing and the first tumbles), beside Bullet's
// discrete dynamics world stepping the same boxes on the same floor triangles for as long. Both
// sides step the same bodies the same number of times: run until every crate rests, the two
// would not (ours rests its crates in about three seconds, Bullet's barely sleep in ten). The
// counter "body_step" is the time of one body's step; "resting" counts the crates at rest at
// the end (a resting body is not stepped by either side).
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

#include "collision/CollisionModel.h"
#include "core/geometry/MapFile.h"
#include "core/geometry/TraceModel.h"
#include "core/geometry/Winding.h"
#include "core/lib/Lib.h"
#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "framework/files/FileSystem.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/entities/Entity.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_RigidBody.h"
#include "tests/support/FileSystemDouble.h"

#ifdef VX_HAVE_BULLET
#include <btBulletDynamicsCommon.h>
#endif

namespace {

// Times a short drop of many boxes onto a map's floor in two physics engines, from one shared list
// of starts. A single room, built on first use, holds the map, the entities and the starts, and
// reinstalls its globals each time it is asked for. Each iteration builds its bodies with the
// timer paused, steps them frame by frame while counting those still moving, then detaches and
// frees them untimed. The counts feed the counters, so the cost is given per step of a moving body
// and not per frame.
const int NUM_CRATES = 200;
// 47 frames of 16 ms make 752 ms.
const int MEASURED_FRAMES = 47;  // 0.75 s
const float CRATE_HALF = 8.0f;
const int FIRST_ENTITY = 32;  // past the clients' slots
const float CRATE_DENSITY = 0.01f;
const float CRATE_CONTACT_FRICTION = 0.05f;  // the moveables' default

// Every material solid but the water and the trace models' own.
struct vxBenchMaterial {
    // Only the address travels, cast to a vxMaterial pointer; nothing may read it as a real
    // vxMaterial.
    const char* name;
    int contents;
};
const vxBenchMaterial benchSolid = {"solid", CONTENTS_SOLID};
const vxBenchMaterial benchWater = {"textures/water", CONTENTS_WATER};
const vxBenchMaterial benchTraceModel = {"_tracemodel", MASK_ALL};

class vxRoomMaterials : public vxCollisionMaterials {
public:
    // Looks for the two special names and falls back to solid, so it returns a record for an
    // unknown name too.
    const vxMaterial* FindMaterial(const char* name, bool) override {
        for (const vxBenchMaterial* m : {&benchWater, &benchTraceModel}) {
            if (strcmp(name, m->name) == 0) {
                return reinterpret_cast<const vxMaterial*>(m);
            }
        }
        return reinterpret_cast<const vxMaterial*>(&benchSolid);
    }
    int GetContentFlags(const vxMaterial* m) const override { return Record(m)->contents; }
    int GetSurfaceFlags(const vxMaterial*) const override { return 0; }
    bool IsTwoSided(const vxMaterial*) const override { return false; }
    const char* GetMaterialName(const vxMaterial* m) const override { return Record(m)->name; }

private:
    // Undoes the cast made in FindMaterial, so it is valid only for pointers that came from there.
    static const vxBenchMaterial* Record(const vxMaterial* m) { return reinterpret_cast<const vxBenchMaterial*>(m); }
};

// The room map from the test data; writes are dropped.
class vxRoomFiles : public vxFileSystemDouble {
public:
    // Gives -1 and a null buffer when the file cannot be opened. Otherwise it returns the length
    // without the terminating zero, also when the caller passes no buffer and wants only the size.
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
            // Holds the text and its terminating zero; the caller owns it until FreeFile, which
            // must use the matching delete[].
            char* block = new char[s.size() + 1];
            memcpy(block, s.data(), s.size() + 1);
            *buffer = block;
        }
        return static_cast<int>(s.size());
    }
    int WriteFile(const char*, const void*, int size, const char*) override { return size; }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

// The engine's own manager: other benchmarks of this program install doubles in its place.
vxCollisionModelManager* const engineCollisionModels = collisionModelManager;

// Where each crate starts: a 20 x 10 grid 40 units apart over the open floor (below the
// ceiling's underside at 60), at seeded heights and angles.
struct vxCrateStart {
    vxVec3 origin;
    vxAngles angles;
};

std::vector<vxCrateStart> CrateStarts() {
    std::vector<vxCrateStart> starts;
    // A fixed seed gives the same drop in each run, which keeps timings comparable.
    std::mt19937 rng(77);
    // A corner is at most 8 * 1.732 = 13.9 units from the centre, so even a crate at height 44
    // reaches only 57.9 and stays under the ceiling at any angle.
    std::uniform_real_distribution<float> height(24, 44), angle(0, 360);
    for (int i = 0; i < NUM_CRATES; i++) {
        // Crate 0 is at (-480, -480) and crate 199 at (280, -120). The 40 units between centres
        // exceed twice the corner distance, 27.7, so no two crates overlap at the start.
        const float x = -480.0f + 40.0f * static_cast<float>(i % 20);
        const float y = -480.0f + 40.0f * static_cast<float>(i / 20);
        starts.push_back({vxVec3(x, y, height(rng)), vxAngles(angle(rng), angle(rng), angle(rng))});
    }
    return starts;
}

struct vxRoomBench {
    vxFuzzGame game;
    vxRoomMaterials materials;
    vxRoomFiles files;
    vxMapFile map;
    std::vector<std::unique_ptr<vxEntity>> entities;
    std::vector<vxCrateStart> starts = CrateStarts();

    vxRoomBench() {
        // The globals are set before the map is parsed and loaded, since that work goes through
        // them.
        gameLocal = &game;
        collisionModelManager = engineCollisionModels;
        collisionMaterials = &materials;
        fileSystem = &files;
        vxLib::fileSystem = &files;
        game.gravity.Set(0, 0, -1066);
        // A missing map ends the program, as timings of crates falling through nothing would
        // mislead.
        if (!map.Parse("maps/physics/room.map")) {
            fprintf(stderr, "RigidBodyBench: the room map did not load\n");
            abort();
        }
        collisionModelManager->LoadMap(&map);
        game.clip.Init();
        for (int i = 0; i < NUM_CRATES; i++) {
            entities.emplace_back(new vxEntity);
            // The entity's number, its table index and its spawn id must agree; all three are
            // filled by hand because nothing is spawned here.
            entities.back()->entityNumber = FIRST_ENTITY + i;
            game.entities[FIRST_ENTITY + i] = entities.back().get();
            game.spawnIds[FIRST_ENTITY + i] = 1;
        }
    }

    // The floor's polygons, for the peer.
    std::vector<vxFixedWinding> Polygons() const {
        std::vector<vxFixedWinding> polygons;
        vxFixedWinding w;
        // Model 0 is the loaded map, and the first index without a polygon ends the list.
        for (int i = 0; collisionModelManager->GetModelPolygon(0, i, w); i++) {
            polygons.push_back(w);
        }
        return polygons;
    }
};

// The room is a local static, so the map is loaded once for both benchmarks. The globals are set
// again on each call because other benchmarks may have changed them since.
vxRoomBench& Room() {
    static vxRoomBench room;
    gameLocal = &room.game;
    collisionModelManager = engineCollisionModels;
    collisionMaterials = &room.materials;
    return room;
}

void BM_RigidBodies_ours(benchmark::State& state) {
    vxRoomBench& room = Room();
    vxTraceModel trm;
    trm.SetupBox(vxBounds(vxVec3(-CRATE_HALF, -CRATE_HALF, -CRATE_HALF), vxVec3(CRATE_HALF, CRATE_HALF, CRATE_HALF)));
    // These add up over all iterations, and the counters at the end turn them into averages or a
    // rate.
    double bodySteps = 0, frames = 0, resting = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // New bodies in each iteration, since the last ones have fallen and turned; the entities
        // are kept and only get a new physics object.
        std::vector<std::unique_ptr<vxPhysics_RigidBody>> bodies;
        for (int i = 0; i < NUM_CRATES; i++) {
            vxPhysics_RigidBody* body = new vxPhysics_RigidBody;
            bodies.emplace_back(body);
            body->SetSelf(room.entities[i].get());
            body->SetOrigin(room.starts[i].origin);
            body->SetAxis(room.starts[i].angles.ToMat3());
            // The mass comes from the box and this density; the Bullet side works out the same
            // mass by hand.
            body->SetClipModel(new vxClipModel(trm), CRATE_DENSITY);
            body->SetContents(CONTENTS_SOLID);
            body->SetFriction(0.6f, 0.6f, CRATE_CONTACT_FRICTION);
            room.entities[i]->ReplacePhysicsObject(body);
        }
        room.game.time = 0;
        state.ResumeTiming();

        int moving = NUM_CRATES;
        // Ends early once no crate moves, so no time goes into frames without work.
        for (int frame = 0; frame < MEASURED_FRAMES && moving > 0; frame++) {
            room.game.time += 16;
            // Counted afresh in each frame: a crate adds to it only if it was stepped and is still
            // not at rest afterwards.
            moving = 0;
            for (auto& body : bodies) {
                if (!body->IsAtRest()) {
                    body->Evaluate(16, room.game.time);
                    bodySteps++;
                    moving += body->IsAtRest() ? 0 : 1;
                }
            }
            frames++;
        }
        // With 200 crates and 188 still moving after the last frame, this adds 12.
        resting += NUM_CRATES - moving;
        state.PauseTiming();
        // The entities outlive the bodies, so they drop them before the vector frees them.
        for (auto& entity : room.entities) {
            entity->ReplacePhysicsObject(nullptr);
        }
        bodies.clear();
        state.ResumeTiming();
    }
    // The inverted rate is time divided by steps. If no crate rests, an iteration has 200 * 47 =
    // 9400 steps, so 9.4 ms would show as 1 microsecond.
    state.counters["body_step"] =
        benchmark::Counter(bodySteps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Reads 47 unless all crates came to rest sooner.
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["resting"] = benchmark::Counter(resting, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RigidBodies_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_HAVE_BULLET
void BM_RigidBodies_bullet(benchmark::State& state) {
    // Also puts the engine's collision manager back in place, which Polygons needs below.
    vxRoomBench& room = Room();
    btTriangleMesh mesh;
    for (const vxFixedWinding& w : room.Polygons()) {
        // Cuts a convex polygon into triangles around its first point, so n points give n - 2
        // triangles.
        for (int k = 2; k < w.GetNumPoints(); k++) {
            const vxVec5 &a = w[0], &b = w[k - 1], &c = w[k];
            mesh.addTriangle(btVector3(a.x, a.y, a.z), btVector3(b.x, b.y, b.z), btVector3(c.x, c.y, c.z));
        }
    }
    btBvhTriangleMeshShape floorShape(&mesh, true);
    btBoxShape box(btVector3(CRATE_HALF, CRATE_HALF, CRATE_HALF));
    // The box is 16 units on a side, so 4096 * 0.01 = 40.96, the same weight as in the other
    // benchmark.
    const float mass = 8 * CRATE_HALF * CRATE_HALF * CRATE_HALF * CRATE_DENSITY;
    btVector3 inertia;
    box.calculateLocalInertia(mass, inertia);

    double bodySteps = 0, frames = 0, resting = 0;
    for (auto _ : state) {
        state.PauseTiming();
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        // Declared after the helpers it points at, so it is destroyed before them.
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, 0, -1066));
        // Zero mass makes the floor static, so it carries the crates without moving.
        btRigidBody floorBody(0, nullptr, &floorShape);
        world.addRigidBody(&floorBody);
        // Must outlive the crates, which point at these states; hence the order of the two
        // vectors.
        std::vector<std::unique_ptr<btDefaultMotionState>> motions;
        std::vector<std::unique_ptr<btRigidBody>> crates;
        for (const vxCrateStart& start : room.starts) {
            // The engine's matrix holds the body axes in its rows, while Bullet wants them in
            // columns. Without the transpose each crate would start with the inverse rotation.
            const vxMat3 axis = start.angles.ToMat3().Transpose();  // columns are the body axes
            btTransform t(btMatrix3x3(axis[0].x, axis[0].y, axis[0].z, axis[1].x, axis[1].y, axis[1].z, axis[2].x,
                                      axis[2].y, axis[2].z),
                          btVector3(start.origin.x, start.origin.y, start.origin.z + CRATE_HALF));
            motions.emplace_back(new btDefaultMotionState(t));
            crates.emplace_back(new btRigidBody(mass, motions.back().get(), &box, inertia));
            crates.back()->setRestitution(0.6f);
            // Asleep when as slow as our rest test asks.
            crates.back()->setSleepingThresholds(10.0f, 3.16f);
            world.addRigidBody(crates.back().get());
        }
        state.ResumeTiming();

        int moving = NUM_CRATES;
        for (int frame = 0; frame < MEASURED_FRAMES && moving > 0; frame++) {
            // The 0 turns off Bullet's own substeps, so one call is one step of 16 ms, as on the
            // other side.
            world.stepSimulation(0.016f, 0);
            // Added before the recount, because the crates awake before the step are the ones it
            // moved; the first frame adds 200.
            bodySteps += moving;
            moving = 0;
            for (auto& crate : crates) {
                // A crate Bullet has put to sleep is no longer active, which is taken as being at
                // rest.
                moving += crate->isActive() ? 1 : 0;
            }
            frames++;
        }
        resting += NUM_CRATES - moving;

        state.PauseTiming();
        // The crates are freed before the world, so they have to be taken out of it while it still
        // exists.
        for (auto& crate : crates) {
            world.removeRigidBody(crate.get());
        }
        world.removeRigidBody(&floorBody);
        state.ResumeTiming();
    }
    // Built like the counter of the other benchmark, so the two can be compared directly.
    state.counters["body_step"] =
        benchmark::Counter(bodySteps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
    state.counters["resting"] = benchmark::Counter(resting, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RigidBodies_bullet)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
