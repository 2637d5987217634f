// A frame of a thousand actors whose script state waits a frame (the state thread and the three
// channel states) beside a thousand Lua 5.4 coroutines resumed once.
#include <benchmark/benchmark.h>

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

#include "bench/game/EntityBenchWorld.h"
#include "core/lib/Lib.h"
#include "framework/files/FileSystem.h"
#include "game/actors/Actor.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "tests/support/FileSystemDouble.h"

namespace {

const int NUM_ACTORS = 1000;

const char* const kActorScript =
    "object bench_actor { void init(); void idle(); };\n"
    "void bench_actor::init() { }\n"
    "void bench_actor::idle() { while (1) { sys.waitFrame(); } }\n";

// Serves a single path from memory. For other paths ReadFile returns -1, with the caller's buffer
// already set to null and the timestamp to 0, so no stale pointer is left to free.
class vxActorBenchFiles : public vxFileSystemDouble {
public:
    std::string defs;
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 0;
        }
        if (buffer) {
            *buffer = nullptr;
        }
        if (strcmp(relativePath, "script/vorn_defs.script") != 0) {
            return -1;
        }
        if (buffer) {
            // The extra byte holds the terminator that c_str() supplies, while the returned length
            // leaves it out: a text of 10 characters allocates 11 bytes and returns 10.
            char* block = new char[defs.size() + 1];
            memcpy(block, defs.c_str(), defs.size() + 1);
            *buffer = block;
        }
        return static_cast<int>(defs.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

void BM_ActorScriptUpdate_ours(benchmark::State& state) {
    vxEntityBenchWorld world(nullptr);
    vxActorBenchFiles files;
    std::ifstream in(VX_SOURCE_DIR "/base/script/vorn_defs.script", std::ios::binary);
    files.defs = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    vxFileSystem* savedFiles = fileSystem;
    vxLibFileSystem* savedLibFiles = vxLib::fileSystem;
    // Both globals must point at the double before Startup and CompileText run. They are put back
    // at the end because files is a local and dies with this function.
    fileSystem = &files;
    vxLib::fileSystem = &files;
    vxScriptProgram program;
    world.game.program = &program;
    program.Startup(nullptr);
    if (!program.CompileText("actor_bench.script", kActorScript, true)) {
        fprintf(stderr, "actor bench script failed to compile\n");
        abort();
    }

    std::vector<vxActor*> actors;
    for (int i = 0; i < NUM_ACTORS; i++) {
        vxDict args;
        args.Set("name", ("actor" + std::to_string(i)).c_str());
        args.Set("scriptobject", "bench_actor");
        vxActor* actor = static_cast<vxActor*>(world.game.CreateEntityInstance(vxActor::Type, &args));
        actor->UpdateScript();  // the constructor
        // Enters idle and runs it once before timing, so the measured loop resumes scripts already
        // waiting in their while loop and does not count the first entry.
        actor->SetStateByName("idle");
        actor->UpdateScript();
        actors.push_back(actor);
    }
    for (auto _ : state) {
        world.game.time += 16;
        for (vxActor* actor : actors) {
            actor->UpdateScript();
            actor->UpdateAnimStates();
        }
    }
    // Each actor deletes its own threads.
    for (vxActor* actor : actors) {
        delete actor;
    }
    // Locals are destroyed in reverse order, so program goes before world. Clearing the pointer
    // keeps the world's teardown from reaching a destroyed program.
    world.game.program = nullptr;
    fileSystem = savedFiles;
    vxLib::fileSystem = savedLibFiles;
}
BENCHMARK(BM_ActorScriptUpdate_ours)->Unit(benchmark::kMicrosecond);

void BM_ActorScriptUpdate_lua(benchmark::State& state) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_dostring(lua, "function idle() while true do coroutine.yield() end end") != LUA_OK) {
        fprintf(stderr, "%s\n", lua_tostring(lua, -1));
        abort();
    }
    std::vector<lua_State*> threads;
    for (int i = 0; i < NUM_ACTORS; i++) {
        lua_State* co = lua_newthread(lua);
        // luaL_ref also pops the thread, so the main stack does not grow by one slot per
        // coroutine.
        luaL_ref(lua, LUA_REGISTRYINDEX);  // keeps the coroutine alive
        // The function is pushed on the coroutine's own stack, where the first lua_resume looks
        // for it.
        lua_getglobal(co, "idle");
        threads.push_back(co);
    }
    for (auto _ : state) {
        for (lua_State* co : threads) {
            int results;
            // The first pass starts idle and later passes continue after the yield. The yield
            // hands back no values, so results is 0 and the pop removes nothing.
            lua_resume(co, lua, 0, &results);
            lua_pop(co, results);
        }
    }
    lua_close(lua);
}
BENCHMARK(BM_ActorScriptUpdate_lua)->Unit(benchmark::kMicrosecond);

}  // namespace
