// bench_ai: the monster's obstacle paths. BM_FindPathAroundObstacles_ours: the path tree round
// 20 actor boxes and 64 wall edges from one side of a hall to the other, beside
// BM_FindPathAroundObstacles_visgraph: a brute-force visibility graph over every outline corner
// with Dijkstra on the same outlines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "game/ai/ObstacleAvoidance.h"

namespace {

// Times the search for a path round 84 boxes in a hall against a brute-force shortest path over
// the boxes' corners. Box() turns two opposite corners into an outline, listed clockwise with y
// up, and takes the bounds once the four points are in. Hall() builds the scene once from a fixed
// seed, and both rows use it with the same start and goal. The peer asks SegmentBlocked() which
// corners can be joined by a straight line.
vxPathObstacle Box(float x0, float y0, float x1, float y1) {
    vxPathObstacle ob;
    ob.winding.AddPoint(vxVec2(x0, y0));
    ob.winding.AddPoint(vxVec2(x0, y1));
    ob.winding.AddPoint(vxVec2(x1, y1));
    ob.winding.AddPoint(vxVec2(x1, y0));
    ob.winding.GetBounds(ob.bounds);
    ob.entity = nullptr;
    return ob;
}

// 20 actors scattered across the hall and 64 thin wall pieces along its two long sides.
const std::vector<vxPathObstacle>& Hall() {
    static std::vector<vxPathObstacle> obstacles;
    if (obstacles.empty()) {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> x(-150, 150), y(-100, 100);
        for (int i = 0; i < 20; i++) {
            const float cx = x(rng), cy = y(rng);
            // Boxes are 34 units wide and may overlap. A centre at y = 100 reaches 117, short of
            // the walls at 150, and one at x = 150 reaches 167, so the start and goal at 230 are
            // never covered.
            obstacles.push_back(Box(cx - 17, cy - 17, cx + 17, cy + 17));
        }
        for (int i = 0; i < 32; i++) {
            // The 32 pieces join end to end from -256 to 256; the last starts at 240.
            const float x0 = -256 + i * 16.0f;
            obstacles.push_back(Box(x0, 150, x0 + 16, 166));
            obstacles.push_back(Box(x0, -166, x0 + 16, -150));
        }
    }
    return obstacles;
}

const vxVec2 REGION[2] = {vxVec2(-512, -512), vxVec2(512, 512)};
const vxVec2 START(-230, 0);
const vxVec2 GOAL(230, 10);

void BM_FindPathAroundObstacles_ours(benchmark::State& state) {
    const std::vector<vxPathObstacle>& obs = Hall();
    vxAvoidancePath path{};
    for (auto _ : state) {
        const bool found = FindPathAroundObstacles2D(obs.data(), static_cast<int>(obs.size()), REGION, START, GOAL,
                                                     0.0f, vxVec2(0, 0), path);
        benchmark::DoNotOptimize(found);
        benchmark::DoNotOptimize(path.seekPos);
    }
}
BENCHMARK(BM_FindPathAroundObstacles_ours);

// Whether the segment passes through an outline's inside (touching its boundary is allowed).
bool SegmentBlocked(const std::vector<vxPathObstacle>& obs, const vxVec2& a, const vxVec2& b) {
    const vxVec2 d = b - a;
    for (const vxPathObstacle& ob : obs) {
        float s1, s2;
        // s1 and s2 are where the line crosses the outline, as fractions of d: 0 is a and 1 is b.
        if (!ob.winding.RayIntersection(a, d, s1, s2)) {
            continue;
        }
        // Cuts the crossing down to the part within the segment. Crossings at 0.25 and 0.75 leave
        // 0.5 and block; crossings at -0.5 and 0 leave nothing, so a segment may start on a box's
        // edge and lead away.
        const float lo = std::fmax(std::fmin(s1, s2), 0.0f);
        const float hi = std::fmin(std::fmax(s1, s2), 1.0f);
        if (hi - lo > 1e-3f) {
            return true;
        }
    }
    return false;
}

float VisibilityGraphPath(const std::vector<vxPathObstacle>& obs, const vxVec2& start, const vxVec2& goal) {
    // The start is node 0 and the goal node 1; with four corners for each of the 84 boxes there
    // are 338 nodes.
    std::vector<vxVec2> nodes = {start, goal};
    for (const vxPathObstacle& ob : obs) {
        for (int i = 0; i < ob.winding.GetNumPoints(); i++) {
            nodes.push_back(ob.winding[i]);
        }
    }
    const size_t n = nodes.size();
    std::vector<float> dist(n, 1e30f);
    std::vector<bool> done(n, false);
    dist[0] = 0.0f;
    for (size_t iter = 0; iter < n; iter++) {
        size_t u = n;
        for (size_t i = 0; i < n; i++) {
            if (!done[i] && (u == n || dist[i] < dist[u])) {
                u = i;
            }
        }
        // Stops when no node is left, when the nearest one can't be reached, or when it is the
        // goal, whose distance is then final.
        if (u == n || dist[u] >= 1e30f || u == 1) {
            break;
        }
        done[u] = true;
        for (size_t v = 0; v < n; v++) {
            if (done[v]) {
                continue;
            }
            const float w = (nodes[v] - nodes[u]).Length();
            // The length is compared first, because the blocking test goes through the obstacles
            // and is needed only where the edge would shorten a path.
            if (dist[u] + w < dist[v] && !SegmentBlocked(obs, nodes[u], nodes[v])) {
                dist[v] = dist[u] + w;
            }
        }
    }
    // Still 1e30 if no path reached the goal.
    return dist[1];
}

void BM_FindPathAroundObstacles_visgraph(benchmark::State& state) {
    const std::vector<vxPathObstacle>& obs = Hall();
    for (auto _ : state) {
        // Collecting the corners happens inside the call, so the row includes building the graph
        // as well as searching it.
        benchmark::DoNotOptimize(VisibilityGraphPath(obs, START, GOAL));
    }
}
BENCHMARK(BM_FindPathAroundObstacles_visgraph);

}  // namespace
