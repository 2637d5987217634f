// Running scripts beside Lua 5.4 running the same work: recursion, a float loop, string sums,
// calls of a native event with two floats, and a thousand threads resumed once a frame
// against a thousand coroutines.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "core/lib/Lib.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/ai/AIBot.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "tests/support/FileSystemDouble.h"

// The script benchmarks compile vorn_defs.script, which declares the bot's events; their table is
// in an object of the game library nothing else here names, so this reference links it.
extern const vxClassRecord* const vxBenchScriptBotType;
// The extern declaration above gives this const external linkage. A plain const would be local to
// this source and, as nothing reads it, could be dropped together with the reference it holds.
const vxClassRecord* const vxBenchScriptBotType = &vxAI_Bot::Type;

namespace {

// A game that prints nothing, so console output stays out of the timings, and that ends the
// process on an error.
class vxRunBenchGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    // The abort is what keeps the noreturn promise: callers are compiled on the assumption that
    // control does not come back.
    [[noreturn]] void RaiseError(const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        vfprintf(stderr, fmt, args);
        va_end(args);
        abort();
    }
};

// Serves a single file from memory: the script definitions under their relative path. A request
// for another path reports a missing file.
class vxRunBenchFiles : public vxFileSystemDouble {
public:
    std::string defs;
    // Either out pointer may be null. Without a buffer the call only tells the length; a missing
    // file gives -1 and leaves the buffer null.
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (timestamp)
            *timestamp = 0;
        if (buffer)
            *buffer = nullptr;
        if (strcmp(relativePath, "script/vorn_defs.script") != 0)
            return -1;
        if (buffer) {
            // The extra byte holds the terminator that c_str supplies, so the text can be read as
            // a C string; the returned length leaves it out.
            char* block = new char[defs.size() + 1];
            memcpy(block, defs.c_str(), defs.size() + 1);
            *buffer = block;
        }
        return static_cast<int>(defs.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

// The two loops of runFloatLoop make 1,000,000 passes together, as many as the single Lua loop.
// The wait between them ends one Execute call, and RunToEnd makes the next. Functions are looked
// up by name, so a renamed one must be renamed in its benchmark too.
const char* const kScript =
    "float fib(float n) { if (n < 2) { return n; } return fib(n - 1) + fib(n - 2); }\n"
    "float result;\n"
    "void runFib() { result = fib(27); }\n"
    // Four statements a pass; two runs of 500,000 passes, each inside the run budget.
    "void runFloatLoop() { float i; float x; float half;\n"
    "  while (i < 500000) { i++; x += i; } sys.waitFrame();\n"
    "  while (half < 500000) { half++; x += half; } result = x; }\n"
    "void runConcat() { float i; string s; for (i = 0; i < 1000; i++) { s = \"abc\" + i; s = s + \"def\"; } }\n"
    "void runEvents() { float i; for (i = 0; i < 100000; i++) { sys.setShaderParm(1, i); } }\n"
    "void idle() { while (1) { sys.waitFrame(); } }\n";

// The one script setup that the benchmarks here share. The program is declared last, so it is
// destroyed before the game and files it was started with.
struct vxScriptBench {
    vxRunBenchGame game;
    vxRunBenchFiles files;
    vxScriptProgram program;

    // The order matters: the definitions are loaded and the global pointers set before the events,
    // classes and program start, and the benchmark text is compiled last, against a started
    // program.
    vxScriptBench() {
        std::ifstream in(VX_SOURCE_DIR "/base/script/vorn_defs.script", std::ios::binary);
        files.defs = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        gameLocal = &game;
        game.program = &program;
        fileSystem = &files;
        vxLib::fileSystem = &files;
        vxEvent::Init();
        vxClass::InitClasses();
        program.Startup(nullptr);
        if (!program.CompileText("bench.script", kScript, true)) {
            fprintf(stderr, "bench script failed to compile\n");
            abort();
        }
    }
};

// Built on the first call, which the benchmarks make ahead of their timed loop, so startup and
// compiling are not measured. Later calls return the same object with its clock and threads.
vxScriptBench& Bench() {
    static vxScriptBench bench;
    return bench;
}

// One owner-driven thread that runs a function to its end, run after run.
void RunToEnd(benchmark::State& state, const char* name) {
    vxScriptBench& bench = Bench();
    vxThread* thread = new vxThread;
    // These two calls leave running and deleting the thread to this function, which reuses it for
    // each pass and deletes it at the end.
    thread->TakeManualControl();
    thread->ManualDelete();
    const vxScriptFunction* func = bench.program.FindFunction(name);
    for (auto _ : state) {
        thread->CallFunction(func, true);
        // Execute returns false when the script has only paused, so it is called until the
        // function ends. A function that never ends, such as idle, would hang here.
        while (!thread->Execute()) {
        }
    }
    delete thread;
}

// Running the chunk only defines its functions. The caller owns the returned state and has to
// close it.
lua_State* NewLua(const char* text) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_dostring(lua, text) != LUA_OK) {
        fprintf(stderr, "%s\n", lua_tostring(lua, -1));
        abort();
    }
    return lua;
}

