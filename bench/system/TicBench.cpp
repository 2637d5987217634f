// The asynchronous tic's rate over wall-clock seconds: the engine's timer callback, which
// re-aims at the next 16 ms boundary of tic time, beside a plain SDL timer with a fixed
// 16 ms period. Both should read 62.5 tics per second; the fixed timer drifts with every late
// call, the engine's catches up.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <atomic>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/System.h"
#include "framework/Threads.h"

static std::atomic<int> fixedTics{0};

static Uint32 FixedTimer(Uint32 interval, void*) {
    fixedTics++;
    return interval;
}

// Runs one timer for the iteration's second and reports its tics per second.
static void MeasureTics(benchmark::State& state, SDL_TimerCallback callback, std::atomic<int>& counter) {
    const int startTics = counter;
    const Uint32 start = SDL_GetTicks();
    const SDL_TimerID timer = SDL_AddTimer(USERCMD_MSEC, callback, nullptr);
    for (auto _ : state) {
        SDL_Delay(1000);
    }
    SDL_RemoveTimer(timer);
    const double seconds = (SDL_GetTicks() - start) * 0.001;
    state.counters["tics_per_second"] = (counter - startTics) / seconds;
}

static Uint32 EngineTimer(Uint32, void*) { return vxCommonLocal::AsyncTimerCallback(); }

static void BM_TicRate_ours(benchmark::State& state) { MeasureTics(state, EngineTimer, com_ticNumber); }
BENCHMARK(BM_TicRate_ours)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_TicRate_sdlFixed16(benchmark::State& state) { MeasureTics(state, FixedTimer, fixedTics); }
BENCHMARK(BM_TicRate_sdlFixed16)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    SDL_Init(SDL_INIT_TIMER);
    Sys_InitThreads();
    cmdSystem->Init();
    cvarSystem->Init();
    vxCVar::RegisterStaticVars();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
