// One player move on the physics tests' room: walking at full speed into the 16-unit step, so
// the move traces, steps up and lands on top. Beside it Bullet's kinematic character controller
// (playerStep) with a box of the same size over the same polygons, stepping up the same step.
// Each iteration puts the player back in front of the step first (one relink for ours, a reset
// and a warp for Bullet's).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "collision/CollisionModelLocal.h"
#include "core/geometry/MapFile.h"
#include "core/geometry/TraceModel.h"
#include "core/geometry/Winding.h"
#include "core/lib/Lib.h"
#include "core/math/Math.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/entities/Entity.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics_Player.h"
#include "tests/support/FileSystemDouble.h"

#ifdef VX_HAVE_BULLET
#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <BulletDynamics/Character/btKinematicCharacterController.h>
#include <btBulletCollisionCommon.h>
#endif

namespace {

// Times one player step onto a ledge, for the game's player physics and for Bullet's character
// controller in the same room. The room is built once: the file and material doubles go in first,
// the map is parsed and loaded through them, and the player is settled on the floor. One trial
// move must then climb the step, or the program aborts. Bullet's world is built last, from the
// loaded collision polygons, and its moves start from the same settled origin. Each benchmark
// fetches the room through a function that puts its globals back in place.
const float STEP_TIME = 0.016f;
const float WALK_SPEED = 260.0f;
const vxVec3 PLAYER_MINS(-16, -16, 0);
const vxVec3 PLAYER_MAXS(16, 16, 74);
// Two units in front of the step face at x 64 for the box's front at x + 16.
const vxVec3 START(46, 0, 0.1f);

struct vxRoomMaterial {
    int contents;
    int surfaceFlags;
};
// Contents of 1 match the player's clip mask of 1, so solid and ladder block the move; water's 4
// shares no bit with that mask.
const vxRoomMaterial solidMaterial = {1, 0};
const vxRoomMaterial ladderMaterial = {1, 0x80};
const vxRoomMaterial waterMaterial = {4, 0};

class vxRoomMaterials : public vxCollisionMaterials {
public:
    // Names it does not know get the solid record, so the result is never null. The pointer is
    // really a vxRoomMaterial and must only go back through Record, never be used as a vxMaterial.
    const vxMaterial* FindMaterial(const char* name, bool) override {
        const vxRoomMaterial* m = &solidMaterial;
        if (strcmp(name, "textures/ladder") == 0) {
            m = &ladderMaterial;
        } else if (strcmp(name, "textures/water") == 0) {
            m = &waterMaterial;
        }
        return reinterpret_cast<const vxMaterial*>(m);
    }
    int GetContentFlags(const vxMaterial* m) const override { return Record(m)->contents; }
    int GetSurfaceFlags(const vxMaterial* m) const override { return Record(m)->surfaceFlags; }
    bool IsTwoSided(const vxMaterial*) const override { return false; }
    const char* GetMaterialName(const vxMaterial*) const override { return "textures/floor"; }

private:
    static const vxRoomMaterial* Record(const vxMaterial* m) { return reinterpret_cast<const vxRoomMaterial*>(m); }
} roomMaterials;

// Serves the room from the source tree's test data.
class vxRoomFiles : public vxFileSystemDouble {
public:
    // Returns the size in bytes, or -1 if the file does not open, with the buffer already nulled.
    // A null buffer asks for the size alone.
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 0;
        }
        if (buffer) {
            *buffer = nullptr;
        }
        std::ifstream in(std::string(VX_SOURCE_DIR) + "/tests/data/" + relativePath, std::ios::binary);
        if (!in) {
            return -1;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        if (buffer) {
            char* block = new char[text.size() + 1];
            // The extra byte is the string's terminating zero: a 3-byte file fills a 4-byte block
            // but still returns 3.
            memcpy(block, text.data(), text.size() + 1);
            *buffer = block;
        }
        return static_cast<int>(text.size());
    }
    int WriteFile(const char*, const void*, int size, const char*) override { return size; }
    // Has to stay delete[] on char, to match the new char[] in ReadFile.
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
} roomFiles;

