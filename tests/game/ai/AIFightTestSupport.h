// What the monster's attack, damage, chatter and think tests share: a script object with the
// monster's variables and a killed state, sound shaders per name, recording projectiles and a
// scoring player, on the fake clock.
#ifndef VX_TESTS_GAME_AI_AIFIGHTTESTSUPPORT_H
#define VX_TESTS_GAME_AI_AIFIGHTTESTSUPPORT_H

#include <map>
#include <string>

#include "game/ai/AI.h"
#include "game/script/ScriptProgram.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"
#include "tests/game/entities/BreakableTestSupport.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/ModelDefDoubles.h"

class vxAIFightAccess {
public:
    static vxMat3& ViewAxis(vxAI& m) { return m.viewAxis; }
    static float& CurrentYaw(vxAI& m) { return m.currentYaw; }
    static float& IdealYaw(vxAI& m) { return m.idealYaw; }
    static int& FireMode(vxAI& m) { return m.fireMode; }
    static int& LastAttackTime(vxAI& m) { return m.lastAttackTime; }
    static float& MeleeRange(vxAI& m) { return m.meleeRange; }
    static int& ChatterMin(vxAI& m) { return m.chatterMin; }
    static int& ChatterMax(vxAI& m) { return m.chatterMax; }
    static int& NextChatterTime(vxAI& m) { return m.nextChatterTime; }
    static const vxSoundShader* ChatterSound(vxAI& m) { return m.chatterSound; }
    static vxMoveState& Move(vxAI& m) { return m.move; }
    static vxEntity* Prepared(vxAI& m) { return m.projectile.GetEntity(); }
    static void SetEnemy(vxAI& m, vxActor* e) { m.enemy = e; }
    static int& NumCinematics(vxAI& m) { return m.numCinematics; }
    static bool& AllowHiddenMovement(vxAI& m) { return m.allowHiddenMovement; }
    static int& MuzzleFlashHandle(vxAI& m) { return m.muzzleFlashHandle; }
    static int& MuzzleFlashEnd(vxAI& m) { return m.muzzleFlashEnd; }
    static int& FlashJoint(vxAI& m) { return m.flashJoint; }
    static renderLight_t& FlashLight(vxAI& m) { return m.muzzleFlashLight; }
    static void SetLastVisibleEnemyPos(vxAI& m, const vxVec3& p) { m.lastVisibleEnemyPos = p; }
    static bool TouchOfDeath(vxAI& m) { return m.HasTouchOfDeath(); }
};

// Model definitions as the model tests make them; sound shaders are distinct addresses per name.
class vxFightDecls : public vxModelDeclsDouble {
public:
    const vxSoundShader* FindSoundShader(const char* name, bool) override {
        return reinterpret_cast<const vxSoundShader*>(&slots[name]);
    }
    std::map<std::string, int> slots;
};

class AIFightTest : public BreakableTest {
protected:
    AIFightTest();
    ~AIFightTest() override;

    // A monster named "m" unless the keys say otherwise, with the test script object.
    vxAI* Monster(vxDict keys);
    bool Warned(const std::string& text) const;
    // The sound channels started, in order, as the recording emitters note them.
    int Starts(int channel) const;
    int* Var(vxAI* m, int var) const { return m->ScriptBool(var); }
    void SetVar(vxAI* m, int var, bool on) const { *m->ScriptBool(var) = on ? 1 : 0; }

    vxMemoryFiles files;
    vxScopedGlobal<vxFileSystem> filesSwap{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> libFilesSwap{vxLib::fileSystem, &files};
    vxFightDecls fightDecls;
    vxScopedGlobal<vxDeclManager> fightDeclsSwap{declManager, &fightDecls};
    vxEmptyCollisionWorld emptyWorld;
    vxScopedGlobal<vxCollisionModelManager> emptyWorldSwap{collisionModelManager, &emptyWorld};
    vxScriptProgram program;
};

#endif
