// The moveable stand-in's record.
#include "game/movers/Moveable.h"

CLASS_DECLARATION(vxEntity, vxMoveable)
END_CLASS
