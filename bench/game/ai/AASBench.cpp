// bench_aas: the navigation file's load, point lookup and trace beside plain peers. The load
// reads a generated file of about 30 MB beside a fast_float token loop over the same text; the
// point lookup walks the generated tree beside a plain array walk of the same
// planes; the trace crosses 10 areas beside the same walk with a std::vector stack. The
// runtime's routes on a 10,000-area grid of 16 clusters, cold (every cache freed) beside
// Boost's Dijkstra over the same graph and warm (a cached goal); its goal search beside a
// std::priority_queue Dijkstra asking the same callback.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/lib/Lib.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "game/ai/AASFileManager.h"
#include "game/ai/AASLocal.h"
#include "tests/support/AASGen.h"
#include "tests/support/TestCommon.h"

#ifdef VX_HAVE_FAST_FLOAT
#include <fast_float/fast_float.h>
#endif
#ifdef VX_HAVE_BOOST_GRAPH
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#endif
#include <queue>

namespace {

// Generates navigation files in memory and times loading, point lookup, tracing and routing on
// them, with plain peer loops fed the same data. Files() has to run before a map is loaded,
// because it points the engine's globals at the in-memory file system and the test console; the
// fixtures therefore call it first. The big text, the tree and the route grid are function-local
// statics built on first use, before the timed loops start, and later rows share them. Random
// points and area pairs come from fixed seeds, so a row and its peer see the same input.
vxAASMemoryFiles& Files() {
    static vxAASMemoryFiles files;
    static bool installed = false;
    if (!installed) {
        common = &testCommon;
        vxLib::common = &testCommon;
        vxLib::Init();
        fileSystem = &files;
        vxLib::fileSystem = &files;
        installed = true;
    }
    return files;
}

// The largest grid the format's 16-bit area numbers hold, 181 by 181 boxes: about 30 MB.
const std::string& BigText() {
    static std::string text;
    if (text.empty()) {
        Files();
        // 181 * 181 is 32,761, which fits a signed 16-bit number; 182 * 182 would be 33,124, past
        // the limit of 32,767.
        std::unique_ptr<vxAASFileLocal> file(vxAASGenBuild(vxAASGenGrid(181, 181, 64, 48)));
        text = vxAASGenText(*file, 0);
        Files().files["maps/big.aas48"] = text;
    }
    return text;
}

void BM_AASLoad_ours(benchmark::State& state) {
    const std::string& text = BigText();
    for (auto _ : state) {
        vxAASFile* file = aasFileManager->LoadAAS("maps/big.aas48", 0);
        benchmark::DoNotOptimize(file);
        // The free sits inside the timed loop, so the row measures a load together with its
        // release, and loaded files don't pile up over the rounds.
        aasFileManager->FreeAAS(file);
        testCommon.Reset();
    }
    // Both load rows report bytes of the same text, so their throughput compares directly even
    // though they do different work on it.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AASLoad_ours)->Unit(benchmark::kMillisecond);

#ifdef VX_HAVE_FAST_FLOAT
// The peer: every blank-separated token, numbers converted with fast_float.
void BM_AASLoad_fastfloat(benchmark::State& state) {
    const std::string& text = BigText();
    for (auto _ : state) {
        double sum = 0;
        const char* p = text.data();
        const char* end = p + text.size();
        while (p < end) {
            // Brackets are skipped here as well as blanks. The scan below stops at a closing
            // bracket, so without skipping it here p would stay on that bracket forever.
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '(' || *p == ')')) {
                p++;
            }
            const char* tokenEnd = p;
            while (tokenEnd < end && *tokenEnd != ' ' && *tokenEnd != '\t' && *tokenEnd != '\n' && *tokenEnd != ')') {
                tokenEnd++;
            }
            float value = 0;
            // A token that doesn't begin as a number returns an error and adds nothing. "( 12 3.5
            // )" gives the tokens 12 and 3.5 and adds 15.5.
            if (fast_float::from_chars(p, tokenEnd, value).ec == std::errc()) {
                sum += value;
            }
            p = tokenEnd;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AASLoad_fastfloat)->Unit(benchmark::kMillisecond);
#endif

// The same grid's tree (its depth reported as "depth"), and its nodes and planes copied into
// plain arrays.
struct vxTreeFixture {
    std::unique_ptr<vxAASFileLocal> file;
    std::vector<vxPlane> planes;
    std::vector<vxAASNode> nodes;
    std::vector<vxVec3> points;

    vxTreeFixture() {
        Files();
        file.reset(vxAASGenBuild(vxAASGenGrid(181, 181, 64, 48)));
        // Copied in index order, so a node's planeNum and child numbers find the same entries in
        // these vectors as in the file.
        for (int i = 0; i < file->GetNumPlanes(); i++) {
            planes.push_back(file->GetPlane(i));
        }
        for (int i = 0; i < file->GetNumNodes(); i++) {
            nodes.push_back(file->GetNode(i));
        }
        unsigned int state = 7;
        for (int i = 0; i < 1024; i++) {
            state = state * 1664525u + 1013904223u;
            // The shift leaves 24 bits, which a float holds exactly, and dividing by 2^24 gives a
            // fraction from 0 to just under 1. Scaled by the grid's side of 181 * 64 = 11,584
            // units, a shifted value of 8,388,608 becomes 0.5 and then 5,792, so points stay
            // within the grid.
            const float x = static_cast<float>(state >> 8) / 16777216.0f * 181 * 64;
            state = state * 1664525u + 1013904223u;
            const float y = static_cast<float>(state >> 8) / 16777216.0f * 181 * 64;
            points.push_back(vxVec3(x, y, 24));
        }
    }
};

vxTreeFixture& Tree() {
    static vxTreeFixture tree;
    return tree;
}

void BM_PointAreaNum_ours(benchmark::State& state) {
    vxTreeFixture& tree = Tree();
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index from 1,023 back to 0; it works because the number of points is
        // a power of two.
        benchmark::DoNotOptimize(tree.file->PointAreaNum(tree.points[i++ & 1023]));
    }
    state.counters["depth"] = tree.file->MaxTreeDepth();
}
BENCHMARK(BM_PointAreaNum_ours);

int LoopPointAreaNum(const vxTreeFixture& tree, const vxVec3& p) {
    // The walk starts at node 1. A positive child is another node, a negative one is an area
    // number negated, and 0 is no area, so a child of -57 ends the loop and returns 57. A point
    // exactly on a plane goes to children[0].
    int n = 1;
    while (n > 0) {
        const vxAASNode& node = tree.nodes[n];
        n = tree.planes[node.planeNum].Distance(p) >= 0.0f ? node.children[0] : node.children[1];
    }
    return -n;
}

void BM_PointAreaNum_loop(benchmark::State& state) {
    vxTreeFixture& tree = Tree();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoopPointAreaNum(tree, tree.points[i++ & 1023]));
    }
}
BENCHMARK(BM_PointAreaNum_loop);

