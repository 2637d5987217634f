// Actor physics: the gravity-aligned clip model, its clip queries, contacts and liquid level.
#include "game/physics/Physics_Actor.h"

#include <cmath>

#include "game/EntityIndex.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/physics/Clip.h"

CLASS_DECLARATION(vxPhysics_Base, vxPhysics_Actor)
END_CLASS

namespace {

bool IsPositiveFinite(float f) { return std::isfinite(f) && f > 0.0f; }

bool IsFiniteMat3(const vxMat3& m) {
    for (int i = 0; i < 9; i++) {
        // The index covers the nine elements row by row: i = 5 is row 1, column 2.
        if (!std::isfinite(m[i / 3][i % 3])) {
            return false;
        }
    }
    return true;
}

}  // namespace

vxPhysics_Actor::vxPhysics_Actor()
    : clipModel(nullptr),
      clipModelAxis(AxisForGravity(gravityNormal)),
      mass(100.0f),
      inverseMass(0.01f),
      masterEntity(nullptr),
      masterYaw(0.0f),
      masterDeltaYaw(0.0f),
      liquidLevel(WATERLEVEL_NONE),
      liquidContents(0) {}

vxPhysics_Actor::~vxPhysics_Actor() {
    // The object owns its clip model, so a model handed to SetClipModel must not be deleted by the
    // caller as well.
    delete clipModel;
    clipModel = nullptr;
}

// Builds an axis whose third row points against gravity; g is expected to have unit length.
// Straight downward gravity and zero gravity give the identity.
vxMat3 vxPhysics_Actor::AxisForGravity(const vxVec3& g) {
    vxMat3 axis;
    if (g.z == -1.0f || (g.x == 0.0f && g.y == 0.0f && g.z == 0.0f)) {
        axis.Identity();
        return axis;
    }
    axis[2] = -g;
    const float d = g.x * g.x + g.y * g.y;
    // Gravity straight up has no horizontal part to derive a direction from, and the division
    // below would be by zero, so a fixed first row is used.
    if (d == 0.0f) {
        axis[0].Set(1.0f, 0.0f, 0.0f);
    } else {
        const float inv = 1.0f / std::sqrt(d);
        // This row is horizontal, at right angles to g and of unit length. For g = (1, 0, 0) the
        // three rows come out as (0, -1, 0), (0, 0, 1) and (-1, 0, 0).
        axis[0].Set(g.y * inv, -g.x * inv, 0.0f);
    }
    axis[1] = axis[2].Cross(axis[0]);
    return axis;
}

void vxPhysics_Actor::SetClipModelAxis() {
    clipModelAxis = AxisForGravity(gravityNormal);
    if (clipModel) {
        // Linked again at its own origin so that the clip world gets the new axis.
        clipModel->Link(gameLocal->clip, self, 0, clipModel->GetOrigin(), clipModelAxis);
    }
}

void vxPhysics_Actor::Save(vxSaveGame* savefile) const {
    // Restore reads these values in the same order and with the same types; a change here needs
    // the matching change there.
    savefile->WriteClipModel(clipModel);
    savefile->WriteMat3(clipModelAxis);
    savefile->WriteFloat(mass);
    savefile->WriteFloat(inverseMass);
    savefile->WriteObject(masterEntity);
    savefile->WriteFloat(masterYaw);
    savefile->WriteFloat(masterDeltaYaw);
    savefile->WriteInt(liquidLevel);
    savefile->WriteInt(liquidContents);
    savefile->WriteInt(groundEntityPtr.GetSpawnId());
}

