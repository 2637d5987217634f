// The bot class: spawning and attaching its weapons, the keys each weapon reads, the spawn
// errors, save and restore, and death.
#include <gtest/gtest.h>

#include "game/gamesys/Event.h"
#include "game/items/Item.h"
#include "tests/game/ai/AIBotTestSupport.h"

namespace {

// Fixture for spawning tests. Two weapons name a projectile and the knife does not, so both ways
// of reading a weapon definition are covered. The joints are indices 1 (hand_r), 2 (hand_l) and 3
// (back) in the figure that the base constructor registers.
class AIBotSpawnTest : public AIBotTest {
protected:
    AIBotSpawnTest() {
        DefineWeapon("weapon_rifle", "hand_r", Keys({{"def_projectile", "projectile_test"}}));
        DefineWeapon("weapon_pistol", "hand_l", Keys({{"def_projectile", "projectile_test"}}));
        DefineWeapon("weapon_knife", "back");
    }
    // Gives a bot with rifle, pistol and knife at indices 0, 1 and 2, all enabled. Tests rely on
    // these indices, which follow the order of the def_weapon_ keys, so a new weapon belongs at
    // the end.
    vxAI_Bot* ThreeWeapons(vxDict extra = vxDict()) {
        vxDict keys = Keys({{"def_weapon_rifle", "weapon_rifle"},
                            {"def_weapon_pistol", "weapon_pistol"},
                            {"def_weapon_knife", "weapon_knife"},
                            {"rifle", "1"},
                            {"pistol", "1"},
                            {"knife", "1"}});
        // Copied last so that a test's own keys replace the defaults: passing "pistol" as "0"
        // turns the pistol off while its definition key, and so its index, stays.
        keys.Copy(extra);
        return Bot(keys);
    }
};

// A current weapon of -1 means unarmed. The four script variables must still be linked on such a
// bot, since their lookup does not depend on having weapons.
TEST_F(AIBotSpawnTest, WithoutWeaponKeysTheBotIsUnarmedAndQuiet) {
    vxAI_Bot* bot = Bot(vxDict());
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->NumWeapons(), 0);
    EXPECT_EQ(bot->CurrentWeapon(), -1);
    EXPECT_TRUE(game.warnings.empty());
    EXPECT_FALSE(bot->CanSpeakNow());
    EXPECT_NE(vxAIBotTestAccess::WeaponChanged(*bot), nullptr);
    EXPECT_NE(vxAIBotTestAccess::WeaponNeedReload(*bot), nullptr);
    EXPECT_NE(vxAIBotTestAccess::LeaveNodeToFight(*bot), nullptr);
    EXPECT_NE(vxAIBotTestAccess::SayHint(*bot), nullptr);
    EXPECT_STREQ(vxAI_Bot::Type.superclass, "vxAI");
}

// The enabling key is what follows "def_weapon_" in the definition key, here "rifle". Its value is
// read as a leading integer: "2abc" gives 2 and enables, "yes" and the empty text give 0 and do
// not, and "-1" enables because it is not zero.
TEST_F(AIBotSpawnTest, OnlyAKeyNamedExactlyLikeTheWeaponWithANonZeroIntegerEnablesIt) {
    const struct {
        const char* key;  // null: no enabling key
        const char* value;
        bool enabled;
    } cases[] = {
        {nullptr, nullptr, false}, {"rifle", "1", true}, {"rifle", "7", true},  {"rifle", "0", false},
        {"rifle", "yes", false},   {"rifle", "", false}, {"rifle", "-1", true}, {"rifle", "2abc", true},
    };
    for (const auto& c : cases) {
        vxDict keys = Keys({{"def_weapon_rifle", "weapon_rifle"}});
        if (c.key) {
            keys.Set(c.key, c.value);
        }
        vxAI_Bot* bot = Bot(keys);
        // The weapon is in the list whether enabled or not. Being disabled only keeps it from
        // becoming current, which is why the current index below is -1 and not a smaller list.
        ASSERT_EQ(bot->NumWeapons(), 1);
        EXPECT_STREQ(bot->Weapon(0).name.c_str(), "rifle");
        EXPECT_EQ(bot->Weapon(0).enabled, c.enabled) << (c.value ? c.value : "(none)");
        EXPECT_EQ(bot->CurrentWeapon(), c.enabled ? 0 : -1) << (c.value ? c.value : "(none)");
        // Every round spawns under the same default name "bot", so the previous one goes first.
        delete bot;
    }
}

