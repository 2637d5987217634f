// The swing limits of the joints: a cone and a pyramid around an axis of body 2 (or the world)
// that an axis of body 1 must stay inside.
#include <cmath>

#include "core/math/Math.h"
#include "core/math/Quat.h"
#include "core/math/Rotation.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/physics/Physics_AF.h"

static const float LIMIT_EPSILON = 1e-4f;
// The row pushes a point this far out along the boundary back inside.
static const float LIMIT_ANCHOR_DISTANCE = 32.0f;
static const float LIMIT_CORRECTION = 9.6f;

static const vxVec4 colorGreen(0.0f, 1.0f, 0.0f, 1.0f);
static const vxVec4 colorMagenta(1.0f, 0.0f, 1.0f, 1.0f);

// The matrix turning a row vector by the quarter-angle quaternion about the unit axis x.
static vxMat3 HalfAngleTurn(const vxVec3& x, float sinHalf, float cosHalf) {
    // The two factors are the sine and cosine of half the wanted turn. A cone of 60 degrees has
    // its boundary 30 degrees off the axis, so they are sin 15 = 0.259 and cos 15 = 0.966.
    return vxQuat(x.x * sinHalf, x.y * sinHalf, x.z * sinHalf, cosHalf).ToMat3();
}

// The apex and up to three axes of a limit in world space: through body 2, else the master
// body, else as stored.
static void LimitFrame(const vxAFBody* frame, const vxVec3& apex, const vxVec3* axes, int numAxes, vxVec3& apexWorld,
                       vxVec3* axesWorld) {
    // With a frame body the stored values are local to it and follow its motion. The axes take its
    // rotation but not its origin, as a direction has no place.
    if (frame) {
        apexWorld = apex * frame->GetWorldAxis() + frame->GetWorldOrigin();
        for (int i = 0; i < numAxes; i++) {
            axesWorld[i] = axes[i] * frame->GetWorldAxis();
        }
    } else {
        apexWorld = apex;
        for (int i = 0; i < numAxes; i++) {
            axesWorld[i] = axes[i];
        }
    }
}

// The one-sided row of a reached limit: v the boundary direction, axis the limit axis, a1 the
// world body axis. False, with no row, when the boundary gives no direction.
static bool BuildLimitRow(vxAFConstraint* limit, const vxVec3& apexWorld, const vxVec3& v, const vxVec3& axis,
                          const vxVec3& a1, float invTimeStep) {
    // The part of axis perpendicular to v, pointing from the boundary back towards the limit axis.
    // It vanishes when v lies along the axis, as for a limit of zero angle.
    vxVec3 d = v.Cross(axis).Cross(v);
    if (d.LengthSqr() == 0.0f) {
        return false;
    }
    d.Normalize();
    // Both bodies take their lever arms to this same point, so the two halves of the row act at
    // one place.
    const vxVec3 p = apexWorld + v * LIMIT_ANCHOR_DISTANCE;
    const vxVec3 r1 = p - limit->body1->GetWorldOrigin();
    const vxVec3 m1 = r1.Cross(d);
    for (int i = 0; i < 3; i++) {
        limit->J1[0][i] = d[i];
        limit->J1[0][3 + i] = m1[i];
    }
    // Negative once the body axis is past the boundary. With v 30 degrees and a unit a1 40 degrees
    // off the axis on the same side, d * a1 is -sin 10 = -0.174; at 60 steps a second c1 becomes
    // 60 * 9.6 * -0.174, about -100.
    limit->c1[0] = invTimeStep * LIMIT_CORRECTION * (d * a1);
    if (limit->body2) {
        const vxVec3 r2 = p - limit->body2->GetWorldOrigin();
        const vxVec3 m2 = r2.Cross(d);
        for (int i = 0; i < 3; i++) {
            // Opposite signs make the row measure the motion of body 1 relative to body 2. The
            // correction stands whole in c1, so c2 gets none.
            limit->J2[0][i] = -d[i];
            limit->J2[0][3 + i] = -m2[i];
        }
        limit->c2[0] = 0.0f;
    }
    // A multiplier that cannot go below zero pushes along d but does not pull, so the body axis is
    // free to swing back inside.
    limit->lo[0] = 0.0f;
    limit->e[0] = LIMIT_EPSILON;
    return true;
}

