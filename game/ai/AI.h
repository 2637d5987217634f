// vxAI, the script-driven monster: its fields, spawn keys, script links, navigation choice,
// save-game record and dormancy. The think, move, enemy and attack code fills in the operations
// declared here; until then they answer as for a monster that has not moved, attacked or seen
// anyone.
#ifndef VX_GAME_AI_AI_H
#define VX_GAME_AI_AI_H

#include <cstdint>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Angles.h"
#include "core/math/Vector.h"
#include "game/actors/Actor.h"
#include "game/ai/AIMath.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics_Monster.h"
#include "renderer/RenderWorld.h"

class vxAAS;
class vxClipModel;
class vxPhysics;
class vxAASCallback;
struct vxAASGoal;
struct vxAASPath;
struct vxAvoidancePath;
class vxCmdArgs;
class vxDeclParticle;
class vxPlayer;
class vxProjectile;
class vxSoundShader;

enum vxMoveType { MOVETYPE_DEAD, MOVETYPE_ANIM, MOVETYPE_SLIDE, MOVETYPE_FLY, MOVETYPE_STATIC, NUM_MOVETYPES };

enum vxMoveCommand {
    MOVE_NONE,
    MOVE_FACE_ENEMY,
    MOVE_FACE_ENTITY,
    MOVE_TO_ENEMY,
    MOVE_TO_ENEMYHEIGHT,
    MOVE_TO_ENTITY,
    MOVE_OUT_OF_RANGE,
    MOVE_TO_ATTACK_POSITION,
    MOVE_TO_COVER,
    MOVE_TO_POSITION,
    MOVE_TO_POSITION_DIRECT,
    MOVE_SLIDE_TO_POSITION,
    MOVE_WANDER,
    NUM_MOVE_COMMANDS
};

// Names of the move commands, indexed by the command.
extern const char* const moveCommandString[NUM_MOVE_COMMANDS];

enum vxMoveStatus {
    MOVE_STATUS_DONE,
    MOVE_STATUS_MOVING,
    MOVE_STATUS_WAITING,
    MOVE_STATUS_DEST_NOT_FOUND,
    MOVE_STATUS_DEST_UNREACHABLE,
    MOVE_STATUS_BLOCKED_BY_WALL,
    MOVE_STATUS_BLOCKED_BY_OBSTACLE,
    MOVE_STATUS_BLOCKED_BY_ENEMY,
    MOVE_STATUS_BLOCKED_BY_MONSTER
};

enum vxTalkState { TALK_NEVER, TALK_DEAD, TALK_OK, TALK_BUSY, NUM_TALK_STATES };

enum vxAttackReaction {
    ATTACK_IGNORE = 0,
    ATTACK_ON_DAMAGE = 1,
    ATTACK_ON_ACTIVATE = 2,
    ATTACK_ON_SIGHT = 4,
};

// The script variables the monster shares with its script object, in link order.
enum vxAIScriptVar {
    AI_VAR_TALK,
    AI_VAR_DAMAGE,
    AI_VAR_PAIN,
    AI_VAR_SPECIAL_DAMAGE,  // the one float
    AI_VAR_DEAD,
    AI_VAR_ENEMY_VISIBLE,
    AI_VAR_ENEMY_IN_FOV,
    AI_VAR_ENEMY_DEAD,
    AI_VAR_MOVE_DONE,
    AI_VAR_ONGROUND,
    AI_VAR_ACTIVATED,
    AI_VAR_FORWARD,
    AI_VAR_JUMP,
    AI_VAR_BLOCKED,
    AI_VAR_DEST_UNREACHABLE,
    AI_VAR_HIT_ENEMY,
    AI_VAR_OBSTACLE_IN_PATH,
    AI_VAR_PUSHED,
    AI_VAR_INHIBIT_ATTACK,
    AI_VAR_INHIBIT_MOVE,
    NUM_AI_SCRIPT_VARS
};

