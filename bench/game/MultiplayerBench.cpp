// The match rules' server frame with 32 players in a running match (respawns, the leader and
// the ranks each frame), and the ranking beside std::stable_sort of the same players by the same
// order.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/game/HeapCalls.h"
#include "game/GameServices.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/mp/MultiplayerGame.h"
#include "game/player/Player.h"

namespace {

class vxBenchMpGame : public vxGameLocal {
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
    void ServerSendReliableMessage(int, const vxBitMsg&) override {}
    void RestartCurrentMap() override {}
};

// A deathmatch server with 32 players in GAMEON, each with its own frags (ties included).
class vxMpFixture {
public:
    vxMpFixture() : saved(gameLocal) {
        gameLocal = &game;
        static bool started = false;
        if (!started) {
            vxEvent::Init();
            vxClass::InitClasses();
            started = true;
        }
        game.isMultiplayer = true;
        game.isServer = true;
        game.localClientNum = -1;
        game.gameType = GAME_DM;
        game.time = 1000;
        game.serverInfo.Set("si_fragLimit", "100");
        game.serverInfo.Set("si_timeLimit", "0");
        std::mt19937 random(7);
        for (int i = 0; i < MP_MAX_CLIENTS; i++) {
            vxPlayer* player = new vxPlayer;
            game.spawnArgs.Clear();
            game.spawnArgs.Set("spawn_entnum", std::to_string(i).c_str());
            game.RegisterEntity(player);
            player->forceRespawn = true;
            game.mpGame.clients[i].inGame = true;
            game.mpGame.clients[i].frags = static_cast<int>(random() % 20);
        }
        game.numClients = MP_MAX_CLIENTS;
        game.mpGame.NewState(GAMEON);
        for (int i = 0; i < MP_MAX_CLIENTS; i++) {
            game.mpGame.clients[i].frags = static_cast<int>(random() % 20);
        }
    }
    ~vxMpFixture() {
        for (int i = 0; i < MP_MAX_CLIENTS; i++) {
            delete game.entities[i];
        }
        gameLocal = saved;
    }
    vxBenchMpGame game;
    vxGameLocal* saved;
};

void BM_MultiplayerRun_ours(benchmark::State& state) {
    vxMpFixture fixture;
    vxBenchMpGame& game = fixture.game;
    const long heapBefore = heapCalls.load();
    for (auto _ : state) {
        game.time += 16;
        game.mpGame.Run();
        game.mpGame.UpdatePlayerRanks();
        benchmark::DoNotOptimize(game.mpGame.rankedPlayers[0]);
    }
    if (game.mpGame.state != GAMEON) {
        state.SkipWithError("the match left GAMEON");
    }
    state.counters["heap_calls"] =
        benchmark::Counter(static_cast<double>(heapCalls.load() - heapBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MultiplayerRun_ours);

void BM_UpdatePlayerRanks_ours(benchmark::State& state) {
    vxMpFixture fixture;
    for (auto _ : state) {
        fixture.game.mpGame.UpdatePlayerRanks();
        benchmark::DoNotOptimize(fixture.game.mpGame.rankedPlayers[0]);
    }
}
BENCHMARK(BM_UpdatePlayerRanks_ours);

// The same players gathered from the slots and sorted stably by frags, the highest first.
void BM_UpdatePlayerRanks_stablesort(benchmark::State& state) {
    vxMpFixture fixture;
    vxBenchMpGame& game = fixture.game;
    const vxMultiplayerClientState* clients = game.mpGame.clients;
    std::vector<vxPlayer*> ranked;
    ranked.reserve(MP_MAX_CLIENTS);
    for (auto _ : state) {
        ranked.clear();
        for (int i = 0; i < game.numClients; i++) {
            vxEntity* ent = game.entities[i];
            if (!ent || !ent->IsOfClass(vxPlayer::Type)) {
                continue;
            }
            vxPlayer* player = static_cast<vxPlayer*>(ent);
            if (!player->wantSpectate && clients[i].inGame) {
                ranked.push_back(player);
            }
        }
        std::stable_sort(ranked.begin(), ranked.end(), [clients](const vxPlayer* a, const vxPlayer* b) {
            return clients[a->entityNumber].frags > clients[b->entityNumber].frags;
        });
        benchmark::DoNotOptimize(ranked.data());
    }
}
BENCHMARK(BM_UpdatePlayerRanks_stablesort);

}  // namespace
