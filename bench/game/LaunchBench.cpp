// The directions of one 16-projectile shot in the random cone (mode 0) and the vertical fan
// (mode 1), beside the same formulas written with glm's vectors. Both draw from the game's
// generator, so the pair differs only in the vector arithmetic.
#include <benchmark/benchmark.h>

#include <cmath>

#include "core/math/Math.h"
#include "core/math/Matrix.h"
#include "core/math/Random.h"
#include "game/player/Weapon.h"

#ifdef VX_HAVE_GLM
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#endif

namespace {

// Each iteration builds sixteen directions from a fixed view axis and adds them to a running sum,
// which DoNotOptimize keeps alive so the work cannot be dropped. The benchmark argument is the
// mode: one side passes it to vxWeapon::LaunchDirection, the other branches on it by hand. Both
// seed their generator with 1234 before the loop and let it run on, so later iterations see new
// draws.
const int PROJECTILES = 16;
const float SPREAD = 9.0f;

vxMat3 ViewAxis() {
    vxMat3 axis;
    axis[0] = vxVec3(0.8f, 0.6f, 0.0f);
    axis[1] = vxVec3(-0.6f, 0.8f, 0.0f);
    axis[2] = vxVec3(0.0f, 0.0f, 1.0f);
    return axis;
}

void BM_LaunchDirections_ours(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const vxMat3 axis = ViewAxis();
    vxRandomGenerator random(1234);
    vxVec3 sum(0.0f, 0.0f, 0.0f);
    for (auto _ : state) {
        for (int i = 0; i < PROJECTILES; i++) {
            vxVec3 dir;
            vxVec3 offset;
            vxWeapon::LaunchDirection(mode, i, PROJECTILES, SPREAD, axis, random, dir, offset);
            sum += dir + offset;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LaunchDirections_ours)->Arg(0)->Arg(1);

#ifdef VX_HAVE_GLM
glm::vec3 Glm(const vxVec3& v) { return glm::vec3(v.x, v.y, v.z); }

void BM_LaunchDirections_glm(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const vxMat3 axis = ViewAxis();
    const glm::vec3 forward = Glm(axis[0]);
    const glm::vec3 left = Glm(axis[1]);
    const glm::vec3 up = Glm(axis[2]);
    const float spreadRad = SPREAD * vxMath::Pi / 180.0f;
    // A fraction of 180 degrees, not radians: 18 / 15 / 180 is about 0.00667 per step.
    const float step = (2.0f * SPREAD / static_cast<float>(PROJECTILES - 1)) / 180.0f;
    vxRandomGenerator random(1234);
    glm::vec3 sum(0.0f);
    for (auto _ : state) {
        for (int i = 0; i < PROJECTILES; i++) {
            glm::vec3 dir;
            if (mode == 0) {
                // Two separate statements fix the order of the draws: the cone angle first, then
                // the turn around it.
                const float r1 = random.RandomFloat();
                const float r2 = random.RandomFloat();
                const float a = std::sin(r1 * spreadRad);
                const float s = r2 * vxMath::TwoPi;
                dir = forward + up * (a * std::sin(s)) - left * (a * std::cos(s));
            } else {
                // Alternates around the centre: i = 0, 1, 2, 3, 4 gives k = 0, -1, 1, -2, 2. With
                // 16 projectiles the last is -8 while the top stops at 7.
                const float k = static_cast<float>((i & 1) ? -((i + 1) / 2) : i / 2);
                dir = forward * (1.0f - std::fabs(k) * step) + up * (k * step);
            }
            sum += glm::normalize(dir);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_LaunchDirections_glm)->Arg(0)->Arg(1);
#endif

}  // namespace
