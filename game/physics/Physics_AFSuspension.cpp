// The vehicle wheel: the wheel model swept down its travel every step; on a hit, a support row
// capped by the spring and damper, a side-friction row bounded by the support, and the drive.
#include <cmath>

#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "game/GameServices.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics_AF.h"

static const float SUSPENSION_EPSILON = 1e-4f;

static const vxVec4 colorWhite(1.0f, 1.0f, 1.0f, 1.0f);

vxAFConstraint_Suspension::vxAFConstraint_Suspension() {
    type = AF_CONSTRAINT_SUSPENSION;
    name = "suspension";
    // Three rows is the most Evaluate fills: support, side friction and, with the motor on, drive.
    InitSize(3);
    mountPoint.Zero();
    mountAxis.Identity();
    travelUp = 0.0f;
    travelDown = 0.0f;
    stiffness = 0.0f;
    damping = 0.0f;
    steerAngle = 0.0f;
    tireFriction = 2.0f;
    motorEnabled = false;
    motorForce = 0.0f;
    motorVelocity = 0.0f;
    wheelModel = nullptr;
    wheelOffset.Zero();
    trace = vxTraceResult{};
    warnedNoWheel = false;
}

void vxAFConstraint_Suspension::Setup(const char* constraintName, vxAFBody* body, const vxVec3& origin,
                                      const vxMat3& axis, vxClipModel* clipModel) {
    name = constraintName;
    body1 = body;
    body2 = nullptr;
    const vxMat3& bodyAxis = body->GetWorldAxis();
    // The mount is kept in the body's frame, so Evaluate can rebuild it in the world from the
    // body's current pose. The body must not be null, as it is read here.
    mountPoint = ToFrame(bodyAxis, origin - body->GetWorldOrigin());
    for (int i = 0; i < 3; i++) {
        mountAxis[i] = ToFrame(bodyAxis, axis[i]);
    }
    wheelModel = clipModel;
}

void vxAFConstraint_Suspension::SetSuspension(float up, float down, float k, float d, float f) {
    travelUp = up;
    travelDown = down;
    stiffness = k;
    damping = d;
    tireFriction = f;
}

// Applies the body's present pose to the offset left by the last Evaluate. Before the first
// Evaluate the offset is zero and the result is the body's own origin.
vxVec3 vxAFConstraint_Suspension::GetWheelOrigin() const {
    return body1->GetWorldOrigin() + wheelOffset * body1->GetWorldAxis();
}

vxMat3 vxAFConstraint_Suspension::WheelAxis(const vxMat3& mountWorld) const {
    // The turn is about the mount's own third axis, so that axis comes out unchanged and only the
    // first two swing with the steering.
    const vxRotation steer(vxVec3(0.0f, 0.0f, 0.0f), mountWorld[2], steerAngle);
    return mountWorld * steer.ToMat3();
}

