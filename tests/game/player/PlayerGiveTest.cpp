// The player's own stats before the inventory's: health, stamina, the heart rate's cap, air as
// a percentage of a full breath, extra lives, "takeme", a dead player taking nothing, and the
// level triggers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/SysCvar.h"
#include "tests/game/player/InventoryTestSupport.h"

namespace {

class PlayerGiveTest : public InventoryTest {
protected:
    // The CVar outlives the fixture, so its value is kept here and put back by the destructor.
    // Without that, a test that changes it would affect the tests that run after it.
    PlayerGiveTest() { savedAir = pm_air.GetInteger(); }
    ~PlayerGiveTest() override { pm_air.SetInteger(savedAir); }
    int savedAir;
};

TEST_F(PlayerGiveTest, PlayerStats) {
    // Each row holds the player's state before the gift, then the result of Give and the state
    // after it. A gift below the maximum counts as taken even when it is 0, but it causes no
    // pulse. Heart rate is always taken: 70 + 40 = 110, while 120 + 40 stops at 130.
    const struct {
        const char* stat;
        const char* value;
        int health;
        float stamina;
        int heartRate;
        int air;
        int lives;
        bool taken;
        int healthAfter;
        float staminaAfter;
        int heartRateAfter;
        int airAfter;
        int livesAfter;
        int healthPulses;
    } cases[] = {
        // stat, value, health, stamina, heart, air, lives -> taken, health, stamina, heart, air, lives, pulses
        {"health", "30", 50, 0, 70, 0, 0, true, 80, 0, 70, 0, 0, 1},
        {"HEALTH", "80", 50, 0, 70, 0, 0, true, 100, 0, 70, 0, 0, 1},
        {"health", "0", 50, 0, 70, 0, 0, true, 50, 0, 70, 0, 0, 0},
        {"health", "10", 100, 0, 70, 0, 0, false, 100, 0, 70, 0, 0, 0},
        {"stamina", "25.5", 100, 50, 70, 0, 0, true, 100, 75.5f, 70, 0, 0, 0},
        {"stamina", "80", 100, 50, 70, 0, 0, true, 100, 100, 70, 0, 0, 0},
        {"Stamina", "10", 100, 100, 70, 0, 0, false, 100, 100, 70, 0, 0, 0},
        {"heartRate", "40", 100, 0, 70, 0, 0, true, 100, 0, 110, 0, 0, 0},
        {"heartrate", "40", 100, 0, 120, 0, 0, true, 100, 0, 130, 0, 0, 0},
        {"heartRate", "5", 100, 0, 130, 0, 0, true, 100, 0, 130, 0, 0, 0},
        {"air", "50", 100, 0, 70, 10000, 0, true, 100, 0, 70, 27500, 0, 0},
        {"air", "33", 100, 0, 70, 0, 0, true, 100, 0, 70, 11550, 0, 0},
        {"AIR", "80", 100, 0, 70, 30000, 0, true, 100, 0, 70, 35000, 0, 0},
        {"air", "10", 100, 0, 70, 35000, 0, false, 100, 0, 70, 35000, 0, 0},
        {"extraLives", "2", 100, 0, 70, 0, 1, true, 100, 0, 70, 0, 3, 0},
        {"extralives", "0", 100, 0, 70, 0, 1, false, 100, 0, 70, 0, 1, 0},
        {"extraLives", "-3", 100, 0, 70, 0, 1, false, 100, 0, 70, 0, 1, 0},
        {"takeme", "", 100, 100, 130, 35000, 0, true, 100, 100, 130, 35000, 0, 0},
    };
    // Air gifts are percentages of this value: 50 adds 17500 to 10000 for 27500, 33 gives 11550,
    // and 80 would add 28000 to 30000 but stops at 35000.
    pm_air.SetInteger(35000);
    // The ceiling for the health rows: 50 + 80 stops at 100, and a player already at 100 refuses
    // the gift.
    inv().maxHealth = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stat) + " " + c.value);
        player->health = c.health;
        player->stamina = c.stamina;
        player->heartRate = c.heartRate;
        player->airTics = c.air;
        player->numLives = c.lives;
        // The HUD double collects events across rows, so the list must be emptied before each
        // gift.
        hud.namedEvents.clear();
        EXPECT_EQ(player->Give(c.stat, c.value), c.taken);
        EXPECT_EQ(player->health, c.healthAfter);
        EXPECT_FLOAT_EQ(player->stamina, c.staminaAfter);
        EXPECT_EQ(player->heartRate, c.heartRateAfter);
        EXPECT_EQ(player->airTics, c.airAfter);
        EXPECT_EQ(player->numLives, c.livesAfter);
        // An extra life is announced in the info window.
        std::vector<std::string> events(c.healthPulses, "healthPulse");
        // Only a real rise in lives is announced, so the rows that give 0 or -3 lives expect no
        // event.
        if (c.livesAfter > c.lives) {
            events.push_back("infoWindowUp");
        }
        EXPECT_EQ(hud.namedEvents, events);
    }
    // No row may fall through to the inventory's warning about unknown stats, whatever the case of
    // its letters.
    EXPECT_TRUE(game.warnings.empty());
}

