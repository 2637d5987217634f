// The match rules' server frame with 32 players in a running match (respawns, the leader and
// the ranks each frame), the ranking beside std::stable_sort of the same players by the same
// order, and the Team DM scoreboard of 32 players into a GUI's state beside the same keys
// written straight into a dictionary.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/game/HeapCalls.h"
#include "framework/Common.h"
#include "game/GameServices.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/mp/MultiplayerGame.h"
#include "game/player/Player.h"
#include "tests/support/StateGui.h"
#include "ui/UserInterface.h"

namespace {

// Measures the multiplayer rules on a full server without network or map changes, whose hooks are
// empty here; an engine error prints its message and aborts. vxMpFixture makes itself the current
// game, fills every client slot and starts the match, and its destructor puts the former game
// back. The ranking runs read those slots directly. The scoreboard runs first pass through
// TeamScoreboardFixture, which turns the match into a team game and rebuilds the ranks that the
// rows are taken from. Two runs also report heap calls per iteration.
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
        // Shared by all fixtures in the process: the event system and class records are set up by
        // the first one and reused by the rest.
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
        // Frags below are drawn from 0 to 19, far from this limit, so the match is not won on
        // frags while it is being measured.
        game.serverInfo.Set("si_fragLimit", "100");
        game.serverInfo.Set("si_timeLimit", "0");
        // The seed is fixed and the standard defines this generator's output, so every run ranks
        // the same scores. With 32 players and only 20 possible values, ties are certain.
        std::mt19937 random(7);
        for (int i = 0; i < MP_MAX_CLIENTS; i++) {
            vxPlayer* player = new vxPlayer;
            // The one spawnArgs dictionary is reused, so it is cleared for each player. Asking for
            // entity number i puts player i in client slot i, which the code below relies on when
            // it indexes clients by entityNumber.
            game.spawnArgs.Clear();
            game.spawnArgs.Set("spawn_entnum", std::to_string(i).c_str());
            game.RegisterEntity(player);
            player->forceRespawn = true;
            game.mpGame.clients[i].inGame = true;
            game.mpGame.clients[i].frags = static_cast<int>(random() % 20);
        }
        game.numClients = MP_MAX_CLIENTS;
        game.mpGame.NewState(GAMEON);
        // Drawn again after the state change, so the scores being ranked do not depend on what
        // NewState does to them.
        for (int i = 0; i < MP_MAX_CLIENTS; i++) {
            game.mpGame.clients[i].frags = static_cast<int>(random() % 20);
        }
    }
    // The players are deleted while gameLocal still points to this game; only then is the former
    // game restored.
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
    // Read after the fixture is built, so its allocations stay out of the count.
    const long heapBefore = heapCalls.load();
    for (auto _ : state) {
        game.time += 16;
        game.mpGame.Run();
        game.mpGame.UpdatePlayerRanks();
        benchmark::DoNotOptimize(game.mpGame.rankedPlayers[0]);
    }
    // Leaving GAMEON would mean that part of the run measured some other state's frame, so the
    // result is rejected.
    if (game.mpGame.state != GAMEON) {
        state.SkipWithError("the match left GAMEON");
    }
    // kAvgIterations divides the total by the iterations: 500 calls over 1000 frames show as 0.5.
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
    // The vector keeps this capacity through clear(), so refilling it allocates nothing during the
    // timed loop.
    ranked.reserve(MP_MAX_CLIENTS);
    for (auto _ : state) {
        ranked.clear();
        for (int i = 0; i < game.numClients; i++) {
            vxEntity* ent = game.entities[i];
            // Empty slots and entities that are not players are passed over before the cast, which
            // would be wrong for them.
            if (!ent || !ent->IsOfClass(vxPlayer::Type)) {
                continue;
            }
            vxPlayer* player = static_cast<vxPlayer*>(ent);
            if (!player->wantSpectate && clients[i].inGame) {
                ranked.push_back(player);
            }
        }
        // The strict comparison treats equal frags as equivalent, so the stable sort leaves ties
        // in slot order: frags of 5, 9, 5 in slots 0, 1, 2 rank as 1, 0, 2.
        std::stable_sort(ranked.begin(), ranked.end(), [clients](const vxPlayer* a, const vxPlayer* b) {
            return clients[a->entityNumber].frags > clients[b->entityNumber].frags;
        });
        benchmark::DoNotOptimize(ranked.data());
    }
}
BENCHMARK(BM_UpdatePlayerRanks_stablesort);

// A GUI that keeps its state in a dictionary, as the GUI system does.
class vxBenchGui : public vxStateGui {};

// Without the engine's language files the texts are their keys, as for the peer.
class vxNoLanguage {
public:
    // Saves the global and clears it for the object's lifetime. It is declared before the fixture
    // in the scoreboard run, so common comes back only after the fixture has been destroyed.
    vxNoLanguage() : saved(common) { common = nullptr; }
    ~vxNoLanguage() { common = saved; }
    vxCommon* saved;
};

