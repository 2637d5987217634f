// Rigid-body placement, velocities, impulses and forces, binding, being pushed and the clip
// queries.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Event.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics_RigidBody.h"

// Declared with the moveables, whose handler switches impacts back on; the same definition
// here lets the body post it without knowing the moveable's class.
static const vxEventDef EV_ActivatePhysics("<activatePhysics>");

// The id is ignored throughout these queries, because a rigid body has one clip model. The result
// may be null, so callers must test it.
vxClipModel* vxPhysics_RigidBody::GetClipModel(int) const { return clipModel; }

int vxPhysics_RigidBody::GetNumClipModels() const { return 1; }

void vxPhysics_RigidBody::SetContents(int contents, int) {
    if (clipModel) {
        clipModel->SetContents(contents);
    }
}

int vxPhysics_RigidBody::GetContents(int) const { return clipModel ? clipModel->GetContents() : 0; }

// With no clip model the shared zero bounds stand in, so the returned reference is valid either
// way.
const vxBounds& vxPhysics_RigidBody::GetBounds(int) const { return clipModel ? clipModel->GetBounds() : bounds_zero; }

const vxBounds& vxPhysics_RigidBody::GetAbsBounds(int) const {
    return clipModel ? clipModel->GetAbsBounds() : bounds_zero;
}

const vxBounds* vxPhysics_RigidBody::TrackedAbsBounds(const vxEntity* owner) const {
    return TrackedClipBounds(clipModel, owner);
}

// Stricter than ApplyImpulse and AddForce, which test noImpact alone and still change the state of
// a bound body.
bool vxPhysics_RigidBody::IsPushable() const { return !noImpact && !hasMaster; }

const vxVec3& vxPhysics_RigidBody::GetOrigin(int) const { return current.integrated.position; }

const vxMat3& vxPhysics_RigidBody::GetAxis(int) const { return current.integrated.orientation; }

// ---- placement ----

void vxPhysics_RigidBody::SetOrigin(const vxVec3& newOrigin, int) {
    // Kept as given: for a bound body newOrigin is in the master's space, otherwise in the
    // world's.
    current.localOrigin = newOrigin;
    if (hasMaster) {
        vxVec3 masterOrigin;
        vxMat3 masterAxis;
        self->GetMasterPosition(masterOrigin, masterAxis);
        // Vectors are rows, so the local offset is multiplied from the left. With the master at
        // (100, 0, 0) and its first axis row (0, 1, 0), a local origin of (10, 0, 0) lands at
        // (100, 10, 0).
        current.integrated.position = masterOrigin + newOrigin * masterAxis;
    } else {
        current.integrated.position = newOrigin;
    }
    if (clipModel) {
        // Only the place changes here; the axis is the one the clip model already has. SetAxis
        // does the reverse, so setting both links the model twice, the first time with one half
        // still old.
        clipModel->Link(gameLocal->clip, self, clipModel->GetId(), current.integrated.position, clipModel->GetAxis());
    }
    Activate();
}

void vxPhysics_RigidBody::SetAxis(const vxMat3& newAxis, int) {
    current.localAxis = newAxis;
    // A body bound without orientation follows only the master's place, so its axis is taken as a
    // world axis even while hasMaster is set.
    if (hasMaster && isOrientated) {
        vxVec3 masterOrigin;
        vxMat3 masterAxis;
        self->GetMasterPosition(masterOrigin, masterAxis);
        current.integrated.orientation = newAxis * masterAxis;
    } else {
        current.integrated.orientation = newAxis;
    }
    if (clipModel) {
        clipModel->Link(gameLocal->clip, self, clipModel->GetId(), clipModel->GetOrigin(),
                        current.integrated.orientation);
    }
    Activate();
}

void vxPhysics_RigidBody::Translate(const vxVec3& translation, int) {
    current.localOrigin += translation;
    current.integrated.position += translation;
    Relink();
    Activate();
}

