// Spawning the player: the first spawn, the resets of every respawn, the weapon entity, the
// spawn point, the script variables, map restarts and the clip model.
#include "game/player/Player.h"

void vxPlayer::Spawn() {}
void vxPlayer::Init(bool) {}
void vxPlayer::LinkScriptVariables() {}
void vxPlayer::SetupWeaponEntity() {}

void vxPlayer::SelectInitialSpawnPoint(vxVec3& origin, vxAngles& angles) {
    origin.Zero();
    angles.Zero();
}

void vxPlayer::SpawnToPoint(const vxVec3&, const vxAngles&, bool) {}

void vxPlayer::SpawnFromSpawnSpot() {
    vxVec3 origin;
    vxAngles angles;
    SelectInitialSpawnPoint(origin, angles);
    SpawnToPoint(origin, angles, false);
}

void vxPlayer::SpawnAtCheckpoint() {}
void vxPlayer::Restart() {}
void vxPlayer::PrepareForMapRestart() {}
void vxPlayer::SetClipModel() {}
