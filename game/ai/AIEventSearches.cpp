// The monster's script events that search the world or test a move or a shot: the enemy searches,
// the route, move and hit tests, the missile launched from a point, the target choices, the
// animated turn and the restart of a saved move.
#include <cmath>
#include <cstring>

#include "core/lib/Color.h"

#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/actors/AFEntity.h"
#include "game/ai/AAS.h"
#include "game/ai/AI.h"
#include "game/ai/AIMath.h"
#include "game/ai/CombatNode.h"
#include "game/items/Projectile.h"
#include "game/movers/Moveable.h"
#include "game/physics/ClipModel.h"
#include "game/script/ScriptThread.h"
#include "renderer/RenderWorld.h"

// The entity's event, posted to a released object.
const vxEventDef AI_ThrownSetOwner("setOwner", "e");

namespace {

// Larger than any squared distance expected in a search, so the first candidate that passes
// becomes the best.
const float BIG_DISTANCE = 1e30f;
const float HIT_TRACE_LENGTH = 262144.0f;
const int CONTENTS_SOLID_AND_BODY = 257;
const int CONTENTS_MONSTER_CLIP_MASK = 273;
const int CONTENTS_BODY_ONLY = 256;
const int MAX_TOUCHING = 4096;
const float HEARING_RANGE_SQUARED = 4194304.0f;  // 2048 units

// A live actor the searcher attacks on sight. The reaction is nothing for what is not an actor,
// so its test stands for the class test too.
bool IsSightTarget(const vxAI* self, const vxEntity* ent) {
    // The health test comes after the null test, so empty client slots can be passed in as they
    // are.
    return ent && ent->health > 0 && (self->ReactionTo(ent) & ATTACK_ON_SIGHT);
}

// The whole move of the anim, zero for a missing one.
vxVec3 AnimDelta(const vxAnimator& animator, int anim) {
    // An animator without a model definition counts as a missing anim too.
    const vxModelAnim* a = animator.ModelDef() ? animator.ModelDef()->GetAnim(anim) : nullptr;
    return a ? a->TotalDelta() : vxVec3(0, 0, 0);
}

const vxVec3& OriginOf(const vxEntity* ent) { return ent->PhysicsObject()->GetOrigin(); }

// The class test guards the cast: what is not an actor has no such move and counts as followable.
bool IsInUnfollowableMove(const vxEntity* ent) {
    return ent->IsOfClass(vxActor::Type) && static_cast<const vxActor*>(ent)->PlayerOnlyValue() != 0;
}

const int MASK_SHOT_RENDERMODEL = CONTENTS_SOLID | CONTENTS_RENDERMODEL;
// Event_CanHitEnemyFromAnim uses the simpler eye test when the two bodies are this close.
const float NEAR_ENEMY_GAP = 16.0f;

// The bounds come within the gap of each other on every axis.
bool BoundsWithin(const vxBounds& a, const vxBounds& b, float gap) {
    for (int i = 0; i < 3; i++) {
        // Touching at exactly the gap still counts. With a gap of 16, a box ending at 10 and one
        // starting at 26 are within it; one starting at 27 is not.
        if (b[0][i] > a[1][i] + gap || b[1][i] < a[0][i] - gap) {
            return false;
        }
    }
    return true;
}

}  // namespace

// A walker stops its prediction for more kinds of events than a flyer does.
int vxAI::TestMoveStopEvents() const { return move.moveType == MOVETYPE_FLY ? 1 : 7; }

// Takes a displacement as the velocity, because 1000 ms at that velocity covers just that
// distance: (64, 0, 0) tests a move of 64 units. Returns true when the move is stopped, so the
// callers turn the answer round.
bool vxAI::TestMoveAlong(const vxVec3& velocity, vxMovePrediction& prediction) const {
    return PredictPath(this, aas, OriginOf(this), velocity, 1000, 1000, TestMoveStopEvents(), prediction);
}

// Area 0 means the point lies in no reachable area, so no path is searched. The path found is
// dropped, as only its existence matters.
bool vxAI::CanReachPoint(const vxVec3& pos, int toAreaNum) const {
    if (!toAreaNum) {
        return false;
    }
    const vxVec3& org = OriginOf(this);
    const int areaNum = PointReachableAreaNum(org, 2.0f);
    vxAASPath path;
    return PathToGoal(path, areaNum, org, toAreaNum, pos);
}

// Returns the first client that qualifies, in order of entity number and not of distance. Outside
// the players' potentially visible set it gives up before any trace.
void vxAI::Event_FindEnemy(int useFOV) {
    if (!gameLocal->InPlayerPVS(this)) {
        vxThread::ReturnEntity(nullptr);
        return;
    }
    const vxVec3 eye = EyePoint();
    for (int i = 0; i < gameLocal->numClients; i++) {
        vxEntity* ent = gameLocal->entities[i];
        if (!IsSightTarget(this, ent)) {
            continue;
        }
        vxActor* actor = static_cast<vxActor*>(ent);
        if (SharesXPlane(actor) && CanSeeEntityFrom(eye, actor, useFOV != 0)) {
            vxThread::ReturnEntity(actor);
            return;
        }
    }
    vxThread::ReturnEntity(nullptr);
}

