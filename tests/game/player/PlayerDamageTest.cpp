// The player's damage: the formula's skill, scale, god, armour and team rules, knockback in god
// mode, dynamic protection, deaths and their respawn windows, suicide, bad definitions, the
// single-player respawn and the heart rate over simulated time.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "game/entities/WorldSpawn.h"
#include "tests/game/player/PlayerTestSupport.h"
#include "tests/game/player/PlayerTicTestSupport.h"

namespace {

// Exercises the damage code at three depths. Compute calls the formula alone and returns the
// health loss with the armour save, while Hit sends a named definition from game.defs through the
// whole damage path, so health, armour, velocity and statistics change as well. The respawn and
// heart tests instead write the player's fields, step game.time by hand and call the update
// methods directly, which lets them probe a limit to the millisecond. Cases in which the player
// dies use a second fixture with a spawned player, and the death they cause opens the respawn
// window and starts the heart's fall that later steps measure.
const int AI_DEAD_VAR = 7;
const int AI_PAIN_VAR = 14;

class PlayerDamageTest : public PlayerTicTest {
protected:
    // The snapshot is built in the initialiser list, so it sees the variables before the body
    // below changes them. Skill 1 with a damage scale of 1 leaves a definition's damage as it is,
    // so a test that changes one factor sees that factor alone.
    PlayerDamageTest()
        : cvars({"g_skill", "g_armorProtection", "g_damageScale", "g_useDynamicProtection", "g_knockback",
                 "g_testDeath", "pm_stamina", "pm_modelView"}) {
        g_skill.SetInteger(1);
        g_armorProtection.SetFloat(0.3f);
        g_damageScale.SetFloat(1.0f);
        g_useDynamicProtection.SetBool(false);
        g_testDeath.SetBool(false);
        pm_stamina.SetFloat(24.0f);
        player->entityFlags.takedamage = true;
        player->inventory.maxHealth = 100;
        player->stamina = 24.0f;
        // Zero knockback keeps the default hit from moving the player; a test that wants a push
        // registers its own definition.
        game.defs["damage_test"] = Keys({{"damage", "20"}, {"knockback", "0"}});
    }

    // The formula alone for a definition of that damage.
    std::pair<int, int> Compute(vxDict def, vxEntity* inflictor = nullptr, vxEntity* attacker = nullptr) {
        // Both results start at -1, which no case expects, so a path that fails to write one of
        // them cannot pass for a real 0.
        int healthDamage = -1;
        int armorSave = -1;
        // With no inflictor given, the plain entity of the fixture stands in. It is neither the
        // world nor the player, so the skill factor applies: at skill 3 a damage of 20 becomes 70.
        player->ComputeDamage(inflictor ? inflictor : &inflictorEntity, attacker, def, 1.0f, -1, healthDamage,
                              armorSave);
        return {healthDamage, armorSave};
    }
    // Takes the definition by name, so an unregistered name reaches the lookup failure too.
    // Neither inflictor nor attacker is passed.
    void Hit(const char* def = "damage_test", const vxVec3& dir = vxVec3(1, 0, 0)) {
        player->Damage(nullptr, nullptr, dir, def, 1.0f, -1);
    }

