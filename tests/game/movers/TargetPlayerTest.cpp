// The player targets: gifts named from one shared counter, development-only and on-spawn gifts,
// e-mails without a PDA, the level's weapon ban, stamina, the mission objective from the shipped
// strings, and the small player actions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/lib/LangDict.h"
#include "game/SysCvar.h"
#include "tests/game/movers/TargetTestSupport.h"

namespace {

using Texts = std::vector<std::string>;

// Exercises targets that act on the player or hand things out. A test builds its target with
// Target, which also services the event queue, then fires it with ActivateBy and checks the
// player, a console variable, a GUI double or an entity found by name. The order of setup matters:
// several tests first fire a target while the player, PDA or GUI is absent, then supply it. The
// gift counter and console variables outlive a single target, so tests compare with a value read
// beforehand or put the old one back.
class TargetPlayerTest : public TargetTest {
protected:
    TargetPlayerTest() {
        game.spawnForReal = true;
        // A gift's spawnclass is the recorder class, which the base fixture has already registered
        // by the time this body runs.
        game.defs["gift_recorder"] = Keys({{"classname", "gift_recorder"}, {"spawnclass", "vxTargetRecorder"}});
    }
    // The dictionary is a local of the test that installs it and is gone by now, so the pointer is
    // dropped before the base destructor starts removing entities.
    ~TargetPlayerTest() override { testCommon.languageDict = nullptr; }

