// The item kinds: what the item gives (a powerup, a video disc, a PDA), and the entities that take
// an item out of the inventory again, one of them closing an objective on the HUD.
#ifndef VX_GAME_ITEMS_ITEMKINDS_H
#define VX_GAME_ITEMS_ITEMKINDS_H

#include "game/items/Item.h"

class vxItemPowerup : public vxItem {
public:
    CLASS_PROTOTYPE(vxItemPowerup);

    vxItemPowerup() : powerupTime(0), powerupType(0) {}

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    bool GiveToPlayer(vxPlayer* player) override;

    int PowerupTime() const { return powerupTime; }
    int PowerupType() const { return powerupType; }

private:
    int powerupTime;  // seconds
    int powerupType;
};

class vxVideoCDItem : public vxItem {
public:
    CLASS_PROTOTYPE(vxVideoCDItem);
    void Spawn() {}
    bool GiveToPlayer(vxPlayer* player) override;
};

class vxPDAItem : public vxItem {
public:
    CLASS_PROTOTYPE(vxPDAItem);
    bool GiveToPlayer(vxPlayer* player) override;
};

// Takes the inventory item named by "remove" from the player that activates it.
class vxItemRemover : public vxEntity {
public:
    CLASS_PROTOTYPE(vxItemRemover);
    void Spawn() {}
    void RemoveItem(vxPlayer* player);

private:
    void Event_Activate(vxEntity* activator);
};

// Once its objective enabled it ("objEnabled"), takes the named item from the local player and
// shows the objective as completed until the player walks away.
class vxObjectiveComplete : public vxItemRemover {
public:
    CLASS_PROTOTYPE(vxObjectiveComplete);

    vxObjectiveComplete() : playerPosition(0.0f, 0.0f, 0.0f) {}

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    const vxVec3& PlayerPosition() const { return playerPosition; }

private:
    void Event_Activate(vxEntity* activator);
    void Event_GetPlayerPos();
    void Event_HideObjective(vxEntity* player);

    vxVec3 playerPosition;
};

#endif
