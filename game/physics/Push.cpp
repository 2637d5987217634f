// The pusher: which entities a move may push, moving riders and entities in the way along with a
// translation or rotation, turning actors back upright, and what happens to what cannot move.
#include "game/physics/Push.h"

#include <cmath>
#include <cstring>

#include "core/math/Rotation.h"
#include "game/GameServices.h"
#include "game/actors/AFEntity.h"
#include "game/actors/Actor.h"
#include "game/entities/Entity.h"
#include "game/items/MoveableItem.h"
#include "game/items/Projectile.h"
#include "game/movers/Moveable.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics_Actor.h"
#include "game/player/Player.h"

namespace {

// Pushed along a translation, a check receives this much impulse per unit of mass, upwards too.
const float PUSH_IMPULSE_SCALE = 10.0f;

// A fraction of 1 means nothing was hit, so a push that returns early with these results reads as
// an unblocked move that ended at the given position.
void ClearTrace(vxTraceResult& results, const vxVec3& endpos, const vxMat3& endAxis) {
    memset(&results, 0, sizeof(results));
    results.fraction = 1.0f;
    results.endpos = endpos;
    results.endAxis = endAxis;
}

// A blocked check: the contact seen from the pusher.
void NegateContact(vxTraceResult& results) {
    // Both signs flip together because normal and distance describe one plane. The plane z = 64
    // seen from above is normal (0,0,1) with distance 64, and from below normal (0,0,-1) with
    // distance -64. Flipping only one would move the plane.
    results.c.normal = -results.c.normal;
    results.c.dist = -results.c.dist;
}

// The whole push fails against the check: nothing of the pusher's move is made.
void BlockedBy(vxTraceResult& results, const vxTraceResult& checkTrace, const vxClipModel* clipModel, int checkNumber) {
    // The contact details of the check's trace are kept, but fraction, end position and entity are
    // overwritten. A caller thus sees a move that stopped at its start, whatever fraction the
    // trace itself reached.
    results = checkTrace;
    results.fraction = 0.0f;
    results.endpos = clipModel->GetOrigin();
    results.endAxis = clipModel->GetAxis();
    results.c.entityNum = checkNumber;
    results.c.id = 0;
}

// The location a crush hits: the body part the contact names, if it names one.
int CrushLocation(const vxTraceResult& trace) { return trace.c.id < 0 ? -1 - trace.c.id : -1; }

// An entity without the "gib" key reads as "0" and is not gibbed.
bool WantsGib(const vxEntity* ent) { return ent->spawnArgs.GetInt("gib", "0") != 0; }

// Works on a copy, so the origin and rotation vector stay those of the argument. The rotational
// push uses it to reverse a turn or to take part of one.
vxRotation WithAngle(const vxRotation& rotation, float angle) {
    vxRotation r = rotation;
    r.SetAngle(angle);
    return r;
}

// One row of a rebuilt axis: near-axis rows become exact unit axes.
void CleanRow(vxVec3& row) {
    int zeros = 0;
    for (int i = 0; i < 3; i++) {
        zeros += row[i] == 0.0f;
    }
    // With two exact zeros the row can only lie along the remaining axis, so that component
    // becomes 1 or -1: (0, 0.9999999, 0) turns into (0, 1, 0).
    if (zeros == 2) {
        for (int i = 0; i < 3; i++) {
            if (row[i] != 0.0f) {
                row[i] = row[i] > 0.0f ? 1.0f : -1.0f;
            }
        }
        return;
    }
    // The opposite case is a component that is already exactly 1 or -1 beside tiny leftovers, as
    // in (1, 1e-9, 0). The other two are zeroed. A row that matches neither case is left as it is.
    for (int i = 0; i < 3; i++) {
        if (std::fabs(row[i]) == 1.0f) {
            row[(i + 1) % 3] = 0.0f;
            row[(i + 2) % 3] = 0.0f;
            return;
        }
    }
}

// Rounding of the rotated axis must not drift a mover's axis away from orthonormal.
void OrthonormalizeAxis(vxMat3& axis) {
    // Row 0 keeps its direction. Row 1 only fixes the plane for the first cross product and is
    // then rebuilt from the other two, so any error in it is dropped. The order matters, since
    // each product needs the rows computed before it.
    axis[0].Normalize();
    axis[2] = axis[0].Cross(axis[1]);
    axis[2].Normalize();
    axis[1] = axis[2].Cross(axis[0]);
    axis[1].Normalize();
    for (int i = 0; i < 9; i++) {
        float& e = axis[i / 3][i % 3];
        // Flushed before CleanRow runs, because that counts exact zeros: a leftover of 1e-35 would
        // otherwise keep a row from being recognised as lying on an axis.
        if (std::fabs(e) < 1e-30f) {
            e = 0.0f;
        }
    }
    for (int i = 0; i < 3; i++) {
        CleanRow(axis[i]);
    }
}

}  // namespace

