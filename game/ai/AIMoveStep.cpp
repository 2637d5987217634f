// The move step of each move type, run once a tic by the think code: walking by the animation's
// own movement, sliding by a steered velocity, flying, and turning in place.
#include <cmath>
#include <cstdint>

#include "core/lib/Color.h"
#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/ai/AI.h"
#include "game/movers/Moveable.h"
#include "renderer/RenderWorld.h"

namespace {

// One tic, in milliseconds for debug drawing and in seconds for the velocity sums.
const int FRAME_MS = 16;
const float FRAME_SEC = 0.001f * 16;
const int FLY_BLOCKED_WAIT = 500;

// Length as the square times the inverse root: for (3, 4, 0) that is 25 * 0.2 = 5. Zero is handled
// apart because it has no inverse root.
float StepLength(const vxVec3& v) {
    const float sqr = v.LengthSqr();
    return sqr > 0.0f ? sqr * vxMath::InvSqrt(sqr) : 0.0f;
}

bool DebugMove() { return ai_debugMove.GetBool() && gameRenderWorld; }

// When a slide ends: a script may ask for one that lasts past the clock's range.
int64_t SlideEnd(const vxMoveState& move) { return static_cast<int64_t>(move.startTime) + move.duration; }

// The physics' switches under the names of what they do: ForceDeltaMove moves by delta or
// velocity without gravity even off the ground; UseVelocityMove takes the delta from the velocity.
void ForceDeltaMove(vxPhysics_Monster& physics, bool force) { physics.UseVelocityMove(force); }
void UseVelocityMove(vxPhysics_Monster& physics, bool on) { physics.SetDeltaFromVelocity(on); }

}  // namespace

// Returns true if it has set the turn itself, so the caller must not also turn towards the move's
// goal. If the faced entity is gone it returns false and the caller's usual turning applies.
bool vxAI::FaceMoveTarget() {
    if (move.moveCommand == MOVE_FACE_ENEMY && enemy.GetEntity()) {
        TurnToPos(lastVisibleEnemyPos);
        return true;
    }
    if (move.moveCommand == MOVE_FACE_ENTITY && move.goalEntity.GetEntity()) {
        TurnToPos(move.goalEntity.GetEntity()->PhysicsObject()->GetOrigin());
        return true;
    }
    return false;
}

// Clears what the last tic found before this one looks again. The comparison below relies on the
// enum order: commands before MOVE_TO_ENEMY don't travel. AnimMove and SlideMove start with this;
// FlyMove resets only the blocked flag.
void vxAI::BeginMoveStep() {
    SetScriptBool(AI_VAR_BLOCKED, false);
    move.obstacle = nullptr;
    // Only real moves count towards the blocked fail-safe.
    if (move.moveCommand < MOVE_TO_ENEMY) {
        move.lastMoveOrigin = vxVec3(0, 0, 0);
        move.lastMoveTime = gameLocal->time;
    }
}

// Called after the physics has run, so that the entity the monster slid against is this tic's. A
// melee hit comes first and rules out a kick in the same tic. The result matters to FlyMove, which
// doesn't count as blocked a tic in which the monster hit or kicked something.
bool vxAI::AttackOrKick() {
    if (!afPushMoveables && attackName.Length() && TestMelee()) {
        DirectDamage(attackName.c_str(), enemy.GetEntity());
        return true;
    }
    vxEntity* blocker = monsterPhysics.GetSlideMoveEntity();
    if (blocker && blocker->IsOfClass(vxMoveable::Type) && blocker->PhysicsObject()->IsPushable()) {
        KickObstacles(viewAxis[0], kickForce, blocker);
        return true;
    }
    return false;
}

