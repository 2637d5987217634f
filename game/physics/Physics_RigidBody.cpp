// Rigid-body physics: mass properties, the frame step with its Euler integration, gravity and
// buoyancy, the swept move with the bounce impulse, contacts, friction, rest and the drop to the
// floor.
#include "game/physics/Physics_RigidBody.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/geometry/TraceModel.h"
#include "core/geometry/Winding.h"
#include "core/math/Math.h"
#include "core/math/Ode.h"
#include "core/math/Rotation.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/items/Physics_Liquid.h"
#include "game/physics/Clip.h"

CLASS_DECLARATION(vxPhysics_Base, vxPhysics_RigidBody)
END_CLASS

static_assert(sizeof(vxRigidBodyIntegratedState) == 18 * sizeof(float), "the integrator walks the state as floats");

namespace {

// Slow movement in a liquid below these (squared lengths compared) counts towards rest.
const vxVec3 LIQUID_LINEAR_LIMIT(10.0f, 10.0f, 10.0f);
// The limits are compared with momentum, not velocity, so a heavy body has to move slower than a
// light one to count as still. The squared linear limit is 3 * 10 * 10 = 300, a momentum of about
// 17.3.
const vxVec3 LIQUID_ANGULAR_LIMIT(500000.0f, 500000.0f, 500000.0f);
// Measured on the game clock. The momentum has to stay under both limits for longer than this, and
// one evaluation above them starts the wait again.
const int LIQUID_REST_DELAY = 200;

// Both the size of the contact buffer and the limit given to the contact search.
const int MAX_RIGIDBODY_CONTACTS = 10;
// The furthest one evaluation lowers a dropping body; a longer fall continues in the next
// evaluations.
const float DROP_DISTANCE = 128.0f;
// The largest inertia diagonal may be this many times the smallest.
const float MAX_INERTIA_RATIO = 10.0f;
// The inertia's largest component stays within these: a float holds the cube of either, so the
// inverse of the tensor stays finite.
const float LEAST_INERTIA = 1e-12f;
const float GREATEST_INERTIA = 1e12f;

bool IsFiniteFloat(float f) { return std::isfinite(f); }

// The cross-product matrix of w times m.
vxMat3 SkewTimes(const vxVec3& w, const vxMat3& m) {
    const vxMat3 skew(0.0f, -w.z, w.y, w.z, 0.0f, -w.x, -w.y, w.x, 0.0f);
    return skew * m;
}

}  // namespace

// The integrator is built for 18 floats: position 3, orientation 9, and linear and angular
// momentum 3 each. It calls back into RigidBodyDerivatives with this body as client data, so the
// count and the layout of the integrated state must change together.
vxPhysics_RigidBody::vxPhysics_RigidBody()
    : linearFriction(0.6f),
      angularFriction(0.6f),
      contactFriction(0.0f),
      bouncyness(0.6f),
      clipModel(nullptr),
      mass(1.0f),
      inverseMass(1.0f),
      centerOfMass(0.0f, 0.0f, 0.0f),
      inertiaTensor(mat3Identity),
      inverseInertiaTensor(mat3Identity),
      integrator(new vxODE_Euler(18, RigidBodyDerivatives, this)),
      dropToFloor(false),
      testSolid(false),
      noImpact(false),
      noContact(false),
      hasMaster(false),
      isOrientated(false),
      wakeDelay(0),
      wakePending(false),
      liquidGravityScale(1.0f),
      volume(0.0f),
      liquidRestStartTime(0),
      linearVelocityResult(0.0f, 0.0f, 0.0f),
      angularVelocityResult(0.0f, 0.0f, 0.0f),
      pushedLinearResult(0.0f, 0.0f, 0.0f),
      pushedAngularResult(0.0f, 0.0f, 0.0f) {
    clipMask = CONTENTS_SOLID;
    liquid = nullptr;
    memset(&current, 0, sizeof(current));
    // -1 marks a moving body. Zero or more is the game time at which it came to rest, so the zero
    // left by the memset would mean a resting body.
    current.atRest = -1;
    // Not the step in seconds: every evaluation overwrites it.
    current.lastTimeStep = 16.0f;
    // The memset leaves a zero matrix, which is no rotation; the identity is needed before the
    // first link or integration.
    current.integrated.orientation.Identity();
    saved = current;
}

// The body owns its clip model and its integrator. A model handed to SetClipModel must not be
// deleted elsewhere while it is still set here.
vxPhysics_RigidBody::~vxPhysics_RigidBody() {
    delete clipModel;
    clipModel = nullptr;
    delete integrator;
}

const char* vxPhysics_RigidBody::OwnerName() const { return self ? self->Name() : "<no entity>"; }

const char* vxPhysics_RigidBody::OwnerClassName() const { return self ? self->ClassName() : "<no class>"; }

