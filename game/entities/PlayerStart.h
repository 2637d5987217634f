// vxPlayerStart, where a player starts or respawns. A stand-in until the map entities land: it
// is the entity base alone, spawned from its keys.
#ifndef VX_GAME_ENTITIES_PLAYERSTART_H
#define VX_GAME_ENTITIES_PLAYERSTART_H

#include "game/entities/Entity.h"

class vxPlayerStart : public vxEntity {
public:
    CLASS_PROTOTYPE(vxPlayerStart);
};

#endif
