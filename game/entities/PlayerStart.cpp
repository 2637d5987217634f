// The player start's record.
#include "game/entities/PlayerStart.h"

CLASS_DECLARATION(vxEntity, vxPlayerStart)
END_CLASS
