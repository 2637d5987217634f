// Phantom objects: props that shake and are thrown at an actor.
#include "game/entities/PhantomObjects.h"

#include <cstdint>

#include "collision/CollisionModel.h"
#include "core/math/Matrix.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/actors/Actor.h"
#include "game/ai/AI.h"
#include "game/movers/Moveable.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"

namespace {

// Shakes a group of target props and then throws them at an actor's eyes. Activation picks the
// actor and gives each target a throw time in timeOffsets, and Think then passes the visible,
// scheduled targets to UpdateObject, which waits, shakes or throws. timeOffsets and lastTargetPos
// run parallel to the target list, so one index must mean the same prop in all three. An offset of
// 0 marks a prop that has no throw left.
const int CONTENTS_OPAQUE = 2;
const float THROW_MAX_HEIGHT = 256.0f;
const float MOVEABLE_DAMAGE_SECONDS = 2.5f;
// Saves of this build carry no last target positions.
const int BUILD_WITHOUT_POSITIONS = 1262;
// A shake time of 0 would divide by zero in the frame the object is thrown.
const float MIN_SHAKE_SECONDS = 0.016f;

// Lets game time be summed in 64 bits and stop at the int limits instead of wrapping: 2147483000 +
// 5000 gives 2147483647.
int ClampToInt(int64_t value) {
    return static_cast<int>(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value);
}

int Milliseconds(float seconds) { return vxMath::FloatToIntSat(seconds * 1000.0f); }

}  // namespace

vxPhantomObjects::vxPhantomObjects()
    : endTime(0), throwTime(0.0f), shakeTime(0.0f), shakeAngles(0, 0, 0), speed(0.0f), minWait(0), maxWait(0) {
    timeOffsets.SetGranularity(16);
    lastTargetPos.SetGranularity(16);
    entityFlags.neverDormant = false;
}

void vxPhantomObjects::Spawn() {
    const float time = spawnArgs.GetFloat("time", "5");
    speed = spawnArgs.GetFloat("speed", "1200");
    shakeTime = spawnArgs.GetFloat("shake_time", "1");
    // The time key covers the shake and the throws together. With the defaults, 5 - 1 leaves 4
    // seconds over which the throws are spread. If the shake is longer than the total, the spread
    // becomes 0 and the props go together.
    throwTime = time - shakeTime;
    if (throwTime < 0.0f) {
        throwTime = 0.0f;
    }
    minWait = Milliseconds(spawnArgs.GetFloat("min_wait", "1"));
    maxWait = Milliseconds(spawnArgs.GetFloat("max_wait", "3"));
    spawnArgs.GetVector("shake_ang", "65 65 65", shakeAngles);
    Hide();
    physics->SetContents(0);
}

// Works as a toggle: activating a running object stops it and leaves the schedule unused until the
// next activation builds a new one.
void vxPhantomObjects::Event_Activate(vxEntity* activator) {
    if (thinkFlags & THINK_LOGIC) {
        ClearActivityFlags(THINK_LOGIC);
        return;
    }
    // Must come before the count is taken, since the schedule is indexed by target position.
    RemoveNullTargets();
    const int n = targets.Num();
    if (!n) {
        return;
    }
    target = activator && activator->IsOfClass(vxActor::Type) ? activator : gameLocal->LocalPlayer();
    const float seconds = spawnArgs.GetFloat("end_time", "0");
    // Zero means each prop is thrown once. Any other value is an absolute game time up to which
    // props are rescheduled.
    endTime = seconds == 0.0f ? 0 : ClampToInt(static_cast<int64_t>(gameLocal->time) + Milliseconds(seconds));

    const int had = lastTargetPos.Num();
    timeOffsets.SetNum(n);
    lastTargetPos.SetNum(n);
    // Gives added slots a defined position even if the method returns below for want of an actor.
    for (int i = had; i < n; i++) {
        lastTargetPos[i].Zero();
    }
    const vxActor* actor = ThrowTarget();
    if (!actor) {
        return;
    }
    const vxVec3 eye = actor->EyePoint();

    // Partial sums with shrinking steps, then scaled to spread over the throw time.
    float t = 0.0f;
    for (int i = 0; i < n; i++) {
        timeOffsets[i] = vxMath::FloatToIntSat(t * 1000.0f);
        lastTargetPos[i] = eye;
        const float r = gameLocal->random.RandomFloat();
        t += (1.0f - static_cast<float>(i) / static_cast<float>(n)) * (r + 1.0f) * 0.5f + 0.1f;
    }
    // t is at least 0.6 after the first pass, so the division is sound. With two targets, random
    // values of 0 and a throw time of 4, the offsets are 0 and 600 ms and t ends at 0.95. The
    // scale of about 4.21 moves the second to 2526 ms.
    const float scale = throwTime / t;
    const float start = static_cast<float>(ClampToInt(static_cast<int64_t>(gameLocal->time) + Milliseconds(shakeTime)));
    for (int i = 0; i < n; i++) {
        // From here on the offsets are absolute game times. Starting one shake time from now gives
        // the first prop its full shake.
        timeOffsets[i] = vxMath::FloatToIntSat(static_cast<float>(timeOffsets[i]) * scale + start);
    }
    SetActivityFlags(THINK_LOGIC);
}

