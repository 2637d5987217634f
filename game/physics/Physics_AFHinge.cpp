// The hinge: the anchor rows and two rows that lock the rotation across its axis, with an
// angle limit or a steering that drives the angle towards a target.
#include <cmath>

#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/physics/Physics_AF.h"

// Holds two bodies, or one body and the world, together so that they can only turn about a shared
// axis. Anchor and axis are stored twice, once in body 1's frame and once on the body 2 side, and
// Evaluate turns the disagreement between the copies into corrections. It then adds either the
// steering or the cone limit to the frame. The steering reads the hinge's angle back through
// GetAngle, which measures from the relative pose stored by the constructor.
static const vxVec4 colorBlue(0.0f, 0.0f, 1.0f, 1.0f);

//===============================================================================================
// vxAFConstraint_Hinge
//===============================================================================================

vxAFConstraint_Hinge::vxAFConstraint_Hinge(const vxStr& constraintName, vxAFBody* b1, vxAFBody* b2) {
    // Five rows: 0 to 2 hold the anchor, 3 and 4 the rotation across the axis. InitJoint comes
    // first because the lines below read body1 and body2.
    InitJoint(AF_CONSTRAINT_HINGE, constraintName, b1, b2, 5);
    anchor1.Zero();
    anchor2.Zero();
    axis1.Set(0.0f, 0.0f, 1.0f);
    axis2.Set(0.0f, 0.0f, 1.0f);
    friction = 0.0f;
    coneLimit = nullptr;
    steering = nullptr;
    frictionConstraint = nullptr;
    // The relative orientation at construction is the zero that GetAngle measures from.
    initialAxis = body1->GetWorldAxis();
    if (body2) {
        initialAxis *= body2->GetWorldAxis().Transpose();
    }
}

// The hinge owns all three helper constraints.
vxAFConstraint_Hinge::~vxAFConstraint_Hinge() {
    delete coneLimit;
    delete frictionConstraint;
    delete steering;
}

void vxAFConstraint_Hinge::SetAnchor(const vxVec3& worldPosition) {
    AnchorsFromWorld(worldPosition, anchor1, anchor2);
    SetLimitApex(coneLimit, nullptr, anchor2);
}

vxVec3 vxAFConstraint_Hinge::GetAnchor() const { return Body2PointToWorld(anchor2); }

// Takes a world direction of any nonzero length and stores it per body. initialAxis stays as it
// is, so the angle keeps its zero pose.
void vxAFConstraint_Hinge::SetAxis(const vxVec3& worldAxis) {
    vxVec3 a = worldAxis;
    a.Normalize();
    axis1 = ToFrame(body1->GetWorldAxis(), a);
    axis2 = Body2Dir(a);
}

vxVec3 vxAFConstraint_Hinge::GetAxis() const { return body2 ? axis2 * body2->GetWorldAxis() : axis2; }

float vxAFConstraint_Hinge::GetFriction() const { return JointFriction(friction); }

void vxAFConstraint_Hinge::SetLimit(const vxVec3& limitAxis, const vxVec3& bodyAxis, float angle) {
    vxAFConstraint_PyramidLimit* noPyramid = nullptr;
    SetupConeLimit(coneLimit, noPyramid, anchor2, limitAxis, ToFrame(body1->GetWorldAxis(), bodyAxis), angle);
}

void vxAFConstraint_Hinge::SetNoLimit() {
    delete coneLimit;
    coneLimit = nullptr;
}

float vxAFConstraint_Hinge::GetAngle() const {
    // Without body 2 the angle is taken against the master body, else the world.
    const vxAFBody* reference = ReferenceBody();
    vxMat3 relative = body1->GetWorldAxis();
    if (reference) {
        relative *= reference->GetWorldAxis().Transpose();
    }
    // Removing the initial pose leaves the turn made since construction, expressed in body 1's
    // frame, which is why it can be compared with axis1 directly. The rotation's vector may point
    // either way along the hinge; when it points against axis1 the angle is negated, so 30 degrees
    // about -axis1 reads as -30.
    const vxRotation rotation = (relative * initialAxis.Transpose()).ToRotation();
    const float angle = rotation.GetAngle();
    return rotation.GetVec() * axis1 < 0.0f ? -angle : angle;
}

