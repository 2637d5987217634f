// Damage on the entity base: the health rules with the pain and death reactions, the
// attacker's feedback, unknown definitions, the seven blast test points in order, and the
// wound's smoke records through their life.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/CollisionModel.h"
#include "core/geometry/Winding.h"
#include "game/SysCvar.h"
#include "tests/game/entities/EntityTestSupport.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

// Records its reactions; the feedback replaces the damage when set.
class vxDamageRecorder : public vxSpawnTestEntity {
public:
    // One entry per reaction, holding the damage and location the hook was given, so "pain 3 at 4"
    // checks the kind of reaction and both numbers in one comparison.
    std::vector<std::string> reactions;
    // Negative means no replacement. Zero is a real value that turns a hit into no damage, which
    // is why the test below is >= 0 and not > 0.
    int feedback = -1;

    bool Pain(vxEntity*, vxEntity*, int damage, const vxVec3&, int location) override {
        reactions.push_back("pain " + std::to_string(damage) + " at " + std::to_string(location));
        return true;
    }
    void Killed(vxEntity*, vxEntity*, int damage, const vxVec3&, int location) override {
        reactions.push_back("killed " + std::to_string(damage) + " at " + std::to_string(location));
    }
    // The damage comes in by reference, so what is written here is what the rest of the damage
    // code goes on with. The table in HealthPainAndDeath sets it to 0 and to 12.
    void DamageFeedback(vxEntity*, vxEntity*, int& damage) override {
        if (feedback >= 0) {
            damage = feedback;
        }
    }
    // Walks the entity's own linked list, so a test can tell records that still wait from records
    // already removed.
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
    // Definitions are found by name in game.defs. The derived wound fixture inherits these, and
    // its tests add their own "damage_hit" next to them.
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
    // From health 10: damage 3 leaves 7 and is pain; damage 10 leaves exactly 0, which already
    // counts as killed; damage 2000 would give -1990 but is held at -999. Feedback replaces the
    // definition's number, so 0 cancels the 2000 and 12 in place of 3 gives 10 - 12 = -2. Without
    // takedamage, or with damage 0, health stays and no reaction comes.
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
        // New objects for each row, so health, flags and recorded reactions of one case can't
        // reach the next.
        vxDamageRecorder ent;
        vxDamageRecorder attacker;
        // The feedback is set on the attacker, not on the entity being hurt: it is the attacker's
        // hook that changes the number.
        attacker.feedback = c.feedback;
        ent.entityFlags.takedamage = c.takedamage;
        ent.health = c.health;
        ent.Damage(nullptr, &attacker, vxVec3(1, 0, 0), c.def, 1.0f, 4);
        EXPECT_EQ(ent.health, c.healthAfter);
        // The empty check has to come first, as indexing an empty vector is undefined. An empty
        // string in the table stands for no reaction.
        EXPECT_EQ(ent.reactions.empty() ? std::string() : ent.reactions[0], c.reaction);
        // A deadly hit reports killed alone, without a pain entry before or after it.
        EXPECT_LE(ent.reactions.size(), 1u);
    }
}

TEST_F(EntityDamageTest, UnknownDefinitionWarnsAndIsAnError) {
    vxDamageRecorder ent;
    ent.entityFlags.takedamage = true;
    ent.health = 10;
    EXPECT_EQ(ErrorOf([&] { ent.Damage(nullptr, nullptr, vxVec3(0, 0, 0), "damage_mispelt", 1.0f, 0); }),
              "Unknown damageDef 'damage_mispelt'\n");
    // The same text arrives twice, once as a warning and once as the error, both with the trailing
    // newline.
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "Unknown damageDef 'damage_mispelt'\n");
    EXPECT_EQ(ent.health, 10);
}

