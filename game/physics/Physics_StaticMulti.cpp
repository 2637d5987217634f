// Static multi-body physics: one placement and clip model per slot.
#include "game/physics/Physics_StaticMulti.h"

#include <cstring>

#include "core/lib/BitMsgDelta.h"
#include "core/math/Rotation.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/physics/Clip.h"
#include "game/physics/Force.h"

// Keeps a list of placements and a parallel list of clip models, where one index names a slot in
// both. SetOrigin, SetAxis, Translate and Rotate change placements and then use Relink to hand the
// world pose to the clip model; Evaluate does the same for each slot from the master's pose while
// bound. Setting the origin or axis of all slots goes through Translate or Rotate with slot 0 as
// the reference. SetMaster turns world placements into master-relative ones, which Evaluate turns
// back. The velocity, force, mass and contact methods do nothing or give fixed answers.
CLASS_DECLARATION(vxPhysics, vxPhysics_StaticMulti)
END_CLASS

namespace {

// The vectors and matrices are set one by one here; every new slot starts from this value, at the
// world origin and unrotated.
vxStaticPlacement DefaultPlacement() {
    vxStaticPlacement placement;
    placement.origin.Zero();
    placement.axis.Identity();
    placement.localOrigin.Zero();
    placement.localAxis.Identity();
    return placement;
}

// Start value for a union of bounds: the minimum lies above the maximum, so the first AddBounds
// replaces both. Adding 10..20 on an axis gives min(1e30, 10) = 10 and max(-1e30, 20) = 20,
// whereas a start at zero would draw the world origin into the result.
const vxBounds invertedBounds(vxVec3(1e30f, 1e30f, 1e30f), vxVec3(-1e30f, -1e30f, -1e30f));

// Bytes a saved placement takes: two vectors and two matrices.
const int PLACEMENT_SAVE_SIZE = 12 + 36 + 12 + 36;

}  // namespace

// One empty slot exists from the start, so slot 0 can be placed before it has a model; the model
// is then linked at that placement when SetClipModel supplies it.
vxPhysics_StaticMulti::vxPhysics_StaticMulti()
    : self(nullptr), current(16), clipModels(16), hasMaster(false), isOrientated(false) {
    current.Append(DefaultPlacement());
    clipModels.Append(nullptr);
}

vxPhysics_StaticMulti::~vxPhysics_StaticMulti() {
    // The entity is told to drop this object only if it still uses it; an entity that has since
    // been given another physics object keeps that one.
    if (self && self->PhysicsObject() == this) {
        self->ReplacePhysicsObject(nullptr);
    }
    vxForce::DeletePhysics(this);
    for (int i = 0; i < clipModels.Num(); i++) {
        delete clipModels[i];
    }
    clipModels.Clear();
    current.Clear();
}

// Restore reads in exactly this order. The network memos inside a placement are not written, and
// the slot count goes out twice, once for each list.
void vxPhysics_StaticMulti::Save(vxSaveGame* savefile) const {
    savefile->WriteObject(self);
    savefile->WriteInt(current.Num());
    for (int i = 0; i < current.Num(); i++) {
        savefile->WriteVec3(current[i].origin);
        savefile->WriteMat3(current[i].axis);
        savefile->WriteVec3(current[i].localOrigin);
        savefile->WriteMat3(current[i].localAxis);
    }
    savefile->WriteInt(clipModels.Num());
    for (int i = 0; i < clipModels.Num(); i++) {
        savefile->WriteClipModel(clipModels[i]);
    }
    savefile->WriteBool(hasMaster);
    savefile->WriteBool(isOrientated);
}

