// A mover sent along a 32-point spline and run through its physics every 16 ms frame until the
// path is done, beside GSL's cubic splines through the same points at the same times, evaluated
// at the same frames (left out without libgsl-dev).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/game/EntityBenchWorld.h"
#include "game/movers/Mover.h"
#include "game/movers/PathMover.h"

#ifdef VX_HAVE_GSL
#include <gsl/gsl_spline.h>
#endif

namespace {

const int NUM_POINTS = 32;
const int PATH_MS = 2000;
const int FRAME_MS = 16;

// A rising spiral, so every axis varies along the path.
void PathPoint(int i, double& x, double& y, double& z) {
    x = 200.0 * std::cos(i * 0.4);
    y = 200.0 * std::sin(i * 0.4);
    z = i * 8.0;
}

std::string CurveText() {
    std::string text = std::to_string(NUM_POINTS) + " (";
    for (int i = 0; i < NUM_POINTS; i++) {
        double x, y, z;
        PathPoint(i, x, y, z);
        text += " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z);
    }
    return text + " )";
}

void BM_PathMover_ours(benchmark::State& state) {
    vxEntityBenchWorld world(nullptr);
    vxDict pathArgs;
    pathArgs.Set("name", "path");
    pathArgs.Set("curve_CatmullRomSpline", CurveText().c_str());
    vxEntity* path = world.game.CreateEntityInstance(vxSplinePath::Type, &pathArgs);
    vxDict moverArgs;
    moverArgs.Set("name", "shuttle");
    moverArgs.Set("move_time", std::to_string(PATH_MS / 1000.0).c_str());
    vxMover* mover = static_cast<vxMover*>(world.game.CreateEntityInstance(vxMover::Type, &moverArgs));
    float sum = 0.0f;
    for (auto _ : state) {
        mover->StartSpline(path);
        const int start = world.game.time;
        for (int t = FRAME_MS; t <= PATH_MS + FRAME_MS; t += FRAME_MS) {
            world.game.previousTime = world.game.time;
            world.game.time = start + t;
            mover->Think();
            sum += mover->GetPhysics()->GetOrigin().z;
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PathMover_ours)->Unit(benchmark::kMicrosecond);

#ifdef VX_HAVE_GSL
// The knots fall evenly over the path's time, as the mover retimes them.
void BM_PathMover_gsl(benchmark::State& state) {
    double times[NUM_POINTS];
    double values[3][NUM_POINTS];
    for (int i = 0; i < NUM_POINTS; i++) {
        times[i] = static_cast<double>(i) * PATH_MS / (NUM_POINTS - 1);
        PathPoint(i, values[0][i], values[1][i], values[2][i]);
    }
    gsl_interp_accel* accel[3];
    gsl_spline* splines[3];
    for (int axis = 0; axis < 3; axis++) {
        accel[axis] = gsl_interp_accel_alloc();
        splines[axis] = gsl_spline_alloc(gsl_interp_cspline, NUM_POINTS);
    }
    float sum = 0.0f;
    for (auto _ : state) {
        for (int axis = 0; axis < 3; axis++) {
            gsl_spline_init(splines[axis], times, values[axis], NUM_POINTS);
            gsl_interp_accel_reset(accel[axis]);
        }
        for (int t = FRAME_MS; t <= PATH_MS + FRAME_MS; t += FRAME_MS) {
            const double at = t < PATH_MS ? t : PATH_MS;
            float position[3];
            for (int axis = 0; axis < 3; axis++) {
                position[axis] = static_cast<float>(gsl_spline_eval(splines[axis], at, accel[axis]));
            }
            sum += position[2];
            benchmark::DoNotOptimize(position);
        }
    }
    benchmark::DoNotOptimize(sum);
    for (int axis = 0; axis < 3; axis++) {
        gsl_spline_free(splines[axis]);
        gsl_interp_accel_free(accel[axis]);
    }
}
BENCHMARK(BM_PathMover_gsl)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