void vxPhysics_Actor::Restore(vxRestoreGame* savefile) {
    delete clipModel;
    clipModel = nullptr;
    savefile->ReadClipModel(clipModel);
    // The values go into locals first, so the stream is read to its end even when they are then
    // refused.
    vxMat3 axis;
    savefile->ReadMat3(axis);
    float savedMass, savedInverseMass;
    savefile->ReadFloat(savedMass);
    savefile->ReadFloat(savedInverseMass);
    ReadEntityObject(savefile, masterEntity);
    float yaw, deltaYaw;
    savefile->ReadFloat(yaw);
    savefile->ReadFloat(deltaYaw);
    savefile->ReadInt(liquidLevel);
    savefile->ReadInt(liquidContents);
    int handle;
    savefile->ReadInt(handle);
    groundEntityPtr.SetSpawnId(handle);

    // A damaged value keeps what the object had, one warning for the lot.
    if (IsFiniteMat3(axis) && IsPositiveFinite(savedMass) && IsPositiveFinite(savedInverseMass) && std::isfinite(yaw) &&
        std::isfinite(deltaYaw)) {
        // The five values are taken together or not at all, so mass and inverseMass come from the
        // same source.
        clipModelAxis = axis;
        mass = savedMass;
        inverseMass = savedInverseMass;
        masterYaw = yaw;
        masterDeltaYaw = deltaYaw;
    } else {
        gameLocal->PrintWarning("vxPhysics_Actor::Restore: non-finite or non-positive values for '%s'", SelfName());
    }
}

void vxPhysics_Actor::SetClipModel(vxClipModel* model, float, int, bool freeOld) {
    VX_ASSERT(model);
    // Without the second test, setting the same model again with freeOld would delete the model
    // about to be linked. With freeOld false the old model is left to the caller.
    if (clipModel && clipModel != model && freeOld) {
        delete clipModel;
    }
    clipModel = model;
    ReportEntityBounds(self);
    clipModel->Link(gameLocal->clip, self, 0, clipModel->GetOrigin(), clipModelAxis);
}

vxClipModel* vxPhysics_Actor::GetClipModel(int) const { return clipModel; }
int vxPhysics_Actor::GetNumClipModels() const { return 1; }

void vxPhysics_Actor::SetMass(float newMass, int) {
    if (!IsPositiveFinite(newMass)) {
        gameLocal->PrintWarning("vxPhysics_Actor::SetMass: invalid mass %g for '%s'", newMass, SelfName());
        return;
    }
    // The two are set together so that they stay reciprocal: a mass of 50 gives 0.02. A refused
    // mass leaves both as they were.
    mass = newMass;
    inverseMass = 1.0f / newMass;
}

float vxPhysics_Actor::GetMass(int) const { return mass; }
void vxPhysics_Actor::SetContents(int contents, int) { clipModel->SetContents(contents); }
int vxPhysics_Actor::GetContents(int) const { return clipModel->GetContents(); }
const vxBounds& vxPhysics_Actor::GetBounds(int) const { return clipModel->GetBounds(); }
const vxBounds& vxPhysics_Actor::GetAbsBounds(int) const { return clipModel->GetAbsBounds(); }
const vxBounds* vxPhysics_Actor::TrackedAbsBounds(const vxEntity* owner) const {
    return TrackedClipBounds(clipModel, owner);
}
bool vxPhysics_Actor::IsPushable() const { return masterEntity == nullptr; }
const vxVec3& vxPhysics_Actor::GetOrigin(int) const { return clipModel->GetOrigin(); }
const vxMat3& vxPhysics_Actor::GetAxis(int) const { return clipModel->GetAxis(); }

void vxPhysics_Actor::SetGravity(const vxVec3& newGravity) {
    if (newGravity == gravityVector) {
        return;
    }
    // The base class goes first, because SetClipModelAxis works from gravityNormal.
    vxPhysics_Base::SetGravity(newGravity);
    SetClipModelAxis();
}

// Tests a move from the model's current origin without moving anything, against the one model
// given or, without one, against the clip world. True means blocked: a fraction of 0.4 on a move
// of 10 units is a stop after 4.
bool vxPhysics_Actor::ClipTranslation(vxTraceResult& results, const vxVec3& translation,
                                      const vxClipModel* model) const {
    const vxVec3 end = clipModel->GetOrigin() + translation;
    if (model) {
        gameLocal->clip.TranslationModel(results, clipModel->GetOrigin(), end, clipModel, clipModel->GetAxis(),
                                         clipMask, model->Handle(), model->GetOrigin(), model->GetAxis());
    } else {
        gameLocal->clip.Translation(results, clipModel->GetOrigin(), end, clipModel, clipModel->GetAxis(), clipMask,
                                    self);
    }
    return results.fraction < 1.0f;
}

