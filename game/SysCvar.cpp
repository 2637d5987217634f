// The game's console variables.
#include "game/SysCvar.h"

vxCVar g_debugTriggers("g_debugTriggers", "0", CVF_GAME | CVF_BOOL, "");
