// The drop services (an item class spawned where something broke, died or let go of it) and the
// moveable item's record.
#include "game/items/MoveableItem.h"

#include <cstdio>
#include <cstring>

#include "core/math/Angles.h"
#include "framework/decls/DeclManager.h"
#include "game/SysCvar.h"
#include "game/anim/Anim.h"
#include "game/entities/AnimatedEntity.h"
#include "game/items/Item.h"
#include "renderer/Model.h"

CLASS_DECLARATION(vxEntity, vxMoveableItem)
END_CLASS

vxItem::dropItemsHook_t vxItem::dropItemsHook = nullptr;
vxItem::dropHook_t vxItem::dropHook = nullptr;

namespace {

// A dropped moveable item without its own removal delay lies five minutes.
const int DROPPED_LIFETIME_MS = 300000;

bool EndsWith(const vxStr& text, const char* tail) {
    const int n = static_cast<int>(std::strlen(tail));
    return text.Length() >= n && vxStr::CompareNoCase(text.c_str() + text.Length() - n, tail) == 0;
}

vxStr Joined(const char* a, const char* b, const char* c = "") {
    vxStr text(a);
    text += b;
    text += c;
    return text;
}

}  // namespace

vxEntity* vxItem::SpawnDroppedItem(const char* classname, const vxVec3& origin, const vxMat3& axis,
                                   const vxVec3& velocity, int activateDelay, int removeDelay, bool dropToFloor) {
    if (dropHook) {
        return dropHook(classname, origin, axis, velocity, activateDelay, removeDelay, dropToFloor);
    }
    vxDict args;
    args.Set("classname", classname);
    args.Set("dropped", "1");
    // Dropped items must not drop items of their own.
    args.Set("nodrop", "1");
    if (dropToFloor) {
        args.Set("dropToFloor", "1");
    }
    args.Set("origin", origin.ToString());
    if (activateDelay) {
        args.Set("triggerFirst", "1");
    }
    vxEntity* ent = nullptr;
    if (!gameLocal->SpawnEntityFromDict(args, &ent) || !ent) {
        return nullptr;
    }
    if (ent->IsOfClass(vxItem::Type) && !ent->IsOfClass(vxMoveableItem::Type)) {
        ent->RefreshVisuals();
        if (activateDelay) {
            ent->PostEventAfterMs1(&EV_Activate, activateDelay, ent);
        }
        return ent;
    }
    ent->PhysicsObject()->SetOrigin(origin, -1);
    ent->PhysicsObject()->SetAxis(axis, -1);
    ent->PhysicsObject()->SetLinearVelocity(velocity, 0);
    ent->RefreshVisuals();
    if (activateDelay) {
        ent->PostEventAfterMs1(&EV_Activate, activateDelay, ent);
    }
    if (removeDelay == 0) {
        ent->PostEventAfterMs(&EV_ImmediateRemove, DROPPED_LIFETIME_MS);
    } else if (removeDelay > 0) {
        ent->PostEventAfterMs(&EV_ImmediateRemove, removeDelay);
    }
    return ent;
}

void vxItem::DropItemsByPrefix(vxEntity* ent, const char* type, vxList<vxEntity*>* list) {
    if (dropItemsHook) {
        dropItemsHook(ent, type, list);
        return;
    }
    const vxStr prefix = Joined("def_drop", type, "Item");
    for (const vxKeyValue* kv = ent->spawnArgs.MatchPrefix(prefix.c_str()); kv;
         kv = ent->spawnArgs.MatchPrefix(prefix.c_str(), kv)) {
        const vxStr& key = kv->GetKey();
        if (EndsWith(key, "Joint") || EndsWith(key, "Rotation")) {
            continue;
        }
        const vxStr base = key.c_str() + 4;
        const vxStr jointKey = Joined(base.c_str(), "Joint");
        const char* jointName = ent->spawnArgs.GetString(jointKey.c_str(), "");
        vxVec3 origin;
        vxMat3 axis;
        bool placed = false;
        if (ent->IsOfClass(vxAnimatedEntity::Type)) {
            vxAnimatedEntity* animated = static_cast<vxAnimatedEntity*>(ent);
            const int joint = animated->GetAnimator()->GetJointHandle(jointName);
            placed = joint != INVALID_JOINT && animated->JointWorldTransform(joint, gameLocal->time, origin, axis);
        }
        if (!placed) {
            gameLocal->PrintWarning("%s refers to invalid joint '%s' on entity '%s'\n", jointKey.c_str(), jointName,
                                    ent->Name());
            origin = ent->PhysicsObject()->GetOrigin(0);
            axis = ent->PhysicsObject()->GetAxis(0);
        }

        vxAngles angles(0.0f, 0.0f, 0.0f);
        const char* forced = g_dropItemRotation.GetString();
        if (forced && forced[0]) {
            std::sscanf(forced, "%f %f %f", &angles.pitch, &angles.yaw, &angles.roll);
        } else {
            ent->spawnArgs.GetAngles(Joined(base.c_str(), "Rotation").c_str(), "0 0 0", angles);
        }
        axis = angles.ToMat3() * axis;
        vxVec3 offset;
        ent->spawnArgs.GetVector(Joined(base.c_str(), "Offset").c_str(), "0 0 0", offset);
        origin += offset;

        vxEntity* item = SpawnDroppedItem(kv->GetValue().c_str(), origin, axis, vxVec3(0.0f, 0.0f, 0.0f), 0, 0, true);
        if (list && item) {
            list->Append(item);
        }
    }
    const char* skinName = ent->spawnArgs.GetString(Joined("skin_drop", type).c_str(), "");
    if (skinName[0] && declManager) {
        ent->SetSkin(declManager->FindSkin(skinName, true));
    }
}
