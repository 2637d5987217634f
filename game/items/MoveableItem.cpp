// The moveable items (body, trigger, smoke, pickup, gib, save and snapshot) and the drop services
// (an item class spawned where something broke, died or let go of it).
#include "game/items/MoveableItem.h"

#include <cstdio>
#include <cstring>

#include "collision/CollisionModel.h"
#include "core/geometry/TraceModel.h"
#include "core/lib/BitMsgDelta.h"
#include "core/math/Angles.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/actors/AFEntity.h"
#include "game/anim/Anim.h"
#include "game/entities/AnimatedEntity.h"
#include "game/entities/SmokeParticles.h"
#include "game/entities/SpawnKeys.h"
#include "game/items/ItemKinds.h"
#include "game/movers/Moveable.h"
#include "game/physics/ClipModel.h"
#include "renderer/Model.h"

// An item here has two collision shapes: a trigger box that notices players and a rigid body that
// falls and collides. Spawn builds both and swaps the body in as the item's physics; Think then
// moves the body, drags the trigger after it and feeds the smoke trail. Pickup silences the
// trigger and Respawn arms it again, while Save and Restore carry body, trigger and trail in one
// fixed order. The drop functions at the end turn an entity's spawn keys into new items, with
// DropItemsByPrefix working out class and placement and SpawnDroppedItem creating the entity and
// scheduling its activation and removal.
CLASS_DECLARATION(vxItem, vxMoveableItem)
EVENT(EV_DropToFloor, vxMoveableItem::Event_DropToFloor)
EVENT(EV_Gib, vxMoveableItem::Event_Gib)
END_CLASS

CLASS_DECLARATION(vxMoveableItem, vxMoveablePDAItem)
END_CLASS

CLASS_DECLARATION(vxMoveableItem, vxMoveableItemInteract)
EVENT(EV_Touch, vxMoveableItemInteract::Event_Touch)
EVENT(EV_Interact, vxMoveableItemInteract::Event_Interact)
END_CLASS

vxItem::dropItemsHook_t vxItem::dropItemsHook = nullptr;
// When set, this replaces the whole body of SpawnDroppedItem, so the hook must honour the delays
// and the floor flag itself; dropItemsHook does the same for DropItemsByPrefix.
vxItem::dropHook_t vxItem::dropHook = nullptr;

namespace {

// A dropped moveable item without its own removal delay lies five minutes.
const int DROPPED_LIFETIME_MS = 300000;

// Solid and moveable clip stop the body.
const int MOVEABLE_ITEM_CLIP_MASK = CONTENTS_SOLID | 0x20;

// Returns null while there is no declaration manager, so callers hand on a pointer that may be
// null.
const vxDeclParticle* FindParticle(const char* name) {
    return declManager ? static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, name, true)) : nullptr;
}

float Clamped(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }

// Compares without regard to case. The length test comes first because a tail longer than the text
// would make the pointer start before the string.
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

// The embedded body is not yet the item's physics after construction; Spawn or Restore makes it
// so.
vxMoveableItem::vxMoveableItem() : pickupTrigger(nullptr), smokeTrail(nullptr), smokeTrailStartTime(0) {}

vxMoveableItem::~vxMoveableItem() {
    FreeTrigger();
    // The embedded body goes before the entity base would touch it again.
    if (PhysicsObject() == &rigidBody) {
        // C++ destroys the members before the base destructor runs, so a physics pointer still
        // aimed at rigidBody would dangle there. If another physics object is in use, it is left
        // alone.
        ReplacePhysicsObject(nullptr);
    }
}

// Unlinks before deleting so the clip world keeps no reference to freed memory. Clearing the
// pointer allows repeated calls, which Spawn, Restore and the destructor rely on.
void vxMoveableItem::FreeTrigger() {
    if (pickupTrigger) {
        pickupTrigger->Unlink();
        delete pickupTrigger;
        pickupTrigger = nullptr;
    }
}

