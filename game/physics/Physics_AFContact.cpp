// Contacts of an articulated figure and their friction: the non-penetration row with its bounce,
// the friction rows bounded by the normal force (or impulse friction) and the contact motor.
#include <cmath>

#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/physics/Physics_AF.h"

// Approach speeds along the normal below this bounce.
static const float CONTACT_BOUNCE_SPEED = -2.0f;
// Setup writes this into the contact row's e, in place of the smaller value that the base
// constructor gives to joint rows.
static const float AF_CONTACT_EPSILON = 1e-6f;

static const vxVec4 colorWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Row r of m: the direction d and the moment arm's r x d.
static void SetRow(vxMatX& m, int r, const vxVec3& d, const vxVec3& arm, float sign) {
    const vxVec3 moment = arm.Cross(d);
    for (int i = 0; i < 3; i++) {
        m[r][i] = sign * d[i];
        m[r][3 + i] = sign * moment[i];
    }
}

// The row applied to a body's six velocity components, linear first and then angular, which is the
// order that SetRow uses.
static float RowDot(const vxMatX& m, int r, const vxVec6& v) {
    float sum = 0.0f;
    for (int i = 0; i < 6; i++) {
        sum += m[r][i] * v[i];
    }
    return sum;
}

// The two tangents of the contact plane.
static void ContactTangents(const vxVec3& n, vxVec3& t1, vxVec3& t2) {
    const float h = n.x * n.x + n.y * n.y;
    // A normal straight up or down has no horizontal part to turn, so t1 is fixed to the x axis
    // and no division by zero occurs. Otherwise t1 is horizontal: n = (0.6, 0, 0.8) gives t1 = (0,
    // 1, 0) and t2 = (0.8, 0, -0.6).
    if (h == 0.0f) {
        t1.Set(1.0f, 0.0f, 0.0f);
    } else {
        const float s = 1.0f / std::sqrt(h);
        t1.Set(-n.y * s, n.x * s, 0.0f);
    }
    t2 = t1.Cross(n);
}

//===============================================================================================
// vxAFConstraint_Contact
//===============================================================================================

vxAFConstraint_Contact::vxAFConstraint_Contact() {
    name = "contact";
    type = AF_CONSTRAINT_CONTACT;
    InitSize(1);
    memset(&contact, 0, sizeof(contact));
    // Created by ApplyFriction when friction rows are first needed, then reused and freed by the
    // destructor.
    frictionConstraint = nullptr;
}

vxAFConstraint_Contact::~vxAFConstraint_Contact() { delete frictionConstraint; }

// Builds the single row along the normal and takes the bounce from the velocities at this moment,
// so a later change of velocity isn't reflected in it. All bounds are written again, which allows
// one object to serve one contact after another.
void vxAFConstraint_Contact::Setup(vxAFBody* b1, vxAFBody* b2, const vxContactInfo& contactInfo) {
    body1 = b1;
    body2 = b2;
    contact = contactInfo;
    const vxVec3& p = contact.point;
    const vxVec3& n = contact.normal;

    J1.SetSize(1, 6);
    SetRow(J1, 0, n, p - body1->GetWorldOrigin(), 1.0f);
    // u becomes the speed of body1 relative to body2 along the normal at the contact point.
    // Negative values mean that the bodies approach each other.
    float u = RowDot(J1, 0, body1->current->spatialVelocity);
    if (body2) {
        J2.SetSize(1, 6);
        SetRow(J2, 0, n, p - body2->GetWorldOrigin(), -1.0f);
        c2.SetSize(1);
        c2[0] = 0.0f;
        u += RowDot(J2, 0, body2->current->spatialVelocity);
    }
    c1.SetSize(1);
    const float bounce = body1->bouncyness;
    // With a bouncyness of 0.5, u = -10 gives -5, while u = -1.5 is above the threshold and gives
    // 0. Slow contacts therefore come to rest instead of bouncing on in ever smaller hops.
    c1[0] = (bounce > 0.0f && u < CONTACT_BOUNCE_SPEED) ? u * bounce : 0.0f;

    e[0] = AF_CONTACT_EPSILON;
    // A contact may push but never pull, so its multiplier can't go below zero.
    lo[0] = 0.0f;
    hi[0] = vxMath::Infinity;
    boxConstraint = nullptr;
    boxIndex[0] = -1;
}

