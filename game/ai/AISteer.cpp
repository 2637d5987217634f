// The monster's steering each tic: the seek position of the current move, wandering in the eight
// compass directions when no path serves, obstacle avoidance with its blocked status, kicking
// moveables, the blocked fail-safe, turning, and the animation's movement applied with the X lock.
#include <cmath>

#include "core/lib/Color.h"
#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/ai/AAS.h"
#include "game/ai/AI.h"
#include "game/ai/AIMath.h"
#include "game/ai/ObstacleAvoidance.h"
#include "game/movers/Moveable.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipModel.h"
#include "renderer/RenderWorld.h"

namespace {

const int FRAME_MS = 16;
// The same tic as FRAME_MS in seconds; the two have to be changed together.
const float FRAME_SEC = 0.016f;
const float WANDER_STEP = 48.0f;
// Marks an axis with no wish to move. Real directions run from 0 to 315, so a negative value
// cannot be mistaken for one.
const float NO_DIR = -1.0f;
const int MAX_KICKED = 4096;

float Normalize360(float angle) {
    if (angle >= 360.0f || angle < 0.0f) {
        // The floor handles negative angles too: -45 / 360 rounds down to -1, which gives 315.
        angle -= std::floor(angle / 360.0f) * 360.0f;
    }
    return angle;
}

// The vector in the axis' frame.
vxVec3 ThroughAxis(const vxMat3& axis, const vxVec3& v) { return vxVec3(axis[0] * v, axis[1] * v, axis[2] * v); }

bool DebugMove() { return ai_debugMove.GetBool() && gameRenderWorld; }

}  // namespace

// Physics may push the body off the lane, so a locked monster is put back on its x afterwards.
// While unlocked, the lock position follows the body, and a lock set later holds the x it has
// then.
void vxAI::RunPhysicsXLocked() {
    RunPhysics();
    const vxVec3& origin = monsterPhysics.GetOrigin();
    if (IsXLocked()) {
        if (origin.x != XLockPosition()) {
            monsterPhysics.SetOrigin(vxVec3(XLockPosition(), origin.y, origin.z));
        }
    } else {
        SetXLockPosition(origin.x);
    }
}

// Gives the position to steer to. True means the monster should travel there by path or wandering;
// false means no such travel, although seekPos may still hold the destination, as for the direct
// move and the facing commands.
bool vxAI::GetMovePos(vxVec3& seekPos) {
    const int now = gameLocal->time;
    seekPos = monsterPhysics.GetOrigin();
    switch (move.moveCommand) {
        case MOVE_NONE:
        case MOVE_FACE_ENEMY:
        case MOVE_FACE_ENTITY: seekPos = move.moveDest; return false;
        case MOVE_SLIDE_TO_POSITION: return false;
        case MOVE_TO_POSITION_DIRECT:
            seekPos = move.moveDest;
            if (ReachedPosition(move.moveDest, move.moveCommand)) {
                StopMove(MOVE_STATUS_DONE);
            }
            return false;
        // Runs before the origin is read and the status set below, so the rest works on the move
        // as this call leaves it.
        case MOVE_TO_ENTITY: MoveToEntity(move.goalEntity.GetEntity()); break;
        default: break;
    }

    const vxVec3 origin = monsterPhysics.GetOrigin();
    move.moveStatus = MOVE_STATUS_MOVING;
    bool onPath = false;
    // While the block time runs, arrival and path are both skipped and the monster just wanders.
    if (move.blockTime < now) {
        if (move.moveCommand == MOVE_WANDER) {
            // The goal is set 256 units ahead on each pass, and wandering skips the arrival test,
            // so it does not end by getting there.
            move.moveDest = origin + viewAxis[0] * monsterPhysics.GetGravityAxis() * 256.0f;
        } else if (ReachedPosition(move.moveDest, move.moveCommand)) {
            StopMove(MOVE_STATUS_DONE);
            seekPos = origin;
            return false;
        }
        if (aas && move.toAreaNum) {
            const int areaNum = PointReachableAreaNum(origin);
            vxAASPath path;
            if (PathToGoal(path, areaNum, origin, move.toAreaNum, move.moveDest)) {
                seekPos = path.moveGoal;
                onPath = true;
                // Zero lies in the past, so when the path is lost a new wander direction is chosen
                // at once instead of an old one being resumed.
                move.nextWanderTime = 0;
                SetScriptBool(AI_VAR_DEST_UNREACHABLE, false);
            } else {
                SetScriptBool(AI_VAR_DEST_UNREACHABLE, true);
            }
        }
    }

    if (!onPath) {
        // The current direction is kept until its time runs out or a step that way fails. With the
        // time up the test step is skipped, since a new choice follows anyway.
        if (move.nextWanderTime < now || !TryStepDirection(move.wanderYaw)) {
            if (!ChooseWanderDirection(move.moveDest)) {
                StopMove(MOVE_STATUS_DEST_UNREACHABLE);
                SetScriptBool(AI_VAR_DEST_UNREACHABLE, true);
                seekPos = origin;
                return false;
            }
        }
        // Far enough ahead that the monster does not reach it before the next call sets it anew.
        seekPos = origin + move.moveDir * 2048.0f;
        if (DebugMove()) {
            gameRenderWorld->DebugLine(colorYellow, origin, seekPos, FRAME_MS, true);
        }
    }
    if (DebugMove()) {
        gameRenderWorld->DebugLine(colorCyan, origin, seekPos);
    }
    if (IsXLocked()) {
        seekPos.x = XLockPosition();
    }
    return true;
}