vxPusher::vxPusher() : numPushed(0) { memset(pushed, 0, sizeof(pushed)); }

// Must be called before the entity is moved. An entity already in the record is left alone,
// because saving again would replace its state from before the run with one from the middle of it,
// and a revert would then put it back in the wrong place.
void vxPusher::RememberPushedEntity(vxEntity* ent) {
    for (int i = 0; i < numPushed; i++) {
        if (pushed[i].entity == ent) {
            return;
        }
    }
    if (numPushed >= MAX_GENTITIES) {
        gameLocal->RaiseError("more than %d pushed entities", MAX_GENTITIES);
    }
    pushed[numPushed].entity = ent;
    // The view offset belongs to the actor and not to its physics object, so it is kept here
    // beside the saved physics state. PushEntityByRotation is what changes it.
    if (ent->IsOfClass(vxActor::Type)) {
        pushed[numPushed].viewAnglesOffset = static_cast<vxActor*>(ent)->ViewAnglesOffset();
    }
    ent->PhysicsObject()->SaveState();
    numPushed++;
}

// The record is not emptied here: NumPushed and GetPushedEntity still list the entities until
// BeginPushRecord starts a new one.
void vxPusher::RevertPushedEntities() {
    for (int i = 0; i < numPushed; i++) {
        vxEntity* ent = pushed[i].entity;
        if (ent->IsOfClass(vxActor::Type)) {
            static_cast<vxActor*>(ent)->SetViewAnglesOffset(pushed[i].viewAnglesOffset);
        }
        ent->PhysicsObject()->RestoreState();
    }
}

// Compacts the list in place. The write index never passes the read index, so no unread entry is
// overwritten: from A, B, C with B refused, the list starts A, C and 2 is returned. Entries past
// the returned count are stale.
int vxPusher::FilterPushableEntities(vxEntity** entityList, int numEntities, int flags, vxEntity* pusher) const {
    const vxPhysics* pusherPhysics = pusher->PhysicsObject();
    const int pusherContents = pusherPhysics->GetContents(-1);
    int num = 0;
    for (int i = 0; i < numEntities; i++) {
        vxEntity* check = entityList[i];
        const vxPhysics* physics = check->PhysicsObject();
        // An entity whose clip mask shares no bit with the pusher's contents does not collide with
        // it, so there is nothing to push.
        if (!physics->IsPushable() || !(physics->GetClipMask(-1) & pusherContents)) {
            continue;
        }
        if (check->IsOfClass(vxPlayer::Type) && static_cast<vxPlayer*>(check)->noClip) {
            continue;
        }
        if ((flags & PUSH_ONLY_MOVEABLES) && !check->IsOfClass(vxMoveable::Type)) {
            continue;
        }
        if ((flags & PUSH_NOT_GROUND_ENTITIES) && pusherPhysics->IsGroundEntity(check->entityNumber)) {
            continue;
        }
        entityList[num++] = check;
    }
    return num;
}

