// The ZVK window, its entities and its rules: the generator's first draws, the data keys, the
// state keys, the entities' steps, projection and pools, the rules' spawning, firing, power-ups,
// bonuses and level ends, and save games.
#include <cmath>
#include <cstring>

#include "framework/KeyInput.h"
#include "tests/ui/games/ArcadeTestSupport.h"
#include "ui/games/GameZVKWindow.h"

namespace {

// The pools are the program's: every test starts and ends with all entries free.
void ReleasePools() {
    // The pooled kinds are numbered in a row from ZVK_ASTEROID, so the loop reaches each pool.
    // Entries that are already free are released as well, which Release has to allow.
    for (int kind = ZVK_ASTEROID; kind < ZVK_KIND_COUNT; kind++) {
        for (int i = 0; i < ZVKPoolSize(kind); i++) {
            ZVKPoolEntry(kind, i)->Release();
        }
    }
}

unsigned int AfterDraws(unsigned int seed, int draws) {
    for (int i = 0; i < draws; i++) {
        // The generator's own step, unsigned so that it wraps at 32 bits. Running it on a copy
        // tells how many draws some code has made, without touching the real seed.
        seed = seed * 69069u + 1u;
    }
    return seed;
}

// Fixture around one ZVK window. The entity pools and the generator's seed are shared by the whole
// program, not held by the window, so both are reset before the GUI loads; a test then sees the
// same draws and the same free entries whatever ran before it.
class ZVKTest : public vxArcadeTest {
protected:
    ZVKTest() {
        ReleasePools();
        ZVKRandom::SetSeed(0);
        game = Load<vxGameZVKWindow>("guis/arcade/zvk.gui", &gui);
        gui->SetCursor(0.0f, 0.0f);
    }
    // Runs before the base fixture is taken down, so no pool entry stays in use with a pointer to
    // this test's window.
    ~ZVKTest() override { ReleasePools(); }

    // A running level with nothing due to spawn.
    void Running(int level = 0) {
        // NoSpawns comes second so that it overwrites whatever spawn times the level set. A failed
        // ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(game->BeginLevel(level));
        NoSpawns();
    }
    void NoSpawns() {
        game->gameState.level.nextAsteroidTime = 1 << 30;
        game->gameState.level.nextAstronautTime = 1 << 30;
        game->gameState.level.nextPowerupTime = 1 << 30;
    }
    ZVKAsteroid* Asteroid(const vxVec3& at, float w = 100.0f, float h = 100.0f, int health = 3) {
        ZVKAsteroid* a = ZVKAsteroid::Allocate(game, at, vxVec2(w, h), 100.0f, 0.0f, health);
        game->AddEntity(a);
        return a;
    }
    int EventCount(const char* name) const {
        int n = 0;
        for (const std::string& e : gui->events) {
            n += e == name;
        }
        return n;
    }

