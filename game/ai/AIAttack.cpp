// The monster's ranged attacks: aiming through trajectory prediction, projectiles by fire mode,
// the muzzle and its flash light, and the per-anim missile launch offsets.
#include <cmath>

#include "core/geometry/TraceModel.h"
#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/ai/AI.h"
#include "game/ai/AIMath.h"
#include "game/ai/AITrajectory.h"
#include "game/anim/Anim.h"
#include "game/entities/EntityKey.h"
#include "game/gamesys/GameTime.h"
#include "game/items/Projectile.h"
#include "game/physics/ClipModel.h"

namespace {

// The same mask serves the trajectory prediction in GetAimDir and the muzzle trace in
// LaunchProjectileWith, so both treat the same surfaces as blocking.
const int MASK_SHOT_RENDERMODEL = 0x801;

// The spread sequence 0, -1, 1, -2, 2, ... of fan and parallel fire.
int SpreadStep(int i) { return (i & 1) ? -((i + 1) / 2) : i / 2; }

vxVec3 ToLocal(const vxVec3& v, const vxMat3& axis) { return v * axis; }

// The fire keys, read at every shot.
const vxDictKey ATTACK_ACCURACY_KEY("attack_accuracy");
// Largest yaw, in degrees to either side of currentYaw, that a clamped shot may take.
const vxDictKey ATTACK_CONE_KEY("attack_cone");
// Degrees in fire modes 0, 1 and 3, but a distance between neighbouring projectiles in mode 2.
const vxDictKey PROJECTILE_SPREAD_KEY("projectile_spread");
const vxDictKey NUM_PROJECTILES_KEY("num_projectiles");
// A value of 1 or more makes LaunchProjectileWith drop its target and fire straight ahead.
const vxDictKey NO_AIM_KEY("noaim");

}  // namespace

// Gives each anim its own entry, zeroed, so an anim without a launch command keeps a zero offset.
// The count is handed back as the loop bound for InitMissileLaunchOffsets.
int vxAI::ClearMissileLaunchOffsets(int numAnims) {
    missileLaunchOffsets.SetGranularity(1);
    missileLaunchOffsets.SetNum(numAnims);
    for (int i = 0; i < numAnims; i++) {
        missileLaunchOffsets[i] = vxVec3(0, 0, 0);
    }
    return numAnims;
}

// Samples, for each anim, where the launching joint stands on the frame that carries the launch
// command. The origin offset flag is off only while sampling, so each way out past that point must
// turn it on again.
void vxAI::InitMissileLaunchOffsets() {
    const vxDeclModelDef* modelDef = animator.ModelDef();
    if (!modelDef) {
        return;
    }
    animator.SetOriginOffsetFlag(false);
    const int num = ClearMissileLaunchOffsets(modelDef->NumAnims());
    // Entry 0 is skipped and keeps its zero offset.
    for (int i = 1; i < num; i++) {
        const vxModelAnim* anim = modelDef->GetAnim(i);
        if (!anim) {
            continue;
        }
        const vxFrameCommand* command = nullptr;
        const int frame = anim->FrameOfCommand(FC_LAUNCHMISSILE, &command);
        if (frame < 0 || !command) {
            continue;
        }
        const char* jointName = command->string ? command->string->c_str() : "";
        const int joint = animator.GetJointHandle(jointName);
        if (joint == -1) {
            // Restored before the error, so that the flag does not stay off if RaiseError never
            // returns here.
            animator.SetOriginOffsetFlag(true);
            gameLocal->RaiseError("Invalid joint '%s' on 'launch_missile' frame command on frame %d of model '%s'",
                                  jointName, frame, modelDef->GetName());
        }
        vxMat3 axis;
        // Frame number to milliseconds at 24 frames a second, rounded down: frame 12 gives 500,
        // frame 10 gives 416. The frame is known not to be negative here, so the unsigned cast
        // keeps its value.
        const int time = static_cast<int>(static_cast<unsigned int>(frame) * 1000u / 24u);
        GetJointTransformForAnim(joint, i, time, missileLaunchOffsets[i], axis);
    }
    animator.SetOriginOffsetFlag(true);
}

// Built on first need and then kept: a later change of projectileRadius has no effect while the
// model exists. A radius of 4 gives a cube from -4 to 4 on each axis.
void vxAI::CreateProjectileClipModel() {
    // A radius of 0 traces a point: no clip model.
    if (projectileClipModel || projectileRadius <= 0.0f) {
        return;
    }
    const float r = projectileRadius;
    vxTraceModel trm;
    trm.SetupBox(vxBounds(vxVec3(-r, -r, -r), vxVec3(r, r, r)));
    projectileClipModel = new vxClipModel(trm);
}

