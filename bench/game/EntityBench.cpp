// The entity base beside its floors: spawning 2,000 entities of 20 keys and 500 of each map class
// below into a recording render world against copying the same dictionaries, and one think frame
// of 4,096 idle active entities and the same map classes running against one virtual call each
// over the same entities.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/items/TrailManager.h"
#include "game/physics/ClipModel.h"
#include "renderer/ModelManager.h"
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

class vxEntityBenchGame : public vxGameLocal {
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
    const vxDict* FindEntityDefDict(const char* name, bool) const override {
        auto it = defs.find(name);
        return it == defs.end() ? nullptr : &it->second;
    }
    const vxMaterial* FindMaterial(const char*) override { return nullptr; }
    std::map<std::string, vxDict, std::less<>> defs;
};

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

// The map classes that join the benchmarks, by their definitions, with keys that keep them busy.
struct vxBenchMapClass {
    const char* def;
    const char* spawnclass;
    const char* key;
    const char* value;
};
const vxBenchMapClass MAP_CLASSES[] = {{"func_trail", "vxTrailWrapper", "startActive", "1"},
                                       {"func_shaking", "vxShaking", "period", "0.2"},
                                       {"func_earthquake", "vxEarthQuake", "shakeTime", "2"},
                                       {"func_spring", "vxSpring", "point2", "0 0 64"},
                                       {"func_forcefield", "vxForceField", "start_on", "1"},
                                       {"func_phantom_objects", "vxPhantomObjects", "end_time", "5"}};
const int NUM_MAP_CLASSES = sizeof(MAP_CLASSES) / sizeof(MAP_CLASSES[0]);
const int NUM_PER_MAP_CLASS = 500;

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
          savedCollision(collisionModelManager) {
        gameLocal = &game;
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
        for (const vxBenchMapClass& cls : MAP_CLASSES) {
            game.defs[cls.def].Set("spawnclass", cls.spawnclass);
            game.defs[cls.def].Set("def_trail", "trails/bench");
        }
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
    }
    void RemoveAll() {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete game.entities[i];
        }
        game.firstFreeEntityIndex = MAX_CLIENTS;
        world.calls.clear();
        world.records.resize(1);
        vxEvent::ClearEventList();
        trails.Clear();
    }

    vxEntityBenchGame game;
    vxEntityDefRecordingWorld world;
    vxModelManagerDouble models;
    vxFixedModel model;
    vxBenchTrailManager trails;

private:
    vxGameLocal* savedGame;
    vxRenderWorld* savedWorld;
    vxRenderModelManager* savedModels;
    vxCollisionModelManager* savedCollision;
};

const int NUM_CRATES = 2000;
const int NUM_SPAWNED = NUM_CRATES + NUM_MAP_CLASSES * NUM_PER_MAP_CLASS;

// The map classes' dictionaries, NUM_PER_MAP_CLASS of each.
void AddMapClassDictionaries(std::vector<vxDict>& map) {
    for (const vxBenchMapClass& cls : MAP_CLASSES) {
        for (int i = 0; i < NUM_PER_MAP_CLASS; i++) {
            vxDict args;
            const std::string n = std::to_string(i);
            args.Set("classname", cls.def);
            args.Set("name", (std::string(cls.def) + "_" + n).c_str());
            args.Set("origin", (n + " " + std::to_string(i % 32 * 64) + " 512").c_str());
            args.Set("size", "16 16 16");
            args.Set(cls.key, cls.value);
            map.push_back(args);
        }
    }
}

// Twenty keys once merged with the definition's "spawnclass", then the map classes.
std::vector<vxDict> MapDictionaries() {
    std::vector<vxDict> map(NUM_CRATES);
    for (int i = 0; i < NUM_CRATES; i++) {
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
    AddMapClassDictionaries(map);
    return map;
}

void BM_SpawnEntities_ours(benchmark::State& state) {
    vxEntityFixture fixture;
    const std::vector<vxDict> map = MapDictionaries();
    for (auto _ : state) {
        // Two loads, the crates and then the map classes: together they overflow the table.
        for (int i = 0; i < NUM_SPAWNED; i++) {
            fixture.game.SpawnEntityFromDict(map[i]);
            if (i == NUM_CRATES - 1 || i == NUM_SPAWNED - 1) {
                state.PauseTiming();
                fixture.RemoveAll();
                state.ResumeTiming();
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * NUM_SPAWNED);
}
BENCHMARK(BM_SpawnEntities_ours)->Unit(benchmark::kMillisecond);

void BM_SpawnEntities_dictcopy(benchmark::State& state) {
    const std::vector<vxDict> map = MapDictionaries();
    vxDict def;
    def.Set("spawnclass", "vxBenchEntity");
    std::vector<vxDict> copies(NUM_SPAWNED);
    for (auto _ : state) {
        for (int i = 0; i < NUM_SPAWNED; i++) {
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
    state.SetItemsProcessed(state.iterations() * NUM_SPAWNED);
}
BENCHMARK(BM_SpawnEntities_dictcopy)->Unit(benchmark::kMillisecond);

const int NUM_THINKING = 4096;

// The bench entities, idle, and the map classes, spawned and past their first events; the count
// of the active list.
int ThinkingEntities(vxEntityFixture& fixture, std::vector<vxBenchEntity*>& entities) {
    for (int i = 0; i < NUM_THINKING; i++) {
        vxBenchEntity* ent = new vxBenchEntity;
        ent->SetActivityFlags(THINK_LOGIC);
        entities.push_back(ent);
    }
    std::vector<vxDict> map;
    AddMapClassDictionaries(map);
    for (const vxDict& args : map) {
        fixture.game.SpawnEntityFromDict(args);
    }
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
