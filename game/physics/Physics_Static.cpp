// Static physics: placement, binding, the single clip model, snapshots and save games.
#include "game/physics/Physics_Static.h"

#include <cmath>
#include <cstring>

#include "core/lib/BitMsgDelta.h"
#include "core/math/Quat.h"
#include "core/math/Rotation.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/physics/Clip.h"
#include "game/physics/Force.h"

CLASS_DECLARATION(vxPhysics, vxPhysics_Static)
END_CLASS

namespace {

// The deltas and the axis memos compare these patterns, not float values, so 0.0f and -0.0f count
// as different.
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

vxImpactInfo zeroImpactInfo() {
    vxImpactInfo info;
    memset(&info, 0, sizeof(info));
    return info;
}

}  // namespace

// The axis's parts as the network carries them, converted only when the axis differs bit for bit
// from the one converted last.
static void WrittenAxisParts(const vxMat3& axis, vxNetAxisMemo& memo) {
    // The flag comes first because memo.written means nothing until a conversion has been done. A
    // byte comparison can at worst cause a needless conversion, as for 0.0f against -0.0f; it
    // cannot reuse parts belonging to a different axis.
    if (memo.hasWritten && memcmp(&memo.written, &axis, sizeof(axis)) == 0) {
        return;
    }
    const vxCQuat cquat = axis.ToCQuat();
    memo.written = axis;
    memo.writtenParts[0] = FloatBits(cquat.x);
    memo.writtenParts[1] = FloatBits(cquat.y);
    memo.writtenParts[2] = FloatBits(cquat.z);
    memo.hasWritten = true;
}

// The placement is const, yet its two memos are refreshed, so writing the same body from two
// threads at once would need a lock. ReadStaticPlacement mirrors the order: origin, axis, local
// origin, local axis.
void WriteStaticPlacement(const vxStaticPlacement& placement, vxBitMsgDelta& msg) {
    WrittenAxisParts(placement.axis, placement.axisMemo);
    WrittenAxisParts(placement.localAxis, placement.localAxisMemo);
    const int* quat = placement.axisMemo.writtenParts;
    const int* localQuat = placement.localAxisMemo.writtenParts;
    for (int i = 0; i < 3; i++) {
        msg.WriteBits(FloatBits(placement.origin[i]), 32);
    }
    for (int i = 0; i < 3; i++) {
        msg.WriteBits(quat[i], 32);
    }
    for (int i = 0; i < 3; i++) {
        // Without a master, SetOrigin stores the same vector in both places, so a body at (64, 0,
        // 128) has identical patterns here and the delta carries no change. Under a master the two
        // normally differ.
        msg.WriteDelta(FloatBits(placement.origin[i]), FloatBits(placement.localOrigin[i]), 32);
    }
    for (int i = 0; i < 3; i++) {
        msg.WriteDelta(quat[i], localQuat[i], 32);
    }
}

// Whether the bits of a float are an infinity or not a number.
static bool NonFiniteBits(int bits) { return (static_cast<uint32_t>(bits) & 0x7f800000u) == 0x7f800000u; }

// The axis of three read parts left in memo.read; false when a part or the matrix is not finite.
// Parts equal bit for bit to the last good ones keep that axis unconverted.
static bool ReadAxisParts(const int* parts, vxNetAxisMemo& memo) {
    // A body that does not turn sends the same parts again, and this skips both the conversion and
    // the finite tests. That is sound because readParts is stored only after those tests have
    // passed.
    if (memo.hasRead && memcmp(memo.readParts, parts, sizeof(memo.readParts)) == 0) {
        return true;
    }
    // An infinity or NaN has all eight exponent bits set, which is what the mask 0x7f800000
    // isolates: 1.0f is 0x3f800000 and passes, while infinity is 0x7f800000 and fails. The sign
    // bit is masked off, so negative infinity fails as well.
    if (NonFiniteBits(parts[0]) || NonFiniteBits(parts[1]) || NonFiniteBits(parts[2])) {
        return false;
    }
    // Huge quaternion parts are finite but square to infinity in the matrix.
    const vxMat3 axis = vxCQuat(BitsFloat(parts[0]), BitsFloat(parts[1]), BitsFloat(parts[2])).ToMat3();
    // Walks the matrix row by row: i = 5 is row 1, column 2.
    for (int i = 0; i < 9; i++) {
        if (!std::isfinite(axis[i / 3][i % 3])) {
            return false;
        }
    }
    // Stored only after success, so refused parts leave the last good parts and their axis paired.
    memcpy(memo.readParts, parts, sizeof(memo.readParts));
    memo.read = axis;
    memo.hasRead = true;
    return true;
}

