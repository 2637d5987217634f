// The entity base beside its floors: spawning 2,000 entities of 20 keys and 500 of each map class
// below into a recording render world against copying the same dictionaries, and one think frame
// of 4,096 idle active entities, 300 of each map class (500 of each would overflow the entity
// table) and 32 security cameras watching 8 clients against one virtual call each over the same
// entities.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "collision/CollisionModel.h"
#include "core/geometry/TraceModel.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/entities/Damagable.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/items/TrailManager.h"
#include "game/physics/ClipModel.h"
#include "renderer/ModelManager.h"
#include "tests/support/EmptyCollisionWorld.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/support/RenderWorldDouble.h"

// What the entity benchmarks spawn: the entity base alone.
class vxBenchEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxBenchEntity);
};

CLASS_DECLARATION(vxEntity, vxBenchEntity)
END_CLASS

namespace {

// Trails that only keep their flags, as many as the map asks for.
class vxBenchTrail : public vxTrailGenerator {
public:
    void StartFromDef(const char*) override { running = true; }
    void Restart() override {
        running = true;
        fading = false;
    }
    void FadeOut() override { fading = true; }
    void Disable() override { running = false; }
    void AddPoints(const vxVec3&, const vxVec3&) override { points++; }
    void RemovePoints() override { points--; }
    bool IsRunning() const override { return running; }
    bool IsFading() const override { return fading; }
    bool running = false;
    bool fading = false;
    int points = 0;
};

class vxBenchTrailManager : public vxTrailManager {
public:
    void Init() override {}
    void Reset() override {}
    void Think() override {}
    void FreeLeftoverTrails() override {}
    void Shutdown() override {}
    void Save(vxSaveGame*) const override {}
    void Restore(vxRestoreGame*) override {}
    vxTrailGenerator* AllocateTrail() override { return used < NUM_TRAILS ? &trails[used++] : nullptr; }
    void FreeTrail(vxTrailGenerator*) override {}
    int GetTrailUID(const vxTrailGenerator*) const override { return 0; }
    vxTrailGenerator* FindTrailByUID(int) const override { return nullptr; }
    void Clear() { used = 0; }

private:
    static const int NUM_TRAILS = 512;
    vxBenchTrail trails[NUM_TRAILS];
    int used = 0;
};

const int NUM_PER_MAP_CLASS = 500;

// The map classes that join both maps, with the keys that reach their effects (the broken model,
// the flash, the projectile, the list, the targets, the radio message).
struct vxMapClass {
    const char* def;
    const char* spawnclass;
    const char* keys[4][2];
};
const vxMapClass mapClasses[] = {
    {"bench_damagable",
     "vxDamagable",
     {{"broken", "models/crate"}, {"mtr_lightexplode", "lights/flash"}, {"light_radius", "64"}, {"count", "1"}}},
    {"bench_explodable", "vxExplodable", {{"snd_explode", "boom"}, {"model", "models/crate"}, {"", ""}, {"", ""}}},
    {"bench_launcher", "vxProjLauncher", {{"def_projectile", "bench_rocket"}, {"", ""}, {"", ""}, {"", ""}}},
    {"bench_spawner", "vxRandomSpawner", {{"def_rndlist", "bench_list"}, {"editor_usage", "x"}, {"", ""}, {"", ""}}},
    {"bench_spawner_selector",
     "vxRandomSpawnerSelector",
     {{"target", "bench_spawner_0"}, {"", ""}, {"", ""}, {"", ""}}},
    {"bench_target_selector",
     "vxRandomTargetSelector",
     {{"randomPct", "50"}, {"target", "bench_spawner_0"}, {"", ""}, {"", ""}}},
    {"bench_radio", "vxFuncRadioChatter", {{"snd_radiochatter", "radio/hq"}, {"time", "3"}, {"", ""}, {"", ""}}},
    {"func_trail", "vxTrailWrapper", {{"startActive", "1"}, {"", ""}, {"", ""}, {"", ""}}},
    {"func_shaking", "vxShaking", {{"period", "0.2"}, {"", ""}, {"", ""}, {"", ""}}},
    {"func_earthquake", "vxEarthQuake", {{"shakeTime", "2"}, {"", ""}, {"", ""}, {"", ""}}},
    {"func_spring", "vxSpring", {{"point2", "0 0 64"}, {"", ""}, {"", ""}, {"", ""}}},
    {"func_forcefield", "vxForceField", {{"start_on", "1"}, {"", ""}, {"", ""}, {"", ""}}},
    {"func_phantom_objects", "vxPhantomObjects", {{"end_time", "5"}, {"", ""}, {"", ""}, {"", ""}}},
};
const int NUM_MAP_CLASSES = sizeof(mapClasses) / sizeof(mapClasses[0]);

class vxFixedModel : public vxModelDouble {
public:
    vxBounds Bounds(const renderEntity_t* = nullptr) const override {
        return vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 32));
    }
};

