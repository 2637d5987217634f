// The bot's aiming and fire checks: the muzzle with and without a weapon, firing and the clip,
// the cached line-of-fire tests, the self-damage test against a wall, and the warnings word for
// word.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/SysCvar.h"
#include "game/anim/AnimCache.h"
#include "game/gamesys/Event.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipModel.h"
#include "game/script/ScriptInterpreter.h"
#include "tests/game/ai/AIBotTestSupport.h"
#include "tests/game/anim/FigureTestSupport.h"
#include "tests/game/entities/MapEntityTestSupport.h"

namespace {

// Solid from x = wallX on for the world model; the wall's material is named by `material`.
class vxWallWorld : public vxEmptyCollisionWorld {
public:
    // So far out that no move in these tests reaches it, which is how the tests say that there is
    // no wall.
    float wallX = 1e9f;
    std::string material = "stone";
    void Translation(vxTraceResult* results, const vxVec3& start, const vxVec3& end, const vxTraceModel*, const vxMat3&,
                     int, vxCollisionModelHandle model, const vxVec3&, const vxMat3&) override {
        *results = vxTraceResult{};
        results->fraction = 1.0f;
        results->endpos = end;
        results->endAxis.Identity();
        // Only model 0, the world, has the wall; moves against other models pass freely. A move
        // that ends exactly at the wall counts as free too.
        if (model != 0 || end.x <= wallX) {
            return;
        }
        // The part of the move in front of the wall: from x 20 to 300 with the wall at 100 it is
        // 80 / 280, about 0.286, and the end comes out at x 100. A start at or behind the wall
        // gives 0. The division is reached only with start.x below the wall and end.x beyond it,
        // so the divisor is positive.
        const float f = start.x >= wallX ? 0.0f : (wallX - start.x) / (end.x - start.x);
        results->fraction = f;
        results->endpos = start + (end - start) * f;
        results->c.normal = vxVec3(-1, 0, 0);
        // The address of this object's own string stands in for a material, and must not be used
        // as a real one. The surfaces double has its flags listed under the same names. Since only
        // the address is kept, a later change of `material` also changes what older results point
        // at.
        results->c.material = reinterpret_cast<const vxMaterial*>(&material);
        results->c.entityNum = ENTITYNUM_WORLD;
    }
};

// Records where the world's moves start: the line of fire starts at the muzzle.
class vxRecordingWallWorld : public vxWallWorld {
public:
    vxVec3 lastStart;
    void Translation(vxTraceResult* results, const vxVec3& start, const vxVec3& end, const vxTraceModel* trm,
                     const vxMat3& trmAxis, int mask, vxCollisionModelHandle model, const vxVec3& modelOrigin,
                     const vxMat3& modelAxis) override {
        // Moves against entity models leave the record alone. Each world move replaces it, so a
        // test reads it after the one event it asks about.
        if (model == 0) {
            lastStart = start;
        }
        vxWallWorld::Translation(results, start, end, trm, trmAxis, mask, model, modelOrigin, modelAxis);
    }
};

class AIBotAimTest : public AIBotTest {
protected:
    // The rifle has a projectile and a clip of 3 and sits on the hand; the knife has no
    // projectile, which the warning test needs. Glass and stone get different surface flags
    // because the self-damage test must tell them apart.
    AIBotAimTest() {
        DefineWeapon("weapon_rifle", "hand_r",
                     Keys({{"def_projectile", "projectile_test"}, {"clipSize", "3"}, {"attack_accuracy", "0"}}));
        DefineWeapon("weapon_knife", "back");
        surfaces.surfaceFlags["glass"] = 7;
        surfaces.surfaceFlags["stone"] = 2;
    }
    const vxEventDef* Ev(const char* name) const { return vxEventDef::FindEvent(name); }
    // Events answer through the script program's one return slot, so this is good only until the
    // next event or ReturnFloat. ReturnedEntity reads the same slot as an entity reference, and
    // the caller has to know which kind its event returned.
    float Returned() const { return *program.returnDef->value.floatPtr; }
    vxEntity* ReturnedEntity() const { return vxInterpreter::EntityFromReference(*program.returnDef->value.intPtr); }
    vxAI_Bot* Rifleman(vxDict extra = vxDict()) {
        vxDict keys = Keys({{"def_weapon_rifle", "weapon_rifle"}, {"rifle", "1"}});
        // Copied last, so a test's own keys win over the rifle's.
        keys.Copy(extra);
        return Bot(keys);
    }
    // A visible enemy straight ahead of the bot.
    vxAI* EnemyOf(vxAI_Bot* bot, float x) {
        vxAI* enemy = Monster(Keys({{"name", "enemy"}, {"origin", (std::to_string(x) + " 0 0").c_str()}}));
        // Enemy and visibility are set directly and no sight check runs, so a wall placed later
        // does not change the visibility by itself. A test that wants the enemy unseen must clear
        // the flag after this call.
        vxAIFightAccess::SetEnemy(*bot, enemy);
        SetVar(bot, AI_VAR_ENEMY_VISIBLE, true);
        return enemy;
    }
    // The muzzle of a bot without a weapon: 14 units ahead at half its height.
    static vxVec3 BareMuzzle(vxAI_Bot* bot) {
        // The 14 units are added along the world's x, so this holds only for a bot with a yaw of
        // 0. With a height of 64 and the origin at 0 the muzzle is at (14, 0, 32).
        return bot->PhysicsObject()->GetOrigin() + vxVec3(14, 0, 0) +
               vxVec3(0, 0, bot->PhysicsObject()->GetBounds()[1].z * 0.5f);
    }
    // Each case starts from an empty entity table.
    void RemoveAllEntities() {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
    }
    // Counts the messages that hold the text, not how often it occurs, so a test can tell one
    // warning from a repeated one.
    int WarningsWith(const std::string& text) const {
        int n = 0;
        for (const std::string& w : game.warnings) {
            n += w.find(text) != std::string::npos ? 1 : 0;
        }
        return n;
    }

