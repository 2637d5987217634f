// The constraints on translation: the slider (fixed orientation, motion along one axis) and a
// body point held on a plane.
#include <cmath>

#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/physics/Physics_AF.h"

static const vxVec4 colorGreen(0.0f, 1.0f, 0.0f, 1.0f);
static const vxVec4 colorCyan(0.0f, 1.0f, 1.0f, 1.0f);

//===============================================================================================
// vxAFConstraint_Slider
//===============================================================================================

vxAFConstraint_Slider::vxAFConstraint_Slider(const vxStr& constraintName, vxAFBody* b1, vxAFBody* b2) {
    // Five rows cover the motions the slider removes: rotation about three axes and translation
    // along the two directions across the slide axis. The rest pose is read from where the bodies
    // stand now, so they must be placed before the slider is built.
    InitJoint(AF_CONSTRAINT_SLIDER, constraintName, b1, b2, 5);
    slideAxis.Set(0.0f, 0.0f, 1.0f);
    if (body2) {
        // Position and orientation of body 1 are stored relative to body 2, which lets the slide
        // line move and turn with body 2.
        restOffset = ToFrame(body2->GetWorldAxis(), body1->GetWorldOrigin() - body2->GetWorldOrigin());
        restAxis = body1->GetWorldAxis() * body2->GetWorldAxis().Transpose();
    } else {
        restOffset = body1->GetWorldOrigin();
        restAxis = body1->GetWorldAxis();
    }
}

// The direction comes in world space but is stored in body 2's frame, so body 2 must already have
// its intended orientation when this is called.
void vxAFConstraint_Slider::SetAxis(const vxVec3& worldAxis) {
    vxVec3 a = worldAxis;
    a.Normalize();
    slideAxis = body2 ? ToFrame(body2->GetWorldAxis(), a) : a;
}

void vxAFConstraint_Slider::Evaluate(float invTimeStep) {
    const vxAFBody* frame = FrameBody();
    vxVec3 a = slideAxis;
    vxVec3 ofs;
    vxMat3 r;
    if (frame) {
        a = slideAxis * frame->GetWorldAxis();
        ofs = frame->GetWorldOrigin() + restOffset * frame->GetWorldAxis() - body1->GetWorldOrigin();
        // Identity while body 1 keeps its rest orientation relative to the frame; otherwise the
        // rotation that leads from the present orientation to the rest one.
        r = body1->GetWorldAxis().Transpose() * restAxis * frame->GetWorldAxis();
    } else {
        ofs = restOffset - body1->GetWorldOrigin();
        r = body1->GetWorldAxis().Transpose() * restAxis;
    }
    vxVec3 left;
    vxVec3 up;
    PerpendicularBasis(a, left, up);
    const vxRotation rotation = r.ToRotation();
    // The rotation angle is in degrees, so it is converted before use as an angular error: 90
    // degrees gives a vector of length 1.57.
    const vxVec3 angular = rotation.GetVec() * (rotation.GetAngle() * vxMath::DegToRad);

    J1.Zero(5, 6);
    J2.Zero(5, 6);
    for (int i = 0; i < 3; i++) {
        // Columns 0 to 2 act on linear motion, 3 to 5 on angular. Rows 0 to 2 lock rotation, rows
        // 3 and 4 lock movement along left and up; no row acts along the axis itself, which leaves
        // sliding free.
        J1[i][3 + i] = 1.0f;
        J1[3][i] = left[i];
        J1[4][i] = up[i];
        if (body2) {
            J2[i][3 + i] = -1.0f;
            J2[3][i] = -left[i];
            J2[4][i] = -up[i];
        }
        c1[i] = 0.5f * invTimeStep * angular[i];
    }
    // Half of the sideways error is to be removed per step. With invTimeStep 60 and body 1 lying 2
    // units short along left, the entry is -0.5 * 60 * 2 = -60. The part of ofs along the axis
    // drops out of both dot products.
    c1[3] = -0.5f * invTimeStep * (ofs * left);
    c1[4] = -0.5f * invTimeStep * (ofs * up);
    ClampErrors();
}

// With a body 2 the offset is relative to it and needs no change.
void vxAFConstraint_Slider::Translate(const vxVec3& translation) {
    if (!body2) {
        restOffset += translation;
    }
}

void vxAFConstraint_Slider::Rotate(const vxRotation& rotation) {
    if (!body2) {
        restOffset = (restOffset - rotation.GetOrigin()) * rotation.ToMat3() + rotation.GetOrigin();
    }
}

// Body 1's origin, which lies on the slide line while the slider holds.
void vxAFConstraint_Slider::GetCenter(vxVec3& center) { center = body1->GetWorldOrigin(); }

void vxAFConstraint_Slider::DebugDraw() {
    const vxAFBody* frame = FrameBody();
    const vxVec3 a = frame ? slideAxis * frame->GetWorldAxis() : slideAxis;
    vxVec3 p;
    GetCenter(p);
    gameLocal->DebugLine(colorGreen, p, p + a, 0, false);
}

// Restore must read these fields in the same order, after the base class data. The Jacobians and
// errors are not written here, since Evaluate fills them anew.
void vxAFConstraint_Slider::Save(vxSaveGame* savefile) const {
    vxAFConstraint::Save(savefile);
    savefile->WriteVec3(slideAxis);
    savefile->WriteVec3(restOffset);
    savefile->WriteMat3(restAxis);
}

