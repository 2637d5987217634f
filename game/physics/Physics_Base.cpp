// The moving-physics base: gravity, contacts along gravity, the entities touching the object,
// the liquid it is in, and the answers of an object that has no shape of its own.
#include "game/physics/Physics_Base.h"

#include <cmath>
#include <cstring>

#include "core/lib/Color.h"
#include "core/math/Rotation.h"
#include "core/math/Vector.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/items/Physics_Liquid.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Force.h"

// Keeps the state that moving objects share and gives inert answers for the rest of the physics
// interface. Contacts are recorded from two sides: the contact list holds what this object
// touches, while the contact entity handles name the entities to wake when this object moves.
// AddGroundContacts fills the list and AddContactEntitiesForContacts then registers self with the
// touched entities; ClearContacts and the destructor take that registration back, so the list has
// to be emptied through them. The ground tests and the contact probe both depend on gravityNormal
// being a unit vector or zero.
CLASS_DECLARATION(vxPhysics, vxPhysics_Base)
END_CLASS

namespace {

bool IsFinite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The smallest contact record in a save: a material name of no characters.
const int CONTACT_SAVE_MIN_SIZE = 56;

}  // namespace

// Gravity starts as the game's current value and the owner as null, so until SetSelf is called the
// warnings print the placeholder from SelfName.
vxPhysics_Base::vxPhysics_Base() : self(nullptr), clipMask(0), contacts(16), contactEntities(16), liquid(nullptr) {
    SetGravityVectors(gameLocal->GetGravity());
}

vxPhysics_Base::~vxPhysics_Base() {
    // The owner is detached only when it still points at this object; an owner that has already
    // moved on to another physics object keeps that one.
    if (self && self->PhysicsObject() == this) {
        self->ReplacePhysicsObject(nullptr);
    }
    vxForce::DeletePhysics(this);
    // Entities touched at the last contact evaluation were given self to remember, so they are
    // told to forget it before the list goes. The mask keeps the entity number inside the table,
    // and an empty slot is skipped.
    for (int i = 0; i < contacts.Num(); i++) {
        vxEntity* ent = gameLocal->entities[contacts[i].entityNum & (MAX_GENTITIES - 1)];
        if (ent) {
            ent->RemoveContactEntity(self);
        }
    }
    contacts.Clear();
    contactEntities.Clear();
}

const char* vxPhysics_Base::SelfName() const { return self ? self->Name() : "<no entity>"; }

// Splits gravity into the full vector and its direction: (0, 0, -800) gives the normal (0, 0, -1).
// Zero gravity gives a zero normal rather than a division by zero, and other code tests for
// exactly that value to recognise weightlessness.
void vxPhysics_Base::SetGravityVectors(const vxVec3& newGravity) {
    gravityVector = newGravity;
    gravityNormal = newGravity;
    if (gravityNormal.LengthSqr() > 0.0f) {
        gravityNormal.Normalize();
    } else {
        gravityNormal.Zero();
    }
}

// The order and the counts written here are what Restore reads back, so both have to change
// together. Contact entities go out as spawn ids, not pointers, because a handle can be rebuilt
// from the id. The liquid pointer is not part of the block.
void vxPhysics_Base::Save(vxSaveGame* savefile) const {
    savefile->WriteObject(self);
    savefile->WriteInt(clipMask);
    savefile->WriteVec3(gravityVector);
    savefile->WriteVec3(gravityNormal);
    savefile->WriteInt(contacts.Num());
    for (int i = 0; i < contacts.Num(); i++) {
        savefile->WriteContactInfo(contacts[i]);
    }
    savefile->WriteInt(contactEntities.Num());
    for (int i = 0; i < contactEntities.Num(); i++) {
        savefile->WriteInt(contactEntities[i].GetSpawnId());
    }
}

