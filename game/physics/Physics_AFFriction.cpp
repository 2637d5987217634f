// Joint friction: the ball-and-socket, universal and hinge joints resist relative rotation with
// a force that grows with the load they carried in the last step, either as an impulse on the
// angular velocities or as bounded rows solved with the contacts.
#include <cmath>

#include "core/math/Math.h"
#include "game/SysCvar.h"
#include "game/physics/Physics_AF.h"

// Resists relative rotation in a joint by one of two routes, chosen by cvars. ApplyFriction first
// calls JointFrictionWithoutRows, which ends the work when there is no friction or when it has
// damped the angular velocities itself. Otherwise the joint creates its friction constraint once,
// keeps it and calls Add on it; Add turns the joint's multipliers into a bound, writes purely
// angular rows and enters the figure's frameConstraints.
static bool UseImpulseFriction() { return af_useImpulseFriction.GetBool() || af_useJointImpulseFriction.GetBool(); }

// Pulls the angular velocities of the two bodies (or body 1 alone) towards each other. Inverse
// masses, not inverse inertias, scale the change, so that the friction acts alike on every axis.
static void ApplyJointImpulseFriction(vxAFBody* body1, vxAFBody* body2, float f) {
    const float m1 = body1->invMass;
    const float m2 = body2 ? body2->invMass : 0.0f;
    // Without any inverse mass neither body can be moved, and k below would divide by zero.
    if (!(m1 + m2 > 0.0f)) {
        return;
    }
    vxVec6& v1 = body1->current->spatialVelocity;
    // The mass sum cancels out, so a relative velocity d ends as (1 - f) * d. With inverse masses
    // 0.1 and 0.3, f = 0.2 and d = 4, k is 0.5: body 1 loses 0.2, body 2 gains 0.6, and 3.2 is
    // left.
    const float k = f / (m1 + m2);
    for (int i = 3; i < 6; i++) {
        const float d = body2 ? v1[i] - body2->current->spatialVelocity[i] : v1[i];
        v1[i] -= m1 * (k * d);
        if (body2) {
            body2->current->spatialVelocity[i] += m2 * (k * d);
        }
    }
}

//===============================================================================================
// The constraint base's friction helpers
//===============================================================================================

float vxAFConstraint::JointFriction(float jointFriction) const {
    // A positive cvar value replaces the joint's own friction outright; the figure's scale is then
    // not applied.
    if (af_forceFriction.GetFloat() > 0.0f) {
        return af_forceFriction.GetFloat();
    }
    return jointFriction * (figure ? figure->GetJointFrictionScale() : 1.0f);
}

// True tells the caller it is done, because f is not above zero or the impulse was applied here.
// False asks it to build rows.
bool vxAFConstraint::JointFrictionWithoutRows(float f) {
    if (!(f > 0.0f)) {
        return true;
    }
    if (UseImpulseFriction()) {
        ApplyJointImpulseFriction(body1, body2, f);
        return true;
    }
    return false;
}

void vxAFConstraint::InitFriction(const char* frictionName, int rows) {
    type = AF_CONSTRAINT_FRICTION;
    name = frictionName;
    InitSize(rows);
}

void vxAFConstraint::FollowJoint(const vxAFConstraint* joint) {
    body1 = joint->GetBody1();
    body2 = joint->GetBody2();
}

// Yields f times the length of jointLambda: (3, 4, 0) with f = 0.5 gives about 25 * 0.2 * 0.5 =
// 2.5. An unloaded joint returns exactly 0, which the Add methods test for, and FastInvSqrt never
// sees a zero.
float vxAFConstraint::FrictionBound(float f, const vxVecX& jointLambda) {
    float sqr = 0.0f;
    for (int i = 0; i < jointLambda.GetSize(); i++) {
        sqr += jointLambda[i] * jointLambda[i];
    }
    if (!(sqr > 0.0f)) {
        return 0.0f;
    }
    return f * (sqr * vxMath::FastInvSqrt(sqr));
}

bool vxAFConstraint::AddFrictionRows(vxPhysics_AF* phys, float bound) {
    figure = phys;
    for (int i = 0; i < J1.GetNumRows(); i++) {
        // The zero target asks for no relative rotation, while the bounds cap what each row may
        // spend on it, so a strong enough push still turns the joint.
        c1[i] = 0.0f;
        c2[i] = 0.0f;
        lo[i] = -bound;
        hi[i] = bound;
    }
    if (figure) {
        figure->frameConstraints.Append(this);
    }
    return true;
}

//===============================================================================================
// The joints' ApplyFriction
//===============================================================================================

void vxAFConstraint_BallAndSocketJoint::ApplyFriction(float invTimeStep) {
    if (JointFrictionWithoutRows(GetFriction())) {
        return;
    }
    if (!frictionConstraint) {
        // Setup copies the joint's body pointers, and here it runs only on creation.
        frictionConstraint = new vxAFConstraint_BallAndSocketJointFriction();
        frictionConstraint->Setup(this);
    }
    frictionConstraint->Add(figure, invTimeStep);
}

