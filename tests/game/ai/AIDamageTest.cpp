// The monster's melee, direct damage, its answer to damage and its death: the saving throw's
// timeline, the halved damage of its own projectiles, pain rules, drops, score and statistics.
#include <gtest/gtest.h>

#include <string>

#include "game/SysCvar.h"
#include "tests/game/ai/AIFightTestSupport.h"

namespace {

// Notes the blows it takes instead of dying of them.
class vxStruckPlayer : public vxScoringPlayer {
public:
    // One entry per blow in the form "damage_bite by m". As the override stores the text and
    // leaves health alone, a test can strike the same player repeatedly and read exactly which
    // blows got through.
    std::vector<std::string> blows;
    void Damage(vxEntity*, vxEntity* attacker, const vxVec3&, const char* damageDefName, float, int) override {
        blows.push_back(std::string(damageDefName) + " by " + (attacker ? attacker->Name() : "none"));
    }
};

class AIDamageTest : public AIFightTest {
protected:
    AIDamageTest() {
        // The definitions are in place before a test spawns its monster. The claw's 100 points are
        // more than the 50 health the saving throw test gives its player, so an unsaved claw would
        // be deadly; the bite has a hit sound but no miss sound of its own.
        game.defs["melee_claw"] = Keys({{"damage", "100"}, {"snd_hit", "hit"}, {"snd_miss", "miss"}});
        game.defs["damage_bite"] = Keys({{"damage", "5"}, {"snd_hit", "bite"}});
        game.defs["drop_a"] = Keys({{"classname", "drop_a"}, {"spawnclass", "vxSpawnTestEntity"}});
        game.defs["drop_b"] = Keys({{"classname", "drop_b"}, {"spawnclass", "vxSpawnTestEntity"}});
    }
    int Count(const char* defName) const {
        int n = 0;
        for (vxEntity* ent : game.entities) {
            // Free entity slots are null, so the pointer is tested before its keys are read. The
            // comparison counts as 1 or 0.
            n += ent && std::string(ent->spawnArgs.GetString("classname")) == defName;
        }
        return n;
    }
    vxStruckPlayer* PlayerAt(const char* origin, int health) {
        vxStruckPlayer* player = SpawnBarePlayer<vxStruckPlayer>();
        player->PhysicsObject()->SetOrigin(Vec(origin));
        player->health = health;
        // Without this flag DirectDamage treats its target as a miss, as the wall in
        // DirectDamageEndsTheAttack shows.
        player->entityFlags.takedamage = true;
        return player;
    }
    static vxVec3 Vec(const char* text) {
        vxVec3 v;
        // The result of sscanf is not looked at, so the text must hold three numbers.
        sscanf(text, "%f %f %f", &v.x, &v.y, &v.z);
        return v;
    }
};

TEST_F(AIDamageTest, OwnProjectilesDoHalfTheDamage) {
    vxAI* m = Monster(Keys({{"def_projectile", "projectile_test"}}));
    vxProjectile* own = m->LaunchProjectile(nullptr, nullptr, false);
    vxEntity* rock = SpawnTest(Keys({{"name", "rock"}}));
    // The monster is both attacker and victim in these rows. Its own projectile does half, rounded
    // up: 5 becomes 3, 4 becomes 2, and 1 stays 1 rather than vanishing. The rock is not its
    // projectile and keeps the full 5.
    const struct {
        vxEntity* inflictor;
        int damage;
        int taken;
    } cases[] = {{own, 5, 3}, {own, 4, 2}, {own, 1, 1}, {rock, 5, 5}};
    for (const auto& c : cases) {
        // DamageFeedback changes the number passed to it, so each row hands over a copy.
        int damage = c.damage;
        m->DamageFeedback(m, c.inflictor, damage);
        EXPECT_EQ(damage, c.taken) << c.damage;
    }
    vxStruckPlayer* player = PlayerAt("64 0 0", 100);
    vxAIFightAccess::SetEnemy(*m, player);
    int damage = 7;
    m->DamageFeedback(player, own, damage);
    // The same projectile against someone else keeps its full damage: the halving is for the
    // monster hurting itself, not for the projectile as such.
    EXPECT_EQ(damage, 7);
    EXPECT_EQ(*Var(m, AI_VAR_HIT_ENEMY), 1) << "it hurt its enemy";
}

TEST_F(AIDamageTest, TheSavingThrowOnEachSkill) {
    // The rows of one skill share a monster and a player, so their order matters. On skill 1 the
    // blows at 0 and 500 ms are saved, the one at 1500 lands, and by 6000 a saving throw is to be
    // had again. On skill 2 the first blow already lands.
    const struct {
        int skill;
        int at;  // ms after the first blow
        bool hits;
        bool prints;
    } timeline[] = {
        {1, 0, false, true}, {1, 500, false, true}, {1, 1500, true, false}, {1, 6000, false, true}, {2, 0, true, false},
    };
    int lastSkill = -1;
    vxAI* m = nullptr;
    vxStruckPlayer* player = nullptr;
    int start = 0;
    for (const auto& step : timeline) {
        if (step.skill != lastSkill) {
            lastSkill = step.skill;
            g_skill.SetInteger(step.skill);
            m = Monster(Keys({{"name", step.skill == 1 ? "easy" : "hard"}, {"melee_range", "64"}}));
            player = PlayerAt("40 0 0", 50);
            vxAIFightAccess::SetEnemy(*m, player);
            // The last row of skill 1 leaves the clock at its start + 6000, so skill 2 begins
            // 16000 ms after that start, well clear of the earlier blows.
            game.time += 10000;
            start = game.time;
        }
        game.time = start + step.at;
        player->health = 50;
        game.printed.clear();
        const bool hit = m->AttackMelee("melee_claw");
        EXPECT_EQ(hit, step.hits) << step.skill << " at " << step.at;
        // A saved blow must not reach the player's Damage at all, so the list stays empty. It is
        // cleared after each step, which makes the expected size 1 or 0 and not a running total.
        EXPECT_EQ(player->blows.size(), step.hits ? 1u : 0u) << step.skill << " at " << step.at;
        player->blows.clear();
        EXPECT_EQ(game.printed == "Saving throw.\n", step.prints) << step.skill << " at " << step.at << game.printed;
    }
}

TEST_F(AIDamageTest, MeleeMissesWithoutEnemyOrRange) {
    vxAI* m = Monster(Keys({{"melee_range", "0"}}));
    const int misses = Starts(13);
    EXPECT_FALSE(m->AttackMelee("melee_claw"));
    EXPECT_EQ(Starts(13), misses + 1) << "the miss sound";
    vxStruckPlayer* player = PlayerAt("10 0 0", 500);
    vxAIFightAccess::SetEnemy(*m, player);
    EXPECT_FALSE(m->TestMelee()) << "melee range 0 never reaches";
    // The range is changed on the living monster while the player stays 10 units away, so the
    // range alone turns the answer from false to true.
    vxAIFightAccess::MeleeRange(*m) = 64.0f;
    EXPECT_TRUE(m->TestMelee());
    player->PhysicsObject()->SetOrigin(vxVec3(300, 0, 0));
    EXPECT_FALSE(m->TestMelee()) << "out of reach";
    EXPECT_EQ(ErrorOf([&] { m->AttackMelee("melee_none"); }), "Unknown melee 'melee_none'");
}

TEST_F(AIDamageTest, DirectDamageEndsTheAttack) {
    vxAI* m = Monster(vxDict());
    vxStruckPlayer* player = PlayerAt("40 0 0", 100);
    m->BeginAttack("damage_bite");
    EXPECT_STREQ(m->AttackName(), "damage_bite");
    m->DirectDamage("damage_bite", player);
    EXPECT_EQ(player->blows, std::vector<std::string>{"damage_bite by m"});
    EXPECT_STREQ(m->AttackName(), "") << "ends with its first hit";

    vxEntity* wall = SpawnTest(Keys({{"name", "wall"}}));
    // A target that takes no damage counts as a miss. The attack's name has to survive that, so
    // that a later touch in the same attack can still land, whereas the hit above cleared it.
    wall->entityFlags.takedamage = false;
    m->BeginAttack("damage_bite");
    const int misses = Starts(13);
    m->DirectDamage("damage_bite", wall);
    EXPECT_EQ(Starts(13), misses + 1) << "the miss sound";
    EXPECT_STREQ(m->AttackName(), "damage_bite") << "a miss goes on";
    EXPECT_EQ(ErrorOf([&] { m->DirectDamage("damage_none", player); }), "Unknown damage def 'damage_none' on 'm'");
}

TEST_F(AIDamageTest, PainFromItselfAndFromOthers) {
    vxAI* m = Monster(Keys({{"mins", "-16 -16 0"}, {"maxs", "16 16 64"}}));
    vxAI* foe = Monster(Keys({{"name", "foe"}, {"team", "2"}, {"mins", "-16 -16 0"}, {"maxs", "16 16 64"}}));
    // Pain takes two things from two entities: the special damage from the inflictor's
    // "special_damage" key, here 2, and the new enemy from the attacker. The 7 stored beforehand
    // shows whether the inflictor was read.
    vxEntity* hot = SpawnTest(Keys({{"name", "hot"}, {"special_damage", "2"}}));
    *m->ScriptFloat(AI_VAR_SPECIAL_DAMAGE) = 7.0f;
    m->Pain(hot, m, 5, vxVec3(1, 0, 0), -1);
    EXPECT_EQ(*Var(m, AI_VAR_DAMAGE), 1);
    EXPECT_EQ(*m->ScriptFloat(AI_VAR_SPECIAL_DAMAGE), 7.0f) << "its own attack changes nothing";
    EXPECT_EQ(m->GetEnemy(), nullptr);

    m->Pain(hot, foe, 5, vxVec3(1, 0, 0), -1);
    EXPECT_EQ(*m->ScriptFloat(AI_VAR_SPECIAL_DAMAGE), 2.0f);
    EXPECT_EQ(m->GetEnemy(), foe) << "it turns on whoever hurts it";
    EXPECT_EQ(game.AlertEntity(), foe);
}

TEST_F(AIDamageTest, DeathDropsScoresAndCountsOnce) {
    // Score and statistics are separate. "nostats" still pays its 5 points and "team0" its 12,
    // though neither raises the kill count. "plain" has no score key and reports 0 points, yet is
    // counted.
    const struct {
        const char* name;
        const char* noStats;
        const char* team;
        const char* score;
        int counted;
    } cases[] = {
        {"plain", nullptr, nullptr, nullptr, 1},
        {"nostats", "1", nullptr, "5", 0},
        {"team0", nullptr, "0", "12", 0},
    };
    vxStruckPlayer* player = PlayerAt("500 0 0", 100);
    for (const auto& c : cases) {
        // Keys that begin with "def_drops" each drop one item, whatever follows the prefix. Two of
        // the three name drop_a, so its count rises by 2 and that of drop_b by 1.
        vxDict keys = Keys({{"name", c.name},
                            {"origin", "10 20 30"},
                            {"def_drops", "drop_a"},
                            {"def_drops2", "drop_b"},
                            {"def_drops_extra", "drop_a"}});
        if (c.noStats) {
            keys.Set("noStats", c.noStats);
        }
        if (c.team) {
            keys.Set("team", c.team);
        }
        if (c.score) {
            keys.Set("score", c.score);
        }
        vxAI* m = Monster(keys);
        ASSERT_NE(m, nullptr) << c.name;
        // Dead monsters and their drops stay in the game from case to case, so the counts are
        // compared with those taken just before the death.
        const int killedBefore = game.numMonstersKilled;
        const int dropsA = Count("drop_a");
        const int dropsB = Count("drop_b");
        player->points.clear();
        // The second call finds the monster already dead and must add no drop, no points and no
        // kill.
        for (int i = 0; i < 2; i++) {
            m->Killed(nullptr, player, 60, vxVec3(1, 0, 0), -1);
        }
        EXPECT_EQ(Count("drop_a"), dropsA + 2) << c.name;
        EXPECT_EQ(Count("drop_b"), dropsB + 1) << c.name;
        EXPECT_EQ(player->points, std::vector<int>{c.score ? atoi(c.score) : 0}) << c.name << ": once, also 0";
        EXPECT_EQ(game.numMonstersKilled - killedBefore, c.counted) << c.name;
        EXPECT_EQ(*Var(m, AI_VAR_DEAD), 1) << c.name;
        EXPECT_EQ(m->Move().moveType, MOVETYPE_DEAD) << c.name;
        EXPECT_EQ(m->PhysicsObject()->GetContents(), 0) << c.name;
        EXPECT_STREQ(m->CurrentState() ? m->CurrentState()->Name() : "", "fight_monster::state_Killed") << c.name;
    }
    std::string dropOrigin;
    for (vxEntity* ent : game.entities) {
        if (ent && std::string(ent->spawnArgs.GetString("classname")) == "drop_b") {
            dropOrigin = ent->spawnArgs.GetString("origin");
        }
    }
    // The key said 30, while the body rests at 30.25. A drop that copied the spawn key instead of
    // asking the physics would show here. The search may end on any case's drop_b, since the cases
    // share one origin.
    EXPECT_EQ(dropOrigin, "10 20 30.25") << "at the physics origin, two decimals";
}

}  // namespace
