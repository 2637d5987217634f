// The player's weapon handling on the real script runtime with the shipped fists and pistol:
// the selection tables (toggle groups, toggling back, a map without weapons, stepping through
// the slots, the best weapon, the PDA tip), the two-phase switch, a client's catch-up, wanted
// and current numbers outside 0..31, the script events, and random play for 10,000 tics.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "game/ai/AI.h"
#include "game/entities/WorldSpawn.h"
#include "game/player/PlayerInventory.h"
#include "tests/game/player/WeaponTestSupport.h"

namespace {

using weapontest::WeaponTest;

// Runs the weapon code by hand: tests write the player's numbers, buttons and inventory directly,
// then advance time through Tics. The fixture owns the world entity if a test makes one.
class PlayerWeaponsTest : public WeaponTest {
protected:
    // This body runs before the base fixture is torn down, so the game's two pointers to the world
    // are cleared before the world is deleted and nothing later can follow them.
    ~PlayerWeaponsTest() override {
        if (world) {
            game.entities[ENTITYNUM_WORLD] = nullptr;
            game.world = nullptr;
            delete world;
        }
    }

    // A player with the fists as 0 and the pistol as 1, both owned, and 30 bullets; its spawn's
    // first think loaded the pistol into its own weapon entity.
    vxPlayer* Armed() {
        SpawnStart();
        vxPlayer* player = SpawnFixturePlayer(Keys({{"def_weapon1", "weapon_pistol"}}));
        // 3 is bit 0 plus bit 1. It is assigned rather than or-ed in, so whatever else the spawn
        // gave is no longer owned.
        player->inventory.weaponBits = 3;
        player->inventory.ammo[1] = 30;
        return player;
    }
    // Time moves before the update, so each UpdateWeapon sees a new time 16 ms on. Nothing else of
    // the player's frame is called here, and tests that need oldButtons set it themselves.
    void Tics(vxPlayer* player, int count) {
        for (int i = 0; i < count; i++) {
            game.time += 16;
            player->UpdateWeapon();
        }
    }
    // Tics until the current number is the wanted one and the weapon is ready; the tics taken.
    int TicsUntilSwitched(vxPlayer* player, int limit = 200) {
        // At least one tic is run even when the switch is already complete, so success is 1 or
        // more and -1 means the limit ran out; hence the callers' check for more than 0. The
        // default 200 tics are 3.2 s.
        for (int i = 1; i <= limit; i++) {
            Tics(player, 1);
            if (player->currentWeapon == player->idealWeapon && player->weapon.GetEntity()->IsReady()) {
                return i;
            }
        }
        return -1;
    }
    // Numbers 3, 5 and 7 name the fists and allow an empty supply; 3's toggle group is {3, 5, 7}.
    void ToggleGroup(vxPlayer* player) {
        for (int num : {3, 5, 7}) {
            player->spawnArgs.Set(("def_weapon" + std::to_string(num)).c_str(), "weapon_fists");
            player->spawnArgs.Set(("weapon" + std::to_string(num) + "_allowempty").c_str(), "1");
        }
        vxWeaponToggle toggle;
        strcpy(toggle.name, "weapontoggle3");
        toggle.toggleList.Append(3);
        toggle.toggleList.Append(5);
        toggle.toggleList.Append(7);
        // The key's number ties the group to a selection: SelectWeapon(3, ..., true) looks up
        // "weapontoggle3", and the list then decides which weapon is really wanted.
        player->weaponToggles.Set("weapontoggle3", toggle);
    }
    // Builds the world directly instead of spawning it, so its number, its key and both of the
    // game's pointers to it have to be filled in here. The fixture's destructor undoes this.
    void NoWeaponsWorld() {
        world = new vxWorldspawn;
        world->entityNumber = ENTITYNUM_WORLD;
        world->spawnArgs.Set("no_Weapons", "1");
        game.entities[ENTITYNUM_WORLD] = world;
        game.world = world;
    }

