// The weapon slots of a spawned fixture player holding the pistol: a third cycling weapon
// replacing the current slot (dropping at once, or retrying every 100 ms while the pistol
// reloads), both slots full with no current slot, the dropped item's keys and a theft.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gamesys/Event.h"
#include "game/items/Item.h"
#include "game/player/PlayerInventory.h"
#include "tests/game/player/WeaponTestSupport.h"

namespace {

using weapontest::WeaponTest;

// Each number is both the N of a "def_weaponN" key in PlayerKeys and a bit in weaponBits: PISTOL
// is "def_weapon3" and 1 << 3. Changing a number means changing its keys too.
const int PISTOL = 3;
const int SHOTGUN = 4;
const int RIFLE = 5;

// One call of the drop hook: the arguments the tests check, plus the entity handed back. The
// entity is only pointed at, so the checks read its keys as they stand once the drop has finished.
struct Drop {
    std::string classname;
    vxVec3 velocity;
    int activateDelay;
    int removeDelay;
    vxEntity* item;
};

// The hook is a plain function pointer and cannot carry the fixture, so it finds the running
// test's list here. It is null outside a fixture's lifetime, and RecordDrop dereferences it
// unchecked.
std::vector<Drop>* drops = nullptr;

// Takes the place of the real item drop. It returns the entity it spawned, so the keys a drop
// changes (clip, ammo, score) can be read from that entity afterwards. The position, the axis and
// the last flag are not recorded.
vxEntity* RecordDrop(const char* classname, const vxVec3&, const vxMat3&, const vxVec3& velocity, int activateDelay,
                     int removeDelay, bool) {
    vxDict args;
    // Every drop spawns the same definition; the requested classname is recorded and otherwise
    // only decides "inv_weapon".
    args.Set("classname", "item_test");
    // Each weapon's item names it.
    if (std::string(classname) == "moveable_item_shotgun") {
        args.Set("inv_weapon", "weapon_shotgun");
    }
    vxEntity* ent = nullptr;
    // The qualified name calls vxGameLocal's own version without virtual dispatch, whatever the
    // test's game object overrides.
    gameLocal->vxGameLocal::SpawnEntityFromDict(args, &ent, true);
    drops->push_back({classname, velocity, activateDelay, removeDelay, ent});
    return ent;
}

class PlayerWeaponSlotsTest : public WeaponTest {
protected:
    PlayerWeaponSlotsTest() {
        game.defs["player_weapon"] = Keys({{"spawnclass", "vxWeapon"}});
        game.defs["item_test"] = Keys({{"spawnclass", "vxStaticEntity"},
                                       {"inv_weapon", "weapon_pistol"},
                                       {"inv_ammo_bullets", "8"},
                                       {"score", "50"}});
        // The copies are taken before the pistol gets its "12" below, so that amount reaches the
        // pistol alone. The rifle is copied after "def_dropItem" changes and so names the
        // shotgun's item as well.
        vxDict shotgun = game.defs["weapon_pistol"];
        shotgun.Set("def_dropItem", "moveable_item_shotgun");
        game.defs["weapon_shotgun"] = shotgun;
        game.defs["weapon_rifle"] = shotgun;
        game.defs["weapon_pistol"].Set("inv_ammo_bullets", "12");
        drops = &dropped;
        savedHook = vxItem::dropHook;
        vxItem::dropHook = RecordDrop;
    }
    // The hook is static and outlives the fixture. Left installed, a drop in a later test would
    // reach RecordDrop with a null list.
    ~PlayerWeaponSlotsTest() override {
        vxItem::dropHook = savedHook;
        drops = nullptr;
    }