// With no "initialWeapon" key, each enabled weapon takes over from the one before it, so the knife
// at index 2 ends up current and the other two are hidden.
TEST_F(AIBotSpawnTest, TheLastEnabledWeaponIsCurrentAndAloneVisible) {
    vxAI_Bot* bot = ThreeWeapons();
    ASSERT_EQ(bot->NumWeapons(), 3);
    // Dictionary order: the keys as they were set.
    EXPECT_STREQ(bot->Weapon(0).name.c_str(), "rifle");
    EXPECT_STREQ(bot->Weapon(1).name.c_str(), "pistol");
    EXPECT_STREQ(bot->Weapon(2).name.c_str(), "knife");
    EXPECT_EQ(bot->CurrentWeapon(), 2);
    EXPECT_TRUE(WeaponEntity(bot, 0)->IsHidden());
    EXPECT_TRUE(WeaponEntity(bot, 1)->IsHidden());
    EXPECT_FALSE(WeaponEntity(bot, 2)->IsHidden());
    for (int i = 0; i < 3; i++) {
        vxEntity* weapon = WeaponEntity(bot, i);
        EXPECT_TRUE(weapon->IsBoundTo(bot));
        EXPECT_EQ(weapon->GetBindJoint(), W(bot, i).bindJoint);
        // DefineWeapon sets neither this key nor "dropToFloor", so finding them here shows that
        // the bot adds them when it attaches the weapon. They keep their values in the weapon's
        // own spawnArgs.
        EXPECT_STREQ(weapon->spawnArgs.GetString("no_touch"), "1");
        EXPECT_STREQ(weapon->spawnArgs.GetString("dropToFloor"), "0");
    }
    EXPECT_EQ(W(bot, 0).bindJoint, 1);
    EXPECT_EQ(W(bot, 1).bindJoint, 2);
    EXPECT_EQ(W(bot, 2).bindJoint, 3);
    // The definitions in this fixture name no model, so there is no skeleton to search for a
    // barrel or flash joint and both indices stay -1.
    EXPECT_EQ(W(bot, 0).fireJoint, -1) << "no animated model";
    EXPECT_EQ(W(bot, 0).flashJoint, -1);
}

// The weapon's "origin" key is an offset from the joint: (0, -10, 40) plus (2, 0, 3) gives (2,
// -10, 43) relative to the bot. The bot stands at x 100 so that a weapon placed without regard to
// its owner would miss by that much.
TEST_F(AIBotSpawnTest, AWeaponHangsAtItsJointWithItsOffsetAndTakesTheCinematicFlag) {
    DefineWeapon("weapon_offset", "hand_r", Keys({{"origin", "2 0 3"}}));
    vxAI_Bot* bot = Bot(Keys({{"origin", "100 0 0"}, {"cinematic", "1"}, {"def_weapon_gun", "weapon_offset"}}));
    vxEntity* weapon = WeaponEntity(bot, 0);
    // The joint stands at (0, -10, 40) in the model; the bot where its physics put it.
    const vxVec3 at = weapon->PhysicsObject()->GetOrigin() - bot->PhysicsObject()->GetOrigin();
    EXPECT_NEAR(at.x, 2.0f, 0.01f);
    EXPECT_NEAR(at.y, -10.0f, 0.01f);
    EXPECT_NEAR(at.z, 43.0f, 0.01f);
    // The weapon definition has no "cinematic" key; the flag can only come from the bot's.
    EXPECT_TRUE(weapon->cinematic);
    EXPECT_EQ(W(bot, 0).bindChannel, bot->GetAnimator()->GetChannelForJoint(1));
}

