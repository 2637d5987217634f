// What an actor sees and where it looks from: the eye along gravity, the field of view, lines of
// sight, aim points, blinking and the walks over its enemy list, with their script events.
#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/actors/AFAttachment.h"
#include "game/actors/Actor.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics.h"
#include "game/script/ScriptThread.h"

namespace {

// Derives the eye position from the physics origin and gravity, then feeds it to the view cone
// test, the point trace and the sight targets. Sight checks run from cheap to costly: hidden flag,
// cone, then a trace that may go through a caller's cache. Blinking is a timer: UpdateEyeBlink
// starts the lids once blinkTime is reached and draws the next time, while the eye focus events
// open and close that gate. The enemy queries walk one linked list and pass over hidden actors.
const int CONTENTS_OPAQUE_MASK = 2;
// The eyelids' channel blends in over one millisecond and out over two frames.
const int BLINK_BLEND_MS = 1;
const int EYE_FOCUS_BLEND_FRAMES = 2;

}  // namespace

void vxActor::SetEyeHeight(float height) { eyeOffset.z = height; }

float vxActor::EyeHeight() const { return eyeOffset.z; }

vxVec3 vxActor::EyeOffset() const { return PhysicsObject()->GetGravityNormal() * -eyeOffset.z; }

vxVec3 vxActor::EyePoint() const {
    // The gravity normal points down, so subtracting it raises the eye: with gravity (0, 0, -1)
    // and eyeOffset.z 68, the eye is 68 units above the origin.
    return PhysicsObject()->GetOrigin() - PhysicsObject()->GetGravityNormal() * eyeOffset.z;
}

void vxActor::GetViewPosition(vxVec3& origin, vxMat3& axis) const {
    origin = EyePoint();
    axis = viewAxis;
}

void vxActor::GetAimPoints(const vxVec3& lastSightPos, vxVec3& headPos, vxVec3& chestPos) const {
    headPos = lastSightPos - PhysicsObject()->GetGravityNormal() * eyeOffset.z;
    chestPos = (headPos + lastSightPos + PhysicsObject()->GetBounds().GetCenter()) * 0.5f;
}

float vxActor::SetFov(float fov) {
    // Stores the cosine of half the angle, so the cone test is a plain dot product: 90 degrees
    // gives cos 45, about 0.707, and 360 gives -1, which takes in all directions.
    fovDot = vxMath::Cos(fov * vxMath::Pi / 180.0f * 0.5f);
    return fovDot;
}

bool vxActor::PointInFov(const vxVec3& pos) const {
    const vxVec3& gravityDir = PhysicsObject()->GetGravityNormal();
    vxVec3 delta = pos - EyePoint();
    // Only the horizontal direction counts.
    delta -= gravityDir * (delta * gravityDir);
    delta.Normalize();
    const float dot = viewAxis[0] * delta;
    // A point exactly on the cone's edge counts as inside.
    return !(fovDot > dot);
}

bool vxActor::CheckFov(const vxVec3& pos) const {
    // An fov of 0 gives a cosine of exactly 1 and means no limit here, not an empty cone.
    // CanSeeEntityFrom makes the same exception.
    if (fovDot == 1.0f) {
        return true;
    }
    return PointInFov(pos);
}

// The trace starts at the eye passed in, but the cone test measures from this actor's own
// EyePoint, so the two can differ when a caller supplies another position.
bool vxActor::CanSeeEntityFrom(const vxVec3& eye, vxEntity* ent, bool useFov, vxClipTraceCache* sightCache) {
    if (!ent || ent->IsHidden()) {
        return false;
    }
    // Actors are looked at eye to eye; other entities are sought at their physics origin.
    const vxVec3 toPos =
        ent->IsOfClass(vxActor::Type) ? static_cast<vxActor*>(ent)->EyePoint() : ent->PhysicsObject()->GetOrigin();
    if (useFov && fovDot != 1.0f && !PointInFov(toPos)) {
        return false;
    }
    if (sightCache) {
        const vxTraceResult& tr = gameLocal->clip.CachedTranslation(*sightCache, eye, toPos, nullptr, mat3Identity,
                                                                    CONTENTS_OPAQUE_MASK, this);
        // The trace may stop short and still succeed if what it hit is the target itself.
        return tr.fraction >= 1.0f || gameLocal->GetTraceEntity(tr) == ent;
    }
    vxTraceResult tr;
    gameLocal->clip.Translation(tr, eye, toPos, nullptr, mat3Identity, CONTENTS_OPAQUE_MASK, this);
    return tr.fraction >= 1.0f || gameLocal->GetTraceEntity(tr) == ent;
}

bool vxActor::PointVisible(const vxVec3& point) const {
    vxTraceResult results;
    // The end is raised one unit along world z, whatever the gravity, so a point lying on a floor
    // is tested just above it. Here a hit on anything fails.
    const vxVec3 end = point + vxVec3(0.0f, 0.0f, 1.0f);
    gameLocal->clip.Translation(results, EyePoint(), end, nullptr, mat3Identity, CONTENTS_OPAQUE_MASK, this);
    return results.fraction >= 1.0f;
}

