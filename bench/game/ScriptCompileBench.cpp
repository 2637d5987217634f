// Compiling a generated 50,000-line script beside Lua's compiler on a text of the same shape
// (luaL_loadbuffer parses and compiles without running, as "luac -p" does). Reported in lines
// per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "core/lib/Lib.h"
#include "game/GameServices.h"
#include "game/script/ScriptProgram.h"
#include "tests/support/FileSystemDouble.h"

namespace {

const int LINES_PER_FUNCTION = 25;
const int FUNCTIONS = 2000;  // 50,000 lines, within the program's function and statement limits

class vxScriptBenchGame : public vxGameLocal {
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

// Serves the definitions file the compiler includes first.
class vxScriptBenchFiles : public vxFileSystemDouble {
public:
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (timestamp)
            *timestamp = 0;
        if (buffer)
            *buffer = nullptr;
        if (strcmp(relativePath, "script/vorn_defs.script") != 0)
            return -1;
        static const char defs[] = "scriptEvent void remove();\n";
        if (buffer) {
            char* block = new char[sizeof(defs)];
            memcpy(block, defs, sizeof(defs));
            *buffer = block;
        }
        return static_cast<int>(sizeof(defs) - 1);
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

std::string ScriptText() {
    std::string text;
    char line[256];
    for (int i = 0; i < FUNCTIONS; i++) {
        snprintf(line, sizeof(line), "void f%d(float a, float b) {\n", i);
        text += line;
        text += "    float c;\n    float d;\n    c = a * b;\n    d = c + a;\n    if (c > d) {\n        c = d;\n    }\n";
        text += "    while (c < 10) {\n        c = c + 1;\n    }\n";
        text += "    // counting up\n    d = d - c;\n    c = c * 2;\n    if (d < 0) {\n        d = 0;\n    }\n";
        text += "    a = c / 3;\n    b = d + c;\n    c = a - b;\n    d = a * b;\n    c = c + d;\n    return;\n}\n";
    }
    return text;
}

std::string LuaText() {
    std::string text;
    char line[256];
    for (int i = 0; i < FUNCTIONS; i++) {
        snprintf(line, sizeof(line), "function f%d(a, b)\n", i);
        text += line;
        text += "    local c\n    local d\n    c = a * b\n    d = c + a\n    if c > d then\n        c = d\n    end\n";
        text += "    while c < 10 do\n        c = c + 1\n    end\n";
        text += "    -- counting up\n    d = d - c\n    c = c * 2\n    if d < 0 then\n        d = 0\n    end\n";
        text += "    a = c / 3\n    b = d + c\n    c = a - b\n    d = a * b\n    c = c + d\n    return\nend\n";
    }
    return text;
}

void SetLines(benchmark::State& state, const std::string& text) {
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}

void BM_Compile_ours(benchmark::State& state) {
    static vxScriptBenchGame game;
    static vxScriptBenchFiles files;
    static vxScriptProgram* program = new vxScriptProgram;
    gameLocal = &game;
    game.program = program;
    fileSystem = &files;
    vxLib::fileSystem = &files;
    const std::string text = ScriptText();
    for (auto _ : state) {
        program->Startup(nullptr);
        if (!program->CompileText("bench.script", text.c_str(), true)) {
            state.SkipWithError("compile failed");
            break;
        }
    }
    SetLines(state, text);
}
BENCHMARK(BM_Compile_ours)->Unit(benchmark::kMillisecond);

void BM_Compile_lua(benchmark::State& state) {
    const std::string text = LuaText();
    lua_State* lua = luaL_newstate();
    for (auto _ : state) {
        if (luaL_loadbuffer(lua, text.c_str(), text.size(), "bench") != LUA_OK) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
        lua_pop(lua, 1);
    }
    lua_close(lua);
    SetLines(state, text);
}
BENCHMARK(BM_Compile_lua)->Unit(benchmark::kMillisecond);

}  // namespace
