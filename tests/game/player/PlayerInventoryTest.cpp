// The inventory: its edge cases as one table (gifts at and below the maximum, weapon lists,
// the "newWeapon" HUD interval, multiplayer gifts, pickup lines, ammunition use and shots,
// taking weapons away, armour decay), the pickup-name network event, the unknown-weapon errors,
// and the persistent dictionary: its keys in order, the round trip, the defaults, the initial
// weapons and counts that name more entries than the dictionary holds.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "core/lib/LangDict.h"
#include "game/SysCvar.h"
#include "game/entities/WorldSpawn.h"
#include "tests/game/player/InventoryTestSupport.h"
#include "tests/support/TestCommon.h"

namespace {

class PlayerInventoryTest : public InventoryTest {
protected:
    // Calls the inventory directly, without the player's own handling of health, stamina and the
    // like. The weapon list comes from the player's spawn arguments, and the HUD is told of new
    // weapons unless the caller says otherwise.
    bool Give(const char* stat, const char* value, bool updateHud = true) {
        return inv().Give(player.get(), player->spawnArgs, stat, value, updateHud);
    }
};

// One row of the table below: prepare a cleared inventory, run one operation, compare its result,
// then look at the inventory and the warnings.
struct vxInventoryCase {
    const char* what;
    std::function<void(vxPlayerInventory&)> setup;  // may be empty
    // Runs after setup. It may hold expectations of its own, in which case it simply returns true.
    std::function<bool()> act;
    bool result;
    // May be empty as well, for rows in which the result and the warnings say everything.
    std::function<void(const vxPlayerInventory&)> check;
    // Compared as a whole, so an empty list demands that no warning was issued.
    std::vector<std::string> warnings;
};

TEST_F(PlayerInventoryTest, EdgeCases) {
    vxPlayerInventory& in = inv();
    // Returns a function instead of giving at once, because the gift must wait until the row's
    // setup has run. The two pointers are kept as they are, which suits string literals and the
    // null list.
    const auto give = [this](const char* stat, const char* value) {
        return [this, stat, value] { return Give(stat, value); };
    };
    const std::vector<vxInventoryCase> cases = {
        {"ammo without a maximum is refused",
         nullptr,
         give("ammo_cells", "5"),
         false,
         [](const vxPlayerInventory& i) { EXPECT_EQ(i.ammo[AMMO_CELLS], 0); },
         {}},
        {"unless the amount is negative",
         [](vxPlayerInventory& i) { i.ammo[AMMO_CELLS] = -1; },
         give("AMMO_CELLS", "5"),
         true,
         [](const vxPlayerInventory& i) { EXPECT_EQ(i.ammo[AMMO_CELLS], 4); },
         {}},
        {"ammo at its maximum is refused",
         [](vxPlayerInventory& i) { i.ammo[AMMO_BULLETS] = 100; },
         give("ammo_bullets", "5"),
         false,
         [](const vxPlayerInventory& i) {
             // A refused gift leaves both the amount and the pulse alone.
             EXPECT_EQ(i.ammo[AMMO_BULLETS], 100);
             EXPECT_FALSE(i.ammoPulse);
         },
         {}},
        {"a gift of 0 ammo is taken and changes nothing",
         nullptr,
         give("ammo_bullets", "0"),
         true,
         [](const vxPlayerInventory& i) {
             // Being taken and having an effect are separate: the result is true, yet nothing
             // pulses and no pickup line is queued.
             EXPECT_EQ(i.ammo[AMMO_BULLETS], 0);
             EXPECT_FALSE(i.ammoPulse);
             EXPECT_EQ(i.pickupNotices.Num(), 0);
         },
         {}},
        {"ammo is clamped to the maximum, pulses and names its display name",
         [](vxPlayerInventory& i) { i.ammo[AMMO_BULLETS] = 90; },
         give("ammo_bullets", "25"),
         true,
         [](const vxPlayerInventory& i) {
             // 90 + 25 would be 115, and the maximum of 100 cuts it.
             EXPECT_EQ(i.ammo[AMMO_BULLETS], 100);
             EXPECT_TRUE(i.ammoPulse);
             // Stops the row if the line is absent, since the checks below index the list.
             ASSERT_EQ(i.pickupNotices.Num(), 1);
             EXPECT_STREQ(i.pickupNotices[0].name.c_str(), "Bullets");
             EXPECT_STREQ(i.pickupNotices[0].icon.c_str(), "");
         },
         {}},
        {"ammo without a display name queues no line",
         [](vxPlayerInventory& i) { i.ammo[AMMO_CELLS] = -5; },
         give("ammo_cells", "1"),
         true,
         [](const vxPlayerInventory& i) { EXPECT_EQ(i.pickupNotices.Num(), 0); },
         {}},
        {"a gift of 0 armour below the maximum is taken and changes nothing",
         [](vxPlayerInventory& i) { i.nextArmorDepleteTime = 77; },
         give("armor", "0"),
         true,
         [](const vxPlayerInventory& i) {
             EXPECT_EQ(i.armor, 0);
             // 77 is only a marker. A gift of 0 must not restart the decay, so the marker has to
             // survive.
             EXPECT_EQ(i.nextArmorDepleteTime, 77);
             EXPECT_FALSE(i.armorPulse);
         },
         {}},
        {"armour is clamped and restarts the decay",
         [](vxPlayerInventory& i) {
             i.armor = 90;
             i.nextArmorDepleteTime = 77;
         },
         give("Armor", "25"),
         true,
         [](const vxPlayerInventory& i) {
             EXPECT_EQ(i.armor, 100);
             // 0 means that nothing is scheduled. The next DepleteArmor then starts a full
             // interval instead of using the old time.
             EXPECT_EQ(i.nextArmorDepleteTime, 0);
             EXPECT_TRUE(i.armorPulse);
         },
         {}},
        {"armour at its maximum is refused",
         [](vxPlayerInventory& i) { i.armor = 100; },
         give("armor", "5"),
         false,
         nullptr,
         {}},
        {"two weapons separated by a comma",
         nullptr,
         give("weapon", "weapon_pistol,weapon_shotgun"),
         true,
         [](const vxPlayerInventory& i) {
             // Each weapon is one bit at its own index, so several names in one gift add up to a
             // mask.
             EXPECT_EQ(i.weaponBits, (1 << PISTOL) | (1 << SHOTGUN));
             EXPECT_TRUE(i.weaponPulse);
         },
         {}},
        {"an unknown name among three: the other two, one warning each",
         nullptr,
         give("weapon", "weapon_fists,weapon_bfg,weapon_plasma,weapon_Pistol"),
         true,
         [](const vxPlayerInventory& i) { EXPECT_EQ(i.weaponBits, (1 << FISTS) | (1 << PLASMA)); },
         {"Unknown weapon 'weapon_bfg'", "Unknown weapon 'weapon_Pistol'"}},
        {"an owned weapon is not given again in single player",
         [](vxPlayerInventory& i) { i.weaponBits = 1 << PISTOL; },
         give("weapon", "weapon_pistol"),
         false,
         [](const vxPlayerInventory& i) { EXPECT_FALSE(i.weaponPulse); },
         {}},
        {"an empty list names no weapon",
         nullptr,
         give("weapon", ""),
         false,
         [](const vxPlayerInventory& i) { EXPECT_EQ(i.weaponBits, 0); },
         {}},
        {"a null list is refused", nullptr, give("weapon", nullptr), false, nullptr, {}},
        {"a second newWeapon within 1000 ms is suppressed, the weapon still given",
         [this](vxPlayerInventory& i) {
             // Exactly 1000 ms have passed, which is still inside the interval. The next row uses
             // 1001 and gets its announcement.
             i.lastWeaponGiveTime = game.time - 1000;
             // A marker that the suppressed announcement must leave in place.
             hud.state.Set("newWeapon", "9");
         },
         give("weapon", "weapon_shotgun"),
         true,
         [this](const vxPlayerInventory& i) {
             EXPECT_EQ(i.weaponBits, 1 << SHOTGUN);
             EXPECT_TRUE(i.weaponPulse);
             // The time of the last announcement does not move when one is suppressed, so a run of
             // quick gifts cannot put off the next announcement for ever.
             EXPECT_EQ(i.lastWeaponGiveTime, game.time - 1000);
             EXPECT_TRUE(hud.namedEvents.empty());
             EXPECT_EQ(hud.state.GetInt("newWeapon"), 9);
         },
         {}},
        {"after 1000 ms the HUD hears of it",
         [this](vxPlayerInventory& i) { i.lastWeaponGiveTime = game.time - 1001; },
         give("weapon", "weapon_shotgun"),
         true,
         [this](const vxPlayerInventory& i) {
             EXPECT_EQ(i.lastWeaponGiveTime, game.time);
             EXPECT_EQ(hud.namedEvents, std::vector<std::string>{"newWeapon"});
             // The HUD key carries the index of the weapon, not its name.
             EXPECT_EQ(hud.state.GetInt("newWeapon"), SHOTGUN);
         },
         {}},
        {"without updateHud the HUD hears nothing",
         nullptr,
         [this] { return Give("weapon", "weapon_shotgun", false); },
         true,
         [this](const vxPlayerInventory& i) {
             // Without the HUD the interval is not started either, so a later gift can still be
             // announced.
             EXPECT_EQ(i.lastWeaponGiveTime, 0);
             EXPECT_TRUE(hud.namedEvents.empty());
         },
         {}},
        {"in multiplayer an owned weapon without ammo is skipped, one with ammo given again",
         [this](vxPlayerInventory& i) {
             game.isMultiplayer = true;
             // Both weapons are owned, but the gift names only the fists. They use no ammunition,
             // so the gift has nothing to offer and is refused.
             i.weaponBits = (1 << FISTS) | (1 << PISTOL);
         },
         give("weapon", "weapon_fists"),
         false,
         nullptr,
         {}},
        {"in multiplayer an owned weapon that uses ammo is given again",
         [this](vxPlayerInventory& i) {
             game.isMultiplayer = true;
             // The pistol uses ammunition, so in multiplayer owning it does not stop the gift as
             // it does in single player.
             i.weaponBits = 1 << PISTOL;
         },
         give("weapon", "weapon_pistol"),
         true,
         [](const vxPlayerInventory& i) { EXPECT_TRUE(i.weaponPulse); },
         {}},
        {"frenzy of 0 seconds takes the definition's time",
         nullptr,
         give("frenzy", "0"),
         true,
         [this](const vxPlayerInventory& i) {
             // Bit 0 is set for the power-up. A duration of 0 is replaced by the definition's 10
             // seconds, so the end lies 10000 ms ahead.
             EXPECT_EQ(i.powerUpBits, 1);
             EXPECT_EQ(i.powerUpEndTime[POWERUP_FRENZY], game.time + 10000);
         },
         {}},
        {"mega for 2.5 seconds",
         nullptr,
         give("MEGA", "2.5"),
         true,
         [this](const vxPlayerInventory& i) {
             // The value 4 is bit 2, and 2.5 seconds become 2500 ms. The stat is matched without
             // regard to case.
             EXPECT_EQ(i.powerUpBits, 4);
             EXPECT_EQ(i.powerUpEndTime[POWERUP_MEGAHEALTH], game.time + 2500);
         },
         {}},
        {"inclip_ is taken and changes nothing",
         nullptr,
         give("inclip_ammo_bullets", "4"),
         true,
         [](const vxPlayerInventory& i) { EXPECT_EQ(i.clip[PISTOL], -1); },
         {}},
        {"item, icon and name are ignored quietly",
         nullptr,
         [this] { return Give("item", "1") || Give("ICON", "x") || Give("name", "y"); },
         false,
         nullptr,
         {}},
        {"an unknown stat is a warning",
         nullptr,
         give("speed", "1"),
         false,
         nullptr,
         {"Unknown stat 'speed' added to player's inventory"}},
        {"two identical pickup lines in a row are queued once",
         nullptr,
         [this] {
             // Only the names are compared, and without regard to case, so the different icons do
             // not make the second line new.
             inv().AddPickupNotice("Shells", "i1", player.get());
             inv().AddPickupNotice("SHELLS", "i2", player.get());
             return true;
         },
         true,
         [](const vxPlayerInventory& i) { EXPECT_EQ(i.pickupNotices.Num(), 1); },
         {}},
        {"a different line in between lets the first come again",
         nullptr,
         [this] {
             // Each line is compared with the one queued just before it, not with the whole list,
             // so all three stay.
             inv().AddPickupNotice("Shells", "", player.get());
             inv().AddPickupNotice("Cells", "", player.get());
             inv().AddPickupNotice("Shells", "", player.get());
             return true;
         },
         true,
         [](const vxPlayerInventory& i) { EXPECT_EQ(i.pickupNotices.Num(), 3); },
         {}},
        {"using 3 rounds of 2 fails and leaves 2",
         [](vxPlayerInventory& i) { i.ammo[AMMO_SHELLS] = 2; },
         [this] { return inv().ConsumeAmmo(AMMO_SHELLS, 3); },
         false,
         [](const vxPlayerInventory& i) {
             // Use is all or nothing: two rounds cannot pay for part of a shot that needs three,
             // and a failed use does not count as the last one.
             EXPECT_EQ(i.ammo[AMMO_SHELLS], 2);
             EXPECT_EQ(i.lastAmmoUseTime, 0);
         },
         {}},
        {"using 3 rounds of 5 leaves 2 and notes the time",
         [](vxPlayerInventory& i) { i.ammo[AMMO_SHELLS] = 5; },
         [this] { return inv().ConsumeAmmo(AMMO_SHELLS, 3); },
         true,
         [this](const vxPlayerInventory& i) {
             EXPECT_EQ(i.ammo[AMMO_SHELLS], 2);
             EXPECT_EQ(i.lastAmmoUseTime, game.time);
         },
         {}},
        {"unlimited ammunition always serves",
         [](vxPlayerInventory& i) { i.ammo[AMMO_SHELLS] = -1; },
         [this] { return inv().ConsumeAmmo(AMMO_SHELLS, 3) && inv().ConsumeAmmo(AMMO_SHELLS, 0); },
         true,
         [](const vxPlayerInventory& i) {
             // An unlimited supply is never counted down. The time of the last use stays at 0 too,
             // unlike after a use that is paid for.
             EXPECT_EQ(i.ammo[AMMO_SHELLS], -1);
             EXPECT_EQ(i.lastAmmoUseTime, 0);
         },
         {}},
        {"shots: ammo over the amount per shot, -1 for none or unlimited",
         [](vxPlayerInventory& i) {
             i.ammo[AMMO_SHELLS] = 7;
             i.ammo[AMMO_CELLS] = -1;
         },
         [this] {
             // 7 / 3 leaves two whole shots. An amount of 0 per shot, no ammunition type, or a
             // supply of -1 has no number of shots, and -1 says so without a division.
             EXPECT_EQ(inv().AvailableShots(AMMO_SHELLS, 3), 2);
             EXPECT_EQ(inv().AvailableShots(AMMO_SHELLS, 0), -1);
             EXPECT_EQ(inv().AvailableShots(AMMO_NONE, 1), -1);
             EXPECT_EQ(inv().AvailableShots(AMMO_CELLS, 1), -1);
             return true;
         },
         true,
         nullptr,
         {}},
        {"shots of a weapon with its clip; a clip never set adds nothing",
         [](vxPlayerInventory& i) {
             i.ammo[AMMO_BULLETS] = 10;
             i.clip[PISTOL] = 5;
             i.ammo[AMMO_SHELLS] = 7;
         },
         [this] {
             // At one round a shot, 10 in supply and 5 in the clip make 15. The shotgun needs 3 a
             // shot, so 7 rounds give 2, and its unset clip of -1 must not be added to them. The
             // fists use no ammunition and give -1.
             EXPECT_EQ(inv().AvailableShotsForWeapon("weapon_pistol", true, player.get()), 15);
             EXPECT_EQ(inv().AvailableShotsForWeapon("weapon_pistol", false, player.get()), 10);
             EXPECT_EQ(inv().AvailableShotsForWeapon("weapon_shotgun", true, player.get()), 2);
             EXPECT_EQ(inv().AvailableShotsForWeapon("weapon_fists", true, player.get()), -1);
             return true;
         },
         true,
         nullptr,
         {}},
        {"unlimited ammunition with a one-round clip stays unlimited",
         [](vxPlayerInventory& i) {
             // Adding the clip of 1 to the -1 would give 0, which reads as no shots left. The
             // check for unlimited ammunition has to come before the sum.
             i.ammo[AMMO_CELLS] = -1;
             i.clip[PLASMA] = 1;
         },
         [this] { return inv().AvailableShotsForWeapon("weapon_plasma", true, player.get()) == -1; },
         true,
         nullptr,
         {}},
        {"taking a weapon that uses ammo keeps the ammo, forgets the clip and frees its slot",
         [](vxPlayerInventory& i) {
             i.weaponBits = (1 << PISTOL) | (1 << SHOTGUN);
             i.ammo[AMMO_BULLETS] = 40;
             i.clip[PISTOL] = 8;
             i.weapInSlot[0] = SHOTGUN;
             i.weapInSlot[1] = PISTOL;
         },
         [this] {
             // The flag is passed by address and starts as true. Taking a weapon that uses
             // ammunition clears it, so this row expects false, while the row with the fists
             // expects true.
             bool flag = true;
             // The name is matched here without regard to case, unlike in a gift, where
             // "weapon_Pistol" is unknown. The -1 shows that the weapon is given by name.
             inv().RemoveWeapon(player->spawnArgs, "WEAPON_PISTOL", -1, &flag);
             return flag;
         },
         false,
         [](const vxPlayerInventory& i) {
             EXPECT_EQ(i.ammo[AMMO_BULLETS], 40);
             EXPECT_EQ(i.clip[PISTOL], -1);
             EXPECT_EQ(i.weaponBits, 1 << SHOTGUN);
             EXPECT_EQ(i.weapInSlot[0], SHOTGUN);
             // Only the slot that held the pistol is freed, and the other weapon keeps its own.
             EXPECT_EQ(i.weapInSlot[1], -1);
         },
         {}},
        {"taking fists by number keeps the flag",
         [](vxPlayerInventory& i) { i.weaponBits = 1 << FISTS; },
         [this] {
             bool flag = true;
             // With a null name the number chooses the weapon.
             inv().RemoveWeapon(player->spawnArgs, nullptr, FISTS, &flag);
             return flag;
         },
         true,
         [](const vxPlayerInventory& i) { EXPECT_EQ(i.weaponBits, 0); },
         {}},
        {"owned weapons using an ammunition",
         [](vxPlayerInventory& i) { i.weaponBits = (1 << FISTS) | (1 << PISTOL) | (1 << HOMINGCUBE) | (1 << 20); },
         [this] {
             EXPECT_EQ(inv().CountWeaponsUsingAmmo(player->spawnArgs, AMMO_BULLETS), 1);
             // The fists and the homing cube share AMMO_NONE. Bit 20 is set as well but has no
             // definition, so it is passed over and the count stays at 2.
             EXPECT_EQ(inv().CountWeaponsUsingAmmo(player->spawnArgs, AMMO_NONE), 2);
             int required = -1;
             // The index is the return value, and the rounds for one shot come back through the
             // pointer: 3 for the shotgun.
             EXPECT_EQ(inv().AmmoIndexForWeapon("weapon_shotgun", &required), AMMO_SHELLS);
             EXPECT_EQ(required, 3);
             EXPECT_EQ(inv().WeaponIndexForAmmoName(player->spawnArgs, "AMMO_SHELLS"), SHOTGUN);
             // A name that no weapon uses gives -1, not an error.
             EXPECT_EQ(inv().WeaponIndexForAmmoName(player->spawnArgs, "ammo_rockets"), -1);
             return true;
         },
         true,
         nullptr,
         {}},
        // Hostile definitions and scripts: each sum once overflowed (signed overflow) and wrapped.
        {"a huge armour gift saturates",
         [](vxPlayerInventory& i) {
             // 90 plus 2147483647 does not fit in an int, and the maximum itself is INT_MAX, so
             // the result must stop there.
             i.armor = 90;
             i.maxArmor = INT_MAX;
         },
         give("armor", "2147483647"),
         true,
         [](const vxPlayerInventory& i) { EXPECT_EQ(i.armor, INT_MAX); },
         {}},
        {"a huge decay stops at the floor",
         [](vxPlayerInventory& i) {
             // Only 10 lie between the armour and its floor, so taking off INT_MAX directly would
             // pass the smallest int.
             i.armor = INT_MIN + 10;
             i.depleteArmor = INT_MIN;
             i.depleteRate = 0.5f;
             i.depleteAmount = INT_MAX;
             // A time that is not 0 and is already past at 5000 makes the single call below take
             // armour off, where 0 would only schedule it.
             i.nextArmorDepleteTime = 1;
         },
         [this] {
             inv().DepleteArmor();
             return inv().armor == INT_MIN;
         },
         true,
         nullptr,
         {}},
        {"a negative use of a full supply saturates",
         [](vxPlayerInventory& i) { i.ammo[AMMO_SHELLS] = INT_MAX; },
         [this] { return inv().ConsumeAmmo(AMMO_SHELLS, -1) && inv().ammo[AMMO_SHELLS] == INT_MAX; },
         true,
         nullptr,
         {}},
        {"shots of a full supply and a full clip saturate",
         [](vxPlayerInventory& i) {
             // The two amounts are each the largest int, so their sum has to stop at INT_MAX
             // rather than turn negative.
             i.ammo[AMMO_BULLETS] = INT_MAX;
             i.clip[PISTOL] = INT_MAX;
         },
         [this] { return inv().AvailableShotsForWeapon("weapon_pistol", true, player.get()) == INT_MAX; },
         true,
         nullptr,
         {}},
        {"armour decays to its floor in steps",
         [](vxPlayerInventory& i) {
             // One step of 3 would bring 52 to 49, so the floor of 50 cuts it to 2. The rate is in
             // seconds, and 0.5 makes the interval 500 ms.
             i.armor = 52;
             i.depleteArmor = 50;
             i.depleteRate = 0.5f;
             i.depleteAmount = 3;
         },
         [this] {
             inv().DepleteArmor();  // schedules only
             EXPECT_EQ(inv().armor, 52);
             EXPECT_EQ(inv().nextArmorDepleteTime, game.time + 500);
             // Moves the time to exactly the scheduled moment. The decay needs the time to be
             // past, which the extra millisecond below provides.
             game.time += 500;
             inv().DepleteArmor();  // not yet past
             EXPECT_EQ(inv().armor, 52);
             game.time += 1;
             inv().DepleteArmor();
             // The step also schedules the next one, counted from the present time.
             return inv().armor == 50 && inv().nextArmorDepleteTime == game.time + 500;
         },
         true,
         nullptr,
         {}},
    };
    // The rows share one player, inventory and game, so whatever a row may have changed is reset
    // here first.
    for (const vxInventoryCase& c : cases) {
        SCOPED_TRACE(c.what);
        in.Clear();
        // Set again for each row, as the row with the huge gift raises it to INT_MAX. The clamping
        // rows rely on 100.
        in.maxArmor = 100;
        // The decay row moves the time forward, and the rows on the HUD interval need it well
        // above 1000.
        game.time = 5000;
        game.isMultiplayer = false;
        game.warnings.clear();
        hud.namedEvents.clear();
        hud.state.Clear();
        // Calling an empty std::function throws, and rows pass nullptr where they need no setup,
        // so it is tested first.
        if (c.setup) {
            c.setup(in);
        }
        EXPECT_EQ(c.act(), c.result);
        if (c.check) {
            // Runs after the act, and the inventory is read as const so that a check cannot change
            // what it looks at.
            c.check(in);
        }
        EXPECT_EQ(game.warnings, c.warnings);
    }
    // The last row need not be the one to leave the mode off, so it is put back once more for the
    // code that runs after the loop.
    game.isMultiplayer = false;
}

TEST_F(PlayerInventoryTest, WithoutWeaponsOnlyFistsAndTheHomingCubeAreGiven) {
    // A local world, so the pointer in game must be cleared before the test ends.
    vxWorldspawn world;
    world.spawnArgs.Set("no_Weapons", "1");
    game.world = &world;
    // The pistol is dropped from the list without a warning check failing the gift: the result is
    // true because two other weapons were taken.
    EXPECT_TRUE(Give("weapon", "weapon_pistol,weapon_fists,weapon_homingcube"));
    EXPECT_EQ(inv().weaponBits, (1 << FISTS) | (1 << HOMINGCUBE));
    // With nothing left that may be given, the gift as a whole is refused.
    EXPECT_FALSE(Give("weapon", "weapon_shotgun"));
    game.world = nullptr;
}

TEST_F(PlayerInventoryTest, APickupLineGoesToClientsUntranslatedOnlyFromAServer) {
    vxLangDict strings;
    strings.AddKeyVal("#str_00100", "Shotgun Shells");
    // The dictionary is a local object, so this pointer is cleared further down before the object
    // goes away.
    testCommon.languageDict = &strings;
    inv().AddPickupNotice("#str_00100", "icon", player.get());
    // Without a server nothing is sent, and the line queued here is already translated.
    EXPECT_TRUE(game.reliableMessages.empty());
    EXPECT_STREQ(inv().pickupNotices[0].name.c_str(), "Shotgun Shells");

    game.isServer = true;
    // Longer than the 128 bytes a payload may have, so that the cut shows.
    const std::string longName(200, 'x');
    inv().AddPickupNotice(longName.c_str(), "", player.get());
    inv().AddPickupNotice("#str_00100", "", player.get());
    testCommon.languageDict = nullptr;
    game.isServer = false;
    // Needed before the loop and the two indexed reads: exactly the two lines added as a server
    // were sent.
    ASSERT_EQ(game.reliableMessages.size(), 2u);
    for (const auto& sent : game.reliableMessages) {
        EXPECT_EQ(sent.first, -1);  // every client
        // type, 32-bit handle, event, 32-bit time, payload length, payload
        const std::vector<unsigned char>& bytes = sent.second;
        ASSERT_GT(bytes.size(), 11u);
        // The type takes byte 0 and the handle bytes 1 to 4, so the event is byte 5. The time
        // fills bytes 6 to 9, the length is byte 10, and the payload starts at 11.
        EXPECT_EQ(bytes[5], 7);
        // The length must cover the rest of the message exactly, with nothing left over.
        EXPECT_EQ(bytes[10], bytes.size() - 11);
        EXPECT_LE(bytes[10], 128);
    }
    const std::vector<unsigned char>& cut = game.reliableMessages[0].second;
    // The name of 200 characters is cut to 127, which leaves room in the 128 bytes for the final
    // zero. That zero is left out of the comparison.
    EXPECT_EQ(std::string(cut.begin() + 11, cut.end() - 1), std::string(127, 'x'));
    const std::vector<unsigned char>& raw = game.reliableMessages[1].second;
    // The key has 10 characters, and a length of 11 brings in the zero that ends it. The client
    // gets the key itself and can translate it into its own language.
    EXPECT_EQ(std::string(raw.begin() + 11, raw.end()), std::string("#str_00100", 11));
}

TEST_F(PlayerInventoryTest, UnknownWeaponsEndTheOperation) {
    // ErrorOf returns the text of the error that ended the call. Here the player has no weapon of
    // that name at all.
    EXPECT_EQ(ErrorOf([this] { inv().RemoveWeapon(player->spawnArgs, "weapon_bfg", -1, nullptr); }),
              "Unknown weapon 'weapon_bfg'");
    // Now the player lists a weapon that has no declaration, which is a different error from a
    // name it does not list.
    player->spawnArgs.Set("def_weapon7", "weapon_gone");
    EXPECT_EQ(ErrorOf([this] { inv().RemoveWeapon(player->spawnArgs, nullptr, 7, nullptr); }),
              "Unknown weapon in decl 'weapon_gone'");
    EXPECT_EQ(ErrorOf([this] { inv().AvailableShotsForWeapon("weapon_gone", true, player.get()); }),
              "Unknown weapon in decl 'weapon_gone'");
    EXPECT_EQ(ErrorOf([this] { inv().AmmoIndexForWeapon("weapon_gone", nullptr); }),
              "Unknown weapon in decl 'weapon_gone'");
    // Only owned weapons are looked up when counting, so the bit is needed to make the call reach
    // the bad entry.
    inv().weaponBits = 1 << 7;
    EXPECT_EQ(ErrorOf([this] { inv().CountWeaponsUsingAmmo(player->spawnArgs, 1); }),
              "Unknown weapon in decl 'weapon_gone'");
}

// An inventory with something in every field the dictionary carries.
void Fill(vxPlayerInventory& in) {
    // The values differ from those of an empty inventory, so a field that is lost on the way shows
    // up in the tests below.
    in.armor = 35;
    in.ammo[AMMO_BULLETS] = 44;
    // A negative amount has to cross as it is, since it stands for unlimited ammunition.
    in.ammo[AMMO_CELLS] = -1;
    in.clip[PISTOL] = 6;
    // The last of the 32 clips, to catch a loop that ends too early.
    in.clip[31] = 2;
    vxDict* carried = new vxDict;
    carried->Set("inv_name", "Blue Key");
    // Only keys that begin with "inv_" are expected to cross, so this one must be missing
    // afterwards.
    carried->Set("model", "not carried");
    carried->Set("inv_icon", "guis/key");
    in.items.Append(carried);
    // It has no key to write, so it gets no number and does not count in "items".
    in.items.Append(new vxDict);  // nothing to carry
    in.pdasViewed[2] = 0x40;
    in.selPDA = 1;
    in.selVideo = 2;
    in.selEmail = 3;
    in.selAudio = 4;
    in.pdaOpened = true;
    in.pdas.Append("pda_marine");
    in.emails.Append("email_welcome");
    in.emails.Append("email_second");
    in.weaponBits = (1 << FISTS) | (1 << PISTOL);
    vxLevelTrigger trigger;
    trigger.levelName = "maps/two";
    trigger.triggerName = "door_open";
    in.levelTriggers.Append(trigger);
    in.weapInSlot[0] = PISTOL;
    in.powerUpBits = 1;  // not carried
}

TEST_F(PlayerInventoryTest, PersistentKeysInTheirOrder) {
    Fill(inv());
    vxDict dict;
    inv().WritePersistentData(dict);
    std::vector<std::string> keys;
    // Walks the dictionary by position, because the order of the keys is part of what is checked.
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        keys.push_back(dict.GetKeyVal(i)->GetKey().c_str());
    }
    std::vector<std::string> expected = {"armor", "ammo_none", "ammo_bullets", "ammo_shells", "ammo_cells"};
    // All 32 clips are written, even those never set, which read -1.
    for (int i = 0; i < 32; i++) {
        expected.push_back("clip" + std::to_string(i));
    }
    // A list's count follows its entries, except for the level triggers, where it comes first. An
    // empty list, like the videos here, still writes its count.
    for (const char* key : {"item_0 inv_name",
                            "item_0 inv_icon",
                            "items",
                            "pdasViewed_0",
                            "pdasViewed_1",
                            "pdasViewed_2",
                            "pdasViewed_3",
                            "selPDA",
                            "selVideo",
                            "selEmail",
                            "selAudio",
                            "pdaOpened",
                            "gorbelScore",
                            "pda_0",
                            "pdas",
                            "videos",
                            "email_0",
                            "email_1",
                            "emails",
                            "weapon_bits",
                            "levelTriggers",
                            "levelTrigger_Level_0",
                            "levelTrigger_Trigger_0",
                            "weapInSlot_0",
                            "weapInSlot_1",
                            "giveInitialWeapons"}) {
        expected.push_back(key);
    }
    EXPECT_EQ(keys, expected);
    EXPECT_STREQ(dict.GetString("ammo_cells"), "-1");
    EXPECT_STREQ(dict.GetString("clip1"), "6");
    EXPECT_STREQ(dict.GetString("clip0"), "-1");
    // The inventory holds two items, but the empty one is left out.
    EXPECT_STREQ(dict.GetString("items"), "1");
    // The mask 0x40 is written as a decimal number, 64.
    EXPECT_STREQ(dict.GetString("pdasViewed_2"), "64");
    EXPECT_STREQ(dict.GetString("pdaOpened"), "1");
    // Bits 0 and 1, for the fists and the pistol, make 3.
    EXPECT_STREQ(dict.GetString("weapon_bits"), "3");
    EXPECT_STREQ(dict.GetString("weapInSlot_1"), "-1");
    // Marks the dictionary as one that has been carried, so that reading it does not give the
    // starting weapons again.
    EXPECT_STREQ(dict.GetString("giveInitialWeapons"), "0");
}

