// The monster's enemy: taking and losing it, what it knows of where the enemy is and can be
// reached, the side view's plane rule, activation, scripted cinematics and talk.
#include <cmath>
#include <cstring>

#include "core/lib/Color.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/actors/AFAttachment.h"
#include "game/ai/AAS.h"
#include "game/ai/AASFile.h"
#include "game/ai/AI.h"
#include "game/physics/Clip.h"
#include "game/player/Player.h"
#include "renderer/RenderWorld.h"

namespace {

const float ALERT_RANGE_SQR = 4194304.0f;  // 2048 units
const int FRAME_MS = 16;
// Bounds the walk in FirstVisiblePointOnPath, so a long route costs at most ten routing queries.
const int MAX_ROUTE_STEPS = 10;

const float ENEMY_FLOOR_SEARCH = 64.0f;

// The floor below the enemy as its GetFloorPosition finds it, the trace down answered from the
// cache. An actor's physics sweeps its linked clip model from its origin along gravity; any
// other physics asks the entity.
void CachedFloorPosition(vxActor* enemy, vxClipTraceCache& cache, vxVec3& pos) {
    const vxPhysics* physics = enemy->PhysicsObject();
    const vxClipModel* clipModel = physics->IsOfClass(vxPhysics_Actor::Type)
                                       ? static_cast<const vxPhysics_Actor*>(physics)->GetClipModel()
                                       : nullptr;
    // The cached sweep needs a clip model that belongs to the enemy. Otherwise the entity searches
    // the same 64 units itself.
    if (!clipModel || clipModel->GetEntity() != enemy) {
        enemy->GetFloorPosition(ENEMY_FLOOR_SEARCH, pos);
        return;
    }
    // On the ground the origin already is the floor point, so no sweep is made.
    if (physics->HasGroundContacts()) {
        pos = physics->GetOrigin();
        return;
    }
    const vxVec3& start = clipModel->GetOrigin();
    // With gravity along (0, 0, -1) and a start at height 100, the sweep ends at 36.
    const vxVec3 end = start + physics->GetGravityNormal() * ENEMY_FLOOR_SEARCH;
    const vxTraceResult& tr = gameLocal->clip.CachedTranslation(cache, start, end, clipModel, clipModel->GetAxis(),
                                                                physics->GetClipMask(), enemy);
    // With no floor in reach the enemy's origin is used, even though it hangs in the air.
    pos = tr.fraction < 1.0f ? tr.endpos : physics->GetOrigin();
}

// Where the enemy stands: a flying monster takes its origin; a walker the floor below it.
bool EnemyFloorPosition(vxActor* enemy, int moveType, vxClipTraceCache& floorTrace, vxVec3& pos) {
    if (moveType == MOVETYPE_FLY) {
        pos = enemy->PhysicsObject()->GetOrigin();
        return true;
    }
    CachedFloorPosition(enemy, floorTrace, pos);
    // The position is filled in even when the answer is false. A nonzero value means a walker
    // should not follow the enemy there at present.
    return enemy->PlayerOnlyValue() == 0;
}

// The player's talk hook lands on the character's own talk.
void CharacterTalkTo(vxEntity* character, vxPlayer* player) {
    if (character && character->IsOfClass(vxAI::Type)) {
        static_cast<vxAI*>(character)->TalkToEntity(player);
    }
}

struct vxTalkHookInstaller {
    // The constructor of the one static object sets the hook during static initialisation, so no
    // other code here has to install it.
    vxTalkHookInstaller() { vxAI::TalkTo = CharacterTalkTo; }
} talkHookInstaller;

// Reachable areas the enemy update looked up, by point and bounds scale. The point is matched
// bit for bit: the lookup is a pure function of it while nothing moves.
struct vxKnownAreas {
    // Two entries hold what UpdateEnemy looks up: the enemy's floor at scale 1 and the monster's
    // origin at scale 2.
    static const int MAX_KNOWN = 2;
    struct Entry {
        vxVec3 pos;
        float boundsScale;
        int area;
    };
    Entry entries[MAX_KNOWN];
    int num = 0;

    const Entry* Find(const vxVec3& pos, float boundsScale) const {
        for (int i = 0; i < num; i++) {
            // The scale is part of the key, as a larger box may be placed in another area. A
            // comparison of bytes treats 0 and -0 as different, which costs no more than a second
            // lookup.
            if (entries[i].boundsScale == boundsScale && memcmp(&entries[i].pos, &pos, sizeof(pos)) == 0) {
                return &entries[i];
            }
        }
        return nullptr;
    }