void vxPhysics_Base::Restore(vxRestoreGame* savefile) {
    ReadEntityObject(savefile, self);
    savefile->ReadInt(clipMask);
    vxVec3 savedGravity, savedNormal;
    savefile->ReadVec3(savedGravity);
    savefile->ReadVec3(savedNormal);
    // Both vectors have been read before either is judged, so the read position stays right even
    // when they are refused. A refusal keeps the gravity the object already had, vector and normal
    // together.
    if (IsFinite(savedGravity) && IsFinite(savedNormal)) {
        gravityVector = savedGravity;
        gravityNormal = savedNormal;
    } else {
        gameLocal->PrintWarning("vxPhysics_Base::Restore: non-finite gravity for '%s'", SelfName());
    }

    int num;
    savefile->ReadInt(num);
    // The count is checked against the bytes left before the list is sized by it. With 560 bytes
    // remaining, at most 560 / 56 = 10 contacts can follow, so a count of 11 or a negative one is
    // an error.
    if (num < 0 || num > savefile->Remaining() / CONTACT_SAVE_MIN_SIZE) {
        savefile->Error("vxPhysics_Base::Restore: %d contacts for '%s'", num, SelfName());
    }
    contacts.Resize(num);
    contacts.SetNum(num);
    for (int i = 0; i < num; i++) {
        savefile->ReadContactInfo(contacts[i]);
    }

    savefile->ReadInt(num);
    // Each handle takes one 4-byte integer, so 40 remaining bytes allow at most 10 of them.
    if (num < 0 || num > savefile->Remaining() / 4) {
        savefile->Error("vxPhysics_Base::Restore: %d contact entities for '%s'", num, SelfName());
    }
    contactEntities.Resize(num);
    contactEntities.SetNum(num);
    for (int i = 0; i < num; i++) {
        int handle;
        savefile->ReadInt(handle);
        contactEntities[i].SetSpawnId(handle);
    }
}

void vxPhysics_Base::SetSelf(vxEntity* e) { self = e; }

void vxPhysics_Base::SetClipModel(vxClipModel*, float, int, bool) {}
vxClipModel* vxPhysics_Base::GetClipModel(int) const { return nullptr; }
int vxPhysics_Base::GetNumClipModels() const { return 0; }
void vxPhysics_Base::SetMass(float, int) {}
float vxPhysics_Base::GetMass(int) const { return 0.0f; }
void vxPhysics_Base::SetContents(int, int) {}
int vxPhysics_Base::GetContents(int) const { return 0; }
// One mask serves the whole object, so the id is ignored here and in GetClipMask.
void vxPhysics_Base::SetClipMask(int mask, int) { clipMask = mask; }
int vxPhysics_Base::GetClipMask(int) const { return clipMask; }
const vxBounds& vxPhysics_Base::GetBounds(int) const { return bounds_zero; }
const vxBounds& vxPhysics_Base::GetAbsBounds(int) const { return bounds_zero; }

// Gives a result only if this physics and the model both belong to owner; with a null owner, a
// null model or a model of another entity the answer is null. The pointer leads to the bounds the
// model itself hands out, not to a copy, so it must not be kept beyond the model.
const vxBounds* vxPhysics_Base::TrackedClipBounds(const vxClipModel* model, const vxEntity* owner) const {
    if (!owner || self != owner || !model || model->GetEntity() != owner) {
        return nullptr;
    }
    return &model->GetAbsBounds();
}
bool vxPhysics_Base::Evaluate(int, int) { return false; }
void vxPhysics_Base::UpdateTime(int) {}
int vxPhysics_Base::GetTime() const { return 0; }

// The cleared record has an inverse mass of 0, which a caller such as the monster's ground test
// takes as a body that can't be pushed.
void vxPhysics_Base::GetImpactInfo(int, const vxVec3&, vxImpactInfo* info) const { memset(info, 0, sizeof(*info)); }