    // Each double is declared before the slot that points to it, and so outlives it when the
    // fixture is torn down.
    vxSurfaceMaterials surfaces;
    vxScopedGlobal<vxCollisionMaterials> surfacesSwap{collisionMaterials, &surfaces};
    vxRecordingWallWorld wall;
    vxScopedGlobal<vxCollisionModelManager> wallSwap{collisionModelManager, &wall};
};

TEST_F(AIBotAimTest, TheMuzzleIsTheWeaponsBindJointAndWithoutAWeaponEntity14UnitsAheadAtHalfHeight) {
    vxAI_Bot* bare = Bot(Keys({{"name", "bare"}, {"mins", "-16 -16 0"}, {"maxs", "16 16 64"}}));
    // With a height of 0 the muzzle would lie at the feet and half the height would prove nothing.
    ASSERT_GT(bare->PhysicsObject()->GetBounds()[1].z, 0.0f);
    vxVec3 muzzle;
    vxMat3 axis;
    bare->GetMuzzle("", muzzle, axis);
    EXPECT_TRUE(muzzle.Compare(BareMuzzle(bare), 0.001f)) << muzzle.x << " " << muzzle.y << " " << muzzle.z;

    // Stands 200 units to the side of the first bot, so the two do not overlap.
    vxAI_Bot* bot =
        Rifleman(Keys({{"name", "rifleman"}, {"origin", "0 200 0"}, {"mins", "-16 -16 0"}, {"maxs", "16 16 64"}}));
    ASSERT_EQ(bot->CurrentWeapon(), 0);
    bot->GetMuzzle("", muzzle, axis);
    // The figure's "hand_r" joint, not the bare muzzle.
    EXPECT_TRUE(muzzle.Compare(bot->PhysicsObject()->GetOrigin() + vxVec3(0, -10, 40), 0.01f))
        << muzzle.x << " " << muzzle.y << " " << muzzle.z;

    // The weapon entity gone: the bare muzzle, no flash, and the shot leaves from there.
    delete WeaponEntity(bot, 0);
    bot->GetMuzzle("", muzzle, axis);
    EXPECT_TRUE(muzzle.Compare(BareMuzzle(bot), 0.001f));
    g_muzzleFlash.SetBool(true);
    // A radius and a joint are given so that nothing but the missing weapon entity can keep the
    // light from being created.
    vxAIFightAccess::FlashLight(*bot).lightRadius = vxVec3(100, 100, 100);
    vxAIFightAccess::FlashJoint(*bot) = 0;
    bot->TriggerMuzzleFlash(muzzle);
    EXPECT_EQ(vxAIFightAccess::MuzzleFlashHandle(*bot), -1);
    // A planted flash with a full second left to run. It has to end at once all the same, since
    // there is no weapon left for it to follow.
    vxAIFightAccess::MuzzleFlashHandle(*bot) = 7;
    vxAIFightAccess::MuzzleFlashEnd(*bot) = game.time + 1000;
    bot->UpdateMuzzleFlash();
    EXPECT_EQ(vxAIFightAccess::MuzzleFlashHandle(*bot), -1) << "a flash without its weapon ends";
    auto* shot = static_cast<vxRecordingProjectile*>(bot->LaunchProjectile("", nullptr, false));
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(shot->launchStart.Compare(BareMuzzle(bot), 0.01f))
        << shot->launchStart.x << " " << shot->launchStart.y << " " << shot->launchStart.z;
}

// Follows a full clip of 3 down to empty. The count after the shots is 2, 1, 0, and the script's
// reload flag turns to 1 with the shot that empties the clip, not with a later attempt to fire.
TEST_F(AIBotAimTest, FiringSpendsTheClipAndSetsTheReloadFlag) {
    vxAI_Bot* bot = Rifleman();
    EnemyOf(bot, 300);
    // Points into the bot's own script variable, so the test can clear it first and then see the
    // event set it.
    int* needReload = vxAIBotTestAccess::WeaponNeedReload(*bot);
    ASSERT_NE(needReload, nullptr);
    *needReload = 0;
    for (int shot = 1; shot <= 3; shot++) {
        SCOPED_TRACE(shot);
        bot->ProcessEventNow(Ev("fireWeapon"));
        auto* p = static_cast<vxRecordingProjectile*>(ReturnedEntity());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->owner, bot);
        EXPECT_EQ(bot->Weapon(0).ammoInClip, 3 - shot);
        EXPECT_EQ(*needReload, shot == 3 ? 1 : 0);
    }
    // The monster's own projectile members are untouched by the weapon's shots.
    EXPECT_EQ(vxAIFightAccess::Prepared(*bot), nullptr);
    // A launched missile is the weapon's projectile and spends nothing.
    vxAIBotTestAccess::Weapons(*bot)[0].ammoInClip = 2;
    bot->ProcessEventNow2(Ev("launchMissile"), vxVec3(20, 0, 40), vxVec3(0, 0, 0));
    auto* missile = static_cast<vxRecordingProjectile*>(ReturnedEntity());
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(missile->owner, bot);
    EXPECT_EQ(bot->Weapon(0).ammoInClip, 2);

