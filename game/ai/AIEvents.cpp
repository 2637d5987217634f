// The monster's script events: their definitions, the class record with its handler table, and
// the handlers that read or write one member or call one operation. The searches and tests that
// decide more live in AIEventSearches.cpp.
#include <cmath>

#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/ai/AAS.h"
#include "game/ai/AI.h"
#include "game/ai/AIMath.h"
#include "game/entities/PlayerStart.h"
#include "game/gamesys/GameTime.h"
#include "game/items/Projectile.h"
#include "game/movers/Moveable.h"
#include "game/physics/ClipModel.h"
#include "game/script/ScriptThread.h"

// The entity's own events that the monster answers itself (a second definition of a name
// shares the first one's number).
const vxEventDef AI_GetAngles("getAngles", nullptr, 'v');
const vxEventDef AI_SetAngles("setAngles", "v");

// The string gives one letter per argument and the last character the return type: "d" pairs with
// an int, "f" a float, "s" a C string, "v" a vector passed by pointer, "e" and "E" an entity
// pointer. So "Ef" on lookAt matches a handler taking (vxEntity*, float). Handlers below that take
// an "E" accept null and give it a meaning, such as clearing a target, while most of those taking
// an "e" call RequireEntity first.
const vxEventDef AI_FindEnemy("findEnemy", "d", 'e');
const vxEventDef AI_FindEnemyAI("findEnemyAI", "d", 'e');
const vxEventDef AI_FindEnemyInCombatNodes("findEnemyInCombatNodes", nullptr, 'e');
const vxEventDef AI_ClosestReachableEnemyOfEntity("closestReachableEnemyOfEntity", "E", 'e');
const vxEventDef AI_HeardSound("heardSound", "d", 'e');
const vxEventDef AI_SetEnemy("setEnemy", "E");
const vxEventDef AI_ClearEnemy("clearEnemy");
const vxEventDef AI_MuzzleFlash("muzzleFlash", "s");
const vxEventDef AI_CreateMissile("createMissile", "s", 'e');
const vxEventDef AI_AttackMissile("attackMissile", "s", 'e');
const vxEventDef AI_FireMissileAtTarget("fireMissileAtTarget", "ss", 'e');
const vxEventDef AI_LaunchMissile("launchMissile", "vv", 'e');
const vxEventDef AI_AttackMelee("attackMelee", "s", 'd');
const vxEventDef AI_DirectDamage("directDamage", "es");
const vxEventDef AI_RadiusDamageFromJoint("radiusDamageFromJoint", "ss");
const vxEventDef AI_BeginAttack("attackBegin", "s");
const vxEventDef AI_EndAttack("attackEnd");
const vxEventDef AI_MeleeAttackToJoint("meleeAttackToJoint", "ss", 'd');
const vxEventDef AI_RandomPath("randomPath", nullptr, 'e');
const vxEventDef AI_CanBecomeSolid("canBecomeSolid", nullptr, 'f');
const vxEventDef AI_BecomeSolid("becomeSolid");
const vxEventDef AI_BecomeRagdoll("becomeRagdoll", nullptr, 'd');
const vxEventDef AI_StopRagdoll("stopRagdoll");
const vxEventDef AI_SetHealth("setHealth", "f");
const vxEventDef AI_GetHealth("getHealth", nullptr, 'f');
const vxEventDef AI_AllowDamage("allowDamage");
const vxEventDef AI_IgnoreDamage("ignoreDamage");
const vxEventDef AI_GetCurrentYaw("getCurrentYaw", nullptr, 'f');
const vxEventDef AI_TurnTo("turnTo", "f");
const vxEventDef AI_TurnToPos("turnToPos", "v");
const vxEventDef AI_TurnToEntity("turnToEntity", "E");
const vxEventDef AI_MoveStatus("moveStatus", nullptr, 'd');
const vxEventDef AI_StopMove("stopMove");
const vxEventDef AI_MoveToCover("moveToCover");
const vxEventDef AI_MoveToEnemy("moveToEnemy");
const vxEventDef AI_MoveToEnemyHeight("moveToEnemyHeight");
const vxEventDef AI_MoveOutOfRange("moveOutOfRange", "ef");
const vxEventDef AI_MoveToAttackPosition("moveToAttackPosition", "es");
const vxEventDef AI_Wander("wander");
const vxEventDef AI_MoveToEntity("moveToEntity", "e");
const vxEventDef AI_MoveToPosition("moveToPosition", "v");
const vxEventDef AI_SlideTo("slideTo", "vf");
const vxEventDef AI_FacingIdeal("facingIdeal", nullptr, 'd');
const vxEventDef AI_FaceEnemy("faceEnemy");
const vxEventDef AI_FaceEntity("faceEntity", "E");
const vxEventDef AI_WaitAction("waitAction", "s");
const vxEventDef AI_GetCombatNode("getCombatNode", nullptr, 'e');
const vxEventDef AI_EnemyInCombatCone("enemyInCombatCone", "Ed", 'd');
const vxEventDef AI_WaitMove("waitMove");
const vxEventDef AI_GetJumpVelocity("getJumpVelocity", "vff", 'v');
const vxEventDef AI_EntityInAttackCone("entityInAttackCone", "E", 'd');
const vxEventDef AI_CanSeeEntity("canSee", "E", 'd');
const vxEventDef AI_SetTalkTarget("setTalkTarget", "E");
const vxEventDef AI_GetTalkTarget("getTalkTarget", nullptr, 'e');
const vxEventDef AI_SetTalkState("setTalkState", "d");
const vxEventDef AI_EnemyRange("enemyRange", nullptr, 'f');
const vxEventDef AI_EnemyRange2D("enemyRange2D", nullptr, 'f');
const vxEventDef AI_GetEnemy("getEnemy", nullptr, 'e');
const vxEventDef AI_GetEnemyPos("getEnemyPos", nullptr, 'v');
const vxEventDef AI_GetEnemyEyePos("getEnemyEyePos", nullptr, 'v');
const vxEventDef AI_PredictEnemyPos("predictEnemyPos", "f", 'v');
const vxEventDef AI_CanHitEnemy("canHitEnemy", nullptr, 'd');
const vxEventDef AI_CanHitEnemyFromAnim("canHitEnemyFromAnim", "s", 'd');
const vxEventDef AI_CanHitEnemyFromJoint("canHitEnemyFromJoint", "s", 'd');
const vxEventDef AI_EnemyPositionValid("enemyPositionValid", nullptr, 'd');
const vxEventDef AI_ChargeAttack("chargeAttack", "s");
const vxEventDef AI_TestChargeAttack("testChargeAttack", nullptr, 'f');
const vxEventDef AI_TestAnimMoveTowardEnemy("testAnimMoveTowardEnemy", "s", 'd');
const vxEventDef AI_TestAnimMove("testAnimMove", "s", 'd');
const vxEventDef AI_TestMoveToPosition("testMoveToPosition", "v", 'd');
const vxEventDef AI_TestMeleeAttack("testMeleeAttack", nullptr, 'd');
const vxEventDef AI_TestAnimAttack("testAnimAttack", "s", 'd');
const vxEventDef AI_Shrivel("shrivel", "f");
const vxEventDef AI_Burn("burn");
const vxEventDef AI_PreBurn("preBurn");
const vxEventDef AI_SetSmokeVisibility("setSmokeVisibility", "dd");
const vxEventDef AI_NumSmokeEmitters("numSmokeEmitters", nullptr, 'd');
const vxEventDef AI_ClearBurn("clearBurn");
const vxEventDef AI_StopThinking("stopThinking");
const vxEventDef AI_GetTurnDelta("getTurnDelta", nullptr, 'f');
const vxEventDef AI_GetMoveType("getMoveType", nullptr, 'd');
const vxEventDef AI_SetMoveType("setMoveType", "d");
const vxEventDef AI_SaveMove("saveMove");
const vxEventDef AI_RestoreMove("restoreMove");
const vxEventDef AI_AllowMovement("allowMovement", "f");
const vxEventDef AI_JumpFrame("<jumpframe>");
const vxEventDef AI_EnableClip("enableClip");
const vxEventDef AI_DisableClip("disableClip");
const vxEventDef AI_EnableGravity("enableGravity");
const vxEventDef AI_DisableGravity("disableGravity");
const vxEventDef AI_EnableAFPush("enableAFPush");
const vxEventDef AI_DisableAFPush("disableAFPush");
const vxEventDef AI_SetFlySpeed("setFlySpeed", "f");
const vxEventDef AI_SetFlyOffset("setFlyOffset", "d");
const vxEventDef AI_ClearFlyOffset("clearFlyOffset");
const vxEventDef AI_GetClosestHiddenTarget("getClosestHiddenTarget", "s", 'e');
const vxEventDef AI_GetRandomTarget("getRandomTarget", "s", 'e');
const vxEventDef AI_TravelDistanceToPoint("travelDistanceToPoint", "v", 'f');
const vxEventDef AI_TravelDistanceToEntity("travelDistanceToEntity", "e", 'f');
const vxEventDef AI_TravelDistanceBetweenPoints("travelDistanceBetweenPoints", "vv", 'f');
const vxEventDef AI_TravelDistanceBetweenEntities("travelDistanceBetweenEntities", "ee", 'f');
const vxEventDef AI_LookAtEntity("lookAt", "Ef");
const vxEventDef AI_LookAtEnemy("lookAtEnemy", "f");
const vxEventDef AI_SetJointMod("setBoneMod", "d");
const vxEventDef AI_ThrowMoveable("throwMoveable");
const vxEventDef AI_ThrowAF("throwAF");
// Posted by the plain kill event with no delay. The two stay separate so that a script asking for
// a kill does not run the death code inside its own call.
const vxEventDef AI_RealKill("<kill>");
const vxEventDef AI_Kill("kill");
const vxEventDef AI_WakeOnFlashlight("wakeOnFlashlight", "d");
const vxEventDef AI_LocateEnemy("locateEnemy");
const vxEventDef AI_KickObstacles("kickObstacles", "Ef");
const vxEventDef AI_GetObstacle("getObstacle", nullptr, 'e');
const vxEventDef AI_PushPointIntoAAS("pushPointIntoAAS", "v", 'v');
const vxEventDef AI_GetTurnRate("getTurnRate", nullptr, 'f');
const vxEventDef AI_SetTurnRate("setTurnRate", "f");
const vxEventDef AI_AnimTurn("animTurn", "f");
const vxEventDef AI_AllowHiddenMovement("allowHiddenMovement", "d");
const vxEventDef AI_TriggerParticles("triggerParticles", "s");
const vxEventDef AI_FindActorsInBounds("findActorsInBounds", "vv", 'e');
const vxEventDef AI_CanReachPosition("canReachPosition", "v", 'd');
const vxEventDef AI_CanReachEntity("canReachEntity", "E", 'd');
const vxEventDef AI_CanReachEnemy("canReachEnemy", nullptr, 'd');
const vxEventDef AI_GetReachableEntityPosition("getReachableEntityPosition", "e", 'v');
const vxEventDef AI_MoveToPositionDirect("moveToPositionDirect", "v");