// Works out checkMove, the part of the move the check has to make, and moves the check only once
// that part is known to be free. The pusher's clip model must be enabled and still at its old
// position, since the sweeps against it are measured from there. On PUSH_BLOCKED the check has not
// been moved or recorded.
int vxPusher::PushEntityByTranslation(vxTraceResult& results, vxEntity* check, vxClipModel* clipModel,
                                      const vxVec3& newOrigin, const vxVec3& move) {
    vxPhysics* physics = check->PhysicsObject();
    ClearTrace(results, newOrigin, clipModel->GetAxis());

    vxTraceResult trace;
    vxVec3 checkMove;
    bool blocked;
    if (physics->IsGroundClipModel(clipModel->GetEntity()->entityNumber, clipModel->GetId())) {
        // A rider goes along as far as the world lets it; the pusher must not then enter it.
        clipModel->Disable();
        physics->ClipTranslation(trace, move, nullptr);
        clipModel->Enable();
        if (trace.fraction == 1.0f) {
            checkMove = move;
            blocked = false;
        } else {
            // If the world stops a rider after 6 of 10 units, the pusher still has 4 to go.
            // Sweeping the rider back by those 4 against the pusher alone is the same relative
            // motion, so a hit means the pusher would enter the rider.
            checkMove = move * trace.fraction;
            physics->ClipTranslation(results, checkMove - move, clipModel);
            blocked = results.fraction < 1.0f;
        }
    } else {
        // Where the pusher would first touch the check, the check must give way the rest.
        physics->ClipTranslation(results, -move, clipModel);
        // The pusher's sweep never reaches this entity. It was found only because the bounds query
        // takes in more than the exact shape, and it stays out of the record.
        if (results.fraction == 1.0f) {
            return PUSH_NONE;
        }
        // For a move of 10 with contact at fraction 0.3, the pusher covers 3 units freely and the
        // check must give way for the other 7.
        checkMove = move * (1.0f - results.fraction);
        // The pusher is off for this trace because it is already touching the check and would stop
        // it at once. Only other obstacles should count here.
        clipModel->Disable();
        physics->ClipTranslation(trace, checkMove, nullptr);
        clipModel->Enable();
        blocked = trace.fraction < 1.0f;
    }

    if (blocked) {
        NegateContact(results);
        return PUSH_BLOCKED;
    }
    RememberPushedEntity(check);
    physics->Translate(checkMove, -1);
    return PUSH_OK;
}

// Follows the same scheme as the translation, with angles in place of distances. It also chooses a
// point to straighten an actor about: a rider's own origin, or the contact point of an entity in
// the way.
int vxPusher::PushEntityByRotation(vxTraceResult& results, vxEntity* check, vxClipModel* clipModel,
                                   const vxMat3& newAxis, const vxRotation& rotation) {
    vxPhysics* physics = check->PhysicsObject();
    ClearTrace(results, clipModel->GetOrigin(), newAxis);

    const bool rides = physics->IsGroundClipModel(clipModel->GetEntity()->entityNumber, clipModel->GetId());
    vxTraceResult trace;
    vxRotation checkRotation;
    vxVec3 point;
    bool blocked = false;
    if (rides) {
        clipModel->Disable();
        physics->ClipRotation(trace, rotation, nullptr);
        clipModel->Enable();
        if (trace.fraction < 1.0f) {
            // The angle is the unfinished part of the turn, reversed. With a turn of 40 degrees
            // stopped at fraction 0.75 it is (0.75 - 1) * 40 = -10.
            const vxRotation back = WithAngle(rotation, (trace.fraction - 1.0f) * rotation.GetAngle());
            physics->ClipRotation(results, back, clipModel);
            blocked = results.fraction < 1.0f;
        }
        checkRotation = rotation;
        point = physics->GetOrigin(0);
    } else {
        physics->ClipRotation(results, WithAngle(rotation, -rotation.GetAngle()), clipModel);
        if (results.fraction == 1.0f) {
            return PUSH_NONE;
        }
        // A 40 degree turn that touches the check at fraction 0.25 leaves 30 degrees for the check
        // to be carried through.
        checkRotation = WithAngle(rotation, (1.0f - results.fraction) * rotation.GetAngle());
        point = results.c.point;
        clipModel->Disable();
        physics->ClipRotation(trace, checkRotation, nullptr);
        clipModel->Enable();
        blocked = trace.fraction < 1.0f;
    }

    if (blocked) {
        NegateContact(results);
        return PUSH_BLOCKED;
    }
    RememberPushedEntity(check);
    physics->Rotate(checkRotation, -1);
    // The pusher is placed at its new axis before straightening, so that the traces and the ground
    // test below meet it where it will end up. ClipRotationalPush links it back to the old axis
    // after a successful push.
    clipModel->Link(gameLocal->clip, clipModel->GetEntity(), clipModel->GetId(), clipModel->GetOrigin(), newAxis);

    if (physics->IsOfClass(vxPhysics_Actor::Type)) {
        const vxVec3& center = checkRotation.GetOrigin();
        // The point was taken before the check turned, so it is carried through the same rotation:
        // made relative to the centre, rotated, and moved back.
        point = (point - center) * checkRotation.ToMat3() + center;
        // By now the check has been recorded and rotated, so a failure here relies on
        // RevertPushedEntities to put it back.
        if (!StraightenEntityAxis(check, point)) {
            return PUSH_BLOCKED;
        }
        // An actor standing on a turning platform turns its view with it.
        if (check->IsOfClass(vxActor::Type) &&
            physics->IsGroundClipModel(clipModel->GetEntity()->entityNumber, clipModel->GetId())) {
            vxActor* actor = static_cast<vxActor*>(check);
            vxAngles offset = actor->ViewAnglesOffset();
            // Only the turn about the vertical goes into the view. The yaw of the rotated forward
            // row is taken, and any tilt of the platform is left out.
            offset.yaw += checkRotation.ToMat3()[0].ToYaw();
            actor->SetViewAnglesOffset(offset);
        }
    }
    return PUSH_OK;
}