// Returns the nearest monster or player it may attack and see. The current enemy gets no
// preference.
void vxAI::Event_FindEnemyAI(int useFOV) {
    const vxVec3& org = OriginOf(this);
    float bestDist = BIG_DISTANCE;
    vxActor* best = nullptr;
    // The handle must be given back, so the loop has no return in it and the release follows
    // directly after.
    const vxPVSHandle handle = gameLocal->pvs.SetupCurrentPVSFromAreas(GetPVSAreas(), NumPVSAreas());
    for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        if (ent->IsHidden() || ent->entityFlags.isDormant || !IsAliveActor(ent) ||
            !(ReactionTo(ent) & ATTACK_ON_SIGHT)) {
            continue;
        }
        vxActor* actor = static_cast<vxActor*>(ent);
        if (!gameLocal->pvs.InCurrentPVS(handle, actor->GetPVSAreas(), actor->NumPVSAreas())) {
            continue;
        }
        const float dist = (OriginOf(actor) - org).LengthSqr();
        // The distance is tested first, so the sight test with its traces runs only for an actor
        // that would beat the best so far.
        if (dist < bestDist && SharesXPlane(actor) && CanSeeEntity(actor, useFOV != 0)) {
            bestDist = dist;
            best = actor;
        }
    }
    gameLocal->pvs.FreeCurrentPVS(handle);
    vxThread::ReturnEntity(best);
}

// Clients are tried in order, and one enabled combat node among the targets that has the actor in
// view is enough. Sight from the monster itself is not tested.
void vxAI::Event_FindEnemyInCombatNodes() {
    if (gameLocal->InPlayerPVS(this)) {
        for (int i = 0; i < gameLocal->numClients; i++) {
            vxEntity* ent = gameLocal->entities[i];
            if (!IsSightTarget(this, ent)) {
                continue;
            }
            vxActor* actor = static_cast<vxActor*>(ent);
            for (int j = 0; j < targets.Num(); j++) {
                vxEntity* t = targets[j].GetEntity();
                if (!t || !t->IsOfClass(vxCombatNode::Type)) {
                    continue;
                }
                vxCombatNode* node = static_cast<vxCombatNode*>(t);
                if (!node->IsDisabled() && node->EntityInView(actor, OriginOf(actor))) {
                    vxThread::ReturnEntity(actor);
                    return;
                }
            }
        }
    }
    vxThread::ReturnEntity(nullptr);
}

void vxAI::Event_ClosestReachableEnemyOfEntity(vxEntity* teamMate) {
    if (!teamMate || !teamMate->IsOfClass(vxActor::Type)) {
        gameLocal->RaiseError("Entity '%s' is not an AI character or player", teamMate ? teamMate->Name() : "");
    }
    vxActor* mate = static_cast<vxActor*>(teamMate);
    const vxVec3& org = OriginOf(this);
    const int areaNum = PointReachableAreaNum(org, 2.0f);
    float bestDist = BIG_DISTANCE;
    vxActor* best = nullptr;
    // The list holds the actors whose enemy is the team mate, as SetEnemy enters them, so the
    // answer is someone attacking that mate.
    for (vxActor* attacker = mate->EnemyList().Next(); attacker; attacker = attacker->EnemyNode().Next()) {
        if (attacker->IsHidden()) {
            continue;
        }
        const vxVec3& pos = OriginOf(attacker);
        const float dist = (pos - org).LengthSqr();
        // If the monster itself is in no area, every attacker is skipped and the answer is null.
        if (dist >= bestDist || !areaNum) {
            continue;
        }
        vxAASPath path;
        // The best distance shrinks only after a path is found, so a near but unreachable attacker
        // does not shut out a farther one.
        if (PathToGoal(path, areaNum, org, PointReachableAreaNum(pos, 2.0f), pos)) {
            bestDist = dist;
            best = attacker;
        }
    }
    vxThread::ReturnEntity(best);
}

// With ignoreTeam set, the source must also be one the monster attacks on sight. Distances are
// compared squared: 2000 units give 4000000, which is below the limit, and 2048 exactly is too
// far.
void vxAI::Event_HeardSound(int ignoreTeam) {
    vxEntity* actor = gameLocal->AlertEntity();
    if (actor && (!ignoreTeam || (ReactionTo(actor) & ATTACK_ON_SIGHT)) && gameLocal->InPlayerPVS(this) &&
        (OriginOf(actor) - OriginOf(this)).LengthSqr() < HEARING_RANGE_SQUARED) {
        vxThread::ReturnEntity(actor);
        return;
    }
    vxThread::ReturnEntity(nullptr);
}

void vxAI::Event_CreateMissile(const char* jointname) {
    if (!projectileDef) {
        gameLocal->PrintWarning("%s (%s) doesn't have a projectile specified", Name(), EntityDefName());
        vxThread::ReturnEntity(nullptr);
        return;
    }
    vxVec3 muzzle;
    vxMat3 axis;
    GetMuzzle(jointname, muzzle, axis);
    // The shot points along the monster's view, not along the joint; the axis from GetMuzzle is
    // not used for it.
    vxProjectile* proj = CreateProjectile(muzzle, viewAxis[0] * monsterPhysics.GetGravityAxis());
    vxEntity* ent = proj;
    if (ent) {
        // Bound to the joint, the missile follows the anim until it is launched. Without a joint
        // name it is bound to the monster as a whole.
        if (jointname && *jointname) {
            ent->BindToJoint(this, jointname, true);
        } else {
            ent->Bind(this, true);
        }
    }
    vxThread::ReturnEntity(ent);
}