void vxPhysics_StaticMulti::Restore(vxRestoreGame* savefile) {
    ReadEntityObject(savefile, self);
    int num;
    savefile->ReadInt(num);
    // The count is held against the bytes left before it sizes the list, so that a damaged file is
    // reported ahead of a huge allocation. A placement takes 96 bytes, so with 960 bytes remaining
    // the largest accepted count is 10.
    if (num < 0 || num > savefile->Remaining() / PLACEMENT_SAVE_SIZE) {
        savefile->Error("vxPhysics_StaticMulti::Restore: invalid placement count %d", num);
    }
    current.SetNum(num);
    for (int i = 0; i < num; i++) {
        savefile->ReadVec3(current[i].origin);
        savefile->ReadMat3(current[i].axis);
        savefile->ReadVec3(current[i].localOrigin);
        savefile->ReadMat3(current[i].localAxis);
    }
    int numModels;
    savefile->ReadInt(numModels);
    // Every slot is indexed in both lists: the counts must agree.
    if (numModels != num) {
        savefile->Error("vxPhysics_StaticMulti::Restore: %d clip models for %d placements", numModels, num);
    }
    for (int i = 0; i < clipModels.Num(); i++) {
        delete clipModels[i];
    }
    clipModels.SetNum(numModels);
    // After the deletes above, entries kept by SetNum would still hold the old addresses. Clearing
    // them all before the first read leaves no slot with a stale pointer while the models are read
    // one by one.
    for (int i = 0; i < numModels; i++) {
        clipModels[i] = nullptr;
    }
    for (int i = 0; i < numModels; i++) {
        savefile->ReadClipModel(clipModels[i]);
    }
    savefile->ReadBool(hasMaster);
    savefile->ReadBool(isOrientated);
}

// The slot number is passed as the clip model's id, and the pose comes from the world origin and
// axis, not the local ones. An empty slot is passed over, so callers need not test for a model.
void vxPhysics_StaticMulti::Relink(int id) {
    if (clipModels[id]) {
        clipModels[id]->Link(gameLocal->clip, self, id, current[id].origin, current[id].axis);
    }
}

void vxPhysics_StaticMulti::SetNumSlots(int num) {
    const int old = clipModels.Num();
    clipModels.SetNum(num);
    current.SetNum(num);
    // Runs only when the lists grow: entries from the old count up to the new one are filled. When
    // they shrink nothing is deleted, so a model in a slot cut off must have been dealt with
    // before.
    for (int i = old; i < num; i++) {
        clipModels[i] = nullptr;
        current[i] = DefaultPlacement();
    }
}

void vxPhysics_StaticMulti::SetSelf(vxEntity* e) { self = e; }

void vxPhysics_StaticMulti::SetClipModel(vxClipModel* model, float, int id, bool freeOld) {
    if (id < 0) {
        gameLocal->PrintWarning("vxPhysics_StaticMulti::SetClipModel: invalid clip number %d on '%s'", id,
                                self ? self->Name() : "");
        return;
    }
    if (id >= clipModels.Num()) {
        SetNumSlots(id + 1);
    }
    // Setting the model a slot already holds must not delete it; it is just linked again. With
    // freeOld false the old pointer is dropped without a delete, and the caller has to keep track
    // of it.
    if (clipModels[id] && clipModels[id] != model && freeOld) {
        delete clipModels[id];
    }
    clipModels[id] = model;
    if (model) {
        Relink(id);
    }
    // Empty slots at the end are trimmed, together with their placements. With models in slots 0
    // and 3 of four, clearing slot 3 finds nothing in 3, 2 or 1, so last stays 0 and one slot is
    // left. The search stops at 1 because slot 0 is kept even when empty. An empty slot below a
    // filled one stays, so the ids above it do not shift.
    int last = 0;
    for (int i = clipModels.Num() - 1; i >= 1; i--) {
        if (clipModels[i]) {
            last = i;
            break;
        }
    }
    clipModels.SetNum(last + 1);
    current.SetNum(last + 1);
}

void vxPhysics_StaticMulti::RemoveIndex(int id, bool freeClipModel) {
    if (!ValidId(id)) {
        return;
    }
    if (freeClipModel) {
        delete clipModels[id];
    }
    clipModels.RemoveIndex(id);
    current.RemoveIndex(id);
}

// A bad id and an empty slot both give the default model, so the result does not tell whether a
// slot is filled.
vxClipModel* vxPhysics_StaticMulti::GetClipModel(int id) const {
    if (ValidId(id) && clipModels[id]) {
        return clipModels[id];
    }
    return gameLocal->clip.DefaultClipModel();
}

