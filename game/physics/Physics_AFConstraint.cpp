// The constraint base of the articulated figures with the shared row conventions, and the
// fixed and ball-and-socket joints.
#include <cmath>

#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "core/simd/Simd.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/physics/Physics_AF.h"

// Builds the solver rows that tie one body of an articulated figure to a second body or to the
// world: the Jacobians J1 and J2, the error term c1 and the bounds on the multipliers. The base
// class holds the row storage and shared helpers, and the joints fill the rows in Evaluate from
// the bodies' current poses. Without a body2, a joint's stored points count as world data and have
// to follow Translate and Rotate. Swing limits are separate constraints that the joint owns
// through a cone or a pyramid pointer, with at most one set. Save and Restore must handle the
// fields in the same order.
static const float CONSTRAINT_EPSILON = 1e-7f;
// Largest magnitude that ClampErrors leaves in c1. With an invTimeStep of 60 the term 0.5 * 60 *
// error reaches it at an error of about 8.5, so a wider gap is closed at a fixed speed.
static const float MAX_ERROR_CORRECTION = 256.0f;

static const vxVec4 colorRed(1.0f, 0.0f, 0.0f, 1.0f);
static const vxVec4 colorBlue(0.0f, 0.0f, 1.0f, 1.0f);

// Row r of m, columns c to c + 2, set to the cross-product matrix of a times scale.
static void SetCrossBlock(vxMatX& m, int r, int c, const vxVec3& a, float scale) {
    // Multiplying this matrix by w gives a x w. Body1's rows pass a scale of -1, because the
    // velocity of a point at arm a is v + w x a, which equals v - a x w.
    m[r + 0][c + 0] = 0.0f;
    m[r + 0][c + 1] = -a.z * scale;
    m[r + 0][c + 2] = a.y * scale;
    m[r + 1][c + 0] = a.z * scale;
    m[r + 1][c + 1] = 0.0f;
    m[r + 1][c + 2] = -a.x * scale;
    m[r + 2][c + 0] = -a.y * scale;
    m[r + 2][c + 1] = a.x * scale;
    m[r + 2][c + 2] = 0.0f;
}

// Writes all nine entries, zeros included, so nothing from an earlier step is left in the block.
static void SetDiagonalBlock(vxMatX& m, int r, int c, float value) {
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            m[r + i][c + j] = i == j ? value : 0.0f;
        }
    }
}

// Completes a unit vector v to a right-handed basis in which left x up gives v. For v = (1, 0, 0)
// the result is left = (0, 1, 0) and up = (0, 0, 1).
void PerpendicularBasis(const vxVec3& v, vxVec3& left, vxVec3& up) {
    // The branch picks the two components whose squares can't both be near zero. For a unit v, d
    // is at least about 0.49 here and 0.51 in the other branch, so the inverse root stays finite.
    if (std::fabs(v.z) > 0.7f) {
        const float d = v.y * v.y + v.z * v.z;
        const float s = vxMath::InvSqrt(d);
        up.Set(0.0f, v.z * s, -v.y * s);
        left.Set(d * s, v.x * up.z, -v.x * up.y);
    } else {
        const float d = v.x * v.x + v.y * v.y;
        const float s = vxMath::InvSqrt(d);
        left.Set(-v.y * s, v.x * s, 0.0f);
        up.Set(-left.y * v.z, left.x * v.z, d * s);
    }
}

//===============================================================================================
// vxAFConstraint
//===============================================================================================

vxAFConstraint::vxAFConstraint() {
    type = AF_CONSTRAINT_NONE;
    name = "noname";
    body1 = nullptr;
    body2 = nullptr;
    figure = nullptr;
    // The bounds, e and boxIndex get all six entries here, whatever number of rows is used later,
    // because InitSize doesn't touch them. Infinite bounds let a row push and pull without limit,
    // and a boxIndex of -1 ties it to no other row.
    lo.SetSize(6);
    hi.SetSize(6);
    e.SetSize(6);
    for (int i = 0; i < 6; i++) {
        lo[i] = -vxMath::Infinity;
        hi[i] = vxMath::Infinity;
        e[i] = CONSTRAINT_EPSILON;
        boxIndex[i] = -1;
    }
    boxConstraint = nullptr;
    firstAuxRow = 0;
    fl.primaryAllowed = false;
    fl.noBodyCollision = false;
    fl.primary = false;
    fl.solveVectorZero = false;
}