// Returns true only if a predicted trajectory reaches the target. Without a target or a
// projectileDef, aimDir is the view direction turned by the gravity axis and the result is false.
bool vxAI::GetAimDir(const vxVec3& firePos, vxEntity* aimAtEnt, const vxEntity* ignore, vxVec3& aimDir) {
    const vxMat3& gravityAxis = monsterPhysics.GetGravityAxis();
    if (!aimAtEnt || !projectileDef) {
        aimDir = viewAxis[0] * gravityAxis;
        return false;
    }
    CreateProjectileClipModel();

    vxVec3 targets[2];
    const bool isActor = aimAtEnt->IsOfClass(vxActor::Type);
    // The current enemy is aimed at where it was last visible, not where it is now; other actors
    // are aimed at by their present origin.
    if (isActor && aimAtEnt == enemy.GetEntity()) {
        static_cast<vxActor*>(aimAtEnt)->GetAimPoints(lastVisibleEnemyPos, targets[0], targets[1]);
    } else if (isActor) {
        static_cast<vxActor*>(aimAtEnt)->GetAimPoints(aimAtEnt->PhysicsObject()->GetOrigin(), targets[0], targets[1]);
    } else {
        // Both entries are the same point, which is why the loop below stops after one try for a
        // target that is no actor.
        targets[0] = targets[1] = aimAtEnt->PhysicsObject()->GetAbsBounds().GetCenter();
    }

    const int drawTime = ai_debugTrajectory.GetBool() ? 1000 : 0;
    bool reached = false;
    for (int i = 0; i < 2; i++) {
        // The allowed arc height grows with distance: 400 units at a ratio of 0.5 allows 200.
        const float maxHeight = (firePos - targets[i]).Length() * projectileHeightToDistanceRatio;
        reached = vxAIBallistic::PredictTrajectory(firePos, targets[i], projectileSpeed, projectileGravity,
                                                   projectileClipModel, MASK_SHOT_RENDERMODEL, maxHeight, ignore,
                                                   aimAtEnt, drawTime, aimDir);
        // The second aim point is tried only when the first cannot be reached. If both fail,
        // aimDir is whatever the last prediction left in it.
        if (reached || !isActor) {
            break;
        }
    }
    return reached;
}

// Keeps at most one projectile waiting in the projectile member: a waiting one is reused and only
// prepared again with the new position and direction, otherwise one is spawned from projectileDef.
vxProjectile* vxAI::CreateProjectile(const vxVec3& pos, const vxVec3& dir) {
    if (!projectileDef) {
        // A script may ask for a missile of a monster that has none.
        gameLocal->PrintWarning("%s (%s) doesn't have a projectile specified", Name(), EntityDefName());
        return nullptr;
    }
    if (!projectile.GetEntity()) {
        vxEntity* ent = nullptr;
        gameLocal->SpawnEntityFromDict(*projectileDef, &ent);
        if (!ent) {
            gameLocal->RaiseError("Could not spawn entityDef '%s'", projectileDef->GetString("classname"));
        }
        if (!ent->IsOfClass(vxProjectile::Type)) {
            // The name is taken before the delete because the error message needs it once the
            // entity is gone.
            const vxStr className = ent->ClassName();
            delete ent;
            gameLocal->RaiseError("'%s' is not an vxProjectile", className.c_str());
        }
        projectile = ent;
    }
    vxProjectile* proj = static_cast<vxProjectile*>(projectile.GetEntity());
    proj->PrepareLaunch(this, pos, dir);
    return proj;
}

void vxAI::RemoveProjectile() {
    if (vxEntity* ent = projectile.GetEntity()) {
        // Removal goes through an event, while the handle is cleared at once, so the next
        // CreateProjectile spawns a fresh one.
        ent->PostEventAfterMs(&EV_Remove, 0);
        projectile = nullptr;
    }
}

vxAI::FireParams vxAI::MonsterFireParams() const {
    FireParams p;
    p.accuracy = spawnArgs.GetFloat(ATTACK_ACCURACY_KEY, "7");
    p.cone = spawnArgs.GetFloat(ATTACK_CONE_KEY, "70");
    p.spread = spawnArgs.GetFloat(PROJECTILE_SPREAD_KEY);
    p.numProjectiles = spawnArgs.GetInt(NUM_PROJECTILES_KEY, "1");
    p.fireMode = fireMode;
    p.noAim = spawnArgs.GetInt(NO_AIM_KEY) >= 1;
    return p;
}