// Tries directions from best to worst: the diagonal towards the goal, its two axes, the present
// heading, the remaining compass points, and turning round last. The first that passes
// TryStepDirection is left in the move; if none does, the move is stopped.
bool vxAI::ChooseWanderDirection(const vxVec3& dest) {
    if (IsXLocked()) {
        // Along the plane only: the way it does not face.
        const float yaw = currentYaw > 0.0f && currentYaw < 180.0f ? 270.0f : 90.0f;
        if (TryStepDirection(yaw)) {
            return true;
        }
        StopMove(MOVE_STATUS_DEST_UNREACHABLE);
        return false;
    }

    // The choice holds for 500 to 1000 ms.
    move.nextWanderTime = gameLocal->time + vxMath::FloatToIntSat(gameLocal->random.RandomFloat() * 500.0f + 500.0f);
    // The cast drops the fraction towards zero: yaw 100 becomes 90, and -100 becomes -90, then
    // 270.
    const float oldDir = Normalize360(static_cast<float>(static_cast<int>(currentYaw / 45.0f)) * 45.0f);
    const float turnAround = Normalize360(oldDir - 180.0f);
    const vxVec3 d = dest - monsterPhysics.GetOrigin();
    // Within 10 units an axis counts as level with the goal. For an offset of (100, 5) the first
    // is 0 and the second has no direction, so no diagonal is tried.
    float d1 = d.x > 10.0f ? 0.0f : (d.x < -10.0f ? 180.0f : NO_DIR);
    float d2 = d.y < -10.0f ? 270.0f : (d.y > 10.0f ? 90.0f : NO_DIR);

    if (d1 != NO_DIR && d2 != NO_DIR) {
        const float diagonal = d1 == 0.0f ? (d2 == 90.0f ? 45.0f : 315.0f) : (d2 == 90.0f ? 135.0f : 225.0f);
        if (diagonal != turnAround && TryStepDirection(diagonal)) {
            return true;
        }
    }
    // If y is the longer way it always goes first; if x is, y still goes first about half the
    // time, which varies the route.
    if ((gameLocal->random.RandomInt() & 1) || std::fabs(d.y) > std::fabs(d.x)) {
        const float t = d1;
        d1 = d2;
        d2 = t;
    }
    if (d1 != NO_DIR && d1 != turnAround && TryStepDirection(d1)) {
        return true;
    }
    if (d2 != NO_DIR && d2 != turnAround && TryStepDirection(d2)) {
        return true;
    }
    if (TryStepDirection(oldDir)) {
        return true;
    }
    // The sweep starts from either end at random, so the monster does not favour one side.
    // Multiples of 45 are exact as floats, which makes the comparison with turnAround reliable.
    if (gameLocal->random.RandomInt() & 1) {
        for (int yaw = 0; yaw <= 315; yaw += 45) {
            if (yaw != turnAround && TryStepDirection(static_cast<float>(yaw))) {
                return true;
            }
        }
    } else {
        for (int yaw = 315; yaw >= 0; yaw -= 45) {
            if (yaw != turnAround && TryStepDirection(static_cast<float>(yaw))) {
                return true;
            }
        }
    }
    if (TryStepDirection(turnAround)) {
        return true;
    }
    StopMove(MOVE_STATUS_DEST_UNREACHABLE);
    return false;
}

