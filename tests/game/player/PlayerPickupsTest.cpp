// Item pickups (health, air, weapons twice in 500 ms, score and lives, the pickup line), the
// health pool, powerups with their network event and range checks, points, checkpoints of a
// spawned player, objectives, the PDAs, videos, e-mails and security handed out, and carried items.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/SysCvar.h"
#include "game/items/Item.h"
#include "tests/game/player/PdaTestSupport.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace {

using pdatest::PdaTest;

// Checks what the player gains from pickups, powerups, points, objectives and checkpoints, and how
// each gain is announced. A test builds an item or a key dictionary, hands it to the player, and
// compares the player's fields, the inventory lists and the named events the HUD double recorded.
// Time is moved by hand through game.time, so pulses, expiry and pickup delays can be tested to
// the millisecond. Events and notices pile up within a test and are cleared where a later count
// has to start at zero. The checkpoint tests use a separate fixture with a really spawned player.
class PlayerPickupsTest : public PdaTest {
protected:
    // Health is full and its maximum is 100 at the start, so a test of health gifts has to lower
    // health first, or the gift is refused.
    PlayerPickupsTest() {
        savedAir = pm_air.GetInteger();
        inv().maxHealth = 100;
        player->health = 100;
    }
    // pm_air is a global setting that outlives the fixture; without this the value set by one test
    // would leak into the next.
    ~PlayerPickupsTest() override { pm_air.SetInteger(savedAir); }

    // An item with those keys; GiveItem reads only its keys.
    vxItem* Item(const vxDict& keys) {
        // The fixture owns the items, so the returned pointer stays valid until the test ends. It
        // also survives growth of the vector, which moves the unique_ptrs but not the items they
        // hold.
        items.emplace_back(new vxItem);
        items.back()->spawnArgs = keys;
        return items.back().get();
    }
    int Count(const char* event) const {
        int n = 0;
        for (const std::string& e : hud.namedEvents) {
            n += e == event;
        }
        return n;
    }

    // The pm_air value from before the test, for the destructor.
    int savedAir;
    std::vector<std::unique_ptr<vxItem>> items;
};

TEST_F(PlayerPickupsTest, ItemTable) {
    // Item air is a percentage of this maximum: 50 gives 17500, so 10000 becomes 27500, while
    // 30000 would reach 47500 and is capped at 35000.
    pm_air.SetInteger(35000);
    const struct {
        const char* name;
        vxDict keys;
        int health;
        int air;
        int score;
        bool taken;
        int healthAfter;
        int airAfter;
        int scoreAfter;
        int livesAfter;
    } cases[] = {
        {"health at full", Keys({{"inv_health", "25"}}), 100, 35000, 0, false, 100, 35000, 0, 0},
        {"health at 90", Keys({{"inv_health", "25"}}), 90, 35000, 0, true, 100, 35000, 0, 0},
        {"air 50", Keys({{"inv_air", "50"}}), 100, 10000, 0, true, 100, 27500, 0, 0},
        {"air capped", Keys({{"inv_air", "50"}}), 100, 30000, 0, true, 100, 35000, 0, 0},
        {"score 9990 + 20", Keys({{"inv_takeme", "1"}, {"score", "20"}}), 100, 35000, 9990, true, 100, 35000, 10010, 1},
        {"score 19990 + 20020", Keys({{"inv_takeme", "1"}, {"score", "20020"}}), 100, 35000, 19990, true, 100, 35000,
         40010, 3},
        {"nothing given keeps the score", Keys({{"inv_health", "5"}, {"score", "20000"}}), 100, 35000, 0, false, 100,
         35000, 0, 0},
        {"score saturates", Keys({{"inv_takeme", "1"}, {"score", "2147483647"}}), 100, 35000, 5, true, 100, 35000,
         2147483647, 214748},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one player, so the four values are set anew for each.
        player->health = c.health;
        player->airTics = c.air;
        player->score = c.score;
        player->numLives = 0;
        EXPECT_EQ(player->GiveItem(Item(c.keys)), c.taken);
        EXPECT_EQ(player->health, c.healthAfter);
        EXPECT_EQ(player->airTics, c.airAfter);
        EXPECT_EQ(player->score, c.scoreAfter);
        EXPECT_EQ(player->numLives, c.livesAfter);
    }
}

