// The item stand-in.
#include "game/items/Item.h"

vxItem::dropItemsHook_t vxItem::dropItemsHook = nullptr;
vxItem::dropHook_t vxItem::dropHook = nullptr;

void vxItem::DropItemsByPrefix(vxEntity* ent, const char* type, vxList<vxEntity*>* list) {
    if (dropItemsHook) {
        dropItemsHook(ent, type, list);
    }
}

vxEntity* vxItem::SpawnDroppedItem(const char* classname, const vxVec3& origin, const vxMat3& axis,
                                   const vxVec3& velocity, int activateDelay, int removeDelay, bool dropToFloor) {
    return dropHook ? dropHook(classname, origin, axis, velocity, activateDelay, removeDelay, dropToFloor) : nullptr;
}