// Builds the trigger first, then the body, then the optional smoke trail. The old physics object
// stays in charge until the body is fully set up, because its origin and axis are the source of
// both placements.
void vxMoveableItem::Spawn() {
    // The size is a half extent: the default 16 gives a box 32 units wide on each side, centred on
    // the item's origin.
    const float size = spawnArgs.GetFloat("triggersize", "16.0");
    vxTraceModel trm;
    trm.SetupBox(vxBounds(vxVec3(-size, -size, -size), vxVec3(size, size, size)));
    FreeTrigger();
    pickupTrigger = new vxClipModel(trm);
    pickupTrigger->Link(gameLocal->clip, this, 0, PhysicsObject()->GetOrigin(0), PhysicsObject()->GetAxis(0));
    pickupTrigger->SetContents(CONTENTS_TRIGGER);

    // The same trm variable served as the trigger box above and is now handed over for the body's
    // shape. The trigger has to be built before this call, and the shrink below then touches the
    // body's shape alone.
    Moveable_TraceModel(this, "vxMoveableItem", trm);
    if (spawnArgs.GetBool("clipshrink", "0")) {
        trm.Shrink(0.25f);
    }
    // Clamping keeps bad spawn keys from reaching the body: a density of 0 becomes 0.001, and a
    // bouncyness of 1.5 becomes 1.
    const float density = Clamped(spawnArgs.GetFloat("density", "0.5"), 0.001f, 1000.0f);
    const float friction = Clamped(spawnArgs.GetFloat("friction", "0.05"), 0.0f, 1.0f);
    const float bouncyness = Clamped(spawnArgs.GetFloat("bouncyness", "0.6"), 0.0f, 1.0f);

    rigidBody.SetSelf(this);
    rigidBody.SetClipModel(new vxClipModel(trm), density);
    rigidBody.SetOrigin(PhysicsObject()->GetOrigin(0), -1);
    rigidBody.SetAxis(PhysicsObject()->GetAxis(0), -1);
    rigidBody.SetBouncyness(bouncyness);
    rigidBody.SetFriction(0.6f, 0.6f, friction);
    rigidBody.SetGravity(gameLocal->GetGravity());
    rigidBody.SetContents(CONTENTS_RENDERMODEL, -1);
    rigidBody.SetClipMask(MOVEABLE_ITEM_CLIP_MASK, -1);
    // Must come after the origin and axis were copied. Once swapped, PhysicsObject() returns
    // rigidBody itself and the position of the previous physics object can no longer be read
    // through it.
    ReplacePhysicsObject(&rigidBody);

    smokeTrail = nullptr;
    smokeTrailStartTime = 0;
    const char* smokeName = spawnArgs.GetString("smoke_trail", "");
    // Without a smoke_trail key the trail stays null and THINK_PARTICLES is not set here, so Think
    // skips the smoke step.
    if (smokeName[0]) {
        smokeTrail = FindParticle(smokeName);
        smokeTrailStartTime = gameLocal->time;
        SetActivityFlags(THINK_PARTICLES);
    }
}

// Physics runs first so that the trigger link, the smoke and the presented model all use this
// frame's position.
void vxMoveableItem::Think() {
    RunPhysics();
    if ((thinkFlags & THINK_PHYSICS) && pickupTrigger) {
        // The trigger follows the body without turning with it.
        pickupTrigger->Link(gameLocal->clip, this, 0, PhysicsObject()->GetOrigin(0), mat3Identity);
    }
    if (thinkFlags & THINK_PARTICLES) {
        // A new random value is drawn each frame, so successive puffs of one trail differ.
        const float diversity = gameLocal->random.CRandomFloat();
        const bool emitting =
            gameLocal->smokeParticles &&
            gameLocal->smokeParticles->EmitSmoke(smokeTrail, smokeTrailStartTime, diversity,
                                                 PhysicsObject()->GetOrigin(0), PhysicsObject()->GetAxis(0));
        // Emission also counts as ended when there is no smoke system. Clearing the flag stops
        // further attempts, and the zero start time records the end for SmokeTrailStartTime and
        // the save game.
        if (!emitting) {
            smokeTrailStartTime = 0;
            ClearActivityFlags(THINK_PARTICLES);
        }
    }
    vxItem::Present();
    if (thinkFlags & THINK_DAMAGE_EFFECTS) {
        UpdateDamageEffects();
    }
}