    // An answer of 0, meaning no area, is remembered like the others. Once both entries are taken,
    // further answers are returned without being kept.
    int Lookup(const vxAI& monster, const vxVec3& pos, float boundsScale) {
        if (const Entry* known = Find(pos, boundsScale)) {
            return known->area;
        }
        const int area = monster.PointReachableAreaNum(pos, boundsScale);
        if (num < MAX_KNOWN) {
            entries[num++] = {pos, boundsScale, area};
        }
        return area;
    }
};

// The enemy's floor position and the reachable areas found by the enemy update in progress, for
// the position update it calls: nothing moves between the two, so the second trace down would
// find the same floor and the same points the same areas.
struct vxUpdateFloor {
    const vxAI* monster = nullptr;
    const vxActor* enemy = nullptr;
    int moveType = 0;
    vxVec3 pos;
    bool onFloor = false;
    vxKnownAreas areas;
};
// One record serves every monster, so a reader must first check that monster, enemy and move type
// are its own, as UpdateEnemyPosition does.
vxUpdateFloor updateFloor;

// Set while the enemy update runs a position update.
class vxUpdateFloorScope {
public:
    vxUpdateFloorScope(const vxAI* monster, const vxActor* enemy, int moveType, const vxVec3& pos, bool onFloor,
                       const vxKnownAreas& areas) {
        updateFloor.monster = monster;
        updateFloor.enemy = enemy;
        updateFloor.moveType = moveType;
        updateFloor.pos = pos;
        updateFloor.onFloor = onFloor;
        updateFloor.areas = areas;
    }
    // Clearing the monster is enough to retire the record, since no monster's pointer equals null.
    // Scopes must not be nested: the inner one would end the outer one's record too.
    ~vxUpdateFloorScope() { updateFloor.monster = nullptr; }
};

}  // namespace

// The side view's lanes.

bool vxAI::SharesXPlane(const vxActor* other) const {
    if (!other || !IsOnScreen() || !other->IsOnScreen()) {
        return false;
    }
    // A monster whose lock is fixed shares the plane with any enemy on screen, whatever the gap
    // between them.
    if (IsXLocked() && !UpdatesXLock()) {
        return true;
    }
    return std::fabs(XLockPosition() - other->XLockPosition()) <= SAME_PLANE_GAP;
}

// Without another actor the gap keeps its last value, while the flag becomes true because
// SharesXPlane refuses null.
void vxAI::UpdateAttackInhibit(const vxActor* other) {
    if (other) {
        xLockGap = std::fabs(XLockPosition() - other->XLockPosition());
    }
    SetScriptBool(AI_VAR_INHIBIT_ATTACK, !SharesXPlane(other));
}

// A monster that updates its lock joins the enemy's plane or lets go of its own. One with a fixed
// lock can't follow, so it drops an enemy it may not attack.
void vxAI::FollowEnemyXPlane(const vxActor* other) {
    if (UpdatesXLock()) {
        if (other && other->UpdatesXLock() && std::fabs(XLockPosition() - other->XLockPosition()) <= SAME_PLANE_GAP) {
            // The position is copied at the moment of locking and not again while the lock holds.
            if (!IsXLocked()) {
                SetXLocked(true);
                SetXLockPosition(other->XLockPosition());
            }
        } else {
            SetXLocked(false);
        }
        return;
    }
    // Reads the flag that UpdateAttackInhibit writes, so that call has to come first. ClearEnemy
    // may run here, so callers must look at the enemy again afterwards.
    const int* inhibit = ScriptBool(AI_VAR_INHIBIT_ATTACK);
    if (IsXLocked() && inhibit && *inhibit) {
        ClearEnemy();
    }
}

// Taking and losing the enemy.

void vxAI::ClearEnemy() {
    // A move towards the enemy has lost its goal; other moves go on.
    if (move.moveCommand == MOVE_TO_ENEMY) {
        StopMove(MOVE_STATUS_DEST_NOT_FOUND);
    }
    enemyNode.Remove();
    enemy = nullptr;
    SetScriptBool(AI_VAR_ENEMY_IN_FOV, false);
    SetScriptBool(AI_VAR_ENEMY_VISIBLE, false);
    SetScriptBool(AI_VAR_ENEMY_DEAD, true);
    // Must come after the enemy is set to null, because SetChatSound chooses between combat and
    // idle chatter by whether there is an enemy.
    SetChatSound();
}

