// Parametric physics: the motion set-ups, the frame's evaluation with the combined push, binding,
// the clip model, the time shift after a blocked frame, and the end times the movers signal.
#include "game/physics/Physics_Parametric.h"

#include <cstring>

#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipModel.h"

namespace {

// False for a NaN as well, which the normalization handles.
bool WithinOneTurn(const vxAngles& a) {
    // 360 fails here and so does -10, which sends both to Normalize360. A negative zero passes,
    // since it compares equal to zero.
    return a.pitch >= 0.0f && a.pitch < 360.0f && a.yaw >= 0.0f && a.yaw < 360.0f && a.roll >= 0.0f && a.roll < 360.0f;
}

}  // namespace

CLASS_DECLARATION(vxPhysics_Base, vxPhysics_Parametric)
END_CLASS

vxPhysics_Parametric::vxPhysics_Parametric()
    : axisMemoValid(false),
      anglesMemoValid(false),
      pushesEntities(false),
      clipModel(nullptr),
      pushFlags(0),
      blocked(false),
      bound(false),
      orientedWithMaster(false),
      motionsSaved(true) {
    current.time = gameLocal->time;
    // -1 stands for "moving": IsAtRest tests for zero or more, so even a rest that began at game
    // time 0 counts.
    current.atRest = -1;
    current.origin.Zero();
    current.angles.Zero();
    current.axis.Identity();
    current.localOrigin.Zero();
    current.localAngles.Zero();
    // With both extrapolations base-only, no interpolation running and no path, MotionFinished is
    // true at once, so a mover nobody has set up comes to rest on its first unblocked Evaluate.
    current.linearMotion.Init(0.0f, 0.0f, zeroVec3, zeroVec3, zeroVec3, EXTRAP_BASE_ONLY);
    current.angularMotion.Init(0.0f, 0.0f, zeroAngles, zeroAngles, zeroAngles, EXTRAP_BASE_ONLY);
    current.linearMove = vxMotion::vxInterpolateAccelDecelLinear<vxVec3>();
    current.angularMove = vxMotion::vxInterpolateAccelDecelLinear<vxAngles>();
    current.path = nullptr;
    // A harmless range from distance 0 to 0. Evaluate reads pathDistance only while a path is set,
    // and SetSpline fills it in for a spline with values.
    current.pathDistance.Init(0.0f, 1.0f, 1.0f, 2.0f, 0.0f, 0.0f);
    current.pathAngles = false;
    // Both states now agree, which is what motionsSaved being true asserts. The copy also shares
    // the path pointer, so current.path and saved.path can name one spline.
    saved = current;
    memset(&blockingTrace, 0, sizeof(blockingTrace));
}

vxPhysics_Parametric::~vxPhysics_Parametric() {
    // The clip model and the spline belong to this object. saved.path is merely a second name for
    // the spline, so it is cleared and not deleted.
    delete clipModel;
    clipModel = nullptr;
    delete current.path;
    current.path = nullptr;
    saved.path = nullptr;
}

void vxPhysics_Parametric::Relink() {
    if (clipModel) {
        clipModel->Link(gameLocal->clip, self, 0, current.origin, current.axis);
        // A model with bounds reported them to the entity index as it linked: a second report
        // would only file the entity again where it already stands.
        if (!clipModel->GetBounds().IsCleared()) {
            return;
        }
    }
    // Reached without a clip model or with one whose bounds are cleared. The entity index still
    // has to hear of the new pose in these cases.
    ReportEntityBounds(self);
}

// Keys compare by their bits: a zero's sign can reach the answer.
const vxMat3& vxPhysics_Parametric::AxisOfAngles(const vxAngles& angles) {
    // The result is a reference to the memo itself, so a later call with other angles overwrites
    // it. Copy the matrix, as Evaluate does, before asking again.
    if (!axisMemoValid || memcmp(&axisMemoAngles, &angles, sizeof(angles)) != 0) {
        axisMemoAngles = angles;
        axisMemo = angles.ToMat3();
        axisMemoValid = true;
    }
    return axisMemo;
}

