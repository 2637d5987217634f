// vxMoveableItem, an item with rigid-body physics: it falls, tumbles and bounces like a loose
// object, and players pick it up by touching a trigger box that follows it without turning.
// vxMoveablePDAItem gives a PDA; vxMoveableItemInteract is offered as an interaction. The drop
// services of vxItem live in the same source file.
#ifndef VX_GAME_ITEMS_MOVEABLEITEM_H
#define VX_GAME_ITEMS_MOVEABLEITEM_H

#include "game/items/Item.h"
#include "game/physics/Physics_RigidBody.h"

class vxClipModel;
class vxDeclParticle;

class vxMoveableItem : public vxItem {
public:
    CLASS_PROTOTYPE(vxMoveableItem);

    vxMoveableItem();
    ~vxMoveableItem() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;
    bool Pickup(vxPlayer* player) override;

    const vxPhysics_RigidBody& Body() const { return rigidBody; }
    const vxClipModel* PickupTrigger() const { return pickupTrigger; }
    const vxDeclParticle* SmokeTrail() const { return smokeTrail; }
    int SmokeTrailStartTime() const { return smokeTrailStartTime; }

protected:
    void Respawn() override;

private:
    void FreeTrigger();
    void Event_DropToFloor() {}
    void Event_Gib(const char* damageDefName);

    vxPhysics_RigidBody rigidBody;
    vxClipModel* pickupTrigger;  // owned
    const vxDeclParticle* smokeTrail;
    int smokeTrailStartTime;  // 0: the trail has ended
};

class vxMoveablePDAItem : public vxMoveableItem {
public:
    CLASS_PROTOTYPE(vxMoveablePDAItem);
    bool GiveToPlayer(vxPlayer* player) override;
};

class vxMoveableItemInteract : public vxMoveableItem {
public:
    CLASS_PROTOTYPE(vxMoveableItemInteract);

    void Spawn();
    bool CanInteract(int flags) const override;

private:
    void Event_Touch(vxEntity* other, vxTraceResult* trace);
    void Event_Interact(vxEntity* player, int flags);
};

#endif