void vxPhysics_Base::ApplyImpulse(int, const vxVec3&, const vxVec3&) {}
void vxPhysics_Base::AddForce(int, const vxVec3&, const vxVec3&) {}
void vxPhysics_Base::Activate() {}
void vxPhysics_Base::PutToRest() {}
bool vxPhysics_Base::IsAtRest() const { return true; }
int vxPhysics_Base::GetRestStartTime() const { return 0; }
bool vxPhysics_Base::IsPushable() const { return true; }
void vxPhysics_Base::SaveState() {}
void vxPhysics_Base::RestoreState() {}
void vxPhysics_Base::SetOrigin(const vxVec3&, int) {}
void vxPhysics_Base::SetAxis(const vxMat3&, int) {}
void vxPhysics_Base::Translate(const vxVec3&, int) {}
void vxPhysics_Base::Rotate(const vxRotation&, int) {}
const vxVec3& vxPhysics_Base::GetOrigin(int) const { return zeroVec3; }
const vxMat3& vxPhysics_Base::GetAxis(int) const { return mat3Identity; }
void vxPhysics_Base::SetLinearVelocity(const vxVec3&, int) {}
void vxPhysics_Base::SetAngularVelocity(const vxVec3&, int) {}
const vxVec3& vxPhysics_Base::GetLinearVelocity(int) const { return zeroVec3; }
const vxVec3& vxPhysics_Base::GetAngularVelocity(int) const { return zeroVec3; }
void vxPhysics_Base::SetGravity(const vxVec3& newGravity) { SetGravityVectors(newGravity); }
const vxVec3& vxPhysics_Base::GetGravity() const { return gravityVector; }
const vxVec3& vxPhysics_Base::GetGravityNormal() const { return gravityNormal; }

bool vxPhysics_Base::ClipTranslation(vxTraceResult& results, const vxVec3&, const vxClipModel*) const {
    memset(&results, 0, sizeof(results));
    return true;
}

bool vxPhysics_Base::ClipRotation(vxTraceResult& results, const vxRotation&, const vxClipModel*) const {
    memset(&results, 0, sizeof(results));
    return true;
}

int vxPhysics_Base::ClipContents(const vxClipModel*) const { return 0; }
void vxPhysics_Base::DisableClip() {}
void vxPhysics_Base::EnableClip() {}
void vxPhysics_Base::UnlinkClip() {}
void vxPhysics_Base::LinkClip() {}
bool vxPhysics_Base::EvaluateContacts() { return false; }
int vxPhysics_Base::GetNumContacts() const { return contacts.Num(); }
// The index is passed straight to the list, so it has to lie between 0 and GetNumContacts() - 1.
const vxContactInfo& vxPhysics_Base::GetContact(int num) const { return contacts[num]; }

// The touched entities are found through the contacts, so they have to be told before the list is
// emptied. The handles in contactEntities stay, since they belong to the other direction of
// touching.
void vxPhysics_Base::ClearContacts() {
    for (int i = 0; i < contacts.Num(); i++) {
        vxEntity* ent = gameLocal->entities[contacts[i].entityNum & (MAX_GENTITIES - 1)];
        if (ent) {
            ent->RemoveContactEntity(self);
        }
    }
    contacts.SetNum(0);
}

// Removal brings the next handle to the same index. Callers therefore look at that index again
// after true and advance only after false; advancing in both cases would skip a handle.
bool vxPhysics_Base::DropIfStale(int index) {
    if (contactEntities[index].GetEntity()) {
        return false;
    }
    contactEntities.RemoveIndex(index);
    return true;
}

// Walks the whole list even after a match, because the same pass clears out stale handles. A live
// entity that is already listed isn't added twice.
void vxPhysics_Base::AddContactEntity(vxEntity* e) {
    bool found = false;
    for (int i = 0; i < contactEntities.Num();) {
        if (DropIfStale(i)) {
            found |= e == nullptr;
            continue;
        }
        found |= contactEntities[i].GetEntity() == e;
        i++;
    }
    if (!found) {
        vxEntityPtr<vxEntity> handle;
        handle = e;
        contactEntities.Append(handle);
    }
}

void vxPhysics_Base::RemoveContactEntity(vxEntity* e) {
    for (int i = 0; i < contactEntities.Num();) {
        if (DropIfStale(i)) {
            continue;
        }
        if (contactEntities[i].GetEntity() == e) {
            contactEntities.RemoveIndex(i);
            // AddContactEntity keeps a live entity at most once, so the search can stop at the
            // first match. Stale handles behind it wait for a later pass.
            return;
        }
        i++;
    }
}