const vxAngles& vxPhysics_Parametric::AnglesOfAxis(const vxMat3& axis) {
    // Works like AxisOfAngles but keeps its own key and value, so the two conversions do not evict
    // each other when Evaluate needs both in one frame.
    if (!anglesMemoValid || memcmp(&anglesMemoAxis, &axis, sizeof(axis)) != 0) {
        anglesMemoAxis = axis;
        anglesMemo = axis.ToAngles();
        anglesMemoValid = true;
    }
    return anglesMemo;
}

bool vxPhysics_Parametric::MasterPosition(vxVec3& masterOrigin, vxMat3& masterAxis) const {
    if (self && self->GetMasterPosition(masterOrigin, masterAxis)) {
        return true;
    }
    // The outputs are defined even on failure: zero and identity make the master's transform a
    // no-op, which lets Evaluate and SetMaster ignore the result.
    masterOrigin.Zero();
    masterAxis.Identity();
    return false;
}

void vxPhysics_Parametric::SetPusher(int flags) {
    pushFlags = flags;
    // Kept apart from the flags because flags of 0 still make a mover that pushes.
    pushesEntities = true;
}

void vxPhysics_Parametric::SetLinearExtrapolation(int type, int time, int duration, const vxVec3& base,
                                                  const vxVec3& speed, const vxVec3& baseSpeed) {
    // Whatever alters a motion must clear motionsSaved. Otherwise the next SaveState copies just
    // the pose, and RestoreState would bring back the motion from before the change.
    motionsSaved = false;
    current.time = gameLocal->time;
    // Init takes the base speed before the speed, the reverse of this method's parameters. The
    // motion shows in the pose only while there is no path and linearMove has zero duration, for
    // Evaluate prefers those two.
    current.linearMotion.Init(static_cast<float>(time), static_cast<float>(duration), base, baseSpeed, speed, type);
    // Only the local origin is set here. The world origin and the clip model stay where they are
    // until the next Evaluate.
    current.localOrigin = base;
    Activate();
}

void vxPhysics_Parametric::SetAngularExtrapolation(int type, int time, int duration, const vxAngles& base,
                                                   const vxAngles& speed, const vxAngles& baseSpeed) {
    motionsSaved = false;
    current.time = gameLocal->time;
    current.angularMotion.Init(static_cast<float>(time), static_cast<float>(duration), base, baseSpeed, speed, type);
    current.localAngles = base;
    Activate();
}

void vxPhysics_Parametric::SetLinearInterpolation(int time, int accelTime, int decelTime, int duration,
                                                  const vxVec3& startPos, const vxVec3& endPos) {
    motionsSaved = false;
    current.time = gameLocal->time;
    // A nonzero duration makes this move outrank linearMotion in Evaluate; a duration of 0 hands
    // control back to linearMotion, which is how SetLinearVelocity uses it.
    current.linearMove.Init(static_cast<float>(time), static_cast<float>(accelTime), static_cast<float>(decelTime),
                            static_cast<float>(duration), startPos, endPos);
    current.localOrigin = startPos;
    Activate();
}

void vxPhysics_Parametric::SetAngularInterpolation(int time, int accelTime, int decelTime, int duration,
                                                   const vxAngles& startAng, const vxAngles& endAng) {
    motionsSaved = false;
    current.time = gameLocal->time;
    // Chosen over angularMotion by the same test on the duration. Angles taken from a path are
    // added to the result and do not replace it.
    current.angularMove.Init(static_cast<float>(time), static_cast<float>(accelTime), static_cast<float>(decelTime),
                             static_cast<float>(duration), startAng, endAng);
    current.localAngles = startAng;
    Activate();
}

