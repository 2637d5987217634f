// Lengths along a mover's spline path: the length between two times and its inverse, the time at
// which the path has covered a length. The path's speed is the length of its first derivative.
#include <cmath>

#include "core/math/Math.h"
#include "game/physics/Physics_Parametric.h"

namespace {

float PathSpeed(const vxCurve<vxVec3>& path, float time) {
    const float lengthSqr = path.GetCurrentFirstDerivative(time).LengthSqr();
    return lengthSqr * vxMath::FastInvSqrt(lengthSqr);
}

}  // namespace

float vxPhysics_Parametric::ArcLength(const vxCurve<vxVec3>& path, float t0, float t1) {
    const int ROWS = 5;
    float r[ROWS][ROWS];
    const float h = t1 - t0;
    r[0][0] = h * 0.5f * (PathSpeed(path, t0) + PathSpeed(path, t1));
    float step = h;
    int points = 1;
    for (int n = 1; n < ROWS; n++) {
        float sum = 0.0f;
        for (int j = 1; j <= points; j++) {
            sum += PathSpeed(path, t0 + (static_cast<float>(j) - 0.5f) * step);
        }
        r[n][0] = 0.5f * (r[n - 1][0] + step * sum);
        float scale = 4.0f;
        for (int m = 1; m <= n; m++) {
            r[n][m] = (scale * r[n][m - 1] - r[n - 1][m - 1]) / (scale - 1.0f);
            scale *= 4.0f;
        }
        step *= 0.5f;
        points *= 2;
    }
    return r[ROWS - 1][ROWS - 1];
}

float vxPhysics_Parametric::TimeAtArcLength(const vxCurve<vxVec3>& path, float length, float epsilon,
                                            vxList<vxPathPairLength>* memo) {
    const int n = path.NumValues();
    if (n == 0) {
        return 0.0f;
    }
    if (length <= 0.0f) {
        return path.TimeAt(0);
    }
    float covered = 0.0f;
    for (int i = 1; i < n; i++) {
        const float ta = path.TimeAt(i - 1);
        const float tb = path.TimeAt(i);
        float pairLength;
        if (memo && memo->Num() == n - 1) {
            vxPathPairLength& kept = (*memo)[i - 1];
            if (kept.t0 != ta || kept.t1 != tb) {
                kept.t0 = ta;
                kept.t1 = tb;
                kept.length = ArcLength(path, ta, tb);
            }
            pairLength = kept.length;
        } else {
            pairLength = ArcLength(path, ta, tb);
        }
        if (covered + pairLength <= length) {
            covered += pairLength;
            continue;
        }
        const float remaining = length - covered;
        float h = (tb - ta) * remaining / pairLength;
        for (int step = 0; step < 32; step++) {
            const float l = ArcLength(path, ta, ta + h);
            if (std::fabs(l - remaining) <= epsilon) {
                return ta + h;
            }
            const float speed = PathSpeed(path, ta + h);
            if (speed == 0.0f) {
                break;  // a standing point of the path: no slope to follow
            }
            h -= (l - remaining) / speed;
        }
        return ta + h;
    }
    return path.TimeAt(n - 1);
}