void vxAI::EnemyDead() {
    ClearEnemy();
    SetScriptBool(AI_VAR_ENEMY_DEAD, true);
}

// Setting the same enemy again changes nothing but the enemy-dead flag, so the known positions
// survive. A dead monster takes no enemy, and null clears the present one.
void vxAI::SetEnemy(vxActor* newEnemy) {
    const int* dead = ScriptBool(AI_VAR_DEAD);
    if (dead && *dead) {
        ClearEnemy();
        return;
    }
    SetScriptBool(AI_VAR_ENEMY_DEAD, false);
    if (!newEnemy) {
        ClearEnemy();
        return;
    }
    if (enemy.GetEntity() == newEnemy) {
        return;
    }
    enemy = newEnemy;
    // The enemy is assigned before these two calls because FollowEnemyXPlane may reject it through
    // ClearEnemy. The test after them notices that and stops before the monster joins the list.
    UpdateAttackInhibit(newEnemy);
    FollowEnemyXPlane(newEnemy);
    if (enemy.GetEntity() != newEnemy) {
        return;
    }
    // The node can be in one list at a time, so it leaves the old enemy's before it enters the new
    // one's. Event_ClosestReachableEnemyOfEntity walks this list.
    enemyNode.Remove();
    enemyNode.AddToEnd(newEnemy->EnemyList());
    if (newEnemy->health <= 0) {
        EnemyDead();
        return;
    }
    int areaNum;
    // Fills the last reachable position first, since UpdateEnemyPosition copies it and falls back
    // on it.
    newEnemy->LocateInAAS(aas, lastReachableEnemyPos, areaNum);
    UpdateEnemyPosition();
    SetChatSound();

    // A new enemy starts with its present origin as the reachable point too. If it has an area,
    // the point is then moved inside that area; without one it stays at the origin.
    lastReachableEnemyPos = lastVisibleEnemyPos;
    lastVisibleReachableEnemyPos = lastVisibleEnemyPos;
    if (aas) {
        const int enemyArea = PointReachableAreaNum(lastReachableEnemyPos, 1.0f);
        if (enemyArea) {
            aas->PushPointIntoAreaNum(enemyArea, lastReachableEnemyPos);
            lastVisibleReachableEnemyPos = lastReachableEnemyPos;
        }
    }
}

// Answers only whether a path exists and keeps the last answer per slot. UpdateEnemy uses slot 0
// and UpdateEnemyPosition slot 1, so the two questions of one frame don't displace each other.
bool vxAI::EnemyPathToGoal(int slot, int areaNum, const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin) {
    vxEnemyPathAnswer ask = {};
    ask.valid = true;
    // With the time in the key, an answer holds for a single moment of game time, so a door or
    // obstacle that changes later is not missed.
    ask.time = gameLocal->time;
    ask.aas = aas;
    ask.areaNum = areaNum;
    ask.origin = origin;
    ask.goalAreaNum = goalAreaNum;
    ask.goal = goalOrigin;
    ask.travelFlags = travelFlags;
    ask.moveType = move.moveType;
    ask.xLocked = IsXLocked();
    ask.updatesXLock = UpdatesXLock();
    ask.xLock = XLockPosition();
    vxEnemyPathAnswer& last = enemyPath[slot];
    // Compared field by field, exactly: any difference asks the navigation again.
    if (last.valid && last.time == ask.time && last.aas == ask.aas && last.areaNum == ask.areaNum &&
        last.origin == ask.origin && last.goalAreaNum == ask.goalAreaNum && last.goal == ask.goal &&
        last.travelFlags == ask.travelFlags && last.moveType == ask.moveType && last.xLocked == ask.xLocked &&
        last.updatesXLock == ask.updatesXLock && last.xLock == ask.xLock) {
        return last.found;
    }
    vxAASPath path;
    ask.found = PathToGoal(path, areaNum, origin, goalAreaNum, goalOrigin);
    last = ask;
    return ask.found;
}