// Each attempt turns the entity by the inverse of its remaining rotation, first about the given
// point and then about whatever contact stopped the last attempt. The entity is moved as it goes
// and keeps any partial progress even when the answer is false.
bool vxPusher::StraightenEntityAxis(vxEntity* check, const vxVec3& point) {
    vxPhysics* physics = check->PhysicsObject();
    if (physics->GetAxis(0) == mat3Identity) {
        return true;
    }
    vxVec3 pivot = point;
    for (int attempt = 0; attempt < 4; attempt++) {
        vxRotation rotation = physics->GetAxis(0).ToRotation();
        rotation.SetAngle(-rotation.GetAngle());
        rotation.SetOrigin(pivot);
        // The axis can differ from the identity in its last digits and still give no angle. It is
        // then set exactly, without a trace.
        if (rotation.GetAngle() == 0.0f) {
            physics->SetAxis(mat3Identity);
            return true;
        }
        vxTraceResult trace;
        physics->ClipRotation(trace, rotation, nullptr);
        // The axis is set to the exact identity and not to the trace's end axis, so no rounding is
        // left to fail the equality test at the top next time.
        if (trace.fraction == 1.0f) {
            physics->SetOrigin(trace.endpos);
            physics->SetAxis(mat3Identity);
            return true;
        }
        // Partial progress shortens the next attempt: a tilt of 20 degrees stopped at fraction 0.5
        // leaves 10 degrees to undo.
        if (trace.fraction > 0.0f) {
            physics->SetOrigin(trace.endpos);
            physics->SetAxis(trace.endAxis);
        }
        pivot = trace.c.point;
    }
    return false;
}

