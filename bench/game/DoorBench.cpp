// Doors in teams through one second of game frames: 64 teams of two doors, each opened at the
// start of the second, held half a second and closed again (the events, the movers' thinks, the
// pusher's clip work), beside 128 kinematic boxes in Bullet's dynamics world, each moved along
// the same timeline by its motion state.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/movers/BinaryMover.h"
#include "game/physics/Clip.h"

#ifdef VX_HAVE_BULLET
#include <btBulletDynamicsCommon.h>
#endif

namespace {

const int NUM_TEAMS = 64;
const int FRAME_MS = 16;
// The movement takes 220 + 500 + 220 = 940 ms, so 68 ms are left before the next pass opens the
// doors again.
const int FRAMES_PER_SECOND = 63;  // 1008 ms: open 220, hold 500, close 220
// These three values feed only RiseAt, which drives the Bullet boxes. The doors get their wait
// from the spawn arguments and their speed from the door's own default, so a change here must be
// matched there.
const float DOOR_SPEED = 400.0f;
const float DOOR_RISE = 88.0f;
const float DOOR_WAIT = 0.5f;

// An empty world whose bounds hold the doors, so the clip world cuts them into sectors as a
// map's world would.
class vxDoorWorldModels : public vxFuzzCollisionModels {
public:
    // The handle is ignored, so each model has these bounds. The doors reach 1855 units from the
    // middle in x and stay well inside.
    bool GetModelBounds(vxCollisionModelHandle, vxBounds& bounds) const override {
        bounds = vxBounds(vxVec3(-4096, -4096, -256), vxVec3(4096, 4096, 512));
        return true;
    }
};

// Spawns the doors through the game's own spawning code and steps them frame by frame. The
// constructor leaves the teams formed and one master per team listed.
class vxDoorFixture : public vxEntityBenchWorld {
public:
    vxDoorFixture() : vxEntityBenchWorld(nullptr) {
        // Set before the clip world starts, because that takes the world's size from this manager.
        collisionModelManager = &models;
        // Named through the class record, which also links the door's class in.
        game.defs["func_door"].Set("spawnclass", vxDoor::Type.classname);
        game.clip.Init();
        for (int t = 0; t < NUM_TEAMS; t++) {
            const std::string team = "team" + std::to_string(t);
            // An eight by eight grid of doorways 512 apart.
            const float x = static_cast<float>(t % 8) * 512.0f - 1792.0f;
            // Team 9, for example, is in column 1 and row 1, which puts its doorway at -1280,
            // -1280.
            const float y = static_cast<float>(t / 8) * 512.0f - 1792.0f;
            for (int side = 0; side < 2; side++) {
                vxDict args;
                args.Set("classname", "func_door");
                args.Set("name", (team + "_" + std::to_string(side)).c_str());
                args.Set("team", team.c_str());
                // The leaves sit 32 to either side of the doorway's middle and reach 31 each way,
                // so a gap of 2 units keeps them apart.
                args.Set("origin",
                         (std::to_string(x + (side ? 32.0f : -32.0f)) + " " + std::to_string(y) + " 0").c_str());
                args.Set("mins", "-31 -3 1");
                args.Set("maxs", "31 3 95");
                args.Set("movedir", "-1");
                args.Set("wait", "0.5");
                vxEntity* ent = nullptr;
                if (!game.SpawnEntityFromDict(args, &ent)) {
                    fprintf(stderr, "could not spawn a door\n");
                    abort();
                }
                // The cast holds because the definition above names vxDoor as the spawn class.
                doors.push_back(static_cast<vxDoor*>(ent));
            }
        }
        vxEvent::ServiceEvents();  // the teams, their trigger volumes and portals
        // Masters can be picked out only after the events have run, since those form the teams. A
        // master is the door that names itself.
        for (vxDoor* door : doors) {
            if (door->MoveMaster() == door) {
                masters.push_back(door);
            }
        }
    }
    ~vxDoorFixture() {
        // The whole table is walked because spawning doors also makes other entities. They go
        // before the clip world is shut down, while it can still take their clip models back.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete game.entities[i];
            game.entities[i] = nullptr;
        }
        game.clip.Shutdown();
    }

    // The clock moves first, so events due in this frame run before the doors think, and both see
    // the same time.
    void Frame() {
        game.previousTime = game.time;
        game.time += FRAME_MS;
        vxEvent::ServiceEvents();
        for (vxDoor* door : doors) {
            door->Think();
        }
    }

    vxDoorWorldModels models;
    std::vector<vxDoor*> doors;
    std::vector<vxDoor*> masters;
};