vxAFConstraint::~vxAFConstraint() {}

// Only a real change marks the figure as changed. A constraint that has no figure yet just stores
// the body.
void vxAFConstraint::SetBody1(vxAFBody* body) {
    if (body1 != body) {
        body1 = body;
        if (figure) {
            figure->changedAF = true;
        }
    }
}

void vxAFConstraint::SetBody2(vxAFBody* body) {
    if (body2 != body) {
        body2 = body;
        if (figure) {
            figure->changedAF = true;
        }
    }
}

void vxAFConstraint::DebugDraw() {}

// Gives the force and torque that the last solve put on the body: the transposed Jacobian of its
// side times lambda. A body that this constraint doesn't join gets zeros.
void vxAFConstraint::GetForce(vxAFBody* body, vxVec6& force) {
    // The six-element vector is laid over this buffer. Its 16-byte alignment and its length of
    // eight floats suit four-wide SIMD access.
    alignas(16) float block[8];
    vxVecX f(6, block);
    if (body == body1) {
        J1.TransposeMultiply(f, lambda);
    } else if (body == body2) {
        J2.TransposeMultiply(f, lambda);
    } else {
        f.Zero();
    }
    for (int i = 0; i < 6; i++) {
        force[i] = f[i];
    }
}

void vxAFConstraint::Translate(const vxVec3&) {}

void vxAFConstraint::Rotate(const vxRotation&) {}

void vxAFConstraint::GetCenter(vxVec3& center) { center.Zero(); }

// A constraint's rows never number more than a rigid body's six degrees of freedom.
static const int MAX_CONSTRAINT_ROWS = 6;

// The type, then the last solve's multipliers: joint friction bounds its rows by them on the
// next step, so a loaded figure goes on exactly as the saved one would.
void vxAFConstraint::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(type);
    // The count precedes the values so that Restore can check it before sizing lambda.
    savefile->WriteInt(lambda.GetSize());
    for (int i = 0; i < lambda.GetSize(); i++) {
        savefile->WriteFloat(lambda[i]);
    }
}

namespace {

// Restore and RestoreRefusal share these two messages, so the same bad data is reported in the
// same words by both.
vxStr TooManyMultipliers(const char* entity, const char* constraint, int rows) {
    vxStr message;
    vxStr::Format(message, "vxAFConstraint::Restore: entity '%s' constraint '%s' has %d multipliers", entity,
                  constraint, rows);
    return message;
}

vxStr NonFiniteMultiplier(const char* entity, const char* constraint) {
    vxStr message;
    vxStr::Format(message, "vxAFConstraint::Restore: entity '%s' constraint '%s' has a non-finite multiplier", entity,
                  constraint);
    return message;
}

}  // namespace

void vxAFConstraint::Restore(vxRestoreGame* savefile) {
    RestoreType(savefile);
    int rows;
    savefile->ReadInt(rows);
    // The count is tested before it is used as a size: 0 to 6 pass, while -1 or 7 is reported.
    if (rows < 0 || rows > MAX_CONSTRAINT_ROWS) {
        savefile->Error("%s", TooManyMultipliers(EntityName(), name.c_str(), rows).c_str());
    }
    lambda.SetSize(rows);
    for (int i = 0; i < rows; i++) {
        savefile->ReadFloat(lambda[i]);
        // A NaN or an infinity taken in here would reach the friction bounds of the next step and
        // spread from there to the bodies.
        if (!std::isfinite(lambda[i])) {
            savefile->Error("%s", NonFiniteMultiplier(EntityName(), name.c_str()).c_str());
        }
    }
}

// Applies Restore's count and finiteness tests to the multipliers held now, and returns the
// message instead of raising it. An empty string means that nothing was found.
vxStr vxAFConstraint::RestoreRefusal() const {
    if (lambda.GetSize() > MAX_CONSTRAINT_ROWS) {
        return TooManyMultipliers(EntityName(), name.c_str(), lambda.GetSize());
    }
    for (int i = 0; i < lambda.GetSize(); i++) {
        if (!std::isfinite(lambda[i])) {
            return NonFiniteMultiplier(EntityName(), name.c_str());
        }
    }
    return vxStr();
}

