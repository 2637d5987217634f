// The monster's life cycle: construction, spawn keys, script links, navigation, save and restore,
// dormancy, joint particles and "listMonsters".
#include "game/ai/AI.h"
#include "game/ai/AITrajectory.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/geometry/TraceModel.h"
#include "core/lib/CmdArgs.h"
#include "framework/decls/DeclParticle.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/actors/AFAttachment.h"
#include "game/ai/AAS.h"
#include "game/ai/AASSettings.h"
#include "game/ai/AIMath.h"
#include "game/entities/SmokeParticles.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"
#include "game/script/ScriptThread.h"

// Builds a monster from its spawn keys, takes it into and out of dormancy, and writes and reads it
// for saved games. Spawning reads keys, links the script fields, sets up the physics and only then
// fits the navigation to it, with later steps using what earlier ones left. Restoring stands in
// for spawning: values are read in exactly the order they were written, and what is borrowed from
// elsewhere, such as navigation, the projectile's definition and the script fields, is looked up
// again. Helpers for joints, particles, gravity and the move state serve these paths.
const char* const moveCommandString[NUM_MOVE_COMMANDS] = {
    "MOVE_NONE",           "MOVE_FACE_ENEMY",  "MOVE_FACE_ENTITY",        "MOVE_TO_ENEMY",
    "MOVE_TO_ENEMYHEIGHT", "MOVE_TO_ENTITY",   "MOVE_OUT_OF_RANGE",       "MOVE_TO_ATTACK_POSITION",
    "MOVE_TO_COVER",       "MOVE_TO_POSITION", "MOVE_TO_POSITION_DIRECT", "MOVE_SLIDE_TO_POSITION",
    "MOVE_WANDER",
};

namespace {

// More projectiles a shot than this fill the entity table and end the map.
const int MAX_PROJECTILES_PER_SHOT = 32;

// The aim keys a shot reads: a non-finite one would send every projectile along a NaN direction.
void CheckFireKeys(vxEntity* ent, vxDict& args) {
    // Corrections go into the dictionary itself, so later readers of these keys get the corrected
    // text. Only an upper limit is applied to the count: "100" becomes "32", while a missing key
    // counts as 1 and stays missing.
    const int count = args.GetInt("num_projectiles", "1");
    if (count > MAX_PROJECTILES_PER_SHOT) {
        gameLocal->PrintWarning("entity '%s': \"num_projectiles\" \"%d\" is more than a shot holds; %d is used",
                                ent->Name(), count, MAX_PROJECTILES_PER_SHOT);
        char text[16];
        snprintf(text, sizeof(text), "%d", MAX_PROJECTILES_PER_SHOT);
        args.Set("num_projectiles", text);
    }
    // Each pair is a key and the text that replaces a value that is not finite: an "attack_cone"
    // of "inf" becomes "70". An absent key is left absent.
    const std::pair<const char*, const char*> aimKeys[] = {
        {"attack_accuracy", "7"}, {"attack_cone", "70"}, {"projectile_spread", "0"}};
    for (const auto& key : aimKeys) {
        const vxKeyValue* kv = args.FindKey(key.first);
        if (kv && !std::isfinite(args.GetFloat(key.first, key.second))) {
            // The warning quotes the bad value, so it has to come before Set replaces it.
            gameLocal->PrintWarning("entity '%s': \"%s\" \"%s\" is not a number; %s is used", ent->Name(), key.first,
                                    kv->GetValue().c_str(), key.second);
            args.Set(key.first, key.second);
        }
    }
}

const int SCRIPT_BOOLEAN_KIND = 14;
const int SCRIPT_FLOAT_KIND = 4;

// Row i fills scriptVars[i] in LinkScriptVariables, so the order of the rows matters as much as
// their names: moving a row changes which script field that slot points to. The kind must suit the
// script's declaration, since it is passed to GetVariable with the name.
const struct {
    const char* name;
    int kind;
} SCRIPT_VARS[NUM_AI_SCRIPT_VARS] = {
    {"AI_TALK", SCRIPT_BOOLEAN_KIND},
    {"AI_DAMAGE", SCRIPT_BOOLEAN_KIND},
    {"AI_PAIN", SCRIPT_BOOLEAN_KIND},
    {"AI_SPECIAL_DAMAGE", SCRIPT_FLOAT_KIND},
    {"AI_DEAD", SCRIPT_BOOLEAN_KIND},
    {"AI_ENEMY_VISIBLE", SCRIPT_BOOLEAN_KIND},
    {"AI_ENEMY_IN_FOV", SCRIPT_BOOLEAN_KIND},
    {"AI_ENEMY_DEAD", SCRIPT_BOOLEAN_KIND},
    {"AI_MOVE_DONE", SCRIPT_BOOLEAN_KIND},
    {"AI_ONGROUND", SCRIPT_BOOLEAN_KIND},
    {"AI_ACTIVATED", SCRIPT_BOOLEAN_KIND},
    {"AI_FORWARD", SCRIPT_BOOLEAN_KIND},
    {"AI_JUMP", SCRIPT_BOOLEAN_KIND},
    {"AI_BLOCKED", SCRIPT_BOOLEAN_KIND},
    {"AI_DEST_UNREACHABLE", SCRIPT_BOOLEAN_KIND},
    {"AI_HIT_ENEMY", SCRIPT_BOOLEAN_KIND},
    {"AI_OBSTACLE_IN_PATH", SCRIPT_BOOLEAN_KIND},
    {"AI_PUSHED", SCRIPT_BOOLEAN_KIND},
    {"AI_INHIBIT_ATTACK", SCRIPT_BOOLEAN_KIND},
    {"AI_INHIBIT_MOVE", SCRIPT_BOOLEAN_KIND},
};

// SetUpMonsterPhysics combines these bits in two ways: as contents, which say what the monster is
// to others, and as a clip mask, which says what stops it.
const int MONSTER_SOLID = 1;
const int MONSTER_CLIP = 16;
const int MONSTER_BODY = 256;
const int MONSTER_CORPSE = 1024;
const int SND_CHANNEL_AMBIENT = 12;

bool OfMonsterClass(const vxEntity* ent) { return ent && ent->IsOfClass(vxAI::Type); }

// Links between entities are saved as spawn ids, since an address means nothing in another
// session. ReadEntityRef puts the same id back.
void WriteEntityRef(vxSaveGame* savefile, const vxEntityPtr<vxEntity>& ref) { savefile->WriteInt(ref.GetSpawnId()); }

void ReadEntityRef(vxRestoreGame* savefile, vxEntityPtr<vxEntity>& ref) {
    int id;
    savefile->ReadInt(id);
    ref.SetSpawnId(id);
}

}  // namespace

// A pointer to a function, so the way a shot is aimed can be exchanged without changing callers. A
// replacement must match this signature to the last argument.
vxVec3 (*vxAI::PredictTrajectory)(const vxVec3&, const vxVec3&, float, const vxVec3&, const vxClipModel*, int, float,
                                  const vxEntity*, const vxEntity*, bool) = vxAIBallistic::AimDirection;