// Launches a missile that Event_CreateMissile prepared, or makes one now. The handle is cleared
// after the launch, so the next call starts with a new missile.
void vxAI::Event_LaunchMissile(const vxVec3* muzzle, const vxVec3* ang) {
    if (!projectileDef) {
        gameLocal->PrintWarning("%s (%s) doesn't have a projectile specified", Name(), EntityDefName());
        vxThread::ReturnEntity(nullptr);
        return;
    }
    const vxMat3 axis = vxAngles(*ang).ToMat3();
    if (!projectile.GetEntity()) {
        CreateProjectile(*muzzle, axis[0]);
    }
    vxProjectile* proj = static_cast<vxProjectile*>(projectile.GetEntity());
    const vxPhysics* projPhysics = proj->PhysicsObject();
    vxBounds projBounds;
    // Bounds turned to the projectile's axis, so that the start point allows for the room it takes
    // as it is oriented.
    projBounds.FromTransformedBounds(projPhysics->GetBounds(), vxVec3(0, 0, 0), projPhysics->GetAxis());
    const vxVec3 start = ProjectileStartPoint(projBounds, *muzzle);
    // The launch point is as far towards the asked one as the projectile gets from inside the monster.
    vxTraceResult tr;
    gameLocal->clip.Translation(tr, start, *muzzle, projPhysics->GetClipModel(), projPhysics->GetAxis(),
                                MASK_SHOT_RENDERMODEL, this);
    vxThread::ReturnEntity(proj);
    proj->Launch(tr.endpos, axis[0], vxVec3(0, 0, 0), 0.0f, 1.0f, 1.0f);
    projectile = nullptr;
    TriggerMuzzleFlash(tr.endpos);
    lastAttackTime = gameLocal->time;
}

// Centred on the joint if one is named, otherwise on the monster's origin.
void vxAI::Event_RadiusDamageFromJoint(const char* jointname, const char* damageDefName) {
    vxVec3 org = OriginOf(this);
    if (jointname && *jointname) {
        org = JointWorldPosition(jointname);
    }
    gameLocal->ApplyRadiusDamage(org, this, this, this, this, damageDefName, 1.0f);
}

vxVec3 vxAI::JointWorldPosition(const char* jointname) {
    const int joint = animator.GetJointHandle(jointname);
    if (joint == -1) {
        gameLocal->RaiseError("Unknown joint '%s' on %s", jointname, EntityDefName());
    }
    vxVec3 offset;
    vxMat3 axis;
    animator.GetJointTransform(joint, gameLocal->time, offset, axis);
    // The joint's offset is in model space, so it is turned by the render axis before the origin
    // is added.
    return renderEntity.origin + offset * renderEntity.axis;
}

// Strikes whatever actor the line from the eye to the joint meets first, which need not be the
// current enemy. Other things in the way make it a miss.
void vxAI::Event_MeleeAttackToJoint(const char* jointname, const char* meleeDefName) {
    const vxVec3 end = JointWorldPosition(jointname);
    const vxVec3 start = EyePoint();
    if (ai_debugMove.GetBool() && gameRenderWorld) {
        gameRenderWorld->DebugLine(colorYellow, start, end, 16);
    }
    vxTraceResult tr;
    gameLocal->clip.TranslationEntities(tr, start, end, nullptr, mat3Identity, CONTENTS_SOLID_AND_BODY, this);
    if (tr.fraction < 1.0f) {
        vxEntity* hit = gameLocal->GetTraceEntity(tr);
        if (hit && hit->IsOfClass(vxActor::Type)) {
            DirectDamage(meleeDefName, hit);
            vxThread::ReturnInt(1);
            return;
        }
    }
    vxThread::ReturnInt(0);
}

void vxAI::Event_CanBecomeSolid() {
    // Static because of its size. The contents are good only within this call, as the next one
    // overwrites them.
    static vxClipModel* touching[MAX_TOUCHING];
    const int num = gameLocal->clip.ClipModelsTouchingBounds(PhysicsObject()->GetAbsBounds(),
                                                             CONTENTS_MONSTER_CLIP_MASK, touching, MAX_TOUCHING);
    for (int i = 0; i < num; i++) {
        const vxClipModel* cm = touching[i];
        const vxEntity* owner = cm->GetEntity();
        // Render models, the monster itself and owners that take no damage can't hinder it. The
        // exact test below runs for the rest, since touching bounds alone does not prove contact.
        if (cm->GetRenderModelHandle() != -1 || owner == this || !owner || !owner->entityFlags.takedamage) {
            continue;
        }
        if (PhysicsObject()->ClipContents(cm)) {
            vxThread::ReturnFloat(0.0f);
            return;
        }
    }
    vxThread::ReturnFloat(1.0f);
}

// Clipping is switched on and the contents set before the model is linked, so it enters the clip
// world with its final contents.
void vxAI::Event_BecomeSolid() {
    PhysicsObject()->EnableClip();
    bool big = false;
    spawnArgs.GetBool("big_monster", "0", big);
    // Big monsters get no contents here. Others are solid and body with the combat box, and body
    // alone without it.
    PhysicsObject()->SetContents(big ? 0 : (useCombatBBox ? CONTENTS_SOLID_AND_BODY : CONTENTS_BODY_ONLY));
    PhysicsObject()->LinkClip();
    bool noDamage = false;
    spawnArgs.GetBool("noDamage", "0", noDamage);
    entityFlags.takedamage = !noDamage;
}