    static vxDict PlayerKeys() {
        return Keys({{"def_weapon3", "weapon_pistol"},
                     {"def_weapon4", "weapon_shotgun"},
                     {"def_weapon5", "weapon_rifle"},
                     {"weapon3_cycle", "1"},
                     {"weapon4_cycle", "1"},
                     {"weapon5_cycle", "1"}});
    }
    // A player holding the pistol in slot 1 (the shotgun in slot 0) with 5 in the clip.
    vxPlayer* Holder(vxDict keys = PlayerKeys(), int client = 0) {
        // Only client 0 makes the start spot, so a test that adds a second holder passes another
        // client number and shares the first one's start.
        if (client == 0) {
            SpawnStart();
        }
        vxPlayer* player = SpawnFixturePlayer(keys, client);
        player->inventory.ammo[1] = 30;
        player->inventory.weaponBits |= (1 << PISTOL) | (1 << SHOTGUN);
        player->inventory.weapInSlot[0] = SHOTGUN;
        player->inventory.weapInSlot[1] = PISTOL;
        // Wanted and current number agree, so no switch is pending, and hudWeaponSlot points at
        // the slot that holds the pistol. Tests that need "no current slot" overwrite it with -1.
        player->currentWeapon = PISTOL;
        player->idealWeapon = PISTOL;
        player->hudWeaponSlot = 1;
        // The player's own weapon entity when its spawn made one.
        vxWeapon* weapon = player->weapon.GetEntity();
        if (!weapon) {
            vxEntity* ent = nullptr;
            game.vxGameLocal::SpawnEntityFromDict(Keys({{"classname", "player_weapon"}}), &ent, true);
            weapon = static_cast<vxWeapon*>(ent);
            weapon->SetOwner(player);
        }
        // The clip's 5 differs from the supply's 30, the item's 8 and the definition's 12, so a
        // number found in a check tells where it came from.
        weapon->LoadWeaponDef("weapon_pistol", 5);
        weapon->Show();
        // Written directly instead of waiting for the weapon to be raised; the reload test
        // overwrites it the same way.
        weapon->status = WP_READY;
        player->weapon = weapon;
        player->weaponGone = false;
        return player;
    }