TEST_F(PlayerPickupsTest, PickupLineComesFromTheItemWhenTheGiftsQueueNone) {
    // inv_takeme lets an item be taken though it gives nothing that queues a line of its own; the
    // name and icon then come from the item's keys.
    EXPECT_TRUE(player->GiveItem(Item(Keys({{"inv_takeme", "1"}, {"inv_name", "Key"}, {"inv_icon", "k.tga"}}))));
    ASSERT_EQ(inv().pickupNotices.Num(), 1);
    EXPECT_STREQ(inv().pickupNotices[0].name.c_str(), "Key");
    EXPECT_STREQ(inv().pickupNotices[0].icon.c_str(), "k.tga");
    // Refused: no line.
    EXPECT_FALSE(player->GiveItem(Item(Keys({{"inv_health", "5"}, {"inv_name", "Medkit"}}))));
    EXPECT_EQ(inv().pickupNotices.Num(), 1);
    // Nothing for a dead player or a spectator in multiplayer.
    int dead = 1;
    // The player reads its dead state through this pointer to a local, so it is taken away again
    // before the spectator check, which must fail for its own reason.
    player->aiDead = &dead;
    // Below the maximum, so health would be accepted if the player were alive and not spectating.
    player->health = 50;
    EXPECT_FALSE(player->GiveItem(Item(Keys({{"inv_health", "5"}}))));
    player->aiDead = nullptr;
    game.isMultiplayer = true;
    player->spectating = true;
    EXPECT_FALSE(player->GiveItem(Item(Keys({{"inv_health", "5"}}))));
    EXPECT_EQ(player->health, 50);
}

TEST_F(PlayerPickupsTest, WeaponItemsWithin500MsAreRefused) {
    vxItem* pistol = Item(Keys({{"inv_weapon", "weapon_pistol"}, {"inv_name", "Pistol"}}));
    vxItem* shotgun = Item(Keys({{"inv_weapon", "weapon_shotgun"}}));
    EXPECT_TRUE(player->GiveItem(pistol));
    EXPECT_TRUE(inv().weaponBits & (1 << PISTOL));
    EXPECT_EQ(inv().nextWeaponPickupTime, game.time + 500);
    EXPECT_EQ(Count("weaponPulse"), 1);
    // One millisecond short of the 500 is still refused; at exactly 500, after the next step, the
    // weapon is taken. The limit is therefore the first moment that is allowed.
    game.time += 499;
    EXPECT_FALSE(player->GiveItem(shotgun));
    EXPECT_FALSE(inv().weaponBits & (1 << SHOTGUN));
    game.time += 1;
    EXPECT_TRUE(player->GiveItem(shotgun));
    EXPECT_TRUE(inv().weaponBits & (1 << SHOTGUN));
    // Owned already: refused, yet the HUD still shows the weapon.
    game.time += 1000;
    hud.namedEvents.clear();
    EXPECT_FALSE(player->GiveItem(pistol));
    EXPECT_EQ(Count("weaponPulse"), 1);
    EXPECT_EQ(player->WeaponIndexForItem(pistol), PISTOL);
    // The name of the weapon is matched with its case, and both a mismatch and an item without
    // inv_weapon give -1.
    EXPECT_EQ(player->WeaponIndexForItem(Item(Keys({{"inv_weapon", "WEAPON_PISTOL"}}))), -1);
    EXPECT_EQ(player->WeaponIndexForItem(Item(Keys({{"inv_health", "1"}}))), -1);
}

TEST_F(PlayerPickupsTest, HealthPoolDrainsInPulsesAndDropsBelowOnePoint) {
    const struct {
        float pool;
        int health;
        std::vector<int> healthAfterPulses;
        float poolLeft;
        int pulses;
    } cases[] = {
        {12.0f, 50, {55, 60, 62, 62}, 0.0f, 3},
        // Reaching the maximum exactly keeps the rest; passing it empties the pool.
        {12.0f, 95, {100, 100, 100}, 0.0f, 2},
        // Below a point nothing would ever be given and the HUD would pulse for ever.
        {0.5f, 50, {50, 50}, 0.0f, 0},
        {-3.0f, 50, {50}, 0.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pool);
        player->health = c.health;
        player->healthPool = c.pool;
        // Puts the next pulse in the past, so that the first step of the row is not held up by the
        // row before.
        player->nextHealthPulseTime = 0;
        player->healthPulse = false;
        int pulses = 0;
        for (int expected : c.healthAfterPulses) {
            // One more than the 333 ms between pulses, since a pulse needs the time to be past the
            // mark and not merely on it.
            game.time += 334;
            // Lowered before the update, so the sum counts only pulses made by this call.
            player->healthPulse = false;
            player->UpdatePowerUps();
            pulses += player->healthPulse;
            EXPECT_EQ(player->health, expected);
        }
        EXPECT_FLOAT_EQ(player->healthPool, c.poolLeft);
        EXPECT_EQ(pulses, c.pulses);
    }
    // Pulses are 333 ms apart.
    player->health = 50;
    player->healthPool = 10.0f;
    player->nextHealthPulseTime = 0;
    player->UpdatePowerUps();
    EXPECT_EQ(player->health, 55);
    // Exactly on the mark nothing happens; the single millisecond added afterwards brings the
    // second pulse.
    game.time += 333;
    player->UpdatePowerUps();
    EXPECT_EQ(player->health, 55);
    game.time += 1;
    player->UpdatePowerUps();
    EXPECT_EQ(player->health, 60);
}