bool ReadStaticPlacement(vxStaticPlacement& placement, vxBitMsgDelta& msg) {
    // Holds the whole message part as raw bits: 0-2 origin, 3-5 axis, 6-8 local origin, 9-11 local
    // axis.
    int bits[12];
    for (int i = 0; i < 6; i++) {
        bits[i] = msg.ReadBits(32);
    }
    for (int i = 0; i < 6; i++) {
        // Each local value is a delta against the world value six places earlier, so bits[10] is
        // read against bits[4]. The first loop must therefore have finished.
        bits[6 + i] = msg.ReadDelta(bits[i], 32);
    }
    // The origin in bits 0-2, the local origin in 6-8; one test for all six.
    bool nonFinite = false;
    for (int i = 0; i < 6; i++) {
        // Maps 0, 1, 2 to themselves and 3, 4, 5 to 6, 7, 8, stepping over the axis parts that
        // ReadAxisParts tests.
        nonFinite |= NonFiniteBits(bits[i < 3 ? i : i + 3]);
    }
    // Stopping at the first failure cannot upset the message, since all twelve values are already
    // read. The first memo may be updated when the second axis is refused, but the placement
    // itself changes only below, once everything has passed.
    if (nonFinite || !ReadAxisParts(&bits[3], placement.axisMemo) ||
        !ReadAxisParts(&bits[9], placement.localAxisMemo)) {
        return false;
    }
    placement.origin.Set(BitsFloat(bits[0]), BitsFloat(bits[1]), BitsFloat(bits[2]));
    placement.axis = placement.axisMemo.read;
    placement.localOrigin.Set(BitsFloat(bits[6]), BitsFloat(bits[7]), BitsFloat(bits[8]));
    placement.localAxis = placement.localAxisMemo.read;
    return true;
}

// Starts unbound with world and local placement equal, the relation that setting the origin or
// axis keeps for as long as there is no master.
vxPhysics_Static::vxPhysics_Static() : self(nullptr), clipModel(nullptr), hasMaster(false), isOrientated(false) {
    current.origin.Zero();
    current.axis.Identity();
    current.localOrigin.Zero();
    current.localAxis.Identity();
}

vxPhysics_Static::~vxPhysics_Static() {
    // Tells the entity to let go only if it still uses this object. An entity that has since been
    // given other physics must not lose it here.
    if (self && self->PhysicsObject() == this) {
        self->ReplacePhysicsObject(nullptr);
    }
    vxForce::DeletePhysics(this);
    delete clipModel;
}

// Restore reads in this same order. The axis memos are left out: they are checked against the
// actual axis or parts at each use, so an outdated one merely leads to a new conversion.
void vxPhysics_Static::Save(vxSaveGame* savefile) const {
    savefile->WriteObject(self);
    savefile->WriteVec3(current.origin);
    savefile->WriteMat3(current.axis);
    savefile->WriteVec3(current.localOrigin);
    savefile->WriteMat3(current.localAxis);
    savefile->WriteClipModel(clipModel);
    savefile->WriteBool(hasMaster);
    savefile->WriteBool(isOrientated);
}

