// vxEntity's record and its event "activate".
#include "game/Entity.h"

#include "game/GameServices.h"

const vxEventDef EV_Activate("activate", "e");

CLASS_DECLARATION(vxClass, vxEntity)
END_CLASS

vxEntity::vxEntity() : entityNumber(ENTITYNUM_NONE) {}