// Wakes the entities that registered as touching this object, naming self as the cause. Handles
// whose entity is gone are dropped on the way, so GetEntity gives a live entity at the call.
void vxPhysics_Base::ActivateContactEntities() {
    for (int i = 0; i < contactEntities.Num();) {
        if (DropIfStale(i)) {
            continue;
        }
        contactEntities[i].GetEntity()->ActivatePhysics(self);
        i++;
    }
}

// A contact is ground when its normal points against gravity. With gravity direction (0, 0, -1), a
// floor normal (0, 0, 1) gives -1 and counts, while a vertical wall gives 0 and doesn't. A zero
// gravity normal makes each product 0, so nothing is ground.
bool vxPhysics_Base::HasGroundContacts() const {
    for (int i = 0; i < contacts.Num(); i++) {
        if (IsGroundContact(contacts[i])) {
            return true;
        }
    }
    return false;
}

bool vxPhysics_Base::IsGroundEntity(int entityNum) const {
    for (int i = 0; i < contacts.Num(); i++) {
        if (contacts[i].entityNum == entityNum && IsGroundContact(contacts[i])) {
            return true;
        }
    }
    return false;
}

// Narrower than IsGroundEntity: the contact must also carry the given id, which tells apart the
// clip models of one entity.
bool vxPhysics_Base::IsGroundClipModel(int entityNum, int id) const {
    for (int i = 0; i < contacts.Num(); i++) {
        if (contacts[i].entityNum == entityNum && contacts[i].id == id && IsGroundContact(contacts[i])) {
            return true;
        }
    }
    return false;
}

void vxPhysics_Base::SetMaster(vxEntity*, bool) {}
void vxPhysics_Base::SetPushed(int) {}
const vxVec3& vxPhysics_Base::GetPushedLinearVelocity(int) const { return zeroVec3; }
const vxVec3& vxPhysics_Base::GetPushedAngularVelocity(int) const { return zeroVec3; }
const vxTraceResult* vxPhysics_Base::GetBlockingTrace() const { return nullptr; }
vxEntity* vxPhysics_Base::GetBlockingEntity() const { return nullptr; }
int vxPhysics_Base::GetLinearEndTime() const { return 0; }
int vxPhysics_Base::GetAngularEndTime() const { return 0; }
void vxPhysics_Base::WriteToSnapshot(vxBitMsgDelta&) const {}
void vxPhysics_Base::ReadFromSnapshot(vxBitMsgDelta&) {}
vxPhysics_Liquid* vxPhysics_Base::GetLiquid() const { return liquid; }
void vxPhysics_Base::SetLiquid(vxPhysics_Liquid* newLiquid) { liquid = newLiquid; }

// Appends to the contacts already present, so an object with several clip models can call it once
// for each. With 3 contacts and 2 found, the list grows to 13, receives the new records from index
// 3 on and is cut back to 5.
void vxPhysics_Base::AddGroundContacts(const vxClipModel* clipModel) {
    const int first = contacts.Num();
    contacts.SetNum(first + MAX_GROUND_CONTACTS);
    // The first three components are the direction of travel; the last three are zero because the
    // probe doesn't turn.
    const vxVec6 dir(gravityNormal.x, gravityNormal.y, gravityNormal.z, 0.0f, 0.0f, 0.0f);
    // The address of the first new slot is taken after the list has grown, since growing may move
    // its storage.
    const int found = gameLocal->clip.Contacts(&contacts[first], MAX_GROUND_CONTACTS, clipModel->GetOrigin(), dir,
                                               CONTACT_EPSILON, clipModel, clipModel->GetAxis(), clipMask, self);
    contacts.SetNum(first + found);
}

// Run this after the contacts are filled, so that what the object touches can wake it later.
// Touching itself is no reason for an entry.
void vxPhysics_Base::AddContactEntitiesForContacts() {
    for (int i = 0; i < contacts.Num(); i++) {
        vxEntity* ent = gameLocal->entities[contacts[i].entityNum & (MAX_GENTITIES - 1)];
        if (ent && ent != self) {
            ent->AddContactEntity(self);
        }
    }
}

