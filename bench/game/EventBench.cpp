// The event queue and the typed dispatcher beside their natural peers: a priority queue of
// std::function handlers, and a direct virtual call with the same arguments.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <functional>
#include <queue>
#include <vector>

#include "bench/game/DispatchPeer.h"
#include "bench/game/HeapCalls.h"
#include "game/GameServices.h"
#include "game/gamesys/Class.h"

namespace {

// Measures posting and servicing events at several queue depths, and calling a handler through the
// event system with zero to eight arguments. The event definitions, the handler table and the
// target class form one chain: a definition names the argument types, the table ties it to a
// method, and the method adds to a sum that is read at the end so the work is not optimised away.
// The engine-side benchmarks first call StartGame, and the queue's clock is the time field of the
// one shared game object.
class vxQuietGame : public vxGameLocal {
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

// The letters give the argument types in order and must match the handler's parameters: "dfd" goes
// with (int, float, int).
const vxEventDef EV_BenchTick("benchTick", "d");
const vxEventDef EV_BenchArgs0("benchArgs0");
const vxEventDef EV_BenchArgs1("benchArgs1", "d");
const vxEventDef EV_BenchArgs3("benchArgs3", "dfd");
const vxEventDef EV_BenchArgs8("benchArgs8", "dfdfdfdf");

class vxBenchTarget : public vxClass {
public:
    CLASS_PROTOTYPE(vxBenchTarget);
    long sum = 0;
    void Event_Tick(int value) { sum += value; }
    // The same work as the peer's virtual functions, as plain handlers.
    void Event_Args0() { sum++; }
    void Event_Args1(int a) { sum += a; }
    void Event_Args3(int a, float b, int c) { sum += a + static_cast<long>(b) + c; }
    // The floats are added together before the one truncation. With four times 1.5 and the
    // integers 0, 2, 4 and 6, a call adds 12 + 6 = 18.
    void Event_Args8(int a, float b, int c, float d, int e, float f, int g, float h) {
        sum += a + c + e + g + static_cast<long>(b + d + f + h);
    }
};

// An event reaches its method through this table, so a new definition needs a row here as well as
// a handler.
CLASS_DECLARATION(vxClass, vxBenchTarget)
EVENT(EV_BenchTick, vxBenchTarget::Event_Tick)
EVENT(EV_BenchArgs0, vxBenchTarget::Event_Args0)
EVENT(EV_BenchArgs1, vxBenchTarget::Event_Args1)
EVENT(EV_BenchArgs3, vxBenchTarget::Event_Args3)
EVENT(EV_BenchArgs8, vxBenchTarget::Event_Args8)
END_CLASS

vxQuietGame quietGame;

// Installs the game before the event and class systems start. Later calls do nothing, so each
// benchmark may call it freely.
void StartGame() {
    static bool started = false;
    if (!started) {
        gameLocal = &quietGame;
        vxEvent::Init();
        vxClass::InitClasses();
        started = true;
    }
}

// depth events wait; each iteration posts one at the end and services the one now due.
void BM_EventQueue_ours(benchmark::State& state) {
    StartGame();
    const int depth = static_cast<int>(state.range(0));
    vxBenchTarget target;
    // Drops events left from an earlier run before the clock goes back to 0.
    vxEvent::ClearEventList();
    quietGame.time = 0;
    // Due times are 1 ms apart, so each later step of the clock makes one event due.
    for (int i = 1; i <= depth; i++) {
        target.PostEventAfterMs1(&EV_BenchTick, i, i);
    }
    // Read after the queue is filled, so the count covers the steady state and not the set-up.
    long calls = heapCalls.load();
    for (auto _ : state) {
        quietGame.time++;
        vxEvent::ServiceEvents();
        // Replaces the event just run. At depth 16, time 1 runs the first event and posts one for
        // time 17, behind the one due at 16, so 16 are waiting again.
        target.PostEventAfterMs1(&EV_BenchTick, depth, 1);
    }
    state.counters["heap_calls_per_event"] =
        static_cast<double>(heapCalls.load() - calls) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    benchmark::DoNotOptimize(target.sum);
    // The waiting events are addressed to the local target, so they must go before it is
    // destroyed.
    vxEvent::ClearEventList();
}
BENCHMARK(BM_EventQueue_ours)->Arg(16)->Arg(256)->Arg(4096);

struct PeerEvent {
    int time;
    long sequence;
    std::function<void()> handler;
    // The comparison is reversed because std::priority_queue keeps its largest element on top.
    // Equal times fall back to the sequence number, so events due together run in the order they
    // were posted.
    bool operator<(const PeerEvent& o) const {
        return time != o.time ? time > o.time : sequence > o.sequence;  // earliest on top
    }
};

void BM_EventQueue_stdpq(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    vxBenchTarget target;
    std::priority_queue<PeerEvent> queue;
    long sequence = 0;
    int now = 0;
    for (int i = 1; i <= depth; i++) {
        int value = i;
        queue.push({now + i, sequence++, [&target, value] { target.Event_Tick(value); }});
    }
    long calls = heapCalls.load();
    for (auto _ : state) {
        now++;
        while (!queue.empty() && queue.top().time <= now) {
            // The handler is copied out because pop destroys the element that top refers to.
            std::function<void()> handler = queue.top().handler;
            queue.pop();
            handler();
        }
        queue.push({now + depth, sequence++, [&target] { target.Event_Tick(1); }});
    }
    state.counters["heap_calls_per_event"] =
        static_cast<double>(heapCalls.load() - calls) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    benchmark::DoNotOptimize(target.sum);
}
BENCHMARK(BM_EventQueue_stdpq)->Arg(16)->Arg(256)->Arg(4096);

const vxEventDef* DispatchEvent(int args) {
    switch (args) {
        case 0: return &EV_BenchArgs0;
        case 1: return &EV_BenchArgs1;
        case 3: return &EV_BenchArgs3;
        default: return &EV_BenchArgs8;
    }
}

// The dispatcher as the queue and the interpreter call it: prepared words, typed call.
void BM_Dispatch_ours(benchmark::State& state) {
    StartGame();
    vxBenchTarget target;
    vxClass* obj = &target;
    const vxEventDef* ev = DispatchEvent(static_cast<int>(state.range(0)));
    // Filled to the full length once, so one array serves whichever event is chosen. Even places
    // hold integers and odd places the bits of 1.5, following the alternating "dfdfdfdf".
    vxEventWord words[D_EVENT_MAXARGS];
    for (int i = 0; i < D_EVENT_MAXARGS; i++) {
        words[i] = i & 1 ? vxEventArg::FloatBits(1.5f) : i;
    }
    for (auto _ : state) {
        // Hides the object and the words from the optimiser, which could otherwise resolve the
        // call ahead of time.
        benchmark::DoNotOptimize(obj);
        benchmark::DoNotOptimize(words);
        obj->ProcessEventArgs(ev, words);
    }
    benchmark::DoNotOptimize(target.sum);
}
BENCHMARK(BM_Dispatch_ours)->Arg(0)->Arg(1)->Arg(3)->Arg(8);

void BM_Dispatch_virtual(benchmark::State& state) {
    vxBenchPeer* peer = NewBenchPeer();
    const int args = static_cast<int>(state.range(0));
    int a = 0;
    int c = 2;
    float b = 1.5f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(peer);
        benchmark::DoNotOptimize(a);
        // The choice is made inside the loop, so its branch is part of the time measured.
        switch (args) {
            case 0: peer->Args0(); break;
            case 1: peer->Args1(a); break;
            case 3: peer->Args3(a, b, c); break;
            default: peer->Args8(a, b, c, b, a, b, c, b); break;
        }
    }
    delete peer;
}
BENCHMARK(BM_Dispatch_virtual)->Arg(0)->Arg(1)->Arg(3)->Arg(8);

}  // namespace
