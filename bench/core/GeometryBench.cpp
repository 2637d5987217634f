// Winding clipping and splitting of 8 to 64 point windings, and bounds against planes, segments
// and rays; the bounds plane side beside a minimal hand-written loop over the same data.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/geometry/Bounds.h"
#include "core/geometry/Winding.h"
#include "core/math/Plane.h"

namespace {

// A regular polygon on a tilted plane, clockwise seen from its front.
void MakePolygon(vxWinding& w, int n) {
    // Points are appended one at a time below, so the winding is emptied first; otherwise points
    // it already held would stay in front of the polygon.
    w.Clear();
    for (int k = 0; k < n; k++) {
        // The angle falls as k grows, which gives the clockwise order. With n = 8 the steps are 45
        // degrees: 0.2 rad, then about -0.585, and so on round the circle.
        const float a = 0.2f - vxMath::TwoPi * k / n;
        // Radius 100 in x and y; height and both texture coordinates climb with k, so interpolated
        // values differ from edge to edge. The last of 64 points has z = 18.9, s = 0.63 and t =
        // 1.26.
        w.AddPoint(vxVec5(100 * std::cos(a), 100 * std::sin(a), 0.3f * k, 0.01f * k, 0.02f * k));
    }
}

// Planes through the polygon at varied angles and offsets.
std::vector<vxPlane> CuttingPlanes(int count) {
    std::vector<vxPlane> planes(count);
    for (int i = 0; i < count; i++) {
        // Steps of 0.37 rad, about 21 degrees, so 64 planes turn round the z axis more than three
        // times without repeating a direction.
        const float a = 0.37f * i;
        vxVec3 normal(std::cos(a), std::sin(a), 0.1f);
        // The z part of 0.1 makes the vector slightly longer than 1. It has to be unit length for
        // the offset below and the 0.1 epsilons to be distances in world units.
        normal.Normalize();
        // Offsets run -40, -30, up to 40 and then start over. The polygon reaches at least 90
        // units out in each direction, so each plane really cuts it and leaves points on both
        // sides.
        planes[i] = vxPlane(normal, -40.0f + (i % 9) * 10.0f);
    }
    return planes;
}

// The benchmark's polygon, with as many points as its argument; returns that count.
int SetUpPolygon(benchmark::State& state, vxWinding& source) {
    vxMath::Init();
    const int n = static_cast<int>(state.range(0));
    MakePolygon(source, n);
    return n;
}

// As many bounds as the benchmark's argument.
std::vector<vxBounds> ScatteredBounds(const benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<vxBounds> bounds(count);
    for (int i = 0; i < count; i++) {
        // Whole-number centres that jump about instead of sweeping: x and y lie in -100 to 99, z
        // in -50 to 49. For i = 6 the centre is (-78, 18, 16) and the half size below is (7, 3,
        // 1), giving bounds from (-85, 15, 15) to (-71, 21, 17).
        const vxVec3 c(std::fmod(i * 37.0f, 200.0f) - 100, std::fmod(i * 53.0f, 200.0f) - 100,
                       std::fmod(i * 11.0f, 100.0f) - 50);
        const vxVec3 e(1 + (i % 7), 2 + (i % 5), 1 + (i % 3));
        bounds[i] = vxBounds(c - e, c + e);
    }
    return bounds;
}

// Every iteration tests each of the bounds once.
void CountBoundsTested(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * state.range(0)); }

// Segments and rays cross the scattered bounds from the same corner.
const vxVec3 crossingStart(-120, -80, -10);