    vxWorldspawn* world = nullptr;
};

TEST_F(PlayerWeaponsTest, ToggleGroupsStartAfterTheWantedWeaponAndWrap) {
    vxPlayer* player = Armed();
    ToggleGroup(player);
    const int owned = (1 << 3) | (1 << 7);
    // Weapons 3 and 7 are owned and 5 is not. The forced row ends on 7, not 3, because forcing
    // takes the first entry of the search, and that search starts after the wanted 5.
    const struct {
        int ideal;
        bool force;
        int bits;
        int expected;
    } cases[] = {
        {5, false, owned, 7},  // after 5 comes 7, owned
        {7, false, owned, 3},  // after 7 the list wraps to 3
        {9, false, owned, 3},  // outside the group: from the start
        {5, false, 0, 5},      // none owned: refused, nothing changes
        {5, true, 0, 7},       // none owned but forced: the entry at the start
    };
    for (const auto& c : cases) {
        player->idealWeapon = c.ideal;
        // Each row resets the wanted number, the previous one and the owned bits, since the row
        // before may have changed them.
        player->previousWeapon = -1;
        player->inventory.weaponBits = c.bits;
        player->SelectWeapon(3, c.force, true);
        EXPECT_EQ(player->idealWeapon, c.expected) << "ideal " << c.ideal << " force " << c.force;
    }
    // Without toggle cycling the group is not read.
    player->inventory.weaponBits = owned;
    player->idealWeapon = 5;
    player->SelectWeapon(3, false, false);
    // With cycling on, the same state gave 7 in the first row; with it off, the requested 3 is
    // taken as it is.
    EXPECT_EQ(player->idealWeapon, 3);
}

TEST_F(PlayerWeaponsTest, SelectingTheWantedToggleWeaponAgainGoesBackToThePreviousOne) {
    vxPlayer* player = Armed();
    // This key makes a repeated choice of 1 a way back: 1 is wanted already, so the wanted number
    // becomes the previous one, 0.
    player->spawnArgs.Set("weapon1_toggle", "1");
    player->idealWeapon = 1;
    player->previousWeapon = 0;
    player->SelectWeapon(1, false, false);
    EXPECT_EQ(player->idealWeapon, 0);

    player->idealWeapon = 1;
    player->previousWeapon = -1;
    player->SelectWeapon(1, false, false);
    EXPECT_EQ(player->idealWeapon, 1) << "no previous weapon: it stays";

    // A previous weapon without shots that does not allow empty is not gone back to.
    player->spawnArgs.Set("def_weapon3", "weapon_pistol");
    // Both 1 and 3 name the pistol and share the empty supply. Allowing 1 to be empty leaves
    // weapon 3's lack of shots as the reason why the choice stays on 1.
    player->spawnArgs.Set("weapon1_allowempty", "1");
    player->inventory.weaponBits |= 1 << 3;
    player->inventory.ammo[1] = 0;
    player->inventory.clip[1] = 0;
    player->previousWeapon = 3;
    player->SelectWeapon(1, false, false);
    EXPECT_EQ(player->idealWeapon, 1);
}

TEST_F(PlayerWeaponsTest, SelectionRefusesWhatCannotBeChosen) {
    vxPlayer* player = Armed();
    player->idealWeapon = 0;
    // The numbers just below and just past the range, and one far outside, are refused even with
    // force and cycling both on.
    for (int num : {-1, 32, 1000}) {
        player->SelectWeapon(num, true, true);
        EXPECT_EQ(player->idealWeapon, 0) << num;
    }
    // 9 is within range, so this refusal comes from a later step, and it prints a message where
    // the numbers above were only ignored.
    player->SelectWeapon(9, true, false);
    EXPECT_EQ(player->idealWeapon, 0);
    EXPECT_NE(game.printed.find("Invalid weapon\n"), std::string::npos);

    player->inventory.weaponBits = 1;
    player->SelectWeapon(1, false, false);
    EXPECT_EQ(player->idealWeapon, 0) << "not owned";
    player->inventory.weaponBits = 3;
    // The supply and the clip are both emptied, so no shots are left in either place. Setting
    // "weapon1_allowempty" is then the one change that turns the refusal into a choice.
    player->inventory.ammo[1] = 0;
    player->inventory.clip[1] = 0;
    player->SelectWeapon(1, false, false);
    EXPECT_EQ(player->idealWeapon, 0) << "no shots, no empty allowed";
    player->spawnArgs.Set("weapon1_allowempty", "1");
    player->SelectWeapon(1, false, false);
    EXPECT_EQ(player->idealWeapon, 1);

    // A toggle group that names a number outside 0..31 chooses nothing.
    vxWeaponToggle toggle;
    strcpy(toggle.name, "weapontoggle0");
    toggle.toggleList.Append(40);
    player->weaponToggles.Set("weapontoggle0", toggle);
    // Force skips the ownership test, as the forced row of the toggle test shows, so the range is
    // what stops 40 here.
    player->SelectWeapon(0, true, true);
    EXPECT_EQ(player->idealWeapon, 1);
}

TEST_F(PlayerWeaponsTest, OnAMapWithoutWeaponsEverySelectionFlipsTheHidingAndEndsOnTheFists) {
    vxPlayer* player = Armed();
    NoWeaponsWorld();
    player->idealWeapon = 1;
    player->weaponsHidden = false;
    // Asking for the owned pistol still ends on 0. The first call turns hiding on and the second
    // turns it off again, so the flag depends on how many selections were made and not on the
    // number asked for.
    player->SelectWeapon(1, false, false);
    EXPECT_TRUE(player->weaponsHidden);
    EXPECT_EQ(player->idealWeapon, 0);
    player->SelectWeapon(1, false, false);
    EXPECT_FALSE(player->weaponsHidden);
    EXPECT_EQ(player->idealWeapon, 0);
    // Stepping does nothing there.
    player->inventory.weapInSlot[0] = 1;
    player->NextWeapon();
    EXPECT_EQ(player->idealWeapon, 0);
}

TEST_F(PlayerWeaponsTest, TheChosenPdaWithoutAPdaShowsTheTipAndChangesNothing) {
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer(Keys({{"hud", "guis/hud.gui"}, {"text_noPDA", "No PDA"}}));
    ASSERT_NE(player->hud, nullptr);
    // The test uses the literal 2 from here on, in the owned bits (7 is bits 0 to 2), the key and
    // the calls, so it stops if the PDA's number differs.
    ASSERT_EQ(player->weaponSlotPda, 2);
    player->inventory.weaponBits = 7;
    // Ownership, shots and definition are all made good, which leaves the empty list of PDAs as
    // the reason for the refusal. Adding one entry below makes the same call succeed.
    player->spawnArgs.Set("weapon2_allowempty", "1");
    game.defs["weapon_pda"] = Keys({});
    player->idealWeapon = 0;
    player->tipUp = false;
    player->SelectWeapon(2, false, false);
    EXPECT_EQ(player->idealWeapon, 0);
    EXPECT_TRUE(player->tipUp);
    const vxDict& hudState = player->hud->State();
    EXPECT_STREQ(hudState.GetString("tip"), "No PDA");
    player->inventory.pdas.Append("pda_one");
    player->SelectWeapon(2, false, false);
    EXPECT_EQ(player->idealWeapon, 2);
}

TEST_F(PlayerWeaponsTest, SteppingThroughTheSlotsFromNoSlot) {
    vxPlayer* player = Armed();
    player->spawnArgs.Set("def_weapon3", "weapon_fists");
    player->spawnArgs.Set("def_weapon4", "weapon_fists");
    player->inventory.weaponBits = (1 << 3) | (1 << 4);
    player->inventory.weapInSlot[0] = 3;
    player->inventory.weapInSlot[1] = 4;
    // Slot 0 holds 3 and slot 1 holds 4. From no slot, next enters at slot 0 and previous at slot
    // 1; from slot 1, next wraps round to 3, and from slot 0, previous wraps to 4.
    const struct {
        bool next;
        int hudSlot;
        int expected;
    } cases[] = {{true, -1, 3}, {false, -1, 4}, {true, 0, 4}, {true, 1, 3}, {false, 0, 4}, {false, 1, 3}};
    for (const auto& c : cases) {
        player->idealWeapon = 0;
        player->currentWeapon = 0;
        player->hudWeaponSlot = c.hudSlot;
        // Cleared for every row: the clock stands still in this test, so a value left by the row
        // before would pass the check for time + 150.
        player->weaponSwitchTime = 0;
        if (c.next) {
            player->NextWeapon();
        } else {
            player->PrevWeapon();
        }
        EXPECT_EQ(player->idealWeapon, c.expected) << c.next << " from " << c.hudSlot;
        EXPECT_EQ(player->weaponSwitchTime, game.time + 150);
    }

    // A slot whose weapon is not owned is warned about and passed over.
    player->inventory.weaponBits = 1 << 4;
    player->hudWeaponSlot = -1;
    player->idealWeapon = 0;
    game.warnings.clear();
    player->NextWeapon();
    EXPECT_EQ(player->idealWeapon, 4);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "Found a non-available weapon in slot 0");
}