    static vxEntity* Named(const std::string& name) { return gameLocal->FindEntityByName(name.c_str()); }
};

TEST_F(TargetPlayerTest, GiveNamesItsEntitiesFromOneCounterSharedByEveryGiveTarget) {
    auto* first = Target<vxTarget_Give>(Keys({{"name", "g1"}, {"item", "gift_recorder"}}));
    // One key of four yields a gift: "ITEM_extra" matches the item prefix whatever its case,
    // "item2" names an unknown definition and "other" lacks the prefix.
    auto* second = Target<vxTarget_Give>(
        Keys({{"name", "g2"}, {"ITEM_extra", "gift_recorder"}, {"item2", "no_such_def"}, {"other", "gift_recorder"}}));
    ActivateBy(first);
    EXPECT_EQ(Named("givenitem_" + std::to_string(vxTarget_Give::GiveNum())), nullptr) << "no player, no gift";

    Player();
    // Read instead of assumed to be 0, because earlier tests in the same process may have given
    // items. With start 5, the two targets make givenitem_5 and givenitem_6 and leave the counter
    // at 7.
    const int start = vxTarget_Give::GiveNum();
    ActivateBy(first);
    // A save between the gifts keeps the counter: it belongs to the run, not to the targets.
    const std::vector<char> saved = SavedRecord(*second);
    vxTarget_Give restored;
    RestoreRecord(restored, saved);
    ActivateBy(second);
    EXPECT_EQ(vxTarget_Give::GiveNum(), start + 2) << "the missing definition and other keys give nothing";
    EXPECT_NE(Named("givenitem_" + std::to_string(start)), nullptr);
    EXPECT_NE(Named("givenitem_" + std::to_string(start + 1)), nullptr) << "an entity of another class stays";
}

TEST_F(TargetPlayerTest, DevelopmentGiftsNeedTheDeveloperAndOnSpawnGiftsComeAfterFiftyMs) {
    Player();
    developer.SetBool(false);
    auto* dev = Target<vxTarget_Give>(Keys({{"name", "dev"}, {"development", "1"}, {"item", "gift_recorder"}}));
    // The baseline for the rest of the test: the refused gift must leave it alone, the developer
    // gift adds one and the on-spawn gift another.
    const int before = vxTarget_Give::GiveNum();
    ActivateBy(dev);
    EXPECT_EQ(vxTarget_Give::GiveNum(), before);
    developer.SetBool(true);
    ActivateBy(dev);
    // Switched off again before the on-spawn part, which shows that a gift without the
    // "development" key doesn't depend on it.
    developer.SetBool(false);
    EXPECT_EQ(vxTarget_Give::GiveNum(), before + 1);

    // Spawn, not Target: Target would service the queue before the posted time could be checked.
    auto* early = Spawn<vxTarget_Give>(Keys({{"name", "early"}, {"onSpawn", "1"}, {"item", "gift_recorder"}}));
    EXPECT_EQ(PostedAt(early, &EV_Activate), game.time + 50);
    // 48 ms is just short of the 50 ms delay; the next 16 make 64, past it.
    Advance(48);
    EXPECT_EQ(vxTarget_Give::GiveNum(), before + 1);
    Advance(16);
    EXPECT_EQ(vxTarget_Give::GiveNum(), before + 2);
}

TEST_F(TargetPlayerTest, GiveEmailWithoutAPdaShowsTheTip) {
    vxTargetPlayer* player = Player();
    // The rest of the test rests on this: with a PDA the player would not take the tip path.
    ASSERT_EQ(player->GetPDA(), nullptr);
    auto* mail = Target<vxTarget_GiveEmail>(
        Keys({{"name", "m"}, {"email", "welcome"}, {"text_infoTitle", "PDA"}, {"text_PDANeeded", "Find a PDA"}}));
    ActivateBy(mail);
    EXPECT_TRUE(player->tipUp);
    EXPECT_EQ(player->inventory.emails.Num(), 0);
}

TEST_F(TargetPlayerTest, LevelWeaponsAndStaminaReachEveryPlayer) {
    vxTargetPlayer* player = Player();
    // The enabling target below takes its value from this key on the player, which is why 30 comes
    // back.
    player->spawnArgs.Set("pm_stamina", "30");
    auto* ban = Target<vxTarget_EnableLevelWeapons>(Keys({{"name", "ban"}, {"disable", "1"}, {"weapon", "pistol"}}));
    ActivateBy(ban);
    EXPECT_FALSE(player->weaponEnabled);
    // -1 means that no such event is pending. The ban names a weapon too, yet no selection is
    // posted for it.
    EXPECT_EQ(PostedAt(player, &EV_Player_SelectWeapon), -1);
    auto* allow = Target<vxTarget_EnableLevelWeapons>(Keys({{"name", "allow"}, {"weapon", "pistol"}}));
    ActivateBy(allow);
    EXPECT_TRUE(player->weaponEnabled);
    EXPECT_EQ(PostedAt(player, &EV_Player_SelectWeapon), game.time + 500) << "half a second later";

    const float stamina = pm_stamina.GetFloat();
    ActivateBy(Target<vxTarget_EnableStamina>(Keys({{"name", "on"}, {"enable", "1"}})));
    EXPECT_EQ(pm_stamina.GetFloat(), 30.0f);
    // The player still carries the 30, but disabling ignores it and writes 0.
    ActivateBy(Target<vxTarget_EnableStamina>(Keys({{"name", "off"}, {"enable", "0"}})));
    EXPECT_EQ(pm_stamina.GetFloat(), 0.0f);
    pm_stamina.SetFloat(stamina);
}

TEST_F(TargetPlayerTest, TheObjectiveDefaultsToOurShippedText) {
    vxLangDict strings;
    // Opened in binary so that the buffer holds the file's bytes unchanged, with a path built from
    // the source directory instead of the working directory.
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/base/strings/english.lang", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string buffer = text.str();
    ASSERT_TRUE(strings.LoadFromBuffer(buffer.c_str(), static_cast<int>(buffer.size()), "english.lang"));
    // Installed before any activation, since the default objective text is looked up here.
    testCommon.languageDict = &strings;

    vxTargetPlayer* player = Player();
    vxGuiDouble pda;
    auto* objective = Target<vxTarget_SetPrimaryObjective>(Keys({{"name", "o"}}));
    ActivateBy(objective);
    EXPECT_EQ(pda.state.FindKey("missionobjective"), nullptr) << "no PDA GUI, nothing";
    player->pdaGui = &pda;
    // The same target fires a second time; its first run without a GUI did not use it up.
    ActivateBy(objective);
    EXPECT_STREQ(pda.state.GetString("missionobjective"), "Find the way through the two rooms.");
    auto* own = Target<vxTarget_SetPrimaryObjective>(Keys({{"name", "o2"}, {"text", "Reach the east room"}}));
    ActivateBy(own);
    EXPECT_STREQ(pda.state.GetString("missionobjective"), "Reach the east room");
    // The GUI double dies with this scope while the player lives until the fixture is torn down,
    // so the link is cut first.
    player->pdaGui = nullptr;
}

TEST_F(TargetPlayerTest, PlayerUtilsActions) {
    vxTargetPlayer* player = Player();
    // A row holds the target's extra keys, the lock state before and after, the calls the player
    // notes and whether a hide-info event is posted. Actions 4 and 3 start from the opposite lock
    // state so that the change shows. An id that isn't a number unlocks, while a missing id leaves
    // the lock alone, so the two are not treated alike.
    const struct {
        std::vector<std::pair<const char*, const char*>> keys;
        bool lockedBefore;
        bool lockedAfter;
        Texts calls;
        bool infoPosted;
    } cases[] = {
        {{{"actionId", "4"}}, false, true, {}, false},
        {{{"actionId", "3"}}, true, false, {}, false},
        {{{"actionId", "lock"}}, true, false, {}, false},
        {{}, true, true, {}, false},
        {{{"actionId", "5"}, {"score", "25"}}, false, false, {"points 25"}, false},
        {{{"actionId", "7"}, {"infoText", ""}}, true, true, {}, false},
        {{{"actionId", "7"}, {"infoText", "Well done"}, {"time", "2"}}, false, false, {}, true},
    };
    for (const auto& c : cases) {
        // One player serves all rows, so lock, notes and pending event are reset; otherwise a row
        // could be judged by what an earlier one left.
        player->SetXPositionLock(c.lockedBefore);
        player->calls.clear();
        player->CancelEvents(&EV_Player_HideInfo);
        vxDict keys = Keys({{"name", "u"}});
        for (const auto& kv : c.keys) {
            keys.Set(kv.first, kv.second);
        }
        auto* utils = Target<vxTarget_PlayerUtils>(keys);
        ActivateBy(utils);
        EXPECT_EQ(player->IsXLocked(), c.lockedAfter);
        EXPECT_EQ(player->calls, c.calls);
        // The "time" key is in seconds: "2" puts the event 2000 ms ahead. An empty infoText posts
        // nothing.
        EXPECT_EQ(PostedAt(player, &EV_Player_HideInfo), c.infoPosted ? game.time + 2000 : -1);
        game.RemoveEntity(utils->entityNumber);
    }
}

}  // namespace
