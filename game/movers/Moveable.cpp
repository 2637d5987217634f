// The moveable stand-in's record and damage switch.
#include "game/movers/Moveable.h"

CLASS_DECLARATION(vxEntity, vxMoveable)
END_CLASS

void vxMoveable::EnableDamage(bool enable, float duration) {
    canDamage = enable;
    damageEndTime = enable && duration > 0.0f ? gameLocal->time + static_cast<int>(duration * 1000.0f) : 0;
}