void vxPhysics_RigidBody::Rotate(const vxRotation& rotation, int) {
    const vxMat3& m = rotation.ToMat3();
    const vxVec3& centre = rotation.GetOrigin();
    vxRigidBodyIntegratedState& s = current.integrated;
    // m is applied on the right, which turns the body about world axes. s refers to
    // current.integrated, so the steps below already see the turned values.
    s.orientation = s.orientation * m;
    // The turn is about the rotation's own origin, not the body's. A body 4 units from that centre
    // stays 4 units from it, and one exactly on it keeps its place.
    s.position = (s.position - centre) * m + centre;
    if (hasMaster) {
        vxVec3 masterOrigin;
        vxMat3 masterAxis;
        self->GetMasterPosition(masterOrigin, masterAxis);
        current.localAxis = current.localAxis * m;
        // The reverse of the sum in SetOrigin; the transpose serves as the inverse because the
        // axis is a pure rotation. It needs the new s.position, so it must follow the move above.
        current.localOrigin = (s.position - masterOrigin) * masterAxis.Transpose();
    } else {
        current.localOrigin = s.position;
        current.localAxis = s.orientation;
    }
    Relink();
    Activate();
}

// ---- velocities ----

namespace {

// The clip refuses a move longer than 4096 units: no faster body can move at all in a 16 ms tic.
const float MAX_LINEAR_SPEED = 4096.0f * 62.5f;
// Half a turn a tic: a faster spin is no longer seen turning and overflows the integration.
const float MAX_ANGULAR_SPEED = vxMath::Pi * 62.5f;

}  // namespace

// A velocity given by a script or a key: one that is not finite is refused and a faster one cut
// to the largest the body can take, each with one warning. False when refused.
bool vxPhysics_RigidBody::UsableVelocity(vxVec3& velocity, float maxSpeed, const char* what) const {
    // This test has to come first: a NaN speed would compare false against maxSpeed below and slip
    // through as accepted.
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(velocity.z)) {
        gameLocal->PrintWarning("entity '%s' type '%s': %s velocity (%s) is not a number; the old one is kept",
                                OwnerName(), OwnerClassName(), what, velocity.ToString(0));
        return false;
    }
    // Scaled by the largest component first: the squares of a huge velocity overflow.
    const float largest = std::max(std::fabs(velocity.x), std::max(std::fabs(velocity.y), std::fabs(velocity.z)));
    // For (3e30, 4e30, 0) the largest is 4e30, the scaled vector (0.75, 1, 0) has length 1.25, and
    // the speed comes out as 5e30. A zero velocity skips the division, which would be 0 / 0.
    const float speed = largest > 0.0f ? largest * (velocity / largest).Length() : 0.0f;
    if (speed > maxSpeed) {
        gameLocal->PrintWarning("entity '%s' type '%s': %s speed %g is more than a body takes; %g is used", OwnerName(),
                                OwnerClassName(), what, speed, maxSpeed);
        // Scaling the whole vector keeps its direction. The linear limit is 256000 units a second,
        // so a speed of 512000 is halved.
        velocity *= maxSpeed / speed;
    }
    return true;
}

void vxPhysics_RigidBody::SetLinearVelocity(const vxVec3& newLinearVelocity, int) {
    // UsableVelocity may shorten its argument in place, so it gets a copy. A refused velocity
    // returns before Activate and leaves the body's state untouched.
    vxVec3 velocity = newLinearVelocity;
    if (!UsableVelocity(velocity, MAX_LINEAR_SPEED, "linear")) {
        return;
    }
    current.integrated.linearMomentum = velocity * mass;
    Activate();
}

// The momentum that the world inverse tensor turns back into the given velocity, so that the
// velocity reads back as set whatever the body's orientation.
void vxPhysics_RigidBody::SetAngularVelocity(const vxVec3& newAngularVelocity, int) {
    vxVec3 velocity = newAngularVelocity;
    if (!UsableVelocity(velocity, MAX_ANGULAR_SPEED, "angular")) {
        return;
    }
    vxMat3 worldInertia = WorldInverseInertia();
    // If the tensor cannot be inverted, the body's stored inertia is used instead, so that a
    // momentum is still set.
    if (!worldInertia.InverseSelf()) {
        worldInertia = inertiaTensor;
    }
    current.integrated.angularMomentum = velocity * worldInertia;
    Activate();
}

