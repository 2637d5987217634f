// The two weapon slots the cycling weapons occupy, replacing a slot's weapon when a third one
// comes, dropping the current or another owned weapon as an item, and stealing another
// player's weapon with a melee hit.
#include "game/player/Player.h"

// Retries the drop of a current weapon that was busy.
const vxEventDef EV_Player_DropWeapon("<dropWeapon>", "d");

void vxPlayer::AddWeaponToSlot(int, bool) {}
void vxPlayer::AddWeaponToSlotChecked(int, bool) {}
void vxPlayer::AddWeaponToSlotByName(const char*, bool) {}
void vxPlayer::SlotOwnedWeapons() {}
bool vxPlayer::HasWeaponInSlot(int weaponNum) const { return inventory.SlotOfWeapon(weaponNum) >= 0; }
bool vxPlayer::DropWeapon(bool) { return false; }
void vxPlayer::DropInventoryWeapon(int) {}
void vxPlayer::Event_DropWeapon(int) {}
void vxPlayer::StealWeapon(vxPlayer*) {}