// A unit vector, false for the zero vector.
static bool NormalizeChecked(vxVec3& v) {
    if (v.LengthSqr() == 0.0f) {
        return false;
    }
    v.Normalize();
    return true;
}

//===============================================================================================
// vxAFConstraint_ConeLimit
//===============================================================================================

vxAFConstraint_ConeLimit::vxAFConstraint_ConeLimit() {
    type = AF_CONSTRAINT_CONELIMIT;
    name = "coneLimit";
    InitSize(1);
    apex.Zero();
    coneAxis.Set(0.0f, 0.0f, 1.0f);
    bodyAxis.Set(0.0f, 0.0f, 1.0f);
    // The values of a zero-angle cone. Setup has to replace them and set body1 before Add, which
    // uses body1 without a test.
    cosLimit = 1.0f;
    sinHalfLimit = 0.0f;
    cosHalfLimit = 1.0f;
    spare = 0.0f;
}

// The anchor and axis are in the space of b2, or of the master or world when b2 is null;
// axisOfBody is in the space of b1. coneAngle is the full opening in degrees, so the body axis may
// lean by half of it.
void vxAFConstraint_ConeLimit::Setup(vxAFBody* b1, vxAFBody* b2, const vxVec3& coneAnchor, const vxVec3& axis,
                                     const vxVec3& axisOfBody, float coneAngle) {
    body1 = b1;
    body2 = b2;
    apex = coneAnchor;
    coneAxis = axis;
    coneAxis.Normalize();
    bodyAxis = axisOfBody;
    bodyAxis.Normalize();
    const float a = coneAngle * vxMath::DegToRad;
    // An opening of 90 degrees gives cosLimit = cos 45 = 0.707 and, from the quarter angle of
    // 22.5, 0.383 and 0.924. Add then needs no trigonometry of its own.
    cosLimit = std::cos(a * 0.5f);
    sinHalfLimit = std::sin(a * 0.25f);
    cosHalfLimit = std::cos(a * 0.25f);
}

// True means that one row was built and appended to the figure's frame constraints. Each way out
// without a row clears the multipliers first, so none is kept from an earlier step.
bool vxAFConstraint_ConeLimit::Add(vxPhysics_AF* phys, float invTimeStep) {
    if (af_skipLimits.GetBool()) {
        ZeroMultipliers();
        return false;
    }
    figure = phys;
    vxVec3 apexWorld;
    vxVec3 c;
    LimitFrame(ReferenceBody(), apex, &coneAxis, 1, apexWorld, &c);
    const vxVec3 a1 = bodyAxis * body1->GetWorldAxis();
    // The dot product of two unit vectors is the cosine of the lean, so larger means further
    // inside. For a 90 degree cone a lean of 40 gives 0.766 > 0.707 and no row; a lean of 50 gives
    // 0.643 and a row. Equality counts as reached.
    if (a1 * c > cosLimit) {
        ZeroMultipliers();
        return false;
    }
    // A zero-angle cone with the body axis on its axis turns about no axis: nothing to push.
    vxVec3 x = a1.Cross(c);
    if (!NormalizeChecked(x)) {
        ZeroMultipliers();
        return false;
    }
    // x is perpendicular to both a1 and c, so the turn stays in their plane and v is the line of
    // the cone's surface on the side of the body axis.
    const vxVec3 v = c * HalfAngleTurn(x, sinHalfLimit, cosHalfLimit);
    if (!BuildLimitRow(this, apexWorld, v, c, a1, invTimeStep)) {
        ZeroMultipliers();
        return false;
    }
    if (figure) {
        figure->frameConstraints.Append(this);
    }
    figure = phys;
    return true;
}

