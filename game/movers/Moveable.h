// vxMoveable, the loose objects with rigid-body physics (barrels and the like). A stand-in until
// the moveables arrive: its record, which the pusher's moveables-only pushes and the player's
// wall test look for, and the switch of its collision damage that throwers set.
#ifndef VX_GAME_MOVERS_MOVEABLE_H
#define VX_GAME_MOVERS_MOVEABLE_H

#include "game/entities/Entity.h"

class vxMoveable : public vxEntity {
public:
    CLASS_PROTOTYPE(vxMoveable);

    // Lets the moveable deal collision damage; with a time, only for that many seconds.
    void EnableDamage(bool enable, float duration);
    bool DamageEnabled() const { return canDamage; }
    // The game time the damage switches back off; 0 for never.
    int DamageEndTime() const { return damageEndTime; }

private:
    bool canDamage = false;
    int damageEndTime = 0;
};

#endif