// Binds each event to the member that answers it, with vxActor as the parent class. A new script
// event needs a definition above, a row here and a handler whose parameters follow the format
// string in order: "vf" for slideTo goes with (const vxVec3*, float). The EV_ rows route general
// entity events to the monster's own versions.
CLASS_DECLARATION(vxActor, vxAI)
EVENT(EV_Activate, vxAI::Event_Activate)
EVENT(EV_Touch, vxAI::Event_Touch)
EVENT(AI_FindEnemy, vxAI::Event_FindEnemy)
EVENT(AI_FindEnemyAI, vxAI::Event_FindEnemyAI)
EVENT(AI_FindEnemyInCombatNodes, vxAI::Event_FindEnemyInCombatNodes)
EVENT(AI_ClosestReachableEnemyOfEntity, vxAI::Event_ClosestReachableEnemyOfEntity)
EVENT(AI_HeardSound, vxAI::Event_HeardSound)
EVENT(AI_SetEnemy, vxAI::Event_SetEnemy)
EVENT(AI_ClearEnemy, vxAI::Event_ClearEnemy)
EVENT(AI_MuzzleFlash, vxAI::Event_MuzzleFlash)
EVENT(AI_CreateMissile, vxAI::Event_CreateMissile)
EVENT(AI_AttackMissile, vxAI::Event_AttackMissile)
EVENT(AI_FireMissileAtTarget, vxAI::Event_FireMissileAtTarget)
EVENT(AI_LaunchMissile, vxAI::Event_LaunchMissile)
EVENT(AI_AttackMelee, vxAI::Event_AttackMelee)
EVENT(AI_DirectDamage, vxAI::Event_DirectDamage)
EVENT(AI_RadiusDamageFromJoint, vxAI::Event_RadiusDamageFromJoint)
EVENT(AI_BeginAttack, vxAI::Event_BeginAttack)
EVENT(AI_EndAttack, vxAI::Event_EndAttack)
EVENT(AI_MeleeAttackToJoint, vxAI::Event_MeleeAttackToJoint)
EVENT(AI_RandomPath, vxAI::Event_RandomPath)
EVENT(AI_CanBecomeSolid, vxAI::Event_CanBecomeSolid)
EVENT(AI_BecomeSolid, vxAI::Event_BecomeSolid)
EVENT(EV_BecomeNonSolid, vxAI::Event_BecomeNonSolid)
EVENT(AI_BecomeRagdoll, vxAI::Event_BecomeRagdoll)
EVENT(AI_StopRagdoll, vxAI::Event_StopRagdoll)
EVENT(AI_SetHealth, vxAI::Event_SetHealth)
EVENT(AI_GetHealth, vxAI::Event_GetHealth)
EVENT(AI_AllowDamage, vxAI::Event_AllowDamage)
EVENT(AI_IgnoreDamage, vxAI::Event_IgnoreDamage)
EVENT(AI_GetCurrentYaw, vxAI::Event_GetCurrentYaw)
EVENT(AI_TurnTo, vxAI::Event_TurnTo)
EVENT(AI_TurnToPos, vxAI::Event_TurnToPos)
EVENT(AI_TurnToEntity, vxAI::Event_TurnToEntity)
EVENT(AI_MoveStatus, vxAI::Event_MoveStatus)
EVENT(AI_StopMove, vxAI::Event_StopMove)
EVENT(AI_MoveToCover, vxAI::Event_MoveToCover)
EVENT(AI_MoveToEnemy, vxAI::Event_MoveToEnemy)
EVENT(AI_MoveToEnemyHeight, vxAI::Event_MoveToEnemyHeight)
EVENT(AI_MoveOutOfRange, vxAI::Event_MoveOutOfRange)
EVENT(AI_MoveToAttackPosition, vxAI::Event_MoveToAttackPosition)
EVENT(AI_Wander, vxAI::Event_Wander)
EVENT(AI_MoveToEntity, vxAI::Event_MoveToEntity)
EVENT(AI_MoveToPosition, vxAI::Event_MoveToPosition)
EVENT(AI_SlideTo, vxAI::Event_SlideTo)
EVENT(AI_FacingIdeal, vxAI::Event_FacingIdeal)
EVENT(AI_FaceEnemy, vxAI::Event_FaceEnemy)
EVENT(AI_FaceEntity, vxAI::Event_FaceEntity)
EVENT(AI_WaitAction, vxAI::Event_WaitAction)
EVENT(AI_GetCombatNode, vxAI::Event_GetCombatNode)
EVENT(AI_EnemyInCombatCone, vxAI::Event_EnemyInCombatCone)
EVENT(AI_WaitMove, vxAI::Event_WaitMove)
EVENT(AI_GetJumpVelocity, vxAI::Event_GetJumpVelocity)
EVENT(AI_EntityInAttackCone, vxAI::Event_EntityInAttackCone)
EVENT(AI_CanSeeEntity, vxAI::Event_CanSeeEntity)
EVENT(AI_SetTalkTarget, vxAI::Event_SetTalkTarget)
EVENT(AI_GetTalkTarget, vxAI::Event_GetTalkTarget)
EVENT(AI_SetTalkState, vxAI::Event_SetTalkState)
EVENT(AI_EnemyRange, vxAI::Event_EnemyRange)
EVENT(AI_EnemyRange2D, vxAI::Event_EnemyRange2D)
EVENT(AI_GetEnemy, vxAI::Event_GetEnemy)
EVENT(AI_GetEnemyPos, vxAI::Event_GetEnemyPos)
EVENT(AI_GetEnemyEyePos, vxAI::Event_GetEnemyEyePos)
EVENT(AI_PredictEnemyPos, vxAI::Event_PredictEnemyPos)
EVENT(AI_CanHitEnemy, vxAI::Event_CanHitEnemy)
EVENT(AI_CanHitEnemyFromAnim, vxAI::Event_CanHitEnemyFromAnim)
EVENT(AI_CanHitEnemyFromJoint, vxAI::Event_CanHitEnemyFromJoint)
EVENT(AI_EnemyPositionValid, vxAI::Event_EnemyPositionValid)
EVENT(AI_ChargeAttack, vxAI::Event_ChargeAttack)
EVENT(AI_TestChargeAttack, vxAI::Event_TestChargeAttack)
EVENT(AI_TestAnimMoveTowardEnemy, vxAI::Event_TestAnimMoveTowardEnemy)
EVENT(AI_TestAnimMove, vxAI::Event_TestAnimMove)
EVENT(AI_TestMoveToPosition, vxAI::Event_TestMoveToPosition)
EVENT(AI_TestMeleeAttack, vxAI::Event_TestMeleeAttack)
EVENT(AI_TestAnimAttack, vxAI::Event_TestAnimAttack)
EVENT(AI_Shrivel, vxAI::Event_Shrivel)
EVENT(AI_Burn, vxAI::Event_Burn)
EVENT(AI_PreBurn, vxAI::Event_PreBurn)
EVENT(AI_SetSmokeVisibility, vxAI::Event_SetSmokeVisibility)
EVENT(AI_NumSmokeEmitters, vxAI::Event_NumSmokeEmitters)
EVENT(AI_ClearBurn, vxAI::Event_ClearBurn)
EVENT(AI_StopThinking, vxAI::Event_StopThinking)
EVENT(AI_GetTurnDelta, vxAI::Event_GetTurnDelta)
EVENT(AI_GetMoveType, vxAI::Event_GetMoveType)
EVENT(AI_SetMoveType, vxAI::Event_SetMoveType)
EVENT(AI_SaveMove, vxAI::Event_SaveMove)
EVENT(AI_RestoreMove, vxAI::Event_RestoreMove)
EVENT(AI_AllowMovement, vxAI::Event_AllowMovement)
EVENT(AI_JumpFrame, vxAI::Event_JumpFrame)
EVENT(AI_EnableClip, vxAI::Event_EnableClip)
EVENT(AI_DisableClip, vxAI::Event_DisableClip)
EVENT(AI_EnableGravity, vxAI::Event_EnableGravity)
EVENT(AI_DisableGravity, vxAI::Event_DisableGravity)
EVENT(AI_EnableAFPush, vxAI::Event_EnableAFPush)
EVENT(AI_DisableAFPush, vxAI::Event_DisableAFPush)
EVENT(AI_SetFlySpeed, vxAI::Event_SetFlySpeed)
EVENT(AI_SetFlyOffset, vxAI::Event_SetFlyOffset)
EVENT(AI_ClearFlyOffset, vxAI::Event_ClearFlyOffset)
EVENT(AI_GetClosestHiddenTarget, vxAI::Event_GetClosestHiddenTarget)
EVENT(AI_GetRandomTarget, vxAI::Event_GetRandomTarget)
EVENT(AI_TravelDistanceToPoint, vxAI::Event_TravelDistanceToPoint)
EVENT(AI_TravelDistanceToEntity, vxAI::Event_TravelDistanceToEntity)
EVENT(AI_TravelDistanceBetweenPoints, vxAI::Event_TravelDistanceBetweenPoints)
EVENT(AI_TravelDistanceBetweenEntities, vxAI::Event_TravelDistanceBetweenEntities)
EVENT(AI_LookAtEntity, vxAI::Event_LookAtEntity)
EVENT(AI_LookAtEnemy, vxAI::Event_LookAtEnemy)
EVENT(AI_SetJointMod, vxAI::Event_SetJointMod)
EVENT(AI_ThrowMoveable, vxAI::Event_ThrowMoveable)
EVENT(AI_ThrowAF, vxAI::Event_ThrowAF)
EVENT(AI_GetAngles, vxAI::Event_GetAngles)
EVENT(AI_SetAngles, vxAI::Event_SetAngles)
EVENT(AI_RealKill, vxAI::Event_RealKill)
EVENT(AI_Kill, vxAI::Event_Kill)
EVENT(AI_WakeOnFlashlight, vxAI::Event_WakeOnFlashlight)
EVENT(AI_LocateEnemy, vxAI::Event_LocateEnemy)
EVENT(AI_KickObstacles, vxAI::Event_KickObstacles)
EVENT(AI_GetObstacle, vxAI::Event_GetObstacle)
EVENT(AI_PushPointIntoAAS, vxAI::Event_PushPointIntoAAS)
EVENT(AI_GetTurnRate, vxAI::Event_GetTurnRate)
EVENT(AI_SetTurnRate, vxAI::Event_SetTurnRate)
EVENT(AI_AnimTurn, vxAI::Event_AnimTurn)
EVENT(AI_AllowHiddenMovement, vxAI::Event_AllowHiddenMovement)
EVENT(AI_TriggerParticles, vxAI::Event_TriggerParticles)
EVENT(AI_FindActorsInBounds, vxAI::Event_FindActorsInBounds)
EVENT(AI_CanReachPosition, vxAI::Event_CanReachPosition)
EVENT(AI_CanReachEntity, vxAI::Event_CanReachEntity)
EVENT(AI_CanReachEnemy, vxAI::Event_CanReachEnemy)
EVENT(AI_GetReachableEntityPosition, vxAI::Event_GetReachableEntityPosition)
EVENT(AI_MoveToPositionDirect, vxAI::Event_MoveToPositionDirect)
END_CLASS