int vxPhysics_StaticMulti::GetNumClipModels() const { return clipModels.Num(); }

void vxPhysics_StaticMulti::SetMass(float, int) {}
float vxPhysics_StaticMulti::GetMass(int) const { return 0.0f; }

void vxPhysics_StaticMulti::SetContents(int contents, int id) {
    if (ValidId(id)) {
        if (clipModels[id]) {
            clipModels[id]->SetContents(contents);
        }
    } else if (id == -1) {
        for (int i = 0; i < clipModels.Num(); i++) {
            if (clipModels[i]) {
                clipModels[i]->SetContents(contents);
            }
        }
    }
}

// For -1 the contents of the filled slots are combined bit by bit: models with 1 and 4 give 5. An
// id that is neither a slot nor -1 gives 0, as does an empty slot.
int vxPhysics_StaticMulti::GetContents(int id) const {
    if (ValidId(id)) {
        return clipModels[id] ? clipModels[id]->GetContents() : 0;
    }
    if (id != -1) {
        return 0;
    }
    int contents = 0;
    for (int i = 0; i < clipModels.Num(); i++) {
        if (clipModels[i]) {
            contents |= clipModels[i]->GetContents();
        }
    }
    return contents;
}

void vxPhysics_StaticMulti::SetClipMask(int, int) {}
int vxPhysics_StaticMulti::GetClipMask(int) const { return 0; }

const vxBounds& vxPhysics_StaticMulti::GetBounds(int id) const {
    static vxBounds bounds;
    if (ValidId(id)) {
        return clipModels[id] ? clipModels[id]->GetBounds() : bounds_zero;
    }
    if (id != -1) {
        return bounds_zero;
    }
    // The union is built in world space and then moved so that the first filled slot's model
    // origin becomes zero; it is not turned back into that model's axis. On one axis, bounds of
    // 10..20 and 30..40 with the first origin at 15 give 10..40, then -5..25. With no model at all
    // the inverted bounds are returned as they are.
    bounds = invertedBounds;
    const vxClipModel* first = nullptr;
    for (int i = 0; i < clipModels.Num(); i++) {
        if (clipModels[i]) {
            bounds.AddBounds(clipModels[i]->GetAbsBounds());
            if (!first) {
                first = clipModels[i];
            }
        }
    }
    if (first) {
        bounds[0] -= first->GetOrigin();
        bounds[1] -= first->GetOrigin();
    }
    return bounds;
}

const vxBounds& vxPhysics_StaticMulti::GetAbsBounds(int id) const {
    // One variable serves all objects of the class: a caller that needs the combined bounds beyond
    // the next call with id -1 must copy them.
    static vxBounds absBounds;
    if (ValidId(id)) {
        return clipModels[id] ? clipModels[id]->GetAbsBounds() : bounds_zero;
    }
    if (id != -1) {
        return bounds_zero;
    }
    absBounds = invertedBounds;
    for (int i = 0; i < clipModels.Num(); i++) {
        if (clipModels[i]) {
            absBounds.AddBounds(clipModels[i]->GetAbsBounds());
        }
    }
    return absBounds;
}

bool vxPhysics_StaticMulti::Evaluate(int, int) {
    if (!hasMaster) {
        return false;
    }
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    self->GetMasterPosition(masterOrigin, masterAxis);
    for (int i = 0; i < clipModels.Num(); i++) {
        // Vectors are rows, multiplied by the axis on their right. With the master at (100, 0, 0)
        // and unrotated, a local origin of (8, 0, 0) lands at (108, 0, 0).
        current[i].origin = masterOrigin + current[i].localOrigin * masterAxis;
        // Without orientation the slot keeps its own axis, but its origin above still swings round
        // the master as the master turns.
        current[i].axis = isOrientated ? current[i].localAxis * masterAxis : current[i].localAxis;
        Relink(i);
    }
    // True whenever bound, whether or not the master has moved since the last call.
    return true;
}

void vxPhysics_StaticMulti::UpdateTime(int) {}
int vxPhysics_StaticMulti::GetTime() const { return 0; }

