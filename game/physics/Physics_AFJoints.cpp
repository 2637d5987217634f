// The universal (cardan) joint: the anchor rows and one row that makes the two shafts spin
// alike, with an optional swing limit.
#include <cmath>

#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/physics/Physics_AF.h"

static const vxVec4 colorGreen(0.0f, 1.0f, 0.0f, 1.0f);
static const vxVec4 colorBlue(0.0f, 0.0f, 1.0f, 1.0f);
static const vxVec4 colorCyan(0.0f, 1.0f, 1.0f, 1.0f);

vxAFConstraint_UniversalJoint::vxAFConstraint_UniversalJoint(const vxStr& constraintName, vxAFBody* b1, vxAFBody* b2) {
    type = AF_CONSTRAINT_UNIVERSALJOINT;
    name = constraintName;
    body1 = b1;
    body2 = b2;
    InitSize(4);
    anchor1.Zero();
    anchor2.Zero();
    shaft1.Set(0.0f, 0.0f, 1.0f);
    shaft2.Set(0.0f, 0.0f, 1.0f);
    axis1.Set(1.0f, 0.0f, 0.0f);
    axis2.Set(1.0f, 0.0f, 0.0f);
    friction = 0.0f;
    coneLimit = nullptr;
    pyramidLimit = nullptr;
    frictionConstraint = nullptr;
    fl.primaryAllowed = true;
    fl.noBodyCollision = true;
}

vxAFConstraint_UniversalJoint::~vxAFConstraint_UniversalJoint() {
    delete coneLimit;
    delete pyramidLimit;
    delete frictionConstraint;
}

void vxAFConstraint_UniversalJoint::SetAnchor(const vxVec3& worldPosition) {
    anchor1 = ToFrame(body1->GetWorldAxis(), worldPosition - body1->GetWorldOrigin());
    if (body2) {
        anchor2 = ToFrame(body2->GetWorldAxis(), worldPosition - body2->GetWorldOrigin());
    } else {
        anchor2 = worldPosition;
    }
    if (coneLimit) {
        coneLimit->SetApex(anchor2);
    }
    if (pyramidLimit) {
        pyramidLimit->SetApex(anchor2);
    }
}

vxVec3 vxAFConstraint_UniversalJoint::GetAnchor() const {
    if (body2) {
        return body2->GetWorldOrigin() + anchor2 * body2->GetWorldAxis();
    }
    return anchor2;
}

void vxAFConstraint_UniversalJoint::SetShafts(const vxVec3& cardanShaft1, const vxVec3& cardanShaft2) {
    vxVec3 s1 = cardanShaft1;
    vxVec3 s2 = cardanShaft2;
    s1.Normalize();
    s2.Normalize();
    vxVec3 c = s1.Cross(s2);
    if (c.Normalize() == 0.0f) {
        // Parallel shafts: any axis across them serves.
        vxVec3 up;
        PerpendicularBasis(s1, c, up);
        c.Normalize();
    }
    shaft1 = ToFrame(body1->GetWorldAxis(), s1);
    axis1 = ToFrame(body1->GetWorldAxis(), c);
    if (body2) {
        shaft2 = ToFrame(body2->GetWorldAxis(), s2);
        axis2 = ToFrame(body2->GetWorldAxis(), c);
    } else {
        shaft2 = s2;
        axis2 = c;
    }
    if (coneLimit) {
        coneLimit->SetBodyAxis(shaft1);
    }
    if (pyramidLimit) {
        pyramidLimit->SetBodyAxis(shaft1);
    }
}

float vxAFConstraint_UniversalJoint::GetFriction() const {
    if (af_forceFriction.GetFloat() > 0.0f) {
        return af_forceFriction.GetFloat();
    }
    return friction * (figure ? figure->GetJointFrictionScale() : 1.0f);
}

void vxAFConstraint_UniversalJoint::SetConeLimit(const vxVec3& coneAxis, float coneAngle) {
    delete pyramidLimit;
    pyramidLimit = nullptr;
    if (!coneLimit) {
        coneLimit = new vxAFConstraint_ConeLimit();
        coneLimit->SetPhysics(figure);
    }
    const vxVec3 axis = body2 ? ToFrame(body2->GetWorldAxis(), coneAxis) : coneAxis;
    coneLimit->Setup(body1, body2, anchor2, axis, shaft1, coneAngle);
}

void vxAFConstraint_UniversalJoint::SetPyramidLimit(const vxVec3& pyramidAxis, const vxVec3& baseAxis, float angle1,
                                                    float angle2) {
    delete coneLimit;
    coneLimit = nullptr;
    if (!pyramidLimit) {
        pyramidLimit = new vxAFConstraint_PyramidLimit();
        pyramidLimit->SetPhysics(figure);
    }
    vxVec3 axis = pyramidAxis;
    vxVec3 base = baseAxis;
    if (body2) {
        axis = ToFrame(body2->GetWorldAxis(), pyramidAxis);
        base = ToFrame(body2->GetWorldAxis(), baseAxis);
    }
    pyramidLimit->Setup(body1, body2, anchor2, axis, base, shaft1, angle1, angle2);
}

void vxAFConstraint_UniversalJoint::SetNoLimit() {
    delete coneLimit;
    coneLimit = nullptr;
    delete pyramidLimit;
    pyramidLimit = nullptr;
}

