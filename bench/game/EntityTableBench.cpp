// The entity table beside its natural peers: name lookups against std::unordered_map on the
// lower-cased name, a spawn against the two dictionary copies it makes, and the radius query
// against the same box tests over a contiguous array, a map's teardown against freeing the same
// number of listed objects.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "collision/CollisionModel.h"
#include "core/geometry/TraceModel.h"
#include "core/lib/LinkList.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_Static.h"
#include "renderer/ModelManager.h"

namespace {

// Times the entity table's operations and, beside each, a plain-container version working on the
// same generated input. A fixture swaps the engine's global pointers for a bare game of its own,
// entities are registered into that game's table, and the fixture's destructor deletes what is
// still there before putting the globals back. The input builders are shared by both halves of a
// pair, so a change to one builder moves both results together. Set-up stays outside the timed
// loops, or between a pause and a resume of the timer.
class vxTableGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    // Ends the process after printing, because callers rely on an error never returning to them.
    [[noreturn]] void RaiseError(const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        vfprintf(stderr, fmt, args);
        va_end(args);
        abort();
    }
    // An unknown name gives null. The pointer goes straight into the map, whose nodes stay put
    // when other definitions are added.
    const vxDict* FindEntityDefDict(const char* name, bool) const override {
        auto it = defs.find(name);
        return it == defs.end() ? nullptr : &it->second;
    }
    // The transparent std::less<> lets find compare a const char* directly, so a lookup builds no
    // temporary std::string.
    std::map<std::string, vxDict, std::less<>> defs;
};

// An entity with the static physics and box clip model a map's func_static has.
class vxBoxEntity : public vxEntity {
public:
    // Splits a world box into a shape around its own centre and an origin. A box from (48, 48,
    // -16) to (80, 80, 16) becomes a shape of -16 to 16 on each axis placed at (64, 64, 0).
    void PlaceBox(const vxBounds& box) {
        vxTraceModel trm;
        const vxVec3 centre = box.GetCenter();
        trm.SetupBox(vxBounds(box[0] - centre, box[1] - centre));
        // A bare entity has no physics until it is given its own.
        ReplacePhysicsObject(nullptr);
        defaultPhysicsObj.SetSelf(this);
        defaultPhysicsObj.SetClipModel(new vxClipModel(trm), 1.0f);
        defaultPhysicsObj.SetOrigin(centre);
    }
};

const int NUM_NAMED = 4000;

// A fresh table as a map load leaves it, with the game installed.
class vxTableFixture {
public:
    vxTableFixture()
        : saved(gameLocal),
          savedModels(renderModelManager),
          savedCollision(collisionModelManager),
          savedDecls(declManager) {
        // The old pointers were already copied by the initialisers above, so the globals can be
        // overwritten from here on.
        gameLocal = &game;
        // Spawning looks models and model definitions up: the engine's managers are not started
        // here.
        renderModelManager = nullptr;
        collisionModelManager = nullptr;
        declManager = nullptr;
        // Event and class set-up runs once per process, while the library may call a benchmark
        // function several times and build a new fixture each time.
        static bool started = false;
        if (!started) {
            vxEvent::Init();
            vxClass::InitClasses();
            started = true;
        }
        game.spawnCount = 1;
        // Both the free index and the entity count start just past the client slots, as no client
        // joins here.
        game.firstFreeEntityIndex = MAX_CLIENTS;
        game.numEntities = MAX_CLIENTS;
    }
    // Entities are deleted while gameLocal still points at this game, so their destructors work on
    // the table they were registered in. Empty slots are null, and deleting null does nothing.
    ~vxTableFixture() {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete game.entities[i];
        }
        gameLocal = saved;
        renderModelManager = savedModels;
        collisionModelManager = savedCollision;
        declManager = savedDecls;
    }
    vxTableGame game;
    vxGameLocal* saved;
    vxRenderModelManager* savedModels;
    vxCollisionModelManager* savedCollision;
    vxDeclManager* savedDecls;
};

// 7919 and 100003 share no factor and i stays below 100003, so no two names are equal, and they
// come in scattered order: 1 gives 7919, 13 gives 102947 % 100003 = 2944. The capitals give the
// lower-casing real work.
std::string EntityName(int i) { return "Func_Static_" + std::to_string(i * 7919 % 100003); }