// Moves the clip model to the current position and orientation and keeps its id. Code that changes
// the integrated state directly has to call this before contacts are searched, because that search
// reads its place from the clip model.
void vxPhysics_RigidBody::Relink() {
    if (clipModel) {
        clipModel->Link(gameLocal->clip, self, clipModel->GetId(), current.integrated.position,
                        current.integrated.orientation);
    }
}

// Vectors are rows and multiply the matrix from the left, so this turns the body-space offset into
// world space. The integrated position itself is the body's origin, not its centre of mass.
vxVec3 vxPhysics_RigidBody::MassCenter() const {
    return current.integrated.position + centerOfMass * current.integrated.orientation;
}

// Body space to world space for row vectors: the transpose takes a world vector into the body, the
// tensor acts there, and the axis brings the result back. It depends on the orientation, so it is
// rebuilt at each call.
vxMat3 vxPhysics_RigidBody::WorldInverseInertia() const {
    const vxMat3& axis = current.integrated.orientation;
    return axis.Transpose() * inverseInertiaTensor * axis;
}

vxVec3 vxPhysics_RigidBody::LinearVelocity() const { return current.integrated.linearMomentum * inverseMass; }

vxVec3 vxPhysics_RigidBody::AngularVelocity() const {
    return current.integrated.angularMomentum * WorldInverseInertia();
}

// ---- settings and mass properties ----

void vxPhysics_RigidBody::SetFriction(float linear, float angular, float contact) {
    if (linear < 0.0f || linear > 1.0f || angular < 0.0f || angular > 1.0f || contact < 0.0f || contact > 1.0f) {
        return;
    }
    linearFriction = linear;
    angularFriction = angular;
    contactFriction = contact;
}

void vxPhysics_RigidBody::SetBouncyness(float b) {
    if (b < 0.0f || b > 1.0f) {
        return;
    }
    bouncyness = b;
}

// Only raises the flags; the drop itself runs inside Evaluate, and there only while the body is
// not at rest and has no master. testSolid asks for a single check for a start inside solid before
// the first drop.
void vxPhysics_RigidBody::DropToFloor() {
    dropToFloor = true;
    testSolid = true;
}

// Records the delay and raises both flags; no time is counted here.
void vxPhysics_RigidBody::DisableImpactUntilTouched(int delayMSec) {
    wakeDelay = delayMSec;
    noImpact = true;
    wakePending = true;
}

void vxPhysics_RigidBody::SetClipModel(vxClipModel* model, float density, int, bool freeOld) {
    // Setting the same model again must not free it, since it is linked and measured again below.
    if (clipModel && clipModel != model && freeOld) {
        delete clipModel;
    }
    clipModel = model;
    ReportEntityBounds(self);
    if (!clipModel) {
        gameLocal->PrintWarning("vxPhysics_RigidBody::SetClipModel: no clip model for entity '%s' type '%s'",
                                OwnerName(), OwnerClassName());
        return;
    }
    clipModel->Link(gameLocal->clip, self, 0, current.integrated.position, current.integrated.orientation);
    clipModel->GetMassProperties(density, mass, centerOfMass, inertiaTensor);

    // A model without a usable mass gets unit mass, the identity tensor and a centre at its
    // origin, so that the divisions by mass further down stay finite.
    if (mass <= 0.0f || !IsFiniteFloat(mass)) {
        gameLocal->PrintWarning("vxPhysics_RigidBody::SetClipModel: invalid mass for entity '%s' type '%s'",
                                OwnerName(), OwnerClassName());
        inertiaTensor.Identity();
        centerOfMass.Zero();
        mass = 1.0f;
        volume = 1.0f / density;
    } else {
        volume = mass / density;
    }

    // A thin body spins unstably about its long axis: both other axes are raised to ten
    // times the smallest diagonal.
    const vxMat3& I = inertiaTensor;
    // Finds the index of the smallest diagonal element; the other two are then reached by counting
    // on modulo 3.
    int smallest;
    if (I[1][1] > I[0][0]) {
        smallest = I[0][0] < I[2][2] ? 0 : 2;
    } else if (I[2][2] > I[1][1]) {
        smallest = 1;
    } else {
        smallest = 2;
    }
    float scale[3];
    bool unbalanced = false;
    for (int k = 0; k < 3; k++) {
        scale[k] = I[k][k] / I[smallest][smallest];
        unbalanced |= scale[k] > MAX_INERTIA_RATIO;
    }
    if (unbalanced) {
        gameLocal->PrintDeveloperMessage(
            "vxPhysics_RigidBody::SetClipModel: unbalanced inertia tensor for entity '%s' type '%s'", OwnerName(),
            OwnerClassName());
        // Once one ratio exceeds the limit, both other axes are set to exactly ten times the
        // smallest. A diagonal of (1, 4, 50) gets the scales (1, 2.5, 0.2) and becomes (1, 10,
        // 10), so the 4 goes up while the 50 comes down.
        scale[smallest] = 1.0f;
        for (int step = 1; step <= 2; step++) {
            const int j = (smallest + step) % 3;
            scale[j] = MAX_INERTIA_RATIO * I[smallest][smallest] / I[j][j];
        }
        const vxMat3 s(scale[0], 0.0f, 0.0f, 0.0f, scale[1], 0.0f, 0.0f, 0.0f, scale[2]);
        inertiaTensor = inertiaTensor * s;
    }

    inverseMass = 1.0f / mass;
    vxMat3 inverse = inertiaTensor;
    inverse.InverseSelf();
    // The stored inverse is a sixth of the true inverse, so a given angular momentum or torque
    // impulse turns the body a sixth as fast. SetMass applies the same factor; the two have to
    // agree, or changing the mass would change how the body spins.
    inverseInertiaTensor = inverse * (1.0f / 6.0f);
    // Momentum gathered under the old mass would stand for a different velocity under the new one,
    // so a new model starts without motion.
    current.integrated.linearMomentum.Zero();
    current.integrated.angularMomentum.Zero();
}

