// The breakable pane beside its peers: finding the neighbours of about 10,000 shards of a
// 1024 x 1024 pane against OpenMesh's half-edge build of the same welded triangles, and cutting
// an 870 x 870 pane into about 10,000 shards against voro++ computing 10,000 cells in a slab.
#include <benchmark/benchmark.h>

#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <cmath>
#include <map>
#include <random>
#include <tuple>
#include <vector>
#include <voro++/voro++.hh>

#include "bench/game/EntityBenchWorld.h"
#include "game/items/BrittleFracture.h"
#include "tests/game/items/GlassTestSupport.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

// Times two jobs on a breakable pane, each against a library doing comparable work. vxPaneFixture
// spawns a pane entity from a two-triangle model, and the pane's own benchmarks relink or recut
// its shards in the timed loop. For the linking peer, WeldedTriangles flattens the same shards
// once, before timing, into shared points and index triples, from which OpenMesh builds a mesh per
// iteration. The splitting peer computes the Voronoi cells of fixed random points. Fixed seeds
// keep the input the same from run to run, and each benchmark reports its piece count as "shards".
typedef OpenMesh::TriMesh_ArrayKernelT<> vxBenchMesh;

// A pane of width by width in the y-z plane as two triangles.
vxSurfaceModel* PaneModel(const char* name, float width) {
    vxSurfaceModel* model = new vxSurfaceModel;
    model->name = name;
    triSurf_t* tri = model->AllocSurfaceTriangles(4, 6);
    const vxVec3 corners[4] = {vxVec3(0, 0, 0), vxVec3(0, width, 0), vxVec3(0, width, width), vxVec3(0, 0, width)};
    for (int i = 0; i < 4; i++) {
        tri->verts[i] = vxDrawVert();
        tri->verts[i].position = corners[i];
    }
    // The triangles share the diagonal from corner 0 to corner 2 and wind the same way round, so
    // both face the same side of the pane.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int k : order) {
        tri->indexes[tri->numIndexes++] = k;
    }
    tri->numVerts = 4;
    model->AddSurface({0, nullptr, tri});
    return model;
}

class vxPaneFixture {
public:
    explicit vxPaneFixture(float width) : bench(&world), savedModels(renderModelManager) {
        // The spawn below is given the model's name alone, so the manager must be in place and
        // hold the model before it.
        renderModelManager = &models;
        model = PaneModel("models/benchpane", width);
        models.models[model->name] = model;
        bench.game.defs["bench_pane"].Set("spawnclass", "vxBrittleFracture");
        // Seeded ahead of the spawn, so two fixtures of the same width cut the same shards and the
        // linking peers work on equal input.
        bench.game.random.SetSeed(1);
        vxDict args;
        args.Set("classname", "bench_pane");
        args.Set("model", "models/benchpane");
        args.Set("maxShardArea", "100");
        vxEntity* ent = nullptr;
        bench.game.SpawnEntityFromDict(args, &ent);
        pane = static_cast<vxBrittleFracture*>(ent);
    }
    ~vxPaneFixture() {
        // The benchmark deletes the model itself, so the map just forgets the pointer here.
        models.models.clear();
        renderModelManager = savedModels;
    }

    // Declared before bench, whose constructor takes its address, and so destroyed after it.
    vxRenderWorldDouble world;
    vxEntityBenchWorld bench;
    vxSurfaceModels models;
    vxSurfaceModel* model = nullptr;  // the pane entity's model manager does not free it
    vxBrittleFracture* pane = nullptr;
    vxRenderModelManager* savedModels;
};

void BM_PaneLink_ours(benchmark::State& state) {
    vxPaneFixture fixture(1024.0f);
    for (auto _ : state) {
        fixture.pane->RelinkNeighbours();
        benchmark::DoNotOptimize(fixture.pane->Shard(0).neighbours.Num());
    }
    state.counters["shards"] = fixture.pane->NumShards();
    delete fixture.model;
}
BENCHMARK(BM_PaneLink_ours)->Unit(benchmark::kMillisecond);