void vxPhysics_Parametric::SetSpline(vxCurve_Spline<vxVec3>* spline, int accelTime, int decelTime,
                                     bool useSplineAngles) {
    motionsSaved = false;
    // Takes ownership of the spline. Passing the one already in use does not delete it but
    // measures it again, and passing null drops the path so that linearMove or linearMotion takes
    // over.
    if (current.path != spline) {
        // The saved state names the same path: it must not keep the one deleted here.
        if (saved.path == current.path) {
            saved.path = spline;
        }
        delete current.path;
    }
    current.path = spline;
    if (spline && spline->NumValues() > 0) {
        const float start = spline->TimeAt(0);
        const float end = spline->TimeAt(spline->NumValues() - 1);
        float length = 0.0f;
        // One entry for each pair of neighbouring values. Values at times 1000, 2000 and 4000 give
        // two pairs; if their arcs measure 50 and 150, the distance runs from 0 to 200 over a
        // duration of 3000.
        pathLengths.SetNum(spline->NumValues() - 1);
        for (int i = 1; i < spline->NumValues(); i++) {
            vxPathPairLength& pair = pathLengths[i - 1];
            pair.t0 = spline->TimeAt(i - 1);
            pair.t1 = spline->TimeAt(i);
            pair.length = ArcLength(*spline, pair.t0, pair.t1);
            pair.startSpeedKnown = false;
            length += pair.length;
        }
        // What is interpolated is the distance along the curve, not the curve's time. The speed
        // thus follows the acceleration and deceleration times, however unevenly the values are
        // spaced.
        current.pathDistance.Init(start, static_cast<float>(accelTime), static_cast<float>(decelTime), end - start,
                                  0.0f, length);
    }
    current.pathAngles = useSplineAngles;
    Activate();
}

int vxPhysics_Parametric::GetSplineAccelTime() const { return vxMath::FloatToIntSat(current.pathDistance.accelTime); }

int vxPhysics_Parametric::GetSplineDecelTime() const { return vxMath::FloatToIntSat(current.pathDistance.decelTime); }

bool vxPhysics_Parametric::MotionFinished() const {
    const vxParametricState& s = current;
    if (s.linearMotion.Kind() == EXTRAP_BASE_ONLY && s.angularMotion.Kind() == EXTRAP_BASE_ONLY &&
        s.linearMove.GetDuration() == 0.0f && s.angularMove.GetDuration() == 0.0f && !s.path) {
        return true;  // whatever the base speeds
    }
    // Judged at the state's own time, so Evaluate has to store the new time before it asks.
    const float t = static_cast<float>(s.time);
    // The end itself counts as finished: a motion starting at 1000 with duration 500 is still
    // running at 1499 and done at 1500. An unbounded one never finishes. The extrapolations,
    // interpolations and path must all be done before the mover may rest.
    if (s.linearMotion.IsUnbounded() || t < s.linearMotion.startTime + s.linearMotion.duration) {
        return false;
    }
    if (s.angularMotion.IsUnbounded() || t < s.angularMotion.startTime + s.angularMotion.duration) {
        return false;
    }
    if (t < s.linearMove.startTime + s.linearMove.GetDuration() ||
        t < s.angularMove.startTime + s.angularMove.GetDuration()) {
        return false;
    }
    return !s.path || s.path->IsDone(t);
}

void vxPhysics_Parametric::SetClipModel(vxClipModel* model, float, int, bool freeOld) {
    assert(model);
    // The model given becomes this object's to delete. With freeOld false the old one is left to
    // the caller, and setting the same model again does not delete it.
    if (clipModel && clipModel != model && freeOld) {
        delete clipModel;
    }
    clipModel = model;
    Relink();
}

vxClipModel* vxPhysics_Parametric::GetClipModel(int) const { return clipModel; }
int vxPhysics_Parametric::GetNumClipModels() const { return clipModel ? 1 : 0; }
// Mass plays no part in a parametric motion: a value set is dropped and 0 is reported.
void vxPhysics_Parametric::SetMass(float, int) {}
float vxPhysics_Parametric::GetMass(int) const { return 0.0f; }

void vxPhysics_Parametric::SetContents(int contents, int) {
    // Contents live in the clip model alone. Set without one, they are lost, and GetContents
    // answers 0.
    if (clipModel) {
        clipModel->SetContents(contents);
    }
}

int vxPhysics_Parametric::GetContents(int) const { return clipModel ? clipModel->GetContents() : 0; }

const vxBounds& vxPhysics_Parametric::GetBounds(int id) const {
    return clipModel ? clipModel->GetBounds() : vxPhysics_Base::GetBounds(id);
}