// The inertia's largest component, 0 when there is none.
static float LargestInertia(const vxMat3& inertia) {
    float largest = 0.0f;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            largest = std::max(largest, std::fabs(inertia[i][j]));
        }
    }
    return largest;
}

// SetMass scales the tensor in proportion to the mass, so the bound follows from the present pair.
// With mass 2 and a largest component of 50 the lightest mass is 2 * 1e-12 / 50 = 4e-14. Without a
// usable tensor only FLT_MIN limits it.
float vxPhysics_RigidBody::LightestMass() const {
    const float largest = LargestInertia(inertiaTensor);
    return largest > 0.0f && IsFiniteFloat(largest) ? std::max(FLT_MIN, mass * (LEAST_INERTIA / largest)) : FLT_MIN;
}

// The same proportion upwards: mass 2 with a largest component of 50 may grow to 2 * 1e12 / 50 =
// 4e10. Without a usable tensor the present mass is the ceiling, so the body can only be made
// lighter.
float vxPhysics_RigidBody::HeaviestMass() const {
    const float largest = LargestInertia(inertiaTensor);
    return largest > 0.0f && IsFiniteFloat(largest) ? std::min(FLT_MAX, mass * (GREATEST_INERTIA / largest)) : mass;
}

// An invalid mass would make the inverse mass infinite, and one beyond the body's bounds its
// inverse inertia: either is refused.
void vxPhysics_RigidBody::SetMass(float newMass, int) {
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // refused too.
    if (!(newMass >= LightestMass() && newMass <= HeaviestMass())) {
        gameLocal->PrintWarning("vxPhysics_RigidBody::SetMass: invalid mass %g for entity '%s' type '%s'", newMass,
                                OwnerName(), OwnerClassName());
        return;
    }
    // Must come before mass is overwritten, because the ratio needs the old value. Volume stays as
    // it was, so a heavier body displaces the same amount of liquid and floats less.
    inertiaTensor *= newMass / mass;
    mass = newMass;
    inverseMass = 1.0f / newMass;
    vxMat3 inverse = inertiaTensor;
    inverse.InverseSelf();
    inverseInertiaTensor = inverse * (1.0f / 6.0f);
}

// In a liquid this is the apparent mass, less the liquid displaced by the submerged part: mass 10,
// volume 4, half under in density 1 gives 10 - 4 * 0.5 * 1 = 8. The integration uses the plain
// mass member instead.
float vxPhysics_RigidBody::GetMass(int) const {
    if (!liquid) {
        return mass;
    }
    const float f = GetSubmergedFraction(MassCenter(), current.integrated.orientation);
    return mass - volume * f * liquid->GetDensity();
}

// ---- the frame step ----

