// vxMoveableItem, an item with rigid-body physics. A stand-in until the items arrive: its record;
// the item handles "gib" (EV_Gib), which the pusher sends to a blocking item that may be gibbed.
#ifndef VX_GAME_ITEMS_MOVEABLEITEM_H
#define VX_GAME_ITEMS_MOVEABLEITEM_H

#include "game/entities/Entity.h"

class vxMoveableItem : public vxEntity {
public:
    CLASS_PROTOTYPE(vxMoveableItem);
};

#endif
