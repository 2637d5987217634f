// The key-binding widget through the GUI: the click that starts the wait, the key that ends
// it and the command texts it answers.
#include "framework/KeyInput.h"
#include "tests/ui/WidgetTestSupport.h"

namespace {

class BindWindowTest : public vxWidgetTest {
protected:
    void SetUp() override {
        gui.SetStateString("_moveUp", "SPACE");
        gui.SetStateString("slotCommand", "_attack");
        Load("bindfield.gui");
    }
    // A key through the GUI, as the session delivers it.
    std::string GuiKey(int key, bool down) {
        sysEvent_t ev = {SYSEV_KEY, key, down ? 1 : 0, 0, nullptr};
        const char* r = gui.HandleEvent(&ev, 0);
        return r ? r : "";
    }
};

TEST_F(BindWindowTest, TheKeyAfterAClickAnswersTheCommand) {
    struct {
        const char* window;
        int key;
        const char* expected;
    } const cases[] = {
        {"Jump", K_ESCAPE, "clearbind \"_moveUp\""},
        {"Jump", 'f', "bind 102 \"_moveUp\""},
        {"Jump", K_MOUSE1, "bind 187 \"_moveUp\""},  // a second click is the key itself
        {"Indirect", 'g', "bind 103 \"_attack\""},   // "*" names the state entry holding the command
    };
    for (const auto& c : cases) {
        vxBindWindow* w = Widget<vxBindWindow>(c.window);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Key(w, K_MOUSE1, true), "");
        EXPECT_TRUE(w->AwaitingKey());
        EXPECT_EQ(gui.GetBindHandler(), w);
        // Releases and other events neither start nor end the wait.
        EXPECT_EQ(Key(w, c.key, false), "");
        EXPECT_EQ(Char(w, 'x'), "");
        EXPECT_TRUE(w->AwaitingKey());
        EXPECT_EQ(GuiKey(c.key, true), c.expected) << c.window;
        EXPECT_FALSE(w->AwaitingKey());
        EXPECT_EQ(gui.GetBindHandler(), nullptr);
    }
}

TEST_F(BindWindowTest, ShowsTheBoundKeysOrTheWaitingText) {
    vxBindWindow* w = Widget<vxBindWindow>("Jump");
    EXPECT_EQ(DrawnBy(w), "SPACE");
    Key(w, K_MOUSE1, true);
    EXPECT_EQ(DrawnBy(w), "#str_07000");  // no language files in the tests: the id itself
    Key(w, K_ESCAPE, true);
    gui.DeleteStateVar("_moveUp");
    EXPECT_EQ(DrawnBy(w), "#str_07001");
    // Only a click starts the wait.
    EXPECT_EQ(Key(w, 'a', true), "");
    EXPECT_FALSE(w->AwaitingKey());
}

}  // namespace