// Puts even slots on team 0 and odd ones on team 1. Team frags run from 0 to 93, so the clamp at
// 100 in the rows never cuts them. Ranks are updated last, once the game type, teams and scores
// they may depend on are in place.
void TeamScoreboardFixture(vxMpFixture& fixture) {
    vxBenchMpGame& game = fixture.game;
    game.gameType = GAME_TDM;
    game.serverInfo.Set("si_gameType", "Team DM");
    for (int i = 0; i < MP_MAX_CLIENTS; i++) {
        static_cast<vxPlayer*>(game.entities[i])->team = i & 1;
        game.clientUserInfo[i].Set("ui_name", ("player" + std::to_string(i)).c_str());
        game.mpGame.clients[i].teamFrags = i * 3;
    }
    game.mpGame.UpdatePlayerRanks();
}

void BM_UpdateScoreboard_ours(benchmark::State& state) {
    vxNoLanguage noLanguage;
    vxMpFixture fixture;
    TeamScoreboardFixture(fixture);
    vxBenchGui gui;
    vxMultiplayerGame& mp = fixture.game.mpGame;
    const vxPlayer* self = static_cast<vxPlayer*>(fixture.game.entities[0]);
    // A first update outside the timing creates the keys, so the loop measures a board that is
    // refreshed, not one being filled for the first time.
    mp.UpdateScoreboard(&gui, self);
    const long heapBefore = heapCalls.load();
    for (auto _ : state) {
        mp.UpdateScoreboard(&gui, self);
        benchmark::DoNotOptimize(gui.state.GetNumKeyVals());
    }
    state.counters["heap_calls"] =
        benchmark::Counter(static_cast<double>(heapCalls.load() - heapBefore), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UpdateScoreboard_ours);

// The same rows' keys and values formed and set straight into a dictionary.
void BM_UpdateScoreboard_dict(benchmark::State& state) {
    vxMpFixture fixture;
    TeamScoreboardFixture(fixture);
    vxBenchMpGame& game = fixture.game;
    const vxMultiplayerGame& mp = game.mpGame;
    vxDict dict;
    // Shared by the untimed first fill and the timed loop, so both write exactly the same keys.
    auto fill = [&] {
        // The longest key, such as "player32_tdm_tscore", has 19 characters and fits with its
        // terminator.
        char key[32];
        char value[32];
        for (int n = 0; n < mp.rankCount; n++) {
            const vxPlayer* p = mp.rankedPlayers[n];
            const vxMultiplayerClientState& slot = mp.clients[p->entityNumber];
            // Ranks count from 0 but the key names from 1, so the leader is written as "player1".
            const int row = n + 1;
            snprintf(key, sizeof(key), "player%i", row);
            dict.Set(key, game.clientUserInfo[p->entityNumber].GetString("ui_name"));
            snprintf(key, sizeof(key), "player%i_tdm_score", row);
            // Held between -100 and 100 for display: 150 frags would be written as "100".
            snprintf(value, sizeof(value), "%i", std::min(std::max(slot.frags, -100), 100));
            dict.Set(key, value);
            snprintf(key, sizeof(key), "player%i_tdm_tscore", row);
            snprintf(value, sizeof(value), "/ %i", std::min(std::max(slot.teamFrags, -100), 100));
            dict.Set(key, value);
            snprintf(key, sizeof(key), "player%i_score", row);
            dict.Set(key, "");
            snprintf(key, sizeof(key), "player%i_wins", row);
            snprintf(value, sizeof(value), "%i", slot.wins);
            dict.Set(key, value);
            snprintf(key, sizeof(key), "player%i_ping", row);
            snprintf(value, sizeof(value), "%i", slot.ping);
            dict.Set(key, value);
            snprintf(key, sizeof(key), "rank%i", row);
            dict.Set(key, "1");
            for (int c = 1; c <= 3; c++) {
                snprintf(key, sizeof(key), "rank%i_color%i", row, c);
                // The key counts colours from 1 to 3 while the array starts at 0. The %f format
                // writes six decimals, so 0.5 becomes "0.500000".
                snprintf(value, sizeof(value), "%f", p->colorBar[c - 1]);
                dict.Set(key, value);
            }
        }
        // Fixed texts in place of the looked-up ones. The "#str_" keys stay untranslated, which
        // matches the other run only while that one has no language source.
        dict.Set("scoretext", "#str_04243");
        dict.Set("gameinfo", "#str_02376: Team DM");
        dict.Set("livesinfo", "#str_01982: 100");
        dict.Set("timeinfo", "#str_07209");
    };
    fill();
    for (auto _ : state) {
        fill();
        benchmark::DoNotOptimize(dict.GetNumKeyVals());
    }
}
BENCHMARK(BM_UpdateScoreboard_dict);

}  // namespace