void vxAI::DrawMoveStep() const {
    if (!DebugMove()) {
        return;
    }
    const vxVec3& origin = monsterPhysics.GetOrigin();
    gameRenderWorld->DebugBounds(colorMagenta, monsterPhysics.GetBounds(), origin, FRAME_MS);
    gameRenderWorld->DebugBounds(colorMagenta, monsterPhysics.GetBounds(), move.moveDest, FRAME_MS);
    const vxVec3 eye = origin + EyeOffset();
    gameRenderWorld->DebugLine(colorYellow, eye, eye + viewAxis[0] * monsterPhysics.GetGravityAxis() * 16.0f, FRAME_MS,
                               true);
    ShowRoute();
}

void vxAI::AnimMove() {
    const vxVec3 oldOrigin = monsterPhysics.GetOrigin();
    // Copied before UpdateTurn changes viewAxis, because AnimMoveDelta needs the axis from both
    // before and after the turn.
    const vxMat3 oldAxis = viewAxis;
    BeginMoveStep();

    if (!FaceMoveTarget()) {
        vxVec3 seek;
        if (GetMovePos(seek)) {
            // Wandering turns straight to its seek point; the other commands first let obstacle
            // avoidance bend it.
            if (move.moveCommand != MOVE_WANDER) {
                vxVec3 avoided;
                CheckObstacleAvoidance(seek, avoided);
                TurnToPos(avoided);
            } else {
                TurnToPos(seek);
            }
        }
    }
    UpdateTurn();

    // Stays zero when movement is inhibited or allowMove is off; the physics still runs, so the
    // monster can fall or be carried.
    vxVec3 delta(0, 0, 0);
    const int* inhibit = ScriptBool(AI_VAR_INHIBIT_MOVE);
    if (!(inhibit && *inhibit)) {
        if (move.moveCommand == MOVE_SLIDE_TO_POSITION) {
            const int64_t end = SlideEnd(move);
            if (gameLocal->time < end) {
                // The position due now, counted back from the destination: with 48 ms left at 500
                // units per second it is 24 units short. Taking delta from the real origin makes
                // up for any lag of earlier tics.
                const vxVec3 goal = move.moveDest - move.moveDir * (static_cast<float>(end - gameLocal->time) * 0.001f);
                delta = goal - oldOrigin;
            } else {
                delta = move.moveDest - oldOrigin;
                StopMove(MOVE_STATUS_DONE);
            }
            // A walker's slide is level; height belongs to gravity.
            delta.z = 0.0f;
        } else if (allowMove) {
            AnimMoveDelta(oldAxis, viewAxis, delta);
        }
    }
    if (move.moveCommand == MOVE_TO_POSITION) {
        // Stop on the goal rather than step past it.
        const vxVec3 toGoal = move.moveDest - oldOrigin;
        // With 3 units to go and a step of 5, the step becomes the 3 units to the goal.
        if (StepLength(toGoal) < StepLength(delta)) {
            delta = toGoal;
        }
    }

    monsterPhysics.UseFlyMove(false);
    // The delta and the switches must be set before the physics runs, since that call is what uses
    // them.
    monsterPhysics.SetDelta(delta);
    ForceDeltaMove(monsterPhysics, disableGravity);
    RunPhysicsXLocked();
    const vxVec3 newOrigin = monsterPhysics.GetOrigin();
    if (DebugMove()) {
        gameRenderWorld->DebugLine(colorCyan, oldOrigin, newOrigin, 5000);
    }

    AttackOrKick();
    BlockedFailSafe();
    SetScriptBool(AI_VAR_ONGROUND, monsterPhysics.OnGround());
    // Triggers are tested only when the origin changed, so a monster standing still doesn't fire
    // them from here.
    if (newOrigin != oldOrigin) {
        ContactTriggers();
    }
    DrawMoveStep();
}