// Null until something assigns it, so a call through it needs a null test first.
void (*vxAI::TalkTo)(vxEntity*, vxPlayer*) = nullptr;

// Starts as the class test above, which answers false for a null entity.
bool (*vxAI::IsMonster)(const vxEntity*) = OfMonsterClass;

// The move state.

vxMoveState::vxMoveState()
    : moveType(MOVETYPE_ANIM),
      moveCommand(MOVE_NONE),
      moveStatus(MOVE_STATUS_DONE),
      moveDest(vxVec3(0, 0, 0)),
      moveDir(vxVec3(1, 0, 0)),
      goalEntityOrigin(vxVec3(0, 0, 0)),
      toAreaNum(0),
      startTime(0),
      duration(0),
      speed(0.0f),
      range(0.0f),
      wanderYaw(0.0f),
      nextWanderTime(0),
      blockTime(0),
      lastMoveOrigin(vxVec3(0, 0, 0)),
      lastMoveTime(0),
      anim(0) {}

// The fields go out without names or sizes, so their order is the whole format. A field added here
// must be added at the same place in Restore.
void vxMoveState::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(moveType);
    savefile->WriteInt(moveCommand);
    savefile->WriteInt(moveStatus);
    savefile->WriteVec3(moveDest);
    savefile->WriteVec3(moveDir);
    WriteEntityRef(savefile, goalEntity);
    savefile->WriteVec3(goalEntityOrigin);
    savefile->WriteInt(toAreaNum);
    savefile->WriteInt(startTime);
    savefile->WriteInt(duration);
    savefile->WriteFloat(speed);
    savefile->WriteFloat(range);
    savefile->WriteFloat(wanderYaw);
    savefile->WriteInt(nextWanderTime);
    savefile->WriteInt(blockTime);
    WriteEntityRef(savefile, obstacle);
    savefile->WriteVec3(lastMoveOrigin);
    savefile->WriteInt(lastMoveTime);
    savefile->WriteInt(anim);
}

// vxAI reads two of these states in a row, move and then savedMove, so one value too many or too
// few here shifts everything the monster reads after them.
void vxMoveState::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(moveType);
    savefile->ReadInt(moveCommand);
    savefile->ReadInt(moveStatus);
    savefile->ReadVec3(moveDest);
    savefile->ReadVec3(moveDir);
    ReadEntityRef(savefile, goalEntity);
    savefile->ReadVec3(goalEntityOrigin);
    savefile->ReadInt(toAreaNum);
    savefile->ReadInt(startTime);
    savefile->ReadInt(duration);
    savefile->ReadFloat(speed);
    savefile->ReadFloat(range);
    savefile->ReadFloat(wanderYaw);
    savefile->ReadInt(nextWanderTime);
    savefile->ReadInt(blockTime);
    ReadEntityRef(savefile, obstacle);
    savefile->ReadVec3(lastMoveOrigin);
    savefile->ReadInt(lastMoveTime);
    savefile->ReadInt(anim);
}

// Construction.

vxAI::vxAI()
    : fireMode(0),
      impulseImmune(false),
      movingDisabled(false),
      xLockGap(0.0f),
      aas(nullptr),
      travelFlags((1 << 1) | (1 << 22)),
      kickForce(2048.0f),
      ignoreObstacles(false),
      blockedRadius(0.0f),
      blockedMoveTime(750),
      blockedAttackTime(750),
      idealYaw(0.0f),
      currentYaw(0.0f),
      turnRate(360.0f),
      turnVelocity(0.0f),
      animTurnStartYaw(0.0f),
      animTurnAmount(0.0f),
      animTurnAngles(0.0f),
      flyTiltJoint(-1),
      flySpeed(0.0f),
      flyBobStrength(0.0f),
      flyBobHorz(0.0f),
      flyBobVert(0.0f),
      flyOffset(0),
      flySeekScale(1.0f),
      flyRollScale(0.0f),
      flyRollMax(0.0f),
      flyRoll(0.0f),
      flyPitchScale(0.0f),
      flyPitchMax(0.0f),
      flyPitch(0.0f),
      allowMove(false),
      allowHiddenMovement(false),
      disableGravity(false),
      afPushMoveables(false),
      hitCheckResult(false),
      hitCheckTime(0),
      lastAttackTime(0),
      meleeRange(0.0f),
      projectileHeightToDistanceRatio(1.0f),
      projectileDef(nullptr),
      projectileClipModel(nullptr),
      projectileRadius(0.0f),
      projectileSpeed(0.0f),
      projectileVelocity(vxVec3(0, 0, 0)),
      projectileGravity(vxVec3(0, 0, 0)),
      chatterSound(nullptr),
      chatterMin(0),
      chatterMax(0),
      nextChatterTime(0),
      talkState(TALK_NEVER),
      numCinematics(0),
      currentCinematic(0),
      allowJointMod(true),
      focusPosition(vxVec3(0, 0, 0)),
      focusTime(0),
      headAlignTime(0),
      headAlignForceTime(0),
      eyeAngles(0, 0, 0),
      lookAngles(0, 0, 0),
      lookTargetAngles(0, 0, 0),
      lookMin(0, 0, 0),
      lookMax(0, 0, 0),
      eyeVerticalOffset(0.0f),
      eyeHorizontalOffset(0.0f),
      eyeFocusRate(0.0f),
      headFocusRate(0.0f),
      focusAlignTime(0),
      shrivelRate(0.0f),
      shrivelStart(0),
      restartParticles(true),
      useBoneAxis(false),
      muzzleFlashHandle(-1),
      flashJoint(-1),
      muzzleFlashEnd(0),
      flashTime(0),
      eyeTurnMin(0, 0, 0),
      eyeTurnMax(0, 0, 0),
      focusJoint(-1),
      orientationJoint(-1),
      lastVisibleEnemyPos(vxVec3(0, 0, 0)),
      lastVisibleEnemyEyeOffset(vxVec3(0, 0, 0)),
      lastVisibleReachableEnemyPos(vxVec3(0, 0, 0)),
      lastReachableEnemyPos(vxVec3(0, 0, 0)),
      wakeOnFlashlight(false) {
    missileLaunchOffsets.SetGranularity(16);
    lookJoints.SetGranularity(16);
    lookJointAngles.SetGranularity(16);
    particles.SetGranularity(16);
    memset(&muzzleFlashLight, 0, sizeof(muzzleFlashLight));
    // Null until LinkScriptVariables runs; before that the script booleans have nowhere to be
    // written.
    memset(scriptVars, 0, sizeof(scriptVars));
    allowPain = true;
    allowEyeFocus = true;
    xLockPosition = 0.0f;
    xLocked = false;
    updateXLock = false;
    entityFlags.neverDormant = false;
}