// The next blink from now, one draw of the game's generator; the sum is a float, as in a script.
static int NextBlinkTime(int blinkMin, int blinkMax) {
    // With time 10000, limits 500 and 8000 and a draw of 0.5, the result is 10000 + 500 + 3750 =
    // 14250.
    const float when = static_cast<float>(gameLocal->time) + static_cast<float>(blinkMin) +
                       gameLocal->random.RandomFloat() * static_cast<float>(blinkMax - blinkMin);
    return vxMath::FloatToIntSat(when);
}

void vxActor::UpdateEyeBlink() {
    if (!blinkAnim || health <= 0 || !allowEyeFocus) {
        return;
    }
    if (gameLocal->time < blinkTime) {
        return;
    }
    vxAFAttachment* headEnt = head.GetEntity();
    vxAnimator* eyeAnimator = headEnt ? headEnt->GetAnimator() : &animator;
    eyeAnimator->PlayAnim(ANIMCHANNEL_EYELIDS, blinkAnim, gameLocal->time, BLINK_BLEND_MS);
    // Counted from now and not from the old blinkTime, so a late update causes one blink, not a
    // burst to catch up.
    blinkTime = NextBlinkTime(blinkMin, blinkMax);
}

bool vxActor::HasEnemies() const {
    for (vxActor* ent = enemyList.Next(); ent; ent = ent->enemyNode.Next()) {
        if (!ent->IsHidden()) {
            return true;
        }
    }
    return false;
}

vxActor* vxActor::ClosestEnemyToPoint(const vxVec3& pos) {
    vxActor* bestEnt = nullptr;
    // Squared lengths keep the order of distances without a square root. The strict comparison
    // lets the earlier list entry win a tie.
    float bestDistSquared = 1e30f;
    for (vxActor* ent = enemyList.Next(); ent; ent = ent->enemyNode.Next()) {
        if (ent->IsHidden()) {
            continue;
        }
        const float distSquared = (ent->PhysicsObject()->GetOrigin() - pos).LengthSqr();
        if (distSquared < bestDistSquared) {
            bestEnt = ent;
            bestDistSquared = distSquared;
        }
    }
    return bestEnt;
}

vxActor* vxActor::HealthiestEnemy() {
    vxActor* bestEnt = nullptr;
    // The low start lets enemies with zero or negative health qualify, down to -9998. Null comes
    // back only if no visible enemy is above the start value.
    int bestHealth = -9999;
    for (vxActor* ent = enemyList.Next(); ent; ent = ent->enemyNode.Next()) {
        if (!ent->IsHidden() && ent->health > bestHealth) {
            bestEnt = ent;
            bestHealth = ent->health;
        }
    }
    return bestEnt;
}

// Events

void vxActor::Event_EnableEyeFocus() {
    allowEyeFocus = true;
    // A fresh draw replaces a blinkTime that may have passed while focus was off, which would
    // otherwise trigger a blink at the next update.
    blinkTime = NextBlinkTime(blinkMin, blinkMax);
}

void vxActor::Event_DisableEyeFocus() {
    allowEyeFocus = false;
    vxAFAttachment* headEnt = head.GetEntity();
    vxAnimator* eyeAnimator = headEnt ? headEnt->GetAnimator() : &animator;
    eyeAnimator->Clear(ANIMCHANNEL_EYELIDS, gameLocal->time, FRAME2MS(EYE_FOCUS_BLEND_FRAMES));
}

void vxActor::Event_HasEnemies() { vxThread::ReturnInt(HasEnemies() ? 1 : 0); }

// Lets a script step through the list by passing back the last result. With A, hidden B and C
// listed, null gives A, A gives C, and C gives null.
void vxActor::Event_NextEnemy(vxEntity* ent) {
    vxActor* actor;
    if (!ent || ent == this) {
        actor = enemyList.Next();
    } else {
        if (!ent->IsOfClass(vxActor::Type)) {
            gameLocal->RaiseError("'%s' cannot be an enemy", ent->Name());
        }
        actor = static_cast<vxActor*>(ent);
        // The node must belong to this actor's list, or the walk would go on through another
        // actor's enemies. A hidden enemy is still accepted as the starting place.
        if (actor->enemyNode.ListHead() != &enemyList) {
            gameLocal->RaiseError("'%s' is not in '%s' enemy list", actor->name.c_str(), name.c_str());
        }
        actor = actor->enemyNode.Next();
    }
    for (; actor; actor = actor->enemyNode.Next()) {
        if (!actor->IsHidden()) {
            vxThread::ReturnEntity(actor);
            return;
        }
    }
    vxThread::ReturnEntity(nullptr);
}

void vxActor::Event_ClosestEnemyToPoint(const vxVec3* pos) { vxThread::ReturnEntity(ClosestEnemyToPoint(*pos)); }
