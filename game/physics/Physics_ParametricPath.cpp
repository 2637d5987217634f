// Lengths along a mover's spline path: the length between two times and its inverse, the time at
// which the path has covered a length. The path's speed is the length of its first derivative.
#include <cmath>
#include <cstring>

#include "core/math/Math.h"
#include "game/physics/Physics_Parametric.h"

namespace {

float SpeedOf(const vxVec3& derivative) {
    const float lengthSqr = derivative.LengthSqr();
    return lengthSqr * vxMath::FastInvSqrt(lengthSqr);
}

float PathSpeed(const vxCurve<vxVec3>& path, float time) { return SpeedOf(path.GetCurrentFirstDerivative(time)); }

const int ROMBERG_ROWS = 5;
// The midpoints of every row above the first: 1 + 2 + 4 + 8.
const int ROMBERG_MIDPOINTS = (1 << (ROMBERG_ROWS - 1)) - 1;

// The midpoints of Romberg's rows above the first over [t0, t0 + h], row after row.
void RombergMidpoints(float t0, float h, float midpoints[ROMBERG_MIDPOINTS]) {
    float step = h;
    int points = 1;
    int k = 0;
    for (int n = 1; n < ROMBERG_ROWS; n++) {
        for (int j = 1; j <= points; j++) {
            midpoints[k++] = t0 + (static_cast<float>(j) - 0.5f) * step;
        }
        step *= 0.5f;
        points *= 2;
    }
}

// Romberg's rows above the first from the derivatives at their midpoints: r00 is the trapezoid
// over the whole span.
float RombergRows(const vxVec3 derivatives[ROMBERG_MIDPOINTS], float h, float r00) {
    float r[ROMBERG_ROWS][ROMBERG_ROWS];
    r[0][0] = r00;
    float step = h;
    int points = 1;
    int k = 0;
    for (int n = 1; n < ROMBERG_ROWS; n++) {
        float sum = 0.0f;
        for (int j = 0; j < points; j++) {
            sum += SpeedOf(derivatives[k++]);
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
    return r[ROMBERG_ROWS - 1][ROMBERG_ROWS - 1];
}

// All the rows' midpoints are measured in one call, in the order the rows take them, so the
// curve finds their segment once rather than once a row.
float RombergFromTrapezoid(const vxCurve<vxVec3>& path, float t0, float h, float r00) {
    float midpoints[ROMBERG_MIDPOINTS];
    vxVec3 derivatives[ROMBERG_MIDPOINTS];
    RombergMidpoints(t0, h, midpoints);
    path.GetFirstDerivatives(midpoints, ROMBERG_MIDPOINTS, derivatives);
    return RombergRows(derivatives, h, r00);
}

// With strictly rising knot times the interval lookup answers each time the same whatever it
// was asked before, so the speed and length at a time are the same each time they are asked.
// Repeated knots can land a time on either side of the empty interval, by the lookup's cache.
bool KnotTimesRise(const vxCurve<vxVec3>& path) {
    for (int i = 1; i < path.NumValues(); i++) {
        if (!(path.TimeAt(i - 1) < path.TimeAt(i))) {
            return false;
        }
    }
    return true;
}

bool SameBits(float a, float b) { return memcmp(&a, &b, sizeof(a)) == 0; }

// The length from the pair's start and the speed at the times one search has measured. Late in
// a long game the knot times are large and a step can only land on a few representable times:
// the search then goes round between them for all its steps, and each is measured once.
class vxPathSamples {
public:
    vxPathSamples(const vxCurve<vxVec3>& path, float start, float startSpeed)
        : path(path), start(start), startSpeed(startSpeed), count(0), next(0) {}

    void Measure(float time, float& length, float& speed) {
        for (int i = 0; i < count; i++) {
            if (SameBits(samples[i].time, time)) {
                length = samples[i].length;
                speed = samples[i].speed;
                return;
            }
        }
        // The end's speed first, then the midpoints, as one call: the order they were asked in.
        const float h = time - start;
        float times[1 + ROMBERG_MIDPOINTS];
        vxVec3 derivatives[1 + ROMBERG_MIDPOINTS];
        times[0] = time;
        RombergMidpoints(start, h, times + 1);
        path.GetFirstDerivatives(times, 1 + ROMBERG_MIDPOINTS, derivatives);
        speed = SpeedOf(derivatives[0]);
        length = RombergRows(derivatives + 1, h, h * 0.5f * (startSpeed + speed));
        samples[next] = {time, length, speed};
        next = (next + 1) % MAX_SAMPLES;
        if (count < MAX_SAMPLES) {
            count++;
        }
    }

private:
    struct vxSample {
        float time;
        float length;
        float speed;
    };
    static const int MAX_SAMPLES = 4;

    const vxCurve<vxVec3>& path;
    const float start;
    const float startSpeed;
    vxSample samples[MAX_SAMPLES];
    int count;
    int next;
};

// The speed at the pair's start, measured once while the pair stays: with rising knot times it
// is the same at every search.
float StartSpeed(const vxCurve<vxVec3>& path, float ta, vxPathPairLength* kept) {
    if (kept && kept->startSpeedKnown) {
        return kept->startSpeed;
    }
    const float speed = PathSpeed(path, ta);
    if (kept) {
        kept->startSpeed = speed;
        kept->startSpeedKnown = true;
    }
    return speed;
}

// Newton's steps from the pair's start toward the time that leaves remaining to cover; kept is
// the pair's memo entry, or null.
float NewtonInPair(const vxCurve<vxVec3>& path, float ta, float h, float remaining, float epsilon,
                   vxPathPairLength* kept) {
    if (!KnotTimesRise(path)) {
        for (int step = 0; step < 32; step++) {
            const float l = vxPhysics_Parametric::ArcLength(path, ta, ta + h);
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
    vxPathSamples samples(path, ta, StartSpeed(path, ta, kept));
    for (int step = 0; step < 32; step++) {
        float l, speed;
        samples.Measure(ta + h, l, speed);
        if (std::fabs(l - remaining) <= epsilon) {
            return ta + h;
        }
        if (speed == 0.0f) {
            break;
        }
        h -= (l - remaining) / speed;
    }
    return ta + h;
}

}  // namespace

float vxPhysics_Parametric::ArcLength(const vxCurve<vxVec3>& path, float t0, float t1) {
    const float h = t1 - t0;
    return RombergFromTrapezoid(path, t0, h, h * 0.5f * (PathSpeed(path, t0) + PathSpeed(path, t1)));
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
        vxPathPairLength* kept = nullptr;
        if (memo && memo->Num() == n - 1) {
            kept = &(*memo)[i - 1];
            if (kept->t0 != ta || kept->t1 != tb) {
                kept->t0 = ta;
                kept->t1 = tb;
                kept->length = ArcLength(path, ta, tb);
                kept->startSpeedKnown = false;
            }
            pairLength = kept->length;
        } else {
            pairLength = ArcLength(path, ta, tb);
        }
        if (covered + pairLength <= length) {
            covered += pairLength;
            continue;
        }
        const float remaining = length - covered;
        return NewtonInPair(path, ta, (tb - ta) * remaining / pairLength, remaining, epsilon, kept);
    }
    return path.TimeAt(n - 1);
}
