// vxItem, the pick-up items. A stand-in until the items arrive: the drop of the items an entity
// names in its keys, and the dropped item a breaking object spawns. Both go through hooks, so
// tests can record them; without a hook nothing drops.
#ifndef VX_GAME_ITEMS_ITEM_H
#define VX_GAME_ITEMS_ITEM_H

#include "core/lib/List.h"

class vxEntity;
class vxMat3;
class vxVec3;

class vxItem {
public:
    typedef void (*dropItemsHook_t)(vxEntity* ent, const char* type, vxList<vxEntity*>* list);
    typedef vxEntity* (*dropHook_t)(const char* classname, const vxVec3& origin, const vxMat3& axis,
                                    const vxVec3& velocity, int activateDelay, int removeDelay, bool dropToFloor);

    // Spawns the items of the entity's keys that begin with "def_drop" + type + "Item", appends
    // each to the list when there is one, and applies "skin_drop" + type.
    static void DropItemsByPrefix(vxEntity* ent, const char* type, vxList<vxEntity*>* list);
    // Spawns the item class marked as dropped at the origin and tosses it with the velocity; null
    // when nothing spawned.
    static vxEntity* SpawnDroppedItem(const char* classname, const vxVec3& origin, const vxMat3& axis,
                                      const vxVec3& velocity, int activateDelay, int removeDelay, bool dropToFloor);

    static dropItemsHook_t dropItemsHook;
    static dropHook_t dropHook;
};

#endif