void vxAI::SlideMove() {
    const vxVec3 oldOrigin = monsterPhysics.GetOrigin();
    BeginMoveStep();

    // Without a seek point the goal stays moveDest, and the velocity below is still steered
    // towards it.
    vxVec3 goal = move.moveDest;
    if (!FaceMoveTarget()) {
        vxVec3 seek;
        if (GetMovePos(seek)) {
            CheckObstacleAvoidance(seek, goal);
            TurnToPos(goal);
        }
    }
    // A timed slide replaces the goal picked above, avoidance included, with the point due at this
    // time. Once the time is up it aims at the destination itself and ends the move.
    if (move.moveCommand == MOVE_SLIDE_TO_POSITION) {
        const int64_t end = SlideEnd(move);
        if (gameLocal->time < end) {
            goal = move.moveDest - move.moveDir * (static_cast<float>(end - gameLocal->time) * 0.001f);
        } else {
            goal = move.moveDest;
            StopMove(MOVE_STATUS_DONE);
        }
    }

    // Seek with 0.3 s of prediction, damped; gravity keeps its hold on z.
    const vxVec3 v = monsterPhysics.GetLinearVelocity();
    // The pull is measured from where the monster would be in 0.3 s, so it eases off before
    // arrival. At rest with the goal 100 units away, one tic adds 1.6 units per second. At 100
    // units per second with 30 to go the pull is zero, and damping alone takes off 0.24.
    vxVec3 vel = v + (goal - (oldOrigin + v * 0.3f)) * FRAME_SEC - v * 0.15f * FRAME_SEC;
    if (flySpeed == 0.0f) {
        vel.x = 0.0f;
        vel.y = 0.0f;
    } else {
        const float speed = StepLength(vel);
        // Only x and y are scaled down, as z is restored below. At 400 with a flySpeed of 200 both
        // are halved.
        if (speed > flySpeed) {
            vel.x *= flySpeed / speed;
            vel.y *= flySpeed / speed;
        }
    }
    vel.z = v.z;
    monsterPhysics.SetLinearVelocity(vel);
    UseVelocityMove(monsterPhysics, true);
    RunPhysicsXLocked();

    // Faces the way it moves, but only above about 0.32 units per second across the ground (0.1 is
    // the square), because the yaw of a tiny velocity jumps about.
    if (!FaceMoveTarget() && move.moveCommand != MOVE_NONE && vel.x * vel.x + vel.y * vel.y > 0.1f) {
        TurnTo(vel.ToYaw());
    }
    UpdateTurn();
    const vxVec3 newOrigin = monsterPhysics.GetOrigin();
    if (DebugMove()) {
        gameRenderWorld->DebugLine(colorCyan, oldOrigin, newOrigin, 5000);
    }

    AttackOrKick();
    BlockedFailSafe();
    SetScriptBool(AI_VAR_ONGROUND, monsterPhysics.OnGround());
    if (newOrigin != oldOrigin) {
        ContactTriggers();
    }
    DrawMoveStep();
}

