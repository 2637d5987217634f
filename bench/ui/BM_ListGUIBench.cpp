// A list GUI refresh of 1024 items beside the same keys set straight into a dictionary.
#include <benchmark/benchmark.h>

#include "core/lib/Dict.h"
#include "core/lib/Str.h"
#include "ui/ListGUILocal.h"
#include "ui/UserInterfaceLocal.h"

namespace {

const int itemCount = 1024;

// A GUI without windows: only its state dictionary is written.
class vxDictGui : public vxUserInterfaceLocal {};

vxStr ItemText(int i) { return vxStr(FormatTempString("server %d\t%d players\tmap_%d", i, i % 16, i % 7)); }

void BM_ListGUIRefresh_ours(benchmark::State& state) {
    vxDictGui gui;
    vxListGUILocal list;
    list.Config(&gui, "serverList");
    list.SetStateChanges(false);
    for (int i = 0; i < itemCount; i++) {
        list.Add(i, ItemText(i));
    }
    for (auto _ : state) {
        list.SetStateChanges(true);  // one refresh of every item
        benchmark::DoNotOptimize(gui.State().GetNumKeyVals());
    }
}

void BM_ListGUIRefresh_dict(benchmark::State& state) {
    vxDict dict;
    vxList<vxStr> texts;
    for (int i = 0; i < itemCount; i++) {
        texts.Append(ItemText(i));
    }
    for (auto _ : state) {
        for (int i = 0; i < itemCount; i++) {
            dict.Set(FormatTempString("%s_item_%i", "serverList", i), texts[i].c_str());
        }
        benchmark::DoNotOptimize(dict.GetNumKeyVals());
    }
}

BENCHMARK(BM_ListGUIRefresh_ours);
BENCHMARK(BM_ListGUIRefresh_dict);

}  // namespace