namespace {

// 273 is 256 + 16 + 1, so exactly three content bits are set. Event_EnableClip puts this mask back
// after Event_DisableClip has set it to 0.
const int CONTENTS_MONSTER_CLIP_MASK = 273;  // solid, monsterclip and body
// Returned as the range when there is no enemy. It is huge rather than 0 or negative, so a script
// test such as "range < 100" fails instead of treating a missing enemy as a close one.
const float NO_ENEMY_RANGE = 1e30f;

// Brings a difference of two yaws to the short way round: 350 - 10 = 340 becomes -20.
float AngleDelta180(float a) { return vxAIMath::AngleNormalize180(a); }

}  // namespace

// Guard for handlers that dereference an entity argument. The message names both the script event
// and this monster, so the faulty call can be found. Callers use the pointer straight after this
// returns, so they depend on RaiseError not coming back.
void vxAI::RequireEntity(const vxEntity* ent, const char* eventName) const {
    if (!ent) {
        gameLocal->RaiseError("%s: no entity given on '%s'", eventName, name.c_str());
    }
}

void vxAI::Event_Activate(vxEntity* activator) { Activate(activator); }

// A touch wakes the monster only if it has no living enemy and the other entity exists, is not
// marked notarget, and draws a reaction that contains the ATTACK_ON_ACTIVATE bit. A monster
// already fighting a live enemy is not distracted by being bumped.
void vxAI::Event_Touch(vxEntity* other, vxTraceResult*) {
    if (!IsAliveActor(enemy.GetEntity()) && other && !other->entityFlags.notarget &&
        (ReactionTo(other) & ATTACK_ON_ACTIVATE)) {
        Activate(other);
    }
    // Set on every touch, whether or not it led to an activation, so the script can react to being
    // pushed even in the middle of a fight.
    SetScriptBool(AI_VAR_PUSHED, true);
}

