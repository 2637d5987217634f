// The universal (cardan) joint: the anchor rows and one row that makes the two shafts spin
// alike, with an optional swing limit.
#include <cmath>

#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/physics/Physics_AF.h"

// Joins two bodies at a point so that they can swing against each other while their spins about
// the shafts stay coupled. SetShafts derives a cardan axis across both shafts and stores shaft and
// axis in each body's frame. WorldAxes brings them to world space and lines up the second axis
// with the first, so that Evaluate can read the twist between them as an error. A swing limit, if
// there is one, is measured on shaft1 and joins in at the end of Evaluate.
static const vxVec4 colorGreen(0.0f, 1.0f, 0.0f, 1.0f);
static const vxVec4 colorBlue(0.0f, 0.0f, 1.0f, 1.0f);
static const vxVec4 colorCyan(0.0f, 1.0f, 1.0f, 1.0f);

vxAFConstraint_UniversalJoint::vxAFConstraint_UniversalJoint(const vxStr& constraintName, vxAFBody* b1, vxAFBody* b2) {
    // Rows 0 to 2 hold the anchor and row 3 the spin.
    InitJoint(AF_CONSTRAINT_UNIVERSALJOINT, constraintName, b1, b2, 4);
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
}

vxAFConstraint_UniversalJoint::~vxAFConstraint_UniversalJoint() {
    delete coneLimit;
    delete pyramidLimit;
    delete frictionConstraint;
}

void vxAFConstraint_UniversalJoint::SetAnchor(const vxVec3& worldPosition) {
    AnchorsFromWorld(worldPosition, anchor1, anchor2);
    SetLimitApex(coneLimit, pyramidLimit, anchor2);
}

vxVec3 vxAFConstraint_UniversalJoint::GetAnchor() const { return Body2PointToWorld(anchor2); }

void vxAFConstraint_UniversalJoint::SetShafts(const vxVec3& cardanShaft1, const vxVec3& cardanShaft2) {
    vxVec3 s1 = cardanShaft1;
    vxVec3 s2 = cardanShaft2;
    s1.Normalize();
    s2.Normalize();
    vxVec3 c = s1.Cross(s2);
    // Normalize returns the former length, which is zero when the shafts are parallel and their
    // cross product vanishes. Shafts (0, 0, 1) and (1, 0, 0) give the axis (0, 1, 0).
    if (c.Normalize() == 0.0f) {
        // Parallel shafts: any axis across them serves.
        vxVec3 up;
        PerpendicularBasis(s1, c, up);
        c.Normalize();
    }
    shaft1 = ToFrame(body1->GetWorldAxis(), s1);
    axis1 = ToFrame(body1->GetWorldAxis(), c);
    shaft2 = Body2Dir(s2);
    axis2 = Body2Dir(c);
    // An existing limit keeps its own copy of the body axis, so it has to follow the new shaft1.
    SetLimitBodyAxis(coneLimit, pyramidLimit, shaft1);
}

float vxAFConstraint_UniversalJoint::GetFriction() const { return JointFriction(friction); }

void vxAFConstraint_UniversalJoint::SetConeLimit(const vxVec3& coneAxis, float coneAngle) {
    SetupConeLimit(coneLimit, pyramidLimit, anchor2, coneAxis, shaft1, coneAngle);
}

void vxAFConstraint_UniversalJoint::SetPyramidLimit(const vxVec3& pyramidAxis, const vxVec3& baseAxis, float angle1,
                                                    float angle2) {
    SetupPyramidLimit(coneLimit, pyramidLimit, anchor2, pyramidAxis, baseAxis, shaft1, angle1, angle2);
}

void vxAFConstraint_UniversalJoint::SetNoLimit() { RemoveLimits(coneLimit, pyramidLimit); }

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
    // The test also scales n to unit length, which the projection needs. It reads c2w in the frame
    // of -s2, n and s2 x n and rebuilds it on s1, n and n x s1. With s1 = (0, 0, 1) and s2 = (-1,
    // 0, 0), an axis of (0, 0, 1) becomes (-1, 0, 0), again across s1. For shafts in line n is
    // zero and c2w stays as it is.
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
    // Both signs are positive because the shafts count as pointing away from each other: with s2 =
    // -s1 the row is the difference of the two spins.
    SetAngularRow(J1, 3, s1, 1.0f);
    if (body2) {
        SetAngularRow(J2, 3, s2, 1.0f);
    } else {
        J2.Zero(4, 6);
    }
    // The triple product is the sine of the twist from c1w to c2w about s1. A twist of 0.2 rad at
    // 60 steps a second gives about 0.5 * 60 * 0.199 = 6 rad/s in size.
    c1[3] = -0.5f * invTimeStep * (s1.Cross(c1w) * c2w);
    ClampErrors();
    AddSwingLimit(coneLimit, pyramidLimit, invTimeStep);
}

void vxAFConstraint_UniversalJoint::GetForce(vxAFBody* body, vxVec6& force) { vxAFConstraint::GetForce(body, force); }

void vxAFConstraint_UniversalJoint::Translate(const vxVec3& translation) {
    TranslateWorldPoint(anchor2, translation);
    if (vxAFConstraint* limit = SwingLimit(coneLimit, pyramidLimit)) {
        limit->Translate(translation);
    }
}

// shaft2 and axis2 have to turn together, or the spin row would see a twist that is not there.
void vxAFConstraint_UniversalJoint::Rotate(const vxRotation& rotation) {
    RotateWorldPoint(anchor2, rotation);
    RotateWorldDir(shaft2, rotation);
    RotateWorldDir(axis2, rotation);
    if (vxAFConstraint* limit = SwingLimit(coneLimit, pyramidLimit)) {
        limit->Rotate(rotation);
    }
}

// Uses body 1's anchor, whereas GetAnchor uses the body 2 side; the two differ by whatever error
// the anchor rows have left.
void vxAFConstraint_UniversalJoint::GetCenter(vxVec3& center) { center = Body1PointToWorld(anchor1); }

void vxAFConstraint_UniversalJoint::DebugDraw() {
    const vxVec3 a1w = Body1PointToWorld(anchor1);
    const vxAFBody* reference = ReferenceBody();
    const vxVec3 a2w = reference ? reference->GetWorldOrigin() + anchor2 * reference->GetWorldAxis() : anchor2;
    vxVec3 s1;
    vxVec3 c1w;
    vxVec3 s2;
    vxVec3 c2w;
    // c2w comes back already carried over to s1, so the two green lines run parallel when there is
    // no twist error.
    WorldAxes(s1, c1w, s2, c2w);
    gameLocal->DebugArrow(colorCyan, a1w, a1w + s1 * 5.0f, 1, 0);
    gameLocal->DebugArrow(colorBlue, a2w, a2w + s2 * 5.0f, 1, 0);
    gameLocal->DebugLine(colorGreen, a1w, a1w + c1w * 5.0f, 0, false);
    gameLocal->DebugLine(colorGreen, a2w, a2w + c2w * 5.0f, 0, false);
    DrawLimit(coneLimit);
    DrawLimit(pyramidLimit);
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
    // No flag says whether a limit follows, so Restore relies on the joint already holding the
    // same kind of limit as when it was saved. The friction constraint is left out; ApplyFriction
    // creates it when needed.
    if (vxAFConstraint* limit = SwingLimit(coneLimit, pyramidLimit)) {
        limit->Save(savefile);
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
    RestoreLimit(SwingLimit(coneLimit, pyramidLimit), savefile);
}
