// The level, session and HUD targets: map changes and the end of the game through the session
// command, level triggers, the wait for a fresh attack press, tips that retry and close once the
// player walks away, and the player's camera keys.
#include <gtest/gtest.h>

#include "game/SysCvar.h"
#include "game/items/Item.h"
#include "tests/game/movers/TargetTestSupport.h"

namespace {

using Texts = std::vector<std::string>;

class TargetLevelTest : public TargetTest {};

TEST_F(TargetLevelTest, EndLevelAndSessionCommandSetTheSessionCommand) {
    // "endOfGame" wins over "nextMap". The "devmap" key is read as a number, so "no" counts as 0.
    // The row without keys expects the command preset below to survive.
    const struct {
        std::vector<std::pair<const char*, const char*>> keys;
        const char* command;  // what the frame hands the session
        bool nightmare;
        bool printed;
    } cases[] = {
        {{{"endOfGame", "1"}, {"nextMap", "east"}}, "disconnect", true, false},
        {{{"nextMap", "east"}}, "map east", false, false},
        {{{"nextMap", "east"}, {"devmap", "1"}}, "devmap east", false, false},
        {{{"nextMap", "east"}, {"devmap", "no"}}, "map east", false, false},
        {{}, "keep", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // The first row switches the variable on, and the rows after it expect it off, so it is
        // reset in each pass.
        g_nightmare.SetBool(false);
        // A known value shows the difference between a command left alone and one that was
        // cleared.
        game.sessionCommand = "keep";
        game.printed.clear();
        vxDict keys = Keys({{"name", "end"}});
        for (const auto& kv : c.keys) {
            keys.Set(kv.first, kv.second);
        }
        auto* end = Target<vxTarget_EndLevel>(keys);
        ActivateBy(end);
        EXPECT_STREQ(game.sessionCommand.c_str(), c.command);
        EXPECT_EQ(g_nightmare.GetBool(), c.nightmare);
        EXPECT_EQ(game.printed, c.printed ? "target 'end' has no \"nextMap\" key\n" : "");
        game.RemoveEntity(end->entityNumber);
    }
    g_nightmare.SetBool(false);

    auto* save = Target<vxTarget_SessionCommand>(Keys({{"name", "s"}, {"command", "savegame quick"}}));
    ActivateBy(save);
    EXPECT_STREQ(game.sessionCommand.c_str(), "savegame quick");
    auto* none = Target<vxTarget_SessionCommand>(Keys({{"name", "n"}}));
    ActivateBy(none);
    // Unlike an end of level without "nextMap", which leaves the command as it was.
    EXPECT_STREQ(game.sessionCommand.c_str(), "") << "no command clears it";
}

TEST_F(TargetLevelTest, LevelTriggersAndCameraKeysReachThePlayer) {
    auto* camera = Target<vxTarget_Camera>(Keys({{"name", "cam"}, {"cameraDist", "150"}}));
    // Activated before there is a player: it has to return quietly, and the same target must still
    // work afterwards.
    ActivateBy(camera);
    vxTargetPlayer* player = Player();
    ActivateBy(camera);
    EXPECT_EQ(player->cameraDist, 150.0f);

    auto* level = Target<vxTarget_LevelTrigger>(Keys({{"name", "lt"}, {"levelName", "east"}, {"triggerName", "gate"}}));
    auto* empty = Target<vxTarget_LevelTrigger>(Keys({{"name", "lt2"}, {"levelName", "east"}}));
    ActivateBy(level);
    ActivateBy(empty);
    // The second trigger lacks "triggerName" and must not add a half-filled entry, so the count
    // stays 1.
    ASSERT_EQ(player->inventory.levelTriggers.Num(), 1);
    EXPECT_STREQ(player->inventory.levelTriggers[0].levelName.c_str(), "east");
    EXPECT_STREQ(player->inventory.levelTriggers[0].triggerName.c_str(), "gate");
}

// A press is fresh when the attack bit is set in the current buttons and clear in the old ones.
// The thinks walk through no player, a held button, a release and a new press; the wait stays
// armed until the last.
TEST_F(TargetLevelTest, WaitForButtonWaitsForAFreshPress) {
    Recorder("door");
    auto* wait = Target<vxTarget_WaitForButton>(Keys({{"name", "w"}, {"target", "door"}}));
    ActivateBy(wait);
    wait->Think();
    EXPECT_TRUE(log.empty()) << "no player, no press";

    vxTargetPlayer* player = Player();
    player->userCmd.buttons = UCB_ATTACK;
    player->oldButtons = UCB_ATTACK;
    wait->Think();
    EXPECT_TRUE(log.empty()) << "held from before";
    player->userCmd.buttons = 0;
    player->oldButtons = UCB_ATTACK;
    wait->Think();
    // The run button is held too, to show that taking the press clears the attack bit and leaves
    // the others.
    player->userCmd.buttons = UCB_ATTACK | UCB_RUN;
    player->oldButtons = 0;
    wait->Think();
    // The activator passed on is the player who pressed, although the wait itself was started
    // without one.
    EXPECT_EQ(log, (Texts{"activate door by player1"}));
    EXPECT_EQ(player->userCmd.buttons, UCB_RUN) << "the press is taken";
    EXPECT_FALSE(wait->thinkFlags & THINK_LOGIC);

    // A second activation cancels the wait.
    ActivateBy(wait);
    ActivateBy(wait);
    player->userCmd.buttons = UCB_ATTACK;
    player->oldButtons = 0;
    wait->Think();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_FALSE(wait->thinkFlags & THINK_LOGIC);
}

// The first tip holds the window, so the second posts its own activation again every 500 ms. The
// first may close from 2000 ms on: it then notes where the player stands and checks the distance
// from that spot.
TEST_F(TargetLevelTest, ATipRetriesWhileAnotherShowsAndClosesOnceThePlayerWalksOff) {
    auto* lonely = Target<vxTarget_Tip>(Keys({{"name", "t0"}, {"text_tip", "x"}}));
    ActivateBy(lonely);
    EXPECT_EQ(PostedAt(lonely, &EV_GetPlayerPos), -1) << "without a player nothing happens";

    vxTargetPlayer* player = Player();
    player->PhysicsObject()->SetOrigin(vxVec3(10, 0, 0));
    auto* tip = Target<vxTarget_Tip>(Keys({{"name", "t1"}, {"text_title", "Hint"}, {"text_tip", "Go east"}}));
    auto* other = Target<vxTarget_Tip>(Keys({{"name", "t2"}, {"text_tip", "Later"}, {"minTimeMs", "500"}}));
    const int start = game.time;
    ActivateBy(tip, player);
    EXPECT_TRUE(player->tipUp);
    EXPECT_EQ(PostedAt(tip, &EV_GetPlayerPos), start + 2000);
    ActivateBy(other, player);
    EXPECT_EQ(PostedAt(other, &EV_Activate), start + 500) << "retried while the window is taken";

    Advance(2000);
    // Moved after the position was noted, so PlayerPos() must still give 10. The distances below
    // count from there: 260 is 250 units away and 311 is 301.
    player->PhysicsObject()->SetOrigin(vxVec3(20, 0, 0));
    EXPECT_EQ(tip->PlayerPos(), vxVec3(10, 0, 0)) << "where it stood when the tip could first close";
    EXPECT_NE(PostedAt(other, &EV_Activate), -1) << "still retrying";
    player->PhysicsObject()->SetOrigin(vxVec3(260, 0, 0));
    Advance(400);
    EXPECT_TRUE(player->tipUp) << "250 units are not far enough";
    player->PhysicsObject()->SetOrigin(vxVec3(311, 0, 0));
    Advance(112);
    EXPECT_FALSE(player->tipUp) << "closed 100 ms after the walk";
    EXPECT_EQ(PostedAt(tip, &EV_TipOff), -1) << "the first tip's checks ended";
    // The retry at about 2500 ms was spent around the closing, so this reaches the one at about
    // 3000 ms.
    Advance(500);
    EXPECT_TRUE(player->tipUp) << "the other tip took the window at its next retry";
    EXPECT_EQ(PostedAt(other, &EV_Activate), -1);
    // The second tip has changed from retrying to its own wait for the player's position, as the
    // first did.
    EXPECT_NE(PostedAt(other, &EV_GetPlayerPos), -1);
}

}  // namespace