// Spawning already hid the rifle and pistol, so all three are shown first. Otherwise the checks
// would pass even if Show on the bot did nothing to its weapons.
TEST_F(AIBotSpawnTest, ShowingTheBotShowsOnlyItsCurrentWeapon) {
    vxAI_Bot* bot = ThreeWeapons();
    for (int i = 0; i < 3; i++) {
        WeaponEntity(bot, i)->Show();
    }
    bot->Hide();
    bot->Show();
    EXPECT_TRUE(WeaponEntity(bot, 0)->IsHidden());
    EXPECT_TRUE(WeaponEntity(bot, 1)->IsHidden());
    EXPECT_FALSE(WeaponEntity(bot, 2)->IsHidden());
    // A weapon entity that is gone is skipped.
    delete WeaponEntity(bot, 1);
    bot->Show();
    EXPECT_FALSE(WeaponEntity(bot, 2)->IsHidden());
}

// "initialWeapon" is matched by name, with case counting: "Pistol" and "shotgun" match nothing and
// silently leave the last enabled weapon, index 2. A name that matches a disabled weapon also
// falls back to 2, but goes through the selection check and so leaves a warning.
TEST_F(AIBotSpawnTest, TheInitialWeaponIsSelectedOrTheLastEnabledWhenItIsDisabled) {
    const struct {
        const char* initial;
        const char* pistolEnabled;
        int current;
        const char* warning;  // empty: none
    } cases[] = {
        {"pistol", "1", 1, ""},  {"rifle", "1", 0, ""},  {"pistol", "0", 2, "The requested weapon: 1 is disabled"},
        {"shotgun", "1", 2, ""}, {"Pistol", "1", 2, ""},
    };
    for (const auto& c : cases) {
        game.warnings.clear();
        vxAI_Bot* bot = ThreeWeapons(Keys({{"initialWeapon", c.initial}, {"pistol", c.pistolEnabled}}));
        EXPECT_EQ(bot->CurrentWeapon(), c.current) << c.initial;
        if (*c.warning) {
            EXPECT_TRUE(Warned(c.warning)) << c.initial;
        } else {
            // The streamed text is evaluated only when the expectation fails, which means the list
            // is not empty, so reading its first element is valid.
            EXPECT_TRUE(game.warnings.empty()) << c.initial << ": " << game.warnings[0];
        }
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(WeaponEntity(bot, i)->IsHidden(), i != c.current) << c.initial << " weapon " << i;
        }
        delete bot;
    }
}

