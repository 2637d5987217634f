// vxDebris, the small pieces a breaking object throws. A stand-in until the projectiles arrive:
// its record and the two calls a thrower makes; virtual so tests can record them.
#ifndef VX_GAME_ITEMS_DEBRIS_H
#define VX_GAME_ITEMS_DEBRIS_H

#include "game/entities/Entity.h"

class vxDebris : public vxEntity {
public:
    CLASS_PROTOTYPE(vxDebris);

    using vxEntity::PlaceAt;
    // Unbinds the piece and puts it at the origin with the axis, owned by owner.
    virtual void PlaceAt(vxEntity* owner, const vxVec3& origin, const vxMat3& axis);
    // Sends a placed piece off with its definition's velocity, spin and fuse.
    virtual void Launch();
};

#endif