void vxPhysics_Static::Restore(vxRestoreGame* savefile) {
    ReadEntityObject(savefile, self);
    savefile->ReadVec3(current.origin);
    savefile->ReadMat3(current.axis);
    savefile->ReadVec3(current.localOrigin);
    savefile->ReadMat3(current.localAxis);
    delete clipModel;
    clipModel = nullptr;
    savefile->ReadClipModel(clipModel);
    savefile->ReadBool(hasMaster);
    savefile->ReadBool(isOrientated);
}

// Links the model at the current world placement, so current.origin and current.axis must be final
// before the call. The bounds are reported after linking so that the report follows the model's
// move.
void vxPhysics_Static::Relink() {
    if (clipModel) {
        clipModel->Link(gameLocal->clip, self, 0, current.origin, current.axis);
    }
    // Also when only the origin moved: without a clip model the bounds are the origin.
    ReportEntityBounds(self);
}

void vxPhysics_Static::SetSelf(vxEntity* e) { self = e; }

void vxPhysics_Static::SetClipModel(vxClipModel* model, float, int, bool freeOld) {
    // Passing the model already held must not free it, as it is stored again just below. With
    // freeOld false, the old model is no longer owned here and the caller has to deal with it.
    if (clipModel && clipModel != model && freeOld) {
        delete clipModel;
    }
    clipModel = model;
    Relink();
}

vxClipModel* vxPhysics_Static::GetClipModel(int) const {
    // Falls back to a shared default model, which GetNumClipModels does not count. A result from
    // this method therefore does not prove that the body has a model of its own.
    return clipModel ? clipModel : gameLocal->clip.DefaultClipModel();
}

int vxPhysics_Static::GetNumClipModels() const { return clipModel ? 1 : 0; }

void vxPhysics_Static::SetMass(float, int) {}
float vxPhysics_Static::GetMass(int) const { return 0.0f; }

void vxPhysics_Static::SetContents(int contents, int) {
    if (clipModel) {
        clipModel->SetContents(contents);
    }
}

int vxPhysics_Static::GetContents(int) const { return clipModel ? clipModel->GetContents() : 0; }

void vxPhysics_Static::SetClipMask(int, int) {}
int vxPhysics_Static::GetClipMask(int) const { return 0; }

const vxBounds& vxPhysics_Static::GetBounds(int) const { return clipModel ? clipModel->GetBounds() : bounds_zero; }

// The answer without a clip model, shared by every static physics as it always was.
static vxBounds pointAbsBounds;

const vxBounds& vxPhysics_Static::GetAbsBounds(int) const {
    if (clipModel) {
        return clipModel->GetAbsBounds();
    }
    // The returned reference points to one box shared by all static bodies without a model. Ask
    // body A at x = 0 and then body B at x = 64, and A's reference reads 64 too, so copy the box
    // before asking another body.
    pointAbsBounds[0] = pointAbsBounds[1] = current.origin;
    return pointAbsBounds;
}

const vxBounds* vxPhysics_Static::TrackedAbsBounds(const vxEntity* owner) const {
    if (!owner || self != owner) {
        return nullptr;
    }
    if (clipModel) {
        // The model must be linked under the same entity; otherwise its bounds do not speak for
        // this owner and the answer is null.
        return clipModel->GetEntity() == owner ? &clipModel->GetAbsBounds() : nullptr;
    }
    return &pointAbsBounds;
}

// A subclass answering its origin or bounds from elsewhere is no point of this kind.
bool vxPhysics_Static::OriginIsTrackedPoint(const vxEntity* owner) const {
    // Compares addresses, not values. An override that returns an equal origin from other storage
    // fails the test, as intended. Calling GetAbsBounds also writes this body's origin into the
    // shared box.
    return owner && self == owner && !clipModel && &GetOrigin(0) == &current.origin &&
           &GetAbsBounds(-1) == &pointAbsBounds;
}