// The current move, copied whole between the move and the saved move.
struct vxMoveState {
    vxMoveState();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    int moveType;
    int moveCommand;
    int moveStatus;
    vxVec3 moveDest;
    vxVec3 moveDir;  // wander direction or slide velocity
    vxEntityPtr<vxEntity> goalEntity;
    vxVec3 goalEntityOrigin;
    int toAreaNum;
    int startTime;
    int duration;
    float speed;
    float range;
    float wanderYaw;
    int nextWanderTime;
    int blockTime;  // no new path is searched before
    vxEntityPtr<vxEntity> obstacle;
    vxVec3 lastMoveOrigin;
    int lastMoveTime;
    int anim;
};

// The stop events of a move prediction, and the one that ended it.
enum {
    STOP_BLOCKED = 1,
    STOP_LEDGE_AREA = 2,
    STOP_OBSTACLE_AREA = 4,
};

struct vxMovePrediction {
    vxVec3 endPos;
    vxVec3 endVelocity;
    vxVec3 endNormal;  // of the last surface touched
    int endTime;       // ms
    int endEvent;      // 0 or one stop event
    const vxEntity* blockingEntity;
};

// One step of a move prediction.
struct vxPredictedMoveTrace {
    float fraction;
    vxVec3 endPos;
    vxVec3 normal;
    const vxEntity* blockingEntity;
};

// Traces the entity's clip model from start to end, through the navigation's areas when there is
// one; true when it filled the prediction with a stop event. A sweep without navigation is kept
// in the cache when one is given.
bool TracePredictedMove(const vxEntity* ent, const vxAAS* aas, const vxVec3& start, const vxVec3& end, int stopEvent,
                        vxPredictedMoveTrace& trace, vxMovePrediction& prediction,
                        vxClipTraceCache* sweepCache = nullptr);

// Two actors this far apart in x or less stand in one x plane.
const float SAME_PLANE_GAP = 20.0f;

struct vxParticleEmitter {
    const vxDeclParticle* particle = nullptr;
    int time = 0;  // 0 = stopped
    int joint = -1;
};

class vxAI : public vxActor {
public:
    CLASS_PROTOTYPE(vxAI);

    vxAI();
    ~vxAI() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    void ForgetRestoredLinks() override;

    void DormantBegin() override;
    void DormantEnd() override;

    // Links the 20 script variables; a missing one is the game error that ends the map.
    void LinkScriptVariables();
    // The navigation of "use_aas"; null with a warning without one.
    void SetAAS();
    // Emitters for every key of the prefix, "particle-joint" or one name for both.
    void SpawnParticles(const char* keyPrefix);
    const vxDeclParticle* SpawnParticlesOnJoint(vxParticleEmitter& pe, const char* particleName, const char* jointName);
    // The vxAttackReaction bits towards the entity.
    int ReactionTo(const vxEntity* ent) const;
    // Whether the actor, standing at actorOrigin, could see the point.
    bool EntityCanSeePos(vxActor* actor, const vxVec3& actorOrigin, const vxVec3& pos);
    // Ends the current move with the status.
    void StopMove(int status);
    bool MoveDone() const { return move.moveCommand == MOVE_NONE; }

