// bench_ai, the bots' rows: one tic of 16 armed bots (half idle, half chasing an enemy) beside
// 16 monsters of the same figure; the difference is the bots' weapons and their bound entities;
// the line-of-fire test from the current weapon, first and cached, beside the trace alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/game/ai/MonsterBench.h"
#include "game/ai/AIBot.h"
#include "tests/support/ModelDefDoubles.h"

namespace {

// The bots' figure, with a joint for each weapon, as models found by name; the monsters of the
// peer row wear it too.
class vxBotBenchModels {
public:
    explicit vxBotBenchModels(vxMonsterBench& bench) : savedModels(renderModelManager), savedDecls(declManager) {
        renderModelManager = &models;
        declManager = &decls;
        models.models["models/bot.md5mesh"] =
            new vxFigureModel("models/bot.md5mesh", {{"origin", -1}, {"hand_r", 0}, {"hand_l", 0}, {"back", 0}},
                              {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(0, -10, 40, 0, 0, 0),
                               PoseJoint(0, 10, 40, 0, 0, 0), PoseJoint(-8, 0, 50, 0, 0, 0)});
        decls.Define("bench_bot", "{ mesh models/bot.md5mesh }");
        std::string script = MonsterScript();
        const std::string from = "bench_monster";
        for (size_t at = script.find(from); at != std::string::npos; at = script.find(from, at + 1)) {
            script.replace(at, from.size(), "bench_bot");
        }
        script.replace(script.find("    void init();"), 0,
                       "    boolean AI_WEAPON_CHANGED;\n    boolean AI_WEAPON_NEED_RELOAD;\n"
                       "    boolean AI_LEAVE_NODE_TO_FIGHT;\n    float AI_SAY_HINT;\n");
        if (!bench.program.CompileText("bot_bench.script", script.c_str(), false)) {
            fprintf(stderr, "bot bench script failed to compile\n");
            abort();
        }
        vxBenchGame& game = bench.world.game;
        const char* const joints[] = {"hand_r", "hand_l", "back"};
        const char* const names[] = {"weapon_bench_rifle", "weapon_bench_pistol", "weapon_bench_knife"};
        for (int i = 0; i < 3; i++) {
            game.defs[names[i]] = vxMonsterBench::Dict({{"classname", names[i]},
                                                        {"spawnclass", "vxAnimatedEntity"},
                                                        {"bindJoint", joints[i]},
                                                        {"clipSize", "8"}});
            if (i < 2) {
                game.defs[names[i]].Set("def_projectile", "projectile_bench");
            }
        }
        // Named through its record, so the bot's class is linked into the program.
        game.defs["bot_bench"] = vxMonsterBench::Dict({{"spawnclass", vxAI_Bot::Type.classname},
                                                       {"model", "bench_bot"},
                                                       {"def_weapon_rifle", names[0]},
                                                       {"def_weapon_pistol", names[1]},
                                                       {"def_weapon_knife", names[2]},
                                                       {"rifle", "1"},
                                                       {"pistol", "1"},
                                                       {"knife", "1"}});
        game.defs["monster_bench_figure"] = vxMonsterBench::Dict({{"spawnclass", "vxAI"}, {"model", "bench_bot"}});
    }
    ~vxBotBenchModels() {
        renderModelManager = savedModels;
        declManager = savedDecls;
    }

