// The console's debug lines and entity listing beside their peers: the 128 lines with arrow
// heads queued every frame against the same render-world calls made from a prepared array,
// and "listEntities" over 4,000 entities into a console that drops the text against the same
// lines formatted with snprintf.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CmdSystem.h"
#include "game/DebugLines.h"
#include "game/GameCommands.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/player/Player.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

// Formats every print as the game does and drops the text: a console that shows nothing.
class vxListingGame : public vxGameLocal {
public:
    void Print(const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        vxStr::vsnPrintf(text, sizeof(text), fmt, args);
        va_end(args);
        benchmark::DoNotOptimize(text[0]);
    }
    void PrintWarning(const char*, ...) override {}
    [[noreturn]] void RaiseError(const char*, ...) override { abort(); }
    char text[1024];
};

// Keeps the last line it is handed: the renderer's queue is not what is measured, and a
// running sum would chain every call to the one before.
class vxLineSink : public vxRenderWorldDouble {
public:
    float last = 0.0f;
    void DebugLine(const vxVec4& color, const vxVec3& start, const vxVec3& end, const int, const bool) override {
        last = color.x + start.x + end.y;
    }
};

// Counts the lines instead.
class vxLineCounter : public vxRenderWorldDouble {
public:
    int lines = 0;
    void DebugLine(const vxVec4&, const vxVec3&, const vxVec3&, const int, const bool) override { lines++; }
};

// The lines one frame queues.
int LinesPerFrame() {
    vxLineCounter counter;
    vxRenderWorld* saved = gameRenderWorld;
    gameRenderWorld = &counter;
    vxGameCommands::DrawDebugLines();
    gameRenderWorld = saved;
    return counter.lines;
}

// Hands the handlers of the registered commands out by name.
class vxHandlerTable : public vxCmdSystemDouble {
public:
    std::vector<std::pair<std::string, cmdHandlerFn>> handlers;
    void AddCommand(const char* name, cmdHandlerFn handler, int, const char*, argCompletionFn) override {
        handlers.emplace_back(name, handler);
    }
    cmdHandlerFn Find(const char* name) const {
        for (const auto& h : handlers) {
            if (h.first == name) {
                return h.second;
            }
        }
        abort();
    }
};

void StartClasses() {
    static bool started = false;
    if (!started) {
        vxEvent::Init();
        vxClass::InitClasses();
        started = true;
    }
}

// 128 arrows of different lengths and directions, as a developer's marks might be, added
// through "addarrow" by a living local player.
struct vxDrawFixture {
    vxDrawFixture() : savedGame(gameLocal), savedWorld(gameRenderWorld), savedCommands(cmdSystem) {
        gameLocal = &game;
        gameRenderWorld = &sink;
        cmdSystem = &commands;
        StartClasses();
        vxPlayer* player = new vxPlayer;
        player->health = 100;
        game.entities[0] = player;
        vxGameCommands::Register();
        const cmdHandlerFn addArrow = commands.Find("addarrow");
        for (int i = 0; i < MAX_DEBUGLINES; i++) {
            char text[128];
            snprintf(text, sizeof(text), "addarrow %d %d 0 %d %d %d %d", i, i % 13, i + i % 29, i % 7 * 3, i % 5,
                     i & 7);
            vxCmdArgs args;
            args.TokenizeString(text, false, false);
            addArrow(args);
        }
    }
    ~vxDrawFixture() {
        for (int i = 0; i < MAX_DEBUGLINES; i++) {
            vxDebugLines::Table()[i].used = false;
        }
        delete game.entities[0];
        game.entities[0] = nullptr;
        gameLocal = savedGame;
        gameRenderWorld = savedWorld;
        cmdSystem = savedCommands;
    }
    vxListingGame game;
    vxLineSink sink;
    vxHandlerTable commands;
    vxGameLocal* savedGame;
    vxRenderWorld* savedWorld;
    vxCmdSystem* savedCommands;
};

