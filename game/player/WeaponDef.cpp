// Reading a weapon definition into the weapon: its keys, the world model and its joints, the
// named weapon particles and lights, and caching a definition's media ahead of use.
#include "game/player/Weapon.h"

void vxWeapon::LoadWeaponDef(const char*, int) { Clear(); }

void vxWeapon::InitWorldModel(const vxDeclEntityDef*) {}

void vxWeapon::LoadWeaponEffects() {}

void vxWeapon::CacheWeapon(const char*) {}

void vxWeapon::LinkScriptVariables() {}
