// Shadow volume construction over a 10,000-triangle sphere lit by a point light whose six
// frustums cut it: ours beside a plain loop doing the least the same volume needs (six plane
// distances per vertex for every frustum that touches the mesh, and the cap and side index
// writes). The infinite path reports source triangles per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "renderer/RenderWorld.h"
#include "renderer/shadows/ShadowVolume.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "tests/renderer/shadows/ShadowVolumeTestSupport.h"

namespace {

// Times R_CreateShadowVolume with r_useTurboShadow off and on, and a hand-written index loop, all
// on one mesh and light. The fixture is built once on first use and then shared: its frustums and
// its per-triangle facing come from the same light origin, so they must change together. The cvar
// is global, so each of our two benchmarks sets it before its loop and neither depends on the
// order they run in. Items are source triangles, whatever the number of indexes written.
const float identityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct ShadowFixture {
    triSurf_t* tri;
    vxVec3 origin;
    lightShadowFrustum_t frustums[MAX_SHADOW_FRUSTUMS];
    int numFrustums;
    std::vector<uint8_t> facing;

    ShadowFixture() {
        if (simdProcessor == nullptr) {
            vxSIMD::Init();
        }
        // The variables are live only once registered; another benchmark may have done it.
        if (!cvarSystem->IsInitialized()) {
            // Registration follows Init, and both come before the first SetBool on a cvar.
            cvarSystem->Init();
            vxCVar::RegisterStaticVars();
        }
        R_InitTriSurfData();
        r_shadows.SetBool(true);
        tri = shadowtest::MakeSurf(shadowtest::Sphere(100, 51, 20));
        origin = vxVec3(5, 3, 60);
        renderLight_t parms;
        // Clears every field, so those not set below are zero or null. The axis has to be set
        // afterwards, as a zeroed one is no rotation.
        memset(static_cast<void*>(&parms), 0, sizeof(parms));
        parms.axis.Identity();
        parms.origin = origin;
        parms.lightRadius = vxVec3(30, 30, 100);
        parms.pointLight = true;
        memset(static_cast<void*>(frustums), 0, sizeof(frustums));
        numFrustums = R_BuildShadowFrustums(parms, origin, nullptr, frustums);
        // One entry per triangle, indexed below by triangle number and by the two plane numbers of
        // a silhouette edge.
        facing = shadowtest::Facing(tri, origin);
    }
};

ShadowFixture& Fixture() {
    static ShadowFixture fixture;
    return fixture;
}

void BM_ShadowVolume_ours(benchmark::State& state) {
    ShadowFixture& f = Fixture();
    r_useTurboShadow.SetBool(false);
    const shadowLight_t light = {f.origin, f.numFrustums, f.frustums};
    for (auto _ : state) {
        triSurf_t* vol =
            R_CreateShadowVolume(identityMatrix, f.tri, light, SHADOWGEN_DYNAMIC, f.facing.data(), nullptr);
        benchmark::DoNotOptimize(vol);
        // Each pass frees its volume, so memory does not grow with the iteration count; the
        // freeing is timed along with the building.
        R_FreeStaticTriSurfNow(vol);
    }
    state.SetItemsProcessed(state.iterations() * (f.tri->numIndexes / 3));
}
BENCHMARK(BM_ShadowVolume_ours);

void BM_ShadowVolume_loop(benchmark::State& state) {
    ShadowFixture& f = Fixture();
    const triSurf_t* tri = f.tri;
    const int numTris = tri->numIndexes / 3;
    std::vector<uint16_t> bits(tri->numVerts);
    std::vector<int32_t> out(MAX_SHADOW_TABLE);
    for (auto _ : state) {
        int n = 0;
        for (int fr = 0; fr < f.numFrustums; fr++) {
            const vxPlane* planes = f.frustums[fr].planes;
            // Leaves out the whole frustum when the mesh bounds lie behind this plane by more than
            // the epsilon, saving the per-vertex work.
            if (tri->bounds.PlaneDistance(planes[4]) < -SHADOW_CLIP_EPSILON) {
                continue;
            }
            for (int v = 0; v < tri->numVerts; v++) {
                const vxVec3& p = tri->verts[v].position;
                uint16_t b = 0;
                for (int i = 0; i < 6; i++) {
                    const float d = planes[i].Distance(p);
                    // Bits 0 to 5 mark distances below 0.1 and bits 6 to 11 those above -0.1, one
                    // bit per plane. For plane 2, a distance of -5 sets bit 2, 5 sets bit 8, and
                    // 0.05 sets both.
                    b |= static_cast<uint16_t>((d < 0.1f ? 1 : 0) << i);
                    b |= static_cast<uint16_t>((d > -0.1f ? 1 : 0) << (6 + i));
                }
                bits[v] = b;
            }
            // The table is shared by all frustums of a pass, and n carries on from one to the
            // next. Writes come in sixes, so testing n + 6 first keeps them inside it.
            for (int t = 0; t < numTris && n + 6 <= MAX_SHADOW_TABLE; t++) {
                const int32_t* idx = tri->silIndexes + 3 * t;
                // A low bit common to all three vertices means the triangle lies on the outer side
                // of one plane: masks 5, 4 and 6 share bit 2, so it is skipped. Triangles with
                // nonzero facing give no caps.
                if (f.facing[t] || (bits[idx[0]] & bits[idx[1]] & bits[idx[2]] & 0x3f)) {
                    continue;
                }
                // Source vertex v stands for two shadow vertices, 2v and 2v + 1. Triangle 3, 4, 5
                // gives one cap 10, 8, 6 in reversed order and the other 7, 9, 11 in source order,
                // so the caps face opposite ways.
                out[n + 0] = 2 * idx[2];
                out[n + 1] = 2 * idx[1];
                out[n + 2] = 2 * idx[0];
                out[n + 3] = 2 * idx[0] + 1;
                out[n + 4] = 2 * idx[1] + 1;
                out[n + 5] = 2 * idx[2] + 1;
                n += 6;
            }
            for (int e = 0; e < tri->numSilEdges && n + 6 <= MAX_SHADOW_TABLE; e++) {
                const silEdge_t& edge = tri->silEdges[e];
                // Only an edge between triangles of different facing is on the silhouette.
                if (f.facing[edge.plane1] == f.facing[edge.plane2]) {
                    continue;
                }
                // The side is a quad made of two triangles: vertices 3 and 4 give i = 6 and j = 8,
                // hence 6, 8, 7 and 8, 9, 7.
                const int i = 2 * edge.vert1, j = 2 * edge.vert2;
                out[n + 0] = i;
                out[n + 1] = j;
                out[n + 2] = i + 1;
                out[n + 3] = j;
                out[n + 4] = j + 1;
                out[n + 5] = i + 1;
                n += 6;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * numTris);
}
BENCHMARK(BM_ShadowVolume_loop);

void BM_ShadowVolumeInfinite_ours(benchmark::State& state) {
    ShadowFixture& f = Fixture();
    // Needed in case the other benchmark has already turned the shared cvar off.
    r_useTurboShadow.SetBool(true);
    const shadowLight_t light = {f.origin, f.numFrustums, f.frustums};
    for (auto _ : state) {
        triSurf_t* vol =
            R_CreateShadowVolume(identityMatrix, f.tri, light, SHADOWGEN_DYNAMIC, f.facing.data(), nullptr);
        benchmark::DoNotOptimize(vol);
        R_FreeStaticTriSurfNow(vol);
    }
    state.SetItemsProcessed(state.iterations() * (f.tri->numIndexes / 3));
}
BENCHMARK(BM_ShadowVolumeInfinite_ours);

}  // namespace