// None of the five weapons has an enabling key, yet all their values are loaded: reading a
// definition does not depend on the weapon being enabled. The definitions cover every key set,
// only defaults, a clip, a value that is not a number, and no projectile.
TEST_F(AIBotSpawnTest, WeaponKeysAndTheirDefaults) {
    DefineWeapon("weapon_full", "hand_r",
                 Keys({{"def_projectile", "projectile_test"},
                       {"clipSize", "-5"},
                       {"priorityLevel", "3"},
                       {"balancing_multiplier", "4"},
                       {"attack_accuracy", "2.5"},
                       {"projectile_spread", "7"},
                       {"num_projectiles", "3"},
                       {"fireMode", "2"},
                       {"reloadTolerance", "2"},
                       {"minSelfDmgDistance", "96"},
                       {"flashColor", "1 0.5 0"},
                       {"flashRadius", "120"},
                       {"flashTime", "0.1"}}));
    DefineWeapon("weapon_clip", "hand_r", Keys({{"def_projectile", "projectile_test"}, {"clipSize", "6"}}));
    DefineWeapon("weapon_nan", "hand_r", Keys({{"def_projectile", "projectile_test"}, {"flashTime", "nan"}}));
    DefineWeapon("weapon_bare", "hand_r", Keys({{"priorityLevel", "2"}, {"clipSize", "9"}, {"flashTime", "1"}}));
    vxAI_Bot* bot = Bot(Keys({{"def_weapon_full", "weapon_full"},
                              {"def_weapon_default", "weapon_rifle"},
                              {"def_weapon_clip", "weapon_clip"},
                              {"def_weapon_nan", "weapon_nan"},
                              {"def_weapon_bare", "weapon_bare"}}));
    ASSERT_EQ(bot->NumWeapons(), 5);
    const vxBotWeapon& full = W(bot, 0);
    EXPECT_EQ(full.clipSize, 0) << "a negative clip is unlimited";
    EXPECT_EQ(full.ammoInClip, 0);
    EXPECT_EQ(full.priorityLevel, 3);
    EXPECT_EQ(full.balancingMultiplier, 4);
    EXPECT_FLOAT_EQ(full.attackAccuracy, 2.5f);
    EXPECT_FLOAT_EQ(full.projectileSpread, 7.0f);
    EXPECT_EQ(full.numProjectiles, 3);
    EXPECT_EQ(full.fireMode, 2);
    EXPECT_EQ(full.reloadTolerance, 2);
    EXPECT_FLOAT_EQ(full.minSelfDmgDistance, 96.0f);
    EXPECT_FLOAT_EQ(full.flashColor.y, 0.5f);
    EXPECT_FLOAT_EQ(full.flashRadius, 120.0f);
    // The key is in seconds and the field in milliseconds: 0.1 becomes 100.
    EXPECT_EQ(full.flashTime, 100);
    // Compares addresses, not contents: the weapon points at the shared definition and holds no
    // copy of it.
    EXPECT_EQ(full.projectileDef, game.FindEntityDefDict("projectile_test", false));
    // The speed is the length of the projectile's velocity "300 0 400": the root of 90000 + 160000
    // is 500.
    EXPECT_FLOAT_EQ(full.projectileSpeed, 500.0f);
    EXPECT_FLOAT_EQ(full.projectileVelocity.z, 400.0f);
    // The definition gives gravity as a positive strength of 100; the weapon keeps it as a vector
    // pointing down.
    EXPECT_FLOAT_EQ(full.projectileGravity.z, -100.0f);
    EXPECT_EQ(full.balancingScore, 0);
    EXPECT_FALSE(full.inBalancing);
    EXPECT_EQ(full.projectileClipModel, nullptr);
    EXPECT_EQ(vxAIFightAccess::Prepared(*bot), nullptr) << "the measuring projectile is gone";

    const vxBotWeapon& defaults = W(bot, 1);
    // The value used when a weapon with a projectile has no "flashTime" key, in milliseconds.
    EXPECT_EQ(defaults.flashTime, 250);
    EXPECT_FLOAT_EQ(defaults.attackAccuracy, 1.0f);
    EXPECT_EQ(defaults.numProjectiles, 1);
    EXPECT_EQ(defaults.priorityLevel, 0);
    EXPECT_EQ(defaults.clipSize, 0);

    EXPECT_EQ(W(bot, 2).clipSize, 6);
    EXPECT_EQ(W(bot, 2).ammoInClip, 6) << "starts full";
    // The key is present, so the default of 250 does not apply; a value that is not a number ends
    // as 0 milliseconds.
    EXPECT_EQ(W(bot, 3).flashTime, 0) << "nan seconds";

    // The definition sets "clipSize" to 9 and "flashTime" to 1, but without "def_projectile" both
    // are ignored. The fields then hold zeros, not the defaults seen above: accuracy is 0 and not
    // 1, and the projectile count is 0 and not 1.
    const vxBotWeapon& bare = W(bot, 4);
    EXPECT_EQ(bare.projectileDef, nullptr);
    EXPECT_EQ(bare.flashTime, 0);
    EXPECT_EQ(bare.clipSize, 0) << "without a projectile the clip is not read";
    EXPECT_EQ(bare.numProjectiles, 0);
    EXPECT_FLOAT_EQ(bare.attackAccuracy, 0.0f);
    EXPECT_EQ(bare.flashShader, nullptr);
    EXPECT_EQ(bare.priorityLevel, 2) << "read with or without a projectile";
}

