// A 200-window heads-up display redrawn frame after frame into a drawing context that draws
// nothing (the window layer's own cost: layout, registers, transforms, clips and the calls),
// and the parse of a generated menu of about 2 MB, reported in bytes per second.
#include <benchmark/benchmark.h>

#include <string>

#include "core/math/Matrix.h"
#include "core/text/Parser.h"
#include "tests/support/NullDrawContext.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

namespace {

// Window i of a HUD: most are static panels and labels, every fourth animates with the clock,
// every tenth is rotated and bordered.
std::string HudWindow(int i) {
    std::string w = "\twindowDef W" + std::to_string(i) + " {\n";
    w += "\t\trect " + std::to_string(i % 20 * 30) + ", " + std::to_string(i / 20 * 45) + ", 28, 40\n";
    w += "\t\tbackcolor 0, 0, 0, 0.5\n\t\tforecolor 1, 1, 1, 1\n\t\ttext \"Item " + std::to_string(i) + "\"\n";
    if (i % 4 == 0) {
        w += "\t\tmatcolor 1, 1, 1, ( time * 0.001 ) % 1\n";
    }
    if (i % 10 == 0) {
        w += "\t\trotate 15\n\t\tbordersize 1\n\t\tbordercolor 1, 0.5, 0, 1\n";
    }
    return w + "\t}\n";
}

std::string Hud(int windows) {
    std::string text = "windowDef Desktop {\n\trect 0, 0, 640, 480\n\tnocursor 1\n";
    for (int i = 0; i < windows; i++) {
        text += HudWindow(i);
    }
    return text + "}\n";
}

// A menu with scripts and named events, repeated to about 2 MB.
std::string Menu() {
    std::string text = "windowDef Desktop {\n\trect 0, 0, 640, 480\n\tmenugui 1\n";
    for (int i = 0; text.size() < 2 * 1024 * 1024; i++) {
        const std::string n = std::to_string(i);
        text += "\twindowDef Button" + n + " {\n\t\trect 20, " + std::to_string(i % 400) + ", 200, 24\n";
        text += "\t\ttext \"#str_menu_" + n + "\"\n\t\tfont \"fonts/menu\"\n\t\ttextscale 0.3\n";
        text += "\t\tonMouseEnter { transition \"forecolor\" \"1 1 1 1\" \"1 0.5 0 1\" \"200\" ; }\n";
        text += "\t\tonAction { set \"cmd\" \"play guisounds_click\" ; resetTime \"Panel\" \"0\" }\n";
        text += "\t\tonNamedEvent show { if ( \"gui::level\" == 1 ) { set \"visible\" \"1\" } }\n\t}\n";
    }
    return text + "}\n";
}

bool ParseInto(vxUserInterfaceLocal& gui, vxGuiDrawContext* dc, const std::string& text) {
    vxParser src(text.c_str(), static_cast<int>(text.size()), "guis/bench.gui", 0x180C);
    vxToken token;
    bool parsed = false;
    while (src.ReadToken(&token)) {
        if (vxStr::CompareNoCase(token.c_str(), "windowDef") == 0) {
            gui.GetDesktop()->SetDrawContext(dc);
            if (gui.GetDesktop()->Parse(&src, true)) {
                gui.GetDesktop()->SetFlags(WIN_DESKTOP);
                gui.GetDesktop()->ResolveScriptParameters();
                parsed = true;
            }
        }
    }
    return parsed;
}

void BM_GuiRedraw_ours(benchmark::State& state) {
    vxNullDrawContext dc;
    vxUserInterfaceLocal gui;
    gui.SetDesktop(new vxWindow(&gui));
    if (!ParseInto(gui, &dc, Hud(200))) {
        state.SkipWithError("the HUD did not parse");
        return;
    }
    int time = 0;
    for (auto _ : state) {
        time += 16;
        gui.SetTime(time);
        gui.GetDesktop()->Redraw(0.0f, 0.0f);
    }
}
BENCHMARK(BM_GuiRedraw_ours)->Unit(benchmark::kMicrosecond);

void BM_GuiParse_ours(benchmark::State& state) {
    vxNullDrawContext dc;
    const std::string menu = Menu();
    for (auto _ : state) {
        vxUserInterfaceLocal gui;
        gui.SetDesktop(new vxWindow(&gui));
        benchmark::DoNotOptimize(ParseInto(gui, &dc, menu));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(menu.size()));
}
BENCHMARK(BM_GuiParse_ours)->Unit(benchmark::kMillisecond);

}  // namespace
