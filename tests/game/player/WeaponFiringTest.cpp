// Firing against a recording projectile class: the fire modes' directions and offsets, power
// ammunition, the clip's limits, tracers by a seeded generator, the bad definitions; melee hits
// on a recording target with their timers, automatic melee, the splat overlay and the GUI's
// ammunition keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/math/Random.h"
#include "game/SysCvar.h"
#include "game/gamesys/Event.h"
#include "game/items/Debris.h"
#include "game/items/Projectile.h"
#include "game/player/PlayerInventory.h"
#include "tests/game/entities/EntityTestSupport.h"
#include "tests/game/player/WeaponTestSupport.h"
#include "tests/support/CVarSnapshot.h"

namespace {

using weapontest::WeaponTest;

// One launch as the projectile saw it. The effect has meaning only when hasEffect is true;
// otherwise it holds whatever a fresh effect starts with.
struct Launch {
    vxVec3 start;
    vxVec3 dir;
    float dmgPower;
    bool hasEffect;
    vxLaunchEffect effect;
};

// Projectiles are made by a static Create that knows no fixture, so they reach the running test's
// list through this pointer. The fixture sets it on construction and nulls it at the end; a launch
// outside that span would write through null.
std::vector<Launch>* launches = nullptr;

// Stands in for a real projectile by being spawned through the class system from a definition.
// Launch records its arguments and leaves out the base version, so nothing flies or collides.
class vxRecordingProjectile : public vxProjectile {
public:
    // Points at the record owned by the running fixture, not at one that lives as long as the
    // program. GetType returns it, so it must be set before a projectile is spawned and remain
    // valid until the last is removed.
    static vxClassRecord* type;
    static const vxEventCallback callbacks[];
    static vxClass* Create() {
        vxRecordingProjectile* p = new vxRecordingProjectile;
        // Called after the constructor has finished, so that virtual calls made from it reach this
        // class and not the base.
        p->OnCreated();
        return p;
    }
    vxClassRecord* GetType() const override { return type; }
    // Must come before Launch to be recorded, because Launch copies the flag and the effect as
    // they are at that moment.
    void SetLaunchEffect(const vxLaunchEffect& e) override {
        hasEffect = true;
        effect = e;
    }
    void Launch(const vxVec3& start, const vxVec3& dir, const vxVec3&, float, float, float dmgPower) override {
        launches->push_back({start, dir, dmgPower, hasEffect, effect});
    }
    bool hasEffect = false;
    vxLaunchEffect effect;
};
vxClassRecord* vxRecordingProjectile::type = nullptr;
// The terminator alone: the class adds no events of its own.
const vxEventCallback vxRecordingProjectile::callbacks[] = {{nullptr, {nullptr, 0}}};

// Plain globals for the same reason as the launch list; the fixture's constructor sets both back
// to 0 so that counts do not leak between tests.
int debrisPlaced = 0;
int debrisLaunched = 0;

// Counts placing and launching separately and calls neither base version, so the brass test can
// see that both steps took place without real physics.
class vxRecordingDebris : public vxDebris {
public:
    static vxClassRecord* type;
    static const vxEventCallback callbacks[];
    static vxClass* Create() {
        vxRecordingDebris* d = new vxRecordingDebris;
        d->OnCreated();
        return d;
    }
    vxClassRecord* GetType() const override { return type; }
    void PlaceAt(vxEntity*, const vxVec3&, const vxMat3&) override { debrisPlaced++; }
    void Launch() override { debrisLaunched++; }
};
vxClassRecord* vxRecordingDebris::type = nullptr;
const vxEventCallback vxRecordingDebris::callbacks[] = {{nullptr, {nullptr, 0}}};

// One blow on the target. For damage the value is the direction and the scale is the damage scale;
// for an impulse the value is the impulse and the scale is 0.
struct Hit {
    std::string what;
    vxVec3 value;
    float scale;
};

// Both kinds of blow go into one list, so their order can be checked as well. Damage takes no
// health away, so the target outlasts any number of blows.
class vxRecordingTarget : public vxEntity {
public:
    static vxClassRecord* type;
    static const vxEventCallback callbacks[];
    static vxClass* Create() {
        vxRecordingTarget* t = new vxRecordingTarget;
        t->OnCreated();
        return t;
    }
    vxClassRecord* GetType() const override { return type; }
    void Damage(vxEntity*, vxEntity*, const vxVec3& dir, const char* def, float scale, int) override {
        hits.push_back({std::string("damage ") + def, dir, scale});
    }
    void ApplyImpulse(vxEntity*, int, const vxVec3&, const vxVec3& impulse) override {
        hits.push_back({"impulse", impulse, 0.0f});
    }
    std::vector<Hit> hits;
};
vxClassRecord* vxRecordingTarget::type = nullptr;
const vxEventCallback vxRecordingTarget::callbacks[] = {{nullptr, {nullptr, 0}}};

// All three recording classes borrow the spawn, save and restore functions of vxEntity. The casts
// are needed because a pointer to a member of a derived class does not turn into one of its base
// by itself.
vxClassRecord* NewRecord(const char* name, const char* super, const vxEventCallback* callbacks, vxClass* (*create)()) {
    return new vxClassRecord(name, super, callbacks, create, static_cast<classSpawnFunc_t>(&vxEntity::Spawn),
                             static_cast<classSaveFunc_t>(&vxEntity::Save),
                             static_cast<classRestoreFunc_t>(&vxEntity::Restore), false, false);
}

class WeaponFiringTest : public WeaponTest {
protected:
    WeaponFiringTest() {
        // The class tree is taken down before the records are made and built again after, so that
        // the new classes get their place under their parents. A record created after InitClasses
        // would not be part of that tree.
        vxClass::ShutdownClasses();
        projectileClass.reset(NewRecord("vxRecordingProjectile", "vxProjectile", vxRecordingProjectile::callbacks,
                                        vxRecordingProjectile::Create));
        targetClass.reset(
            NewRecord("vxRecordingTarget", "vxEntity", vxRecordingTarget::callbacks, vxRecordingTarget::Create));
        debrisClass.reset(
            NewRecord("vxRecordingDebris", "vxDebris", vxRecordingDebris::callbacks, vxRecordingDebris::Create));
        vxClass::InitClasses();
        vxRecordingDebris::type = debrisClass.get();
        debrisPlaced = debrisLaunched = 0;
        vxRecordingProjectile::type = projectileClass.get();
        vxRecordingTarget::type = targetClass.get();
        launches = &launched;
        // Makes the game double create entities from their definitions, which the recording
        // classes depend on.
        game.spawnForReal = true;
        game.defs["player_weapon"] = Keys({{"spawnclass", "vxWeapon"}});
        // The fuse is not 0 because a fuse of 0 selects the rail beam effect, and most tests want
        // a launch without an effect.
        game.defs["projectile_test"] =
            Keys({{"classname", "projectile_test"}, {"spawnclass", "vxRecordingProjectile"}, {"fuse", "4"}});
        // A valid definition of the wrong class: it spawns an entity that is not a projectile, for
        // the test of bad definitions.
        game.defs["projectile_entity"] = Keys({{"classname", "projectile_entity"}, {"spawnclass", "vxEntity"}});
        game.defs["debris_test"] = Keys({{"classname", "debris_test"}, {"spawnclass", "vxRecordingDebris"}});
        game.defs["target_test"] = Keys({{"spawnclass", "vxRecordingTarget"}});
        // The push of 100 is what a plain entity gets. The multiplier of 3 is there to show that
        // it is not applied to one, since the expected impulse is 100 and not 300.
        game.defs["damage_test"] = Keys({{"push", "100"},
                                         {"pushAFMult", "3"},
                                         {"kickDir", "1 0 0"},
                                         {"snd_miss", "melee_miss"},
                                         {"snd_stone", "melee_stone"}});
    }
    ~WeaponFiringTest() override {
        // Entities go first, while the class records their GetType returns still exist. Only then
        // are the classes shut down and the records freed.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxClass::ShutdownClasses();
        projectileClass.reset();
        targetClass.reset();
        debrisClass.reset();
        vxRecordingDebris::type = nullptr;
        vxRecordingProjectile::type = nullptr;
        vxRecordingTarget::type = nullptr;
        // Builds the class tree again without the three recording classes, so the next test does
        // not find records that have been freed.
        vxClass::InitClasses();
        launches = nullptr;
    }