struct vxPlayerRoom {
    vxFuzzGame game;
    vxMapFile map;
    vxEntity entity;
    vxPhysics_Player* physics = nullptr;
    vxUsercmd walk;
    // The player's origin at rest, at the bottom centre of its box; both movers start each move
    // from here.
    vxVec3 settled;
#ifdef VX_HAVE_BULLET
    btTriangleMesh mesh;
    btBvhTriangleMeshShape* meshShape = nullptr;
    btCollisionObject room;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher* dispatcher = nullptr;
    btDbvtBroadphase broadphase;
    btGhostPairCallback ghostCallback;
    btCollisionWorld* world = nullptr;
    btBoxShape* box = nullptr;
    btPairCachingGhostObject ghost;
    btKinematicCharacterController* controller = nullptr;
    bool bulletClimbs = false;  // the peer's move does the same work: it climbs the step
#endif

    vxPlayerRoom() {
        // Comes first because LoadMap below goes through the collision model manager that this
        // installs.
        Install();
        vxLib::fileSystem = &roomFiles;
        fileSystem = &roomFiles;
        collisionMaterials = &roomMaterials;
        if (!map.Parse("maps/physics/room.map")) {
            fprintf(stderr, "bench_game: the physics room did not load\n");
            abort();
        }
        collisionModelManager->LoadMap(&map);
        game.clip.Init();

        entity.entityNumber = 1;
        // The entity's number and both of its table slots use index 1 and have to change together.
        game.entities[1] = &entity;
        game.spawnIds[1] = 1;
        physics = new vxPhysics_Player;
        physics->SetSelf(&entity);
        physics->SetGravity(vxVec3(0, 0, -1066));
        vxTraceModel trm;
        trm.SetupBox(vxBounds(PLAYER_MINS, PLAYER_MAXS));
        physics->SetClipModel(new vxClipModel(trm), 1.0f);
        physics->SetClipMask(1);
        physics->SetSpeed(WALK_SPEED, 140);
        // The same step height and gravity are given to Bullet's controller in BuildBullet; change
        // them in both places or the two moves no longer compare.
        physics->SetMaxStepHeight(16);
        physics->SetMaxJumpHeight(120);
        memset(&walk, 0, sizeof(walk));
        walk.forwardMove = 127;

        // Settle on the floor, then check that the measured move climbs the step.
        vxUsercmd idle;
        memset(&idle, 0, sizeof(idle));
        physics->SetOrigin(START);
        for (int i = 0; i < 10; i++) {
            physics->SetPlayerInput(idle, vxAngles(0, 0, 0));
            physics->Evaluate(16, 0);
        }
        settled = physics->PlayerGetOrigin();
        OneMove();
        // Read straight after OneMove, before another step can change the movement flags.
        if (!(physics->GetMoveState().movementFlags & PMFLAG_STEPPED_UP)) {
            fprintf(stderr, "bench_game: the measured player move does not climb the step\n");
            abort();
        }
#ifdef VX_HAVE_BULLET
        BuildBullet();
#endif
    }

    // Resets only these two globals; the file system and materials are set once, in the
    // constructor.
    void Install() {
        gameLocal = &game;
        collisionModelManager = &collisionModelManagerLocal;
    }

