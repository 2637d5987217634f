// What the bot tests share: a bot script object with the monster's variables and the bot's four,
// a figure with three weapon joints, and weapon definitions that bind to them.
#ifndef VX_TESTS_GAME_AI_AIBOTTESTSUPPORT_H
#define VX_TESTS_GAME_AI_AIBOTTESTSUPPORT_H

#include "game/ai/AIBot.h"
#include "tests/game/ai/AIFightTestSupport.h"

class vxAIBotTestAccess {
public:
    static vxList<vxBotWeapon>& Weapons(vxAI_Bot& b) { return b.weapons; }
    static int& CurrentWeapon(vxAI_Bot& b) { return b.currentWeapon; }
    static int& LastWeaponChangeTime(vxAI_Bot& b) { return b.lastWeaponChangeTime; }
    static int& LastEnemyUpdateTime(vxAI_Bot& b) { return b.lastEnemyUpdateTime; }
    static bool& HitCheckResult(vxAI_Bot& b) { return b.hitCheckResult; }
    static int& HitCheckTime(vxAI_Bot& b) { return b.hitCheckTime; }
    static bool& NoSelfDamageResult(vxAI_Bot& b) { return b.noSelfDamageResult; }
    static int& NoSelfDamageTime(vxAI_Bot& b) { return b.noSelfDamageTime; }
    static bool& CanSpeak(vxAI_Bot& b) { return b.canSpeak; }
    static int* WeaponChanged(vxAI_Bot& b) { return b.weaponChanged; }
    static int* WeaponNeedReload(vxAI_Bot& b) { return b.weaponNeedReload; }
    static float* SayHint(vxAI_Bot& b) { return b.sayHint; }
    static int* LeaveNodeToFight(vxAI_Bot& b) { return b.leaveNodeToFight; }
};

class AIBotTest : public AIFightTest {
protected:
    AIBotTest();

    // A bot named "bot" with the bot script object and the figure, unless the keys say otherwise.
    vxAI_Bot* Bot(vxDict keys);
    // A weapon definition bound to the joint, with extra keys.
    void DefineWeapon(const char* defName, const char* joint, vxDict extra = vxDict());
    vxEntity* WeaponEntity(vxAI_Bot* bot, int index) {
        return vxAIBotTestAccess::Weapons(*bot)[index].entity.GetEntity();
    }
    const vxBotWeapon& W(vxAI_Bot* bot, int index) { return vxAIBotTestAccess::Weapons(*bot)[index]; }
};

#endif
