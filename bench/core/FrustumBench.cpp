// View frustum culling of oriented boxes scattered around a view, against the plain test a
// renderer would write first: every one of the eight corners against each of the six planes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/geometry/Box.h"
#include "core/geometry/Frustum.h"
#include "core/math/Angles.h"
#include "core/math/Math.h"

namespace {

vxFrustum ViewFrustum() {
    vxFrustum frustum;
    frustum.SetOrigin(vxVec3(16.0f, -32.0f, 48.0f));
    frustum.SetAxis(vxAngles(10.0f, 30.0f, 0.0f).ToMat3());
    frustum.SetSize(4.0f, 4096.0f, 3000.0f, 2250.0f);
    return frustum;
}

// Boxes of 8 to 200 units with random turns, their centres spread over a region: all round
// the viewer (most boxes culled, many by the near plane), or over the frustum's own bounds as
// a coarse area pre-cull leaves them (about a third visible).
std::vector<vxBox> ScatteredBoxes(int count, const vxBounds& region) {
    std::vector<vxBox> boxes;
    uint32_t seed = 12345;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < count; i++) {
        const vxVec3 center(next(region[0].x, region[1].x), next(region[0].y, region[1].y),
                            next(region[0].z, region[1].z));
        const vxVec3 extents(next(4, 100), next(4, 100), next(4, 100));
        const vxMat3 axis = vxAngles(next(0, 360), next(0, 360), next(0, 360)).ToMat3();
        boxes.emplace_back(center, extents, axis);
    }
    return boxes;
}

std::vector<vxBox> BenchBoxes(const vxFrustum& frustum, int count, bool aroundFrustum) {
    vxBounds region(vxVec3(-8192, -8192, -8192), vxVec3(8192, 8192, 8192));
    if (aroundFrustum) {
        vxVec3 corners[8];
        frustum.ToPoints(corners);
        region = vxBounds(corners[0], corners[0]);
        for (const vxVec3& corner : corners) {
            region.AddPoint(corner);
        }
    }
    return ScatteredBoxes(count, region);
}

// The frustum's planes moved from its origin into world space, normals out.
void WorldPlanes(const vxFrustum& frustum, vxPlane planes[6]) {
    frustum.ToPlanes(planes);
    for (int i = 0; i < 6; i++) {
        planes[i].d -= planes[i].Normal() * frustum.GetOrigin();
    }
}

bool NaiveCull(const vxPlane planes[6], const vxBox& box) {
    vxVec3 corners[8];
    box.ToPoints(corners);
    for (int p = 0; p < 6; p++) {
        int outside = 0;
        for (int c = 0; c < 8; c++) {
            if (planes[p].Distance(corners[c]) > 0.0f) {
                outside++;
            }
        }
        if (outside == 8) {
            return true;
        }
    }
    return false;
}

void BM_FrustumCullBox_ours(benchmark::State& state) {
    vxMath::Init();
    const vxFrustum frustum = ViewFrustum();
    const std::vector<vxBox> boxes = BenchBoxes(frustum, static_cast<int>(state.range(0)), state.range(1) != 0);
    int culled = 0;
    for (auto _ : state) {
        culled = 0;
        for (const vxBox& box : boxes) {
            culled += frustum.CullBox(box) ? 1 : 0;
        }
        benchmark::DoNotOptimize(culled);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
    state.counters["culled"] = culled;
}
BENCHMARK(BM_FrustumCullBox_ours)->Args({4096, 0})->Args({4096, 1});

void BM_FrustumCullBox_naive(benchmark::State& state) {
    vxMath::Init();
    const vxFrustum frustum = ViewFrustum();
    vxPlane planes[6];
    WorldPlanes(frustum, planes);
    const std::vector<vxBox> boxes = BenchBoxes(frustum, static_cast<int>(state.range(0)), state.range(1) != 0);
    int culled = 0;
    for (auto _ : state) {
        culled = 0;
        for (const vxBox& box : boxes) {
            culled += NaiveCull(planes, box) ? 1 : 0;
        }
        benchmark::DoNotOptimize(culled);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(boxes.size()));
    state.counters["culled"] = culled;
}
BENCHMARK(BM_FrustumCullBox_naive)->Args({4096, 0})->Args({4096, 1});

}  // namespace
