// The projectile's launch, flight, impact and detonation on a fake clock with a seeded
// generator: the launch keys' edge cases as a table, the friendly-fire mask and the cinematic
// flag, the camera fuse, bounces, the explosion's sounds, splash delay, debris, light fade and
// binding, and the faults mended (a freed contact slot, a contactless detonation).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/math/Random.h"
#include "game/SysCvar.h"
#include "game/ai/AI.h"
#include "game/items/Debris.h"
#include "game/items/Projectile.h"
#include "tests/game/items/ProjectileTestSupport.h"
#include "tests/support/CVarSnapshot.h"

namespace {

// At file level because vxAI::IsMonster is a plain function pointer, which cannot carry a capture.
const vxEntity* monster = nullptr;
// The first test keeps a null entity from matching while no monster is set.
bool IsTheMonster(const vxEntity* ent) { return ent && ent == monster; }

// Walks every slot and skips the empty ones. Debris from earlier explosions is counted too, so
// callers compare a count before with one after.
int CountDebris(const vxGameLocal& game) {
    int n = 0;
    for (const vxEntity* ent : game.entities) {
        n += ent && ent->IsOfClass(vxDebris::Type);
    }
    return n;
}

TEST_F(ProjectileTest, LaunchKeysTable) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        float timeSinceFire;
        const vxEventDef* fuseEvent;  // null: the removal
        int fuseAt;                   // ms after now
        int contents;
        int clipMask;
        float speed;
    };
    // The time since firing is taken off the fuse: 2 s less 0.5 s leaves 1500 ms, while 2 s less 3
    // s is held at 0 and ends the flight now. Without a fuse the removal is posted instead, after
    // 1500 ms or the "remove_time". The trigger row adds 0x1000 to the usual contents of 0x200.
    const Case cases[] = {
        {"no velocity falls only", {{"velocity", "0 0 0"}, {"fuse", "1"}}, 0.0f, &EV_Fizzle, 1000, 0x200, 0xA01, 0.0f},
        {"fuse 2 s at 3 s", {{"fuse", "2"}}, 3.0f, &EV_Fizzle, 0, 0x200, 0xA01, 100.0f},
        {"fuse explodes", {{"fuse", "2"}, {"detonate_on_fuse", "1"}}, 0.5f, &EV_Explode, 1500, 0x200, 0xA01, 100.0f},
        {"no fuse: removed", {}, 0.0f, nullptr, 1500, 0x200, 0xA01, 100.0f},
        {"no contents", {{"no_contents", "1"}, {"remove_time", "300"}}, 0.0f, nullptr, 300, 0, 0x801, 100.0f},
        {"trigger contents", {{"detonate_on_trigger", "1"}}, 0.0f, nullptr, 1500, 0x1200, 0xA01, 100.0f},
        {"railgun", {{"railgun", "1"}, {"velocity", "50 0 0"}}, 0.0f, nullptr, 1500, 0, 1, 50.0f},
    };
    for (const Case& c : cases) {
        // The rows hold their keys as vectors, so they are set one by one on an empty projectile,
        // before the launch reads them.
        vxProjectile* p = Make({});
        for (const auto& kv : c.keys) {
            p->spawnArgs.Set(kv.first, kv.second);
        }
        // Launch has to follow PrepareLaunch; the state in between is created, not yet launched.
        p->PrepareLaunch(nullptr, vxVec3(0, 0, 0), vxVec3(0, 1, 0));
        EXPECT_EQ(vxProjectile::CREATED, p->State()) << c.what;
        // The start has three decimals for the railgun's origin check, and the push of 5 along z
        // is at right angles to the flight, so the two parts of the velocity can be told apart.
        p->Launch(vxVec3(1.234f, 4.567f, 0), vxVec3(0, 1, 0), vxVec3(0, 0, 5), c.timeSinceFire, 1.0f, 1.0f);
        EXPECT_EQ(vxProjectile::LAUNCHED, p->State()) << c.what;
        EXPECT_EQ(c.contents, p->Body().GetContents()) << c.what;
        EXPECT_EQ(c.clipMask, p->Body().GetClipMask()) << c.what;
        const vxEventDef* removal = &EV_ImmediateRemove;
        // A row without a fuse event falls back to the removal, which is then the only event it
        // checks.
        EXPECT_EQ(game.time + c.fuseAt, PostedAt(p, c.fuseEvent ? c.fuseEvent : removal)) << c.what;
        // The body's third axis row points along the flight, which the push joins.
        EXPECT_NEAR(1.0f, p->Body().GetAxis()[2].y, 1e-5f) << c.what;
        if (c.fuseEvent) {
            const vxVec3& v = p->Body().GetLinearVelocity();
            EXPECT_NEAR(c.speed, v.y, 1e-3f) << c.what;
            EXPECT_NEAR(5.0f, v.z, 1e-3f) << c.what;
        }
        // Only the railgun row has this mask. It writes its start back to the "origin" key with
        // two decimals: 1.234 becomes 1.23 and 4.567 becomes 4.57.
        if (c.clipMask == 1) {
            EXPECT_STREQ("1.23 4.57 0", p->spawnArgs.GetString("origin")) << c.what;
        }
        game.RemoveEntity(p->entityNumber);
    }
}