void vxAFConstraint_UniversalJoint::WorldAxes(vxVec3& s1, vxVec3& c1w, vxVec3& s2, vxVec3& c2w) const {
    s1 = shaft1 * body1->GetWorldAxis();
    c1w = axis1 * body1->GetWorldAxis();
    const vxAFBody* reference = ReferenceBody();
    if (reference) {
        s2 = shaft2 * reference->GetWorldAxis();
        c2w = axis2 * reference->GetWorldAxis();
    } else {
        s2 = shaft2;
        c2w = axis2;
    }
    // Carry the body-2 cardan axis by the turn about n that takes -s2 onto s1.
    vxVec3 n = s1.Cross(s2);
    if (n.Normalize() > 0.0f) {
        c2w = s1 * (c2w * -s2) + n * (c2w * n) + n.Cross(s1) * (c2w * s2.Cross(n));
    }
}

void vxAFConstraint_UniversalJoint::Evaluate(float invTimeStep) {
    EvaluateAnchorRows(anchor1, anchor2, invTimeStep);
    vxVec3 s1;
    vxVec3 c1w;
    vxVec3 s2;
    vxVec3 c2w;
    WorldAxes(s1, c1w, s2, c2w);
    SetAngularRow(J1, 3, s1, 1.0f);
    if (body2) {
        SetAngularRow(J2, 3, s2, 1.0f);
    } else {
        J2.Zero(4, 6);
    }
    c1[3] = -0.5f * invTimeStep * (s1.Cross(c1w) * c2w);
    ClampErrors();
    if (coneLimit) {
        coneLimit->Add(figure, invTimeStep);
    } else if (pyramidLimit) {
        pyramidLimit->Add(figure, invTimeStep);
    }
}

void vxAFConstraint_UniversalJoint::GetForce(vxAFBody* body, vxVec6& force) { vxAFConstraint::GetForce(body, force); }

void vxAFConstraint_UniversalJoint::Translate(const vxVec3& translation) {
    if (!body2) {
        anchor2 += translation;
    }
    if (coneLimit) {
        coneLimit->Translate(translation);
    } else if (pyramidLimit) {
        pyramidLimit->Translate(translation);
    }
}

void vxAFConstraint_UniversalJoint::Rotate(const vxRotation& rotation) {
    if (!body2) {
        const vxMat3& m = rotation.ToMat3();
        anchor2 = (anchor2 - rotation.GetOrigin()) * m + rotation.GetOrigin();
        shaft2 = shaft2 * m;
        axis2 = axis2 * m;
    }
    if (coneLimit) {
        coneLimit->Rotate(rotation);
    } else if (pyramidLimit) {
        pyramidLimit->Rotate(rotation);
    }
}

void vxAFConstraint_UniversalJoint::GetCenter(vxVec3& center) {
    center = body1->GetWorldOrigin() + anchor1 * body1->GetWorldAxis();
}

void vxAFConstraint_UniversalJoint::DebugDraw() {
    const vxVec3 a1w = body1->GetWorldOrigin() + anchor1 * body1->GetWorldAxis();
    const vxAFBody* reference = ReferenceBody();
    const vxVec3 a2w = reference ? reference->GetWorldOrigin() + anchor2 * reference->GetWorldAxis() : anchor2;
    vxVec3 s1;
    vxVec3 c1w;
    vxVec3 s2;
    vxVec3 c2w;
    WorldAxes(s1, c1w, s2, c2w);
    gameLocal->DebugArrow(colorCyan, a1w, a1w + s1 * 5.0f, 1, 0);
    gameLocal->DebugArrow(colorBlue, a2w, a2w + s2 * 5.0f, 1, 0);
    gameLocal->DebugLine(colorGreen, a1w, a1w + c1w * 5.0f, 0, false);
    gameLocal->DebugLine(colorGreen, a2w, a2w + c2w * 5.0f, 0, false);
    if (af_showLimits.GetBool()) {
        if (coneLimit) {
            coneLimit->DebugDraw();
        }
        if (pyramidLimit) {
            pyramidLimit->DebugDraw();
        }
    }
}

void vxAFConstraint_UniversalJoint::Save(vxSaveGame* savefile) const {
    vxAFConstraint::Save(savefile);
    savefile->WriteVec3(anchor1);
    savefile->WriteVec3(anchor2);
    savefile->WriteVec3(shaft1);
    savefile->WriteVec3(shaft2);
    savefile->WriteVec3(axis1);
    savefile->WriteVec3(axis2);
    savefile->WriteFloat(friction);
    if (coneLimit) {
        coneLimit->Save(savefile);
    }
    if (pyramidLimit) {
        pyramidLimit->Save(savefile);
    }
}

void vxAFConstraint_UniversalJoint::Restore(vxRestoreGame* savefile) {
    vxAFConstraint::Restore(savefile);
    savefile->ReadVec3(anchor1);
    savefile->ReadVec3(anchor2);
    savefile->ReadVec3(shaft1);
    savefile->ReadVec3(shaft2);
    savefile->ReadVec3(axis1);
    savefile->ReadVec3(axis2);
    savefile->ReadFloat(friction);
    if (coneLimit) {
        coneLimit->SetPhysics(figure);
        coneLimit->Restore(savefile);
    }
    if (pyramidLimit) {
        pyramidLimit->SetPhysics(figure);
        pyramidLimit->Restore(savefile);
    }
}