TEST_F(PlayerPickupsTest, GiveHealthPoolFillsUpToWhatHealthLacks) {
    player->health = 70;
    player->healthPool = 0.0f;
    // The pool takes no more than health lacks: 100 - 70 = 30 of the 100 offered.
    player->GiveHealthPool(100.0f);
    EXPECT_FLOAT_EQ(player->healthPool, 30.0f);
    EXPECT_EQ(player->nextHealthPulseTime, game.time);
    // A player without health gets nothing, and what the pool already holds stays.
    player->health = 0;
    player->GiveHealthPool(10.0f);
    EXPECT_FLOAT_EQ(player->healthPool, 30.0f);
}

TEST_F(PlayerPickupsTest, PowerUpsGiveExpireAndModify) {
    // Megahealth acts at once and goes past the maximum of 100. It sets no bit and so has nothing
    // to expire.
    game.defs["powerup_megahealth"].Set("inv_health", "200");
    EXPECT_TRUE(player->GivePowerUp(POWERUP_MEGAHEALTH, 0));
    EXPECT_EQ(player->health, 200);
    EXPECT_EQ(inv().powerUpBits, 0);

    EXPECT_FLOAT_EQ(player->PowerUpModifier(1), 1.0f);
    EXPECT_TRUE(player->GivePowerUp(POWERUP_FRENZY, 0));
    // A length of 0 does not mean instant expiry; here it gives ten seconds.
    EXPECT_EQ(inv().powerUpEndTime[POWERUP_FRENZY], game.time + 10000);
    // Pairs with kinds by index: 0 to 3 each have a factor while frenzy runs, and a number outside
    // that range leaves the value unchanged at 1. Before frenzy was given, kind 1 gave 1 as well.
    const float expected[] = {1.7f, 2.0f, 30.0f, 2.0f, 1.0f, 1.0f};
    const int kinds[] = {0, 1, 2, 3, 4, -1};
    for (int i = 0; i < 6; i++) {
        EXPECT_FLOAT_EQ(player->PowerUpModifier(kinds[i]), expected[i]) << kinds[i];
    }
    EXPECT_EQ(Count("itemPickup"), 2);

    game.defs["powerup_adrenaline"] = Keys({{"time", "5"}});
    // The 3000 ms passed in win over the definition's time of 5, as the two steps below show: the
    // bit is there after 2999 ms and gone at 3000.
    EXPECT_TRUE(player->GivePowerUp(POWERUP_ADRENALINE, 3000));
    EXPECT_STREQ(player->spawnArgs.GetString("charge_amount"), "2");

    game.time += 2999;
    player->UpdatePowerUps();
    EXPECT_EQ(inv().powerUpBits, (1 << POWERUP_FRENZY) | (1 << POWERUP_ADRENALINE));
    game.time += 1;
    player->UpdatePowerUps();
    EXPECT_EQ(inv().powerUpBits, 1 << POWERUP_FRENZY);
    EXPECT_EQ(inv().powerUpEndTime[POWERUP_ADRENALINE], 0);
    // A client follows the server's events only.
    game.isClient = true;
    // Far beyond the end of frenzy, yet the bit stays, because a client must wait for the server
    // to clear it.
    game.time += 100000;
    player->UpdatePowerUps();
    EXPECT_EQ(inv().powerUpBits, 1 << POWERUP_FRENZY);
    game.isClient = false;
    player->ClearPowerUps();
    EXPECT_EQ(inv().powerUpBits, 0);
    EXPECT_EQ(inv().powerUpEndTime[POWERUP_FRENZY], 0);
    EXPECT_TRUE(game.warnings.empty());
}

