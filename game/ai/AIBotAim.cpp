#include "game/ai/AIBot.h"

// Until the bot's own aiming lands, the slots answer as the monster's.
bool vxAI_Bot::GetAimDir(const vxVec3& firePos, vxEntity* aimAtEnt, const vxEntity* ignore, vxVec3& aimDir) {
    return vxAI::GetAimDir(firePos, aimAtEnt, ignore, aimDir);
}
void vxAI_Bot::InitMissileLaunchOffsets() { vxAI::InitMissileLaunchOffsets(); }
void vxAI_Bot::UpdateEnemyPosition() { vxAI::UpdateEnemyPosition(); }
void vxAI_Bot::CreateProjectileClipModel() { vxAI::CreateProjectileClipModel(); }
vxProjectile* vxAI_Bot::CreateProjectile(const vxVec3& pos, const vxVec3& dir) {
    // The current weapon's projectile, through the monster's spawn.
    const vxBotWeapon* w = CurrentWeaponRecord();
    if (!w || !w->projectileDef) {
        return nullptr;
    }
    const vxDict* ownDef = projectileDef;
    projectileDef = w->projectileDef;
    vxProjectile* proj = vxAI::CreateProjectile(pos, dir);
    projectileDef = ownDef;
    return proj;
}
vxProjectile* vxAI_Bot::LaunchProjectile(const char* jointName, vxEntity* target, bool clampToAttackCone) {
    return vxAI::LaunchProjectile(jointName, target, clampToAttackCone);
}
void vxAI_Bot::GetMuzzle(const char* jointName, vxVec3& muzzle, vxMat3& axis) {
    vxAI::GetMuzzle(jointName, muzzle, axis);
}
void vxAI_Bot::InitMuzzleFlash() { vxAI::InitMuzzleFlash(); }
void vxAI_Bot::TriggerMuzzleFlash(const vxVec3& muzzle) { vxAI::TriggerMuzzleFlash(muzzle); }
void vxAI_Bot::UpdateMuzzleFlash() { vxAI::UpdateMuzzleFlash(); }