// Looks the entity up again on each call, so an actor removed during a run yields null.
vxActor* vxPhantomObjects::ThrowTarget() const {
    vxEntity* ent = target.GetEntity();
    return ent && ent->IsOfClass(vxActor::Type) ? static_cast<vxActor*>(ent) : nullptr;
}

int vxPhantomObjects::NextThrowTime() {
    if (endTime == 0) {
        return 0;
    }
    int64_t next = static_cast<int64_t>(gameLocal->time) + minWait;
    const int64_t range = static_cast<int64_t>(maxWait) - minWait;
    // Equal waits would make the remainder below divide by zero. With waits of 1000 and 3000 ms
    // the added part is 0 to 1999, so the upper wait is never quite reached.
    if (range != 0) {
        next += gameLocal->random.RandomInt() % range;
    }
    return ClampToInt(next);
}

void vxPhantomObjects::UpdateObject(int i, vxEntity* ent, const vxVec3& toPos) {
    vxPhysics* phys = ent->PhysicsObject();
    // Seconds left until the throw, negative once it is due.
    const float time = static_cast<float>(static_cast<int64_t>(timeOffsets[i]) - gameLocal->time) * 0.001f;
    if (time > shakeTime) {
        return;
    }
    vxTraceResult tr;
    gameLocal->ClipTranslation(tr, phys->GetOrigin(), toPos, mat3Identity, CONTENTS_OPAQUE, ent);
    const vxActor* actor = ThrowTarget();
    // The aim point follows the eyes only while the path is clear or ends at the actor. Behind
    // cover, the prop is thrown at the last position seen.
    if (tr.fraction >= 1.0f || gameLocal->GetTraceEntity(tr) == actor) {
        lastTargetPos[i] = toPos;
    }

    if (time < 0.0f) {
        const vxVec3 dir = vxAI::PredictTrajectory(phys->GetOrigin(), lastTargetPos[i], speed, phys->GetGravity(),
                                                   phys->GetClipModel(), phys->GetClipMask(), THROW_MAX_HEIGHT, ent,
                                                   actor, ai_debugTrajectory.GetBool());
        phys->SetLinearVelocity(dir * speed);
        // Becomes 0 when there is no end time, which makes Think skip this prop from the next
        // frame.
        timeOffsets[i] = NextThrowTime();
        if (ent->IsOfClass(vxMoveable::Type)) {
            static_cast<vxMoveable*>(ent)->EnableDamage(true, MOVEABLE_DAMAGE_SECONDS);
        }
        return;
    }
    // Drawn into locals because the order in which call arguments are evaluated is unspecified,
    // and the random sequence would depend on it.
    const float c1 = gameLocal->random.CRandomFloat();
    const float c2 = gameLocal->random.CRandomFloat();
    const float c3 = gameLocal->random.CRandomFloat();
    // Grows from 0 to 1 as the throw nears: with a shake time of 1 and 0.25 seconds left, the spin
    // has 0.75 of its strength.
    const float fade = 1.0f - time / (shakeTime > MIN_SHAKE_SECONDS ? shakeTime : MIN_SHAKE_SECONDS);
    phys->SetAngularVelocity(vxVec3(c1 * shakeAngles.x, c2 * shakeAngles.y, c3 * shakeAngles.z) * fade);
}