void vxAFConstraint::RestoreType(vxRestoreGame* savefile) {
    int t;
    savefile->ReadInt(t);
    // The figure is rebuilt from its declaration first: a record of another kind means the
    // declaration changed, and reading on would take every later field from the wrong place.
    if (t != type) {
        savefile->Error("vxAFConstraint::Restore: entity '%s' constraint '%s' is of type %d, the save holds type %d",
                        EntityName(), name.c_str(), static_cast<int>(type), t);
    }
}

const char* vxAFConstraint::EntityName() const { return figure ? figure->EntityName() : ""; }

void vxAFConstraint::ZeroMultipliers() {
    // lambda stays empty until InitSize or Restore has sized it, and then there is nothing to
    // clear.
    if (lambda.GetSize()) {
        simdProcessor->Zero16(lambda.ToFloatPtr(), lambda.GetSize());
    }
}

// The row times a body velocity (v, w) gives sign * d . (v + w x p), the speed along d of the
// point at arm p, because (p x d) . w equals d . (w x p). So p is measured from the body's origin
// and isn't a world position.
void vxAFConstraint::SetPointRow(vxMatX& J, int r, const vxVec3& d, const vxVec3& p, float sign) {
    const vxVec3 m = p.Cross(d);
    for (int i = 0; i < 3; i++) {
        J[r][i] = sign * d[i];
        J[r][3 + i] = sign * m[i];
    }
}

// Acts on the spin about w alone. The linear half is written as zero because the row may hold
// values from an earlier use.
void vxAFConstraint::SetAngularRow(vxMatX& J, int r, const vxVec3& w, float sign) {
    for (int i = 0; i < 3; i++) {
        J[r][i] = 0.0f;
        J[r][3 + i] = sign * w[i];
    }
}

void vxAFConstraint::Evaluate(float) {}

void vxAFConstraint::ApplyFriction(float) {}

// Sizes and clears what depends on the number of rows. Clearing lambda also drops the last solve's
// result, so a call on a live constraint loses the values that Save would write.
void vxAFConstraint::InitSize(int size) {
    J1.SetSize(size, 6);
    J1.Zero();
    J2.SetSize(size, 6);
    J2.Zero();
    c1.SetSize(size);
    c1.Zero();
    c2.SetSize(size);
    c2.Zero();
    solveVector.SetSize(size);
    solveVector.Zero();
    lambda.SetSize(size);
    lambda.Zero();
}

// Each row is limited by itself, so a large error can change direction as well as length: (600,
// 150, 0) becomes (256, 150, 0).
void vxAFConstraint::ClampErrors() {
    for (int i = 0; i < c1.GetSize(); i++) {
        if (c1[i] < -MAX_ERROR_CORRECTION) {
            c1[i] = -MAX_ERROR_CORRECTION;
        } else if (c1[i] > MAX_ERROR_CORRECTION) {
            c1[i] = MAX_ERROR_CORRECTION;
        }
    }
}

// The body whose frame the target is measured in: body2 if there is one, else the figure's master
// body. Null means that the target is given in world space.
vxAFBody* vxAFConstraint::ReferenceBody() const {
    if (body2) {
        return body2;
    }
    return figure ? figure->GetMasterBody() : nullptr;
}

// Fills rows 0 to 2, which hold a point of body1 on a point of the reference body. anchor1 is in
// body1's frame. anchor2 is in the reference body's frame, or a world point when there is no such
// body. The rows must already have been sized by InitSize, and the caller clamps the errors
// afterwards.
void vxAFConstraint::EvaluateAnchorRows(const vxVec3& anchor1, const vxVec3& anchor2, float invTimeStep) {
    const vxVec3 a1 = anchor1 * body1->GetWorldAxis();
    const vxAFBody* reference = ReferenceBody();
    vxVec3 a2(0.0f, 0.0f, 0.0f);
    vxVec3 error;
    if (reference) {
        a2 = anchor2 * reference->GetWorldAxis();
        error = (body1->GetWorldOrigin() + a1) - (reference->GetWorldOrigin() + a2);
    } else {
        error = (body1->GetWorldOrigin() + a1) - anchor2;
    }
    // The speed asked for closes half of the gap in one step. A gap of 2 at an invTimeStep of 60
    // gives 60, which covers 1 unit in 1/60 second.
    for (int i = 0; i < 3; i++) {
        c1[i] = 0.5f * invTimeStep * error[i];
    }
    SetDiagonalBlock(J1, 0, 0, 1.0f);
    SetCrossBlock(J1, 0, 3, a1, -1.0f);
    // This tests body2 and not the reference: a master body moves the target but gets no rows
    // here, so the constraint exerts no force on it through J2.
    if (body2) {
        SetDiagonalBlock(J2, 0, 0, -1.0f);
        SetCrossBlock(J2, 0, 3, a2, 1.0f);
    } else {
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 6; j++) {
                J2[i][j] = 0.0f;
            }
        }
    }
}

