// The ZVK game: the save and restore of a running level with full pools beside the same
// records through cereal's binary archives, a level's pool churn beside boost::object_pool, and
// one game step of that level with its sort and drawing into a null context.
#include <benchmark/benchmark.h>

#include <cstring>

#include <sstream>
#include <string>
#include <vector>

#include <boost/pool/object_pool.hpp>
#include <cereal/archives/binary.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include "core/text/Parser.h"
#include "framework/files/File.h"
#include "renderer/Material.h"
#include "session/Session.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/NullDrawContext.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/SessionDouble.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/games/GameZVKWindow.h"

namespace {

// Times the ZVK window's save and restore, its entity pools and its drawing, the first two beside
// library counterparts. This class answers each material lookup with its single member, so all
// entities share one material. Every benchmark installs it in declManager through a scoped guard
// before it makes a level or an entity, and it outlives both because it is declared first.
// Entities come from pools that belong to their classes, not to a level, so each benchmark has to
// hand back what it took.
class vxOneMaterialDecls : public vxDeclManagerDouble {
public:
    vxMaterial material;
    const vxMaterial* FindMaterial(const char*, bool) override { return &material; }
};

// A running level with 64 asteroids, 8 astronauts, 64 projectiles and 64 explosions, none of
// them moving in depth so every step sees the same field.
struct vxZVKLevel {
    vxNullDrawContext dc;
    vxUserInterfaceLocal gui;
    // Borrowed: the window is inserted under the desktop, which is given to gui, and this struct
    // doesn't delete it.
    vxGameZVKWindow* game;

