// The entity's physics object: installing it, placing and turning the entity, the floor below
// it, and the operations that forward to it.
#include "collision/CollisionModel.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "game/GameServices.h"
#include "game/actors/Actor.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics.h"
#include "game/physics/Physics_Actor.h"

void vxEntity::ReplacePhysicsObject(vxPhysics* phys) {
    if (physics) {
        physics->ClearContacts();
    }
    if (phys) {
        defaultPhysicsObj.SetClipModel(nullptr, 1.0f);
        physics = phys;
        physics->Activate();
    } else {
        physics = &defaultPhysicsObj;
    }
    physics->UpdateTime(gameLocal ? gameLocal->time : 0);
    physics->SetMaster(bindMaster, entityFlags.bindOrientated);
}

void vxEntity::PlaceAt(const vxVec3& origin) {
    physics->SetOrigin(origin);
    RefreshVisuals();
}

void vxEntity::SetAxis(const vxMat3& axis) {
    // Actors keep their collision box upright and turn their view instead.
    if (physics->IsOfClass(vxPhysics_Actor::Type)) {
        if (IsOfClass(vxActor::Type)) {
            static_cast<vxActor*>(this)->viewAxis = axis;
        }
    } else {
        physics->SetAxis(axis);
    }
    RefreshVisuals();
}

void vxEntity::SetAngles(const vxAngles& ang) { SetAxis(ang.ToMat3()); }

void vxEntity::Teleport(const vxVec3& origin, const vxAngles& angles, vxEntity*) {
    physics->SetOrigin(origin);
    physics->SetAxis(angles.ToMat3());
    RefreshVisuals();
}

bool vxEntity::GetFloorPosition(float max_dist, vxVec3& floorpos) {
    if (physics->HasGroundContacts()) {
        floorpos = physics->GetOrigin();
        return true;
    }
    vxTraceResult result;
    physics->ClipTranslation(result, physics->GetGravityNormal() * max_dist, nullptr);
    if (result.fraction < 1.0f) {
        floorpos = result.endpos;
        return true;
    }
    floorpos = physics->GetOrigin();
    return false;
}

bool vxEntity::ComputeSoundOrigin(vxVec3& origin, vxMat3& axis) {
    if (!physics || physics->GetNumClipModels() < 1) {
        return false;
    }
    origin = physics->GetBounds().GetCenter();
    axis.Identity();
    return true;
}

void vxEntity::GetImpactInfo(vxEntity*, int id, const vxVec3& point, vxImpactInfo* info) {
    physics->GetImpactInfo(id, point, info);
}

void vxEntity::ApplyImpulse(vxEntity*, int id, const vxVec3& point, const vxVec3& impulse) {
    physics->ApplyImpulse(id, point, impulse);
}

void vxEntity::AddForce(vxEntity*, int id, const vxVec3& point, const vxVec3& force) {
    physics->AddForce(id, point, force);
}

void vxEntity::ActivatePhysics(vxEntity*) { physics->Activate(); }

bool vxEntity::IsAtRest() const { return !physics || physics->IsAtRest(); }

int vxEntity::GetRestStartTime() const { return physics->GetRestStartTime(); }

void vxEntity::AddContactEntity(vxEntity* ent) { physics->AddContactEntity(ent); }

void vxEntity::RemoveContactEntity(vxEntity* ent) { physics->RemoveContactEntity(ent); }
