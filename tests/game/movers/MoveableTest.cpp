// Moveables spawned from their keys over an empty clip world with box collision models: the
// body the keys build, the impacts' sound, damage and fx spacing, death, activation with the
// initial spline, and the save record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/geometry/Curve.h"
#include "game/items/Physics_Liquid.h"
#include "game/movers/Moveable.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipModel.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/game/movers/MoveableTestSupport.h"

namespace {

// Notes the damage it takes.
class vxDamageRecorder : public vxEntity {
public:
    // Each entry reads "inflictor damageDef location", with "null" for a missing inflictor. It is
    // filled together with scales, but tests clear the two separately, so their indexes need not
    // match.
    std::vector<std::string> hits;
    std::vector<float> scales;
    // The base class is not called, so the victim only takes notes and can be hit any number of
    // times.
    void Damage(vxEntity* inflictor, vxEntity*, const vxVec3&, const char* damageDefName, float scale,
                int location) override {
        hits.push_back(std::string(inflictor ? inflictor->Name() : "null") + " " + damageDefName + " " +
                       std::to_string(location));
        scales.push_back(scale);
    }
};

// Sets up a clip world with downward gravity and one damage recorder for the crates to hit. Tests
// spawn moveables through Moveable and feed them made-up collisions through Impact, so no crate
// has to fall onto anything.
class MoveableTest : public MapEntityTest {
protected:
    MoveableTest() : installedBoxes(collisionModelManager, &boxes) {
        game.gravity.Set(0, 0, -1066);
        game.clip.Init();
        // The recorder is entered by hand in slot 30 instead of being spawned, and Impact aims at
        // that number by default. The destructor removes it along with the other entities.
        victim = new vxDamageRecorder;
        victim->entityNumber = 30;
        victim->SetName("victim");
        game.entities[30] = victim;
        game.spawnIds[30] = 1;
    }
    ~MoveableTest() override {
        // Entities go first, while the clip world that their clip models link into still exists.
        // The event list, the clip world and the trace model cache follow.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxEvent::ClearEventList();
        game.clip.Shutdown();
        vxClipModel::ClearTraceModelCache();
    }

    vxMoveable* Moveable(vxDict keys) {
        // The default name matters: expected error texts and recorded hits contain "crate".
        if (!keys.FindKey("name")) {
            keys.Set("name", "crate");
        }
        return Spawn<vxMoveable>(keys);
    }
    // An impact into a floor at the speed, against the entity of that number.
    static bool Impact(vxMoveable* ent, float speed, int entityNum = 30) {
        // The floor normal points up and the velocity straight down, so the full speed counts as
        // impact speed. Everything not set here is zero.
        vxTraceResult trace = {};
        trace.fraction = 0.5f;
        trace.c.normal.Set(0, 0, 1);
        trace.c.point.Set(1, 2, 3);
        trace.c.entityNum = entityNum;
        return ent->Collide(trace, vxVec3(0, 0, -speed));
    }

