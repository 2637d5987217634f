// The moveable item stand-in's record.
#include "game/items/MoveableItem.h"

CLASS_DECLARATION(vxEntity, vxMoveableItem)
END_CLASS