    vxCVarSnapshot cvars;
    vxEntity inflictorEntity;
};

TEST_F(PlayerDamageTest, TheFormulaFollowsSkillScalesGodAndArmour) {
    // With a protection of 0.3, 15 points against 100 armour save 4.5, rounded up to 5, and 10
    // reach health. The save is then held to the armour left (2 saves 2, so 13 remain) and to one
    // less than the damage: 1 point would round up to a save of 1, but must still cost 1 health.
    struct Case {
        const char* name;
        int skill;
        const char* damage;
        int armor;
        bool god;
        const char* extraKey;  // a definition key set to "1"
        int health, save;
    } cases[] = {
        {"skill 0 keeps one point", 0, "1", 0, false, nullptr, 1, 0},
        {"skill 0 truncates", 0, "15", 0, false, nullptr, 12, 0},
        {"skill 2", 2, "10", 0, false, nullptr, 17, 0},
        {"skill 3", 3, "20", 0, false, nullptr, 70, 0},
        {"save rounds up", 1, "15", 100, false, nullptr, 10, 5},
        {"save capped at the armour", 1, "15", 2, false, nullptr, 13, 2},
        {"one point is never saved", 1, "1", 100, false, nullptr, 1, 0},
        {"armour leaves one point", 1, "2", 100, false, nullptr, 1, 1},
        {"no armour", 1, "15", 100, false, "noArmor", 15, 0},
        {"god", 1, "15", 100, true, nullptr, 0, 0},
        {"god ignored", 1, "15", 0, true, "noGod", 15, 0},
        {"not a number takes the default", 1, "lots", 0, false, nullptr, 20, 0},
        {"missing takes the default", 1, nullptr, 0, false, nullptr, 20, 0},
        // Once a signed overflow: the save became INT_MIN and the damage wrapped.
        {"armour below zero saves nothing", 1, "15", INT_MIN, false, nullptr, 15, 0},
        {"armour of -5 saves nothing", 1, "15", -5, false, nullptr, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The player is shared by all cases, so skill, armour and god mode are written each time;
        // armour of 100 left from one row would change the next. The definition is new in each
        // pass for the same reason.
        g_skill.SetInteger(c.skill);
        player->inventory.armor = c.armor;
        player->godMode = c.god;
        vxDict def;
        // A null damage leaves the key out altogether, which is a different input from the
        // unreadable "lots", though both end at the default of 20.
        if (c.damage) {
            def.Set("damage", c.damage);
        }
        if (c.extraKey) {
            def.Set(c.extraKey, "1");
        }
        EXPECT_EQ(Compute(def), std::make_pair(c.health, c.save));
    }
}

TEST_F(PlayerDamageTest, WorldHitsSelfHitsAndTeamMates) {
    // Skill 3 makes a skipped factor easy to see: 20 stays 20 for the world as inflictor but
    // becomes 70 for the player.
    g_skill.SetInteger(3);
    vxWorldspawn worldEntity;
    game.world = &worldEntity;
    vxEntity* world = static_cast<vxEntity*>(game.world);
    EXPECT_EQ(Compute(Keys({{"damage", "20"}}), world).first, 20) << "the world's hits skip the skill";
    EXPECT_EQ(Compute(Keys({{"damage", "20"}}), player).first, 70);
    // Back to the neutral skill, so that the results below show the self and team rules alone.
    g_skill.SetInteger(1);
    EXPECT_EQ(Compute(Keys({{"damage", "20"}}), player, player).first, 20) << "single player: scale 1";
    // 20 × 0.25 = 5: the key scales a hit only here, where attacker and player are the same.
    EXPECT_EQ(Compute(Keys({{"damage", "20"}, {"selfDamageScale", "0.25"}}), player, player).first, 5);

    game.isMultiplayer = true;
    g_armorProtectionMP.SetFloat(0.6f);
    vxPlayer* mate = NewPlayer(1, vxVec3(200, 200, 0.1f));
    player->inventory.armor = 100;
    // Equal teams and this game type together bring the team rule into play. The lines below then
    // lift it one way at a time: by the server setting, by the definition's key, and by a
    // different team.
    player->team = mate->team = 1;
    game.gameType = 3;
    // A team mate's hit costs no health but still uses the armour.
    EXPECT_EQ(Compute(Keys({{"damage", "20"}}), mate, mate), std::make_pair(0, 12));
    game.serverInfo.Set("si_teamDamage", "1");
    // The multiplayer protection of 0.6 applies: 20 × 0.6 = 12 is saved and 8 is left for health.
    // The save is also 12 when the team rule cancels the health loss, so the rule must not cut the
    // damage before the armour is worked out.
    EXPECT_EQ(Compute(Keys({{"damage", "20"}}), mate, mate), std::make_pair(8, 12));
    game.serverInfo.Set("si_teamDamage", "0");
    EXPECT_EQ(Compute(Keys({{"damage", "20"}, {"noTeam", "1"}}), mate, mate), std::make_pair(8, 12));
    mate->team = 0;
    EXPECT_EQ(Compute(Keys({{"damage", "20"}}), mate, mate), std::make_pair(8, 12));
    game.isMultiplayer = false;
    game.gameType = 0;
    // worldEntity is a local that is destroyed when the test body ends, before the fixture is torn
    // down, so the global must not keep pointing at it.
    game.world = nullptr;
}

TEST_F(PlayerDamageTest, GodModeKeepsKnockbackAndArmourPays) {
    g_knockback.SetFloat(1000.0f);
    game.defs["damage_push"] = Keys({{"damage", "20"}, {"knockback", "40"}});
    player->godMode = true;
    player->physics.SetLinearVelocity(vxVec3(0, 0, 0));
    // The direction has length 2 on purpose. Used without normalising, it would double the push to
    // 400 and leave a lastDamageDir of length 2.
    Hit("damage_push", vxVec3(0, 2, 0));
    EXPECT_EQ(player->health, 100);
    EXPECT_EQ(vars[AI_PAIN_VAR], 0);
    // 1000 × 40 / 200 along the normalised direction.
    EXPECT_NEAR(player->physics.GetLinearVelocity().y, 200.0f, 0.01f);
    EXPECT_EQ(player->lastDamageDir, vxVec3(0, 1, 0));

    player->godMode = false;
    player->inventory.armor = 100;
    // 20 × 0.3 = 6 comes off the armour and 14 off health. Health was still 100, because the push
    // in god mode cost nothing.
    Hit("damage_test");
    EXPECT_EQ(player->health, 86);
    EXPECT_EQ(player->inventory.armor, 94);
    EXPECT_EQ(player->statDamageTaken, 14);
    EXPECT_EQ(player->lastDamageTime, game.time);
}

TEST_F(PlayerDamageTest, DynamicProtectionStepsDownForSpacedHits) {
    g_useDynamicProtection.SetBool(true);
    // Skill 0 is needed here, as the protection does not step at the hard skill tried at the end.
    g_skill.SetInteger(0);
    struct Step {
        int advance;  // ms before the hit
        float scale;  // "g_damageScale" after it
    } steps[] = {{1000, 0.95f}, {400, 0.95f}, {501, 0.90f}, {100, 0.90f}};
    // Gaps of 400 and 100 ms leave the scale alone, while 1000 and 501 ms each take off 0.05.
    // Health is refilled before each hit so that the damage does not add up to a death.
    for (const Step& s : steps) {
        game.time += s.advance;
        player->health = 100;
        Hit();
        EXPECT_NEAR(g_damageScale.GetFloat(), s.scale, 1e-5f) << "after " << s.advance;
    }
    // The limit of 0.25 is tested before the step, not after it: 0.26 is above it and drops a full
    // 0.05 to 0.21, below the limit, and from there nothing more is taken.
    g_damageScale.SetFloat(0.26f);
    game.time += 1000;
    Hit();
    EXPECT_NEAR(g_damageScale.GetFloat(), 0.21f, 1e-5f);
    game.time += 1000;
    Hit();
    EXPECT_NEAR(g_damageScale.GetFloat(), 0.21f, 1e-5f) << "never lowered from at or below 0.25";
    g_skill.SetInteger(2);
    g_damageScale.SetFloat(1.0f);
    game.time += 1000;
    Hit();
    EXPECT_FLOAT_EQ(g_damageScale.GetFloat(), 1.0f) << "hard skills keep the scale";
}

TEST_F(PlayerDamageTest, BadDefinitionsAndIgnoredHits) {
    // An unknown name warns and returns instead of failing. Each later hit has a single reason to
    // be ignored, since the flag for one is cleared before the next, and lastDamageTime staying 0
    // shows that no hit got as far as being recorded.
    Hit("damage_missing");
    EXPECT_EQ(game.warnings, (std::vector<std::string>{"Unknown damageDef 'damage_missing'"}));
    game.defs["damage_ignored"] = Keys({{"damage", "20"}, {"ignore_player", "1"}});
    Hit("damage_ignored");
    player->noClip = true;
    Hit();
    player->noClip = false;
    game.isClient = true;
    Hit();
    game.isClient = false;
    EXPECT_EQ(player->health, 100);
    EXPECT_EQ(player->lastDamageTime, 0);
}

TEST_F(PlayerDamageTest, RespawnIsDueByAttackAfterTheFirstWindowOrAnyway) {
    player->health = 0;
    player->minRespawnTime = game.time + 500;
    player->maxRespawnTime = game.time + 10500;
    player->numLives = 0;
    game.isMultiplayer = true;  // the rules respawn: only the request is tested here
    // The window opens after 500 ms. Attack at 100 ms is too early, 501 ms without a button asks
    // for nothing, and attack at that same 501 ms is accepted.
    struct Step {
        int advance;
        int buttons;
        bool due;
    } steps[] = {{100, UCB_ATTACK, false}, {401, 0, false}, {0, UCB_ATTACK, true}};
    for (const Step& s : steps) {
        game.time += s.advance;
        player->userCmd.buttons = static_cast<uint8_t>(s.buttons);
        player->UpdateRespawn();
        EXPECT_EQ(player->forceRespawn, s.due) << "at +" << s.advance;
    }
    player->forceRespawn = false;
    player->userCmd.buttons = 0;
    // One millisecond past the end of the window no button is needed.
    game.time = player->maxRespawnTime + 1;
    player->UpdateRespawn();
    EXPECT_TRUE(player->forceRespawn);
    EXPECT_STREQ(game.sessionCommand.c_str(), "") << "multiplayer never ends the level";

    game.isMultiplayer = false;
    player->UpdateRespawn();
    EXPECT_STREQ(game.sessionCommand.c_str(), "died") << "no life left";
}

TEST_F(PlayerDamageTest, HeartRateOverSimulatedTime) {
    game.time = 10000;
    player->heartRate = 70;
    player->heartRateInterp.Init(0.0f, 0.0f, 70.0f, 70.0f);
    player->lastHeartAdjustTime = 0;
    player->lastDamageTime = 0;
    // Steps in whole tics of 16 ms, so a run is rounded up: 5000 takes 313 tics, or 5008 ms.
    auto run = [&](int ms) {
        for (int t = 0; t < ms; t += 16) {
            game.time += 16;
            player->UpdateHeartRate();
        }
    };
    run(5000);
    EXPECT_EQ(player->heartRate, 70) << "rested at full health";

    player->stamina = 0.0f;
    run(16);
    EXPECT_EQ(player->heartRateInterp.endValue, 115.0f) << "used up: toward 115";
    // The start time of the interpolation marks when a target was taken, so comparing it later
    // tells a new target from the old one still running.
    const float firstTarget = player->heartRateInterp.startTime;
    player->lastDamageTime = game.time;  // a hit now: 15 more, but not before 2,500 ms
    run(1000);
    EXPECT_EQ(player->heartRateInterp.startTime, firstTarget);
    run(1600);
    EXPECT_GT(player->heartRateInterp.startTime, firstTarget);
    // The runs of 1008 and 1600 ms end 2608 ms after the hit, just past the 2,500 ms wait. By then
    // the hit adds 5 to the 115 of spent stamina, and the new climb has lasted too short a time
    // for the rate to leave 115.
    EXPECT_EQ(player->heartRateInterp.endValue, 120.0f) << "taken 2,500 ms after the hit: +5";
    EXPECT_EQ(player->heartRate, 115);
}

TEST_F(PlayerDamageTest, HeartRateWithoutStaminaTakesTheRestedTarget) {
    // The maximum itself is 0 here, so empty stamina must not count as used up, which would pull
    // the target towards 115. Health alone decides.
    pm_stamina.SetFloat(0.0f);
    player->stamina = 0.0f;
    player->health = 50;
    game.time = 10000;
    player->UpdateHeartRate();
    EXPECT_EQ(player->heartRateInterp.endValue, 80.0f) << "90 - 50 × 0.2";
}

// Deaths go through the player's script states: the spawned fixture player has them.
class PlayerDeathTest : public playertest::PlayerTest {
protected:
    PlayerDeathTest() {
        SpawnStart();
        player = SpawnFixturePlayer();
        game.time = 5000;
        player->health = 100;
    }
    static void Hit(vxPlayer* p, const char* def) { p->Damage(nullptr, nullptr, vxVec3(1, 0, 0), def, 1.0f, -1); }

    vxPlayer* player = nullptr;
};

TEST_F(PlayerDeathTest, DeathSetsTheWindowsAndASecondKillOnlyHurts) {
    ASSERT_NE(player->aiDead, nullptr);
    player->spawnArgs.Set("respawn_delay", "2.5");
    player->numLives = 1;
    player->heartRate = 90;
    game.defs["damage_big"] = Keys({{"damage", "5000"}, {"knockback", "0"}, {"telefrag", "1"}});
    Hit(player, "damage_big");
    // Health stops at -999 however large the hit, and the statistic counts only the 100 points the
    // player had, not the 5000 dealt.
    EXPECT_EQ(player->health, -999);
    EXPECT_EQ(player->statDamageTaken, 100);
    EXPECT_EQ(*player->aiDead, 1);
    EXPECT_TRUE(player->telefragged);
    // The delay of 2.5 s keeps its fraction on this path, and the window closes 10,000 ms after it
    // opens.
    EXPECT_EQ(player->minRespawnTime, game.time + 2500);
    EXPECT_EQ(player->maxRespawnTime, game.time + 12500);
    EXPECT_EQ(player->physics.GetMoveState().movementType, PMTYPE_DEAD);
    EXPECT_TRUE(player->entityFlags.takedamage) << "the corpse takes hits";
    EXPECT_TRUE(player->entityFlags.noknockback);
    EXPECT_EQ(player->heartRateInterp.startValue, 90.0f);
    EXPECT_EQ(player->heartRateInterp.endValue, 0.0f);
    EXPECT_EQ(player->heartRateInterp.duration, 10000.0f);
    EXPECT_EQ(player->screenView.fadeTime, 0) << "a life is left: no fade";

    // Time moves on one tic before the second kill, so a window opened again would start 16 ms
    // later and be noticed. Killed is called directly, past the damage path, and may only raise
    // the pain flag.
    const int minRespawn = player->minRespawnTime;
    game.time += 16;
    *player->aiPain = 0;
    player->Killed(nullptr, nullptr, 10, vxVec3(1, 0, 0), -1);
    EXPECT_EQ(*player->aiPain, 1);
    EXPECT_EQ(player->minRespawnTime, minRespawn) << "the second kill in a frame starts nothing";
    EXPECT_EQ(player->statDamageTaken, 100);
}

TEST_F(PlayerDeathTest, SuicideDropsGodModeAndDelaysTheRespawn) {
    game.defs["damage_suicide"] = Keys({{"damage", "1000"}, {"noGod", "1"}, {"knockback", "0"}});
    player->godMode = true;
    player->spawnArgs.Set("respawn_delay", "3.9");
    player->KillSelf(true, false);
    EXPECT_FALSE(player->godMode);
    EXPECT_LE(player->health, 0);
    EXPECT_FALSE(player->forceRespawn);
    // 3.9 is cut to 3 seconds on this path, unlike the 2.5 s of an ordinary death, which gives
    // 2500 ms.
    EXPECT_EQ(player->minRespawnTime, game.time + 3000) << "whole seconds of the delay";
    EXPECT_EQ(player->maxRespawnTime, game.time + 13000);
}

TEST_F(PlayerDeathTest, TheHeartFallsToZeroAfterDeathAndStopsBeating) {
    game.defs["damage_big"] = Keys({{"damage", "1000"}, {"knockback", "0"}});
    player->heartRate = 100;
    Hit(player, "damage_big");
    auto run = [&](int ms) {
        for (int t = 0; t < ms; t += 16) {
            game.time += 16;
            player->UpdateHeartRate();
        }
    };
    run(5000);
    // The fall from 100 to 0 takes 10,000 ms, so 5008 ms leave about half. The next run brings the
    // total to 10,112 ms, past its end.
    EXPECT_NEAR(player->heartRate, 50, 1);
    run(5100);
    EXPECT_EQ(player->heartRate, 0);
    EXPECT_EQ(player->heartRateInterp.endValue, 0.0f) << "no new target while dead";
    const int lastBeat = player->lastHeartBeatTime;
    run(3000);
    EXPECT_EQ(player->lastHeartBeatTime, lastBeat) << "no beat at 0";
}

// Single player: with a life left the player comes back alive at its checkpoint with its camera;
// with none the level ends.
TEST_F(PlayerDeathTest, ALifeLeftRespawnsAtTheCheckpoint) {
    game.defs["damage_big"] = Keys({{"damage", "1000"}, {"knockback", "0"}});
    player->numLives = 1;
    player->checkpointOrigin = vxVec3(64, 32, 0);
    player->checkpointCamera.dist = 321.0f;
    player->checkpointCamera.lockedZ = true;
    player->Damage(nullptr, nullptr, vxVec3(1, 0, 0), "damage_big", 1.0f, -1);
    ASSERT_LE(player->health, 0);
    // Past the end of the window the respawn needs no attack button, so ProcessUserInput can run
    // with the command as it stands.
    game.time = player->maxRespawnTime + 1;
    player->ProcessUserInput();
    EXPECT_EQ(player->numLives, 0);
    EXPECT_GT(player->health, 0);
    EXPECT_FLOAT_EQ(player->physics.GetOrigin().x, 64.0f);
    EXPECT_FLOAT_EQ(player->physics.GetOrigin().y, 32.0f);
    EXPECT_FLOAT_EQ(player->cameraDist, 321.0f);
    EXPECT_TRUE(player->cameraLockedZ);
    // The life count is now 0, the same value that ends the level for a dead player. A further tic
    // shows that a living player with no lives left is not sent to the end.
    game.time += 16;
    player->ProcessUserInput();
    EXPECT_STREQ(game.sessionCommand.c_str(), "") << "the respawn is done with";

    player->Damage(nullptr, nullptr, vxVec3(1, 0, 0), "damage_big", 1.0f, -1);
    game.time = player->maxRespawnTime + 1;
    // The fade is timed on realClientTime, so moving game.time on the line above does not disturb
    // the comparison.
    EXPECT_EQ(player->screenView.fadeTime, game.realClientTime + 12000) << "the last life fades to black";
    EXPECT_EQ(player->screenView.fadeToColor, vxVec4(0, 0, 0, 1));
    player->ProcessUserInput();
    EXPECT_STREQ(game.sessionCommand.c_str(), "died");
    EXPECT_LE(player->health, 0);
}

}  // namespace
