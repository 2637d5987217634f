// The monster's script events: the table as data, row by row, and the handlers' edge cases and
// failure texts.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "game/ai/AI.h"
#include "game/gamesys/Event.h"
#include "tests/game/ai/AIFightTestSupport.h"

class vxAIEventsTestAccess {
public:
    static float& FlySpeed(vxAI& m) { return m.flySpeed; }
    static vxMoveState& Move(vxAI& m) { return m.move; }
    static vxEntity* Focus(vxAI& m) { return m.focusEntity.GetEntity(); }
    static int& FocusTime(vxAI& m) { return m.focusTime; }
    static int& HeadAlignTime(vxAI& m) { return m.headAlignTime; }
    static float& IdealYaw(vxAI& m) { return m.idealYaw; }
    static float& CurrentYaw(vxAI& m) { return m.currentYaw; }
    static float& TurnRate(vxAI& m) { return m.turnRate; }
    static int& TravelFlags(vxAI& m) { return m.travelFlags; }
    static int& TalkState(vxAI& m) { return m.talkState; }
    static vxList<vxParticleEmitter>& Particles(vxAI& m) { return m.particles; }
};

namespace {

using Access = vxAIEventsTestAccess;

struct Row {
    const char* name;
    const char* args;
    char returns;
};

// The monster's table in its order.
const Row ROWS[] = {
    {"activate", "e", 0},
    {"<touch>", "et", 0},
    {"findEnemy", "d", 'e'},
    {"findEnemyAI", "d", 'e'},
    {"findEnemyInCombatNodes", "", 'e'},
    {"closestReachableEnemyOfEntity", "E", 'e'},
    {"heardSound", "d", 'e'},
    {"setEnemy", "E", 0},
    {"clearEnemy", "", 0},
    {"muzzleFlash", "s", 0},
    {"createMissile", "s", 'e'},
    {"attackMissile", "s", 'e'},
    {"fireMissileAtTarget", "ss", 'e'},
    {"launchMissile", "vv", 'e'},
    {"attackMelee", "s", 'd'},
    {"directDamage", "es", 0},
    {"radiusDamageFromJoint", "ss", 0},
    {"attackBegin", "s", 0},
    {"attackEnd", "", 0},
    {"meleeAttackToJoint", "ss", 'd'},
    {"randomPath", "", 'e'},
    {"canBecomeSolid", "", 'f'},
    {"becomeSolid", "", 0},
    {"becomeNonSolid", "", 0},
    {"becomeRagdoll", "", 'd'},
    {"stopRagdoll", "", 0},
    {"setHealth", "f", 0},
    {"getHealth", "", 'f'},
    {"allowDamage", "", 0},
    {"ignoreDamage", "", 0},
    {"getCurrentYaw", "", 'f'},
    {"turnTo", "f", 0},
    {"turnToPos", "v", 0},
    {"turnToEntity", "E", 0},
    {"moveStatus", "", 'd'},
    {"stopMove", "", 0},
    {"moveToCover", "", 0},
    {"moveToEnemy", "", 0},
    {"moveToEnemyHeight", "", 0},
    {"moveOutOfRange", "ef", 0},
    {"moveToAttackPosition", "es", 0},
    {"wander", "", 0},
    {"moveToEntity", "e", 0},
    {"moveToPosition", "v", 0},
    {"slideTo", "vf", 0},
    {"facingIdeal", "", 'd'},
    {"faceEnemy", "", 0},
    {"faceEntity", "E", 0},
    {"waitAction", "s", 0},
    {"getCombatNode", "", 'e'},
    {"enemyInCombatCone", "Ed", 'd'},
    {"waitMove", "", 0},
    {"getJumpVelocity", "vff", 'v'},
    {"entityInAttackCone", "E", 'd'},
    {"canSee", "E", 'd'},
    {"setTalkTarget", "E", 0},
    {"getTalkTarget", "", 'e'},
    {"setTalkState", "d", 0},
    {"enemyRange", "", 'f'},
    {"enemyRange2D", "", 'f'},
    {"getEnemy", "", 'e'},
    {"getEnemyPos", "", 'v'},
    {"getEnemyEyePos", "", 'v'},
    {"predictEnemyPos", "f", 'v'},
    {"canHitEnemy", "", 'd'},
    {"canHitEnemyFromAnim", "s", 'd'},
    {"canHitEnemyFromJoint", "s", 'd'},
    {"enemyPositionValid", "", 'd'},
    {"chargeAttack", "s", 0},
    {"testChargeAttack", "", 'f'},
    {"testAnimMoveTowardEnemy", "s", 'd'},
    {"testAnimMove", "s", 'd'},
    {"testMoveToPosition", "v", 'd'},
    {"testMeleeAttack", "", 'd'},
    {"testAnimAttack", "s", 'd'},
    {"shrivel", "f", 0},
    {"burn", "", 0},
    {"preBurn", "", 0},
    {"setSmokeVisibility", "dd", 0},
    {"numSmokeEmitters", "", 'd'},
    {"clearBurn", "", 0},
    {"stopThinking", "", 0},
    {"getTurnDelta", "", 'f'},
    {"getMoveType", "", 'd'},
    {"setMoveType", "d", 0},
    {"saveMove", "", 0},
    {"restoreMove", "", 0},
    {"allowMovement", "f", 0},
    {"<jumpframe>", "", 0},
    {"enableClip", "", 0},
    {"disableClip", "", 0},
    {"enableGravity", "", 0},
    {"disableGravity", "", 0},
    {"enableAFPush", "", 0},
    {"disableAFPush", "", 0},
    {"setFlySpeed", "f", 0},
    {"setFlyOffset", "d", 0},
    {"clearFlyOffset", "", 0},
    {"getClosestHiddenTarget", "s", 'e'},
    {"getRandomTarget", "s", 'e'},
    {"travelDistanceToPoint", "v", 'f'},
    {"travelDistanceToEntity", "e", 'f'},
    {"travelDistanceBetweenPoints", "vv", 'f'},
    {"travelDistanceBetweenEntities", "ee", 'f'},
    {"lookAt", "Ef", 0},
    {"lookAtEnemy", "f", 0},
    {"setBoneMod", "d", 0},
    {"throwMoveable", "", 0},
    {"throwAF", "", 0},
    {"getAngles", "", 'v'},
    {"setAngles", "v", 0},
    {"<kill>", "", 0},
    {"kill", "", 0},
    {"wakeOnFlashlight", "d", 0},
    {"locateEnemy", "", 0},
    {"kickObstacles", "Ef", 0},
    {"getObstacle", "", 'e'},
    {"pushPointIntoAAS", "v", 'v'},
    {"getTurnRate", "", 'f'},
    {"setTurnRate", "f", 0},
    {"animTurn", "f", 0},
    {"allowHiddenMovement", "d", 0},
    {"triggerParticles", "s", 0},
    {"findActorsInBounds", "vv", 'e'},
    {"canReachPosition", "v", 'd'},
    {"canReachEntity", "E", 'd'},
    {"canReachEnemy", "", 'd'},
    {"getReachableEntityPosition", "e", 'v'},
    {"moveToPositionDirect", "v", 0},
};
const int NUM_ROWS = sizeof(ROWS) / sizeof(ROWS[0]);

class AIEventTableTest : public GameSystemTest {};

TEST_F(AIEventTableTest, TheRowsInOrderWithTheirLettersEndedByAnEmptyRow) {
    ASSERT_EQ(NUM_ROWS, 129);
    int rows = 0;
    while (vxAI::eventCallbacks[rows].event) {
        rows++;
    }
    ASSERT_EQ(rows, NUM_ROWS);
    for (int i = 0; i < NUM_ROWS; i++) {
        const Row& r = ROWS[i];
        const vxEventDef* ev = vxAI::eventCallbacks[i].event;
        SCOPED_TRACE(std::string("row ") + std::to_string(i) + " " + r.name);
        EXPECT_STREQ(ev->GetName(), r.name);
        EXPECT_STREQ(ev->GetArgFormat(), r.args);
        EXPECT_EQ(ev->GetReturnType(), r.returns);
        const vxEventDef* byName = vxEventDef::FindEvent(r.name);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(ev->GetEventNum(), byName->GetEventNum()) << "one number per name";
        EXPECT_TRUE(vxAI::Type.RespondsTo(*ev));
    }
    // The five the base classes define too are answered by the monster's own handlers.
    for (const char* own : {"activate", "<touch>", "becomeNonSolid", "getAngles", "setAngles"}) {
        const vxEventDef* ev = vxEventDef::FindEvent(own);
        EXPECT_NE(vxAI::Type.Handler(*ev), vxActor::Type.Handler(*ev)) << own;
    }
    // The actor's and the entity's events stay with the parents.
    const vxEventDef* getName = vxEventDef::FindEvent("getName");
    EXPECT_EQ(vxAI::Type.Handler(*getName), vxEntity::Type.Handler(*getName));
    EXPECT_TRUE(vxAI::Type.RespondsTo(*vxEventDef::FindEvent("finishAction")));
    EXPECT_EQ(vxEventDef::DefinitionError(), nullptr);
}

// ---- the handlers ----

class AIEventsTest : public AIFightTest {
protected:
    const vxEventDef* Ev(const char* name) const { return vxEventDef::FindEvent(name); }
    float ReturnedFloat() const { return *program.returnDef->value.floatPtr; }
    vxVec3 ReturnedVector() const {
        const float* v = program.returnDef->value.floatPtr;
        return vxVec3(v[0], v[1], v[2]);
    }
    vxEntity* ReturnedEntity() const {
        const int number = *program.returnDef->value.intPtr - 1;
        return number >= 0 ? game.entities[number] : nullptr;
    }
    static vxEventArg MaybeEntity(vxEntity* ent) {
        vxEventArg arg(ent);
        arg.type = D_EVENT_ENTITY_NULL;
        return arg;
    }
};

TEST_F(AIEventsTest, FailureTextsWordForWord) {
    vxAI* m = Monster(vxDict());
    vxEntity* crate = SpawnClass("vxCombatNode", Keys({{"name", "crate"}}));
    const struct {
        const char* what;
        std::function<void()> call;
        const char* error;
    } cases[] = {
        {"setEnemy with a non-actor", [&] { m->ProcessEventNow1(Ev("setEnemy"), MaybeEntity(crate)); },
         "'crate' is not an vxActor (player or ai controlled character)"},
        {"closestReachableEnemyOfEntity with a non-actor",
         [&] { m->ProcessEventNow1(Ev("closestReachableEnemyOfEntity"), MaybeEntity(crate)); },
         "Entity 'crate' is not an AI character or player"},
        {"setTalkTarget with a non-actor", [&] { m->ProcessEventNow1(Ev("setTalkTarget"), MaybeEntity(crate)); },
         "Cannot set talk target to 'crate'.  Not a character or player."},
        {"setTalkState 4", [&] { m->ProcessEventNow1(Ev("setTalkState"), 4); }, "Invalid talk state (4)"},
        {"setTalkState -1 compares unsigned", [&] { m->ProcessEventNow1(Ev("setTalkState"), -1); },
         "Invalid talk state (-1)"},
        {"setMoveType 5", [&] { m->ProcessEventNow1(Ev("setMoveType"), 5); }, "Invalid movetype 5"},
        {"setMoveType -1 compares unsigned", [&] { m->ProcessEventNow1(Ev("setMoveType"), -1); },
         "Invalid movetype -1"},
        {"moveToAttackPosition with an unknown anim",
         [&] { m->ProcessEventNow2(Ev("moveToAttackPosition"), crate, "no_such_anim"); },
         "Unknown anim 'no_such_anim'"},
        {"radiusDamageFromJoint with an unknown joint",
         [&] { m->ProcessEventNow2(Ev("radiusDamageFromJoint"), "no_joint", "damage_x"); },
         "Unknown joint 'no_joint' on "},
        {"meleeAttackToJoint with an unknown joint",
         [&] { m->ProcessEventNow2(Ev("meleeAttackToJoint"), "no_joint", "melee_x"); }, "Unknown joint 'no_joint' on "},
        {"directDamage with none",
         [&] { m->ProcessEventNow2(Ev("directDamage"), static_cast<vxEntity*>(nullptr), "d"); },
         "directDamage: no entity given on 'm'"},
        {"travelDistanceToEntity with none",
         [&] { m->ProcessEventNow1(Ev("travelDistanceToEntity"), static_cast<vxEntity*>(nullptr)); },
         "travelDistanceToEntity: no entity given on 'm'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ErrorOf(c.call).rfind(c.error, 0), 0u) << ErrorOf(c.call);
    }
    // Talk state and move type inside the range are taken.
    m->ProcessEventNow1(Ev("setTalkState"), 3);
    EXPECT_EQ(Access::TalkState(*m), 3);
    m->ProcessEventNow1(Ev("setMoveType"), static_cast<int>(MOVETYPE_FLY));
    EXPECT_EQ(Access::TravelFlags(*m), 0x400802);
    m->ProcessEventNow1(Ev("setMoveType"), static_cast<int>(MOVETYPE_STATIC));
    EXPECT_EQ(Access::TravelFlags(*m), 0x400002);
    // Without a projectile definition the missile events warn and answer none.
    m->ProcessEventNow1(Ev("createMissile"), "");
    EXPECT_EQ(ReturnedEntity(), nullptr);
    EXPECT_TRUE(Warned("m (") && Warned(") doesn't have a projectile specified"));
    // setEnemy with none clears the enemy rather than failing.
    EXPECT_EQ(ErrorOf([&] { m->ProcessEventNow1(Ev("setEnemy"), MaybeEntity(nullptr)); }), "");
}

TEST_F(AIEventsTest, AnswersWithoutAnEnemy) {
    vxAI* m = Monster(vxDict());
    m->ProcessEventNow(Ev("enemyRange"));
    EXPECT_EQ(ReturnedFloat(), 1e30f);
    m->ProcessEventNow(Ev("enemyRange2D"));
    EXPECT_EQ(ReturnedFloat(), 1e30f);
    const vxVec3 target(100, 0, 0);
    // No enemy: the zero vector, without looking at the speed.
    program.ReturnVector(&target.x);
    EXPECT_EQ(ErrorOf([&] { m->ProcessEventNow3(Ev("getJumpVelocity"), target, 0.0f, 10.0f); }), "");
    EXPECT_EQ(ReturnedVector(), vxVec3(0, 0, 0));
    m->ProcessEventNow(Ev("canHitEnemy"));
    EXPECT_EQ(ReturnedFloat(), 0.0f);
    m->ProcessEventNow1(Ev("predictEnemyPos"), 1.0f);
    EXPECT_EQ(ReturnedVector(), m->PhysicsObject()->GetOrigin());
}

TEST_F(AIEventsTest, HealthFlySpeedAnglesAndTurnDelta) {
    vxAI* m = Monster(vxDict());
    m->ProcessEventNow1(Ev("setHealth"), 0.5f);
    EXPECT_EQ(m->health, 0);
    EXPECT_EQ(*Var(m, AI_VAR_DEAD), 1);
    m->ProcessEventNow1(Ev("setHealth"), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m->health, 0) << "NaN stores 0";
    m->ProcessEventNow1(Ev("setHealth"), 20.0f);
    EXPECT_EQ(*Var(m, AI_VAR_DEAD), 0);
    m->ProcessEventNow(Ev("getHealth"));
    EXPECT_EQ(ReturnedFloat(), 20.0f);

    Access::FlySpeed(*m) = 100.0f;
    Access::Move(*m).speed = 50.0f;
    m->ProcessEventNow1(Ev("setFlySpeed"), 200.0f);
    EXPECT_EQ(Access::Move(*m).speed, 50.0f) << "a speed other than the fly speed stays";
    Access::Move(*m).speed = 200.0f;
    m->ProcessEventNow1(Ev("setFlySpeed"), 300.0f);
    EXPECT_EQ(Access::Move(*m).speed, 300.0f);
    EXPECT_EQ(Access::FlySpeed(*m), 300.0f);

    Access::IdealYaw(*m) = 10.0f;
    const vxVec3 angles(0, 170, 0);
    m->ProcessEventNow1(Ev("setAngles"), angles);
    EXPECT_EQ(Access::CurrentYaw(*m), 170.0f);
    EXPECT_EQ(Access::IdealYaw(*m), 10.0f) << "the ideal yaw stays";
    m->ProcessEventNow(Ev("getAngles"));
    EXPECT_EQ(ReturnedVector(), angles);
    Access::TurnRate(*m) = 0.0f;
    m->ProcessEventNow(Ev("getTurnDelta"));
    EXPECT_EQ(ReturnedFloat(), 0.0f);
    Access::TurnRate(*m) = 90.0f;
    m->ProcessEventNow(Ev("getTurnDelta"));
    EXPECT_FLOAT_EQ(ReturnedFloat(), -160.0f);
    Access::IdealYaw(*m) = -10.0f;  // 180 exactly lands on +180
    m->ProcessEventNow(Ev("getTurnDelta"));
    EXPECT_FLOAT_EQ(ReturnedFloat(), 180.0f);
}

TEST_F(AIEventsTest, LookAtItselfClearsTheFocusAndRepeatingOnlyExtendsIt) {
    vxAI* m = Monster(vxDict());
    vxAI* other = Monster(Keys({{"name", "other"}}));
    m->ProcessEventNow2(Ev("lookAt"), MaybeEntity(other), 2.0f);
    EXPECT_EQ(Access::Focus(*m), other);
    EXPECT_EQ(Access::FocusTime(*m), game.time + 2000);
    EXPECT_EQ(Access::HeadAlignTime(*m), game.time);
    game.time += 16;
    m->ProcessEventNow2(Ev("lookAt"), MaybeEntity(other), 1.0f);
    EXPECT_EQ(Access::HeadAlignTime(*m), game.time - 16) << "the same focus in time only moves the focus time";
    EXPECT_EQ(Access::FocusTime(*m), game.time + 1000);
    m->ProcessEventNow2(Ev("lookAt"), MaybeEntity(m), 1.0f);
    EXPECT_EQ(Access::Focus(*m), nullptr);
}

TEST_F(AIEventsTest, SmokeVisibilityAndRandomTargets) {
    vxAI* m = Monster(vxDict());
    vxList<vxParticleEmitter>& particles = Access::Particles(*m);
    particles.SetNum(2);
    m->ProcessEventNow2(Ev("setSmokeVisibility"), 2, 1);
    EXPECT_TRUE(Warned("Particle #2 out of range (2 particles) on entity 'm'"));
    EXPECT_EQ(particles[0].time, 0);
    m->ProcessEventNow2(Ev("setSmokeVisibility"), -1, 1);
    EXPECT_EQ(particles[0].time, game.time);
    EXPECT_EQ(particles[1].time, game.time);
    m->ProcessEventNow2(Ev("setSmokeVisibility"), 1, 0);
    EXPECT_EQ(particles[0].time, game.time);
    EXPECT_EQ(particles[1].time, 0);
    m->ProcessEventNow(Ev("numSmokeEmitters"));
    EXPECT_EQ(ReturnedFloat(), 2.0f);

    const int seed = game.random.GetSeed();
    m->ProcessEventNow1(Ev("getRandomTarget"), "no_such_def");
    EXPECT_EQ(ReturnedEntity(), nullptr);
    EXPECT_EQ(game.random.GetSeed(), seed) << "no match draws nothing";
}

}  // namespace