TEST_F(PlayerPickupsTest, PowerUpNumbersOutOfRangeWarnAndChangeNothing) {
    // One valid powerup is running, so a bad number that touched the bits or the end times would
    // show up below.
    ASSERT_TRUE(player->GivePowerUp(POWERUP_FRENZY, 5000));
    // A client's event carries any 16-bit number.
    for (int powerup : {-1, 4, 32767, -32768}) {
        SCOPED_TRACE(powerup);
        game.warnings.clear();
        EXPECT_FALSE(player->GivePowerUp(powerup, 1000));
        player->ClearPowerUp(powerup);
        // One warning from giving and one from clearing.
        ASSERT_EQ(game.warnings.size(), 2u);
        EXPECT_EQ(game.warnings[0], "Player given power up " + std::to_string(powerup) + "\n which is out of range");
        EXPECT_EQ(inv().powerUpBits, 1 << POWERUP_FRENZY);
        EXPECT_EQ(inv().powerUpEndTime[POWERUP_FRENZY], game.time + 5000);
    }
}

TEST_F(PlayerPickupsTest, ServerSendsThePowerUpEvent) {
    game.isServer = true;
    game.isMultiplayer = true;
    ASSERT_TRUE(player->GivePowerUp(POWERUP_INVISIBILITY, 1000));
    player->ClearPowerUp(POWERUP_INVISIBILITY);
    ASSERT_EQ(game.reliableMessages.size(), 2u);
    // The payload closes the message: its length, the 16-bit number and the given bit.
    for (int i = 0; i < 2; i++) {
        const std::vector<uint8_t>& bytes = game.reliableMessages[i].second;
        // Needed before the subtraction below, which would step in front of a shorter message.
        ASSERT_GE(bytes.size(), 4u);
        const std::vector<uint8_t> payload(bytes.end() - 4, bytes.end());
        // The length 3 covers two bytes for the number, low byte first, so 1, 0 is powerup 1, and
        // one byte that is 1 for given and 0 for cleared.
        EXPECT_EQ(payload, (std::vector<uint8_t>{3, 1, 0, static_cast<uint8_t>(i == 0 ? 1 : 0)})) << i;
    }
}

TEST_F(PlayerPickupsTest, PointsGiveALifePerTenThousandCrossed) {
    const struct {
        int score;
        int points;
        int scoreAfter;
        int lives;
        int announcements;
    } cases[] = {
        {29999, 1, 30000, 1, 1}, {0, 25000, 25000, 2, 1}, {100, 0, 100, 0, 0},
        {100, -50, 100, 0, 0},   {10, 9000, 9010, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.score) + " + " + std::to_string(c.points));
        player->score = c.score;
        player->numLives = 0;
        hud.namedEvents.clear();
        hud.state.Clear();
        player->AddPoints(c.points);
        EXPECT_EQ(player->score, c.scoreAfter);
        EXPECT_EQ(player->numLives, c.lives);
        EXPECT_EQ(Count("infoWindowUp"), c.announcements);
        EXPECT_STREQ(hud.state.GetString("info"), c.announcements ? "Extra Life!" : "");
    }
    // Uses the same info line as the extra life, so its text replaces what was there.
    player->FoundSecret();
    EXPECT_EQ(game.numSecretsFound, 1);
    EXPECT_STREQ(hud.state.GetString("info"), "Secret Found!");
}

TEST_F(PlayerPickupsTest, ObjectivesAnnounceTwiceAndListInThePda) {
    player->AddObjective("Find the key", "It is upstairs", "shots/key");
    player->AddObjective("Open the door", "With the key", "shots/door");
    player->AddObjective("Leave", "", "");
    // Two events for each of the three objectives.
    EXPECT_EQ(hud.namedEvents, std::vector<std::string>(3 * 2, "newObjective"));
    EXPECT_TRUE(player->objectiveUp);
    hud.namedEvents.clear();
    // Titles are compared without regard to case, so this removes the second objective.
    player->CompleteObjective("OPEN THE DOOR");
    // Two calls make four events, so a title that matches nothing is announced too; it just
    // removes nothing from the list.
    player->CompleteObjective("not an objective");
    EXPECT_EQ(hud.namedEvents, std::vector<std::string>(4, "newObjectiveComplete"));
    ASSERT_EQ(inv().objectives.Num(), 2);
    EXPECT_STREQ(inv().objectives[1].title.c_str(), "Leave");

    // Left over from a longer list. Only two objectives remain, and the keys count from 1, so the
    // third entry has to be blanked or the PDA would show an objective that is done.
    pdaGui.state.Set("objective3", "1");
    player->UpdateObjectiveInfo();
    EXPECT_STREQ(pdaGui.state.GetString("objective1"), "1");
    EXPECT_STREQ(pdaGui.state.GetString("objectivetitle2"), "Leave");
    EXPECT_STREQ(pdaGui.state.GetString("objectiveshot1"), "shots/key");
    EXPECT_STREQ(pdaGui.state.GetString("objective3"), "");
}