// The common part of the joint constructors. It doesn't set the figure, so code that runs in a
// constructor after it still finds that pointer null.
void vxAFConstraint::InitJoint(vxAFConstraintType kind, const vxStr& jointName, vxAFBody* b1, vxAFBody* b2, int rows) {
    type = kind;
    name = jointName;
    body1 = b1;
    body2 = b2;
    InitSize(rows);
    fl.primaryAllowed = true;
    fl.noBodyCollision = true;
}

// Expresses one world point in both frames, so the two anchors coincide at the moment of the call.
// body1 must be set. Without body2 the second anchor stays a world point.
void vxAFConstraint::AnchorsFromWorld(const vxVec3& worldPosition, vxVec3& a1, vxVec3& a2) const {
    a1 = ToFrame(body1->GetWorldAxis(), worldPosition - body1->GetWorldOrigin());
    if (body2) {
        a2 = ToFrame(body2->GetWorldAxis(), worldPosition - body2->GetWorldOrigin());
    } else {
        a2 = worldPosition;
    }
}

vxVec3 vxAFConstraint::Body2PointToWorld(const vxVec3& a2) const {
    if (body2) {
        return body2->GetWorldOrigin() + a2 * body2->GetWorldAxis();
    }
    return a2;
}

// A point kept in body2's frame moves along with that body, so shifting it too would count the
// motion twice. Only a world point is moved.
void vxAFConstraint::TranslateWorldPoint(vxVec3& p, const vxVec3& translation) const {
    if (!body2) {
        p += translation;
    }
}

void vxAFConstraint::RotateWorldPoint(vxVec3& p, const vxRotation& rotation) const {
    if (!body2) {
        // The point turns about the rotation's own origin. With that origin at (10, 0, 0), a point
        // at (12, 0, 0) has its offset (2, 0, 0) turned and the 10 added back.
        p = (p - rotation.GetOrigin()) * rotation.ToMat3() + rotation.GetOrigin();
    }
}

// A direction has no position, so unlike a point it is turned without regard to the rotation's
// origin.
void vxAFConstraint::RotateWorldDir(vxVec3& d, const vxRotation& rotation) const {
    if (!body2) {
        d = d * rotation.ToMat3();
    }
}

// Replaces a pyramid limit by a cone and reuses a cone that is already there. The two pointers are
// taken by reference so that the owner's copies change. worldConeAxis is converted here, whereas
// bodyAxis must already be in body1's frame.
void vxAFConstraint::SetupConeLimit(vxAFConstraint_ConeLimit*& cone, vxAFConstraint_PyramidLimit*& pyramid,
                                    const vxVec3& apex, const vxVec3& worldConeAxis, const vxVec3& bodyAxis,
                                    float coneAngle) {
    delete pyramid;
    pyramid = nullptr;
    if (!cone) {
        cone = new vxAFConstraint_ConeLimit();
        cone->SetPhysics(figure);
    }
    cone->Setup(body1, body2, apex, Body2Dir(worldConeAxis), bodyAxis, coneAngle);
}

void vxAFConstraint::SetupPyramidLimit(vxAFConstraint_ConeLimit*& cone, vxAFConstraint_PyramidLimit*& pyramid,
                                       const vxVec3& apex, const vxVec3& worldPyramidAxis, const vxVec3& worldBaseAxis,
                                       const vxVec3& bodyAxis, float angle1, float angle2) {
    // The reverse of SetupConeLimit: the cone has to go first, since SwingLimit would otherwise
    // keep choosing it over the new pyramid.
    delete cone;
    cone = nullptr;
    if (!pyramid) {
        pyramid = new vxAFConstraint_PyramidLimit();
        pyramid->SetPhysics(figure);
    }
    pyramid->Setup(body1, body2, apex, Body2Dir(worldPyramidAxis), Body2Dir(worldBaseAxis), bodyAxis, angle1, angle2);
}

