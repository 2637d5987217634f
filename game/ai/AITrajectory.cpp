// Ballistic aim: the two launch angles of a projectile under gravity, and the free-flight test of
// each arc in a few straight segments.
#include "game/ai/AITrajectory.h"

#include <cmath>

#include "core/lib/Color.h"
#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/ai/AI.h"
#include "game/ai/AIMath.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "renderer/RenderWorld.h"

namespace {

// Finds the direction in which to launch a projectile so that it meets a target, and tests whether
// the flight is free. PredictTrajectory first handles a launch box that already overlaps the
// target and a shot that needs no arc. Otherwise it reduces the shot to horizontal distance and
// height, takes up to two pitches from BallisticSolutions and passes them, lower pitch first, to
// TrajectoryClear until one is clear. AimDirection wraps this for callers that want the direction
// alone. Nothing is kept between calls.
const int FRAME_MS = 16;
const int DEBUG_SEGMENTS = 100;

struct vxBallisticSolution {
    float angle;  // degrees, -180 .. 180
    float time;   // seconds of flight
};

vxVec3 Straight(const vxVec3& from, const vxVec3& to) {
    vxVec3 dir = to - from;
    dir.Normalize();
    return dir;
}

// World box of the projectile at pos, moved but not rotated; without a clip model it shrinks to
// the point itself.
vxBounds BoundsAt(const vxClipModel* clip, const vxVec3& pos) {
    if (clip) {
        return vxBounds(clip->GetBounds()[0] + pos, clip->GetBounds()[1] + pos);
    }
    return vxBounds(pos, pos);
}

bool Overlap(const vxBounds& a, const vxBounds& b) {
    for (int i = 0; i < 3; i++) {
        // The comparison is strict, so boxes that merely touch count as overlapping.
        if (a[0][i] > b[1][i] || b[0][i] > a[1][i]) {
            return false;
        }
    }
    return true;
}

void DrawEnd(const vxClipModel* clip, const vxVec3& end, bool result, int drawTime) {
    if (!drawTime || !gameRenderWorld) {
        return;
    }
    vxBounds b = clip ? clip->GetBounds() : vxBounds(vxVec3(0, 0, 0), vxVec3(0, 0, 0));
    // Grown by one unit on every side, so that a projectile without a clip model still shows as a
    // visible box.
    b[0] -= vxVec3(1, 1, 1);
    b[1] += vxVec3(1, 1, 1);
    gameRenderWorld->DebugBounds(result ? colorGreen : colorYellow, b, end, drawTime);
}

// The ballistic angles that reach a point x along and y up at speed s under gravity g (along z).
int BallisticSolutions(float x, float y, float s, float g, vxBallisticSolution solutions[2]) {
    // With t the flight time, s² = (x/t)² + (y/t - g·t/2)². Putting p = 1/t² turns this into a·p²
    // + b·p + c = 0, so the larger root is the quicker flight. Example: x 800, y 0, s 1000, g
    // -1000 gives p = 1.25 and 0.3125, which are flights of about 0.89 and 1.79 seconds at 26.6
    // and 63.4 degrees.
    const float a = 4.0f * y * y + 4.0f * x * x;
    const float b = -4.0f * s * s - 4.0f * y * g;
    const float c = g * g;
    const float d = b * b - 4.0f * a * c;
    // A negative d means the point is out of reach at this speed; a is zero when the target lies
    // exactly at the launch point, and the roots divide by it.
    if (d <= 0.0f || a == 0.0f) {
        return 0;
    }
    const float sqrtD = std::sqrt(d);
    const float roots[2] = {(-b + sqrtD) / (2.0f * a), (-b - sqrtD) / (2.0f * a)};
    int n = 0;
    for (float p : roots) {
        // A root of zero would mean an endless flight, and sqrtP is a divisor below. The count
        // returned can therefore be one.
        if (p <= 0.0f) {
            continue;
        }
        const float sqrtP = std::sqrt(p);
        const float angle = std::atan2((2.0f * y * p - g) / (2.0f * sqrtP), x * sqrtP);
        solutions[n].time = x / (std::cos(angle) * s);
        solutions[n].angle = vxAIMath::AngleNormalize180(angle * (180.0f / vxMath::Pi));
        n++;
    }
    return n;
}

// Steps the flight with position moved before velocity, so the line approximates the true arc and
// serves for viewing alone. The caller has to check gameRenderWorld first.
void DrawFlight(const vxVec3& start, const vxVec3& velocity, const vxVec3& gravity, float time) {
    const float step = time / DEBUG_SEGMENTS;
    vxVec3 pos = start;
    vxVec3 vel = velocity;
    for (int i = 1; i < DEBUG_SEGMENTS; i++) {
        const vxVec3 last = pos;
        pos += vel * step;
        vel += gravity * step;
        gameRenderWorld->DebugLine(colorCyan, last, pos, FRAME_MS);
    }
}

}  // namespace

