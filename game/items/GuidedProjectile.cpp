// Guided projectiles and the homing-cube missile: the target picked at launch, the steering of
// each frame, the burst, and the cube's kill and return.
#include "game/items/GuidedProjectile.h"

#include "core/math/Matrix.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "game/SaveGame.h"
#include "game/actors/Actor.h"
#include "game/ai/AI.h"
#include "game/entities/SmokeParticles.h"
#include "game/player/Player.h"
#include "renderer/Model.h"

// Launch runs the base projectile's launch first, then picks an enemy and turns the resulting
// velocity into flight angles and a speed. From then on each Think rewrites velocity and axis
// before handing over to the base Think. The steering reads GetSeekPosition and speed anew every
// frame, so the cube redirects a flight by overriding the first and accelerates it by changing the
// second. It makes two legs this way, out to its target and back to its owner, and KillTarget
// switches from one to the other. Steering needs state to be LAUNCHED.
CLASS_DECLARATION(vxProjectile, vxGuidedProjectile)
END_CLASS

CLASS_DECLARATION(vxGuidedProjectile, vxHomingCubeMissile)
END_CLASS

namespace {

const int SND_CHANNEL_ANY = 0;
const int SND_CHANNEL_BODY = 3;
const int SND_CHANNEL_ONESHOT = 4;
// What a player's aiming trace stops at: solid, body and render models.
const int AIM_TRACE_MASK = 0x901;
const float AIM_TRACE_LENGTH = 1000.0f;
const int WOBBLE_MSEC = 200;
// Converts turn_max from degrees per second to degrees per Think call. The steering does not scale
// by elapsed time, so the real turn rate depends on Think running at this rate.
const float FRAMES_PER_SECOND = 60.0f;
const float EYE_DROP = 12.0f;
const float ARRIVAL_DIST = 32.0f;
// Counted from orbitTime, the moment of the kill.
const int ORBIT_SMOKE_MSEC = 1500;

float ClampAngle(float a, float limit) { return a < -limit ? -limit : (a > limit ? limit : a); }

}  // namespace

vxGuidedProjectile::vxGuidedProjectile()
    : speed(0.0f),
      randomScale(0.0f, 0.0f, 0.0f),
      randomAngles(0.0f, 0.0f, 0.0f),
      flightAngles(0.0f, 0.0f, 0.0f),
      randomUpdateTime(0),
      turnMax(0.0f),
      clampDist(0.0f),
      burstMode(false),
      unguided(false),
      burstDist(0.0f),
      burstVelocity(0.0f) {}

// An AI owner hands over its current enemy, which may be none. A player gets what the view ray
// hits, or HealthiestEnemy when that is nothing, not an actor or a teammate. With any other owner,
// or none, enemy is left as it was.
void vxGuidedProjectile::PickEnemy() {
    vxEntity* ownerEnt = owner.GetEntity();
    if (!ownerEnt) {
        return;
    }
    if (ownerEnt->IsOfClass(vxAI::Type)) {
        enemy = static_cast<vxAI*>(ownerEnt)->GetEnemy();
        return;
    }
    if (!ownerEnt->IsOfClass(vxPlayer::Type)) {
        return;
    }
    vxPlayer* player = static_cast<vxPlayer*>(ownerEnt);
    const vxVec3 eye = player->EyePoint();
    vxTraceResult tr;
    vxMat3 identity;
    identity.Identity();
    gameLocal->ClipTranslation(tr, eye, eye + player->ViewAxis()[0] * AIM_TRACE_LENGTH, identity, AIM_TRACE_MASK,
                               ownerEnt);
    if (tr.fraction < 1.0f) {
        enemy = gameLocal->GetTraceEntity(tr);
    }
    // Checked through enemy rather than the trace, so a miss and an unsuitable hit such as a wall
    // take the same fallback.
    vxEntity* aimed = enemy.GetEntity();
    if (!aimed || !aimed->IsOfClass(vxActor::Type) || static_cast<vxActor*>(aimed)->Team() == player->Team()) {
        enemy = player->HealthiestEnemy();
    }
}

// The base launch must come first, because the flight angles and the speed are read back from the
// velocity it gave the physics object.
void vxGuidedProjectile::Launch(const vxVec3& start, const vxVec3& dir, const vxVec3& pushVelocity, float timeSinceFire,
                                float launchPower, float dmgPower) {
    vxProjectile::Launch(start, dir, pushVelocity, timeSinceFire, launchPower, dmgPower);
    PickEnemy();
    const vxVec3 velocity = physicsObj.GetLinearVelocity();
    flightAngles = velocity.ToAngles();
    speed = velocity.Length();
    spawnArgs.GetAngles("random", "15 15 0", randomScale);
    // With the default of 180 degrees per second this gives 180 / 60 = 3 degrees per frame on each
    // angle.
    turnMax = spawnArgs.GetFloat("turn_max", "180") / FRAMES_PER_SECOND;
    clampDist = spawnArgs.GetFloat("clamp_dist", "256");
    burstMode = spawnArgs.GetBool("burstMode", "0");
    unguided = false;
    burstDist = spawnArgs.GetFloat("burstDist", "64");
    burstVelocity = spawnArgs.GetFloat("burstVelocity", "1.25");
    RefreshVisuals();
}