// The velocity key is remembered by its text: a text asked again, a different one between, one
// too long to remember and a missing key each read as vxDict's own getter reads them.
TEST_F(ProjectileTest, TheVelocityKeyReadsAsTheDictionaryInAnyOrder) {
    // The first number runs to 84 characters, 0.5 followed by zeros and a final 1; 2 and 3 are the
    // other two components.
    const std::string longText = "0.5" + std::string(80, '0') + "1 2 3";
    // "100 0 0" comes first, again after another text, and last, so a remembered value that is
    // stale or belongs to another text would show.
    const char* const texts[] = {"100 0 0", "0 250 0",        "100 0 0", "3 4",      "",
                                 nullptr,   longText.c_str(), "  7 0 0", "1e2 -0 5", "100 0 0"};
    for (const char* text : texts) {
        SCOPED_TRACE(text ? text : "missing");
        vxDict def;
        if (text) {
            def.Set("velocity", text);
        }
        vxVec3 expected;
        def.GetVector("velocity", "0 0 0", expected);
        const vxVec3 read = vxProjectile::GetVelocityKey(def);
        // Compared byte by byte, because == takes -0 and 0 as equal and the "1e2 -0 5" text would
        // then prove less.
        EXPECT_EQ(0, memcmp(&expected, &read, sizeof(read)));

        // A dictionary cannot be given a null text, so the missing key is fired as its default.
        vxProjectile* p = Fire({{"velocity", text ? text : "0 0 0"}, {"fuse", "5"}});
        def.GetVector("velocity", "0 0 0", expected);
        // The key gives a speed, not a direction: the launch goes along x with the vector's
        // length, so "0 250 0" flies at 250 in x.
        EXPECT_EQ(expected.Length(), p->Body().GetLinearVelocity().x);
        game.RemoveEntity(p->entityNumber);
    }
}

// A velocity or spin that is not finite once launched the projectile at a NaN speed: each is
// the default zero, with the projectile's warning; the definition's own reading is unchanged.
TEST_F(ProjectileTest, ALaunchVelocityOrSpinThatIsNotFiniteIsZero) {
    vxProjectile* p = Fire({{"velocity", "inf 0 0"}, {"angular_velocity", "0 nan 0"}, {"fuse", "5"}});
    EXPECT_EQ(p->Body().GetLinearVelocity(), vxVec3(0, 0, 0));
    EXPECT_EQ(p->Body().GetAngularVelocity(), vxVec3(0, 0, 0));
    int warned = 0;
    // One warning for each bad key, two in all, each quoting the key and its text.
    for (const std::string& warning : game.warnings) {
        warned += warning.find("\"velocity\" \"inf 0 0\" is not a number") != std::string::npos ||
                  warning.find("\"angular_velocity\" \"0 nan 0\" is not a number") != std::string::npos;
    }
    EXPECT_EQ(warned, 2);
    vxDict def;
    def.Set("velocity", "inf 0 0");
    // The check belongs to the launch. Reading the definition still gives the infinity as written.
    EXPECT_TRUE(std::isinf(vxProjectile::GetVelocityKey(def).x));
}

