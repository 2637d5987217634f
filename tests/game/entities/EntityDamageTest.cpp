// Damage on the entity base: the health rules with the pain and death reactions, the
// attacker's feedback, unknown definitions, the seven blast test points in order, and the
// wound's smoke records through their life.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/CollisionModel.h"
#include "game/SysCvar.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

// Records its reactions; the feedback replaces the damage when set.
class vxDamageRecorder : public vxSpawnTestEntity {
public:
    std::vector<std::string> reactions;
    int feedback = -1;

    bool Pain(vxEntity*, vxEntity*, int damage, const vxVec3&, int location) override {
        reactions.push_back("pain " + std::to_string(damage) + " at " + std::to_string(location));
        return true;
    }
    void Killed(vxEntity*, vxEntity*, int damage, const vxVec3&, int location) override {
        reactions.push_back("killed " + std::to_string(damage) + " at " + std::to_string(location));
    }
    void DamageFeedback(vxEntity*, vxEntity*, int& damage) override {
        if (feedback >= 0) {
            damage = feedback;
        }
    }
    int NumDamageEffects() const {
        int n = 0;
        for (const vxDamageEffect* de = damageEffects; de; de = de->next) {
            n++;
        }
        return n;
    }
};

class EntityDamageTest : public EntityTest {
protected:
    EntityDamageTest() {
        game.defs["damage_none"] = Keys({{"damage", "0"}});
        game.defs["damage_small"] = Keys({{"damage", "3"}});
        game.defs["damage_exact"] = Keys({{"damage", "10"}});
        game.defs["damage_huge"] = Keys({{"damage", "2000"}});
        game.defs["damage_smoke"] = Keys({{"damage", "1"}, {"smoke_wound", "puff"}});
    }
};

TEST_F(EntityDamageTest, HealthPainAndDeath) {
    struct Case {
        bool takedamage;
        int health;
        const char* def;
        int feedback;
        int healthAfter;
        const char* reaction;
    };
    const Case cases[] = {
        {false, 10, "damage_huge", -1, 10, ""},
        {true, 10, "damage_none", -1, 10, ""},
        {true, 10, "damage_small", -1, 7, "pain 3 at 4"},
        {true, 10, "damage_exact", -1, 0, "killed 10 at 4"},
        {true, 10, "damage_huge", -1, -999, "killed 2000 at 4"},
        {true, 10, "damage_huge", 0, 10, ""},
        {true, 10, "damage_small", 12, -2, "killed 12 at 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.def << " feedback " << c.feedback);
        vxDamageRecorder ent;
        vxDamageRecorder attacker;
        attacker.feedback = c.feedback;
        ent.entityFlags.takedamage = c.takedamage;
        ent.health = c.health;
        ent.Damage(nullptr, &attacker, vxVec3(1, 0, 0), c.def, 1.0f, 4);
        EXPECT_EQ(ent.health, c.healthAfter);
        EXPECT_EQ(ent.reactions.empty() ? std::string() : ent.reactions[0], c.reaction);
        EXPECT_LE(ent.reactions.size(), 1u);
    }
}

TEST_F(EntityDamageTest, UnknownDefinitionWarnsAndIsAnError) {
    vxDamageRecorder ent;
    ent.entityFlags.takedamage = true;
    ent.health = 10;
    EXPECT_EQ(ErrorOf([&] { ent.Damage(nullptr, nullptr, vxVec3(0, 0, 0), "damage_mispelt", 1.0f, 0); }),
              "Unknown damageDef 'damage_mispelt'\n");
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "Unknown damageDef 'damage_mispelt'\n");
    EXPECT_EQ(ent.health, 10);
}

TEST_F(EntityDamageTest, BlastTestsSevenPointsInOrder) {
    vxSpawnTestEntity* ent =
        SpawnTest(Keys({{"name", "box"}, {"origin", "100 0 0"}, {"mins", "-8 -8 0"}, {"maxs", "8 8 32"}}));
    ASSERT_NE(ent, nullptr);
    game.worldCalls.clear();
    game.nextTrace = vxTraceResult{};
    game.nextTrace.fraction = 0.5f;
    game.nextTrace.endpos = vxVec3(50, 0, 0);
    game.nextTrace.c.entityNum = ENTITYNUM_WORLD;
    vxVec3 point(-1, -1, -1);
    EXPECT_FALSE(ent->CanDamage(vxVec3(0, 0, 16), point));
    EXPECT_EQ(point, vxVec3(-1, -1, -1));
    const std::vector<std::string> want = {
        "point 0 0 16 to 100 0 16 mask 1 pass none",   "point 0 0 16 to 115 15 16 mask 1 pass none",
        "point 0 0 16 to 115 -15 16 mask 1 pass none", "point 0 0 16 to 85 15 16 mask 1 pass none",
        "point 0 0 16 to 85 -15 16 mask 1 pass none",  "point 0 0 16 to 100 0 31 mask 1 pass none",
        "point 0 0 16 to 100 0 1 mask 1 pass none",
    };
    EXPECT_EQ(game.worldCalls, want);

    // A hit on the entity itself counts as reached: the first point ends the test.
    game.worldCalls.clear();
    game.nextTrace.c.entityNum = ent->entityNumber;
    EXPECT_TRUE(ent->CanDamage(vxVec3(0, 0, 16), point));
    EXPECT_EQ(point, vxVec3(50, 0, 0));
    EXPECT_EQ(game.worldCalls.size(), 1u);
}

TEST_F(EntityDamageTest, WoundSmokeWaitsForBloodEffectsThenEnds) {
    vxDamageRecorder ent;
    vxTraceResult hit{};
    hit.fraction = 0.5f;
    hit.c.point = vxVec3(1, 2, 3);
    hit.c.normal = vxVec3(0, 0, 1);
    ent.ApplyWoundEffect(hit, vxVec3(0, 0, 0), "damage_gone", nullptr);
    EXPECT_EQ(ent.NumDamageEffects(), 0);
    ent.ApplyWoundEffect(hit, vxVec3(0, 0, 0), "damage_smoke", nullptr);
    ent.ApplyWoundEffect(hit, vxVec3(0, 0, 0), "damage_smoke", nullptr);
    EXPECT_EQ(ent.NumDamageEffects(), 2);
    EXPECT_TRUE(ent.thinkFlags & THINK_DAMAGE_EFFECTS);

    // Without blood effects the records wait, and no random number is drawn.
    g_bloodEffects.SetBool(false);
    const int seed = game.random.GetSeed();
    ent.UpdateDamageEffects();
    EXPECT_EQ(ent.NumDamageEffects(), 2);
    EXPECT_EQ(game.random.GetSeed(), seed);

    // With them, each record draws once; without a smoke system the smoke ends at once and
    // the records go at the next update, and the think bit with them.
    g_bloodEffects.SetBool(true);
    ent.UpdateDamageEffects();
    vxRandom expected;
    expected.SetSeed(seed);
    expected.RandomInt();
    expected.RandomInt();
    EXPECT_EQ(game.random.GetSeed(), expected.GetSeed());
    EXPECT_EQ(ent.NumDamageEffects(), 2);
    ent.UpdateDamageEffects();
    EXPECT_EQ(ent.NumDamageEffects(), 0);
    EXPECT_FALSE(ent.thinkFlags & THINK_DAMAGE_EFFECTS);
}

}  // namespace