// Actors are aimed at 12 units below the eye point, other entities at their origin. The result is
// taken fresh on each call, so a moving target is followed.
void vxGuidedProjectile::GetSeekPosition(vxVec3& out) {
    vxEntity* target = enemy.GetEntity();
    if (target) {
        if (target->IsOfClass(vxActor::Type)) {
            out = static_cast<vxActor*>(target)->EyePoint();
            out.z -= EYE_DROP;
        } else {
            out = target->PhysicsObject()->GetOrigin(0);
        }
        return;
    }
    // Without a target: the point two seconds ahead, so it keeps flying straight.
    out = physicsObj.GetOrigin(0) + physicsObj.GetLinearVelocity() * 2.0f;
}

void vxGuidedProjectile::Think() {
    if (state == LAUNCHED && !unguided) {
        vxVec3 seek;
        GetSeekPosition(seek);
        // The wobble is drawn again only after 200 ms and held in between, so the shot swerves
        // instead of jittering each frame. With the default scale pitch and yaw each get up to 15
        // degrees either way and roll gets none.
        if (randomUpdateTime < gameLocal->time) {
            for (int i = 0; i < 3; i++) {
                randomAngles[i] = randomScale[i] * gameLocal->random.CRandomFloat();
            }
            randomUpdateTime = gameLocal->time + WOBBLE_MSEC;
        }
        // The flight frame carries the line of flight in its third row: the nose lies along it,
        // or a shot without a target would pitch away from its straight line.
        const vxVec3 nose = physicsObj.GetOrigin(0) + physicsObj.GetAxis(0)[2] * 10.0f;
        vxVec3 dir = seek - nose;
        const float dist = dir.Length();
        dir.Normalize();
        // Scales the wobble down inside clampDist: at 64 units with the default 256 the factor is
        // 0.25, so a 15 degree wobble becomes 3.75. A clampDist of zero keeps the full wobble at
        // every distance and avoids the division.
        float frac = clampDist != 0.0f ? dist / clampDist : 1.0f;
        // Written as a negated test so that a NaN also ends up as 1.
        if (!(frac <= 1.0f)) {
            frac = 1.0f;
        }
        vxAngles diff = dir.ToAngles() - flightAngles + randomAngles * frac;
        // Brings the difference into the half turn either way before clamping. Without it, going
        // from 170 to -170 degrees would count as -340 and turn the long way round instead of by
        // 20.
        diff.Normalize180();
        for (int i = 0; i < 3; i++) {
            diff[i] = ClampAngle(diff[i], turnMax);
        }
        flightAngles += diff;
        dir = flightAngles.ToForward();
        vxVec3 velocity = dir * speed;
        // The burst happens once: unguided skips this whole block from the next frame on, so the
        // shot keeps this last direction and boosted velocity. The speed field itself is not
        // raised.
        if (burstMode && dist < burstDist) {
            unguided = true;
            velocity *= burstVelocity;
        }
        physicsObj.SetLinearVelocity(velocity);
        // The axis has to follow the velocity, since the next frame finds the nose from the axis.
        physicsObj.SetAxis(LaunchFrame(dir));
    }
    vxProjectile::Think();
}

// Restore must read the fields in exactly this order. The enemy goes out as a spawn id, not as a
// pointer.
void vxGuidedProjectile::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(enemy.GetSpawnId());
    savefile->WriteFloat(speed);
    savefile->WriteAngles(randomScale);
    savefile->WriteAngles(randomAngles);
    savefile->WriteInt(randomUpdateTime);
    savefile->WriteFloat(turnMax);
    savefile->WriteFloat(clampDist);
    savefile->WriteAngles(flightAngles);
    savefile->WriteBool(burstMode);
    savefile->WriteBool(unguided);
    savefile->WriteFloat(burstDist);
    savefile->WriteFloat(burstVelocity);
}