void vxPhantomObjects::Think() {
    if (CheckDormant()) {
        return;
    }
    if (!(thinkFlags & THINK_LOGIC)) {
        ClearActivityFlags(thinkFlags);
        return;
    }
    const vxActor* actor = ThrowTarget();
    if (!actor) {
        ClearActivityFlags(THINK_LOGIC);
        return;
    }
    // The last pass of a finished run still shakes and throws.
    if (actor->health < 1 || (endTime != 0 && gameLocal->time > endTime) || gameLocal->inCinematic) {
        ClearActivityFlags(THINK_LOGIC);
    }
    const vxVec3 toPos = actor->EyePoint();
    int count = 0;
    // The target list can change after activation, so the shorter length bounds both. Dead targets
    // are skipped, not removed, to keep the indices aligned.
    const int n = targets.Num() < timeOffsets.Num() ? targets.Num() : timeOffsets.Num();
    for (int i = 0; i < n; i++) {
        vxEntity* ent = targets[i].GetEntity();
        if (!ent || ent->IsHidden() || timeOffsets[i] == 0) {
            continue;
        }
        count++;
        UpdateObject(i, ent, toPos);
    }
    // Props still waiting count too, so thinking ends only when none is scheduled and visible.
    if (!count) {
        ClearActivityFlags(THINK_LOGIC);
    }
}

void vxPhantomObjects::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(endTime);
    savefile->WriteFloat(throwTime);
    savefile->WriteFloat(shakeTime);
    savefile->WriteVec3(shakeAngles);
    savefile->WriteFloat(speed);
    savefile->WriteInt(minWait);
    savefile->WriteInt(maxWait);
    savefile->WriteInt(target.GetSpawnId());
    savefile->WriteInt(timeOffsets.Num());
    for (int i = 0; i < timeOffsets.Num(); i++) {
        savefile->WriteInt(timeOffsets[i]);
    }
    // No second length is written: the two lists are always resized together, and Restore relies
    // on that.
    for (int i = 0; i < lastTargetPos.Num(); i++) {
        savefile->WriteVec3(lastTargetPos[i]);
    }
}

void vxPhantomObjects::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(endTime);
    savefile->ReadFloat(throwTime);
    savefile->ReadFloat(shakeTime);
    savefile->ReadVec3(shakeAngles);
    savefile->ReadFloat(speed);
    savefile->ReadInt(minWait);
    savefile->ReadInt(maxWait);
    int spawnId;
    savefile->ReadInt(spawnId);
    target.SetSpawnId(spawnId);
    const bool withPositions = savefile->GetBuildNumber() != BUILD_WITHOUT_POSITIONS;
    int num;
    savefile->ReadInt(num);
    // An entry is a 4-byte time plus, where present, a 12-byte position. Dividing the remaining
    // bytes avoids overflow on a huge count: 100 bytes allow 6 entries of 16, so 7 is rejected
    // before the lists are sized.
    const int bytesPerEntry = withPositions ? 16 : 4;
    if (num < 0 || num > savefile->Remaining() / bytesPerEntry) {
        savefile->Error("vxPhantomObjects::Restore: bad list length %d", num);
    }
    timeOffsets.SetNum(num);
    lastTargetPos.SetNum(num);
    for (int i = 0; i < num; i++) {
        savefile->ReadInt(timeOffsets[i]);
    }
    for (int i = 0; i < num; i++) {
        if (withPositions) {
            savefile->ReadVec3(lastTargetPos[i]);
        } else {
            lastTargetPos[i].Zero();
        }
    }
}