const vxBounds& vxPhysics_Parametric::GetAbsBounds(int id) const {
    return clipModel ? clipModel->GetAbsBounds() : vxPhysics_Base::GetAbsBounds(id);
}

const vxBounds* vxPhysics_Parametric::TrackedAbsBounds(const vxEntity* owner) const {
    return TrackedClipBounds(clipModel, owner);
}

// The pose is computed afresh from the absolute end time, not added up from steps, so the time
// step is ignored and no error builds up over frames. Returns whether the pose changed; a blocked
// frame puts the old pose back and returns false.
bool vxPhysics_Parametric::Evaluate(int, int endTimeMSec) {
    vxParametricState& s = current;
    blocked = false;
    // The old pose is copied before anything is overwritten. The push needs it as its start, a
    // blocked frame returns to it, and the result is found by comparing with it.
    const vxVec3 oldOrigin = s.origin;
    const vxMat3 oldAxis = s.axis;
    const vxAngles oldAngles = s.angles;
    const vxVec3 oldLocalOrigin = s.localOrigin;
    const vxAngles oldLocalAngles = s.localAngles;
    s.localOrigin.Zero();
    s.localAngles.Zero();
    const float t = static_cast<float>(endTimeMSec);

    vxAngles pathAngles = zeroAngles;
    // A path comes first, then linearMove if it has a duration, then linearMotion. Only one of
    // them gives the position; they are not summed.
    if (s.path) {
        const float distance = s.pathDistance.GetCurrentValue(t);
        // Two steps: the time gives the distance travelled, and the distance gives the curve's own
        // time at that point, which is then used to sample the position and the direction.
        const float pathTime = TimeAtArcLength(*s.path, distance, 0.01f, &pathLengths);
        s.localOrigin = s.path->GetCurrentValue(pathTime);
        if (s.pathAngles) {
            // The curve's derivative points along the direction of travel, so the mover faces
            // where it goes.
            pathAngles = s.path->GetCurrentFirstDerivative(pathTime).ToAngles();
        }
    } else if (s.linearMove.GetDuration() == 0.0f) {
        s.localOrigin = s.linearMotion.GetCurrentValue(t);
    } else {
        s.localOrigin = s.linearMove.GetCurrentValue(t);
    }
    if (s.angularMove.GetDuration() == 0.0f) {
        s.localAngles = s.angularMotion.GetCurrentValue(t);
    } else {
        s.localAngles = s.angularMove.GetCurrentValue(t);
    }
    // The sum can leave the range even if both parts are within it: 350 plus 20 makes 370, which
    // is normalized to 10.
    s.localAngles += pathAngles;
    // Most movers do not turn: angles already in [0, 360) are what the normalization returns.
    if (!WithinOneTurn(s.localAngles)) {
        s.localAngles.Normalize360();
    }

    s.origin = s.localOrigin;
    s.angles = s.localAngles;
    s.axis = AxisOfAngles(s.angles);
    // Up to here the pose is local. While bound it is carried into the world by the master's
    // current pose, so the mover follows even if its own motion stands still.
    if (bound) {
        vxVec3 masterOrigin;
        vxMat3 masterAxis;
        MasterPosition(masterOrigin, masterAxis);
        if (masterAxis.Compare(mat3Identity)) {
            s.origin += masterOrigin;
        } else {
            // Rotate first, then offset. With the master at (100, 0, 0) and an axis that takes
            // (10, 0, 0) to (0, 10, 0), the mover lands at (100, 10, 0).
            s.origin = masterOrigin + s.origin * masterAxis;
            // Without the orientation flag the mover is still carried around a turning master but
            // keeps its own facing.
            if (orientedWithMaster) {
                s.axis = s.axis * masterAxis;
                s.angles = s.axis.ToAngles();
            }
        }
    }

    // The push has to come before Relink and before the time is stored, because a blocked one must
    // leave the state as if the frame had not happened.
    if (pushesEntities) {
        gameLocal->pusher.ClipCombinedPush(blockingTrace, self, pushFlags, oldOrigin, oldAxis, s.origin, s.axis);
        if (blockingTrace.fraction < 1.0f) {
            if (clipModel) {
                // Links the model back at the old pose, wherever the push left it, so that it
                // agrees with the origin and axis restored below.
                clipModel->Link(gameLocal->clip, self, 0, oldOrigin, oldAxis);
            }
            s.origin = oldOrigin;
            s.axis = oldAxis;
            s.angles = oldAngles;
            s.localOrigin = oldLocalOrigin;
            s.localAngles = oldLocalAngles;
            blocked = true;
            // Leaves s.time at the last good frame. UpdateTime measures the delay from that value,
            // so it must not advance here.
            return false;
        }
        s.angles = AnglesOfAxis(s.axis);
    }

    Relink();
    s.time = endTimeMSec;
    if (MotionFinished()) {
        // Stamped with the current game time rather than endTimeMSec. Clearing THINK_PHYSICS goes
        // with it, and Activate undoes both.
        s.atRest = gameLocal->time;
        if (self) {
            self->ClearActivityFlags(THINK_PHYSICS);
        }
    }
    return s.origin != oldOrigin || !s.axis.Compare(oldAxis);
}

