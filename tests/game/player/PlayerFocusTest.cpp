// The player's focus on a GUI screen in front of its eyes: what the GUI is told when the focus
// comes, the mouse moves to the point looked at, how long the focus holds once the screen is
// out of sight, the attack button, and the PDA's mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Sys.h"

#include "tests/game/player/PlayerTicTestSupport.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// Notes its mouse moves and activations.
class vxFocusGui : public vxGuiDouble {
public:
    // Filled by both overrides below in call order, so one comparison checks what was called, with
    // which values and in which order. Tests clear it between steps to look at a single step.
    std::vector<std::string> calls;
    const char* HandleEvent(const sysEvent_t* ev, int, bool*) override {
        // The type of the event is not looked at: any event that reaches the GUI is logged as a
        // mouse move, with value as x and value2 as y.
        calls.push_back("mouse " + std::to_string(ev->value) + " " + std::to_string(ev->value2));
        return "";
    }
    const char* Activate(bool activate, int) override {
        calls.push_back(activate ? "activate" : "deactivate");
        return "";
    }
};

// Every GUI trace hits the first GUI at (0.25, 0.5) while hit is set.
class vxGuiTraceWorld : public vxRenderWorldDouble {
public:
    // Tests set it to false to take the screen out of sight without moving the player or the
    // screen.
    bool hit = true;
    // The trace ignores its handle and its end points, so the clip model linked by the fixture
    // decides only whether the screen is a candidate. A third value of 1 goes with gui[0], and 0
    // stands for no GUI hit.
    guiPoint_t GuiTrace(int, const vxVec3&, const vxVec3&) const override {
        return hit ? guiPoint_t{0.25f, 0.5f, 1} : guiPoint_t{-1.0f, -1.0f, 0};
    }
};

// The members are built in the order of their declaration, so world exists before installedWorld
// points gameRenderWorld at it. They go in reverse order, which ends the scoped global while world
// is still alive. Keep world above installedWorld.
class PlayerFocusTest : public PlayerTicTest {
protected:
    PlayerFocusTest() : installedWorld(gameRenderWorld, &world) {
        // A screen 40 units in front of the eyes, which look along +x.
        player->viewAngles.Zero();
        screen = SpawnEntity(40, "screen");
        screen->ReplacePhysicsObject(nullptr);
        // With the offset below, the box spans 36 to 44 units ahead of the eyes, 20 to either
        // side, and from 60 below to 60 above eye height (-20 - 40 and 100 - 40). The line of
        // sight along +x therefore meets it.
        screenModel.reset(new vxClipModel(BoxTrm(vxVec3(-4, -20, -20), vxVec3(4, 20, 100))));
        screenModel->SetContents(CONTENTS_SOLID);
        screenModel->Link(game.clip, screen, 0, player->EyePoint() + vxVec3(40, 0, -40), mat3Identity);
        screen->GetRenderEntity()->gui[0] = &gui;
    }
    // This body runs before the members and the base fixture are destroyed, so the model leaves
    // the clip world while both still exist.
    ~PlayerFocusTest() override { screenModel->Unlink(); }

    // Runs one focus update 16 ms after the last. The time moves first, so a deadline set by the
    // update counts from the game.time the test reads afterwards.
    void Focus(int buttons = 0) {
        game.time += 16;
        player->userCmd = Cmd(0, 0, 0, buttons);
        player->UpdateFocus();
    }

    vxGuiTraceWorld world;
    vxScopedGlobal<vxRenderWorld> installedWorld;
    vxFocusGui gui;
    vxEntity* screen;
    std::unique_ptr<vxClipModel> screenModel;
};

TEST_F(PlayerFocusTest, AScreenInViewTakesTheFocusAndTheMouse) {
    // 50 of a maximum of 200 gives the "25%" expected below.
    player->stamina = 50.0f;
    vxScopedPlayerCVar maxStamina(pm_stamina, "200");
    screen->spawnArgs.Set("gui_parm1", "hello");
    Focus();
    EXPECT_EQ(player->focusUI, &gui);
    EXPECT_EQ(player->focusGuiEntity.GetEntity(), screen);
    EXPECT_EQ(player->focusTime, game.time + 500);
    // The first move is a large negative one, then comes the point looked at on a 640 by 480
    // screen: 0.25 * 640 = 160 and 0.5 * 480 = 240. The activation follows the mouse.
    const std::vector<std::string> expected = {"mouse -2000 -2000", "mouse 160 240", "activate"};
    EXPECT_EQ(gui.calls, expected);
    EXPECT_STREQ(gui.state.GetString("inv_count"), "0");
    EXPECT_STREQ(gui.state.GetString("player_health"), "100");
    EXPECT_STREQ(gui.state.GetString("player_stamina"), "25%");
    EXPECT_STREQ(gui.state.GetString("player_armor"), "0%");
    EXPECT_STREQ(gui.state.GetString("gui_parm1"), "hello");

    // The same screen again: the mouse moves, but no new state and no second activation.
    gui.calls.clear();
    // With the state emptied, a key written again would show. "inv_count" falling back to "none"
    // proves that the second update wrote none.
    gui.state.Clear();
    Focus();
    const std::vector<std::string> again = {"mouse -2000 -2000", "mouse 160 240"};
    EXPECT_EQ(gui.calls, again);
    EXPECT_STREQ(gui.state.GetString("inv_count", "none"), "none");
}

