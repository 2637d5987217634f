// Local trace over a 100,000-triangle terrain: ours (one vertex-classification pass, then
// triangles culled by their vertices' bits) beside testing every triangle against its face
// plane and edges. The same pseudo-random segments, a mix of hits and near misses, feed both.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/shadows/TriSurfTrace.h"
#include "tests/renderer/shadows/TriSurfTraceTestSupport.h"

namespace {

struct LocalTraceFixture {
    triSurf_t* tri;
    std::vector<vxVec3> starts;
    std::vector<vxVec3> ends;

    LocalTraceFixture() {
        if (simdProcessor == nullptr) {
            vxSIMD::Init();
        }
        if (!cvarSystem->IsInitialized()) {
            cvarSystem->Init();
            vxCVar::RegisterStaticVars();
        }
        R_InitTriSurfData();
        // 224 x 224 cells, two triangles each: 100,352 triangles.
        tri = tracetest::Terrain(224, 4.0f, 5);
        R_DeriveFacePlanes(tri);
        tracetest::rng_t rng(9);
        for (int i = 0; i < 64; i++) {
            const vxVec3 start(rng.Range(0, 224), rng.Range(0, 224), rng.Range(8, 40));
            starts.push_back(start);
            ends.push_back(start + vxVec3(rng.Range(-20, 20), rng.Range(-20, 20), -rng.Range(10, 60)));
        }
    }
};

LocalTraceFixture& Fixture() {
    static LocalTraceFixture fixture;
    return fixture;
}

template <triSurfHit_t (*Trace)(const vxVec3&, const vxVec3&, triSurf_t*, float)>
void RunTraces(benchmark::State& state) {
    LocalTraceFixture& f = Fixture();
    const float radius = static_cast<float>(state.range(0)) * 0.25f;
    size_t next = 0;
    for (auto _ : state) {
        const triSurfHit_t hit = Trace(f.starts[next], f.ends[next], f.tri, radius);
        benchmark::DoNotOptimize(hit.fraction);
        next = (next + 1) % f.starts.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_LocalTrace_ours(benchmark::State& state) { RunTraces<R_LocalTriSurfTrace>(state); }
void BM_LocalTrace_brute(benchmark::State& state) { RunTraces<tracetest::BruteTrace>(state); }

}  // namespace

BENCHMARK(BM_LocalTrace_ours)->Arg(0)->Arg(2);
BENCHMARK(BM_LocalTrace_brute)->Arg(0)->Arg(2);