// Expects the pusher's clip model at the start of the move. Candidates are pushed one by one in
// list order, and the first that blocks ends the push. Those moved before it stay moved, and the
// caller undoes them through the push record.
float vxPusher::ClipTranslationalPush(vxTraceResult& results, vxEntity* pusher, int flags, const vxVec3& newOrigin,
                                      const vxVec3& translation) {
    vxPhysics* pusherPhysics = pusher->PhysicsObject();
    vxClipModel* clipModel = pusherPhysics->GetClipModel(0);
    VX_ASSERT(clipModel);
    ClearTrace(results, newOrigin, clipModel->GetAxis());
    // A zero move or a clip model with no extent along x pushes nothing. The cleared results then
    // report an unblocked move.
    if (translation == zeroVec3 || clipModel->GetBounds()[0].x >= clipModel->GetBounds()[1].x) {
        return 0.0f;
    }

    vxBounds pushBounds;
    pushBounds.FromBoundsTranslation(clipModel->GetBounds(), clipModel->GetOrigin(), clipModel->GetAxis(), translation);

    // The model is switched off and on several times below, so its state on entry is remembered
    // and restored at every return from here on.
    const bool wasEnabled = clipModel->IsEnabled();
    clipModel->Disable();
    vxEntity* entityList[MAX_GENTITIES];
    int numEntities = gameLocal->clip.EntitiesTouchingBounds(pushBounds, MASK_ALL, entityList, MAX_GENTITIES);
    numEntities = FilterPushableEntities(entityList, numEntities, flags, pusher);

    vxVec3 pushPosition = newOrigin;
    vxVec3 pushMove = translation;
    // With the candidates switched off, the sweep stops only at what cannot be pushed. They come
    // back on before the pushing, so that one candidate can still block another.
    if (flags & PUSH_CLIP_MOVE) {
        for (int i = 0; i < numEntities; i++) {
            entityList[i]->PhysicsObject()->DisableClip();
        }
        gameLocal->clip.Translation(results, clipModel->GetOrigin(), clipModel->GetOrigin() + translation, clipModel,
                                    clipModel->GetAxis(), pusherPhysics->GetClipMask(), nullptr);
        for (int i = 0; i < numEntities; i++) {
            entityList[i]->PhysicsObject()->EnableClip();
        }
        // The pusher cannot move at all, so no candidate is touched. The results already hold the
        // contact that stopped it.
        if (results.fraction == 0.0f) {
            clipModel->SetEnabled(wasEnabled);
            return 0.0f;
        }
        pushPosition = results.endpos;
        pushMove = pushPosition - clipModel->GetOrigin();
    }

    clipModel->Enable();
    const vxVec3 oldOrigin = clipModel->GetOrigin();
    if (numEntities == 0) {
        clipModel->SetEnabled(wasEnabled);
        return 0.0f;
    }

    vxVec3 dir = translation;
    dir.Normalize();
    // Moving along +x gives (10, 0, 10) per unit of mass, so a check of mass 5 receives (50, 0,
    // 50). Straight up gives (0, 0, 20), and straight down cancels to zero.
    const vxVec3 impulsePerMass(PUSH_IMPULSE_SCALE * dir.x, PUSH_IMPULSE_SCALE * dir.y,
                                PUSH_IMPULSE_SCALE * (dir.z + 1.0f));

    float totalMass = 0.0f;
    for (int i = 0; i < numEntities; i++) {
        vxEntity* check = entityList[i];
        vxPhysics* physics = check->PhysicsObject();
        vxTraceResult trace;
        // The check is off while it is traced, so it cannot run into itself, while the other
        // candidates stay on as obstacles.
        physics->DisableClip();
        const int result = PushEntityByTranslation(trace, check, clipModel, pushPosition, pushMove);
        physics->EnableClip();

        if (result == PUSH_OK) {
            // The check finds its contacts against the pusher where the pusher will be.
            clipModel->Link(gameLocal->clip, clipModel->GetEntity(), clipModel->GetId(), newOrigin,
                            clipModel->GetAxis());
            physics->EvaluateContacts();
            clipModel->Link(gameLocal->clip, clipModel->GetEntity(), clipModel->GetId(), oldOrigin,
                            clipModel->GetAxis());
            const float mass = physics->GetMass(-1);
            const vxVec3 impulse = (flags & PUSH_IMPULSE) ? impulsePerMass * mass : zeroVec3;
            check->ApplyImpulse(clipModel->GetEntity(), clipModel->GetId(), clipModel->GetOrigin(), impulse);
            totalMass += mass;
        } else if (result == PUSH_BLOCKED) {
            // A projectile never blocks: it explodes and the loop goes on. This is tested before
            // the crush flag, so a projectile is not given crush damage.
            if (check->IsOfClass(vxProjectile::Type)) {
                check->ProcessEventNow(&EV_Explode);
                continue;
            }
            if (flags & PUSH_CRUSH) {
                // A negative contact id names a body part: -1 gives location 0 and -3 gives 2. Any
                // other id gives -1, no particular part.
                check->Damage(pusher, pusher, zeroVec3, "damage_crush", 1.0f, CrushLocation(trace));
                continue;
            }
            // Read before the gib events run, so the blocker reported does not depend on what they
            // do to the entity.
            const int checkNumber = check->entityNumber;
            // Gibbing does not free the way for this move: the push still ends as blocked below.
            if (check->IsOfClass(vxAFEntity_Base::Type) && WantsGib(check) &&
                static_cast<vxAFEntity_Base*>(check)->IsActiveAF()) {
                check->ProcessEventNow1(&EV_Gib, vxEventArg("damage_Gib"));
            }
            if (check->IsOfClass(vxMoveableItem::Type) && WantsGib(check)) {
                check->ProcessEventNow1(&EV_Gib, vxEventArg("damage_Gib"));
            }
            BlockedBy(results, trace, clipModel, checkNumber);
            clipModel->SetEnabled(wasEnabled);
            return totalMass;
        }
    }
    clipModel->SetEnabled(wasEnabled);
    return totalMass;
}

