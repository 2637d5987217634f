// Item pickups, powerups, the health pool, objectives, checkpoints, secrets and score.
#include "game/player/Player.h"

bool vxPlayer::GiveItem(vxEntity*) { return false; }
void vxPlayer::GiveItemByClass(const char*) {}
void vxPlayer::SpawnAllWeapons() {}
int vxPlayer::WeaponIndexForItem(const vxEntity*) const { return -1; }
bool vxPlayer::GiveInventoryItem(const vxDict*) { return false; }
void vxPlayer::RemoveInventoryItemByName(const char*) {}
void vxPlayer::ClearPowerUp(int) {}
void vxPlayer::ClearPowerUps() {}
float vxPlayer::PowerUpModifier(int) { return 1.0f; }
void vxPlayer::AddObjective(const char*, const char*, const char*) {}
void vxPlayer::CompleteObjective(const char*) {}
void vxPlayer::UpdateObjectiveInfo() {}
void vxPlayer::GiveSecurity(const char*) {}
void vxPlayer::ReachCheckpoint(vxEntity*, bool) {}
void vxPlayer::FoundSecret() {}
