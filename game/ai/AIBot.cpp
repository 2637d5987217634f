#include "game/ai/AIBot.h"

#include "game/GameServices.h"

vxAI_Bot::vxAI_Bot()
    : leaveNodeToFight(nullptr),
      sayHint(nullptr),
      canSpeak(false),
      currentWeapon(-1),
      lastEnemyUpdateTime(0),
      hitCheckResult(false),
      hitCheckTime(0),
      noSelfDamageResult(false),
      noSelfDamageTime(0),
      lastWeaponChangeTime(0),
      weaponChanged(nullptr),
      weaponNeedReload(nullptr) {
    weapons.SetGranularity(1);
    for (int& lock : botChatterLockTimes) {
        lock = gameLocal->time;
    }
}

vxAI_Bot::~vxAI_Bot() {}

void vxAI_Bot::Spawn() {}

void vxAI_Bot::Save(vxSaveGame*) const {}

void vxAI_Bot::Restore(vxRestoreGame*) {}

void vxAI_Bot::Show() { vxAI::Show(); }

void vxAI_Bot::Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) {
    vxAI::Killed(inflictor, attacker, damage, dir, location);
}