bool vxPhysics_RigidBody::Evaluate(int timeStepMSec, int) {
    const float timeStep = timeStepMSec * vxMath::MsToSec;
    current.lastTimeStep = timeStep;

    // A bound body takes its place from its master and skips integration, collision and the rest
    // test, even when its rest time is set.
    if (hasMaster) {
        return FollowMaster(timeStep);
    }
    if (current.atRest >= 0 || timeStep <= 0.0f) {
        DebugDraw();
        return false;
    }
    if (dropToFloor) {
        DropToFloorAndRest();
        current.externalForce.Zero();
        current.externalTorque.Zero();
        return true;
    }
    if (!clipModel) {
        return false;
    }

    // The model is out of the clip world during the sweep and the collision answer, including the
    // owner's Collide call. Relink puts it back at the final position before the contact search
    // needs it.
    clipModel->Unlink();
    vxRigidBodyState next = current;
    Integrate(timeStep, next);
    vxTraceResult collision;
    const bool collided = CheckForCollisions(timeStep, next, collision);
    // The new state has to be in place before the impulse is computed, since CollisionImpulse
    // takes the mass centre, inertia and momentum from current and changes the momentum there.
    current = next;

    vxVec3 impulse(0.0f, 0.0f, 0.0f);
    // A true answer comes from the owner's Collide and stops the body: with the rest time set,
    // TestIfAtRest succeeds at once and Rest clears the momentum, provided contacts are enabled.
    if (collided && CollisionImpulse(collision, impulse)) {
        current.atRest = gameLocal->time;
    }

    Relink();
    DebugDraw();

    bool cameToRest = false;
    if (!noContact) {
        EvaluateContacts();
        if (TestIfAtRest()) {
            Rest();
            cameToRest = true;
        } else {
            ContactFriction(timeStep);
        }
    }
    if (current.atRest < 0) {
        ActivateContactEntities();
    }

    // The struck entity gets the opposite impulse, so momentum is exchanged rather than created.
    // It is left out when this body has just settled against an entity that is itself at rest, so
    // the pair is not stirred again.
    if (collided) {
        vxEntity* ent = gameLocal->entities[collision.c.entityNum & (MAX_GENTITIES - 1)];
        if (ent && !(cameToRest && ent->IsAtRest())) {
            ent->ApplyImpulse(self, collision.c.id, collision.c.point, -impulse);
        }
    }

    current.lastTimeStep = timeStep;
    current.pushVelocity.Zero();
    current.externalForce.Zero();
    current.externalTorque.Zero();

    // A body that has left the world is stopped where it is, so it does not go on falling without
    // end.
    if (IsOutsideWorld()) {
        gameLocal->PrintWarning("rigid body moved outside world bounds for entity '%s' type '%s' at (%s)", OwnerName(),
                                OwnerClassName(), current.integrated.position.ToString(0));
        Rest();
    }
    return true;
}

bool vxPhysics_RigidBody::FollowMaster(float timeStep) {
    vxRigidBodyIntegratedState& s = current.integrated;
    const vxVec3 oldOrigin = s.position;
    const vxMat3 oldAxis = s.orientation;
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    self->GetMasterPosition(masterOrigin, masterAxis);
    // The local offset is turned by the master's axis and added to its origin. The orientation
    // follows the master only when isOrientated is set; otherwise the stored local axis is used
    // directly as the world axis.
    s.position = masterOrigin + current.localOrigin * masterAxis;
    s.orientation = isOrientated ? current.localAxis * masterAxis : current.localAxis;
    Relink();

    // A step of no length has no velocity to give.
    if (timeStep > 0.0f) {
        // The momentum is derived from the distance covered, so the body has a velocity to report
        // although nothing was integrated. A move of 8 units in 0.016 s gives 500 units per
        // second, times the mass.
        s.linearMomentum = mass * (s.position - oldOrigin) / timeStep;
        const vxVec3 w = (s.orientation * oldAxis.Transpose()).ToAngularVelocity();
        s.angularMomentum = (w / timeStep) * inertiaTensor;
    }
    current.externalForce.Zero();
    current.externalTorque.Zero();
    return s.position != oldOrigin || s.orientation != oldAxis;
}

void vxPhysics_RigidBody::Integrate(float timeStep, vxRigidBodyState& next) {
    // The integrator works on the centre of mass and the transposed orientation.
    const vxVec3 position = current.integrated.position;
    // The offset needs the orientation in its normal form, so it is added before the transpose.
    // Both changes to current are temporary and are undone at the end of this method.
    current.integrated.position += centerOfMass * current.integrated.orientation;
    current.integrated.orientation.TransposeSelf();

    integrator->Evaluate(reinterpret_cast<const float*>(&current.integrated),
                         reinterpret_cast<float*>(&next.integrated), 0.0f, timeStep);

    // An Euler step adds a straight-line change to the rotation matrix, which leaves its rows
    // neither unit length nor perpendicular. The first row keeps its direction, and the third and
    // then the second are rebuilt from cross products, so the matrix is a rotation again.
    vxMat3& axis = next.integrated.orientation;
    axis[0].Normalize();
    axis[2] = axis[0].Cross(axis[1]);
    axis[2].Normalize();
    axis[1] = axis[2].Cross(axis[0]);
    axis[1].Normalize();

    if (CheckLiquid() == 0.0f) {
        next.integrated.linearMomentum += timeStep * mass * gravityVector;
    } else {
        vxVec3 centre;
        float fraction;
        const bool submerged = TestSubmerged(next.integrated.position, axis.Transpose(), centre, fraction);
        float buoyantMass = volume * fraction * liquid->GetDensity();
        // The cap limits the lift on very light bodies. With mass 2 and 10 displaced, the buoyant
        // mass becomes 6 and the net mass 2 - 6 = -4: an upward push of twice the body's weight,
        // before liquidGravityScale.
        if (buoyantMass > 3.0f * mass) {
            buoyantMass = 3.0f * mass;
        }
        next.integrated.linearMomentum += timeStep * (mass - buoyantMass) * liquidGravityScale * gravityVector;
        // Buoyancy acts at the centre of the submerged part, and its lever arm to the mass centre
        // turns a floating body upright or over. For a fully submerged body the two points
        // coincide and the torque is zero.
        next.integrated.angularMomentum +=
            timeStep * buoyantMass * (next.integrated.position - centre).Cross(gravityVector);
        if (!submerged) {
            SetLiquid(nullptr);
        }
    }

    // Undoes the temporary form of current. The position comes from the saved copy rather than a
    // subtraction, so no rounding error builds up. For next, the transpose has to come before the
    // offset is taken off, because the offset needs the normal orientation.
    current.integrated.orientation.TransposeSelf();
    next.integrated.orientation.TransposeSelf();
    current.integrated.position = position;
    next.integrated.position -= centerOfMass * next.integrated.orientation;
    next.atRest = current.atRest;
}

