// The weapon's save-game record, and the reversed bit byte its particle and light records keep
// there.
#include "game/player/Weapon.h"

uint8_t WeaponBitsToSave(uint8_t bits) {
    uint8_t saved = 0;
    for (int i = 0; i < 8; i++) {
        if (bits & (1 << i)) {
            saved = static_cast<uint8_t>(saved | (0x80 >> i));
        }
    }
    return saved;
}

uint8_t WeaponBitsFromSave(uint8_t saved) { return WeaponBitsToSave(saved); }

void vxWeapon::Save(vxSaveGame*) const {}

void vxWeapon::Restore(vxRestoreGame*) {}
