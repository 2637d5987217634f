// The player's HUD through a GUI that logs every key and event in order: the stats with their
// pulses, the ammunition cases, the weapon slots, the pickup lines, the hit percentage, the
// windows with and without a HUD, the statistics screen and the script events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/player/Weapon.h"
#include "game/script/ScriptProgram.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace {

// Logs "key=value" for every key written and "!name" for every event.
class vxLoggingGui : public vxGuiDouble {
public:
    // Keys and events share one list, so a test can check that a key was written before the event
    // that tells the GUI to use it. The state of the base double holds only the last value of each
    // key.
    std::vector<std::string> log;

    void HandleNamedEvent(const char* eventName) override {
        // Each override logs first and then forwards the call, so the base double still keeps its
        // own record of events and keys.
        log.push_back(std::string("!") + eventName);
        vxGuiDouble::HandleNamedEvent(eventName);
    }
    void SetStateString(const char* key, const char* value) override {
        log.push_back(std::string(key) + "=" + value);
        vxGuiDouble::SetStateString(key, value);
    }
    void SetStateBool(const char* key, bool value) override {
        log.push_back(std::string(key) + "=" + (value ? "true" : "false"));
        vxGuiDouble::SetStateBool(key, value);
    }
    void SetStateInt(const char* key, int value) override {
        log.push_back(std::string(key) + "=" + std::to_string(value));
        vxGuiDouble::SetStateInt(key, value);
    }
    // The events of the log, in order.
    std::vector<std::string> Events() const {
        std::vector<std::string> events;
        for (const std::string& line : log) {
            // Reading the first character needs no check for an empty line: every entry holds at
            // least its "!" or its "=".
            if (line[0] == '!') {
                events.push_back(line.substr(1));
            }
        }
        return events;
    }
    // The fallback tells a key that was never written from one that was written as an empty
    // string, which some ammunition cases expect.
    std::string Key(const char* key) const { return state.GetString(key, "<unset>"); }
};

// The player gets raw pointers to the two GUIs, which belong to this class. The start is spawned
// before the player, and the log is emptied last so that each test begins with nothing in it.
class PlayerHudTest : public playertest::PlayerTest {
protected:
    PlayerHudTest() {
        SpawnStart();
        player = SpawnFixturePlayer();
        player->hud = &gui;
        player->cursor = &cursorGui;
        game.time = 5000;
        gui.log.clear();
    }
    // The GUIs are destroyed before the base fixture is, so the player must let go of them here or
    // it would be left with dangling pointers.
    ~PlayerHudTest() override {
        player->hud = nullptr;
        player->cursor = nullptr;
    }
    // The player's weapon with a supply of ammunition type 1 for one round a shot.
    vxWeapon* ReadyWeapon(int clipSize, int inClip, int lowAmmo, int maxAmmo) {
        // Changes the weapon the player already holds instead of spawning another. Each call sets
        // the status back to WP_READY, so a test that wants another status has to set it
        // afterwards.
        vxWeapon* weapon = player->weapon.GetEntity();
        weapon->ammoType = 1;
        weapon->ammoRequired = 1;
        weapon->clipSize = clipSize;
        weapon->ammoClip = inClip;
        weapon->lowAmmo = lowAmmo;
        weapon->maxAmmo = maxAmmo;
        weapon->status = WP_READY;
        weapon->hide = false;
        weapon->Show();
        return weapon;
    }

    vxPlayer* player = nullptr;
    vxLoggingGui gui;
    vxLoggingGui cursorGui;
};

