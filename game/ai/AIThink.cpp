// The monster's per-tic think, and the overrides that keep its visibility, contents, pose and
// particles in step with its state: hide and show, impulses, look and eye focus, the on-screen
// test of the side view and the articulated-figure push.
#include <cmath>

#include "core/lib/Color.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/actors/AFAttachment.h"
#include "game/ai/AI.h"
#include "game/ai/AIMath.h"
#include "game/entities/EntityKey.h"
#include "game/entities/SmokeParticles.h"
#include "game/items/Projectile.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"

namespace {

const int SND_CHANNEL_AMBIENT = 12;
const int MONSTER_BODY_CONTENTS = 0x100;
// The body bit together with the lowest bit.
const int MONSTER_SOLID_BODY_CONTENTS = 0x101;
// Shares no bit with the mask 273 used for move prediction in AIPredict.cpp, so a monster with
// these contents does not stop the predicted moves of others.
const int MONSTER_CORPSE_CONTENTS = 0x400;
const int MAX_AF_TOUCHES = 64;
// Read every tic: the key's hash is folded once.
const vxDictKey TOUCH_OF_DEATH_KEY("touchofdeath");

// A script variable may have no storage; that reads as false.
bool IsSet(const int* var) { return var && *var; }

vxAngles ClampAngles(const vxAngles& a, const vxAngles& lo, const vxAngles& hi) {
    vxAngles out;
    for (int i = 0; i < 3; i++) {
        out[i] = a[i] < lo[i] ? lo[i] : (a[i] > hi[i] ? hi[i] : a[i]);
    }
    return out;
}

}  // namespace

// Runs one tic: enemy and view, script, movement, then the effects and drawing that depend on the
// new position. A dormant monster does none of it.
void vxAI::Think() {
    if (CheckDormant()) {
        return;
    }

    if (thinkFlags & THINK_LOGIC) {
        vxActor* enemyEnt = enemy.GetEntity();
        if (enemyEnt && enemyEnt->health <= 0) {
            EnemyDead();
        }

        // Outside turns are added to both yaws, so the body turns without a new difference to make
        // up, and then zeroed so that they apply once.
        idealYaw = vxAIMath::AngleNormalize180(idealYaw + deltaViewAngles.yaw);
        currentYaw += deltaViewAngles.yaw;
        deltaViewAngles = vxAngles(0, 0, 0);
        viewAxis = viewYawMemo.Axis(currentYaw);

        // In a cinematic neither the script step nor a move type's own movement runs here, just
        // the next cinematic and the physics.
        if (numCinematics) {
            if (!IsHidden() && torsoAnim.AnimDone(0)) {
                PlayCinematic();
            }
            RunPhysicsXLocked();
        } else if (!allowHiddenMovement && IsHidden()) {
            ThinkScriptStep();
        } else {
            walkIK.ClearJointMods();
            // The branch taken decides the chatter, even when the step changes the move type.
            const int moveType = move.moveType;
            switch (moveType) {
                // The dead no longer look for an enemy, but the animation still moves the body.
                case MOVETYPE_DEAD:
                    ThinkScriptStep();
                    RunAnimMovePhysics();
                    break;
                case MOVETYPE_ANIM:
                    // The enemy is updated first so the script decides on fresh knowledge, and the
                    // move comes last so it carries out what the script has just decided. The
                    // three types below keep the same order.
                    UpdateEnemy();
                    ThinkScriptStep();
                    AnimMove();
                    break;
                case MOVETYPE_SLIDE:
                    UpdateEnemy();
                    ThinkScriptStep();
                    SlideMove();
                    break;
                case MOVETYPE_FLY:
                    UpdateEnemy();
                    ThinkScriptStep();
                    FlyMove();
                    break;
                case MOVETYPE_STATIC:
                    UpdateEnemy();
                    ThinkScriptStep();
                    StaticMove();
                    break;
                default: break;
            }
            // Relies on the four living move types having consecutive values from MOVETYPE_ANIM to
            // MOVETYPE_STATIC.
            if (moveType >= MOVETYPE_ANIM && moveType <= MOVETYPE_STATIC) {
                PlayChatter();
                UpdateEyeBlink();
            }
        }
        // Damage and pushes between now and the next script run are seen by it.
        SetScriptBool(AI_VAR_PAIN, false);
        if (float* special = ScriptFloat(AI_VAR_SPECIAL_DAMAGE)) {
            *special = 0.0f;
        }
        SetScriptBool(AI_VAR_PUSHED, false);
    } else if (thinkFlags & THINK_PHYSICS) {
        RunPhysicsXLocked();
    }

    if (afPushMoveables) {
        PushWithAF();
    }
    if (IsHidden() && allowHiddenMovement) {
        // Hidden entities do not animate, so their frame commands run here.
        animator.RunFrameCommands(gameLocal->previousTime, gameLocal->time);
    }
    // Placed after the movement, so the test uses this tic's origin.
    UpdateOnScreen();
    if (!IsHidden() && HasTouchOfDeath()) {
        gameLocal->TouchOfDeath(this);
    }
    UpdateMuzzleFlash();
    UpdateAnimation();
    if (thinkFlags & THINK_PARTICLES) {
        UpdateParticles();
    }
    Present();
    UpdateDamageEffects();
    LinkHitModel();
}