// The shards' fans in world space, with their corners welded within a tenth of a unit.
void WeldedTriangles(const vxBrittleFracture& pane, std::vector<vxVec3>& points, std::vector<int>& triangles) {
    std::map<std::tuple<long, long, long>, int> welded;
    auto index = [&](const vxVec3& p) {
        // Corners are matched by rounded grid cell, not by distance: 12.32 and 12.34 both give
        // 123, while 12.36 gives 124.
        const std::tuple<long, long, long> key(std::lround(p.x * 10.0f), std::lround(p.y * 10.0f),
                                               std::lround(p.z * 10.0f));
        auto it = welded.find(key);
        if (it != welded.end()) {
            return it->second;
        }
        // The first corner to reach a cell supplies the point; later ones reuse its index and
        // their own position is dropped.
        points.push_back(p);
        welded[key] = static_cast<int>(points.size()) - 1;
        return static_cast<int>(points.size()) - 1;
    };
    for (int i = 0; i < pane.NumShards(); i++) {
        const vxBrittleShard& s = pane.Shard(i);
        // A winding of n points gives n - 2 triangles around point 0: five points make (0,1,2),
        // (0,2,3) and (0,3,4), and fewer than three make none.
        for (int j = 2; j < s.winding.GetNumPoints(); j++) {
            const int a = index(s.WorldPoint(0));
            const int b = index(s.WorldPoint(j - 1));
            const int c = index(s.WorldPoint(j));
            // Corners the weld made one leave a triangle of no area, which no mesh holds.
            if (a == b || b == c || a == c) {
                continue;
            }
            triangles.push_back(a);
            triangles.push_back(b);
            triangles.push_back(c);
        }
    }
}

void BM_PaneLink_openmesh(benchmark::State& state) {
    std::vector<vxVec3> points;
    std::vector<int> triangles;
    {
        // The fixture lives in this block alone: the timed loop needs just the points and
        // triangles copied out of it.
        vxPaneFixture fixture(1024.0f);
        WeldedTriangles(*fixture.pane, points, triangles);
        state.counters["shards"] = fixture.pane->NumShards();
        delete fixture.model;
    }
    // Sized once outside the loop, so that this array's allocation is not charged to OpenMesh; its
    // handles are overwritten for each new mesh.
    std::vector<vxBenchMesh::VertexHandle> handles(points.size());
    int refused = 0;
    for (auto _ : state) {
        // A new mesh per iteration, so its growth and its destruction are part of the measured
        // time.
        vxBenchMesh mesh;
        for (size_t i = 0; i < points.size(); i++) {
            handles[i] = mesh.add_vertex(vxBenchMesh::Point(points[i].x, points[i].y, points[i].z));
        }
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            // add_face returns an invalid handle for a triangle that would break the mesh's
            // manifold rule, such as a third face on one edge. The count runs over all iterations
            // and is checked after the loop.
            refused +=
                mesh.add_face(handles[triangles[t]], handles[triangles[t + 1]], handles[triangles[t + 2]]).is_valid()
                    ? 0
                    : 1;
        }
        benchmark::DoNotOptimize(mesh.n_edges());
    }
    // A face the mesh refuses is work the peer leaves undone.
    if (refused) {
        state.SkipWithError("OpenMesh refused some of the shards' triangles");
    }
}
BENCHMARK(BM_PaneLink_openmesh)->Unit(benchmark::kMillisecond);

void BM_PaneSplit_ours(benchmark::State& state) {
    vxPaneFixture fixture(870.0f);
    for (auto _ : state) {
        // The same seed as the fixture's, reset each time so that every iteration cuts the pane
        // from the same random sequence.
        fixture.bench.game.random.SetSeed(1);
        fixture.pane->RebuildShards(fixture.model);
        benchmark::DoNotOptimize(fixture.pane->NumShards());
    }
    state.counters["shards"] = fixture.pane->NumShards();
    delete fixture.model;
}
BENCHMARK(BM_PaneSplit_ours)->Unit(benchmark::kMillisecond);

void BM_PaneSplit_voro(benchmark::State& state) {
    const int cells = 10000;
    const double width = 870.0;
    std::mt19937 random(1);
    std::uniform_real_distribution<double> along(0.0, width);
    std::uniform_real_distribution<double> across(0.0, 1.0);
    std::vector<double> xs(cells), ys(cells), zs(cells);
    for (int i = 0; i < cells; i++) {
        xs[i] = along(random);
        ys[i] = along(random);
        zs[i] = across(random);
    }
    for (auto _ : state) {
        // The 100 x 100 x 1 blocks hold one point each on average, with room for 8 before a block
        // has to grow. None of the axes is periodic, so cells at the border are cut off by the
        // box.
        voro::container con(0.0, width, 0.0, width, 0.0, 1.0, 100, 100, 1, false, false, false, 8);
        for (int i = 0; i < cells; i++) {
            con.put(i, xs[i], ys[i], zs[i]);
        }
        voro::c_loop_all loop(con);
        voro::voronoicell cell;
        double volume = 0.0;
        // start() already stands on the first point, hence the do-while; it returns false for an
        // empty container.
        if (loop.start()) {
            do {
                if (con.compute_cell(cell, loop)) {
                    // Summing the volumes gives the cells a visible use; together they should come
                    // near the slab's 870 x 870 x 1 = 756,900.
                    volume += cell.volume();
                }
            } while (loop.inc());
        }
        benchmark::DoNotOptimize(volume);
    }
    state.counters["shards"] = cells;
}
BENCHMARK(BM_PaneSplit_voro)->Unit(benchmark::kMillisecond);

}  // namespace