// A map-loaded game with the recording render world and a model manager holding one model.
class vxEntityFixture {
public:
    vxEntityFixture()
        : savedGame(gameLocal),
          savedWorld(gameRenderWorld),
          savedModels(renderModelManager),
          savedCollision(collisionModelManager),
          savedDecls(declManager) {
        gameLocal = &game;
        // Materials and sound shaders are looked up by name: without a manager there are none.
        declManager = nullptr;
        gameRenderWorld = &world;
        renderModelManager = &models;
        collisionModelManager = nullptr;
        static bool started = false;
        if (!started) {
            vxEvent::Init();
            vxClass::InitClasses();
            started = true;
        }
        game.spawnCount = 1;
        game.firstFreeEntityIndex = MAX_CLIENTS;
        game.numEntities = MAX_CLIENTS;
        game.gameState = GAME_STATE_RUNNING;
        game.defs["bench_crate"].Set("spawnclass", "vxBenchEntity");
        game.defs["bench_rocket"].Set("classname", "bench_rocket");
        game.defs["bench_rocket"].Set("spawnclass", "vxProjectile");
        game.defs["bench_list"].Set("def1", "bench_crate");
        game.defs["bench_list"].Set("def2", "bench_crate");
        for (const vxMapClass& c : mapClasses) {
            game.defs[c.def].Set("spawnclass", c.spawnclass);
            game.defs[c.def].Set("def_trail", "trails/bench");
        }
        game.defs["bench_security_camera"].Set("spawnclass", "vxSecurityCamera");
        game.trailManager = &trails;
        model.name = "models/crate";
        models.models[model.name] = &model;
    }
    ~vxEntityFixture() {
        RemoveAll();
        vxEvent::ClearEventList();
        vxClipModel::ClearTraceModelCache();
        gameLocal = savedGame;
        gameRenderWorld = savedWorld;
        renderModelManager = savedModels;
        collisionModelManager = savedCollision;
        declManager = savedDecls;
    }
    void RemoveAll() {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete game.entities[i];
        }
        game.firstFreeEntityIndex = MAX_CLIENTS;
        world.calls.clear();
        world.records.resize(1);
        trails.Clear();
    }

    vxBenchGame game;
    vxEntityDefRecordingWorld world;
    vxModelManagerDouble models;
    vxFixedModel model;
    vxBenchTrailManager trails;

private:
    vxGameLocal* savedGame;
    vxRenderWorld* savedWorld;
    vxRenderModelManager* savedModels;
    vxCollisionModelManager* savedCollision;
    vxDeclManager* savedDecls;
};

const int NUM_SPAWNED = 2000;

std::vector<vxDict> MapClassDictionaries(const vxMapClass& c, int count = NUM_PER_MAP_CLASS) {
    std::vector<vxDict> map(count);
    for (int i = 0; i < count; i++) {
        vxDict& args = map[i];
        args.Set("classname", c.def);
        args.Set("name", (std::string(c.def) + "_" + std::to_string(i)).c_str());
        args.Set("origin", (std::to_string(i) + " " + std::to_string(i % 32 * 64) + " 0").c_str());
        args.Set("size", "16 16 16");
        for (const auto& kv : c.keys) {
            if (kv[0][0]) {
                args.Set(kv[0], kv[1]);
            }
        }
    }
    return map;
}

