// Monster movement and the pusher on the physics tests' room (tests/data/maps/physics/room.map),
// loaded into the collision model manager with the clip world over it. BM_MonsterMove_ours: one
// evaluation of a monster walking into the 16-unit step (placed back before each). BM_PushPlatform
// _ours: one frame of a platform lifting, then lowering, 20 crates standing on it: the push and the
// platform's relink.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "collision/CollisionModelLocal.h"
#include "core/geometry/MapFile.h"
#include "core/geometry/TraceModel.h"
#include "core/lib/Lib.h"
#include "core/math/Math.h"
#include "framework/files/FileSystem.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics_Monster.h"
#include "tests/support/FileSystemDouble.h"

namespace {

// Both benchmarks work in one lazily built room, which Room() puts back into the engine's globals
// on each call. Place makes every body from an entity, a monster physics object and a box clip
// model, and registers it with the game. Monster and Platform create their bodies on first use and
// keep them in statics, so repeated runs add nothing to the room. After its loop each benchmark
// checks the last result and reports an error if the measured step or push was not the intended
// one.
const int NUM_CRATES = 20;

// Takes the place of the engine's material behind an opaque vxMaterial pointer. Only
// vxRoomMaterials looks inside, so a contents value is enough.
struct vxRoomMaterial {
    int contents;
};
vxRoomMaterial solidMaterial = {CONTENTS_SOLID};
vxRoomMaterial waterMaterial = {CONTENTS_WATER};

class vxRoomMaterials : public vxCollisionMaterials {
public:
    // Any name other than "textures/water" yields the solid material, so a lookup never returns
    // null and new textures in the map become solid.
    const vxMaterial* FindMaterial(const char* name, bool) override {
        return reinterpret_cast<const vxMaterial*>(strcmp(name, "textures/water") == 0 ? &waterMaterial
                                                                                       : &solidMaterial);
    }
    // The cast back holds only for pointers that FindMaterial handed out; a real vxMaterial would
    // be misread here.
    int GetContentFlags(const vxMaterial* m) const override {
        return reinterpret_cast<const vxRoomMaterial*>(m)->contents;
    }
    int GetSurfaceFlags(const vxMaterial*) const override { return 0; }
    bool IsTwoSided(const vxMaterial*) const override { return false; }
    const char* GetMaterialName(const vxMaterial*) const override { return "textures/floor"; }
};

// Reads from the source tree's test data; writes are dropped.
class vxRoomFiles : public vxFileSystemDouble {
public:
    // Returns the length in bytes, or -1 with a null buffer when the file cannot be opened. A
    // caller may pass a null buffer to learn the size alone.
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 0;
        }
        std::ifstream in(std::string(VX_SOURCE_DIR) + "/tests/data/" + relativePath, std::ios::binary);
        if (!in) {
            if (buffer) {
                *buffer = nullptr;
            }
            return -1;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        if (buffer) {
            // One byte more than the file, so the text ends in a zero for parsers that expect one.
            // A 5-byte file copies 6 bytes, the last being the string's own terminator, and still
            // returns 5.
            char* block = new char[text.size() + 1];
            memcpy(block, text.data(), text.size() + 1);
            *buffer = block;
        }
        return static_cast<int>(text.size());
    }
    // Must stay the array form of delete, to match the new char[] in ReadFile.
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
    int WriteFile(const char*, const void*, int size, const char*) override { return size; }
};

struct vxRoom {
    vxFuzzGame game;
    vxRoomMaterials materials;
    vxRoomFiles files;
    vxMapFile map;
    // These vectors own the bodies while the game's entity table holds raw pointers to them.
    // Growing a vector moves only the unique_ptrs, so those raw pointers stay valid.
    std::vector<std::unique_ptr<vxEntity>> entities;
    std::vector<std::unique_ptr<vxPhysics_Monster>> physics;

    vxRoom() {
        // The globals come first: LoadMap below goes through collisionModelManager, which Enter
        // sets. The file system and materials follow before the map is parsed and loaded, and the
        // clip world starts once the map is in.
        Enter();
        vxLib::fileSystem = &files;
        fileSystem = &files;
        collisionMaterials = &materials;
        vxEvent::Init();
        vxClass::InitClasses();
        game.gravity.Set(0, 0, -1066);
        map.Parse("maps/physics/room.map");
        collisionModelManager->LoadMap(&map);
        game.clip.Init();
    }
    // The benchmarks of other files install games and collision models of their own.
    void Enter() {
        gameLocal = &game;
        collisionModelManager = &collisionModelManagerLocal;
    }

    vxPhysics_Monster* Place(const vxVec3& origin, const vxVec3& mins, const vxVec3& maxs) {
        // Numbers start at 1 and follow the order of the Place calls, so slot 0 of the entity
        // table is left alone.
        const int number = static_cast<int>(entities.size()) + 1;
        entities.emplace_back(new vxEntity);
        vxEntity* ent = entities.back().get();
        ent->entityNumber = number;
        game.entities[number] = ent;
        game.spawnIds[number] = 1;
        physics.emplace_back(new vxPhysics_Monster);
        vxPhysics_Monster* phys = physics.back().get();
        phys->SetSelf(ent);
        phys->SetClipMask(CONTENTS_SOLID);
        vxTraceModel trm;
        trm.SetupBox(vxBounds(mins, maxs));
        vxClipModel* model = new vxClipModel(trm);
        model->SetContents(CONTENTS_SOLID);
        phys->SetClipModel(model, 1.0f);
        phys->SetOrigin(origin);
        ent->ReplacePhysicsObject(phys);
        return phys;
    }
};