// Works out where the enemy can be reached, then whether it is seen, and calls UpdateEnemyPosition
// if the monster sees or hears it. Out of sight and hearing, the last visible position stays as it
// was.
void vxAI::UpdateEnemy() {
    vxActor* target = enemy.GetEntity();
    if (!target) {
        SetScriptBool(AI_VAR_INHIBIT_ATTACK, true);
        return;
    }
    vxVec3 floorPos;
    const bool onFloor = EnemyFloorPosition(target, move.moveType, enemyFloorTrace, floorPos);

    // Inhibit first, then follow, as the second reads the flag of the first. The enemy may be gone
    // afterwards, so the handle is read again.
    UpdateAttackInhibit(target);
    FollowEnemyXPlane(target);
    if (!enemy.GetEntity()) {
        SetScriptBool(AI_VAR_ENEMY_IN_FOV, false);
        SetScriptBool(AI_VAR_ENEMY_VISIBLE, false);
        return;
    }

    vxKnownAreas areas;
    if (onFloor) {
        if (!aas) {
            lastReachableEnemyPos = floorPos;
        } else {
            const int enemyArea = areas.Lookup(*this, floorPos, 1.0f);
            if (enemyArea) {
                const vxVec3& origin = monsterPhysics.GetOrigin();
                const int areaNum = areas.Lookup(*this, origin, 2.0f);
                // The reachable point moves on only when a path exists, so it otherwise keeps the
                // last place the monster could get to.
                if (EnemyPathToGoal(0, areaNum, origin, enemyArea, floorPos)) {
                    lastReachableEnemyPos = floorPos;
                }
            }
        }
    }

    // Both flags are lowered first and raised again on proof; the field of view is tested only for
    // an enemy in sight.
    SetScriptBool(AI_VAR_ENEMY_IN_FOV, false);
    SetScriptBool(AI_VAR_ENEMY_VISIBLE, false);
    if (CanSeeEntityFrom(EyePoint(), target, false, &enemySightTrace)) {
        SetScriptBool(AI_VAR_ENEMY_VISIBLE, true);
        if (CheckFov(target->PhysicsObject()->GetOrigin())) {
            SetScriptBool(AI_VAR_ENEMY_IN_FOV, true);
        }
        const vxUpdateFloorScope known(this, target, move.moveType, floorPos, onFloor, areas);
        UpdateEnemyPosition();
    } else if (gameLocal->AlertEntity() == target &&
               (target->PhysicsObject()->GetOrigin() - monsterPhysics.GetOrigin()).LengthSqr() < ALERT_RANGE_SQR) {
        // Heard, not seen.
        const vxUpdateFloorScope known(this, target, move.moveType, floorPos, onFloor, areas);
        UpdateEnemyPosition();
    }

    if (ai_debugMove.GetBool() && gameRenderWorld) {
        const vxBounds& b = target->PhysicsObject()->GetBounds();
        gameRenderWorld->DebugBounds(vxVec4(0.75f, 0.75f, 0.75f, 1.0f), b, lastReachableEnemyPos, FRAME_MS);
        gameRenderWorld->DebugBounds(colorWhite, b, lastVisibleReachableEnemyPos, FRAME_MS);
    }
}