// Takes things apart while what they rest on still exists: the script object is deconstructed
// before it is freed, and the physics is detached while monsterPhysics is alive.
// projectileClipModel is owned and deleted here, whereas aas and projectileDef are borrowed and
// simply dropped.
vxAI::~vxAI() {
    delete projectileClipModel;
    projectileClipModel = nullptr;
    DeconstructScriptObject();
    scriptObject.Free();
    // A handle of -1 means there is no light to free. The render world is tested too, since the
    // light can be freed only through it.
    if (muzzleFlashHandle != -1 && gameRenderWorld) {
        gameRenderWorld->FreeLightDef(muzzleFlashHandle);
        muzzleFlashHandle = -1;
    }
    // The entity base clears the contacts of its physics object after this one is gone.
    if (physics == &monsterPhysics) {
        monsterPhysics.ClearContacts();
        // Members are destroyed before the base classes' destructors run, so a physics pointer
        // still aimed at monsterPhysics would dangle there.
        StorePhysicsObject(&defaultPhysicsObj);
    }
}

// Spawning.

void vxAI::Spawn() {
    // With monsters turned off the entity posts its own removal and stops spawning. Until that
    // event is handled it stands with the constructor's values: no script links, no navigation,
    // and monsterPhysics not in use.
    if (!g_monsters.GetBool()) {
        PostEventAfterMs(&EV_Remove, 0);
        return;
    }

    spawnArgs.GetInt("team", "1", team);
    spawnArgs.GetInt("rank", "0", rank);
    spawnArgs.GetInt("fly_offset", "0", flyOffset);
    spawnArgs.GetFloat("fly_speed", "100", flySpeed);
    spawnArgs.GetFloat("fly_bob_strength", "50", flyBobStrength);
    spawnArgs.GetFloat("fly_bob_vert", "2", flyBobVert);
    spawnArgs.GetFloat("fly_bob_horz", "2.7", flyBobHorz);
    spawnArgs.GetFloat("fly_seek_scale", "4", flySeekScale);
    spawnArgs.GetFloat("fly_roll_scale", "90", flyRollScale);
    spawnArgs.GetFloat("fly_roll_max", "60", flyRollMax);
    spawnArgs.GetFloat("fly_pitch_scale", "45", flyPitchScale);
    spawnArgs.GetFloat("fly_pitch_max", "30", flyPitchMax);
    spawnArgs.GetFloat("melee_range", "64", meleeRange);
    spawnArgs.GetFloat("projectile_height_to_distance_ratio", "1", projectileHeightToDistanceRatio);
    spawnArgs.GetFloat("turn_rate", "360", turnRate);
    const bool talks = spawnArgs.GetBool("talks", "0");
    // Without npc_name the state is TALK_NEVER, whatever "talks" says. With a name it is TALK_OK,
    // or TALK_BUSY when "talks" is off.
    if (spawnArgs.FindKey("npc_name")) {
        talkState = talks ? TALK_OK : TALK_BUSY;
    } else {
        talkState = TALK_NEVER;
    }

    spawnArgs.GetBool("animate_z", "0", disableGravity);
    spawnArgs.GetBool("af_push_moveables", "0", afPushMoveables);
    spawnArgs.GetFloat("kick_force", "4096", kickForce);
    spawnArgs.GetBool("ignore_obstacles", "1", ignoreObstacles);
    spawnArgs.GetFloat("blockedRadius", "-1", blockedRadius);
    spawnArgs.GetInt("blockedMoveTime", "750", blockedMoveTime);
    spawnArgs.GetInt("blockedAttackTime", "450", blockedAttackTime);
    // Read before SetUpMonsterPhysics, which chooses the gravity by it.
    spawnArgs.GetInt("num_cinematics", "0", numCinematics);
    currentCinematic = 0;

    // Must come before the first script boolean is set: StopMove and the noMove key further down
    // need the links made here.
    LinkScriptVariables();

    // The key is the negative of the flag. The hidden start further down can turn the flag off
    // again.
    entityFlags.takedamage = spawnArgs.GetInt("noDamage", "0") == 0;
    enemy = nullptr;
    allowMove = true;
    allowHiddenMovement = false;
    animator.SetOriginOffsetFlag(true);

    movingDisabled = spawnArgs.GetInt("disable_moving", "0") != 0;
    CreateHitClipModel();

    spawnArgs.GetAngles("look_min", "-80 -75 0", lookMin);
    spawnArgs.GetAngles("look_max", "80 75 0", lookMax);
    lookJoints.SetGranularity(1);
    lookJointAngles.SetGranularity(1);
    // The joint's name is part of the key and the angles are its value: "look_joint neck" with
    // "0.4 0.6 0" adds joint neck with pitch 0.4 and yaw 0.6. An unknown joint is reported and
    // skipped, and the walk goes on with the next key.
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("look_joint", nullptr); kv;
         kv = spawnArgs.MatchPrefix("look_joint", kv)) {
        vxStr jointName = kv->GetKey();
        jointName.StripLeadingOnce("look_joint ");
        const int joint = animator.GetJointHandle(jointName.c_str());
        if (joint == -1) {
            gameLocal->PrintWarning("Unknown look_joint '%s' on entity %s", jointName.c_str(), Name());
            continue;
        }
        vxAngles ang;
        spawnArgs.GetAngles(kv->GetKey().c_str(), "0 0 0", ang);
        // A joint with three zeroes is left out. Roll counts in this test but is stored as zero.
        // Both lists are appended together so that index i means the same joint in each, which
        // Save and Restore rely on.
        if (ang.pitch != 0.0f || ang.yaw != 0.0f || ang.roll != 0.0f) {
            lookJoints.Append(joint);
            lookJointAngles.Append(vxAngles(ang.pitch, ang.yaw, 0.0f));
        }
    }

    InitMissileLaunchOffsets();

    spawnArgs.GetAngles("eye_turn_min", "-10 -30 0", eyeTurnMin);
    spawnArgs.GetAngles("eye_turn_max", "10 30 0", eyeTurnMax);
    spawnArgs.GetFloat("eye_verticle_offset", "5", eyeVerticalOffset);
    spawnArgs.GetFloat("eye_horizontal_offset", "-8", eyeHorizontalOffset);
    spawnArgs.GetFloat("eye_focus_rate", "0.5", eyeFocusRate);
    spawnArgs.GetFloat("head_focus_rate", "0.1", headFocusRate);
    // The key is in seconds and the field in milliseconds, so the default "1" becomes 1000.
    focusAlignTime = vxAIMath::MsFromSeconds(spawnArgs.GetFloat("focus_align_time", "1"));
    flashJoint = animator.GetJointHandle("flash");

    const char* focusName = spawnArgs.GetString("bone_focus");
    if (*focusName) {
        // With a head attached, the joint is looked up in the head's own animator, and its number
        // means nothing in the body's. Without one it is a joint of the body.
        if (vxAFAttachment* headEnt = head.GetEntity()) {
            focusJoint = JointOrWarn(headEnt->GetAnimator(), focusName, "Joint '%s' not found on head on '%s'");
        } else {
            focusJoint = JointOrWarn(&animator, focusName, "Joint '%s' not found on '%s'");
        }
    }
    // An empty key leaves the joint at the constructor's -1 without a word; a name that is not
    // found also gives -1, but with a warning.
    const char* orientationName = spawnArgs.GetString("bone_orientation");
    if (*orientationName) {
        orientationJoint = JointOrWarn(&animator, orientationName, "Joint '%s' not found on '%s'");
    }
    const char* flyTiltName = spawnArgs.GetString("bone_flytilt");
    if (*flyTiltName) {
        flyTiltJoint = JointOrWarn(&animator, flyTiltName, "Joint '%s' not found on '%s'");
    }

    InitMuzzleFlash();
    // Must come before the yaw, which is measured in the gravity frame of monsterPhysics, and
    // before SetAAS, which measures its bounds.
    SetUpMonsterPhysics();

    // The yaw of the view in the gravity's frame.
    const vxVec3 local = viewAxis[0] * monsterPhysics.GetGravityAxis().Transpose();
    // The arc tangent gives -180 to 180 degrees. currentYaw is shifted to 0 to 360, while idealYaw
    // goes back to -180 to 180: a view along negative local y gives -90, so currentYaw is 270 and
    // idealYaw is -90, the same heading.
    float yaw = vxMath::ATan(local.y, local.x) * (180.0f / vxMath::Pi);
    if (yaw < 0.0f) {
        yaw += 360.0f;
    }
    currentYaw = yaw;
    idealYaw = yaw > 180.0f ? yaw - 360.0f : yaw;
    move.blockTime = 0;

    SetAAS();

    projectile = nullptr;
    projectileDef = nullptr;
    projectileClipModel = nullptr;
    const char* projectileName = spawnArgs.GetString("def_projectile");
    if (*projectileName) {
        // An unknown definition is no error here: projectileDef stays null, and velocity, gravity
        // and speed keep the constructor's zeroes. The speed is the length of the whole vector, so
        // a velocity of "900 0 100" gives about 905.5.
        projectileDef = gameLocal->FindEntityDefDict(projectileName, false);
        if (projectileDef) {
            projectileDef->GetVector("velocity", "0 0 0", projectileVelocity);
            projectileDef->GetVector("gravity", "0 0 0", projectileGravity);
            projectileSpeed = projectileVelocity.Length();
        }
    }

    CheckFireKeys(this, spawnArgs);

    particles.Clear();
    restartParticles = true;
    useBoneAxis = spawnArgs.GetInt("useBoneAxis", "0") != 0;
    SpawnParticles("smokeParticleSystem");

    // A monster kept back by one of these keys starts hidden, cannot be hurt and takes no part in
    // collisions. This has to follow SetUpMonsterPhysics, which would otherwise give the contents
    // back. The ambient sound is started here only for the others.
    if (numCinematics || spawnArgs.GetInt("hide", "0") || spawnArgs.GetInt("teleport", "0") ||
        spawnArgs.GetInt("trigger_anim", "0")) {
        entityFlags.takedamage = false;
        monsterPhysics.SetContents(0);
        monsterPhysics.UnlinkClip();
        Hide();
    } else {
        PlaySoundByKey("snd_ambient", SND_CHANNEL_AMBIENT, 0, false, nullptr);
    }

    // A monster with no health would count as dead from the start, so it gets 1 and the warning
    // names the entity.
    if (health <= 0) {
        gameLocal->PrintWarning("entity '%s' doesn't have health set", Name());
        health = 1;
    }

    SetChatSound();
    SetActivityFlags(THINK_LOGIC);

    if (afPushMoveables) {
        // The pose is taken from the animation at the current time before clipping is enabled, so
        // clipping begins from where the animation has the parts. GetPhysics can give null, and
        // then there is nothing to enable.
        af.SetPoseFromAnim(this, gameLocal->time);
        if (vxPhysics_AF* afPhysics = af.GetPhysics()) {
            afPhysics->EnableClip();
        }
    }

    // Puts the move state at rest where the monster now stands, so it needs the script links and
    // the origin of monsterPhysics, both set above.
    StopMove(MOVE_STATUS_DONE);

    // Team 0, "noStats" and "spawner" each keep a monster out of the map's count. Being hidden
    // does not: a monster waiting for its cue is already counted.
    if (!spawnArgs.GetInt("noStats", "0") && spawnArgs.GetInt("team", "1") && !spawnArgs.GetInt("spawner", "0")) {
        gameLocal->numMonsters++;
    }

    fireMode = spawnArgs.GetInt("fireMode", "0");
    const int noMove = spawnArgs.GetInt("noMove", "0");
    // The levels build on each other: 1 sets the script's inhibit flag, and 2 or more sets
    // impulseImmune as well.
    if (noMove >= 1) {
        SetScriptBool(AI_VAR_INHIBIT_MOVE, true);
    }
    if (noMove >= 2) {
        impulseImmune = true;
    }
}