    std::vector<Drop> dropped;
    vxItem::dropHook_t savedHook = nullptr;
};

TEST_F(PlayerWeaponSlotsTest, AThirdCyclingWeaponReplacesTheCurrentSlotDroppingTheReadyWeapon) {
    vxPlayer* player = Holder();
    player->viewAngles = vxAngles(0, 0, 0);
    // hudWeaponSlot is 1, so the rifle goes there and the shotgun in slot 0 is left alone.
    player->AddWeaponToSlot(RIFLE, false);
    EXPECT_EQ(SHOTGUN, player->inventory.weapInSlot[0]);
    EXPECT_EQ(RIFLE, player->inventory.weapInSlot[1]);
    ASSERT_EQ(1u, dropped.size());
    EXPECT_EQ("moveable_item_pistol", dropped[0].classname);
    vxVec3 forward;
    vxVec3 up;
    player->viewAngles.ToVectors(&forward, nullptr, &up);
    // The throw is 250 along the view's forward axis plus 150 along its up axis, built from the
    // same angles the player has.
    const vxVec3 want = forward * 250.0f + up * 150.0f;
    EXPECT_NEAR(want.x, dropped[0].velocity.x, 1e-4f);
    EXPECT_NEAR(want.z, dropped[0].velocity.z, 1e-4f);
    EXPECT_EQ(500, dropped[0].activateDelay);
    EXPECT_EQ(20000, dropped[0].removeDelay);

    // The player keeps its bullets; the item carries the clip and gives no points.
    const vxDict& item = dropped[0].item->spawnArgs;
    // "5" is the clip Holder loaded. The item's own definition says 8 bullets and 50 points, so
    // the two zeros show that the drop overwrote those keys rather than leaving them out.
    EXPECT_STREQ("5", item.GetString("inv_inclip_03ammo_bullets"));
    EXPECT_STREQ("0", item.GetString("inv_ammo_bullets"));
    EXPECT_STREQ("0", item.GetString("score"));
    EXPECT_EQ(30, player->inventory.ammo[1]);
    EXPECT_FALSE(player->inventory.weaponBits & (1 << PISTOL));
    // The weapon entity outlives the drop but no longer holds a clip, which reads as -1.
    EXPECT_EQ(-1, player->weapon.GetEntity()->AmmoInClip());
    EXPECT_TRUE(player->weaponGone);
}

TEST_F(PlayerWeaponSlotsTest, AReloadingWeaponIsRetriedEvery100MsWhileTheNewOneHoldsTheSlot) {
    vxPlayer* player = Holder();
    player->weapon.GetEntity()->status = WP_RELOADING;
    player->AddWeaponToSlot(RIFLE, false);
    EXPECT_TRUE(dropped.empty());
    EXPECT_EQ(RIFLE, player->inventory.weapInSlot[1]);
    // Ownership ends with the drop, not with the loss of the slot: until then the pistol is owned
    // but sits in neither slot.
    EXPECT_TRUE(player->inventory.weaponBits & (1 << PISTOL));

    // The clock has to move before the events are serviced. From the call at t, the try at t+100
    // finds the reload and is put off, t+150 is too early although the weapon is ready, and t+200
    // drops it.
    game.time += 100;
    vxEvent::ServiceEvents();
    EXPECT_TRUE(dropped.empty()) << "still reloading";
    player->weapon.GetEntity()->status = WP_READY;
    game.time += 50;
    vxEvent::ServiceEvents();
    EXPECT_TRUE(dropped.empty()) << "the next try is 100 ms after the last";
    game.time += 50;
    vxEvent::ServiceEvents();
    EXPECT_EQ(1u, dropped.size());
    EXPECT_FALSE(player->inventory.weaponBits & (1 << PISTOL));
}

TEST_F(PlayerWeaponSlotsTest, BothSlotsFullWithNoCurrentSlotReplaceSlotZero) {
    // Slot 0's shotgun is not current: it drops where the player looks, with its shots.
    vxPlayer* player = Holder();
    player->hudWeaponSlot = -1;
    player->AddWeaponToSlot(RIFLE, false);
    EXPECT_EQ(RIFLE, player->inventory.weapInSlot[0]);
    EXPECT_EQ(PISTOL, player->inventory.weapInSlot[1]);
    ASSERT_EQ(1u, dropped.size());
    EXPECT_FLOAT_EQ(0.0f, dropped[0].velocity.Length());
    // A weapon that is not current takes the player's whole supply along: 30 replaces the item's
    // 8.
    EXPECT_STREQ("30", dropped[0].item->spawnArgs.GetString("inv_ammo_bullets"));

    // The current weapon in slot 0 cannot go that way: a warning, and it stays owned.
    dropped.clear();
    game.warnings.clear();
    // The first drop took the shotgun's bit away, so it is given back. The slots are then swapped
    // to put the current pistol in slot 0.
    player->inventory.weaponBits |= 1 << SHOTGUN;
    player->inventory.weapInSlot[0] = PISTOL;
    player->inventory.weapInSlot[1] = SHOTGUN;
    player->AddWeaponToSlot(RIFLE, false);
    EXPECT_EQ(RIFLE, player->inventory.weapInSlot[0]);
    EXPECT_TRUE(dropped.empty());
    EXPECT_TRUE(player->inventory.weaponBits & (1 << PISTOL));
    ASSERT_FALSE(game.warnings.empty());
    EXPECT_NE(std::string::npos, game.warnings[0].find("Cannot drop the weapon: weapNum == currentWeapon"));
}

TEST_F(PlayerWeaponSlotsTest, SlottingWarnsAndSkipsWhatCannotBeSlotted) {
    vxPlayer* player = Holder();
    struct Case {
        // Lambdas without captures convert to function pointers, which is why each row gets the
        // player as an argument.
        void (*call)(vxPlayer*);
        const char* warning;
    };
    // Each row fails for one reason: 9 has no "def_weapon9", 32 and 40 lie past the last weapon
    // bit, "weapon_none" matches no key, and the rifle has a definition but its bit is not set in
    // Holder.
    const Case cases[] = {
        {[](vxPlayer* p) { p->AddWeaponToSlot(9, false); }, "def_weapon9 empty!"},
        {[](vxPlayer* p) { p->AddWeaponToSlotChecked(32, false); }, "Weapon out of range!"},
        {[](vxPlayer* p) { p->AddWeaponToSlotByName("weapon_none", false); }, "Weapon not found!"},
        {[](vxPlayer* p) { p->Event_DropWeapon(40); }, "Weapon 40 out of range"},
        {[](vxPlayer* p) { p->Event_DropWeapon(RIFLE); }, "We don't have weapon 5"},
        {[](vxPlayer* p) { p->DropInventoryWeapon(RIFLE); }, "Cannot drop the weapon: player doesn't have the weapon"},
    };
    for (const Case& c : cases) {
        game.warnings.clear();
        c.call(player);
        ASSERT_EQ(1u, game.warnings.size()) << c.warning;
        EXPECT_NE(std::string::npos, game.warnings[0].find(c.warning)) << game.warnings[0];
    }
    // An owned number whose definition is missing is an error; one without an item warns.
    player->spawnArgs.Set("def_weapon6", "weapon_missing");
    player->inventory.weaponBits |= 1 << 6;
    EXPECT_THROW(player->DropInventoryWeapon(6), vxTestError);
    EXPECT_NE(std::string::npos, game.errors.back().find("Unknown weapon in decl 'weapon_missing'"));
    // The same call now finds a definition, but one without "def_dropItem", so it gets one step
    // further and the weapon stays owned.
    game.defs["weapon_missing"] = Keys({{"ammoRequired", "1"}});
    game.warnings.clear();
    player->DropInventoryWeapon(6);
    ASSERT_EQ(1u, game.warnings.size());
    EXPECT_NE(std::string::npos,
              game.warnings[0].find("Cannot drop the weapon: def_dropItem is not a valid classname"));
    EXPECT_TRUE(player->inventory.weaponBits & (1 << 6));

    // A weapon that does not cycle never takes a slot.
    player->spawnArgs.Set("weapon5_cycle", "0");
    player->AddWeaponToSlot(RIFLE, false);
    EXPECT_FALSE(player->HasWeaponInSlot(RIFLE));
    EXPECT_FALSE(player->HasWeaponInSlot(-1));
    EXPECT_TRUE(player->HasWeaponInSlot(PISTOL));
    EXPECT_TRUE(dropped.empty());
}

TEST_F(PlayerWeaponSlotsTest, ATheftWithABadAmmoSetupGivesTheDefaultAmountAndAnUnknownClip) {
    vxPlayer* victim = Holder();
    vxPlayer* thief = SpawnFixturePlayer(PlayerKeys(), 1);
    thief->inventory.ammo[1] = 4;
    // The clip claims 5 shots while the supply has 2, so the amounts cannot be divided. The thief
    // gets the pistol definition's 12 on top of his 4, which makes 16, and his clip is stored as
    // -1.
    victim->inventory.ammo[1] = 2;  // fewer shots than the clip's 5
    thief->StealWeapon(victim);
    EXPECT_TRUE(thief->inventory.weaponBits & (1 << PISTOL));
    EXPECT_EQ(PISTOL, thief->idealWeapon);
    EXPECT_EQ(4 + 12, thief->inventory.ammo[1]);
    EXPECT_EQ(-1, thief->inventory.clip[PISTOL]);
    EXPECT_FALSE(victim->inventory.weaponBits & (1 << PISTOL));
    EXPECT_FALSE(victim->HasWeaponInSlot(PISTOL));
    EXPECT_TRUE(victim->weaponGone);

    // A thief whose own weapon is gone takes nothing.
    vxPlayer* other = Holder(PlayerKeys(), 2);
    thief->weaponGone = true;
    thief->StealWeapon(other);
    EXPECT_TRUE(other->inventory.weaponBits & (1 << PISTOL));
}

}  // namespace

// A player that starts with two cycling weapons has them in its two slots, and its HUD shows
// them from the first frame.
TEST_F(PlayerWeaponSlotsTest, StartingCyclingWeaponsTakeTheSlotsAndTheHudShowsThem) {
    SpawnStart();
    vxDict keys = PlayerKeys();
    // The list's order decides the slots: the pistol comes first and takes slot 0, the reverse of
    // what Holder sets up.
    keys.Set("weapon", "weapon_pistol,weapon_shotgun");
    keys.Set("hud", "guis/hud.gui");
    vxPlayer* player = SpawnFixturePlayer(keys);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->inventory.weapInSlot[0], PISTOL);
    EXPECT_EQ(player->inventory.weapInSlot[1], SHOTGUN);
    ASSERT_NE(player->hud, nullptr);
    // The "-1" default makes a key that was never set fail the check, since no weapon here has
    // that number.
    EXPECT_EQ(player->hud->GetStateInt("weapon_in_slot0", "-1"), PISTOL);
    EXPECT_EQ(player->hud->GetStateInt("weapon_in_slot1", "-1"), SHOTGUN);
}