void vxAFConstraint_ConeLimit::DebugDraw() {
    vxVec3 apexWorld;
    vxVec3 c;
    LimitFrame(ReferenceBody(), apex, &coneAxis, 1, apexWorld, &c);
    const vxVec3 a1 = bodyAxis * body1->GetWorldAxis();
    gameLocal->DebugLine(colorGreen, apexWorld, apexWorld + a1 * 10.0f, 0, false);

    // t1 and t2 span the base circle. (-y, x, 0) is perpendicular to c but vanishes when c is
    // vertical, where the x axis serves instead.
    vxVec3 t1(1.0f, 0.0f, 0.0f);
    const float xy = c.x * c.x + c.y * c.y;
    if (xy > 0.0f) {
        t1.Set(-c.y, c.x, 0.0f);
        t1 *= 1.0f / std::sqrt(xy);
    }
    const vxVec3 t2 = t1.Cross(c);
    // The rim lies 10 units from the apex: a 60 degree cone has a radius of 10 * sin 30 = 5 and
    // its centre 8.66 along the axis.
    const float radius = 10.0f * std::sqrt(1.0f - cosLimit * cosLimit);
    const vxVec3 centre = apexWorld + c * (10.0f * cosLimit);
    vxVec3 previous = centre + t1 * radius;
    for (int i = 1; i <= 8; i++) {
        const float a = i * 45.0f * vxMath::DegToRad;
        const vxVec3 point = centre + (t1 * std::cos(a) + t2 * std::sin(a)) * radius;
        gameLocal->DebugLine(colorMagenta, apexWorld, point, 0, false);
        gameLocal->DebugLine(colorMagenta, previous, point, 0, false);
        previous = point;
    }
}

void vxAFConstraint_ConeLimit::Translate(const vxVec3& translation) {
    // With a body2 the apex is local to that body and moves with it, so a shift here would count
    // twice. vxPhysics_AF::Translate calls this for both kinds and leaves the choice to this test.
    if (!body2) {
        apex += translation;
    }
}

void vxAFConstraint_ConeLimit::Rotate(const vxRotation& rotation) {
    if (!body2) {
        const vxMat3& m = rotation.ToMat3();
        apex = (apex - rotation.GetOrigin()) * m + rotation.GetOrigin();
        coneAxis = coneAxis * m;
    }
}

// The order written is the record's format: Restore must read the same fields in the same order,
// base class first. The cosines and sines are stored themselves, so no angle is needed to rebuild
// them.
void vxAFConstraint_ConeLimit::Save(vxSaveGame* savefile) const {
    vxAFConstraint::Save(savefile);
    savefile->WriteVec3(apex);
    savefile->WriteVec3(coneAxis);
    savefile->WriteVec3(bodyAxis);
    savefile->WriteFloat(cosLimit);
    savefile->WriteFloat(sinHalfLimit);
    savefile->WriteFloat(cosHalfLimit);
    savefile->WriteFloat(spare);
}

void vxAFConstraint_ConeLimit::Restore(vxRestoreGame* savefile) {
    vxAFConstraint::Restore(savefile);
    savefile->ReadVec3(apex);
    savefile->ReadVec3(coneAxis);
    savefile->ReadVec3(bodyAxis);
    savefile->ReadFloat(cosLimit);
    savefile->ReadFloat(sinHalfLimit);
    savefile->ReadFloat(cosHalfLimit);
    savefile->ReadFloat(spare);
}

//===============================================================================================
// vxAFConstraint_PyramidLimit
//===============================================================================================

vxAFConstraint_PyramidLimit::vxAFConstraint_PyramidLimit() {
    type = AF_CONSTRAINT_PYRAMIDLIMIT;
    name = "pyramidLimit";
    InitSize(1);
    apex.Zero();
    pyramidFrame.Identity();
    bodyAxis.Set(0.0f, 0.0f, 1.0f);
    for (int i = 0; i < 2; i++) {
        cosLimit[i] = 1.0f;
        sinHalfLimit[i] = 0.0f;
        cosHalfLimit[i] = 1.0f;
    }
    spare = 0.0f;
}