// The warning is a format that receives the joint's name and then the entity's, so it needs
// exactly two %s in that order. A null animator is treated as a joint not found, and the caller
// gets -1 and carries on.
int vxAI::JointOrWarn(vxAnimator* anim, const char* jointName, const char* warning) {
    const int joint = anim ? anim->GetJointHandle(jointName) : -1;
    if (joint == -1) {
        gameLocal->PrintWarning(warning, jointName, Name());
    }
    return joint;
}

// Prepares monsterPhysics while the entity still uses its earlier physics object. The clip model
// and the origin are read from that earlier one, so the swap must come last; done sooner, both
// reads would come from monsterPhysics itself.
void vxAI::SetUpMonsterPhysics() {
    monsterPhysics.SetSelf(this);
    vxClipModel* old = PhysicsObject()->GetClipModel();
    // A new clip model is built from the old one, so the two physics objects do not share it. With
    // no old model, null is passed on.
    monsterPhysics.SetClipModel(old ? new vxClipModel(old) : nullptr, 1.0f, 0, true);
    monsterPhysics.SetMass(spawnArgs.GetFloat("mass", "100"));
    if (spawnArgs.GetInt("big_monster", "0")) {
        // With no contents the monster is nothing for others to collide with, and its mask lacks
        // MONSTER_BODY, so bodies do not stop it either.
        monsterPhysics.SetContents(0);
        monsterPhysics.SetClipMask(MONSTER_SOLID | MONSTER_CLIP);
    } else {
        monsterPhysics.SetClipMask(MONSTER_SOLID | MONSTER_CLIP | MONSTER_BODY);
        // The mask set above is 1 + 16 + 256 = 273. With the default team keys the contents are
        // MONSTER_CORPSE, 1024, which shares no bit with 273, so such monsters do not block one
        // another. MONSTER_BODY, 256, does share one. useCombatBBox comes before the team keys.
        if (useCombatBBox) {
            monsterPhysics.SetContents(MONSTER_SOLID | MONSTER_BODY);
        } else if (spawnArgs.GetInt("team", "1") && spawnArgs.GetInt("team_non_solid", "1")) {
            monsterPhysics.SetContents(MONSTER_CORPSE);
        } else {
            monsterPhysics.SetContents(MONSTER_BODY);
        }
    }
    // The lift is along world z, whatever gravityDir says.
    monsterPhysics.SetOrigin(PhysicsObject()->GetOrigin() + vxVec3(0, 0, 0.25f));
    // Without gravity a monster made for cinematics does not fall from the spot where it was
    // placed.
    if (numCinematics) {
        monsterPhysics.SetGravity(vxVec3(0, 0, 0));
    } else {
        monsterPhysics.SetGravity(SpawnGravity());
    }
    ReplacePhysicsObject(&monsterPhysics);
}