// Records where the enemy is now and, if the monster is moving to it, renews the goal of that
// move. Works with or without a running UpdateEnemy, whose floor and areas it reuses when they
// match.
void vxAI::UpdateEnemyPosition() {
    vxActor* target = enemy.GetEntity();
    if (!target) {
        return;
    }
    const bool toEnemy = move.moveCommand == MOVE_TO_ENEMY;
    // Starts from the last reachable point, so that the early returns and failed paths below leave
    // a usable value.
    lastVisibleReachableEnemyPos = lastReachableEnemyPos;
    lastVisibleEnemyEyeOffset = target->EyeOffset();
    lastVisibleEnemyPos = target->PhysicsObject()->GetOrigin();

    const bool inUpdate =
        updateFloor.monster == this && updateFloor.enemy == target && updateFloor.moveType == move.moveType;
    vxKnownAreas areas;
    if (inUpdate) {
        areas = updateFloor.areas;
    }
    vxVec3 floorPos;
    bool onFloor = true;
    if (move.moveType == MOVETYPE_FLY) {
        floorPos = lastVisibleEnemyPos;
    } else if (inUpdate) {
        floorPos = updateFloor.pos;
        onFloor = updateFloor.onFloor;
    } else {
        onFloor = EnemyFloorPosition(target, move.moveType, enemyFloorTrace, floorPos);
    }
    // The enemy can't be followed at present. The move keeps its old goal, and the script learns
    // that the goal is out of reach.
    if (!onFloor) {
        if (toEnemy) {
            SetScriptBool(AI_VAR_DEST_UNREACHABLE, true);
        }
        return;
    }

    int enemyArea = 0;
    int destArea = move.toAreaNum;
    if (!aas) {
        lastVisibleReachableEnemyPos = lastVisibleEnemyPos;
        if (toEnemy) {
            SetScriptBool(AI_VAR_DEST_UNREACHABLE, false);
        }
    } else {
        vxVec3 goalPos = floorPos;
        // For an enemy on the ground the origin equals the floor point, so this lookup is usually
        // answered from the areas passed on. If the origin has no area, the last reachable point
        // stands in for it.
        enemyArea = areas.Lookup(*this, lastVisibleEnemyPos, 1.0f);
        if (!enemyArea) {
            enemyArea = areas.Lookup(*this, lastReachableEnemyPos, 1.0f);
            goalPos = lastReachableEnemyPos;
        }
        if (!enemyArea) {
            if (toEnemy) {
                SetScriptBool(AI_VAR_DEST_UNREACHABLE, true);
            }
        } else {
            const vxVec3& origin = monsterPhysics.GetOrigin();
            const int areaNum = areas.Lookup(*this, origin, 2.0f);
            if (EnemyPathToGoal(1, areaNum, origin, enemyArea, goalPos)) {
                lastVisibleReachableEnemyPos = goalPos;
                destArea = enemyArea;
                if (toEnemy) {
                    SetScriptBool(AI_VAR_DEST_UNREACHABLE, false);
                }
            } else if (toEnemy) {
                SetScriptBool(AI_VAR_DEST_UNREACHABLE, true);
            }
        }
    }

    if (!toEnemy) {
        return;
    }
    if (!aas) {
        move.moveDest = lastVisibleReachableEnemyPos;
    } else if (enemyArea) {
        // Without a path destArea is still the move's old area and the goal is the last reachable
        // point. Without any area neither is touched.
        move.toAreaNum = destArea;
        move.moveDest = lastVisibleReachableEnemyPos;
    }
    if (move.moveType == MOVETYPE_FLY) {
        // Rises from the goal by the fly offset plus the enemy's eye height. With 40 and 60, a
        // speed of 100 for 1000 ms gives 100 units, or less when something blocks the way.
        vxMovePrediction p;
        PredictPath(this, aas, move.moveDest, vxVec3(0, 0, flyOffset + target->EyeOffset().z), 1000, 1000, STOP_BLOCKED,
                    p);
        move.moveDest = p.endPos;
        move.toAreaNum = PointReachableAreaNum(move.moveDest, 1.0f);
    }
}

// Tells whether the remembered position is still worth going to. It is while the enemy is visible,
// or while something hides the remembered eye point; a clear line to that point without seeing the
// enemy means it has left.
bool vxAI::EnemyPositionValid() const {
    if (!enemy.GetEntity()) {
        return false;
    }
    const int* visible = ScriptBool(AI_VAR_ENEMY_VISIBLE);
    if (visible && *visible) {
        return true;
    }
    vxTraceResult tr;
    gameLocal->clip.Translation(tr, EyePoint(), lastVisibleEnemyPos + lastVisibleEnemyEyeOffset, nullptr, mat3Identity,
                                2, this);
    // Not yet in view again: the enemy may still be there.
    return tr.fraction < 1.0f;
}

// Activation and cinematics.

void vxAI::Activate(vxEntity* activator) {
    const int* dead = ScriptBool(AI_VAR_DEAD);
    if (dead && *dead) {
        return;
    }
    dormantStart = 0;
    // A monster with numbered cinematics uses an activation to step the sequence and goes no
    // further, so it neither sets the activated flag nor takes an enemy.
    if (numCinematics) {
        PlayCinematic();
        return;
    }
    SetScriptBool(AI_VAR_ACTIVATED, true);
    // If something other than a player triggered it, the local player is the one considered as an
    // enemy.
    vxEntity* player = activator && activator->IsOfClass(vxPlayer::Type) ? activator : gameLocal->LocalPlayer();
    if (player && (ReactionTo(player) & ATTACK_ON_ACTIVATE)) {
        SetEnemy(static_cast<vxActor*>(player));
    }
    if (cinematic) {
        // Up to date at once, not a frame late.
        UpdateScript();
        GetAnimator()->ForceUpdate();
        UpdateAnimation();
        RefreshVisuals();
        Present();
        if (vxAFAttachment* head = GetHeadEntity()) {
            RunPhysics();
            head->GetAnimator()->ForceUpdate();
            head->UpdateAnimation();
            head->RefreshVisuals();
            head->Present();
        }
    }
}

