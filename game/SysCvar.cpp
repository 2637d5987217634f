// The game's console variables.
#include "game/SysCvar.h"

vxCVar g_debugTriggers("g_debugTriggers", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_disasm("g_disasm", "0", CVF_GAME | CVF_BOOL,
                "disassemble script into base/script/disasm.txt on the local drive when script is compiled");
vxCVar g_debugScript("g_debugScript", "0", CVF_GAME | CVF_BOOL, "");
vxCVar g_gravity("g_gravity", "1066", CVF_GAME | CVF_FLOAT, "");