// Tests a 48-unit step that way. The yaw and direction are stored before the test and stay stored
// when it fails, so they are valid for steering only after a true result.
bool vxAI::TryStepDirection(float yaw) {
    move.wanderYaw = yaw;
    move.moveDir = wanderYawMemo.Axis(yaw)[0];
    const vxVec3 origin = monsterPhysics.GetOrigin();
    const bool fly = move.moveType == MOVETYPE_FLY;
    vxMovePrediction p;
    // One second in a single frame, so the velocity equals the distance and gravity plays no part.
    // Fliers leave out the ledge and obstacle stops.
    PredictPath(this, aas, origin, move.moveDir * WANDER_STEP, 1000, 1000,
                fly ? STOP_BLOCKED : STOP_BLOCKED | STOP_LEDGE_AREA | STOP_OBSTACLE_AREA, p, &wanderStepTrace);

    // Running into the very entity being pursued is success, not a block.
    if (p.blockingEntity && (move.moveCommand == MOVE_TO_ENEMY || move.moveCommand == MOVE_TO_ENTITY) &&
        p.blockingEntity == move.goalEntity.GetEntity()) {
        return true;
    }
    if (fly && p.endEvent == STOP_BLOCKED) {
        // Over or under what blocks it.
        move.moveDir = p.endVelocity / WANDER_STEP;
        PredictPath(this, aas, origin, vxVec3(0, 0, -1024), 1000, 1000, STOP_BLOCKED, p);
        // Copied, because the next prediction writes into the same result.
        const vxVec3 floor = p.endPos;
        if (!PredictPath(this, aas, floor, move.moveDir * WANDER_STEP, 1000, 1000, STOP_BLOCKED, p)) {
            // The way is free at floor level, so the direction is tilted downwards to get the
            // flier there.
            move.moveDir.z = -1.0f;
            return true;
        }
        PredictPath(this, aas, origin, vxVec3(0, 0, 256), 1000, 1000, STOP_BLOCKED, p);
        const vxVec3 ceiling = p.endPos;
        // Probes every 64 units upwards, with a last one at the ceiling itself. From height 0
        // under a ceiling at 150 the starts are 0, 64, 128 and 150.
        for (float z = origin.z; z <= ceiling.z + 64.0f; z += 64.0f) {
            const vxVec3 start = z <= ceiling.z ? vxVec3(origin.x, origin.y, z) : ceiling;
            if (!PredictPath(this, aas, start, move.moveDir * WANDER_STEP, 1000, 1000, STOP_BLOCKED, p)) {
                move.moveDir.z = 1.0f;
                return true;
            }
        }
        return false;
    }
    return p.endEvent == 0;
}