void vxPhysics_Parametric::UpdateTime(int endTimeMSec) {
    // Every motion is delayed by the frames lost to a blocked push.
    motionsSaved = false;
    // Widened before subtracting so that the difference cannot overflow an int. If a push was
    // blocked at 1016 with the state at 1000, d is 16 and a motion begun at 500 now begins at 516,
    // resuming from the pose where it was held.
    const float d = static_cast<float>(static_cast<long long>(endTimeMSec) - current.time);
    vxParametricState& s = current;
    s.linearMotion.SetStartTime(s.linearMotion.startTime + d);
    s.angularMotion.SetStartTime(s.angularMotion.startTime + d);
    s.linearMove.SetStartTime(s.linearMove.startTime + d);
    s.angularMove.SetStartTime(s.angularMove.startTime + d);
    if (s.path) {
        s.pathDistance.SetStartTime(s.pathDistance.startTime + d);
        // The curve's own times have to move with the distance's start: MotionFinished asks the
        // path whether it is done at game time, and GetLinearEndTime reports the time of its last
        // value.
        s.path->ShiftTime(d);
    }
    s.time = endTimeMSec;
}

int vxPhysics_Parametric::GetTime() const { return current.time; }

void vxPhysics_Parametric::Activate() {
    current.atRest = -1;
    if (self) {
        self->SetActivityFlags(THINK_PHYSICS);
    }
}

bool vxPhysics_Parametric::IsAtRest() const { return current.atRest >= 0; }
int vxPhysics_Parametric::GetRestStartTime() const { return current.atRest; }
bool vxPhysics_Parametric::IsPushable() const { return false; }

// Every frame saves the state and Evaluate changes only its pose: the motions are copied only
// after something else changed them.
void vxPhysics_Parametric::SaveState() {
    if (!motionsSaved) {
        saved = current;
        motionsSaved = true;
        return;
    }
    // These fields must cover all that Evaluate changes in the state. A new field written there
    // has to be added here, or RestoreState would bring back a stale value.
    saved.time = current.time;
    saved.atRest = current.atRest;
    saved.origin = current.origin;
    saved.angles = current.angles;
    saved.axis = current.axis;
    saved.localOrigin = current.localOrigin;
    saved.localAngles = current.localAngles;
}

void vxPhysics_Parametric::RestoreState() {
    current = saved;
    // The two states are equal after the copy, so the next SaveState may take the short way. The
    // clip model still stands at the abandoned pose until Relink moves it.
    motionsSaved = true;
    Relink();
}

void vxPhysics_Parametric::SetOrigin(const vxVec3& newOrigin, int) {
    motionsSaved = false;
    // newOrigin becomes the start value of the motions, in the master's space while bound. The
    // origin is then read from linearMotion at the current time, so a motion that has already
    // travelled (20, 0, 0) and is given (5, 0, 0) puts the mover at (25, 0, 0).
    current.linearMotion.SetStartValue(newOrigin);
    current.linearMove.SetStartValue(newOrigin);
    current.localOrigin = current.linearMotion.GetCurrentValue(static_cast<float>(current.time));
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    if (bound && MasterPosition(masterOrigin, masterAxis)) {
        current.origin = masterOrigin + current.localOrigin * masterAxis;
    } else {
        current.origin = current.localOrigin;
    }
    Relink();
    Activate();
}