// The flight sound: the tracer's when tracers fly, the damage's before the projectile's own.
TEST_F(ProjectileTest, TheFlightSoundComesFromTheDamageBeforeTheProjectile) {
    game.defs["damage_flight"] = Keys({{"snd_fly", "damage_fly"}, {"snd_tracer", "damage_tracer"}});
    game.defs["damage_silent"] = Keys({{"damage", "1"}});
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        std::vector<std::string> sounds;
    };
    // In the last row tracers are on and only a fly sound is given: the projectile stays silent
    // and does not fall back to it. A damage definition with neither sound, as in the row before,
    // leaves the choice to the projectile's own keys.
    const Case cases[] = {
        {"own fly", {{"snd_fly", "own_fly"}, {"snd_tracer", "own_tracer"}}, {"3 own_fly"}},
        {"own tracer", {{"tracers", "1"}, {"snd_fly", "own_fly"}, {"snd_tracer", "own_tracer"}}, {"3 own_tracer"}},
        {"damage fly", {{"def_damage", "damage_flight"}, {"snd_fly", "own_fly"}}, {"3 damage_fly"}},
        {"damage tracer", {{"def_damage", "damage_flight"}, {"tracers", "1"}}, {"3 damage_tracer"}},
        {"silent damage", {{"def_damage", "damage_silent"}, {"snd_fly", "own_fly"}}, {"3 own_fly"}},
        {"none", {{"tracers", "1"}, {"snd_fly", "own_fly"}}, {}},
    };
    for (const Case& c : cases) {
        vxProjectile* p = Make({{"fuse", "5"}});
        for (const auto& kv : c.keys) {
            p->spawnArgs.Set(kv.first, kv.second);
        }
        p->PrepareLaunch(nullptr, vxVec3(0, 0, 0), vxVec3(1, 0, 0));
        // Drops whatever was recorded up to here, so that only the launch's sounds are compared.
        Sounds();
        p->Launch(vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(0, 0, 0), 0.0f, 1.0f, 1.0f);
        EXPECT_EQ(c.sounds, Sounds()) << c.what;
        game.RemoveEntity(p->entityNumber);
    }
}

TEST_F(ProjectileTest, ThrustStopsAtItsEndAndNeedsAnEnd) {
    vxProjectile* none = Fire({{"thrust", "50"}, {"thrust_end", "0"}, {"fuse", "5"}});
    EXPECT_FLOAT_EQ(50.0f, none->Thrust());
    EXPECT_EQ(game.time, none->ThrustEnd()) << "no time to thrust";
    // 50 for each unit of mass, with a mass of 2, gives 100, and 0.25 s gives an end 250 ms from
    // now.
    vxProjectile* some = Fire({{"thrust", "50"}, {"thrust_end", "0.25"}, {"fuse", "5"}, {"mass", "2"}});
    EXPECT_FLOAT_EQ(100.0f, some->Thrust()) << "thrust per unit of mass";
    EXPECT_EQ(game.time + 250, some->ThrustEnd());
}

TEST_F(ProjectileTest, AMassOfZeroIsAGameError) {
    vxProjectile* p = Make({{"mass", "0"}});
    p->PrepareLaunch(nullptr, vxVec3(0, 0, 0), vxVec3(1, 0, 0));
    // Making and preparing the projectile pass; the mass is only refused at the launch, which is
    // why just that call is wrapped.
    EXPECT_EQ("Invalid mass on '*unknown*'\n",
              ErrorOf([&] { p->Launch(vxVec3(0, 0, 0), vxVec3(1, 0, 0), vxVec3(0, 0, 0), 0, 1, 1); }));
}

TEST_F(ProjectileTest, AFriendlyFireMonsterKeepsNoContentsAndCinematicFollowsNonPlayers) {
    vxEntity* shooter = Plain("monster");
    shooter->spawnArgs.Set("friendly_fire", "1");
    shooter->cinematic = true;
    monster = shooter;
    // The hook is swapped only around this one launch. The second launch further down, from the
    // same shooter, must see the ordinary answer again.
    bool (*saved)(const vxEntity*) = vxAI::IsMonster;
    vxAI::IsMonster = IsTheMonster;
    vxProjectile* p = Fire({{"fuse", "3"}}, shooter);
    vxAI::IsMonster = saved;
    // Against the usual 0xA01 the mask loses 0x800 and gains 0x100, and the contents are 0 in
    // place of 0x200.
    EXPECT_EQ(0x301, p->Body().GetClipMask());
    EXPECT_EQ(0, p->Body().GetContents());
    EXPECT_TRUE(p->cinematic);
    EXPECT_EQ(shooter, p->Owner());
    EXPECT_EQ(shooter, p->Body().GetClipModel()->GetOwner());

    vxProjectile* plain = Fire({{"fuse", "3"}}, shooter);
    EXPECT_EQ(0xA01, plain->Body().GetClipMask()) << "not a monster";
}