// Both pointers are nulled after the delete because the owner's destructor deletes them again,
// which does nothing on null.
void vxAFConstraint::RemoveLimits(vxAFConstraint_ConeLimit*& cone, vxAFConstraint_PyramidLimit*& pyramid) {
    delete cone;
    cone = nullptr;
    delete pyramid;
    pyramid = nullptr;
}

void vxAFConstraint::SetLimitApex(vxAFConstraint_ConeLimit* cone, vxAFConstraint_PyramidLimit* pyramid,
                                  const vxVec3& apex) {
    if (cone) {
        cone->SetApex(apex);
    }
    if (pyramid) {
        pyramid->SetApex(apex);
    }
}

void vxAFConstraint::SetLimitBodyAxis(vxAFConstraint_ConeLimit* cone, vxAFConstraint_PyramidLimit* pyramid,
                                      const vxVec3& bodyAxis) {
    if (cone) {
        cone->SetBodyAxis(bodyAxis);
    }
    if (pyramid) {
        pyramid->SetBodyAxis(bodyAxis);
    }
}

// Picks the limit in use, the cone first, or null when the joint swings freely. Save and restore
// both go through it and so agree on which record follows.
vxAFConstraint* vxAFConstraint::SwingLimit(vxAFConstraint_ConeLimit* cone, vxAFConstraint_PyramidLimit* pyramid) {
    if (cone) {
        return cone;
    }
    return pyramid;
}

void vxAFConstraint::AddSwingLimit(vxAFConstraint_ConeLimit* cone, vxAFConstraint_PyramidLimit* pyramid,
                                   float invTimeStep) {
    if (cone) {
        cone->Add(figure, invTimeStep);
    } else if (pyramid) {
        pyramid->Add(figure, invTimeStep);
    }
}

void vxAFConstraint::DrawLimit(vxAFConstraint* limit) {
    if (limit && af_showLimits.GetBool()) {
        limit->DebugDraw();
    }
}

void vxAFConstraint::RestoreLimit(vxAFConstraint* limit, vxRestoreGame* savefile) const {
    if (limit) {
        // The figure is set before reading because the limit's error messages take the entity name
        // from it.
        limit->SetPhysics(figure);
        limit->Restore(savefile);
    }
}

//===============================================================================================
// vxAFConstraint_Fixed
//===============================================================================================

vxAFConstraint_Fixed::vxAFConstraint_Fixed(const vxStr& constraintName, vxAFBody* b1, vxAFBody* b2) {
    // InitOffset reads the bodies, so InitJoint has to store them first.
    InitJoint(AF_CONSTRAINT_FIXED, constraintName, b1, b2, 6);
    InitOffset();
}

// Records the current pose of body1 as the one to hold, relative to body2 or in world space.
// relAxis is chosen so that relAxis times body2's axis gives back body1's axis, which is how
// Evaluate rebuilds the target.
void vxAFConstraint_Fixed::InitOffset() {
    if (body2) {
        offset = ToFrame(body2->GetWorldAxis(), body1->GetWorldOrigin() - body2->GetWorldOrigin());
        relAxis = body1->GetWorldAxis() * body2->GetWorldAxis().Transpose();
    } else {
        offset = body1->GetWorldOrigin();
        relAxis = body1->GetWorldAxis();
    }
}

// Unlike the base version this also takes the offset again, since the old one describes the pose
// of another body. The new body must not be null.
void vxAFConstraint_Fixed::SetBody1(vxAFBody* body) {
    if (body1 != body) {
        body1 = body;
        InitOffset();
        if (figure) {
            figure->changedAF = true;
        }
    }
}

// Null is accepted here: the joint then holds body1 at the world pose it has at this moment.
void vxAFConstraint_Fixed::SetBody2(vxAFBody* body) {
    if (body2 != body) {
        body2 = body;
        InitOffset();
        if (figure) {
            figure->changedAF = true;
        }
    }
}

