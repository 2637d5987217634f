// The map compiler's vertex weld of one area's triangles against meshoptimizer's remap.
#include <benchmark/benchmark.h>

#include <vector>

#include "renderer/shadows/TriSurf.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/OutputFile.h"

#if VX_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

namespace {

// A floor of 100 x 100 quads: 20,000 triangles whose corners are shared.
vxMapTri* FloorTris() {
    vxMapTri* list = nullptr;
    for (int y = 0; y < 100; y++) {
        for (int x = 0; x < 100; x++) {
            const vxVec3 c[4] = {vxVec3(x * 16.0f, y * 16.0f, 0), vxVec3(x * 16.0f, (y + 1) * 16.0f, 0),
                                 vxVec3((x + 1) * 16.0f, (y + 1) * 16.0f, 0), vxVec3((x + 1) * 16.0f, y * 16.0f, 0)};
            const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& corners : tris) {
                vxMapTri* t = NewMapTri();
                for (int i = 0; i < 3; i++) {
                    t->verts[i].position = c[corners[i]];
                    t->verts[i].texCoord.Set(c[corners[i]].x / 64.0f, c[corners[i]].y / 64.0f);
                    t->verts[i].normal = vxVec3(0, 0, 1);
                }
                t->next = list;
                list = t;
            }
        }
    }
    return list;
}

struct triSurfData_t {
    bool started = false;
};

void StartTriSurfs() {
    static triSurfData_t data;
    if (!data.started) {
        R_InitTriSurfData();
        data.started = true;
    }
}

void BM_TriSurfWeld_ours(benchmark::State& state) {
    StartTriSurfs();
    vxMapTri* list = FloorTris();
    for (auto _ : state) {
        triSurf_t* tri = MapTriListToTriSurface(list);
        benchmark::DoNotOptimize(tri->numVerts);
        R_FreeStaticTriSurf(tri);
    }
    ReleaseTriList(list);
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_TriSurfWeld_ours)->Unit(benchmark::kMillisecond);

#if VX_HAVE_MESHOPTIMIZER
void BM_TriSurfWeld_meshopt(benchmark::State& state) {
    vxMapTri* list = FloorTris();
    struct weldVertex_t {
        float p[3], st[2], n[3];
    };
    std::vector<weldVertex_t> vertexes;
    for (const vxMapTri* t = list; t; t = t->next) {
        for (const vxDrawVert& v : t->verts) {
            vertexes.push_back({{v.position.x, v.position.y, v.position.z},
                                {v.texCoord.x, v.texCoord.y},
                                {v.normal.x, v.normal.y, v.normal.z}});
        }
    }
    ReleaseTriList(list);
    std::vector<unsigned int> remap(vertexes.size());
    std::vector<weldVertex_t> welded(vertexes.size());
    for (auto _ : state) {
        const size_t unique = meshopt_generateVertexRemap(remap.data(), nullptr, vertexes.size(), vertexes.data(),
                                                          vertexes.size(), sizeof(weldVertex_t));
        meshopt_remapVertexBuffer(welded.data(), vertexes.data(), vertexes.size(), sizeof(weldVertex_t), remap.data());
        benchmark::DoNotOptimize(unique);
    }
    state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_TriSurfWeld_meshopt)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