// Turns the goal into a position to walk to now. If something blocks, newPos is the blocker's
// origin and the move remembers it; otherwise it is the seek position. The move status is written
// only when blocked, so a clear way keeps the one it had.
void vxAI::CheckObstacleAvoidance(const vxVec3& goalPos, vxVec3& newPos) {
    if (ignoreObstacles) {
        newPos = goalPos;
        move.obstacle = nullptr;
        return;
    }
    SetScriptBool(AI_VAR_OBSTACLE_IN_PATH, false);
    const vxVec3 origin = monsterPhysics.GetOrigin();
    vxAvoidancePath path;
    const bool found = FindPathAroundObstacles(&monsterPhysics, aas, enemy.GetEntity(), origin, goalPos, path);
    if (ai_showObstacleAvoidance.GetBool() && gameRenderWorld) {
        gameRenderWorld->DebugLine(colorBlue, goalPos + vxVec3(1, 1, 0), goalPos + vxVec3(1, 1, 64), FRAME_MS);
        gameRenderWorld->DebugLine(found ? colorYellow : colorRed, path.seekPos, path.seekPos + vxVec3(0, 0, 64),
                                   FRAME_MS);
    }

    // Grown by 2 units on each side, so bodies resting against the monster with a small gap count
    // as touching.
    vxBounds near = monsterPhysics.GetAbsBounds();
    near[0] -= vxVec3(2, 2, 2);
    near[1] += vxVec3(2, 2, 2);
    auto touching = [&near](vxEntity* ent) {
        const vxBounds& b = ent->PhysicsObject()->GetAbsBounds();
        return b[0].x <= near[1].x && b[1].x >= near[0].x && b[0].y <= near[1].y && b[1].y >= near[0].y &&
               b[0].z <= near[1].z && b[1].z >= near[0].z;
    };
    vxEntity* obstacle = nullptr;
    if (!found) {
        // With no way round, the obstacle is reported to the script from afar, but the monster
        // counts as blocked by it only on contact.
        vxEntity* in = path.firstObstacle ? path.firstObstacle : path.startObstacle;
        if (in) {
            SetScriptBool(AI_VAR_OBSTACLE_IN_PATH, true);
            if (touching(in)) {
                obstacle = in;
            }
        } else {
            move.moveStatus = MOVE_STATUS_BLOCKED_BY_WALL;
        }
    } else if (path.seekObstacle) {
        SetScriptBool(AI_VAR_OBSTACLE_IN_PATH, true);
        vxVec3 dir = goalPos - origin;
        dir.Normalize();
        // The detour hardly leads towards the goal. With the goal along x and a seek offset of
        // (0.5, 40) the gain is 0.5, below 1, so the obstacle counts as blocking.
        if ((path.seekPos - origin) * dir < 1.0f) {
            obstacle = path.seekObstacle;
        }
    }

    if (obstacle) {
        if (obstacle->IsOfClass(vxActor::Type)) {
            move.moveStatus =
                obstacle == enemy.GetEntity() ? MOVE_STATUS_BLOCKED_BY_ENEMY : MOVE_STATUS_BLOCKED_BY_MONSTER;
        } else {
            move.moveStatus = MOVE_STATUS_BLOCKED_BY_OBSTACLE;
        }
        newPos = obstacle->PhysicsObject()->GetOrigin();
        move.obstacle = obstacle;
    } else {
        newPos = path.seekPos;
        move.obstacle = nullptr;
    }
}