void vxAI::Event_GetCombatNode() {
    vxActor* e = enemy.GetEntity();
    if (!IsAliveActor(e) || !targets.Num() || !EnemyPositionValid()) {
        vxThread::ReturnEntity(nullptr);
        return;
    }
    const vxVec3& org = OriginOf(this);
    // Starts at the distance to the enemy's last seen position, so a node is chosen only when it
    // is nearer than the enemy. With the enemy 300 units away, a node at 400 is never returned.
    float bestDist = (lastVisibleEnemyPos - org).LengthSqr();
    vxCombatNode* best = nullptr;
    for (int i = 0; i < targets.Num(); i++) {
        vxEntity* t = targets[i].GetEntity();
        if (!t || !t->IsOfClass(vxCombatNode::Type)) {
            continue;
        }
        vxCombatNode* node = static_cast<vxCombatNode*>(t);
        if (node->IsDisabled() || !node->EntityInView(e, lastVisibleEnemyPos)) {
            continue;
        }
        const float dist = (OriginOf(node) - org).LengthSqr();
        if (dist < bestDist) {
            bestDist = dist;
            best = node;
        }
    }
    vxThread::ReturnEntity(best);
}

void vxAI::Event_EnemyInCombatCone(vxEntity* ent, int useCurrentEnemyLocation) {
    vxActor* e = enemy.GetEntity();
    if (!e || !targets.Num() || !ent || !ent->IsOfClass(vxCombatNode::Type)) {
        vxThread::ReturnInt(0);
        return;
    }
    // The script chooses between the enemy's true position and the one the monster last knew.
    const vxVec3 pos = useCurrentEnemyLocation ? OriginOf(e) : lastVisibleEnemyPos;
    vxThread::ReturnInt(static_cast<vxCombatNode*>(ent)->EntityInView(e, pos) ? 1 : 0);
}

void vxAI::Event_GetJumpVelocity(const vxVec3* pos, float speed, float maxHeight) {
    if (!IsAliveActor(enemy.GetEntity())) {
        vxThread::ReturnVector(vxVec3(0, 0, 0));
        return;
    }
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // speeds.
    if (!(speed > 0.0f)) {
        gameLocal->RaiseError("Invalid speed.  speed must be > 0.");
    }
    const vxVec3& org = OriginOf(this);
    vxVec3 end = *pos;
    vxVec3 toward = org - end;
    const float dist = toward.Normalize();
    // Pulls the landing point 16 units towards the monster: a jump to 100 units away aims at 84.
    // Within 16 units the point stays, since pulling would carry it behind the start.
    if (dist > 16.0f) {
        end += toward * 16.0f;
    }
    const bool draw = ai_debugMove.GetBool();
    vxVec3 dir = PredictTrajectory(org, end, speed, monsterPhysics.GetGravity(), monsterPhysics.GetClipModel(),
                                   CONTENTS_MONSTER_CLIP_MASK, maxHeight, this, enemy.GetEntity(), draw);
    // A zero direction means that no arc was found, and the script gets a zero vector.
    vxThread::ReturnVector(dir.LengthSqr() > 0.0f ? dir * speed : vxVec3(0, 0, 0));
}

void vxAI::Event_EntityInAttackCone(vxEntity* ent) {
    if (!ent) {
        vxThread::ReturnInt(0);
        return;
    }
    vxVec3 delta = OriginOf(ent) - EyePoint();
    const vxVec3& up = monsterPhysics.GetGravityNormal();
    // Takes out the part along gravity, so a height difference does not affect the yaw.
    delta -= up * (delta * up);
    delta.Normalize();
    const float yaw = delta.ToYaw();
    float cone = 70.0f;
    spawnArgs.GetFloat("attack_cone", "70", cone);
    // Normalised so that the angle is taken the short way round: an ideal yaw of 170 against -170
    // differs by 20, not 340. The cone is a full width, so the default of 70 allows less than 35
    // to each side.
    const float diff = std::fabs(vxAIMath::AngleNormalize180(idealYaw - yaw));
    vxThread::ReturnInt(diff < 0.5f * cone ? 1 : 0);
}

void vxAI::Event_PredictEnemyPos(float time) {
    vxActor* e = enemy.GetEntity();
    if (!IsAliveActor(e)) {
        // Without a living enemy the script gets the monster's own position, not zero.
        vxThread::ReturnVector(OriginOf(this));
        return;
    }
    const float ms = time * 1000.0f;
    // The test before the cast keeps it in range: 1.5 seconds give 1500, while negative, NaN and
    // huge times give 0.
    const int t = (ms > 0.0f && ms < 1.0e9f) ? static_cast<int>(ms) : 0;
    vxMovePrediction prediction;
    // Runs from the last seen position with the enemy's present velocity.
    PredictPath(e, aas, lastVisibleEnemyPos, e->PhysicsObject()->GetLinearVelocity(), t, t,
                move.moveType == MOVETYPE_FLY ? 1 : 3, prediction);
    vxThread::ReturnVector(prediction.endPos);
}