// The turning counterpart of ClipTranslationalPush, with the same preconditions and the same
// handling of a blocked check, except that moveable items are not gibbed. PUSH_IMPULSE has no
// effect here, as the impulse applied is zero.
float vxPusher::ClipRotationalPush(vxTraceResult& results, vxEntity* pusher, int flags, const vxMat3& newAxis,
                                   const vxRotation& rotation) {
    vxPhysics* pusherPhysics = pusher->PhysicsObject();
    vxClipModel* clipModel = pusherPhysics->GetClipModel(0);
    VX_ASSERT(clipModel);
    ClearTrace(results, clipModel->GetOrigin(), newAxis);
    if (rotation.GetAngle() == 0.0f || clipModel->GetBounds()[0].x >= clipModel->GetBounds()[1].x) {
        return 0.0f;
    }

    vxBounds pushBounds;
    pushBounds.FromBoundsRotation(clipModel->GetBounds(), clipModel->GetOrigin(), clipModel->GetAxis(), rotation);

    const bool wasEnabled = clipModel->IsEnabled();
    clipModel->Disable();
    vxEntity* entityList[MAX_GENTITIES];
    int numEntities = gameLocal->clip.EntitiesTouchingBounds(pushBounds, MASK_ALL, entityList, MAX_GENTITIES);
    numEntities = FilterPushableEntities(entityList, numEntities, flags, pusher);

    vxRotation pushRotation = rotation;
    vxMat3 pushAxis = newAxis;
    if (flags & PUSH_CLIP_MOVE) {
        for (int i = 0; i < numEntities; i++) {
            entityList[i]->PhysicsObject()->DisableClip();
        }
        gameLocal->clip.Rotation(results, clipModel->GetOrigin(), rotation, clipModel, clipModel->GetAxis(),
                                 pusherPhysics->GetClipMask(), nullptr);
        for (int i = 0; i < numEntities; i++) {
            entityList[i]->PhysicsObject()->EnableClip();
        }
        if (results.fraction == 0.0f) {
            clipModel->SetEnabled(wasEnabled);
            return 0.0f;
        }
        // Shortens the turn to what the trace allowed: 90 degrees stopped at fraction 0.5 becomes
        // 45. The axis comes from the same trace, so angle and axis agree.
        pushRotation = WithAngle(rotation, rotation.GetAngle() * results.fraction);
        pushAxis = results.endAxis;
    }

    clipModel->Enable();
    // Kept because a successful PushEntityByRotation leaves the model linked at the new axis. The
    // next check must again be measured from the start of the turn.
    const vxMat3 oldAxis = clipModel->GetAxis();
    if (numEntities == 0) {
        clipModel->SetEnabled(wasEnabled);
        return 0.0f;
    }

    float totalMass = 0.0f;
    for (int i = 0; i < numEntities; i++) {
        vxEntity* check = entityList[i];
        vxPhysics* physics = check->PhysicsObject();
        vxTraceResult trace;
        physics->DisableClip();
        const int result = PushEntityByRotation(trace, check, clipModel, pushAxis, pushRotation);
        physics->EnableClip();

        if (result == PUSH_OK) {
            clipModel->Link(gameLocal->clip, clipModel->GetEntity(), clipModel->GetId(), clipModel->GetOrigin(),
                            newAxis);
            physics->EvaluateContacts();
            clipModel->Link(gameLocal->clip, clipModel->GetEntity(), clipModel->GetId(), clipModel->GetOrigin(),
                            oldAxis);
            check->ApplyImpulse(clipModel->GetEntity(), clipModel->GetId(), clipModel->GetOrigin(), zeroVec3);
            totalMass += physics->GetMass(-1);
        } else if (result == PUSH_BLOCKED) {
            if (check->IsOfClass(vxProjectile::Type)) {
                check->ProcessEventNow(&EV_Explode);
                continue;
            }
            if (flags & PUSH_CRUSH) {
                check->Damage(pusher, pusher, zeroVec3, "damage_crush", 1.0f, CrushLocation(trace));
                continue;
            }
            const int checkNumber = check->entityNumber;
            if (check->IsOfClass(vxAFEntity_Base::Type) && WantsGib(check) &&
                static_cast<vxAFEntity_Base*>(check)->IsActiveAF()) {
                check->ProcessEventNow1(&EV_Gib, vxEventArg("damage_Gib"));
            }
            BlockedBy(results, trace, clipModel, checkNumber);
            clipModel->SetEnabled(wasEnabled);
            return totalMass;
        }
    }
    clipModel->SetEnabled(wasEnabled);
    return totalMass;
}

