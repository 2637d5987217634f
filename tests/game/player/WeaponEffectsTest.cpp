// What the weapon shows besides its model, against a recording render world: the muzzle flash
// and the flashlight with its probe, the nozzle fade, smoke, the weapon particles and lights
// started and stopped by name, the flash's shader parameters and the skin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/math/Angles.h"
#include "game/SysCvar.h"
#include "game/network/NetEventQueue.h"
#include "tests/game/player/WeaponSkinTestSupport.h"

namespace {

using weapontest::WeaponSkinTest;

// Drives the weapon's effect methods by hand against a world that notes add, update and free calls
// as text. A test sets game.time itself, starts an effect through its event, then calls the update
// method that a frame would call; the start marks the effect as active and the update places it.
// Handles are indices into the world's record lists, and Pistol cuts those lists to one entry so
// that the first new handle is 1. The members built here are shared by the tests through the
// definition weapon_fx.
class WeaponEffectsTest : public WeaponSkinTest {
protected:
    // The snapshot is taken in the initialiser list, before the body changes g_muzzleFlash, so it
    // holds the value from before the test.
    WeaponEffectsTest() : fxCvars({"g_muzzleFlash"}) {
        g_muzzleFlash.SetBool(true);
        sparks.box = vxBounds(vxVec3(-1, -1, -1), vxVec3(1, 1, 1));
        models.models["sparks.prt"] = &sparks;
        // The pistol with a spark model on the flash joint, one seen only by the owner, a
        // continuous smoke, a light on a joint the model lacks, and a glow of 0.25 s.
        vxDict fx = game.defs["weapon_pistol"];
        // The pistol already has one particle and one light of its own, so the added ones are
        // numbered from 2.
        fx.Set("weapon_particle2", "spark");
        fx.Set("spark_particle", "sparks.prt");
        fx.Set("spark_onWorldModel", "1");
        fx.Set("spark_joint", "flash");
        fx.Set("spark_useViewDir", "1");
        fx.Set("weapon_particle3", "view_spark");
        // view_spark gets no onWorldModel key, and that is the whole difference from spark: it can
        // be active without entering the world.
        fx.Set("view_spark_particle", "sparks.prt");
        fx.Set("weapon_particle4", "trail");
        fx.Set("trail_smoke", "1");
        fx.Set("trail_particle", "demo/smoke");
        fx.Set("trail_onWorldModel", "1");
        fx.Set("trail_joint", "barrel");
        fx.Set("muzzle_glow_endTime", "0.25");
        fx.Set("weapon_light2", "lost_glow");
        fx.Set("lost_glow_onWorldModel", "1");
        // The name is not found in the model, so the light ends up with joint -1.
        fx.Set("lost_glow_joint", "nowhere");
        game.defs["weapon_fx"] = fx;
    }
    // The model table holds a plain pointer to the member sparks, so the entry has to go before
    // the fixture does.
    ~WeaponEffectsTest() override { models.models.erase("sparks.prt"); }

    // The effects pistol of a spawned owner, shown, with the world's records cleared.
    vxWeapon* Pistol() {
        vxWeapon* weapon = OwnedWeapon();
        weapon->LoadWeaponDef("weapon_fx", -1);
        // The message part is evaluated only when the check fails, so errors[0] is not read from
        // an empty list.
        EXPECT_TRUE(game.errors.empty()) << game.errors[0];
        weapon->Show();
        // Slot 0 stays and the rest go, so the expected texts can count on "add 1" for the first
        // light or entity, whatever loading and Show added.
        world.lights.resize(1);
        world.records.resize(1);
        world.lightCalls.clear();
        world.calls.clear();
        game.worldCalls.clear();
        return weapon;
    }

