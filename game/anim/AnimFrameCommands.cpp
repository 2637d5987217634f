// The entity actions of frame commands and of the animator that the entity base does not offer
// yet. Each does nothing until it is wired to the entity's own operation.
#include "game/anim/AnimLocal.h"

// Runs the function on the game's frame-command thread with the entity as self.
void FrameCommand_CallFunction(vxEntity*, const vxScriptFunction*) {}

// Calls the function of that name in the entity's script object; a missing one is an error
// except on the test model.
void FrameCommand_CallObjectFunction(vxEntity*, const char*) {}

// The object call on a player's weapon entity; nothing for other entities.
void FrameCommand_CallWeaponFunction(vxEntity*, const char*) {}

// The entity's sound of a spawn key; answers true so that nothing warns before it is wired.
bool FrameCommand_PlaySoundByKey(vxEntity*, const char*, int, int) { return true; }

void FrameCommand_StartSoundShader(vxEntity*, const vxSoundShader*, int, int) {}

bool FrameCommand_CanChatter(vxEntity*) { return true; }

void FrameCommand_SetSkin(vxEntity*, const vxDeclSkin*) {}

void Animator_SetActivityFlags(vxEntity*, int) {}

void Animator_ClearActivityFlags(vxEntity*, int) {}
