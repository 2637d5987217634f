// The bot's weapon selection, cycling, balancing, clips and reloads, anim names and the anim
// played on the weapon's model.
#include <gtest/gtest.h>

#include "tests/game/ai/AIBotTestSupport.h"

namespace {

// Fixture whose weapons differ in what selection and reloading look at: the rifle has a clip of 6,
// a model and priority 2; the pistol has no clip and priority 1; the knife has no projectile and
// priority 0. Their balancing multipliers are 5, 2 and 1.
class AIBotWeaponsTest : public AIBotTest {
protected:
    AIBotWeaponsTest() {
        // Gives the gun the joint indices origin 0, barrel 1 and flash 2, which the flash light
        // test expects in fireJoint and flashJoint. It has a mesh but no animations, which the
        // last test relies on.
        models.models["models/gun.md5mesh"] =
            new vxFigureModel("models/gun.md5mesh", {{"origin", -1}, {"barrel", 0}, {"flash", 1}},
                              {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(10, 0, 0, 0, 0, 0), PoseJoint(4, 0, 0, 0, 0, 0)});
        fightDecls.Define("gun", "{ mesh models/gun.md5mesh }");
        DefineWeapon("weapon_rifle", "hand_r",
                     Keys({{"def_projectile", "projectile_test"},
                           {"model", "gun"},
                           {"clipSize", "6"},
                           {"reloadTolerance", "2"},
                           {"priorityLevel", "2"},
                           {"balancing_multiplier", "5"},
                           {"flashRadius", "90"},
                           {"flashColor", "1 0.5 0.25"},
                           {"flashTime", "0.05"}}));
        // The tolerance of 9 without a clip size is deliberate input: it must have no effect on an
        // unlimited weapon.
        DefineWeapon("weapon_pistol", "hand_l",
                     Keys({{"def_projectile", "projectile_test"},
                           {"reloadTolerance", "9"},
                           {"priorityLevel", "1"},
                           {"balancing_multiplier", "2"}}));
        DefineWeapon("weapon_knife", "back", Keys({{"balancing_multiplier", "1"}}));
    }
    // Rifle, pistol, knife; the pistol disabled unless asked; the knife current.
    vxAI_Bot* Armed(const char* pistolEnabled = "0") {
        bot = Bot(Keys({{"def_weapon_rifle", "weapon_rifle"},
                        {"def_weapon_pistol", "weapon_pistol"},
                        {"def_weapon_knife", "weapon_knife"},
                        {"rifle", "1"},
                        {"pistol", pistolEnabled},
                        {"knife", "1"}}));
        // Drops what the spawn may have reported, so tests can count their own warnings from zero.
        game.warnings.clear();
        return bot;
    }
    int Changed() const { return *vxAIBotTestAccess::WeaponChanged(*bot); }
    int NeedReload() const { return *vxAIBotTestAccess::WeaponNeedReload(*bot); }
    // Spawning and earlier selections can leave these script flags set. Clearing them makes the
    // next check show only what the call under test did.
    void ClearFlags() {
        *vxAIBotTestAccess::WeaponChanged(*bot) = 0;
        *vxAIBotTestAccess::WeaponNeedReload(*bot) = 0;
    }