// Each case breaks one step of the spawn: finding the weapon's definition, finding the joint on
// the bot's figure, and linking the script variables. "fight_monster" has none of the bot's
// variables, so the text names the first one looked up; "fight_bot_no_hint" lacks just the hint.
TEST_F(AIBotSpawnTest, SpawnErrorsEndTheMapWithTheirTexts) {
    DefineWeapon("weapon_badjoint", "elbow");
    const struct {
        const char* name;
        vxDict keys;
        const char* error;
    } cases[] = {
        {"unknown weapon", Keys({{"def_weapon_gun", "weapon_missing"}}),
         "Couldn't spawn 'weapon_missing' to attach to entity 'bot'"},
        {"unknown joint", Keys({{"def_weapon_gun", "weapon_badjoint"}}),
         "Joint 'elbow' not found for attaching 'weapon_badjoint' on 'bot'"},
        {"monster object", Keys({{"scriptobject", "fight_monster"}}),
         "Missing 'AI_WEAPON_CHANGED' field in script object 'fight_monster'"},
        {"no hint", Keys({{"scriptobject", "fight_bot_no_hint"}}),
         "Missing 'AI_SAY_HINT' field in script object 'fight_bot_no_hint'"},
    };
    for (const auto& c : cases) {
        // The spawn runs inside a lambda so that ErrorOf can catch the map-ending error and hand
        // back its text. The texts are compared whole, so rewording one in the game code means
        // changing it here.
        EXPECT_EQ(ErrorOf([&] { Bot(c.keys); }), c.error) << c.name;
    }
}

TEST_F(AIBotSpawnTest, CanSpeakComesFromItsKey) {
    // Both bots stay alive until the test ends, hence the separate names.
    EXPECT_TRUE(Bot(Keys({{"name", "talker"}, {"can_speak", "1"}}))->CanSpeakNow());
    EXPECT_FALSE(Bot(Keys({{"name", "mute"}, {"can_speak", "0"}}))->CanSpeakNow());
}

// Comparing the second record with the first byte by byte covers saved fields that have no check
// of their own below. A field that is saved but not restored would differ, provided its value here
// is not the one a fresh bot has.
TEST_F(AIBotSpawnTest, SaveRestoreAndSaveAgainGiveTheSameBytesMidReload) {
    DefineWeapon("weapon_clip", "hand_l", Keys({{"def_projectile", "projectile_test"}, {"clipSize", "6"}}));
    vxAI_Bot* bot = Bot(Keys({{"def_weapon_rifle", "weapon_rifle"},
                              {"def_weapon_clip", "weapon_clip"},
                              {"def_weapon_knife", "weapon_knife"},
                              {"rifle", "1"},
                              {"clip", "1"},
                              {"knife", "1"},
                              {"can_speak", "1"}}));
    ASSERT_TRUE(bot->SelectWeapon(1));
    vxList<vxBotWeapon>& weapons = vxAIBotTestAccess::Weapons(*bot);
    // Set after SelectWeapon(1), so the selection saw a full clip and did not raise the reload
    // flag itself; the next line raises it by hand.
    weapons[1].ammoInClip = 0;  // spent: the script has to reload
    *vxAIBotTestAccess::WeaponNeedReload(*bot) = 1;
    // From here on, scores, marks, results and times get values unlike those of a fresh bot, and
    // the three times differ from one another, so a lost or swapped field changes the record.
    weapons[0].balancingScore = 12;
    weapons[2].inBalancing = true;
    vxAIBotTestAccess::HitCheckResult(*bot) = true;
    vxAIBotTestAccess::HitCheckTime(*bot) = 980;
    vxAIBotTestAccess::NoSelfDamageTime(*bot) = 970;
    vxAIBotTestAccess::LastEnemyUpdateTime(*bot) = 960;
    const std::vector<char> first = SavedRecord(*bot);

    // The copy is spawned without weapons, so whatever it has afterwards came from the record.
    vxAI_Bot* copy = Bot(Keys({{"name", "copy"}}));
    RestoreRecord(*copy, first);
    EXPECT_EQ(SavedRecord(*copy), first);
    ASSERT_EQ(copy->NumWeapons(), 3);
    EXPECT_EQ(copy->CurrentWeapon(), 1);
    EXPECT_EQ(W(copy, 1).ammoInClip, 0);
    EXPECT_EQ(W(copy, 1).clipSize, 6);
    EXPECT_EQ(W(copy, 0).balancingScore, 12);
    EXPECT_TRUE(W(copy, 2).inBalancing);
    EXPECT_EQ(W(copy, 0).projectileClipModel, nullptr);
    EXPECT_EQ(W(copy, 0).projectileDef, game.FindEntityDefDict("projectile_test", false));
    EXPECT_EQ(W(copy, 2).projectileDef, nullptr);
    // The record refers to the weapon entities and does not recreate them, so both bots now point
    // at the same one.
    EXPECT_EQ(WeaponEntity(copy, 1), WeaponEntity(bot, 1));
    EXPECT_TRUE(copy->CanSpeakNow());
    // The flash light has to match the restored current weapon, index 1, although SelectWeapon was
    // not called on the copy.
    EXPECT_EQ(vxAIFightAccess::FlashLight(*copy).lightRadius.x, W(bot, 1).flashRadius);
}