// A null entity means "forget the enemy" and is not an error. Anything else has to be an actor:
// the class test must stay ahead of the static_cast, which does no checking of its own.
void vxAI::Event_SetEnemy(vxEntity* ent) {
    if (!ent) {
        ClearEnemy();
        return;
    }
    if (!ent->IsOfClass(vxActor::Type)) {
        gameLocal->RaiseError("'%s' is not an vxActor (player or ai controlled character)", ent->Name());
    }
    SetEnemy(static_cast<vxActor*>(ent));
}

void vxAI::Event_ClearEnemy() { ClearEnemy(); }

// GetMuzzle fills in both position and axis, but the flash is placed by position alone.
void vxAI::Event_MuzzleFlash(const char* jointname) {
    vxVec3 muzzle;
    vxMat3 axis;
    GetMuzzle(jointname, muzzle, axis);
    TriggerMuzzleFlash(muzzle);
}

// Aims at the current enemy, which may be null; the launch is still attempted and the script
// receives whatever LaunchProjectile returns. The last argument is true here and false when the
// target is given by name.
void vxAI::Event_AttackMissile(const char* jointname) {
    vxThread::ReturnEntity(LaunchProjectile(jointname, enemy.GetEntity(), true));
}

void vxAI::Event_FireMissileAtTarget(const char* jointname, const char* targetname) {
    vxEntity* target = gameLocal->FindEntityByName(targetname);
    if (!target) {
        // A missing target only warns. The launch below still goes ahead with a null target, so
        // the script gets a return value either way.
        gameLocal->PrintWarning("Entity '%s' not found for 'fireMissileAtTarget'", targetname);
    }
    vxThread::ReturnEntity(LaunchProjectile(jointname, target, false));
}