void vxGuidedProjectile::Restore(vxRestoreGame* savefile) {
    int enemyId;
    savefile->ReadInt(enemyId);
    enemy.SetSpawnId(enemyId);
    savefile->ReadFloat(speed);
    savefile->ReadAngles(randomScale);
    savefile->ReadAngles(randomAngles);
    savefile->ReadInt(randomUpdateTime);
    savefile->ReadFloat(turnMax);
    savefile->ReadFloat(clampDist);
    savefile->ReadAngles(flightAngles);
    savefile->ReadBool(burstMode);
    savefile->ReadBool(unguided);
    savefile->ReadFloat(burstDist);
    savefile->ReadFloat(burstVelocity);
}

vxHomingCubeMissile::vxHomingCubeMissile()
    : startingVelocity(0.0f, 0.0f, 0.0f),
      endingVelocity(0.0f, 0.0f, 0.0f),
      accelTime(0.0f),
      launchTime(0),
      killing(false),
      returning(false),
      destination(0.0f, 0.0f, 0.0f),
      orbitOrigin(0.0f, 0.0f, 0.0f),
      orbitTime(0),
      killSmokeTime(0),
      killSmoke(nullptr) {}

void vxHomingCubeMissile::Spawn() {
    startingVelocity.Zero();
    endingVelocity.Zero();
    accelTime = 0.0f;
    launchTime = 0;
    killing = false;
    returning = false;
    killSmoke = nullptr;
    killSmokeTime = 0;
}

// The start point is shifted before the guided launch, which also picks the enemy that the choice
// of destination below depends on.
void vxHomingCubeMissile::Launch(const vxVec3& start, const vxVec3& dir, const vxVec3& pushVelocity,
                                 float timeSinceFire, float launchPower, float dmgPower) {
    vxVec3 offset;
    spawnArgs.GetVector("launchOffset", "0 0 -4", offset);
    const vxVec3 newStart = start + dir * spawnArgs.GetFloat("launchDist", "0") + offset;
    vxGuidedProjectile::Launch(newStart, dir, pushVelocity, timeSinceFire, launchPower, dmgPower);

    vxEntity* target = enemy.GetEntity();
    if (target && target->IsOfClass(vxActor::Type)) {
        // A zero destination means there is no fixed point, and GetSeekPosition then follows the
        // enemy. Without an actor to chase, the cube flies to a point 256 units ahead of the
        // unshifted start and turns back from there.
        destination.Zero();
    } else {
        destination = start + dir * 256.0f;
    }
    // With no clip mask nothing stops the cube, so arrival is decided by distance in Think.
    physicsObj.SetClipMask(0);
    spawnArgs.GetVector("startingVelocity", "15 0 0", startingVelocity);
    spawnArgs.GetVector("endingVelocity", "1500 0 0", endingVelocity);
    accelTime = spawnArgs.GetFloat("accelTime", "5");
    // The third row of the axis is the line of flight; only the length of startingVelocity counts,
    // not its direction.
    physicsObj.SetLinearVelocity(physicsObj.GetAxis(0)[2] * startingVelocity.Length());
    killing = false;
    launchTime = gameLocal->time;
    RefreshVisuals();
    vxEntity* ownerEnt = owner.GetEntity();
    if (ownerEnt && ownerEnt->IsOfClass(vxPlayer::Type)) {
        // The player holds this pointer until the cube is back, when Think sets it to null again.
        static_cast<vxPlayer*>(ownerEnt)->SetHomingCube(this);
    }
}

// The order matters: the way back outranks a fixed destination, which would otherwise hold the
// cube at its turning point. If the owner is gone or no actor, a returning cube falls through to
// the other two cases.
void vxHomingCubeMissile::GetSeekPosition(vxVec3& out) {
    vxEntity* ownerEnt = owner.GetEntity();
    if (returning && ownerEnt && ownerEnt->IsOfClass(vxActor::Type)) {
        out = static_cast<vxActor*>(ownerEnt)->EyePoint();
        return;
    }
    if (destination != vxVec3(0.0f, 0.0f, 0.0f)) {
        out = destination;
        return;
    }
    vxGuidedProjectile::GetSeekPosition(out);
}

