// The monster's script events: the table as data, row by row, and the handlers' edge cases and
// failure texts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "game/ai/AI.h"
#include "game/gamesys/Event.h"
#include "game/script/ScriptInterpreter.h"
#include "tests/game/PortalWorldDouble.h"
#include "tests/game/ai/AIFightTestSupport.h"
#include "tests/game/anim/FigureTestSupport.h"

// The accessors hand out references, so a test can set the monster's state as well as read it, and
// the two lists are the monster's own rather than copies. Focus is the exception: it resolves the
// stored entity to a pointer and can only be read. The class stands outside the unnamed namespace,
// so that code elsewhere can name it.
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
    static int& HitCheckTime(vxAI& m) { return m.hitCheckTime; }
    static float& TurnVelocity(vxAI& m) { return m.turnVelocity; }
    static float& AnimTurnStartYaw(vxAI& m) { return m.animTurnStartYaw; }
    static float& AnimTurnAmount(vxAI& m) { return m.animTurnAmount; }
    static float& AnimTurnAngles(vxAI& m) { return m.animTurnAngles; }
    static vxList<vxVec3>& LaunchOffsets(vxAI& m) { return m.missileLaunchOffsets; }
};

namespace {

using Access = vxAIEventsTestAccess;

// The expected declaration of one event, compared field by field with the table of the class.
struct Row {
    const char* name;
    // One letter per argument, in order. Case counts: "e" and "E" are different types, and the
    // failure tests below show null refused for an "e" argument and taken for an "E".
    const char* args;
    // The letter of the return type, or 0 for an event that answers nothing.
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
    // The number is written out, so a row added to the class needs both a new entry in ROWS and a
    // new count here.
    ASSERT_EQ(NUM_ROWS, 129);
    int rows = 0;
    // The table carries no length; its end is the row with a null event. The count is asserted
    // equal to that of ROWS before the next loop, so that loop stays inside both.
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
        // Looking the name up must lead to an event with the same number, since a name has one
        // number even where several classes define the event.
        const vxEventDef* byName = vxEventDef::FindEvent(r.name);
        ASSERT_NE(byName, nullptr);
        EXPECT_EQ(ev->GetEventNum(), byName->GetEventNum()) << "one number per name";
        EXPECT_TRUE(vxAI::Type.RespondsTo(*ev));
    }
    // The five the base classes define too are answered by the monster's own handlers.
    for (const char* own : {"activate", "<touch>", "becomeNonSolid", "getAngles", "setAngles"}) {
        const vxEventDef* ev = vxEventDef::FindEvent(own);
        // Handlers are compared, not events: a row that is missing here would leave the actor's
        // handler in place, and the event would still be answered, only by the wrong class.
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
    // The program has one return slot, so the value must be read before another event answers.
    // Events declared with 'd' are read as a float too, for their numbers are left in the slot
    // that way.
    float ReturnedFloat() const { return *program.returnDef->value.floatPtr; }
    vxVec3 ReturnedVector() const {
        // A vector answer occupies three floats in a row.
        const float* v = program.returnDef->value.floatPtr;
        return vxVec3(v[0], v[1], v[2]);
    }
    vxEntity* ReturnedEntity() const { return vxInterpreter::EntityFromReference(*program.returnDef->value.intPtr); }
    // Marks the argument as an entity that may be null, the type that "E" parameters take. The
    // plain constructor gives the stricter entity type.
    static vxEventArg MaybeEntity(vxEntity* ent) {
        vxEventArg arg(ent);
        arg.type = D_EVENT_ENTITY_NULL;
        return arg;
    }
};

TEST_F(AIEventsTest, FailureTextsWordForWord) {
    vxAI* m = Monster(vxDict());
    // A combat node is an entity but not an actor, which is just what the three actor checks have
    // to refuse.
    vxEntity* crate = SpawnClass("vxCombatNode", Keys({{"name", "crate"}}));
    // The calls are wrapped in functions so that they run inside ErrorOf, which returns the
    // error's text. In the range checks -1 read as unsigned is a huge number, so a single
    // comparison with the upper limit rejects it together with 4 or 5.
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
        // rfind from position 0 matches only at the start, so the table gives the beginning of the
        // text. That lets the joint errors stop at "on ", before the entity's name.
        EXPECT_EQ(ErrorOf(c.call).rfind(c.error, 0), 0u) << ErrorOf(c.call);
    }
    // Talk state and move type inside the range are taken.
    m->ProcessEventNow1(Ev("setTalkState"), 3);
    EXPECT_EQ(Access::TalkState(*m), 3);
    m->ProcessEventNow1(Ev("setMoveType"), static_cast<int>(MOVETYPE_FLY));
    // The two travel flag values differ in one bit, 0x800, which flying adds. Going on to the
    // static type must take it away again: 0x400802 becomes 0x400002.
    EXPECT_EQ(Access::TravelFlags(*m), 0x400802);
    m->ProcessEventNow1(Ev("setMoveType"), static_cast<int>(MOVETYPE_STATIC));
    EXPECT_EQ(Access::TravelFlags(*m), 0x400002);
    // Without a projectile definition the missile events warn and answer none.
    m->ProcessEventNow1(Ev("createMissile"), "");
    EXPECT_EQ(ReturnedEntity(), nullptr);
    EXPECT_TRUE(Warned("m (") && Warned(") doesn't have a projectile specified"));
    // Cleared so that the next check sees the warning of launchMissile and not the one
    // createMissile has left.
    game.warnings.clear();
    m->ProcessEventNow2(Ev("launchMissile"), vxVec3(0, 0, 40), vxVec3(0, 0, 0));
    EXPECT_EQ(ReturnedEntity(), nullptr);
    EXPECT_TRUE(Warned("m (") && Warned(") doesn't have a projectile specified")) << "launchMissile";
    // setEnemy with none clears the enemy rather than failing.
    EXPECT_EQ(ErrorOf([&] { m->ProcessEventNow1(Ev("setEnemy"), MaybeEntity(nullptr)); }), "");
}