vxActor* vxAI::VisibleLiveEnemy() const {
    vxActor* e = enemy.GetEntity();
    const int* visible = ScriptBool(AI_VAR_ENEMY_VISIBLE);
    return IsAliveActor(e) && visible && *visible ? e : nullptr;
}

// True means the script already has its answer and the caller must return. Otherwise there is a
// live, visible enemy and the caller has to test and store the result.
bool vxAI::AnswerHitTestEarly(const vxActor* e) const {
    if (!e) {
        vxThread::ReturnInt(0);
        return true;
    }
    // Event_CanHitEnemy and Event_CanHitEnemyFromJoint share this one answer, so the first of them
    // to run in a frame decides for both, whatever joint is named.
    if (hitCheckTime != gameLocal->time) {
        return false;
    }
    vxThread::ReturnInt(hitCheckResult ? 1 : 0);
    return true;
}

void vxAI::Event_CanHitEnemy() {
    vxActor* e = VisibleLiveEnemy();
    if (AnswerHitTestEarly(e)) {
        return;
    }
    hitCheckTime = gameLocal->time;
    const vxVec3 start = EyePoint();
    vxVec3 dir = e->EyePoint() - start;
    dir.Normalize();
    // The line goes on far past the enemy's eyes, so it meets the body even if the eye point
    // itself lies just outside it.
    const vxVec3 end = start + dir * HIT_TRACE_LENGTH;
    vxTraceResult tr;
    gameLocal->clip.Translation(tr, start, end, nullptr, mat3Identity, CONTENTS_SOLID_AND_BODY, this);
    const vxEntity* hit = tr.fraction < 1.0f ? gameLocal->GetTraceEntity(tr) : nullptr;
    // A monster of another team in the line also counts as a hit, because shooting it does no harm
    // to the own side.
    hitCheckResult = tr.fraction >= 1.0f || hit == e ||
                     (hit && hit->IsOfClass(vxAI::Type) && static_cast<const vxAI*>(hit)->team != team);
    vxThread::ReturnInt(hitCheckResult ? 1 : 0);
}

void vxAI::Event_CanHitEnemyFromAnim(const char* animname) {
    vxActor* e = VisibleLiveEnemy();
    // No visible enemy gives 0, the same as a missing anim, so the one test below covers both.
    const int anim = e ? GetAnimByName(2, animname) : 0;
    if (!anim) {
        vxThread::ReturnInt(0);
        return;
    }
    // Close up the eye-to-eye test decides, with its cache.
    if (BoundsWithin(PhysicsObject()->GetAbsBounds(), e->PhysicsObject()->GetAbsBounds(), NEAR_ENEMY_GAP)) {
        Event_CanHitEnemy();
        return;
    }
    const vxMat3& gravityAxis = monsterPhysics.GetGravityAxis();
    const vxVec3& org = OriginOf(this);
    // Direction to the last seen position in the monster's gravity frame, flattened so that the
    // launch offset is turned by yaw alone.
    vxVec3 dir = (lastVisibleEnemyPos - org) * gravityAxis.Transpose();
    dir.z = 0.0f;
    dir.Normalize();
    // An anim beyond the end of the table has no stored offset and fires from the origin.
    const vxVec3 launchOffset = anim < missileLaunchOffsets.Num() ? missileLaunchOffsets[anim] : vxVec3(0, 0, 0);
    const vxVec3 firePos = org + launchOffset * dir.ToMat3();

    CreateProjectileClipModel();
    const vxVec3 start = ProjectileStartPoint(ProjectileClipBounds(), org);
    vxTraceResult tr;
    // Sweeps the projectile's shape out of the monster towards the firing point; if a wall stops
    // it, aiming starts from where it stopped. This answer is not kept in the shared cache.
    gameLocal->clip.Translation(tr, start, firePos, projectileClipModel, mat3Identity, MASK_SHOT_RENDERMODEL, this);
    vxVec3 aimDir;
    vxThread::ReturnInt(GetAimDir(tr.endpos, e, this, aimDir) ? 1 : 0);
}

void vxAI::Event_CanHitEnemyFromJoint(const char* jointname) {
    vxActor* e = VisibleLiveEnemy();
    if (AnswerHitTestEarly(e)) {
        return;
    }
    const int joint = animator.GetJointHandle(jointname);
    if (joint == -1) {
        gameLocal->RaiseError("Unknown joint '%s' on %s", jointname, EntityDefName());
    }
    // Set after the joint has been checked, so the time is marked only when a result is about to
    // be stored.
    hitCheckTime = gameLocal->time;
    const vxVec3 muzzle = JointPositionNow(joint);
    CreateProjectileClipModel();
    const vxVec3 start = ProjectileStartPoint(ProjectileClipBounds(), OriginOf(this));
    vxTraceResult tr;
    // Two sweeps with the projectile's shape: from within the monster to the muzzle, then from the
    // point reached to the enemy's eyes. The first keeps a muzzle that pokes through a wall from
    // shooting behind it.
    gameLocal->clip.Translation(tr, start, muzzle, projectileClipModel, mat3Identity, CONTENTS_SOLID_AND_BODY, this);
    const vxVec3 fromPos = tr.endpos;
    gameLocal->clip.Translation(tr, fromPos, e->EyePoint(), projectileClipModel, mat3Identity, CONTENTS_SOLID_AND_BODY,
                                this);
    hitCheckResult = tr.fraction >= 1.0f || gameLocal->GetTraceEntity(tr) == e;
    vxThread::ReturnInt(hitCheckResult ? 1 : 0);
}

