// The spring: a force between two points every step, and one one-sided row only while its
// length is outside its limits.
#include <cmath>

#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/physics/Physics_AF.h"

static const vxVec4 colorGreen(0.0f, 1.0f, 0.0f, 1.0f);
static const vxVec4 colorWhite(1.0f, 1.0f, 1.0f, 1.0f);
static const vxVec4 colorBlue(0.0f, 0.0f, 1.0f, 1.0f);
static const vxVec4 colorRed(1.0f, 0.0f, 0.0f, 1.0f);

vxAFConstraint_Spring::vxAFConstraint_Spring(const vxStr& constraintName, vxAFBody* b1, vxAFBody* b2) {
    type = AF_CONSTRAINT_SPRING;
    name = constraintName;
    body1 = b1;
    body2 = b2;
    InitSize(1);
    // BuildTrees therefore puts the spring in the auxiliary list and does not use it as a link
    // between parent and child.
    fl.primaryAllowed = false;
    bodyAnchor.Zero();
    otherAnchor.Zero();
    stretchConstant = 1.0f;
    compressConstant = 1.0f;
    dampingConstant = 1.0f;
    restLength = 0.0f;
    minLength = 0.0f;
    // A maximum of zero means no upper limit, and a minimum of zero cannot trigger because
    // Evaluate gets past its first test only with a positive length.
    maxLength = 0.0f;
}

// Each point is fixed to its own body; without a body 2 the second one stays a world position. The
// bodies' present poses are used, so place them first.
void vxAFConstraint_Spring::SetAnchor(const vxVec3& worldPosition1, const vxVec3& worldPosition2) {
    bodyAnchor = ToFrame(body1->GetWorldAxis(), worldPosition1 - body1->GetWorldOrigin());
    otherAnchor = body2 ? ToFrame(body2->GetWorldAxis(), worldPosition2 - body2->GetWorldOrigin()) : worldPosition2;
}

// A stretch or compress constant of zero or less switches off that side of the spring together
// with its damping.
void vxAFConstraint_Spring::SetSpring(float stretch, float compress, float damping, float rest) {
    stretchConstant = stretch;
    compressConstant = compress;
    dampingConstant = damping;
    restLength = rest;
}

// The order of the two values is not checked; Evaluate tests the minimum first, so that one wins
// if a length breaks both.
void vxAFConstraint_Spring::SetLimit(float minimum, float maximum) {
    minLength = minimum;
    maxLength = maximum;
}

void vxAFConstraint_Spring::AnchorPoints(vxVec3& p1, vxVec3& p2) const {
    p1 = body1->GetWorldOrigin() + bodyAnchor * body1->GetWorldAxis();
    const vxAFBody* frame = ReferenceBody();
    p2 = frame ? frame->GetWorldOrigin() + otherAnchor * frame->GetWorldAxis() : otherAnchor;
}

// Adds the spring force first, then decides whether a limit row is needed. The Jacobians are
// resized on each path, since the row may come or go from one step to the next.
void vxAFConstraint_Spring::Evaluate(float invTimeStep) {
    vxAFBody* frame = ReferenceBody();
    const vxVec3 r1 = bodyAnchor * body1->GetWorldAxis();
    const vxVec3 p1 = body1->GetWorldOrigin() + r1;
    // Velocity of the anchor point itself: the body's linear velocity plus the part its spin gives
    // to a point at arm r1.
    const vxVec3 w1 = body1->GetLinearVelocity() + body1->GetAngularVelocity().Cross(r1);
    vxVec3 p2 = otherAnchor;
    vxVec3 w2(0.0f, 0.0f, 0.0f);
    if (frame) {
        const vxVec3 rf = otherAnchor * frame->GetWorldAxis();
        p2 = frame->GetWorldOrigin() + rf;
        w2 = frame->GetLinearVelocity() + frame->GetAngularVelocity().Cross(rf);
    }

    const vxVec3 d = p2 - p1;
    const float lengthSqr = d.LengthSqr();
    // Coinciding anchors give no direction to pull or limit along: no force and no row.
    if (!(lengthSqr > 0.0f)) {
        J1.SetSize(0, 0);
        J2.SetSize(0, 0);
        return;
    }
    const float length = std::sqrt(lengthSqr);
    const vxVec3 u = d * (1.0f / length);

    // Dividing by the squared length makes this the rate of length change relative to the length,
    // times the constant. The absolute value drops whether the anchors approach or separate.
    const float damping = dampingConstant * std::fabs(d * (w2 - w1)) / lengthSqr;
    float f = 0.0f;
    bool force = false;
    if (length > restLength) {
        if (stretchConstant > 0.0f) {
            // Positive f pulls the anchors together. The spring term grows with the square of the
            // stretch: constant 1, rest length 10, length 14 and damping 3 give 16 - 3 = 13.
            f = stretchConstant * (length - restLength) * (length - restLength) - damping;
            force = true;
        }
    } else if (compressConstant > 0.0f) {
        // Signs are reversed on the short side: constant 1, rest length 10, length 7 and damping 3
        // give 3 - 9 = -6, which pushes the anchors apart.
        f = damping - compressConstant * (restLength - length) * (restLength - length);
        force = true;
    }
    if (force) {
        // Equal and opposite forces act at the two anchors. Without a frame the second anchor is
        // fixed in the world and only body 1 is pushed.
        body1->AddForce(p1, u * f);
        if (frame) {
            frame->AddForce(p2, u * -f);
        }
    }

    vxVec3 n;
    float error;
    if (minLength > length) {
        // n is the direction in which body 1 has to move to mend the length: away from the other
        // anchor when too short, towards it when too long.
        n = -u;
        error = minLength - length;
    } else if (maxLength > 0.0f && length > maxLength) {
        n = u;
        error = length - maxLength;
    } else {
        // Within the limits the spring has no row, but the force added above still stands.
        J1.SetSize(0, 0);
        J2.SetSize(0, 0);
        return;
    }
    // An earlier step may have left the matrices with no rows, so the size is set again before the
    // row is written.
    J1.SetSize(1, 6);
    SetPointRow(J1, 0, n, r1, 1.0f);
    if (body2) {
        J2.SetSize(1, 6);
        SetPointRow(J2, 0, n, p2 - body2->GetWorldOrigin(), -1.0f);
    }
    c1.SetSize(1);
    // With maxLength 20, length 22 and invTimeStep 60 this is -0.5 * 60 * 2 = -60.
    c1[0] = -0.5f * invTimeStep * error;
    // The lower bound of zero makes the row one-sided: it can push body 1 along n but not hold it
    // back from returning within the limits.
    lo[0] = 0.0f;
    ClampErrors();
}