void vxAI::TouchedByFlashlight(vxEntity* flashlightOwner) {
    if (wakeOnFlashlight) {
        Activate(flashlightOwner);
    }
}

// Plays one step per call. With two anims the first call plays anim1, the second anim2, and the
// third hides the monster, fires its targets and sets the counter back to 0.
void vxAI::PlayCinematic() {
    if (currentCinematic < numCinematics) {
        Show();
        allowJointMod = false;
        allowEyeFocus = false;
        // Counts up before the lookup because the keys start at anim1.
        currentCinematic++;
        const vxKeyValue* kv = spawnArgs.FindKey(FormatTempString("anim%d", currentCinematic));
        if (!kv) {
            gameLocal->PrintWarning("missing 'anim%d' key on %s", currentCinematic, Name());
            // The sequence cannot go on: end it as after its last anim rather than wait for ever.
            currentCinematic = numCinematics;
            PlayCinematic();
            return;
        }
        const char* animName = kv->GetValue().c_str();
        if (g_debugCinematic.GetBool()) {
            gameLocal->Print("%d: '%s' start '%s'\n", gameLocal->frameNum, Name(), animName);
        }
        // No blend frames, so the new anim shows at full strength from its first frame instead of
        // fading in from the old pose.
        headAnim.animBlendFrames = 0;
        headAnim.BecomeIdle();
        legsAnim.animBlendFrames = 0;
        legsAnim.BecomeIdle();
        torsoAnim.animBlendFrames = 0;
        ProcessEventNow2(&AI_PlayAnim, 1, animName);
        GetAnimator()->ForceUpdate();
        UpdateAnimation();
        RefreshVisuals();
        Present();
        if (vxAFAttachment* head = GetHeadEntity()) {
            RunPhysics();
            head->GetAnimator()->ForceUpdate();
            head->UpdateAnimation();
            head->RefreshVisuals();
            head->Present();
        }
        // Keeps the monster awake out of the player's view while the sequence runs; the end branch
        // takes it back.
        entityFlags.neverDormant = true;
        return;
    }
    if (g_debugCinematic.GetBool()) {
        gameLocal->Print("%d: '%s' stop\n", gameLocal->frameNum, Name());
    }
    if (!spawnArgs.GetInt("cinematic_no_hide", "0")) {
        Hide();
    }
    currentCinematic = 0;
    ActivateTargets(gameLocal->LocalPlayer());
    entityFlags.neverDormant = false;
}

// Talk.

void vxAI::TalkToEntity(vxEntity* ent) {
    if (talkState != TALK_OK) {
        return;
    }
    talkTarget = ent;
    // A null entity ends the talk: the target is cleared and the flag lowered.
    SetScriptBool(AI_VAR_TALK, ent != nullptr);
}

int vxAI::GetTalkState() const {
    const int* dead = ScriptBool(AI_VAR_DEAD);
    // Death outranks hiding, so a hidden corpse reports dead, while a monster that never talks
    // goes on reporting that.
    if (talkState != TALK_NEVER && dead && *dead) {
        return TALK_DEAD;
    }
    if (IsHidden()) {
        return TALK_NEVER;
    }
    return talkState;
}

// Walks the route area by area and returns the first visible point on it. The origin comes back
// when no walk is needed or possible, or when none is found, so a caller can't tell these cases
// apart.
vxVec3 vxAI::FirstVisiblePointOnPath(const vxVec3& origin, const vxVec3& target, int travelFlags) const {
    if (!aas) {
        return origin;
    }
    const int fromArea = PointReachableAreaNum(origin, 2.0f);
    const int toArea = PointReachableAreaNum(target, 2.0f);
    if (!fromArea || !toArea || fromArea == toArea || PointVisible(origin)) {
        return origin;
    }
    int curArea = fromArea;
    vxVec3 curOrigin = origin;
    for (int i = 0; i < MAX_ROUTE_STEPS; i++) {
        int travelTime;
        vxAASReachability* reach;
        if (!aas->RouteToGoalArea(curArea, curOrigin, toArea, travelFlags, travelTime, &reach)) {
            break;
        }
        // A route without a next reachability means no further area has to be crossed, so the
        // target itself is the answer.
        if (!reach) {
            return target;
        }
        curArea = reach->toAreaNum;
        curOrigin = reach->end;
        if (PointVisible(curOrigin)) {
            return curOrigin;
        }
    }
    return origin;
}