    // Must stay declared before installedBoxes, which receives its address. Members are built in
    // declaration order and destroyed in reverse, so the world outlives the object that points to
    // it.
    vxBoxModelCollisionWorld boxes;
    vxScopedGlobal<vxCollisionModelManager> installedBoxes;
    vxDamageRecorder* victim;
};

TEST_F(MoveableTest, SpawnBuildsTheBodyFromTheKeys) {
    // Mass is volume times density unless "mass" is given. The default 2048 is 4096 * 0.5; the
    // clamped rows give 4096 * 1000 = 4096000 and 4096 * 0.001 = 4.096. Friction and bounce are
    // held between 0 and 1.
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        float mass;
        float bounce;
        float contactFriction;
        int contents;
        int clipMask;
        bool pushable;
    } cases[] = {
        // A 16-unit cube: 4096 units of volume.
        {"defaults", {}, 2048.0f, 0.6f, 0.05f, 1, 0x521, true},
        {"mass present", {{"mass", "20"}}, 20.0f, 0.6f, 0.05f, 1, 0x521, true},
        {"clamped above",
         {{"density", "5000"}, {"friction", "3"}, {"bouncyness", "2"}},
         4096000.0f,
         1.0f,
         1.0f,
         1,
         0x521,
         true},
        {"clamped below",
         {{"density", "-1"}, {"friction", "-1"}, {"bouncyness", "-1"}},
         4.096f,
         0.0f,
         0.0f,
         1,
         0x521,
         true},
        {"nonsolid", {{"nonsolid", "1"}}, 2048.0f, 0.6f, 0.05f, 0xc00, 0x421, true},
        {"noimpact", {{"noimpact", "1"}}, 2048.0f, 0.6f, 0.05f, 1, 0x521, false},
        {"notPushable", {{"notPushable", "1"}}, 2048.0f, 0.6f, 0.05f, 1, 0x521, false},
        {"nodrop_delayms alone does nothing", {{"nodrop_delayms", "500"}}, 2048.0f, 0.6f, 0.05f, 1, 0x521, true},
        {"nodrop with a delay waits",
         {{"nodrop", "1"}, {"nodrop_delayms", "500"}},
         2048.0f,
         0.6f,
         0.05f,
         1,
         0x521,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxDict keys;
        for (const auto& kv : c.keys) {
            keys.Set(kv.first, kv.second);
        }
        // Earlier crates stay alive while the loop goes on, so each case gets a name of its own.
        keys.Set("name", c.what);
        vxMoveable* ent = Moveable(keys);
        const vxPhysics_RigidBody& body = ent->Body();
        ASSERT_EQ(&body, ent->PhysicsObject());
        // The tolerance scales with the mass, since the rows reach from about 4 to 4 million.
        EXPECT_NEAR(c.mass, body.GetMass(), c.mass * 1e-4f);
        EXPECT_FLOAT_EQ(c.bounce, body.GetBouncyness());
        // The "friction" key changes only the contact friction; linear and angular friction stay
        // 0.6 in every row.
        EXPECT_FLOAT_EQ(0.6f, body.GetLinearFriction());
        EXPECT_FLOAT_EQ(0.6f, body.GetAngularFriction());
        EXPECT_FLOAT_EQ(c.contactFriction, body.GetContactFriction());
        EXPECT_EQ(c.contents, body.GetContents());
        EXPECT_EQ(c.clipMask, body.GetClipMask());
        EXPECT_EQ(c.pushable, body.IsPushable());
        EXPECT_TRUE(ent->entityFlags.takedamage);
        // Due at the spawn time itself, so the owner is looked up in a later event and not while
        // spawning.
        EXPECT_EQ(game.time, PostedAt(ent, vxEventDef::FindEvent("<setOwnerFromSpawnArgs>")));
        // Presence of either key is enough to drop the water check. The nodrop rows still post it,
        // and -1 means that nothing is pending.
        const bool waterCheck = !keys.FindKey("noimpact") && !keys.FindKey("notPushable");
        EXPECT_EQ(waterCheck ? game.time : -1, PostedAt(ent, vxEventDef::FindEvent("<activateIfInWater>")));
        vxEvent::CancelEvents(ent);
    }

    // The trace model shrinks by a quarter unit per step.
    vxMoveable* shrunk = Moveable(Keys({{"clipshrink", "4"}}));
    // Four steps take 1 unit off each side, so the cube goes from 16 to 14 units: 2744 * 0.5 =
    // 1372.
    EXPECT_NEAR(14.0f * 14.0f * 14.0f * 0.5f, shrunk->Body().GetMass(), 1.0f);
}

TEST_F(MoveableTest, SpawnErrors) {
    // The collision world fails to load this one name, which stands in for a missing collision
    // model.
    boxes.refused = "models/none";
    game.errors.clear();
    EXPECT_THROW(Moveable(Keys({{"model", "models/none"}})), vxTestError);
    EXPECT_EQ(game.errors, (std::vector<std::string>{"vxMoveable 'crate': cannot load collision model models/none"}));
    // The clip model's name wins over the model's.
    EXPECT_NO_THROW(Moveable(Keys({{"name", "c2"}, {"model", "models/none"}, {"clipmodel", "models/box"}})));
    // The whole error list is compared, so it has to be emptied before the next expected failure.
    game.errors.clear();
    EXPECT_THROW(Moveable(Keys({{"name", "c3"}, {"health", "5"}, {"broken", "models/missing"}})), vxTestError);
    EXPECT_EQ(game.errors,
              (std::vector<std::string>{"vxMoveable 'c3' at (0 0 0): cannot load broken model 'models/missing'"}));
    // Without health the broken model is not looked at.
    EXPECT_NO_THROW(Moveable(Keys({{"name", "c4"}, {"broken", "models/missing"}})));
}

TEST_F(MoveableTest, ImpactSpeedsSetSoundAndDamage) {
    // Sound starts above 80 and damage above 100. The damage scale is sqrt(speed - 100) / 10, held
    // to 1: 150 gives about 0.707, 200 gives exactly 1, and 300 would give 1.41 and is cut to 1.
    const struct {
        float speed;
        bool sound;
        float damageScale;  // 0: none
    } cases[] = {
        {80.0f, false, 0.0f},
        {81.0f, true, 0.0f},
        {100.0f, true, 0.0f},  // at the minimum damage speed: none
        {150.0f, true, std::sqrt(50.0f) / 10.0f},
        {200.0f, true, 1.0f},
        {300.0f, true, 1.0f},
    };
    vxMoveable* ent = Moveable(Keys({{"def_damage", "damage_crate"}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        // Four seconds outlast the 500 ms sound gap and the 1000 ms damage gap, so no row is
        // silenced by the one before it.
        Advance(4000);
        victim->scales.clear();
        EXPECT_FALSE(Impact(ent, c.speed));
        EXPECT_EQ(c.sound ? game.time + 500 : ent->BounceSoundReadyTime(), ent->BounceSoundReadyTime());
        // A silent impact leaves the ready time where an earlier one put it, which is already in
        // the past.
        if (!c.sound) {
            EXPECT_LT(ent->BounceSoundReadyTime(), game.time);
        }
        if (c.damageScale > 0.0f) {
            ASSERT_EQ(1u, victim->scales.size());
            EXPECT_NEAR(c.damageScale, victim->scales[0], 1e-5f);
            EXPECT_EQ(game.time + 1000, ent->DamageReadyTime());
        } else {
            EXPECT_TRUE(victim->scales.empty());
        }
    }
    // The loop clears only scales, so the last hit is still that of the 300 row. The location is
    // -1 for an impact.
    EXPECT_EQ("crate damage_crate -1", victim->hits.back());

    // No contact entity: no damage.
    Advance(4000);
    victim->hits.clear();
    // Fast enough for full damage, so the missing contact entity is the only reason that nobody is
    // hurt.
    Impact(ent, 300.0f, ENTITYNUM_NONE);
    EXPECT_TRUE(victim->hits.empty());
}

TEST_F(MoveableTest, ImpactsKeepTheirOwnSpacing) {
    vxMoveable* ent = Moveable(Keys({{"def_damage", "damage_crate"}, {"fx_collide", "fx/sparks"}}));
    Advance(16);
    const int first = game.time;
    // This first impact starts three separate timers: 500 ms for sound, 1000 ms for damage and
    // 3500 ms for the effect.
    Impact(ent, 300.0f);
    EXPECT_EQ(first + 500, ent->BounceSoundReadyTime());
    EXPECT_EQ(first + 1000, ent->DamageReadyTime());
    EXPECT_EQ(first + 3500, ent->CollideFxReadyTime());
    Advance(304);
    Impact(ent, 300.0f);
    EXPECT_EQ(first + 500, ent->BounceSoundReadyTime()) << "300 ms later: no second sound";
    // 304 + 704 = 1008 ms after the first impact, the sound and damage timers have run out but the
    // effect timer has not. The third impact therefore renews two of them and leaves the effect
    // time alone.
    Advance(704);
    Impact(ent, 300.0f);
    EXPECT_EQ(game.time + 500, ent->BounceSoundReadyTime());
    EXPECT_EQ(game.time + 1000, ent->DamageReadyTime());
    EXPECT_EQ(first + 3500, ent->CollideFxReadyTime());
    // The first and third impacts hurt the victim; the second fell inside the damage gap.
    EXPECT_EQ(2u, victim->hits.size());
}

TEST_F(MoveableTest, DamageWhenActiveWaitsForEnableDamage) {
    vxMoveable* ent = Moveable(Keys({{"damageWhenActive", "1"}, {"def_damage", "damage_crate"}}));
    EXPECT_FALSE(ent->DamageEnabled());
    // The speed is enough for full damage, so the switch alone holds it back.
    Impact(ent, 300.0f);
    EXPECT_TRUE(victim->hits.empty());
    ent->EnableDamage(true, 2.5f);
    EXPECT_TRUE(ent->DamageEnabled());
    // The delay is given in seconds, 2.5 becoming 2500 ms. The switch takes effect at once and the
    // event comes on top of it.
    EXPECT_EQ(game.time + 2500, PostedAt(ent, &EV_EnableDamage));
    // 2512 ms is just past the due time, so the event has run and is gone from the queue.
    Advance(2512);
    EXPECT_TRUE(ent->DamageEnabled()) << "the same setting again, not its opposite";
    EXPECT_EQ(-1, PostedAt(ent, &EV_EnableDamage));
    // With a delay of 0 nothing is posted.
    ent->EnableDamage(false, 0.0f);
    EXPECT_FALSE(ent->DamageEnabled());
    EXPECT_EQ(-1, PostedAt(ent, &EV_EnableDamage));
}

TEST_F(MoveableTest, DeathBreaksOrRemoves) {
    // The model is registered before the spawn, because a moveable with health and a "broken" key
    // fails to spawn when that model cannot be loaded.
    const vxRenderModel* brokenModel = AddModel("models/broken", vxVec3(-8, -8, 0), vxVec3(8, 8, 8));
    vxMoveable* plain = Moveable(Keys({{"name", "plain"}, {"explode", "1"}}));
    vxMoveable* broken =
        Moveable(Keys({{"name", "broken"}, {"explode", "1"}, {"health", "5"}, {"broken", "models/broken"}}));
    // Both deaths are called directly. Without a broken model the entity is removed a second
    // later; with one it takes over that model and stays. Neither can be damaged again.
    plain->Killed(nullptr, nullptr, 0, vxVec3(0, 0, 0), 0);
    broken->Killed(nullptr, nullptr, 0, vxVec3(0, 0, 0), 0);
    EXPECT_EQ(game.time + 1000, PostedAt(plain, &EV_ImmediateRemove));
    EXPECT_EQ(-1, PostedAt(broken, &EV_ImmediateRemove)) << "the broken model stays";
    EXPECT_EQ(brokenModel, broken->GetRenderEntity()->hModel);
    EXPECT_FALSE(plain->entityFlags.takedamage);
    EXPECT_FALSE(broken->entityFlags.takedamage);
}

TEST_F(MoveableTest, TheInitialSplineIsTimedFromActivation) {
    vxMoveable* ent = Moveable(Keys({{"curve_CatmullRomSpline", "3 ( 0 0 0 30 0 0 60 30 0 )"}, {"nodrop", "1"}}));
    // Moves the clock away from the spawn time, so a schedule counted from spawning would show up
    // as 32 ms too early.
    Advance(32);
    const int start = game.time;
    ent->ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(nullptr)));
    const vxCurve_Spline<vxVec3>* curve = ent->InitialSpline();
    ASSERT_NE(nullptr, curve);
    ASSERT_EQ(3, curve->NumValues());
    // The three values are spread evenly over 300 ms from the activation, one every 150 ms.
    EXPECT_FLOAT_EQ(start, curve->TimeAt(0));
    EXPECT_FLOAT_EQ(start + 150, curve->TimeAt(1));
    EXPECT_FLOAT_EQ(start + 300, curve->TimeAt(2));
    // The curve leaves its first point along x, toward (30, 0, 0), before it bends to y.
    EXPECT_NEAR(1.0f, ent->InitialSplineDirection().x, 1e-3f);
    EXPECT_TRUE(ent->thinkFlags & THINK_LOGIC);

    // A save mid-flight restores the same schedule.
    Frames(ent, 2);
    // The lone copy restores with its clip model unlinked, so the original is unlinked for the
    // save to keep the bytes comparable. It is linked again afterwards because its flight goes on.
    ent->Body().UnlinkClip();
    const std::vector<char> bytes = SavedRecord(*ent);
    ent->Body().LinkClip();
    // The copy is never activated, so its start time can only come from the record.
    vxMoveable* copy = Moveable(Keys({{"name", "copy"}, {"curve_CatmullRomSpline", "3 ( 0 0 0 30 0 0 60 30 0 )"}}));
    RestoreRecord(*copy, bytes);
    ASSERT_NE(nullptr, copy->InitialSpline());
    EXPECT_FLOAT_EQ(start, copy->InitialSpline()->TimeAt(0));
    EXPECT_FLOAT_EQ(start + 300, copy->InitialSpline()->TimeAt(2));
    // The restored entity must point to its own body, not to that of the entity that was saved.
    EXPECT_EQ(&copy->Body(), copy->PhysicsObject());
    EXPECT_EQ(bytes, SavedRecord(*copy));

    // The limit of 30 rounds ends the test even if the spline never finishes. Inside the flight
    // the spin must stay finite in every frame.
    for (int i = 0; i < 30 && ent->InitialSpline(); i++) {
        Frames(ent, 1);
        const vxVec3 spin = ent->Body().GetAngularVelocity();
        EXPECT_TRUE(std::isfinite(spin.x) && std::isfinite(spin.y) && std::isfinite(spin.z));
    }
    EXPECT_EQ(nullptr, ent->InitialSpline());
    // The spline ends no earlier than its last time, and the logic thinking that drove it is
    // switched off with it.
    EXPECT_GE(game.time, start + 300);
    EXPECT_FALSE(ent->thinkFlags & THINK_LOGIC);
}

TEST_F(MoveableTest, SplineEdgeCases) {
    // One value: it ends at the next think.
    vxMoveable* single = Moveable(Keys({{"name", "single"}, {"curve_CatmullRomSpline", "1 ( 5 0 0 )"}}));
    // Started directly, without activation, with the current time as its first time.
    single->StartInitialSpline(game.time);
    ASSERT_NE(nullptr, single->InitialSpline());
    Frames(single, 1);
    EXPECT_EQ(nullptr, single->InitialSpline());
    EXPECT_FALSE(single->thinkFlags & THINK_LOGIC);

    // A straight flight along the body's own direction, and a standing one: no axis, no spin.
    for (const char* curve : {"3 ( 0 0 0 30 0 0 60 0 0 )", "3 ( 0 0 0 0 0 0 0 0 0 )"}) {
        SCOPED_TRACE(curve);
        vxMoveable* ent = Moveable(Keys({{"name", "straight"}, {"curve_CatmullRomSpline", curve}, {"nodrop", "1"}}));
        ent->StartInitialSpline(game.time);
        Advance(16);
        // True means that the flight is still going on, 16 ms into it. A zero spin is demanded
        // exactly, because with no axis to turn about no rotation may creep in.
        EXPECT_TRUE(ent->FollowInitialSpline());
        EXPECT_EQ(vxVec3(0, 0, 0), ent->Body().GetAngularVelocity());
        // Both rounds use the name "straight", so the first entity has to go before the second is
        // spawned.
        game.RemoveEntity(ent->entityNumber);
    }
}

TEST_F(MoveableTest, SnapshotAndSaveRoundTrips) {
    vxMoveable* ent = Moveable(Keys({{"def_damage", "d"}, {"broken", "b"}, {"fx_collide", "f"}, {"isXlocked", "1"}}));
    // Alone, without the object table that names the entity its clip model links for, the
    // restored clip model comes back unlinked: the saved one is unlinked too.
    ent->Body().UnlinkClip();
    const std::vector<char> bytes = SavedRecord(*ent);
    // Spawned without the keys of the original, so equal bytes show that the record carries those
    // settings itself.
    vxMoveable* copy = Moveable(Keys({{"name", "copy"}}));
    RestoreRecord(*copy, bytes);
    const std::vector<char> again = SavedRecord(*copy);
    // Sizes are compared first, so the loop below never reads past the end; it then reports the
    // first byte that differs.
    ASSERT_EQ(bytes.size(), again.size()) << bytes.size();
    for (size_t i = 0; i < bytes.size(); i++) {
        ASSERT_EQ(bytes[i], again[i]) << i << " of " << bytes.size();
    }
    EXPECT_EQ(nullptr, copy->InitialSpline());

    // Moved after the record was restored, so the copy can only learn this origin from the
    // snapshot.
    ent->Body().SetOrigin(vxVec3(10, 20, 30));
    vxSnapshotBits bits(*ent);
    bits.ReadInto(*copy);
    EXPECT_EQ(vxVec3(10, 20, 30), copy->Body().GetOrigin());
}

TEST_F(MoveableTest, ActivationWakesWithTheKeysVelocities) {
    vxMoveable* ent = Moveable(Keys({{"noimpact", "1"},
                                     {"nodrop", "1"},
                                     {"init_velocity", "10 0 0"},
                                     {"init_avelocity", "0 0 5"},
                                     {"init_avelocityDelay", "0.5"}}));
    EXPECT_FALSE(ent->Body().IsPushable());
    // Hiding takes the contents to 0, and activation has to bring back the 1 from spawning.
    ent->Hide();
    EXPECT_EQ(0, ent->Body().GetContents());
    ent->ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(nullptr)));
    EXPECT_FALSE(ent->IsHidden());
    EXPECT_EQ(1, ent->Body().GetContents());
    // With "noimpact" the body starts closed to pushes and activation opens it.
    EXPECT_TRUE(ent->Body().IsPushable());
    EXPECT_FALSE(ent->Body().IsAtRest());
    EXPECT_NEAR(10.0f, ent->Body().GetLinearVelocity().x, 1e-3f);
    // A delay key turns the velocity into an event, here 0.5 s or 500 ms ahead. The linear
    // velocity has no delay key, so it is set at once and nothing is pending for it.
    EXPECT_EQ(game.time + 500, PostedAt(ent, vxEventDef::FindEvent("setAngularVelocity")));
    EXPECT_EQ(-1, PostedAt(ent, vxEventDef::FindEvent("setLinearVelocity")));

    // "notPushable" keeps impacts out even then.
    vxMoveable* fixed = Moveable(Keys({{"name", "fixed"}, {"notPushable", "1"}}));
    fixed->ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(nullptr)));
    EXPECT_FALSE(fixed->Body().IsPushable());
}