void vxAFConstraint_Suspension::Evaluate(float) {
    const vxVec3& o1 = body1->GetWorldOrigin();
    const vxMat3& a1 = body1->GetWorldAxis();
    const vxMat3 m = mountAxis * a1;
    const vxVec3 q = o1 + mountPoint * a1;
    // The sweep runs from the top of the travel to the bottom, so a fraction of 0 means fully
    // compressed and 1 means hanging free.
    const vxVec3 start = q + m[2] * travelUp;
    const vxVec3 end = q - m[2] * travelDown;
    const vxMat3 wheel = WheelAxis(m);

    if (!wheelModel) {
        // A vehicle without its wheel model: the wheel hangs at the bottom of its travel.
        if (!warnedNoWheel) {
            gameLocal->PrintWarning(
                "vxAFConstraint_Suspension::Evaluate: suspension '%s' of entity '%s' has no wheel model", name.c_str(),
                EntityName());
            warnedNoWheel = true;
        }
        trace = vxTraceResult{};
        trace.fraction = 1.0f;
        trace.endpos = end;
        trace.endAxis = wheel;
    } else {
        gameLocal->clip.Translation(trace, start, end, wheelModel, wheel, 1, nullptr);
    }
    // Stored before the early exit, so GetWheelOrigin also follows a wheel that hangs in the air.
    wheelOffset = ToFrame(a1, trace.endpos - o1);
    // The negated test makes a NaN fraction count as no contact too. With zero rows the constraint
    // applies no force in this step.
    if (!(trace.fraction < 1.0f)) {
        J1.SetSize(0, 6);
        if (body2) {
            J2.SetSize(0, 6);
        }
        return;
    }

    const vxVec3& p = trace.c.point;
    const vxVec3& n = trace.c.normal;
    const vxVec3 r1 = p - o1;
    const vxVec3 r2 = body2 ? p - body2->GetWorldOrigin() : vxVec3(0.0f, 0.0f, 0.0f);
    const vxVec3 w1 = body1->GetPointVelocity(start);
    const vxVec3 w2 = body2 ? body2->GetPointVelocity(p) : vxVec3(0.0f, 0.0f, 0.0f);

    const float travel = travelUp + travelDown;
    const float h = trace.fraction * travel;
    // The compression, that is, the travel the wheel could not use. With travelUp 4, travelDown 6
    // and a fraction of 0.6, h is 6 and k is 4; a stiffness of 100 then gives a spring term of 100
    // * 4 * 4 = 1600.
    const float k = travel - h;
    const vxVec3 delta = trace.endpos - start;
    // The absolute value makes damping lower the cap whichever way the wheel moves, and the + 1
    // keeps the divisor at 1 or more when h is 0.
    const float cap = stiffness * k * k - damping * std::fabs(delta * (w2 - w1)) / (h * h + 1.0f);

    const int rows = motorEnabled ? 3 : 2;
    J1.SetSize(rows, 6);
    c1.SetSize(rows);
    if (body2) {
        J2.SetSize(rows, 6);
        c2.SetSize(rows);
    }

    // Support: one-sided along the contact normal. Where damping outweighs the spring the cap
    // would fall below zero and leave the row without a feasible force: it is held at zero.
    SetPointRow(J1, 0, n, r1, 1.0f);
    c1[0] = h - travel;
    if (body2) {
        SetPointRow(J2, 0, n, r2, -1.0f);
        c2[0] = 0.0f;
    }
    e[0] = SUSPENSION_EPSILON;
    lo[0] = 0.0f;
    hi[0] = cap > 0.0f ? cap : 0.0f;
    boxIndex[0] = -1;

    // Side friction across the wheel, bounded by the support force.
    vxVec3 side = wheel[1] * (1.0f - n * wheel[1]);
    side.Normalize();
    SetPointRow(J1, 1, side, r1, 1.0f);
    c1[1] = 0.0f;
    if (body2) {
        SetPointRow(J2, 1, side, r2, -1.0f);
        c2[1] = 0.0f;
    }
    const float mu = tireFriction * (figure ? figure->GetContactFrictionScale() : 1.0f);
    lo[1] = -mu;
    hi[1] = mu;
    // Ties the bounds to row 0 of this constraint: lo and hi are factors on the support force, not
    // forces. With a factor of 2 and a support of 300 the side force stays within -600 and 600.
    boxIndex[1] = 0;
    boxConstraint = this;

    if (motorEnabled) {
        vxVec3 drive = wheel[0] * (1.0f - n * wheel[0]);
        drive.Normalize();
        SetPointRow(J1, 2, drive, r1, -1.0f);
        c1[2] = motorVelocity;
        if (body2) {
            SetPointRow(J2, 2, drive, r2, -1.0f);
            c2[2] = 0.0f;
        }
        lo[2] = -motorForce;
        hi[2] = motorForce;
        boxIndex[2] = -1;
    }
}

void vxAFConstraint_Suspension::DebugDraw() {
    // The contact point comes from the last Evaluate and means something only if that sweep hit.
    if (!(trace.fraction < 1.0f)) {
        return;
    }
    const vxMat3 wheel = WheelAxis(mountAxis * body1->GetWorldAxis());
    const vxVec3& p = trace.c.point;
    gameLocal->DebugLine(colorWhite, p, p + wheel[2] * 6.0f, 0, false);
    gameLocal->DebugLine(colorWhite, p - wheel[0] * 4.0f, p + wheel[0] * 4.0f, 0, false);
    gameLocal->DebugLine(colorWhite, p - wheel[1] * 2.0f, p + wheel[1] * 2.0f, 0, false);
}
