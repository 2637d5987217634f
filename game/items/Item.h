// vxItem, the pick-up item: a map entity a player collects by walking into it or activating it.
// A taken item hands its contents to the player, plays its sound, fires its targets and hides,
// then respawns, stays hidden (carried, objective) or removes itself. While waiting it may spin
// and bob and draws a pulsing highlight shell, a second render entity driven by a render-time
// callback. The drop services that other classes call live here too (MoveableItem.cpp).
#ifndef VX_GAME_ITEMS_ITEM_H
#define VX_GAME_ITEMS_ITEM_H

#include "core/lib/List.h"
#include "game/entities/Entity.h"

class vxMat3;
class vxMaterial;
class vxPlayer;
class vxVec3;

extern const vxEventDef EV_DropToFloor;
extern const vxEventDef EV_RespawnItem;
extern const vxEventDef EV_RespawnFx;
extern const vxEventDef EV_CheckWeaponNum;
extern const vxEventDef EV_GetPlayerPos;
extern const vxEventDef EV_HideObjective;
extern const vxEventDef EV_CamShot;

class vxItem : public vxEntity {
public:
    CLASS_PROTOTYPE(vxItem);

    // The item's network events, after the entity base's two.
    enum { EVENT_PICKUP = 2, EVENT_RESPAWN = 3, EVENT_RESPAWNFX = 4 };

    vxItem();
    ~vxItem() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void Present() override;
    void ClientThink() override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;
    bool ClientReceiveEvent(int event, int time, const vxBitMsg& msg) override;

    virtual bool GiveToPlayer(vxPlayer* player);
    virtual bool Pickup(vxPlayer* player);
    // The rest of a pickup whose contents were given.
    bool FinishPickup(vxPlayer* player);
    // Every "inv_" key, without the prefix.
    void GetAttributes(vxDict& attributes) const;
    void UpdateShell();
    static bool ModelCallback(renderEntity_t* renderEntity, const renderView_t* renderView);
    void SetShellMaterial(const char* name);

    bool PickupEnabled() const { return pickupEnabled; }
    bool Spins() const { return spin; }
    bool Pulses() const { return pulse; }
    int ShellHandle() const { return shellHandle; }
    int WeaponIndex() const { return weaponIndex; }
    const vxVec3& RestOrigin() const { return restOrigin; }
    int PulseStartTime() const { return pulseStartTime; }
    const vxMaterial* ShellMaterial() const { return shellMaterial; }

    // Test points of the drop services: when set, the call goes to the hook instead.
    typedef void (*dropItemsHook_t)(vxEntity* ent, const char* type, vxList<vxEntity*>* list);
    typedef vxEntity* (*dropHook_t)(const char* classname, const vxVec3& origin, const vxMat3& axis,
                                    const vxVec3& velocity, int activateDelay, int removeDelay, bool dropToFloor);

    // Spawns the items of the entity's keys that begin with "def_drop" + type + "Item" at their
    // joints, appends each to the list when there is one, and applies "skin_drop" + type.
    static void DropItemsByPrefix(vxEntity* ent, const char* type, vxList<vxEntity*>* list);
    // Spawns the class marked as dropped at the origin; a moveable item (or a non-item) also gets
    // the axis and velocity and a timed removal. Null when nothing spawned.
    static vxEntity* SpawnDroppedItem(const char* classname, const vxVec3& origin, const vxMat3& axis,
                                      const vxVec3& velocity, int activateDelay, int removeDelay, bool dropToFloor);

    static dropItemsHook_t dropItemsHook;
    static dropHook_t dropHook;

protected:
    void CallPickupScript();
    void FreeShell();
    // What "respawn" does on the server and its event on a client.
    virtual void Respawn();
    void StartRespawnFx();

    void Event_DropToFloor();
    void Event_Touch(vxEntity* other, vxTraceResult* trace);
    void Event_Activate(vxEntity* activator);
    void Event_Respawn();
    void Event_RespawnFx();
    void Event_CheckWeaponNum();

    bool pickupEnabled;
    int weaponIndex;
    vxVec3 restOrigin;
    bool spin;
    bool pulse;
    int shellHandle;
    const vxMaterial* shellMaterial;
    bool shellSeen;
    int pulseStartTime;
    int lastPulseCycle;
    int lastShellViewTime;
};

// The shell's pulse for a fraction of its two-second cycle: up over 0.1, held, down, off.
float ItemShellPulse(float frac);

#endif