TEST_F(PlayerInventoryTest, PersistentRoundTripKeepsWhatCrossesAMap) {
    Fill(inv());
    vxSpawnArgs dict(nullptr);
    inv().WritePersistentData(dict);
    // The four keys below are not among those the inventory writes. They stand for the player's
    // own spawn arguments, from which the limits and the decay are read on every map.
    dict.Set("maxhealth", "120");
    dict.Set("deplete_armor", "20");
    dict.Set("deplete_rate", "0.25");
    dict.Set("deplete_ammount", "4");
    dict.Set("weapon", "weapon_shotgun");  // carried players have their weapons already

    vxPlayerInventory back;
    back.ReadPersistentData(player.get(), dict);
    EXPECT_EQ(back.maxHealth, 120);
    EXPECT_EQ(back.armor, 35);
    // No key in the dictionary sets this maximum, so 100 is the default.
    EXPECT_EQ(back.maxArmor, 100);
    EXPECT_EQ(back.depleteArmor, 20);
    EXPECT_FLOAT_EQ(back.depleteRate, 0.25f);
    EXPECT_EQ(back.depleteAmount, 4);
    for (int i = 0; i < MAX_AMMO_TYPES; i++) {
        // Every type is compared, including those without a name in the dictionary, which are 0 on
        // both sides.
        EXPECT_EQ(back.ammo[i], inv().ammo[i]) << i;
    }
    for (int i = 0; i < MAX_WEAPONS; i++) {
        EXPECT_EQ(back.clip[i], inv().clip[i]) << i;
    }
    ASSERT_EQ(back.items.Num(), 1);
    // The two "inv_" keys are there and "model" is gone.
    EXPECT_EQ(back.items[0]->GetNumKeyVals(), 2);
    EXPECT_STREQ(back.items[0]->GetString("inv_name"), "Blue Key");
    EXPECT_STREQ(back.items[0]->GetString("inv_icon"), "guis/key");
    EXPECT_EQ(back.pdasViewed[2], 0x40);
    EXPECT_EQ(back.selPDA, 1);
    EXPECT_EQ(back.selVideo, 2);
    EXPECT_EQ(back.selEmail, 3);
    EXPECT_EQ(back.selAudio, 4);
    EXPECT_TRUE(back.pdaOpened);
    EXPECT_FALSE(back.gorbelScore);
    ASSERT_EQ(back.pdas.Num(), 1);
    EXPECT_STREQ(back.pdas[0].c_str(), "pda_marine");
    EXPECT_EQ(back.videos.Num(), 0);
    ASSERT_EQ(back.emails.Num(), 2);
    EXPECT_STREQ(back.emails[1].c_str(), "email_second");
    EXPECT_EQ(back.weaponBits, inv().weaponBits);
    ASSERT_EQ(back.levelTriggers.Num(), 1);
    EXPECT_STREQ(back.levelTriggers[0].levelName.c_str(), "maps/two");
    EXPECT_STREQ(back.levelTriggers[0].triggerName.c_str(), "door_open");
    EXPECT_EQ(back.weapInSlot[0], PISTOL);
    EXPECT_EQ(back.weapInSlot[1], -1);
    // Power-ups end with the map: the bit set by Fill is not written, so it reads as 0.
    EXPECT_EQ(back.powerUpBits, 0);

    // The same again gives the same keys.
    vxDict again;
    // Writing the inventory that was read must give what the first one writes. A difference in the
    // checksum would mean that a second change of map loses something the first one kept.
    back.WritePersistentData(again);
    vxDict written;
    inv().WritePersistentData(written);
    EXPECT_EQ(again.Checksum(), written.Checksum());
    EXPECT_TRUE(game.warnings.empty());
}