void vxPhysics_RigidBody::RigidBodyDerivatives(float, const void* clientData, const float* state, float* derivatives) {
    const vxPhysics_RigidBody* body = static_cast<const vxPhysics_RigidBody*>(clientData);
    const vxRigidBodyIntegratedState* s = reinterpret_cast<const vxRigidBodyIntegratedState*>(state);
    vxRigidBodyIntegratedState* d = reinterpret_cast<vxRigidBodyIntegratedState*>(derivatives);

    const vxMat3& axis = s->orientation;  // transposed: rows are the world axes in body space
    // The axis is transposed here, so the factors stand in the reverse order of
    // WorldInverseInertia but give the same world-space tensor.
    const vxMat3 worldInverseInertia = axis * body->inverseInertiaTensor * axis.Transpose();
    const vxVec3 w = s->angularMomentum * worldInverseInertia;

    d->position = s->linearMomentum * body->inverseMass;
    // The columns of the transposed axis are the body's axes in world space; crossing the angular
    // velocity with each gives the rate at which that axis turns.
    d->orientation = SkewTimes(w, axis);
    if (body->IsInLiquid() == 0.0f) {
        // Friction is a loss in proportion to momentum. With 0.6 and a step of 0.016 s, about 0.96
        // percent goes in one step. Gravity is absent because Integrate adds it afterwards.
        d->linearMomentum = body->current.externalForce - body->linearFriction * s->linearMomentum;
        d->angularMomentum = body->current.externalTorque - body->angularFriction * s->angularMomentum;
    } else {
        float fraction = body->GetSubmergedFraction(s->position, axis.Transpose());
        // Even a body that barely touches the liquid feels a quarter of the full linear drag. The
        // angular drag does not depend on the fraction.
        if (fraction < 0.25f) {
            fraction = 0.25f;
        }
        const float viscosity = body->liquid->GetViscosity();
        d->linearMomentum =
            body->current.externalForce - (fraction * body->linearFriction * viscosity) * s->linearMomentum;
        d->angularMomentum = body->current.externalTorque - (body->angularFriction * viscosity) * s->angularMomentum;
    }
}

// The position is the centre of mass, not the origin, so the bounds are shifted to match. The
// height along gravity is twice the reach of the upper corner of the turned bounds. With a height
// of 16 and the lowest point 4 deep the result is 4 / 16 = 0.25.
float vxPhysics_RigidBody::GetSubmergedFraction(const vxVec3& position, const vxMat3& axis) const {
    const vxBounds& local = GetBounds();
    if (!liquid) {
        return 0.0f;
    }
    const vxBounds shifted(local[0] - centerOfMass, local[1] - centerOfMass);
    vxBounds bounds;
    bounds.FromTransformedBounds(shifted, vxVec3(0.0f, 0.0f, 0.0f), axis);
    const float height = std::fabs(2.0f * (bounds[1] * gravityNormal));
    const vxVec3 bottom = position + gravityNormal * (height * 0.5f);
    const vxVec3 depthAtBottom = liquid->DepthAt(bottom);
    // The liquid's answer for a point outside it: nothing of the body is under.
    if (depthAtBottom == vxVec3(-1.0f, -1.0f, -1.0f)) {
        return 0.0f;
    }
    const float depth = std::fabs(depthAtBottom * gravityNormal);
    // This also catches a zero height with some depth, so the division below does not meet a zero
    // height.
    if (height < depth) {
        return 1.0f;
    }
    if (depth > 0.0f) {
        return depth / height;
    }
    return 0.0f;
}