void vxAFConstraint_UniversalJoint::ApplyFriction(float invTimeStep) {
    if (JointFrictionWithoutRows(GetFriction())) {
        return;
    }
    if (!frictionConstraint) {
        frictionConstraint = new vxAFConstraint_UniversalJointFriction();
        frictionConstraint->Setup(this);
    }
    frictionConstraint->Add(figure, invTimeStep);
}

void vxAFConstraint_Hinge::ApplyFriction(float invTimeStep) {
    if (JointFrictionWithoutRows(GetFriction())) {
        return;
    }
    if (!frictionConstraint) {
        frictionConstraint = new vxAFConstraint_HingeFriction();
        frictionConstraint->Setup(this);
    }
    frictionConstraint->Add(figure, invTimeStep);
}

//===============================================================================================
// The friction constraints
//===============================================================================================

vxAFConstraint_BallAndSocketJointFriction::vxAFConstraint_BallAndSocketJointFriction() {
    InitFriction("ballAndSocketJointFriction", 3);
    joint = nullptr;
}

void vxAFConstraint_BallAndSocketJointFriction::Setup(vxAFConstraint_BallAndSocketJoint* j) {
    joint = j;
    FollowJoint(j);
}

bool vxAFConstraint_BallAndSocketJointFriction::Add(vxPhysics_AF* phys, float) {
    figure = phys;
    const float m = FrictionBound(joint->GetFriction(), joint->GetMultiplier());
    if (m == 0.0f) {
        return false;
    }
    for (int i = 0; i < 3; i++) {
        vxVec3 w(0.0f, 0.0f, 0.0f);
        w[i] = 1.0f;
        SetAngularRow(J1, i, w, 1.0f);
        // Opposite signs make each row measure the rotation of body 1 relative to body 2; without
        // a second body the factor 0 blanks its row.
        SetAngularRow(J2, i, w, body2 ? -1.0f : 0.0f);
    }
    return AddFrictionRows(phys, m);
}

vxAFConstraint_UniversalJointFriction::vxAFConstraint_UniversalJointFriction() {
    InitFriction("universalJointFriction", 2);
    joint = nullptr;
}

void vxAFConstraint_UniversalJointFriction::Setup(vxAFConstraint_UniversalJoint* j) {
    joint = j;
    FollowJoint(j);
}

bool vxAFConstraint_UniversalJointFriction::Add(vxPhysics_AF* phys, float) {
    figure = phys;
    const float m = FrictionBound(joint->GetFriction(), joint->GetMultiplier());
    if (m == 0.0f) {
        return false;
    }
    // Two directions across the body-1 shaft.
    const vxVec3 s = joint->shaft1 * body1->GetWorldAxis();
    vxVec3 dir[2];
    // A shaft along z would make l zero in the division below, so it gets fixed directions. For s
    // = (0.6, 0, 0.8), l is 0.6 and the directions are (0, 1, 0) and (0.8, 0, -0.6), both at right
    // angles to s.
    if (s.x == 0.0f && s.y == 0.0f) {
        dir[0].Set(1.0f, 0.0f, 0.0f);
        dir[1].Set(0.0f, -s.z, 0.0f);
    } else {
        const float l = std::sqrt(s.x * s.x + s.y * s.y);
        dir[0].Set(-s.y / l, s.x / l, 0.0f);
        dir[1].Set(s.x * s.z / l, s.y * s.z / l, -l);
    }
    for (int i = 0; i < 2; i++) {
        SetAngularRow(J1, i, dir[i], 1.0f);
        SetAngularRow(J2, i, dir[i], body2 ? -1.0f : 0.0f);
    }
    return AddFrictionRows(phys, m);
}

vxAFConstraint_HingeFriction::vxAFConstraint_HingeFriction() {
    InitFriction("hingeFriction", 1);
    hinge = nullptr;
}

void vxAFConstraint_HingeFriction::Setup(vxAFConstraint_Hinge* h) {
    hinge = h;
    FollowJoint(h);
}

bool vxAFConstraint_HingeFriction::Add(vxPhysics_AF* phys, float) {
    figure = phys;
    const float m = FrictionBound(hinge->GetFriction(), hinge->GetMultiplier());
    if (m == 0.0f) {
        return false;
    }
    // Each body supplies its own copy of the hinge axis, the one rotation the hinge leaves free.
    // Without body 2 a zero direction blanks the second half.
    SetAngularRow(J1, 0, hinge->axis1 * body1->GetWorldAxis(), 1.0f);
    if (body2) {
        SetAngularRow(J2, 0, hinge->axis2 * body2->GetWorldAxis(), -1.0f);
    } else {
        SetAngularRow(J2, 0, vxVec3(0.0f, 0.0f, 0.0f), 1.0f);
    }
    return AddFrictionRows(phys, m);
}