bool vxPhysics_Actor::ClipRotation(vxTraceResult& results, const vxRotation& rotation, const vxClipModel* model) const {
    if (model) {
        gameLocal->clip.RotationModel(results, clipModel->GetOrigin(), rotation, clipModel, clipModel->GetAxis(),
                                      clipMask, model->Handle(), model->GetOrigin(), model->GetAxis());
    } else {
        gameLocal->clip.Rotation(results, clipModel->GetOrigin(), rotation, clipModel, clipModel->GetAxis(), clipMask,
                                 self);
    }
    return results.fraction < 1.0f;
}

int vxPhysics_Actor::ClipContents(const vxClipModel* model) const {
    if (model) {
        // The mask is MASK_ALL and not clipMask, so contents that do not block the actor's moves
        // are reported too.
        return gameLocal->clip.ContentsModel(clipModel->GetOrigin(), clipModel, clipModel->GetAxis(), MASK_ALL,
                                             model->Handle(), model->GetOrigin(), model->GetAxis());
    }
    return gameLocal->clip.Contents(clipModel->GetOrigin(), clipModel, clipModel->GetAxis(), MASK_ALL, nullptr);
}

void vxPhysics_Actor::DisableClip() { clipModel->Disable(); }
void vxPhysics_Actor::EnableClip() { clipModel->Enable(); }
void vxPhysics_Actor::UnlinkClip() { clipModel->Unlink(); }

void vxPhysics_Actor::LinkClip() {
    clipModel->Link(gameLocal->clip, self, 0, clipModel->GetOrigin(), clipModel->GetAxis());
}

bool vxPhysics_Actor::EvaluateContacts() {
    // The old contacts are dropped first, so the result tells whether this call found any.
    ClearContacts();
    AddGroundContacts(clipModel);
    AddContactEntitiesForContacts();
    return contacts.Num() != 0;
}

void vxPhysics_Actor::UpdateLiquidLevel() {
    // Reset first, so that each early exit below leaves the level of the highest point found in
    // water so far.
    liquidLevel = WATERLEVEL_NONE;
    liquidContents = 0;
    const vxVec3& origin = GetOrigin(0);
    const float minZ = clipModel->GetBounds()[0].z;
    const float maxZ = clipModel->GetBounds()[1].z;
    const vxVec3& g = gravityNormal;

    // The points are measured from the origin against gravity, so they follow a tilted actor. With
    // bounds from 0 to 74 the three probes lie at 1, 37 and 73.
    const vxVec3 feet = origin - g * (minZ + 1.0f);
    const int feetContents = gameLocal->clip.Contents(feet, nullptr, mat3Identity, MASK_ALL, self);
    if (!(feetContents & CONTENTS_WATER)) {
        SetLiquid(nullptr);
        return;
    }
    CheckLiquid();
    liquidContents = feetContents;
    liquidLevel = WATERLEVEL_FEET;

    const vxVec3 waist = origin - g * ((maxZ - minZ) * 0.5f);
    // A higher point is tested only once the one below it was in water, so a dry waist ends the
    // search at feet level.
    if (!(gameLocal->clip.Contents(waist, nullptr, mat3Identity, MASK_ALL, self) & CONTENTS_WATER)) {
        return;
    }
    liquidLevel = WATERLEVEL_WAIST;

    const vxVec3 head = origin - g * (maxZ - 1.0f);
    if (gameLocal->clip.Contents(head, nullptr, mat3Identity, MASK_ALL, self) & CONTENTS_WATER) {
        liquidLevel = WATERLEVEL_HEAD;
    }
}
