// The actor stand-in's record.
#include "game/actors/Actor.h"

CLASS_DECLARATION(vxAFEntity_Base, vxActor)
END_CLASS

vxActor::vxActor() : viewAxis(mat3Identity), viewAnglesOffset(0.0f, 0.0f, 0.0f) {}