void vxHomingCubeMissile::Think() {
    if (state != LAUNCHED) {
        return;
    }
    const int now = gameLocal->time;
    // The smoke stays at the point stored at the kill while the cube is already flying home. When
    // EmitSmoke returns false its start time is set to now, so emission begins again.
    if (killing && now < orbitTime + ORBIT_SMOKE_MSEC && gameLocal->smokeParticles) {
        vxMat3 identity;
        identity.Identity();
        if (!gameLocal->smokeParticles->EmitSmoke(killSmoke, killSmokeTime, gameLocal->random.CRandomFloat(),
                                                  orbitOrigin, identity)) {
            killSmokeTime = now;
        }
    }
    // Speed is worked out from the time since launch, not added up per frame: 2500 ms into the
    // default 5 seconds pct is 0.5. Once the time is over the last speed stays. A kill ends the
    // ramp early, or it would overwrite the reduced speed KillTarget sets.
    if (!killing && accelTime != 0.0f &&
        static_cast<float>(now) < static_cast<float>(launchTime) + accelTime * 1000.0f) {
        const float pct = static_cast<float>(now - launchTime) * 0.001f / accelTime;
        speed = (startingVelocity + (startingVelocity + endingVelocity) * pct).Length();
    }
    vxGuidedProjectile::Think();

    // Measured again after the move, so arrival is judged on this frame's position. Within 32
    // units the outward leg ends in KillTarget and the homeward leg ends the cube.
    vxVec3 seek;
    GetSeekPosition(seek);
    if ((physicsObj.GetOrigin(0) - seek).Length() >= ARRIVAL_DIST) {
        return;
    }
    if (returning) {
        StopSound(SND_CHANNEL_ANY, false);
        PlaySoundByKey("snd_return", SND_CHANNEL_ONESHOT, 0, false, nullptr);
        Hide();
        // The hidden entity lives on for two seconds after the return sound starts. Setting
        // FIZZLED below makes Think return at once during that time, so the arrival is handled
        // only once.
        PostEventAfterSec(&EV_ImmediateRemove, 2.0f);
        vxEntity* ownerEnt = owner.GetEntity();
        if (ownerEnt && ownerEnt->IsOfClass(vxPlayer::Type)) {
            static_cast<vxPlayer*>(ownerEnt)->SetHomingCube(nullptr);
        }
        state = FIZZLED;
    } else if (!killing) {
        KillTarget(physicsObj.GetAxis(0)[0]);
    }
}

// Begins the way back in every case, at 65 percent of the speed. Without an actor as target that
// is all it does; otherwise it also deals the damage and sets up the smoke.
void vxHomingCubeMissile::KillTarget(const vxVec3& dir) {
    speed *= 0.65f;
    killing = false;
    returning = true;
    flySmokeTime = 0;

    vxEntity* target = enemy.GetEntity();
    if (!target || !target->IsOfClass(vxActor::Type)) {
        return;
    }
    vxActor* victim = static_cast<vxActor*>(target);
    killing = true;
    // Taken once, so the smoke does not follow the body if it moves.
    orbitOrigin = victim->PhysicsObject()->GetAbsBounds(-1).GetCenter();
    orbitTime = gameLocal->time;
    killSmokeTime = 0;
    const char* smokeName = spawnArgs.GetString("smoke_kill", "");
    if (smokeName[0] && declManager) {
        killSmoke = static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, smokeName, true));
        killSmokeTime = gameLocal->time;
    }
    vxEntity* ownerEnt = owner.GetEntity();
    // Must come before Damage, which may change the health that sets the size of the gift. Bosses,
    // victims already dead and dead players give nothing.
    if (ownerEnt && victim->health > 0 && ownerEnt->IsOfClass(vxPlayer::Type) && ownerEnt->health > 0 &&
        !victim->spawnArgs.GetBool("boss", "0")) {
        static_cast<vxPlayer*>(ownerEnt)->GiveHealthPool(static_cast<float>(victim->health));
    }
    victim->Damage(this, ownerEnt, dir, spawnArgs.GetString("def_damage", ""), 1.0f, INVALID_JOINT);
    victim->GetAFPhysics()->SetTimeScale(0.25f);
    PlaySoundByKey("snd_explode", SND_CHANNEL_BODY, 0, false, nullptr);
}

// Writes only the cube's own fields, in the order Restore reads them. The smoke times are saved
// too, so a kill in progress goes on smoking after a load.
void vxHomingCubeMissile::Save(vxSaveGame* savefile) const {
    savefile->WriteVec3(startingVelocity);
    savefile->WriteVec3(endingVelocity);
    savefile->WriteFloat(accelTime);
    savefile->WriteInt(launchTime);
    savefile->WriteBool(killing);
    savefile->WriteBool(returning);
    savefile->WriteVec3(destination);
    savefile->WriteInt(orbitTime);
    savefile->WriteVec3(orbitOrigin);
    savefile->WriteInt(killSmokeTime);
    savefile->WriteParticle(killSmoke);
}

void vxHomingCubeMissile::Restore(vxRestoreGame* savefile) {
    savefile->ReadVec3(startingVelocity);
    savefile->ReadVec3(endingVelocity);
    savefile->ReadFloat(accelTime);
    savefile->ReadInt(launchTime);
    savefile->ReadBool(killing);
    savefile->ReadBool(returning);
    savefile->ReadVec3(destination);
    savefile->ReadInt(orbitTime);
    savefile->ReadVec3(orbitOrigin);
    savefile->ReadInt(killSmokeTime);
    savefile->ReadParticle(killSmoke);
}