TEST_F(ProjectileTest, RandomShaderSpinIsTheLow15BitsOverAQuarterMillion) {
    // Copied before the launch, so its next draw is the one the launch makes. Another draw from
    // the game's generator ahead of the spin would break the comparison.
    vxRandom copy = game.random;
    vxProjectile* p = Fire({{"random_shader_spin", "1"}, {"fuse", "1"}});
    EXPECT_EQ(vxProjectile::FLAG_RANDOM_SPIN, p->Flags() & vxProjectile::FLAG_RANDOM_SPIN);
    // The draw is at most 32767, so the parameter stays below 0.5.
    EXPECT_FLOAT_EQ(static_cast<float>(copy.RandomInt()) / 65536.0f, p->GetRenderEntity()->shaderParms[5]);
}

TEST_F(ProjectileTest, TheCameraFuseTestsOnlyYAndZ) {
    vxEntity* viewer = Plain("viewer");
    game.localPlayer = viewer;
    game.seeDistance = 500.0f;
    struct Case {
        vxVec3 view;
        bool ends;
    };
    // With a limit of 500, the view 5000 away along x changes nothing, while 501 along y or 900
    // along z ends the flight.
    for (const Case& c : {Case{{5000, 0, 0}, false}, Case{{0, 501, 0}, true}, Case{{0, 0, -900}, true}}) {
        viewer->PhysicsObject()->SetOrigin(c.view);
        // Without velocity the projectile stays at its start, so the distances are those of the
        // table.
        vxProjectile* p = Fire({{"autoCameraFuse", "1"}, {"fuse", "9"}, {"velocity", "0 0 0"}});
        p->Think();
        // A view that is too far brings the fuse forward from 9000 ms to now; the projectile
        // fizzles by the same event either way.
        EXPECT_EQ(c.ends ? game.time : game.time + 9000, PostedAt(p, &EV_Fizzle)) << c.view.ToString();
        game.RemoveEntity(p->entityNumber);
    }
    game.localPlayer = nullptr;
}

TEST_F(ProjectileTest, BouncesPlayRicochetOrBounceBySpeed) {
    struct Case {
        bool ricochet;
        float speed;
        std::vector<std::string> sounds;
    };
    // A ricochet sound plays even at 50. Without one, 100 is too slow to be heard, while 350 and
    // 600 both play the bounce.
    const Case cases[] = {{true, 50.0f, {"7 ricochet"}},
                          {false, 100.0f, {}},
                          {false, 350.0f, {"0 bounce"}},
                          {false, 600.0f, {"0 bounce"}}};
    vxEntity* wall = Plain("wall");
    for (const Case& c : cases) {
        vxProjectile* p = Fire({{"fuse", "5"}, {"snd_bounce", "bounce"}});
        if (c.ricochet) {
            p->spawnArgs.Set("snd_ricochet", "ricochet");
        }
        Sounds();
        // False lets the flight go on, so the state below is still launched.
        EXPECT_FALSE(p->Collide(Contact(wall), vxVec3(c.speed, 0, 0))) << c.speed;
        EXPECT_EQ(c.sounds, Sounds()) << c.speed;
        EXPECT_EQ(vxProjectile::LAUNCHED, p->State());
    }
}

TEST_F(ProjectileTest, DetonationStopsOnTheOwnerAndFlagsDecideTheRest) {
    vxEntity* owner = Plain("owner");
    vxEntity* wall = Plain("wall");
    vxProjectile* p = Fire({{"fuse", "5"}, {"detonate_on_world", "1"}}, owner);
    // True stops the movement but does not mean a detonation: the owner is hit first, and the fuse
    // and the flags stay in force for the wall.
    EXPECT_TRUE(p->Collide(Contact(owner), vxVec3(100, 0, 0)));
    EXPECT_EQ(vxProjectile::LAUNCHED, p->State()) << "the owner only stops it";
    EXPECT_TRUE(p->Collide(Contact(wall), vxVec3(100, 0, 0)));
    EXPECT_EQ(vxProjectile::EXPLODED, p->State());
    EXPECT_TRUE(p->IsHidden());
    EXPECT_EQ(game.time + 1500, PostedAt(p, &EV_ImmediateRemove));
    // Once fizzled or exploded, the rest does nothing.
    EXPECT_TRUE(p->Collide(Contact(wall), vxVec3(100, 0, 0)));
    // From here on nothing may be heard: neither a second explosion nor a fizzle may restart the
    // end of the flight or change its state.
    Sounds();
    p->Explode(Contact(wall), nullptr);
    p->Fizzle();
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(vxProjectile::EXPLODED, p->State());
}