    vxModelManagerDouble models;
    vxModelDeclsDouble decls;

private:
    vxRenderModelManager* savedModels;
    vxDeclManager* savedDecls;
};

const int NUM_BOTS = 16;

// Half idle, half chasing the one enemy, as the monsters' pack.
std::vector<vxAI*> BotPack(vxMonsterBench& bench, const char* classname, const char* scriptObject) {
    vxAI* foe = bench.Monster("foe", "2000 0 0", "2");
    std::vector<vxAI*> pack;
    for (int i = 0; i < NUM_BOTS; i++) {
        char origin[64];
        snprintf(origin, sizeof(origin), "%d %d 0", (i % 4) * 96, (i / 4) * 96);
        vxAI* m = bench.Monster("b" + std::to_string(i), origin, "1", classname, scriptObject);
        if (i & 1) {
            m->SetEnemy(foe);
            m->MoveToEnemy();
        }
        pack.push_back(m);
    }
    return pack;
}

void BotThink(benchmark::State& state, const char* classname, const char* scriptObject) {
    vxMonsterBench bench(100000);
    vxBotBenchModels botModels(bench);
    const std::vector<vxAI*> pack = BotPack(bench, classname, scriptObject);
    for (auto _ : state) {
        bench.Tic();
        for (vxAI* m : pack) {
            m->Think();
        }
    }
    // The entities go while the figure's models are still installed.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        delete bench.world.game.entities[i];
        bench.world.game.entities[i] = nullptr;
    }
}

void BM_BotThink_ours(benchmark::State& state) { BotThink(state, "bot_bench", "bench_bot"); }
BENCHMARK(BM_BotThink_ours)->Unit(benchmark::kMicrosecond);

void BM_BotThink_monster(benchmark::State& state) { BotThink(state, "monster_bench_figure", "bench_monster"); }
BENCHMARK(BM_BotThink_monster)->Unit(benchmark::kMicrosecond);

// A bot with its rifle up and a visible enemy ahead, for the line-of-fire test.
struct vxBotAimBench {
    vxBotAimBench() : bench(100000), botModels(bench) {
        bot = static_cast<vxAI_Bot*>(bench.Monster("gunner", "0 0 0", "1", "bot_bench", "bench_bot"));
        enemy = bench.Monster("prey", "400 0 0", "2");
        bot->SelectWeapon(0);
        bot->SetEnemy(enemy);
        *bot->ScriptBool(AI_VAR_ENEMY_VISIBLE) = 1;
        bot->CreateWeaponProjectileClipModel(0);
    }
    ~vxBotAimBench() {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete bench.world.game.entities[i];
            bench.world.game.entities[i] = nullptr;
        }
    }
    vxMonsterBench bench;
    vxBotBenchModels botModels;
    vxAI_Bot* bot;
    vxAI* enemy;
};

// The first test of each frame: muzzle, eye and one trace.
void BM_CanHitEnemyFromWeapon_ours(benchmark::State& state) {
    vxBotAimBench aim;
    for (auto _ : state) {
        aim.bench.world.game.time += 16;
        aim.bot->Event_CanHitEnemyFromCurrentWeapon();
    }
    state.counters["hit"] = *aim.bench.program.returnDef->value.floatPtr;
}
BENCHMARK(BM_CanHitEnemyFromWeapon_ours);

// A second test within the frame answers from the cache.
void BM_CanHitEnemyFromWeapon_cached(benchmark::State& state) {
    vxBotAimBench aim;
    aim.bot->Event_CanHitEnemyFromCurrentWeapon();
    for (auto _ : state) {
        aim.bot->Event_CanHitEnemyFromCurrentWeapon();
    }
}
BENCHMARK(BM_CanHitEnemyFromWeapon_cached);

// The same move of the weapon's projectile box through the clip world alone.
void BM_CanHitEnemyFromWeapon_trace(benchmark::State& state) {
    vxBotAimBench aim;
    vxVec3 muzzle;
    vxMat3 axis;
    aim.bot->GetMuzzle("", muzzle, axis);
    const vxVec3 eye = aim.enemy->EyePoint();
    const vxClipModel* clip = aim.bot->Weapon(0).projectileClipModel;
    vxTraceResult tr;
    for (auto _ : state) {
        aim.bench.world.game.clip.Translation(tr, muzzle, eye, clip, mat3Identity, 257, aim.bot);
        benchmark::DoNotOptimize(tr.fraction);
    }
}
BENCHMARK(BM_CanHitEnemyFromWeapon_trace);

}  // namespace
