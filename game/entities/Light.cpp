// The light's record.
#include "game/entities/Light.h"

CLASS_DECLARATION(vxEntity, vxLight)
END_CLASS