namespace {

vxVec3 ChargeGoal(const vxActor* e, bool flying, int flyOffset) {
    if (flying) {
        // Minus the gravity direction is up: with eyes at height 60 and an offset of 20, a flyer
        // aims at 80.
        return e->EyePoint() - e->PhysicsObject()->GetGravityNormal() * static_cast<float>(flyOffset);
    }
    return OriginOf(e);
}

}  // namespace

void vxAI::Event_ChargeAttack(const char* damageDef) {
    // The old move ends even when there is no living enemy to charge.
    StopMove(MOVE_STATUS_DEST_NOT_FOUND);
    vxActor* e = enemy.GetEntity();
    if (!IsAliveActor(e)) {
        return;
    }
    const vxVec3 goal = ChargeGoal(e, move.moveType == MOVETYPE_FLY, flyOffset);
    // The named damage stays armed while the charge runs, until a hit, the monster's death or
    // another call to EndAttack.
    BeginAttack(damageDef);
    MoveToPositionDirect(goal);
    TurnToPos(goal);
}

void vxAI::Event_TestChargeAttack() {
    vxActor* e = enemy.GetEntity();
    if (!IsAliveActor(e)) {
        vxThread::ReturnFloat(0.0f);
        return;
    }
    const vxVec3 goal = ChargeGoal(e, move.moveType == MOVETYPE_FLY, flyOffset);
    const vxVec3& org = OriginOf(this);
    vxMovePrediction prediction;
    const bool blocked = TestMoveAlong(goal - org, prediction);
    // Being stopped by the enemy itself is what a charge wants, so that counts as a clear way. The
    // script gets the distance, or 0 when something else blocks.
    const bool clear = !blocked || prediction.blockingEntity == e;
    vxThread::ReturnFloat(clear ? (goal - org).Length() : 0.0f);
}

void vxAI::Event_TestAnimMoveTowardEnemy(const char* animname) {
    const int anim = GetAnimByName(2, animname);
    if (!anim) {
        gameLocal->PrintDeveloperMessage("missing '%s' animation on '%s' (%s)", animname, Name(), EntityDefName());
        vxThread::ReturnInt(0);
        return;
    }
    vxActor* e = enemy.GetEntity();
    if (!IsAliveActor(e)) {
        vxThread::ReturnInt(0);
        return;
    }
    const float yaw = (OriginOf(e) - OriginOf(this)).ToYaw();
    // The anim's move is turned to face the enemy, not the way the monster looks now.
    const vxVec3 delta = AnimDelta(animator, anim) * vxAngles(0.0f, yaw, 0.0f).ToMat3();
    vxMovePrediction prediction;
    vxThread::ReturnInt(TestMoveAlong(delta * monsterPhysics.GetGravityAxis(), prediction) ? 0 : 1);
}

void vxAI::Event_TestAnimMove(const char* animname) {
    const int anim = GetAnimByName(2, animname);
    if (!anim) {
        gameLocal->PrintDeveloperMessage("missing '%s' animation on '%s' (%s)", animname, Name(), EntityDefName());
        vxThread::ReturnInt(0);
        return;
    }
    // Tests the move along the ideal yaw, where the monster is turning to, and needs no enemy.
    const vxVec3 delta = AnimDelta(animator, anim) * vxAngles(0.0f, idealYaw, 0.0f).ToMat3();
    vxMovePrediction prediction;
    vxThread::ReturnInt(TestMoveAlong(delta * monsterPhysics.GetGravityAxis(), prediction) ? 0 : 1);
}

void vxAI::Event_TestMoveToPosition(const vxVec3* position) {
    vxMovePrediction prediction;
    vxThread::ReturnInt(TestMoveAlong(*position - OriginOf(this), prediction) ? 0 : 1);
}

void vxAI::Event_TestAnimAttack(const char* animname) {
    const int anim = GetAnimByName(2, animname);
    if (!anim) {
        gameLocal->PrintDeveloperMessage("missing '%s' animation on '%s' (%s)", animname, Name(), EntityDefName());
        vxThread::ReturnInt(0);
        return;
    }
    vxMovePrediction prediction;
    TestMoveAlong(AnimDelta(animator, anim), prediction);
    const vxEntity* e = enemy.GetEntity();
    // Succeeds only when the enemy is what stops the move; a free move is a miss here.
    vxThread::ReturnInt(e && prediction.blockingEntity == e ? 1 : 0);
}