    // Think, and the entity and actor overrides that keep visibility, contents and pose in step.
    void Think() override;
    void Hide() override;
    void Show() override;
    bool UpdatePoseControllers() override;
    bool CanChatter() override;
    void ApplyImpulse(vxEntity* ent, int id, const vxVec3& point, const vxVec3& impulse) override;
    void DamageFeedback(vxEntity* victim, vxEntity* inflictor, int& damage) override;
    bool Pain(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override;
    void Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override;
    // Whether the local player's side-view camera sees the monster.
    void UpdateOnScreen();
    void PushWithAF();
    void UpdateParticles();
    void TriggerParticles(const char* jointName);
    // The view-angle change that movers and teleports add; the next think takes it in.
    vxAngles deltaViewAngles{0.0f, 0.0f, 0.0f};

    // The operations a derived monster replaces, in table order.
    // Whether a trajectory reaches the entity; the direction is written in every case.
    virtual bool GetAimDir(const vxVec3& firePos, vxEntity* aimAtEnt, const vxEntity* ignore, vxVec3& aimDir);
    virtual void SetChatSound();
    virtual void PlayChatter();
    virtual void InitMissileLaunchOffsets();
    // One zero offset per anim of the model; the count.
    int ClearMissileLaunchOffsets(int numAnims);
    virtual void UpdateEnemyPosition();
    virtual void CreateProjectileClipModel();
    virtual vxProjectile* CreateProjectile(const vxVec3& pos, const vxVec3& dir);
    // The last projectile launched, or the prepared one when none was.
    virtual vxProjectile* LaunchProjectile(const char* jointName, vxEntity* target, bool clampToAttackCone);
    virtual void GetMuzzle(const char* jointName, vxVec3& muzzle, vxMat3& axis);
    // Where a projectile of those bounds leaves the monster for a launch from the point: inside
    // its bounds along the view, or their centre when it does not fit.
    vxVec3 ProjectileStartPoint(const vxBounds& projectileBounds, const vxVec3& point) const;
    // The projectile clip model's bounds; a point without one.
    vxBounds ProjectileClipBounds() const;
    // The joint's world position now, through the model offset, view and gravity axes.
    vxVec3 JointPositionNow(int joint);
    virtual void InitMuzzleFlash();
    virtual void TriggerMuzzleFlash(const vxVec3& muzzle);
    virtual void UpdateMuzzleFlash();

    // Attacks and damage.
    void RemoveProjectile();
    void BeginAttack(const char* name);
    void EndAttack();
    const char* AttackName() const { return attackName.c_str(); }
    void DirectDamage(const char* damageDefName, vxEntity* ent);
    bool TestMelee() const;
    bool AttackMelee(const char* meleeDefName);
    // A spawn key in seconds as milliseconds, clamped into the integer's range (NaN gives 0) with
    // a warning naming the key.
    int MsOfSecondsKey(const char* key, const char* defaultValue) const;
    // The chat sound and its interval from the three keys, with the warnings of bad intervals;
    // no sound when the sound key is missing or empty.
    void ChooseChatSound(const char* soundKey, const char* minKey, const char* maxKey);
    void ScheduleNextChatter();

protected:
    friend class vxAIFightAccess;
    // The state script, then the anim states of a monster that is seen or may move hidden.
    void ThinkScriptStep();
    // The contents of a shown monster, chosen as the spawn chooses them.
    int ShownContents() const;

public:
    vxAAS* GetAAS() const { return aas; }
    vxEntity* GetEnemy() const { return enemy.GetEntity(); }
    const vxMoveState& Move() const { return move; }
    bool AllowMove() const { return allowMove; }
    int TalkState() const { return talkState; }
    // The linked variable, null while unlinked.
    int* ScriptBool(int var) const { return reinterpret_cast<int*>(scriptVars[var]); }
    float* ScriptFloat(int var) const { return reinterpret_cast<float*>(scriptVars[var]); }

    friend class vxAIMoveTestAccess;

    // Move commands (AIMove.cpp): each fills `move` and the move script flags; false when the move
    // cannot start, with its status set.
    bool FaceEnemy();
    bool FaceEntity(vxEntity* ent);
    bool MoveToEnemyHeight();
    bool MoveToEnemy();
    bool MoveToEntity(vxEntity* ent);
    bool MoveOutOfRange(vxEntity* ent, float range);
    bool MoveToAttackPosition(vxEntity* ent, int attackAnim);
    bool MoveToCover(vxEntity* ent, const vxVec3& hidePos);
    bool MoveToPosition(const vxVec3& pos);
    bool MoveToPositionDirect(const vxVec3& pos);
    bool SlideTo(const vxVec3& pos, float seconds);
    bool Wander();
    bool ReachedPosition(const vxVec3& pos, int moveCommand) const;
    // The monster's reachable area of the point, 0 without navigation or area.
    int PointReachableAreaNum(const vxVec3& pos, float boundsScale = 2.0f) const;
    bool PathToGoal(vxAASPath& path, int areaNum, const vxVec3& origin, int goalAreaNum,
                    const vxVec3& goalOrigin) const;
    // PathToGoal for the enemy tracking: the updates of one frame that ask it again with the same
    // question get the first answer. Each asking place keeps its own answer (slot 0 or 1).
    bool EnemyPathToGoal(int slot, int areaNum, const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin);
    // Travel time through the navigation, the 2D distance without it; -1 when unreachable.
    float TravelDistance(const vxVec3& start, const vxVec3& end) const;
    void ShowRoute() const;
    // The common end of a command that starts a move: the status and the script flags.
    void BeginMoving();
    // The common end of a command whose goal cannot be reached.
    bool MoveUnreachable();
    // The route to pos (pushed into its area) for a move of that command; false when the move
    // ends here, with `result` the move's answer.
    bool RouteMoveTo(vxVec3& pos, int command, bool& result);
    // Where the monster goes for the entity: the enemy's last visible position, else its origin.
    vxVec3 TargetPointOf(const vxEntity* ent) const;
    // The nearest goal the callback accepts, with the entity's bounds kept clear.
    bool FindGoalNear(vxEntity* ent, const vxVec3& target, vxAASCallback& callback, vxAASGoal& goal) const;

    // Steering and turning (AISteer.cpp).
    bool GetMovePos(vxVec3& seekPos);
    bool ChooseWanderDirection(const vxVec3& dest);
    bool TryStepDirection(float yaw);
    void CheckObstacleAvoidance(const vxVec3& goalPos, vxVec3& newPos);
    void KickObstacles(const vxVec3& dir, float force, vxEntity* alwaysKick);
    void BlockedFailSafe();
    void UpdateTurn();
    bool FacingIdeal();
    bool TurnTo(float yaw);
    bool TurnToPos(const vxVec3& pos);
    void AnimMoveDelta(const vxMat3& oldAxis, const vxMat3& axis, vxVec3& delta);
    bool RunAnimMovePhysics();
    // Runs the physics, then puts an x-locked monster back on its plane or lets the lock follow.
    void RunPhysicsXLocked();

    // Flying (AIFly.cpp).
    static vxVec3 SeekVelocity(const vxVec3& vel, const vxVec3& origin, const vxVec3& goal, float predictTime);
    void SeekFlyGoal(vxVec3& vel, const vxVec3& goal);
    void AdjustFlySpeed(vxVec3& vel);
    void AdjustFlyHeight(vxVec3& vel, const vxVec3& goal);
    void AddFlyBob(vxVec3& vel);
    void TurnFlying();
    void UpdateFlyTilt();

    // The move step of each move type (AIMoveStep.cpp).
    void AnimMove();
    void SlideMove();
    void FlyMove();
    void StaticMove();
    // The parts the move steps share: turning to a faced target (false when there is none), the
    // per-step reset of the move record, and a melee hit or a kick of a pushable obstacle.
    bool FaceMoveTarget();
    void BeginMoveStep();
    bool AttackOrKick();
    void DrawMoveStep() const;

    // Enemy, activation, cinematics and talk (AIEnemy.cpp).
    void SetEnemy(vxActor* newEnemy);
    void ClearEnemy();
    void EnemyDead();
    void UpdateEnemy();
    bool EnemyPositionValid() const;
    bool SharesXPlane(const vxActor* other) const;
    void UpdateAttackInhibit(const vxActor* other);
    void FollowEnemyXPlane(const vxActor* other);
    void Activate(vxEntity* activator);
    void TouchedByFlashlight(vxEntity* flashlightOwner);
    void PlayCinematic();
    // The talk target; the TalkTo hook the player calls lands here.
    void TalkToEntity(vxEntity* ent);
    int GetTalkState() const;
    vxVec3 FirstVisiblePointOnPath(const vxVec3& origin, const vxVec3& target, int travelFlags) const;

    // The next point to steer to round the actors, moveables and floor edges between start and
    // seek; true when a path reaches the seek point (ObstacleAvoidance.cpp).
    static bool FindPathAroundObstacles(const vxPhysics* physics, const vxAAS* aas, const vxEntity* ignore,
                                        const vxVec3& startPos, const vxVec3& seekPos, vxAvoidancePath& path);

    // Walks or slides the entity from start with the velocity for the total time in frames of
    // frameTime ms; true when one of the stop events ended it. The first sweep is kept in the
    // cache when one is given, for a caller that predicts the same move again.
    static bool PredictPath(const vxEntity* ent, const vxAAS* aas, const vxVec3& start, const vxVec3& velocity,
                            int totalTime, int frameTime, int stopEvent, vxMovePrediction& prediction,
                            vxClipTraceCache* firstSweep = nullptr);

    // "listMonsters"
    static void ListMonsters_f(const vxCmdArgs& args);

    // The launch direction (unit length) that brings a projectile of that speed under that
    // gravity from start to the target point, tested with traces of the clip model; the test
    // is drawn with drawTrajectory.
    static vxVec3 (*PredictTrajectory)(const vxVec3& start, const vxVec3& target, float speed, const vxVec3& gravity,
                                       const vxClipModel* clip, int clipMask, float maxHeight, const vxEntity* ignore,
                                       const vxEntity* targetEntity, bool drawTrajectory);
    // The character starts talking to the player; null until the talk code answers.
    static void (*TalkTo)(vxEntity* character, vxPlayer* player);
    // Whether the entity is a monster: a projectile it fires obeys its "friendly_fire", and what
    // it hits its "ai_cant_damage".
    static bool (*IsMonster)(const vxEntity* ent);
    // A living actor: what the enemy searches and the bot's aim may take for an enemy.
    static bool IsAliveActor(const vxEntity* ent) { return ent && ent->IsOfClass(vxActor::Type) && ent->health > 0; }

    // Script events (AIEvents.cpp), in the table's order.
    void Event_Activate(vxEntity* activator);
    void Event_Touch(vxEntity* other, vxTraceResult* trace);
    void Event_FindEnemy(int useFOV);
    void Event_FindEnemyAI(int useFOV);
    void Event_FindEnemyInCombatNodes();
    void Event_ClosestReachableEnemyOfEntity(vxEntity* teamMate);
    void Event_HeardSound(int ignoreTeam);
    void Event_SetEnemy(vxEntity* ent);
    void Event_ClearEnemy();
    void Event_MuzzleFlash(const char* jointname);
    void Event_CreateMissile(const char* jointname);
    void Event_AttackMissile(const char* jointname);
    void Event_FireMissileAtTarget(const char* jointname, const char* targetname);
    void Event_LaunchMissile(const vxVec3* muzzle, const vxVec3* ang);
    void Event_AttackMelee(const char* meleeDefName);
    void Event_DirectDamage(vxEntity* damageTarget, const char* damageDefName);
    void Event_RadiusDamageFromJoint(const char* jointname, const char* damageDefName);
    void Event_BeginAttack(const char* name);
    void Event_EndAttack();
    void Event_MeleeAttackToJoint(const char* jointname, const char* meleeDefName);
    void Event_RandomPath();
    void Event_CanBecomeSolid();
    void Event_BecomeSolid();
    void Event_BecomeNonSolid();
    void Event_BecomeRagdoll();
    void Event_StopRagdoll();
    void Event_SetHealth(float newHealth);
    void Event_GetHealth();
    void Event_AllowDamage();
    void Event_IgnoreDamage();
    void Event_GetCurrentYaw();
    void Event_TurnTo(float angle);
    void Event_TurnToPos(const vxVec3* pos);
    void Event_TurnToEntity(vxEntity* ent);
    void Event_MoveStatus();
    void Event_StopMove();
    void Event_MoveToCover();
    void Event_MoveToEnemy();
    void Event_MoveToEnemyHeight();
    void Event_MoveOutOfRange(vxEntity* entity, float range);
    void Event_MoveToAttackPosition(vxEntity* entity, const char* attackAnim);
    void Event_Wander();
    void Event_MoveToEntity(vxEntity* ent);
    void Event_MoveToPosition(const vxVec3* pos);
    void Event_SlideTo(const vxVec3* pos, float time);
    void Event_FacingIdeal();
    void Event_FaceEnemy();
    void Event_FaceEntity(vxEntity* ent);
    void Event_WaitAction(const char* waitForState);
    void Event_GetCombatNode();
    void Event_EnemyInCombatCone(vxEntity* ent, int useCurrentEnemyLocation);
    void Event_WaitMove();
    void Event_GetJumpVelocity(const vxVec3* pos, float speed, float maxHeight);
    void Event_EntityInAttackCone(vxEntity* ent);
    void Event_CanSeeEntity(vxEntity* ent);
    void Event_SetTalkTarget(vxEntity* target);
    void Event_GetTalkTarget();
    void Event_SetTalkState(int state);
    void Event_EnemyRange();
    void Event_EnemyRange2D();
    void Event_GetEnemy();
    void Event_GetEnemyPos();
    void Event_GetEnemyEyePos();
    void Event_PredictEnemyPos(float time);
    void Event_CanHitEnemy();
    void Event_CanHitEnemyFromAnim(const char* animname);
    void Event_CanHitEnemyFromJoint(const char* jointname);
    void Event_EnemyPositionValid();
    void Event_ChargeAttack(const char* damageDef);
    void Event_TestChargeAttack();
    void Event_TestAnimMoveTowardEnemy(const char* animname);
    void Event_TestAnimMove(const char* animname);
    void Event_TestMoveToPosition(const vxVec3* position);
    void Event_TestMeleeAttack();
    void Event_TestAnimAttack(const char* animname);
    void Event_Shrivel(float shrivelTime);
    void Event_Burn();
    void Event_PreBurn();
    void Event_SetSmokeVisibility(int num, int on);
    void Event_NumSmokeEmitters();
    void Event_ClearBurn();
    void Event_StopThinking();
    void Event_GetTurnDelta();
    void Event_GetMoveType();
    void Event_SetMoveType(int moveType);
    void Event_SaveMove();
    void Event_RestoreMove();
    void Event_AllowMovement(float flag);
    void Event_JumpFrame();
    void Event_EnableClip();
    void Event_DisableClip();
    void Event_EnableGravity();
    void Event_DisableGravity();
    void Event_EnableAFPush();
    void Event_DisableAFPush();
    void Event_SetFlySpeed(float speed);
    void Event_SetFlyOffset(int offset);
    void Event_ClearFlyOffset();
    void Event_GetClosestHiddenTarget(const char* type);
    void Event_GetRandomTarget(const char* type);
    void Event_TravelDistanceToPoint(const vxVec3* pos);
    void Event_TravelDistanceToEntity(vxEntity* ent);
    void Event_TravelDistanceBetweenPoints(const vxVec3* source, const vxVec3* dest);
    void Event_TravelDistanceBetweenEntities(vxEntity* source, vxEntity* dest);
    void Event_LookAtEntity(vxEntity* ent, float duration);
    void Event_LookAtEnemy(float duration);
    void Event_SetJointMod(int allowJointMod);
    void Event_ThrowMoveable();
    void Event_ThrowAF();
    void Event_GetAngles();
    void Event_SetAngles(const vxVec3* ang);
    void Event_RealKill();
    void Event_Kill();
    void Event_WakeOnFlashlight(int enable);
    void Event_LocateEnemy();
    void Event_KickObstacles(vxEntity* kickEnt, float force);
    void Event_GetObstacle();
    void Event_PushPointIntoAAS(const vxVec3* pos);
    void Event_GetTurnRate();
    void Event_SetTurnRate(float rate);
    void Event_AnimTurn(float angles);
    void Event_AllowHiddenMovement(int enable);
    void Event_TriggerParticles(const char* jointName);
    void Event_FindActorsInBounds(const vxVec3* mins, const vxVec3* maxs);
    void Event_CanReachPosition(const vxVec3* pos);
    void Event_CanReachEntity(vxEntity* ent);
    void Event_CanReachEnemy();
    void Event_GetReachableEntityPosition(vxEntity* ent);
    void Event_MoveToPositionDirect(const vxVec3* pos);
    friend class vxAIEventsTestAccess;
    // Shared by the events: the route test, a none argument and the move tests.
    bool CanReachPoint(const vxVec3& pos, int toAreaNum) const;
    // A none entity ends the script thread with an error naming the event.
    void RequireEntity(const vxEntity* ent, const char* eventName) const;
    bool TestMoveAlong(const vxVec3& velocity, vxMovePrediction& prediction) const;
    // The enemy when it lives and the script sees it, else null: what the hit tests need.
    vxActor* VisibleLiveEnemy() const;
    // Answers 0 without that enemy and, within one game time, what the first hit test decided;
    // true when it has answered.
    bool AnswerHitTestEarly(const vxActor* e) const;
    int TestMoveStopEvents() const;
    // The joint's world position now; an unknown joint ends the script with an error.
    vxVec3 JointWorldPosition(const char* jointname);

protected:
    friend class vxAITestAccess;

    // Sets a linked boolean; skipped while unlinked.
    void SetScriptBool(int var, bool value) {
        if (int* v = ScriptBool(var)) {
            *v = value ? 1 : 0;
        }
    }
    void SetUpMonsterPhysics();
    // A joint of the animator; a miss warns with the format and stays -1.
    int JointOrWarn(vxAnimator* anim, const char* jointName, const char* warning);
    // "gravityDir" times "g_gravity".
    vxVec3 SpawnGravity() const;
    // A saved count, refused when its records cannot fit in the bytes left.
    int ReadCount(vxRestoreGame* savefile, int bytesPerItem) const;

    // What one ranged attack fires: the monster's own keys, or a derived monster's weapon.
    struct FireParams {
        float accuracy;
        float cone;
        float spread;
        int numProjectiles;
        int fireMode;
        bool noAim;
    };
    FireParams MonsterFireParams() const;
    vxProjectile* LaunchProjectileWith(const FireParams& params, const char* jointName, vxEntity* target,
                                       bool clampToAttackCone);
    // Puts the flash light at the point and starts the flash, or moves it and extends the flash.
    void ShowMuzzleFlashLight(const vxVec3& origin, const vxMat3& axis, float timeOffset);

    int fireMode;
    bool impulseImmune;
    bool movingDisabled;
    float xLockGap;
    vxAAS* aas;
    int travelFlags;
    vxMoveState move;
    vxMoveState savedMove;
    float kickForce;
    bool ignoreObstacles;
    float blockedRadius;
    int blockedMoveTime;
    int blockedAttackTime;
    float idealYaw;
    float currentYaw;
    vxAIMath::vxYawAxisMemo viewYawMemo;    // the view axis from currentYaw
    vxAIMath::vxDirYawMemo turnYawMemo;     // the yaw of TurnToPos' direction
    vxAIMath::vxYawAxisMemo wanderYawMemo;  // the wander step's direction from its yaw
    float turnRate;
    float turnVelocity;
    float animTurnStartYaw;
    float animTurnAmount;
    float animTurnAngles;
    vxPhysics_Monster monsterPhysics;
    int flyTiltJoint;
    float flySpeed;
    float flyBobStrength;
    float flyBobHorz;
    float flyBobVert;
    int flyOffset;
    float flySeekScale;
    float flyRollScale;
    float flyRollMax;
    float flyRoll;
    float flyPitchScale;
    float flyPitchMax;
    float flyPitch;
    bool allowMove;
    bool allowHiddenMovement;
    bool disableGravity;
    bool afPushMoveables;
    bool hitCheckResult;
    int hitCheckTime;
    int lastAttackTime;
    float meleeRange;
    float projectileHeightToDistanceRatio;
    vxList<vxVec3> missileLaunchOffsets;
    const vxDict* projectileDef;
    vxClipModel* projectileClipModel;  // owned
    float projectileRadius;
    float projectileSpeed;
    vxVec3 projectileVelocity;
    vxVec3 projectileGravity;
    vxEntityPtr<vxEntity> projectile;
    vxStr attackName;
    const vxSoundShader* chatterSound;
    int chatterMin;
    int chatterMax;
    int nextChatterTime;
    int talkState;
    vxEntityPtr<vxEntity> talkTarget;
    int numCinematics;
    int currentCinematic;
    bool allowJointMod;
    vxEntityPtr<vxEntity> focusEntity;
    vxVec3 focusPosition;
    int focusTime;
    int headAlignTime;
    int headAlignForceTime;
    vxAngles eyeAngles;
    vxAngles lookAngles;
    vxAngles lookTargetAngles;
    vxAngles lookMin;
    vxAngles lookMax;
    vxList<int> lookJoints;
    vxList<vxAngles> lookJointAngles;
    float eyeVerticalOffset;
    float eyeHorizontalOffset;
    float eyeFocusRate;
    float headFocusRate;
    int focusAlignTime;
    float shrivelRate;
    int shrivelStart;
    bool restartParticles;
    bool useBoneAxis;
    vxList<vxParticleEmitter> particles;
    renderLight_t muzzleFlashLight;
    int muzzleFlashHandle;
    int flashJoint;
    int muzzleFlashEnd;
    int flashTime;
    vxAngles eyeTurnMin;
    vxAngles eyeTurnMax;
    int focusJoint;
    int orientationJoint;
    vxEntityPtr<vxActor> enemy;
    vxVec3 lastVisibleEnemyPos;
    vxVec3 lastVisibleEnemyEyeOffset;
    vxVec3 lastVisibleReachableEnemyPos;
    vxVec3 lastReachableEnemyPos;
    bool wakeOnFlashlight;
    unsigned char* scriptVars[NUM_AI_SCRIPT_VARS];

    // The last enemy path questions of a frame and their answers; not saved, asked anew after a load.
    struct vxEnemyPathAnswer {
        bool valid;
        int time;
        const vxAAS* aas;
        int areaNum;
        vxVec3 origin;
        int goalAreaNum;
        vxVec3 goal;
        int travelFlags;
        int moveType;
        bool xLocked;
        bool updatesXLock;
        float xLock;
        bool found;
    };
    vxEnemyPathAnswer enemyPath[2] = {};
    // The enemy update's traces, the line of sight and the enemy's floor, kept while nothing in
    // the clip world changes; not saved.
    vxClipTraceCache enemySightTrace;
    vxClipTraceCache enemyFloorTrace;
    // The first sweep of the step the wander direction is tried with, asked again every frame
    // while the monster keeps that direction; not saved.
    vxClipTraceCache wanderStepTrace;
    // The touch-of-death key as of the spawn arguments' last change; not saved.
    bool HasTouchOfDeath();
    uint64_t touchOfDeathChange = UINT64_MAX;
    bool touchOfDeath = true;
};

#endif
