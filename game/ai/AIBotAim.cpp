#include "game/ai/AIBot.h"

#include "game/GameServices.h"
#include "game/items/Projectile.h"

// Until the bot's own aiming lands, the slots answer as the monster's.
bool vxAI_Bot::GetAimDir(const vxVec3& firePos, vxEntity* aimAtEnt, const vxEntity* ignore, vxVec3& aimDir) {
    return vxAI::GetAimDir(firePos, aimAtEnt, ignore, aimDir);
}
void vxAI_Bot::InitMissileLaunchOffsets() { vxAI::InitMissileLaunchOffsets(); }
void vxAI_Bot::UpdateEnemyPosition() { vxAI::UpdateEnemyPosition(); }
void vxAI_Bot::CreateProjectileClipModel() { vxAI::CreateProjectileClipModel(); }
vxProjectile* vxAI_Bot::CreateProjectile(const vxVec3& pos, const vxVec3& dir) {
    const vxBotWeapon* w = CurrentWeaponRecord();
    if (!w || !w->projectileDef) {
        return nullptr;
    }
    if (!projectile.GetEntity()) {
        vxEntity* ent = nullptr;
        gameLocal->SpawnEntityFromDict(*w->projectileDef, &ent);
        if (!ent) {
            gameLocal->RaiseError("Could not spawn entityDef '%s'", w->projectileDef->GetString("classname"));
        }
        if (!ent->IsOfClass(vxProjectile::Type)) {
            const vxStr className = ent->ClassName();
            delete ent;
            gameLocal->RaiseError("'%s' is not an vxProjectile", className.c_str());
        }
        projectile = ent;
    }
    vxProjectile* proj = static_cast<vxProjectile*>(projectile.GetEntity());
    proj->PrepareLaunch(this, pos, dir);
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