TEST_F(EntityDamageTest, BlastTestsSevenPointsInOrder) {
    vxSpawnTestEntity* ent =
        SpawnTest(Keys({{"name", "box"}, {"origin", "100 0 0"}, {"mins", "-8 -8 0"}, {"maxs", "8 8 32"}}));
    ASSERT_NE(ent, nullptr);
    game.worldCalls.clear();
    // This one result answers all seven traces: each stops halfway, on the world, so none of them
    // reaches the entity.
    game.nextTrace = vxTraceResult{};
    game.nextTrace.fraction = 0.5f;
    game.nextTrace.endpos = vxVec3(50, 0, 0);
    game.nextTrace.c.entityNum = ENTITYNUM_WORLD;
    // A value no trace returns, which shows that a failed test leaves the caller's point
    // unwritten.
    vxVec3 point(-1, -1, -1);
    EXPECT_FALSE(ent->CanDamage(vxVec3(0, 0, 16), point));
    EXPECT_EQ(point, vxVec3(-1, -1, -1));
    // The box spans z 0 to 32 around x 100, so its centre is (100, 0, 16). The other points lie 15
    // units from it: x 100 + 15 = 115 or 85 with y 15 or -15, then z 16 + 15 = 31 and 16 - 15 = 1.
    // The 15 does not follow the box, whose half width is 8, so the side points lie outside it.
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
    // The point handed back is where the trace ended, not the point on the entity it was aimed at.
    EXPECT_EQ(point, vxVec3(50, 0, 0));
    EXPECT_EQ(game.worldCalls.size(), 1u);
}

