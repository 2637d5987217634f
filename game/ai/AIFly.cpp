// Flying monsters: the velocity shaped each tic by seeking, speed easing, height keeping and
// bobbing, the turn towards the flight, and the roll and pitch shown while flying.
#include <cmath>

#include "core/lib/Color.h"
#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/ai/AI.h"
#include "game/physics/Clip.h"
#include "renderer/RenderWorld.h"

namespace {

// One tic in milliseconds and in seconds. The two must change together, since the velocity steps
// below are scaled by FRAME_SEC.
const int FRAME_MS = 16;
const float FRAME_SEC = 0.016f;
const float SEEK_PREDICTION = 0.3f;
const float DAMPING = 0.15f;
const float DEFAULT_FLY_HEIGHT = 68.0f;
const int FLY_CONTENTS = 273;  // solid, monster clip and body
// Entity 3 bobs 3 * 497 = 1491 ms ahead of entity 0.
const int BOB_PHASE_MS = 497;

// The length is the square times its inverse root, 25 * 0.2 = 5. Zero is answered apart because it
// has no inverse root.
float FlyVectorLength(const vxVec3& v) {
    const float sqr = v.LengthSqr();
    return sqr > 0.0f ? sqr * vxMath::InvSqrt(sqr) : 0.0f;
}

}  // namespace

// Gives the change of velocity for one tic, not a whole velocity. It aims from where vel will have
// carried the monster after predictTime: with the goal 100 ahead, speed 100 and 0.3 s, 70 remain
// and 1.12 is added. At speed 400 the predicted point is 20 past the goal, so the result brakes.
vxVec3 vxAI::SeekVelocity(const vxVec3& vel, const vxVec3& origin, const vxVec3& goal, float predictTime) {
    return (goal - (origin + vel * predictTime)) * FRAME_SEC;
}

void vxAI::SeekFlyGoal(vxVec3& vel, const vxVec3& goal) {
    vel += SeekVelocity(vel, monsterPhysics.GetOrigin(), goal, SEEK_PREDICTION) * flySeekScale;
}

void vxAI::AdjustFlySpeed(vxVec3& vel) {
    vel *= 1.0f - DAMPING * FRAME_SEC;
    float speed = FlyVectorLength(vel);
    // A motionless monster has no direction, so it stays at zero here however far speed is eased;
    // the push must come from another step.
    const vxVec3 dir = speed > 0.0f ? vel / speed : vxVec3(0, 0, 0);
    // Closes 1.6% of the gap each tic: from 100 towards 200 gives 101.6.
    speed += (move.speed - speed) * FRAME_SEC;
    if (speed < 0.0f) {
        vel = vxVec3(0, 0, 0);
        return;
    }
    // The easing is gradual only upwards: above a nonzero move.speed the excess is cut at once. A
    // move.speed of zero skips the cut, so the monster slows down gradually.
    if (move.speed != 0.0f && speed > move.speed) {
        speed = move.speed;
    }
    vel = dir * speed;
}

void vxAI::AdjustFlyHeight(vxVec3& vel, const vxVec3& goal) {
    const vxVec3 origin = monsterPhysics.GetOrigin();
    bool goLower = false;
    if (origin.z > goal.z) {
        // Room to come down towards the goal?
        vxMovePrediction p;
        const vxVec3 dir(goal.x - origin.x, goal.y - origin.y, 128.0f);
        PredictPath(this, aas, goal, dir, 1000, 1000, STOP_BLOCKED, p);
        if (p.endPos.z < origin.z) {
            // Only the vertical part is used, leaving the horizontal flight alone.
            vel.z += SeekVelocity(vel, origin, p.endPos, SEEK_PREDICTION).z;
            goLower = true;
        }
        if (ai_debugMove.GetBool() && gameRenderWorld) {
            gameRenderWorld->DebugBounds(goLower ? colorRed : colorGreen, monsterPhysics.GetBounds(), p.endPos,
                                         FRAME_MS);
        }
    }
    // Also reached when the monster is level with the goal or below it.
    if (!goLower) {
        vxVec3 end = origin;
        if (enemy.GetEntity()) {
            end.z = lastVisibleEnemyPos.z + lastVisibleEnemyEyeOffset.z + flyOffset;
        } else {
            end.z = goal.z + DEFAULT_FLY_HEIGHT + flyOffset;
        }
        vxTraceResult tr;
        // The sweep is straight up or down with the monster's own clip model, so a ceiling or
        // floor in the way limits the height sought.
        gameLocal->clip.Translation(tr, origin, end, monsterPhysics.GetClipModel(), mat3Identity, FLY_CONTENTS, this);
        // The whole vector is added: as the end lies straight above or below, its horizontal part
        // works against vel and slows the flight a little.
        vel += SeekVelocity(vel, origin, tr.endpos, SEEK_PREDICTION);
    }
}