// Ten areas along a row, from the middle of the first box to the middle of the tenth.
const vxVec3 traceStart(32, 1000, 24);
// The end is x = 608, the middle of the box from 576 to 640. Both points have y = 1000, inside the
// row from 960 to 1024 and well away from its edges, so the trace stays in one row.
const vxVec3 traceEnd(32 + 9 * 64, 1000, 24);

void BM_Trace_ours(benchmark::State& state) {
    vxTreeFixture& tree = Tree();
    int areas[16];
    for (auto _ : state) {
        vxAASTrace trace;
        // The limit has to match the length of the array. Ten areas leave room to spare, so the
        // row isn't cut short by a full list.
        trace.maxAreas = 16;
        trace.areas = areas;
        benchmark::DoNotOptimize(tree.file->Trace(trace, traceStart, traceEnd));
        benchmark::DoNotOptimize(trace.numAreas);
    }
}
BENCHMARK(BM_Trace_ours);

// The same walk with its stack in a std::vector.
int LoopTrace(const vxTreeFixture& tree, const vxVec3& start, const vxVec3& end, int* areas, int maxAreas) {
    struct Entry {
        vxVec3 s, e;
        int node;
    };
    // An entry is a piece of the segment and the node it still has to enter. The piece nearer the
    // start is kept on top, so areas are written in the order the segment crosses them.
    std::vector<Entry> stack;
    stack.push_back({start, end, 1});
    int numAreas = 0;
    while (!stack.empty()) {
        Entry& top = stack.back();
        if (top.node <= 0) {
            // Node 0 is a leaf without an area: the whole trace ends there, and pieces still on
            // the stack are dropped.
            if (top.node == 0) {
                return numAreas;
            }
            // Areas past the limit are counted but not stored, so the array isn't overrun and the
            // result can be larger than maxAreas.
            if (numAreas < maxAreas) {
                areas[numAreas] = -top.node;
            }
            numAreas++;
            stack.pop_back();
            continue;
        }
        const vxAASNode& node = tree.nodes[top.node];
        const vxPlane& plane = tree.planes[node.planeNum];
        const float f = plane.Distance(top.s);
        const float b = plane.Distance(top.e);
        // Ends within 0.1 of the plane count as being on either side, so a piece that only grazes
        // it isn't split. With f = 5 and b = -0.05 it goes whole to children[0]; a piece lying in
        // the plane passes both tests and goes there too.
        if (f >= -0.1f && b >= -0.1f) {
            top.node = node.children[0];
        } else if (f < 0.1f && b < 0.1f) {
            top.node = node.children[1];
        } else {
            // The cut is moved 0.125 units back towards the start, so mid lies on the start's
            // side. With f = 32 and b = -32, k is 31.875 / 64, about 0.498. The ends are more than
            // 0.2 apart across the plane here, so the divisor can't be 0.
            float k = f >= 0 ? (f - 0.125f) / (f - b) : (f + 0.125f) / (f - b);
            // A start very close to the plane puts k below 0: f = 0.11 and b = -10 give -0.015 /
            // 10.11. The clamp keeps the cut just inside the piece.
            k = k < 0 ? 0.001f : (k > 1 ? 0.999f : k);
            const vxVec3 mid = top.s + k * (top.e - top.s);
            // Built before top is overwritten, since it needs the old start and end. The push
            // comes last because it may move the vector's storage and leave top and its reference
            // dangling.
            const Entry nearPart = {top.s, mid, f >= 0 ? node.children[0] : node.children[1]};
            top = {mid, top.e, f >= 0 ? node.children[1] : node.children[0]};
            stack.push_back(nearPart);
        }
    }
    return numAreas;
}

