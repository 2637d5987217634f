// The session frame's cost over the loop it replaces: one frame that sees one new tic and
// runs it through a game that does nothing, beside an atomic read and one virtual call; and
// one game tic with its command log beside the same game called directly; and the session idle
// on a real 16 ms tick (its CPU time over real time is the share of a core it takes) beside a
// bare wait on the same tick.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "session/SessionLocal.h"
#include "sound/SoundSystem.h"
#include "tests/session/SessionDoubles.h"
#include "tests/support/TestCommon.h"

namespace {

class vxNoopGame : public vxRecordingGame {
public:
    vxGameReturn AdvanceFrame(const vxUsercmd*) override { return vxGameReturn{}; }
};

vxNoopGame noopGame;
vxTicUsercmdGen ticCmds;
vxQuietConsole quietConsole;

void AdvanceTick() { com_ticNumber++; }

void Start() {
    static std::once_flag once;
    std::call_once(once, [] {
        common = &testCommon;
        vxLib::common = &testCommon;
        vxLib::Init();
        vxLib::cvarSystem = cvarSystem;
        vxCVar::RegisterStaticVars();
        cmdSystem->Init();
        cvarSystem->Init();
        cvarSystem->SetCVarBool("com_asyncInput", true);
        cvarSystem->SetCVarInteger("com_asyncSound", 1);
        cvarSystem->ClearModifiedFlags(CVF_ALL);
        game = &noopGame;
        usercmdGen = &ticCmds;
        console = &quietConsole;
        soundSystem = nullptr;
    });
    sessionLocal.Clear();
    sessionLocal.waitForTic = AdvanceTick;
    sessionLocal.mapSpawned = true;
    com_ticNumber = 0;
    sessionLocal.latchedTic = sessionLocal.lastGameTic = 0;
    sessionLocal.logIndex = sessionLocal.statIndex = 0;
}

void BM_SessionFrame_ours(benchmark::State& state) {
    Start();
    for (auto _ : state) {
        sessionLocal.Frame();
        // The log would fill after an hour of tics; keep it in its first pages.
        if (sessionLocal.logIndex == MAX_LOGGED_USERCMDS) {
            sessionLocal.logIndex = 0;
        }
    }
}
BENCHMARK(BM_SessionFrame_ours);

void BM_SessionFrame_loop(benchmark::State& state) {
    Start();
    vxGame* g = game;
    vxUsercmd cmds[MAX_SESSION_CLIENTS] = {};
    for (auto _ : state) {
        com_ticNumber++;
        cmds[0].sequence = com_ticNumber.load();
        benchmark::DoNotOptimize(g->AdvanceFrame(cmds));
    }
}
BENCHMARK(BM_SessionFrame_loop);

void BM_RunGameTic_ours(benchmark::State& state) {
    Start();
    for (auto _ : state) {
        sessionLocal.RunGameTic();
        if (sessionLocal.logIndex == MAX_LOGGED_USERCMDS) {
            sessionLocal.logIndex = 0;
        }
    }
}
BENCHMARK(BM_RunGameTic_ours);

void BM_RunGameTic_gameDirect(benchmark::State& state) {
    Start();
    vxGame* g = game;
    vxUsercmd cmds[MAX_SESSION_CLIENTS] = {};
    for (auto _ : state) {
        cmds[0] = usercmdGen->TicCmd(cmds[0].sequence + 1);
        benchmark::DoNotOptimize(g->AdvanceFrame(cmds));
    }
}
BENCHMARK(BM_RunGameTic_gameDirect);

// Trigger event 1 as the platform layer makes it: a flag under a mutex and a condition
// variable, set by a ticker thread every 16 ms that also counts the tic.
struct vxTickEvent {
    std::mutex mutex;
    std::condition_variable cond;
    bool signaled = false;
    std::atomic<bool> running{false};
    std::thread ticker;

    void Start() {
        running = true;
        ticker = std::thread([this] {
            while (running) {
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
                com_ticNumber++;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    signaled = true;
                }
                cond.notify_one();
            }
        });
    }
    void Stop() {
        running = false;
        ticker.join();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mutex);
        cond.wait(lock, [this] { return signaled; });
        signaled = false;
    }
};

vxTickEvent tickEvent;

void WaitForRealTick() { tickEvent.Wait(); }

void BM_SessionIdle_ours(benchmark::State& state) {
    Start();
    sessionLocal.waitForTic = WaitForRealTick;
    tickEvent.Start();
    for (auto _ : state) {
        sessionLocal.Frame();
        if (sessionLocal.logIndex == MAX_LOGGED_USERCMDS) {
            sessionLocal.logIndex = 0;
        }
    }
    tickEvent.Stop();
}
BENCHMARK(BM_SessionIdle_ours)->Iterations(300);

void BM_SessionIdle_wait(benchmark::State& state) {
    Start();
    tickEvent.Start();
    for (auto _ : state) {
        tickEvent.Wait();
    }
    tickEvent.Stop();
}
BENCHMARK(BM_SessionIdle_wait)->Iterations(300);

}  // namespace