// Issues the saved command anew through the normal move methods, so paths and goals are worked out
// from the present position instead of being copied back.
void vxAI::Event_RestoreMove() {
    vxEntity* goal = savedMove.goalEntity.GetEntity();
    switch (savedMove.moveCommand) {
        case MOVE_NONE: StopMove(savedMove.moveStatus); break;
        case MOVE_FACE_ENEMY: FaceEnemy(); break;
        case MOVE_FACE_ENTITY: FaceEntity(goal); break;
        case MOVE_TO_ENEMY: MoveToEnemy(); break;
        case MOVE_TO_ENEMYHEIGHT: MoveToEnemyHeight(); break;
        case MOVE_TO_ENTITY: MoveToEntity(goal); break;
        case MOVE_OUT_OF_RANGE: MoveOutOfRange(goal, savedMove.range); break;
        case MOVE_TO_ATTACK_POSITION: MoveToAttackPosition(goal, savedMove.anim); break;
        // Cover is sought from where the enemy was last seen, not from a saved position.
        case MOVE_TO_COVER: MoveToCover(goal, lastVisibleEnemyPos); break;
        case MOVE_TO_POSITION: MoveToPosition(savedMove.moveDest); break;
        case MOVE_TO_POSITION_DIRECT: MoveToPositionDirect(savedMove.moveDest); break;
        case MOVE_SLIDE_TO_POSITION: SlideTo(savedMove.moveDest, static_cast<float>(savedMove.duration)); break;
        case MOVE_WANDER: Wander(); break;
        default: break;
    }
    vxVec3 seekPos;
    if (GetMovePos(seekPos)) {
        // The plane lock fixes x before the obstacles are checked, so avoidance starts from a
        // point within the monster's plane.
        if (IsXLocked()) {
            seekPos.x = XLockPosition();
        }
        CheckObstacleAvoidance(seekPos, seekPos);
    }
}

// Tests the line from the actor's eyes, placed at the given origin, to a point near the floor and
// then to one a body height above it. Seeing either is enough.
bool vxAI::EntityCanSeePos(vxActor* actor, const vxVec3& actorOrigin, const vxVec3& pos) {
    const vxPVSHandle handle = gameLocal->pvs.SetupCurrentPVSFromAreas(actor->GetPVSAreas(), actor->NumPVSAreas());
    const bool inPVS = gameLocal->pvs.InCurrentPVS(handle, GetPVSAreas(), NumPVSAreas());
    gameLocal->pvs.FreeCurrentPVS(handle);
    if (!inPVS) {
        return false;
    }
    const vxVec3 eye = actorOrigin + actor->EyeOffset();
    // Lifted by one unit so that the line does not end in the floor. With bounds 72 high, the two
    // points are 1 and 73 above the position.
    vxVec3 point = pos + vxVec3(0, 0, 1);
    // The monster stands in the way of nothing here: only the world and other entities hide the point.
    monsterPhysics.DisableClip();
    vxTraceResult tr;
    gameLocal->clip.Translation(tr, eye, point, nullptr, mat3Identity, CONTENTS_SOLID, actor);
    bool seen = tr.fraction >= 1.0f || gameLocal->GetTraceEntity(tr) == this;
    if (!seen) {
        const vxBounds& bounds = monsterPhysics.GetBounds();
        point.z += bounds[1].z - bounds[0].z;
        gameLocal->clip.Translation(tr, eye, point, nullptr, mat3Identity, CONTENTS_SOLID, actor);
        seen = tr.fraction >= 1.0f || gameLocal->GetTraceEntity(tr) == this;
    }
    // Has to run on each way out after DisableClip, which is why the result is held in a variable
    // instead of being returned early.
    monsterPhysics.EnableClip();
    return seen;
}

void vxAI::Event_GetClosestHiddenTarget(const char* type) {
    vxActor* e = enemy.GetEntity();
    if (!IsAliveActor(e)) {
        vxThread::ReturnEntity(nullptr);
        return;
    }
    // The class name is compared first, so the visibility test with its traces runs only for
    // targets of the wanted type.
    auto hidden = [&](vxEntity* t) {
        return t && strcmp(t->EntityDefName(), type) == 0 && !EntityCanSeePos(e, lastVisibleEnemyPos, OriginOf(t));
    };
    // A single target has no rival, so its travel distance is not worked out, nor is it required
    // to be reachable.
    if (targets.Num() == 1) {
        vxEntity* t = targets[0].GetEntity();
        vxThread::ReturnEntity(hidden(t) ? t : nullptr);
        return;
    }
    const vxVec3& org = OriginOf(this);
    float bestDist = BIG_DISTANCE;
    vxEntity* best = nullptr;
    for (int i = 0; i < targets.Num(); i++) {
        vxEntity* t = targets[i].GetEntity();
        if (!t || strcmp(t->EntityDefName(), type) != 0) {
            continue;
        }
        const float dist = TravelDistance(org, OriginOf(t));
        // A negative distance rules the target out. The hidden test comes last because it is the
        // costly part.
        if (dist >= 0.0f && dist < bestDist && hidden(t)) {
            bestDist = dist;
            best = t;
        }
    }
    vxThread::ReturnEntity(best);
}

void vxAI::Event_GetRandomTarget(const char* type) {
    vxEntity* matches[MAX_TOUCHING];
    int count = 0;
    for (int i = 0; i < targets.Num() && count < MAX_TOUCHING; i++) {
        vxEntity* t = targets[i].GetEntity();
        if (t && strcmp(t->EntityDefName(), type) == 0) {
            matches[count++] = t;
        }
    }
    // Each match has a place in the array, so a target listed twice is twice as likely. The test
    // for zero also guards the remainder.
    vxThread::ReturnEntity(count ? matches[gameLocal->random.RandomInt() % count] : nullptr);
}

namespace {

// The first member of the monster's bind team bound to it and of the class: unbound, and its
// owner cleared a little later so that it hits the monster no more.
void ReleaseBound(vxEntity* self, const vxClassRecord& type) {
    // Returns straight after the first release, because unbinding changes the team chain the loop
    // walks.
    for (vxEntity* ent = self->GetNextTeamEntity(); ent; ent = ent->GetNextTeamEntity()) {
        if (ent->GetBindMaster() == self && ent->IsOfClass(type)) {
            ent->Unbind();
            ent->PostEventAfterMs1(&AI_ThrownSetOwner, 200, static_cast<vxEntity*>(nullptr));
            return;
        }
    }
}

}  // namespace