void vxAI::AddFlyBob(vxVec3& vel) {
    if (flyBobStrength == 0.0f) {
        return;
    }
    // Each monster on its own phase.
    const float t = (gameLocal->time + entityNumber * BOB_PHASE_MS) * 0.001f;
    const vxVec3 bob =
        (viewAxis[1] * vxMath::Sin16(t * flyBobVert) + viewAxis[2] * vxMath::Sin16(t * flyBobHorz)) * flyBobStrength;
    // The bob acts as an acceleration: a strength of 50 adds at most 0.8 along each of the two
    // axes per tic.
    vel += bob * FRAME_SEC;
    if (ai_debugMove.GetBool() && gameRenderWorld) {
        const vxVec3& origin = monsterPhysics.GetOrigin();
        gameRenderWorld->DebugArrow(colorOrange, origin, origin + bob, 1);
    }
}

void vxAI::TurnFlying() {
    if (move.moveCommand == MOVE_FACE_ENEMY) {
        TurnToPos(lastVisibleEnemyPos);
    } else if (move.moveCommand == MOVE_FACE_ENTITY && move.goalEntity.GetEntity()) {
        // If the entity is gone, the monster turns along its flight instead.
        TurnToPos(move.goalEntity.GetEntity()->PhysicsObject()->GetOrigin());
    } else if (move.speed > 0.0f) {
        const vxVec3& vel = monsterPhysics.GetLinearVelocity();
        // Compares squares, so the limit is a horizontal speed of about 0.32; below it the yaw
        // would follow mere jitter.
        if (vel.x * vel.x + vel.y * vel.y > 0.1f) {
            TurnTo(vel.ToYaw());
        }
    }
    UpdateTurn();
}

void vxAI::UpdateFlyTilt() {
    const vxVec3& vel = monsterPhysics.GetLinearVelocity();
    float roll = 0.0f;
    float pitch = 0.0f;
    // Without a fly speed there is nothing to measure the tilt by: the monster flies level.
    if (FlyVectorLength(vel) >= 5.0f && flySpeed != 0.0f) {
        // Tilt grows with the share of flySpeed flown along the axis: 100 sideways with a scale of
        // 30 and a flySpeed of 200 gives a roll of -15, then clamped to flyRollMax.
        roll = -(vel * viewAxis[1]) * flyRollScale / flySpeed;
        roll = std::fmax(-flyRollMax, std::fmin(flyRollMax, roll));
        pitch = -(vel * viewAxis[2]) * flyPitchScale / flySpeed;
        pitch = std::fmax(-flyPitchMax, std::fmin(flyPitchMax, pitch));
    }
    // Moves 5% of the way each tic: towards 20 from level, 1 and then 1.95. When the monster slows
    // down the targets are zero and the tilt fades out.
    flyRoll = flyRoll * 0.95f + roll * 0.05f;
    flyPitch = flyPitch * 0.95f + pitch * 0.05f;
    if (flyTiltJoint == -1) {
        viewAxis = vxAngles(flyPitch, currentYaw, flyRoll).ToMat3();
    } else {
        // The joint gets the tilt alone, with a yaw of zero.
        GetAnimator()->SetJointAxis(flyTiltJoint, JMOD_WORLD, vxAngles(flyPitch, 0, flyRoll).ToMat3());
    }
}