TEST_F(PlayerHudTest, StatsComeInOrderAndPulsesFireOnce) {
    player->health = 75;
    // 6 / 24 gives the 25 expected for "player_stamina".
    player->stamina = 6.0f;  // of 24
    player->inventory.armor = 40;
    player->heartRate = 81;
    player->numLives = 2;
    player->score = 900;
    player->healthPulse = true;
    player->inventory.ammoPulse = true;
    player->inventory.armorPulse = true;
    ReadyWeapon(8, 8, 2, 60);
    player->RefreshHudStats(&gui);
    // Takes the first nine entries. The range is valid only while a refresh logs at least that
    // many.
    const std::vector<std::string> stats(gui.log.begin(), gui.log.begin() + 9);
    EXPECT_EQ(stats, (std::vector<std::string>{"player_health=75", "player_stamina=25", "player_charges=3",
                                               "player_armor=40", "player_hr=81", "player_nostamina=0",
                                               "player_lives=2", "player_score=900", "!updateArmorHealthAir"}));
    // The three pulses come after the stats they belong to, and the ammunition update comes last.
    EXPECT_EQ(gui.Events(), (std::vector<std::string>{"updateArmorHealthAir", "healthPulse", "ammoPulse", "armorPulse",
                                                      "updateAmmo"}));
    // The refresh clears each pulse flag after raising its event. The second refresh therefore
    // raises only the two events that come every time.
    EXPECT_FALSE(player->healthPulse);
    EXPECT_FALSE(player->inventory.ammoPulse);
    EXPECT_FALSE(player->inventory.armorPulse);
    gui.log.clear();
    player->RefreshHudStats(&gui);
    EXPECT_EQ(gui.Events(), (std::vector<std::string>{"updateArmorHealthAir", "updateAmmo"}));

    // After a death the HUD shows no health, never what the last blow left below 0.
    const int dead[] = {0, -1, -843};
    for (int health : dead) {
        player->health = health;
        player->RefreshHudStats(&gui);
        EXPECT_EQ(gui.Key("player_health"), "0") << health;
    }

    pm_stamina.SetFloat(0.0f);
    player->RefreshHudStats(&gui);
    // A maximum of 0 reads as a full bar, and "player_nostamina" changes from the 0 seen earlier
    // to 1.
    EXPECT_EQ(gui.Key("player_stamina"), "100");
    EXPECT_EQ(gui.Key("player_nostamina"), "1");
}