const vxVec3& vxPhysics_RigidBody::GetLinearVelocity(int) const {
    // The reference handed out points at a member that the next call on this body overwrites. Copy
    // the value before changing the velocity if the old one is still needed. Linear and angular
    // results have separate members and can be held together.
    linearVelocityResult = LinearVelocity();
    return linearVelocityResult;
}

const vxVec3& vxPhysics_RigidBody::GetAngularVelocity(int) const {
    angularVelocityResult = AngularVelocity();
    return angularVelocityResult;
}

const vxVec3& vxPhysics_RigidBody::GetPushedLinearVelocity(int) const {
    const vxVec6& p = current.pushVelocity;
    pushedLinearResult.Set(p[0], p[1], p[2]);
    return pushedLinearResult;
}

const vxVec3& vxPhysics_RigidBody::GetPushedAngularVelocity(int) const {
    const vxVec6& p = current.pushVelocity;
    pushedAngularResult.Set(p[3], p[4], p[5]);
    return pushedAngularResult;
}

// ---- impulses and forces ----

void vxPhysics_RigidBody::GetImpactInfo(int, const vxVec3& point, vxImpactInfo* info) const {
    // The arm from the centre of mass to the point, in world axes. This arm, not the world point,
    // is what info->position receives.
    const vxVec3 r = point - MassCenter();
    info->invMass = inverseMass;
    info->invInertiaTensor = WorldInverseInertia();
    info->position = r;
    // Velocity of the point itself, spin included. Moving at (10, 0, 0) and spinning at (0, 0, 2),
    // a point with arm (3, 0, 0) gains (0, 6, 0) and moves at (10, 6, 0).
    info->velocity = LinearVelocity() + AngularVelocity().Cross(r);
}

void vxPhysics_RigidBody::ApplyImpulse(int, const vxVec3& point, const vxVec3& impulse) {
    if (noImpact) {
        RefuseImpact();
        return;
    }
    current.integrated.linearMomentum += impulse;
    // An impulse in line with the centre of mass adds no spin. One of (5, 0, 0) applied 2 units
    // above it adds (0, 10, 0). The state holds momenta, so neither mass nor inertia is needed
    // here.
    current.integrated.angularMomentum += (point - MassCenter()).Cross(impulse);
    Activate();
}

void vxPhysics_RigidBody::AddForce(int, const vxVec3& point, const vxVec3& force) {
    if (noImpact) {
        RefuseImpact();
        return;
    }
    // Unlike an impulse, a force leaves the momenta alone. Forces from several calls add up in the
    // state.
    current.externalForce += force;
    current.externalTorque += (point - MassCenter()).Cross(force);
    Activate();
}

// A sleeping body wakes through its owner's own event, once per DisableImpactUntilTouched.
void vxPhysics_RigidBody::RefuseImpact() {
    if (!wakePending || !self) {
        return;
    }
    // Cleared before posting, so a burst of refused impulses posts a single event.
    wakePending = false;
    // The mask keeps the index inside the table, which holds only while MAX_GENTITIES is a power
    // of two.
    vxEntity* owner = gameLocal->entities[self->entityNumber & (MAX_GENTITIES - 1)];
    if (owner) {
        owner->PostEventAfterMs(&EV_ActivatePhysics, wakeDelay);
    }
}

// ---- saved state, binding and pushes ----

void vxPhysics_RigidBody::SaveState() { saved = current; }

void vxPhysics_RigidBody::RestoreState() {
    // The whole state goes back, so pushes and external forces added since SaveState are dropped
    // as well. The clip model has to be linked again because the copy alone does not move it.
    current = saved;
    Relink();
    EvaluateContacts();
}

void vxPhysics_RigidBody::SetMaster(vxEntity* master, bool orientated) {
    if (!master) {
        // Releasing leaves the world placement and momenta as they are; the body carries on from
        // where the master left it.
        if (hasMaster) {
            hasMaster = false;
            Activate();
        }
        return;
    }
    // A second bind is ignored while one holds. To change masters, call with null first.
    if (hasMaster) {
        return;
    }
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    // The master argument is tested only for null. The placement comes from the owner, whose own
    // binding must therefore be in place before this call.
    self->GetMasterPosition(masterOrigin, masterAxis);
    const vxMat3 inverseAxis = masterAxis.Transpose();
    // Expresses the present world placement in the master's space, so binding does not make the
    // body jump. In the SetOrigin example, (100, 10, 0) turns back into (10, 0, 0).
    current.localOrigin = (current.integrated.position - masterOrigin) * inverseAxis;
    current.localAxis = orientated ? current.integrated.orientation * inverseAxis : current.integrated.orientation;
    isOrientated = orientated;
    hasMaster = true;
    ClearContacts();
}