TEST_F(ProjectileTest, ANoImpactSurfaceRemovesTheProjectileAtOnce) {
    const vxMaterial* sky = game.Material("sky");
    // The flag is tied to the material, and the trace below carries that material to the
    // projectile.
    surfaces.flags[sky] = 0x100;
    vxProjectile* p = Fire({{"fuse", "5"}, {"detonate_on_world", "1"}});
    vxTraceResult tr = Contact(nullptr);
    tr.c.material = sky;
    EXPECT_TRUE(p->Collide(tr, vxVec3(100, 0, 0)));
    EXPECT_EQ(game.time, PostedAt(p, &EV_ImmediateRemove));
    // It is still launched although "detonate_on_world" is set: the surface is tested before the
    // detonation, and the removal is due at once, not after the usual 1500 ms.
    EXPECT_EQ(vxProjectile::LAUNCHED, p->State());
}

TEST_F(ProjectileTest, AContactInAFreedSlotCountsAsTheWorld) {
    // The push key makes the impact look for something to push, and the slot named below holds
    // nothing.
    vxProjectile* p = Fire({{"fuse", "5"}, {"detonate_on_world", "1"}, {"push", "10"}});
    vxTraceResult tr = Contact(nullptr);
    tr.c.entityNum = 777;  // freed this frame
    EXPECT_TRUE(p->Collide(tr, vxVec3(100, 0, 0)));
    EXPECT_EQ(vxProjectile::EXPLODED, p->State());
}

TEST_F(ProjectileTest, TheExplosionSoundFollowsTheTruncatedDamageScale) {
    struct Case {
        float scale;
        const char* sound;
    };
    // The scale's whole part picks the key: 2.7 becomes 2 and plays "snd_explode2". 5 has no key
    // of its own and falls back to plain "snd_explode", not to the highest one given.
    for (const Case& c : {Case{3.0f, "3 three"}, Case{2.7f, "3 two"}, Case{1.0f, "3 one"}, Case{5.0f, "3 one"}}) {
        vxProjectile* p = Fire({{"fuse", "5"},
                                {"snd_explode", "one"},
                                {"snd_explode2", "two"},
                                {"snd_explode3", "three"},
                                {"snd_explode4", "four"}},
                               nullptr, 0.0f, c.scale);
        Sounds();
        // No hit is needed for the explosion; the projectile makes up a collision record at its
        // own place.
        p->Explode(p->SynthesisedCollision(), nullptr);
        EXPECT_EQ(std::vector<std::string>{c.sound}, Sounds()) << c.scale;
    }
}

TEST_F(ProjectileTest, ADelayedSplashStretchesTheRemoval) {
    struct Case {
        const char* removeTime;
        int removedAfter;
    };
    // The projectile must outlive its own splash: 2000 ms and 100 more make 2100, which replaces
    // the 1500. A removal time of 2500 is already later and is kept.
    for (const Case& c : {Case{"1500", 2100}, Case{"2500", 2500}}) {
        vxProjectile* p = Fire({{"fuse", "5"}, {"delay_splash", "2.0"}, {"remove_time", c.removeTime}});
        p->Explode(p->SynthesisedCollision(), nullptr);
        EXPECT_EQ(game.time + c.removedAfter, PostedAt(p, &EV_ImmediateRemove)) << c.removeTime;
        EXPECT_EQ(game.time + 2000, PostedAt(p, &EV_RadiusDamage)) << c.removeTime;
        EXPECT_EQ(-1, PostedAt(p, &EV_Explode));
    }
}

