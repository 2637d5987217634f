// The monster's ranged attacks: the fire modes' directions and offsets, aiming with and without
// a target, the attack cone, the aim error's phase, the muzzle flash and the attack errors.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/SysCvar.h"
#include "tests/game/ai/AIFightTestSupport.h"

namespace {

class AIAttackTest : public AIFightTest {
protected:
    // The recording projectiles in the order they were spawned.
    std::vector<vxRecordingProjectile*> Projectiles() const {
        // Walks the entity table, whose free slots are null. The cast holds because the
        // projectiles these tests spawn are recording ones. Earlier shots stay in the list, so
        // callers note its size before firing and look only at what follows.
        std::vector<vxRecordingProjectile*> out;
        for (vxEntity* ent : game.entities) {
            if (ent && ent->IsOfClass(vxProjectile::Type)) {
                out.push_back(static_cast<vxRecordingProjectile*>(ent));
            }
        }
        return out;
    }
    int NumEntities() const {
        int n = 0;
        for (vxEntity* ent : game.entities) {
            // The comparison counts as 1 for a used slot and 0 for a free one.
            n += ent != nullptr;
        }
        return n;
    }
    static vxVec3 Unit(const vxVec3& v) {
        // Normalize changes the vector in place, so it works on a copy.
        vxVec3 u = v;
        u.Normalize();
        return u;
    }
};

TEST_F(AIAttackTest, FireModesSpreadTheProjectiles) {
    // An outer shot of the fan leans 1/6 sideways for 5/6 forward, which after normalizing is an
    // angle of about 11.3 degrees, not 30 and not 15.
    const float f = 5.0f / 6.0f;
    const float s = 1.0f / 6.0f;
    const struct {
        const char* name;
        const char* mode;
        const char* num;
        const char* spread;
        std::vector<vxVec3> dirs;
        std::vector<vxVec3> offsets;
    } cases[] = {
        {"fan", "1", "3", "30", {vxVec3(1, 0, 0), Unit(vxVec3(f, 0, -s)), Unit(vxVec3(f, 0, s))}, {}},
        {"one", "1", "1", "30", {vxVec3(1, 0, 0)}, {}},
        {"parallel",
         "2",
         "4",
         "8",
         {vxVec3(1, 0, 0), vxVec3(1, 0, 0), vxVec3(1, 0, 0), vxVec3(1, 0, 0)},
         {vxVec3(0, 0, 0), vxVec3(0, 0, -8), vxVec3(0, 0, 8), vxVec3(0, 0, -16)}},
    };
    for (const auto& c : cases) {
        vxAI* m = Monster(Keys({{"name", c.name},
                                {"def_projectile", "projectile_test"},
                                {"fireMode", c.mode},
                                {"num_projectiles", c.num},
                                {"projectile_spread", c.spread},
                                {"attack_accuracy", "0"}}));
        ASSERT_NE(m, nullptr) << c.name;
        const size_t before = Projectiles().size();
        vxProjectile* last = m->LaunchProjectile(nullptr, nullptr, false);
        const std::vector<vxRecordingProjectile*> fired = Projectiles();
        ASSERT_EQ(fired.size() - before, c.dirs.size()) << c.name;
        EXPECT_EQ(last, fired.back()) << c.name;
        // The muzzle is not asked for but worked back from the first shot by removing its own
        // offset. The starts of the others are then measured from it, and a mode with no offsets
        // listed must launch them all from one point.
        const vxVec3 muzzle = fired[before]->launchStart - (c.offsets.empty() ? vxVec3(0, 0, 0) : c.offsets[0]);
        for (size_t i = 0; i < c.dirs.size(); i++) {
            const vxRecordingProjectile* p = fired[before + i];
            EXPECT_TRUE(p->launchDir.Compare(c.dirs[i], 1e-5f))
                << c.name << " " << i << " " << p->launchDir.ToString(4);
            const vxVec3 offset = c.offsets.empty() ? vxVec3(0, 0, 0) : c.offsets[i];
            EXPECT_TRUE((p->launchStart - muzzle).Compare(offset, 1e-4f)) << c.name << " " << i;
            EXPECT_EQ(p->owner, m) << c.name;
        }
        // A volley prepares and launches several projectiles in turn; one still held afterwards
        // would be an extra shot nobody fired.
        EXPECT_EQ(vxAIFightAccess::Prepared(*m), nullptr) << "each launch empties the prepared projectile";
        EXPECT_EQ(vxAIFightAccess::LastAttackTime(*m), game.time);
    }
}

TEST_F(AIAttackTest, HostileFireKeysAreBoundedAtSpawn) {
    // 100,000 projectiles a shot filled the entity table and ended the map.
    game.warnings.clear();
    vxAI* m = Monster(Keys({{"name", "volley"},
                            {"def_projectile", "projectile_test"},
                            {"num_projectiles", "100000"},
                            {"attack_accuracy", "nan"},
                            {"projectile_spread", "inf"}}));
    ASSERT_NE(m, nullptr);
    // The list is compared whole, so the order of the three checks and the values they fall back
    // to, 32, 7 and 0, are part of what is fixed.
    EXPECT_EQ(game.warnings,
              (std::vector<std::string>{
                  "entity 'volley': \"num_projectiles\" \"100000\" is more than a shot holds; 32 is used",
                  "entity 'volley': \"attack_accuracy\" \"nan\" is not a number; 7 is used",
                  "entity 'volley': \"projectile_spread\" \"inf\" is not a number; 0 is used"}));
    const size_t before = Projectiles().size();
    m->LaunchProjectile(nullptr, nullptr, false);
    const std::vector<vxRecordingProjectile*> fired = Projectiles();
    ASSERT_EQ(fired.size() - before, 32u);
    for (size_t i = before; i < fired.size(); i++) {
        // A nan in the accuracy or the spread would carry through each product and sum into the
        // direction, where no later comparison would catch it.
        EXPECT_FALSE(std::isnan(fired[i]->launchDir.x)) << i;
    }
}

TEST_F(AIAttackTest, TheSameSeedFiresTheSameVolleysTwice) {
    vxEntity* target = SpawnTest(Keys({{"name", "target"}, {"origin", "300 40 20"}, {"size", "8 8 8"}}));
    vxAI* m = Monster(Keys({{"def_projectile", "projectile_test"},
                            {"num_projectiles", "3"},
                            {"projectile_spread", "10"},
                            {"fireMode", "0"}}));
    // The aim error depends on the game time as well as on the generator, so a second run only
    // repeats the first if the clock is set back too.
    const int start = game.time;
    auto volleys = [&](int seed) {
        game.time = start;
        game.random.SetSeed(seed);
        const size_t before = Projectiles().size();
        // Forty tics of 16 ms with a volley at tics 0, 10, 20 and 30, that is 16, 176, 336 and 496
        // ms after the start. Four volleys of 3 projectiles make the 12 directions asserted below.
        for (int tic = 0; tic < 40; tic++) {
            game.time += 16;
            if (tic % 10 == 0) {
                m->LaunchProjectile(nullptr, target, true);
            }
        }
        std::vector<std::string> dirs;
        const std::vector<vxRecordingProjectile*> fired = Projectiles();
        // Shots of the earlier runs are still in the table, so only those past the noted size
        // belong to this one.
        for (size_t i = before; i < fired.size(); i++) {
            dirs.push_back(fired[i]->launchDir.ToString(6));
        }
        return dirs;
    };
    const std::vector<std::string> first = volleys(1234);
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(volleys(1234), first) << "tic by tic the same";
    EXPECT_NE(volleys(99), first) << "the spread draws from the game's generator";
}

TEST_F(AIAttackTest, TargetsNoAimAndTheAttackCone) {
    // From the origin this target lies at a yaw of about 177 degrees, almost straight behind a
    // monster that looks along x.
    vxEntity* behind = SpawnTest(Keys({{"origin", "-200 10 0"}, {"size", "8 8 8"}}));
    vxEntity* ahead = SpawnTest(Keys({{"origin", "200 0 40"}, {"size", "8 8 8"}}));
    const struct {
        const char* name;
        const char* noaim;
        vxEntity* target;
        bool clamp;
        float yaw;  // of the launch direction
    } cases[] = {
        {"cone", "0", behind, true, 70.0f},
        {"free", "0", behind, false, 177.0f},
        {"noaim", "1", behind, true, 0.0f},
        {"none", "0", nullptr, true, 0.0f},
    };
    for (const auto& c : cases) {
        vxAI* m = Monster(Keys(
            {{"name", c.name}, {"def_projectile", "projectile_test"}, {"noaim", c.noaim}, {"attack_accuracy", "0"}}));
        ASSERT_NE(m, nullptr) << c.name;
        auto* p = static_cast<vxRecordingProjectile*>(m->LaunchProjectile(nullptr, c.target, c.clamp));
        ASSERT_NE(p, nullptr) << c.name;
        float yaw = p->launchDir.ToYaw();
        // The unclamped angle depends a little on where the muzzle is, so 177 only marks the case
        // and anything past 170 passes.
        if (c.yaw > 100.0f) {
            EXPECT_GT(yaw, 170.0f) << c.name;
        } else {
            // Folds the yaw into -180 to 180 first. A shot a hair to the right may read as
            // 359.995, which has to count as -0.005 and not as far from 0.
            EXPECT_NEAR(yaw > 180.0f ? yaw - 360.0f : yaw, c.yaw, 0.01f) << c.name;
        }
    }
    vxAI* m = Monster(Keys({{"name", "aim"}, {"def_projectile", "projectile_test"}, {"attack_accuracy", "0"}}));
    vxVec3 dir;
    EXPECT_TRUE(m->GetAimDir(vxVec3(0, 0, 0), ahead, m, dir));
    EXPECT_GT(dir.z, 0.0f) << "aimed up at the target";
    // Without a target the result is false, yet the direction is still written: the upward one
    // left by the call before must be replaced by the view's.
    EXPECT_FALSE(m->GetAimDir(vxVec3(0, 0, 0), nullptr, m, dir));
    EXPECT_TRUE(dir.Compare(vxVec3(1, 0, 0), 1e-6f)) << "along the view";
}

TEST_F(AIAttackTest, TheAimErrorTakesTheEntityNumber) {
    vxAI* a = Monster(Keys({{"name", "a"}, {"def_projectile", "projectile_test"}}));
    vxAI* b = Monster(Keys({{"name", "b"}, {"def_projectile", "projectile_test"}}));
    ASSERT_NE(a->entityNumber, b->entityNumber);
    auto* pa = static_cast<vxRecordingProjectile*>(a->LaunchProjectile(nullptr, nullptr, false));
    auto* pb = static_cast<vxRecordingProjectile*>(b->LaunchProjectile(nullptr, nullptr, false));
    EXPECT_FALSE(pa->launchDir.Compare(pb->launchDir, 1e-4f)) << "the same moment, different errors";
    // Each entity number moves the phase by 497 ms, so two neighbours firing at once are almost
    // half a second apart on the same curve. Without it a group of monsters would all miss to the
    // same side.
    const float t = static_cast<float>(game.time + a->entityNumber * 497) * 0.001f;
    const vxAngles ang = pa->launchDir.ToAngles();
    // The yaw and the pitch swing at different rates, 6.7 and 5.1, so the error does not run back
    // and forth on one line. The factor 7 is the accuracy used when the key is not given, and it
    // bounds each error to 7 degrees either way.
    EXPECT_NEAR(ang.yaw > 180.0f ? ang.yaw - 360.0f : ang.yaw, vxMath::Sin16(t * 6.7f) * 7.0f, 0.01f);
    EXPECT_NEAR(ang.pitch, vxMath::Sin16(t * 5.1f) * 7.0f, 0.01f);
}

TEST_F(AIAttackTest, MuzzleFlashParametersAndLight) {
    vxAI* m = Monster(Keys({{"def_projectile", "projectile_test"}}));
    renderEntity_t* re = m->GetRenderEntity();
    g_muzzleFlash.SetBool(false);
    // Any value the flash would not write itself will do; it must survive the call while the cvar
    // is off.
    re->shaderParms[SHADERPARM_TIMEOFFSET] = 5.0f;
    m->TriggerMuzzleFlash(vxVec3(0, 0, 0));
    EXPECT_EQ(re->shaderParms[SHADERPARM_TIMEOFFSET], 5.0f) << "g_muzzleFlash 0: nothing";
    g_muzzleFlash.SetBool(true);
    m->TriggerMuzzleFlash(vxVec3(0, 0, 0));
    EXPECT_EQ(re->shaderParms[SHADERPARM_TIMEOFFSET], -1.0f);
    EXPECT_EQ(vxAIFightAccess::MuzzleFlashHandle(*m), -1) << "no flash joint, no light";

    // This monster has no flash joint and so never gets a light. A handle is planted by hand, with
    // its end set to the current time, to show that a flash is over at its end time and not one
    // tic later.
    vxAIFightAccess::MuzzleFlashHandle(*m) = 3;
    vxAIFightAccess::MuzzleFlashEnd(*m) = game.time;
    m->UpdateMuzzleFlash();
    EXPECT_EQ(vxAIFightAccess::MuzzleFlashHandle(*m), -1);
    ASSERT_FALSE(flashWorld.lightCalls.empty());
    EXPECT_EQ(flashWorld.lightCalls.back(), "free light 3");
}

TEST_F(AIAttackTest, AttackErrorsEndTheMapWithNothingLeft) {
    // Two ways to spoil a projectile definition: this one spawns a real class that is no
    // projectile, the next names a class that does not exist. The first leaves an entity behind
    // that has to be cleaned up.
    game.defs["not_projectile"] = Keys({{"classname", "not_projectile"}, {"spawnclass", "vxSpawnTestEntity"}});
    game.defs["no_class"] = Keys({{"classname", "no_class"}, {"spawnclass", "vxNoSuchClass"}});
    const struct {
        const char* name;
        const char* def;
        const char* mode;
        const char* joint;
        const char* error;
    } cases[] = {
        {"mode", "projectile_test", "4", nullptr, "Unknown AI fire mode: 4"},
        {"joint", "projectile_test", "0", "gun", "Unknown joint 'gun' on *unknown*"},
        {"wrong", "not_projectile", "0", nullptr, "'vxSpawnTestEntity' is not an vxProjectile"},
        {"class", "no_class", "0", nullptr, "Could not spawn entityDef 'no_class'"},
    };
    for (const auto& c : cases) {
        vxAI* m = Monster(Keys({{"name", c.name}, {"def_projectile", c.def}, {"fireMode", c.mode}}));
        ASSERT_NE(m, nullptr) << c.name;
        // Counted after the monster has spawned, so only what the failed attack adds can raise the
        // number.
        const int before = NumEntities();
        EXPECT_EQ(ErrorOf([&] { m->LaunchProjectile(c.joint, nullptr, false); }), c.error) << c.name;
        // A prepared projectile may still be held when the error strikes. Dropping it and then
        // running the queued events gives a removal that was only posted the chance to happen
        // before the count.
        m->RemoveProjectile();
        vxEvent::ServiceEvents();
        EXPECT_LE(NumEntities(), before) << c.name << ": nothing left behind";
    }
    game.warnings.clear();
    vxAI* unarmed = Monster(Keys({{"name", "unarmed"}}));
    // Having no projectile at all is a milder case than a bad one: a warning and a null result,
    // and the map goes on.
    EXPECT_EQ(unarmed->LaunchProjectile(nullptr, nullptr, false), nullptr);
    EXPECT_TRUE(Warned("unarmed (*unknown*) doesn't have a projectile specified"));
    // Cleared again so that the second call has to give the warning itself.
    game.warnings.clear();
    EXPECT_EQ(unarmed->CreateProjectile(vxVec3(0, 0, 0), vxVec3(1, 0, 0)), nullptr) << "a script's missile";
    EXPECT_TRUE(Warned("unarmed (*unknown*) doesn't have a projectile specified"));
}

}  // namespace