// The crate map first, then one map of each class: each fits the entity table on its own.
std::vector<std::vector<vxDict>> BenchMaps();

// Twenty keys once merged with the definition's "spawnclass".
std::vector<vxDict> MapDictionaries() {
    std::vector<vxDict> map(NUM_SPAWNED);
    for (int i = 0; i < NUM_SPAWNED; i++) {
        vxDict& args = map[i];
        const std::string n = std::to_string(i);
        args.Set("classname", "bench_crate");
        args.Set("name", ("crate_" + n).c_str());
        args.Set("origin", (n + " " + std::to_string(i % 64 * 48) + " 0").c_str());
        args.Set("angle", std::to_string(i % 360).c_str());
        args.Set("model", "models/crate");
        args.Set("size", "32 32 32");
        args.Set("health", "50");
        args.Set("_color", "1 0.5 0.25");
        args.Set("shaderParm4", "0.5");
        args.Set("shaderParm5", n.c_str());
        args.Set("solidForTeam", "0");
        args.Set("cinematic", "0");
        args.Set("noshadows", "1");
        args.Set("s_volume", "-3");
        args.Set("s_mindistance", "2");
        args.Set("s_maxdistance", "40");
        args.Set("editor_usage", "a crate that breaks");
        args.Set("inv_name", "Crate");
        args.Set("mass", "20");
    }
    return map;
}

std::vector<std::vector<vxDict>> BenchMaps() {
    std::vector<std::vector<vxDict>> maps{MapDictionaries()};
    for (const vxMapClass& c : mapClasses) {
        maps.push_back(MapClassDictionaries(c));
    }
    return maps;
}

const int NUM_SPAWNED_ALL = NUM_SPAWNED + NUM_PER_MAP_CLASS * NUM_MAP_CLASSES;