bool vxPhysics_Static::Evaluate(int, int) {
    // Without a master nothing here moves the body, so it reports no change and skips the linking.
    if (!hasMaster) {
        return false;
    }
    const vxVec3 oldOrigin = current.origin;
    const vxMat3 oldAxis = current.axis;
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    self->GetMasterPosition(masterOrigin, masterAxis);
    // Turns the local offset by the master's axis and adds it to the master's origin. With an
    // unturned master at (100, 0, 0) and a local origin of (10, 0, 0) the body is at (110, 0, 0);
    // once the master reaches 150 it is at 160.
    current.origin = masterOrigin + current.localOrigin * masterAxis;
    // A body that is not orientated keeps its own axis, though its offset above still swings round
    // with the master.
    current.axis = isOrientated ? current.localAxis * masterAxis : current.localAxis;
    Relink();
    // An exact comparison with the copies taken above, so even a tiny change counts as movement.
    return current.origin != oldOrigin || current.axis != oldAxis;
}

void vxPhysics_Static::UpdateTime(int) {}
int vxPhysics_Static::GetTime() const { return 0; }

// Overwrites the whole structure with zeros whatever the arguments, so info must point to a valid
// object.
void vxPhysics_Static::GetImpactInfo(int, const vxVec3&, vxImpactInfo* info) const { *info = zeroImpactInfo(); }

void vxPhysics_Static::ApplyImpulse(int, const vxVec3&, const vxVec3&) {}
void vxPhysics_Static::AddForce(int, const vxVec3&, const vxVec3&) {}
void vxPhysics_Static::Activate() {}
void vxPhysics_Static::PutToRest() {}
bool vxPhysics_Static::IsAtRest() const { return true; }
int vxPhysics_Static::GetRestStartTime() const { return 0; }
bool vxPhysics_Static::IsPushable() const { return false; }
// Neither call keeps anything, so RestoreState does not undo a move made by Evaluate.
void vxPhysics_Static::SaveState() {}
void vxPhysics_Static::RestoreState() {}

// With a master, newOrigin is relative to it; without one it is a world position. Linking is left
// to the caller so that PlaceClipModel can change origin and axis and link once.
void vxPhysics_Static::TakeOrigin(const vxVec3& newOrigin) {
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    current.localOrigin = newOrigin;
    if (hasMaster) {
        self->GetMasterPosition(masterOrigin, masterAxis);
        current.origin = masterOrigin + newOrigin * masterAxis;
    } else {
        current.origin = newOrigin;
    }
}

void vxPhysics_Static::TakeAxis(const vxMat3& newAxis) {
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    current.localAxis = newAxis;
    // Both flags count: a bound body that is not orientated takes newAxis as its world axis.
    if (hasMaster && isOrientated) {
        self->GetMasterPosition(masterOrigin, masterAxis);
        current.axis = newAxis * masterAxis;
    } else {
        current.axis = newAxis;
    }
}

void vxPhysics_Static::SetOrigin(const vxVec3& newOrigin, int) {
    TakeOrigin(newOrigin);
    Relink();
}

void vxPhysics_Static::SetAxis(const vxMat3& newAxis, int) {
    TakeAxis(newAxis);
    Relink();
}

// The links in between would each be undone by the next, and each report refile the entity.
void vxPhysics_Static::PlaceClipModel(vxClipModel* model, const vxVec3& newOrigin, const vxMat3& newAxis) {
    // There is no freeOld choice here: a different old model is freed, and the body takes over the
    // new one.
    if (clipModel && clipModel != model) {
        delete clipModel;
    }
    clipModel = model;
    TakeOrigin(newOrigin);
    TakeAxis(newAxis);
    Relink();
}

void vxPhysics_Static::Translate(const vxVec3& translation, int) {
    current.localOrigin += translation;
    current.origin += translation;
    Relink();
}