// With three weapons the valid values are -1 to 2. The cases are the first value above, the first
// below and one far off.
TEST_F(AIBotSpawnTest, ADamagedCurrentWeaponIsRefusedOnRestore) {
    vxAI_Bot* bot = ThreeWeapons();
    vxAI_Bot* copy = Bot(Keys({{"name", "copy"}}));
    for (int bad : {3, -2, 1000}) {
        // Written straight into the field, because SelectWeapon would refuse these values. The
        // error must name 'copy', the bot being restored, and not the one that was saved.
        vxAIBotTestAccess::CurrentWeapon(*bot) = bad;
        const std::vector<char> damaged = SavedRecord(*bot);
        EXPECT_EQ(ErrorOf([&] { RestoreRecord(*copy, damaged); }),
                  "vxAI_Bot::Restore: bad current weapon " + std::to_string(bad) + " on 'copy'");
    }
}

TEST_F(AIBotSpawnTest, DeathRemovesEveryWeaponThisFrameAndLeavesTheBotUnarmed) {
    vxAI_Bot* bot = ThreeWeapons();
    // Collected before the kill, since Killed empties the weapon list and the entities could not
    // be reached through the bot afterwards.
    std::vector<vxEntity*> entities = {WeaponEntity(bot, 0), WeaponEntity(bot, 1), WeaponEntity(bot, 2)};
    bot->Killed(nullptr, nullptr, 100, vxVec3(1, 0, 0), 0);
    EXPECT_EQ(bot->NumWeapons(), 0);
    EXPECT_EQ(bot->CurrentWeapon(), -1);
    EXPECT_EQ(vxAIFightAccess::FlashJoint(*bot), -1);
    for (vxEntity* ent : entities) {
        // The removal is posted as an event for the current time, not done inside Killed, so the
        // entities still exist and their pointers can be used here.
        EXPECT_EQ(PostedAt(ent, &EV_ImmediateRemove), game.time);
    }
}

// The destructor posts the same removal event as death does. The rifle's pointer is taken first
// because the bot's list goes with the bot.
TEST_F(AIBotSpawnTest, DestroyingTheBotRemovesItsWeapons) {
    vxAI_Bot* bot = ThreeWeapons();
    vxEntity* rifle = WeaponEntity(bot, 0);
    delete bot;
    EXPECT_EQ(PostedAt(rifle, &EV_ImmediateRemove), game.time);
}

// Holds the arguments of one drop. A freshly made one has an empty classname, which the cases
// below read as "nothing was dropped".
struct vxDropCall {
    std::string classname;
    vxVec3 origin;
    vxVec3 velocity;
    int activateDelay = 0;
    int removeDelay = 0;
    bool dropped = false;
};
// These two are outside the fixture because RecordDrop is a plain function and cannot reach a
// test's members or locals.
vxDropCall lastDrop;
vxEntity* droppedItem = nullptr;

// Takes the place of the real item drop: it notes the arguments and hands back the prepared entity
// as if it had just been spawned. The orientation is ignored.
vxEntity* RecordDrop(const char* classname, const vxVec3& origin, const vxMat3&, const vxVec3& velocity,
                     int activateDelay, int removeDelay, bool dropped) {
    // Filled by position, so the order must match the fields of vxDropCall. The two delays are
    // both int, and swapping them would still compile.
    lastDrop = {classname, origin, velocity, activateDelay, removeDelay, dropped};
    return droppedItem;
}

