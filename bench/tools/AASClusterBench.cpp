// The AAS compiler's clustering of a 10,000-area navigation file (square blocks of areas joined
// by portal areas) beside Boost's connected components over the same reachability graph
// without the portal areas; and the reachabilities of the same file.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/lib/Lib.h"
#include "tests/support/AASGen.h"
#include "tests/support/TestCommon.h"
#include "tools/aascompiler/Clustering.h"
#include "tools/aascompiler/Reachability.h"

#ifdef VX_HAVE_BOOST_GRAPH
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/connected_components.hpp>
#endif

namespace {

// 10 by 10 blocks of 10 by 10 areas, with 180 doorways between them, and their reachabilities.
vxAASFileLocal* ClusterFile() {
    static std::unique_ptr<vxAASFileLocal> file;
    if (!file) {
        common = &testCommon;
        vxLib::common = &testCommon;
        vxAASGenSpec spec = vxAASGenBlocks(10, 10, 10, 64, 48, 7);
        spec.clockwise = true;
        file.reset(vxAASGenBuild(spec));
        // The links the pipeline gives it, laid out as the compiler allocates them.
        vxAASReachabilityBuilder().MakeReachabilities(nullptr, file.get());
        testCommon.Reset();
    }
    return file.get();
}

void BM_FormClusters_ours(benchmark::State& state) {
    vxAASFileLocal* file = ClusterFile();
    vxAASClusterBuilder builder;
    builder.SetFile(file);
    for (auto _ : state) {
        file->DeleteClusters();
        builder.CollectPortals();
        benchmark::DoNotOptimize(builder.FormClusters());
    }
    state.counters["areas"] = file->GetNumAreas() - 1;
    state.counters["clusters"] = file->GetNumClusters() - 1;
}
BENCHMARK(BM_FormClusters_ours)->Unit(benchmark::kMicrosecond);

#ifdef VX_HAVE_BOOST_GRAPH
void BM_FormClusters_bgl(benchmark::State& state) {
    const vxAASFileLocal* file = ClusterFile();
    typedef boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS> Graph;
    const int numAreas = file->GetNumAreas();
    Graph graph(numAreas);
    auto isPortal = [file](int areaNum) { return (file->GetArea(areaNum).contents & AREACONTENTS_CLUSTERPORTAL) != 0; };
    for (int i = 1; i < numAreas; i++) {
        for (const vxAASReachability* r = file->GetArea(i).reach; r; r = r->next) {
            if (!isPortal(i) && !isPortal(r->toAreaNum)) {
                boost::add_edge(i, r->toAreaNum, graph);
            }
        }
    }
    std::vector<int> component(numAreas);
    int count = 0;
    for (auto _ : state) {
        count = boost::connected_components(graph, component.data());
        benchmark::DoNotOptimize(component.data());
    }
    // The dummy area 0 and every portal area stand alone.
    state.counters["components"] = count;
}
BENCHMARK(BM_FormClusters_bgl)->Unit(benchmark::kMicrosecond);
#endif

void BM_MakeReachabilities_ours(benchmark::State& state) {
    std::unique_ptr<vxAASFileLocal> file(vxAASGenBuild(vxAASGenGrid(static_cast<int>(state.range(0)), 10, 64, 48)));
    file->Settings().maxFallHeight = 64;
    vxAASReachabilityBuilder builder;
    for (auto _ : state) {
        testCommon.Reset();
        builder.MakeReachabilities(nullptr, file.get());
    }
    state.counters["areas"] = file->GetNumAreas() - 1;
}
BENCHMARK(BM_MakeReachabilities_ours)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
