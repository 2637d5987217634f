// The list window beside its peers: refreshing 1024 items from the GUI state beside the bare
// FindKey loop that reads the same keys, and drawing a full page of three-column items beside
// DrawText of the same cells.
#include <benchmark/benchmark.h>

#include <string>

#include "core/lib/Dict.h"
#include "core/text/Parser.h"
#include "framework/decls/DeclManager.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/ui/RecordingRenderSystem.h"
#include "ui/DeviceContextLocal.h"
#include "ui/ListWindow.h"
#include "ui/UserInterfaceLocal.h"

namespace {

const char listGui[] =
    "windowDef Desktop { rect 0, 0, 640, 480 "
    "listDef Servers { rect 0, 0, 640, 480 listname \"srv\" tabstops \"0, 300, 400\" textscale 0.25 } }";

// The constructor points the global renderSystem and declManager at its own members and the
// destructor nulls them, so only one setup may live at a time.
struct vxListBenchSetup {
    vxRecordingRenderSystem rs;
    vxDeclManagerDouble decls;
    vxGuiDrawContextLocal dc;
    vxUserInterfaceLocal gui;
    vxListWindow* list = nullptr;

    vxListBenchSetup() {
        renderSystem = &rs;
        declManager = &decls;
        // The font name is ignored and the answer is true, so text has the same size whatever font
        // is asked for.
        rs.fontSource = [](const char*, fontInfoEx_t& f) {
            vxFixedFont::Fill(f, 9, 17);
            return true;
        };
        dc.Init();
        vxWindow* desktop = new vxWindow(&gui);
        gui.SetDesktop(desktop);
        desktop->SetDrawContext(&dc);
        vxParser src(listGui, static_cast<int>(sizeof(listGui) - 1), "guis/bench.gui", 0x180C);
        vxToken token;
        // Takes the leading "windowDef"; Parse then starts at the name "Desktop".
        src.ReadToken(&token);
        desktop->Parse(&src, true);
        desktop->Redraw(0.0f, 0.0f);
        // The name must match the listDef in listGui, because the result is dereferenced and cast
        // without a test.
        list = static_cast<vxListWindow*>(desktop->FindChildByName("Servers")->win);
        for (int i = 0; i < vxListWindow::MAX_ITEMS; i++) {
            const std::string key = "srv_item_" + std::to_string(i);
            // Two tabs make three columns: item 17 is "Server number 17", "1/16" and "map".
            const std::string value = "Server number " + std::to_string(i) + "\t" + std::to_string(i % 16) + "/16\tmap";
            gui.SetStateString(key.c_str(), value.c_str());
        }
        list->StateChanged(false);
        rs.quads.reserve(8192);
    }
    ~vxListBenchSetup() {
        dc.Shutdown();
        renderSystem = nullptr;
        declManager = nullptr;
    }
};

void BM_ListRefresh_ours(benchmark::State& state) {
    vxListBenchSetup s;
    for (auto _ : state) {
        s.list->StateChanged(false);
        benchmark::DoNotOptimize(s.list->NumItems());
    }
}
BENCHMARK(BM_ListRefresh_ours);

void BM_ListRefresh_dict(benchmark::State& state) {
    vxListBenchSetup s;
    const vxDict& dict = s.gui.State();
    vxList<vxStr> items;
    char key[64];
    for (auto _ : state) {
        items.Clear();
        for (int i = 0; i < vxListWindow::MAX_ITEMS; i++) {
            vxStr::snPrintf(key, sizeof(key), "%s_item_%i", "srv", i);
            const vxKeyValue* kv = dict.FindKey(key);
            // Keys count up from 0 without gaps, so the first missing one ends the list.
            if (!kv) {
                break;
            }
            items.Append(kv->GetValue());
        }
        benchmark::DoNotOptimize(items.Num());
    }
}
BENCHMARK(BM_ListRefresh_dict);

void BM_ListDraw_ours(benchmark::State& state) {
    vxListBenchSetup s;
    for (auto _ : state) {
        // Cleared for each draw, so the counter below holds the quads of one draw, not a sum.
        s.rs.quads.clear();
        s.list->Draw(0, 0.0f, 0.0f);
        benchmark::DoNotOptimize(s.rs.quads.data());
    }
    state.counters["quads"] = static_cast<double>(s.rs.quads.size());
}
BENCHMARK(BM_ListDraw_ours);

// The same cells at the same places, without selection, hover or clipping.
void BM_ListDraw_text(benchmark::State& state) {
    vxListBenchSetup s;
    const vxVec4 white(1, 1, 1, 1);
    const float lineH = s.list->FontLineHeight();
    const vxRectangle area = s.list->textRect;
    // The offsets repeat the tabstops in listGui. Each width stops 4 short of the next column (300
    // - 4 = 296, 100 - 4 = 96) and the last runs to the right edge.
    const float cellX[3] = {0.0f, 300.0f, 400.0f};
    const float cellW[3] = {296.0f, 96.0f, area.w - 400.0f};
    for (auto _ : state) {
        s.rs.quads.clear();
        vxRectangle r = area;
        // The test looks at the top of the row, so a last row that sticks out below the area is
        // still drawn.
        for (int i = 0; i < s.list->NumItems() && r.y <= area.y + area.h; i++) {
            const vxStr& item = s.list->Item(i);
            int start = 0;
            for (int col = 0; col < 3 && start < item.Length(); col++) {
                // For item 17 the tabs are at 16 and 21, giving cells 0-16, 17-21 and 22-25; the
                // last has no tab and ends at the item's length.
                int end = item.Find('\t', start);
                if (end < 0) {
                    end = item.Length();
                }
                const vxStr cell = item.Mid(start, end - start);
                r.x = area.x + cellX[col];
                r.w = cellW[col];
                r.h = lineH + 3.0f;
                s.dc.DrawText(cell.c_str(), s.list->textScale, 0, white, r, false, -1, false, nullptr, 0);
                start = end + 1;
            }
            r.y += lineH;
        }
        benchmark::DoNotOptimize(s.rs.quads.data());
    }
    state.counters["quads"] = static_cast<double>(s.rs.quads.size());
}
BENCHMARK(BM_ListDraw_text);

}  // namespace