TEST_F(PlayerInventoryTest, AFreshPlayerGetsItsDefaultsAndInitialWeaponsOnce) {
    // The skill is a CVar shared with other tests, so it is put back at the end.
    const int skill = g_skill.GetInteger();
    struct {
        int skill;
        // At skill 3 the "weapon_nightmare" list replaces the normal one instead of adding to it,
        // so only the shotgun is expected.
        int weaponBits;
    } cases[] = {{1, (1 << FISTS) | (1 << PISTOL)}, {3, 1 << SHOTGUN}};
    for (const auto& c : cases) {
        g_skill.SetInteger(c.skill);
        // The player's own keys with the persistent ones copied over them.
        vxSpawnArgs dict(nullptr);
        // Assigned after construction, so that the player's keys are copied in and can be changed
        // here without touching the player.
        dict = player->spawnArgs;
        dict.Set("weapon", "weapon_fists,weapon_pistol");
        dict.Set("weapon_nightmare", "weapon_shotgun");
        // The dictionary has no "giveInitialWeapons" key, which marks a fresh player and lets the
        // list be given.
        inv().ReadPersistentData(player.get(), dict);
        EXPECT_EQ(inv().maxHealth, 100);
        EXPECT_EQ(inv().armor, 50);
        EXPECT_EQ(inv().maxArmor, 100);
        EXPECT_EQ(inv().depleteArmor, 0);
        EXPECT_FLOAT_EQ(inv().depleteRate, 2.0f);
        EXPECT_EQ(inv().depleteAmount, 1);
        EXPECT_EQ(inv().clip[3], -1);
        EXPECT_EQ(inv().weapInSlot[1], -1);
        EXPECT_EQ(inv().weaponBits, c.weaponBits) << c.skill;
        // Given without the HUD.
        EXPECT_TRUE(hud.namedEvents.empty());

        // Carried to the next map, the list is not given again.
        vxSpawnArgs carried(nullptr);
        carried = player->spawnArgs;
        // With no weapon owned, any bit set after the second read could only come from the list.
        inv().weaponBits = 0;
        inv().WritePersistentData(carried);
        // The list is present on purpose: only the "giveInitialWeapons" of 0 written above keeps
        // it from being given.
        carried.Set("weapon", "weapon_fists,weapon_pistol");
        inv().ReadPersistentData(player.get(), carried);
        EXPECT_EQ(inv().weaponBits, 0);
    }
    g_skill.SetInteger(skill);
}

