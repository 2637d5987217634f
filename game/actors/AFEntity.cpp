// The figure entity stand-in's record and the "gib" event definition.
#include "game/actors/AFEntity.h"

const vxEventDef EV_Gib("gib", "s");

CLASS_DECLARATION(vxEntity, vxAFEntity_Base)
END_CLASS

vxAFEntity_Base::vxAFEntity_Base() : afActive(false) {}