// Rebuilds the target pose from the stored offset and the reference body, then sets three rows for
// the position and three for the orientation.
void vxAFConstraint_Fixed::Evaluate(float invTimeStep) {
    const vxAFBody* reference = ReferenceBody();
    vxVec3 target;
    vxMat3 targetAxis;
    vxVec3 d(0.0f, 0.0f, 0.0f);
    if (reference) {
        d = offset * reference->GetWorldAxis();
        target = reference->GetWorldOrigin() + d;
        targetAxis = relAxis * reference->GetWorldAxis();
    } else {
        target = offset;
        targetAxis = relAxis;
    }

    // Identity makes rows 0 to 2 read body1's linear velocity and rows 3 to 5 its angular
    // velocity. No arm term is needed because the joint holds body1's own origin.
    J1.Identity(6, 6);
    if (body2) {
        SetDiagonalBlock(J2, 0, 0, -1.0f);
        // The held point lies at arm d from body2's origin, so body2's spin also moves it and has
        // to enter the position rows.
        SetCrossBlock(J2, 0, 3, d, 1.0f);
        SetDiagonalBlock(J2, 3, 0, 0.0f);
        SetDiagonalBlock(J2, 3, 3, -1.0f);
    } else {
        J2.Zero(6, 6);
    }

    const vxVec3 error = body1->GetWorldOrigin() - target;
    // This is the world-space turn from body1's axis to the target axis. GetAngle is in degrees,
    // so an error of 10 becomes 0.1745 radians, and at an invTimeStep of 60 the row gets a
    // magnitude of about 5.24.
    const vxRotation rotation = (body1->GetWorldAxis().Transpose() * targetAxis).ToRotation();
    const vxVec3 angular = rotation.GetVec() * (rotation.GetAngle() * vxMath::DegToRad);
    for (int i = 0; i < 3; i++) {
        c1[i] = 0.5f * invTimeStep * error[i];
        c1[3 + i] = 0.5f * invTimeStep * angular[i];
    }
    ClampErrors();
}

void vxAFConstraint_Fixed::Translate(const vxVec3& translation) {
    if (!body2) {
        offset += translation;
    }
}

// Without body2 the held pose is a world pose, so both its position and its axis have to turn.
// Otherwise the next Evaluate would pull body1 back.
void vxAFConstraint_Fixed::Rotate(const vxRotation& rotation) {
    if (!body2) {
        const vxMat3& m = rotation.ToMat3();
        offset = (offset - rotation.GetOrigin()) * m + rotation.GetOrigin();
        relAxis *= m;
    }
}

void vxAFConstraint_Fixed::GetCenter(vxVec3& center) { center = body1->GetWorldOrigin(); }

void vxAFConstraint_Fixed::DebugDraw() {
    const vxAFBody* master = figure ? figure->GetMasterBody() : nullptr;
    // The line ends at the world origin when there is neither a body2 nor a master body.
    vxVec3 end(0.0f, 0.0f, 0.0f);
    if (body2) {
        end = body2->GetWorldOrigin();
    } else if (master) {
        end = master->GetWorldOrigin();
    }
    gameLocal->DebugLine(colorRed, body1->GetWorldOrigin(), end, 0, false);
}

void vxAFConstraint_Fixed::Save(vxSaveGame* savefile) const {
    vxAFConstraint::Save(savefile);
    savefile->WriteVec3(offset);
    savefile->WriteMat3(relAxis);
}

void vxAFConstraint_Fixed::Restore(vxRestoreGame* savefile) {
    // The base record comes first, as in Save. The values read next replace the pose that the
    // constructor captured.
    vxAFConstraint::Restore(savefile);
    savefile->ReadVec3(offset);
    savefile->ReadMat3(relAxis);
}

//===============================================================================================
// vxAFConstraint_BallAndSocketJoint
//===============================================================================================

vxAFConstraint_BallAndSocketJoint::vxAFConstraint_BallAndSocketJoint(const vxStr& constraintName, vxAFBody* b1,
                                                                     vxAFBody* b2) {
    InitJoint(AF_CONSTRAINT_BALLANDSOCKETJOINT, constraintName, b1, b2, 3);
    // Zero anchors hold the two body origins together, or body1 at the world origin, until
    // SetAnchor is called.
    anchor1.Zero();
    anchor2.Zero();
    friction = 0.0f;
    // These have to start as null: the destructor deletes them, and the limit setup tests them
    // before it allocates.
    coneLimit = nullptr;
    pyramidLimit = nullptr;
    frictionConstraint = nullptr;
}

vxAFConstraint_BallAndSocketJoint::~vxAFConstraint_BallAndSocketJoint() {
    delete coneLimit;
    delete pyramidLimit;
    delete frictionConstraint;
}

// An existing limit is given the new anchor2 as its apex, so the anchor and the limit can be set
// in either order.
void vxAFConstraint_BallAndSocketJoint::SetAnchor(const vxVec3& worldPosition) {
    AnchorsFromWorld(worldPosition, anchor1, anchor2);
    SetLimitApex(coneLimit, pyramidLimit, anchor2);
}

