// vxWorldspawn, the world entity in slot 4094. A stand-in until the map entities land: it holds
// its slot and spawn arguments and does nothing else.
#ifndef VX_GAME_ENTITIES_WORLDSPAWN_H
#define VX_GAME_ENTITIES_WORLDSPAWN_H

#include "game/entities/Entity.h"

class vxWorldspawn : public vxEntity {
public:
    CLASS_PROTOTYPE(vxWorldspawn);
};

#endif