void vxPhysics_StaticMulti::GetImpactInfo(int, const vxVec3&, vxImpactInfo* info) const {
    memset(info, 0, sizeof(*info));
}

void vxPhysics_StaticMulti::ApplyImpulse(int, const vxVec3&, const vxVec3&) {}
void vxPhysics_StaticMulti::AddForce(int, const vxVec3&, const vxVec3&) {}
void vxPhysics_StaticMulti::Activate() {}
void vxPhysics_StaticMulti::PutToRest() {}
bool vxPhysics_StaticMulti::IsAtRest() const { return true; }
int vxPhysics_StaticMulti::GetRestStartTime() const { return 0; }
bool vxPhysics_StaticMulti::IsPushable() const { return false; }
void vxPhysics_StaticMulti::SaveState() {}
void vxPhysics_StaticMulti::RestoreState() {}

void vxPhysics_StaticMulti::SetOrigin(const vxVec3& newOrigin, int id) {
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    if (hasMaster) {
        self->GetMasterPosition(masterOrigin, masterAxis);
    }
    if (ValidId(id)) {
        current[id].localOrigin = newOrigin;
        // While bound, newOrigin is relative to the master, so it is stored unchanged as the local
        // origin and converted for the world one.
        current[id].origin = hasMaster ? masterOrigin + newOrigin * masterAxis : newOrigin;
        Relink(id);
    } else if (id == -1 && clipModels.Num() > 0) {
        const vxVec3 target = hasMaster ? masterOrigin + newOrigin * masterAxis : newOrigin;
        // The whole group shifts by the distance slot 0 has to travel. Unbound, with slots at x =
        // 10 and 30, a new origin of x = 50 gives a shift of 40 and leaves them at 50 and 70.
        Translate(target - current[0].origin, -1);
    }
}

void vxPhysics_StaticMulti::SetAxis(const vxMat3& newAxis, int id) {
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    if (hasMaster) {
        self->GetMasterPosition(masterOrigin, masterAxis);
    }
    if (ValidId(id)) {
        current[id].localAxis = newAxis;
        current[id].axis = hasMaster && isOrientated ? newAxis * masterAxis : newAxis;
        Relink(id);
    } else if (id == -1 && clipModels.Num() > 0) {
        const vxMat3 wanted = hasMaster ? newAxis * masterAxis : newAxis;
        // The transpose of an orthonormal axis is its inverse, so slot 0's axis times this product
        // is the wanted axis. The same turn is then applied to the other slots.
        vxRotation rotation = (current[0].axis.Transpose() * wanted).ToRotation();
        // Turning about slot 0's own origin keeps that slot in place while the others swing round
        // it.
        rotation.SetOrigin(current[0].origin);
        Rotate(rotation, -1);
    }
}

void vxPhysics_StaticMulti::Translate(const vxVec3& translation, int id) {
    for (int i = 0; i < clipModels.Num(); i++) {
        if (i == id || id == -1) {
            current[i].localOrigin += translation;
            current[i].origin += translation;
            Relink(i);
        }
    }
}

void vxPhysics_StaticMulti::Rotate(const vxRotation& rotation, int id) {
    const vxMat3& rotationMatrix = rotation.ToMat3();
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    if (hasMaster) {
        self->GetMasterPosition(masterOrigin, masterAxis);
    }
    for (int i = 0; i < clipModels.Num(); i++) {
        if (i != id && id != -1) {
            continue;
        }
        vxStaticPlacement& slot = current[i];
        // The origin is taken relative to the rotation's centre, turned, and moved back. For a
        // half turn about z centred on (4, 0, 0), an origin of (10, 0, 0) becomes (6, 0, 0), then
        // (-6, 0, 0), then (-2, 0, 0).
        slot.origin = (slot.origin - rotation.GetOrigin()) * rotationMatrix + rotation.GetOrigin();
        slot.axis = slot.axis * rotationMatrix;
        if (hasMaster) {
            slot.localAxis = slot.localAxis * rotationMatrix;
            // Derived afresh from the new world origin by the inverse of what Evaluate computes,
            // so the next Evaluate with the same master pose gives that origin again.
            slot.localOrigin = (slot.origin - masterOrigin) * masterAxis.Transpose();
        } else {
            // Unbound, the local values mirror the world ones, as SetOrigin and SetAxis also leave
            // them.
            slot.localAxis = slot.axis;
            slot.localOrigin = slot.origin;
        }
        Relink(i);
    }
}