TEST_F(PlayerWeaponsTest, TheBestWeaponIsASlotsThenTheHighestNumberWithShotsElseZero) {
    vxPlayer* player = Armed();
    // Both numbers are set together because a pending switch stops the search, as the last case
    // shows. 5 differs from every expected result, and it is what lastSelectedWeapon keeps.
    player->currentWeapon = player->idealWeapon = 5;
    player->inventory.weaponBits = 0;
    player->SelectBestWeapon();
    EXPECT_EQ(player->idealWeapon, 0) << "nothing owned has shots";
    EXPECT_EQ(player->lastSelectedWeapon, 5);

    player->inventory.weaponBits = 3;
    player->currentWeapon = player->idealWeapon = 0;
    player->SelectBestWeapon();
    EXPECT_EQ(player->idealWeapon, 1) << "the pistol has bullets";

    // Slot 1 now holds the fists. They win although the pistol has the higher number and 30
    // bullets, because the slots are looked at before the numbers.
    player->inventory.weapInSlot[1] = 0;
    player->currentWeapon = player->idealWeapon = 1;
    player->SelectBestWeapon();
    EXPECT_EQ(player->idealWeapon, 0) << "slot 1 comes first";

    player->currentWeapon = 1;
    player->idealWeapon = 0;
    // The slot is emptied again, since its fists would give the same 0. Without the pending switch
    // from 1 to 0, the search would now reach the pistol.
    player->inventory.weapInSlot[1] = -1;
    player->SelectBestWeapon();
    EXPECT_EQ(player->idealWeapon, 0) << "a switch is pending";
}