// Spaces are as for the cone. The angles are full openings in degrees: 80 and 40 allow a lean of
// 40 in the plane of the base axis and 20 in the plane across it.
void vxAFConstraint_PyramidLimit::Setup(vxAFBody* b1, vxAFBody* b2, const vxVec3& pyramidAnchor,
                                        const vxVec3& pyramidAxis, const vxVec3& baseAxis, const vxVec3& axisOfBody,
                                        float angle1, float angle2) {
    body1 = b1;
    body2 = b2;
    apex = pyramidAnchor;
    pyramidFrame[2] = pyramidAxis;
    pyramidFrame[2].Normalize();
    // Takes away the part of baseAxis along the pyramid axis, leaving row 0 perpendicular to row
    // 2. The two axes must not be parallel, or nothing is left to normalize.
    pyramidFrame[0] = baseAxis - pyramidFrame[2] * (baseAxis * pyramidFrame[2]);
    pyramidFrame[0].Normalize();
    // With the axis along z and the base along x this is -y, so the rows form a mirrored frame,
    // not a rotation, and must not be turned into a quaternion. In the projections of Add the sign
    // of this row cancels.
    pyramidFrame[1] = pyramidFrame[0].Cross(pyramidFrame[2]);
    bodyAxis = axisOfBody;
    const float angles[2] = {angle1, angle2};
    for (int i = 0; i < 2; i++) {
        const float a = angles[i] * vxMath::DegToRad;
        cosLimit[i] = std::cos(a * 0.5f);
        sinHalfLimit[i] = std::sin(a * 0.25f);
        cosHalfLimit[i] = std::cos(a * 0.25f);
    }
}

bool vxAFConstraint_PyramidLimit::Add(vxPhysics_AF* phys, float invTimeStep) {
    if (af_skipLimits.GetBool()) {
        ZeroMultipliers();
        return false;
    }
    figure = phys;
    vxVec3 apexWorld;
    vxVec3 f[3];
    LimitFrame(ReferenceBody(), apex, &pyramidFrame[0], 3, apexWorld, f);
    const vxVec3 a1 = bodyAxis * body1->GetWorldAxis();

    // The body axis in the plane of f0 and f2, and in the plane of f1 and f2.
    // A body axis along f1 (or f0) has no projection to measure limit 0 (or 1) with.
    vxVec3 u0 = a1 - f[1] * (a1 * f[1]);
    vxVec3 u1 = a1 - f[0] * (a1 * f[0]);
    // The left side of && has to run first, as the dot product is a cosine only for a normalized
    // u0. With angle1 at 80 the bound is 0.766, and a projection leaning 50 degrees gives 0.643, a
    // violation.
    const bool violated0 = NormalizeChecked(u0) && u0 * f[2] <= cosLimit[0];
    const bool violated1 = NormalizeChecked(u1) && u1 * f[2] <= cosLimit[1];
    if (!violated0 && !violated1) {
        ZeroMultipliers();
        return false;
    }

    // Both turns are measured from the unturned axis.
    vxVec3 v = f[2];
    if (violated0) {
        // u0 lies in the plane of f0 and f2, so x0 is f1 or its opposite, depending on the side of
        // the lean. A u0 along the axis has no side, and no row is made.
        vxVec3 x0 = u0.Cross(f[2]);
        if (!NormalizeChecked(x0)) {
            ZeroMultipliers();
            return false;
        }
        v = v * HalfAngleTurn(x0, sinHalfLimit[0], cosHalfLimit[0]);
    }
    if (violated1) {
        vxVec3 x1 = u1.Cross(f[2]);
        if (!NormalizeChecked(x1)) {
            ZeroMultipliers();
            return false;
        }
        // With both limits passed, the two turns together lead to a corner of the pyramid, and the
        // single row pushes inwards from there.
        v = v * HalfAngleTurn(x1, sinHalfLimit[1], cosHalfLimit[1]);
    }
    if (!BuildLimitRow(this, apexWorld, v, f[2], a1, invTimeStep)) {
        ZeroMultipliers();
        return false;
    }
    if (figure) {
        figure->frameConstraints.Append(this);
    }
    figure = phys;
    return true;
}