// Describes the light from the spawn keys without adding it to the render world. Spawn and Restore
// both call this, which is why the light's look is not saved. The handle is set to -1 without
// freeing anything, so call it only while no light exists.
void vxAI::InitMuzzleFlash() {
    const char* shader = spawnArgs.GetString("mtr_flashShader", "muzzleflash");
    vxVec3 color;
    spawnArgs.GetVector("flashColor", "0 0 0", color);
    const float radius = spawnArgs.GetFloat("flashRadius", "0");
    flashTime = MsOfSecondsKey("flashTime", "0.25");

    memset(&muzzleFlashLight, 0, sizeof(muzzleFlashLight));
    muzzleFlashLight.pointLight = true;
    muzzleFlashLight.lightRadius = vxVec3(radius, radius, radius);
    muzzleFlashLight.shader = declManager ? declManager->FindMaterial(shader, false) : nullptr;
    muzzleFlashLight.shaderParms[0] = color.x;
    muzzleFlashLight.shaderParms[1] = color.y;
    muzzleFlashLight.shaderParms[2] = color.z;
    muzzleFlashLight.shaderParms[3] = 1.0f;
    muzzleFlashHandle = -1;
}

// The pointers lead into the script object's own data and last no longer than it does. Restore
// therefore links them anew, and ForgetRestoredLinks clears them.
void vxAI::LinkScriptVariables() {
    for (int i = 0; i < NUM_AI_SCRIPT_VARS; i++) {
        unsigned char* var = scriptObject.GetVariable(SCRIPT_VARS[i].name, SCRIPT_VARS[i].kind);
        if (!var) {
            // The map ends, not the program: a mistyped script object is bad input.
            gameLocal->RaiseError("Missing '%s' field in script object '%s'", SCRIPT_VARS[i].name,
                                  scriptObject.GetTypeName());
        }
        scriptVars[i] = var;
    }
}

// Whether the bounds lie within the box; bounds that are not finite do not.
static bool FitsBox(const vxBounds& bounds, const vxBounds& box) {
    // Written as "not inside" because a comparison with NaN is false: the inner test then fails
    // and the bounds are refused. Asking for "outside" instead would let a NaN through.
    for (int i = 0; i < 3; i++) {
        if (!(bounds[0][i] >= box[0][i] && bounds[1][i] <= box[1][i])) {
            return false;
        }
    }
    return true;
}

// Finds the navigation named by use_aas and fits the monster to it. Having none is allowed: aas
// ends up null, a line is printed and the step height stays as it was. Navigation without settings
// counts as none. monsterPhysics must have its clip model before this runs.
void vxAI::SetAAS() {
    const char* use = spawnArgs.GetString("use_aas", "");
    aas = gameLocal->GetAASByName(use);
    const vxAASSettings* settings = aas ? aas->GetSettings() : nullptr;
    if (!settings) {
        aas = nullptr;
        gameLocal->Print("WARNING: %s has no AAS file\n", Name());
        return;
    }
    const vxBounds& box = settings->boundingBoxes[0];
    // Sides that touch still fit. Against a box of -16 to 16 on x, bounds of -20 to 20 do not.
    if (!FitsBox(monsterPhysics.GetBounds(), box)) {
        // Bounds from a key take the box the navigation was compiled for, as any key outside
        // what its reader takes; a model the navigation does not fit is the definition's error.
        const char* key = spawnArgs.FindKey("mins") ? "mins" : spawnArgs.FindKey("size") ? "size" : nullptr;
        if (!key) {
            gameLocal->RaiseError("%s cannot use use_aas %s\n", Name(), use);
        }
        gameLocal->PrintWarning("entity '%s': \"%s\" \"%s\" is out of range; the box of use_aas %s is used", Name(),
                                key, spawnArgs.GetString(key), use);
        // The whole box is taken over, not just the side that stuck out, so a monster too wide but
        // shorter than the box also becomes as tall as the box.
        vxTraceModel trm;
        trm.SetupBox(box);
        monsterPhysics.SetClipModel(new vxClipModel(trm), 1.0f, 0, true);
    }
    // The monster climbs the steps the navigation was compiled with, so a route over a step of
    // that height does not stop it.
    monsterPhysics.SetMaxStepHeight(settings->maxStepHeight);
}

// The key is not normalised, so its length scales the gravity: with g_gravity at 1066, "0 0 -0.5"
// gives (0, 0, -533). Restore also calls this, to compare the monster's gravity with the game's.
vxVec3 vxAI::SpawnGravity() const {
    vxVec3 dir;
    spawnArgs.GetVector("gravityDir", "0 0 -1", dir);
    const vxVec3 gravity = dir * g_gravity.GetFloat();
    // A gravity whose squared length overflows (or is not a number) would leave the physics
    // without a gravity normal, and every step after it not a number.
    if (!(gravity.LengthSqr() < FLT_MAX)) {
        gameLocal->PrintWarning("%s: gravityDir '%s' is out of range; using 0 0 -1", Name(),
                                spawnArgs.GetString("gravityDir"));
        return vxVec3(0.0f, 0.0f, -g_gravity.GetFloat());
    }
    return gravity;
}

// Ends the current move and records how it ended. The status goes into moveStatus alone: whatever
// it is, AI_MOVE_DONE becomes true and AI_DEST_UNREACHABLE false, so a caller that reports an
// unreachable goal must set that flag after this call. moveType, the wander fields, blockTime and
// the obstacle link keep their values.
void vxAI::StopMove(int status) {
    SetScriptBool(AI_VAR_MOVE_DONE, true);
    SetScriptBool(AI_VAR_FORWARD, false);
    move.moveCommand = MOVE_NONE;
    move.moveStatus = status;
    move.toAreaNum = 0;
    move.goalEntity = nullptr;
    // The destination becomes the monster's own position, so no distance to an old goal is left
    // over.
    move.moveDest = monsterPhysics.GetOrigin();
    SetScriptBool(AI_VAR_DEST_UNREACHABLE, false);
    SetScriptBool(AI_VAR_OBSTACLE_IN_PATH, false);
    SetScriptBool(AI_VAR_BLOCKED, false);
    move.startTime = gameLocal->time;
    move.duration = 0;
    move.speed = 0.0f;
    move.range = 0.0f;
    move.moveDir = vxVec3(0, 0, 0);
    move.lastMoveOrigin = vxVec3(0, 0, 0);
    move.lastMoveTime = gameLocal->time;
    move.anim = 0;
}