TEST_F(PlayerWeaponsTest, ASwitchPutsTheOldWeaponAwayThenLoadsAndRaisesTheNewOneInTheSameEntity) {
    vxPlayer* player = Armed();
    vxWeapon* weapon = player->weapon.GetEntity();
    ASSERT_NE(weapon, nullptr);
    EXPECT_EQ(player->currentWeapon, 1);
    ASSERT_GT(TicsUntilSwitched(player), 0);
    EXPECT_STREQ(weapon->GetWeaponDef()->GetName(), "weapon_pistol");
    EXPECT_STREQ(player->GetAnimPrefix(), "pistol");

    player->SelectWeapon(0, false, false);
    EXPECT_EQ(player->idealWeapon, 0);
    EXPECT_EQ(player->currentWeapon, 1) << "choosing changes only the wanted number";
    // Two tics are enough to see the first phase: the status is lowering while the current number
    // is still the old one.
    Tics(player, 2);
    EXPECT_EQ(weapon->GetStatus(), WP_LOWERING);
    EXPECT_EQ(player->currentWeapon, 1);
    // 0.3 s is about 19 tics of 16 ms. Two have passed already, so a count of 10 or less would
    // mean that the pistol was swapped before it was down.
    const int tics = TicsUntilSwitched(player);
    ASSERT_GT(tics, 10) << "the pistol lowers for 0.3 s";
    EXPECT_EQ(player->weapon.GetEntity(), weapon);
    EXPECT_STREQ(weapon->GetWeaponDef()->GetName(), "weapon_fists");
    EXPECT_EQ(player->previousWeapon, 1);
    EXPECT_STREQ(player->GetAnimPrefix(), "fists");
    EXPECT_TRUE(game.errors.empty());

    // And back: the clip the pistol had comes back with it.
    const int pistolClip = player->inventory.clip[1];
    player->SelectWeapon(1, false, false);
    ASSERT_GT(TicsUntilSwitched(player), 0);
    EXPECT_EQ(weapon->AmmoInClip(), pistolClip);
    EXPECT_EQ(player->previousWeapon, 0);
}