    vxZVKLevel() {
        gui.SetSourceFile("guis/bench.gui");
        vxWindow* desktop = new vxWindow(&dc, &gui);
        desktop->SetName("Desktop");
        desktop->SetFlags(WIN_DESKTOP);
        gui.SetDesktop(desktop);
        game = new vxGameZVKWindow(&dc, &gui);
        game->SetName("game");
        desktop->InsertChild(game, nullptr);
        // ParseWindowKey takes the value from src itself, so the loop reads only the key names.
        // The counts come before EditLevel(0) and BeginLevel(0), which work on the level they
        // declare.
        const char* keys = "levelcount 1 weaponCount 1";
        vxParser src(keys, static_cast<int>(strlen(keys)), "guis/bench.gui", 0x180C);
        vxToken key;
        while (src.ReadToken(&key)) {
            game->ParseWindowKey(key.c_str(), &src);
        }
        game->EditLevel(0).rescuesToWin = 1000;
        game->BeginLevel(0);
        // Set after BeginLevel so that these values stand. At 1 << 30 the next arrivals lie far
        // beyond the run, and no new entity changes the field while it is measured.
        game->gameState.level.nextAsteroidTime = 1 << 30;
        game->gameState.level.nextAstronautTime = 1 << 30;
        game->gameState.level.nextPowerupTime = 1 << 30;
        gui.SetCursor(320.0f, 240.0f);
        // One loop fills three kinds, so the explosion and projectile pools must be at least as
        // large as the asteroid pool.
        for (int i = 0; i < ZVKAsteroid::POOL_SIZE; i++) {
            // Eight columns 80 apart and rows 60 apart, each asteroid 40 deeper than the last: i =
            // 10 gives x = 160 - 300 = -140, y = 60 - 220 = -160 and z = 900. The depths all
            // differ, so the order by depth is definite.
            const vxVec3 at(static_cast<float>(i % 8) * 80.0f - 300.0f, static_cast<float>(i / 8) * 60.0f - 220.0f,
                            500.0f + static_cast<float>(i) * 40.0f);
            ZVKAsteroid* a = ZVKAsteroid::Allocate(game, at, vxVec2(150.0f, 150.0f), 0.0f, 0.3f, 5);
            game->AddEntity(a);
            game->AddEntity(ZVKExplosion::Allocate(game, at, vxVec2(300.0f, 300.0f), 1 << 30, 0, a, false, true));
            game->AddEntity(ZVKProjectile::Allocate(game, vxVec3(0.0f, -180.0f, 0.0f), at, 0.0f, 16.0f));
        }
        for (int i = 0; i < ZVKAstronaut::POOL_SIZE; i++) {
            game->AddEntity(ZVKAstronaut::Allocate(
                game, vxVec3(static_cast<float>(i) * 60.0f - 240.0f, 100.0f, 2000.0f), 0.0f, 0.1f, 1));
        }
    }
    // Runs while gui and its windows still exist. The library may call a benchmark function
    // several times in one process, and entities left in the class-wide pools would take the room
    // of the next level.
    ~vxZVKLevel() { game->ClearEntities(); }
};

void BM_ZVKSave_ours(benchmark::State& state) {
    vxOneMaterialDecls decls;
    vxScopedGlobal<vxDeclManager> guard{declManager, &decls};
    vxSessionDouble sessionDouble;
    vxScopedGlobal<vxSession> sessionGuard{session, &sessionDouble};
    vxZVKLevel level;
    for (int i = 0; i < 10; i++) {
        level.game->Draw(0, 0.0f, 0.0f);
    }
    // One megabyte, allocated once, so the timed loop pays for no buffer.
    std::vector<char> buffer(1 << 20);
    int bytes = 0;
    for (auto _ : state) {
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        // The restore below goes into the same window, so each pass after the first saves what the
        // previous pass restored.
        level.game->WriteToSaveGame(&out);
        bytes = out.Length();
        const char* data = buffer.data();
        // Opened with the length written, not the buffer's size, so reading ends where the save
        // does.
        vxFile_Memory in("save", data, bytes);
        if (!level.game->ReadFromSaveGame(&in)) {
            state.SkipWithError("the window refused its own save");
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            break;
        }
    }
    // Counts the size of a save once per pass, although a pass both writes and reads it.
    state.SetBytesProcessed(state.iterations() * bytes);
}

// The same entity records as plain structures.
struct CerealEntity {
    int kind = 0, poolIndex = 0;
    std::string material, text;
    float position[3] = {}, size[2] = {}, radius = 0, hitRadius = 0, rotation = 0, materialColor[4] = {};
    float textScale = 1, textColor[4] = {};
    int currentTime = 0, lastUpdateTime = 0, elapsed = 0;
    bool destroyed = false, ignoreShots = false, ignorePlayer = false, inUse = false;
    float extra[18] = {};  // the kind's fields: at most the points display's 18 words
    template <class Archive>
    void serialize(Archive& a) {
        // Serves both directions: an output archive writes the fields and an input archive fills
        // them. Their order is the format, so a new field needs one change here.
        a(kind, poolIndex, material, position, size, radius, hitRadius, rotation, materialColor, text, textScale,
          textColor, currentTime, lastUpdateTime, elapsed, destroyed, ignoreShots, ignorePlayer, inUse, extra);
    }
};

// The benchmark fills only entities and list. The other fields keep their defaults and are there
// for their bytes: 30 floats and 16 ints add 184 bytes at four bytes each.
struct CerealZVK {
    int gameTime = 0, levelCount = 1, weaponCount = 1, superBlasterEndTime = 0;
    float tables[30] = {};
    int gameState[16] = {};
    std::vector<CerealEntity> entities;
    std::vector<int> list;
    template <class Archive>
    void serialize(Archive& a) {
        a(gameTime, levelCount, weaponCount, superBlasterEndTime, tables, gameState, entities, list);
    }
};

void BM_ZVKSave_cereal(benchmark::State& state) {
    vxOneMaterialDecls decls;
    vxScopedGlobal<vxDeclManager> guard{declManager, &decls};
    vxZVKLevel level;
    CerealZVK save;
    // The copy out of the live entities happens before timing, so the loop measures the archives
    // and the stream alone.
    for (int i = 0; i < level.game->NumEntities(); i++) {
        const ZVKEntity* e = level.game->GetEntity(i);
        CerealEntity c;
        c.kind = e->kind;
        c.poolIndex = e->poolIndex;
        c.material = e->materialName.c_str();
        c.position[0] = e->position.x;
        c.position[1] = e->position.y;
        c.position[2] = e->position.z;
        c.inUse = true;
        save.entities.push_back(c);
        // Two ints per entity, kind then pool index: entity i is at 2i and 2i + 1.
        save.list.push_back(e->kind);
        save.list.push_back(e->poolIndex);
    }
    size_t bytes = 0;
    for (auto _ : state) {
        std::stringstream stream;
        {
            // The inner scope destroys the archive before the stream is read, as cereal archives
            // may finish their output only on destruction.
            cereal::BinaryOutputArchive out(stream);
            out(save);
        }
        bytes = stream.str().size();
        // A new object each pass, so allocating its vectors and strings is part of the measured
        // restore.
        CerealZVK restored;
        {
            cereal::BinaryInputArchive in(stream);
            in(restored);
        }
        benchmark::DoNotOptimize(restored.entities.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Allocations per pass, dealt to six kinds in turn: 10000 = 6 * 1666 + 4, so the first four kinds
// get 1667 and the last two 1666.
const int CHURN = 10000;

// Each allocation of a kind releases the one its kind made half a pool ago.
void BM_ZVKPools_ours(benchmark::State& state) {
    vxOneMaterialDecls decls;
    vxScopedGlobal<vxDeclManager> guard{declManager, &decls};
    // Indexed by kind, oldest entity first. Kinds here run from 1 to 6, so slot 0 stays empty.
    std::vector<ZVKEntity*> held[ZVK_KIND_COUNT];
    const vxVec3 at(0.0f, 0.0f, 1000.0f);
    for (auto _ : state) {
        for (int i = 0; i < CHURN; i++) {
            const int kind = 1 + i % 6;
            ZVKEntity* e = nullptr;
            switch (kind) {
                case ZVK_ASTEROID: e = ZVKAsteroid::Allocate(nullptr, at, vxVec2(100, 100), 100.0f, 0.1f, 1); break;
                case ZVK_ASTRONAUT: e = ZVKAstronaut::Allocate(nullptr, at, 100.0f, 0.1f, 1); break;
                case ZVK_EXPLOSION:
                    e = ZVKExplosion::Allocate(nullptr, at, vxVec2(10, 10), 300, 0, nullptr, false, false);
                    break;
                case ZVK_POINTS: e = ZVKPoints::Allocate(nullptr, nullptr, 100, 1000, 50, vxVec4(0, 1, 0, 1)); break;
                case ZVK_PROJECTILE:
                    e = ZVKProjectile::Allocate(nullptr, vxVec3(0, -180, 0), at, 1000.0f, 16.0f);
                    break;
                default: e = ZVKPowerup::Allocate(nullptr, 100.0f, 0.1f); break;
            }
            held[kind].push_back(e);
            // With a pool of 64 the 33rd entity pushes out the first and 32 stay held. At most
            // half the pool plus one is in use, so an allocation doesn't meet a full pool.
            if (static_cast<int>(held[kind].size()) > ZVKPoolSize(kind) / 2) {
                held[kind].front()->Release();
                // Shifts the remaining pointers down; the boost version does the same, so this
                // cost weighs on both sides.
                held[kind].erase(held[kind].begin());
            }
        }
        // Returns the rest, so each pass starts with none of its entities still out.
        for (std::vector<ZVKEntity*>& list : held) {
            for (ZVKEntity* e : list) {
                e->Release();
            }
            list.clear();
        }
    }
    state.SetItemsProcessed(state.iterations() * CHURN);
}

template <class Kind>
struct vxBoostPool {
    boost::object_pool<Kind> pool;
    std::vector<Kind*> held;
    // The new object, after the oldest beyond half a pool went back.
    Kind* Churn(int capacity) {
        // The caller runs Init on the returned object after the oldest is destroyed. That needs a
        // capacity of at least 2: then more than one object is held when the front goes, and the
        // front isn't the new one.
        Kind* k = pool.construct();
        held.push_back(k);
        if (static_cast<int>(held.size()) > capacity / 2) {
            // object_pool keeps its free list in address order, so destroy has to walk the list to
            // find the object's place.
            pool.destroy(held.front());
            held.erase(held.begin());
        }
        return k;
    }
    void Drain() {
        for (Kind* k : held) {
            pool.destroy(k);
        }
        held.clear();
    }
};

void BM_ZVKPools_boost(benchmark::State& state) {
    vxOneMaterialDecls decls;
    vxScopedGlobal<vxDeclManager> guard{declManager, &decls};
    // Declared outside the timed loop: Drain destroys the objects but the pools keep their memory
    // blocks, so later passes reuse them.
    vxBoostPool<ZVKAsteroid> asteroids;
    vxBoostPool<ZVKAstronaut> astronauts;
    vxBoostPool<ZVKExplosion> explosions;
    vxBoostPool<ZVKPoints> points;
    vxBoostPool<ZVKProjectile> projectiles;
    vxBoostPool<ZVKPowerup> powerups;
    const vxVec3 at(0.0f, 0.0f, 1000.0f);
    // The same Init as ours runs on each new object: only the allocation differs.
    for (auto _ : state) {
        for (int i = 0; i < CHURN; i++) {
            switch (1 + i % 6) {
                case ZVK_ASTEROID:
                    // Churn has already destroyed the oldest object when Init runs, while the
                    // other benchmark initialises first and releases after.
                    asteroids.Churn(ZVKAsteroid::POOL_SIZE)->Init(nullptr, at, vxVec2(100, 100), 100.0f, 0.1f, 1);
                    break;
                case ZVK_ASTRONAUT:
                    astronauts.Churn(ZVKAstronaut::POOL_SIZE)->Init(nullptr, at, 100.0f, 0.1f, 1);
                    break;
                case ZVK_EXPLOSION:
                    explosions.Churn(ZVKExplosion::POOL_SIZE)
                        ->Init(nullptr, at, vxVec2(10, 10), 300, 0, nullptr, false, false);
                    break;
                case ZVK_POINTS:
                    points.Churn(ZVKPoints::POOL_SIZE)->Init(nullptr, nullptr, 100, 1000, 50, vxVec4(0, 1, 0, 1));
                    break;
                case ZVK_PROJECTILE:
                    projectiles.Churn(ZVKProjectile::POOL_SIZE)->Init(nullptr, vxVec3(0, -180, 0), at, 1000.0f, 16.0f);
                    break;
                default: powerups.Churn(ZVKPowerup::POOL_SIZE)->Init(nullptr, 100.0f, 0.1f); break;
            }
        }
        asteroids.Drain();
        astronauts.Drain();
        explosions.Drain();
        points.Drain();
        projectiles.Drain();
        powerups.Drain();
    }
    state.SetItemsProcessed(state.iterations() * CHURN);
}

void BM_ZVKStep_ours(benchmark::State& state) {
    vxOneMaterialDecls decls;
    vxScopedGlobal<vxDeclManager> guard{declManager, &decls};
    vxZVKLevel level;
    for (auto _ : state) {
        level.game->Draw(0, 0.0f, 0.0f);
    }
    // Read after the last step, so a drop in this number shows that entities left the field during
    // the run.
    state.counters["entities"] = level.game->NumEntities();
}

}  // namespace

BENCHMARK(BM_ZVKSave_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZVKSave_cereal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZVKPools_ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZVKPools_boost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZVKStep_ours)->Unit(benchmark::kMicrosecond);
