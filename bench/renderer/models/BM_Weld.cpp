// Welding the corners of an unindexed grid mesh into shared positions: ours through the
// near-vector grid within the position slop, beside meshoptimizer's exact-match vertex remap
// on the same corners.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/geometry/Bounds.h"
#include "renderer/models/ModelLocal.h"

#ifdef VX_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace {

// Two triangles per cell of a side x side grid, each corner written out: every inner
// position appears six times.
std::vector<vxVec3> GridCorners(int side) {
    std::vector<vxVec3> corners;
    corners.reserve(static_cast<size_t>(side) * side * 6);
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            const vxVec3 a(static_cast<float>(x), static_cast<float>(y), 0.0f);
            const vxVec3 b(static_cast<float>(x + 1), static_cast<float>(y), 0.0f);
            const vxVec3 c(static_cast<float>(x + 1), static_cast<float>(y + 1), 0.0f);
            const vxVec3 d(static_cast<float>(x), static_cast<float>(y + 1), 0.0f);
            const vxVec3 tri[6] = {a, b, c, a, c, d};
            corners.insert(corners.end(), tri, tri + 6);
        }
    }
    return corners;
}

void BM_Weld_ours(benchmark::State& state) {
    const std::vector<vxVec3> corners = GridCorners(static_cast<int>(state.range(0)));
    const int count = static_cast<int>(corners.size());
    std::vector<int> remap(corners.size());
    const float eps = 0.01f;
    vxBounds bounds;
    bounds.Clear();
    for (const vxVec3& corner : corners) {
        bounds.AddPoint(corner);
    }
    const vxVec3 margin(64.0f * eps, 64.0f * eps, 64.0f * eps);
    bounds[0] -= margin;
    bounds[1] += margin;
    for (auto _ : state) {
        vxNearVectorGrid3 grid;
        grid.Init(bounds[0], bounds[1]);
        for (int j = 0; j < count; j++) {
            remap[j] = grid.FindOrAdd(corners.data(), j, eps);
        }
        benchmark::DoNotOptimize(remap.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Weld_ours)->Arg(64)->Arg(256);

#ifdef VX_HAVE_MESHOPTIMIZER
void BM_Weld_meshopt(benchmark::State& state) {
    const std::vector<vxVec3> corners = GridCorners(static_cast<int>(state.range(0)));
    std::vector<unsigned int> remap(corners.size());
    for (auto _ : state) {
        const size_t unique = meshopt_generateVertexRemap(remap.data(), nullptr, corners.size(), corners.data(),
                                                          corners.size(), sizeof(vxVec3));
        benchmark::DoNotOptimize(unique);
        benchmark::DoNotOptimize(remap.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(corners.size()));
}
BENCHMARK(BM_Weld_meshopt)->Arg(64)->Arg(256);
#endif

}  // namespace