void BM_DoorTeams_ours(benchmark::State& state) {
    vxDoorFixture fixture;
    if (static_cast<int>(fixture.masters.size()) != NUM_TEAMS) {
        state.SkipWithError("the doors did not form their teams");
        return;
    }
    for (auto _ : state) {
        for (vxDoor* master : fixture.masters) {
            // Only the master is activated; it has to bring its partner along. There is no
            // activator, hence the null entity.
            master->ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(nullptr)));
        }
        for (int f = 0; f < FRAMES_PER_SECOND; f++) {
            fixture.Frame();
        }
    }
    for (vxDoor* door : fixture.doors) {
        // A door still moving would mean that the passes overlapped and measured something other
        // than a full opening and closing.
        if (door->GetMoveState() != AT_POS1) {
            state.SkipWithError("a door did not close within the second");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * NUM_TEAMS * 2);
}
BENCHMARK(BM_DoorTeams_ours)->Unit(benchmark::kMicrosecond);

#ifdef VX_HAVE_BULLET
// The door's rise at ms into its second: up at DOOR_SPEED, held DOOR_WAIT, down again.
float RiseAt(int ms) {
    // A move takes 88 / 400 s = 220 ms and the hold 500 ms. At 110 ms the rise is 44, from 220 to
    // 720 it is 88, at 830 it is 44 again, and from 940 on it is 0.
    const float moveMs = DOOR_RISE / DOOR_SPEED * 1000.0f;
    const float holdMs = DOOR_WAIT * 1000.0f;
    const float t = static_cast<float>(ms);
    if (t < moveMs) {
        return DOOR_RISE * t / moveMs;
    }
    if (t < moveMs + holdMs) {
        return DOOR_RISE;
    }
    if (t < moveMs * 2.0f + holdMs) {
        return DOOR_RISE * (1.0f - (t - moveMs - holdMs) / moveMs);
    }
    return 0.0f;
}

// Bullet asks a kinematic body's motion state for its pose at each step, so moving the shared
// clock moves all the boxes. Nothing is written back, as the simulation does not move them.
class vxDoorMotionState : public btMotionState {
public:
    vxDoorMotionState(const btVector3& base, const int* clock) : base(base), clock(clock) {}
    void getWorldTransform(btTransform& worldTrans) const override {
        worldTrans.setIdentity();
        worldTrans.setOrigin(base + btVector3(0, 0, RiseAt(*clock)));
    }
    void setWorldTransform(const btTransform&) override {}

private:
    btVector3 base;
    const int* clock;
};

void BM_DoorTeams_bullet(benchmark::State& state) {
    // Declared in the order of dependence: the world refers to the four objects above it and is
    // destroyed before them.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    btBoxShape shape(btVector3(31, 3, 47));
    int clock = 0;
    std::vector<vxDoorMotionState> motions;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    // The bodies keep pointers to these motion states, so the vector must not reallocate while it
    // is filled.
    motions.reserve(NUM_TEAMS * 2);
    bodies.reserve(NUM_TEAMS * 2);
    for (int i = 0; i < NUM_TEAMS * 2; i++) {
        const int t = i / 2;
        // Two boxes share a doorway, as with the doors. A door's box from 1 to 95 has its centre
        // at 48 and a half height of 47, as used here and in the shape.
        const btVector3 base(static_cast<float>(t % 8) * 512.0f - 1792.0f + (i % 2 ? 32.0f : -32.0f),
                             static_cast<float>(t / 8) * 512.0f - 1792.0f, 48.0f);
        motions.emplace_back(base, &clock);
        bodies.push_back(
            std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0.0f, &motions.back(), &shape)));
        btRigidBody& body = *bodies.back();
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        // A sleeping body would no longer be asked for its pose, and its share of the work would
        // vanish.
        body.setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(&body);
    }
    for (auto _ : state) {
        for (int f = 0; f < FRAMES_PER_SECOND; f++) {
            clock = f * FRAME_MS;
            // With 0 as the maximum of substeps, Bullet takes the 16 ms as one step instead of
            // dividing it into fixed ones.
            world.stepSimulation(static_cast<btScalar>(FRAME_MS) * 0.001f, 0);
        }
    }
    benchmark::DoNotOptimize(bodies[0]->getWorldTransform().getOrigin().z());
    // The bodies are destroyed before the world, so the world must let go of them first.
    for (std::unique_ptr<btRigidBody>& body : bodies) {
        world.removeRigidBody(body.get());
    }
    state.SetItemsProcessed(state.iterations() * NUM_TEAMS * 2);
}
BENCHMARK(BM_DoorTeams_bullet)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