// The two steps run in order: if GiveToPlayer refuses, FinishPickup is not called, and a refusal
// by either leaves the trigger armed for another try.
bool vxMoveableItem::Pickup(vxPlayer* player) {
    if (!GiveToPlayer(player) || !FinishPickup(player)) {
        return false;
    }
    if (pickupTrigger) {
        // The trigger is kept, with empty contents, rather than freed, because Respawn arms this
        // same clip model again.
        pickupTrigger->SetContents(0);
    }
    return true;
}

// The base class respawns first; the trigger is then linked where the body is at that moment, with
// the same unrotated axis Think uses.
void vxMoveableItem::Respawn() {
    vxItem::Respawn();
    // A respawned item is touched through its trigger again, and its body is back to what it
    // was before the pickup.
    rigidBody.SetContents(CONTENTS_RENDERMODEL, -1);
    if (pickupTrigger) {
        pickupTrigger->SetContents(CONTENTS_TRIGGER);
        pickupTrigger->Link(gameLocal->clip, this, 0, PhysicsObject()->GetOrigin(0), mat3Identity);
    }
}

// Leaves a puff of smoke_gib at the place where the model was last drawn, then removes the item.
// The damage definition's name is not used.
void vxMoveableItem::Event_Gib(const char*) {
    const char* smokeName = spawnArgs.GetString("smoke_gib", "");
    if (smokeName[0] && gameLocal->smokeParticles) {
        gameLocal->smokeParticles->EmitSmoke(FindParticle(smokeName), gameLocal->time, gameLocal->random.CRandomFloat(),
                                             renderEntity.origin, renderEntity.axis);
    }
    // Posting the removal, even with no delay, lets this handler finish before the item is
    // deleted.
    PostEventAfterMs(&EV_ImmediateRemove, 0);
}

// The body's state is all an item of this class sends; trigger and smoke trail are not part of the
// snapshot. ReadFromSnapshot must read the same fields.
void vxMoveableItem::WriteToSnapshot(vxBitMsgDelta& msg) const { rigidBody.WriteToSnapshot(msg); }

void vxMoveableItem::ReadFromSnapshot(vxBitMsgDelta& msg) {
    rigidBody.ReadFromSnapshot(msg);
    // The model is refreshed only for a snapshot that changed something, which spares resting
    // items the work.
    if (msg.HasChanged()) {
        RefreshVisuals();
    }
}

// Restore reads these four records in the same order, so a field added here needs its counterpart
// at the same place there.
void vxMoveableItem::Save(vxSaveGame* savefile) const {
    savefile->WriteStaticObject(rigidBody);
    savefile->WriteClipModel(pickupTrigger);
    savefile->WriteParticle(smokeTrail);
    savefile->WriteInt(smokeTrailStartTime);
}

void vxMoveableItem::Restore(vxRestoreGame* savefile) {
    savefile->ReadStaticObject(rigidBody);
    // The body's state was read into the embedded member, so the item must be pointed at that
    // member again before its physics is used.
    StorePhysicsObject(&rigidBody);
    // Frees a trigger the item may already own, since the read below overwrites the pointer and
    // would leak it.
    FreeTrigger();
    savefile->ReadClipModel(pickupTrigger);
    if (pickupTrigger) {
        // The trigger is this item's and always in the clip world, whatever entity the file
        // named for it: a link to another entity would hand that one the touches.
        pickupTrigger->Unlink();
        pickupTrigger->Link(gameLocal->clip, this, 0, pickupTrigger->GetOrigin(), mat3Identity);
    }
    savefile->ReadParticle(smokeTrail);
    savefile->ReadInt(smokeTrailStartTime);
}

// Replaces just the giving step; the inherited Pickup still finishes the pickup and disarms the
// trigger.
bool vxMoveablePDAItem::GiveToPlayer(vxPlayer* player) { return vxPDAItem::GivePDAOf(*this, player); }

