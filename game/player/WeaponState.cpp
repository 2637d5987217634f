// The weapon's script state machine and per-frame update: states and the thread, attacks, the
// lower and raise offset move, hiding, the owner's death, theft, cinematics and ammunition.
#include "game/player/Weapon.h"

void vxWeapon::SetState(const char*, int) {}

void vxWeapon::UpdateScript() {}

void vxWeapon::PresentWeapon() {}

void vxWeapon::EnterCinematic() {}

void vxWeapon::ExitCinematic() {}

void vxWeapon::NetCatchup() {}

void vxWeapon::Raise() {}

void vxWeapon::PutAway() {}

void vxWeapon::BeginSpecial(bool) {}

void vxWeapon::EndSpecial() {}

void vxWeapon::BeginAttack() {}

void vxWeapon::EndAttack() {}

bool vxWeapon::IsReady() const { return false; }

bool vxWeapon::IsReloading() const { return status == WP_RELOADING; }

bool vxWeapon::IsHolstered() const { return status == WP_HOLSTERED; }

int vxWeapon::OffsetMoveStartTime() const { return 0; }

void vxWeapon::LowerWeapon() {}

void vxWeapon::RaiseWeapon() {}

void vxWeapon::HideWeapon() {}

void vxWeapon::ShowWeapon() {}

void vxWeapon::HideWorldModel() {}

void vxWeapon::ShowWorldModel() {}

void vxWeapon::OwnerDied() {}

void vxWeapon::WeaponStolen() {}

void vxWeapon::AddToClip(int) {}

void vxWeapon::UseAmmo(int) {}

int vxWeapon::AmmoAvailable() const { return 0; }

int vxWeapon::TotalAmmoCount() const { return 0; }

void vxWeapon::GetWeaponAngleOffsets(int* average, float* scale, float* max) const {
    *average = weaponAngleOffsetAverages;
    *scale = weaponAngleOffsetScale;
    *max = weaponAngleOffsetMax;
}

void vxWeapon::GetWeaponTimeOffsets(float* time, float* scale) const {
    *time = weaponOffsetTime;
    *scale = weaponOffsetScale;
}
