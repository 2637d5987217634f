// The entity actions of frame commands and of the animator, in one place: those the entity base
// offers go to it; the rest do nothing until their owners exist (the player's weapon, the actor's
// chatter, the entity's sounds by spawn key).
#include "game/GameServices.h"
#include "game/anim/AnimLocal.h"
#include "game/entities/Entity.h"

// Runs the function on the game's frame-command thread with the entity as self.
void FrameCommand_CallFunction(vxEntity* ent, const vxScriptFunction* function) {
    gameLocal->CallFrameFunction(ent, function);
}

// Calls the function of that name in the entity's script object; a missing one is an error
// except on the test model.
void FrameCommand_CallObjectFunction(vxEntity* ent, const char* functionName) {
    gameLocal->CallFrameCommand(ent, functionName);
}

// The object call on a player's weapon entity; nothing until the player carries weapons.
void FrameCommand_CallWeaponFunction(vxEntity*, const char*) {}

bool FrameCommand_PlaySoundByKey(vxEntity* ent, const char* key, int channel, int soundShaderFlags) {
    return ent->PlaySoundByKey(key, channel, soundShaderFlags, false, nullptr);
}

void FrameCommand_StartSoundShader(vxEntity* ent, const vxSoundShader* shader, int channel, int soundShaderFlags) {
    ent->StartSoundShader(shader, channel, soundShaderFlags, false, nullptr);
}

// Only actors hold chatter back; every other entity may always speak.
bool FrameCommand_CanChatter(vxEntity*) { return true; }

void FrameCommand_SetSkin(vxEntity* ent, const vxDeclSkin* skin) { ent->SetSkin(skin); }

void Animator_SetActivityFlags(vxEntity* ent, int flags) { ent->SetActivityFlags(flags); }

void Animator_ClearActivityFlags(vxEntity* ent, int flags) { ent->ClearActivityFlags(flags); }