// The event is declared with a 'd' return, so the bool is handed over as 1 or 0. The other yes/no
// events follow the same pattern.
void vxAI::Event_AttackMelee(const char* meleeDefName) { vxThread::ReturnInt(AttackMelee(meleeDefName) ? 1 : 0); }

// The script passes target then damage name, while the DirectDamage method takes them the other
// way round.
void vxAI::Event_DirectDamage(vxEntity* damageTarget, const char* damageDefName) {
    RequireEntity(damageTarget, "directDamage");
    DirectDamage(damageDefName, damageTarget);
}

void vxAI::Event_BeginAttack(const char* name) { BeginAttack(name); }

void vxAI::Event_EndAttack() { EndAttack(); }

void vxAI::Event_RandomPath() { vxThread::ReturnEntity(vxPathCorner::RandomPath(this, nullptr)); }

// Takes the monster out of play for both damage and collision: no damage is accepted, the contents
// are emptied and the clip model is unlinked. Calling allowDamage afterwards brings back only the
// first of these three.
void vxAI::Event_BecomeNonSolid() {
    entityFlags.takedamage = false;
    PhysicsObject()->SetContents(0);
    PhysicsObject()->UnlinkClip();
}

void vxAI::Event_BecomeRagdoll() { vxThread::ReturnInt(StartRagdoll() ? 1 : 0); }

// Ends the articulated figure before monsterPhysics is installed again as the entity's physics
// object, so that the handlers which work on monsterPhysics directly affect the body in use.
void vxAI::Event_StopRagdoll() {
    StopAF();
    StorePhysicsObject(&monsterPhysics);
}

// The conversion cuts off the fraction, so 12.7 gives 12 and 0.9 gives 0, which counts as dead.
void vxAI::Event_SetHealth(float newHealth) {
    // NaN and out-of-range values land on 0 rather than on whatever the conversion makes.
    health = (newHealth > -2.0e9f && newHealth < 2.0e9f) ? static_cast<int>(newHealth) : 0;
    // Setting health also cancels an earlier ignoreDamage. A script that wants the monster to stay
    // unhurt must call ignoreDamage again afterwards.
    entityFlags.takedamage = true;
    // Only the script's flag follows the new health, in both directions: 0 raises it and 50 lowers
    // it. Killed is not called from here; the kill event takes that path.
    SetScriptBool(AI_VAR_DEAD, health < 1);
}

void vxAI::Event_GetHealth() { vxThread::ReturnFloat(static_cast<float>(health)); }

void vxAI::Event_AllowDamage() { entityFlags.takedamage = true; }

void vxAI::Event_IgnoreDamage() { entityFlags.takedamage = false; }

void vxAI::Event_GetCurrentYaw() { vxThread::ReturnFloat(currentYaw); }

void vxAI::Event_TurnTo(float angle) { TurnTo(angle); }

void vxAI::Event_TurnToPos(const vxVec3* pos) { TurnToPos(*pos); }

// With a null entity the monster keeps the heading it was already turning to. The position is read
// once, so a moving entity is not tracked.
void vxAI::Event_TurnToEntity(vxEntity* ent) {
    if (ent) {
        TurnToPos(ent->PhysicsObject()->GetOrigin());
    }
}

// Scripts start a move with one of the handlers below and then poll this value. That is why those
// handlers first stop the old move with a chosen status: it is what the script reads if no new
// move begins.
void vxAI::Event_MoveStatus() { vxThread::ReturnInt(move.moveStatus); }

void vxAI::Event_StopMove() { StopMove(MOVE_STATUS_DONE); }

// The old move is ended as "destination not found" before the enemy is looked up. With no enemy
// nothing else runs, and the script sees a failed move instead of the status of the previous one.
// Cover is sought from the place where the enemy was last seen, not from where it stands now.
void vxAI::Event_MoveToCover() {
    StopMove(MOVE_STATUS_DEST_NOT_FOUND);
    if (vxActor* e = enemy.GetEntity()) {
        MoveToCover(e, lastVisibleEnemyPos);
    }
}

void vxAI::Event_MoveToEnemy() {
    StopMove(MOVE_STATUS_DEST_NOT_FOUND);
    if (enemy.GetEntity()) {
        MoveToEnemy();
    }
}

// Unlike moveToEnemy, this does not look at the enemy first; MoveToEnemyHeight is called in every
// case.
void vxAI::Event_MoveToEnemyHeight() {
    StopMove(MOVE_STATUS_DEST_NOT_FOUND);
    MoveToEnemyHeight();
}