void BM_SpawnEntities_ours(benchmark::State& state) {
    vxEntityFixture fixture;
    const std::vector<std::vector<vxDict>> maps = BenchMaps();
    for (auto _ : state) {
        for (const std::vector<vxDict>& map : maps) {
            for (const vxDict& args : map) {
                fixture.game.SpawnEntityFromDict(args);
            }
            state.PauseTiming();
            fixture.RemoveAll();
            vxEvent::ClearEventList();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * NUM_SPAWNED_ALL);
}
BENCHMARK(BM_SpawnEntities_ours)->Unit(benchmark::kMillisecond);

void BM_SpawnEntities_dictcopy(benchmark::State& state) {
    const std::vector<std::vector<vxDict>> maps = BenchMaps();
    vxDict def;
    def.Set("spawnclass", "vxBenchEntity");
    std::vector<vxDict> copies(NUM_SPAWNED);
    for (auto _ : state) {
        for (const std::vector<vxDict>& map : maps) {
            for (size_t i = 0; i < map.size(); i++) {
                copies[i] = map[i];
                copies[i].SetDefaults(def);
            }
            benchmark::DoNotOptimize(copies.data());
            state.PauseTiming();
            for (vxDict& copy : copies) {
                copy.Clear();
            }
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * NUM_SPAWNED_ALL);
}
BENCHMARK(BM_SpawnEntities_dictcopy)->Unit(benchmark::kMillisecond);

const int NUM_THINKING = 4096;
const int NUM_THINKING_PER_MAP_CLASS = 300;
const int NUM_SECURITY_CAMERAS = 32;
const int NUM_WATCHED_CLIENTS = 8;

// An open world for the security cameras: every model is a box, every trace goes all the way.
class vxBenchCollision : public vxEmptyCollisionWorld {
public:
    bool TrmFromModel(const char*, vxTraceModel& trm) override {
        trm.SetupBox(vxBounds(vxVec3(-8, -8, -8), vxVec3(8, 8, 8)));
        return true;
    }
};

// Eight clients join the map in their slots, along a row of 32 security cameras watching them;
// the area PVS of the one-area world lets every camera run its whole sight test.
void WatchedClients(vxEntityFixture& fixture) {
    static vxBenchCollision collision;
    collisionModelManager = &collision;
    fixture.game.pvs.Init();
    fixture.game.firstFreeEntityIndex = 0;
    for (int i = 0; i < NUM_WATCHED_CLIENTS; i++) {
        vxDict args;
        args.Set("classname", "bench_crate");
        args.Set("name", ("bench_client_" + std::to_string(i)).c_str());
        args.Set("origin", (std::to_string(i * 256 + 100) + " 0 0").c_str());
        vxEntity* ent = nullptr;
        fixture.game.SpawnEntityFromDict(args, &ent);
    }
    fixture.game.numClients = NUM_WATCHED_CLIENTS;
    fixture.game.firstFreeEntityIndex = MAX_CLIENTS;
    for (int i = 0; i < NUM_SECURITY_CAMERAS; i++) {
        vxDict args;
        args.Set("classname", "bench_security_camera");
        args.Set("name", ("bench_security_camera_" + std::to_string(i)).c_str());
        args.Set("origin", (std::to_string(i * 64) + " 0 0").c_str());
        args.Set("clipmodel", "models/camera");
        args.Set("sweepSpeed", "4");
        vxEntity* ent = nullptr;
        fixture.game.SpawnEntityFromDict(args, &ent);
    }
}

// The idle entities off the table, then the map classes spawned into it and past their first
// events, the damageables with their flash up (the clock stands still, so it stays); the count of
// the active list.
int ThinkingEntities(vxEntityFixture& fixture, std::vector<vxBenchEntity*>& entities) {
    for (int i = 0; i < NUM_THINKING; i++) {
        vxBenchEntity* ent = new vxBenchEntity;
        ent->SetActivityFlags(THINK_LOGIC);
        entities.push_back(ent);
    }
    for (const vxMapClass& c : mapClasses) {
        for (const vxDict& args : MapClassDictionaries(c, NUM_THINKING_PER_MAP_CLASS)) {
            vxEntity* ent = nullptr;
            fixture.game.SpawnEntityFromDict(args, &ent);
            if (ent->IsOfClass(vxDamagable::Type)) {
                static_cast<vxDamagable*>(ent)->AddLight("lights/flash");
                ent->SetActivityFlags(THINK_LOGIC);
            }
        }
    }
    WatchedClients(fixture);
    vxEvent::ServiceEvents();
    int count = 0;
    for (vxEntity* ent = fixture.game.activeEntities.Next(); ent; ent = ent->activeNode.Next()) {
        count++;
    }
    return count;
}

// One frame over the active list: the bench entities idle, the map classes at their work.
void BM_ThinkFrame_ours(benchmark::State& state) {
    vxEntityFixture fixture;
    std::vector<vxBenchEntity*> entities;
    const int thinking = ThinkingEntities(fixture, entities);
    for (auto _ : state) {
        for (vxEntity* ent = fixture.game.activeEntities.Next(); ent; ent = ent->activeNode.Next()) {
            ent->Think();
        }
    }
    for (vxBenchEntity* ent : entities) {
        delete ent;
    }
    state.SetItemsProcessed(state.iterations() * thinking);
}
BENCHMARK(BM_ThinkFrame_ours);

// The floor: the same walk over the same entities, with one trivial virtual call each.
void BM_ThinkFrame_virtual(benchmark::State& state) {
    vxEntityFixture fixture;
    std::vector<vxBenchEntity*> entities;
    const int thinking = ThinkingEntities(fixture, entities);
    for (auto _ : state) {
        for (vxEntity* ent = fixture.game.activeEntities.Next(); ent; ent = ent->activeNode.Next()) {
            benchmark::DoNotOptimize(ent->CanChatter());
        }
    }
    for (vxBenchEntity* ent : entities) {
        delete ent;
    }
    state.SetItemsProcessed(state.iterations() * thinking);
}
BENCHMARK(BM_ThinkFrame_virtual);

}  // namespace