// Particles on joints.

void vxAI::SpawnParticles(const char* keyPrefix) {
    // Each match is passed back in to find the next, so a definition may carry several keys that
    // begin with the prefix, one emitter for each.
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix(keyPrefix, nullptr); kv;
         kv = spawnArgs.MatchPrefix(keyPrefix, kv)) {
        const vxStr& value = kv->GetValue();
        if (!value.Length()) {
            continue;
        }
        vxStr particleName = value;
        vxStr jointName = value;
        // The value reads "particle-joint". In "smoke_puff-head" the dash is at index 10, which
        // gives the first 10 characters and the last 15 - 10 - 1 = 4. Without a dash, or with one
        // at the very front, the whole value serves as both names.
        const int dash = value.Find('-');
        if (dash > 0) {
            value.Left(dash, particleName);
            value.Right(value.Length() - dash - 1, jointName);
        }
        vxParticleEmitter pe;
        // The emitter is appended even when this returns null, so the list can hold entries
        // without a particle.
        SpawnParticlesOnJoint(pe, particleName.c_str(), jointName.c_str());
        particles.Append(pe);
    }
}

// Fills pe and emits the first smoke at once. Both early returns leave a null particle and a time
// of 0, the mark of an emitter that is not running.
const vxDeclParticle* vxAI::SpawnParticlesOnJoint(vxParticleEmitter& pe, const char* particleName,
                                                  const char* jointName) {
    if (!*particleName) {
        pe.particle = nullptr;
        pe.time = 0;
        pe.joint = 0;
        return nullptr;
    }
    pe.joint = animator.GetJointHandle(jointName);
    if (pe.joint == -1) {
        gameLocal->PrintWarning("Unknown particleJoint '%s' on '%s'", jointName, Name());
        pe.time = 0;
        pe.particle = nullptr;
        return nullptr;
    }
    vxVec3 origin;
    vxMat3 axis;
    animator.GetJointTransform(pe.joint, gameLocal->time, origin, axis);
    // The joint is given relative to the model. Its position is turned by the model's axis before
    // the model's origin is added; the other way round, the origin would be rotated too.
    origin = renderEntity.origin + origin * renderEntity.axis;
    axis = axis * renderEntity.axis;
    SetActivityFlags(THINK_PARTICLES);
    // At game time 0 the start is recorded as 1, because 0 would read as stopped.
    pe.time = gameLocal->time ? gameLocal->time : 1;
    pe.particle = declManager
                      ? static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, particleName, true))
                      : nullptr;
    // Spreads a random value between 0 and 1 over -1 to 1: 0.75 becomes 0.5.
    const float diversity = 2.0f * (gameLocal->random.RandomFloat() - 0.5f);
    if (gameLocal->smokeParticles && pe.particle) {
        gameLocal->smokeParticles->EmitSmoke(pe.particle, pe.time, diversity, origin, axis);
    }
    return pe.particle;
}

// Answers with a set of bits saying what would make this monster attack the entity, or
// ATTACK_IGNORE. The order of the tests matters: the class tests come first because the casts to
// vxPlayer and vxActor are valid only after them.
int vxAI::ReactionTo(const vxEntity* ent) const {
    if (!ent || ent->IsHidden()) {
        return ATTACK_IGNORE;
    }
    // One look at the class record for both tests: the enemy searches ask this of every candidate.
    const vxClassRecord* type = ent->GetType();
    if (!type->IsType(vxActor::Type)) {
        return ATTACK_IGNORE;
    }
    if (type->IsType(vxPlayer::Type) && static_cast<const vxPlayer*>(ent)->noClip) {
        return ATTACK_IGNORE;
    }
    const vxActor* actor = static_cast<const vxActor*>(ent);
    if (actor->Team() != team) {
        // notarget takes away attack on sight alone; damage or activation still provokes the
        // monster.
        return ent->entityFlags.notarget ? (ATTACK_ON_DAMAGE | ATTACK_ON_ACTIVATE)
                                         : (ATTACK_ON_DAMAGE | ATTACK_ON_ACTIVATE | ATTACK_ON_SIGHT);
    }
    // Within a team only rank counts: a monster of rank 2 answers damage from one of rank 1 but
    // not from rank 2 or 3. Rank 0 does not turn on its own team at all.
    return rank && actor->Rank() < rank ? ATTACK_ON_DAMAGE : ATTACK_IGNORE;
}

// Dormancy.

void vxAI::DormantBegin() {
    // Time 0 stops the emitters, but their particle and joint stay, so DormantEnd can start them
    // again.
    for (int i = 0; i < particles.Num(); i++) {
        particles[i].time = 0;
    }
    // A node that is its own list head is in no list. The sleeping monster leaves its enemy's list
    // but keeps the enemy link, which is how DormantEnd finds the list again.
    if (enemyNode.ListHead() != &enemyNode) {
        enemyNode.Remove();
    }
    vxActor::DormantBegin();
}

void vxAI::DormantEnd() {
    // The enemy may be gone by the time the monster wakes, and then there is no list to rejoin.
    // The second test keeps a node that is already in a list from being added again.
    vxActor* foe = enemy.GetEntity();
    if (foe && enemyNode.ListHead() == &enemyNode) {
        enemyNode.AddToEnd(foe->EnemyList());
    }
    for (int i = 0; i < particles.Num(); i++) {
        // The emitters restart from the present, so the time spent asleep does not count as time
        // they ran.
        particles[i].time = gameLocal->time;
    }
    vxActor::DormantEnd();
}

// Save and restore.