TEST_F(PlayerHudTest, AmmunitionCases) {
    // The rows run in order on one GUI, and two of them expect keys left by the row before, so
    // they cannot be reordered freely. For 30 rounds with clips of 8 the clip count is 30 / 8 = 3,
    // and with a maximum of 60 the percentage is 50.
    struct Case {
        const char* name;
        int ammo;  // of type 1
        int clipSize, inClip, maxAmmo;
        bool ready;
        const char *ammoText, *total, *clips, *all, *pct;
        // A clip counts as low at or below the 2 passed as lowAmmo further down, so 2 is low and 8
        // is not. A weapon without a clip is never reported as having an empty or a low one.
        bool empty, clipEmpty, clipLow;
    } cases[] = {
        {"clip", 30, 8, 2, 60, true, "2", "30", "3", "2/30", "50", false, false, true},
        {"empty clip", 0, 8, 0, 60, true, "0", "0", "0", "0/0", "0", true, true, true},
        {"no clip", 30, 0, 0, 60, true, "--", "30", "--", "0/30", "50", false, false, false},
        {"no maximum", 30, 8, 8, 0, true, "8", "30", "3", "8/30", "0", false, false, false},
        // Unlimited and not ready keep the clips and the total of the case before.
        {"unlimited", -1, 8, 8, 60, true, "", "--", "3", "8/30", "100", false, false, false},
        {"not ready", 30, 8, 8, 60, false, "", "--", "3", "8/30", "100", false, false, false},
        // A huge supply once overflowed its percentage.
        {"huge supply", 2147483647, 8, 8, 60, true, "8", "2147483647", "268435455", "8/2147483647", "2147483647", false,
         false, false},
        {"huge supply and maximum", 2147483647, 8, 8, 2147483647, true, "8", "2147483647", "268435455", "8/2147483647",
         "100", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With 2147483647 rounds, a maximum of 60 gives a percentage too large for an int, and the
        // expected value stops at 2147483647. The same maximum as the supply gives 100, and a
        // maximum of 0 gives 0 instead of a division by zero.
        vxWeapon* weapon = ReadyWeapon(c.clipSize, c.inClip, 2, c.maxAmmo);
        if (!c.ready) {
            // This has to follow ReadyWeapon, which has just marked the weapon as ready.
            weapon->status = WP_HOLSTERED;
        }
        player->inventory.ammo[1] = c.ammo;
        player->RefreshHudAmmo(&gui);
        EXPECT_EQ(gui.Key("player_ammo"), c.ammoText);
        EXPECT_EQ(gui.Key("player_totalammo"), c.total);
        EXPECT_EQ(gui.Key("player_clips"), c.clips);
        EXPECT_EQ(gui.Key("player_allammo"), c.all);
        EXPECT_EQ(gui.Key("player_ammo_pct"), c.pct);
        EXPECT_EQ(gui.Key("player_ammo_empty"), c.empty ? "1" : "0");
        EXPECT_EQ(gui.Key("player_clip_empty"), c.clipEmpty ? "1" : "0");
        EXPECT_EQ(gui.Key("player_clip_low"), c.clipLow ? "1" : "0");
        // This key carries the raw supply, -1 included, even for a weapon that is not ready, while
        // the other keys show "--" or an empty text.
        EXPECT_EQ(gui.Key("player_ammo_exp"), c.ammo < 0 ? "-1" : std::to_string(c.ammo));
        // The event must be the last entry, so that the GUI finds every key up to date when it
        // reacts.
        EXPECT_EQ(gui.log.back(), "!updateAmmo");
    }
}

TEST_F(PlayerHudTest, WeaponsAndSlots) {
    player->inventory.weaponBits = (1 << 0) | (1 << 1) | (1 << 4);  // 4 has no definition
    player->inventory.weapInSlot[0] = 0;
    player->inventory.weapInSlot[1] = 1;
    // No slot is shown yet, so the first refresh sees a change and raises the selection event.
    player->hudWeaponSlot = -1;
    player->idealWeapon = 1;
    player->spawnArgs.Set("weapon1_slotammotxt", "Rounds:");
    player->RefreshHudWeapons(true);
    EXPECT_EQ(gui.Key("weapon0"), "1");
    // The value is 2 for the selected weapon, 1 for one that is only owned, and 0 for one that is
    // not owned or has no definition.
    EXPECT_EQ(gui.Key("weapon1"), "2");
    EXPECT_EQ(gui.Key("weapon2"), "0");
    EXPECT_EQ(gui.Key("weapon4"), "0");
    EXPECT_EQ(gui.Key("player_slotammotxt"), "Rounds:");
    // Weapon 1 sits in slot 1, so the current slot is 1 and the event below carries the same
    // number.
    EXPECT_EQ(gui.Key("currentSlot"), "1");
    EXPECT_EQ(gui.Key("weapon_in_slot1"), "1");
    EXPECT_EQ(gui.Events(), (std::vector<std::string>{"weaponChange", "selectSlot1", "updSlotIcons"}));

    gui.log.clear();
    player->RefreshHudWeapons(false);
    EXPECT_EQ(gui.Events(), (std::vector<std::string>{"updSlotIcons"})) << "no change, no flash";
    gui.log.clear();
    // Weapon 4 is in neither slot, so the current slot becomes -1 and the extra slot is selected.
    // It has no text of its own either, and "Ammo:" stands in.
    player->idealWeapon = 4;
    player->RefreshHudWeapons(true);
    EXPECT_EQ(gui.Key("player_slotammotxt"), "Ammo:");
    EXPECT_EQ(gui.Key("currentSlot"), "-1");
    EXPECT_EQ(gui.Events(), (std::vector<std::string>{"weaponChange", "selectExtraSlot", "updSlotIcons"}));
}

TEST_F(PlayerHudTest, SixPickupsShowFiveLinesThenTheSixthAfterTheGroup) {
    vxPlayerInventory& inv = player->inventory;
    // Notices left from spawning the player would shift the lines, so the queue, its time and its
    // first slot are all set to a known start.
    inv.pickupNotices.Clear();
    inv.nextPickupTime = 0;
    inv.nextPickupSlot = 1;
    for (int i = 1; i <= 6; i++) {
        vxPickupNotice notice;
        notice.name = ("item" + std::to_string(i)).c_str();
        notice.icon = "icon";
        inv.pickupNotices.Append(notice);
    }
    const int start = game.time;
    player->RefreshHudFrame();
    EXPECT_EQ(gui.Events(),
              (std::vector<std::string>{"itemPickup1", "itemPickup2", "itemPickup3", "itemPickup4", "itemPickup5"}));
    EXPECT_EQ(gui.Key("itemtext5"), "item5");
    // The group has five lines, so the sixth notice stays in the queue.
    EXPECT_EQ(inv.pickupNotices.Num(), 1);
    // A full group holds back the next line for 2000 ms. A single line, as at the end of this
    // test, holds it back for 400.
    EXPECT_EQ(inv.nextPickupTime, start + 2000);
    gui.log.clear();
    game.time = start + 2000;
    player->RefreshHudFrame();
    EXPECT_TRUE(gui.Events().empty()) << "not past the group's time";
    game.time = start + 2016;
    player->RefreshHudFrame();
    EXPECT_EQ(gui.Events(), (std::vector<std::string>{"itemPickup1"}));
    EXPECT_EQ(gui.Key("itemtext1"), "item6");
    EXPECT_EQ(inv.nextPickupTime, game.time + 400);
}

TEST_F(PlayerHudTest, HitPercentageAndLag) {
    // Hits over shots with one decimal: 1 of 8 is 12.5. With no shot fired the text is 0.0, so
    // nothing is divided by zero.
    struct Case {
        int fired, hits;
        const char* text;
    } cases[] = {{0, 0, "Hit % 0.0"}, {8, 1, "Hit % 12.5"}, {3, 3, "Hit % 100.0"}};
    for (const Case& c : cases) {
        player->projectilesFired = c.fired;
        player->projectileHits = c.hits;
        player->RefreshHudFrame();
        EXPECT_EQ(gui.Key("projectilepct"), c.text);
    }
    player->isLagged = true;
    player->RefreshHudFrame();
    EXPECT_EQ(gui.Key("hudLag"), "0") << "single player";
    // The lag flag has not changed since the last check, so only the switch to multiplayer turns
    // the key to 1.
    game.isMultiplayer = true;
    player->RefreshHudFrame();
    EXPECT_EQ(gui.Key("hudLag"), "1");
    game.isMultiplayer = false;
}

TEST_F(PlayerHudTest, WindowsKeepTheirFlagsWithOrWithoutAHud) {
    player->ShowTip("Title", "first", true);
    // While a tip is up, another one changes neither the text nor the event list, which is why
    // "tipWindowUp" appears only once.
    player->ShowTip("Other", "second", true);
    EXPECT_EQ(gui.Key("tip"), "first") << "a second tip is ignored";
    EXPECT_EQ(gui.Events(), (std::vector<std::string>{"tipWindowUp"}));
    EXPECT_TRUE(player->tipUp);
    player->HideTip();
    EXPECT_FALSE(player->tipUp);
    // The argument is itself the name of the event raised on the HUD, while hiding raises
    // "closeObjective" whatever the name was.
    player->ShowObjective("newObjective");
    player->HideObjective();
    player->ShowInfo("Extra life", 6.0f);
    player->HideInfo();
    EXPECT_EQ(gui.Events(), (std::vector<std::string>{"tipWindowUp", "tipWindowDown", "newObjective", "closeObjective",
                                                      "infoWindowUp", "infoWindowDown"}));

    // Without a HUD nothing is drawn, and the flags still follow.
    player->hud = nullptr;
    player->ShowTip("Title", "text", true);
    EXPECT_TRUE(player->tipUp);
    // Sends the hiding through the script event, which must clear the flag just as the direct call
    // did, even without a HUD.
    player->ProcessEventNow(&EV_Player_HideTip);
    EXPECT_FALSE(player->tipUp);
    player->ShowObjective("newObjective");
    EXPECT_TRUE(player->objectiveUp);
    player->HideObjective();
    EXPECT_FALSE(player->objectiveUp);
    player->ShowInfo("text", 1.0f);
    player->ProcessEventNow(&EV_Player_HideInfo);
    player->ShowAudioLog();
    player->ProcessEventNow(&EV_Player_StopAudioLog);
    player->ProcessEventNow1(&EV_Player_HudEvent, "x");
    player->ProcessEventNow2(&EV_Player_SetHudParm, "k", "v");
    *game.program->returnDef->value.floatPtr = 5.0f;
    // The float comes back through the program's return value. It was set to 5 just before, so the
    // 0 read next must have been written by the event.
    player->ProcessEventNow1(&EV_Player_GetHudFloat, "k");
    EXPECT_EQ(*game.program->returnDef->value.floatPtr, 0.0f);
    // The list still has the six events raised before the HUD was removed, so none of the calls in
    // between reached the GUI.
    EXPECT_EQ(gui.Events().size(), 6u);

    player->hud = &gui;
    // The value is stored as a string and comes back as a number, 2.5.
    player->ProcessEventNow2(&EV_Player_SetHudParm, "k", "2.5");
    player->ProcessEventNow1(&EV_Player_GetHudFloat, "k");
    EXPECT_EQ(*game.program->returnDef->value.floatPtr, 2.5f);
    player->ProcessEventNow1(&EV_Player_HudEvent, "flash");
    EXPECT_EQ(gui.Events().back(), "flash");
}

TEST_F(PlayerHudTest, StatisticsScreen) {
    // The time is whole seconds split into hours, minutes and seconds: 3723000 ms is 3723 s, or 1
    // h, 2 min and 3 s. Hours start again after 24, so 25 h reads 01, and 59999 ms is cut down to
    // 59 s instead of being rounded up.
    struct Case {
        int ms;
        const char* time;
    } cases[] = {{3723000, "01:02:03"}, {25 * 3600 * 1000, "01:00:00"}, {59999, "00:00:59"}};
    game.numMonsters = 12;
    game.numMonstersKilled = 7;
    game.numSecrets = 3;
    game.numSecretsFound = 1;
    player->statDamageTaken = 42;
    for (const Case& c : cases) {
        // The level's time is the time shown, so setting it is enough to choose a case.
        game.time = c.ms;
        player->ProcessEventNow(&EV_Player_ShowStats);
        EXPECT_EQ(gui.Key("time_on_hud"), c.time) << c.ms;
    }
    EXPECT_EQ(gui.Key("killed_ratio"), "7 / 12");
    EXPECT_EQ(gui.Key("secrets_ratio"), "1 / 3");
    EXPECT_EQ(gui.Key("health_lost"), "42");
    EXPECT_EQ(gui.Events().back(), "showStats");
}

TEST_F(PlayerHudTest, HitFeedbackFlashesTheCursorAndTheAimName) {
    // The name on the HUD is looked up in the user info of the client aimed at, so entry 1 has to
    // match the mpAimClient set next.
    game.clientUserInfo[1].Set("ui_name", "Rival");
    player->mpAimClient = 1;
    player->ShowHitFeedback(game.time);
    EXPECT_EQ(cursorGui.Events(), (std::vector<std::string>{"hitTime"}));
    EXPECT_EQ(gui.Key("aim_text"), "Rival");
    EXPECT_EQ(gui.Events(), (std::vector<std::string>{"aim_flash"}));
    EXPECT_TRUE(player->mpAimHighlight);
    // Nobody is aimed at now, but client 1 was the last one. The name flashes once more and begins
    // to fade at once, which adds two events.
    player->mpAimClient = -1;
    player->lastMpAimClient = 1;
    player->ShowHitFeedback(game.time);
    EXPECT_EQ(gui.Events(), (std::vector<std::string>{"aim_flash", "aim_flash", "aim_fade"}));
    EXPECT_FALSE(player->mpAimHighlight);
    // The fade is timed by the client's real time, not by the game time passed to the call.
    EXPECT_EQ(player->mpAimFadeTime, game.realClientTime);
}

}  // namespace