    vxArcadeGui* gui = nullptr;
    vxGameZVKWindow* game = nullptr;
};

TEST_F(ZVKTest, GeneratorFirstDrawsFromSeedZero) {
    ZVKRandom::SetSeed(0);
    // From seed 0 the first step gives 0 * 69069 + 1 = 1 and the second 69070, whose low 15 bits
    // are 3534. A range of 32768 leaves a draw as it is.
    const int golden[6] = {1, 3534, 1015, 14284, 2653, 1402};
    for (int expected : golden) {
        EXPECT_EQ(ZVKRandom::RandomInt(32768), expected);
    }
    ZVKRandom::SetSeed(0);
    // The float takes one draw as well, 1 of 32768, so the next call sees the second draw: 3534 %
    // 7 = 6.
    EXPECT_EQ(ZVKRandom::RandomFloat(), 1.0f / 32768.0f);
    EXPECT_EQ(ZVKRandom::RandomInt(7), 3534 % 7);
}

TEST_F(ZVKTest, DataKeysFillTheTables) {
    EXPECT_EQ(game->levelCount, 2);
    EXPECT_EQ(game->weaponCount, 2);
    // Records count from 0 while the keys count from 01, so this is leveldata02.
    EXPECT_EQ(game->LevelRecord(1).spawnMargin, 50.0f);
    EXPECT_EQ(game->LevelRecord(1).rescuesToWin, 3);
    const ZVKAsteroidData& a = game->AsteroidRecord(0);
    EXPECT_EQ(a.minSize, 64.0f);
    EXPECT_EQ(a.maxSpin, 0.5f);
    EXPECT_EQ(a.health, 3);
    EXPECT_EQ(a.damage, 25);  // read before the points
    EXPECT_EQ(a.points, 50);
    EXPECT_EQ(game->AstronautRecord(0).killPoints, -100);
    EXPECT_EQ(game->PowerupRecord(1).maxSpawnDelay, 6000);
    EXPECT_EQ(game->WeaponRecord(0).projectileSpeed, 1000.0f);
    EXPECT_EQ(game->WeaponRecord(0).damage, 2);  // 2.9 truncated
    EXPECT_EQ(game->WeaponRecord(0).projectileSize, 64);
    EXPECT_EQ(game->WeaponRecord(1).damage, 10);
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(ZVKTest, DataKeyEdgeCases) {
    struct Case {
        const char* keys;
        // Counts add up when repeated (1 and 2 make 3), and 0 or a negative count makes no
        // records. A key numbered past the count, one without two digits, or a value that is no
        // number brings a warning, but the level records stay.
        int levels;
        const char* warning;
    } cases[] = {
        {"levelcount 3 leveldata01 \"1 1\" leveldata02 \"2 2\" leveldata03 \"3 3\"", 3, nullptr},
        {"levelcount 1 levelcount 2", 3, nullptr},
        {"levelcount 1 leveldata09 \"1 1\"", 1, "leveldata09"},
        {"levelcount 1 leveldata1 \"1 1\"", 1, "leveldata1"},
        {"levelcount 1 asteroiddata01 \"100 x 3\"", 1, "AsteroidData"},
        {"levelcount 0 weaponCount -2", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        testCommon.Reset();
        AddFile("guis/arcade/keys.gui", std::string("windowDef Desktop { gameZVKDef game { ") + c.keys + " } }");
        vxGameZVKWindow* w = Load<vxGameZVKWindow>("guis/arcade/keys.gui");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->NumLevelRecords(), c.levels);
        EXPECT_EQ(w->NumWeaponRecords(), 0);
        if (c.warning) {
            EXPECT_TRUE(Warned(c.warning));
        } else {
            EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings.front();
        }
        // "levelcount " is 11 characters long, so index 11 is the digit of the count. It picks out
        // the first case, since the second also ends with three levels but gives them no data.
        if (c.levels == 3 && c.keys[11] == '3') {
            EXPECT_EQ(w->LevelRecord(2).rescuesToWin, 3);
        }
    }
}

TEST_F(ZVKTest, StateKeysWhileStoppedAndRunning) {
    game->Draw(0, 0, 0);
    EXPECT_TRUE(dc.rotated.empty());
    EXPECT_STREQ(gui->GetStateString("target_info"), "No Target");
    EXPECT_STREQ(gui->GetStateString("currentLevel"), "1");
    EXPECT_STREQ(gui->GetStateString("nextLevel"), "1");
    EXPECT_STREQ(gui->GetStateString("player_health"), "100");
    // No shots yet: the accuracy has to be 0 and not a division by zero.
    EXPECT_STREQ(gui->GetStateString("player_accuracy"), "0%");
    EXPECT_STREQ(gui->GetStateString("level_complete"), "0/2");
    EXPECT_STREQ(gui->GetStateString("super_blaster_time", "unset"), "unset");

    Running();
    // The distance is cut down to whole hundreds, 2345 to 2300, and 2 hits in 3 shots to 66
    // percent.
    game->gameState.level.target = Asteroid(vxVec3(0, 0, 2345));
    game->gameState.level.shotCount = 3;
    game->gameState.level.hitCount = 2;
    game->superBlasterEndTime = game->gameTime + 1500;
    game->RefreshGuiData();
    EXPECT_STREQ(gui->GetStateString("target_info"), "2300 meters");
    EXPECT_STREQ(gui->GetStateString("player_accuracy"), "66%");
    EXPECT_STREQ(gui->GetStateString("super_blaster_time"), "1.50");
    // An end time of 0 means no super blaster is running; the key is then left alone and keeps its
    // last text.
    game->superBlasterEndTime = 0;
    game->RefreshGuiData();
    EXPECT_STREQ(gui->GetStateString("super_blaster_time"), "1.50");
}

TEST_F(ZVKTest, EntitiesStepProjectAndTest) {
    Running();
    ZVKAsteroid* a = Asteroid(vxVec3(0, 0, 0), 100.0f, 60.0f);
    EXPECT_EQ(a->radius, 100.0f);
    EXPECT_EQ(a->hitRadius, 30.0f);
    EXPECT_EQ(ZVKEntity::WorldToScreen(vxVec3(0, 0, 0)), vxVec2(319.5f, 239.5f));
    EXPECT_EQ(ZVKEntity::FOCAL, 320.0f);
    EXPECT_TRUE(a->HitTest(vxVec2(319.5f, 239.5f)));
    a->ignoreShots = true;
    EXPECT_FALSE(a->HitTest(vxVec2(319.5f, 239.5f)));

    // Still on the first step, then by velocity and elapsed time; 5.76 degrees a step at one
    // turn a second, wrapping at 360.
    a->position.Set(0, 0, 1000);
    a->velocity.Set(0, 0, -100);
    a->spin = 1.0f;
    a->rotation = 357.0f;
    // The first Advance only takes note of the time, as there is no earlier one to measure from.
    // The second sees 32 - 16 = 16 ms: 100 * 0.016 = 1.6 nearer, and 360 * 0.016 = 5.76 degrees,
    // which ends at 2.76 after the wrap.
    game->gameTime = 16;
    a->Advance();
    EXPECT_EQ(a->position.z, 1000.0f);
    EXPECT_EQ(a->rotation, 357.0f);
    game->gameTime = 32;
    a->Advance();
    EXPECT_FLOAT_EQ(a->position.z, 1000.0f - 1.6f);
    EXPECT_FLOAT_EQ(a->rotation, 357.0f + 5.76f - 360.0f);

    // An explosion of 300 ms ends in the first step past its end and takes its source.
    game->gameTime = 1000;
    ZVKExplosion* e = ZVKExplosion::Allocate(game, a->position, vxVec2(10, 10), 300, 0, a, true, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->position.z, a->position.z - 50.0f);
    // 1300 is exactly the end of the 300 ms and still counts as running; 1316 is the first time
    // past it.
    const int times[3] = {1000, 1300, 1316};
    for (int t : times) {
        game->gameTime = t;
        e->Advance();
        EXPECT_EQ(e->destroyed, t == 1316) << t;
    }
    EXPECT_TRUE(a->destroyed);
    EXPECT_FLOAT_EQ(e->size.x, 10.0f * 316.0f / 300.0f);  // grown with the time since its start

    // Sixteen points displays at once, not seventeen.
    int made = 0;
    // The pool holds 16 entries and Allocate gives null when none is free. These displays are not
    // added to the window, so ReleasePools is what frees them.
    for (int i = 0; i < 17; i++) {
        made += ZVKPoints::Allocate(game, a, 10, 1000, 50, vxVec4(0, 1, 0, 1)) ? 1 : 0;
    }
    EXPECT_EQ(made, 16);

    // A power-up whose kind draw gives 6 is a health power-up.
    ZVKRandom::SetSeed(17);
    // Seed 17 makes the outcome known: the first two draws, 27294 and 26247, place it at x = 94
    // and y = 87, and it starts 3000 away.
    ZVKPowerup* p = ZVKPowerup::Allocate(game, 100.0f, 0.0f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->powerKind, ZVK_POWER_HEALTH);
    EXPECT_EQ(p->position, vxVec3(27294 % 640 - 320.0f, 26247 % 480 - 240.0f, 3000.0f));
    EXPECT_STREQ(p->materialName.c_str(), "game/ZVK/powerupHealthClosed");
}

TEST_F(ZVKTest, PointsDisplayRisesFromTheSourceAndFades) {
    Running();
    ZVKAsteroid* a = Asteroid(vxVec3(100, 50, 0));
    game->gameTime = 2000;
    ZVKPoints* p = ZVKPoints::Allocate(game, a, 250, 1000, 50, vxVec4(0, 1, 0, 1));
    ASSERT_NE(p, nullptr);
    // Three characters of 20 each at scale 0.4 in the recording context: w = 60.
    EXPECT_STREQ(p->text.c_str(), "250");
    // The text is centred on the asteroid, so half of its 60 width comes off. The extra half unit
    // is the gap between the projected centre (319.5, 239.5) and the screen's (320, 240).
    EXPECT_EQ(p->position, vxVec3(100.0f - 30.0f - 0.5f, 50.5f, 0.0f));
    EXPECT_EQ(p->endPosition.y, 100.5f);
    game->gameTime = 2016;
    p->Advance();
    game->gameTime = 2516;
    p->Advance();
    // Time runs from the allocation at 2000, not from the first Advance: 516 of 1000 ms of a rise
    // of 50 is 25.8.
    EXPECT_FLOAT_EQ(p->position.y, 50.5f + 25.8f);
    game->gameTime = 4000;
    p->Advance();
    EXPECT_EQ(p->position.y, 100.5f);  // held at the end
    EXPECT_EQ(p->textColor, vxVec4(1, 1, 1, 0));
    EXPECT_TRUE(p->destroyed);
}

TEST_F(ZVKTest, SpawnMarginsAndDraws) {
    // Margin 0: x in -320..319; margin 50: from -420, right edge unchanged.
    const struct {
        int level;
        float lowest, highest;
    } ranges[] = {{0, -320.0f, 319.0f}, {1, -420.0f, 319.0f}};
    for (const auto& r : ranges) {
        ASSERT_TRUE(game->BeginLevel(r.level));
        float low = 1e9f, high = -1e9f;
        for (int i = 0; i < 300; i++) {
            game->gameState.level.nextAsteroidTime = 0;
            game->SpawnAsteroid();
            ASSERT_EQ(game->NumEntities(), 1);
            low = std::min(low, game->GetEntity(0)->position.x);
            high = std::max(high, game->GetEntity(0)->position.x);
            game->ClearEntities();
        }
        EXPECT_GE(low, r.lowest);
        EXPECT_LE(high, r.highest);
        // The limits alone would pass if the spawns were bunched in the middle, so the extremes
        // must also come within 20 of each edge. The fixed seed keeps the outcome the same in each
        // run.
        EXPECT_LT(low, r.lowest + 20.0f);
        EXPECT_GT(high, r.highest - 20.0f);
    }
    // Level 2's asteroids have equal speeds, sizes and delays: x, y, spin and rotation only.
    // Level 1's draw speed, size and delay too.
    const struct { int level, draws; } draws[] = {{1, 4}, {0, 7}};
    for (const auto& d : draws) {
        ASSERT_TRUE(game->BeginLevel(d.level));
        // Seeded after BeginLevel, so that only the spawn's draws are counted. Equal seeds
        // afterwards mean equally many draws: a range with the same lower and upper value must not
        // use one, which is why level 2 takes 4 and level 1 takes 7.
        ZVKRandom::SetSeed(12345);
        game->SpawnAsteroid();
        EXPECT_EQ(ZVKRandom::Seed(), AfterDraws(12345, d.draws)) << d.level;
        game->ClearEntities();
    }
}

TEST_F(ZVKTest, FiringAndShots) {
    Running();
    // The second mouse button does not fire and must not count as a shot, which would lower the
    // accuracy.
    game->Fire(K_MOUSE2);
    EXPECT_EQ(game->gameState.level.shotCount, 0);
    game->Fire(K_MOUSE1);  // nothing under the cursor
    EXPECT_EQ(game->gameState.level.shotCount, 1);
    EXPECT_EQ(game->gameState.level.hitCount, 0);
    ASSERT_EQ(game->NumEntities(), 1);
    const ZVKProjectile* shot = static_cast<ZVKProjectile*>(game->GetEntity(0));
    EXPECT_EQ(shot->kind, ZVK_PROJECTILE);
    // The cursor is at (0, 0), 320 left of and 240 above the centre. Scaled by 8, the shot heads
    // for (-2560, 1920, 3900).
    EXPECT_EQ(shot->endPosition, vxVec3(-320.0f * 8, 240.0f * 8, 3900.0f));
    EXPECT_EQ(shot->size, vxVec2(64, 64));
    EXPECT_EQ(world.played, std::vector<std::string>{"arcade_blaster 0"});

    // An asteroid of health 3 takes two shots of damage 2.
    ZVKAsteroid* a = Asteroid(vxVec3(0, 0, 1000));
    game->gameState.level.target = a;
    game->Fire(K_MOUSE1);
    // Health goes 3 - 2 = 1, then below 0. From then on ignoreShots keeps a dying asteroid from
    // being hit and paid for again.
    EXPECT_EQ(a->health, 1);
    EXPECT_FALSE(a->ignoreShots);
    game->Fire(K_MOUSE1);
    EXPECT_TRUE(a->ignoreShots);
    EXPECT_EQ(game->gameState.score, 50);
    EXPECT_EQ(game->gameState.level.asteroidsDestroyed, 1);
    EXPECT_EQ(game->gameState.level.hitCount, 2);
    EXPECT_STREQ(gui->GetStateString("player_score"), "50");

    // A closed power-up opens at the first hit and goes at the second.
    ZVKPowerup* p = ZVKPowerup::Allocate(game, 0.0f, 0.0f);
    game->AddEntity(p);
    game->gameState.level.target = p;
    game->Fire(K_MOUSE1);
    EXPECT_EQ(p->powerupState, 1);
    EXPECT_STREQ(p->materialName.c_str(), ZVKPowerup::MaterialFor(p->powerKind, true));
    EXPECT_FALSE(p->ignorePlayer);
    game->Fire(K_MOUSE1);
    EXPECT_TRUE(p->ignoreShots && p->ignorePlayer);
}

TEST_F(ZVKTest, ReachingThePlayer) {
    Running();
    // Beside the screen: gone without effect.
    ZVKAsteroid* beside = Asteroid(vxVec3(500, 0, 50));
    game->CheckEntitiesAtPlayer();
    EXPECT_TRUE(beside->destroyed);
    EXPECT_EQ(game->gameState.health, 100);
    // On the screen: 25 damage.
    ZVKAsteroid* hit = Asteroid(vxVec3(0, 0, 100));
    game->CheckEntitiesAtPlayer();
    EXPECT_EQ(game->gameState.health, 75);
    EXPECT_TRUE(hit->ignorePlayer);
    EXPECT_EQ(EventCount("playerDamage"), 1);
    // An open health power-up at 95 gives 100; a closed one nothing.
    game->gameState.health = 95;
    // Seed 17 makes it a health power-up. Allocate places it far away, so it is moved up to the
    // player by hand.
    ZVKRandom::SetSeed(17);
    ZVKPowerup* closed = ZVKPowerup::Allocate(game, 0.0f, 0.0f);
    closed->position.Set(0, 0, 50);
    game->AddEntity(closed);
    game->CheckEntitiesAtPlayer();
    EXPECT_EQ(game->gameState.health, 95);
    EXPECT_TRUE(closed->destroyed);
    ZVKRandom::SetSeed(17);
    ZVKPowerup* open = ZVKPowerup::Allocate(game, 0.0f, 0.0f);
    open->position.Set(0, 0, 50);
    // State 1 is open. From 95 the health stops at 100, its upper limit.
    open->powerupState = 1;
    game->AddEntity(open);
    game->CheckEntitiesAtPlayer();
    EXPECT_EQ(game->gameState.health, 100);
    // Health at 0 ends the game.
    game->DamagePlayer(100);
    EXPECT_FALSE(game->gameState.running);
    EXPECT_EQ(EventCount("gameOver"), 1);
}

TEST_F(ZVKTest, LevelEndBonusesAndRepeatedEnds) {
    const struct {
        // The figures fit 20 points for each percent above 50: 80 percent of shots hit gives 30 *
        // 20 = 600, 3 of 4 astronauts saved gives 25 * 20 = 500, and 40 percent gives nothing
        // rather than a loss.
        int shots, hits, rescued, killed, accuracy, rescue;
    } cases[] = {{100, 80, 0, 0, 600, 0}, {100, 40, 0, 0, 0, 0}, {0, 0, 3, 1, 0, 500}};
    for (const auto& c : cases) {
        Running();
        game->gameState.score = 1000;
        game->gameState.nextLevel = 0;
        ZVKLevelState& l = game->gameState.level;
        l.shotCount = c.shots;
        l.hitCount = c.hits;
        l.astronautsRescued = c.rescued;
        l.astronautsKilled = c.killed;
        game->LevelComplete();
        EXPECT_EQ(game->gameState.preBonusScore, 1000);
        EXPECT_EQ(game->gameState.score, 1000 + c.accuracy + c.rescue);
        EXPECT_EQ(gui->GetStateInt("player_accuracy_score"), c.accuracy);
        EXPECT_EQ(gui->GetStateInt("save_accuracy_score"), c.rescue);
        EXPECT_EQ(game->gameState.nextLevel, 1);
        EXPECT_FALSE(game->gameState.running);
    }
    EXPECT_EQ(EventCount("levelComplete"), 3);

    // Two rescues to win: the second ends the level; a third in the same step ends nothing more,
    // so no bonus is paid twice and no level is skipped.
    Running();
    game->gameState.nextLevel = 0;
    int scoreAtEnd = 0;
    for (int i = 0; i < 3; i++) {
        ZVKAstronaut* s = ZVKAstronaut::Allocate(game, vxVec3(0, 0, 50), 0.0f, 0.0f, 1);
        game->AddEntity(s);
        game->RescueAstronaut(s);
        // The score with the level's bonuses in it. The third rescue may add its own rescue points
        // to this and nothing more.
        if (i == 1) {
            scoreAtEnd = game->gameState.score;
        }
    }
    EXPECT_EQ(game->gameState.nextLevel, 1);
    EXPECT_EQ(EventCount("levelComplete"), 4);
    EXPECT_EQ(EventCount("gameComplete"), 0);
    EXPECT_EQ(game->gameState.score, scoreAtEnd + game->AstronautRecord(0).rescuePoints) << "bonuses paid twice";
    // The last level's end completes the game; "beginLevel" then has no level to begin.
    Running(1);
    game->gameState.nextLevel = 1;
    for (int i = 0; i < 3; i++) {
        ZVKAstronaut* s = ZVKAstronaut::Allocate(game, vxVec3(0, 0, 50), 0.0f, 0.0f, 1);
        game->AddEntity(s);
        game->RescueAstronaut(s);
    }
    // 2 is the number of levels, so there is no record 2 to begin; the warning counts from 1 and
    // calls it level 3.
    EXPECT_EQ(game->gameState.nextLevel, 2);
    EXPECT_EQ(EventCount("gameComplete"), 1);
    testCommon.Reset();
    game->beginLevel = true;
    game->Draw(0, 0, 0);
    EXPECT_FALSE(game->gameState.running);
    EXPECT_TRUE(Warned("no level 3"));
}

// "continueGame" goes on only after a game over: mid-level it would refill health, after a
// level's end it would play the finished level again. Health never shows below 0, and a level
// begun after a game over starts with full health.
TEST_F(ZVKTest, ContinueActsOnlyAfterAGameOver) {
    Running();
    game->gameState.health = 40;
    game->continueGame = true;
    game->Draw(0, 0, 0);
    EXPECT_EQ(game->gameState.health, 40) << "mid-level";
    EXPECT_TRUE(game->gameState.running);

    game->LevelComplete();
    game->continueGame = true;
    game->Draw(0, 0, 0);
    EXPECT_FALSE(game->gameState.running) << "after the level's end";
    EXPECT_EQ(game->gameState.nextLevel, 1);

    Running(1);
    game->gameState.health = 30;
    game->DamagePlayer(100);
    EXPECT_EQ(game->gameState.health, 0);
    EXPECT_EQ(gui->GetStateInt("player_health"), 0);
    EXPECT_FALSE(game->gameState.running);
    game->Draw(0, 0, 0);
    EXPECT_EQ(gui->GetStateInt("player_health"), 0);
    game->continueGame = true;
    game->Draw(0, 0, 0);
    EXPECT_TRUE(game->gameState.running) << "after a game over";
    EXPECT_EQ(game->gameState.health, 100);
    EXPECT_EQ(game->gameState.currentLevel, 1);

    game->DamagePlayer(1000);
    game->beginLevel = true;
    game->Draw(0, 0, 0);
    EXPECT_TRUE(game->gameState.running);
    EXPECT_EQ(game->gameState.health, 100);
    EXPECT_EQ(game->gameState.currentLevel, 1) << "the lost level again, none skipped";
}

TEST_F(ZVKTest, SuperBlasterLastsTenSeconds) {
    Running();
    game->gameTime = 20000;
    game->StartSuperBlaster();
    EXPECT_EQ(game->gameState.currentWeapon, 1);
    EXPECT_EQ(game->superBlasterEndTime, 30000);
    // Each Draw first moves the game time on by 16 ms, here to 30000 and then to 30016. The
    // blaster ends only once its end time has been passed.
    game->gameTime = 29984;
    game->Draw(0, 0, 0);  // 30000: not past it
    EXPECT_EQ(game->gameState.currentWeapon, 1);
    game->Draw(0, 0, 0);
    EXPECT_EQ(game->gameState.currentWeapon, 0);
    EXPECT_EQ(game->superBlasterEndTime, 0);
    EXPECT_EQ(EventCount("stopSuperBlaster"), 1);
}

TEST_F(ZVKTest, SaveRestoreSaveAndTheGameStateBytes) {
    game->beginLevel = true;
    // Forty steps of 16 ms let the level spawn entities of its own, and the click at step 20 adds
    // one shot, so the save holds a game in progress.
    for (int i = 0; i < 40; i++) {
        gui->SetCursor(320.0f, 240.0f);
        game->Draw(0, 0, 0);
        if (i == 20) {
            sysEvent_t ev = {SYSEV_KEY, K_MOUSE1, 1, 0, nullptr};
            game->HandleEvent(&ev, nullptr);
        }
    }
    ASSERT_GT(game->NumEntities(), 2);
    game->gameState.level.target = game->GetEntity(0);
    const std::string first = Save(game);

    // The game state: 64 bytes field by field, the padding and the target's slot zero.
    const size_t at = GameDataStart(game) + 4 + 8 + 12 + 24 + 4 + 2 * 112 + 4 + 2 * 12 + 4;
    const ZVKGameState& g = game->gameState;
    unsigned char expected[64] = {};
    // Byte 0 is the running flag, 1 to 3 are padding, the 14 numbers fill 4 to 59, and 60 to 63
    // are the target's slot. A pointer means nothing in a later run, so that slot stays zero
    // although a target is set.
    expected[0] = 1;
    const int ints[14] = {g.score,
                          g.preBonusScore,
                          g.health,
                          g.currentWeapon,
                          g.currentLevel,
                          g.nextLevel,
                          g.level.shotCount,
                          g.level.hitCount,
                          g.level.asteroidsDestroyed,
                          g.level.nextAsteroidTime,
                          g.level.astronautsKilled,
                          g.level.astronautsRescued,
                          g.level.nextAstronautTime,
                          g.level.nextPowerupTime};
    for (int i = 0; i < 14; i++) {
        WriteLittleUInt32(expected + 4 + 4 * i, static_cast<uint32_t>(ints[i]));
    }
    EXPECT_EQ(first.compare(at, 64, std::string(reinterpret_cast<const char*>(expected), 64)), 0);
    EXPECT_EQ(g.level.shotCount, 1);

    // Into a second window once the first has let its entities go.
    game->ClearEntities();
    vxArcadeGui* other = nullptr;
    vxGameZVKWindow* copy = Load<vxGameZVKWindow>("guis/arcade/zvk.gui", &other);
    ASSERT_TRUE(Restore(copy, first)) << testing::PrintToString(testCommon.warnings);
    EXPECT_EQ(copy->gameState.level.target, nullptr);
    EXPECT_EQ(copy->NumLevelRecords(), 4);  // appended after the definition's
    EXPECT_EQ(Save(copy), first);
}

TEST_F(ZVKTest, DamagedSavesAreRefused) {
    Running();
    ZVKAsteroid* a = Asteroid(vxVec3(0, 0, 1000));
    ZVKExplosion* e = ZVKExplosion::Allocate(game, a->position, vxVec2(10, 10), 300, 0, a, false, true);
    game->AddEntity(e);
    const std::string good = Save(game);
    // Restored into a second window while the first still holds the entries.
    vxArcadeGui* other = nullptr;
    vxGameZVKWindow* copy = Load<vxGameZVKWindow>("guis/arcade/zvk.gui", &other);
    testCommon.Reset();
    EXPECT_FALSE(Restore(copy, good));
    EXPECT_TRUE(Warned("another window"));
    EXPECT_EQ(copy->NumEntities(), 0);
    EXPECT_TRUE(a->inUse);
    EXPECT_EQ(a->game, game);

    // The same offset as for the game state, plus its 64 bytes: here the first pool's count
    // stands, followed by its first entry index.
    const size_t pools = GameDataStart(game) + 4 + 8 + 12 + 24 + 4 + 2 * 112 + 4 + 2 * 12 + 4 + 64;
    std::string badCount = good;
    StoreInt(badCount, pools, 65);
    std::string badIndex = good;
    StoreInt(badIndex, pools + 4, 65);
    const std::string cut = good.substr(0, good.size() - 6);
    const std::string* damaged[] = {&badCount, &badIndex, &cut};
    for (const std::string* bytes : damaged) {
        testCommon.Reset();
        EXPECT_FALSE(Restore(game, *bytes));
        EXPECT_FALSE(testCommon.warnings.empty());
        EXPECT_EQ(game->NumEntities(), 0);
        EXPECT_FALSE(a->inUse);  // nothing of a refused save stays taken
    }
    ASSERT_TRUE(Restore(game, good));
    EXPECT_EQ(Save(game), good);

    // An explosion restored without its source ends at its next update.
    e->source = nullptr;
    e->lastUpdateTime = 16;
    game->gameTime = 32;
    e->Advance();
    EXPECT_TRUE(e->destroyed);
}

}  // namespace
