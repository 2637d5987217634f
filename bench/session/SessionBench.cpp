// The session frame's cost over the loop it replaces: one frame that sees one new tic and
// runs it through a game that does nothing, beside an atomic read and one virtual call; and
// one game tic with its command log beside the same game called directly; and the session idle
// on a real 16 ms tick (its CPU time over real time is the share of a core it takes) beside a
// bare wait on the same tick. A two-minute command demo replayed through the session's tic,
// each record read, checked against the game's consistency value and logged, beside the same
// game frames fed from memory.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchEngineCore.h"
#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "session/SessionLocal.h"
#include "sound/SoundSystem.h"
#include "tests/session/SessionDoubles.h"
#include "tests/support/FileSystemDouble.h"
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
        StartBenchEngineCore();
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

// A game whose consistency value hashes the command it was given, so a replay is checked
// against what was recorded.
class vxHashingGame : public vxRecordingGame {
public:
    vxGameReturn AdvanceFrame(const vxUsercmd* cmds) override {
        vxGameReturn ret = {};
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&cmds[0]);
        uint32_t h = 2166136261u;
        for (size_t i = 12; i < sizeof(vxUsercmd); i++) {
            h = (h ^ p[i]) * 16777619u;
        }
        ret.consistencyValue = static_cast<int>(h);
        ret.health = 100;
        return ret;
    }
};

// Tics of a walk: moves and turns that change now and then.
class vxWalkUsercmdGen : public vxTicUsercmdGen {
public:
    vxUsercmd TicCmd(int ticNumber) override {
        vxUsercmd cmd = {};
        cmd.sequence = ticNumber;
        cmd.forwardMove = static_cast<int8_t>(ticNumber / 90 % 2 ? 127 : 0);
        cmd.rightMove = static_cast<int8_t>(ticNumber / 200 % 3 - 1);
        cmd.angles[1] = static_cast<int16_t>(ticNumber * 37);
        cmd.buttons = static_cast<uint8_t>(ticNumber % 45 == 0 ? 1 : 0);
        return cmd;
    }
};

// The written demo lands in `demo`; closing a reader deletes it.
class vxOneDemoFolder : public vxFileSystemDouble {
public:
    std::string demo;
    vxFile* OpenFileWrite(const char* path, const char*) override { return new vxFile_Memory(path); }
    void CloseFile(vxFile* f) override {
        vxFile_Memory* memory = static_cast<vxFile_Memory*>(f);
        if (!reading) {
            memory->MakeReadOnly();
            demo.assign(static_cast<size_t>(memory->Length()), '\0');
            memory->Read(&demo[0], memory->Length());
        }
        delete f;
    }
    bool reading = false;
};

const int DEMO_TICS = 2 * 60 * 60;
const size_t CMD_DEMO_RECORD_BYTES = 36;

vxHashingGame hashingGame;
vxWalkUsercmdGen walkCmds;
vxOneDemoFolder demoFolder;

// Records the demo once: the tics run through the session, then "writeCmdDemo" writes them.
const std::string& TwoMinuteDemo() {
    static const std::string demo = [] {
        Start();
        game = &hashingGame;
        usercmdGen = &walkCmds;
        vxFileSystem* installed = fileSystem;
        fileSystem = &demoFolder;
        for (int i = 0; i < DEMO_TICS; i++) {
            sessionLocal.RunGameTic();
        }
        sessionLocal.numClients = 1;
        // A demo is written only of a map that has started.
        sessionLocal.mapSpawnData.serverInfo.Set("si_map", "two_rooms");
        sessionLocal.WriteCmdDemo("demos/bench.cdemo");
        fileSystem = installed;
        game = &noopGame;
        usercmdGen = &ticCmds;
        return demoFolder.demo;
    }();
    return demo;
}

void BM_TimeCmdDemo_ours(benchmark::State& state) {
    const std::string& demo = TwoMinuteDemo();
    const int firstRecord = static_cast<int>(demo.size() - DEMO_TICS * CMD_DEMO_RECORD_BYTES);
    Start();
    game = &hashingGame;
    vxFileSystem* installed = fileSystem;
    fileSystem = &demoFolder;
    demoFolder.reading = true;
    for (auto _ : state) {
        sessionLocal.logIndex = sessionLocal.statIndex = 0;
        vxFile_Memory* f = new vxFile_Memory("demos/bench.cdemo", demo.data(), static_cast<int>(demo.size()));
        f->Seek(firstRecord, SEEK_FROM_START);
        sessionLocal.cmdDemoFile = f;
        while (sessionLocal.cmdDemoFile) {
            sessionLocal.RunGameTic();
        }
        if (sessionLocal.logIndex != DEMO_TICS + 1) {
            state.SkipWithError("the replay stopped early");
            break;
        }
    }
    demoFolder.reading = false;
    fileSystem = installed;
    game = &noopGame;
    state.counters["x_real_time"] = benchmark::Counter(DEMO_TICS / 60.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TimeCmdDemo_ours)->Unit(benchmark::kMillisecond);

// The same game frames, the commands read from memory: what the replay costs beyond them.
void BM_TimeCmdDemo_frames(benchmark::State& state) {
    const std::string& demo = TwoMinuteDemo();
    const size_t firstRecord = demo.size() - DEMO_TICS * CMD_DEMO_RECORD_BYTES;
    std::vector<vxUsercmd> recorded(DEMO_TICS);
    for (int i = 0; i < DEMO_TICS; i++) {
        memcpy(&recorded[i], demo.data() + firstRecord + i * CMD_DEMO_RECORD_BYTES, sizeof(vxUsercmd));
        recorded[i].ByteSwap();
    }
    vxGame* g = &hashingGame;
    vxUsercmd cmds[MAX_SESSION_CLIENTS] = {};
    for (auto _ : state) {
        for (int i = 0; i <= DEMO_TICS; i++) {
            cmds[0] = i < DEMO_TICS ? recorded[i] : vxUsercmd{};
            benchmark::DoNotOptimize(g->AdvanceFrame(cmds));
        }
    }
    state.counters["x_real_time"] = benchmark::Counter(DEMO_TICS / 60.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TimeCmdDemo_frames)->Unit(benchmark::kMillisecond);

}  // namespace
