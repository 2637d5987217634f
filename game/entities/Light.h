// vxLight, a light placed in the map. A stand-in until the light entity lands: it is the entity
// base alone, spawned from its keys, and the session lights the map itself.
#ifndef VX_GAME_ENTITIES_LIGHT_H
#define VX_GAME_ENTITIES_LIGHT_H

#include "game/entities/Entity.h"

class vxLight : public vxEntity {
public:
    CLASS_PROTOTYPE(vxLight);
};

#endif