// Pushes the moveables just ahead of the monster. The entity in alwaysKick, if given, is kicked
// whatever its class and wherever it stands.
void vxAI::KickObstacles(const vxVec3& dir, float force, vxEntity* alwaysKick) {
    const vxVec3 origin = monsterPhysics.GetOrigin();
    vxBounds bounds = monsterPhysics.GetAbsBounds() + dir * 32.0f;
    bounds[0] -= vxVec3(8, 8, 8);
    bounds[1] += vxVec3(8, 8, 8);
    // The box was shifted 32 units ahead; adding the origin stretches it back so that nothing
    // between is missed.
    bounds.AddPoint(origin);

    auto kick = [&](vxEntity* ent) {
        vxPhysics* phys = ent->PhysicsObject();
        const vxVec3 entOrigin = phys->GetOrigin();
        vxVec3 delta = entOrigin - origin;
        // An entity right on the monster's origin has no direction: it is only lifted.
        const float lengthSqr = delta.LengthSqr();
        if (lengthSqr > 0.0f) {
            delta *= vxMath::InvSqrt(lengthSqr);
        }
        // Swings the direction sideways at random: (1, 0) with k 0.25 becomes (1, 0.25). The old x
        // and y are saved first because both new values need them.
        const float k = gameLocal->random.RandomFloat() - 0.5f;
        const float dx = delta.x;
        const float dy = delta.y;
        delta.x += -dy * k;
        delta.y += dx * k;
        delta.z += 0.5f;
        // Multiplied by the mass, so the speed gained does not depend on the weight.
        ent->ApplyImpulse(this, 0, entOrigin, delta * force * phys->GetMass());
    };

    vxClipModel* clipModels[MAX_KICKED];
    const int num =
        gameLocal->clip.ClipModelsTouchingBounds(bounds, monsterPhysics.GetClipMask(), clipModels, MAX_KICKED);
    for (int i = 0; i < num; i++) {
        vxEntity* ent = clipModels[i]->GetEntity();
        // The entity kicked at the end is left out here, or it would get the impulse twice.
        if (!ent || ent == alwaysKick || !clipModels[i]->IsTraceModel()) {
            continue;
        }
        if (ent->IsOfClass(vxMoveable::Type) && ent->PhysicsObject()->IsPushable()) {
            kick(ent);
        }
    }
    if (alwaysKick) {
        kick(alwaysKick);
    }
}

// Tells the script when a monster with an enemy has stayed in one place too long. A negative
// radius switches the check off.
void vxAI::BlockedFailSafe() {
    if (!ai_blockedFailSafe.GetBool() || blockedRadius < 0.0f) {
        return;
    }
    const int now = gameLocal->time;
    const vxVec3& origin = monsterPhysics.GetOrigin();
    // In the air, without an enemy, or once outside the radius, the watch starts afresh. The
    // lengths are compared squared: 15 units moved against a radius of 20 is 225 to 400, so the
    // clock runs on.
    if (!monsterPhysics.OnGround() || !enemy.GetEntity() ||
        (origin - move.lastMoveOrigin).LengthSqr() > blockedRadius * blockedRadius) {
        move.lastMoveOrigin = origin;
        move.lastMoveTime = now;
    }
    if (move.lastMoveTime < now - blockedMoveTime && lastAttackTime < now - blockedAttackTime) {
        SetScriptBool(AI_VAR_BLOCKED, true);
        // Restarting the clock keeps the flag from being raised again on the next tic.
        move.lastMoveTime = now;
    }
}

// Moves currentYaw towards idealYaw, either as the turn animation dictates or by an accelerated
// turn limited by turnRate, and rebuilds the view axis from it.
void vxAI::UpdateTurn() {
    if (turnRate == 0.0f) {
        return;
    }
    const vxAnimFlags flags =
        !legsAnim.IsDisabled() && !legsAnim.AnimDone(0) ? legsAnim.AnimFlags() : torsoAnim.AnimFlags();
    if (flags.ai_no_turn) {
        return;
    }
    // The first test also keeps the division below from having a zero divisor.
    if (animTurnAngles != 0.0f && flags.anim_turn) {
        const float frac = animTurnAmount / animTurnAngles;
        for (int channel : {ANIMCHANNEL_LEGS, ANIMCHANNEL_TORSO}) {
            if (vxAnimBlendChannel* blend = GetAnimator()->CurrentAnim(channel)) {
                blend->SetSyncedAnimWeight(0, 1.0f - frac);
                blend->SetSyncedAnimWeight(1, frac);
            }
        }
        vxMat3 rotation;
        GetAnimator()->GetMoveDeltaRotation(0, gameLocal->time, rotation);
        // Counted from the yaw at the turn's start, not added to the current one, so errors do not
        // pile up over the tics.
        currentYaw = vxAIMath::AngleNormalize180(animTurnStartYaw + rotation[0].ToYaw());
    } else {
        const float diff = vxAIMath::AngleNormalize180(idealYaw - currentYaw);
        // Adds 15.36 times the difference each tic. For 10 degrees from rest that is 153.6 degrees
        // a second, if turnRate allows it, and about 2.46 degrees this tic.
        turnVelocity += 960.0f * diff * FRAME_SEC;
        if (turnVelocity > turnRate) {
            turnVelocity = turnRate;
        } else if (turnVelocity < -turnRate) {
            turnVelocity = -turnRate;
        }
        float amount = turnVelocity * FRAME_SEC;
        // A step that would pass the ideal yaw ends on it. At a difference of zero this also stops
        // any leftover speed.
        if ((diff >= 0.0f && amount >= diff) || (diff <= 0.0f && amount <= diff)) {
            turnVelocity = diff / FRAME_SEC;
            amount = diff;
        }
        currentYaw = vxAIMath::AngleNormalize180(currentYaw + amount);
        if (std::fabs(vxAIMath::AngleNormalize180(idealYaw - currentYaw)) < 0.1f) {
            currentYaw = idealYaw;
        }
    }
    viewAxis = viewYawMemo.Axis(currentYaw);

    if (DebugMove()) {
        const vxVec3& org = monsterPhysics.GetOrigin();
        gameRenderWorld->DebugLine(colorRed, org, org + vxAngles(0, idealYaw, 0).ToForward() * 64.0f, FRAME_MS);
        gameRenderWorld->DebugLine(colorGreen, org, org + vxAngles(0, currentYaw, 0).ToForward() * 48.0f, FRAME_MS);
        gameRenderWorld->DebugLine(colorYellow, org,
                                   org + vxAngles(0, currentYaw + turnVelocity, 0).ToForward() * 32.0f, FRAME_MS);
    }
}

