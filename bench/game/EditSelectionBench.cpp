// The edit mode's marker pass and the pick along the view beside the same region and ray tests
// over a contiguous array of origins or bounds.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "collision/CollisionModel.h"
#include "framework/CVarSystem.h"
#include "game/EditSelection.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/physics/Physics_Static.h"
#include "renderer/ModelManager.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

const int NUM_ENTITIES = 4000;
// A 64 by 63 grid 60 units apart: about 300 of them within 512 of the grid's middle.
const float SPACING = 60.0f;
// This is the grid point of entity 2016, column 32 and row 31. A reach of 512 covers 8 whole
// spacings of 60 on each side, so 17 by 17 = 289 entities lie within it.
const vxVec3 CENTRE(32 * SPACING, 31 * SPACING, 0.0f);

class vxEditGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    [[noreturn]] void RaiseError(const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        vfprintf(stderr, fmt, args);
        va_end(args);
        abort();
    }
    // Lets the fixture decide which entity is the viewer.
    vxEntity* LocalPlayer() const override { return localPlayer; }
    vxEntity* localPlayer = nullptr;
};

// Answers from two public fields, whatever id is asked for. The fields are independent, so code
// that moves the point has to set both.
class vxPointPhysics : public vxPhysics_Static {
public:
    const vxBounds& GetAbsBounds(int) const override { return box; }
    const vxVec3& GetOrigin(int) const override { return origin; }
    vxBounds box;
    vxVec3 origin;
};

class vxPointEntity : public vxEntity {
public:
    // The physics object is a member and is destroyed before the base class destructor runs, so
    // the entity has to let go of it here.
    ~vxPointEntity() override { ReplacePhysicsObject(nullptr); }
    vxPointPhysics point;
};

// A point entity as a map has most of: the engine's static physics without a clip model, which
// reports every move to the entity index.
class vxStaticPointEntity : public vxEntity {
public:
    vxStaticPointEntity() {
        // The physics learns its owner before the entity adopts it, so that a later move can be
        // reported for the right entity.
        point.SetSelf(this);
        ReplacePhysicsObject(&point);
    }
    ~vxStaticPointEntity() override { ReplacePhysicsObject(nullptr); }
    vxPhysics_Static point;
};

// Queues nothing, as a world whose debug lists are full would.
class vxQuietWorld : public vxRenderWorldDouble {};

// Entity 130, for example, is in column 2 and row 2, at 120, 120, 0.
vxVec3 Origin(int i) { return vxVec3((i % 64) * SPACING, (i / 64) * SPACING, 0.0f); }

// Installs a small game in the global pointers for its lifetime and puts the previous ones back at
// the end. One fixture at a time should exist, or the restores have to nest.
class vxEditFixture {
public:
    // The old pointers are saved in the initializer list, before the body overwrites them.
    explicit vxEditFixture(bool staticPoints = false)
        : saved(gameLocal),
          savedWorld(gameRenderWorld),
          savedModels(renderModelManager),
          savedCollision(collisionModelManager) {
        gameLocal = &game;
        gameRenderWorld = &world;
        renderModelManager = nullptr;
        collisionModelManager = nullptr;
        if (!cvarSystem->IsInitialized()) {
            cvarSystem->Init();
            vxCVar::RegisterStaticVars();
        }
        // Events and classes are set up once for the process, although each benchmark run builds a
        // new fixture.
        static bool started = false;
        if (!started) {
            vxEvent::Init();
            vxClass::InitClasses();
            started = true;
        }
        game.spawnCount = 1;
        // Registration starts above the slots kept for clients, so the points and the player fill
        // the table from there.
        game.firstFreeEntityIndex = MAX_CLIENTS;
        game.numEntities = MAX_CLIENTS;
        // The flag is part of both loop conditions, so just one of the two loops runs.
        for (int i = 0; i < NUM_ENTITIES && staticPoints; i++) {
            vxStaticPointEntity* ent = new vxStaticPointEntity;
            game.RegisterEntity(ent);
            // The origin is set after registering, so the move is reported for an entity the game
            // already knows.
            ent->point.SetOrigin(Origin(i));
        }
        for (int i = 0; i < NUM_ENTITIES && !staticPoints; i++) {
            vxPointEntity* ent = new vxPointEntity;
            game.RegisterEntity(ent);
            ent->point.origin = Origin(i);
            ent->point.box = vxBounds(Origin(i) - vxVec3(8, 8, 8), Origin(i) + vxVec3(8, 8, 8));
            ent->ReplacePhysicsObject(&ent->point);
        }
        // The player stands at the centre, the place the selection is measured from, and is one
        // entity more than the items counted.
        player = new vxPointEntity;
        game.RegisterEntity(player);
        player->point.origin = CENTRE;
        player->ReplacePhysicsObject(&player->point);
        game.localPlayer = player;
    }
    ~vxEditFixture() {
        // The entities are deleted while gameLocal still points at this game; the old pointers
        // come back only afterwards.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete game.entities[i];
        }
        gameLocal = saved;
        gameRenderWorld = savedWorld;
        renderModelManager = savedModels;
        collisionModelManager = savedCollision;
    }

    vxEditGame game;
    vxQuietWorld world;
    vxPointEntity* player;