namespace vxAIBallistic {

bool TrajectoryClear(const vxVec3& start, const vxVec3& end, float zVel, float gravity, float time, float maxHeight,
                     const vxClipModel* clip, int clipmask, const vxEntity* ignore, const vxEntity* targetEntity,
                     int drawTime) {
    // Apex height, for gravity that is negative when it pulls down. From start.z 0 with zVel 400
    // and gravity -1000 the top is 80; falling from there to an end at height 0 takes sqrt(80 /
    // 500) = 0.4 seconds.
    const float top = start.z - 0.5f * gravity * (zVel / gravity) * (zVel / gravity);
    // Rounding may put the top a hair below the end.
    const float fallSqr = (top - end.z) / (-0.5f * gravity);
    const float fall = fallSqr > 0.0f ? std::sqrt(fallSqr) : 0.0f;
    // Position after k seconds: x and y advance evenly towards the end, while z is overwritten
    // with the parabola. A zero time would divide by zero, so x and y then stay at the start.
    auto at = [&](float k) {
        const float f = time > 0.0f ? k / time : 0.0f;
        vxVec3 p = start + (end - start) * f;
        p.z = start.z + k * zVel + 0.5f * gravity * k * k;
        return p;
    };
    vxVec3 points[5];
    int numPoints = 0;
    points[numPoints++] = start;
    // For an arc that comes down onto the end, time - fall is the moment of the apex. A flight of
    // 0.8 with a fall of 0.4 is sampled at 0.2, 0.4 and 0.6. A shot launched downwards has its
    // apex before the start, so fall exceeds time and one midpoint bends the path enough.
    if (fall < time) {
        points[numPoints++] = at((time - fall) * 0.5f);
        points[numPoints++] = at(time - fall);
        points[numPoints++] = at(time - fall * 0.5f);
    } else {
        points[numPoints++] = at(time * 0.5f);
    }
    points[numPoints++] = end;

    if (drawTime && gameRenderWorld) {
        for (int i = 1; i < numPoints; i++) {
            gameRenderWorld->DebugLine(colorRed, points[i - 1], points[i], drawTime);
        }
    }
    // maxHeight is a world height here. The end point is left out, so a target above the limit
    // does not by itself rule out the arc.
    for (int i = 0; i < numPoints - 1; i++) {
        if (points[i].z > maxHeight) {
            return false;
        }
    }
    bool result = true;
    vxTraceResult tr;
    tr.endpos = end;
    for (int i = 1; i < numPoints; i++) {
        gameLocal->clip.Translation(tr, points[i - 1], points[i], clip, mat3Identity, clipmask, ignore);
        // The first contact decides: the target entity makes the arc good, anything else blocks
        // it, and later segments are not traced.
        if (tr.fraction < 1.0f) {
            result = gameLocal->GetTraceEntity(tr) == targetEntity;
            break;
        }
    }
    DrawEnd(clip, tr.endpos, result, drawTime);
    return result;
}

bool PredictTrajectory(const vxVec3& firePos, const vxVec3& target, float projectileSpeed, const vxVec3& projGravity,
                       const vxClipModel* clip, int clipmask, float maxHeight, const vxEntity* ignore,
                       const vxEntity* targetEntity, int drawTime, vxVec3& aimDir) {
    // Written before any return, so the early exits below also leave a usable direction.
    aimDir = Straight(firePos, target);
    // The projectile would start inside or touching the target, so no arc or trace is needed.
    if (targetEntity && targetEntity->PhysicsObject() &&
        Overlap(targetEntity->PhysicsObject()->GetAbsBounds(), BoundsAt(clip, firePos))) {
        return true;
    }

    if (projectileSpeed <= 0.0f || projGravity == vxVec3(0, 0, 0)) {
        // Straight, unaffected by gravity.
        vxTraceResult tr;
        gameLocal->clip.Translation(tr, firePos, target, clip, mat3Identity, clipmask, ignore);
        const bool result = tr.fraction >= 1.0f || gameLocal->GetTraceEntity(tr) == targetEntity;
        if (drawTime && gameRenderWorld) {
            gameRenderWorld->DebugLine(colorRed, firePos, target, drawTime);
            gameRenderWorld->DebugBounds(result ? colorGreen : colorYellow,
                                         vxBounds(vxVec3(-1, -1, -1), vxVec3(1, 1, 1)), tr.endpos, drawTime);
        }
        return result;
    }

    // The solution uses the vertical part of gravity alone.
    const float g = projGravity.z;
    const vxVec3 delta = target - firePos;
    const float x = std::sqrt(delta.x * delta.x + delta.y * delta.y);
    vxBallisticSolution solutions[2];
    const int numSolutions = BallisticSolutions(x, delta.z, projectileSpeed, g, solutions);
    // Puts the lower pitch first, since the loop below accepts the first clear arc. Gravity that
    // pulls upwards makes the slower root the lower one.
    if (numSolutions == 2 && solutions[1].angle < solutions[0].angle) {
        const vxBallisticSolution t = solutions[0];
        solutions[0] = solutions[1];
        solutions[1] = t;
    }

    // Stays the straight direction when there is no solution; otherwise the loop replaces it with
    // the lower arc's direction.
    vxVec3 first = aimDir;
    for (int i = 0; i < numSolutions; i++) {
        const float pitch = solutions[i].angle * (vxMath::Pi / 180.0f);
        // The flat unit vector scaled by cos(pitch), with sin(pitch) as z, has length one again,
        // so multiplying by the speed gives the launch velocity.
        vxVec3 dir(delta.x, delta.y, 0.0f);
        dir.Normalize();
        dir *= std::cos(pitch);
        dir.z = std::sin(pitch);
        if (i == 0) {
            first = dir;
        }
        if (ai_debugTrajectory.GetBool() && gameRenderWorld) {
            DrawFlight(firePos, dir * projectileSpeed, projGravity, solutions[i].time);
        }
        // The caller's maxHeight is relative to the fire position and becomes a world height here.
        if (TrajectoryClear(firePos, target, projectileSpeed * dir.z, g, solutions[i].time, firePos.z + maxHeight, clip,
                            clipmask, ignore, targetEntity, drawTime)) {
            aimDir = dir;
            return true;
        }
    }
    aimDir = first;
    return false;
}

vxVec3 AimDirection(const vxVec3& firePos, const vxVec3& target, float projectileSpeed, const vxVec3& projGravity,
                    const vxClipModel* clip, int clipmask, float maxHeight, const vxEntity* ignore,
                    const vxEntity* targetEntity, bool drawTrajectory) {
    vxVec3 aimDir;
    // The result is dropped, so a blocked shot looks the same to the caller as a clear one. A
    // drawTime of 0 turns off the drawing of the tests, but not the arcs that ai_debugTrajectory
    // shows.
    PredictTrajectory(firePos, target, projectileSpeed, projGravity, clip, clipmask, maxHeight, ignore, targetEntity,
                      drawTrajectory ? FRAME_MS : 0, aimDir);
    return aimDir;
}

}  // namespace vxAIBallistic
