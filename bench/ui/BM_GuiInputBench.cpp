// One GUI frame of a HUD bound to 50 state keys (state change, frame run and redraw into a
// drawing context that draws nothing), mouse moves over a 500-window menu, and a window running
// 1,000 transitions.
#include <benchmark/benchmark.h>

#include <string>

#include "core/math/Matrix.h"
#include "core/text/Parser.h"
#include "framework/Sys.h"
#include "tests/support/NullDrawContext.h"
#include "ui/DeviceContext.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

namespace {

// Generates GUI script text, parses it into a window tree and times frames, mouse moves and
// transitions. Load installs the desktop before reading, and at windowDef gives it the drawing
// context, then lets it parse the rest; flags and script parameters follow only a successful
// parse. The transition run needs no text and creates a bare desktop itself. Each run keeps its
// own clock, moving it 16 ms per frame or 1 ms per mouse event.
void Load(vxUserInterfaceLocal& gui, vxGuiDrawContext* dc, const std::string& text) {
    gui.SetSourceFile("guis/bench.gui");
    vxWindow* desktop = new vxWindow(&gui);
    gui.SetDesktop(desktop);
    vxParser src(text.c_str(), static_cast<int>(text.size()), "guis/bench.gui", 0x180C);
    vxToken token;
    while (src.ReadToken(&token)) {
        if (vxStr::CompareNoCase(token.c_str(), "windowDef") == 0) {
            desktop->SetDrawContext(dc);
            if (desktop->Parse(&src, true)) {
                desktop->SetFlags(WIN_DESKTOP);
                desktop->ResolveScriptParameters();
            }
        }
    }
}

void BM_GuiFrame_ours(benchmark::State& state) {
    std::string text = "windowDef Desktop { rect 0, 0, 640, 480\n";
    for (int i = 0; i < 50; i++) {
        const std::string n = std::to_string(i);
        // Ten windows per row: number 37 lands in column 7, row 3, at (420, 270).
        text += "windowDef K" + n + " { rect " + std::to_string(i % 10 * 60) + ", " + std::to_string(i / 10 * 90) +
                ", 50, 20 text \"gui::k" + n + "\" visible \"gui::show" + n + "\" }\n";
    }
    text += "}";
    vxNullDrawContext dc;
    vxUserInterfaceLocal gui;
    Load(gui, &dc, text);
    char keys[50][16];
    for (int i = 0; i < 50; i++) {
        snprintf(keys[i], sizeof(keys[i]), "k%d", i);
        gui.SetStateString(keys[i], "100");
    }
    int time = 0;
    for (auto _ : state) {
        time += 16;
        // The key changes from frame to frame (16, 32, 48, 14 and so on), and the rising time
        // makes each value new.
        gui.SetStateInt(keys[time % 50], time);
        // The windows are told of the change before they run and draw the frame.
        gui.StateChanged(time);
        gui.GetDesktop()->RunFrame(time);
        gui.GetDesktop()->Redraw(0.0f, 0.0f);
    }
}

void BM_GuiMouseMove_ours(benchmark::State& state) {
    std::string text = "windowDef Desktop { rect 0, 0, 640, 480\n";
    for (int i = 0; i < 500; i++) {
        // Cells are 25 by 24 and windows 24 by 23, leaving a one-unit gap. Number 499 starts at
        // (600, 456), still on the screen.
        text += "windowDef B" + std::to_string(i) + " { rect " + std::to_string(i % 25 * 25) + ", " +
                std::to_string(i / 25 * 24) + ", 24, 23 onMouseEnter { set \"forecolor\" \"1 1 1 1\" } }\n";
    }
    text += "}";
    vxNullDrawContext dc;
    vxUserInterfaceLocal gui;
    Load(gui, &dc, text);
    gui.Activate(true, 0);
    sysEvent_t move = {SYSEV_MOUSE, 7, 3, 0, nullptr};
    int time = 0;
    for (auto _ : state) {
        // Every event moves 7 across and 3 down, so without this jump back the cursor would leave
        // the grid and stop entering windows.
        if (gui.CursorX() > 620.0f || gui.CursorY() > 470.0f) {
            gui.SetCursor(0.0f, 0.0f);
        }
        benchmark::DoNotOptimize(gui.HandleEvent(&move, ++time));
    }
}

void BM_GuiTransitions_ours(benchmark::State& state) {
    vxUserInterfaceLocal gui;
    vxWindow* desktop = new vxWindow(&gui);
    gui.SetDesktop(desktop);
    vxWinVec4 targets[1000];
    int time = 0;
    for (auto _ : state) {
        // Refills the list on the first pass and whenever all transitions have ended. At 16 ms a
        // step, 100,000 ms last 6,250 steps, so the untimed refill is rare.
        if (desktop->NumOwnTransitions() == 0) {
            state.PauseTiming();
            // The clock is set before adding, so that the new transitions start from the current
            // time.
            gui.SetTime(time);
            for (vxWinVec4& t : targets) {
                desktop->AddTransition(&t, vxVec4(0, 0, 0, 0), vxVec4(1, 2, 3, 4), 100000, 0.3f, 0.3f);
            }
            desktop->StartTransition();
            state.ResumeTiming();
        }
        time += 16;
        gui.SetTime(time);
        desktop->Transition();
    }
}

}  // namespace

BENCHMARK(BM_GuiFrame_ours);
BENCHMARK(BM_GuiMouseMove_ours);
BENCHMARK(BM_GuiTransitions_ours);