void vxAI::Save(vxSaveGame* savefile) const {
    // The order of these writes is the format. Restore reads the same types in the same order, so
    // a new field goes into both at the same place; a mismatch garbles everything after it.
    savefile->WriteInt(travelFlags);
    move.Save(savefile);
    savedMove.Save(savefile);
    savefile->WriteFloat(kickForce);
    savefile->WriteBool(ignoreObstacles);
    savefile->WriteFloat(blockedRadius);
    savefile->WriteInt(blockedMoveTime);
    savefile->WriteInt(blockedAttackTime);

    savefile->WriteFloat(idealYaw);
    savefile->WriteFloat(currentYaw);
    savefile->WriteFloat(turnRate);
    savefile->WriteFloat(turnVelocity);
    savefile->WriteFloat(animTurnStartYaw);
    savefile->WriteFloat(animTurnAmount);
    savefile->WriteFloat(animTurnAngles);

    // monsterPhysics is a member and is written whether or not it is in use. The bool near the end
    // records whether the entity was using it.
    savefile->WriteStaticObject(monsterPhysics);

    savefile->WriteFloat(flySpeed);
    savefile->WriteFloat(flyBobStrength);
    savefile->WriteFloat(flyBobHorz);
    savefile->WriteFloat(flyBobVert);
    savefile->WriteInt(flyOffset);
    savefile->WriteFloat(flySeekScale);
    savefile->WriteFloat(flyRollScale);
    savefile->WriteFloat(flyRollMax);
    savefile->WriteFloat(flyRoll);
    savefile->WriteFloat(flyPitchScale);
    savefile->WriteFloat(flyPitchMax);
    savefile->WriteFloat(flyPitch);

    savefile->WriteBool(allowMove);
    savefile->WriteBool(allowHiddenMovement);
    savefile->WriteBool(disableGravity);
    savefile->WriteBool(afPushMoveables);
    savefile->WriteBool(hitCheckResult);
    savefile->WriteInt(hitCheckTime);
    savefile->WriteInt(lastAttackTime);
    savefile->WriteFloat(meleeRange);
    savefile->WriteFloat(projectileHeightToDistanceRatio);

    savefile->WriteInt(missileLaunchOffsets.Num());
    for (int i = 0; i < missileLaunchOffsets.Num(); i++) {
        savefile->WriteVec3(missileLaunchOffsets[i]);
    }

    // The definition is saved by name, because the dictionary's address does not outlive the
    // session. Restore looks it up again.
    savefile->WriteString(spawnArgs.GetString("def_projectile"));

    savefile->WriteFloat(projectileRadius);
    savefile->WriteFloat(projectileSpeed);
    savefile->WriteVec3(projectileVelocity);
    savefile->WriteVec3(projectileGravity);
    WriteEntityRef(savefile, projectile);
    savefile->WriteString(attackName.c_str());
    savefile->WriteSoundShader(chatterSound);

    savefile->WriteInt(chatterMin);
    savefile->WriteInt(chatterMax);
    savefile->WriteInt(nextChatterTime);
    savefile->WriteInt(talkState);
    WriteEntityRef(savefile, talkTarget);
    savefile->WriteInt(numCinematics);
    savefile->WriteInt(currentCinematic);

    savefile->WriteBool(allowJointMod);
    WriteEntityRef(savefile, focusEntity);
    savefile->WriteVec3(focusPosition);
    savefile->WriteInt(focusTime);
    savefile->WriteInt(headAlignTime);
    savefile->WriteInt(headAlignForceTime);
    savefile->WriteAngles(eyeAngles);
    savefile->WriteAngles(lookAngles);
    savefile->WriteAngles(lookTargetAngles);
    savefile->WriteAngles(lookMin);
    savefile->WriteAngles(lookMax);

    // One count serves both lists, which Spawn keeps at the same length.
    savefile->WriteInt(lookJoints.Num());
    for (int i = 0; i < lookJoints.Num(); i++) {
        savefile->WriteJoint(lookJoints[i]);
        savefile->WriteAngles(lookJointAngles[i]);
    }

    savefile->WriteFloat(shrivelRate);
    savefile->WriteInt(shrivelStart);

    savefile->WriteInt(particles.Num());
    for (int i = 0; i < particles.Num(); i++) {
        savefile->WriteParticle(particles[i].particle);
        savefile->WriteInt(particles[i].time);
        savefile->WriteJoint(particles[i].joint);
    }

    savefile->WriteBool(restartParticles);
    savefile->WriteBool(useBoneAxis);
    savefile->WriteInt(enemy.GetSpawnId());
    savefile->WriteVec3(lastVisibleEnemyPos);
    savefile->WriteVec3(lastVisibleEnemyEyeOffset);
    savefile->WriteVec3(lastVisibleReachableEnemyPos);
    savefile->WriteVec3(lastReachableEnemyPos);
    savefile->WriteBool(wakeOnFlashlight);
    savefile->WriteAngles(eyeTurnMin);
    savefile->WriteAngles(eyeTurnMax);
    savefile->WriteFloat(eyeVerticalOffset);
    savefile->WriteFloat(eyeHorizontalOffset);
    savefile->WriteFloat(eyeFocusRate);
    savefile->WriteFloat(headFocusRate);
    savefile->WriteInt(focusAlignTime);

    savefile->WriteJoint(flashJoint);
    savefile->WriteInt(muzzleFlashEnd);
    savefile->WriteJoint(focusJoint);
    savefile->WriteJoint(orientationJoint);
    savefile->WriteJoint(flyTiltJoint);

    savefile->WriteBool(PhysicsObject() == &monsterPhysics);

    savefile->WriteFloat(xLockGap);
    savefile->WriteInt(fireMode);
    savefile->WriteBool(impulseImmune);
}

// Checks a list's size before anything is allocated for it. With 100 bytes left and 12 to an item,
// 100 / 12 = 8 is the largest count accepted. Dividing avoids the overflow that multiplying count
// by size could cause with a huge count.
int vxAI::ReadCount(vxRestoreGame* savefile, int bytesPerItem) const {
    int count;
    savefile->ReadInt(count);
    if (count < 0 || count > savefile->Remaining() / bytesPerItem) {
        savefile->Error("vxAI::Restore: bad count %d on '%s'", count, Name());
    }
    return count;
}