// Steering and limit exclude each other here: the limit is deleted, not suspended. The steering is
// created on the first call, and later calls change only its target.
void vxAFConstraint_Hinge::SetSteerAngle(float degrees) {
    delete coneLimit;
    coneLimit = nullptr;
    if (!steering) {
        steering = new vxAFConstraint_HingeSteering();
        steering->SetHinge(this);
        steering->body1 = body1;
        steering->body2 = body2;
    }
    steering->SetSteerAngle(degrees);
}

// Has no effect until SetSteerAngle has created the steering.
void vxAFConstraint_Hinge::SetSteerSpeed(float speed) {
    if (steering) {
        steering->SetSteerSpeed(speed);
    }
}

void vxAFConstraint_Hinge::Evaluate(float invTimeStep) {
    EvaluateAnchorRows(anchor1, anchor2, invTimeStep);

    const vxVec3 hw = axis1 * body1->GetWorldAxis();
    vxVec3 left;
    vxVec3 up;
    // Rows along two directions across the axis stop relative rotation there and leave the spin
    // about hw free.
    PerpendicularBasis(hw, left, up);
    SetAngularRow(J1, 3, left, 1.0f);
    SetAngularRow(J1, 4, up, 1.0f);
    if (body2) {
        SetAngularRow(J2, 3, left, -1.0f);
        SetAngularRow(J2, 4, up, -1.0f);
    } else {
        J2.Zero(5, 6);
    }
    const vxAFBody* reference = ReferenceBody();
    const vxVec3 h2w = reference ? axis2 * reference->GetWorldAxis() : axis2;
    // The cross product's length is the sine of the angle between the two axis copies. The factor
    // 0.5 aims to remove about half of it per step: 0.1 rad apart at 60 steps a second gives a
    // correction of about 0.5 * 60 * 0.1 = 3 rad/s, shared out over left and up.
    const vxVec3 error = hw.Cross(h2w);
    c1[3] = -0.5f * invTimeStep * (error * left);
    c1[4] = -0.5f * invTimeStep * (error * up);
    ClampErrors();

    if (steering) {
        steering->Add(figure, invTimeStep);
    } else if (coneLimit) {
        coneLimit->Add(figure, invTimeStep);
    }
}

void vxAFConstraint_Hinge::GetForce(vxAFBody* body, vxVec6& force) { vxAFConstraint::GetForce(body, force); }

// anchor1 and axis1 are relative to body 1 and travel with it, so only the body 2 side and the
// limit need moving.
void vxAFConstraint_Hinge::Translate(const vxVec3& translation) {
    TranslateWorldPoint(anchor2, translation);
    if (coneLimit) {
        coneLimit->Translate(translation);
    }
}

void vxAFConstraint_Hinge::Rotate(const vxRotation& rotation) {
    RotateWorldPoint(anchor2, rotation);
    RotateWorldDir(axis2, rotation);
    if (coneLimit) {
        coneLimit->Rotate(rotation);
    }
}

void vxAFConstraint_Hinge::GetCenter(vxVec3& center) { center = Body1PointToWorld(anchor1); }

void vxAFConstraint_Hinge::DebugDraw() {
    const vxVec3 p = Body1PointToWorld(anchor1);
    const vxVec3 hw = axis1 * body1->GetWorldAxis();
    vxVec3 left;
    vxVec3 up;
    PerpendicularBasis(hw, left, up);
    gameLocal->DebugArrow(colorBlue, p - hw * 4.0f, p + hw * 4.0f, 1, 0);
    gameLocal->DebugLine(colorBlue, p - left * 2.0f, p + left * 2.0f, 0, false);
    gameLocal->DebugLine(colorBlue, p - up * 2.0f, p + up * 2.0f, 0, false);
    DrawLimit(coneLimit);
}