TEST_F(MoveableTest, TheDelayedWakeAndTheOwnerKey) {
    vxMoveable* boss = Moveable(Keys({{"name", "boss"}}));
    vxMoveable* ent = Moveable(Keys({{"nodrop", "1"}, {"nodrop_delayms", "200"}, {"owner", "boss"}}));
    vxMoveable* unowned = Moveable(Keys({{"name", "unowned"}, {"owner", "nobody"}}));
    EXPECT_FALSE(ent->Body().IsPushable()) << "waiting for the first touch";
    // The owner event posted at spawn has to run before the owner can be read. A name that matches
    // no entity leaves the owner null.
    Advance(16);
    EXPECT_EQ(boss, ent->Body().GetClipModel()->GetOwner());
    EXPECT_EQ(nullptr, unowned->Body().GetClipModel()->GetOwner());
    // Emptied so that the comparison sees only what the next event prints.
    game.printed.clear();
    // Run by hand, so the 200 ms delay is not waited for. It makes the body pushable and wakes it.
    ent->ProcessEventNow(vxEventDef::FindEvent("<activatePhysics>"));
    EXPECT_EQ("'crate': Event_ActivatePhysics\n", game.printed);
    EXPECT_TRUE(ent->Body().IsPushable());
    EXPECT_FALSE(ent->Body().IsAtRest());
}