void vxAI::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(travelFlags);
    move.Restore(savefile);
    savedMove.Restore(savefile);
    savefile->ReadFloat(kickForce);
    savefile->ReadBool(ignoreObstacles);
    savefile->ReadFloat(blockedRadius);
    savefile->ReadInt(blockedMoveTime);
    savefile->ReadInt(blockedAttackTime);

    savefile->ReadFloat(idealYaw);
    savefile->ReadFloat(currentYaw);
    savefile->ReadFloat(turnRate);
    savefile->ReadFloat(turnVelocity);
    savefile->ReadFloat(animTurnStartYaw);
    savefile->ReadFloat(animTurnAmount);
    savefile->ReadFloat(animTurnAngles);

    savefile->ReadStaticObject(monsterPhysics);

    savefile->ReadFloat(flySpeed);
    savefile->ReadFloat(flyBobStrength);
    savefile->ReadFloat(flyBobHorz);
    savefile->ReadFloat(flyBobVert);
    savefile->ReadInt(flyOffset);
    savefile->ReadFloat(flySeekScale);
    savefile->ReadFloat(flyRollScale);
    savefile->ReadFloat(flyRollMax);
    savefile->ReadFloat(flyRoll);
    savefile->ReadFloat(flyPitchScale);
    savefile->ReadFloat(flyPitchMax);
    savefile->ReadFloat(flyPitch);

    savefile->ReadBool(allowMove);
    savefile->ReadBool(allowHiddenMovement);
    savefile->ReadBool(disableGravity);
    savefile->ReadBool(afPushMoveables);
    savefile->ReadBool(hitCheckResult);
    savefile->ReadInt(hitCheckTime);
    savefile->ReadInt(lastAttackTime);
    savefile->ReadFloat(meleeRange);
    savefile->ReadFloat(projectileHeightToDistanceRatio);

    // Three floats make 12 bytes for each offset.
    missileLaunchOffsets.SetNum(ReadCount(savefile, 12));
    for (int i = 0; i < missileLaunchOffsets.Num(); i++) {
        savefile->ReadVec3(missileLaunchOffsets[i]);
    }

    vxStr projectileName;
    savefile->ReadString(projectileName);
    // An empty name gives null without a lookup. The velocity, gravity and speed that follow come
    // from the save, not from the definition found here.
    projectileDef = projectileName.Length() ? gameLocal->FindEntityDefDict(projectileName.c_str(), false) : nullptr;

    savefile->ReadFloat(projectileRadius);
    savefile->ReadFloat(projectileSpeed);
    savefile->ReadVec3(projectileVelocity);
    savefile->ReadVec3(projectileGravity);
    ReadEntityRef(savefile, projectile);
    savefile->ReadString(attackName);
    savefile->ReadSoundShader(chatterSound);

    savefile->ReadInt(chatterMin);
    savefile->ReadInt(chatterMax);
    savefile->ReadInt(nextChatterTime);
    savefile->ReadInt(talkState);
    ReadEntityRef(savefile, talkTarget);
    savefile->ReadInt(numCinematics);
    savefile->ReadInt(currentCinematic);

    savefile->ReadBool(allowJointMod);
    ReadEntityRef(savefile, focusEntity);
    savefile->ReadVec3(focusPosition);
    savefile->ReadInt(focusTime);
    savefile->ReadInt(headAlignTime);
    savefile->ReadInt(headAlignForceTime);
    savefile->ReadAngles(eyeAngles);
    savefile->ReadAngles(lookAngles);
    savefile->ReadAngles(lookTargetAngles);
    savefile->ReadAngles(lookMin);
    savefile->ReadAngles(lookMax);

    // An entry is a joint and three angles, 4 + 12 = 16 bytes. Both lists are sized from the one
    // count before the loop fills them in pairs.
    const int numLookJoints = ReadCount(savefile, 16);
    lookJoints.SetNum(numLookJoints);
    lookJointAngles.SetNum(numLookJoints);
    for (int i = 0; i < numLookJoints; i++) {
        savefile->ReadJoint(lookJoints[i]);
        savefile->ReadAngles(lookJointAngles[i]);
    }

    savefile->ReadFloat(shrivelRate);
    savefile->ReadInt(shrivelStart);

    particles.SetNum(ReadCount(savefile, 12));
    for (int i = 0; i < particles.Num(); i++) {
        savefile->ReadParticle(particles[i].particle);
        savefile->ReadInt(particles[i].time);
        savefile->ReadJoint(particles[i].joint);
    }

    savefile->ReadBool(restartParticles);
    savefile->ReadBool(useBoneAxis);
    int enemyId;
    savefile->ReadInt(enemyId);
    enemy.SetSpawnId(enemyId);
    savefile->ReadVec3(lastVisibleEnemyPos);
    savefile->ReadVec3(lastVisibleEnemyEyeOffset);
    savefile->ReadVec3(lastVisibleReachableEnemyPos);
    savefile->ReadVec3(lastReachableEnemyPos);
    savefile->ReadBool(wakeOnFlashlight);
    savefile->ReadAngles(eyeTurnMin);
    savefile->ReadAngles(eyeTurnMax);
    savefile->ReadFloat(eyeVerticalOffset);
    savefile->ReadFloat(eyeHorizontalOffset);
    savefile->ReadFloat(eyeFocusRate);
    savefile->ReadFloat(headFocusRate);
    savefile->ReadInt(focusAlignTime);

    savefile->ReadJoint(flashJoint);
    savefile->ReadInt(muzzleFlashEnd);
    savefile->ReadJoint(focusJoint);
    savefile->ReadJoint(orientationJoint);
    savefile->ReadJoint(flyTiltJoint);

    bool ownPhysics;
    savefile->ReadBool(ownPhysics);

    savefile->ReadFloat(xLockGap);
    savefile->ReadInt(fireMode);
    savefile->ReadBool(impulseImmune);

    // The saved values are all in by now, and SetAAS needs them, since it measures the restored
    // monsterPhysics. Navigation is taken up only if the monster's own gravity equals the game's;
    // otherwise aas is left as it was.
    if (SpawnGravity() == gameLocal->GetGravity()) {
        SetAAS();
    }
    // The hit model, the flash light and the script links are not among the values read above, so
    // they are made again here. Linking needs the script object to be back already, or it raises
    // an error for the first field.
    CreateHitClipModel();
    LinkHitModel();
    InitMuzzleFlash();
    LinkScriptVariables();
    // Spawn builds monsterPhysics and swaps it in; here its state has already been read, so only
    // the pointer is set, and only if the monster was using it when saved.
    if (ownPhysics) {
        StorePhysicsObject(&monsterPhysics);
    }
}

// Drops pointers to things the monster does not own, freeing none of them, and then lets the base
// class drop its own. After this the script booleans must not be set until LinkScriptVariables has
// run again.
void vxAI::ForgetRestoredLinks() {
    memset(scriptVars, 0, sizeof(scriptVars));
    projectileDef = nullptr;
    aas = nullptr;
    vxActor::ForgetRestoredLinks();
}

// "listMonsters"

void vxAI::ListMonsters_f(const vxCmdArgs&) {
    gameLocal->Print("%-4s  %-20s %s\n", " Num", "EntityDef", "Name");
    gameLocal->Print("------------------------------------------------\n");
    int count = 0;
    for (int i = 0; i < MAX_GENTITIES; i++) {
        vxEntity* ent = gameLocal->entities[i];
        // Slots of the entity table can be empty, so null is tested first. The class test is what
        // makes the cast to vxAI below valid.
        if (!ent || !ent->IsOfClass(vxAI::Type)) {
            continue;
        }
        const vxAI* monster = static_cast<const vxAI*>(ent);
        const vxScriptFunction* state = monster->CurrentState();
        // The number printed is the slot in the entity table, not a running count. A monster
        // without a current script state is listed as "NULL state", and "move" shows allowMove,
        // not whether it is moving now.
        gameLocal->Print("%4i: %-20s %-20s %s  move: %d\n", i, ent->EntityDefName(), ent->Name(),
                         state ? state->Name() : "NULL state", monster->allowMove ? 1 : 0);
        count++;
    }
    gameLocal->Print("...%d monsters\n", count);
}