// The zoom button or the weapon script's zoom narrows the view to the held weapon's "zoomFov";
// the script's zoom ends with a weapon change and a respawn.
TEST_F(PlayerWeaponsTest, ZoomNarrowsTheViewToTheWeaponsZoomFovUntilTheWeaponChanges) {
    vxPlayer* player = Armed();
    ASSERT_GT(TicsUntilSwitched(player), 0);
    vxWeapon* weapon = player->weapon.GetEntity();
    const float zoomed = static_cast<float>(weapon->GetZoomFov());
    // If the two angles were equal, the checks below would pass without any zoom.
    ASSERT_NE(zoomed, g_fov.GetFloat());
    EXPECT_FLOAT_EQ(player->CalcFov(true), g_fov.GetFloat());

    player->userCmd.buttons = UCB_ZOOM;
    EXPECT_FLOAT_EQ(player->CalcFov(true), zoomed);
    // The argument decides whether zoom counts: with false, the held button changes nothing.
    EXPECT_FLOAT_EQ(player->CalcFov(false), g_fov.GetFloat());
    player->userCmd.buttons = 0;
    // The button is released first, so this narrowing comes from the script's flag alone.
    player->weaponZoom = true;
    EXPECT_FLOAT_EQ(player->CalcFov(true), zoomed);

    player->SelectWeapon(0, false, false);
    ASSERT_GT(TicsUntilSwitched(player), 0);
    EXPECT_FALSE(player->weaponZoom) << "a weapon change ends the old weapon's zoom";
    player->weaponZoom = true;
    player->Init(false);
    EXPECT_FALSE(player->weaponZoom) << "a respawn starts unzoomed";
}

TEST_F(PlayerWeaponsTest, SwitchingAwayFromAToggleWeaponOrThePdaKeepsThePreviousWeapon) {
    // Weapon 1 is left each time. It is a toggle weapon in the first row and the PDA's number in
    // the second, so the previous number stays 0. In the third it is neither, because
    // "weapon9_toggle" concerns another weapon, and 1 is remembered.
    const struct {
        const char* key;
        int pda;
        int expectedPrevious;
    } cases[] = {{"weapon1_toggle", -1, 0}, {"weapon9_toggle", 1, 0}, {"weapon9_toggle", -1, 1}};
    vxPlayer* player = Armed();
    const int pda = player->weaponSlotPda;
    for (const auto& c : cases) {
        player->SelectWeapon(1, false, false);
        ASSERT_GT(TicsUntilSwitched(player), 0);
        // Written only after the switch to 1 has finished, because that switch may itself record a
        // previous weapon.
        player->previousWeapon = 0;
        player->spawnArgs.Set(c.key, "1");
        player->weaponSlotPda = c.pda;
        player->SelectWeapon(0, false, false);
        ASSERT_GT(TicsUntilSwitched(player), 0);
        EXPECT_EQ(player->currentWeapon, 0);
        EXPECT_EQ(player->previousWeapon, c.expectedPrevious) << c.key << " pda " << c.pda;
        // The key and the PDA's number are put back for each row, or the first row's toggle would
        // also hold in the rows that follow.
        player->spawnArgs.Delete(c.key);
        player->weaponSlotPda = pda;
    }
}

TEST_F(PlayerWeaponsTest, AClientCatchesUpWithTheWantedWeaponAtOnce) {
    vxPlayer* player = Armed();
    ASSERT_GT(TicsUntilSwitched(player), 0);
    player->idealWeapon = 0;
    // With this flag the current number changes within one tic, where an ordinary switch lowers
    // the pistol for more than ten. The same tic clears the flag and weaponGone.
    player->weaponCatchup = true;
    player->weaponGone = true;
    Tics(player, 1);
    EXPECT_EQ(player->currentWeapon, 0);
    EXPECT_FALSE(player->weaponCatchup);
    EXPECT_FALSE(player->weaponGone);
    EXPECT_STREQ(player->weapon.GetEntity()->GetWeaponDef()->GetName(), "weapon_fists");
    EXPECT_STREQ(player->GetAnimPrefix(), "fists");
}

TEST_F(PlayerWeaponsTest, NumbersOutsideTheInventoryNeverIndexIt) {
    vxPlayer* player = Armed();
    ASSERT_GT(TicsUntilSwitched(player), 0);
    // 32 is the first number past the range, while -2 and 1 << 20 lie further out on either side.
    // Each is replaced by the current number, so the pistol stays in hand.
    for (int bad : {32, -2, 1 << 20}) {
        player->idealWeapon = bad;
        Tics(player, 3);
        EXPECT_EQ(player->currentWeapon, 1) << bad;
        EXPECT_EQ(player->idealWeapon, 1) << "a wanted number outside 0..31 is dropped";
    }
    // A current number outside 0..31 writes no clip, and the switch away still completes.
    player->currentWeapon = 40;
    player->idealWeapon = 0;
    ASSERT_GT(TicsUntilSwitched(player), 0);
    EXPECT_EQ(player->currentWeapon, 0);
    EXPECT_TRUE(game.errors.empty());
}

