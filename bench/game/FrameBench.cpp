// The game frame over 4,000 entities, 500 of them thinkers whose think does nothing, beside its
// floor: 500 virtual calls over a vector. The frame makes no heap call; the counter shows it.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/game/HeapCalls.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"

namespace {

// Times one game frame over a table in which idle entities far outnumber the active ones, then the
// bare virtual calls of the active ones. Both sides end in the same empty think body, so the
// difference between them is what the frame itself costs. The thinkers hang on the game's active
// list and are reached through a function pointer installed during set-up.
const int NUM_IDLE = 3500;
const int NUM_THINKERS = 500;

class vxFrameGame : public vxGameLocal {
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
};

class vxThinker {
public:
    virtual ~vxThinker() {}
    virtual void Think() = 0;
};

class vxIdleThinker : public vxThinker {
public:
    // The memory barrier keeps the compiler from treating the empty body as nothing and dropping
    // the calls.
    void Think() override { benchmark::ClobberMemory(); }
};

// An entity of the active list with its own node and its think.
class vxThinkingEntity : public vxEntity {
public:
    // The list hands back a node's owner, so the owner must be set before the entity is linked.
    vxThinkingEntity() { activeNode.SetOwner(this); }
    vxLinkList<vxEntity> activeNode;
    vxIdleThinker thinker;
};

// The cast is unchecked. It holds because only vxThinkingEntity objects are put on the active
// list; the idle entities are registered but not linked.
void ThinkingEntityThink(vxEntity* ent) { static_cast<vxThinkingEntity*>(ent)->thinker.Think(); }

void BM_AdvanceFrame_ours(benchmark::State& state) {
    std::unique_ptr<vxFrameGame> game(new vxFrameGame);
    vxGameLocal* saved = gameLocal;
    gameLocal = game.get();
    static bool started = false;
    if (!started) {
        vxEvent::Init();
        vxClass::InitClasses();
        started = true;
    }
    game->firstFreeEntityIndex = MAX_CLIENTS;
    game->numEntities = MAX_CLIENTS;
    game->gameState = GAME_STATE_RUNNING;
    game->entityCalls.think = ThinkingEntityThink;
    for (int i = 0; i < NUM_IDLE; i++) {
        game->RegisterEntity(new vxEntity);
    }
    for (int i = 0; i < NUM_THINKERS; i++) {
        vxThinkingEntity* ent = new vxThinkingEntity;
        game->RegisterEntity(ent);
        ent->activeNode.AddToEnd(game->activeEntities);
    }
    // Zeroed commands for every client slot, so each frame gets the same empty input.
    vxUsercmd cmds[MAX_CLIENTS] = {};
    // Taken after the entities are created, so their allocations stay out of the count per frame.
    const long heapBefore = heapCalls.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(game->AdvanceFrame(cmds));
    }
    state.counters["heap calls/frame"] = benchmark::Counter(static_cast<double>(heapCalls.load() - heapBefore) /
                                                            static_cast<double>(state.iterations()));
    // Entities are deleted while the game and its list still exist and gameLocal still points at
    // them. The game itself goes when the function returns, after the old pointer is back.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        delete game->entities[i];
    }
    game->activeEntities.Clear();
    gameLocal = saved;
}
BENCHMARK(BM_AdvanceFrame_ours)->Unit(benchmark::kMicrosecond);

void BM_AdvanceFrame_loop(benchmark::State& state) {
    std::vector<std::unique_ptr<vxThinker>> thinkers;
    for (int i = 0; i < NUM_THINKERS; i++) {
        thinkers.emplace_back(new vxIdleThinker);
    }
    for (auto _ : state) {
        for (const std::unique_ptr<vxThinker>& t : thinkers) {
            t->Think();
        }
    }
}
BENCHMARK(BM_AdvanceFrame_loop)->Unit(benchmark::kMicrosecond);

}  // namespace