// Built once: the game, the class records, the map and the bodies stay for the program's life;
// each run puts the bodies back where they started.
vxRoom& Room() {
    // Held by a pointer that is never deleted, so no destructor runs at exit, when other globals
    // may already be gone.
    static vxRoom* room = new vxRoom;
    room->Enter();
    return *room;
}

const vxVec3 MONSTER_START(40, 0, 0.25f);
const vxVec3 PLATFORM_START(0, -300, 0.25f);

// Five columns and four rows, 40 units apart and centred on the platform: crate 7 is in column 2,
// row 1, at offset (0, -20, 8.25). Crates are 32 wide, so 8 units separate neighbours, and the
// outermost edges at 96 and 76 stay inside the platform's 104 and 84. The platform is 8 high,
// which leaves each crate 0.25 above its top.
vxVec3 CrateStart(int i) { return PLATFORM_START + vxVec3(-80.0f + 40.0f * (i % 5), -60.0f + 40.0f * (i / 5), 8.25f); }

// The static is set on the first call only; later calls return the same body wherever the last run
// left it.
vxPhysics_Monster* Monster(vxRoom& room) {
    static vxPhysics_Monster* monster = room.Place(MONSTER_START, vxVec3(-8, -8, 0), vxVec3(8, 8, 56));
    return monster;
}

// The pusher is the platform's entity, which the push call takes; platform is the physics object
// of that same entity, used to read and set its origin.
struct vxPlatform {
    vxEntity* pusher;
    vxPhysics_Monster* platform;
    std::vector<vxPhysics_Monster*> crates;
};

vxPlatform& Platform(vxRoom& room) {
    static vxPlatform* p = nullptr;
    if (!p) {
        p = new vxPlatform;
        p->platform = room.Place(PLATFORM_START, vxVec3(-104, -84, 0), vxVec3(104, 84, 8));
        // Place returns the physics object, so the entity is fetched from the back of the list.
        // This works only before the crates are placed.
        p->pusher = room.entities.back().get();
        for (int i = 0; i < NUM_CRATES; i++) {
            p->crates.push_back(room.Place(CrateStart(i), vxVec3(-16, -16, 0), vxVec3(16, 16, 16)));
        }
    }
    // Runs on every call, the first included. The platform goes back before the crates, so that
    // each crate evaluates its contacts with the platform already beneath it.
    p->platform->SetOrigin(PLATFORM_START);
    for (int i = 0; i < NUM_CRATES; i++) {
        p->crates[i]->SetOrigin(CrateStart(i));
        p->crates[i]->EvaluateContacts();
    }
    return *p;
}

void BM_MonsterMove_ours(benchmark::State& state) {
    vxRoom& room = Room();
    vxPhysics_Monster* monster = Monster(room);
    int time = 0;
    for (auto _ : state) {
        // Without the reset the monster would start the next evaluation from where the last one
        // ended and no longer meet the step in the same way.
        monster->SetOrigin(MONSTER_START);
        monster->SetDelta(vxVec3(24, 0, 0));
        time += 16;
        benchmark::DoNotOptimize(monster->Evaluate(16, time));
    }
    // Looks at the last evaluation only, which stands for the rest because each starts from the
    // same origin and delta.
    if (monster->GetMoveResult() != MONSTER_MOVE_STEPPED) {
        state.SkipWithError("the monster did not step up");
    }
}
BENCHMARK(BM_MonsterMove_ours);

void BM_PushPlatform_ours(benchmark::State& state) {
    vxRoom& room = Room();
    vxPlatform& p = Platform(room);
    // The sign flips after each push, so the platform moves between z = 0.25 and z = 2.25 and does
    // not drift away over many iterations.
    float lift = 2.0f;
    float mass = 0.0f;
    for (auto _ : state) {
        const vxVec3 move(0, 0, lift);
        const vxVec3 newOrigin = p.platform->GetOrigin() + move;
        vxTraceResult results;
        room.game.pusher.BeginPushRecord();
        mass = room.game.pusher.ClipTranslationalPush(results, p.pusher, 0, newOrigin, move);
        // The origin is set here once the push has been made; the next iteration reads it back
        // through GetOrigin to work out its own target.
        p.platform->SetOrigin(newOrigin);
        lift = -lift;
    }
    // Expects 100 for each of the 20 crates, so 2000. Sums of whole hundreds are exact in a float,
    // so the plain comparison holds. Only the last push is checked.
    if (mass != NUM_CRATES * 100.0f) {
        state.SkipWithError("the platform did not carry every crate");
    }
}
BENCHMARK(BM_PushPlatform_ours);

}  // namespace