// The entity is checked before StopMove, so a bad call raises its error without having disturbed
// the move in progress.
void vxAI::Event_MoveOutOfRange(vxEntity* entity, float range) {
    RequireEntity(entity, "moveOutOfRange");
    StopMove(MOVE_STATUS_DEST_NOT_FOUND);
    MoveOutOfRange(entity, range);
}

void vxAI::Event_MoveToAttackPosition(vxEntity* entity, const char* attackAnim) {
    RequireEntity(entity, "moveToAttackPosition");
    StopMove(MOVE_STATUS_DEST_NOT_FOUND);
    const int anim = GetAnimByName(2, attackAnim);
    // Index 0 means no animation of that name was found, so valid indices start above it.
    if (!anim) {
        gameLocal->RaiseError("Unknown anim '%s'", attackAnim);
    }
    MoveToAttackPosition(entity, anim);
}

// Neither this nor slideTo calls StopMove first, unlike the moveTo handlers; the move in progress
// is left for the called method to deal with.
void vxAI::Event_Wander() { Wander(); }

// A null entity is tolerated here although the event is declared with "e". The monster then just
// stops, with the status "destination not found".
void vxAI::Event_MoveToEntity(vxEntity* ent) {
    StopMove(MOVE_STATUS_DEST_NOT_FOUND);
    if (ent) {
        MoveToEntity(ent);
    }
}

// A position cannot be missing in the way an entity can, so the old move is closed as done, and
// any failure to get there has to be reported by MoveToPosition itself.
void vxAI::Event_MoveToPosition(const vxVec3* pos) {
    StopMove(MOVE_STATUS_DONE);
    MoveToPosition(*pos);
}

void vxAI::Event_SlideTo(const vxVec3* pos, float time) { SlideTo(*pos, time); }

void vxAI::Event_FacingIdeal() { vxThread::ReturnInt(FacingIdeal() ? 1 : 0); }

void vxAI::Event_FaceEnemy() { FaceEnemy(); }

void vxAI::Event_FaceEntity(vxEntity* ent) { FaceEntity(ent); }

// Runs again each frame while the script thread waits. BeginMultiFrameEvent returns true only on
// the first pass, so the pending action is set once and later passes just poll. Setting it every
// time would renew the wait and it would never finish. The poll also runs on the first pass, so
// the wait can end at once.
void vxAI::Event_WaitAction(const char* waitForState) {
    if (vxThread::BeginMultiFrameEvent(this, &AI_WaitAction)) {
        SetPendingAction(waitForState);
    }
    if (!ScriptWaitsForAction()) {
        vxThread::EndMultiFrameEvent(this, &AI_WaitAction);
    }
}

// There is nothing to set up on the first pass, so the result of BeginMultiFrameEvent is ignored.
// If the move is already over, the wait begins and ends in the same call.
void vxAI::Event_WaitMove() {
    vxThread::BeginMultiFrameEvent(this, &AI_WaitMove);
    if (MoveDone()) {
        vxThread::EndMultiFrameEvent(this, &AI_WaitMove);
    }
}

// The null test comes first, so asking about no entity gives 0 without calling CanSeeEntity.
void vxAI::Event_CanSeeEntity(vxEntity* ent) { vxThread::ReturnInt(ent && CanSeeEntity(ent, false) ? 1 : 0); }

// Null is allowed and ends the conversation: the target is cleared and the script's talk flag goes
// false. The target and the flag are changed together here so that they agree.
void vxAI::Event_SetTalkTarget(vxEntity* target) {
    if (target && !target->IsOfClass(vxActor::Type)) {
        gameLocal->RaiseError("Cannot set talk target to '%s'.  Not a character or player.", target->Name());
    }
    talkTarget = target;
    SetScriptBool(AI_VAR_TALK, target != nullptr);
}

void vxAI::Event_GetTalkTarget() { vxThread::ReturnEntity(talkTarget.GetEntity()); }

void vxAI::Event_SetTalkState(int state) {
    // The cast turns a negative state into a very large number (-1 becomes 4294967295 with 32-bit
    // ints), so one comparison rejects both ends. It relies on the states starting at 0 and
    // TALK_BUSY being the highest; a state added after it would be refused.
    if (static_cast<unsigned>(state) > static_cast<unsigned>(TALK_BUSY)) {
        gameLocal->RaiseError("Invalid talk state (%d)", state);
    }
    talkState = state;
}

// Measures between the two origins as they are now, whereas getEnemyPos gives the remembered
// position. The two can disagree once the enemy is out of sight.
void vxAI::Event_EnemyRange() {
    const vxActor* e = enemy.GetEntity();
    vxThread::ReturnFloat(e ? (e->PhysicsObject()->GetOrigin() - PhysicsObject()->GetOrigin()).Length()
                            : NO_ENEMY_RANGE);
}

// Leaves out the height difference. For an enemy offset by (30, 40, 120) this returns 50, while
// enemyRange returns 130.
void vxAI::Event_EnemyRange2D() {
    const vxActor* e = enemy.GetEntity();
    if (!e) {
        vxThread::ReturnFloat(NO_ENEMY_RANGE);
        return;
    }
    const vxVec3 d = e->PhysicsObject()->GetOrigin() - PhysicsObject()->GetOrigin();
    vxThread::ReturnFloat(std::sqrt(d.x * d.x + d.y * d.y));
}

void vxAI::Event_GetEnemy() { vxThread::ReturnEntity(enemy.GetEntity()); }

// This is the last seen position, returned without checking that there is an enemy. Scripts that
// care should ask enemyPositionValid or getEnemy as well.
void vxAI::Event_GetEnemyPos() { vxThread::ReturnVector(lastVisibleEnemyPos); }

void vxAI::Event_GetEnemyEyePos() { vxThread::ReturnVector(lastVisibleEnemyPos + lastVisibleEnemyEyeOffset); }

void vxAI::Event_EnemyPositionValid() { vxThread::ReturnInt(EnemyPositionValid() ? 1 : 0); }

void vxAI::Event_TestMeleeAttack() { vxThread::ReturnInt(TestMelee() ? 1 : 0); }