private:
    vxGameLocal* saved;
    vxRenderWorld* savedWorld;
    vxRenderModelManager* savedModels;
    vxCollisionModelManager* savedCollision;
};

void EditSelectionDraw(benchmark::State& state, bool staticPoints) {
    vxEditFixture fixture(staticPoints);
    vxEditSelection selection;
    g_editEntityMode.SetInteger(6);
    // One untimed pass does the first-use work. The check then makes sure the mode has stayed at 6
    // with one selectable class, so the loop does not time a pass that draws nothing.
    selection.Draw();
    if (g_editEntityMode.GetInteger() != 6 || selection.NumSelectableClasses() != 1) {
        // No return is needed: a skipped state runs no passes, and the mode still has to be set
        // back below.
        state.SkipWithError("the edit mode is not set");
    }
    for (auto _ : state) {
        selection.Draw();
    }
    // The variable is global, so it would otherwise stay on for the next benchmark.
    g_editEntityMode.SetInteger(0);
    // Counts the entities looked at, not the ones marked, so the rate compares with the plain
    // loop's.
    state.SetItemsProcessed(state.iterations() * NUM_ENTITIES);
}

// Physics that answer from fields of their own: the index cannot trust their origins.
void BM_EditSelectionDraw_ours(benchmark::State& state) { EditSelectionDraw(state, false); }
BENCHMARK(BM_EditSelectionDraw_ours);

void BM_EditSelectionDraw_staticPoints(benchmark::State& state) { EditSelectionDraw(state, true); }
BENCHMARK(BM_EditSelectionDraw_staticPoints);

void BM_EditSelectionDraw_loop(benchmark::State& state) {
    std::vector<vxVec3> origins;
    for (int i = 0; i < NUM_ENTITIES; i++) {
        origins.push_back(Origin(i));
    }
    vxQuietWorld world;
    const vxVec4 green(0, 1, 0, 1);
    const vxBounds marker(vxVec3(-8, -8, -8), vxVec3(8, 8, 8));
    for (auto _ : state) {
        int marked = 0;
        for (const vxVec3& o : origins) {
            // The same box as in the edit mode, tested on all three axes with its faces included;
            // 289 of the 4000 origins pass.
            if (o.x >= CENTRE.x - 512 && o.x <= CENTRE.x + 512 && o.y >= CENTRE.y - 512 && o.y <= CENTRE.y + 512 &&
                o.z >= CENTRE.z - 512 && o.z <= CENTRE.z + 512) {
                world.DebugBounds(green, marker, o, 0);
                marked++;
            }
        }
        benchmark::DoNotOptimize(marked);
    }
    state.SetItemsProcessed(state.iterations() * NUM_ENTITIES);
}
BENCHMARK(BM_EditSelectionDraw_loop);

void BM_FindEntityAlongRay_ours(benchmark::State& state) {
    vxEditFixture fixture;
    // The ray starts left of the grid and runs along row 31 at y 1860. It ends at x 3996, past the
    // last column at 3780, so it crosses the whole row.
    const vxVec3 start(-100, 31 * SPACING, 0);
    const vxVec3 end = start + vxVec3(4096, 0, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.game.FindEntityAlongRay(start, end, vxEntity::Type, fixture.player));
    }
    state.SetItemsProcessed(state.iterations() * NUM_ENTITIES);
}
BENCHMARK(BM_FindEntityAlongRay_ours);

void BM_FindEntityAlongRay_loop(benchmark::State& state) {
    std::vector<vxBounds> bounds;
    for (int i = 0; i < NUM_ENTITIES; i++) {
        // Boxes 48 wide on a spacing of 60 do not touch, so the ray meets only the 64 boxes of its
        // own row.
        bounds.push_back(vxBounds(Origin(i) - vxVec3(24, 24, 24), Origin(i) + vxVec3(24, 24, 24)));
    }
    const vxVec3 start(-100, 31 * SPACING, 0);
    // The direction keeps its full length, so a fraction of 1 is the ray's end.
    const vxVec3 dir(4096, 0, 0);
    for (auto _ : state) {
        float best = 1.0f;
        int hit = -1;
        for (int i = 0; i < NUM_ENTITIES; i++) {
            float fraction;
            // Hits behind the start or past the best so far are dropped. The array is not sorted
            // along the ray, so the scan goes to the end. The winner is entity 1984 in column 0:
            // its near face at x -24 is 76 units away, a fraction of about 0.019.
            if (bounds[i].RayIntersection(start, dir, fraction) && fraction >= 0.0f && fraction < best) {
                best = fraction;
                hit = i;
            }
        }
        // Using the result keeps the compiler from removing the search.
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations() * NUM_ENTITIES);
}
BENCHMARK(BM_FindEntityAlongRay_loop);

}  // namespace
