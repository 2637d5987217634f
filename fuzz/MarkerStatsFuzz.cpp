// libFuzzer target for the marker window's statistics file: the input is the file the window
// reads at activation; what it read is then drawn into a graph. A short or lying count must
// only shorten the graph; a crash, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "ui/MarkerWindow.h"
#include "ui/UserInterfaceLocal.h"

namespace {
vxFuzzFiles files;
const char* const statPath = "demos/fuzz.stats";
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    declManager = nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testCommon.Reset();
    files.files[statPath] = std::string(reinterpret_cast<const char*>(data), size);
    vxUserInterfaceLocal gui;
    gui.SetStateString("statData", statPath);
    vxMarkerWindow window(&gui);
    vxStr act;
    window.Activate(true, act);
    const int count = window.NumSamples();
    if (count > vxMarkerWindow::MAX_SAMPLES) {
        __builtin_trap();  // more samples than the window holds
    }
    if (count > 1) {
        static int16_t samples[vxMarkerWindow::MAX_SAMPLES][4];
        for (int i = 0; i < count; i++) {
            memcpy(samples[i], window.Sample(i), sizeof(samples[i]));
        }
        std::vector<uint8_t> graph(vxMarkerWindow::GRAPH_BYTES);
        vxMarkerWindow::DrawGraph(samples, count, graph.data());
    }
    return 0;
}