TEST_F(PlayerPickupsTest, FirstPdaOpensTheScreenAndLaterOnesAnnounceTheirVideos) {
    decls.Define(DECL_VIDEO, "vid1", "{ name \"Welcome\" }");
    decls.Define(DECL_PDA, "personal", "{ name \"^1My ^7PDA\" security \"\" }");
    decls.Define(DECL_PDA, "lab", "{ name \"Lab\" security \"Red\" pda_video vid1 pda_video missing }");
    player->GivePDA("", nullptr);
    EXPECT_TRUE(player->pdaOpen);
    EXPECT_EQ(pdaGui.namedEvents.back(), "showPDATip");
    // The color codes ^1 and ^7 are stripped before the name reaches the HUD.
    EXPECT_STREQ(hud.state.GetString("pda_text"), "My PDA");
    EXPECT_STREQ(hud.state.GetString("pda_security"), "0");
    // The pickup is announced first; the two hide events come from the PDA opening right after it.
    EXPECT_EQ(hud.namedEvents, (std::vector<std::string>{"pdaPickup", "pdaPickupHide", "videoPickupHide"}));

    hud.namedEvents.clear();
    vxDict item = Keys({{"inv_name", "Red card"}});
    player->GivePDA("lab", &item);
    // Giving a PDA twice adds no second entry for the PDA, its security item or its video, but
    // both times it is announced in full.
    player->GivePDA("lab", &item);
    EXPECT_EQ(inv().pdas.Num(), 2);
    ASSERT_EQ(inv().pdaSecurity.Num(), 1);
    // The list records the name of the item that carried the PDA, not the clearance "Red".
    EXPECT_STREQ(inv().pdaSecurity[0].c_str(), "Red card");
    // The video without a declaration is not listed.
    ASSERT_EQ(inv().videos.Num(), 1);
    EXPECT_STREQ(inv().videos[0].c_str(), "vid1");
    EXPECT_EQ(hud.namedEvents, (std::vector<std::string>{"pdaPickup", "videoPickup", "pdaPickup", "videoPickup"}));
    EXPECT_STREQ(hud.state.GetString("pda_security"), "1");
}

TEST_F(PlayerPickupsTest, PdasGivenWhileTheMapLoadsStaySilent) {
    // A frame number this low counts as map loading: the PDA is recorded, but neither HUD nor PDA
    // screen hears of it.
    game.frameNum = 10;
    player->GivePDA("personal", nullptr);
    EXPECT_EQ(inv().pdas.Num(), 1);
    EXPECT_FALSE(player->pdaOpen);
    EXPECT_TRUE(hud.namedEvents.empty());
    EXPECT_TRUE(pdaGui.namedEvents.empty());
    // A default PDA stands in for a missing declaration.
    ASSERT_NE(player->GetPDA(), nullptr);
    EXPECT_STREQ(player->GetPDA()->GetPdaName(), "default pda");
}

