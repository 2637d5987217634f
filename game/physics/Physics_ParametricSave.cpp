// The parametric physics' network snapshot and save game. Both carry the motions, not a sampled
// path: the receiver sets the motions up again and evaluates the same functions of time. The
// path itself travels in neither; its owner sets it again.
#include <cmath>
#include <cstring>

#include "core/lib/BitMsgDelta.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_Parametric.h"

namespace {

// Turns the motion state into a bit message or a save record and back through paired helpers, one
// writer and one reader for each kind of motion. Nothing in either stream marks a field, so each
// reader must take the fields in the order and widths its writer used. Readers gather the plain
// inputs and hand them to the motion's Init, which rebuilds whatever it derives. Both member
// readers work on copies of the state and commit them only when everything passes the finite test,
// so a rejected state leaves the earlier motions in force.
int FloatBits(float f) {
    int bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

float BitsFloat(int bits) {
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// NaN and both infinities fail; the overloads below reduce vectors, angles and motions to this one
// test.
bool Finite(float f) { return std::isfinite(f); }
bool Finite(const vxVec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const vxAngles& a) { return Finite(a.pitch) && Finite(a.yaw) && Finite(a.roll); }

template <class T>
bool Finite(const vxMotion::vxExtrapolate<T>& e) {
    // The type is an integer and is not judged here; the float test covers the times and values
    // that Init was given.
    return Finite(e.startTime) && Finite(e.duration) && Finite(e.startValue) && Finite(e.baseSpeed) && Finite(e.speed);
}

// The peak speed derived by the set-up must be finite too.
template <class T>
bool Finite(const vxMotion::vxInterpolateAccelDecelLinear<T>& m) {
    // The extrapolate member is included because finite inputs can still overflow when the set-up
    // divides or multiplies them.
    return Finite(m.startTime) && Finite(m.accelTime) && Finite(m.linearTime) && Finite(m.decelTime) &&
           Finite(m.startValue) && Finite(m.endValue) && Finite(m.extrapolate);
}

// Everything the two forms restore: the placement and the motions, not the path.
bool Finite(const vxParametricState& s) {
    // The snapshot does not carry the axis but computes it from the angles before this test, so
    // the rows are checked for both forms.
    for (int i = 0; i < 3; i++) {
        if (!Finite(s.axis[i])) {
            return false;
        }
    }
    return Finite(s.origin) && Finite(s.angles) && Finite(s.localOrigin) && Finite(s.localAngles) &&
           Finite(s.linearMotion) && Finite(s.angularMotion) && Finite(s.linearMove) && Finite(s.angularMove) &&
           Finite(s.pathDistance);
}

void WriteFloat(vxBitMsgDelta& msg, float f) { msg.WriteBits(FloatBits(f), 32); }
// The difference is taken between bit patterns, so the reader must supply the same old value bit
// for bit. A base of 0.0f is not the same as -0.0f.
void WriteDeltaTo(vxBitMsgDelta& msg, float old, float f) { msg.WriteDelta(FloatBits(old), FloatBits(f), 32); }
float ReadFloat(vxBitMsgDelta& msg) { return BitsFloat(msg.ReadBits(32)); }
float ReadDeltaTo(vxBitMsgDelta& msg, float old) { return BitsFloat(msg.ReadDelta(FloatBits(old), 32)); }

// Speed before base speed, the reverse of the save game.
template <class T>
void WriteExtrapolation(vxBitMsgDelta& msg, const vxMotion::vxExtrapolate<T>& e) {
    // Eight bits can tell 256 types apart; the reader takes the same width.
    msg.WriteBits(e.extrapolationType, 8);
    // Zero serves as the base for every field here, so the receiver needs no earlier snapshot to
    // decode them.
    WriteDeltaTo(msg, 0.0f, e.startTime);
    WriteDeltaTo(msg, 0.0f, e.duration);
    for (int i = 0; i < 3; i++) {
        WriteDeltaTo(msg, 0.0f, e.startValue[i]);
    }
    for (int i = 0; i < 3; i++) {
        WriteDeltaTo(msg, 0.0f, e.speed[i]);
    }
    for (int i = 0; i < 3; i++) {
        WriteDeltaTo(msg, 0.0f, e.baseSpeed[i]);
    }
}

template <class T>
void ReadExtrapolation(vxBitMsgDelta& msg, vxMotion::vxExtrapolate<T>& e) {
    // Locals hold the fields until all have arrived, because Init sets the whole motion at once.
    const int type = msg.ReadBits(8);
    const float startTime = ReadDeltaTo(msg, 0.0f);
    const float duration = ReadDeltaTo(msg, 0.0f);
    T startValue, speed, baseSpeed;
    for (int i = 0; i < 3; i++) {
        startValue[i] = ReadDeltaTo(msg, 0.0f);
    }
    for (int i = 0; i < 3; i++) {
        speed[i] = ReadDeltaTo(msg, 0.0f);
    }
    for (int i = 0; i < 3; i++) {
        baseSpeed[i] = ReadDeltaTo(msg, 0.0f);
    }
    // Init wants the base speed before the speed and the type last, unlike the stream. Both speeds
    // have type T, so the compiler would not notice a swap.
    e.Init(startTime, duration, startValue, baseSpeed, speed, type);
}

template <class T>
void WriteInterpolation(vxBitMsgDelta& msg, const vxMotion::vxInterpolateAccelDecelLinear<T>& m) {
    WriteDeltaTo(msg, 0.0f, m.startTime);
    WriteDeltaTo(msg, 0.0f, m.accelTime);
    WriteDeltaTo(msg, 0.0f, m.decelTime);
    // The total duration is sent rather than linearTime, because the duration is what Init takes
    // on the other side.
    WriteDeltaTo(msg, 0.0f, m.GetDuration());
    for (int i = 0; i < 3; i++) {
        WriteDeltaTo(msg, 0.0f, m.startValue[i]);
    }
    for (int i = 0; i < 3; i++) {
        WriteDeltaTo(msg, 0.0f, m.endValue[i]);
    }
}

template <class T>
void ReadInterpolation(vxBitMsgDelta& msg, vxMotion::vxInterpolateAccelDecelLinear<T>& m) {
    const float startTime = ReadDeltaTo(msg, 0.0f);
    const float accelTime = ReadDeltaTo(msg, 0.0f);
    const float decelTime = ReadDeltaTo(msg, 0.0f);
    const float duration = ReadDeltaTo(msg, 0.0f);
    T startValue, endValue;
    for (int i = 0; i < 3; i++) {
        startValue[i] = ReadDeltaTo(msg, 0.0f);
    }
    for (int i = 0; i < 3; i++) {
        endValue[i] = ReadDeltaTo(msg, 0.0f);
    }
    // Init works out the linear phase and the peak speed again from these six inputs.
    m.Init(startTime, accelTime, decelTime, duration, startValue, endValue);
}

// These overloads let one template save and restore both the position and the angle motions.
void WriteValue(vxSaveGame* savefile, const vxVec3& value) { savefile->WriteVec3(value); }
void WriteValue(vxSaveGame* savefile, const vxAngles& value) { savefile->WriteAngles(value); }
void ReadValue(vxRestoreGame* savefile, vxVec3& value) { savefile->ReadVec3(value); }
void ReadValue(vxRestoreGame* savefile, vxAngles& value) { savefile->ReadAngles(value); }

// Base speed before speed, the reverse of the snapshot.
template <class T>
void SaveExtrapolation(vxSaveGame* savefile, const vxMotion::vxExtrapolate<T>& e) {
    savefile->WriteInt(e.extrapolationType);
    savefile->WriteFloat(e.startTime);
    savefile->WriteFloat(e.duration);
    WriteValue(savefile, e.startValue);
    WriteValue(savefile, e.baseSpeed);
    WriteValue(savefile, e.speed);
}

template <class T>
void RestoreExtrapolation(vxRestoreGame* savefile, vxMotion::vxExtrapolate<T>& e) {
    int type;
    float startTime, duration;
    T startValue, baseSpeed, speed;
    savefile->ReadInt(type);
    savefile->ReadFloat(startTime);
    savefile->ReadFloat(duration);
    ReadValue(savefile, startValue);
    ReadValue(savefile, baseSpeed);
    ReadValue(savefile, speed);
    // Here the stream already has the base speed first, so only the type moves to the end.
    e.Init(startTime, duration, startValue, baseSpeed, speed, type);
}

template <class T>
void SaveInterpolation(vxSaveGame* savefile, const vxMotion::vxInterpolateAccelDecelLinear<T>& m) {
    savefile->WriteFloat(m.startTime);
    savefile->WriteFloat(m.accelTime);
    savefile->WriteFloat(m.decelTime);
    savefile->WriteFloat(m.GetDuration());
    WriteValue(savefile, m.startValue);
    WriteValue(savefile, m.endValue);
}

template <class T>
void RestoreInterpolation(vxRestoreGame* savefile, vxMotion::vxInterpolateAccelDecelLinear<T>& m) {
    float startTime, accelTime, decelTime, duration;
    T startValue, endValue;
    savefile->ReadFloat(startTime);
    savefile->ReadFloat(accelTime);
    savefile->ReadFloat(decelTime);
    savefile->ReadFloat(duration);
    ReadValue(savefile, startValue);
    ReadValue(savefile, endValue);
    m.Init(startTime, accelTime, decelTime, duration, startValue, endValue);
}

}  // namespace

// The field order is the save format: a change here needs the same change in ReadParametricState,
// and games already stored would no longer read correctly.
void WriteParametricState(vxSaveGame* savefile, const vxParametricState& state) {
    savefile->WriteInt(state.time);
    savefile->WriteInt(state.atRest);
    savefile->WriteBool(state.pathAngles);
    savefile->WriteVec3(state.origin);
    savefile->WriteAngles(state.angles);
    savefile->WriteMat3(state.axis);
    savefile->WriteVec3(state.localOrigin);
    savefile->WriteAngles(state.localAngles);
    SaveExtrapolation(savefile, state.linearMotion);
    SaveExtrapolation(savefile, state.angularMotion);
    SaveInterpolation(savefile, state.linearMove);
    SaveInterpolation(savefile, state.angularMove);
    // The path distance puts its duration before its deceleration.
    const vxMotion::vxInterpolateAccelDecelLinear<float>& d = state.pathDistance;
    // Written by hand because WriteValue has no float overload and the field order differs from
    // SaveInterpolation.
    savefile->WriteFloat(d.startTime);
    savefile->WriteFloat(d.accelTime);
    savefile->WriteFloat(d.GetDuration());
    savefile->WriteFloat(d.decelTime);
    savefile->WriteFloat(d.startValue);
    savefile->WriteFloat(d.endValue);
}

// Fills the state it is given field by field and makes no checks; Restore tests the result before
// using it. The state's path pointer keeps the value it came in with.
void ReadParametricState(vxRestoreGame* savefile, vxParametricState& state) {
    savefile->ReadInt(state.time);
    savefile->ReadInt(state.atRest);
    savefile->ReadBool(state.pathAngles);
    savefile->ReadVec3(state.origin);
    savefile->ReadAngles(state.angles);
    savefile->ReadMat3(state.axis);
    savefile->ReadVec3(state.localOrigin);
    savefile->ReadAngles(state.localAngles);
    RestoreExtrapolation(savefile, state.linearMotion);
    RestoreExtrapolation(savefile, state.angularMotion);
    RestoreInterpolation(savefile, state.linearMove);
    RestoreInterpolation(savefile, state.angularMove);
    float startTime, accelTime, duration, decelTime, startValue, endValue;
    savefile->ReadFloat(startTime);
    savefile->ReadFloat(accelTime);
    savefile->ReadFloat(duration);
    savefile->ReadFloat(decelTime);
    savefile->ReadFloat(startValue);
    savefile->ReadFloat(endValue);
    // The record has the duration before the deceleration, while Init takes the deceleration
    // first, so the arguments are reordered here.
    state.pathDistance.Init(startTime, accelTime, decelTime, duration, startValue, endValue);
}

// The angle and path length memos and motionsSaved are left out: they can be worked out again and
// hold no motion of their own.
void vxPhysics_Parametric::Save(vxSaveGame* savefile) const {
    WriteParametricState(savefile, current);
    WriteParametricState(savefile, saved);
    savefile->WriteBool(pushesEntities);
    savefile->WriteClipModel(clipModel);
    savefile->WriteInt(pushFlags);
    savefile->WriteTraceResult(blockingTrace);
    savefile->WriteBool(blocked);
    savefile->WriteBool(bound);
    savefile->WriteBool(orientedWithMaster);
}

void vxPhysics_Parametric::Restore(vxRestoreGame* savefile) {
    // Both states may be replaced below, so the next SaveState must copy the motions in full
    // instead of trusting the flag.
    motionsSaved = false;
    // Read over copies, so that the paths stay and a damaged state keeps the one before.
    vxParametricState readCurrent = current;
    // Starting from the existing saved state keeps its shared path pointer, which the record does
    // not contain.
    vxParametricState readSaved = saved;
    ReadParametricState(savefile, readCurrent);
    ReadParametricState(savefile, readSaved);
    // The two states stand or fall together: one bad value in either keeps both old ones. The
    // remaining fields are read in any case, so the stream stays in step.
    if (Finite(readCurrent) && Finite(readSaved)) {
        current = readCurrent;
        saved = readSaved;
    } else {
        gameLocal->PrintWarning("vxPhysics_Parametric::Restore: non-finite motion for '%s'", SelfName());
    }
    savefile->ReadBool(pushesEntities);
    // The object owns its clip model, so the old one is freed before the read supplies another.
    // The null keeps a freed pointer from staying in the member.
    delete clipModel;
    clipModel = nullptr;
    savefile->ReadClipModel(clipModel);
    savefile->ReadInt(pushFlags);
    savefile->ReadTraceResult(blockingTrace);
    savefile->ReadBool(blocked);
    savefile->ReadBool(bound);
    savefile->ReadBool(orientedWithMaster);
}

// Sends the current state only. The axis, the path distance and pathAngles are not sent; the
// receiver derives the axis and keeps its own values for the other two.
void vxPhysics_Parametric::WriteToSnapshot(vxBitMsgDelta& msg) const {
    const vxParametricState& s = current;
    msg.WriteBits(s.time, 32);
    msg.WriteBits(s.atRest, 32);
    for (int i = 0; i < 3; i++) {
        WriteFloat(msg, s.origin[i]);
    }
    for (int i = 0; i < 3; i++) {
        WriteFloat(msg, s.angles[i]);
    }
    for (int i = 0; i < 3; i++) {
        // The world origin is the base for the local one, so it has to be written, and read,
        // first.
        WriteDeltaTo(msg, s.origin[i], s.localOrigin[i]);
    }
    for (int i = 0; i < 3; i++) {
        WriteDeltaTo(msg, s.angles[i], s.localAngles[i]);
    }
    WriteExtrapolation(msg, s.linearMotion);
    WriteExtrapolation(msg, s.angularMotion);
    WriteInterpolation(msg, s.linearMove);
    WriteInterpolation(msg, s.angularMove);
}

void vxPhysics_Parametric::ReadFromSnapshot(vxBitMsgDelta& msg) {
    motionsSaved = false;
    // The copy carries over the path, pathAngles and pathDistance, for which the message has no
    // fields.
    vxParametricState s = current;
    s.time = msg.ReadBits(32);
    s.atRest = msg.ReadBits(32);
    for (int i = 0; i < 3; i++) {
        s.origin[i] = ReadFloat(msg);
    }
    for (int i = 0; i < 3; i++) {
        s.angles[i] = ReadFloat(msg);
    }
    for (int i = 0; i < 3; i++) {
        s.localOrigin[i] = ReadDeltaTo(msg, s.origin[i]);
    }
    for (int i = 0; i < 3; i++) {
        s.localAngles[i] = ReadDeltaTo(msg, s.angles[i]);
    }
    ReadExtrapolation(msg, s.linearMotion);
    ReadExtrapolation(msg, s.angularMotion);
    ReadInterpolation(msg, s.linearMove);
    ReadInterpolation(msg, s.angularMove);
    // Computed before the finite test, which also looks at the axis rows.
    s.axis = s.angles.ToMat3();
    // The test comes after the last read, so a rejected state has still consumed all its bits and
    // whatever follows in the message decodes correctly.
    if (!Finite(s)) {
        gameLocal->PrintWarning("vxPhysics_Parametric::ReadFromSnapshot: non-finite motion for '%s'", SelfName());
        return;
    }
    current = s;
    // Runs after the commit because it works on the current pose; a rejected state returns before
    // it.
    Relink();
}