vxProjectile* vxAI::LaunchProjectile(const char* jointName, vxEntity* target, bool clampToAttackCone) {
    if (!projectileDef) {
        gameLocal->PrintWarning("%s (%s) doesn't have a projectile specified", Name(), EntityDefName());
        return nullptr;
    }
    return LaunchProjectileWith(MonsterFireParams(), jointName, target, clampToAttackCone);
}

// Fires one salvo: find the muzzle, pull it out of walls, aim, add the error, clamp the yaw, then
// launch each projectile by mode. Needs a projectileDef or a projectile already waiting, because
// the projectile is used without a null check; LaunchProjectile tests for the projectileDef first.
vxProjectile* vxAI::LaunchProjectileWith(const FireParams& params, const char* jointName, vxEntity* target,
                                         bool clampToAttackCone) {
    const float accuracy = params.accuracy;
    const float cone = params.cone;
    const float spread = params.spread;
    const int numProjectiles = params.numProjectiles;
    const int mode = params.fireMode;

    vxVec3 muzzle;
    // GetMuzzle leaves axis alone when no joint is named, so it must start out valid.
    vxMat3 axis = viewAxis;
    GetMuzzle(jointName, muzzle, axis);
    if (!projectile.GetEntity()) {
        // The projectile must exist before aiming, since its bounds and clip model are used for
        // the muzzle trace.
        CreateProjectile(muzzle, axis[0]);
    }
    vxProjectile* lastProjectile = static_cast<vxProjectile*>(projectile.GetEntity());

    if (target && !params.noAim) {
        vxVec3 toTarget = target->PhysicsObject()->GetAbsBounds().GetCenter() - muzzle;
        toTarget.Normalize();
        axis = toTarget.ToMat3();
    } else {
        axis = viewAxis;
        // With a null target GetAimDir falls back to the forward direction.
        target = nullptr;
    }
    // The projectile's clip model points its cone along its third row.
    const vxVec3 forward = axis[0];
    axis[0] = -axis[2];
    axis[2] = forward;

    vxBounds projBounds;
    projBounds.FromTransformedBounds(lastProjectile->PhysicsObject()->GetBounds(), vxVec3(0, 0, 0), axis);
    const vxVec3 start = ProjectileStartPoint(projBounds, muzzle);
    // Never start inside a wall: the muzzle is where the projectile's box reaches from inside.
    vxTraceResult tr;
    // Sweeps from the start point out to the muzzle, ignoring the monster itself. An obstacle on
    // the way becomes the new muzzle position, so aiming must come after this.
    gameLocal->clip.Translation(tr, start, muzzle, lastProjectile->PhysicsObject()->GetClipModel(), axis,
                                MASK_SHOT_RENDERMODEL, this);
    muzzle = tr.endpos;

    vxVec3 dir;
    // The result is not looked at: the shot is fired even when no trajectory reaches the target.
    GetAimDir(muzzle, target, this, dir);
    vxAngles ang = dir.ToAngles();

    // A smooth aim error whose phase differs from monster to monster.
    const float t = static_cast<float>(gameLocal->time + entityNumber * 497) * 0.001f;
    // Accuracy is the largest error in degrees, so a higher value aims worse. The differing rates
    // keep pitch and yaw from swinging in step.
    ang.pitch += vxMath::Sin16(t * 5.1f) * accuracy;
    ang.yaw += vxMath::Sin16(t * 6.7f) * accuracy;

    // Done after the aim error, so the error cannot push the yaw out of the cone. Pitch is not
    // limited.
    if (clampToAttackCone) {
        float diff = ang.yaw - currentYaw;
        // Needed across the wrap: yaw 350 against currentYaw 10 differs by 340, which becomes -20
        // and passes a cone of 70.
        diff = vxAIMath::AngleNormalize180(diff);
        if (diff > cone) {
            ang.yaw = currentYaw + cone;
        } else if (diff < -cone) {
            ang.yaw = currentYaw - cone;
        }
    }
    axis = ang.ToMat3();

    float spreadStep = 0.0f;
    // The count test avoids a division by zero. A spread of 45 with 6 projectiles gives 90 / 5 /
    // 180 = 0.1 per step.
    if (mode == 1 && numProjectiles > 1) {
        spreadStep = (2.0f * spread / static_cast<float>(numProjectiles - 1)) / 180.0f;
    }
    // Only mode 2 changes this; in the other modes every projectile leaves from the muzzle itself.
    vxVec3 offset(0, 0, 0);
    for (int i = 0; i < numProjectiles; i++) {
        const int k = SpreadStep(i);
        vxVec3 projDir;
        switch (mode) {
            case 0: {
                // Random cone: a is the sine of a random angle up to spread, s a random roll
                // around the forward axis.
                const float a = vxMath::Sin(vxAIMath::DegToRad(spread * gameLocal->random.RandomFloat()));
                const float s = vxAIMath::DegToRad(360.0f) * gameLocal->random.RandomFloat();
                projDir = axis[0] + axis[2] * (a * vxMath::Sin(s)) - axis[1] * (a * vxMath::Cos(s));
                break;
            }
            case 1: {
                const float m = static_cast<float>(k < 0 ? -k : k);
                // Fan along axis[2], blended rather than rotated: with a step of 0.1, k = -2 gives
                // 0.8 forward and -0.2 along axis[2].
                projDir = axis[0] * (1.0f - m * spreadStep) + axis[2] * (static_cast<float>(k) * spreadStep);
                break;
            }
            case 2:
                projDir = axis[0];
                // Parallel shots from shifted starts: a spread of 8 with 3 projectiles gives
                // offsets 0, -8 and 8.
                offset = axis[2] * (spread * static_cast<float>(k));
                break;
            case 3: {
                const float a = vxMath::Sin(vxAIMath::DegToRad(spread * gameLocal->random.RandomFloat()));
                const float s = vxAIMath::DegToRad(360.0f) * gameLocal->random.RandomFloat();
                // Like mode 0 without the axis[1] part, so the scatter stays in the plane of
                // axis[0] and axis[2].
                projDir = axis[0] + axis[2] * (a * vxMath::Sin(s));
                break;
            }
            default: gameLocal->RaiseError("Unknown AI fire mode: %d", mode);
        }
        projDir.Normalize();
        // The first pass uses the projectile prepared above; later passes spawn their own.
        if (!projectile.GetEntity()) {
            CreateProjectile(muzzle, projDir);
        }
        lastProjectile = static_cast<vxProjectile*>(projectile.GetEntity());
        lastProjectile->Launch(muzzle + offset, projDir, vxVec3(0, 0, 0), 0.0f, 1.0f, 1.0f);
        // Letting go of the launched projectile makes the next pass create a new one and keeps
        // RemoveProjectile from removing a missile in flight.
        projectile = nullptr;
    }

    TriggerMuzzleFlash(muzzle);
    lastAttackTime = gameLocal->time;
    return lastProjectile;
}

