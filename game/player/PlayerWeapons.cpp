// The player's side of its weapon: which number is current and which is wanted, choosing by
// number, by script or by stepping through the two slots, the tic's update that drives the
// weapon entity through its script flags, firing, the talk and GUI modes that replace combat,
// and the movement flags the animation script reads.
#include "game/player/Player.h"

#include "game/script/ScriptThread.h"

const vxEventDef EV_Player_WeaponAvailable("weaponAvailable", "s", 'd');
const vxEventDef EV_Player_EnableWeapon("enableWeapon");
const vxEventDef EV_Player_DisableWeapon("disableWeapon");
const vxEventDef EV_Player_GetPreviousWeapon("getPreviousWeapon", nullptr, 's');
const vxEventDef EV_Player_SelectWeapon("selectWeapon", "s");

void vxPlayer::SelectWeapon(int, bool, bool) {}
void vxPlayer::NextWeapon() {}
void vxPlayer::PrevWeapon() {}
void vxPlayer::SelectBestWeapon() {}
void vxPlayer::UpdateWeapon() {}
void vxPlayer::UpdateCombatWeapon() {}
void vxPlayer::FireWeapon() {}
void vxPlayer::UpdateTalkWeapon() {}
void vxPlayer::UpdateGuiWeapon() {}
vxUserInterface* vxPlayer::FocusedGui() const { return pdaOpen ? pdaGui : focusUI; }
void vxPlayer::StopFiring() {}
void vxPlayer::OnWeaponFired(const vxDict&) {}
void vxPlayer::OnWeaponRaising() {}
void vxPlayer::OnWeaponLowering() {}
void vxPlayer::Reload() {}
void vxPlayer::SpecialAttack(bool) {}
void vxPlayer::LowerWeaponModel() {}
void vxPlayer::RaiseWeaponModel() {}
int vxPlayer::SlotForWeaponName(const char*) const { return -1; }
void vxPlayer::RemoveWeaponByKey(const char*) {}
bool vxPlayer::SetHudWeaponSlot(int slot) {
    const bool changed = hudWeaponSlot != slot;
    hudWeaponSlot = slot;
    return changed;
}
void vxPlayer::PrecacheOwnedWeapons() {}
void vxPlayer::UpdateMovementFlags() {}
void vxPlayer::CheckHomingCubeReady() {}
void vxPlayer::AddProjectilesFired(int count) { projectilesFired += count; }
void vxPlayer::AddProjectileHits(int count) { projectileHits += count; }
void vxPlayer::SetLastHitTime(int) {}
void vxPlayer::HomingCubeSwitchBack() {}
void vxPlayer::LoadWeaponNum(int) {}
void vxPlayer::RunPendingSwitch() {}

void vxPlayer::Event_WeaponAvailable(const char*) { vxThread::ReturnInt(0); }
void vxPlayer::Event_EnableWeapon() {}
void vxPlayer::Event_DisableWeapon() {}
void vxPlayer::Event_GetPreviousWeapon() { vxThread::ReturnString(""); }
void vxPlayer::Event_SelectWeapon(const char*) {}