void vxPhysics_Parametric::SetAxis(const vxMat3& newAxis, int) {
    motionsSaved = false;
    current.localAngles = newAxis.ToAngles();
    current.angularMotion.SetStartValue(current.localAngles);
    current.angularMove.SetStartValue(current.localAngles);
    // As in SetOrigin, the new angles are the start value, and a turn already under way is added
    // on top.
    current.localAngles = current.angularMotion.GetCurrentValue(static_cast<float>(current.time));
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    // Needs the orientation flag as well as the binding: a mover bound without it takes newAxis as
    // a world axis.
    if (bound && orientedWithMaster && MasterPosition(masterOrigin, masterAxis)) {
        current.axis = current.localAngles.ToMat3() * masterAxis;
        current.angles = current.axis.ToAngles();
    } else {
        current.axis = current.localAngles.ToMat3();
        current.angles = current.localAngles;
    }
    Relink();
    Activate();
}

// The pose follows from the motions, so shifting it alone would be undone by the next Evaluate.
// SetOrigin and SetAxis change the motions' start values instead.
void vxPhysics_Parametric::Translate(const vxVec3&, int) {}
void vxPhysics_Parametric::Rotate(const vxRotation&, int) {}
const vxVec3& vxPhysics_Parametric::GetOrigin(int) const { return current.origin; }
const vxMat3& vxPhysics_Parametric::GetAxis(int) const { return current.axis; }

void vxPhysics_Parametric::SetLinearVelocity(const vxVec3& newLinearVelocity, int) {
    SetLinearExtrapolation(EXTRAP_LINEAR | EXTRAP_UNBOUNDED, gameLocal->time, 0, current.origin, newLinearVelocity,
                           zeroVec3);
    // Zero duration switches off any interpolation still set, which Evaluate would otherwise
    // prefer to the new velocity.
    SetLinearInterpolation(0, 0, 0, 0, zeroVec3, zeroVec3);
}

void vxPhysics_Parametric::SetAngularVelocity(const vxVec3& newAngularVelocity, int) {
    vxAngles speed = zeroAngles;
    const float lengthSqr = newAngularVelocity.LengthSqr();
    // Splits the vector into a unit axis and an angle in degrees; the squared length times the
    // inverse length is the length. For (0, 0, 2) that is axis (0, 0, 1) and 4 * 0.5 = 2 radians,
    // about 114.6 degrees. A zero vector has no axis and keeps zero speed.
    if (lengthSqr > 0.0f) {
        const float invLength = vxMath::FastInvSqrt(lengthSqr);
        const vxRotation rotation(zeroVec3, newAngularVelocity * invLength, lengthSqr * invLength * vxMath::RadToDeg);
        speed = rotation.ToAngles();
    }
    SetAngularExtrapolation(EXTRAP_LINEAR | EXTRAP_UNBOUNDED, gameLocal->time, 0, current.angles, speed, zeroAngles);
    SetAngularInterpolation(0, 0, 0, 0, zeroAngles, zeroAngles);
}

const vxVec3& vxPhysics_Parametric::GetLinearVelocity(int) const {
    // One static serves all movers, so the reference holds its value just until the next call on
    // any of them. Copy it before comparing two movers.
    static vxVec3 curLinearVelocity;
    curLinearVelocity = current.linearMotion.GetCurrentSpeed(static_cast<float>(gameLocal->time));
    return curLinearVelocity;
}

const vxVec3& vxPhysics_Parametric::GetAngularVelocity(int) const {
    static vxVec3 curAngularVelocity;
    curAngularVelocity = current.angularMotion.GetCurrentSpeed(static_cast<float>(gameLocal->time)).ToAngularVelocity();
    return curAngularVelocity;
}

void vxPhysics_Parametric::DisableClip() {
    if (clipModel) {
        clipModel->Disable();
    }
}

void vxPhysics_Parametric::EnableClip() {
    if (clipModel) {
        clipModel->Enable();
    }
}