void BM_WindingClipInPlace(benchmark::State& state) {
    vxWinding source;
    const int n = SetUpPolygon(state, source);
    // Made once outside the timed loop with four points more than the source has, then reused by
    // the iterations.
    vxWinding w(n + 4);
    const std::vector<vxPlane> planes = CuttingPlanes(64);
    size_t p = 0;
    for (auto _ : state) {
        // The clip changes w, so it is reloaded from the source each time; without this later
        // planes would cut what earlier ones left. The copy is part of the measured time.
        w = source;
        // The mask wraps the index and only works because 64, the number of planes, is a power of
        // two: p = 64 comes back to plane 0.
        w.ClipInPlace(planes[p++ & 63], 0.1f);
        benchmark::DoNotOptimize(w[0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WindingClipInPlace)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

void BM_WindingSplit(benchmark::State& state) {
    vxWinding source;
    SetUpPolygon(state, source);
    const std::vector<vxPlane> planes = CuttingPlanes(64);
    size_t p = 0;
    for (auto _ : state) {
        vxWinding* front;
        vxWinding* back;
        // The source is split afresh each time without being reloaded. Both results belong to the
        // caller, so they are deleted inside the loop and the timing includes allocating and
        // freeing them.
        source.Split(planes[p++ & 63], 0.1f, &front, &back);
        benchmark::DoNotOptimize(front);
        delete front;
        delete back;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WindingSplit)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

void BM_FixedWindingSplit(benchmark::State& state) {
    vxFixedWinding source;
    SetUpPolygon(state, source);
    vxFixedWinding w;
    vxFixedWinding back;
    const std::vector<vxPlane> planes = CuttingPlanes(64);
    size_t p = 0;
    for (auto _ : state) {
        w = source;
        // Here the results go into windings that the benchmark already owns, w itself and back, so
        // nothing is deleted, but w must be reloaded from the source before each split.
        w.Split(&back, planes[p++ & 63], 0.1f);
        benchmark::DoNotOptimize(back[0]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FixedWindingSplit)->Arg(8)->Arg(16)->Arg(32)->Arg(64);

void BM_BoundsPlaneSide_ours(benchmark::State& state) {
    const std::vector<vxBounds> bounds = ScatteredBounds(state);
    const std::vector<vxPlane> planes = CuttingPlanes(16);
    size_t p = 0;
    for (auto _ : state) {
        // One iteration tests a single plane against the whole set of bounds; the next takes the
        // following plane, wrapping after 16.
        const vxPlane& plane = planes[p++ & 15];
        int sides = 0;
        for (const vxBounds& b : bounds) {
            // Summing the sides makes each result count, so no test can be dropped as unused.
            sides += b.PlaneSide(plane, 0.1f);
        }
        benchmark::DoNotOptimize(sides);
    }
    CountBoundsTested(state);
}
BENCHMARK(BM_BoundsPlaneSide_ours)->Arg(1024);

// The same test written straight into the loop.
void BM_BoundsPlaneSide_loop(benchmark::State& state) {
    const std::vector<vxBounds> bounds = ScatteredBounds(state);
    const std::vector<vxPlane> planes = CuttingPlanes(16);
    size_t p = 0;
    for (auto _ : state) {
        const vxPlane& plane = planes[p++ & 15];
        int sides = 0;
        for (const vxBounds& b : bounds) {
            const float cx = (b[0].x + b[1].x) * 0.5f;
            const float cy = (b[0].y + b[1].y) * 0.5f;
            const float cz = (b[0].z + b[1].z) * 0.5f;
            // Signed distance of the box centre from the plane.
            const float d1 = plane.a * cx + plane.b * cy + plane.c * cz + plane.d;
            // Half the box's extent along the plane normal. The absolute values pick the farthest
            // corner without visiting all eight.
            const float d2 = std::fabs((b[1].x - cx) * plane.a) + std::fabs((b[1].y - cy) * plane.b) +
                             std::fabs((b[1].z - cz) * plane.c);
            // The box is in front only if its nearest point is more than 0.1 ahead, and behind
            // only if its farthest point is more than 0.1 behind. For normal (1, 0, 0), d = -10
            // and x from 2 to 4, d1 = -7 and d2 = 1, so d1 + d2 = -6 means back.
            sides += d1 - d2 > 0.1f ? PLANESIDE_FRONT : (d1 + d2 < -0.1f ? PLANESIDE_BACK : PLANESIDE_CROSS);
        }
        benchmark::DoNotOptimize(sides);
    }
    CountBoundsTested(state);
}
BENCHMARK(BM_BoundsPlaneSide_loop)->Arg(1024);

void BM_BoundsLineIntersection(benchmark::State& state) {
    const std::vector<vxBounds> bounds = ScatteredBounds(state);
    // The segment starts and ends outside the x range of the bounds, which is at most -107 to 106,
    // so it runs across the whole scattered region.
    const vxVec3 end(110, 95, 20);
    for (auto _ : state) {
        int hits = 0;
        for (const vxBounds& b : bounds) {
            hits += b.LineIntersection(crossingStart, end);
        }
        benchmark::DoNotOptimize(hits);
    }
    CountBoundsTested(state);
}
BENCHMARK(BM_BoundsLineIntersection)->Arg(1024);

void BM_BoundsRayIntersection(benchmark::State& state) {
    const std::vector<vxBounds> bounds = ScatteredBounds(state);
    // Nearly the direction of the segment in BM_BoundsLineIntersection, whose delta is (230, 175,
    // 30), scaled to x = 1. It is not unit length.
    const vxVec3 dir(1, 0.76f, 0.13f);
    for (auto _ : state) {
        int hits = 0;
        // Set to zero so that it holds a value for DoNotOptimize even if no bounds is hit.
        float scale = 0.0f;
        for (const vxBounds& b : bounds) {
            hits += b.RayIntersection(crossingStart, dir, scale);
        }
        benchmark::DoNotOptimize(hits);
        benchmark::DoNotOptimize(scale);
    }
    CountBoundsTested(state);
}
BENCHMARK(BM_BoundsRayIntersection)->Arg(1024);

}  // namespace
