// What the weapon shows besides its model: the muzzle flash and the flashlight, the nozzle fade,
// muzzle and strike smoke, the named weapon particles and lights, the flash's shader parameters
// and the weapon's skin.
#include "game/player/Weapon.h"

#include "game/script/ScriptThread.h"

bool vxWeapon::GetGlobalJointTransform(int, vxVec3& offset, vxMat3& axis) {
    offset = PhysicsObject()->GetOrigin();
    axis = PhysicsObject()->GetAxis();
    return false;
}

void vxWeapon::MuzzleFlashLight() {}

void vxWeapon::Event_Flashlight(int) {}

void vxWeapon::AlertMonsters() {}

void vxWeapon::UpdateNozzleFx() {}

void vxWeapon::UpdateMuzzleSmoke() {}

void vxWeapon::UpdateStrikeSmoke() {}

void vxWeapon::UpdateMuzzleFlash() {}

void vxWeapon::UpdateWeaponEffects() {}

void vxWeapon::StopWeaponEffects() {}

void vxWeapon::Event_StartWeaponParticle(const char*) {}

void vxWeapon::Event_StopWeaponParticle(const char*) {}

void vxWeapon::Event_StartWeaponLight(const char*) {}

void vxWeapon::Event_StopWeaponLight(const char*) {}

void vxWeapon::Event_SetLightParm(int, float) {}

void vxWeapon::Event_GetLightParm(int) { vxThread::ReturnFloat(0.0f); }

void vxWeapon::Event_SetLightParms(float, float, float, float) {}

void vxWeapon::Event_SetSkin(const char*) {}

void vxWeapon::UpdateSkin() {}
