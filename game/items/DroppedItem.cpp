// The dropped-item stand-in.
#include "game/items/DroppedItem.h"

// Forwards each drop and its arguments unchanged to dropHook, and answers null without spawning
// anything while no hook is set.
vxItem::dropHook_t vxItem::dropHook = nullptr;

vxEntity* vxItem::SpawnDroppedItem(const char* classname, const vxVec3& origin, const vxMat3& axis,
                                   const vxVec3& velocity, int activateDelay, int removeDelay, bool dropToFloor) {
    return dropHook ? dropHook(classname, origin, axis, velocity, activateDelay, removeDelay, dropToFloor) : nullptr;
}