TEST_F(PlayerWeaponsTest, FiringBeginsTheAttackAndReleasingEndsIt) {
    vxPlayer* player = Armed();
    ASSERT_GT(TicsUntilSwitched(player), 0);
    vxWeapon* weapon = player->weapon.GetEntity();
    player->userCmd.buttons = UCB_ATTACK;
    Tics(player, 1);
    EXPECT_TRUE(*weapon->WEAPON_ATTACK);
    EXPECT_TRUE(*player->aiAttackHeld);
    // Records the press as the previous tic's buttons, so the cleared command reads as a release.
    // Tics does not carry the buttons over.
    player->oldButtons = UCB_ATTACK;
    player->userCmd.buttons = 0;
    Tics(player, 1);
    EXPECT_FALSE(*weapon->WEAPON_ATTACK);
    EXPECT_FALSE(*player->aiAttackHeld);
}

// The talk hook is a plain function pointer, so RecordTalk leaves its arguments in these globals.
// The test clears talkedCharacter first, so a value from an earlier call cannot pass.
vxEntity* talkedCharacter = nullptr;
vxPlayer* talkedPlayer = nullptr;
void RecordTalk(vxEntity* character, vxPlayer* player) {
    talkedCharacter = character;
    talkedPlayer = player;
}

TEST_F(PlayerWeaponsTest, ALivingCharacterInFocusTakesThePressInsteadOfTheWeapon) {
    vxPlayer* player = Armed();
    ASSERT_GT(TicsUntilSwitched(player), 0);
    vxWeapon* weapon = player->weapon.GetEntity();
    // The character lives on the stack and is entered into the game's tables by hand. The player
    // and the game outlive it, so the last two lines of the test remove both pointers to it.
    vxEntity character;
    character.entityNumber = 51;
    character.health = 10;
    game.entities[51] = &character;
    game.spawnIds[51] = 4;
    player->focusCharacter = &character;
    vxAI::TalkTo = RecordTalk;
    talkedCharacter = nullptr;
    player->userCmd.buttons = UCB_ATTACK;
    // No button was down before, which makes this a fresh press; the press is what starts the
    // talk.
    player->oldButtons = 0;
    Tics(player, 1);
    // The hook is static, so it is taken out right after the one tic that needs it and before any
    // check.
    vxAI::TalkTo = nullptr;
    EXPECT_EQ(talkedCharacter, &character);
    EXPECT_EQ(talkedPlayer, player);
    EXPECT_TRUE(player->buttonMask & UCB_ATTACK);
    EXPECT_FALSE(*weapon->WEAPON_ATTACK) << "the weapon does not fire";
    EXPECT_TRUE(weapon->hide) << "and is lowered";

    // A dead character leaves the weapon to the fight again.
    character.health = 0;
    // The attack button is still down in the command; clearing the old buttons makes it a new
    // press, which now reaches the weapon because the character's health is 0.
    player->oldButtons = 0;
    Tics(player, 1);
    EXPECT_TRUE(*weapon->WEAPON_ATTACK);
    EXPECT_FALSE(weapon->hide);
    player->focusCharacter = nullptr;
    game.entities[51] = nullptr;
}

TEST_F(PlayerWeaponsTest, TheScriptEventsAnswerAndSelectByName) {
    vxPlayer* player = Armed();
    player->idealWeapon = 0;
    player->ProcessEventNow1(&EV_Player_SelectWeapon, vxEventArg("weapon_pistol"));
    EXPECT_EQ(player->idealWeapon, 1);
    EXPECT_EQ(player->lastSelectedWeapon, 0);
    game.warnings.clear();
    player->ProcessEventNow1(&EV_Player_SelectWeapon, vxEventArg("weapon_rocket"));
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "player1 is not carrying weapon 'weapon_rocket'");
    EXPECT_EQ(player->SlotForWeaponName("weapon_pistol"), 1);
    // Names are compared with regard to case, so the capitals make this an unknown weapon.
    EXPECT_EQ(player->SlotForWeaponName("Weapon_Pistol"), -1);

    player->ProcessEventNow(&EV_Player_DisableWeapon);
    EXPECT_FALSE(player->weaponEnabled);
    // The fists are owned and need no further setup, so the disabled weapon is what keeps the
    // wanted number at 1.
    player->SelectWeapon(0, false, false);
    EXPECT_EQ(player->idealWeapon, 1) << "a disabled weapon is not chosen";
    player->ProcessEventNow(&EV_Player_EnableWeapon);
    EXPECT_TRUE(player->weaponEnabled);

    game.isClient = true;
    game.warnings.clear();
    player->ProcessEventNow1(&EV_Player_SelectWeapon, vxEventArg("weapon_fists"));
    // Set back before the checks, because a failing ASSERT leaves the test at once and would skip
    // a later reset.
    game.isClient = false;
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "Cannot switch weapons from script in multiplayer");
    EXPECT_EQ(player->idealWeapon, 1);
}