void BM_DrawDebugLines_ours(benchmark::State& state) {
    vxDrawFixture fixture;
    for (auto _ : state) {
        vxGameCommands::DrawDebugLines();
    }
    benchmark::DoNotOptimize(fixture.sink.last);
    state.counters["lines"] = LinesPerFrame();
}
BENCHMARK(BM_DrawDebugLines_ours);

// The same render-world calls, their end points worked out beforehand.
void BM_DrawDebugLines_direct(benchmark::State& state) {
    vxDrawFixture fixture;
    struct call_t {
        vxVec4 color;
        vxVec3 start;
        vxVec3 end;
    };
    std::vector<call_t> calls;
    {
        // Record what the table draws once, then replay it from the array.
        struct vxRecorder : vxLineSink {
            std::vector<call_t>* out;
            void DebugLine(const vxVec4& c, const vxVec3& s, const vxVec3& e, const int, const bool) override {
                out->push_back({c, s, e});
            }
        } record;
        record.out = &calls;
        gameRenderWorld = &record;
        vxGameCommands::DrawDebugLines();
        gameRenderWorld = &fixture.sink;
    }
    vxRenderWorld* world = gameRenderWorld;
    for (auto _ : state) {
        for (const call_t& c : calls) {
            world->DebugLine(c.color, c.start, c.end, 0, false);
        }
    }
    benchmark::DoNotOptimize(fixture.sink.last);
    state.counters["lines"] = static_cast<double>(calls.size());
}
BENCHMARK(BM_DrawDebugLines_direct);

const int NUM_LISTED = 4000;

struct vxListFixture {
    vxListFixture() : savedGame(gameLocal), savedCommands(cmdSystem) {
        gameLocal = &game;
        cmdSystem = &commands;
        StartClasses();
        for (int i = 0; i < NUM_LISTED; i++) {
            vxEntity* ent = new vxEntity;
            const int slot = MAX_CLIENTS + i;
            ent->entityNumber = slot;
            game.entities[slot] = ent;
            game.spawnIds[slot] = 1;
            ent->SetName(("func_static_" + std::to_string(i)).c_str());
            ent->spawnArgs.Set("classname", "func_static");
            ent->spawnArgs.Set("origin", "0 0 0");
        }
        vxGameCommands::Register();
        listEntities = commands.Find("listEntities");
        args.TokenizeString("listEntities", false, false);
    }
    ~vxListFixture() {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete game.entities[i];
            game.entities[i] = nullptr;
        }
        gameLocal = savedGame;
        cmdSystem = savedCommands;
    }
    vxListingGame game;
    vxHandlerTable commands;
    vxGameLocal* savedGame;
    vxCmdSystem* savedCommands;
    cmdHandlerFn listEntities;
    vxCmdArgs args;
};

void BM_ListEntities_ours(benchmark::State& state) {
    vxListFixture fixture;
    for (auto _ : state) {
        fixture.listEntities(fixture.args);
    }
}
BENCHMARK(BM_ListEntities_ours);

// The same lines and totals, each formatted with snprintf into the same buffer.
void BM_ListEntities_snprintf(benchmark::State& state) {
    vxListFixture fixture;
    char text[1024];
    for (auto _ : state) {
        snprintf(text, sizeof(text), "%-4s  %-20s %-20s %s\n", " Num", "EntityDef", "Class", "Name");
        snprintf(text, sizeof(text), "--------------------------------------------------------------------\n");
        int count = 0;
        size_t size = 0;
        for (int i = 0; i < MAX_GENTITIES; i++) {
            const vxEntity* ent = fixture.game.entities[i];
            if (!ent) {
                continue;
            }
            snprintf(text, sizeof(text), "%4i: %-20s %-20s %s\n", i, ent->EntityDefName(), ent->ClassName(),
                     ent->Name());
            benchmark::DoNotOptimize(text[0]);
            count++;
            size += ent->spawnArgs.Allocated();
        }
        snprintf(text, sizeof(text), "...%d entities\n...%zd bytes of spawnargs\n", count, size);
        benchmark::DoNotOptimize(text[0]);
    }
}
BENCHMARK(BM_ListEntities_snprintf);

}  // namespace