bool vxPhysics_RigidBody::TestSubmerged(const vxVec3& position, const vxMat3& axis, vxVec3& centre,
                                        float& fraction) const {
    fraction = GetSubmergedFraction(position, axis);
    centre = position;
    if (fraction == 1.0f) {
        // An exact comparison works here because the fraction is returned as the literal 1 when
        // the depth exceeds the height. The centre of buoyancy is then the mass centre.
        return true;
    }
    if (!clipModel || !clipModel->IsTraceModel()) {
        return false;
    }
    // Only the vertices are needed of the copy the submersion test works on.
    const vxTraceModel* trm = vxClipModel::GetCachedTraceModel(clipModel->GetTraceModelIndex());
    // The centre is the mean of the mass centre and the vertices found in water. For a cube with
    // vertices 8 from its centre and the lower four wet, it lies (0 - 4 * 8) / 5 = -6.4 along the
    // vertical.
    vxVec3 sum = position;
    int count = 1;
    for (int i = 0; i < trm->numVertices; i++) {
        const vxVec3 point = (trm->vertices[i] - centerOfMass) * axis + position;
        if (gameLocal->clip.Contents(point, nullptr, current.integrated.orientation, CONTENTS_WATER, nullptr)) {
            sum += point;
            count++;
        }
    }
    // No wet vertex means the body has left the liquid, and Integrate then drops its liquid
    // pointer.
    if (count == 1) {
        return false;
    }
    centre = sum / static_cast<float>(count);
    return true;
}

// ---- collisions ----

bool vxPhysics_RigidBody::CheckForCollisions(float, vxRigidBodyState& next, vxTraceResult& collision) {
    const vxVec3 end = next.integrated.position;
    const vxVec3& start = current.integrated.position;
    const vxMat3& axis = current.integrated.orientation;
    // With row vectors the new axis equals the old axis times the turn, so the transposed old axis
    // times the new one leaves the turn in world space. The sweep rotates about the body's origin
    // at the start of the move.
    vxRotation rotation = (axis.Transpose() * next.integrated.orientation).ToRotation();
    rotation.SetOrigin(start);

    const bool collided = gameLocal->clip.Motion(collision, start, end, rotation, clipModel, axis, clipMask, self);
    vxTraceResult liquidTrace;
    if (collided) {
        // The step's change of momentum is dropped: the impulse answers the collision.
        next.integrated.position = collision.endpos;
        next.integrated.orientation = collision.endAxis;
        next.integrated.linearMomentum = current.integrated.linearMomentum;
        next.integrated.angularMomentum = current.integrated.angularMomentum;
        const bool inLiquid =
            gameLocal->clip.Motion(liquidTrace, start, end, rotation, clipModel, axis, CONTENTS_WATER, self);
        // Liquid behind the solid hit, or reached at the same fraction, is not entered in this
        // step. Liquid reached earlier is entered without shortening the move, as only a solid hit
        // changes the end position.
        if (!inLiquid || liquidTrace.fraction >= collision.fraction) {
            return true;
        }
    } else if (!gameLocal->clip.Motion(liquidTrace, start, end, rotation, clipModel, axis, CONTENTS_WATER, self)) {
        return false;
    }
    EnterLiquid(next, liquidTrace);
    return collided;
}

void vxPhysics_RigidBody::EnterLiquid(vxRigidBodyState& next, vxTraceResult& liquidTrace) {
    vxEntity* ent = gameLocal->entities[liquidTrace.c.entityNum & (MAX_GENTITIES - 1)];
    if (!ent) {
        return;
    }
    vxPhysics* phys = ent->PhysicsObject();
    if (!phys || !phys->IsOfClass(vxPhysics_Liquid::Type)) {
        return;
    }
    vxPhysics_Liquid* newLiquid = static_cast<vxPhysics_Liquid*>(phys);

    vxImpactInfo info;
    memset(&info, 0, sizeof(info));
    if (self) {
        self->GetImpactInfo(ent, liquidTrace.c.id, liquidTrace.c.point, &info);
    }
    if (!liquid) {
        // The splash opposes the fall: volume 4 hitting density 1 at speed 100 gives 0.25 * 4 *
        // 100 * 1 = 100 against gravity. It applies only on entry from outside a liquid, so this
        // must run before SetLiquid.
        const vxVec3 splash =
            gravityNormal * (0.25f * volume * -(info.velocity * gravityNormal) * newLiquid->GetDensity());
        vxVec3& linear = next.integrated.linearMomentum;
        // A splash stronger than the body's momentum would throw it back out, so the motion along
        // gravity is cancelled instead. Otherwise half the splash slows the body, and the whole of
        // it turns the body about its mass centre.
        if (splash.LengthSqr() > linear.LengthSqr()) {
            linear -= gravityNormal * (linear * gravityNormal);
        } else {
            const vxVec3 r =
                liquidTrace.c.point - (next.integrated.position + centerOfMass * next.integrated.orientation);
            next.integrated.angularMomentum += r.Cross(splash);
            linear += splash * 0.5f;
        }
    }
    SetLiquid(newLiquid);
    newLiquid->ReportImpact(self, volume, info, liquidTrace);
}