TEST_F(PlayerWeaponsTest, HitTimesFlipTheToggleOnlyWhenNew) {
    vxPlayer* player = Armed();
    player->lastHitToggle = false;
    // The flag starts false: 500 is new and flips it to true, the second 500 leaves it, and 600
    // flips it back to false. The final 0 is stored as the time but flips nothing.
    player->SetLastHitTime(500);
    EXPECT_TRUE(player->lastHitToggle);
    player->SetLastHitTime(500);
    EXPECT_TRUE(player->lastHitToggle);
    player->SetLastHitTime(600);
    EXPECT_FALSE(player->lastHitToggle);
    player->SetLastHitTime(0);
    EXPECT_EQ(player->lastHitTime, 0);
    EXPECT_FALSE(player->lastHitToggle);
}

TEST_F(PlayerWeaponsTest, TheMovementFlagsFollowTheMotionAfterDamageElseTheCommand) {
    vxPlayer* player = Armed();
    // With an identity view axis the velocity can be read directly: positive x is forward and
    // positive y is left.
    player->SetViewAxis(mat3Identity);
    *player->aiOnGround = 1;
    // Below 500 ms after damage, velocity decides, and 20.02 counts while 20.0 does not. From 500
    // ms on, the command decides, but only above a horizontal speed of 5: 5.01 passes and 5.0 does
    // not. In the last row the influence level clears all four flags although both sources show
    // movement.
    const struct {
        int sinceDamage;
        vxVec3 velocity;
        float horizontalSpeed;
        int forwardMove, rightMove;
        int influence;
        bool forward, backward, left, right;
    } cases[] = {
        {499, vxVec3(20.02f, 0, 0), 0.0f, 0, 0, 0, true, false, false, false},
        {499, vxVec3(20.0f, -20.02f, 0), 0.0f, 0, 0, 0, false, false, false, true},
        {499, vxVec3(-21.0f, 21.0f, 0), 0.0f, 0, 0, 0, false, true, true, false},
        {500, vxVec3(40.0f, 0, 0), 5.01f, -10, -10, 0, false, true, true, false},
        {500, vxVec3(40.0f, 0, 0), 5.0f, 10, 10, 0, false, false, false, false},
        {100, vxVec3(40.0f, 0, 0), 9.0f, 10, 10, 1, false, false, false, false},
    };
    for (const auto& c : cases) {
        // The age is counted back from the current time, so 499 and 500 fall on either side of the
        // limit without moving the clock.
        player->lastDamageTime = game.time - c.sinceDamage;
        player->physics.SetLinearVelocity(c.velocity);
        player->horizontalSpeed = c.horizontalSpeed;
        player->userCmd.forwardMove = static_cast<int8_t>(c.forwardMove);
        player->userCmd.rightMove = static_cast<int8_t>(c.rightMove);
        player->influenceLevel = c.influence;
        player->UpdateMovementFlags();
        EXPECT_EQ(*player->aiForward != 0, c.forward) << c.sinceDamage << " " << c.horizontalSpeed;
        EXPECT_EQ(*player->aiBackward != 0, c.backward) << c.sinceDamage << " " << c.horizontalSpeed;
        EXPECT_EQ(*player->aiStrafeLeft != 0, c.left) << c.sinceDamage << " " << c.horizontalSpeed;
        EXPECT_EQ(*player->aiStrafeRight != 0, c.right) << c.sinceDamage << " " << c.horizontalSpeed;
    }
    player->influenceLevel = 0;
    player->health = 0;
    player->UpdateMovementFlags();
    EXPECT_EQ(*player->aiDead, 1);
}