// Takes over the Lua state and closes it at the end, so a caller must not use it afterwards.
void RunLua(benchmark::State& state, lua_State* lua, const char* name) {
    for (auto _ : state) {
        // The call pops the function pushed here and asks for no results, so the stack is as high
        // after a pass as before it.
        lua_getglobal(lua, name);
        if (lua_pcall(lua, 0, 0, 0) != LUA_OK) {
            // The message lives in the Lua state, so it is handed over before the state is closed.
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
    }
    lua_close(lua);
}

void BM_Fib_ours(benchmark::State& state) { RunToEnd(state, "runFib"); }
BENCHMARK(BM_Fib_ours)->Unit(benchmark::kMillisecond);

void BM_Fib_lua(benchmark::State& state) {
    // 27.0 is a Lua float and n - 1 keeps it one, so the recursion runs on floats as the script's
    // does; a plain 27 would run on integers.
    RunLua(state,
           NewLua("function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
                  "function runFib() result = fib(27.0) end"),
           "runFib");
}
BENCHMARK(BM_Fib_lua)->Unit(benchmark::kMillisecond);

void BM_FloatLoop_ours(benchmark::State& state) { RunToEnd(state, "runFloatLoop"); }
BENCHMARK(BM_FloatLoop_ours)->Unit(benchmark::kMillisecond);

void BM_FloatLoop_lua(benchmark::State& state) {
    RunLua(state,
           NewLua("function runFloatLoop() local i = 0.0 local x = 0.0 while i < 1000000 do i = i + 1 x = x + i end "
                  "result = x end"),
           "runFloatLoop");
}
BENCHMARK(BM_FloatLoop_lua)->Unit(benchmark::kMillisecond);

void BM_StringConcat_ours(benchmark::State& state) { RunToEnd(state, "runConcat"); }
BENCHMARK(BM_StringConcat_ours)->Unit(benchmark::kMicrosecond);

void BM_StringConcat_lua(benchmark::State& state) {
    RunLua(state, NewLua("function runConcat() local s for i = 0, 999 do s = \"abc\" .. i s = s .. \"def\" end end"),
           "runConcat");
}
BENCHMARK(BM_StringConcat_lua)->Unit(benchmark::kMicrosecond);

void BM_EventCall_ours(benchmark::State& state) { RunToEnd(state, "runEvents"); }
BENCHMARK(BM_EventCall_ours)->Unit(benchmark::kMillisecond);

float luaShaderParms[12];

// Arguments that are not numbers raise a Lua error, an index outside 0 to 11 is ignored, and the 0
// returned is the number of results.
int SetShaderParm(lua_State* lua) {
    const int index = static_cast<int>(luaL_checknumber(lua, 1));
    const float value = static_cast<float>(luaL_checknumber(lua, 2));
    if (index >= 0 && index < 12) {
        luaShaderParms[index] = value;
    }
    return 0;
}

void BM_EventCall_lua(benchmark::State& state) {
    lua_State* lua = NewLua("function runEvents() for i = 0, 99999 do setShaderParm(1, i) end end");
    // Registering after the chunk has run is early enough, since Lua looks the global up when
    // runEvents executes.
    lua_register(lua, "setShaderParm", SetShaderParm);
    RunLua(state, lua, "runEvents");
}
BENCHMARK(BM_EventCall_lua)->Unit(benchmark::kMillisecond);

// A frame of the game: the clock moves on and the event queue resumes every waiting thread.
void BM_ThreadResume_ours(benchmark::State& state) {
    vxScriptBench& bench = Bench();
    const vxScriptFunction* idle = bench.program.FindFunction("idle");
    for (int i = 0; i < 1000; i++) {
        (new vxThread(idle))->Start();
    }
    for (auto _ : state) {
        bench.game.time += 16;
        vxEvent::ServiceEvents();
    }
    // idle never returns, and the event queue outlives this benchmark, so the threads and their
    // pending events are cleared before another one runs.
    vxThread::Restart();
    vxEvent::ClearEventList();
}
BENCHMARK(BM_ThreadResume_ours)->Unit(benchmark::kMicrosecond);

void BM_ThreadResume_lua(benchmark::State& state) {
    lua_State* lua = NewLua("function idle() while true do coroutine.yield() end end");
    std::vector<lua_State*> threads;
    for (int i = 0; i < 1000; i++) {
        // The new coroutine is pushed on the main stack; luaL_ref pops it into the registry.
        lua_State* co = lua_newthread(lua);
        luaL_ref(lua, LUA_REGISTRYINDEX);  // keeps the coroutine alive
        lua_getglobal(co, "idle");
        threads.push_back(co);
    }
    for (auto _ : state) {
        for (lua_State* co : threads) {
            int results;
            // The first resume starts the function waiting on the coroutine's stack, and later
            // ones continue after the yield. Popping what was yielded, here nothing, keeps that
            // stack level.
            lua_resume(co, lua, 0, &results);
            lua_pop(co, results);
        }
    }
    lua_close(lua);
}
BENCHMARK(BM_ThreadResume_lua)->Unit(benchmark::kMicrosecond);

}  // namespace
