// Command-buffer throughput: a 60 KB configuration of "seta" and "bind" lines with comments,
// inserted the way "exec" does and executed in one pass against handlers that only count.
#include <benchmark/benchmark.h>

#include <string>

#include "core/lib/CmdArgs.h"
#include "framework/CmdSystem.h"

namespace {

// Shared by both handlers and reset at the start of a run, because the benchmark library may call
// the function several times with different iteration counts.
int handled;
void Count_f(const vxCmdArgs& args) { handled += args.Argc() > 0; }

// Appends whole lines until the size is reached, so the result may run past it by part of a line.
// The four line kinds take turns through i % 4.
std::string MakeConfig(size_t size) {
    const char* keys[] = {"w", "a", "s", "d", "SPACE", "MOUSE1", "MOUSE2", "TAB", "F1", "ESCAPE"};
    const char* binds[] = {"_forward", "_moveleft", "_back",      "_moveright",        "_moveup",
                           "_attack",  "_zoom",     "_impulse19", "vote yes; say yes", "togglemenu"};
    std::string text = "// generated configuration\n";
    for (int i = 0; text.size() < size; i++) {
        const std::string n = std::to_string(i);
        switch (i % 4) {
            case 0: text += "seta r_shadowQuality" + n + " \"" + std::to_string(i % 7) + "\"\n"; break;
            case 1: text += "seta ui_playerName" + n + " \"player " + n + "\"\n"; break;
            // For i = 34 this picks keys[4] and binds[8], giving bind "SPACE" "vote yes; say yes":
            // a semicolon inside quotes, which must not be taken as a command separator.
            case 2: text += "bind \"" + std::string(keys[i % 10]) + "\" \"" + binds[(i / 4) % 10] + "\"\n"; break;
            // These lines end in a carriage return and newline, unlike the other three kinds, so
            // the parser meets both endings as well as a trailing comment.
            default: text += "seta com_maxFps" + n + " 60 // frame limit\r\n"; break;
        }
    }
    return text;
}

void BM_ExecConfig_ours(benchmark::State& state) {
    const std::string config = MakeConfig(static_cast<size_t>(state.range(0)));
    cmdSystem->Init();
    cmdSystem->AddCommand("seta", Count_f, 0, "");
    cmdSystem->AddCommand("bind", Count_f, 0, "");
    handled = 0;
    for (auto _ : state) {
        // The text is inserted again in each iteration, so the measured time covers both the
        // insertion and the execution.
        cmdSystem->BufferCommandText(EXEC_INSERT, config.c_str());
        cmdSystem->ExecuteCommandBuffer();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(config.size()));
    // Handler calls per iteration, a check that the configuration's commands really reached
    // Count_f.
    state.counters["lines"] = static_cast<double>(handled) / static_cast<double>(state.iterations());
    // Pairs with Init above, so a repeated call of this function sets the system up afresh.
    cmdSystem->Shutdown();
}

}  // namespace

BENCHMARK(BM_ExecConfig_ours)->Arg(60000)->Unit(benchmark::kMillisecond);