void vxAFConstraint_Contact::GetCenter(vxVec3& center) { center = contact.point; }

void vxAFConstraint_Contact::DebugDraw() {
    const vxVec3& p = contact.point;
    const vxVec3& n = contact.normal;
    vxVec3 t1;
    vxVec3 t2;
    ContactTangents(n, t1, t2);
    gameLocal->DebugLine(colorWhite, p, p + n * 6.0f, 0, false);
    gameLocal->DebugLine(colorWhite, p - t1 * 2.0f, p + t1 * 2.0f, 0, false);
    gameLocal->DebugLine(colorWhite, p - t2 * 2.0f, p + t2 * 2.0f, 0, false);
}

// Takes the lower friction of the two bodies, scaled by the figure, and applies it either at once
// as an impulse or as extra rows for the solver.
void vxAFConstraint_Contact::ApplyFriction(float invTimeStep) {
    float mu = body1->contactFriction;
    if (body2 && body2->contactFriction < mu) {
        mu = body2->contactFriction;
    }
    mu *= figure ? figure->GetContactFrictionScale() : 1.0f;
    // Written as a negated test so that a NaN also ends here, along with zero and negative
    // friction.
    if (!(mu > 0.0f)) {
        return;
    }
    if (af_useImpulseFriction.GetBool()) {
        ApplyImpulseFriction(mu);
        return;
    }
    if (!frictionConstraint) {
        frictionConstraint = new vxAFConstraint_ContactFriction();
    }
    // Setup has to precede Add, which reads the contact and the bodies from the friction
    // constraint.
    frictionConstraint->Setup(this);
    frictionConstraint->Add(figure, invTimeStep);
}

// Changes body1's velocity directly, without adding rows. The strength depends on the sliding
// speed and not on the normal force.
void vxAFConstraint_Contact::ApplyImpulseFriction(float mu) {
    const vxVec3 r = contact.point - body1->GetWorldOrigin();
    const vxVec3& n = contact.normal;
    const vxVec3 w = body1->GetLinearVelocity() + body1->GetAngularVelocity().Cross(r);
    // This is the sliding velocity with its sign reversed: the part of w along the normal is taken
    // out. Normalize then leaves the direction in d and the speed in s.
    vxVec3 d = n * (n * w) - w;
    const float s = d.Normalize();

    const vxMat3& axis = body1->GetWorldAxis();
    // The inertia tensor is kept in body space, while r and d are in world space, so it is turned
    // by the body's axis before use.
    const vxMat3 worldInverseInertia = axis.Transpose() * body1->inverseInertiaTensor * axis;
    const vxVec3 q = r.Cross(d);
    // k is the change of speed along d at the contact point for a unit impulse along d, from both
    // the linear and the angular response.
    const float k = body1->invMass + d * ((q * worldInverseInertia).Cross(r));

    // s / k would stop the sliding completely and mu takes a share of it: with mu 0.5 and a
    // sliding speed of 4, the point keeps a speed of 2.
    const float j = mu * s / k;
    const vxVec3 impulse = d * j;
    const vxVec3 moment = r.Cross(impulse);
    const float v[6] = {impulse.x, impulse.y, impulse.z, moment.x, moment.y, moment.z};
    alignas(16) float block[8] = {};
    vxVecX dv(6, block);
    body1->InverseWorldSpatialInertiaMultiply(dv, v);
    for (int i = 0; i < 6; i++) {
        body1->current->spatialVelocity[i] += dv[i];
    }
}

//===============================================================================================
// vxAFConstraint_ContactFriction
//===============================================================================================

vxAFConstraint_ContactFriction::vxAFConstraint_ContactFriction() {
    name = "contactFriction";
    type = AF_CONSTRAINT_FRICTION;
    InitSize(2);
    contactConstraint = nullptr;
}

// Only stores the links. The rows are built in Add, from the body positions at that time.
void vxAFConstraint_ContactFriction::Setup(vxAFConstraint_Contact* contact) {
    contactConstraint = contact;
    body1 = contact->GetBody1();
    body2 = contact->GetBody2();
}