TEST_F(PlayerFocusTest, TheFocusHoldsFiveHundredMillisecondsOutOfSight) {
    Focus();
    const int lastSeen = game.time;
    world.hit = false;
    gui.calls.clear();
    // The loop's last update falls 496 ms after the screen was last seen (31 * 16), still inside
    // the 500 ms. The next one, after the loop, comes at 512 ms and must drop the focus.
    while (game.time + 16 < lastSeen + 500) {
        Focus();
        ASSERT_EQ(player->focusUI, &gui) << game.time - lastSeen;
    }
    EXPECT_TRUE(gui.calls.empty());
    Focus();
    EXPECT_EQ(player->focusUI, nullptr);
    EXPECT_EQ(player->focusGuiEntity.GetEntity(), nullptr);
    const std::vector<std::string> expected = {"deactivate"};
    EXPECT_EQ(gui.calls, expected);
}

TEST_F(PlayerFocusTest, AttackHeldTakesNoFocus) {
    // The trace still reports a hit, so the button alone accounts for the missing focus.
    Focus(UCB_ATTACK);
    EXPECT_EQ(player->focusUI, nullptr);
    EXPECT_TRUE(gui.calls.empty());
}

TEST_F(PlayerFocusTest, InventoryItemScreensAreNotCandidates) {
    screen->spawnArgs.Set("inv_item", "1");
    Focus();
    EXPECT_EQ(player->focusUI, nullptr);
}

TEST_F(PlayerFocusTest, WithoutStaminaTheBarStandsFull) {
    vxScopedPlayerCVar noStamina(pm_stamina, "0");
    // With a maximum of 0 there is no ratio to form, and the bar has to read full even though the
    // player's stamina is 0.
    player->stamina = 0.0f;
    Focus();
    EXPECT_STREQ(gui.state.GetString("player_stamina"), "100%");
}

TEST_F(PlayerFocusTest, InventoryItemsReachTheScreen) {
    vxDict* item = new vxDict;
    item->Set("inv_name", "keycard");
    item->Set("inv_icon", "guis/keycard");
    item->Set("inv_text", "a card");
    item->Set("inv_id_door", "7");
    player->inventory.items.Append(item);
    player->inventory.pdaSecurity.Append("lab");
    Focus();
    EXPECT_STREQ(gui.state.GetString("inv_count"), "1");
    EXPECT_STREQ(gui.state.GetString("inv_name_0"), "keycard");
    EXPECT_STREQ(gui.state.GetString("inv_icon_0"), "guis/keycard");
    EXPECT_STREQ(gui.state.GetString("inv_text_0"), "a card");
    EXPECT_STREQ(gui.state.GetString("inv_id_0"), "7");
    // Besides the numbered keys, the item's name and the PDA security entry each become a key of
    // their own with the value 1, which a GUI can test by name.
    EXPECT_STREQ(gui.state.GetString("keycard"), "1");
    EXPECT_STREQ(gui.state.GetString("lab"), "1");
}

TEST_F(PlayerFocusTest, NothingIsFocusedInACinematic) {
    game.inCinematic = true;
    Focus();
    game.inCinematic = false;
    EXPECT_EQ(player->focusUI, nullptr);
}

TEST_F(PlayerFocusTest, ThePdaGetsTheMouseDifferences) {
    // The command carries running mouse positions, and RouteGuiMouse passes on the change since
    // the last call. From 0, 0 that gives 10 5, then nothing for the repeated position, then 15 -
    // 10 = 5 and 0, then -3 - 15 = -18 and 40 - 5 = 35.
    const int moves[][2] = {{10, 5}, {10, 5}, {15, 5}, {-3, 40}};
    for (const auto& m : moves) {
        player->userCmd = Cmd(0);
        player->userCmd.mouseX = static_cast<int16_t>(m[0]);
        player->userCmd.mouseY = static_cast<int16_t>(m[1]);
        player->RouteGuiMouse(&gui);
    }
    const std::vector<std::string> expected = {"mouse 10 5", "mouse 5 0", "mouse -18 35"};
    EXPECT_EQ(gui.calls, expected);
}

}  // namespace