TEST_F(ProjectileTest, DebrisIsTheGeneratorModuloTheCount) {
    game.defs["chunk"] = Keys({{"classname", "chunk"}, {"spawnclass", "vxDebris"}, {"mass", "1"}});
    for (const char* count : {"1", "5"}) {
        for (int seed : {1, 7, 99, 1234}) {
            vxProjectile* p = Fire({{"fuse", "5"}, {"debris_count", count}, {"def_debris", "chunk"}});
            // Seeded after the launch, so draws made while firing do not matter and the
            // explosion's first draw is the one that sets the count.
            game.random.SetSeed(seed);
            vxRandom copy = game.random;
            // The modulo gives 0 to count - 1: a count of 5 yields at most 4 pieces, and a count
            // of 1 yields none.
            const int expected = copy.RandomInt() % std::atoi(count);
            const int before = CountDebris(game);
            p->Explode(p->SynthesisedCollision(), nullptr);
            EXPECT_EQ(expected, CountDebris(game) - before) << count << " seed " << seed;
            if (std::atoi(count) == 1) {
                EXPECT_EQ(0, expected);
            }
        }
    }
    // Something else than debris is a game error.
    game.defs["not_debris"] = Keys({{"classname", "not_debris"}, {"spawnclass", "vxSpawnTestEntity"}});
    game.random.SetSeed(2);  // the first draw modulo 5 is not 0
    vxProjectile* bad = Fire({{"fuse", "5"}, {"debris_count", "5"}, {"def_debris", "not_debris"}});
    // The name in the message is fixed; it is not the name of the definition that was asked for.
    EXPECT_EQ("'projectile_debris' is not an vxDebris",
              ErrorOf([&] { bad->Explode(bad->SynthesisedCollision(), nullptr); }));
}

TEST_F(ProjectileTest, TheExplosionLightFadesToBlackAndStaysUpdated) {
    vxCVarSnapshot lights{{"g_projectileLights"}};
    g_projectileLights.SetBool(true);
    vxProjectile* p = Fire({{"fuse", "5"},
                            {"mtr_explode_light_shader", "lights/boom"},
                            {"explode_light_radius", "100"},
                            {"explode_light_color", "1 0.5 0"},
                            {"explode_light_fadetime", "0.5"}});
    p->Explode(p->SynthesisedCollision(), nullptr);
    // A fade of 0.5 s ends 500 ms after the explosion.
    EXPECT_EQ(game.time + 500, p->LightEndTime());
    // The light is made by thinking, not by the explosion, so there is no handle to read before
    // this call.
    p->Think();
    ASSERT_NE(-1, p->LightHandle());
    // Handles count from 1 and the records from 0, hence the handle - 1 below.
    const int handle = p->LightHandle();
    Advance(256);
    p->Think();
    // After 256 of 500 ms, 0.512 of the fade has passed and 1 - 0.512 = 0.488 of the red is left.
    EXPECT_NEAR(0.488f, world.lightRecords[handle - 1].shaderParms[0], 1e-3f);
    Advance(256);
    p->Think();
    // 512 ms are past the end; the colour is held at 0 where the plain sum would give -0.024.
    EXPECT_FLOAT_EQ(0.0f, world.lightRecords[handle - 1].shaderParms[0]);
    // Counted before the next think to show that a light which has faded out is still sent once
    // per think.
    const size_t updates = world.lights.size();
    Advance(160);
    p->Think();
    EXPECT_EQ(updates + 1, world.lights.size()) << "kept updated, black";
    EXPECT_FLOAT_EQ(0.0f, world.lightRecords[handle - 1].shaderParms[0]);
}

TEST_F(ProjectileTest, OnlyARealContactBindsOnImpact) {
    vxEntity* first = Plain("first");
    // The first player's slot is what a contactless record names.
    game.entities[0] = first;
    // The entity is put in slot 0 by hand for a moment. Its number has to match that slot during
    // the explosion and is put back afterwards, so that it agrees with its own slot again.
    const int firstNumber = first->entityNumber;
    first->entityNumber = 0;
    vxProjectile* fused = Fire({{"fuse", "5"}, {"bindOnImpact", "1"}});
    // Exploding through the event brings no contact, so slot 0 must not be taken for something
    // that was hit.
    fused->ProcessEventNow(&EV_Explode);
    EXPECT_EQ(vxProjectile::EXPLODED, fused->State());
    EXPECT_EQ(nullptr, fused->GetBindMaster());
    game.entities[0] = nullptr;
    first->entityNumber = firstNumber;

    vxEntity* target = Plain("target");
    vxProjectile* hit = Fire({{"fuse", "5"}, {"bindOnImpact", "1"}, {"detonate_on_world", "1"}});
    EXPECT_TRUE(hit->Collide(Contact(target), vxVec3(100, 0, 0)));
    EXPECT_EQ(target, hit->GetBindMaster());
}

