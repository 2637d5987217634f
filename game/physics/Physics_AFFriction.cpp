// Joint friction: the ball-and-socket, universal and hinge joints resist relative rotation with
// a force that grows with the load they carried in the last step, either as an impulse on the
// angular velocities or as bounded rows solved with the contacts.
#include <cmath>

#include "core/math/Math.h"
#include "game/SysCvar.h"
#include "game/physics/Physics_AF.h"

static bool UseImpulseFriction() { return af_useImpulseFriction.GetBool() || af_useJointImpulseFriction.GetBool(); }

// Pulls the angular velocities of the two bodies (or body 1 alone) towards each other. Inverse
// masses, not inverse inertias, scale the change, so that the friction acts alike on every axis.
static void ApplyJointImpulseFriction(vxAFBody* body1, vxAFBody* body2, float f) {
    const float m1 = body1->invMass;
    const float m2 = body2 ? body2->invMass : 0.0f;
    if (!(m1 + m2 > 0.0f)) {
        return;
    }
    vxVec6& v1 = body1->current->spatialVelocity;
    const float k = f / (m1 + m2);
    for (int i = 3; i < 6; i++) {
        const float d = body2 ? v1[i] - body2->current->spatialVelocity[i] : v1[i];
        v1[i] -= m1 * (k * d);
        if (body2) {
            body2->current->spatialVelocity[i] += m2 * (k * d);
        }
    }
}

// The bound of the friction rows: f times the length of the joint's last multipliers.
static float FrictionBound(float f, const vxVecX& jointLambda) {
    float sqr = 0.0f;
    for (int i = 0; i < jointLambda.GetSize(); i++) {
        sqr += jointLambda[i] * jointLambda[i];
    }
    if (!(sqr > 0.0f)) {
        return 0.0f;
    }
    return f * (sqr * vxMath::FastInvSqrt(sqr));
}

static void SetFrictionBounds(vxAFConstraint* c, int rows, float m) {
    for (int i = 0; i < rows; i++) {
        c->lo[i] = -m;
        c->hi[i] = m;
    }
}

//===============================================================================================
// The joints' ApplyFriction
//===============================================================================================

void vxAFConstraint_BallAndSocketJoint::ApplyFriction(float invTimeStep) {
    const float f = GetFriction();
    if (!(f > 0.0f)) {
        return;
    }
    if (UseImpulseFriction()) {
        ApplyJointImpulseFriction(body1, body2, f);
        return;
    }
    if (!frictionConstraint) {
        frictionConstraint = new vxAFConstraint_BallAndSocketJointFriction();
        frictionConstraint->Setup(this);
    }
    frictionConstraint->Add(figure, invTimeStep);
}

void vxAFConstraint_UniversalJoint::ApplyFriction(float invTimeStep) {
    const float f = GetFriction();
    if (!(f > 0.0f)) {
        return;
    }
    if (UseImpulseFriction()) {
        ApplyJointImpulseFriction(body1, body2, f);
        return;
    }
    if (!frictionConstraint) {
        frictionConstraint = new vxAFConstraint_UniversalJointFriction();
        frictionConstraint->Setup(this);
    }
    frictionConstraint->Add(figure, invTimeStep);
}

void vxAFConstraint_Hinge::ApplyFriction(float invTimeStep) {
    const float f = GetFriction();
    if (!(f > 0.0f)) {
        return;
    }
    if (UseImpulseFriction()) {
        ApplyJointImpulseFriction(body1, body2, f);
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
    type = AF_CONSTRAINT_FRICTION;
    name = "ballAndSocketJointFriction";
    InitSize(3);
    joint = nullptr;
}

void vxAFConstraint_BallAndSocketJointFriction::Setup(vxAFConstraint_BallAndSocketJoint* j) {
    joint = j;
    body1 = j->GetBody1();
    body2 = j->GetBody2();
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
        SetAngularRow(J2, i, w, body2 ? -1.0f : 0.0f);
        c1[i] = 0.0f;
        c2[i] = 0.0f;
    }
    SetFrictionBounds(this, 3, m);
    if (figure) {
        figure->frameConstraints.Append(this);
    }
    return true;
}

vxAFConstraint_UniversalJointFriction::vxAFConstraint_UniversalJointFriction() {
    type = AF_CONSTRAINT_FRICTION;
    name = "universalJointFriction";
    InitSize(2);
    joint = nullptr;
}

void vxAFConstraint_UniversalJointFriction::Setup(vxAFConstraint_UniversalJoint* j) {
    joint = j;
    body1 = j->GetBody1();
    body2 = j->GetBody2();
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
        c1[i] = 0.0f;
        c2[i] = 0.0f;
    }
    SetFrictionBounds(this, 2, m);
    if (figure) {
        figure->frameConstraints.Append(this);
    }
    return true;
}

vxAFConstraint_HingeFriction::vxAFConstraint_HingeFriction() {
    type = AF_CONSTRAINT_FRICTION;
    name = "hingeFriction";
    InitSize(1);
    hinge = nullptr;
}

void vxAFConstraint_HingeFriction::Setup(vxAFConstraint_Hinge* h) {
    hinge = h;
    body1 = h->GetBody1();
    body2 = h->GetBody2();
}

bool vxAFConstraint_HingeFriction::Add(vxPhysics_AF* phys, float) {
    figure = phys;
    const float m = FrictionBound(hinge->GetFriction(), hinge->GetMultiplier());
    if (m == 0.0f) {
        return false;
    }
    SetAngularRow(J1, 0, hinge->axis1 * body1->GetWorldAxis(), 1.0f);
    if (body2) {
        SetAngularRow(J2, 0, hinge->axis2 * body2->GetWorldAxis(), -1.0f);
    } else {
        SetAngularRow(J2, 0, vxVec3(0.0f, 0.0f, 0.0f), 1.0f);
    }
    c1[0] = 0.0f;
    c2[0] = 0.0f;
    SetFrictionBounds(this, 1, m);
    if (figure) {
        figure->frameConstraints.Append(this);
    }
    return true;
}