    void OneMove() {
        // Origin and velocity are both set again because the last move left the player on the step
        // with its own velocity; without this, later iterations would time a different move.
        physics->SetOrigin(settled);
        physics->SetLinearVelocity(vxVec3(WALK_SPEED, 0, 0));
        physics->SetPlayerInput(walk, vxAngles(0, 0, 0));
        physics->Evaluate(16, 0);
    }

#ifdef VX_HAVE_BULLET
    void BuildBullet() {
        // A missing index is skipped and does not end the loop, so gaps in the polygon numbers
        // lose nothing below 65,536.
        for (int i = 0; i < 1 << 16; i++) {
            vxFixedWinding w;
            if (!collisionModelManager->GetModelPolygon(0, i, w)) {
                continue;
            }
            // Splits the polygon into a fan around its first point: four points give triangles 0 1
            // 2 and 0 2 3.
            for (int j = 2; j < w.GetNumPoints(); j++) {
                mesh.addTriangle(btVector3(w[0].x, w[0].y, w[0].z), btVector3(w[j - 1].x, w[j - 1].y, w[j - 1].z),
                                 btVector3(w[j].x, w[j].y, w[j].z));
            }
        }
        // Made only after the last triangle is in, since the constructor builds its tree from the
        // mesh. The shape keeps using the mesh, which therefore has to live as long.
        meshShape = new btBvhTriangleMeshShape(&mesh, true);
        room.setCollisionShape(meshShape);
        dispatcher = new btCollisionDispatcher(&config);
        // Must be set before the ghost joins the world; without it the ghost is not told of its
        // overlapping pairs and the controller has nothing to collide with.
        broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostCallback);
        world = new btCollisionWorld(dispatcher, &broadphase, &config);
        world->addCollisionObject(&room);
        const vxVec3 half = (PLAYER_MAXS - PLAYER_MINS) * 0.5f;
        box = new btBoxShape(btVector3(half.x, half.y, half.z));
        ghost.setCollisionShape(box);
        ghost.setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
        world->addCollisionObject(&ghost, btBroadphaseProxy::CharacterFilter,
                                  btBroadphaseProxy::StaticFilter | btBroadphaseProxy::DefaultFilter);
        controller = new btKinematicCharacterController(&ghost, box, 16, btVector3(0, 0, 1));
        controller->setGravity(btVector3(0, 0, -1066));
        BulletMove();
        const btVector3 end = ghost.getWorldTransform().getOrigin();
        // Taking off the half height of 37 gives the height of the feet: about 16 on the step and
        // about 0 on the floor, so 8 tells them apart. A failure here only skips Bullet's
        // benchmark.
        bulletClimbs = end.z() - half.z >= 8.0f;
        if (!bulletClimbs) {
            fprintf(stderr, "bench_game: Bullet's character does not climb the step (%g)\n", end.z() - half.z);
        }
    }

    void BulletMove() {
        const vxVec3 half = (PLAYER_MAXS - PLAYER_MINS) * 0.5f;
        controller->reset(world);
        // Bullet places the box by its centre and the game by its bottom, hence the added half
        // height.
        controller->warp(btVector3(settled.x, settled.y, settled.z + half.z));
        // Takes the distance for one step, not a speed: 260 * 0.016 is 4.16 units, enough to cross
        // the 2-unit gap and reach the step.
        controller->setWalkDirection(btVector3(WALK_SPEED * STEP_TIME, 0, 0));
        // The controller's own tic: it reads the warped position (preStep) before it moves.
        controller->updateAction(world, STEP_TIME);
    }
#endif
};

vxPlayerRoom& Room() {
    static vxPlayerRoom* room = new vxPlayerRoom;
    // Repeated on every call, as benchmarks run in between may have left other objects in the
    // globals.
    room->Install();
    return *room;
}

void BM_PlayerMove_ours(benchmark::State& state) {
    vxPlayerRoom& room = Room();
    for (auto _ : state) {
        room.OneMove();
        benchmark::DoNotOptimize(room.physics->PlayerGetOrigin());
    }
}
BENCHMARK(BM_PlayerMove_ours);

#ifdef VX_HAVE_BULLET
void BM_PlayerMove_bullet(benchmark::State& state) {
    vxPlayerRoom& room = Room();
    // A move that stays on the floor does less work, so its time would not be a fair figure beside
    // ours.
    if (!room.bulletClimbs) {
        state.SkipWithError("Bullet's character does not climb the step");
        return;
    }
    for (auto _ : state) {
        room.BulletMove();
        benchmark::DoNotOptimize(room.ghost.getWorldTransform().getOrigin());
    }
}
BENCHMARK(BM_PlayerMove_bullet);
#endif

}  // namespace
