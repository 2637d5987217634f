// What the animation sources share among themselves: the entity actions that frame commands and
// the animator reach through one file (AnimFrameCommands.cpp), and the console-name check of
// "recordDemo" and "aviGame".
#ifndef VX_GAME_ANIM_ANIMLOCAL_H
#define VX_GAME_ANIM_ANIMLOCAL_H

class vxDeclSkin;
class vxEntity;
class vxSoundShader;
class vxScriptFunction;

// Whether a name is a plain path: letters, digits, "_", "/", ".", "-", and no "..".
bool IsSafeConsoleName(const char* name);

void FrameCommand_CallFunction(vxEntity* ent, const vxScriptFunction* function);
void FrameCommand_CallObjectFunction(vxEntity* ent, const char* functionName);
void FrameCommand_CallWeaponFunction(vxEntity* ent, const char* functionName);
// False when the spawn key names no sound.
bool FrameCommand_PlaySoundByKey(vxEntity* ent, const char* key, int channel, int soundShaderFlags);
void FrameCommand_StartSoundShader(vxEntity* ent, const vxSoundShader* shader, int channel, int soundShaderFlags);
bool FrameCommand_CanChatter(vxEntity* ent);
void FrameCommand_SetSkin(vxEntity* ent, const vxDeclSkin* skin);
void Animator_SetActivityFlags(vxEntity* ent, int flags);
void Animator_ClearActivityFlags(vxEntity* ent, int flags);

#endif
