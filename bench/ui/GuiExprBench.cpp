// The window layer's expression evaluation beside muParser's bytecode evaluation of the same
// twenty formulas: arithmetic, comparisons, conditionals and variables.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/lib/Lib.h"
#include "core/text/Parser.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/TestCommon.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

#ifdef VX_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

// Evaluates these formulas through a window's registers and, where VX_HAVE_MUPARSER is defined,
// through muParser. GuiExprWindow compiles formula i into register "r<i>", which drives a float
// variable of that name, and UpdateRegisters evaluates them all. The muParser side joins the
// formulas into one expression over bound doubles. Both use the same values, speed 3, health 75
// and ammo 12, and only time changes between passes. main sets the globals these windows rely on
// before any benchmark runs.
const char* const formulas[] = {
    "time * 0.001",
    "health / 100",
    "(health < 25) ? 1 : 0",
    "speed * 2 + 1",
    "ammo > 0 && health > 0",
    "(time / 1000) - 3",
    "health * 0.5 + ammo * 0.25",
    "speed == 0 ? 0.5 : 1",
    "(ammo + 1) * (health + 1)",
    "health >= 50 || ammo >= 10",
    "1 - health / 100",
    "speed * speed",
    "(time > 2000) ? speed : health",
    "ammo != 3",
    "640 - speed * 10",
    "health / (ammo + 1)",
    "(speed + health + ammo) / 3",
    "time < 500 ? time / 500 : 1",
    "0.35 * (1 + speed)",
    "health <= 0 ? 0 : 1",
};
const int FORMULA_COUNT = sizeof(formulas) / sizeof(formulas[0]);

// A window with the three inputs and one register-driven float per formula.
struct GuiExprWindow {
    vxUserInterfaceLocal gui;
    // Declared after gui, whose address it takes, and so destroyed before it.
    vxWindow win{&gui};
    vxWinFloat* inputs[3];

    GuiExprWindow() {
        const char* names[3] = {"speed", "health", "ammo"};
        for (int i = 0; i < 3; i++) {
            inputs[i] = new vxWinFloat();
            inputs[i]->SetName(names[i]);
            // The inputs are defined before any formula is parsed, so that the names in the
            // formulas find them.
            win.AddDefinedVariable(inputs[i]);
        }
        for (int i = 0; i < FORMULA_COUNT; i++) {
            vxWinFloat* out = new vxWinFloat();
            vxStr name;
            vxStr::Format(name, "r%d", i);
            out->SetName(name.c_str());
            win.AddDefinedVariable(out);
            vxParser src(formulas[i], static_cast<int>(strlen(formulas[i])), "bench.gui", 0x180C);
            win.GetRegisterList().AddRegister(name.c_str(), RK_FLOAT, &src, &win, out);
        }
        // A reference sets a variable from its own name; the inputs get their values after.
        inputs[0]->SetValue(3.0f);
        inputs[1]->SetValue(75.0f);
        inputs[2]->SetValue(12.0f);
    }
};

void BM_GuiExpr_ours(benchmark::State& state) {
    GuiExprWindow w;
    int time = 0;
    for (auto _ : state) {
        // Time wraps through 0 to 4095, so the tests against 500 and 2000 go both ways during a
        // long run.
        w.gui.SetTime(time++ & 4095);
        benchmark::DoNotOptimize(w.win.UpdateRegisters(-1, true));
    }
    // An item is one register operation, not one formula.
    state.SetItemsProcessed(state.iterations() * w.win.NumOps());
    state.counters["ops"] = w.win.NumOps();
}
BENCHMARK(BM_GuiExpr_ours);

#ifdef VX_HAVE_MUPARSER
void BM_GuiExpr_muparser(benchmark::State& state) {
    double time = 0.0;
    double speed = 3.0;
    double health = 75.0;
    double ammo = 12.0;
    mu::Parser parser;
    // The parser keeps the addresses, so a new value in time reaches the next Eval without parsing
    // again.
    parser.DefineVar("time", &time);
    parser.DefineVar("speed", &speed);
    parser.DefineVar("health", &health);
    parser.DefineVar("ammo", &ammo);
    vxStr all;
    for (int i = 0; i < FORMULA_COUNT; i++) {
        // Commas make one expression with many results, "time * 0.001, health / 100, ..."; Eval
        // returns them as an array and puts their number in count.
        all += i ? ", " : "";
        all += formulas[i];
    }
    parser.SetExpr(all.c_str());
    int count = 0;
    parser.Eval(count);  // compiles to bytecode
    int t = 0;
    for (auto _ : state) {
        time = static_cast<double>(t++ & 4095);
        benchmark::DoNotOptimize(parser.Eval(count));
    }
    state.counters["results"] = count;
}
BENCHMARK(BM_GuiExpr_muparser);
#endif

}  // namespace

// No tables here: names are variables.
vxDeclManagerDouble noDecls;

// Written out instead of BENCHMARK_MAIN because the globals and vxLib have to be set up before the
// first benchmark and shut down after the last.
int main(int argc, char** argv) {
    declManager = &noDecls;
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::Init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vxLib::ShutDown();
    return 0;
}