void vxPhysics_Static::Rotate(const vxRotation& rotation, int) {
    const vxMat3& rotationMatrix = rotation.ToMat3();
    // Rotates about the rotation's own origin: move that point to zero, turn, move back. A half
    // turn about a vertical line through (10, 0, 0) takes (30, 0, 0) to an offset of 20, then -20,
    // and ends at (-10, 0, 0).
    current.origin = (current.origin - rotation.GetOrigin()) * rotationMatrix + rotation.GetOrigin();
    current.axis = current.axis * rotationMatrix;
    if (hasMaster) {
        vxVec3 masterOrigin;
        vxMat3 masterAxis;
        self->GetMasterPosition(masterOrigin, masterAxis);
        current.localAxis = current.localAxis * rotationMatrix;
        // The inverse of the formula in Evaluate, relying on a rotation matrix's transpose being
        // its inverse. It needs the already rotated world origin, so it cannot move above that
        // step.
        current.localOrigin = (current.origin - masterOrigin) * masterAxis.Transpose();
    } else {
        current.localAxis = current.axis;
        current.localOrigin = current.origin;
    }
    Relink();
}

const vxVec3& vxPhysics_Static::GetOrigin(int) const { return current.origin; }
const vxMat3& vxPhysics_Static::GetAxis(int) const { return current.axis; }

void vxPhysics_Static::SetLinearVelocity(const vxVec3&, int) {}
void vxPhysics_Static::SetAngularVelocity(const vxVec3&, int) {}
const vxVec3& vxPhysics_Static::GetLinearVelocity(int) const { return zeroVec3; }
const vxVec3& vxPhysics_Static::GetAngularVelocity(int) const { return zeroVec3; }
void vxPhysics_Static::SetGravity(const vxVec3&) {}

const vxVec3& vxPhysics_Static::GetGravity() const {
    // Fixed at the first call for the rest of the process.
    static const vxVec3 gravity(0.0f, 0.0f, -g_gravity.GetFloat());
    return gravity;
}

const vxVec3& vxPhysics_Static::GetGravityNormal() const {
    static const vxVec3 gravityNormal(0.0f, 0.0f, -1.0f);
    return gravityNormal;
}

bool vxPhysics_Static::ClipTranslation(vxTraceResult& results, const vxVec3& translation,
                                       const vxClipModel* model) const {
    // Given a model, the sweep is tested against that one alone; otherwise it runs through the
    // clip world, with self passed along.
    if (model) {
        gameLocal->clip.TranslationModel(results, current.origin, current.origin + translation, clipModel, current.axis,
                                         CONTENTS_SOLID, model->Handle(), model->GetOrigin(), model->GetAxis());
    } else {
        gameLocal->clip.Translation(results, current.origin, current.origin + translation, clipModel, current.axis,
                                    CONTENTS_SOLID, self);
    }
    // The fraction is the part of the move completed before a hit. Stopping 10 units into a 40
    // unit move gives 0.25 and true; an unhindered move gives 1 and false.
    return results.fraction < 1.0f;
}

bool vxPhysics_Static::ClipRotation(vxTraceResult& results, const vxRotation& rotation,
                                    const vxClipModel* model) const {
    if (model) {
        gameLocal->clip.RotationModel(results, current.origin, rotation, clipModel, current.axis, CONTENTS_SOLID,
                                      model->Handle(), model->GetOrigin(), model->GetAxis());
    } else {
        gameLocal->clip.Rotation(results, current.origin, rotation, clipModel, current.axis, CONTENTS_SOLID, self);
    }
    return results.fraction < 1.0f;
}

int vxPhysics_Static::ClipContents(const vxClipModel* model) const {
    if (!clipModel) {
        return 0;
    }
    // Uses the placement stored in the clip model, as of its last link, and tests against all
    // contents, whereas the two sweeps above look for solid alone.
    if (model) {
        return gameLocal->clip.ContentsModel(clipModel->GetOrigin(), clipModel, clipModel->GetAxis(), MASK_ALL,
                                             model->Handle(), model->GetOrigin(), model->GetAxis());
    }
    return gameLocal->clip.Contents(clipModel->GetOrigin(), clipModel, clipModel->GetAxis(), MASK_ALL, nullptr);
}