void BM_Trace_vector(benchmark::State& state) {
    vxTreeFixture& tree = Tree();
    int areas[16];
    for (auto _ : state) {
        benchmark::DoNotOptimize(LoopTrace(tree, traceStart, traceEnd, areas, 16));
    }
}
BENCHMARK(BM_Trace_vector);

}  // namespace

namespace {

const int ROUTE_FLAGS = TRAVEL_WALK | TRAVEL_AIR;

// 4 by 4 blocks of 25 by 25 boxes, the blocks joined by doorways: 10,000 areas and 24 portals.
struct vxRouteFixture {
    vxAASLocal aas;
    std::vector<std::pair<int, int>> pairs;  // start, goal
    int numAreas = 0;

    vxRouteFixture() {
        Files();
        std::unique_ptr<vxAASFileLocal> file(vxAASGenBuild(vxAASGenBlocks(4, 4, 25, 64, 48, 3)));
        Files().files["maps/route.aas48"] = vxAASGenText(*file, 0);
        aas.Init("maps/route.aas48", 0);
        testCommon.Reset();
        numAreas = aas.File()->GetNumAreas();
        unsigned int state = 11;
        while (pairs.size() < 64) {
            state = state * 1664525u + 1013904223u;
            // Gives 1 to numAreas - 1, leaving out area 0, which stands for no area.
            const int s = 1 + static_cast<int>((state >> 8) % (numAreas - 1));
            state = state * 1664525u + 1013904223u;
            const int g = 1 + static_cast<int>((state >> 8) % (numAreas - 1));
            // Pairs that start at their own goal, and goals whose cluster number isn't positive,
            // are drawn again until 64 are found. That count is a power of two, as the & 63 in the
            // route rows needs.
            if (s != g && aas.File()->GetArea(g).cluster > 0) {
                pairs.push_back({s, g});
            }
        }
    }
};

vxRouteFixture& Routes() {
    static vxRouteFixture routes;
    return routes;
}

void BM_RouteCold_ours(benchmark::State& state) {
    vxRouteFixture& f = Routes();
    size_t i = 0;
    for (auto _ : state) {
        // The clock stops while the caches are freed, so only the search that has to fill them
        // again is timed.
        state.PauseTiming();
        f.aas.FreeRoutingCaches();
        const std::pair<int, int>& p = f.pairs[i++ & 63];
        state.ResumeTiming();
        int time;
        vxAASReachability* reach;
        benchmark::DoNotOptimize(
            f.aas.RouteToGoalArea(p.first, f.aas.AreaCenter(p.first), p.second, ROUTE_FLAGS, time, &reach));
        benchmark::DoNotOptimize(time);
    }
}
BENCHMARK(BM_RouteCold_ours)->Unit(benchmark::kMicrosecond);

#ifdef VX_HAVE_BOOST_GRAPH
// The same areas and reachabilities reversed, each weighted with its travel time and one unit
// inside the area it enters; one Dijkstra from the goal gives the time of every start.
void BM_RouteCold_bgl(benchmark::State& state) {
    vxRouteFixture& f = Routes();
    using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                        boost::property<boost::edge_weight_t, int>>;
    // The benchmark library may call this function several times with growing iteration counts;
    // the static graph and its flag keep the edges from being added twice.
    static Graph graph(f.numAreas);
    static bool built = false;
    if (!built) {
        for (int a = 1; a < f.numAreas; a++) {
            for (const vxAASReachability* r = f.aas.File()->GetArea(a).reach; r; r = r->next) {
                // A reachability from area 5 to area 6 with travel time 20 becomes an edge from 6
                // to 5 of weight 21.
                boost::add_edge(r->toAreaNum, a, r->travelTime + 1, graph);
            }
        }
        built = true;
    }
    // Dijkstra sets the whole distance map at its start, so the vector is reused between rounds
    // without clearing.
    std::vector<int> dist(f.numAreas);
    size_t i = 0;
    for (auto _ : state) {
        const std::pair<int, int>& p = f.pairs[i++ & 63];
        boost::dijkstra_shortest_paths(graph, p.second, boost::distance_map(dist.data()));
        benchmark::DoNotOptimize(dist[p.first]);
    }
}
BENCHMARK(BM_RouteCold_bgl)->Unit(benchmark::kMicrosecond);
#endif

void BM_RouteWarm_ours(benchmark::State& state) {
    vxRouteFixture& f = Routes();
    f.aas.FreeRoutingCaches();
    const int goal = f.pairs[0].second;
    // The centres are worked out here so that the timed loop holds only the route call. Routing
    // once from each start to the one goal fills the caches the loop then reads.
    std::vector<vxVec3> origins;
    for (const std::pair<int, int>& p : f.pairs) {
        origins.push_back(f.aas.AreaCenter(p.first));
        int time;
        vxAASReachability* reach;
        f.aas.RouteToGoalArea(p.first, origins.back(), goal, ROUTE_FLAGS, time, &reach);
    }
    size_t i = 0;
    for (auto _ : state) {
        const size_t k = i++ & 63;
        int time;
        vxAASReachability* reach;
        benchmark::DoNotOptimize(f.aas.RouteToGoalArea(f.pairs[k].first, origins[k], goal, ROUTE_FLAGS, time, &reach));
        benchmark::DoNotOptimize(time);
    }
}
BENCHMARK(BM_RouteWarm_ours);

// Accepts every area of the far corner's block.
class vxFarBlock : public vxAASCallback {
public:
    int cluster = 0;
    bool TestArea(const vxAAS* aas, int areaNum) override {
        // The cast holds only if the caller passes a vxAASLocal; both search rows pass the route
        // fixture's.
        return static_cast<const vxAASLocal*>(aas)->File()->GetArea(areaNum).cluster == cluster;
    }
};

vxFarBlock& FarBlock() {
    static vxFarBlock callback;
    // Cluster 0 marks the callback as not yet set up. Reading the last cluster's number through
    // Routes() also makes sure the grid is loaded first.
    if (!callback.cluster) {
        callback.cluster = Routes().aas.File()->GetNumClusters() - 1;
    }
    return callback;
}

void BM_FindNearestGoal_ours(benchmark::State& state) {
    vxRouteFixture& f = Routes();
    vxFarBlock& callback = FarBlock();
    const vxVec3 origin = f.aas.AreaCenter(1);
    for (auto _ : state) {
        vxAASGoal goal;
        benchmark::DoNotOptimize(f.aas.FindNearestGoal(goal, 1, origin, origin, ROUTE_FLAGS, nullptr, 0, callback));
        benchmark::DoNotOptimize(goal.area);
    }
}
BENCHMARK(BM_FindNearestGoal_ours)->Unit(benchmark::kMicrosecond);

// In-area time as the runtime counts it on the grid's dry floors.
unsigned short WalkTime(const vxVec3& a, const vxVec3& b) {
    // A third of the distance, cut to a whole number and at least 1: 64 units take 21, and 2 units
    // take 1 rather than 0.
    const float d = (b - a).Length() * 0.33333334f;
    return d < 1.0f ? 1 : static_cast<unsigned short>(d);
}

// The same search with a binary heap: the same costs, the same callback on the same areas.
int PriorityQueueNearestGoal(const vxAASFile& file, int start, const vxVec3& origin, vxAASCallback& callback,
                             const vxAAS* aas, std::vector<unsigned short>& best, std::vector<vxVec3>& starts) {
    struct Item {
        unsigned short time;
        int area;
        // The comparison is reversed because std::priority_queue hands out its largest item, and
        // the search needs the smallest time first.
        bool operator<(const Item& o) const { return time > o.time; }
    };
    // 0 means not reached yet. The start gets 1 although its queue entry has time 0, so it counts
    // as reached and a path leading back to it is turned down. The starts vector needs no
    // clearing: an entry is written before its area is pushed.
    std::fill(best.begin(), best.end(), 0);
    std::priority_queue<Item> open;
    best[start] = 1;
    starts[start] = origin;
    open.push({0, start});
    unsigned short bestTime = 0;
    int bestArea = 0;
    while (!open.empty()) {
        const Item top = open.top();
        open.pop();
        // Times only grow along a path, so once the smallest open time reaches the best goal's, no
        // later area can beat it.
        if (bestTime && top.time >= bestTime) {
            break;
        }
        for (const vxAASReachability* r = file.GetArea(top.area).reach; r; r = r->next) {
            if (r->travelType & ~ROUTE_FLAGS) {
                continue;
            }
            const unsigned short t =
                static_cast<unsigned short>(top.time + WalkTime(starts[top.area], r->start) + r->travelTime);
            if (best[r->toAreaNum] && t >= best[r->toAreaNum]) {
                continue;
            }
            best[r->toAreaNum] = t;
            // The next walk inside that area is measured from where this reachability ends, not
            // from the area's centre.
            starts[r->toAreaNum] = r->end;
            // An area reached faster is pushed again while its slower entry stays queued. When
            // that one comes up, its times lose against best and it changes nothing.
            open.push({t, r->toAreaNum});
            const unsigned short t2 =
                static_cast<unsigned short>(t + WalkTime(r->end, file.GetArea(r->toAreaNum).center));
            // A goal is judged by the time to its centre. The cheap comparison goes first, so the
            // callback is asked only about areas that could become the new best.
            if ((!bestTime || t2 < bestTime) && callback.TestArea(aas, r->toAreaNum)) {
                bestTime = t2;
                bestArea = r->toAreaNum;
            }
        }
    }
    return bestArea;
}

void BM_FindNearestGoal_pq(benchmark::State& state) {
    vxRouteFixture& f = Routes();
    vxFarBlock& callback = FarBlock();
    const vxVec3 origin = f.aas.AreaCenter(1);
    // Allocated once, outside the timing; clearing best for a new search is still part of the
    // measured work.
    std::vector<unsigned short> best(f.numAreas);
    std::vector<vxVec3> starts(f.numAreas);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PriorityQueueNearestGoal(*f.aas.File(), 1, origin, callback, &f.aas, best, starts));
    }
}
BENCHMARK(BM_FindNearestGoal_pq)->Unit(benchmark::kMicrosecond);

}  // namespace