// Resizes J1 (and J2) to rows keeping the rows before.
static void GrowRows(vxMatX& m, vxVecX& c, int rows) {
    m.ChangeSize(rows, 6);
    alignas(16) float keep[8];
    // The old values are copied out because SetSize isn't relied on to keep them. The buffer holds
    // eight, and the calls here ask for at most three rows.
    const int n = c.GetSize() < rows ? c.GetSize() : rows;
    for (int i = 0; i < n; i++) {
        keep[i] = c[i];
    }
    c.SetSize(rows);
    for (int i = 0; i < n; i++) {
        c[i] = keep[i];
    }
}

// Builds one row if body1 supplies a friction direction, or else two along the contact tangents,
// then perhaps one more for the contact motor. J1 and c1 are sized again on each call, so a motor
// row from an earlier call doesn't remain.
bool vxAFConstraint_ContactFriction::Add(vxPhysics_AF* phys, float invTimeStep) {
    (void)invTimeStep;
    figure = phys;
    const vxContactInfo& contact = contactConstraint->GetContact();
    const vxVec3& p = contact.point;
    const vxVec3& n = contact.normal;
    const vxVec3 r1 = p - body1->GetWorldOrigin();
    const vxVec3 r2 = body2 ? p - body2->GetWorldOrigin() : vxVec3(0.0f, 0.0f, 0.0f);
    float mu = body1->contactFriction * (figure ? figure->GetContactFrictionScale() : 1.0f);

    vxVec3 dir;
    int rows;
    if (body1->GetFrictionDirection(dir)) {
        vxVec3 d = dir * (1.0f - n * dir);
        d.Normalize();
        rows = 1;
        J1.SetSize(1, 6);
        SetRow(J1, 0, d, r1, 1.0f);
        c1.SetSize(1);
        c1[0] = 0.0f;
        if (body2) {
            J2.SetSize(1, 6);
            SetRow(J2, 0, d, r2, -1.0f);
            c2.SetSize(1);
            c2[0] = 0.0f;
        }
    } else {
        vxVec3 t1;
        vxVec3 t2;
        ContactTangents(n, t1, t2);
        rows = 2;
        J1.SetSize(2, 6);
        SetRow(J1, 0, t1, r1, 1.0f);
        SetRow(J1, 1, t2, r1, 1.0f);
        c1.SetSize(2);
        // Zero asks for no sliding along either tangent.
        c1[0] = c1[1] = 0.0f;
        if (body2) {
            J2.SetSize(2, 6);
            SetRow(J2, 0, t1, r2, -1.0f);
            SetRow(J2, 1, t2, r2, -1.0f);
            c2.SetSize(2);
            c2[0] = c2[1] = 0.0f;
            if (body2->contactFriction < mu) {
                mu = body2->contactFriction;
            }
        }
    }
    // The bounds are factors and not forces: boxIndex 0 with boxConstraint refers them to the
    // contact's normal row. With mu 0.8 and a normal multiplier of 100, friction may reach 80
    // either way.
    for (int i = 0; i < rows; i++) {
        lo[i] = -mu;
        hi[i] = mu;
        boxIndex[i] = 0;
    }
    boxConstraint = contactConstraint;

    if (body1->GetContactMotorDirection(dir) && body1->contactMotorForce > 0.0f) {
        vxVec3 d = dir * (1.0f - n * dir);
        d.Normalize();
        // The motor row goes after the friction rows, at index 1 or 2, so their bounds and indices
        // stay as they were set.
        const int k = rows;
        GrowRows(J1, c1, k + 1);
        SetRow(J1, k, d, r1, -1.0f);
        c1[k] = body1->contactMotorVelocity;
        if (body2) {
            GrowRows(J2, c2, k + 1);
            SetRow(J2, k, d, r2, -1.0f);
            c2[k] = 0.0f;
        }
        lo[k] = -body1->contactMotorForce;
        hi[k] = body1->contactMotorForce;
        // The motor's limit is an absolute force, so its row isn't tied to the normal force as the
        // friction rows are.
        boxIndex[k] = -1;
    }

    if (figure) {
        // The list gets a plain pointer while the contact keeps ownership, so the contact must
        // outlive the list's use of it.
        figure->frameConstraints.Append(this);
    }
    return true;
}
