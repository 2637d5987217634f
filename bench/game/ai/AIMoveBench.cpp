// bench_ai's monster rows over the two rooms' navigation and a floor: BM_MoveStepWalk_ours, one
// walking monster's move step on its way through the doorway, beside BM_MoveStepWalk_physics, the
// monster physics step alone; BM_GetMovePos_ours, the seek position of a move across the doorway,
// beside BM_GetMovePos_aas, the same area, push, route and walk-path queries alone (with the
// monster's travel flags); BM_UpdateEnemy_ours, 32 monsters updating what they know of their
// enemy, beside BM_UpdateEnemy_loop, the same visibility traces in a loop; BM_PredictPath_ours, a
// walking monster's move predicted for a second at 100 ms frames from the west room towards the
// doorway, beside BM_PredictPath_traces, as many clip-world traces of its box alone.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "collision/CollisionModel.h"
#include "core/geometry/TraceModel.h"
#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/files/FileSystem.h"
#include "game/SysCvar.h"
#include "game/ai/AASLocal.h"
#include "game/ai/AASSettings.h"
#include "game/ai/AI.h"
#include "game/physics/Clip.h"
#include "game/script/ScriptProgram.h"
#include "tests/support/AASGen.h"
#include "tests/support/EmptyCollisionWorld.h"
#include "tests/support/MonsterScriptObject.h"

namespace {

const int NUM_ENEMY_MONSTERS = 32;

// Solid below z 0 for the world model.
class vxBenchFloor : public vxEmptyCollisionWorld {
public:
    vxCollisionModelHandle SetupTrmModel(const vxTraceModel&, const vxMaterial*) override {
        return CM_TRACE_MODEL_HANDLE;
    }
    const char* GetModelName(vxCollisionModelHandle) const override { return nullptr; }
    bool GetModelContents(vxCollisionModelHandle, int& contents) const override {
        contents = 1;
        return true;
    }
    void Translation(vxTraceResult* results, const vxVec3& start, const vxVec3& end, const vxTraceModel* trm,
                     const vxMat3& trmAxis, int contentMask, vxCollisionModelHandle model, const vxVec3&,
                     const vxMat3&) override {
        translations++;
        *results = vxTraceResult();
        results->fraction = 1.0f;
        results->endpos = end;
        results->endAxis = trmAxis;
        const float bottom = trm ? trm->bounds[0].z : 0.0f;
        const float from = start.z + bottom;
        const float to = end.z + bottom;
        if (model == 0 && (contentMask & 1) && from >= 0.0f && to < 0.0f) {
            results->fraction = from / (from - to);
            results->endpos = start + (end - start) * results->fraction;
            results->c.point = results->endpos;
            results->c.normal.Set(0.0f, 0.0f, 1.0f);
            results->c.contents = 1;
            results->c.entityNum = ENTITYNUM_WORLD;
        }
    }

    int translations = 0;  // the traces made against the world model, for a peer that makes as many
};

// The game's variables read 0 without a variable system: monsters on, the default gravity.
class vxBenchCVar : public vxCVar {
public:
    explicit vxBenchCVar(float v) {
        integerValue = static_cast<int>(v);
        floatValue = v;
        internalVar = this;
    }
};

// The monster with its move type open to the benchmark, as the script's move-type event sets it.
class vxBenchMonster : public vxAI {
public:
    CLASS_PROTOTYPE(vxBenchMonster);
    void SetMoveType(int type) { move.moveType = type; }
    vxPhysics_Monster& Physics() { return monsterPhysics; }
    void TakeEnemy(vxActor* target) { SetEnemy(target); }
    int TravelFlags() const { return travelFlags; }
};

CLASS_DECLARATION(vxAI, vxBenchMonster)
END_CLASS

std::string MonsterScript() {
    std::string text = "object bench_monster {\n";
    text += MonsterScriptVariables();
    return text + "    void init();\n};\nvoid bench_monster::init() { }\n";
}

// The two rooms' navigation, the floor, the script object and the monsters' globals, for one
// benchmark.
class vxMonsterBench {
public:
    vxMonsterBench() : world(nullptr) {
        savedFiles = fileSystem;
        savedLibFiles = vxLib::fileSystem;
        // The monster needs no script events here: an empty definitions file.
        files.files["script/vorn_defs.script"] = "";
        const std::unique_ptr<vxAASFileLocal> built(vxAASGenBuild(vxAASGenTwoRooms()));
        files.files["maps/bench.aas48"] = vxAASGenText(*built, 0);
        fileSystem = &files;
        vxLib::fileSystem = &files;
        collisionModelManager = &floor;
        world.game.clip.Init();
        world.game.gravity = vxVec3(0, 0, -1066);
        savedMonsters = &g_monsters;
        g_monsters.SetInternalVar(&monstersOn);
        g_gravity.SetInternalVar(&gravity);
        world.game.program = &program;
        program.Startup(nullptr);
        const std::string script = MonsterScript();
        if (!program.CompileText("bench_monster.script", script.c_str(), false)) {
            fprintf(stderr, "monster bench script failed to compile\n");
            abort();
        }
        aas.Init("maps/bench.aas48", 0);
        world.game.aasList.Append(&aas);
        world.game.aasNames.Append("aas48");
        world.game.defs["bench_monster"].Set("spawnclass", "vxBenchMonster");
    }
    ~vxMonsterBench() {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete world.game.entities[i];
            world.game.entities[i] = nullptr;
        }
        world.game.aasList.Clear();
        world.game.aasNames.Clear();
        world.game.program = nullptr;
        g_monsters.SetInternalVar(&g_monsters);
        g_gravity.SetInternalVar(&g_gravity);
        world.game.clip.Shutdown();
        fileSystem = savedFiles;
        vxLib::fileSystem = savedLibFiles;
    }