// Picks a point inside the monster from which the projectile's box can be swept out to the muzzle.
vxVec3 vxAI::ProjectileStartPoint(const vxBounds& projectileBounds, const vxVec3& point) const {
    const vxBounds& ownBounds = monsterPhysics.GetAbsBounds();
    const vxVec3 ownSize = ownBounds[1] - ownBounds[0];
    const vxVec3 projSize = projectileBounds[1] - projectileBounds[0];
    // The projectile must be smaller on all three axes, or the inner box would be empty or inside
    // out. With own bounds of -16 to 16 and a projectile of -4 to 4, the inner box spans -12 to
    // 12.
    if (ownSize.x > projSize.x && ownSize.y > projSize.y && ownSize.z > projSize.z) {
        // Where the projectile's box, moving forward from the point, would lie wholly inside the monster.
        const vxBounds inner(ownBounds[0] + projectileBounds[1], ownBounds[1] + projectileBounds[0]);
        float scale;
        if (inner.RayIntersection(point, viewAxis[0], scale)) {
            return point + viewAxis[0] * scale;
        }
    }
    // Used when the projectile does not fit or the line along the view direction misses the inner
    // box.
    return ownBounds.GetCenter();
}

vxBounds vxAI::ProjectileClipBounds() const {
    return projectileClipModel ? projectileClipModel->GetBounds() : vxBounds(vxVec3(0, 0, 0));
}

// The joint offset is shifted by modelOffset in model space, then turned by the view axis and the
// gravity axis, in that order, before the physics origin is added.
vxVec3 vxAI::JointPositionNow(int joint) {
    vxVec3 offset;
    vxMat3 axis;
    animator.GetJointTransform(joint, gameLocal->time, offset, axis);
    return monsterPhysics.GetOrigin() + ((offset + modelOffset) * viewAxis) * monsterPhysics.GetGravityAxis();
}

