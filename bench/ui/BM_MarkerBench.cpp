// 7200 statistics samples drawn into the marker window's 512 x 64 graph.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ui/MarkerWindow.h"

namespace {

void BM_MarkerGraph_ours(benchmark::State& state) {
    static int16_t samples[vxMarkerWindow::MAX_SAMPLES][4];
    for (int i = 0; i < vxMarkerWindow::MAX_SAMPLES; i++) {
        // In range for every statistic, so no point is skipped.
        samples[i][0] = static_cast<int16_t>(i * 7 % 100);
        samples[i][1] = static_cast<int16_t>(i * 13 % 125);
        samples[i][2] = static_cast<int16_t>(i % 12);
        samples[i][3] = static_cast<int16_t>(i * 3 % 100);
    }
    std::vector<uint8_t> buffer(vxMarkerWindow::GRAPH_BYTES);
    for (auto _ : state) {
        vxMarkerWindow::DrawGraph(samples, vxMarkerWindow::MAX_SAMPLES, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_MarkerGraph_ours)->Unit(benchmark::kMicrosecond);

}  // namespace