// An id outside the list, -1 included, falls back to slot 0. The count is tested because
// RemoveIndex can take away the last slot.
const vxVec3& vxPhysics_StaticMulti::GetOrigin(int id) const {
    if (ValidId(id)) {
        return current[id].origin;
    }
    return clipModels.Num() > 0 ? current[0].origin : zeroVec3;
}

const vxMat3& vxPhysics_StaticMulti::GetAxis(int id) const {
    if (ValidId(id)) {
        return current[id].axis;
    }
    return clipModels.Num() > 0 ? current[0].axis : mat3Identity;
}

void vxPhysics_StaticMulti::SetLinearVelocity(const vxVec3&, int) {}
void vxPhysics_StaticMulti::SetAngularVelocity(const vxVec3&, int) {}
const vxVec3& vxPhysics_StaticMulti::GetLinearVelocity(int) const { return zeroVec3; }
const vxVec3& vxPhysics_StaticMulti::GetAngularVelocity(int) const { return zeroVec3; }
void vxPhysics_StaticMulti::SetGravity(const vxVec3&) {}

const vxVec3& vxPhysics_StaticMulti::GetGravity() const {
    // Fixed at the first call for the rest of the process.
    static const vxVec3 gravity(0.0f, 0.0f, -g_gravity.GetFloat());
    return gravity;
}

const vxVec3& vxPhysics_StaticMulti::GetGravityNormal() const {
    static const vxVec3 gravityNormal(0.0f, 0.0f, -1.0f);
    return gravityNormal;
}

// No trace is made: the cleared result reports no movement, and the warning shows that the call
// reached a class that does not support it.
bool vxPhysics_StaticMulti::ClipTranslation(vxTraceResult& results, const vxVec3&, const vxClipModel*) const {
    memset(&results, 0, sizeof(results));
    gameLocal->PrintWarning("vxPhysics_StaticMulti::ClipTranslation called");
    // A fraction of 0 is a blocked move.
    return true;
}

bool vxPhysics_StaticMulti::ClipRotation(vxTraceResult& results, const vxRotation&, const vxClipModel*) const {
    memset(&results, 0, sizeof(results));
    gameLocal->PrintWarning("vxPhysics_StaticMulti::ClipRotation called");
    return true;
}

int vxPhysics_StaticMulti::ClipContents(const vxClipModel* model) const {
    int contents = 0;
    for (int i = 0; i < clipModels.Num(); i++) {
        const vxClipModel* cm = clipModels[i];
        if (!cm) {
            continue;
        }
        // Each model is tested at the pose it was last linked with. Given a model, only that one
        // is tested against; given null, the test runs against the clip world. MASK_ALL lets every
        // content type count.
        if (model) {
            contents |= gameLocal->clip.ContentsModel(cm->GetOrigin(), cm, cm->GetAxis(), MASK_ALL, model->Handle(),
                                                      model->GetOrigin(), model->GetAxis());
        } else {
            contents |= gameLocal->clip.Contents(cm->GetOrigin(), cm, cm->GetAxis(), MASK_ALL, nullptr);
        }
    }
    return contents;
}

void vxPhysics_StaticMulti::DisableClip() {
    for (int i = 0; i < clipModels.Num(); i++) {
        if (clipModels[i]) {
            clipModels[i]->Disable();
        }
    }
}

void vxPhysics_StaticMulti::EnableClip() {
    for (int i = 0; i < clipModels.Num(); i++) {
        if (clipModels[i]) {
            clipModels[i]->Enable();
        }
    }
}

void vxPhysics_StaticMulti::UnlinkClip() {
    for (int i = 0; i < clipModels.Num(); i++) {
        if (clipModels[i]) {
            clipModels[i]->Unlink();
        }
    }
}