void vxAI::GetMuzzle(const char* jointName, vxVec3& muzzle, vxMat3& axis) {
    if (!jointName || !*jointName) {
        const vxMat3& gravityAxis = monsterPhysics.GetGravityAxis();
        // Without a joint the muzzle lies 14 units ahead, raised against gravity by half the top
        // of the bounds: a top of 72 gives 36.
        muzzle = monsterPhysics.GetOrigin() + ToLocal(viewAxis[0], gravityAxis) * 14.0f -
                 monsterPhysics.GetGravityNormal() * (monsterPhysics.GetBounds()[1].z * 0.5f);
        return;
    }
    const int joint = animator.GetJointHandle(jointName);
    if (joint == -1) {
        gameLocal->RaiseError("Unknown joint '%s' on %s", jointName, EntityDefName());
    }
    vxVec3 offset;
    vxMat3 jointAxis;
    animator.GetJointTransform(joint, gameLocal->time, offset, jointAxis);
    muzzle = renderEntity.origin + offset * renderEntity.axis;
    axis = jointAxis * renderEntity.axis;
}

void vxAI::TriggerMuzzleFlash(const vxVec3&) {
    if (!g_muzzleFlash.GetBool()) {
        return;
    }
    // Negative seconds, so that adding it to the current time counts from the shot: time 2500
    // gives -2.5.
    const float timeOffset = -(static_cast<float>(gameLocal->time) * 0.001f);
    renderEntity.shaderParms[SHADERPARM_TIMEOFFSET] = timeOffset;
    renderEntity.shaderParms[SHADERPARM_DIVERSITY] = (gameLocal->random.RandomFloat() - 0.5f) * 2.0f;
    // The shader parms above are set even for a monster without a flash joint; only the light is
    // left out.
    if (flashJoint == -1) {
        return;
    }
    vxVec3 offset;
    vxMat3 jointAxis;
    animator.GetJointTransform(flashJoint, gameLocal->time, offset, jointAxis);
    ShowMuzzleFlashLight(renderEntity.origin + offset * renderEntity.axis, jointAxis * renderEntity.axis, timeOffset);
}

void vxAI::ShowMuzzleFlashLight(const vxVec3& origin, const vxMat3& axis, float timeOffset) {
    // A radius of zero or less on x means this monster has no flash light.
    if (muzzleFlashLight.lightRadius.x <= 0.0f) {
        return;
    }
    muzzleFlashLight.axis = axis;
    muzzleFlashLight.origin = origin;
    muzzleFlashLight.shaderParms[SHADERPARM_TIMEOFFSET] = timeOffset;
    if (gameRenderWorld) {
        // A handle of -1 means no light is in the world. A shot during a running flash reuses the
        // light and moves its end time on.
        if (muzzleFlashHandle == -1) {
            muzzleFlashHandle = gameRenderWorld->AddLightDef(&muzzleFlashLight);
        } else {
            gameRenderWorld->UpdateLightDef(muzzleFlashHandle, &muzzleFlashLight);
        }
    }
    muzzleFlashEnd = vxGameTime::TimeAfterMs(gameLocal->time, flashTime);
    RefreshVisuals();
}

// Has to be called repeatedly while a flash is lit: it ends the light once muzzleFlashEnd is
// reached and until then keeps it on the moving joint.
void vxAI::UpdateMuzzleFlash() {
    if (muzzleFlashHandle == -1) {
        return;
    }
    if (gameLocal->time >= muzzleFlashEnd) {
        if (gameRenderWorld) {
            gameRenderWorld->FreeLightDef(muzzleFlashHandle);
        }
        // Cleared even without a render world, so the next flash adds a new light instead of
        // updating a stale handle.
        muzzleFlashHandle = -1;
        return;
    }
    vxVec3 offset;
    animator.GetJointTransform(flashJoint, gameLocal->time, offset, muzzleFlashLight.axis);
    // Same transform as JointPositionNow, taken from the physics state rather than from
    // renderEntity.
    muzzleFlashLight.origin =
        monsterPhysics.GetOrigin() + ((offset + modelOffset) * viewAxis) * monsterPhysics.GetGravityAxis();
    if (gameRenderWorld) {
        gameRenderWorld->UpdateLightDef(muzzleFlashHandle, &muzzleFlashLight);
    }
}
