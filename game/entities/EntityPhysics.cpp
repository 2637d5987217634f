// The entity's physics object: installing it, placing and turning the entity, the floor below
// it, the trigger volumes it touches or interacts with, and the operations that forward to it.
#include <cstring>

#include "collision/CollisionModel.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "game/GameServices.h"
#include "game/actors/Actor.h"
#include "game/entities/Entity.h"
#include "game/entities/EntityLiveCheck.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "game/physics/Physics_Actor.h"

namespace {

const int MAX_TRIGGER_CLIP_MODELS = 4096;

// The triggers a scan gathered. Handlers run between one trigger and the next and may remove
// entities or their clip models, so each is followed by spawn id and its clip model is used only
// while its entity (its physics, or the volumes it links itself) still holds it. On the stack: a
// handler may start another scan. Plain ids, not handles, so that only the gathered entries are
// ever written: a scan runs on most moves and finds a few triggers at most.
struct vxTriggerContacts {
    vxClipModel* clipModels[MAX_TRIGGER_CLIP_MODELS];
    int spawnIds[MAX_TRIGGER_CLIP_MODELS];
    int num;

    // The trigger clip models touching the physics object; the scanner's own are left out.
    void Gather(const vxEntity* self, const vxPhysics* phys) {
        const int gathered = gameLocal->clip.ClipModelsTouchingBounds(phys->GetAbsBounds(), CONTENTS_TRIGGER,
                                                                      clipModels, MAX_TRIGGER_CLIP_MODELS);
        num = 0;
        for (int i = 0; i < gathered; i++) {
            vxEntity* ent = clipModels[i]->GetEntity();
            if (!ent || ent == self) {
                continue;
            }
            vxEntityPtr<vxEntity> handle;
            handle = ent;
            spawnIds[num] = handle.GetSpawnId();
            clipModels[num] = clipModels[i];
            num++;
        }
    }

    // Entry i's entity while it is still there.
    vxEntity* Entity(int i) const {
        vxEntityPtr<vxEntity> handle;
        handle.SetSpawnId(spawnIds[i]);
        return handle.GetEntity();
    }

    // The trigger of entry i while it and its clip model are still there.
    vxEntity* Trigger(int i) const {
        vxEntity* ent = Entity(i);
        if (!ent) {
            return nullptr;
        }
        if (ent->OwnsTriggerClipModel(clipModels[i])) {
            return ent;
        }
        if (!ent->PhysicsObject()) {
            return nullptr;
        }
        const vxPhysics* phys = ent->PhysicsObject();
        for (int j = 0; j < phys->GetNumClipModels(); j++) {
            if (phys->GetClipModel(j) == clipModels[i]) {
                return ent;
            }
        }
        return nullptr;
    }
};

}  // namespace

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
    ReportEntityBounds(this);
}

void vxEntity::PlaceAt(const vxVec3& origin) {
    physics->SetOrigin(origin);
    RefreshVisuals();
}

void vxEntity::SetAxis(const vxMat3& axis) {
    // Actors keep their collision box upright and turn their view instead.
    if (physics->IsOfClass(vxPhysics_Actor::Type)) {
        if (IsOfClass(vxActor::Type)) {
            static_cast<vxActor*>(this)->SetViewAxis(axis);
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

bool vxEntity::ContactTriggers() {
    vxTraceResult trace;
    memset(static_cast<void*>(&trace), 0, sizeof(trace));
    trace.endpos = physics->GetOrigin();
    trace.endAxis = physics->GetAxis();

    vxTriggerContacts contacts;
    contacts.Gather(this, physics);
    const vxLiveCheck self(this);
    bool touched = false;
    for (int i = 0; i < contacts.num; i++) {
        vxEntity* ent = contacts.Trigger(i);
        if (!ent || (!ent->RespondsTo(EV_Touch) && !ent->HasSignal(SIG_TOUCH))) {
            continue;
        }
        const vxClipModel* cm = contacts.clipModels[i];
        if (!physics->ClipContents(cm)) {
            continue;
        }
        touched = true;
        trace.c.contents = cm->GetContents();
        trace.c.entityNum = ent->entityNumber;
        trace.c.id = cm->GetId();

        ent->FireSignal(SIG_TOUCH);
        // The signal's handlers may have removed either side; the touch needs both.
        if (self.Alive()) {
            if (vxEntity* trigger = contacts.Entity(i)) {
                trigger->ProcessEventNow2(&EV_Touch, vxEventArg(static_cast<const vxEntity*>(this)),
                                          vxEventArg(&trace));
            }
        }
        if (!self.Alive()) {
            gameLocal->Print("entity was removed while touching triggers\n");
            return true;
        }
    }
    return touched;
}

bool vxEntity::InteractWithTriggers(int flags) {
    vxTriggerContacts contacts;
    contacts.Gather(this, physics);
    const vxLiveCheck self(this);
    bool interacted = false;
    for (int i = 0; i < contacts.num; i++) {
        vxEntity* ent = contacts.Trigger(i);
        if (!ent || !ent->RespondsTo(EV_Interact)) {
            continue;
        }
        if (!physics->ClipContents(contacts.clipModels[i]) || !ent->CanInteract(flags)) {
            continue;
        }
        interacted = true;
        ent->ProcessEventNow2(&EV_Interact, vxEventArg(static_cast<const vxEntity*>(this)), vxEventArg(flags));
        if (!self.Alive()) {
            gameLocal->Print("entity was removed while interacting with triggers\n");
            return true;
        }
    }
    return interacted;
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