    vxBenchMonster* Spawn(const char* name, const vxVec3& origin) {
        vxDict args;
        args.Set("classname", "bench_monster");
        args.Set("name", name);
        args.Set("origin", origin.ToString(2));
        args.Set("scriptobject", "bench_monster");
        args.Set("health", "50");
        args.Set("mins", "-16 -16 0");
        args.Set("maxs", "16 16 72");
        args.Set("use_aas", "aas48");
        args.Set("isXlocked", "0");
        args.Set("updXlock", "0");
        vxEntity* ent = nullptr;
        world.game.SpawnEntityFromDict(args, &ent);
        return static_cast<vxBenchMonster*>(ent);
    }
    void Tic() {
        world.game.previousTime = world.game.time;
        world.game.time += 16;
    }

    vxEntityBenchWorld world;
    vxAASMemoryFiles files;
    vxBenchFloor floor;
    vxBenchCVar monstersOn{1.0f};
    vxBenchCVar gravity{1066.0f};
    vxCVar* savedMonsters = nullptr;
    vxScriptProgram program;
    vxAASLocal aas;
    vxFileSystem* savedFiles;
    vxLibFileSystem* savedLibFiles;
};

const vxVec3 EAST(0, -150, 1);
const vxVec3 WEST(0, 150, 0);

void BM_MoveStepWalk_ours(benchmark::State& state) {
    vxMonsterBench bench;
    vxBenchMonster* m = bench.Spawn("walker", EAST);
    for (auto _ : state) {
        state.PauseTiming();
        m->Physics().SetOrigin(EAST);
        m->MoveToPosition(WEST);
        bench.Tic();
        state.ResumeTiming();
        m->AnimMove();
    }
}
BENCHMARK(BM_MoveStepWalk_ours);

void BM_MoveStepWalk_physics(benchmark::State& state) {
    vxMonsterBench bench;
    vxBenchMonster* m = bench.Spawn("walker", EAST);
    for (auto _ : state) {
        state.PauseTiming();
        m->Physics().SetOrigin(EAST);
        m->Physics().SetDelta(vxVec3(0, 4, 0));
        bench.Tic();
        state.ResumeTiming();
        m->RunPhysics();
    }
}
BENCHMARK(BM_MoveStepWalk_physics);

// The prediction's start and velocity: walking from the west room towards the doorway.
const vxVec3 PREDICT_START(0, 150, 0.25f);
const vxVec3 PREDICT_VELOCITY(0, -200, 0);
const int PREDICT_TIME = 1000;
const int PREDICT_FRAME = 100;

void BM_PredictPath_ours(benchmark::State& state) {
    vxMonsterBench bench;
    vxBenchMonster* m = bench.Spawn("walker", PREDICT_START);
    vxMovePrediction prediction;
    for (auto _ : state) {
        vxAI::PredictPath(m, nullptr, PREDICT_START, PREDICT_VELOCITY, PREDICT_TIME, PREDICT_FRAME, 0, prediction);
        benchmark::DoNotOptimize(prediction.endPos);
    }
    if ((prediction.endPos - PREDICT_START).Length() < 150.0f) {
        state.SkipWithError("the predicted walk did not cover the ground");
    }
}
BENCHMARK(BM_PredictPath_ours)->Unit(benchmark::kMicrosecond);

