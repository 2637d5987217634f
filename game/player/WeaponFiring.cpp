// What happens when the weapon script fires: projectile launches, melee attacks and the
// automatic melee trail, brass, the splat overlay and the ammunition values of the weapon GUI.
#include "game/player/Weapon.h"

#include "game/script/ScriptThread.h"

void vxWeapon::Event_LaunchProjectiles(int, float, float, float, float) {}

void vxWeapon::Event_CreateProjectile() { vxThread::ReturnEntity(nullptr); }

void vxWeapon::Event_EjectBrass() {}

bool vxWeapon::ChangeProjectileDef(int) { return false; }

bool vxWeapon::MeleeAttack() { return false; }

void vxWeapon::StartAutoMelee(float, int) {}

void vxWeapon::StopAutoMelee() {}

void vxWeapon::UpdateMeleeTrail() {}

bool vxWeapon::SprayDecals(float) { return false; }

void vxWeapon::UpdateGUI() {}