void vxAI::FlyMove() {
    SetScriptBool(AI_VAR_BLOCKED, false);
    // Arrival is tested before steering, so a finished move is not pushed on for another tic.
    if (move.moveCommand != MOVE_NONE && ReachedPosition(move.moveDest, move.moveCommand)) {
        StopMove(MOVE_STATUS_DONE);
    }
    if (ai_debugMove.GetBool()) {
        gameLocal->Print("%d: %s: %s, vel = %.2f, sp = %.2f, maxsp = %.2f\n", gameLocal->time, Name(),
                         moveCommandString[move.moveCommand], monsterPhysics.GetLinearVelocity().Length(), move.speed,
                         flySpeed);
    }

    vxVec3 goal = monsterPhysics.GetOrigin();
    // A direct move keeps the velocity that MoveToPositionDirect gave it; steering, bob and speed
    // limits are all skipped.
    if (move.moveCommand != MOVE_TO_POSITION_DIRECT) {
        vxVec3 vel = monsterPhysics.GetLinearVelocity();
        vxVec3 seek;
        if (GetMovePos(seek)) {
            CheckObstacleAvoidance(seek, goal);
        } else {
            // seek is used even when GetMovePos returns false, so that method has to fill it in
            // both cases.
            goal = seek;
        }
        // A speed of zero, as MoveToEnemyHeight sets, means no pull towards the goal. Otherwise it
        // is the same 0.3 s prediction as in SlideMove, scaled by flySeekScale and without the
        // extra damping.
        if (move.speed != 0.0f) {
            vel += ((goal - vel * 0.3f) - monsterPhysics.GetOrigin()) * (FRAME_SEC * flySeekScale);
        }
        AddFlyBob(vel);
        // An exact position keeps its own height; the other steered moves adjust theirs while
        // there is an enemy.
        if (enemy.GetEntity() && move.moveCommand != MOVE_TO_POSITION) {
            AdjustFlyHeight(vel, goal);
        }
        // Comes last so that it acts on the sum of seek, bob and height changes.
        AdjustFlySpeed(vel);
        monsterPhysics.SetLinearVelocity(vel);
    }
    TurnFlying();

    const vxVec3 oldOrigin = monsterPhysics.GetOrigin();
    monsterPhysics.UseFlyMove(true);
    UseVelocityMove(monsterPhysics, false);
    // Flying goes by velocity, so no delta of a walking step may be left over.
    monsterPhysics.SetDelta(vxVec3(0, 0, 0));
    ForceDeltaMove(monsterPhysics, disableGravity);
    RunPhysicsXLocked();

    if (!AttackOrKick() && monsterPhysics.GetMoveResult() == MONSTER_MOVE_BLOCKED) {
        // No new path while it bumps along what blocks it.
        move.blockTime = gameLocal->time + FLY_BLOCKED_WAIT;
        SetScriptBool(AI_VAR_BLOCKED, true);
    }
    const vxVec3 newOrigin = monsterPhysics.GetOrigin();
    if (newOrigin != oldOrigin) {
        ContactTriggers();
    }
    if (DebugMove()) {
        gameRenderWorld->DebugLine(colorCyan, oldOrigin, newOrigin, 4000);
        gameRenderWorld->DebugBounds(colorOrange, monsterPhysics.GetBounds(), newOrigin, FRAME_MS);
        gameRenderWorld->DebugBounds(colorMagenta, monsterPhysics.GetBounds(), move.moveDest, FRAME_MS);
        gameRenderWorld->DebugLine(colorRed, newOrigin, newOrigin + monsterPhysics.GetLinearVelocity(), FRAME_MS, true);
        gameRenderWorld->DebugLine(colorBlue, newOrigin, goal, FRAME_MS, true);
        const vxVec3 eye = newOrigin + EyeOffset();
        gameRenderWorld->DebugLine(colorYellow, eye, eye + viewAxis[0] * monsterPhysics.GetGravityAxis() * 16.0f,
                                   FRAME_MS, true);
        ShowRoute();
    }
}

// For a monster that turns and attacks but doesn't travel. A dead one returns before anything is
// done, physics included.
void vxAI::StaticMove() {
    const int* dead = ScriptBool(AI_VAR_DEAD);
    if (dead && *dead) {
        return;
    }
    if (!FaceMoveTarget() && move.moveCommand != MOVE_NONE) {
        TurnToPos(move.moveDest);
    }
    UpdateTurn();
    // Forced on whatever disableGravity says, so gravity doesn't pull the monster down.
    ForceDeltaMove(monsterPhysics, true);
    RunPhysicsXLocked();
    SetScriptBool(AI_VAR_ONGROUND, false);
    // The melee half of AttackOrKick; nothing is kicked, as this monster doesn't walk into things.
    if (!afPushMoveables && attackName.Length() && TestMelee()) {
        DirectDamage(attackName.c_str(), enemy.GetEntity());
    }
    if (DebugMove()) {
        const vxVec3& origin = monsterPhysics.GetOrigin();
        gameRenderWorld->DebugBounds(colorMagenta, monsterPhysics.GetBounds(), origin, FRAME_MS);
        gameRenderWorld->DebugLine(colorBlue, origin, move.moveDest, FRAME_MS);
        const vxVec3 eye = origin + EyeOffset();
        gameRenderWorld->DebugLine(colorYellow, eye, eye + viewAxis[0] * monsterPhysics.GetGravityAxis() * 16.0f,
                                   FRAME_MS);
    }
}