// Hits and misses alternate, so half of the 8000 lookups find nothing.
std::vector<std::string> Lookups() {
    std::vector<std::string> names;
    for (int i = 0; i < NUM_NAMED; i++) {
        names.push_back(EntityName(i));
        names.push_back("missing_" + std::to_string(i));
    }
    return names;
}

void BM_FindEntityByName_ours(benchmark::State& state) {
    vxTableFixture fixture;
    for (int i = 0; i < NUM_NAMED; i++) {
        vxEntity* ent = new vxEntity;
        fixture.game.RegisterEntity(ent);
        ent->SetName(EntityName(i).c_str());
    }
    const std::vector<std::string> names = Lookups();
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.game.FindEntityByName(names[next].c_str()));
        // Wrapping by comparison keeps a division out of the timed loop.
        next = next + 1 == names.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindEntityByName_ours);

// Folds ASCII letters only and ignores the locale. The copy it returns is part of the timed cost
// of the peer's lookup.
std::string Lower(const char* name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c + 'a' - 'A');
        }
    }
    return lower;
}

void BM_FindEntityByName_unorderedmap(benchmark::State& state) {
    // Sized once and not resized afterwards, so the addresses stored in the map stay valid.
    std::vector<vxEntity> entities(NUM_NAMED);
    std::unordered_map<std::string, vxEntity*> byName;
    for (int i = 0; i < NUM_NAMED; i++) {
        byName[Lower(EntityName(i).c_str())] = &entities[i];
    }
    const std::vector<std::string> names = Lookups();
    size_t next = 0;
    for (auto _ : state) {
        auto it = byName.find(Lower(names[next].c_str()));
        benchmark::DoNotOptimize(it == byName.end() ? nullptr : it->second);
        next = next + 1 == names.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindEntityByName_unorderedmap);

vxDict SpawnDefinition() {
    vxDict def;
    def.Set("spawnclass", "vxBenchEntity");
    for (int i = 1; i < 20; i++) {
        def.Set(("def_key" + std::to_string(i)).c_str(), ("value " + std::to_string(i)).c_str());
    }
    return def;
}

// Of these six keys only def_key3 is also among the definition's twenty, so the two together hold
// 6 + 20 - 1 = 25 different keys.
vxDict SpawnDictionary() {
    vxDict args;
    args.Set("classname", "bench_box");
    args.Set("origin", "10 20 30");
    args.Set("angle", "90");
    args.Set("def_key3", "own value");
    args.Set("target", "door");
    args.Set("model", "models/box.lwo");
    return args;
}

void BM_SpawnEntity_ours(benchmark::State& state) {
    vxTableFixture fixture;
    // The key must equal the "classname" value in the spawn dictionary, since that is the name the
    // definition is filed under.
    fixture.game.defs["bench_box"] = SpawnDefinition();
    const vxDict args = SpawnDictionary();
    for (auto _ : state) {
        // Reset each round, so a spawn that sets nothing leaves a null that delete accepts.
        vxEntity* ent = nullptr;
        fixture.game.SpawnEntityFromDict(args, &ent);
        delete ent;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpawnEntity_ours);

void BM_SpawnEntity_dict(benchmark::State& state) {
    const vxDict def = SpawnDefinition();
    const vxDict args = SpawnDictionary();
    vxDict spawnArgs;
    for (auto _ : state) {
        // Assigning first drops the defaults merged in the round before. Without it, later rounds
        // would find the keys already there.
        spawnArgs = args;
        spawnArgs.SetDefaults(def);
        benchmark::DoNotOptimize(spawnArgs.GetNumKeyVals());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SpawnEntity_dict);

const int NUM_PLACED = 4000;

// A grid 64 boxes wide with 64 units between centres, each box 32 units across. Box 130 has column
// 2 and row 2, so its centre is (128, 128, 0).
vxBounds PlacedBounds(int i) {
    const vxVec3 origin(static_cast<float>((i % 64) * 64), static_cast<float>((i / 64) * 64), 0.0f);
    return vxBounds(origin - vxVec3(16, 16, 16), origin + vxVec3(16, 16, 16));
}

// Boxes that merely share a face count as touching, since the comparisons are strict.
bool Touch(const vxBounds& a, const vxBounds& b) {
    for (int axis = 0; axis < 3; axis++) {
        if (a[0][axis] > b[1][axis] || a[1][axis] < b[0][axis]) {
            return false;
        }
    }
    return true;
}

void BM_EntitiesInRadius_ours(benchmark::State& state) {
    vxTableFixture fixture;
    // The clip world is set up before the first box is placed.
    fixture.game.clip.Init();
    for (int i = 0; i < NUM_PLACED; i++) {
        vxBoxEntity* ent = new vxBoxEntity;
        fixture.game.RegisterEntity(ent);
        ent->PlaceBox(PlacedBounds(i));
    }
    static vxEntity* list[MAX_GENTITIES];
    int found = 0;
    for (auto _ : state) {
        found = fixture.game.EntitiesInRadius(vxVec3(1000, 1000, 0), 256.0f, list, MAX_GENTITIES);
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * NUM_PLACED);
    // The entities and their clip models go before the clip world shuts down, and the trace model
    // cache is cleared last. The fixture's destructor walks the same table afterwards, so a
    // deleted entity must have left its slot null.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        delete fixture.game.entities[i];
    }
    fixture.game.clip.Shutdown();
    vxClipModel::ClearTraceModelCache();
}
BENCHMARK(BM_EntitiesInRadius_ours);

void BM_EntitiesInRadius_array(benchmark::State& state) {
    std::vector<vxBounds> placed;
    for (int i = 0; i < NUM_PLACED; i++) {
        placed.push_back(PlacedBounds(i));
    }
    static int list[MAX_GENTITIES];
    // The cube around the query's sphere, 744 to 1256 in x and y. Columns and rows 12 to 19 touch
    // it, so this loop finds 8 * 8 = 64 boxes.
    const vxBounds box(vxVec3(1000 - 256, 1000 - 256, -256), vxVec3(1000 + 256, 1000 + 256, 256));
    int found = 0;
    for (auto _ : state) {
        int count = 0;
        for (int i = 0; i < NUM_PLACED; i++) {
            if (Touch(placed[i], box)) {
                // There is no bounds check, so NUM_PLACED must not exceed MAX_GENTITIES.
                list[count++] = i;
            }
        }
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(list);
        found = count;
    }
    state.counters["found"] = found;
    state.SetItemsProcessed(state.iterations() * NUM_PLACED);
}
BENCHMARK(BM_EntitiesInRadius_array);

// The end of a map: every entity of a full table removed, first spawned first.
void BM_EntityTeardown_ours(benchmark::State& state) {
    vxTableFixture fixture;
    const int count = static_cast<int>(state.range(0));
    std::vector<vxEntity*> spawned(count);
    for (auto _ : state) {
        state.PauseTiming();
        // Each round is a map of its own: the spawn count starts again, as a map load starts it.
        fixture.game.spawnCount = 1;
        for (int i = 0; i < count; i++) {
            spawned[i] = new vxEntity;
            fixture.game.RegisterEntity(spawned[i]);
        }
        // Allocation and registration stay untimed; the clock covers the deletes alone.
        state.ResumeTiming();
        for (int i = 0; i < count; i++) {
            delete spawned[i];
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EntityTeardown_ours)->Arg(256)->Arg(2048);

// An object of an entity's size on a spawn list, in a table slot.
struct vxListedObject {
    vxListedObject() { node.SetOwner(this); }
    // Unlinks before the memory goes, so the neighbours on the list keep no pointer to a freed
    // node.
    virtual ~vxListedObject() { node.Remove(); }
    vxLinkList<vxListedObject> node;
    char body[sizeof(vxEntity)];
};

void BM_EntityTeardown_list(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    vxLinkList<vxListedObject> spawned;
    std::vector<vxListedObject*> table(count);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < count; i++) {
            table[i] = new vxListedObject;
            // Adding at the end and deleting from index 0 means each removal takes the oldest
            // object on the list.
            table[i]->node.AddToEnd(spawned);
        }
        state.ResumeTiming();
        for (int i = 0; i < count; i++) {
            delete table[i];
            table[i] = nullptr;
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EntityTeardown_list)->Arg(256)->Arg(2048);

}  // namespace