    // The pistol with the test projectile and the keys given, loaded with a clip.
    vxWeapon* Gun(std::initializer_list<std::pair<const char*, const char*>> keys, int clip = 8) {
        // Works on a copy, so the pistol's definition stays as it was for the next call. The keys
        // given are set last and therefore win over the defaults set here.
        vxDict def = game.defs["weapon_pistol"];
        def.Set("classname", "weapon_shot");
        def.Set("def_projectile", "projectile_test");
        def.Set("def_melee", "damage_test");
        for (const auto& kv : keys) {
            def.Set(kv.first, kv.second);
        }
        game.defs["weapon_shot"] = def;
        // A test has one weapon that is cleared and loaded anew on each call. Pointers from
        // earlier calls name the same object, so a second call changes the weapon the first one
        // returned.
        if (!gun) {
            gun = OwnedWeapon();
        }
        vxWeapon* weapon = gun;
        weapon->Clear();
        weapon->LoadWeaponDef("weapon_shot", clip);
        EXPECT_TRUE(game.errors.empty());
        weapon->Show();
        // With the view at the origin and unrotated axes, launch directions and kicks can be
        // written down as plain world vectors.
        weapon->playerViewOrigin.Zero();
        weapon->playerViewAxis.Identity();
        weapon->muzzleAxis.Identity();
        return weapon;
    }
    vxRecordingTarget* Target() {
        vxEntity* ent = nullptr;
        // The qualified call goes straight to the vxGameLocal version and passes by any override
        // in the test's game object.
        game.vxGameLocal::SpawnEntityFromDict(Keys({{"classname", "target_test"}}), &ent, true);
        ent->entityFlags.takedamage = true;
        ent->health = 100;
        // Valid because "target_test" names the recording class as its spawn class; changing that
        // definition would make the cast wrong.
        return static_cast<vxRecordingTarget*>(ent);
    }
    // Prepares the answer of the next trace instead of placing anything in a world. A null entity
    // means a miss: the fraction is then 1 and the entity number of 0 carries no meaning.
    void AimAt(const vxEntity* ent, const vxVec3& normal) {
        game.nextTrace = vxTraceResult{};
        game.nextTrace.fraction = ent ? 0.5f : 1.0f;
        game.nextTrace.c.entityNum = ent ? ent->entityNumber : 0;
        game.nextTrace.c.normal = normal;
        game.nextTrace.c.id = 0;
        game.nextTrace.endAxis.Identity();
    }