// A weapon with a clip writes its rounds into the item: 3 left gives "3", while an empty clip
// still gives "1". One without a clip leaves the item's own 9. The knife has no "def_dropItem",
// and -1 and 3 are outside the list, so those drop nothing.
TEST_F(AIBotSpawnTest, ADroppedWeaponLeavesItsItemWithTheClipsAmmunition) {
    DefineWeapon("weapon_clip", "hand_l",
                 Keys({{"def_projectile", "projectile_test"}, {"clipSize", "6"}, {"def_dropItem", "item_clip"}}));
    DefineWeapon("weapon_free", "hand_r", Keys({{"def_projectile", "projectile_test"}, {"def_dropItem", "item_free"}}));
    vxAI_Bot* bot = Bot(Keys({{"def_weapon_clip", "weapon_clip"},
                              {"def_weapon_free", "weapon_free"},
                              {"def_weapon_knife", "weapon_knife"}}));
    // Stands for the dropped item. It carries two ammunition keys to show that just the first is
    // rewritten with the clip's rounds.
    vxEntity* item =
        Spawn<vxAnimatedEntity>(Keys({{"name", "item"}, {"inv_ammo_bolts", "9"}, {"inv_ammo_shells", "4"}}));
    droppedItem = item;
    vxItem::dropHook = RecordDrop;
    vxAIFightAccess::CurrentYaw(*bot) = 90.0f;
    const struct {
        int weapon;
        int ammo;
        const char* classname;  // empty: nothing dropped
        const char* bolts;
    } cases[] = {
        {0, 3, "item_clip", "3"}, {0, 0, "item_clip", "1"}, {1, 0, "item_free", "9"},
        {2, 0, "", "9"},          {-1, 0, "", "9"},         {3, 0, "", "9"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, with the item's bolts set back to 9 below, so that a case
        // expecting no drop cannot pass or fail on what the one before it left.
        lastDrop = vxDropCall();
        item->spawnArgs.Set("inv_ammo_bolts", "9");
        // Two cases use indices outside the list, and those must reach DropWeapon without being
        // used to index the array here.
        if (c.weapon >= 0 && c.weapon < 3) {
            vxAIBotTestAccess::Weapons(*bot)[c.weapon].ammoInClip = c.ammo;
        }
        bot->DropWeapon(c.weapon);
        EXPECT_EQ(lastDrop.classname, c.classname) << c.weapon;
        EXPECT_STREQ(item->spawnArgs.GetString("inv_ammo_bolts"), c.bolts) << c.weapon;
        EXPECT_STREQ(item->spawnArgs.GetString("inv_ammo_shells"), "4") << "only the first ammo key";
    }
    // The last case dropped nothing and left the record empty, so the rifle-independent arguments
    // are checked on a new drop.
    bot->DropWeapon(0);
    EXPECT_EQ(lastDrop.activateDelay, 200);
    EXPECT_EQ(lastDrop.removeDelay, -1);
    EXPECT_TRUE(lastDrop.dropped);
    // Tossed up and along the yaw: pitch -60 at 150 units a second.
    EXPECT_NEAR(lastDrop.velocity.x, 0.0f, 0.01f);
    // 150 times the cosine of 60 degrees is 75, and with a yaw of 90 all of it lies along y,
    // leaving x at 0.
    EXPECT_NEAR(lastDrop.velocity.y, 75.0f, 0.01f);
    // The upward part is 150 times the sine of 60 degrees, about 129.9.
    EXPECT_NEAR(lastDrop.velocity.z, 129.9f, 0.05f);
    EXPECT_EQ(lastDrop.origin, WeaponEntity(bot, 0)->PhysicsObject()->GetOrigin());
    // The hook and the item pointer outlive this test, so both are reset; a later drop would
    // otherwise be recorded here and return an entity that belonged to this test.
    vxItem::dropHook = nullptr;
    droppedItem = nullptr;
}

}  // namespace