// Fades the body over shrivelTime seconds, running once per frame until it ends itself. The first
// pass stores the start time and a rate per millisecond; later passes only work out the progress
// t. With 4 seconds the rate is 0.00025, so after 2000 ms t is 0.5 and the shader parameter is
// 0.75.
void vxAI::Event_Shrivel(float shrivelTime) {
    if (vxThread::BeginMultiFrameEvent(this, &AI_Shrivel)) {
        // Written as a negated test so that NaN is caught along with zero and negative times. It
        // also keeps the division below from dividing by zero. The wait ends at once and the look
        // of the monster is unchanged.
        if (!(shrivelTime > 0.0f)) {
            vxThread::EndMultiFrameEvent(this, &AI_Shrivel);
            return;
        }
        shrivelRate = 0.001f / shrivelTime;
        shrivelStart = gameLocal->time;
    }
    const float t = static_cast<float>(gameLocal->time - shrivelStart) * shrivelRate;
    // The shadow is dropped once a quarter of the time has passed and is not brought back by this
    // event; clearBurn resets it.
    if (t > 0.25f) {
        renderEntity.noShadow = true;
    }
    // Frames seldom land exactly on t = 1, so the end value 0.5 is written outright. Using the
    // formula with an overshoot such as t = 1.2 would give 0.4.
    if (t > 1.0f) {
        renderEntity.shaderParms[8] = 0.5f;
        RefreshVisuals();
        vxThread::EndMultiFrameEvent(this, &AI_Shrivel);
        return;
    }
    renderEntity.shaderParms[8] = 1.0f - 0.5f * t;
    RefreshVisuals();
}

void vxAI::Event_Burn() {
    // Stores the moment burning began in seconds: a game time of 12500 ms becomes 12.5.
    // Event_ClearBurn puts the parameter back to 0.
    renderEntity.shaderParms[7] = static_cast<float>(gameLocal->time) * 0.001f;
    SpawnParticles("smoke_burnParticleSystem");
    RefreshVisuals();
}

void vxAI::Event_PreBurn() { renderEntity.noShadow = true; }

// A negative num addresses every emitter, otherwise just the one at that index. Switching on
// stamps the current time as the start; switching off stamps 0. With no emitters, num 0 gives the
// warning while -1 passes and does nothing.
void vxAI::Event_SetSmokeVisibility(int num, int on) {
    const int count = particles.Num();
    if (num >= count) {
        gameLocal->PrintWarning("Particle #%d out of range (%d particles) on entity '%s'", num, count, name.c_str());
        return;
    }
    int time = 0;
    if (on != 0) {
        time = gameLocal->time;
        // Particle thinking must be active for the emitters to run. Switching off does not clear
        // the flag, as other emitters on the monster may still be going.
        SetActivityFlags(THINK_PARTICLES);
    }
    for (int i = 0; i < count; i++) {
        if (num < 0 || i == num) {
            particles[i].time = time;
        }
    }
    RefreshVisuals();
}

void vxAI::Event_NumSmokeEmitters() { vxThread::ReturnInt(particles.Num()); }

// The shadow goes back to what the spawn arguments ask for, not simply to visible, because a
// monster may be set up to cast none. This undoes preBurn, and the shadow change made by shrivel.
void vxAI::Event_ClearBurn() {
    bool noShadows = false;
    spawnArgs.GetBool("noshadows", "0", noShadows);
    renderEntity.noShadow = noShadows;
    renderEntity.shaderParms[7] = 0.0f;
    RefreshVisuals();
}

// Clearing the activity flag stops later thinking, but the script that called this is still
// running. Marking its interpreter as done makes it give up control now. There is no current
// thread when the event comes from elsewhere, hence the test.
void vxAI::Event_StopThinking() {
    ClearActivityFlags(THINK_LOGIC);
    if (vxThread* thread = vxThread::CurrentThread()) {
        thread->GetInterpreter().doneProcessing = true;
    }
}

// A monster with turn rate 0 cannot turn, so it reports nothing left to turn, even if its ideal
// yaw differs. Otherwise the sign tells the direction: ideal 350 and current 10 gives -20.
void vxAI::Event_GetTurnDelta() {
    vxThread::ReturnFloat(turnRate == 0.0f ? 0.0f : AngleDelta180(idealYaw - currentYaw));
}

void vxAI::Event_GetMoveType() { vxThread::ReturnInt(move.moveType); }

void vxAI::Event_SetMoveType(int moveType) {
    // As with the talk state, the unsigned comparison refuses negative values too, and takes
    // MOVETYPE_STATIC as the last valid type.
    if (static_cast<unsigned>(moveType) > static_cast<unsigned>(MOVETYPE_STATIC)) {
        gameLocal->RaiseError("Invalid movetype %d", moveType);
    }
    move.moveType = moveType;
    // The travel flags depend on the move type, so both are set together. Flying adds the 0x800
    // bit to the flags used by all other types. Writing move.moveType alone would leave the flags
    // of the old type in force.
    travelFlags = moveType == MOVETYPE_FLY ? 0x400802 : 0x400002;
}

// Copies the whole move state into a single slot, so a second save overwrites the first; saves do
// not nest.
void vxAI::Event_SaveMove() { savedMove = move; }

void vxAI::Event_AllowMovement(float flag) { allowMove = flag != 0.0f; }

void vxAI::Event_JumpFrame() { SetScriptBool(AI_VAR_JUMP, true); }

// Also turns gravity back on. A script that wants collision without gravity must call
// disableGravity after this, not before.
void vxAI::Event_EnableClip() {
    monsterPhysics.SetClipMask(CONTENTS_MONSTER_CLIP_MASK);
    disableGravity = false;
}

// With an empty clip mask the floor no longer holds the monster up, so gravity is switched off too
// or it would fall through the level.
void vxAI::Event_DisableClip() {
    monsterPhysics.SetClipMask(0);
    disableGravity = true;
}

void vxAI::Event_EnableGravity() { disableGravity = false; }

void vxAI::Event_DisableGravity() { disableGravity = true; }

void vxAI::Event_EnableAFPush() { afPushMoveables = true; }

void vxAI::Event_DisableAFPush() { afPushMoveables = false; }