TEST_F(PlayerPickupsTest, VideosEmailsAndSecurity) {
    // Without a PDA the e-mail and the clearance are still announced, and the e-mail recorded.
    player->GiveEmail("mail1");
    player->GiveEmail("");
    player->GiveSecurity("Blue");
    EXPECT_EQ(hud.namedEvents, (std::vector<std::string>{"emailPickup", "securityPickup"}));
    // The e-mail is kept in the inventory although there is no PDA to put it on.
    ASSERT_EQ(inv().emails.Num(), 1);

    decls.Define(DECL_EMAIL, "mail2", "{ subject \"Hi\" }");
    // Keeps the next PDA silent, so that it does not open the screen in the middle of this test.
    game.frameNum = 0;
    player->GivePDA("personal", nullptr);
    player->GiveEmail("mail2");
    // The same e-mail again is not added twice.
    player->GiveEmail("mail2");
    player->GiveSecurity("Blue");
    EXPECT_EQ(inv().emails.Num(), 2);
    // The inventory holds both e-mails, the PDA just mail2: mail1 came before there was a PDA and
    // is not added to it later.
    EXPECT_EQ(player->GetPDA()->GetNumEmails(), 1);
    EXPECT_STREQ(player->GetPDA()->GetSecurity(), "Blue");

    hud.namedEvents.clear();
    // Without an item there is no name or icon to show, so the video is recorded and announced but
    // queues no pickup line.
    player->GiveVideo("vidA", nullptr);
    player->GiveVideo(nullptr, nullptr);
    EXPECT_EQ(inv().pickupNotices.Num(), 0);
    vxDict disc = Keys({{"inv_name", "Disc"}, {"inv_icon", "disc.tga"}});
    // Known already, so the list of videos does not grow, yet the item still brings its pickup
    // line and a second event.
    player->GiveVideo("vidA", &disc);
    EXPECT_EQ(inv().videos.Num(), 1);
    ASSERT_EQ(inv().pickupNotices.Num(), 1);
    EXPECT_STREQ(inv().pickupNotices[0].icon.c_str(), "disc.tga");
    EXPECT_EQ(hud.namedEvents, std::vector<std::string>(2, "videoPickup"));
}

TEST_F(PlayerPickupsTest, CarriedItems) {
    vxDict key = Keys({{"inv_name", "Blue Key"}, {"inv_icon", "key.tga"}});
    vxDict card = Keys({{"inv_name", "Card"}});
    EXPECT_TRUE(player->GiveInventoryItem(&key));
    EXPECT_TRUE(player->GiveInventoryItem(&card));
    EXPECT_EQ(hud.namedEvents, std::vector<std::string>(2, "invPickup"));
    // The HUD shows the item given last; the card has no icon, so the key's must not stay behind.
    EXPECT_STREQ(hud.state.GetString("itemicon"), "");
    ASSERT_NE(player->FindInventoryItem("blue key"), nullptr);
    // The inventory keeps its own copy, so the caller's dictionary may go out of scope, and a
    // pointer to it does not identify the carried item. Names are found without regard to case.
    EXPECT_NE(player->FindInventoryItem("blue key"), &key);
    EXPECT_EQ(player->FindInventoryItem(""), nullptr);
    player->RemoveInventoryItemByName("BLUE KEY");
    // The key is gone by now; removing it again must leave the card alone.
    player->RemoveInventoryItemByName("BLUE KEY");
    // Not ours: left to its owner.
    player->RemoveInventoryItem(&card);
    ASSERT_EQ(inv().items.Num(), 1);
    EXPECT_STREQ(inv().items[0]->GetString("inv_name"), "Card");
    // Removing an item does not take back the line queued when it was picked up.
    EXPECT_EQ(inv().pickupNotices.Num(), 2);
}

// A spawned player, whose origin and camera a checkpoint keeps.
class PlayerCheckpointTest : public playertest::PlayerTest {};

TEST_F(PlayerCheckpointTest, CheckpointsAnnounceEachNewOne) {
    vxEntity* first = SpawnStart();
    vxEntity* second = nullptr;
    // The qualified name skips virtual dispatch, so vxGameLocal's own code spawns the entity and
    // fills in second.
    game.vxGameLocal::SpawnEntityFromDict(
        Keys({{"classname", "info_player_start"}, {"name", "start2"}, {"origin", "100 200 300"}}), &second, true);
    vxPlayer* player = SpawnFixturePlayer(Keys({{"hud", "guis/hud.gui"}}));
    ASSERT_TRUE(first && second && player && player->hud);
    vxGuiDouble* hud = static_cast<vxGuiDouble*>(player->hud);
    auto infos = [hud] {
        int n = 0;
        for (const std::string& e : hud->namedEvents) {
            n += e == "infoWindowUp";
        }
        return n;
    };
    // No checkpoint reached yet.
    EXPECT_EQ(player->checkpointNumber, -1);
    // Values set by hand, so that the stored camera can be told from one left at its defaults.
    player->cameraDist = 500.0f;
    player->cameraLockedY = true;
    // A null entity is ignored: no number, no announcement.
    player->ReachCheckpoint(nullptr, false);
    player->ReachCheckpoint(first, false);
    // The same checkpoint again is not new, so the count stays at one.
    player->ReachCheckpoint(first, true);
    EXPECT_EQ(infos(), 1);
    EXPECT_EQ(player->checkpointNumber, first->entityNumber);
    // With false as the second argument the origin kept is the player's.
    EXPECT_EQ(player->checkpointOrigin, player->PhysicsObject()->GetOrigin());
    EXPECT_FLOAT_EQ(player->checkpointCamera.dist, 500.0f);
    EXPECT_TRUE(player->checkpointCamera.lockedY);
    EXPECT_STREQ(hud->GetStateString("info", ""), "Checkpoint!");
    player->ReachCheckpoint(second, true);
    // With true it is the checkpoint entity's own origin, as given in its keys above.
    EXPECT_EQ(player->checkpointOrigin, vxVec3(100.0f, 200.0f, 300.0f));
    // Only the latest checkpoint is remembered, so going back to the first one counts as new and
    // makes the third announcement.
    player->ReachCheckpoint(first, false);
    EXPECT_EQ(infos(), 3);
}