TEST_F(PlayerInventoryTest, CountsNeverReachBeyondTheKeysPresent) {
    vxSpawnArgs dict(nullptr);
    // Each count is limited by the highest entry present, so a huge number cannot lead to a huge
    // loop or allocation. Here item_1 is the highest, which leaves 2 items.
    dict.Set("items", "2000000000");
    dict.Set("item_0 inv_name", "Key");
    dict.Set("item_1 inv_name", "Card");
    dict.Set("item_1 inv_icon", "card");
    dict.Set("item_01 inv_name", "not an item key");
    // A negative count reads none, even though pda_0 exists.
    dict.Set("pdas", "-7");
    dict.Set("pda_0", "pda_marine");
    dict.Set("videos", "99999999");
    dict.Set("video_0", "video_intro");
    dict.Set("emails", "5");
    dict.Set("email_0", "a");
    // Entry 1 is left out, so the emails reach up to index 2 with a gap. That makes 3 of them, not
    // the 5 named or the 2 present.
    dict.Set("email_2", "c");
    dict.Set("levelTriggers", "1000000");
    dict.Set("levelTrigger_Level_0", "maps/two");
    dict.Set("levelTrigger_Trigger_0", "go");
    // Without this key the read would treat the player as fresh and go on to its starting weapons.
    dict.Set("giveInitialWeapons", "0");
    inv().ReadPersistentData(player.get(), dict);
    // "item_01" is not how item 1 is written: it fills nothing.
    ASSERT_EQ(inv().items.Num(), 2);
    EXPECT_STREQ(inv().items[0]->GetString("inv_name"), "Key");
    EXPECT_EQ(inv().items[0]->GetNumKeyVals(), 1);
    EXPECT_EQ(inv().items[1]->GetNumKeyVals(), 2);
    EXPECT_EQ(inv().pdas.Num(), 0);
    ASSERT_EQ(inv().videos.Num(), 1);
    EXPECT_STREQ(inv().videos[0].c_str(), "video_intro");
    // Up to the highest entry present, a missing one still reads "default".
    ASSERT_EQ(inv().emails.Num(), 3);
    EXPECT_STREQ(inv().emails[1].c_str(), "default");
    EXPECT_STREQ(inv().emails[2].c_str(), "c");
    ASSERT_EQ(inv().levelTriggers.Num(), 1);
    EXPECT_STREQ(inv().levelTriggers[0].triggerName.c_str(), "go");
    // One warning for each bad count, in the order in which the lists are read.
    EXPECT_EQ(game.warnings,
              (std::vector<std::string>{
                  "Persistent count 'items' of 2000000000 is beyond the 2 'item_' entries present",
                  "Persistent count 'pdas' of -7 is negative: none read",
                  "Persistent count 'videos' of 99999999 is beyond the 1 'video_' entries present",
                  "Persistent count 'emails' of 5 is beyond the 3 'email_' entries present",
                  "Persistent count 'levelTriggers' of 1000000 is beyond the 1 'levelTrigger_Level_' entries present",
              }));
}

}  // namespace