// Computed from body2's side, whereas GetCenter uses body1's anchor. The two differ by the joint's
// current error.
vxVec3 vxAFConstraint_BallAndSocketJoint::GetAnchor() const { return Body2PointToWorld(anchor2); }

float vxAFConstraint_BallAndSocketJoint::GetFriction() const { return JointFriction(friction); }

// Both axes are given in world space. bodyAxis is brought into body1's frame here, and coneAxis is
// converted by SetupConeLimit.
void vxAFConstraint_BallAndSocketJoint::SetConeLimit(const vxVec3& coneAxis, const vxVec3& bodyAxis, float coneAngle) {
    SetupConeLimit(coneLimit, pyramidLimit, anchor2, coneAxis, ToFrame(body1->GetWorldAxis(), bodyAxis), coneAngle);
}

void vxAFConstraint_BallAndSocketJoint::SetPyramidLimit(const vxVec3& pyramidAxis, const vxVec3& baseAxis,
                                                        const vxVec3& bodyAxis, float angle1, float angle2) {
    SetupPyramidLimit(coneLimit, pyramidLimit, anchor2, pyramidAxis, baseAxis, ToFrame(body1->GetWorldAxis(), bodyAxis),
                      angle1, angle2);
}

void vxAFConstraint_BallAndSocketJoint::SetNoLimit() { RemoveLimits(coneLimit, pyramidLimit); }

void vxAFConstraint_BallAndSocketJoint::Evaluate(float invTimeStep) {
    EvaluateAnchorRows(anchor1, anchor2, invTimeStep);
    // The clamp reaches only this joint's three rows. The limit is added as a constraint with rows
    // of its own.
    ClampErrors();
    AddSwingLimit(coneLimit, pyramidLimit, invTimeStep);
}

void vxAFConstraint_BallAndSocketJoint::GetForce(vxAFBody* body, vxVec6& force) {
    vxAFConstraint::GetForce(body, force);
}

void vxAFConstraint_BallAndSocketJoint::Translate(const vxVec3& translation) {
    TranslateWorldPoint(anchor2, translation);
    // The limit keeps its own copy of the apex, so it has to be moved together with the anchor.
    if (vxAFConstraint* limit = SwingLimit(coneLimit, pyramidLimit)) {
        limit->Translate(translation);
    }
}

void vxAFConstraint_BallAndSocketJoint::Rotate(const vxRotation& rotation) {
    RotateWorldPoint(anchor2, rotation);
    if (vxAFConstraint* limit = SwingLimit(coneLimit, pyramidLimit)) {
        limit->Rotate(rotation);
    }
}

void vxAFConstraint_BallAndSocketJoint::GetCenter(vxVec3& center) { center = Body1PointToWorld(anchor1); }

void vxAFConstraint_BallAndSocketJoint::DebugDraw() {
    vxVec3 p;
    GetCenter(p);
    for (int i = 0; i < 3; i++) {
        vxVec3 d(0.0f, 0.0f, 0.0f);
        // Draws one line of length 10 along each world axis, crossing at the anchor.
        d[i] = 5.0f;
        gameLocal->DebugLine(colorBlue, p - d, p + d, 0, false);
    }
    DrawLimit(coneLimit);
    DrawLimit(pyramidLimit);
}

// The limit records follow without presence flags: the rebuilt figure has the same limits,
// and each limit's record checks its own type.
void vxAFConstraint_BallAndSocketJoint::Save(vxSaveGame* savefile) const {
    vxAFConstraint::Save(savefile);
    savefile->WriteVec3(anchor1);
    savefile->WriteVec3(anchor2);
    savefile->WriteFloat(friction);
    if (vxAFConstraint* limit = SwingLimit(coneLimit, pyramidLimit)) {
        limit->Save(savefile);
    }
}

void vxAFConstraint_BallAndSocketJoint::Restore(vxRestoreGame* savefile) {
    vxAFConstraint::Restore(savefile);
    savefile->ReadVec3(anchor1);
    savefile->ReadVec3(anchor2);
    savefile->ReadFloat(friction);
    // With no limit nothing is read, just as Save wrote nothing for it.
    RestoreLimit(SwingLimit(coneLimit, pyramidLimit), savefile);
}