bool vxAI::HasTouchOfDeath() {
    // Every change of a dictionary takes a new count, so an equal count is the same value.
    const uint64_t change = spawnArgs.ChangeCount();
    if (change != touchOfDeathChange) {
        // A monster without the key counts as having it.
        touchOfDeath = spawnArgs.GetBool(TOUCH_OF_DEATH_KEY, "1");
        touchOfDeathChange = change;
    }
    return touchOfDeath;
}

// The hit flag is cleared after the script has run, so a hit reported during a tic lasts until the
// next script run has seen it.
void vxAI::ThinkScriptStep() {
    UpdateScript();
    SetScriptBool(AI_VAR_HIT_ENEMY, false);
    if (allowHiddenMovement || !IsHidden()) {
        UpdateAnimStates();
    }
}

// Decides whether the local player's side view shows the monster. The flag starts false, so every
// early return means not visible.
void vxAI::UpdateOnScreen() {
    onScreen = false;
    if (IsHidden()) {
        return;
    }
    const vxEntity* player = gameLocal->LocalPlayer();
    if (!player || !player->renderView) {
        return;
    }
    const vxVec3& o = monsterPhysics.GetOrigin();
    const vxVec3& c = player->renderView->viewOrigin;
    // The camera on the far side sees nothing of the lane.
    if (c.x - o.x > 0.0f) {
        return;
    }
    const float d = o.x - c.x;
    // The visible half width equals the depth plus 120 units of slack: 400 away, a monster up to
    // 520 to the side still counts.
    if (d + 120.0f < std::fabs(c.y - o.y)) {
        return;
    }
    float h = c.z - o.z;
    // For a camera above the eyes the height is measured from the eyes, not the feet. With the
    // camera 350 above the origin and eyes at 70, h is 280, within the 300 allowed at depth 400.
    if (EyeHeight() < h) {
        h -= EyeHeight();
    }
    onScreen = d * 0.75f >= std::fabs(h);
}

// Damages or shoves what the articulated figure touches. The pose is brought up to the current
// time first, so the touches match the present animation.
void vxAI::PushWithAF() {
    af.ChangePose(this, gameLocal->time);
    afTouch_t touches[MAX_AF_TOUCHES];
    const int numTouches = af.GetTouchingEntities(touches, MAX_AF_TOUCHES);
    vxEntity* handled[MAX_AF_TOUCHES];
    int numHandled = 0;
    for (int i = 0; i < numTouches; i++) {
        vxEntity* ent = touches[i].touchedEnt;
        if (!ent || ent->IsOfClass(vxProjectile::Type)) {
            continue;
        }
        bool seen = false;
        // Several bodies may touch the same entity. The first touch sets the direction and later
        // ones are skipped, so it is damaged or pushed once. The list is as long as the touch list
        // and cannot overflow.
        for (int j = 0; j < numHandled && !seen; j++) {
            seen = handled[j] == ent;
        }
        if (seen) {
            continue;
        }
        handled[numHandled++] = ent;
        // Points from the touching body to the middle of the entity, so the push leads away from
        // the figure.
        vxVec3 dir = ent->PhysicsObject()->GetAbsBounds().GetCenter() - touches[i].touchedByBody->GetWorldOrigin();
        dir.Normalize();
        // Actors are hurt only during a named attack; without one they are pushed like anything
        // else.
        if (attackName.Length() && ent->IsOfClass(vxActor::Type)) {
            ent->Damage(this, this, dir, attackName.c_str(), 1.0f, -1);
        } else {
            ent->PhysicsObject()->SetLinearVelocity(dir * 100.0f, touches[i].touchedClipModel->GetId());
        }
    }
}