TEST_F(PlayerGiveTest, OtherStatsGoToTheInventoryWithTheHud) {
    // The HUD hears of a new weapon only when more than 1000 ms have passed since the last
    // announcement. Starting at 9000 puts the first gift well past that interval.
    game.time = 9000;
    EXPECT_TRUE(player->Give("weapon", "weapon_shotgun"));
    EXPECT_EQ(inv().weaponBits, 1 << SHOTGUN);
    EXPECT_EQ(hud.namedEvents, std::vector<std::string>{"newWeapon"});
    EXPECT_TRUE(player->Give("ammo_shells", "4"));
    EXPECT_EQ(inv().ammo[AMMO_SHELLS], 4);
    // A stat that neither the player nor the inventory knows comes back as false, and the
    // inventory issues the warning checked below.
    EXPECT_FALSE(player->Give("jetpack", "1"));
    EXPECT_EQ(game.warnings, std::vector<std::string>{"Unknown stat 'jetpack' added to player's inventory"});
}

TEST_F(PlayerGiveTest, ADeadPlayerTakesNothing) {
    // The player reads its death through this pointer to a local variable, so the pointer must be
    // cleared before the test returns.
    int dead = 1;
    player->aiDead = &dead;
    player->health = 10;
    inv().maxHealth = 100;
    // Even "takeme", which a living player accepts at full stats, is refused here. The check for
    // death therefore comes before any stat is looked at.
    for (const char* stat : {"health", "takeme", "heartRate", "ammo_shells", "weapon"}) {
        EXPECT_FALSE(player->Give(stat, "weapon_pistol")) << stat;
    }
    EXPECT_EQ(player->health, 10);
    EXPECT_EQ(inv().weaponBits, 0);
    dead = 0;
    // Health is still 10 and only the flag has changed, which shows that the flag decides.
    EXPECT_TRUE(player->Give("takeme", ""));
    player->aiDead = nullptr;
}

TEST_F(PlayerGiveTest, LevelTriggersNeedBothNames) {
    player->SetLevelTrigger("maps/two", "door");
    player->SetLevelTrigger("", "door");
    player->SetLevelTrigger("maps/two", "");
    player->SetLevelTrigger(nullptr, nullptr);
    player->SetLevelTrigger("maps/two", "door");  // no duplicate check
    // Of the five calls only the first and the last are kept. An empty or null name on either side
    // drops the call.
    ASSERT_EQ(inv().levelTriggers.Num(), 2);
    EXPECT_STREQ(inv().levelTriggers[1].levelName.c_str(), "maps/two");
    EXPECT_STREQ(inv().levelTriggers[1].triggerName.c_str(), "door");
}

}  // namespace
