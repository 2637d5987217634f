// vxMoveable, the loose objects with rigid-body physics (barrels and the like). A stand-in until
// the moveables arrive: its record, which the pusher's moveables-only pushes and the player's
// wall test look for.
#ifndef VX_GAME_MOVERS_MOVEABLE_H
#define VX_GAME_MOVERS_MOVEABLE_H

#include "game/entities/Entity.h"

class vxMoveable : public vxEntity {
public:
    CLASS_PROTOTYPE(vxMoveable);
};

#endif