TEST_F(ProjectileTest, TheImpactEffectSoundsAndMarksBySurfaceType) {
    game.defs["damage_test"] = Keys(
        {{"snd_stone", "stone_hit"}, {"snd_impact", "any_hit"}, {"mtr_wound", "marks/any"}, {"size_wound_stone", "3"}});
    const vxMaterial* stone = game.Material("stone");
    // The surface type is read from the material's flags, and its name completes the keys
    // "snd_stone" and "size_wound_stone".
    surfaces.flags[stone] = 2;
    vxProjectile* p = Fire({{"fuse", "5"}, {"def_damage", "damage_test"}});
    Sounds();
    vxTraceResult tr = Contact(nullptr);
    tr.c.material = stone;
    vxProjectile::DefaultDamageEffect(p, game.defs["damage_test"], tr, vxVec3(1, 0, 0));
    tr.c.material = nullptr;  // counts as metal: no "snd_metal", so "snd_impact"
    vxProjectile::DefaultDamageEffect(p, game.defs["damage_test"], tr, vxVec3(1, 0, 0));
    EXPECT_EQ((std::vector<std::string>{"3 stone_hit", "3 any_hit"}), Sounds());
    // Both impacts leave a mark, since the one "mtr_wound" serves either surface.
    EXPECT_EQ(2, world.decals);
}

TEST_F(ProjectileTest, AClientsPredictionBleedsOnlyWhereAskedAndTheRailStopsAtTen) {
    vxEntity* wall = Plain("wall");
    // The keys are handed to the check directly; the projectile itself was fired without them.
    const vxDict def = Keys({{"detonate_on_world", "1"}, {"impact_damage_effect", "1"}, {"mtr_wound", "m"}});
    vxProjectile* p = Fire({{"fuse", "5"}});
    EXPECT_TRUE(p->CheckDetonation(def, Contact(wall), vxVec3(1, 0, 0), true));
    EXPECT_EQ(1, world.decals) << "no \"bleed\": the client draws the default effect";
    wall->spawnArgs.Set("bleed", "1");
    EXPECT_TRUE(p->CheckDetonation(def, Contact(wall), vxVec3(1, 0, 0), true));
    // Still one: the hit counts as a detonation, but the default effect is not drawn on something
    // that bleeds.
    EXPECT_EQ(1, world.decals);
    EXPECT_FALSE(p->CheckDetonation(Keys({}), Contact(wall), vxVec3(1, 0, 0), true)) << "no detonation key";
    EXPECT_FALSE(p->CheckDetonation(def, Contact(nullptr), vxVec3(1, 0, 0), true)) << "nothing in the slot";

    // A rail shot that keeps hitting: at most ten traces, render-model contents only.
    vxProjectile* rail = Fire({{"fuse", "5"}, {"railgun", "1"}});
    // Every trace now answers with the same wall, so nothing but the limit can end the loop.
    game.nextTrace = Contact(wall);
    game.worldCalls.clear();
    rail->RailgunDamage(vxVec3(500, 0, 0), vxVec3(1, 0, 0), vxVec3(100, 0, 0), "damage_test");
    ASSERT_EQ(10u, game.worldCalls.size());
    EXPECT_NE(std::string::npos, game.worldCalls[0].find("mask 2048"));
}

TEST_F(ProjectileTest, FizzleHidesAndRemovesLater) {
    vxProjectile* p = Fire({{"fuse", "1"}, {"snd_fizzle", "pfft"}});
    Sounds();
    // The fuse is due at 1000 ms, and 1008 is the first multiple of 16 past it.
    Advance(1008);
    EXPECT_EQ(vxProjectile::FIZZLED, p->State());
    EXPECT_TRUE(p->IsHidden());
    EXPECT_EQ(std::vector<std::string>{"3 pfft"}, Sounds());
    // The removal counts from the fizzle, not from the launch, which leaves the hidden projectile
    // 1500 ms for its sound.
    EXPECT_EQ(game.time + 1500, PostedAt(p, &EV_ImmediateRemove));
}

}  // namespace