void vxPhysics_Static::DisableClip() {
    if (clipModel) {
        clipModel->Disable();
    }
}

void vxPhysics_Static::EnableClip() {
    if (clipModel) {
        clipModel->Enable();
    }
}

void vxPhysics_Static::UnlinkClip() {
    if (clipModel) {
        clipModel->Unlink();
    }
}

// Goes through Relink, so the model returns at the current placement rather than where it was
// unlinked, and the bounds are reported again.
void vxPhysics_Static::LinkClip() { Relink(); }

bool vxPhysics_Static::EvaluateContacts() { return false; }
int vxPhysics_Static::GetNumContacts() const { return 0; }

const vxContactInfo& vxPhysics_Static::GetContact(int) const {
    static vxContactInfo info;
    // Cleared at every call, so a caller always finds zeros. The object is shared by all static
    // bodies and the index is ignored.
    memset(&info, 0, sizeof(info));
    return info;
}

void vxPhysics_Static::ClearContacts() {}
void vxPhysics_Static::AddContactEntity(vxEntity*) {}
void vxPhysics_Static::RemoveContactEntity(vxEntity*) {}
bool vxPhysics_Static::HasGroundContacts() const { return false; }
bool vxPhysics_Static::IsGroundEntity(int) const { return false; }
bool vxPhysics_Static::IsGroundClipModel(int, int) const { return false; }

void vxPhysics_Static::SetMaster(vxEntity* master, bool orientated) {
    if (!master) {
        // Unbinding leaves the world placement alone, so the body stays where the master last
        // carried it.
        hasMaster = false;
        return;
    }
    // A second master is ignored while one is set; changing masters takes a call with null first.
    if (hasMaster) {
        return;
    }
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    // The argument is only tested for null. The position comes through the entity, which must
    // therefore already answer for the new master.
    self->GetMasterPosition(masterOrigin, masterAxis);
    // Chosen so that binding does not move the body: at (110, 0, 0) with an unturned master at
    // (100, 0, 0) the local origin becomes (10, 0, 0), which Evaluate turns back into 110.
    current.localOrigin = (current.origin - masterOrigin) * masterAxis.Transpose();
    current.localAxis = orientated ? current.axis * masterAxis.Transpose() : current.axis;
    hasMaster = true;
    isOrientated = orientated;
}

void vxPhysics_Static::SetPushed(int) {}
const vxVec3& vxPhysics_Static::GetPushedLinearVelocity(int) const { return zeroVec3; }
const vxVec3& vxPhysics_Static::GetPushedAngularVelocity(int) const { return zeroVec3; }
const vxTraceResult* vxPhysics_Static::GetBlockingTrace() const { return nullptr; }
vxEntity* vxPhysics_Static::GetBlockingEntity() const { return nullptr; }
int vxPhysics_Static::GetLinearEndTime() const { return 0; }
int vxPhysics_Static::GetAngularEndTime() const { return 0; }

void vxPhysics_Static::WriteToSnapshot(vxBitMsgDelta& msg) const { WriteStaticPlacement(current, msg); }

void vxPhysics_Static::ReadFromSnapshot(vxBitMsgDelta& msg) {
    // On failure current keeps its previous placement, and the message has still been read to the
    // end of this body's part.
    if (!ReadStaticPlacement(current, msg)) {
        gameLocal->PrintWarning("vxPhysics_Static::ReadFromSnapshot: invalid placement for '%s'",
                                self ? self->Name() : "");
    }
    // Without a clip model the bounds are the origin just read: the index files them again.
    if (!clipModel) {
        ReportEntityBounds(self);
    }
}