bool vxPhysics_RigidBody::CollisionImpulse(const vxTraceResult& collision, vxVec3& impulse) {
    // An empty slot answers as an immovable object.
    vxImpactInfo info;
    // A zeroed info has an inverse mass of 0, which leaves the other side out of the denominator
    // below.
    memset(&info, 0, sizeof(info));
    vxEntity* ent = gameLocal->entities[collision.c.entityNum & (MAX_GENTITIES - 1)];
    if (ent) {
        ent->GetImpactInfo(self, collision.c.id, collision.c.point, &info);
    }

    const vxVec3& normal = collision.c.normal;
    const vxMat3 W = WorldInverseInertia();
    const vxVec3 r = collision.c.point - MassCenter();
    const vxVec3 velocity = LinearVelocity() + (current.integrated.angularMomentum * W).Cross(r) - info.velocity;
    const float vn = velocity * normal;

    // An approach slower than 10 still gets a velocity change of 10, which pushes the body off the
    // surface. A faster one is reflected: at -100 with bouncyness 0.6 the change is 160, so it
    // leaves at 60 relative to the surface.
    const float numerator = vn > -10.0f ? 10.0f : -(1.0f + bouncyness) * vn;
    // The inverse mass felt at the contact point along the normal: the linear part plus what the
    // lever arm adds through rotation. Dividing the wanted velocity change by it gives the
    // impulse.
    float denominator = inverseMass + ((r.Cross(normal) * W).Cross(r)) * normal;
    if (info.invMass != 0.0f) {
        denominator +=
            info.invMass + ((info.position.Cross(normal) * info.invInertiaTensor).Cross(info.position)) * normal;
    }
    impulse = normal * (numerator / denominator);
    current.integrated.linearMomentum += impulse;
    current.integrated.angularMomentum += r.Cross(impulse);

    // Already touching at the start of the move.
    if (collision.fraction < 0.0001f) {
        current.integrated.linearMomentum *= 0.5f;
        current.integrated.angularMomentum *= 0.5f;
    }
    // The owner receives the relative velocity from before the impulse, so it can judge how hard
    // the hit was.
    return self ? self->Collide(collision, velocity) : false;
}

bool vxPhysics_RigidBody::EvaluateContacts() {
    ClearContacts();
    if (!clipModel) {
        return false;
    }
    // The search writes straight into the list, so it is first sized to the maximum and then cut
    // to the number found.
    contacts.SetNum(MAX_RIGIDBODY_CONTACTS);
    // Adding one step of gravity gives a motionless body a downward search direction, so it still
    // finds the floor under it.
    vxVec3 linear = current.integrated.linearMomentum + current.lastTimeStep * mass * gravityVector;
    vxVec3 angular = current.integrated.angularMomentum;
    linear.Normalize();
    angular.Normalize();
    const vxVec6 dir(linear.x, linear.y, linear.z, angular.x, angular.y, angular.z);
    const int num = gameLocal->clip.Contacts(&contacts[0], MAX_RIGIDBODY_CONTACTS, clipModel->GetOrigin(), dir,
                                             CONTACT_EPSILON, clipModel, clipModel->GetAxis(), clipMask, self);
    contacts.SetNum(num);
    AddContactEntitiesForContacts();
    return num != 0;
}

void vxPhysics_RigidBody::ContactFriction(float) {
    const vxVec3 massCenter = MassCenter();
    for (int i = 0; i < contacts.Num(); i++) {
        const vxContactInfo& contact = contacts[i];
        // Velocity is worked out again for each contact, because the impulses of the earlier ones
        // have already changed the momentum.
        const vxMat3 W = WorldInverseInertia();
        const vxVec3 r = contact.point - massCenter;
        const vxVec3 velocity = LinearVelocity() + AngularVelocity().Cross(r);
        const vxVec3 normalVelocity = contact.normal * (velocity * contact.normal);

        // A zero tangential velocity normalises to zero: no friction impulse.
        vxVec3 n = -(velocity - normalVelocity);
        const float magnitude = n.Normalize();
        // The coefficient is the share of the sliding speed removed at this point: 0.5 takes 4
        // from a speed of 8, 1 stops the sliding there, and the default of 0 has no effect.
        vxVec3 impulse = n * (contactFriction * magnitude / (inverseMass + ((r.Cross(n) * W).Cross(r)) * n));
        current.integrated.linearMomentum += impulse;
        current.integrated.angularMomentum += r.Cross(impulse);

        // Motion into the surface is removed in full and without bounce; a contact already
        // separating is left alone.
        if (normalVelocity * contact.normal < 0.0f) {
            n = -normalVelocity;
            const float speed = n.Normalize();
            impulse = n * (speed / (inverseMass + ((r.Cross(n) * W).Cross(r)) * n));
            current.integrated.linearMomentum += impulse;
            current.integrated.angularMomentum += r.Cross(impulse);
        }
    }
}