TEST_F(MoveableTest, AnXLockedMoveableKeepsItsX) {
    vxMoveable* ent = Moveable(Keys({{"isXlocked", "1"}, {"origin", "12 0 0"}, {"nodrop", "1"}}));
    // Moves the body on all three axes; one think then puts x back to the spawn value 12 and keeps
    // y and z. "nodrop" keeps the crate from falling, so z stays 6.
    ent->Body().SetOrigin(vxVec3(40, 5, 6));
    ent->Think();
    EXPECT_EQ(vxVec3(12, 5, 6), ent->Body().GetOrigin());
}

// Deep water everywhere.
class vxDeepWater : public vxPhysics_Liquid {
public:
    vxVec3 DepthAt(const vxVec3&) const override { return vxVec3(0, 0, 1000); }
};

TEST_F(MoveableTest, TheLiquidCheckCancelsThePendingDrop) {
    // Nothing below: a drop still pending would move the crate far down in one step.
    vxDeepWater water;
    const struct {
        bool inWater;
        bool dropped;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        vxMoveable* ent = Moveable(Keys({{"origin", "0 0 100"}}));
        // The liquid has to be set before the event runs, since the event looks for it.
        ent->Body().SetLiquid(c.inWater ? &water : nullptr);
        ent->ProcessEventNow(vxEventDef::FindEvent("<activateIfInWater>"));
        // The clock is moved by hand and the body evaluated directly, so this single step is all
        // that moves the crate.
        game.time += 16;
        ent->Body().Evaluate(16, game.time);
        // Gravity alone moves a body only about 1066 * 0.016 * 0.016 = 0.27 units in this step, so
        // a height below 90 can only come from the drop.
        EXPECT_EQ(c.dropped, ent->Body().GetOrigin().z < 90.0f) << "in water " << c.inWater;
        // Detached before removal, so the body no longer points to the local water object.
        ent->Body().SetLiquid(nullptr);
        game.RemoveEntity(ent->entityNumber);
    }
}

}  // namespace