// The translation is pushed first and the turn is then made about the new origin. newOrigin and
// newAxis are both input and output: on return they hold the position the pusher may take.
float vxPusher::ClipCombinedPush(vxTraceResult& results, vxEntity* pusher, int flags, const vxVec3& oldOrigin,
                                 const vxMat3& oldAxis, vxVec3& newOrigin, vxMat3& newAxis) {
    float mass = 0.0f;
    const vxVec3 translation = newOrigin - oldOrigin;
    // No translational push runs in this case, so the results are cleared here. Otherwise the
    // returns below for a pusher that does not turn would hand back unset results.
    if (translation == zeroVec3) {
        ClearTrace(results, newOrigin, newAxis);
        newOrigin = oldOrigin;
    } else {
        // The translational push clears the results itself.
        mass = ClipTranslationalPush(results, pusher, flags, newOrigin, translation);
        if (results.fraction < 1.0f) {
            newOrigin = oldOrigin;
            newAxis = oldAxis;
            return mass;
        }
    }

    // Most pushers do not turn: the identity's rotation is no turn, without its square root.
    // From an unturned axis the turn equals the new axis itself, so that is what is tested.
    vxMat3 turn;
    if (oldAxis == mat3Identity) {
        if (newAxis == mat3Identity) {
            newAxis = oldAxis;
            return mass;
        }
        turn = oldAxis.Transpose() * newAxis;
    } else {
        // The turn is relative to the old axis, so that oldAxis * turn gives newAxis again. That
        // is the product formed further down.
        turn = oldAxis.Transpose() * newAxis;
        if (turn == mat3Identity) {
            newAxis = oldAxis;
            return mass;
        }
    }
    vxRotation rotation = turn.ToRotation();
    rotation.SetOrigin(newOrigin);
    // Takes the short way round: 270 degrees becomes -90, which sweeps a smaller volume and pushes
    // less.
    rotation.SetAngle(rotation.Normalize180());
    if (rotation.GetAngle() == 0.0f) {
        newAxis = oldAxis;
        return mass;
    }

    newAxis = oldAxis * rotation.ToMat3();
    OrthonormalizeAxis(newAxis);

    vxClipModel* clipModel = pusher->PhysicsObject()->GetClipModel(0);
    // ClipRotationalPush reads origin and axis from the clip model, so the model must first stand
    // where the translation ended, not yet turned.
    clipModel->SetPosition(newOrigin, oldAxis);

    mass += ClipRotationalPush(results, pusher, flags, newAxis, rotation);
    // A blocked turn gives up the translation as well, even though that part went through.
    // Entities it already moved are still in the push record.
    if (results.fraction < 1.0f) {
        newOrigin = oldOrigin;
        newAxis = oldAxis;
    }
    return mass;
}