void vxPhysics_RigidBody::SetPushed(int deltaTime) {
    // The turn from the saved orientation to the current one, whatever the body faced before.
    const vxRotation rotation =
        (saved.integrated.orientation.Transpose() * current.integrated.orientation).ToRotation();
    // deltaTime is in milliseconds and must not be zero, since it divides. For 16 ms k is 62.5, so
    // a move of 2 units since SaveState counts as 125 units a second. SaveState must have been
    // called before the mover shifted the body.
    const float k = 1.0f / (deltaTime * vxMath::MsToSec);
    const vxVec3 linear = (current.integrated.position - saved.integrated.position) * k;
    // The angle is in degrees and is negated to match the sign of angular velocity. A turn of 0.9
    // degrees in 16 ms gives about 0.98 radians a second.
    const vxVec3 angular = rotation.GetVec() * (-rotation.GetAngle() * vxMath::DegToRad) * k;
    for (int i = 0; i < 3; i++) {
        // Added rather than assigned, so pushes from several movers combine.
        current.pushVelocity[i] += linear[i];
        current.pushVelocity[3 + i] += angular[i];
    }
}

// ---- clip queries ----

bool vxPhysics_RigidBody::ClipTranslation(vxTraceResult& results, const vxVec3& translation,
                                          const vxClipModel* model) const {
    // The sweep starts where the clip model is linked, not at the state's position, and needs a
    // clip model to be set. With a model given, only that one is tested, at its own placement;
    // otherwise the clip world is.
    const vxVec3& origin = clipModel->GetOrigin();
    if (model) {
        gameLocal->clip.TranslationModel(results, origin, origin + translation, clipModel, clipModel->GetAxis(),
                                         clipMask, model->Handle(), model->GetOrigin(), model->GetAxis());
    } else {
        gameLocal->clip.Translation(results, origin, origin + translation, clipModel, clipModel->GetAxis(), clipMask,
                                    self);
    }
    // True means blocked: for a translation of 100 units, a fraction of 0.25 is a stop after 25.
    return results.fraction < 1.0f;
}

bool vxPhysics_RigidBody::ClipRotation(vxTraceResult& results, const vxRotation& rotation,
                                       const vxClipModel* model) const {
    const vxVec3& origin = clipModel->GetOrigin();
    if (model) {
        gameLocal->clip.RotationModel(results, origin, rotation, clipModel, clipModel->GetAxis(), clipMask,
                                      model->Handle(), model->GetOrigin(), model->GetAxis());
    } else {
        gameLocal->clip.Rotation(results, origin, rotation, clipModel, clipModel->GetAxis(), clipMask, self);
    }
    return results.fraction < 1.0f;
}

int vxPhysics_RigidBody::ClipContents(const vxClipModel* model) const {
    if (model) {
        // Asks with MASK_ALL instead of clipMask, so contents that do not stop the body's moves
        // are reported too.
        return gameLocal->clip.ContentsModel(clipModel->GetOrigin(), clipModel, clipModel->GetAxis(), MASK_ALL,
                                             model->Handle(), model->GetOrigin(), model->GetAxis());
    }
    return gameLocal->clip.Contents(clipModel->GetOrigin(), clipModel, clipModel->GetAxis(), MASK_ALL, nullptr);
}

void vxPhysics_RigidBody::DisableClip() {
    if (clipModel) {
        clipModel->Disable();
    }
}

void vxPhysics_RigidBody::EnableClip() {
    if (clipModel) {
        clipModel->Enable();
    }
}

void vxPhysics_RigidBody::UnlinkClip() {
    if (clipModel) {
        clipModel->Unlink();
    }
}

// Takes the same path as Translate, Rotate and RestoreState.
void vxPhysics_RigidBody::LinkClip() { Relink(); }