TEST_F(PlayerWeaponsTest, TheHomingCubeCannotComeBackWhileItsMissileFlies) {
    vxPlayer* player = Armed();
    ASSERT_GT(TicsUntilSwitched(player), 0);
    // Gives the cube's number to the fists, which are owned and load without trouble, so the
    // missile is the only thing that can stop the switch.
    player->weaponSlotHomingCube = 0;
    vxEntity missile;
    missile.entityNumber = 50;
    game.entities[50] = &missile;
    game.spawnIds[50] = 3;
    // While this missile is set, a wanted 0 is put back to the current 1 within one tic. Once it
    // is cleared below, the same wish stands.
    player->SetHomingCube(&missile);
    player->idealWeapon = 0;
    Tics(player, 1);
    EXPECT_EQ(player->idealWeapon, 1);
    player->SetHomingCube(nullptr);
    // The missile is a local variable, so the game's table must not keep its address past the end
    // of the test.
    game.entities[50] = nullptr;
    player->idealWeapon = 0;
    Tics(player, 1);
    EXPECT_EQ(player->idealWeapon, 0);
}

// Random impulses, buttons, gifts and snapshot-like writes of the wanted number for 10,000
// tics: no number outside 0..31 is ever current, a completed switch lands on the wanted
// number, and no clip falls below -1.
TEST_F(PlayerWeaponsTest, RandomPlayKeepsTheNumbersAndClipsSound) {
    // The pistol's shots need no projectile here: the play is about the numbers.
    game.defs["weapon_pistol"].Delete("def_projectile");
    vxPlayer* player = Armed();
    // The fixture's PDA has no definition to load: choosing it only prints.
    player->spawnArgs.Delete("def_weapon2");
    // Both slots are filled so that stepping has weapons to choose; cases 1 and 2 would otherwise
    // find nothing there.
    player->inventory.weapInSlot[0] = 0;
    player->inventory.weapInSlot[1] = 1;
    // The fixed seed gives the same sequence on every run, so the tic number in a failure message
    // can be reached again. Adding or reordering a draw changes all the play after it.
    std::mt19937 rng(1234);
    int switches = 0;
    for (int tic = 0; tic < 10000; tic++) {
        // Taken before the random input, so the comparison after the update covers the whole tic.
        const int previousCurrent = player->currentWeapon;
        // The old buttons must be copied before the new ones are drawn, or presses and releases
        // would never show.
        player->oldButtons = player->userCmd.buttons;
        player->userCmd.buttons = static_cast<uint8_t>(rng() & (UCB_ATTACK | (1 << 5)));
        switch (rng() % 16) {
            case 0: player->PerformImpulse(static_cast<int>(rng() % 13)); break;
            case 1: player->NextWeapon(); break;
            case 2: player->PrevWeapon(); break;
            // This may take away the weapon in hand, or both weapons at once, in the middle of a
            // switch.
            case 3: player->inventory.weaponBits = static_cast<int>(rng() & 3); break;
            case 4: player->inventory.ammo[1] = static_cast<int>(rng() % 40); break;
            // The cast comes before the subtraction because the generator's numbers are unsigned.
            // The result runs from -20 to 59, so many draws fall outside 0..31 and have to be
            // dropped by the update.
            case 5: player->idealWeapon = static_cast<int>(rng() % 80) - 20; break;
            case 6: player->SelectBestWeapon(); break;
            case 7: player->Reload(); break;
            default: break;
        }
        game.time += 16;
        player->UpdateWeapon();
        // -1 is allowed as "no weapon"; any other number outside the range would index past the
        // inventory.
        ASSERT_TRUE(player->currentWeapon == -1 || (player->currentWeapon >= 0 && player->currentWeapon < 32))
            << "tic " << tic;
        // The current number may only change by finishing a switch, and at that moment it must
        // equal the wanted one.
        if (player->currentWeapon != previousCurrent) {
            ASSERT_EQ(player->currentWeapon, player->idealWeapon) << "tic " << tic;
            switches++;
        }
        // Every clip is checked, not just the two in use, so a write under a wrong number is also
        // caught if it goes below -1.
        for (int i = 0; i < MAX_WEAPONS; i++) {
            ASSERT_GE(player->inventory.clip[i], -1) << "tic " << tic << " weapon " << i;
        }
    }
    // Guards the play itself: if no switch ever finished, the check inside the loop would never
    // have run.
    EXPECT_GT(switches, 3) << "the play switched weapons";
    EXPECT_TRUE(game.errors.empty());
}

}  // namespace
