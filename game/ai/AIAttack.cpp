// The monster's ranged attacks: aiming, projectiles by fire mode, the muzzle and its flash light.
#include "game/ai/AI.h"

#include "game/items/Projectile.h"

bool vxAI::GetAimDir(const vxVec3&, vxEntity*, const vxEntity*, vxVec3& aimDir) {
    aimDir = viewAxis[0];
    return false;
}

void vxAI::InitMissileLaunchOffsets() {}

void vxAI::CreateProjectileClipModel() {}

vxProjectile* vxAI::CreateProjectile(const vxVec3&, const vxVec3&) { return nullptr; }

void vxAI::RemoveProjectile() {}

vxProjectile* vxAI::LaunchProjectile(const char*, vxEntity*, bool) { return nullptr; }

void vxAI::GetMuzzle(const char*, vxVec3& muzzle, vxMat3&) { muzzle = monsterPhysics.GetOrigin(); }

void vxAI::TriggerMuzzleFlash(const vxVec3&) {}

void vxAI::UpdateMuzzleFlash() {}