    // The bot from the latest Armed call. The flag helpers above dereference it, so Armed has to
    // come first.
    vxAI_Bot* bot = nullptr;
};

// Each case starts from the knife, index 2. Selecting it again succeeds but counts as no change;
// -1 is a valid request that puts the weapon away; a disabled or out-of-range index is refused,
// with the knife kept and one warning given.
TEST_F(AIBotWeaponsTest, SelectionCasesWithTheirWarnings) {
    const struct {
        int index;
        bool result;
        int current;  // afterwards, from the knife
        bool changed;
        const char* warning;  // empty: none
    } cases[] = {
        {2, true, 2, false, ""},
        {0, true, 0, true, ""},
        {-1, true, -1, true, ""},
        {1, false, 2, false, "The requested weapon: 1 is disabled"},
        {3, false, 2, false, "The requested weapon: 3 is out of range"},
        {-2, false, 2, false, "The requested weapon: -2 is out of range"},
        {2147483647, false, 2, false, "The requested weapon: 2147483647 is out of range"},
    };
    for (const auto& c : cases) {
        Armed();
        ClearFlags();
        // Moved on from the spawn time so that a rewritten change time can be told from one left
        // alone.
        game.time = 5000;
        const int changeTime = vxAIBotTestAccess::LastWeaponChangeTime(*bot);
        EXPECT_EQ(bot->SelectWeapon(c.index), c.result) << c.index;
        EXPECT_EQ(bot->CurrentWeapon(), c.current) << c.index;
        EXPECT_EQ(Changed(), c.changed ? 1 : 0) << c.index;
        EXPECT_EQ(vxAIBotTestAccess::LastWeaponChangeTime(*bot), c.changed ? 5000 : changeTime) << c.index;
        if (*c.warning) {
            ASSERT_EQ(game.warnings.size(), 1u) << c.index;
            EXPECT_EQ(game.warnings[0], c.warning);
        } else {
            EXPECT_TRUE(game.warnings.empty()) << c.index;
        }
        for (int i = 0; i < 3; i++) {
            // With -1 current, no index matches and all three must be hidden.
            EXPECT_EQ(WeaponEntity(bot, i)->IsHidden(), i != c.current) << c.index << " weapon " << i;
        }
        delete bot;
        // Puts the clock back so that the next case's bot spawns at the same time as the first.
        game.time = 1000;
    }
}

// The first selection of -1 is a real change, made at time 1000. The second, at 2000, succeeds but
// must neither raise the flag nor move the change time.
TEST_F(AIBotWeaponsTest, UnarmedSelectingNoWeaponChangesNothing) {
    Armed();
    ASSERT_TRUE(bot->SelectWeapon(-1));
    ClearFlags();
    game.time = 2000;
    EXPECT_TRUE(bot->SelectWeapon(-1));
    EXPECT_EQ(Changed(), 0);
    EXPECT_EQ(vxAIBotTestAccess::LastWeaponChangeTime(*bot), 1000);
}

TEST_F(AIBotWeaponsTest, TheSelectedWeaponSetsTheFlashLightAndJoint) {
    Armed();
    ASSERT_TRUE(bot->SelectWeapon(0));
    // A reference to the bot's own light, so the checks after the second selection see the updated
    // values without fetching it again.
    const renderLight_t& light = vxAIFightAccess::FlashLight(*bot);
    EXPECT_EQ(W(bot, 0).fireJoint, 1);
    EXPECT_EQ(W(bot, 0).flashJoint, 2);
    EXPECT_EQ(vxAIFightAccess::FlashJoint(*bot), 2);
    EXPECT_FLOAT_EQ(light.lightRadius.x, 90.0f);
    EXPECT_FLOAT_EQ(light.lightRadius.z, 90.0f);
    EXPECT_FLOAT_EQ(light.shaderParms[0], 1.0f);
    EXPECT_FLOAT_EQ(light.shaderParms[2], 0.25f);
    EXPECT_EQ(light.shader, W(bot, 0).flashShader);
    // Putting the weapon away must clear the light as well; the rifle's radius, colour and shader
    // would otherwise stay behind with no flash joint to go with them.
    ASSERT_TRUE(bot->SelectWeapon(-1));
    EXPECT_EQ(vxAIFightAccess::FlashJoint(*bot), -1);
    EXPECT_FLOAT_EQ(light.lightRadius.x, 0.0f);
    EXPECT_FLOAT_EQ(light.shaderParms[0], 0.0f);
    EXPECT_EQ(light.shader, nullptr);
}

// The flag belongs to the bot, not to a weapon. Selecting the empty rifle raises it, and selecting
// the knife does not lower it. Reloading with the knife lowers it but fills only the current
// weapon, so going back to the rifle raises it again until a reload there restores 6 rounds.
TEST_F(AIBotWeaponsTest, AnEmptyClipNeedsAReloadThatAnUnlimitedWeaponDoesNotClear) {
    Armed();
    vxAIBotTestAccess::Weapons(*bot)[0].ammoInClip = 0;
    ClearFlags();
    ASSERT_TRUE(bot->SelectWeapon(0));
    EXPECT_EQ(NeedReload(), 1);
    ASSERT_TRUE(bot->SelectWeapon(2));
    EXPECT_EQ(NeedReload(), 1) << "the unlimited knife leaves it";
    bot->ReloadWeapon();
    EXPECT_EQ(NeedReload(), 0);
    ASSERT_TRUE(bot->SelectWeapon(0));
    EXPECT_EQ(NeedReload(), 1) << "the knife's reload did not fill the rifle";
    bot->ReloadWeapon();
    EXPECT_EQ(W(bot, 0).ammoInClip, 6);
    EXPECT_EQ(NeedReload(), 0);
    ASSERT_TRUE(bot->SelectWeapon(-1));
    *vxAIBotTestAccess::WeaponNeedReload(*bot) = 1;
    bot->ReloadWeapon();
    EXPECT_EQ(NeedReload(), 0) << "unarmed, only the flag";
}

// Only marked weapons compete. With scores 7, 6 and 6 and all marked, the pistol wins: it beats
// the rifle and comes before the knife. With none marked the answer is -1.
TEST_F(AIBotWeaponsTest, BalancingPicksTheLowestScoreAndTheFirstOnTies) {
    const struct {
        std::vector<int> marked;
        std::vector<int> scores;  // rifle, pistol, knife
        int expected;
    } cases[] = {
        {{0, 1}, {0, 5, 0}, 0},  // a score of 0 is a score, not "no choice yet"
        {{0, 1}, {5, 0, 0}, 1}, {{0, 2}, {3, 0, 3}, 0}, {{1, 2}, {0, 4, 4}, 1},
        {{2}, {0, 0, 9}, 2},    {{}, {0, 0, 0}, -1},    {{0, 1, 2}, {7, 6, 6}, 1},
    };
    for (const auto& c : cases) {
        // The pistol is disabled here and is still chosen in some cases: the pick goes by mark and
        // score, not by whether the weapon is enabled.
        Armed();
        for (int i = 0; i < 3; i++) {
            vxAIBotTestAccess::Weapons(*bot)[i].balancingScore = c.scores[i];
        }
        for (int m : c.marked) {
            bot->AddWeaponInBalancing(m);
        }
        EXPECT_EQ(bot->GetBalancedWeapon(), c.expected) << c.marked.size() << " marked";
        // The first call clears the marks of the losers too, so weapons have to be marked anew
        // before each pick.
        EXPECT_EQ(bot->GetBalancedWeapon(), -1) << "the marks are consumed";
        delete bot;
    }
}

// Each attack adds the weapon's multiplier to its score: two with the rifle give 5 + 5 = 10, one
// with the pistol gives 2.
TEST_F(AIBotWeaponsTest, AttacksAddTheMultiplierAndBadIndicesWarn) {
    Armed();
    bot->RegisterAttackForBalancing(0);
    bot->RegisterAttackForBalancing(0);
    bot->RegisterAttackForBalancing(1);
    EXPECT_EQ(W(bot, 0).balancingScore, 10);
    EXPECT_EQ(W(bot, 1).balancingScore, 2);
    EXPECT_TRUE(game.warnings.empty());
    const struct {
        int index;
        const char* warning;
    } cases[] = {{-1, "The weapon: -1 is out of range"}, {3, "The weapon: 3 is out of range"}};
    for (const auto& c : cases) {
        game.warnings.clear();
        bot->AddWeaponInBalancing(c.index);
        bot->RegisterAttackForBalancing(c.index);
        // An index of -1 means "no weapon" and counts as enabled without a warning, so -2 is asked
        // instead. Its warning then names -2, which is why only the first two texts are compared.
        EXPECT_FALSE(bot->IsWeaponEnabled(c.index == -1 ? -2 : c.index));
        ASSERT_EQ(game.warnings.size(), 3u);
        EXPECT_EQ(game.warnings[0], c.warning);
        EXPECT_EQ(game.warnings[1], c.warning);
    }
    // The refused indices must not have marked anything.
    EXPECT_EQ(bot->GetBalancedWeapon(), -1);
}

TEST_F(AIBotWeaponsTest, EnabledAnswers) {
    Armed();
    EXPECT_TRUE(bot->IsWeaponEnabled(-1));
    EXPECT_TRUE(bot->IsWeaponEnabled(0));
    EXPECT_FALSE(bot->IsWeaponEnabled(1));
    EXPECT_TRUE(game.warnings.empty());
    vxAI_Bot* bare = Bot(Keys({{"name", "bare"}}));
    EXPECT_TRUE(bare->IsWeaponEnabled(-1)) << "also without weapons";
    EXPECT_FALSE(bare->IsWeaponEnabled(0));
    EXPECT_EQ(game.warnings.back(), "The weapon: 0 is out of range");
}

// The search starts after the current weapon, wraps round and takes the first other enabled weapon
// whose priority is at least the first number; if there is none, it repeats with the second
// number. The result is 1 when the weapon changed and 0 when it stayed. Priorities are rifle 2,
// pistol 1, knife 0.
TEST_F(AIBotWeaponsTest, SelectAnotherWeaponByTwoPriorities) {
    const struct {
        const char* pistol;
        int start;  // current before the call
        int first;
        int second;
        int result;
        int current;
    } cases[] = {
        {"1", 2, 2, 0, 1, 0},   // rifle (2) is the first of priority 2 after the knife
        {"1", 0, 2, 0, 1, 1},   // only the rifle has 2: the second pass finds the pistol
        {"1", 0, 3, 3, 0, 0},   // nothing qualifies
        {"1", 1, 1, 1, 1, 0},   // past the knife, whose priority is too low
        {"1", 1, 0, 0, 1, 2},   // the next enabled after the pistol
        {"1", -1, 1, 0, 1, 0},  // unarmed: from the first
        {"0", 0, 2, 2, 0, 0},   // the rifle alone qualifies and is current
    };
    for (const auto& c : cases) {
        Armed(c.pistol);
        ASSERT_TRUE(bot->SelectWeapon(c.start));
        EXPECT_EQ(bot->SelectAnotherWeapon(c.first, c.second), c.result) << c.start << " " << c.first;
        EXPECT_EQ(bot->CurrentWeapon(), c.current) << c.start << " " << c.first;
        delete bot;
    }
    vxAI_Bot* bare = Bot(Keys({{"name", "bare"}}));
    EXPECT_EQ(bare->SelectAnotherWeapon(0, 0), 0);
    DefineWeapon("weapon_only", "hand_r");
    // The single weapon would meet priority 0 itself, but being current it is no other weapon, so
    // the result is 0.
    vxAI_Bot* single = Bot(Keys({{"name", "single"}, {"def_weapon_only", "weapon_only"}, {"only", "1"}}));
    ASSERT_EQ(single->CurrentWeapon(), 0);
    EXPECT_EQ(single->SelectAnotherWeapon(0, 0), 0);
}

// The rifle's tolerance is 2, and the limit is included: 2 rounds left ask for a reload, 3 do not.
// The pistol is enabled here because the cases select it. Unarmed, every answer is 0 or false.
TEST_F(AIBotWeaponsTest, ClipsAndTheReloadTolerance) {
    Armed("1");
    const struct {
        int weapon;
        int ammo;
        int clip;
        int inClip;
        bool tolerance;
    } cases[] = {
        {0, 2, 6, 2, true},   {0, 3, 6, 3, false},
        {0, 0, 6, 0, true},   {1, 0, 0, 0, false},  // unlimited, whatever its tolerance
        {-1, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(bot->SelectWeapon(c.weapon));
        if (c.weapon >= 0) {
            vxAIBotTestAccess::Weapons(*bot)[c.weapon].ammoInClip = c.ammo;
        }
        EXPECT_EQ(bot->ClipSize(), c.clip) << c.weapon;
        EXPECT_EQ(bot->AmmoInClip(), c.inClip) << c.weapon;
        EXPECT_EQ(bot->CheckReloadTolerance(), c.tolerance) << c.weapon << " " << c.ammo;
    }
}

// The name is the weapon's name, an underscore and the anim. Unarmed, it is plain "idle" whatever
// was asked for.
TEST_F(AIBotWeaponsTest, AnimNamesFollowTheCurrentWeapon) {
    Armed();
    EXPECT_EQ(std::string(bot->WeaponAnimName("fire").c_str()), "knife_fire");
    EXPECT_EQ(std::string(bot->WeaponAnimName("idle").c_str()), "knife_idle");
    EXPECT_EQ(std::string(bot->WeaponAnimName("reload").c_str()), "knife_reload");
    ASSERT_TRUE(bot->SelectWeapon(-1));
    EXPECT_EQ(std::string(bot->WeaponAnimName("fire").c_str()), "idle");
    EXPECT_EQ(std::string(bot->WeaponAnimName("reload").c_str()), "idle");

    const std::string longName(200, 'w');
    vxAIBotTestAccess::Weapons(*bot)[0].name = longName.c_str();
    ASSERT_TRUE(bot->SelectWeapon(0));
    // The result is cut at 127 characters, so with a name of 200 the "_fire" ending is lost
    // altogether.
    EXPECT_EQ(std::string(bot->WeaponAnimName("fire").c_str()), std::string(127, 'w'));
}

// The comparison is strict and in milliseconds: after a change at 3000, 2 seconds are not exceeded
// at 5000 but are at 5001. The extreme cases cover seconds that, multiplied by 1000, no longer fit
// a 32-bit int; wrapping there could turn the answer round.
TEST_F(AIBotWeaponsTest, WeaponChangedMoreThanSeconds) {
    Armed();
    game.time = 3000;
    ASSERT_TRUE(bot->SelectWeapon(0));
    const struct {
        int now;
        int seconds;
        bool expected;
    } cases[] = {
        {3000, 0, false},
        {3001, 0, true},
        {5000, 2, false},
        {5001, 2, true},
        {3000, -1, true},
        {2000000000, 2147483647, false},
        {3000, -2147483647 - 1, true},
    };
    for (const auto& c : cases) {
        game.time = c.now;
        EXPECT_EQ(bot->WeaponChangedMoreThan(c.seconds), c.expected) << c.now << " " << c.seconds;
    }
    game.time = 1000;
}

// A weapon without a model is passed over silently, while a model that lacks the anim gives a
// warning. The final call is made unarmed and must add none, so the count stays at 1.
TEST_F(AIBotWeaponsTest, AnimsOnTheWeaponModel) {
    Armed();
    game.warnings.clear();
    bot->PlayAnimOnWeapon("fire");
    EXPECT_TRUE(game.warnings.empty()) << "the knife has no model";
    ASSERT_TRUE(bot->SelectWeapon(0));
    bot->PlayAnimOnWeapon("fire");
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "missing 'fire' animation on current weapon!");
    ASSERT_TRUE(bot->SelectWeapon(-1));
    bot->PlayAnimOnWeapon("fire");
    EXPECT_EQ(game.warnings.size(), 1u);
}

}  // namespace