// A monster that cannot turn counts as facing the right way, so whatever waits for the turn is not
// held up for good.
bool vxAI::FacingIdeal() {
    if (turnRate == 0.0f) {
        return true;
    }
    if (std::fabs(vxAIMath::AngleNormalize180(currentYaw - idealYaw)) < 0.01f) {
        currentYaw = idealYaw;
        return true;
    }
    return false;
}

// Sets the goal only; the turning happens in UpdateTurn. The result tells whether the monster
// faces that way already.
bool vxAI::TurnTo(float yaw) {
    idealYaw = vxAIMath::AngleNormalize180(yaw);
    return FacingIdeal();
}

bool vxAI::TurnToPos(const vxVec3& pos) {
    vxVec3 v = ThroughAxis(monsterPhysics.GetGravityAxis(), pos - monsterPhysics.GetOrigin());
    v.z = 0.0f;
    const float lengthSqr = v.LengthSqr();
    // A point almost at the origin gives no steady direction, so the old ideal yaw stays. The
    // limit is 2 units with an enemy, about 0.1 without.
    if (lengthSqr > 4.0f || (lengthSqr > 0.010000001f && !enemy.GetEntity())) {
        idealYaw = vxAIMath::AngleNormalize180(turnYawMemo.Yaw(v));
    }
    return FacingIdeal();
}

// Gives the movement the animation made during the last tic, turned by the given axis and last by
// the gravity axis.
void vxAI::AnimMoveDelta(const vxMat3& oldAxis, const vxMat3& axis, vxVec3& delta) {
    vxVec3 local;
    GetAnimator()->GetMoveDelta(gameLocal->time - FRAME_MS, gameLocal->time, local);
    delta = local * axis;
    if (modelOffset != vxVec3(0, 0, 0)) {
        // Turning about the model's offset origin moves the body too.
        delta += modelOffset * oldAxis - modelOffset * axis;
    }
    delta = delta * monsterPhysics.GetGravityAxis();
}

bool vxAI::RunAnimMovePhysics() {
    vxVec3 delta;
    // The same axis twice makes the offset part cancel out, which leaves the animation's own
    // movement.
    AnimMoveDelta(viewAxis, viewAxis, delta);
    monsterPhysics.SetDelta(delta);
    RunPhysicsXLocked();
    // Read after the physics ran, so the script learns of the ground under the new position.
    const bool onGround = monsterPhysics.OnGround();
    SetScriptBool(AI_VAR_ONGROUND, onGround);
    return onGround;
}