// As many traces of the monster's box through the clip world as one prediction makes, along the
// same frames.
void BM_PredictPath_traces(benchmark::State& state) {
    vxMonsterBench bench;
    vxBenchMonster* m = bench.Spawn("walker", PREDICT_START);
    vxMovePrediction prediction;
    bench.floor.translations = 0;
    vxAI::PredictPath(m, nullptr, PREDICT_START, PREDICT_VELOCITY, PREDICT_TIME, PREDICT_FRAME, 0, prediction);
    const int traces = bench.floor.translations;
    if (traces <= 0) {
        state.SkipWithError("the prediction made no trace");
        return;
    }
    const vxClipModel* clip = m->PhysicsObject()->GetClipModel();
    const int frames = PREDICT_TIME / PREDICT_FRAME;
    const vxVec3 step = PREDICT_VELOCITY * (PREDICT_FRAME * 0.001f);
    vxTraceResult tr;
    for (auto _ : state) {
        for (int i = 0; i < traces; i++) {
            const vxVec3 from = PREDICT_START + step * static_cast<float>(i % frames);
            bench.world.game.clip.Translation(tr, from, from + step, clip, clip->GetAxis(), 273, m);
            benchmark::DoNotOptimize(tr.fraction);
        }
    }
    state.counters["traces"] = traces;
}
BENCHMARK(BM_PredictPath_traces)->Unit(benchmark::kMicrosecond);

void BM_GetMovePos_ours(benchmark::State& state) {
    vxMonsterBench bench;
    vxBenchMonster* m = bench.Spawn("walker", EAST);
    if (!m->MoveToPosition(WEST)) {
        fprintf(stderr, "no route through the doorway\n");
        abort();
    }
    vxVec3 seek;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m->GetMovePos(seek));
        benchmark::DoNotOptimize(seek);
    }
}
BENCHMARK(BM_GetMovePos_ours);

void BM_GetMovePos_aas(benchmark::State& state) {
    vxMonsterBench bench;
    vxBenchMonster* m = bench.Spawn("walker", EAST);
    const vxVec3 origin = m->PhysicsObject()->GetOrigin();
    const vxVec3 size = bench.aas.GetSettings()->boundingBoxes[0][1] * 2.0f;
    const vxBounds searchBounds(-size, vxVec3(size.x, size.y, 32.0f));
    const int goalArea = bench.aas.PointReachableAreaNum(WEST, searchBounds, AREA_REACHABLE_WALK);
    for (auto _ : state) {
        const int area = bench.aas.PointReachableAreaNum(origin, searchBounds, AREA_REACHABLE_WALK);
        // The points pushed into their areas, as the monster hands them on.
        vxVec3 from = origin;
        vxVec3 to = WEST;
        bench.aas.PushPointIntoAreaNum(area, from);
        bench.aas.PushPointIntoAreaNum(goalArea, to);
        int travelTime;
        vxAASReachability* reach;
        benchmark::DoNotOptimize(bench.aas.RouteToGoalArea(area, from, goalArea, m->TravelFlags(), travelTime, &reach));
        vxAASPath path;
        benchmark::DoNotOptimize(bench.aas.WalkPathToGoal(path, area, from, goalArea, to, m->TravelFlags()));
        benchmark::DoNotOptimize(path.moveGoal);
    }
}
BENCHMARK(BM_GetMovePos_aas);

void BM_UpdateEnemy_ours(benchmark::State& state) {
    vxMonsterBench bench;
    vxBenchMonster* target = bench.Spawn("target", WEST);
    std::vector<vxBenchMonster*> monsters;
    for (int i = 0; i < NUM_ENEMY_MONSTERS; i++) {
        vxBenchMonster* m = bench.Spawn(("m" + std::to_string(i)).c_str(),
                                        vxVec3(-96.0f + (i % 8) * 24.0f, -220.0f + (i / 8) * 40.0f, 1.0f));
        m->TakeEnemy(target);
        monsters.push_back(m);
    }
    for (auto _ : state) {
        for (vxBenchMonster* m : monsters) {
            m->UpdateEnemy();
        }
    }
}
BENCHMARK(BM_UpdateEnemy_ours);

void BM_UpdateEnemy_loop(benchmark::State& state) {
    vxMonsterBench bench;
    vxBenchMonster* target = bench.Spawn("target", WEST);
    std::vector<vxBenchMonster*> monsters;
    for (int i = 0; i < NUM_ENEMY_MONSTERS; i++) {
        monsters.push_back(bench.Spawn(("m" + std::to_string(i)).c_str(),
                                       vxVec3(-96.0f + (i % 8) * 24.0f, -220.0f + (i / 8) * 40.0f, 1.0f)));
    }
    for (auto _ : state) {
        for (vxBenchMonster* m : monsters) {
            benchmark::DoNotOptimize(m->CanSeeEntity(target, false));
        }
    }
}
BENCHMARK(BM_UpdateEnemy_loop);

}  // namespace