// Links at the current placements, so changes made while the models were unlinked take effect
// here.
void vxPhysics_StaticMulti::LinkClip() {
    for (int i = 0; i < clipModels.Num(); i++) {
        Relink(i);
    }
}

bool vxPhysics_StaticMulti::EvaluateContacts() { return false; }
int vxPhysics_StaticMulti::GetNumContacts() const { return 0; }

const vxContactInfo& vxPhysics_StaticMulti::GetContact(int) const {
    static vxContactInfo info;
    memset(&info, 0, sizeof(info));
    return info;
}

void vxPhysics_StaticMulti::ClearContacts() {}
void vxPhysics_StaticMulti::AddContactEntity(vxEntity*) {}
void vxPhysics_StaticMulti::RemoveContactEntity(vxEntity*) {}
bool vxPhysics_StaticMulti::HasGroundContacts() const { return false; }
bool vxPhysics_StaticMulti::IsGroundEntity(int) const { return false; }
bool vxPhysics_StaticMulti::IsGroundClipModel(int, int) const { return false; }

void vxPhysics_StaticMulti::SetMaster(vxEntity* master, bool orientated) {
    // Unbinding clears just the flag: the world placements stay where the last Evaluate or setter
    // left them.
    if (!master) {
        hasMaster = false;
        return;
    }
    // A second master is ignored while bound; changing masters takes a call with null first.
    if (hasMaster) {
        return;
    }
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    // The pose is asked of the entity itself, not of the master argument, so the entity's own
    // binding must already be in place when this is called.
    self->GetMasterPosition(masterOrigin, masterAxis);
    const vxMat3 toMaster = masterAxis.Transpose();
    for (int i = 0; i < clipModels.Num(); i++) {
        // The inverse of Evaluate, so binding moves nothing: a world origin of (108, 0, 0) under
        // an unrotated master at (100, 0, 0) is stored as (8, 0, 0).
        current[i].localOrigin = (current[i].origin - masterOrigin) * toMaster;
        current[i].localAxis = orientated ? current[i].axis * toMaster : current[i].axis;
    }
    hasMaster = true;
    isOrientated = orientated;
}

void vxPhysics_StaticMulti::SetPushed(int) {}
const vxVec3& vxPhysics_StaticMulti::GetPushedLinearVelocity(int) const { return zeroVec3; }
const vxVec3& vxPhysics_StaticMulti::GetPushedAngularVelocity(int) const { return zeroVec3; }
const vxTraceResult* vxPhysics_StaticMulti::GetBlockingTrace() const { return nullptr; }
vxEntity* vxPhysics_StaticMulti::GetBlockingEntity() const { return nullptr; }
int vxPhysics_StaticMulti::GetLinearEndTime() const { return 0; }
int vxPhysics_StaticMulti::GetAngularEndTime() const { return 0; }

void vxPhysics_StaticMulti::WriteToSnapshot(vxBitMsgDelta& msg) const {
    msg.WriteBits(current.Num(), 8);
    for (int i = 0; i < current.Num(); i++) {
        WriteStaticPlacement(current[i], msg);
    }
}

void vxPhysics_StaticMulti::ReadFromSnapshot(vxBitMsgDelta& msg) {
    // The sender's count says how many placements follow; a receiver with fewer slots still
    // reads them all, so that the entities after this one keep their bits.
    const int num = msg.ReadBits(8);
    bool valid = true;
    vxStaticPlacement skipped = DefaultPlacement();
    for (int i = 0; i < num; i++) {
        vxStaticPlacement& target = i < current.Num() ? current[i] : skipped;
        // The operator does not short-circuit, so reading goes on after a bad placement. With
        // three sent and two slots here, the third lands in skipped; slots beyond the sent count
        // keep their values.
        valid &= ReadStaticPlacement(target, msg);
    }
    if (!valid) {
        gameLocal->PrintWarning("vxPhysics_StaticMulti::ReadFromSnapshot: invalid placement for '%s'",
                                self ? self->Name() : "");
    }
}