    vxBoxModel sparks;
    vxCVarSnapshot fxCvars;
};

// What the world saw of lights and entities other than the weapon's own, in one line.
std::string Seen(const weapontest::vxWeaponWorld& world, vxWeapon* weapon) {
    // The leading space makes the match cover the whole number: for a handle of 1, " 1" ends
    // "update 1" but not "update 11".
    const std::string own = " " + std::to_string(weapon->GetModelDefHandle());
    std::string text;
    // Lights are listed before entities whatever the real order was. The order of calls is kept
    // within either kind but not between the two.
    for (const std::string& call : world.lightCalls) {
        text += (text.empty() ? "light " : ", light ") + call;
    }
    for (const std::string& call : world.calls) {
        // The length is tested first because the subtraction is unsigned and would wrap round for
        // a call shorter than the suffix.
        if (call.size() < own.size() || call.compare(call.size() - own.size(), own.size(), own) != 0) {
            text += (text.empty() ? "entity " : ", entity ") + call;
        }
    }
    return text;
}

TEST_F(WeaponEffectsTest, TheEdgeCasesAsOneTable) {
    const struct {
        const char* what;
        std::function<void(vxWeapon*)> act;
        const char* seen;
    } cases[] = {
        {"with g_muzzleFlash off and no flashlight a shot lights nothing",
         [](vxWeapon* w) {
             g_muzzleFlash.SetBool(false);
             w->MuzzleFlashLight();
         },
         ""},
        {"with g_muzzleFlash off the flashlight lights the flash anyway",
         [](vxWeapon* w) {
             g_muzzleFlash.SetBool(false);
             // Switching the flashlight on adds the light at once, so the shot that follows finds
             // handle 1 and updates it instead of adding a second light.
             w->Event_Flashlight(1);
             w->MuzzleFlashLight();
         },
         "light add 1, light update 1"},
        {"a flash without radius stays out",
         [](vxWeapon* w) {
             w->muzzleFlash.lightRadius[0] = 0.0f;
             w->MuzzleFlashLight();
         },
         ""},
        {"without a flash joint nothing shows, even with the flashlight",
         [this](vxWeapon* w) {
             w->flashJoint = -1;
             w->Event_Flashlight(1);
             w->MuzzleFlashLight();
             Frames(w, 2);
         },
         ""},
        {"a shot's flash follows the joint for flashTime, then goes out",
         [this](vxWeapon* w) {
             w->MuzzleFlashLight();
             // The flash starts at 10000 and lasts 100 ms. At 10099 it is still updated, at 10100
             // it is freed, and the third call finds nothing left to free.
             game.time += 99;
             w->UpdateMuzzleFlash();
             game.time += 1;
             w->UpdateMuzzleFlash();
             w->UpdateMuzzleFlash();
         },
         "light add 1, light update 1, light free 1"},
        {"hiding the weapon puts a held flashlight out",
         [](vxWeapon* w) {
             w->Event_Flashlight(1);
             w->HideWeapon();
             // An update after hiding must neither bring the light back nor free it a second time.
             w->UpdateMuzzleFlash();
         },
         "light add 1, light free 1"},
        {"the flashlight switched off goes out at the next frame",
         [](vxWeapon* w) {
             w->Event_Flashlight(1);
             w->UpdateMuzzleFlash();
             w->Event_Flashlight(0);
             w->UpdateMuzzleFlash();
         },
         "light add 1, light update 1, light free 1"},
        {"a name the definition does not declare does nothing",
         [](vxWeapon* w) {
             w->Event_StartWeaponParticle("nothing");
             w->Event_StartWeaponLight("nothing");
             w->Event_StopWeaponParticle("nothing");
             w->Event_StopWeaponLight("nothing");
             w->UpdateWeaponEffects();
         },
         ""},
        {"a particle not on the world model is active but never shown",
         [](vxWeapon* w) {
             w->Event_StartWeaponParticle("view_spark");
             EXPECT_TRUE(w->weaponParticles.Get("view_spark")->Has(WeaponParticle::ACTIVE));
             w->UpdateWeaponEffects();
         },
         ""},
        {"a light on a joint the model lacks stays where it was, out of the world",
         [](vxWeapon* w) {
             WeaponLight* lost = w->weaponLights.Get("lost_glow");
             // GetGlobalJointTransform writes the physics origin even when it reports failure, so
             // a light that took its result unchecked would lose the 1 2 3 set here.
             lost->light.origin.Set(1, 2, 3);
             w->Event_StartWeaponLight("lost_glow");
             w->UpdateWeaponEffects();
             EXPECT_EQ(lost->light.origin, vxVec3(1, 2, 3));
             EXPECT_EQ(lost->lightHandle, -1);
         },
         ""},
        {"a started spark enters the world and is updated after",
         [](vxWeapon* w) {
             // Starting touches nothing in the world. The first update adds the entity and the
             // second finds its handle and updates it.
             w->Event_StartWeaponParticle("spark");
             w->UpdateWeaponEffects();
             w->UpdateWeaponEffects();
         },
         "entity add 1, entity update 1"},
        {"starting a shown spark again takes it out, so that it comes back afresh",
         [](vxWeapon* w) {
             w->Event_StartWeaponParticle("spark");
             w->UpdateWeaponEffects();
             // This second start frees handle 1 at once. The next update adds handle 2, the stop
             // frees that, and the last update has nothing active to place.
             w->Event_StartWeaponParticle("spark");
             w->UpdateWeaponEffects();
             w->Event_StopWeaponParticle("spark");
             w->UpdateWeaponEffects();
         },
         "entity add 1, entity free 1, entity add 2, entity free 2"},
        {"effects stopped for a cinematic come back with the next update",
         [](vxWeapon* w) {
             w->Event_StartWeaponParticle("spark");
             w->Event_StartWeaponLight("muzzle_glow");
             w->UpdateWeaponEffects();
             // StopWeaponEffects takes the effects out of the world but leaves them active, so the
             // update after it adds them under new handles. Event_StopWeaponParticle, in contrast,
             // ends the effect.
             w->StopWeaponEffects();
             w->UpdateWeaponEffects();
         },
         "light add 1, light free 1, light add 2, entity add 1, entity free 1, entity add 2"},
        {"disabled effects are not placed",
         [this](vxWeapon* w) {
             w->Event_StartWeaponParticle("spark");
             w->Event_StartWeaponLight("muzzle_glow");
             w->disabled = true;
             Frames(w, 1);
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier rows switch the flash off and move the clock, so both are set again before a
        // weapon is made.
        g_muzzleFlash.SetBool(true);
        game.time = 10000;
        vxWeapon* weapon = Pistol();
        c.act(weapon);
        EXPECT_EQ(Seen(world, weapon), c.seen);
        // The weapon stands in the game's entity list, so it is removed by its slot. The owner is
        // left in place for the next row.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i] == weapon) {
                game.RemoveEntity(i);
            }
        }
    }
}

TEST_F(WeaponEffectsTest, TheFlashTakesTheShotsShaderParametersAndItsJoint) {
    vxWeapon* weapon = Pistol();
    weapon->GetRenderEntity()->shaderParms[SHADERPARM_DIVERSITY] = 0.25f;
    game.time = 12500;
    weapon->MuzzleFlashLight();
    ASSERT_EQ(weapon->muzzleFlashHandle, 1);
    const renderLight_t& lit = world.lights[1];
    // The offset is the negative of the start time in seconds: 12500 ms gives -12.5. A material
    // that adds it to the clock therefore begins at zero with the shot.
    EXPECT_FLOAT_EQ(lit.shaderParms[SHADERPARM_TIMEOFFSET], -12.5f);
    EXPECT_FLOAT_EQ(lit.shaderParms[SHADERPARM_DIVERSITY], 0.25f);
    // 12500 plus the pistol's flash time of 100.
    EXPECT_EQ(weapon->muzzleFlashEnd, 12600);
    vxVec3 origin;
    vxMat3 axis;
    ASSERT_TRUE(weapon->GetGlobalJointTransform(weapon->flashJoint, origin, axis));
    EXPECT_EQ(lit.origin, origin);
    // The flash joint stands 8 units ahead of the barrel's root: not at the weapon's origin.
    EXPECT_NE(lit.origin, weapon->PhysicsObject()->GetOrigin());
}

TEST_F(WeaponEffectsTest, AJointTheModelLacksGivesThePhysicsPlacement) {
    vxWeapon* weapon = Pistol();
    // A value no placement here would give, to show that the call writes the origin although it
    // returns false.
    vxVec3 origin(9, 9, 9);
    vxMat3 axis;
    EXPECT_FALSE(weapon->GetGlobalJointTransform(-1, origin, axis));
    EXPECT_EQ(origin, weapon->PhysicsObject()->GetOrigin());
    EXPECT_EQ(axis, weapon->PhysicsObject()->GetAxis());
}

TEST_F(WeaponEffectsTest, TheNozzleFadesOverItsTime) {
    vxWeapon* weapon = Pistol();
    weapon->nozzleFx = true;
    weapon->nozzleFxFade = 1500;
    weapon->lastAttack = 10000;
    // The fade counts from one millisecond after the shot: parm 5 is (since + 1) / 1500, held at
    // 1, and parm 6 is the rest up to 1. So 749 gives 750 / 1500 = 0.5, and 1499 is the first time
    // at which the fade is complete.
    const struct {
        int since;
        float parm5, parm6;
    } cases[] = {{0, 1.0f / 1500, 1.0f - 1.0f / 1500},
                 {749, 0.5f, 0.5f},
                 {1498, 1499.0f / 1500, 1.0f / 1500},
                 {1499, 1.0f, 0.0f},
                 {4000, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.since);
        game.time = 10000 + c.since;
        weapon->UpdateNozzleFx();
        EXPECT_NEAR(weapon->GetRenderEntity()->shaderParms[5], c.parm5, 1e-6f);
        EXPECT_NEAR(weapon->GetRenderEntity()->shaderParms[6], c.parm6, 1e-6f);
    }
}

TEST_F(WeaponEffectsTest, ALightOfAQuarterSecondGoesOutAtItsEndAndStartsAgainAsLong) {
    vxWeapon* weapon = Pistol();
    WeaponLight* glow = weapon->weaponLights.Get("muzzle_glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->endTime, 250);
    weapon->GetRenderEntity()->shaderParms[SHADERPARM_DIVERSITY] = 0.75f;
    // The second start shows that the duration survived the first run. Had endTime been left at
    // 10250, the light would not end 250 ms after 20000.
    for (int start : {10000, 20000}) {
        SCOPED_TRACE(start);
        world.lightCalls.clear();
        game.time = start;
        weapon->Event_StartWeaponLight("muzzle_glow");
        EXPECT_EQ(glow->endTime, start + 250);
        EXPECT_FLOAT_EQ(glow->light.shaderParms[SHADERPARM_TIMEOFFSET], -start / 1000.0f);
        EXPECT_FLOAT_EQ(glow->light.shaderParms[SHADERPARM_DIVERSITY], 0.75f);
        // The first update adds the light and the second, at 240 ms, moves it. The third comes at
        // 256 ms, past the end at 250, and still updates the light once before freeing it, hence
        // four calls for three updates.
        for (int t : {start, start + 240, start + 256}) {
            game.time = t;
            weapon->UpdateWeaponEffects();
        }
        // Handles are not used again, so the newest light is the last entry in the list.
        const int handle = static_cast<int>(world.lights.size()) - 1;
        EXPECT_EQ(world.lightCalls,
                  (std::vector<std::string>{"add " + std::to_string(handle), "update " + std::to_string(handle),
                                            "update " + std::to_string(handle), "free " + std::to_string(handle)}));
        EXPECT_FALSE(glow->Has(WeaponLight::ACTIVE));
        EXPECT_EQ(glow->lightHandle, -1);
        EXPECT_EQ(glow->endTime, 250) << "back to the duration";
        // The record stays readable after the light is freed, so its parameters can still be
        // checked here.
        EXPECT_FLOAT_EQ(world.lights[handle].shaderParms[SHADERPARM_DIVERSITY], 0.75f);
    }
}

TEST_F(WeaponEffectsTest, ALightStoppedEarlyOrStartedAgainKeepsItsDuration) {
    vxWeapon* weapon = Pistol();
    WeaponLight* glow = weapon->weaponLights.Get("muzzle_glow");
    const struct {
        const char* what;
        int secondStart;
        bool stopFirst;
    } cases[] = {{"stopped by the script before its end", 10100, true},
                 {"started again while it is on", 10100, false},
                 {"started again after it went out", 10400, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game.time = 10000;
        weapon->Event_StartWeaponLight("muzzle_glow");
        weapon->UpdateWeaponEffects();
        game.time = c.secondStart;
        // At 10400 this update is past the end at 10250, so the light goes out by itself before
        // the second start. At 10100 it is still on.
        weapon->UpdateWeaponEffects();
        if (c.stopFirst) {
            weapon->Event_StopWeaponLight("muzzle_glow");
        }
        weapon->Event_StartWeaponLight("muzzle_glow");
        // In the row that starts a burning light again, endTime already holds the clock time
        // 10250. The start must get back to the 250 first, for 10100 + 250 = 10350; adding the
        // clock time would give 20350.
        EXPECT_EQ(glow->endTime, c.secondStart + 250);
        game.time = c.secondStart + 249;
        weapon->UpdateWeaponEffects();
        EXPECT_TRUE(glow->Has(WeaponLight::ACTIVE));
        // The end time itself no longer counts as on: active at 249 ms, out at 250.
        game.time = c.secondStart + 250;
        weapon->UpdateWeaponEffects();
        EXPECT_FALSE(glow->Has(WeaponLight::ACTIVE));
        EXPECT_EQ(glow->endTime, 250);
    }
}

TEST_F(WeaponEffectsTest, ASparkFollowsTheViewTurnedAndTakesFreshParameters) {
    vxWeapon* weapon = Pistol();
    // A pitched and turned view makes its three rows differ from the plain axes, so a spark that
    // ignored the view would fail below.
    weapon->playerViewAxis = vxAngles(10, 30, 0).ToMat3();
    game.time = 10500;
    weapon->Event_StartWeaponParticle("spark");
    weapon->UpdateWeaponEffects();
    const int handle = weapon->weaponParticles.Get("spark")->modelDefHandle;
    // Slot 0 was there before the spark, so a handle above 0 means it really was added, and the
    // index below is valid.
    ASSERT_GT(handle, 0);
    const renderEntity_t& spark = world.records[handle];
    const vxMat3& view = weapon->playerViewAxis;
    // Row 0 = -row 2 and row 2 = row 0 of the view.
    EXPECT_EQ(spark.axis[0], -view[2]);
    EXPECT_EQ(spark.axis[1], view[1]);
    EXPECT_EQ(spark.axis[2], view[0]);
    vxVec3 flash;
    vxMat3 flashAxis;
    weapon->GetGlobalJointTransform(weapon->flashJoint, flash, flashAxis);
    EXPECT_EQ(spark.origin, flash);
    EXPECT_FLOAT_EQ(spark.shaderParms[SHADERPARM_TIMEOFFSET], -10.5f);
    // The range is checked and not a value, because the diversity is drawn at random at the start.
    EXPECT_GE(spark.shaderParms[SHADERPARM_DIVERSITY], 0.0f);
    EXPECT_LT(spark.shaderParms[SHADERPARM_DIVERSITY], 1.0f);
}

TEST_F(WeaponEffectsTest, SmokeThatEndsStopsUnlessItIsContinuous) {
    vxWeapon* weapon = Pistol();
    game.time = 10000;
    weapon->Event_StartWeaponParticle("muzzle_smoke");
    weapon->Event_StartWeaponParticle("trail");
    WeaponParticle* puff = weapon->weaponParticles.Get("muzzle_smoke");
    WeaponParticle* trail = weapon->weaponParticles.Get("trail");
    EXPECT_EQ(puff->startTime, 10000);
    EXPECT_EQ(trail->startTime, 10000);
    // The test game has no smoke system: every emission reports its end at once.
    game.time = 10032;
    weapon->UpdateWeaponEffects();
    EXPECT_FALSE(puff->Has(WeaponParticle::ACTIVE));
    // A start time of 0 marks smoke that is not running, and the same convention holds for the
    // weapon's own muzzle and strike smoke below.
    EXPECT_EQ(puff->startTime, 0);
    EXPECT_TRUE(trail->Has(WeaponParticle::ACTIVE));
    EXPECT_EQ(trail->startTime, 10032) << "continuous smoke starts over";

    weapon->muzzleSmoke = puff->particle;
    for (bool continuous : {true, false}) {
        weapon->continuousSmoke = continuous;
        // Set in both passes, since the update overwrites it with 10032 or 0.
        weapon->muzzleSmokeStartTime = 10000;
        weapon->UpdateMuzzleSmoke();
        EXPECT_EQ(weapon->muzzleSmokeStartTime, continuous ? 10032 : 0);
    }
    weapon->strikeSmoke = puff->particle;
    weapon->strikeSmokeStartTime = 10000;
    weapon->UpdateStrikeSmoke();
    EXPECT_EQ(weapon->strikeSmokeStartTime, 0);
    // Smoke is emitted without a render entity or light of its own, so the world has seen nothing.
    EXPECT_TRUE(Seen(world, weapon).empty());
}

TEST_F(WeaponEffectsTest, TheFlashlightProbesItsConeAndSweepsIt) {
    vxWeapon* weapon = Pistol();
    // A fraction of 1 means the trace ran its full length and hit nothing, so no entity gets to
    // react in this test.
    game.nextTrace.fraction = 1.0f;
    weapon->muzzleFlash.target.Set(100, 0, 0);
    weapon->muzzleFlash.right.Set(0, -10, 0);
    weapon->muzzleFlash.up.Set(0, 0, 20);
    weapon->Event_Flashlight(1);
    // The sweep works in seconds, so 12000 ms enters the two sines as 12.0.
    game.time = 12000;
    weapon->UpdateMuzzleFlash();

    std::vector<std::string> probes;
    for (const std::string& call : game.worldCalls) {
        if (call.compare(0, 6, "point ") == 0) {
            probes.push_back(call);
        }
    }
    // One update makes two probes: one straight down the beam and one to a swept point. The count
    // is asserted because both entries are indexed below.
    ASSERT_EQ(probes.size(), 2u);
    const vxMat3& axis = weapon->muzzleFlash.axis;
    const vxVec3 start = weapon->muzzleFlash.origin;
    const vxVec3 end = start + weapon->muzzleFlash.target * axis;
    const std::string tail = " mask 34819 pass " + std::string(owner->Name());
    EXPECT_EQ(probes[0], "point " + std::string(start.ToString(2)) + " to " + end.ToString(2) + tail);
    // The second probe, read back: the first end moved by sin(31.34 t) right and sin(12.17 t) up.
    float x, y, z;
    char mask[64];
    // The starred fields skip the start point and are not counted, so 4 is three coordinates and
    // the rest of the line. The width of 63 leaves room for the closing zero in the 64-byte
    // buffer, and the blank before it eats the leading space that the last check puts back.
    ASSERT_EQ(sscanf(probes[1].c_str(), "point %*f %*f %*f to %f %f %f %63[^\n]", &x, &y, &z, mask), 4);
    const vxVec3 swept = end + std::sin(31.34f * 12.0f) * (weapon->muzzleFlash.right * axis) +
                         std::sin(12.17f * 12.0f) * (weapon->muzzleFlash.up * axis);
    // The coordinates were read back from rounded text, so they can only be compared within a
    // small margin.
    EXPECT_NEAR(x, swept.x, 0.02f);
    EXPECT_NEAR(y, swept.y, 0.02f);
    EXPECT_NEAR(z, swept.z, 0.02f);
    EXPECT_EQ(" " + std::string(mask), tail);

    // A player the monsters ignore, or a multiplayer game, probes nothing.
    for (int which = 0; which < 2; which++) {
        game.worldCalls.clear();
        // The passes set one condition each: the first is notarget in a single-player game, the
        // second multiplayer with notarget off again.
        owner->entityFlags.notarget = which == 0;
        game.isMultiplayer = which == 1;
        weapon->UpdateMuzzleFlash();
        EXPECT_TRUE(game.worldCalls.empty()) << which;
    }
}

// Kept at file level because the entity's callbacks write to it and have no access to the test. It
// must be cleared before a case is run.
std::vector<std::string> reactions;

// Stands for a trigger or a monster by its class name: notes its signal, touches and activations.
class vxReactingEntity : public vxEntity {
public:
    static vxClassRecord* type;
    static const vxEventCallback eventCallbacks[];
    static vxClass* Create() { return new vxReactingEntity; }
    vxClassRecord* GetType() const override { return type; }
    void FireSignal(int signalnum) override { reactions.push_back("signal " + std::to_string(signalnum)); }
    void Event_Touch(vxEntity* other, vxTraceResult*) { reactions.push_back(std::string("touch ") + other->Name()); }
    void Event_Activate(vxEntity* activator) { reactions.push_back(std::string("activate ") + activator->Name()); }
};
vxClassRecord* vxReactingEntity::type = nullptr;
// The entry with null members ends the table, so new events go before it.
const vxEventCallback vxReactingEntity::eventCallbacks[] = {EVENT(EV_Touch, vxReactingEntity::Event_Touch) EVENT(
    EV_Activate, vxReactingEntity::Event_Activate){nullptr, {nullptr, 0}}};

TEST_F(WeaponEffectsTest, WhatTheFlashlightFindsReacts) {
    // The stand-ins derive from the game's trigger and monster: a second record of the same name
    // would leave the lookup by name to the order of the class table.
    const struct {
        const char* classname;
        const char* superclass;
        // The reactions come in pairs because one update makes two probes and both hit the same
        // entity. A trigger is signalled before it is touched, a monster is activated, and another
        // entity is left alone.
        std::vector<std::string> reactions;
    } cases[] = {
        {"vxReactingTrigger", "vxTrigger", {"signal 0", "touch player1", "signal 0", "touch player1"}},
        {"vxReactingMonster", "vxAI", {"activate player1", "activate player1"}},
        {"vxOtherEntity", "vxEntity", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.classname);
        vxScopedEntityClass reactingClass(c.classname, vxReactingEntity::eventCallbacks, vxReactingEntity::Create,
                                          c.superclass);
        // Set before the entity is created, because GetType returns this pointer and would
        // otherwise give null or the previous case's record.
        vxReactingEntity::type = &reactingClass.Type();
        vxWeapon* weapon = Pistol();
        vxReactingEntity* found = new vxReactingEntity;
        // The entity is put into slot 50 by hand, and entityNum in the trace below must name the
        // same slot for the weapon to find it.
        found->entityNumber = 50;
        game.entities[50] = found;
        game.spawnIds[50] = 1;
        memset(static_cast<void*>(&game.nextTrace), 0, sizeof(game.nextTrace));
        // A fraction below 1 counts as a hit, and both probes of the update get this same result.
        game.nextTrace.fraction = 0.5f;
        game.nextTrace.c.entityNum = 50;
        reactions.clear();
        weapon->Event_Flashlight(1);
        weapon->UpdateMuzzleFlash();
        EXPECT_EQ(reactions, c.reactions);
        game.RemoveEntity(50);
        // The rest of the entities, owner and weapon included, go while the case's class is still
        // registered, as the registration ends with this pass.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        // The owner was removed in the loop above. Clearing the pointer keeps the next Pistol call
        // from handing its weapon to an owner that is gone.
        owner = nullptr;
    }
}

TEST_F(WeaponEffectsTest, LightParametersAreCheckedAndWritten) {
    vxWeapon* weapon = Pistol();
    // 11 is the last valid index. The loop below tries 12, just past it, and -1, just before the
    // first.
    weapon->Event_SetLightParm(11, 4.5f);
    EXPECT_FLOAT_EQ(weapon->muzzleFlash.shaderParms[11], 4.5f);
    // The getter hands its value to the script as a return value, so it is read back from there.
    weapon->Event_GetLightParm(11);
    EXPECT_FLOAT_EQ(ReturnedFloat(), 4.5f);
    weapon->Event_SetLightParms(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FLOAT_EQ(weapon->muzzleFlash.shaderParms[0], 0.1f);
    EXPECT_FLOAT_EQ(weapon->muzzleFlash.shaderParms[3], 0.4f);

    const renderLight_t before = weapon->muzzleFlash;
    for (int index : {12, -1, 1000}) {
        SCOPED_TRACE(index);
        game.errors.clear();
        // In the test game an error throws, as it must not return to the code that would write the
        // parameter.
        EXPECT_THROW(weapon->Event_SetLightParm(index, 9.0f), vxTestError);
        EXPECT_THROW(weapon->Event_GetLightParm(index), vxTestError);
        ASSERT_EQ(game.errors.size(), 2u);
        EXPECT_EQ(game.errors[0], "shader parm index (" + std::to_string(index) + ") out of range");
    }
    // Compares with the copy taken before the bad calls: a refused index must leave the whole
    // array as it was.
    for (int i = 0; i < MAX_ENTITY_SHADER_PARMS; i++) {
        EXPECT_EQ(weapon->muzzleFlash.shaderParms[i], before.shaderParms[i]);
    }
}

TEST_F(WeaponEffectsTest, TheSkinIsSetAndSentToClients) {
    // Added first so that the gold skin gets index 1. An index of 0 would be harder to tell from a
    // field that was not filled in.
    skinDecls.AddSkin("skins/other");
    const vxDeclSkin* gold = skinDecls.AddSkin("skins/gold");
    vxWeapon* weapon = Pistol();
    game.isServer = true;
    // Loading the pistol may have sent messages of its own, and the count below is to cover the
    // two skin changes alone.
    game.reliableMessages.clear();
    weapon->Event_SetSkin("skins/gold");
    EXPECT_EQ(weapon->GetRenderEntity()->customSkin, gold);
    weapon->Event_SetSkin("");
    EXPECT_EQ(weapon->GetRenderEntity()->customSkin, nullptr);
    ASSERT_EQ(game.reliableMessages.size(), 2u);
    // Each message ends in the 32-bit skin index: 1 for the gold skin, then -1 for none.
    for (int i = 0; i < 2; i++) {
        const std::vector<unsigned char>& bytes = game.reliableMessages[i].second;
        ASSERT_GE(bytes.size(), 4u);
        int32_t value;
        const unsigned char* tail = bytes.data() + bytes.size() - 4;
        // The lowest byte comes first: 1 0 0 0 reads as 1 and four bytes of 255 as -1. The top
        // byte is widened to unsigned before the shift, since 255 << 24 does not fit a signed int.
        value = static_cast<int32_t>(tail[0] | tail[1] << 8 | tail[2] << 16 | static_cast<uint32_t>(tail[3]) << 24);
        EXPECT_EQ(value, i == 0 ? 1 : -1);
        EXPECT_EQ(game.reliableMessages[i].first, -1);
    }
}

TEST_F(WeaponEffectsTest, UpdateSkinRunsTheScriptsFunctionOnlyWhileLinked) {
    vxThread* frameThread = new vxThread();
    frameThread->ManualDelete();
    frameThread->TakeManualControl();
    game.frameCommandThread = frameThread;
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_test", 0);
    // Loading has already run the function, so the checks compare with this count and not with
    // zero.
    const float runs = Global("testSkins");
    weapon->UpdateSkin();
    EXPECT_EQ(Global("testSkins"), runs + 1);
    // Clear unlinks the script object. UpdateSkin then has no object to call into and must return
    // without running anything, so the count stays at runs + 1.
    weapon->Clear();
    weapon->UpdateSkin();
    EXPECT_EQ(Global("testSkins"), runs + 1);
    // Cleared before the thread is ended and deleted, so the game does not hold a pointer to a
    // thread that is gone.
    game.frameCommandThread = nullptr;
    frameThread->EndThread();
    delete frameThread;
}

}  // namespace
