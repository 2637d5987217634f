// bench_ai's segment and obstacle-outline test: 256 seeded moves against 64 seeded convex
// outlines (the obstacle windings of the avoidance), whether each move enters each outline, beside
// CGAL deciding the same with do_intersect of the move's Segment_2 and the edges of the outline's
// Polygon_2 (and the polygon's bounded side for a move that starts inside). Both count the same
// hits, or the pair fails.
#include <benchmark/benchmark.h>

#include <CGAL/Polygon_2.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/intersections.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/geometry/Winding2D.h"
#include "core/math/Vector.h"

namespace {

typedef CGAL::Simple_cartesian<float> vxCgalKernel;
typedef vxCgalKernel::Point_2 vxCgalPoint;
typedef vxCgalKernel::Segment_2 vxCgalSegment;
typedef CGAL::Polygon_2<vxCgalKernel> vxCgalPolygon;

const int NUM_OUTLINES = 64;
const int NUM_MOVES = 256;

struct vxSegmentScene {
    std::vector<vxWinding2D> outlines;
    std::vector<vxVec2> starts;
    std::vector<vxVec2> deltas;
    std::vector<vxCgalPolygon> polygons;
    std::vector<vxCgalSegment> segments;

    vxSegmentScene() {
        std::mt19937 rng(2024);
        auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
        for (int i = 0; i < NUM_OUTLINES; i++) {
            // A convex outline of 4 to 8 corners round a seeded centre, clockwise.
            const vxVec2 centre(uni(-512, 512), uni(-512, 512));
            const int corners = 4 + static_cast<int>(rng() % 5);
            const float radius = uni(16, 64);
            vxWinding2D w;
            vxCgalPolygon p;
            for (int k = 0; k < corners; k++) {
                const float a = -2.0f * 3.14159265f * static_cast<float>(k) / static_cast<float>(corners);
                const vxVec2 corner(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
                w.AddPoint(corner);
                p.push_back(vxCgalPoint(corner.x, corner.y));
            }
            outlines.push_back(w);
            polygons.push_back(p);
        }
        for (int i = 0; i < NUM_MOVES; i++) {
            const vxVec2 start(uni(-512, 512), uni(-512, 512));
            const vxVec2 delta(uni(-256, 256), uni(-256, 256));
            starts.push_back(start);
            deltas.push_back(delta);
            segments.push_back(
                vxCgalSegment(vxCgalPoint(start.x, start.y), vxCgalPoint(start.x + delta.x, start.y + delta.y)));
        }
    }
};

const vxSegmentScene& Scene() {
    static const vxSegmentScene* scene = new vxSegmentScene;
    return *scene;
}

// Whether the move enters the outline: its line's two crossings span part of the move.
bool MoveEnters(const vxWinding2D& w, const vxVec2& start, const vxVec2& delta) {
    float s1, s2;
    if (!w.RayIntersection(start, delta, s1, s2)) {
        return false;
    }
    return std::min(s1, s2) <= 1.0f && std::max(s1, s2) >= 0.0f;
}

int CountOurs(const vxSegmentScene& s) {
    int hits = 0;
    for (int m = 0; m < NUM_MOVES; m++) {
        for (int o = 0; o < NUM_OUTLINES; o++) {
            hits += MoveEnters(s.outlines[o], s.starts[m], s.deltas[m]) ? 1 : 0;
        }
    }
    return hits;
}

bool CgalEnters(const vxCgalPolygon& p, const vxCgalSegment& seg) {
    for (auto edge = p.edges_begin(); edge != p.edges_end(); ++edge) {
        if (CGAL::do_intersect(seg, *edge)) {
            return true;
        }
    }
    return p.bounded_side(seg.source()) != CGAL::ON_UNBOUNDED_SIDE;
}

int CountCgal(const vxSegmentScene& s) {
    int hits = 0;
    for (int m = 0; m < NUM_MOVES; m++) {
        for (int o = 0; o < NUM_OUTLINES; o++) {
            hits += CgalEnters(s.polygons[o], s.segments[m]) ? 1 : 0;
        }
    }
    return hits;
}

// The pair compares only when both find the same moves entering the same outlines.
bool SameHits(benchmark::State& state) {
    const int ours = CountOurs(Scene());
    const int cgal = CountCgal(Scene());
    state.counters["hits"] = ours;
    if (ours != cgal) {
        state.SkipWithError("CGAL and ours find different hits");
        return false;
    }
    return true;
}

void BM_SegmentWinding_ours(benchmark::State& state) {
    if (!SameHits(state)) {
        return;
    }
    const vxSegmentScene& s = Scene();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CountOurs(s));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * NUM_MOVES * NUM_OUTLINES);
}
BENCHMARK(BM_SegmentWinding_ours)->Unit(benchmark::kMicrosecond);

void BM_SegmentWinding_cgal(benchmark::State& state) {
    if (!SameHits(state)) {
        return;
    }
    const vxSegmentScene& s = Scene();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CountCgal(s));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * NUM_MOVES * NUM_OUTLINES);
}
BENCHMARK(BM_SegmentWinding_cgal)->Unit(benchmark::kMicrosecond);

}  // namespace