void vxAFConstraint_PyramidLimit::DebugDraw() {
    vxVec3 apexWorld;
    vxVec3 f[3];
    LimitFrame(ReferenceBody(), apex, &pyramidFrame[0], 3, apexWorld, f);
    const vxVec3 a1 = bodyAxis * body1->GetWorldAxis();
    gameLocal->DebugLine(colorGreen, apexWorld, apexWorld + a1 * 10.0f, 0, false);

    const float half1 = std::acos(cosLimit[0]) * vxMath::RadToDeg;
    const float half2 = std::acos(cosLimit[1]) * vxMath::RadToDeg;
    // The sign pairs go round the base, so neighbouring corners share an edge and the last loop
    // draws an outline without diagonals.
    static const float signs[4][2] = {{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}};
    vxVec3 corners[4];
    for (int i = 0; i < 4; i++) {
        const vxRotation turn1(vxVec3(0.0f, 0.0f, 0.0f), f[1], signs[i][0] * half1);
        const vxRotation turn2(vxVec3(0.0f, 0.0f, 0.0f), f[0], signs[i][1] * half2);
        // The turns come in the order of Add, about f1 and then f0, so the corners drawn are those
        // it pushes from.
        corners[i] = apexWorld + (f[2] * turn1.ToMat3() * turn2.ToMat3()) * 10.0f;
    }
    for (int i = 0; i < 4; i++) {
        gameLocal->DebugLine(colorMagenta, apexWorld, corners[i], 0, false);
        gameLocal->DebugLine(colorMagenta, corners[i], corners[(i + 1) % 4], 0, false);
    }
}

void vxAFConstraint_PyramidLimit::Translate(const vxVec3& translation) {
    if (!body2) {
        apex += translation;
    }
}

void vxAFConstraint_PyramidLimit::Rotate(const vxRotation& rotation) {
    if (!body2) {
        const vxMat3& m = rotation.ToMat3();
        apex = (apex - rotation.GetOrigin()) * m + rotation.GetOrigin();
        // The three rows turn together, which keeps them perpendicular. bodyAxis is local to body1
        // and needs no turn.
        for (int i = 0; i < 3; i++) {
            pyramidFrame[i] = pyramidFrame[i] * m;
        }
    }
}

void vxAFConstraint_PyramidLimit::Save(vxSaveGame* savefile) const {
    vxAFConstraint::Save(savefile);
    savefile->WriteVec3(apex);
    savefile->WriteMat3(pyramidFrame);
    savefile->WriteVec3(bodyAxis);
    savefile->WriteFloat(cosLimit[0]);
    savefile->WriteFloat(cosLimit[1]);
    savefile->WriteFloat(sinHalfLimit[0]);
    savefile->WriteFloat(sinHalfLimit[1]);
    savefile->WriteFloat(cosHalfLimit[0]);
    savefile->WriteFloat(cosHalfLimit[1]);
    savefile->WriteFloat(spare);
}

void vxAFConstraint_PyramidLimit::Restore(vxRestoreGame* savefile) {
    vxAFConstraint::Restore(savefile);
    savefile->ReadVec3(apex);
    savefile->ReadMat3(pyramidFrame);
    savefile->ReadVec3(bodyAxis);
    savefile->ReadFloat(cosLimit[0]);
    savefile->ReadFloat(cosLimit[1]);
    savefile->ReadFloat(sinHalfLimit[0]);
    savefile->ReadFloat(sinHalfLimit[1]);
    savefile->ReadFloat(cosHalfLimit[0]);
    savefile->ReadFloat(cosHalfLimit[1]);
    savefile->ReadFloat(spare);
}