// Only an anchor fixed in the world has to follow; one stored relative to body 2 moves with that
// body.
void vxAFConstraint_Spring::Translate(const vxVec3& translation) {
    if (!body2) {
        otherAnchor += translation;
    }
}

void vxAFConstraint_Spring::Rotate(const vxRotation& rotation) {
    if (!body2) {
        otherAnchor = (otherAnchor - rotation.GetOrigin()) * rotation.ToMat3() + rotation.GetOrigin();
    }
}

void vxAFConstraint_Spring::GetCenter(vxVec3& center) {
    vxVec3 p1;
    vxVec3 p2;
    AnchorPoints(p1, p2);
    center = (p1 + p2) * 0.5f;
}

void vxAFConstraint_Spring::DebugDraw() {
    vxVec3 p1;
    vxVec3 p2;
    AnchorPoints(p1, p2);
    vxVec3 u = p2 - p1;
    // u is normalised in place, and its former length is kept for the comparison with restLength.
    const float length = u.Normalize();
    const vxVec3 m = (p1 + p2) * 0.5f;
    gameLocal->DebugLine(colorGreen, p2, p1, 0, false);
    // Each pair of circles is centred on the midpoint and stands as far apart as the length it
    // shows, so the anchors can be compared with it by eye.
    const vxVec3 restFar = m + u * (restLength * 0.5f);
    const vxVec3 restNear = m - u * (restLength * 0.5f);
    gameLocal->DebugCircle(colorWhite, restFar, u, 1.0f, 10, 0, false);
    gameLocal->DebugCircle(colorWhite, restNear, u, 1.0f, 10, 0, false);
    // A compressed spring gets extra lines from each anchor out to the rest circle on its side.
    if (restLength > length) {
        gameLocal->DebugLine(colorWhite, p2, restFar, 0, false);
        gameLocal->DebugLine(colorWhite, p1, restNear, 0, false);
    }
    if (minLength > 0.0f) {
        gameLocal->DebugCircle(colorBlue, m + u * (minLength * 0.5f), u, 2.0f, 10, 0, false);
        gameLocal->DebugCircle(colorBlue, m - u * (minLength * 0.5f), u, 2.0f, 10, 0, false);
    }
    if (maxLength > 0.0f) {
        gameLocal->DebugCircle(colorRed, m + u * (maxLength * 0.5f), u, 2.0f, 10, 0, false);
        gameLocal->DebugCircle(colorRed, m - u * (maxLength * 0.5f), u, 2.0f, 10, 0, false);
    }
}

void vxAFConstraint_Spring::Save(vxSaveGame* savefile) const {
    vxAFConstraint::Save(savefile);
    savefile->WriteVec3(bodyAnchor);
    savefile->WriteVec3(otherAnchor);
    savefile->WriteFloat(stretchConstant);
    savefile->WriteFloat(compressConstant);
    savefile->WriteFloat(dampingConstant);
    savefile->WriteFloat(restLength);
    savefile->WriteFloat(minLength);
    savefile->WriteFloat(maxLength);
}

// Reads in the order Save wrote.
void vxAFConstraint_Spring::Restore(vxRestoreGame* savefile) {
    vxAFConstraint::Restore(savefile);
    savefile->ReadVec3(bodyAnchor);
    savefile->ReadVec3(otherAnchor);
    savefile->ReadFloat(stretchConstant);
    savefile->ReadFloat(compressConstant);
    savefile->ReadFloat(dampingConstant);
    savefile->ReadFloat(restLength);
    savefile->ReadFloat(minLength);
    savefile->ReadFloat(maxLength);
}