void vxMoveableItemInteract::Spawn() { SetShellMaterial("itemInteractHighlightShell"); }

bool vxMoveableItemInteract::CanInteract(int flags) const { return InteractItemCanInteract(*this, flags); }

// Touch and use both go to shared functions for interactive items; the trace is dropped here, as
// are the flags in Event_Interact.
void vxMoveableItemInteract::Event_Touch(vxEntity* other, vxTraceResult*) { InteractItemTouched(this, other); }

void vxMoveableItemInteract::Event_Interact(vxEntity* player, int) { InteractItemUsed(this, player); }

// Builds a spawn dictionary, spawns the entity and then treats two cases differently. A plain
// vxItem keeps its spawn placement and gets no removal event here, so axis, velocity and
// removeDelay do not affect it. Anything else is placed, pushed and scheduled for removal. Returns
// null when the spawn fails.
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
    // Set for a non-zero delay, together with the EV_Activate event posted below, which arrives
    // after that delay with the item as its own activator.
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
    // Three cases: 0 means the default lifetime of 300000 ms, 5000 removes the item after five
    // seconds, and a negative value such as -1 posts no removal at all.
    if (removeDelay == 0) {
        ent->PostEventAfterMs(&EV_ImmediateRemove, DROPPED_LIFETIME_MS);
    } else if (removeDelay > 0) {
        ent->PostEventAfterMs(&EV_ImmediateRemove, removeDelay);
    }
    return ent;
}

// Spawns an item for each key that starts with def_drop, the type and Item, then applies the skin
// named by skin_drop plus the type. For type Head, the key def_dropHeadItem2 names the item class,
// and dropHeadItem2Joint, dropHeadItem2Rotation and dropHeadItem2Offset place it. The list is
// optional and receives the items that did spawn.
void vxItem::DropItemsByPrefix(vxEntity* ent, const char* type, vxList<vxEntity*>* list) {
    if (dropItemsHook) {
        dropItemsHook(ent, type, list);
        return;
    }
    const vxStr prefix = Joined("def_drop", type, "Item");
    for (const vxKeyValue* kv = ent->spawnArgs.MatchPrefix(prefix.c_str()); kv;
         kv = ent->spawnArgs.MatchPrefix(prefix.c_str(), kv)) {
        const vxStr& key = kv->GetKey();
        // Keys with these endings describe placement, so their values must not be taken for item
        // classes.
        if (EndsWith(key, "Joint") || EndsWith(key, "Rotation")) {
            continue;
        }
        // Skips the four characters of "def_", so def_dropItem1 becomes dropItem1, the stem of the
        // companion keys.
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
        // Entities that are not animated, unknown joints and failed transforms all end up here:
        // the item is still dropped, from the entity's own origin and axis, after a warning.
        if (!placed) {
            gameLocal->PrintWarning("%s refers to invalid joint '%s' on entity '%s'\n", jointKey.c_str(), jointName,
                                    ent->Name());
            origin = ent->PhysicsObject()->GetOrigin(0);
            axis = ent->PhysicsObject()->GetAxis(0);
        }

        vxAngles angles(0.0f, 0.0f, 0.0f);
        const char* forced = g_dropItemRotation.GetString();
        // A non-empty g_dropItemRotation overrides the Rotation key of all items dropped. Numbers
        // missing from its text leave their angles at zero.
        if (forced && forced[0]) {
            std::sscanf(forced, "%f %f %f", &angles.pitch, &angles.yaw, &angles.roll);
        } else {
            ent->spawnArgs.GetAngles(Joined(base.c_str(), "Rotation").c_str(), "0 0 0", angles);
        }
        axis = angles.ToMat3() * axis;
        vxVec3 offset;
        ent->spawnArgs.GetVector(Joined(base.c_str(), "Offset").c_str(), "0 0 0", offset);
        // The offset is added as it stands, in world directions; neither the joint's axis nor the
        // rotation turns it.
        origin += offset;

        // Dropped at rest, with no activation delay, with the default lifetime and with the floor
        // flag set.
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