bool vxPhysics_RigidBody::TestIfAtRest() {
    if (current.atRest >= 0) {
        return true;
    }
    const vxVec3& linear = current.integrated.linearMomentum;
    const vxVec3& angular = current.integrated.angularMomentum;
    if (liquid) {
        if (linear.LengthSqr() < LIQUID_LINEAR_LIMIT.LengthSqr() &&
            angular.LengthSqr() < LIQUID_ANGULAR_LIMIT.LengthSqr()) {
            // Zero means that no wait is running. A body in liquid that has not waited long enough
            // can still come to rest through the contact test below.
            if (liquidRestStartTime == 0) {
                liquidRestStartTime = gameLocal->time;
            } else if (liquidRestStartTime + LIQUID_REST_DELAY < gameLocal->time) {
                liquidRestStartTime = 0;
                return true;
            }
        } else {
            liquidRestStartTime = 0;
        }
    }

    if (contacts.Num() <= 2) {
        return false;
    }
    vxVec3 normal(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < contacts.Num(); i++) {
        normal += contacts[i].normal;
    }
    normal /= static_cast<float>(contacts.Num());
    normal.Normalize();
    // The mean contact normal has to point against gravity to within about 45 degrees; on a
    // steeper slope the body keeps moving.
    if (normal * gravityNormal > -0.7f) {
        return false;
    }

    // The contact points are flattened along gravity into a support polygon. The body is stable
    // only if its mass centre, flattened the same way, lies inside; two points or a line give no
    // area to stand on.
    vxFixedWinding hull;
    for (int i = 0; i < contacts.Num(); i++) {
        const vxVec3& p = contacts[i].point;
        hull.AddPointToConvexHull(p - gravityNormal * (p * gravityNormal), gravityNormal, 0.1f);
    }
    if (hull.GetNumPoints() <= 2) {
        return false;
    }
    const vxVec3 massCenter = MassCenter();
    const vxVec3 projected = massCenter - gravityNormal * (massCenter * gravityNormal);
    if (!hull.PointInside(gravityNormal, projected, 0.0f)) {
        return false;
    }

    const vxVec3 v = LinearVelocity();
    const float vg = v * gravityNormal;
    // Sideways speed may reach 10 and speed along gravity 20 either way. The looser vertical limit
    // leaves room for the speed that gravity adds in a step while the body is supported.
    if ((v - gravityNormal * vg).Length() > 10.0f || vg > 20.0f || vg < -20.0f) {
        return false;
    }
    return AngularVelocity().LengthSqr() <= 10.0f;
}

void vxPhysics_RigidBody::DropToFloorAndRest() {
    if (!clipModel) {
        dropToFloor = false;
        return;
    }
    vxVec3& position = current.integrated.position;
    const vxMat3& axis = current.integrated.orientation;
    if (testSolid) {
        testSolid = false;
        if (gameLocal->clip.Contents(position, clipModel, axis, clipMask, self)) {
            gameLocal->PrintDeveloperMessage("rigid body in solid for entity '%s' type '%s' at (%s)", OwnerName(),
                                             OwnerClassName(), position.ToString(0));
            Rest();
            dropToFloor = false;
            return;
        }
    }

    vxTraceResult trace;
    gameLocal->clip.Translation(trace, position, position + gravityNormal * DROP_DISTANCE, clipModel, axis, clipMask,
                                self);
    position = trace.endpos;
    clipModel->Link(gameLocal->clip, self, clipModel->GetId(), position, axis);

    // Resting takes a drop that could not move at all. With the floor 200 below, the evaluations
    // move 128, then 72, then 0, and the third one ends the drop. The contact test here affects
    // the message alone, as the body is put to rest either way.
    if (trace.fraction == 0.0f) {
        EvaluateContacts();
        if (!TestIfAtRest()) {
            gameLocal->PrintDeveloperMessage("rigid body not at rest for entity '%s' type '%s' at (%s)", OwnerName(),
                                             OwnerClassName(), position.ToString(0));
        }
    } else if (IsOutsideWorld()) {
        gameLocal->PrintWarning("rigid body outside world bounds for entity '%s' type '%s' at (%s)", OwnerName(),
                                OwnerClassName(), position.ToString(0));
    } else {
        // Still falling: the next evaluation drops it further.
        return;
    }
    Rest();
    dropToFloor = false;
}

// The rest time doubles as the flag, and both momenta are cleared so that a later Activate starts
// from stillness. With its physics flag cleared, the owner has to be woken through Activate.
void vxPhysics_RigidBody::Rest() {
    current.atRest = gameLocal->time;
    current.integrated.linearMomentum.Zero();
    current.integrated.angularMomentum.Zero();
    if (self) {
        self->ClearActivityFlags(THINK_PHYSICS);
    }
}

// Leaves the momentum as it is, so an impulse given beforehand is kept.
void vxPhysics_RigidBody::Activate() {
    current.atRest = -1;
    if (self) {
        self->SetActivityFlags(THINK_PHYSICS);
    }
}

void vxPhysics_RigidBody::PutToRest() { Rest(); }

bool vxPhysics_RigidBody::IsAtRest() const { return current.atRest >= 0; }

// Gives -1 while the body is moving.
int vxPhysics_RigidBody::GetRestStartTime() const { return current.atRest; }

// Empty because the body keeps no clock of its own: GetTime reads the game's.
void vxPhysics_RigidBody::UpdateTime(int) {}

int vxPhysics_RigidBody::GetTime() const { return gameLocal->time; }