    // An unarmed bot warns and fires nothing.
    bot->ProcessEventNow1(Ev("selectBotWeapon"), -1);
    game.warnings.clear();
    bot->ProcessEventNow(Ev("fireWeapon"));
    EXPECT_EQ(ReturnedEntity(), nullptr);
    // The class name stands between the two pieces, so they are looked for separately: one match
    // each adds up to 2.
    EXPECT_EQ(WarningsWith("bot (") + WarningsWith(") is trying to fire but doesn't have a weapon selected"), 2);
}

TEST_F(AIBotAimTest, TheLineOfFireIsTracedOncePerFrame) {
    vxAI_Bot* bot = Rifleman();
    vxAI* enemy = EnemyOf(bot, 300);
    // The clip's running count of moves. Only differences from this mark mean anything, as
    // spawning may have moved things already.
    const int before = gameLocal->clip.numTranslations;
    bot->ProcessEventNow(Ev("canHitEnemyFromCurrentWeapon"));
    EXPECT_EQ(Returned(), 1.0f);
    const int traced = gameLocal->clip.numTranslations - before;
    EXPECT_GE(traced, 1);
    // A wall between them now, within the same game time: the stored answer. The double's world
    // model changes as only a new map's does, so it says so.
    wall.wallX = 100.0f;
    vxClipModel::NoteWorldChange();
    bot->ProcessEventNow(Ev("canHitEnemyFromCurrentWeapon"));
    EXPECT_EQ(Returned(), 1.0f);
    EXPECT_EQ(gameLocal->clip.numTranslations - before, traced) << "no second trace";
    // A new frame is all it takes: the answer is kept by game time, and the next question traces
    // again and finds the wall.
    game.time += 16;
    bot->ProcessEventNow(Ev("canHitEnemyFromCurrentWeapon"));
    EXPECT_EQ(Returned(), 0.0f);
    // An invisible enemy is never hit, whatever the cache says.
    SetVar(bot, AI_VAR_ENEMY_VISIBLE, false);
    // With the wall out of the way the path is free again, so the 0 can only come from the
    // visibility flag.
    wall.wallX = 1e9f;
    vxClipModel::NoteWorldChange();
    game.time += 16;
    bot->ProcessEventNow(Ev("canHitEnemyFromCurrentWeapon"));
    EXPECT_EQ(Returned(), 0.0f);
    (void)enemy;
}

