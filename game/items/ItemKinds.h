// The item kinds: what the item gives (a powerup, a video disc, a PDA), the item offered as an
// interaction, the objective that opens the HUD's objective window, and the entities that take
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
    // The PDA gift of any item that carries one (the moveable PDA too).
    static bool GivePDAOf(vxItem& item, vxPlayer* player);
};

// What the interact items (the moveable one too) do when touched and used: a touch offers the
// interaction, or takes the item at once when the player holds its weapon in a slot.
void InteractItemTouched(vxItem* item, vxEntity* other);
void InteractItemUsed(vxItem* item, vxEntity* user);
bool InteractItemCanInteract(const vxItem& item, int flags);

// An item the player takes through the interaction key rather than by walking into it.
class vxItemInteract : public vxItem {
public:
    CLASS_PROTOTYPE(vxItemInteract);

    // The interaction kind an item offers.
    enum { INTERACTION_KIND = 1 };

    void Spawn();
    bool CanInteract(int flags) const override;

private:
    void Event_Touch(vxEntity* other, vxTraceResult* trace);
    void Event_Interact(vxEntity* player, int flags);
};

// A hidden marker: activated, it opens the objective window on the local player's HUD with a
// picture taken from a camera at map start, records the objective, enables its completion
// entity and closes the window once the player has walked away.
class vxObjective : public vxItem {
public:
    CLASS_PROTOTYPE(vxObjective);

    vxObjective() : playerPosition(0.0f, 0.0f, 0.0f) {}

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // The picture's path: the map's folder and the "screenshot" name as a ".tga"; false (and
    // an empty path) when the name cannot make a file of that folder.
    bool ScreenshotPath(vxStr& shot) const;
    const vxVec3& PlayerPosition() const { return playerPosition; }

private:
    void Event_Activate(vxEntity* activator);
    void Event_GetPlayerPos();
    void Event_HideObjective(vxEntity* player);
    void Event_CamShot();

    vxVec3 playerPosition;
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
