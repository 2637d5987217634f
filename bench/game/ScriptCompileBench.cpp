// Compiling a generated 50,000-line script beside Lua's compiler on a text of the same shape
// (luaL_loadbuffer parses and compiles without running, as "luac -p" does), and level scripts
// of 600 to 2,400 functions whose literals differ from function to function, as a level's entity
// names and times do: their constants grow with the text. Reported in lines per second.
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
#include "game/script/ScriptCompiler.h"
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

// Lua's compile of the same text, each iteration loading the chunk and dropping it.
void CompileLua(benchmark::State& state, const std::string& text, const char* chunkName) {
    lua_State* lua = luaL_newstate();
    for (auto _ : state) {
        if (luaL_loadbuffer(lua, text.c_str(), text.size(), chunkName) != LUA_OK) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
        lua_pop(lua, 1);
    }
    lua_close(lua);
    SetLines(state, text);
}

void BM_Compile_lua(benchmark::State& state) { CompileLua(state, LuaText(), "bench"); }
BENCHMARK(BM_Compile_lua)->Unit(benchmark::kMillisecond);

// A level script: every function has its own times and limits, and names one of a few dozen
// entities (each string constant takes 128 bytes of the program's globals). The piece is one
// function in either language, filled with the same numbers.
std::string LevelPieces(const char* piece, int functions) {
    std::string text;
    char made[512];
    for (int i = 0; i < functions; i++) {
        snprintf(made, sizeof(made), piece, i, i % 64, i, i * 2, i, i % 32);
        text += made;
    }
    return text;
}

std::string LevelText(int functions) {
    return LevelPieces(
        "void level_f%d(float a) {\n    string name;\n    float t;\n    name = \"trigger_%d\";\n"
        "    t = %d.25;\n    if (t > %d) {\n        t = t - %d.5;\n    }\n"
        "    name = \"speaker_%d\";\n    while (t > a) {\n        t = t - 0.5;\n    }\n"
        "    name = \"done\";\n    return;\n}\n",
        functions);
}

std::string LevelLuaText(int functions) {
    return LevelPieces(
        "function level_f%d(a)\n    local name\n    local t\n    name = \"trigger_%d\"\n"
        "    t = %d.25\n    if t > %d then\n        t = t - %d.5\n    end\n"
        "    name = \"speaker_%d\"\n    while t > a do\n        t = t - 0.5\n    end\n"
        "    name = \"done\"\n    return\nend\n",
        functions);
}

void BM_CompileLevel_ours(benchmark::State& state) {
    static vxScriptBenchGame game;
    static vxScriptBenchFiles files;
    static vxScriptProgram* program = new vxScriptProgram;
    gameLocal = &game;
    game.program = program;
    fileSystem = &files;
    vxLib::fileSystem = &files;
    const std::string text = LevelText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        program->Startup(nullptr);
        if (!program->CompileText("level.script", text.c_str(), true)) {
            state.SkipWithError("compile failed");
            break;
        }
    }
    SetLines(state, text);
}
BENCHMARK(BM_CompileLevel_ours)->Arg(600)->Arg(1200)->Arg(2400)->Unit(benchmark::kMillisecond);

// The same compile with every literal's constant found by walking the constant chain.
void BM_CompileLevel_chainwalk(benchmark::State& state) {
    vxScriptCompiler::indexImmediates = false;
    BM_CompileLevel_ours(state);
    vxScriptCompiler::indexImmediates = true;
}
BENCHMARK(BM_CompileLevel_chainwalk)->Arg(600)->Arg(1200)->Arg(2400)->Unit(benchmark::kMillisecond);

void BM_CompileLevel_lua(benchmark::State& state) {
    CompileLua(state, LevelLuaText(static_cast<int>(state.range(0))), "level");
}
BENCHMARK(BM_CompileLevel_lua)->Arg(600)->Arg(1200)->Arg(2400)->Unit(benchmark::kMillisecond);

}  // namespace
