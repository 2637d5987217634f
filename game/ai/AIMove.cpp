// The monster's move commands: each fills the move record and the move script flags, the think
// code then carries the stored command out each tic. Also the navigation tests they share.
#include <cmath>

#include "core/lib/Color.h"
#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/ai/AAS.h"
#include "game/ai/AASFile.h"
#include "game/ai/AASSettings.h"
#include "game/ai/AI.h"
#include "game/ai/AIGoals.h"
#include "game/player/Player.h"
#include "renderer/RenderWorld.h"

namespace {

// Length of one tic in milliseconds; SlideTo rounds its durations up to a multiple of it.
const int FRAME_MS = 16;

// The faces count as inside. A NaN coordinate fails its comparison and so counts as outside.
bool InBox(const vxVec3& p, const vxVec3& origin, const vxVec3& mins, const vxVec3& maxs) {
    const vxVec3 d = p - origin;
    return d.x >= mins.x && d.y >= mins.y && d.z >= mins.z && d.x <= maxs.x && d.y <= maxs.y && d.z <= maxs.z;
}

// Height is ignored, so two points straight above each other are 0 apart.
float Distance2D(const vxVec3& a, const vxVec3& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

void DrawStraightDistance(const vxVec3& start, const vxVec3& end, float dist) {
    if (!ai_debugMove.GetBool() || !gameRenderWorld) {
        return;
    }
    gameRenderWorld->DebugLine(colorBlue, start, end, FRAME_MS, false);
    const vxEntity* player = gameLocal->LocalPlayer();
    // The label takes the local player's view axis so that it faces the viewer; without a player
    // it stays in world axes.
    const vxMat3 axis = player && player->IsOfClass(vxPlayer::Type)
                            ? static_cast<const vxPlayer*>(player)->viewAngles.ToMat3()
                            : mat3Identity;
    gameRenderWorld->DrawText(FormatTempString("%d", static_cast<int>(dist)), (start + end) * 0.5f, 0.1f, colorWhite,
                              axis);
}

}  // namespace

// Last step of the commands that really travel, called once the move record is filled. With
// movingDisabled set, the move is reported as done at once and AI_VAR_FORWARD stays off, so a
// script waiting for the end of the move is not held up.
void vxAI::BeginMoving() {
    move.moveStatus = MOVE_STATUS_MOVING;
    SetScriptBool(AI_VAR_DEST_UNREACHABLE, false);
    SetScriptBool(AI_VAR_MOVE_DONE, movingDisabled);
    SetScriptBool(AI_VAR_FORWARD, !movingDisabled);
}

// Returns false so that a command can end with it directly. The flag is set after StopMove, so it
// holds whatever StopMove does to the script flags.
bool vxAI::MoveUnreachable() {
    StopMove(MOVE_STATUS_DEST_UNREACHABLE);
    SetScriptBool(AI_VAR_DEST_UNREACHABLE, true);
    return false;
}

// For the current enemy this is where it was last seen, not where it is, so the monster doesn't
// act on a position it has not observed. ent must not be null when the last line is reached; the
// callers here check it first.
vxVec3 vxAI::TargetPointOf(const vxEntity* ent) const {
    if (ent && ent == enemy.GetEntity()) {
        return lastVisibleEnemyPos;
    }
    return ent->PhysicsObject()->GetOrigin();
}

// How close is close enough depends on the move type first and the command second. A goal 12 units
// to the side at the same height is reached for an ordinary walk (16 allowed) but not for a slider
// (4 allowed). Several commands pass move.moveCommand before they replace it, so they are judged
// by the rule of the move still in progress.
bool vxAI::ReachedPosition(const vxVec3& pos, int moveCommand) const {
    const vxVec3& origin = monsterPhysics.GetOrigin();
    if (move.moveType == MOVETYPE_SLIDE) {
        return InBox(pos, origin, vxVec3(-4, -4, -8), vxVec3(4, 4, 64));
    }
    // A goal with a body of its own can keep the monster's origin away from it, so here it is
    // enough that the monster's box touches a box reaching 8 units each way from the goal.
    if (moveCommand == MOVE_TO_ENEMY || moveCommand == MOVE_TO_ENTITY) {
        const vxBounds& b = monsterPhysics.GetAbsBounds();
        return b[0].x <= pos.x + 8 && b[1].x >= pos.x - 8 && b[0].y <= pos.y + 8 && b[1].y >= pos.y - 8 &&
               b[0].z <= pos.z + 8 && b[1].z >= pos.z - 8;
    }
    // The box is uneven in height: the goal may lie up to 64 units above the monster's origin but
    // only 8 below.
    return InBox(pos, origin, vxVec3(-16, -16, -8), vxVec3(16, 16, 64));
}

// Area 0 means none, and is also the answer without navigation data. The search box mirrors the
// first bounding box's upper corner, scaled by boundsScale, to get its lower corner, while its top
// is fixed at 32 and does not scale. Flyers accept fly areas as well as walk areas.
int vxAI::PointReachableAreaNum(const vxVec3& pos, float boundsScale) const {
    if (!aas || !aas->GetSettings()) {
        return 0;
    }
    const vxVec3 size = aas->GetSettings()->boundingBoxes[0][1] * boundsScale;
    const vxBounds bounds(-size, vxVec3(size.x, size.y, 32.0f));
    const int flags = move.moveType == MOVETYPE_FLY ? AREA_REACHABLE_WALK | AREA_REACHABLE_FLY : AREA_REACHABLE_WALK;
    return aas->PointReachableAreaNum(pos, bounds, flags);
}

// Fills path with the next stretch towards the goal and returns whether there is one. Both points
// are pushed into their areas on local copies, so the caller's vectors stay as they were. An area
// number of 0 at either end means no path.
bool vxAI::PathToGoal(vxAASPath& path, int areaNum, const vxVec3& origin, int goalAreaNum,
                      const vxVec3& goalOrigin) const {
    if (!aas) {
        return false;
    }
    vxVec3 org = origin;
    aas->PushPointIntoAreaNum(areaNum, org);
    if (!areaNum) {
        return false;
    }
    vxVec3 goal = goalOrigin;
    aas->PushPointIntoAreaNum(goalAreaNum, goal);
    if (!goalAreaNum) {
        return false;
    }
    // A monster held on its plane only goes where the plane goes.
    if (IsXLocked() && !UpdatesXLock() && goal.x != XLockPosition()) {
        return false;
    }
    const bool found = move.moveType == MOVETYPE_FLY
                           ? aas->FlyPathToGoal(path, areaNum, org, goalAreaNum, goal, travelFlags)
                           : aas->WalkPathToGoal(path, areaNum, org, goalAreaNum, goal, travelFlags);
    if (IsXLocked()) {
        // A link's start lies where the compiler split the area, often a few units off the
        // plane; the monster walks to it along its plane, so within the plane's gap it serves.
        return found && std::fabs(path.moveGoal.x - XLockPosition()) <= SAME_PLANE_GAP;
    }
    return found;
}

// The meaning of the answer depends on the case: a flat distance in units without navigation data
// or within one area, the route's travel time between areas, and -1 where either end has no area
// or no route joins them. Callers must test for the negative value before comparing.
float vxAI::TravelDistance(const vxVec3& start, const vxVec3& end) const {
    if (!aas) {
        const float dist = Distance2D(start, end);
        DrawStraightDistance(start, end, dist);
        return dist;
    }
    const int fromArea = PointReachableAreaNum(start);
    const int toArea = PointReachableAreaNum(end);
    if (!fromArea || !toArea) {
        return -1.0f;
    }
    // Within one area no route is needed, and the straight line serves as the path.
    if (fromArea == toArea) {
        const float dist = Distance2D(start, end);
        DrawStraightDistance(start, end, dist);
        return dist;
    }
    int travelTime;
    vxAASReachability* reach;
    if (!aas->RouteToGoalArea(fromArea, start, toArea, travelFlags, travelTime, &reach)) {
        return -1.0f;
    }
    if (ai_debugMove.GetBool()) {
        if (move.moveType == MOVETYPE_FLY) {
            aas->ShowFlyPath(start, toArea, end);
        } else {
            aas->ShowWalkPath(start, toArea, end);
        }
    }
    return static_cast<float>(travelTime);
}

void vxAI::ShowRoute() const {
    if (!aas || !move.toAreaNum) {
        return;
    }
    switch (move.moveCommand) {
        case MOVE_NONE:
        case MOVE_FACE_ENEMY:
        case MOVE_FACE_ENTITY:
        case MOVE_TO_POSITION_DIRECT:
        case MOVE_WANDER: return;
        default: break;
    }
    // This leans on the order of the command enum: values after MOVE_WANDER have no route to show.
    // A new command that follows a route has to be placed before it.
    if (move.moveCommand > MOVE_WANDER) {
        return;
    }
    if (move.moveType == MOVETYPE_FLY) {
        aas->ShowFlyPath(monsterPhysics.GetOrigin(), move.toAreaNum, move.moveDest);
    } else {
        aas->ShowWalkPath(monsterPhysics.GetOrigin(), move.toAreaNum, move.moveDest);
    }
}

// Turning in place is stored as a command so that the move step keeps facing the enemy as its last
// seen position changes. The destination is the monster's own origin and the move counts as done
// from the start, so scripts don't wait for it.
bool vxAI::FaceEnemy() {
    if (!enemy.GetEntity()) {
        StopMove(MOVE_STATUS_DEST_NOT_FOUND);
        return false;
    }
    TurnToPos(lastVisibleEnemyPos);
    move.goalEntity = enemy.GetEntity();
    move.moveDest = monsterPhysics.GetOrigin();
    move.moveCommand = MOVE_FACE_ENEMY;
    move.moveStatus = MOVE_STATUS_WAITING;
    move.startTime = gameLocal->time;
    move.speed = 0.0f;
    SetScriptBool(AI_VAR_MOVE_DONE, true);
    SetScriptBool(AI_VAR_FORWARD, false);
    SetScriptBool(AI_VAR_DEST_UNREACHABLE, false);
    return true;
}

// As FaceEnemy, but the entity's real origin is used, even if that entity happens to be the enemy.
bool vxAI::FaceEntity(vxEntity* ent) {
    if (!ent) {
        StopMove(MOVE_STATUS_DEST_NOT_FOUND);
        return false;
    }
    TurnToPos(ent->PhysicsObject()->GetOrigin());
    move.goalEntity = ent;
    move.moveDest = monsterPhysics.GetOrigin();
    move.moveCommand = MOVE_FACE_ENTITY;
    move.moveStatus = MOVE_STATUS_WAITING;
    move.startTime = gameLocal->time;
    move.speed = 0.0f;
    SetScriptBool(AI_VAR_MOVE_DONE, true);
    SetScriptBool(AI_VAR_FORWARD, false);
    SetScriptBool(AI_VAR_DEST_UNREACHABLE, false);
    return true;
}

// For flyers only. Just the z of moveDest is replaced; x and y keep what the previous command left
// there.
bool vxAI::MoveToEnemyHeight() {
    vxActor* target = enemy.GetEntity();
    if (!target || move.moveType != MOVETYPE_FLY) {
        StopMove(MOVE_STATUS_DEST_NOT_FOUND);
        return false;
    }
    move.moveDest.z = lastVisibleEnemyPos.z + target->EyeOffset().z + flyOffset;
    move.goalEntity = target;
    move.moveCommand = MOVE_TO_ENEMYHEIGHT;
    move.moveStatus = MOVE_STATUS_MOVING;
    move.startTime = gameLocal->time;
    // A speed of zero makes FlyMove skip its pull towards the goal, which leaves the height to
    // AdjustFlyHeight.
    move.speed = 0.0f;
    SetScriptBool(AI_VAR_MOVE_DONE, false);
    SetScriptBool(AI_VAR_DEST_UNREACHABLE, false);
    SetScriptBool(AI_VAR_FORWARD, false);
    return true;
}

// Shared by MoveToEnemy and MoveToEntity, which may be called again and again to follow a moving
// target. True means the caller should store the move; false means it should return result at
// once. pos is pushed into its area, so the caller stores the adjusted point.
bool vxAI::RouteMoveTo(vxVec3& pos, int command, bool& result) {
    result = false;
    move.toAreaNum = 0;
    if (aas) {
        move.toAreaNum = PointReachableAreaNum(pos);
        aas->PushPointIntoAreaNum(move.toAreaNum, pos);
        const int areaNum = PointReachableAreaNum(monsterPhysics.GetOrigin());
        vxAASPath path;
        // A failed path only raises the flag and doesn't stop the monster, so a move already under
        // way carries on towards its old destination.
        if (!PathToGoal(path, areaNum, monsterPhysics.GetOrigin(), move.toAreaNum, pos)) {
            SetScriptBool(AI_VAR_DEST_UNREACHABLE, true);
            return false;
        }
    }
    if (!move.toAreaNum) {
        // The same command is already running without navigation, so only its destination is
        // refreshed. Choosing a new wander direction on each call would keep changing the
        // monster's course.
        if (move.moveCommand == command) {
            if (!aas) {
                move.moveDest = pos;
            }
            return false;
        }
        // With no area to route through, the monster heads roughly towards pos by wandering, and
        // gives up only if no direction is open.
        if (!ChooseWanderDirection(pos)) {
            result = MoveUnreachable();
            return false;
        }
    }
    return true;
}

bool vxAI::MoveToEnemy() {
    vxActor* target = enemy.GetEntity();
    if (!target) {
        StopMove(MOVE_STATUS_DEST_NOT_FOUND);
        return false;
    }
    // Two positions matter here: the last one that could be reached and the last one seen.
    // Standing at the first is success only if the monster is also at the second and sees the
    // enemy now; otherwise the enemy is somewhere it can't get to, and the move is reported as
    // unreachable.
    if (ReachedPosition(lastVisibleReachableEnemyPos, MOVE_TO_ENEMY)) {
        const int* visible = ScriptBool(AI_VAR_ENEMY_VISIBLE);
        if (ReachedPosition(lastVisibleEnemyPos, MOVE_TO_ENEMY) && visible && *visible) {
            StopMove(MOVE_STATUS_DONE);
            return true;
        }
        return MoveUnreachable();
    }

    vxVec3 pos = lastVisibleReachableEnemyPos;
    bool result = false;
    if (!RouteMoveTo(pos, MOVE_TO_ENEMY, result)) {
        return result;
    }
    // The start time changes only when the command does, so repeated calls that update the goal
    // don't restart the clock of the move.
    if (move.moveCommand != MOVE_TO_ENEMY) {
        move.moveCommand = MOVE_TO_ENEMY;
        move.startTime = gameLocal->time;
    }
    move.moveDest = pos;
    move.goalEntity = target;
    move.speed = flySpeed;
    BeginMoving();
    return true;
}

bool vxAI::MoveToEntity(vxEntity* ent) {
    if (!ent) {
        StopMove(MOVE_STATUS_DEST_NOT_FOUND);
        return false;
    }
    const vxVec3 entOrigin = ent->PhysicsObject()->GetOrigin();
    vxVec3 pos = entOrigin;
    // Walkers aim for the floor under the entity, looked for up to 64 units down. The search is
    // skipped while a move to an entity is running and the origin is the one stored in
    // goalEntityOrigin.
    if (move.moveType != MOVETYPE_FLY && !(move.moveCommand == MOVE_TO_ENTITY && move.goalEntityOrigin == pos)) {
        ent->GetFloorPosition(64.0f, pos);
    }
    if (ReachedPosition(pos, MOVE_TO_ENTITY)) {
        StopMove(MOVE_STATUS_DONE);
        return true;
    }

    bool result = false;
    if (!RouteMoveTo(pos, MOVE_TO_ENTITY, result)) {
        return result;
    }
    // Switching to another entity counts as a new move and restarts its clock, while following the
    // same one does not.
    if (move.moveCommand != MOVE_TO_ENTITY || move.goalEntity.GetEntity() != ent) {
        move.startTime = gameLocal->time;
        move.goalEntity = ent;
        move.moveCommand = MOVE_TO_ENTITY;
    }
    move.moveDest = pos;
    // The entity's own origin is stored, not the adjusted pos, because the next call compares it
    // with the raw origin.
    move.goalEntityOrigin = entOrigin;
    move.speed = flySpeed;
    BeginMoving();
    return true;
}

// Needs a non-null aas and ent, which its callers check. The entity's box is passed as an obstacle
// to the search, and the callback decides which areas qualify. The search starts from the
// monster's own area.
bool vxAI::FindGoalNear(vxEntity* ent, const vxVec3& target, vxAASCallback& callback, vxAASGoal& goal) const {
    const vxVec3& origin = monsterPhysics.GetOrigin();
    const int areaNum = PointReachableAreaNum(origin);
    vxAASGoalObstacle obstacle;
    obstacle.absBounds = ent->PhysicsObject()->GetAbsBounds();
    return aas->FindNearestGoal(goal, areaNum, origin, target, travelFlags, &obstacle, 1, callback);
}

bool vxAI::MoveOutOfRange(vxEntity* ent, float range) {
    if (!aas || !ent) {
        return MoveUnreachable();
    }
    const vxVec3 target = TargetPointOf(ent);
    vxAASFindAreaOutOfRange findGoal(target, range);
    vxAASGoal goal;
    if (!FindGoalNear(ent, target, findGoal, goal)) {
        return MoveUnreachable();
    }
    // If the nearest area out of range is the one the monster already stands in, the move is
    // complete and no new command is stored.
    if (ReachedPosition(goal.origin, move.moveCommand)) {
        StopMove(MOVE_STATUS_DONE);
        return true;
    }
    move.moveDest = goal.origin;
    move.toAreaNum = goal.area;
    move.goalEntity = ent;
    move.moveCommand = MOVE_OUT_OF_RANGE;
    // Kept in the move record beside the command, since the goal found here is only right for this
    // range.
    move.range = range;
    move.speed = flySpeed;
    move.startTime = gameLocal->time;
    BeginMoving();
    return true;
}

// Unlike MoveOutOfRange and MoveToCover there is no test for having arrived, so a goal at the
// monster's feet still starts a move.
bool vxAI::MoveToAttackPosition(vxEntity* ent, int attackAnim) {
    if (!aas || !ent) {
        return MoveUnreachable();
    }
    const vxVec3 target = TargetPointOf(ent);
    // A script may name an anim without a launch offset: fire from the origin then.
    const vxVec3 launchOffset =
        attackAnim >= 0 && attackAnim < missileLaunchOffsets.Num() ? missileLaunchOffsets[attackAnim] : vxVec3(0, 0, 0);
    vxAASFindAttackPosition findGoal(this, monsterPhysics.GetGravityAxis(), ent, target, launchOffset);
    vxAASGoal goal;
    if (!FindGoalNear(ent, target, findGoal, goal)) {
        return MoveUnreachable();
    }
    move.moveDest = goal.origin;
    move.toAreaNum = goal.area;
    move.goalEntity = ent;
    move.moveCommand = MOVE_TO_ATTACK_POSITION;
    move.speed = flySpeed;
    move.startTime = gameLocal->time;
    move.anim = attackAnim;
    BeginMoving();
    return true;
}

// ent serves as the obstacle and as the stored goal entity, while the search for cover works from
// hidePos. The two need not be the same place.
bool vxAI::MoveToCover(vxEntity* ent, const vxVec3& hidePos) {
    if (!aas || !ent) {
        return MoveUnreachable();
    }
    vxAASFindCover findGoal(hidePos);
    vxAASGoal goal;
    if (!FindGoalNear(ent, hidePos, findGoal, goal)) {
        return MoveUnreachable();
    }
    if (ReachedPosition(goal.origin, move.moveCommand)) {
        StopMove(MOVE_STATUS_DONE);
        return true;
    }
    move.moveDest = goal.origin;
    move.toAreaNum = goal.area;
    move.goalEntity = ent;
    move.moveCommand = MOVE_TO_COVER;
    move.startTime = gameLocal->time;
    move.speed = flySpeed;
    BeginMoving();
    return true;
}

// Starts a routed move to a fixed point. The arrival test uses pos as given, but the stored
// destination is the point pushed into its area. Unlike RouteMoveTo, a failed path here stops the
// monster.
bool vxAI::MoveToPosition(const vxVec3& pos) {
    if (ReachedPosition(pos, move.moveCommand)) {
        StopMove(MOVE_STATUS_DONE);
        return true;
    }
    vxVec3 org = pos;
    move.toAreaNum = 0;
    if (aas) {
        move.toAreaNum = PointReachableAreaNum(org);
        aas->PushPointIntoAreaNum(move.toAreaNum, org);
        const int areaNum = PointReachableAreaNum(monsterPhysics.GetOrigin());
        vxAASPath path;
        if (!PathToGoal(path, areaNum, monsterPhysics.GetOrigin(), move.toAreaNum, org)) {
            return MoveUnreachable();
        }
    }
    // Only the case without navigation data gets here with area 0, because PathToGoal refuses a
    // goal without an area.
    if (!move.toAreaNum && !ChooseWanderDirection(org)) {
        return MoveUnreachable();
    }
    move.moveDest = org;
    move.goalEntity = nullptr;
    move.moveCommand = MOVE_TO_POSITION;
    move.startTime = gameLocal->time;
    move.speed = flySpeed;
    BeginMoving();
    return true;
}

// Goes straight for the point with no area lookup or path test, so the caller answers for the way
// being clear.
bool vxAI::MoveToPositionDirect(const vxVec3& pos) {
    if (ReachedPosition(pos, move.moveCommand)) {
        StopMove(MOVE_STATUS_DONE);
        return true;
    }
    move.moveDest = pos;
    move.goalEntity = nullptr;
    move.moveCommand = MOVE_TO_POSITION_DIRECT;
    move.startTime = gameLocal->time;
    move.speed = flySpeed;
    BeginMoving();
    // FlyMove doesn't steer for this command, so a flyer needs its full velocity here, once, at
    // the start.
    if (move.moveType == MOVETYPE_FLY) {
        vxVec3 dir = pos - monsterPhysics.GetOrigin();
        dir.Normalize();
        monsterPhysics.SetLinearVelocity(dir * flySpeed);
    }
    return true;
}

// Moves to pos in a fixed time at constant speed. AnimMove and SlideMove work out the position due
// in each tic from moveDest, moveDir and the end time.
bool vxAI::SlideTo(const vxVec3& pos, float seconds) {
    StopMove(MOVE_STATUS_DONE);
    move.moveDest = pos;
    move.goalEntity = nullptr;
    move.moveCommand = MOVE_SLIDE_TO_POSITION;
    move.moveStatus = MOVE_STATUS_MOVING;
    move.startTime = gameLocal->time;
    // Whole tics, rounded up.
    const int ms = vxMath::FloatToIntSat(std::ceil(seconds * 1000.0f / FRAME_MS));
    // ms holds a count of tics until this line. For 0.1 seconds, 100 / 16 = 6.25 rounds up to 7
    // tics, or 112 ms. Counts too large to multiply by 16 become the largest int, and zero or
    // negative ones become 0.
    move.duration = ms > 0 && ms < 0x7fffffff / FRAME_MS ? ms * FRAME_MS : (ms > 0 ? 0x7fffffff : 0);
    SetScriptBool(AI_VAR_MOVE_DONE, false);
    SetScriptBool(AI_VAR_DEST_UNREACHABLE, false);
    SetScriptBool(AI_VAR_FORWARD, false);
    // moveDir is a velocity in units per second, not a unit vector: 56 units in 112 ms gives a
    // length of 500. A duration of 0 skips the division; the slide has then already ended when the
    // next step looks at it, and that step makes for moveDest at once.
    if (move.duration > 0) {
        move.moveDir = (pos - monsterPhysics.GetOrigin()) / (move.duration / 1000.0f);
        // Height is left to gravity unless the monster flies.
        if (move.moveType != MOVETYPE_FLY) {
            move.moveDir.z = 0.0f;
        }
        move.speed = move.moveDir.Length();
    }
    return true;
}

bool vxAI::Wander() {
    StopMove(MOVE_STATUS_DONE);
    // A point 256 units ahead is just a first heading for ChooseWanderDirection. On a locked plane
    // its x is put back on the plane, so that the heading doesn't lead off it.
    move.moveDest = monsterPhysics.GetOrigin() + viewAxis[0] * monsterPhysics.GetGravityAxis() * 256.0f;
    if (IsXLocked()) {
        move.moveDest.x = XLockPosition();
    }
    if (!ChooseWanderDirection(move.moveDest)) {
        return MoveUnreachable();
    }
    move.moveCommand = MOVE_WANDER;
    move.startTime = gameLocal->time;
    move.speed = flySpeed;
    BeginMoving();
    return true;
}
