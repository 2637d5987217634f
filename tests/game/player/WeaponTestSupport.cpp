// The stand-in weapon class's events.
#include "tests/game/player/WeaponTestSupport.h"

namespace weapontest {

// Connects the weapon script's events to the handlers of the test weapon class. The type pointer
// is null except during a WeaponTest, whose constructor sets it to the class record built with
// this table.
vxClassRecord* vxStateWeapon::type = nullptr;

// The record receives a bare pointer without a count, so the null entry must stay last.
const vxEventCallback vxStateWeapon::callbacks[] = {
    EVENT(EV_Weapon_State, vxStateWeapon::State) EVENT(EV_Weapon_WeaponReady, vxStateWeapon::Ready) EVENT(
        EV_Weapon_WeaponOutOfAmmo, vxStateWeapon::OutOfAmmo) EVENT(EV_Weapon_WeaponReloading, vxStateWeapon::Reloading)
        EVENT(EV_Weapon_WeaponHolstered, vxStateWeapon::Holstered) EVENT(EV_Weapon_WeaponRising, vxStateWeapon::Rising)
            EVENT(EV_Weapon_WeaponLowering, vxStateWeapon::Lowering) EVENT(EV_Weapon_AmmoInClip, vxStateWeapon::InClip)
                EVENT(EV_Weapon_AmmoAvailable, vxStateWeapon::Available) EVENT(EV_Weapon_ClipSize, vxStateWeapon::Size)
                    EVENT(EV_Weapon_AddToClip, vxStateWeapon::Add){nullptr, {nullptr, 0}}};

}  // namespace weapontest