// Emits smoke from the joints of the running emitters. A time of zero marks an emitter as stopped.
void vxAI::UpdateParticles() {
    if (!(thinkFlags & THINK_PARTICLES) || !gameLocal->smokeParticles) {
        return;
    }
    int active = 0;
    for (int i = 0; i < particles.Num(); i++) {
        vxParticleEmitter& pe = particles[i];
        if (!pe.particle || !pe.time) {
            continue;
        }
        vxVec3 origin;
        vxMat3 axis;
        animator.GetJointTransform(pe.joint, gameLocal->time, origin, axis);
        // The joint is given relative to the model; the render entity's axis and origin bring it
        // into the world.
        origin = renderEntity.origin + origin * renderEntity.axis;
        axis = useBoneAxis ? axis * renderEntity.axis : renderEntity.axis;
        if (!gameLocal->smokeParticles->EmitSmoke(pe.particle, pe.time, gameLocal->random.CRandomFloat(), origin,
                                                  axis)) {
            // A finished system starts again, or stops for good.
            pe.time = restartParticles ? gameLocal->time : 0;
        }
        if (pe.time) {
            active++;
        }
    }
    // With nothing left to emit, the flag is dropped and Think no longer calls here until
    // TriggerParticles sets it again.
    if (!active) {
        ClearActivityFlags(THINK_PARTICLES);
    }
}

void vxAI::TriggerParticles(const char* jointName) {
    const int joint = animator.GetJointHandle(jointName);
    for (int i = 0; i < particles.Num(); i++) {
        if (particles[i].joint == joint) {
            particles[i].time = gameLocal->time;
            SetActivityFlags(THINK_PARTICLES);
        }
    }
}

// Takes the monster out of play: no damage, no contents, no link in the clip world, no ambient
// sound and no move. The script's enemy flags are cleared too, so it does not act on a sighting
// from before.
void vxAI::Hide() {
    vxActor::Hide();
    entityFlags.takedamage = false;
    monsterPhysics.SetContents(0);
    monsterPhysics.UnlinkClip();
    StopSound(SND_CHANNEL_AMBIENT, false);
    SetChatSound();
    SetScriptBool(AI_VAR_ENEMY_IN_FOV, false);
    SetScriptBool(AI_VAR_ENEMY_VISIBLE, false);
    StopMove(MOVE_STATUS_DONE);
}

int vxAI::ShownContents() const {
    // The same exclusive choice, in the same order, as the spawn's.
    if (spawnArgs.GetInt("big_monster", "0")) {
        return 0;
    }
    if (useCombatBBox) {
        return MONSTER_SOLID_BODY_CONTENTS;
    }
    // Both keys default to 1, so a monster that sets neither gets the corpse contents.
    if (spawnArgs.GetInt("team", "1") && spawnArgs.GetInt("team_non_solid", "1")) {
        return MONSTER_CORPSE_CONTENTS;
    }
    return MONSTER_BODY_CONTENTS;
}

// Undoes Hide from the spawn arguments rather than from saved values, so contents or a damage flag
// changed since the spawn are not brought back. The stopped move is not restarted here.
void vxAI::Show() {
    vxActor::Show();
    monsterPhysics.SetContents(ShownContents());
    monsterPhysics.LinkClip();
    entityFlags.takedamage = spawnArgs.GetInt("noDamage", "0") == 0;
    SetChatSound();
    PlaySoundByKey("snd_ambient", SND_CHANNEL_AMBIENT, 0, false, nullptr);
}

// Monsters on a slide or static move keep to it, so pushes are dropped for them as for the immune.
void vxAI::ApplyImpulse(vxEntity* ent, int id, const vxVec3& point, const vxVec3& impulse) {
    if (impulseImmune || move.moveType == MOVETYPE_SLIDE || move.moveType == MOVETYPE_STATIC) {
        return;
    }
    vxActor::ApplyImpulse(ent, id, point, impulse);
}