// Each optional helper is preceded by a bool, and Restore must read everything in this same order.
void vxAFConstraint_Hinge::Save(vxSaveGame* savefile) const {
    vxAFConstraint::Save(savefile);
    savefile->WriteVec3(anchor1);
    savefile->WriteVec3(anchor2);
    savefile->WriteVec3(axis1);
    savefile->WriteVec3(axis2);
    savefile->WriteMat3(initialAxis);
    savefile->WriteFloat(friction);
    savefile->WriteBool(coneLimit != nullptr);
    if (coneLimit) {
        coneLimit->Save(savefile);
    }
    savefile->WriteBool(steering != nullptr);
    if (steering) {
        steering->Save(savefile);
    }
    savefile->WriteBool(frictionConstraint != nullptr);
    if (frictionConstraint) {
        frictionConstraint->Save(savefile);
    }
}

void vxAFConstraint_Hinge::Restore(vxRestoreGame* savefile) {
    vxAFConstraint::Restore(savefile);
    savefile->ReadVec3(anchor1);
    savefile->ReadVec3(anchor2);
    savefile->ReadVec3(axis1);
    savefile->ReadVec3(axis2);
    savefile->ReadMat3(initialAxis);
    savefile->ReadFloat(friction);

    bool present;
    savefile->ReadBool(present);
    if (present) {
        if (!coneLimit) {
            coneLimit = new vxAFConstraint_ConeLimit();
            coneLimit->body1 = body1;
            coneLimit->body2 = body2;
        }
        coneLimit->SetPhysics(figure);
        coneLimit->Restore(savefile);
    }
    savefile->ReadBool(present);
    if (present) {
        if (!steering) {
            steering = new vxAFConstraint_HingeSteering();
        }
        // The steering's own data is three floats, so its hinge and bodies have to be set again
        // here.
        steering->SetHinge(this);
        steering->body1 = body1;
        steering->body2 = body2;
        steering->Restore(savefile);
    }
    savefile->ReadBool(present);
    if (present) {
        if (!frictionConstraint) {
            frictionConstraint = new vxAFConstraint_HingeFriction();
        }
        frictionConstraint->Setup(this);
        frictionConstraint->SetPhysics(figure);
        frictionConstraint->Restore(savefile);
    }
}

//===============================================================================================
// vxAFConstraint_HingeSteering
//===============================================================================================

vxAFConstraint_HingeSteering::vxAFConstraint_HingeSteering() {
    type = AF_CONSTRAINT_HINGESTEERING;
    // The name the steering has always had in saves and lookups.
    name = "hingeFriction";
    InitSize(1);
    hinge = nullptr;
    steerAngle = 0.0f;
    steerSpeed = 0.0f;
    epsilon = 1e-7f;
}

bool vxAFConstraint_HingeSteering::Add(vxPhysics_AF* phys, float invTimeStep) {
    figure = phys;
    const float angle = hinge->GetAngle();
    SetAngularRow(J1, 0, hinge->axis1 * body1->GetWorldAxis(), 1.0f);
    if (body2) {
        SetAngularRow(J2, 0, hinge->axis2 * body2->GetWorldAxis(), -1.0f);
    }
    float delta = steerAngle - angle;
    // steerSpeed caps the change in degrees per step, and 0 means no cap. With a target of 30, an
    // angle of 10 and a speed of 5, delta drops from 20 to 5; at 60 steps a second c1 becomes 60 *
    // 5 degrees, about 5.2 rad/s.
    if (steerSpeed != 0.0f) {
        if (delta > steerSpeed) {
            delta = steerSpeed;
        } else if (delta < -steerSpeed) {
            delta = -steerSpeed;
        }
    }
    c1[0] = invTimeStep * delta * vxMath::DegToRad;
    if (figure) {
        figure->frameConstraints.Append(this);
    }
    return true;
}

// No leading type: the hinge's bool says what follows.
void vxAFConstraint_HingeSteering::Save(vxSaveGame* savefile) const {
    savefile->WriteFloat(steerAngle);
    savefile->WriteFloat(steerSpeed);
    savefile->WriteFloat(epsilon);
}

void vxAFConstraint_HingeSteering::Restore(vxRestoreGame* savefile) {
    savefile->ReadFloat(steerAngle);
    savefile->ReadFloat(steerSpeed);
    savefile->ReadFloat(epsilon);
}