void vxAI::Event_SetFlySpeed(float speed) {
    // The running move is changed only if it is going at the present fly speed. With both at 100,
    // setting 150 changes both; a move at speed 0 stays at 0 and only flySpeed becomes 150. The
    // comparison needs the old flySpeed, so it must come before the assignment below.
    if (move.speed == flySpeed) {
        move.speed = speed;
    }
    flySpeed = speed;
}

void vxAI::Event_SetFlyOffset(int offset) { flyOffset = offset; }

// Returns to the offset given in the spawn arguments, or 0 if there is none, so "clear" does not
// always mean zero.
void vxAI::Event_ClearFlyOffset() { spawnArgs.GetInt("fly_offset", "0", flyOffset); }

void vxAI::Event_TravelDistanceToPoint(const vxVec3* pos) {
    vxThread::ReturnFloat(TravelDistance(PhysicsObject()->GetOrigin(), *pos));
}

void vxAI::Event_TravelDistanceToEntity(vxEntity* ent) {
    RequireEntity(ent, "travelDistanceToEntity");
    vxThread::ReturnFloat(TravelDistance(PhysicsObject()->GetOrigin(), ent->PhysicsObject()->GetOrigin()));
}

void vxAI::Event_TravelDistanceBetweenPoints(const vxVec3* source, const vxVec3* dest) {
    vxThread::ReturnFloat(TravelDistance(*source, *dest));
}

// Both ends are checked on their own, so a null in either place raises the error before any origin
// is read.
void vxAI::Event_TravelDistanceBetweenEntities(vxEntity* source, vxEntity* dest) {
    RequireEntity(source, "travelDistanceBetweenEntities");
    RequireEntity(dest, "travelDistanceBetweenEntities");
    vxThread::ReturnFloat(TravelDistance(source->PhysicsObject()->GetOrigin(), dest->PhysicsObject()->GetOrigin()));
}

void vxAI::Event_LookAtEntity(vxEntity* ent, float duration) {
    // Looking at itself makes no sense for the head, so it is treated as looking at nothing.
    if (ent == this) {
        ent = nullptr;
    }
    // Head alignment restarts only for a new focus or after the old one has run out. Repeating the
    // call for the same entity in time merely moves the end. With focusTime at 6000, a call at
    // 5000 extends it, while one at 6500 restarts, setting the align time to 6500 and the force
    // time to 7500.
    if (ent != focusEntity.GetEntity() || focusTime < gameLocal->time) {
        focusEntity = ent;
        blinkTime = 0;
        headAlignTime = gameLocal->time;
        headAlignForceTime = gameLocal->time + 1000;
    }
    focusTime = vxGameTime::TimeAfter(gameLocal->time, duration);
}

// Without an enemy this passes null, which drops the current focus.
void vxAI::Event_LookAtEnemy(float duration) { Event_LookAtEntity(enemy.GetEntity(), duration); }

void vxAI::Event_SetJointMod(int allow) { allowJointMod = allow != 0; }

// Only yaw is tracked for the monster, so the other two components are reported as 0.
void vxAI::Event_GetAngles() { vxThread::ReturnVector(vxVec3(0.0f, currentYaw, 0.0f)); }

// Uses the y component alone and ignores the rest. The view axis is rebuilt at once so that it
// matches currentYaw. The ideal yaw is left alone, so getTurnDelta afterwards measures from the
// new heading to the old goal.
void vxAI::Event_SetAngles(const vxVec3* ang) {
    currentYaw = ang->y;
    viewAxis = vxAIMath::YawAxis(currentYaw);
}

// Health is zeroed before Killed runs, so the death code sees a dead monster. The monster is
// passed as both source and attacker, with no damage and no direction.
void vxAI::Event_RealKill() {
    health = 0;
    // Only a monster with a loaded articulated figure needs this step: the figure is put to rest
    // and physics thinking is switched on before the death is handled.
    if (af.IsLoaded()) {
        af.Rest();
        SetActivityFlags(THINK_PHYSICS);
    }
    Killed(this, this, 0, vxVec3(0, 0, 0), -1);
}

// Posted with a delay of 0 rather than called directly, so the death is handled from the event
// queue and not in the middle of the calling script.
void vxAI::Event_Kill() { PostEventAfterMs(&AI_RealKill, 0); }

void vxAI::Event_WakeOnFlashlight(int enable) { wakeOnFlashlight = enable != 0; }

void vxAI::Event_LocateEnemy() {
    vxActor* e = enemy.GetEntity();
    // A missing or dead enemy leaves the remembered positions as they were.
    if (!IsAliveActor(e)) {
        return;
    }
    int areaNum;
    // Refreshes the last reachable position first, so that the two updates after it work from the
    // new value. The area number is a required output and is not used further.
    e->LocateInAAS(aas, lastReachableEnemyPos, areaNum);
    UpdateEnemyPosition();
    UpdateEnemy();
}

void vxAI::Event_GetObstacle() { vxThread::ReturnEntity(move.obstacle.GetEntity()); }

void vxAI::Event_PushPointIntoAAS(const vxVec3* pos) {
    // Works on a copy, since the script's vector is const and the push changes the point in place.
    vxVec3 point = *pos;
    const int areaNum = PointReachableAreaNum(point, 2.0f);
    // Area 0 means no reachable area was found near the point. In that case, or with no AAS, the
    // push is skipped and the script still gets a point back, so a returned value is no proof that
    // the point lies in an area.
    if (areaNum && aas) {
        aas->PushPointIntoAreaNum(areaNum, point);
    }
    vxThread::ReturnVector(point);
}

void vxAI::Event_GetTurnRate() { vxThread::ReturnFloat(turnRate); }

// A rate of 0 also makes getTurnDelta report 0, whatever the ideal yaw is.
void vxAI::Event_SetTurnRate(float rate) { turnRate = rate; }

void vxAI::Event_AllowHiddenMovement(int enable) { allowHiddenMovement = enable != 0; }

void vxAI::Event_TriggerParticles(const char* jointName) { TriggerParticles(jointName); }

// Closes the old move as done, like moveToPosition, and leaves the new status to the called
// method.
void vxAI::Event_MoveToPositionDirect(const vxVec3* pos) {
    StopMove(MOVE_STATUS_DONE);
    MoveToPositionDirect(*pos);
}