// Aims head and eyes. It finds the facing and the eye position, picks a point to look at, lets the
// eyes cover what they can, and turns the head over the following calls.
bool vxAI::UpdatePoseControllers() {
    if (IsSet(ScriptBool(AI_VAR_DEAD))) {
        return vxActor::UpdatePoseControllers();
    }

    vxMat3 orientationAxis;
    vxVec3 orientationPos;
    float orientationYaw;
    if (orientationJoint == -1) {
        orientationAxis = viewAxis;
        orientationPos = monsterPhysics.GetOrigin();
        orientationYaw = currentYaw;
    } else {
        vxMat3 jointAxis;
        animator.GetJointTransform(orientationJoint, gameLocal->time, orientationPos, jointAxis);
        orientationPos = renderEntity.origin + orientationPos * renderEntity.axis;
        jointAxis = jointAxis * renderEntity.axis;
        // Takes the joint's third axis as its facing. Keeping just the yaw gives a level axis, so
        // a bent or rolling joint does not tilt the gaze.
        orientationYaw = jointAxis[2].ToYaw();
        orientationAxis = vxAIMath::YawAxis(orientationYaw);
    }

    vxAFAttachment* headEnt = head.GetEntity();
    vxVec3 eyePos;
    if (focusJoint == -1) {
        eyePos = EyePoint();
    } else {
        // With an attached head the focus joint belongs to the head's skeleton, so its animator
        // and render entity must be used as a pair.
        vxEntity* owner = headEnt ? static_cast<vxEntity*>(headEnt) : this;
        vxAnimator* focusAnimator = owner->GetAnimator();
        vxMat3 jointAxis;
        focusAnimator->GetJointTransform(focusJoint, gameLocal->time, eyePos, jointAxis);
        const renderEntity_t* re = owner->GetRenderEntity();
        eyePos = re->origin + eyePos * re->axis;
        eyeOffset.z = eyePos.z - monsterPhysics.GetOrigin().z;
        if (ai_debugMove.GetBool() && gameRenderWorld) {
            gameRenderWorld->DebugLine(colorRed, eyePos, eyePos + orientationAxis[0] * 32.0f, 16);
        }
    }

    if (headEnt) {
        CopyHeadJointsFromBody();
    }
    vxActor::UpdatePoseControllers();

    vxVec3 focusPoint;
    vxEntity* focusEnt = focusEntity.GetEntity();
    // Looks 512 units straight ahead when focusing is off or its time is over.
    if (!allowJointMod || !allowEyeFocus || gameLocal->time >= focusTime) {
        focusPoint = eyePos + orientationAxis[0] * 512.0f;
    } else if (!focusEnt) {
        focusPoint = focusPosition;
    } else if (focusEnt == enemy.GetEntity()) {
        // Uses where the enemy was last seen, so the eyes do not follow it through walls. Gravity
        // points down, so subtracting its normal raises the point.
        focusPoint = lastVisibleEnemyPos + lastVisibleEnemyEyeOffset -
                     focusEnt->PhysicsObject()->GetGravityNormal() * eyeVerticalOffset;
    } else if (focusEnt->IsOfClass(vxActor::Type)) {
        focusPoint = static_cast<vxActor*>(focusEnt)->EyePoint() -
                     focusEnt->PhysicsObject()->GetGravityNormal() * eyeVerticalOffset;
    } else {
        focusPoint = focusEnt->PhysicsObject()->GetOrigin();
    }
    // Trails the focus point. If the entity vanishes before the focus time ends, the gaze rests on
    // this position.
    focusPosition += (focusPoint - focusPosition) * eyeFocusRate;

    vxAngles newLookAng;
    // The yaw is measured from the orientation point, the pitch below from the eyes.
    newLookAng.yaw = vxAIMath::AngleNormalize180((focusPoint - orientationPos).ToYaw() - orientationYaw);
    vxVec3 dir = focusPoint - eyePos;
    const float lenSqr = dir.LengthSqr();
    if (lenSqr > 0.0f) {
        // The fast inverse square root with one Newton step.
        float inv = vxMath::RSqrt(lenSqr);
        // For a squared length of 4 and an estimate of 0.49 the step gives about 0.4997, close to
        // the exact 0.5.
        inv = inv * (1.5f - 0.5f * lenSqr * inv * inv);
        dir *= inv;
    }
    const vxVec3 local(dir * orientationAxis[0], dir * orientationAxis[1], dir * orientationAxis[2]);
    newLookAng.pitch = -vxAIMath::AngleNormalize180(local.ToPitch());
    newLookAng.roll = 0.0f;

    const vxAngles diff = newLookAng - lookAngles;
    // The eyes take up what the head still lacks, within their limits. While that difference stays
    // the same the timer is left alone and can run out.
    if (eyeAngles != diff) {
        eyeAngles = ClampAngles(diff, eyeTurnMin, eyeTurnMax);
        const vxAngles rest = diff - eyeAngles;
        // The eyes reach the target by themselves, so the head waits between half and all of
        // focusAlignTime: 500 to 1000 ms for a value of 1000. Otherwise the head is due at once.
        if (std::fabs(rest.pitch) <= 0.1f && std::fabs(rest.yaw) <= 0.1f && std::fabs(rest.roll) <= 0.1f) {
            headAlignTime = gameLocal->time + static_cast<int>((0.5f + 0.5f * gameLocal->random.RandomFloat()) *
                                                               static_cast<float>(focusAlignTime));
        } else {
            headAlignTime = gameLocal->time;
        }
    }
    // A target nearly straight ahead brings the head back without delay.
    if (std::fabs(newLookAng.yaw) < 0.1f) {
        headAlignTime = gameLocal->time;
    }
    // The head's goal changes only here, so between two alignments the head finishes its turn
    // while the eyes follow the target.
    if (gameLocal->time >= headAlignTime || gameLocal->time < headAlignForceTime) {
        headAlignTime = gameLocal->time + static_cast<int>((0.5f + 0.5f * gameLocal->random.RandomFloat()) *
                                                           static_cast<float>(focusAlignTime));
        lookTargetAngles = ClampAngles(newLookAng, lookMin, lookMax);
    }

    vxAngles step = lookTargetAngles - lookAngles;
    if (lookMin.pitch == -180.0f && lookMax.pitch == 180.0f && (step.pitch > 180.0f || step.pitch <= -180.0f)) {
        step.pitch = 360.0f - step.pitch;
    }
    // Only a head free to turn full circle may take the short way: from -170 to 170 the step of
    // 340 becomes -20. With narrower limits that way would lead through forbidden angles.
    if (lookMin.yaw == -180.0f && lookMax.yaw == 180.0f) {
        if (step.yaw > 180.0f) {
            step.yaw -= 360.0f;
        } else if (step.yaw <= -180.0f) {
            step.yaw += 360.0f;
        }
    }
    // Covers a fixed share of the remaining angle per call, so the head slows down as it nears its
    // goal.
    lookAngles = lookAngles + step * headFocusRate;
    for (int i = 0; i < 3; i++) {
        lookAngles[i] = vxAIMath::AngleNormalize180(lookAngles[i]);
    }

    for (int i = 0; i < lookJoints.Num(); i++) {
        // Each joint carries its own share: a yaw of 40 with a factor of 0.5 turns that joint by
        // 20.
        const vxAngles jointAng(lookAngles.pitch * lookJointAngles[i].pitch, lookAngles.yaw * lookJointAngles[i].yaw,
                                0.0f);
        animator.SetJointAxis(lookJoints[i], JMOD_WORLD, jointAng.ToMat3());
    }

    if (move.moveType == MOVETYPE_FLY) {
        UpdateFlyTilt();
    }

    vxAnimator* eyeAnimator = headEnt ? headEnt->GetAnimator() : &animator;
    // Clearing the modifiers hands the eyes back to the animation; otherwise the last aim would
    // stay in force.
    if (!allowEyeFocus) {
        eyeAnimator->ClearJointMod(leftEyeJoint);
        eyeAnimator->ClearJointMod(rightEyeJoint);
        return true;
    }
    const vxMat3 eyeAxis = (lookAngles + eyeAngles).ToMat3() * orientationAxis;
    vxVec3 target = eyePos + eyeAxis[0] * 64.0f;
    if (headEnt) {
        const vxPhysics* headPhysics = headEnt->PhysicsObject();
        // The joint position is wanted in the head's own frame. The transpose of a rotation is its
        // inverse, so this undoes the head's axis.
        target = (target - headPhysics->GetOrigin()) * headPhysics->GetAxis().Transpose();
    } else {
        target -= monsterPhysics.GetOrigin();
    }
    // The two targets lie twice the horizontal offset apart, to either side of the aim, so the
    // eyes do not converge on one point.
    eyeAnimator->SetJointPos(leftEyeJoint, JMOD_WORLD_REPLACE, target + eyeAxis[1] * eyeHorizontalOffset);
    eyeAnimator->SetJointPos(rightEyeJoint, JMOD_WORLD_REPLACE, target - eyeAxis[1] * eyeHorizontalOffset);
    return true;
}