// The "give" command's weapons lie in two rows in front of the player: distance steps 0, 0, 1,
// 1, -1, -1, 2, 2 of 60 units, every second one raised by 120; numbers without a definition are
// skipped and take no place.
TEST_F(PlayerCheckpointTest, AllWeaponsSpawnInTwoRowsInFront) {
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer();
    ASSERT_NE(player, nullptr);
    // Drops the weapons that the player's definition may bring, which would otherwise take places
    // in the rows.
    for (int i = 0; i < MAX_WEAPONS; i++) {
        player->spawnArgs.Delete(("def_weapon" + std::to_string(i)).c_str());
    }
    // Number 2 gets an unknown definition below and 7 none at all. A place in the rows follows
    // from the order of the weapons found, not from their number: weapon 9 is the eighth and lies
    // at step 2.
    const int numbers[] = {0, 1, 3, 4, 5, 6, 8, 9};
    for (int i = 0; i < 8; i++) {
        const std::string name = "gift_" + std::to_string(i);
        game.defs[name] = Keys({{"spawnclass", "vxStaticEntity"}});
        player->spawnArgs.Set(("def_weapon" + std::to_string(numbers[i])).c_str(), name.c_str());
    }
    player->spawnArgs.Set("def_weapon2", "no_such_definition");
    // Along the body's facing; the view angles, which the side camera rewrites, do not count.
    player->viewAngles = vxAngles(0.0f, 0.0f, 0.0f);
    // A yaw of 90 faces along +y, while the view angles above point along +x. If the wrong one
    // were used, the weapons would be offset in x and the checks below would fail.
    player->SetViewAxis(vxAngles(0.0f, 90.0f, 0.0f).ToMat3());
    // Set only after the player exists and before the call below, which needs real entities for
    // the search to find.
    game.spawnForReal = true;
    player->SpawnAllWeapons();
    const vxVec3 start = player->PhysicsObject()->GetOrigin();
    const int distance[] = {0, 0, 1, 1, -1, -1, 2, 2};
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        vxEntity* gift = nullptr;
        // The slots below MAX_CLIENTS belong to players, so the search starts behind them and ends
        // at the first match.
        for (int e = MAX_CLIENTS; e < MAX_GENTITIES && !gift; e++) {
            vxEntity* ent = game.entities[e];
            if (ent && std::string(ent->spawnArgs.GetString("classname")) == "gift_" + std::to_string(i)) {
                gift = ent;
            }
        }
        ASSERT_NE(gift, nullptr);
        // Facing +y puts the distance into y. Gift 5 has step -1 and an odd index, so it is
        // expected at y - 60 and z + 125, of which 5 is the lift that both rows share.
        const vxVec3 expected = start + vxVec3(0.0f, distance[i] * 60.0f, (i % 2) * 120.0f + 5.0f);
        vxVec3 origin;
        gift->spawnArgs.GetVector("origin", "", origin);
        // The origin was read back from spawn argument text, so the tolerance leaves room for
        // rounding there and in the rotation.
        EXPECT_NEAR(origin.x, expected.x, 0.02f);
        EXPECT_NEAR(origin.y, expected.y, 0.02f);
        EXPECT_NEAR(origin.z, expected.z, 0.02f);
        EXPECT_STREQ(gift->spawnArgs.GetString("spin"), "1");
    }
}

}  // namespace