void vxPhysics_Parametric::UnlinkClip() {
    // Lasts until something links again: Evaluate, SetOrigin, SetAxis and RestoreState all call
    // Relink.
    if (clipModel) {
        clipModel->Unlink();
    }
}

void vxPhysics_Parametric::LinkClip() { Relink(); }

void vxPhysics_Parametric::SetMaster(vxEntity* master, bool orientated) {
    motionsSaved = false;
    if (master) {
        if (bound) {
            return;  // the orientation flag stays as it was
        }
        vxVec3 masterOrigin;
        vxMat3 masterAxis;
        MasterPosition(masterOrigin, masterAxis);
        // The inverse of what Evaluate does while bound: subtract the master's origin, then turn
        // by the transpose, which undoes a rotation. World (100, 10, 0) under the master of the
        // example there gives back (10, 0, 0), so binding does not make the mover jump.
        current.localOrigin = (current.origin - masterOrigin) * masterAxis.Transpose();
        current.localAngles = orientated ? (current.axis * masterAxis.Transpose()).ToAngles() : current.axis.ToAngles();
        // The motions continue from the local pose. With the old world values as their start, the
        // next Evaluate would apply the master's transform on top of them.
        current.linearMotion.SetStartValue(current.localOrigin);
        current.angularMotion.SetStartValue(current.localAngles);
        orientedWithMaster = orientated;
        bound = true;
    } else if (bound) {
        // Unbinding freezes the mover at its present world pose: the base-only extrapolations
        // replace the motions it had relative to the master.
        current.localOrigin = current.origin;
        current.localAngles = current.angles;
        SetLinearExtrapolation(EXTRAP_BASE_ONLY, 0, 0, current.origin, zeroVec3, zeroVec3);
        SetAngularExtrapolation(EXTRAP_BASE_ONLY, 0, 0, current.angles, zeroAngles, zeroAngles);
        bound = false;
    }
}

const vxTraceResult* vxPhysics_Parametric::GetBlockingTrace() const { return blocked ? &blockingTrace : nullptr; }

vxEntity* vxPhysics_Parametric::GetBlockingEntity() const {
    // The trace keeps its contents after the frame that filled it, so it means something only
    // while blocked is set. Evaluate clears that flag at its start.
    if (!blocked) {
        return nullptr;
    }
    return gameLocal->entities[blockingTrace.c.entityNum & (MAX_GENTITIES - 1)];
}

int vxPhysics_Parametric::GetLinearEndTime() const {
    const vxParametricState& s = current;
    if (s.path) {
        // 0 means there is no end to wait for. A closed path goes round for ever and an empty one
        // has no last value. The order of the tests matches the order in which Evaluate picks the
        // source of the position.
        if (s.path->GetBoundaryType() == BoundaryClosed || s.path->NumValues() == 0) {
            return 0;
        }
        return vxMath::FloatToIntSat(s.path->TimeAt(s.path->NumValues() - 1));
    }
    if (s.linearMove.GetDuration() != 0.0f) {
        return vxMath::FloatToIntSat(s.linearMove.startTime + s.linearMove.GetDuration());
    }
    if (s.linearMotion.IsUnbounded()) {
        return 0;
    }
    // A bounded motion without a duration also reports 0, even if its start time is set; one
    // starting at 1000 with duration 500 reports 1500.
    if (s.linearMotion.duration > 0.0f) {
        return vxMath::FloatToIntSat(s.linearMotion.startTime + s.linearMotion.duration);
    }
    return 0;
}

int vxPhysics_Parametric::GetAngularEndTime() const {
    const vxParametricState& s = current;
    // Looks at the angular motions alone. Angles that come from a path end with the path, whose
    // end GetLinearEndTime reports.
    if (s.angularMove.GetDuration() != 0.0f) {
        return vxMath::FloatToIntSat(s.angularMove.startTime + s.angularMove.GetDuration());
    }
    if (s.angularMotion.IsUnbounded()) {
        return 0;
    }
    if (s.angularMotion.duration > 0.0f) {
        return vxMath::FloatToIntSat(s.angularMotion.startTime + s.angularMotion.duration);
    }
    return 0;
}