// Non-finite bounds count as outside: nothing can hold such a body.
bool vxPhysics_Base::IsOutsideWorld() const {
    const vxBounds& absBounds = GetAbsBounds(-1);
    const vxBounds& world = gameLocal->clip.GetWorldBounds();
    if (!IsFinite(absBounds[0]) || !IsFinite(absBounds[1])) {
        return true;
    }
    for (int i = 0; i < 3; i++) {
        // One axis is enough, but the bounds must lie wholly beyond the margin. With a world
        // maximum of 4096, an object is outside on that side once its minimum exceeds 4224; one
        // that merely straddles the limit still counts as inside.
        if (world[0][i] - WORLD_OUTSIDE_MARGIN > absBounds[1][i] ||
            world[1][i] + WORLD_OUTSIDE_MARGIN < absBounds[0][i]) {
            return true;
        }
    }
    return false;
}

void vxPhysics_Base::DrawVelocity(int id, float linearScale, float angularScale) const {
    const vxVec3 origin = GetOrigin(id);
    vxVec3 v = GetLinearVelocity(id) * linearScale;
    // These are squared lengths: an arrow of up to 0.1 units isn't drawn, and one longer than 10
    // is cut to 10.
    if (v.LengthSqr() > 0.01f) {
        if (v.LengthSqr() > 100.0f) {
            v.Normalize();
            v *= 10.0f;
        }
        gameLocal->DebugArrow(colorRed, origin, origin + v, 1, 0);
    }

    const vxVec3& w = GetAngularVelocity(id);
    const float length = w.Length();
    float a = length * angularScale;
    // This also covers a zero angular velocity, which would otherwise divide by zero when the spin
    // direction is computed below.
    if (a <= 0.1f) {
        return;
    }
    // The arc is kept between 60 degrees and a full turn. At 60, the loop draws lines to 20 and 40
    // and the closing arrow covers 40 to 60.
    a = a < 60.0f ? 60.0f : (a > 360.0f ? 360.0f : a);
    const vxVec3 d = w * (1.0f / length);
    const vxMat3& axis = GetAxis(id);
    vxVec3 r = axis[2];
    // An arm lying along the spin axis would turn on the spot and sweep no arc, so another body
    // axis is taken when the two are nearly parallel.
    if (std::fabs(r * d) > 0.99f) {
        r = axis[0];
    }
    vxVec3 s = r * (1.0f - r * d);
    s.Normalize();
    s *= 4.0f;
    vxVec3 start = origin + s;
    for (float t = 20.0f; t < a; t += 20.0f) {
        const vxVec3 end = origin + s * vxRotation(zeroVec3, d, -t).ToMat3();
        gameLocal->DebugLine(colorBlue, start, end, 0, false);
        start = end;
    }
    gameLocal->DebugArrow(colorBlue, start, origin + s * vxRotation(zeroVec3, d, -a).ToMat3(), 1, 0);
}

// Answers 1 in liquid and 0 outside, and remembers the liquid it found. Later calls then answer 1
// without a query until SetLiquid replaces the pointer with null; IsInLiquid reads only the
// remembered pointer.
float vxPhysics_Base::CheckLiquid() {
    if (liquid) {
        return 1.0f;
    }
    const vxVec3& origin = GetOrigin(0);
    const vxBounds& bounds = GetBounds(-1);
    const vxBounds absBounds(bounds[0] + origin, bounds[1] + origin);
    vxEntity* touching[2];
    const int num = gameLocal->clip.EntitiesTouchingBounds(absBounds, CONTENTS_WATER, touching, 2);
    if (num == 0) {
        return 0.0f;
    }
    vxPhysics* phys = touching[0]->PhysicsObject();
    // The class test has to come before the cast, since water contents alone don't prove that the
    // entity's physics is a liquid.
    if (phys && phys->IsOfClass(vxPhysics_Liquid::Type)) {
        liquid = static_cast<vxPhysics_Liquid*>(phys);
        return 1.0f;
    }
    return 0.0f;
}
