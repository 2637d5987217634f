// The world entity's record.
#include "game/entities/WorldSpawn.h"

CLASS_DECLARATION(vxEntity, vxWorldspawn)
END_CLASS
