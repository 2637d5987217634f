// The debris stand-in's record; it places and launches nothing.
#include "game/items/Debris.h"

CLASS_DECLARATION(vxEntity, vxDebris)
END_CLASS

void vxDebris::PlaceAt(vxEntity*, const vxVec3&, const vxMat3&) {}

void vxDebris::Launch() {}
