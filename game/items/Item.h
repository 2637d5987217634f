// vxItem, the pick-up items. A stand-in until the items arrive: only the drop of the items an
// entity names in its keys. Drops go through dropItemsHook, so tests can record them.
#ifndef VX_GAME_ITEMS_ITEM_H
#define VX_GAME_ITEMS_ITEM_H

#include "core/lib/List.h"

class vxEntity;

class vxItem {
public:
    typedef void (*dropHook_t)(vxEntity* ent, const char* type, vxList<vxEntity*>* list);

    // Spawns the items of the entity's keys that begin with "def_drop" + type + "Item", appends
    // each to the list when there is one, and applies "skin_drop" + type. The stand-in drops
    // nothing.
    static void DropItemsByPrefix(vxEntity* ent, const char* type, vxList<vxEntity*>* list);

    static dropHook_t dropItemsHook;
};

#endif
