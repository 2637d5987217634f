// What a hit costs the player, its feedback, the death with its respawn windows, suicide, the
// multiplayer death skin and the single-player heart rate.
#include "game/player/Player.h"

void vxPlayer::ComputeDamage(vxEntity*, vxEntity*, const vxDict&, float, int, int& healthDamage, int& armorSave) {
    healthDamage = 0;
    armorSave = 0;
}
void vxPlayer::KillSelf(bool, bool) {}
void vxPlayer::FaceKiller(vxEntity*, vxEntity*) {}
void vxPlayer::UpdateHeartRate() {}
void vxPlayer::UpdateDeathSkin(bool) {}
void vxPlayer::UpdateRespawn() {}