TEST_F(AIEventsTest, AnswersWithoutAnEnemy) {
    vxAI* m = Monster(vxDict());
    m->ProcessEventNow(Ev("enemyRange"));
    // With no enemy the range is a huge number rather than 0, so a script that compares it with a
    // limit finds the enemy far away and not within reach.
    EXPECT_EQ(ReturnedFloat(), 1e30f);
    m->ProcessEventNow(Ev("enemyRange2D"));
    EXPECT_EQ(ReturnedFloat(), 1e30f);
    // This vector is first put into the return slot. The zero found there afterwards can then only
    // have been written by the event, not left over. The speed of 0 would be no use for a jump,
    // but without an enemy it must not raise an error.
    const vxVec3 target(100, 0, 0);
    // No enemy: the zero vector, without looking at the speed.
    program.ReturnVector(&target.x);
    EXPECT_EQ(ErrorOf([&] { m->ProcessEventNow3(Ev("getJumpVelocity"), target, 0.0f, 10.0f); }), "");
    EXPECT_EQ(ReturnedVector(), vxVec3(0, 0, 0));
    m->ProcessEventNow(Ev("canHitEnemy"));
    EXPECT_EQ(ReturnedFloat(), 0.0f);
    m->ProcessEventNow1(Ev("predictEnemyPos"), 1.0f);
    // With no enemy to predict, the answer is the monster's own origin.
    EXPECT_EQ(ReturnedVector(), m->PhysicsObject()->GetOrigin());
}