void vxAFConstraint_Slider::Restore(vxRestoreGame* savefile) {
    vxAFConstraint::Restore(savefile);
    savefile->ReadVec3(slideAxis);
    savefile->ReadVec3(restOffset);
    savefile->ReadMat3(restAxis);
}

//===============================================================================================
// vxAFConstraint_Plane
//===============================================================================================

vxAFConstraint_Plane::vxAFConstraint_Plane(const vxStr& constraintName, vxAFBody* b1, vxAFBody* b2) {
    // One row, for the single direction across the plane. Until SetPlane is called, the plane
    // passes through the origin of its frame with z as normal, and the held point is body 1's
    // origin.
    InitJoint(AF_CONSTRAINT_PLANE, constraintName, b1, b2, 1);
    bodyAnchor.Zero();
    planeAnchor.Zero();
    planeNormal.Set(0.0f, 0.0f, 1.0f);
}

// The same world point is stored twice, once fixed to body 1 and once fixed to the plane, so the
// error starts at zero. The normal is kept as given, without normalising.
void vxAFConstraint_Plane::SetPlane(const vxVec3& normal, const vxVec3& anchor) {
    bodyAnchor = ToFrame(body1->GetWorldAxis(), anchor - body1->GetWorldOrigin());
    if (body2) {
        planeAnchor = ToFrame(body2->GetWorldAxis(), anchor - body2->GetWorldOrigin());
        planeNormal = ToFrame(body2->GetWorldAxis(), normal);
    } else {
        planeAnchor = anchor;
        planeNormal = normal;
    }
}

void vxAFConstraint_Plane::Evaluate(float invTimeStep) {
    const vxAFBody* frame = ReferenceBody();
    vxVec3 n = planeNormal;
    vxVec3 q = planeAnchor;
    if (frame) {
        n = planeNormal * frame->GetWorldAxis();
        q = frame->GetWorldOrigin() + planeAnchor * frame->GetWorldAxis();
    }
    const vxVec3 r1 = bodyAnchor * body1->GetWorldAxis();
    const vxVec3 w = body1->GetWorldOrigin() + r1;
    SetPointRow(J1, 0, n, r1, 1.0f);
    if (body2) {
        // The arm of body 2 reaches to w, the held point's present position, and not to its own
        // anchor q: the two move apart as the point slides over the plane.
        SetPointRow(J2, 0, n, w - body2->GetWorldOrigin(), -1.0f);
    }
    // Only the distance along the normal counts. With a unit normal, invTimeStep 60 and the point
    // 3 units above the plane, this is 0.5 * 60 * 3 = 90.
    c1[0] = 0.5f * invTimeStep * (n * (w - q));
    ClampErrors();
}

void vxAFConstraint_Plane::Translate(const vxVec3& translation) {
    if (!body2) {
        planeAnchor += translation;
    }
}

void vxAFConstraint_Plane::Rotate(const vxRotation& rotation) {
    if (!body2) {
        const vxMat3& m = rotation.ToMat3();
        planeAnchor = (planeAnchor - rotation.GetOrigin()) * m + rotation.GetOrigin();
        // A direction has no position, so the normal is turned without the shift to the rotation's
        // origin that the anchor needs.
        planeNormal = planeNormal * m;
    }
}

void vxAFConstraint_Plane::DebugDraw() {
    const vxAFBody* frame = ReferenceBody();
    const vxVec3 n = frame ? planeNormal * frame->GetWorldAxis() : planeNormal;
    const vxVec3 w = body1->GetWorldOrigin() + bodyAnchor * body1->GetWorldAxis();
    vxVec3 t1(1.0f, 0.0f, 0.0f);
    const float xy = n.x * n.x + n.y * n.y;
    // (-n.y, n.x, 0) is perpendicular to n but vanishes when n points along z; the x axis, already
    // perpendicular then, stays in use and the division by zero is avoided. For n = (0.6, 0, 0.8),
    // t1 becomes (0, 1, 0).
    if (xy > 0.0f) {
        t1.Set(-n.y, n.x, 0.0f);
        t1 *= 1.0f / std::sqrt(xy);
    }
    const vxVec3 t2 = t1.Cross(n);
    gameLocal->DebugLine(colorCyan, w - t1 * 4.0f, w + t1 * 4.0f, 0, false);
    gameLocal->DebugLine(colorCyan, w - t2 * 4.0f, w + t2 * 4.0f, 0, false);
    gameLocal->DebugArrow(colorCyan, w, w + n * 4.0f, 1, 0);
}

void vxAFConstraint_Plane::Save(vxSaveGame* savefile) const {
    vxAFConstraint::Save(savefile);
    savefile->WriteVec3(bodyAnchor);
    savefile->WriteVec3(planeAnchor);
    savefile->WriteVec3(planeNormal);
}

// Mirrors the order in Save; a field added to one has to be added at the same place in the other.
void vxAFConstraint_Plane::Restore(vxRestoreGame* savefile) {
    vxAFConstraint::Restore(savefile);
    savefile->ReadVec3(bodyAnchor);
    savefile->ReadVec3(planeAnchor);
    savefile->ReadVec3(planeNormal);
}