void vxAI::Event_ThrowMoveable() { ReleaseBound(this, vxMoveable::Type); }

void vxAI::Event_ThrowAF() { ReleaseBound(this, vxAFEntity_Base::Type); }

void vxAI::Event_KickObstacles(vxEntity* kickEnt, float force) {
    // The named entity comes first, then the obstacle of the current move. With neither, the kick
    // goes straight ahead.
    vxEntity* ent = kickEnt ? kickEnt : move.obstacle.GetEntity();
    vxVec3 dir;
    if (ent) {
        dir = OriginOf(ent) - OriginOf(this);
        dir.Normalize();
    } else {
        dir = viewAxis[0];
    }
    KickObstacles(dir, force, ent);
}

// Zero ends an animated turn and gives the first of the synced anims its full weight back. Another
// value records the start yaw and how far to turn.
void vxAI::Event_AnimTurn(float angles) {
    turnVelocity = 0.0f;
    animTurnAngles = angles;
    if (angles == 0.0f) {
        animTurnAmount = 0.0f;
        for (int channel : {ANIMCHANNEL_LEGS, ANIMCHANNEL_TORSO}) {
            if (vxAnimBlendChannel* blend = animator.CurrentAnim(channel)) {
                blend->SetSyncedAnimWeight(0, 1.0f);
                blend->SetSyncedAnimWeight(1, 0.0f);
            }
        }
        return;
    }
    animTurnStartYaw = currentYaw;
    // The turn stops at the ideal yaw: from 10 to 50 a 90 degree anim turns 40, and from 10 to 170
    // it turns its full 90.
    animTurnAmount = std::fmin(angles, std::fabs(vxAIMath::AngleNormalize180(currentYaw - idealYaw)));
}

// Returns the first living, visible actor in the order of the clip query, not the nearest. The
// static array is overwritten by the next call.
void vxAI::Event_FindActorsInBounds(const vxVec3* mins, const vxVec3* maxs) {
    static vxEntity* touching[MAX_TOUCHING];
    const int num =
        gameLocal->clip.EntitiesTouchingBounds(vxBounds(*mins, *maxs), CONTENTS_BODY_ONLY, touching, MAX_TOUCHING);
    for (int i = 0; i < num; i++) {
        vxEntity* ent = touching[i];
        if (ent && ent != this && !ent->IsHidden() && IsAliveActor(ent)) {
            vxThread::ReturnEntity(ent);
            return;
        }
    }
    vxThread::ReturnEntity(nullptr);
}

void vxAI::Event_CanReachPosition(const vxVec3* pos) {
    vxThread::ReturnInt(CanReachPoint(*pos, PointReachableAreaNum(*pos, 2.0f)) ? 1 : 0);
}

void vxAI::Event_CanReachEntity(vxEntity* ent) {
    if (!ent) {
        vxThread::ReturnInt(0);
        return;
    }
    vxVec3 pos;
    if (move.moveType == MOVETYPE_FLY) {
        pos = OriginOf(ent);
    } else if (!ent->GetFloorPosition(64.0f, pos) || IsInUnfollowableMove(ent)) {
        vxThread::ReturnInt(0);
        return;
    }
    vxThread::ReturnInt(CanReachPoint(pos, PointReachableAreaNum(pos, 2.0f)) ? 1 : 0);
}

void vxAI::Event_CanReachEnemy() {
    vxActor* e = enemy.GetEntity();
    if (!IsAliveActor(e)) {
        vxThread::ReturnInt(0);
        return;
    }
    vxVec3 pos;
    int areaNum;
    // A flyer goes for the enemy's origin. A walker uses the position and area the enemy reports
    // for itself, after the move that can't be followed has been ruled out.
    if (move.moveType == MOVETYPE_FLY) {
        pos = OriginOf(e);
        areaNum = PointReachableAreaNum(pos, 2.0f);
    } else {
        if (e->PlayerOnlyValue() != 0) {
            vxThread::ReturnInt(0);
            return;
        }
        e->LocateInAAS(aas, pos, areaNum);
    }
    vxThread::ReturnInt(CanReachPoint(pos, areaNum) ? 1 : 0);
}

// Gives a position and does not test for a path from the monster; Event_CanReachEntity does that.
// Zero stands for an entity without a usable floor.
void vxAI::Event_GetReachableEntityPosition(vxEntity* ent) {
    RequireEntity(ent, "getReachableEntityPosition");
    vxVec3 pos;
    if (move.moveType == MOVETYPE_FLY) {
        pos = OriginOf(ent);
    } else if (!ent->GetFloorPosition(64.0f, pos) || IsInUnfollowableMove(ent)) {
        vxThread::ReturnVector(vxVec3(0, 0, 0));
        return;
    }
    if (aas) {
        // Moves the point inside its area, so that a later move does not aim at an edge the
        // monster's body can't stand on.
        aas->PushPointIntoAreaNum(PointReachableAreaNum(pos, 2.0f), pos);
    }
    vxThread::ReturnVector(pos);
}
