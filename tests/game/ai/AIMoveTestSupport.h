// What the monster movement tests share: a monster with its script object, the two rooms'
// navigation, a floor at z 0 for the physics, and access to the move state.
#ifndef VX_TESTS_GAME_AI_AIMOVETESTSUPPORT_H
#define VX_TESTS_GAME_AI_AIMOVETESTSUPPORT_H

#include <memory>
#include <string>

#include "game/ai/AASLocal.h"
#include "game/ai/AI.h"
#include "game/script/ScriptProgram.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/ModelDefDoubles.h"

class vxAIMoveTestAccess {
public:
    static vxMoveState& Move(vxAI& m) { return m.move; }
    static void SetMoveType(vxAI& m, int type) { m.move.moveType = type; }
    static void SetMovingDisabled(vxAI& m, bool disabled) { m.movingDisabled = disabled; }
    static void SetEnemyDirect(vxAI& m, vxActor* enemy) { m.enemy = enemy; }
    static float& CurrentYaw(vxAI& m) { return m.currentYaw; }
    static float& IdealYaw(vxAI& m) { return m.idealYaw; }
    static float& TurnRate(vxAI& m) { return m.turnRate; }
    static float& FlySpeed(vxAI& m) { return m.flySpeed; }
    static float& FlyBobStrength(vxAI& m) { return m.flyBobStrength; }
    static float& FlyRoll(vxAI& m) { return m.flyRoll; }
    static float& FlyPitch(vxAI& m) { return m.flyPitch; }
    static float& BlockedRadius(vxAI& m) { return m.blockedRadius; }
    static int& BlockedMoveTime(vxAI& m) { return m.blockedMoveTime; }
    static int& LastAttackTime(vxAI& m) { return m.lastAttackTime; }
    static float XLockGap(const vxAI& m) { return m.xLockGap; }
    static vxVec3& LastVisibleEnemyPos(vxAI& m) { return m.lastVisibleEnemyPos; }
    static vxVec3& LastVisibleReachableEnemyPos(vxAI& m) { return m.lastVisibleReachableEnemyPos; }
    static vxVec3& LastReachableEnemyPos(vxAI& m) { return m.lastReachableEnemyPos; }
    static int& NumCinematics(vxAI& m) { return m.numCinematics; }
    static int CurrentCinematic(const vxAI& m) { return m.currentCinematic; }
    static int& TalkStateRef(vxAI& m) { return m.talkState; }
    static vxEntity* TalkTarget(const vxAI& m) { return m.talkTarget.GetEntity(); }
    static vxPhysics_Monster& Physics(vxAI& m) { return m.monsterPhysics; }
    static void SetUpdatesXLock(vxAI& m, bool on) { m.updateXLock = on; }
    static void SetAAS(vxAI& m, vxAAS* aas) { m.aas = aas; }
};

// The two rooms' navigation loaded from the memory files and installed in the game as "aas48".
std::unique_ptr<vxAASLocal> InstallTwoRoomsAAS(vxMemoryFiles& files, vxGameLocal& game);

// Solid below z 0 for the world model; everything else free.
class vxFloorWorld : public vxEmptyCollisionWorld {
public:
    void Translation(vxTraceResult* results, const vxVec3& start, const vxVec3& end, const vxTraceModel* trm,
                     const vxMat3& axis, int mask, vxCollisionModelHandle model, const vxVec3& origin,
                     const vxMat3& modelAxis) override;
    int Contents(const vxVec3& start, const vxTraceModel* trm, const vxMat3&, int, vxCollisionModelHandle model,
                 const vxVec3&, const vxMat3&) override;
};

class AIMoveTest : public MapEntityTest {
protected:
    AIMoveTest();
    ~AIMoveTest() override;

    // A monster of the test script object, off the X lock unless the keys say otherwise.
    vxAI* Monster(vxDict keys);
    // The two rooms' navigation, installed as "aas48".
    vxAAS* TwoRooms();
    int Var(vxAI* m, int var) const { return *m->ScriptBool(var); }

public:
    void AdvanceFor(int ms);

protected:
    vxMemoryFiles files;
    vxScopedGlobal<vxFileSystem> filesSwap{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> libFilesSwap{vxLib::fileSystem, &files};
    vxModelDeclsDouble modelDecls;
    vxScopedGlobal<vxDeclManager> modelDeclsSwap{declManager, &modelDecls};
    vxScriptProgram program;
    vxFloorWorld collision;
    vxScopedGlobal<vxCollisionModelManager> installedCollision{collisionModelManager, &collision};
    std::unique_ptr<vxAASLocal> aas;
};

#endif