// Places a wall at a chosen distance from the muzzle and asks whether the bot may fire without
// hurting itself. At 30 units a least distance of 64 forbids the shot and 16 allows it, but glass
// at the same 30 forbids it anyway. A wall 1 unit behind the muzzle blocks even with a least
// distance of 0.
TEST_F(AIBotAimTest, SelfDamageByWallDistanceSurfaceAndVisibility) {
    const struct {
        const char* what;
        float wallAhead;  // from the muzzle
        const char* material;
        const char* minDistance;
        // Passed to the event as its argument: with 0 the enemy's visibility is not asked for, so
        // an unseen enemy behind no wall gives 1.
        int requireVisible;
        bool visible;
        float expected;
    } cases[] = {
        {"wall at 30, min 64", 30, "stone", "64", 1, true, 0},
        {"wall at 30, min 16", 30, "stone", "16", 1, true, 1},
        {"glass at 30, min 16", 30, "glass", "16", 1, true, 0},
        {"blocked at the muzzle", -1, "stone", "0", 1, true, 0},
        {"clear to the eye", 1e6f, "stone", "64", 1, true, 1},
        {"not visible but not required", 1e6f, "stone", "64", 0, false, 1},
        {"not visible and required", 1e6f, "stone", "64", 1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxAI_Bot* bot = Rifleman(Keys({{"name", "selfdmg"}}));
        // Written straight into the bot's weapon, so one weapon definition serves all the
        // distances.
        vxAIBotTestAccess::Weapons(*bot)[0].minSelfDmgDistance = static_cast<float>(atof(c.minDistance));
        EnemyOf(bot, 300);
        // Has to come after EnemyOf, which marks the enemy as visible.
        SetVar(bot, AI_VAR_ENEMY_VISIBLE, c.visible);
        vxVec3 muzzle;
        vxMat3 axis;
        bot->GetMuzzle("", muzzle, axis);
        // Measured from the real muzzle, which depends on the hand joint, and not from the bot's
        // origin.
        wall.wallX = muzzle.x + c.wallAhead;
        wall.material = c.material;
        // Moves to a new frame, so that no answer kept for the last case's time can be given
        // again.
        game.time += 16;
        bot->ProcessEventNow1(Ev("canFireToEnemyNoSelfDamage"), c.requireVisible);
        EXPECT_EQ(Returned(), c.expected);
        // The wall goes before the next bot spawns, so that no bot starts inside it, and the table
        // is emptied since each case uses the same entity names.
        wall.wallX = 1e9f;
        RemoveAllEntities();
    }
}

TEST_F(AIBotAimTest, WarningsWordForWord) {
    // The knife can be selected but has no projectile, so the checks get past the question of a
    // weapon and stop at the projectile.
    vxAI_Bot* bot = Bot(Keys({{"def_weapon_knife", "weapon_knife"}, {"knife", "1"}}));
    EnemyOf(bot, 300);
    const struct {
        const char* event;
        // An empty string is still a string argument; only null selects the other two forms of
        // call.
        const char* stringArg;  // null: an integer argument or none
        int intArg;
        const char* warning;
    } cases[] = {
        {"canHitEnemyFromCurrentWeapon", nullptr, 0,
         "vxAI_Bot::Event_CanHitEnemyFromCurrentWeapon: no projectile defined!"},
        {"canFireToEnemyNoSelfDamage", nullptr, 1,
         "vxAI_Bot::Event_CanFireToEnemyNoSelfDamage: no projectile defined!"},
        {"canHitEnemyFromFireAnim", nullptr, 5,
         "vxAI_Bot::Event_CanHitEnemyFromFireAnim: requested weapon is out of range!"},
        {"canHitEnemyFromFireAnim", nullptr, -1,
         "vxAI_Bot::Event_CanHitEnemyFromFireAnim: requested weapon is out of range!"},
        {"canHitEnemyFromFireAnim", nullptr, 0,
         "vxAI_Bot::Event_CanHitEnemyFromFireAnim: requested weapon has no projectile defined!"},
        {"canHitEnemyFromAnim", "idle", 0, "vxAI_Bot::Event_CanHitEnemyFromAnim: no projectile defined!"},
        {"canHitEnemyFromJoint", "hand_r", 0, "vxAI_Bot::Event_CanHitEnemyFromJoint: no projectile defined!"},
        {"createMissile", "", 0,
         "vxAI_Bot::Event_CreateMissile: bot (*unknown*) : the current weapon doesn't have a projectile specified"},
        {"fireWeapon", nullptr, 0, "bot (*unknown*) : the current weapon doesn't have a projectile specified"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        game.warnings.clear();
        // A value no event here returns. Reading 0 afterwards proves that the event wrote its own
        // answer and did not leave the slot as it was.
        program.ReturnFloat(123.0f);
        const vxEventDef* ev = Ev(c.event);
        if (c.stringArg) {
            bot->ProcessEventNow1(ev, c.stringArg);
        } else if (ev->GetArgFormat()[0]) {
            bot->ProcessEventNow1(ev, c.intArg);
        } else {
            bot->ProcessEventNow(ev);
        }
        EXPECT_TRUE(Warned(c.warning)) << (game.warnings.empty() ? "(none)" : game.warnings.back());
        EXPECT_EQ(Returned(), 0.0f);
    }
    // Unarmed, the missile and the checks name the missing weapon.
    bot->ProcessEventNow1(Ev("selectBotWeapon"), -1);
    game.warnings.clear();
    bot->ProcessEventNow2(Ev("launchMissile"), vxVec3(0, 0, 0), vxVec3(0, 0, 0));
    EXPECT_TRUE(
        Warned("vxAI_Bot::Event_LaunchMissile: bot (*unknown*) is trying to fire but doesn't have a weapon "
               "selected"));
    bot->ProcessEventNow(Ev("canHitEnemyFromCurrentWeapon"));
    EXPECT_TRUE(Warned("vxAI_Bot::Event_CanHitEnemyFromCurrentWeapon: no weapon selected!"));
    vxVec3 dir(5, 5, 5);
    // Index 3 lies outside the weapons. The odd starting direction makes it visible that the
    // function returns before writing its output.
    EXPECT_FALSE(bot->GetAimDirByWeapon(vxVec3(0, 0, 0), nullptr, bot, dir, 3));
    EXPECT_TRUE(Warned("vxAI_Bot::GetAimDirByWeapon: the weapon to test is out of range"));
    EXPECT_EQ(dir, vxVec3(5, 5, 5)) << "untouched";
}

TEST_F(AIBotAimTest, TheDeprecatedTestsWarnOnEveryCall) {
    vxAI_Bot* bot = Bot(vxDict());
    for (const char* ev : {"canHitEnemyFromAnim", "canHitEnemyFromJoint"}) {
        game.warnings.clear();
        for (int i = 0; i < 3; i++) {
            // The warning is to appear on each call and not just the first, so three calls must
            // add three messages. The bot has no weapon either, which keeps the answer at 0.
            bot->ProcessEventNow1(Ev(ev), "x");
            EXPECT_EQ(Returned(), 0.0f);
        }
        const std::string text = std::string("vxAI_Bot::Event_") +
                                 (ev[15] == 'A' ? "CanHitEnemyFromAnim" : "CanHitEnemyFromJoint") +
                                 " is deprecated: it uses the current projectile!";
        EXPECT_EQ(WarningsWith(text), 3) << ev;
    }
}

TEST_F(AIBotAimTest, LostTimeAndEnemyUpdates) {
    vxAI_Bot* bot = Bot(vxDict());
    // The enemy was last updated 2500 ms ago, which lies between the 2 and 3 seconds asked about
    // first.
    vxAIBotTestAccess::LastEnemyUpdateTime(*bot) = game.time - 2500;
    const struct {
        int seconds;
        float expected;
    } cases[] = {{2, 1}, {3, 0}, {0, 1}, {-2, 1}, {2147483, 0}, {-2147483, 1}};
    for (const auto& c : cases) {
        bot->ProcessEventNow1(Ev("lostTimeMoreThan"), c.seconds);
        EXPECT_EQ(Returned(), c.expected) << c.seconds;
    }
    // The time is stamped though this bot was given no enemy.
    bot->UpdateEnemyPosition();
    EXPECT_EQ(vxAIBotTestAccess::LastEnemyUpdateTime(*bot), game.time);
}

}  // namespace

namespace {

// A weapon with a model of its own: the shot leaves its barrel, the flash lights at its flash joint.
class AIBotModelWeaponTest : public AIBotAimTest {
protected:
    // Builds a gun with a barrel joint at (20, 0, 2) and a flash joint at (24, 0, 2), both
    // children of its origin. The 4 units between them let a test tell which joint was used. The
    // joint names are what give the weapon a fire joint and a flash joint of its own.
    AIBotModelWeaponTest() {
        models.models["models/gun.md5mesh"] = new vxFigureModel(
            "models/gun.md5mesh", {{"origin", -1}, {"barrel", 0}, {"flash", 0}},
            {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(20, 0, 2, 0, 0, 0), PoseJoint(24, 0, 2, 0, 0, 0)});
        fightDecls.Define("gun", "{ mesh models/gun.md5mesh }");
        DefineWeapon("weapon_gun", "hand_r",
                     Keys({{"def_projectile", "projectile_test"}, {"model", "gun"}, {"flashRadius", "120"}}));
    }
};

// The muzzle reads its joint in place: it is to the bit what the joint query's copies give.
void ExpectTheJointQuerysMuzzle(vxAI_Bot* bot) {
    const vxBotWeapon& w = bot->Weapon(0);
    vxEntity* ent = w.entity.GetEntity();
    // Without a fire joint the weapon counts as held at the bot's bind joint, so the bot's
    // skeleton and render entity are used; with one, the weapon entity's. Mixing the two would put
    // a joint into the wrong space.
    const bool barrel = w.fireJoint != -1;
    vxVec3 muzzle;
    vxMat3 axis;
    bot->GetMuzzle("", muzzle, axis);
    vxAnimator* animator = barrel ? ent->GetAnimator() : bot->GetAnimator();
    const renderEntity_t* re = barrel ? ent->GetRenderEntity() : bot->GetRenderEntity();
    vxVec3 offset;
    vxMat3 jointAxis;
    ASSERT_TRUE(animator->GetJointTransform(barrel ? w.fireJoint : w.bindJoint, gameLocal->time, offset, jointAxis));
    // The joint's offset is in model space: it is turned by the model's axis and then moved to its
    // origin. The comparison is of bytes, so GetMuzzle has to do the same arithmetic in the same
    // order; a result equal only within rounding fails.
    const vxVec3 expected = re->origin + offset * re->axis;
    const vxMat3 expectedAxis = jointAxis * re->axis;
    EXPECT_EQ(memcmp(&muzzle, &expected, sizeof(muzzle)), 0)
        << muzzle.ToString(6) << " against " << expected.ToString(6);
    EXPECT_EQ(memcmp(&axis, &expectedAxis, sizeof(axis)), 0);
}

// The line-of-fire tests take the muzzle without its axis: the point stays GetMuzzle's to the
// bit, for each kind of muzzle, after the bot moves, in a new frame and with its pose changed;
// and GetMuzzle's is the joint query's.
TEST_F(AIBotModelWeaponTest, TheLineOfFireStartsAtTheMuzzleBitForBit) {
    const struct {
        const char* what;
        const char* weaponKey;
        const char* weapon;
        bool dropWeaponEntity;
    } kinds[] = {
        {"the weapon's bind joint", "def_weapon_rifle", "weapon_rifle", false},
        {"the weapon model's fire joint", "def_weapon_gun", "weapon_gun", false},
        {"no weapon entity", "def_weapon_rifle", "weapon_rifle", true},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        // Both "rifle" and "gun" are set for each kind, but only one weapon is defined, so it
        // takes index 0 either way.
        vxAI_Bot* bot = Bot(Keys({{kind.weaponKey, kind.weapon}, {"rifle", "1"}, {"gun", "1"}}));
        ASSERT_EQ(bot->CurrentWeapon(), 0);
        if (kind.dropWeaponEntity) {
            delete WeaponEntity(bot, 0);
        }
        vxAI* enemy = EnemyOf(bot, 300);
        const int hand = bot->GetAnimator()->GetJointHandle("hand_r");
        ASSERT_NE(hand, -1);
        const struct {
            const char* what;
            vxVec3 botAt;
            float yaw;
            // Shifts the hand joint within the skeleton, which moves the muzzle of a held weapon
            // while the bot stands still.
            vxVec3 handShift;
        } steps[] = {
            {"as spawned", vxVec3(0, 0, 0), 0.0f, vxVec3(0, 0, 0)},
            {"moved and turned", vxVec3(-40, 25, 8), 33.0f, vxVec3(0, 0, 0)},
            {"pose changed", vxVec3(-40, 25, 8), 33.0f, vxVec3(3, -7, 5)},
            {"moved again", vxVec3(17.25f, -3.5f, 0), -71.5f, vxVec3(3, -7, 5)},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            // The physics object is moved first and UpdateModel then carries its place to the
            // render entity, which the joint muzzles are worked out from. Without that call the
            // muzzle would still be at the old place.
            bot->PhysicsObject()->SetOrigin(step.botAt);
            bot->PhysicsObject()->SetAxis(vxAngles(0, step.yaw, 0).ToMat3());
            bot->UpdateModel();
            bot->GetAnimator()->SetJointPos(hand, JMOD_LOCAL, step.handShift);
            // Both events may keep an answer for the current time; a new frame makes them trace
            // again.
            game.time += 16;
            for (const char* ev : {"canHitEnemyFromCurrentWeapon", "canFireToEnemyNoSelfDamage"}) {
                // No real muzzle is out here, so an event that makes no world move at all is
                // caught by the comparison below.
                wall.lastStart = vxVec3(1e9f, 1e9f, 1e9f);
                // Each event sweeps anew, so the double sees where it starts.
                vxClipModel::NoteWorldChange();
                // Character 3 is 'H' in the first event's name and 'F' in the second's, which is
                // the one that takes an argument.
                if (ev[3] == 'H') {
                    bot->ProcessEventNow(Ev(ev));
                } else {
                    bot->ProcessEventNow1(Ev(ev), 1);
                }
                vxVec3 muzzle;
                vxMat3 axis;
                bot->GetMuzzle("", muzzle, axis);
                EXPECT_EQ(memcmp(&wall.lastStart, &muzzle, sizeof(muzzle)), 0)
                    << ev << ": " << wall.lastStart.ToString(6) << " against " << muzzle.ToString(6);
            }
            // Without its entity the weapon has the bare muzzle, which comes from the bot's bounds
            // and from no joint, so there is no joint query to compare it with.
            if (!kind.dropWeaponEntity) {
                ExpectTheJointQuerysMuzzle(bot);
            }
        }
        (void)enemy;
        RemoveAllEntities();
    }
}

// A bind joint outside the skeleton (a restored bot whose figure lost the joint) holds the
// weapon at the model's origin, never at whatever lay on the stack.
TEST_F(AIBotAimTest, ABindJointOutsideTheSkeletonHoldsTheWeaponAtTheModelsOrigin) {
    // An origin away from 0 on each axis, so that a muzzle left at zero cannot pass for the
    // model's origin.
    vxAI_Bot* bot = Rifleman(Keys({{"origin", "30 -12 4"}}));
    ASSERT_EQ(bot->CurrentWeapon(), 0);
    // The unset index, the first one past the last joint, and one far beyond any skeleton. A check
    // that tests only for -1, or is off by one at the end, reads outside the joints.
    for (int joint : {-1, bot->GetAnimator()->NumJoints(), 1 << 20}) {
        SCOPED_TRACE(joint);
        vxAIBotTestAccess::Weapons(*bot)[0].bindJoint = joint;
        // Filled with a far-off value first, so that an output the function does not write is
        // noticed.
        vxVec3 muzzle(1e9f, 1e9f, 1e9f);
        vxMat3 axis;
        bot->GetMuzzle("", muzzle, axis);
        EXPECT_EQ(memcmp(&muzzle, &bot->GetRenderEntity()->origin, sizeof(muzzle)), 0) << muzzle.ToString(6);
        EXPECT_EQ(memcmp(&axis, &bot->GetRenderEntity()->axis, sizeof(axis)), 0);
    }
}

// A bot of the animated figure, its weapon on the head that the walk rocks.
class AIBotWalkerTest : public AIBotAimTest {
protected:
    // Puts the weapon on the head joint, so that playing the walk moves the muzzle while the bot
    // itself stays in place. The figure is made by its member initializer before this body runs,
    // and so can be entered in the table here.
    AIBotWalkerTest() {
        files.files["anims/walk24.md5anim"] = AnimFixture("walk24.md5anim");
        models.models["models/figure.md5mesh"] = figure;
        fightDecls.Define("walker", "{\n    mesh models/figure.md5mesh\n    anim walk anims/walk24.md5anim\n}\n");
        DefineWeapon("weapon_helmet", "head", Keys({{"def_projectile", "projectile_test"}}));
    }
    ~AIBotWalkerTest() override {
        // The teardown runs from user to used: the entities with their animators first, then the
        // definitions, then the cached animations and last the figure. It is done here because the
        // base fixture's members are destroyed only after this body.
        RemoveAllEntities();
        // The walker's definition holds its anims: it goes before the cache frees them.
        fightDecls.Clear();
        animCache.Shutdown();
        // Taken out of the table before it is deleted, so the table never holds a dead pointer.
        models.models.erase("models/figure.md5mesh");
        delete figure;
    }
    vxFigureModel* figure = MakeFigure();
};

// The line of fire keeps its muzzle while nothing it reads changes; after every change, within
// the frame or in the next, it starts where a fresh muzzle is, to the bit.
TEST_F(AIBotWalkerTest, AKeptLineOfFireMuzzleIsAFreshOneAfterEveryChange) {
    vxAI_Bot* bot = Bot(Keys({{"model", "walker"}, {"def_weapon_helmet", "weapon_helmet"}, {"helmet", "1"}}));
    ASSERT_EQ(bot->CurrentWeapon(), 0);
    EnemyOf(bot, 300);
    vxAnimator& animator = *bot->GetAnimator();
    const int walk = animator.GetAnim("walk");
    ASSERT_NE(walk, 0);
    const int head = animator.GetJointHandle("head");
    // Filled by the third step and used by the step that restores the pose, so the steps depend on
    // each other and have to run in their order.
    std::vector<char> restingPose;
    // Moves the physics object and passes the new place on to the render entity at once, so the
    // change is already visible to a question in the same frame.
    auto place = [&](const vxVec3& at, float yaw) {
        bot->PhysicsObject()->SetOrigin(at);
        bot->PhysicsObject()->SetAxis(vxAngles(0, yaw, 0).ToMat3());
        bot->UpdateModel();
    };
    const struct {
        const char* what;
        bool nextFrame;
        std::function<void()> change;
    } steps[] = {
        {"as spawned", false, [] {}},
        {"a new frame, nothing changed", true, [] {}},
        {"the resting pose saved", false, [&] { restingPose = SavedRecord(animator); }},
        {"the joint changed", false, [&] { animator.SetJointPos(head, JMOD_LOCAL, vxVec3(1.5f, -2, 0.25f)); }},
        {"moved", false, [&] { place(vxVec3(-40.5f, 25.25f, 8), 0.0f); }},
        {"turned", false, [&] { place(vxVec3(-40.5f, 25.25f, 8), 33.0f); }},
        {"teleported in a new frame", true, [&] { place(vxVec3(3000.125f, -2000, 64), 33.0f); }},
        {"a new animation, 100 ms in", false,
         [&] { animator.PlayAnim(ANIMCHANNEL_ALL, walk, gameLocal->time - 100, 0); }},
        {"the animation's frame advanced", true, [] {}},
        {"and again", true, [] {}},
        {"the resting pose restored", false, [&] { RestoreRecord(animator, restingPose); }},
        {"a new frame after the restore", true, [] {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The clock moves before the change is made, so a change marked this way belongs wholly to
        // the new frame.
        if (step.nextFrame) {
            game.time += 16;
        }
        step.change();
        // The events answer once per frame; each step asks anew and sweeps anew, so the double
        // sees where the line starts.
        vxAIBotTestAccess::HitCheckTime(*bot) = -1;
        vxClipModel::NoteWorldChange();
        wall.lastStart = vxVec3(1e9f, 1e9f, 1e9f);
        // The event goes first and GetMuzzle after it, so the line's start cannot come from
        // anything the fresh query has just worked out.
        bot->ProcessEventNow(Ev("canHitEnemyFromCurrentWeapon"));
        vxVec3 fresh;
        vxMat3 axis;
        bot->GetMuzzle("", fresh, axis);
        EXPECT_EQ(memcmp(&wall.lastStart, &fresh, sizeof(fresh)), 0)
            << wall.lastStart.ToString(6) << " against " << fresh.ToString(6);
    }
}

// Checks the shot's and the flash's positions on a weapon with its own model, then runs the clock
// through the flash's 250 ms.
TEST_F(AIBotModelWeaponTest, TheMuzzleIsTheBarrelAndTheFlashFollowsTheFlashJointUntilItsEnd) {
    vxAI_Bot* bot = Bot(Keys({{"def_weapon_gun", "weapon_gun"}, {"gun", "1"}}));
    ASSERT_EQ(bot->CurrentWeapon(), 0);
    // Were either joint missing, the muzzle would fall back to the hand and the flash would have
    // no place of its own, and the positions below would mean nothing.
    ASSERT_NE(bot->Weapon(0).fireJoint, -1);
    ASSERT_NE(bot->Weapon(0).flashJoint, -1);
    vxEntity* gun = WeaponEntity(bot, 0);
    const renderEntity_t* re = gun->GetRenderEntity();
    vxVec3 muzzle;
    vxMat3 axis;
    bot->GetMuzzle("", muzzle, axis);
    // The joint's offset goes through the gun's own origin and axis, since the gun is held in the
    // hand and turned with it.
    EXPECT_TRUE(muzzle.Compare(re->origin + vxVec3(20, 0, 2) * re->axis, 0.01f))
        << muzzle.x << " " << muzzle.y << " " << muzzle.z;

    g_muzzleFlash.SetBool(true);
    ASSERT_GT(vxAIFightAccess::FlashLight(*bot).lightRadius.x, 0.0f);
    bot->TriggerMuzzleFlash(muzzle);
    ASSERT_NE(vxAIFightAccess::MuzzleFlashHandle(*bot), -1);
    const vxVec3 flashAt = re->origin + vxVec3(24, 0, 2) * re->axis;
    EXPECT_TRUE(vxAIFightAccess::FlashLight(*bot).origin.Compare(flashAt, 0.01f));
    EXPECT_EQ(vxAIFightAccess::MuzzleFlashEnd(*bot), game.time + 250);
    // The shader's time offset is minus the current time in seconds, so the effect's clock starts
    // at 0 with the shot. It is set on the weapon's render entity and not on the bot's.
    EXPECT_EQ(re->shaderParms[SHADERPARM_TIMEOFFSET], -static_cast<float>(game.time) * 0.001f);

    game.time += 100;
    bot->UpdateMuzzleFlash();
    EXPECT_NE(vxAIFightAccess::MuzzleFlashHandle(*bot), -1) << "lit until its end";
    // 100 and 150 ms add up to exactly the 250 ms of the flash: at its end time it is already out,
    // and 100 ms in it was still lit.
    game.time += 150;
    bot->UpdateMuzzleFlash();
    EXPECT_EQ(vxAIFightAccess::MuzzleFlashHandle(*bot), -1);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // last call freed a light, whatever its handle.
    EXPECT_EQ(flashWorld.lightCalls.back().rfind("free light", 0), 0u);
}

}  // namespace
