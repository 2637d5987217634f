// The item stand-in.
#include "game/items/Item.h"

vxItem::dropHook_t vxItem::dropItemsHook = nullptr;

void vxItem::DropItemsByPrefix(vxEntity* ent, const char* type, vxList<vxEntity*>* list) {
    if (dropItemsHook) {
        dropItemsHook(ent, type, list);
    }
}