TEST_F(EntityDamageTest, WoundSmokeWaitsForBloodEffectsThenEnds) {
    vxDamageRecorder ent;
    vxTraceResult hit{};
    hit.fraction = 0.5f;
    hit.c.point = vxVec3(1, 2, 3);
    hit.c.normal = vxVec3(0, 0, 1);
    // No definition has this name, and the wound then adds no record.
    ent.ApplyWoundEffect(hit, vxVec3(0, 0, 0), "damage_gone", nullptr);
    EXPECT_EQ(ent.NumDamageEffects(), 0);
    ent.ApplyWoundEffect(hit, vxVec3(0, 0, 0), "damage_smoke", nullptr);
    // The same wound a second time gets a record of its own; equal wounds are not merged.
    ent.ApplyWoundEffect(hit, vxVec3(0, 0, 0), "damage_smoke", nullptr);
    EXPECT_EQ(ent.NumDamageEffects(), 2);
    EXPECT_TRUE(ent.thinkFlags & THINK_DAMAGE_EFFECTS);

    // Without blood effects the records wait, and no random number is drawn.
    g_bloodEffects.SetBool(false);
    // Taken before the first update, since it serves twice: to show that the waiting update draws
    // nothing, and as the start of the replay below.
    const int seed = game.random.GetSeed();
    ent.UpdateDamageEffects();
    EXPECT_EQ(ent.NumDamageEffects(), 2);
    EXPECT_EQ(game.random.GetSeed(), seed);

    // With them, each record draws once; without a smoke system the smoke ends at once and
    // the records go at the next update, and the think bit with them.
    g_bloodEffects.SetBool(true);
    ent.UpdateDamageEffects();
    // A second generator started from the same seed and advanced once per record must end on the
    // same seed. A draw too many or too few would show here, even though the drawn values are not
    // looked at.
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

// Drops the texture coordinates s and t, so that corners can be measured as plain points.
vxVec3 Position(const vxVec5& p) { return vxVec3(p.x, p.y, p.z); }

// The decals that reach the world, with their winding.
class vxDecalRecordingWorld : public vxEntityDefRecordingWorld {
public:
    // The points are copied out of the winding, so they can be read after the call that passed it
    // has returned.
    struct decal_t {
        std::vector<vxVec5> points;
        vxVec3 projectionOrigin;
        bool parallel;
        float fadeDepth;
        const vxMaterial* material;
        int startTime;
    };
    std::vector<decal_t> decals;
    void ProjectDecalOntoWorld(const vxWinding& w, const vxVec3& origin, bool parallel, float fadeDepth,
                               const vxMaterial* material, int startTime) override {
        // Filled by position, so the order of the fields in decal_t matters. The points start
        // empty and are added below.
        decal_t d{{}, origin, parallel, fadeDepth, material, startTime};
        for (int i = 0; i < w.GetNumPoints(); i++) {
            d.points.push_back(w[i]);
        }
        decals.push_back(d);
    }
};

class EntityWoundTest : public EntityDamageTest {
protected:
    // The expected numbers of the decal tests rest on this hit: the point (10, 20, 30) with a
    // normal along +x means that only x changes with depth, while y and z stay 20 and 30.
    EntityWoundTest() {
        glass = materials.Add("textures/glass", 0, 7);
        hit.fraction = 0.5f;
        hit.c.point = vxVec3(10, 20, 30);
        hit.c.normal = vxVec3(1, 0, 0);
        hit.c.material = glass;
        g_decals.SetBool(true);
        g_debugDamage.SetBool(false);
    }
    // The cvars are globals that outlive the fixture, and a test may leave them changed, as
    // DebugLinesOnlyWithDecals does with g_debugDamage.
    ~EntityWoundTest() override {
        g_decals.SetBool(true);
        g_debugDamage.SetBool(false);
    }

    vxPhysicsTestMaterials materials;
    // Declared after the object it refers to, as is installedWorld below. Members are destroyed in
    // reverse order, so each holder goes before its object does.
    vxScopedGlobal<vxCollisionMaterials> installedMaterials{collisionMaterials, &materials};
    vxDecalRecordingWorld world;
    vxScopedGlobal<vxRenderWorld> installedWorld{gameRenderWorld, &world};
    const vxMaterial* glass;
    vxTraceResult hit{};
};

TEST_F(EntityWoundTest, TheImpactSoundIsTheFirstKeyForTheSurface) {
    // The glass key wins over snd_metal, and that over snd_impact, though the surface is glass in
    // every row. The entity's own snd_glass beats the one in the definition. A key for another
    // surface, such as snd_stone, is not used, and no sound is looked up.
    const struct {
        std::vector<std::pair<const char*, const char*>> def;
        const char* entityKey;
        const char* expected;
    } cases[] = {
        {{{"snd_impact", "impact"}}, nullptr, "impact"},
        {{{"snd_impact", "impact"}, {"snd_metal", "metal"}}, nullptr, "metal"},
        {{{"snd_impact", "impact"}, {"snd_metal", "metal"}, {"snd_glass", "shatter"}}, nullptr, "shatter"},
        {{{"snd_glass", "shatter"}}, "own shatter", "own shatter"},
        {{{"snd_stone", "stone"}}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        vxDict def;
        for (const auto& kv : c.def) {
            def.Set(kv.first, kv.second);
        }
        // Replaces the whole definition, so keys of the row before don't linger. The slots are
        // cleared for the same reason, as they outlive a row.
        game.defs["damage_hit"] = def;
        decls.slots.clear();
        vxDamageRecorder ent;
        if (c.entityKey) {
            ent.spawnArgs.Set("snd_glass", c.entityKey);
        }
        ent.ApplyWoundEffect(hit, vxVec3(0, 0, 0), "damage_hit", nullptr);
        if (c.expected) {
            // Exactly one slot means that the sounds passed over were not looked up either.
            EXPECT_EQ(decls.slots.size(), 1u) << c.expected;
            EXPECT_EQ(decls.slots.count(c.expected), 1u) << c.expected;
        } else {
            EXPECT_TRUE(decls.slots.empty());
        }
    }
}

TEST_F(EntityWoundTest, TheDecalIsASquareAlongTheHitWithOneOfTheSurfaceMaterials) {
    game.defs["damage_hit"] =
        Keys({{"mtr_wound_glass", "cracks"}, {"mtr_wound_glass2", "cracks2"}, {"size_wound_glass", "4"}});
    // The same seed as the replay generator below, which makes the picked material predictable.
    game.random.SetSeed(7);
    vxDamageRecorder ent;
    ent.ApplyWoundEffect(hit, vxVec3(0, 0, 0), "damage_hit", nullptr);
    ASSERT_EQ(world.decals.size(), 1u);
    const vxDecalRecordingWorld::decal_t& d = world.decals[0];

    // One draw picks the material, a second the turn.
    vxRandom draws(7);
    const char* const names[] = {"cracks", "cracks2"};
    EXPECT_EQ(game.MaterialName(d.material), std::string(names[draws.RandomInt() % 2]));
    // Only the number of draws is checked for the turn. The geometry checks that follow hold for
    // any turn about the normal.
    draws.RandomInt();
    EXPECT_EQ(game.random.GetSeed(), draws.GetSeed());

    // Projected along minus the normal, depth 8: the square lies 8 units inside, the
    // projection starts 8 units outside, fading over 4.
    EXPECT_TRUE(d.parallel);
    EXPECT_EQ(d.fadeDepth, 4.0f);
    EXPECT_EQ(d.startTime, game.time);
    // 10 + 8 = 18 along the normal, while the square itself lies at 10 - 8 = 2.
    EXPECT_TRUE(d.projectionOrigin.Compare(vxVec3(18, 20, 30), 1e-4f));
    ASSERT_EQ(d.points.size(), 4u);
    // The mean of the four corners is the centre of the square however it is turned.
    vxVec3 centre(0, 0, 0);
    for (const vxVec5& p : d.points) {
        centre += Position(p) * 0.25f;
        EXPECT_NEAR(p.x, 2.0f, 1e-4f);  // in the plane normal to the hit
    }
    EXPECT_TRUE(centre.Compare(vxVec3(2, 20, 30), 1e-4f));
    // Size 4: neighbouring corners 4 apart, texture corners (1,1), (0,1), (0,0), (1,0).
    EXPECT_NEAR((Position(d.points[0]) - Position(d.points[1])).Length(), 4.0f, 1e-3f);
    // The diagonal of a side 4 square, about 5.66. Checked together with the side, it rules out a
    // skewed shape.
    EXPECT_NEAR((Position(d.points[0]) - Position(d.points[2])).Length(), 4.0f * vxMath::Sqrt2, 1e-3f);
    const float st[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(d.points[i].s, st[i][0]);
        EXPECT_EQ(d.points[i].t, st[i][1]);
    }
}

TEST_F(EntityWoundTest, DecalMaterialAndSizeFallBackInOrder) {
    // The distance from centre to corner is half the size times the square root of 2: size 10
    // gives 5 * 1.414, about 7.07, and without a size key the 3 means a side of 6. The entity's
    // key beats both keys of the definition. Unlike snd_metal for sounds, mtr_wound_metal is no
    // fallback for glass, so the last row leaves no decal.
    const struct {
        std::vector<std::pair<const char*, const char*>> def;
        const char* entityKey;
        const char* material;
        float halfDiagonal;
    } cases[] = {
        {{{"mtr_wound", "plain"}}, nullptr, "plain", 3.0f * vxMath::Sqrt2},
        {{{"mtr_wound", "plain"}, {"size_wound", "10"}}, nullptr, "plain", 5.0f * vxMath::Sqrt2},
        {{{"mtr_wound_glass", "cracks"}, {"mtr_wound", "plain"}}, "own", "own", 3.0f * vxMath::Sqrt2},
        {{{"mtr_wound_metal", "dents"}}, nullptr, nullptr, 0.0f},
    };
    for (const auto& c : cases) {
        vxDict def;
        for (const auto& kv : c.def) {
            def.Set(kv.first, kv.second);
        }
        game.defs["damage_hit"] = def;
        world.decals.clear();
        vxDamageRecorder ent;
        if (c.entityKey) {
            // The key carries a suffix after the surface name and still matches, like
            // mtr_wound_glass2 in the test above.
            ent.spawnArgs.Set("mtr_wound_glass_1", c.entityKey);
        }
        ent.ApplyWoundEffect(hit, vxVec3(0, 0, 0), "damage_hit", nullptr);
        if (!c.material) {
            EXPECT_TRUE(world.decals.empty());
            continue;
        }
        // An assert and not an expect, because the lines below index the first decal.
        ASSERT_EQ(world.decals.size(), 1u) << c.material;
        EXPECT_EQ(game.MaterialName(world.decals[0].material), std::string(c.material));
        EXPECT_NEAR((Position(world.decals[0].points[0]) - vxVec3(2, 20, 30)).Length(), c.halfDiagonal, 1e-3f);
    }
}

TEST_F(EntityWoundTest, DebugLinesOnlyWithDecals) {
    game.defs["damage_hit"] = Keys({{"mtr_wound", "plain"}});
    vxDamageRecorder ent;
    // Debugging is on through both halves, so g_decals alone decides whether anything is printed.
    g_debugDamage.SetBool(true);
    g_decals.SetBool(false);
    ent.ApplyWoundEffect(hit, vxVec3(0, 0, 0), "damage_hit", nullptr);
    EXPECT_TRUE(world.decals.empty());
    EXPECT_TRUE(game.printed.empty());

    g_decals.SetBool(true);
    ent.ApplyWoundEffect(hit, vxVec3(0, 0, 0), "damage_hit", nullptr);
    EXPECT_EQ(world.decals.size(), 1u);
    // The printed text adds up over calls. The first half left it empty, so this is the output of
    // the second call alone.
    EXPECT_EQ(game.printed, "\n Collision Material Type- glass\n file :\n Collision material:textures/glass");
}

}  // namespace
