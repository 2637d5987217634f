// The boss that throws objects: its two events, their answers without an enemy or an object,
// and the class record.
#include <gtest/gtest.h>

#include "game/ai/AIHurler.h"
#include "game/gamesys/Event.h"
#include "game/script/ScriptInterpreter.h"
#include "tests/game/ai/AIFightTestSupport.h"

namespace {

// Drives the throwing boss through its two script events, as a script would, and reads the answers
// back from the script program's return slot or from the thrown entity's velocity. The fixture
// spawns the boss with a script object, and ReturnedEntity turns the stored reference into an
// entity pointer, null when the event chose nothing. The choosing event has to run before
// ReturnedEntity is read, since the slot holds just the latest result.
class AIHurlerTest : public AIFightTest {
protected:
    vxAI_Hurler* Hurler() {
        return Spawn<vxAI_Hurler>(Keys({{"name", "boss"}, {"scriptobject", "fight_monster"}, {"health", "50"}}));
    }
    vxEntity* ReturnedEntity() const { return vxInterpreter::EntityFromReference(*program.returnDef->value.intPtr); }
};

TEST_F(AIHurlerTest, TheRecordAndItsTwoRows) {
    EXPECT_STREQ(vxAI_Hurler::Type.superclass, "vxAI");
    const vxEventDef* choose = vxEventDef::FindEvent("hurler_ChooseObjectToThrow");
    const vxEventDef* pitch = vxEventDef::FindEvent("hurler_ThrowObjectAtEnemy");
    // Both pointers are dereferenced below, so a missing event has to end the test here.
    ASSERT_NE(choose, nullptr);
    ASSERT_NE(pitch, nullptr);
    EXPECT_STREQ(choose->GetArgFormat(), "vvfff");
    EXPECT_EQ(choose->GetReturnType(), 'e');
    EXPECT_STREQ(pitch->GetArgFormat(), "ef");
    EXPECT_EQ(pitch->GetReturnType(), 0);
    EXPECT_FALSE(vxAI::Type.RespondsTo(*choose));
    const vxEventDef* enemyRange = vxEventDef::FindEvent("enemyRange");
    EXPECT_EQ(vxAI_Hurler::Type.Handler(*enemyRange), vxAI::Type.Handler(*enemyRange)) << "inherited";
}

TEST_F(AIHurlerTest, NothingToChooseWithoutAnEnemyOrObjectsAndNoneIsAScriptError) {
    vxAI_Hurler* boss = Hurler();
    vxAI* target = Monster(Keys({{"name", "target"}, {"origin", "300 0 0"}}));
    const vxVec3 mins(-64, -64, -64), maxs(64, 64, 64);
    // Taken after the spawns, so that just the two events can change it. The first call fails for
    // want of an enemy, the second has one but searches a box of no size far from both monsters.
    const int seed = game.random.GetSeed();
    boss->ProcessEventNow5(vxEventDef::FindEvent("hurler_ChooseObjectToThrow"), mins, maxs, 500.0f, 0.0f, 0.0f);
    EXPECT_EQ(ReturnedEntity(), nullptr);
    vxAIFightAccess::SetEnemy(*boss, target);
    const vxVec3 far(5000, 5000, 5000);
    boss->ProcessEventNow5(vxEventDef::FindEvent("hurler_ChooseObjectToThrow"), far, far, 500.0f, 0.0f, 0.0f);
    EXPECT_EQ(ReturnedEntity(), nullptr);
    EXPECT_EQ(game.random.GetSeed(), seed) << "an empty box draws nothing";

    EXPECT_EQ(ErrorOf([&] {
                  boss->ProcessEventNow2(vxEventDef::FindEvent("hurler_ThrowObjectAtEnemy"),
                                         static_cast<vxEntity*>(nullptr), 500.0f);
              }),
              "hurler_ThrowObjectAtEnemy: no object");
}

TEST_F(AIHurlerTest, WithoutAnEnemyTheThrowGoesStraightAhead) {
    vxAI_Hurler* boss = Hurler();
    // A yaw of 90 turns forward to +y, so a speed of 400 must arrive as (0, 400, 0), with no lift
    // added along z.
    vxAIFightAccess::ViewAxis(*boss) = vxAngles(0, 90, 0).ToMat3();
    vxAI* thrown = Monster(Keys({{"name", "thrown"}, {"origin", "0 0 200"}}));
    boss->ProcessEventNow2(vxEventDef::FindEvent("hurler_ThrowObjectAtEnemy"), static_cast<vxEntity*>(thrown), 400.0f);
    const vxVec3 v = thrown->PhysicsObject()->GetLinearVelocity();
    EXPECT_NEAR(v.x, 0.0f, 0.01f);
    EXPECT_NEAR(v.y, 400.0f, 0.01f);
    EXPECT_NEAR(v.z, 0.0f, 0.01f);
}

}  // namespace