    // The fixture owns the records, and the class system and the static type pointers merely refer
    // to them. That is why the destructor resets them by hand between shutting down and building
    // the classes again.
    std::unique_ptr<vxClassRecord> projectileClass;
    std::unique_ptr<vxClassRecord> targetClass;
    std::unique_ptr<vxClassRecord> debrisClass;
    vxCVarSnapshot brassCvars{{"g_showBrass"}};
    std::vector<Launch> launched;
    vxWeapon* gun = nullptr;
};

// The wanted vector comes first. The tolerance of 1e-5 allows for rounding in the normalising and
// trigonometry.
void ExpectVec(const vxVec3& want, const vxVec3& got, const char* what) {
    EXPECT_NEAR(want.x, got.x, 1e-5f) << what;
    EXPECT_NEAR(want.y, got.y, 1e-5f) << what;
    EXPECT_NEAR(want.z, got.z, 1e-5f) << what;
}

vxVec3 Unit(float x, float y, float z) {
    vxVec3 v(x, y, z);
    v.Normalize();
    return v;
}

TEST_F(WeaponFiringTest, TheVerticalFanStepsOutFromTheMiddleAndTheParallelModeOffsetsTheStarts) {
    vxWeapon* fan = Gun({{"fireMode", "1"}});
    fan->Event_LaunchProjectiles(5, 9.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_EQ(5u, launched.size());
    // The fan spans twice the spread, 18, over the 4 gaps between 5 projectiles, which is 4.5;
    // divided by 180 that is 0.025. The outermost direction, k = -2, is (0.95, 0, -0.05) before
    // normalising.
    const float step = 18.0f / 4.0f / 180.0f;
    const float ks[5] = {0, -1, 1, -2, 2};
    for (int i = 0; i < 5; i++) {
        ExpectVec(Unit(1.0f - std::fabs(ks[i]) * step, 0.0f, ks[i] * step), launched[i].dir, "fan");
        ExpectVec(vxVec3(2, 0, 0), launched[i].start, "fan start");
    }
    // Five projectiles cost one round, so the clip goes from 8 to 7: ammunition is counted per
    // shot and not per projectile.
    EXPECT_EQ(7, fan->AmmoInClip());

    struct Case {
        int count;
        std::vector<float> offsets;
    };
    // In this mode the spread is a distance. An odd count starts in the middle, 0, -4, 4. An even
    // count has none there and starts one step out, 4, -4, 8, -8, which leaves a gap of 8 between
    // the innermost two.
    for (const Case& c : {Case{3, {0, -4, 4}}, Case{2, {4, -4}}, Case{4, {4, -4, 8, -8}}}) {
        launched.clear();
        vxWeapon* parallel = Gun({{"fireMode", "2"}});
        parallel->Event_LaunchProjectiles(c.count, 4.0f, 0.0f, 1.0f, 1.0f);
        // Stops the test on a wrong count, since the loop below indexes the launches by the
        // offsets.
        ASSERT_EQ(c.offsets.size(), launched.size()) << c.count;
        for (size_t i = 0; i < c.offsets.size(); i++) {
            ExpectVec(vxVec3(2, 0, c.offsets[i]), launched[i].start, "parallel start");
            ExpectVec(vxVec3(1, 0, 0), launched[i].dir, "parallel dir");
        }
    }
}

TEST_F(WeaponFiringTest, PowerAmmunitionTakesTheWholePartPlusOneAtMostTheClip) {
    struct Case {
        int clip;
        int clipAfter;
        float power;
    };
    // A power of 2.6 asks for 2 + 1 = 3 rounds. A clip of 5 gives them all and keeps 2. A clip of
    // 2 gives what it has, and the damage power falls to 2 with it.
    for (const Case& c : {Case{2, 0, 2.0f}, Case{5, 2, 3.0f}}) {
        launched.clear();
        vxWeapon* weapon = Gun({{"powerAmmo", "1"}}, c.clip);
        weapon->Event_LaunchProjectiles(1, 0.0f, 0.0f, 1.0f, 2.6f);
        ASSERT_EQ(1u, launched.size());
        EXPECT_EQ(c.clipAfter, weapon->AmmoInClip());
        EXPECT_FLOAT_EQ(c.power, launched[0].dmgPower);
    }
}

// The shipped pistol through its script: each shot spends its round from the stock as well as
// the clip, a reload fills the clip only with what the stock still holds, and once the stock is
// spent the pistol neither fires nor reloads. The stock once stayed as it was after every shot.
TEST_F(WeaponFiringTest, ThePistolsScriptSpendsTheStockAndRunsOut) {
    vxWeapon* pistol = Gun({}, -1);
    // A reference, so later checks read the live count that the script's shots change.
    int& stock = owner->inventory.ammo[pistol->GetAmmoType()];
    // Set after loading, so the clip is already full with 8. The stock includes those 8, which
    // leaves 2 rounds outside the clip.
    stock = 10;
    ASSERT_EQ(pistol->AmmoInClip(), 8);
    auto runUntilReady = [&] {
        // The status and the state are both awaited, because ready alone could still be seen while
        // another state is running. The limit of 200 frames ends the loop if the pistol gets
        // stuck, and the checks that follow then fail.
        for (int frame = 0; frame < 200 && (pistol->GetStatus() != WP_READY || strcmp(pistol->GetState(), "Idle"));
             frame++) {
            Frames(pistol, 1);
        }
    };
    // The trigger is held for 2 frames and the next 30 let the shot finish, so one call makes one
    // shot. Holding it longer could fire a second time.
    auto shoot = [&] {
        pistol->BeginAttack();
        Frames(pistol, 2);
        pistol->EndAttack();
        Frames(pistol, 30);
    };
    runUntilReady();
    for (int shot = 0; shot < 3; shot++) {
        shoot();
    }
    EXPECT_EQ(launched.size(), 3u);
    EXPECT_EQ(pistol->AmmoInClip(), 5);
    // Three shots lower both counts by 3: the clip from 8 to 5 and the stock from 10 to 7.
    EXPECT_EQ(stock, 7);

    *pistol->WEAPON_RELOAD = 1;
    // Two frames let the script notice the request. The flag is dropped straight after, so that
    // the pistol does not start another reload when it is back in "Idle".
    Frames(pistol, 2);
    EXPECT_EQ(pistol->GetStatus(), WP_RELOADING);
    *pistol->WEAPON_RELOAD = 0;
    runUntilReady();
    EXPECT_EQ(pistol->AmmoInClip(), 7) << "the clip holds what the stock has";
    // Reloading moves no rounds out of the stock, since the stock already counts what is in the
    // clip. The smaller of the clip size 8 and the stock 7 gives the new clip.
    EXPECT_EQ(stock, 7);

    for (int shot = 0; shot < 7; shot++) {
        shoot();
    }
    EXPECT_EQ(launched.size(), 10u);
    EXPECT_EQ(pistol->AmmoInClip(), 0);
    EXPECT_EQ(stock, 0);
    shoot();
    // Long enough for an empty pistol to try a reload if it were going to; the launch count and
    // the empty clip show that it does not.
    Frames(pistol, 80);
    EXPECT_EQ(launched.size(), 10u);
    EXPECT_EQ(pistol->GetStatus(), WP_OUTOFAMMO);
    EXPECT_EQ(pistol->AmmoInClip(), 0);
    EXPECT_TRUE(game.errors.empty());
}

TEST_F(WeaponFiringTest, AnEmptyClipDoesNothingAndAGreedyShotEmptiesTheClipButNoFurther) {
    vxWeapon* empty = Gun({}, 0);
    // The muzzle flash is seen through the calls that reach the render world's lights, so the
    // count before the shot is the mark for both halves of the test.
    const size_t lights = world.lightCalls.size();
    empty->Event_LaunchProjectiles(1, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(lights, world.lightCalls.size());
    EXPECT_EQ(nullptr, game.lastAlertEntity.GetEntity());

    // The shot needs 3 rounds and the clip holds 2. It still goes off and the clip stops at 0
    // instead of -1, while the stock pays the full 3, from 30 to 27.
    vxWeapon* greedy = Gun({{"ammoRequired", "3"}}, 2);
    greedy->Event_LaunchProjectiles(1, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(1u, launched.size());
    EXPECT_EQ(0, greedy->AmmoInClip());
    EXPECT_EQ(27, owner->inventory.ammo[greedy->GetAmmoType()]) << "the stock gives what the shot required";
    EXPECT_EQ(owner, game.lastAlertEntity.GetEntity());
    EXPECT_GT(world.lightCalls.size(), lights);
}

TEST_F(WeaponFiringTest, TracersFollowTheSeedBitForBit) {
    game.defs["projectile_test"] = Keys({{"classname", "projectile_test"},
                                         {"spawnclass", "vxRecordingProjectile"},
                                         {"fuse", "4"},
                                         {"tracers", "1"},
                                         {"tracer_probability", "0.5"}});
    auto shoot = [this](int seed) {
        launched.clear();
        // With no ammunition required, repeated shots differ in nothing but the seed. The fire
        // mode 0 is the one that scatters at random.
        vxWeapon* weapon = Gun({{"fireMode", "0"}, {"clipSize", "0"}, {"ammoRequired", "0"}});
        // Seeded after the weapon is loaded, so any random numbers drawn while loading cannot
        // shift the sequence used by the shot.
        game.random.SetSeed(seed);
        weapon->Event_LaunchProjectiles(16, 5.0f, 0.0f, 1.0f, 1.0f);
        return launched;
    };
    const std::vector<Launch> first = shoot(1234);
    const std::vector<Launch> again = shoot(1234);
    const std::vector<Launch> other = shoot(99);
    ASSERT_EQ(16u, first.size());
    int tracers = 0;
    bool differs = false;
    for (size_t i = 0; i < first.size(); i++) {
        // Compared as bytes and not within a tolerance: the same seed must give the same
        // directions down to the last bit.
        EXPECT_EQ(0, std::memcmp(&first[i].dir, &again[i].dir, sizeof(vxVec3)));
        EXPECT_EQ(first[i].hasEffect, again[i].hasEffect);
        differs = differs || std::memcmp(&first[i].dir, &other[i].dir, sizeof(vxVec3)) != 0;
        if (first[i].hasEffect) {
            tracers++;
            EXPECT_EQ(vxLaunchEffect::TRACER, first[i].effect.kind);
        }
        EXPECT_NEAR(1.0f, first[i].dir.Length(), 1e-5f);
    }
    // With a probability of 0.5 some projectiles must carry a tracer and some must not. The seed
    // is fixed, so the outcome is the same on each run and not left to chance.
    EXPECT_GT(tracers, 0);
    EXPECT_LT(tracers, 16);
    EXPECT_TRUE(differs);
}

TEST_F(WeaponFiringTest, TheProjectileKeysChooseTheEffect) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> keys;
        bool hasEffect;
        vxLaunchEffect::kind_t kind;
    };
    // A fuse of 0 or the rail_beam key chooses the rail beam and wins over tracers. Among tracers,
    // the skin and the speed each pick their own kind, and both together pick the combined one. In
    // the row without keys the kind is a filler and is not compared.
    const Case cases[] = {
        {{{"fuse", "0"}}, true, vxLaunchEffect::RAIL_BEAM},
        {{{"rail_beam", "1"}, {"tracers", "1"}}, true, vxLaunchEffect::RAIL_BEAM},
        {{}, false, vxLaunchEffect::TRACER},
        {{{"tracers", "1"}}, true, vxLaunchEffect::TRACER},
        {{{"tracers", "1"}, {"tracer_speed", "500"}}, true, vxLaunchEffect::SPEED_TRACER},
        {{{"tracers", "1"}, {"beam_skin", "skins/beam"}}, true, vxLaunchEffect::BEAM_TRACER},
        {{{"tracers", "1"}, {"beam_skin", "skins/beam"}, {"tracer_speed", "500"}},
         true,
         vxLaunchEffect::BEAM_SPEED_TRACER},
    };
    for (const Case& c : cases) {
        vxDict def = Keys({{"classname", "projectile_test"}, {"spawnclass", "vxRecordingProjectile"}, {"fuse", "4"}});
        for (const auto& kv : c.keys) {
            def.Set(kv.first, kv.second);
        }
        game.defs["projectile_test"] = def;
        launched.clear();
        // The trace ends 100 units ahead, which gives the speed tracer a known point to measure
        // its distance to.
        game.nextTrace = vxTraceResult{};
        game.nextTrace.fraction = 0.5f;
        game.nextTrace.endpos = vxVec3(100, 0, 0);
        Gun({})->Event_LaunchProjectiles(1, 0.0f, 0.0f, 1.0f, 1.0f);
        ASSERT_EQ(1u, launched.size());
        EXPECT_EQ(c.hasEffect, launched[0].hasEffect);
        if (c.hasEffect) {
            EXPECT_EQ(c.kind, launched[0].effect.kind);
        }
        if (c.kind == vxLaunchEffect::SPEED_TRACER) {
            EXPECT_FLOAT_EQ(500.0f, launched[0].effect.value);
            // The distance runs from the barrel and not from the view origin, so it is worked out
            // from the recorded barrel point.
            EXPECT_FLOAT_EQ((vxVec3(100, 0, 0) - launched[0].effect.barrelPoint).Length(), launched[0].effect.distance);
        }
    }
}

TEST_F(WeaponFiringTest, TheRandomModesDrawTwoNumbersPerProjectileInOrder) {
    vxMat3 axis;
    axis.Identity();
    const float spreadRad = 10.0f * vxMath::Pi / 180.0f;
    for (int mode : {0, 3}) {
        // Two generators with the same seed: one goes into the function, the other is drawn by
        // hand to predict what it must have used.
        vxRandomGenerator random(77);
        vxRandomGenerator expect(77);
        vxVec3 dir;
        vxVec3 offset;
        ASSERT_TRUE(vxWeapon::LaunchDirection(mode, 0, 4, 10.0f, axis, random, dir, offset));
        // The first number sets how far the direction leans, the second which way around. Swapping
        // the two draws would change the directions that a given seed produces.
        const float r1 = expect.RandomFloat();
        const float r2 = expect.RandomFloat();
        vxVec3 want;
        if (mode == 0) {
            const float a = std::sin(r1 * spreadRad);
            want = vxVec3(1.0f, -a * std::cos(r2 * vxMath::TwoPi), a * std::sin(r2 * vxMath::TwoPi));
        } else {
            // Mode 3 keeps the vertical part alone, so the projectiles spread in a line and the
            // sideways part is 0.
            want = vxVec3(1.0f, 0.0f, std::sin(r1 * spreadRad) * std::sin(r2 * vxMath::TwoPi));
        }
        want.Normalize();
        ExpectVec(want, dir, "random mode");
        // Equal seeds afterwards prove that exactly two numbers were drawn. An extra draw, even an
        // unused one, would shift all later random results.
        EXPECT_EQ(expect.GetSeed(), random.GetSeed());
    }
    vxRandomGenerator random(1);
    vxVec3 dir;
    vxVec3 offset;
    // A mode outside the known ones is refused by the return value; the caller is the one that
    // turns this into an error.
    EXPECT_FALSE(vxWeapon::LaunchDirection(4, 0, 1, 1.0f, axis, random, dir, offset));
}

TEST_F(WeaponFiringTest, TheProjectileVariantIsTheNthDefinitionKey) {
    game.defs["projectile_second"] =
        Keys({{"classname", "projectile_second"}, {"spawnclass", "vxRecordingProjectile"}, {"fuse", "9"}});
    vxWeapon* weapon = Gun({{"def_projectile2", "projectile_second"}});
    // The variant is remembered per weapon, so slot 1 is the one to watch.
    owner->currentWeapon = 1;
    // Variant 0 is the key "def_projectile" and variant 1 is "def_projectile2". Variant 2 has no
    // key here, so the change is refused.
    EXPECT_TRUE(weapon->ChangeProjectileDef(1));
    EXPECT_STREQ("9", weapon->projectileDict.GetString("fuse"));
    EXPECT_EQ(1, owner->projectileVariants[1]);
    EXPECT_FALSE(weapon->ChangeProjectileDef(2));
    EXPECT_TRUE(weapon->ChangeProjectileDef(0));
    EXPECT_STREQ("4", weapon->projectileDict.GetString("fuse"));
    EXPECT_EQ(0, owner->projectileVariants[1]);
}

TEST_F(WeaponFiringTest, BadProjectileDefinitionsWarnAndUseNoAmmunition) {
    struct Case {
        const char* projectile;
        const char* warning;
    };
    // The first name has no definition at all; the second has one whose class is not a projectile.
    // Both give warnings and not errors, so loading goes through and the later shot does nothing.
    for (const Case& c : {Case{"projectile_missing", "No projectile defined on 'weapon_shot'"},
                          Case{"projectile_entity", "Invalid spawnclass in Event_ChangeProjectileDef.\n"}}) {
        game.warnings.clear();
        vxWeapon* weapon = Gun({{"def_projectile", c.projectile}}, 5);
        weapon->Event_LaunchProjectiles(1, 0.0f, 0.0f, 1.0f, 1.0f);
        EXPECT_TRUE(launched.empty());
        EXPECT_EQ(5, weapon->AmmoInClip());
        bool found = false;
        // Searches all warnings for a part of the text, because loading may add others and their
        // order does not matter here.
        for (const std::string& w : game.warnings) {
            found = found || w.find(c.warning) != std::string::npos;
        }
        EXPECT_TRUE(found) << c.warning;
    }
    vxWeapon* weapon = Gun({}, 5);
    // Written into the member directly, past the loading code. The launch throws before the clip
    // is charged, so the 5 rounds remain.
    weapon->fireMode = 7;
    EXPECT_THROW(weapon->Event_LaunchProjectiles(1, 0.0f, 0.0f, 1.0f, 1.0f), vxTestError);
    EXPECT_EQ(5, weapon->AmmoInClip());
    EXPECT_NE(std::string::npos, game.errors.back().find("Unknown WEAPON fire mode: 7"));
}

TEST_F(WeaponFiringTest, BrassFliesAfterItsDelayAndMustBeDebris) {
    g_showBrass.SetBool(true);
    vxWeapon* weapon = Gun({{"def_ejectBrass", "debris_test"}, {"ejectBrassDelay", "48"}});
    weapon->Event_LaunchProjectiles(1, 0.0f, 0.0f, 1.0f, 1.0f);
    // The delay is 48 ms: after 32 nothing may have been thrown, and another 16 reaches it
    // exactly. An event due at the present time is served, not held for the next call.
    game.time += 32;
    vxEvent::ServiceEvents();
    EXPECT_EQ(0, debrisLaunched);
    game.time += 16;
    vxEvent::ServiceEvents();
    EXPECT_EQ(1, debrisPlaced);
    EXPECT_EQ(1, debrisLaunched);

    // This definition exists but makes a projectile, so the class check raises an error instead of
    // launching it as brass.
    weapon = Gun({{"def_ejectBrass", "projectile_test"}});
    EXPECT_THROW(weapon->Event_EjectBrass(), vxTestError);
    EXPECT_NE(std::string::npos, game.errors.back().find("'projectile_test' is not an vxDebris"));
    // The definition is still the wrong one, and the call no longer throws: with brass switched
    // off, the event returns before it looks at the definition. The count stays at the 1 from
    // before.
    g_showBrass.SetBool(false);
    weapon->Event_EjectBrass();
    EXPECT_EQ(1, debrisLaunched);
}

TEST_F(WeaponFiringTest, RealBrassLeavesTheEjectJointInItsFrame) {
    g_showBrass.SetBool(true);
    game.defs["debris_brass"] = Keys({{"classname", "debris_brass"},
                                      {"spawnclass", "vxDebris"},
                                      {"mass", "0.1"},
                                      {"velocity", "0 -80 60"},
                                      {"fuse", "3"}});
    vxWeapon* weapon = Gun({{"def_ejectBrass", "debris_brass"}});
    vxVec3 origin;
    vxMat3 axis;
    // Read before the brass is thrown, to have the joint's place and axes at the moment of
    // throwing for comparison.
    ASSERT_TRUE(weapon->GetGlobalJointTransform(weapon->ejectJoint, origin, axis));
    weapon->Event_EjectBrass();
    vxDebris* brass = nullptr;
    for (int i = 0; i < MAX_GENTITIES && !brass; i++) {
        if (game.entities[i] && game.entities[i]->IsOfClass(vxDebris::Type)) {
            brass = static_cast<vxDebris*>(game.entities[i]);
        }
    }
    ASSERT_NE(nullptr, brass);
    ASSERT_EQ(&brass->Body(), brass->PhysicsObject());
    // The thrower's own velocity goes with it.
    ASSERT_NE(nullptr, weapon->owner);
    EXPECT_EQ(weapon->owner, brass->Owner());
    // The velocity in the definition is given in the joint's frame. Multiplying by the axes turns
    // it into world space, and the owner's own motion is added after that.
    const vxVec3 expected = vxVec3(0, -80, 60) * axis + weapon->owner->PhysicsObject()->GetLinearVelocity();
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(expected[i], brass->Body().GetLinearVelocity()[i], 1e-3f);
        EXPECT_NEAR(origin[i], brass->Body().GetOrigin()[i], 1e-3f);
    }
    int fizzleAt = -1;
    // The fuse shows up as a queued event for this brass. Were there none, fizzleAt would stay -1
    // and the comparison would fail. A fuse of 3 seconds gives 3000 ms.
    for (const vxEvent* ev = vxEvent::FirstQueued(); ev; ev = ev->NextQueued()) {
        if (ev->GetObject() == brass && ev->GetDef() == &EV_Fizzle) {
            fizzleAt = ev->GetTime();
        }
    }
    EXPECT_EQ(game.time + 3000, fizzleAt);
    g_showBrass.SetBool(false);
}

TEST_F(WeaponFiringTest, AMeleeHitDamagesPushesAndTimesItsSound) {
    vxWeapon* weapon = Gun({});
    weapon->meleeJoint = -1;
    vxRecordingTarget* target = Target();
    AimAt(target, vxVec3(0, 0, 1));
    EXPECT_TRUE(weapon->MeleeAttack());
    // Two entries for one blow, the damage first and the push second.
    ASSERT_EQ(2u, target->hits.size());
    EXPECT_EQ("damage damage_test", target->hits[0].what);
    ExpectVec(vxVec3(1, 0, 0), target->hits[0].value, "kick");
    EXPECT_FLOAT_EQ(1.0f, target->hits[0].scale);
    // The push goes against the surface normal: -100 times (0, 0, 1). The kick above comes from
    // the definition's kickDir instead and does not depend on the normal.
    ExpectVec(vxVec3(0, 0, -100), target->hits[1].value, "push");
    EXPECT_EQ(game.time + 1000, weapon->nextMeleeSoundTime);

    // A miss with a miss sound starts it; a weapon without a melee definition is an error.
    weapon->nextMeleeSoundTime = 0;
    AimAt(nullptr, vxVec3(0, 0, 1));
    // The answer says whether something was hit, not whether anything happened: a miss still plays
    // its sound and sets the timer.
    EXPECT_FALSE(weapon->MeleeAttack());
    EXPECT_EQ(game.time + 1000, weapon->nextMeleeSoundTime);
    weapon->meleeDef = nullptr;
    EXPECT_THROW(weapon->MeleeAttack(), vxTestError);
    EXPECT_NE(std::string::npos, game.errors.back().find("No meleeDef on 'weapon_shot'"));
}

TEST_F(WeaponFiringTest, StrikeEffectsSetTheirTimersAndASurfaceSound) {
    vxWeapon* weapon = Gun({{"impact_damage_effect", "1"}});
    weapon->meleeJoint = -1;
    vxRecordingTarget* target = Target();
    target->spawnArgs.Set("bleed", "0");
    AimAt(target, vxVec3(0, 0, 1));
    ASSERT_TRUE(weapon->MeleeAttack());
    // With bleeding off, the strike uses the smoke effect, which waits 200 ms before the next. The
    // bleeding target further down waits 300.
    EXPECT_EQ(game.time + 200, weapon->nextStrikeFx);
    EXPECT_EQ(game.time, weapon->strikeSmokeStartTime);
    // A second strike before the timer clears the sound.
    weapon->nextMeleeSoundTime = 0;
    // The clock has not moved, so this strike falls inside the 200 ms. The damage goes through,
    // but the sound is dropped and its timer stays at 0.
    ASSERT_TRUE(weapon->MeleeAttack());
    EXPECT_EQ(0, weapon->nextMeleeSoundTime);

    // A bleeding target without strike smoke: the wound effect after 300 ms, no sound.
    target->spawnArgs.Set("bleed", "1");
    weapon->strikeSmoke = nullptr;
    // Put back to 0 so that the effect is due again; otherwise the earlier timer would still hold
    // it back.
    weapon->nextStrikeFx = 0;
    ASSERT_TRUE(weapon->MeleeAttack());
    EXPECT_EQ(game.time + 300, weapon->nextStrikeFx);
    EXPECT_EQ(0, weapon->nextMeleeSoundTime);
}

TEST_F(WeaponFiringTest, AutomaticMeleeDamagesTheSameEntityOnce) {
    vxWeapon* weapon = Gun({});
    weapon->meleeJoint = -1;
    vxRecordingTarget* target = Target();
    AimAt(target, vxVec3(0, 0, 1));
    weapon->StartAutoMelee(2.0f, -1);
    EXPECT_EQ(game.time + 100, weapon->nextStrikeFx);
    EXPECT_TRUE(weapon->MeleeAttack());
    EXPECT_TRUE(weapon->MeleeAttack());
    // Two entries are the damage and the push of the first call. The second call answers true for
    // the contact but adds nothing, since the entity was the last one hit.
    ASSERT_EQ(2u, target->hits.size());
    EXPECT_FLOAT_EQ(2.0f, target->hits[0].scale);
    // Stopping forgets the last entity and puts the scale back to 1, so a new swing can hurt the
    // same target and normal blows are not doubled.
    weapon->StopAutoMelee();
    EXPECT_FALSE(weapon->autoMeleeActive);
    EXPECT_FLOAT_EQ(1.0f, weapon->autoMeleeDamageScale);
    EXPECT_EQ(nullptr, weapon->autoMeleeLastHit.GetEntity());
}

TEST_F(WeaponFiringTest, SprayingTwiceAnswersTrueWithoutSpraying) {
    vxWeapon* weapon = Gun({});
    weapon->splatSprayed = false;
    weapon->SprayDecals(2.0f);
    EXPECT_TRUE(weapon->splatSprayed);
    const int seed = game.random.GetSeed();
    EXPECT_TRUE(weapon->SprayDecals(2.0f));
    // An unchanged seed shows that the second call returned before drawing any random numbers, so
    // no spray was worked out.
    EXPECT_EQ(seed, game.random.GetSeed());
}

TEST_F(WeaponFiringTest, TheGuiShowsClipsAndAllAmmo) {
    vxWeapon* weapon = Gun({}, 5);
    vxGuiDouble gui;
    weapon->GetRenderEntity()->gui[0] = &gui;
    weapon->status = WP_READY;
    // Makes the owner the local player, whose weapon display is the one being filled.
    game.localClientNum = owner->entityNumber;
    owner->inventory.ammo[weapon->GetAmmoType()] = 17;
    weapon->UpdateGUI();
    EXPECT_STREQ("17", gui.state.GetString("player_totalammo"));
    EXPECT_STREQ("5", gui.state.GetString("player_ammo"));
    // The clips are the whole stock over the clip size, 17 / 8, rounded down to 2. The 5 rounds in
    // the clip are not subtracted first; that would give 12 / 8 and so 1.
    EXPECT_STREQ("2", gui.state.GetString("player_clips"));
    EXPECT_STREQ("5/17", gui.state.GetString("player_allammo"));
    EXPECT_STREQ("0", gui.state.GetString("player_ammo_empty"));
    EXPECT_STREQ("0", gui.state.GetString("player_clip_low"));
    EXPECT_STREQ("17", gui.state.GetString("player_ammo_count"));

    owner->inventory.ammo[weapon->GetAmmoType()] = -1;
    // Emptied so that values from the first update cannot remain. The default "unset" then shows
    // that a negative stock leaves player_allammo unwritten.
    gui.state.Clear();
    weapon->UpdateGUI();
    EXPECT_STREQ("", gui.state.GetString("player_ammo", "unset"));
    EXPECT_STREQ("unset", gui.state.GetString("player_allammo", "unset"));
    // The display object lives on this function's stack and the weapon lives until the fixture is
    // destroyed, so the pointer must be taken back before the function returns.
    weapon->GetRenderEntity()->gui[0] = nullptr;
}

}  // namespace
