// The game's console variables.
#ifndef VX_GAME_SYSCVAR_H
#define VX_GAME_SYSCVAR_H

#include "framework/CVarSystem.h"

// Holds only extern declarations, so including it creates no console variable.
extern vxCVar g_debugTriggers;
extern vxCVar g_disasm;
extern vxCVar g_debugScript;
extern vxCVar g_gravity;

#endif