TEST_F(AIEventsTest, HealthFlySpeedAnglesAndTurnDelta) {
    vxAI* m = Monster(vxDict());
    // Health is a whole number, so 0.5 is stored as 0 and the monster counts as dead. A later
    // positive value clears the dead flag again.
    m->ProcessEventNow1(Ev("setHealth"), 0.5f);
    EXPECT_EQ(m->health, 0);
    EXPECT_EQ(*Var(m, AI_VAR_DEAD), 1);
    m->ProcessEventNow1(Ev("setHealth"), std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(m->health, 0) << "NaN stores 0";
    m->ProcessEventNow1(Ev("setHealth"), 20.0f);
    EXPECT_EQ(*Var(m, AI_VAR_DEAD), 0);
    m->ProcessEventNow(Ev("getHealth"));
    EXPECT_EQ(ReturnedFloat(), 20.0f);

    // The speed of the current move follows the fly speed only while the two are equal. First 50
    // differs from 100 and stays; then the move is set to 200, the fly speed stored by the first
    // call, and goes along to 300.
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
    // A turn rate of 0 means the monster cannot turn, so the delta is 0 although the yaws are 160
    // degrees apart. With a rate the delta is ideal minus current, 10 - 170 = -160.
    Access::TurnRate(*m) = 0.0f;
    m->ProcessEventNow(Ev("getTurnDelta"));
    EXPECT_EQ(ReturnedFloat(), 0.0f);
    Access::TurnRate(*m) = 90.0f;
    m->ProcessEventNow(Ev("getTurnDelta"));
    EXPECT_FLOAT_EQ(ReturnedFloat(), -160.0f);
    // Now -10 - 170 is -180, the edge of the range, which is normalized to +180.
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
    // The repeated call comes while the first focus still has 1984 ms to run. The focus time is
    // replaced by now + 1000, even though that is earlier, while the head's align time stays that
    // of the first call, so the head does not start its turn again.
    game.time += 16;
    m->ProcessEventNow2(Ev("lookAt"), MaybeEntity(other), 1.0f);
    EXPECT_EQ(Access::HeadAlignTime(*m), game.time - 16) << "the same focus in time only moves the focus time";
    EXPECT_EQ(Access::FocusTime(*m), game.time + 1000);
    // Looking at itself is the way to end a focus at once, without waiting for its time.
    m->ProcessEventNow2(Ev("lookAt"), MaybeEntity(m), 1.0f);
    EXPECT_EQ(Access::Focus(*m), nullptr);
}

TEST_F(AIEventsTest, SmokeVisibilityAndRandomTargets) {
    vxAI* m = Monster(vxDict());
    vxList<vxParticleEmitter>& particles = Access::Particles(*m);
    particles.SetNum(2);
    // With two emitters the valid indexes are 0 and 1, so 2 is one too far: it warns and leaves
    // the times alone. Index -1 stands for both of them.
    m->ProcessEventNow2(Ev("setSmokeVisibility"), 2, 1);
    EXPECT_TRUE(Warned("Particle #2 out of range (2 particles) on entity 'm'"));
    EXPECT_EQ(particles[0].time, 0);
    m->ProcessEventNow2(Ev("setSmokeVisibility"), -1, 1);
    // An emitter's time doubles as its switch: shown, it starts from the current time; hidden, it
    // is 0.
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
    // A changed seed would shift later random draws, so a search without a match must not touch
    // the generator.
    EXPECT_EQ(game.random.GetSeed(), seed) << "no match draws nothing";
}

// ---- the shot tests, the hidden targets and the animated turn ----

// An empty world with a solid wall across x = wallX while `wall` is set.
class vxShotWallWorld : public vxEmptyCollisionWorld {
public:
    // The wall is off by default and may be switched or moved between calls, which lets a test
    // change the world without spawning anything. It has no thickness or edges and ignores the
    // size of the traced model.
    bool wall = false;
    float wallX = 50.0f;
    void Translation(vxTraceResult* results, const vxVec3& start, const vxVec3& end, const vxTraceModel* trm,
                     const vxMat3& axis, int mask, vxCollisionModelHandle model, const vxVec3& origin,
                     const vxMat3& modelAxis) override {
        vxEmptyCollisionWorld::Translation(results, start, end, trm, axis, mask, model, origin, modelAxis);
        // Either direction counts. A trace that starts on the wall and leaves it is a crossing,
        // one that merely ends on it is not. Each half needs start.x and end.x to differ, so the
        // division below cannot be by zero.
        const bool crosses = (start.x <= wallX && end.x > wallX) || (start.x >= wallX && end.x < wallX);
        // The base class has already filled in an unhindered trace; it is overwritten only if the
        // mask has bit 1. From x 0 to 100 with the wall at 50 the fraction is 0.5 and the end
        // point lies at x 50.
        if (wall && (mask & 1) && crosses) {
            results->fraction = (wallX - start.x) / (end.x - start.x);
            results->endpos = start + (end - start) * results->fraction;
            results->c.contents = 1;
        }
    }
};

// The fight's declarations, with entity definitions by index so that entities have definition names.
class vxShotDecls : public vxFightDecls {
public:
    // One declaration per name: the index of the first.
    int AddEntityDef(const char* name) {
        // Spots of one class must share one number, as the monster's search tells classes apart
        // through the definition. A second entry of the same name would make two classes of them.
        for (size_t i = 0; i < entityDefs.size(); i++) {
            if (strcmp(entityDefs[i]->GetName(), name) == 0) {
                return static_cast<int>(i);
            }
        }
        entityDefs.push_back(AddDecl(DECL_ENTITYDEF, name));
        return static_cast<int>(entityDefs.size()) - 1;
    }
    const vxDecl* DeclByIndex(declType_t type, int index, bool) override {
        // Other declaration types and numbers outside the list answer null, so an entity that was
        // given no number here has no definition.
        const bool known = type == DECL_ENTITYDEF && index >= 0 && index < static_cast<int>(entityDefs.size());
        return known ? entityDefs[index] : nullptr;
    }
    // The position in this list is an entity's definition number. Names are only appended, which
    // keeps the numbers already given out valid.
    std::vector<const vxDecl*> entityDefs;
};

// Both anims play the same file, so whatever differs between them comes from the launch command on
// the second one's frame.
const char* const SHOOTER_DEF =
    "{\n"
    "    mesh models/figure.md5mesh\n"
    "    anim idle anims/idle1.md5anim\n"
    "    anim range_attack anims/idle1.md5anim {\n"
    "        frame 2 launch_missile head\n"
    "    }\n"
    "}\n";

class AIShotEventsTest : public AIEventsTest {
protected:
    // The swaps of the global managers are members and so already in force when this body runs.
    // The portal areas must exist before the PVS is set up from them.
    AIShotEventsTest() {
        files.files["anims/idle1.md5anim"] = AnimFixture("idle1.md5anim");
        models.models["models/figure.md5mesh"] = figure;
        shotDecls.Define("shooter", SHOOTER_DEF);
        // Two render areas split at x = 1000 with no portal between: what stands beyond sees nothing here.
        portals.AddArea(vxBounds(vxVec3(-4000, -4000, -4000), vxVec3(1000, 4000, 4000)));
        portals.AddArea(vxBounds(vxVec3(1000, -4000, -4000), vxVec3(4000, 4000, 4000)));
        game.pvs.Init();
    }
    ~AIShotEventsTest() override {
        // The body of the destructor runs before the members go, so the entities are removed while
        // the doubles they use still stand in for the managers. The model leaves the table before
        // it is deleted, so the table does not keep a dead pointer.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        game.pvs.Shutdown();
        shotDecls.Clear();
        models.models.erase("models/figure.md5mesh");
        delete figure;
    }
    // A monster of the figure with a projectile, and a live enemy it sees, at the given x.
    vxAI* Shooter(float enemyX) {
        vxAI* m = Monster(Keys({{"model", "shooter"}, {"def_projectile", "projectile_test"}}));
        const std::string origin = std::to_string(enemyX) + " 0 0";
        enemyOf = Monster(Keys({{"name", "enemy"}, {"origin", origin.c_str()}}));
        vxAIFightAccess::SetEnemy(*m, enemyOf);
        // No enemy update runs in these tests, so what it would have noted, the last seen position
        // and the visible flag, is written by hand. The enemy itself is kept in enemyOf for tests
        // that kill or remove it.
        vxAIFightAccess::SetLastVisibleEnemyPos(*m, vxVec3(enemyX, 0, 0));
        SetVar(m, AI_VAR_ENEMY_VISIBLE, true);
        return m;
    }
    int ReturnedInt() const { return static_cast<int>(ReturnedFloat()); }
    static void AddTarget(vxEntity* ent, vxEntity* target) {
        // The target goes straight into the list, with no "target" key and no wait for targets to
        // be resolved.
        vxEntityPtr<vxEntity> ptr;
        ptr = target;
        ent->targets.Append(ptr);
    }
    vxEntity* Spot(const char* def, const char* name, const vxVec3& origin) {
        game.defs[def] = Keys({{"classname", def}, {"spawnclass", "vxSpawnTestEntity"}});
        vxDict keys = Keys({{"classname", def}, {"name", name}});
        keys.Set("origin", origin.ToString(2));
        vxEntity* ent = nullptr;
        // The qualified name calls the base game's spawning directly and bypasses any override in
        // the test's game. The definition number is then set by hand, since the search for hidden
        // targets compares definition names.
        game.vxGameLocal::SpawnEntityFromDict(keys, &ent, true);
        ent->entityDefNumber = shotDecls.AddEntityDef(def);
        return ent;
    }

    vxShotDecls shotDecls;
    // Each double is declared before the swap that puts it in place. Members are destroyed in
    // reverse, so the old manager is back before the double goes; changing the order would leave a
    // global pointing at a destroyed object.
    vxScopedGlobal<vxDeclManager> shotDeclsSwap{declManager, &shotDecls};
    vxFigureModel* figure = MakeFigure();
    vxShotWallWorld walls;
    vxScopedGlobal<vxCollisionModelManager> wallsSwap{collisionModelManager, &walls};
    vxPortalWorldDouble portals;
    vxScopedGlobal<vxRenderWorld> portalsSwap{gameRenderWorld, &portals};
    vxAI* enemyOf = nullptr;
};

TEST_F(AIShotEventsTest, LaunchMissileFromAPointNeverStartsInsideAWall) {
    vxAI* m = Shooter(300.0f);
    // In the second row the monster is at x 0 and asks for a start at x 100, beyond the wall at
    // 50; the missile starts at 50. The direction comes from the angles alone: a yaw of 90 gives
    // (0, 1, 0), whichever way the enemy stands.
    const struct {
        const char* what;
        bool wall;
        vxVec3 origin;
        vxVec3 angles;
        float startX;  // the point reached; y stays 0
        vxVec3 dir;
    } cases[] = {
        {"open", false, vxVec3(30, 0, 40), vxVec3(0, 90, 0), 30.0f, vxVec3(0, 1, 0)},
        {"beyond a wall: stopped at the wall", true, vxVec3(100, 0, 40), vxVec3(0, 0, 0), 50.0f, vxVec3(1, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        walls.wall = c.wall;
        game.time += 16;
        m->ProcessEventNow2(Ev("launchMissile"), c.origin, c.angles);
        auto* p = static_cast<vxRecordingProjectile*>(ReturnedEntity());
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->IsOfClass(vxProjectile::Type));
        EXPECT_EQ(p->owner, m);
        EXPECT_NEAR(p->launchStart.x, c.startX, 0.01f) << p->launchStart.ToString(2);
        EXPECT_EQ(p->launchStart.y, 0.0f);
        EXPECT_TRUE(p->launchDir.Compare(c.dir, 1e-5f)) << p->launchDir.ToString(4);
        EXPECT_EQ(vxAIFightAccess::Prepared(*m), nullptr) << "the launch empties the prepared projectile";
        EXPECT_EQ(vxAIFightAccess::LastAttackTime(*m), game.time);
    }
    // A missile the script created first is the one launched.
    walls.wall = false;
    // A prepared projectile is used up by the launch instead of a second being spawned, and it
    // starts at the point given to launchMissile, not where it was created.
    m->ProcessEventNow1(Ev("createMissile"), "");
    vxEntity* created = ReturnedEntity();
    ASSERT_NE(created, nullptr);
    m->ProcessEventNow2(Ev("launchMissile"), vxVec3(10, 0, 30), vxVec3(0, 0, 0));
    EXPECT_EQ(ReturnedEntity(), created);
    EXPECT_EQ(static_cast<vxRecordingProjectile*>(created)->launchStart, vxVec3(10, 0, 30));
}

TEST_F(AIShotEventsTest, CanHitEnemyFromJointSharesTheOneTimeCache) {
    vxAI* m = Shooter(300.0f);
    const vxEventDef* fromJoint = Ev("canHitEnemyFromJoint");
    // The steps build on one another. Both events keep their answer under the current game time in
    // one shared place, so with an advance of 0 the wall may change and the old answer still
    // stands. A test that wants a new decision must move the clock first.
    const struct {
        const char* what;
        int advance;  // ms before the call
        bool wall;
        const char* event;
        int result;
    } steps[] = {
        {"open", 16, false, "canHitEnemyFromJoint", 1},
        {"a wall in the same time: the first answer", 0, true, "canHitEnemyFromJoint", 1},
        {"the next time decides again", 16, true, "canHitEnemyFromJoint", 0},
        {"the eye test decides for the time", 16, false, "canHitEnemy", 1},
        {"and the joint test repeats it", 0, true, "canHitEnemyFromJoint", 1},
        {"the joint test decides for the eye test", 16, true, "canHitEnemyFromJoint", 0},
        {"which repeats it", 0, false, "canHitEnemy", 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        game.time += s.advance;
        walls.wall = s.wall;
        if (std::string(s.event) == "canHitEnemy") {
            m->ProcessEventNow(Ev(s.event));
        } else {
            m->ProcessEventNow1(fromJoint, "head");
        }
        EXPECT_EQ(ReturnedInt(), s.result);
    }
    // The clock moves on, as an answer kept for this time would be given back before the joint was
    // looked up and hide the error.
    game.time += 16;
    EXPECT_EQ(ErrorOf([&] { m->ProcessEventNow1(fromJoint, "no_joint"); }), "Unknown joint 'no_joint' on *unknown*");
    SetVar(m, AI_VAR_ENEMY_VISIBLE, false);
    game.time += 16;
    walls.wall = false;
    m->ProcessEventNow1(fromJoint, "no_joint");
    EXPECT_EQ(ReturnedInt(), 0) << "an enemy out of sight answers 0 before the joint is looked up";
}

TEST_F(AIShotEventsTest, CanHitEnemyFromAnimNearUsesTheEyeTestFarTheAim) {
    // The wall stays switched on throughout and is put out of reach instead, so only its place
    // varies between the rows.
    const float NO_WALL = 1e6f;
    const struct {
        const char* what;
        float enemyX;
        const char* anim;
        float wallX;
        int result;
        bool cached;  // the call stored the hit-check time
    } cases[] = {
        {"far and open", 300.0f, "range_attack", NO_WALL, 1, false},
        {"far behind a wall", 300.0f, "range_attack", 50.0f, 0, false},
        {"no such anim", 300.0f, "no_anim", NO_WALL, 0, false},
        {"near: the eye test", 10.0f, "range_attack", NO_WALL, 1, true},
        {"near behind a wall: the eye test too", 10.0f, "range_attack", 5.0f, 0, true},
    };
    walls.wall = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxAI* m = Shooter(c.enemyX);
        walls.wallX = c.wallX;
        game.time += 16;
        // Set to 0 so that a time equal to the clock can only come from this call. That is how the
        // test tells the two ways apart: the near enemy at 10 units goes through the eye test,
        // which stores the time, while the aim at 300 units does not.
        Access::HitCheckTime(*m) = 0;
        m->ProcessEventNow1(Ev("canHitEnemyFromAnim"), c.anim);
        EXPECT_EQ(ReturnedInt(), c.result);
        EXPECT_EQ(Access::HitCheckTime(*m) == game.time, c.cached);
        game.RemoveEntity(m->entityNumber);
        game.RemoveEntity(enemyOf->entityNumber);
    }
}

TEST_F(AIShotEventsTest, ClosestHiddenTargetIsTheNearestTheEnemyCannotSee) {
    walls.wall = true;  // at x = 50; the enemy stands west of it
    vxAI* m = Shooter(-200.0f);
    vxEntity* seen = Spot("hide_spot", "seen", vxVec3(-20, 0, 0));
    vxEntity* hiddenFar = Spot("hide_spot", "hidden_far", vxVec3(400, 0, 0));
    vxEntity* hiddenNear = Spot("hide_spot", "hidden_near", vxVec3(100, 0, 0));
    vxEntity* otherClass = Spot("other_spot", "other", vxVec3(60, 0, 0));
    vxEntity* hiddenFarthest = Spot("hide_spot", "hidden_farthest", vxVec3(700, 0, 0));
    const struct {
        const char* what;
        std::vector<vxEntity*> targets;
        vxEntity* expected;
    } cases[] = {
        {"the nearest hidden one of the class", {hiddenFar, seen, hiddenNear, otherClass, hiddenFarthest}, hiddenNear},
        {"a lone target the enemy sees", {seen}, nullptr},
        {"a lone hidden target", {hiddenFar}, hiddenFar},
        {"a lone hidden target of another class", {otherClass}, nullptr},
        {"none hidden", {seen, otherClass}, nullptr},
        {"no targets", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m->targets.Clear();
        for (vxEntity* t : c.targets) {
            AddTarget(m, t);
        }
        m->ProcessEventNow1(Ev("getClosestHiddenTarget"), "hide_spot");
        EXPECT_EQ(ReturnedEntity(), c.expected);
    }
    // Without a live enemy nothing is hidden from anyone.
    m->targets.Clear();
    AddTarget(m, hiddenFar);
    // The spot behind the wall was a valid answer a moment ago; with the enemy dead there is no
    // one to hide from and the answer is none.
    enemyOf->health = 0;
    m->ProcessEventNow1(Ev("getClosestHiddenTarget"), "hide_spot");
    EXPECT_EQ(ReturnedEntity(), nullptr);
}

TEST_F(AIShotEventsTest, AnEnemyWhoseAreasCannotSeeTheMonsterSeesNoTarget) {
    // The enemy beyond the area split: the spot in plain view counts as hidden.
    vxAI* m = Shooter(2000.0f);
    // The spot is 100 units from the enemy with no wall between. It still counts as hidden,
    // because the areas are checked before any line of sight and those of the enemy and the
    // monster do not connect.
    vxEntity* seen = Spot("hide_spot", "seen", vxVec3(1900, 0, 0));
    AddTarget(m, seen);
    m->ProcessEventNow1(Ev("getClosestHiddenTarget"), "hide_spot");
    EXPECT_EQ(ReturnedEntity(), seen);
    EXPECT_FALSE(m->EntityCanSeePos(enemyOf, vxVec3(-100, 0, 0), vxVec3(0, 0, 0)))
        << "the areas are where the enemy stands, not where it is assumed";
}

TEST_F(AIShotEventsTest, AnimTurnTakesTheSmallerOfTheAnglesAndTheTurnLeft) {
    vxAI* m = Shooter(300.0f);
    // The turn left is taken the short way round: from 170 to -170 it is 20 degrees, not 340.
    // Where the angles are smaller, as 30 against 40, they are the limit.
    const struct {
        float current;
        float ideal;
        float angles;
        float amount;
    } cases[] = {
        {10.0f, 50.0f, 90.0f, 40.0f},
        {10.0f, 50.0f, 30.0f, 30.0f},
        {170.0f, -170.0f, 90.0f, 20.0f},  // the short way round
        {10.0f, 50.0f, 0.0f, 0.0f},       // 0 ends the animated turn
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angles);
        Access::CurrentYaw(*m) = c.current;
        Access::IdealYaw(*m) = c.ideal;
        // The velocity and the start yaw begin with values the event has to deal with. The 25 must
        // be reset to 0 in every row, while the -1 survives only when the angles are 0, since no
        // animated turn starts then.
        Access::TurnVelocity(*m) = 25.0f;
        Access::AnimTurnStartYaw(*m) = -1.0f;
        m->ProcessEventNow1(Ev("animTurn"), c.angles);
        EXPECT_EQ(Access::TurnVelocity(*m), 0.0f);
        EXPECT_EQ(Access::AnimTurnAngles(*m), c.angles);
        EXPECT_FLOAT_EQ(Access::AnimTurnAmount(*m), c.amount);
        EXPECT_EQ(Access::AnimTurnStartYaw(*m), c.angles != 0.0f ? c.current : -1.0f);
    }
}

TEST_F(AIShotEventsTest, LaunchOffsetsAreTheJointAtTheCommandsFrame) {
    vxAI* m = Shooter(300.0f);
    const vxList<vxVec3>& offsets = Access::LaunchOffsets(*m);
    const int attack = m->GetAnimByName(2, "range_attack");
    const int idle = m->GetAnimByName(2, "idle");
    ASSERT_GT(attack, 0);
    // The list is indexed by anim number. Numbers start at 1, so two anims need three places and
    // place 0 stays zero.
    ASSERT_EQ(offsets.Num(), 3) << "one per anim number, 0 included";
    EXPECT_EQ(offsets[0], vxVec3(0, 0, 0));
    EXPECT_EQ(offsets[idle], vxVec3(0, 0, 0)) << "no launch command";
    // The command sits on the second frame (1 from 0): 1000 / 24 ms into the swaying anim.
    const int head = m->GetAnimator()->GetJointHandle("head");
    vxVec3 atFrame[3];
    vxMat3 axis;
    for (int frame = 0; frame < 3; frame++) {
        // Whole-number division gives 0, 41 and 83 ms. The "frame 2" of the definition counts from
        // 1, so its pose is atFrame[1] at 41 ms. The comparison with frame 0 shows that the pose
        // of the command's frame was taken and not that of the anim's start.
        m->GetJointTransformForAnim(head, attack, frame * 1000 / 24, atFrame[frame], axis);
    }
    EXPECT_GT(offsets[attack].z, 50.0f) << "the head, high on the figure";
    EXPECT_TRUE(offsets[attack].Compare(atFrame[1], 1e-4f)) << offsets[attack].ToString(3);
    EXPECT_FALSE(offsets[attack].Compare(atFrame[0], 1e-3f)) << "the frame matters";
}

}  // namespace

TEST_F(AIShotEventsTest, FindEnemyAIPassesOverTheNearerEnemyOutsideThePVS) {
    // Small figures on one side plane (x within 20) on both sides of the area split at x = 1000.
    vxAI* m = Monster(Keys({{"size", "4 4 4"}, {"origin", "994 0 0"}}));
    // The two foes differ in distance and area. "beyond" is 12 units away but past the split at x
    // 1000, "in_view" is 300 units away on the monster's own side. The small size keeps the bodies
    // at 994 and 1006 clear of the split.
    vxAI* beyond = Monster(Keys({{"name", "beyond"}, {"team", "0"}, {"size", "4 4 4"}, {"origin", "1006 0 0"}}));
    vxAI* inView = Monster(Keys({{"name", "in_view"}, {"team", "0"}, {"size", "4 4 4"}, {"origin", "994 300 0"}}));
    for (vxAI* a : {m, beyond, inView}) {
        // Off screen a monster shares no side plane, and the search would then find neither foe.
        a->SetOnScreen(true);
    }
    m->ProcessEventNow1(Ev("findEnemyAI"), 0);
    EXPECT_EQ(ReturnedEntity(), inView) << "the nearer one stands in an area this one's PVS does not hold";
    // With the visible foe dead, the one beyond the split must still not be taken as second best.
    inView->health = 0;
    m->ProcessEventNow1(Ev("findEnemyAI"), 0);
    EXPECT_EQ(ReturnedEntity(), nullptr);
}
