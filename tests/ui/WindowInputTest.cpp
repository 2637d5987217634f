// Input through a window tree: which child gets a click, focus, capture and hover, the per-event
// marks of nested onAction scripts, TAB walks, ESC and ENTER, and the texts returned.
#include <fstream>
#include <sstream>
#include <string>

#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WindowDump.h"

namespace {

class WindowInputTest : public vxGuiTest {
protected:
    void SetUp() override {
        std::ifstream in(std::string(VX_TEST_DATA) + "/gui/input/menu.gui");
        std::stringstream text;
        text << in.rdbuf();
        ASSERT_TRUE(ParseGuiText(gui, &dc, text.str(), "guis/menu.gui"));
        gui.Activate(true, 0);
    }
    vxWindow* W(const char* name) {
        if (vxStr::CompareNoCase(name, "Desktop") == 0) {
            return desktop;
        }
        vxWindowDrawEntry* e = desktop->FindChildByName(name);
        return e ? e->win : nullptr;
    }
    std::string Name(const vxWindow* w) const { return w ? w->GetName() : "-"; }
    std::string Key(int key, bool down, float x = -1, float y = -1) {
        if (x >= 0) {
            gui.SetCursor(x, y);
        }
        sysEvent_t ev = {SYSEV_KEY, key, down ? 1 : 0, 0, nullptr};
        time += 20;
        return gui.HandleEvent(&ev, time);
    }
    std::string Click(float x, float y) {
        std::string text = Key(K_MOUSE1, true, x, y);
        std::string release = Key(K_MOUSE1, false);
        return release.empty() ? text : text + "|" + release;
    }
    std::string MoveTo(float x, float y) {
        sysEvent_t ev = {SYSEV_MOUSE, static_cast<int>(x - gui.CursorX()), static_cast<int>(y - gui.CursorY()), 0,
                         nullptr};
        time += 20;
        return gui.HandleEvent(&ev, time);
    }

    vxRecordingDrawContext dc;
    int time = 0;
};

TEST_F(WindowInputTest, ClicksGoToTheRightChild) {
    struct Case {
        float x, y;
        const char* text;   // press, then "|" and the release's text when there is one
        const char* focus;  // the desktop's focus holder afterwards
    } cases[] = {
        // Overlap: the press goes to the later child; the release, which reached nothing there,
        // goes on to the one below and hands it the focus.
        {150, 150, "front|deskRelease", "Back"},
        {50, 50, "back|deskRelease", "Back"},
        {620, 460, "desk|deskRelease", "Back"},  // empty space: the desktop's own scripts
        {540, 340, "under", "Modal"},            // Under comes after Modal; the release stops at Modal
        {590, 390, "modal", "Modal"},            // raises Modal
        {540, 340, "modal", "Modal"},            // now Modal is offered first
        {305, 50, "|deskRelease", "Bordered"},   // border: focus only, the press stops there
        {450, 50, "bordered|deskRelease", "Bordered"},
        {10, 410, "desk|deskRelease", "Bordered"},  // hidden
        {70, 410, "desk|deskRelease", "Bordered"},  // no events
        // The child's onAction; the parent's onActionRelease once on the press, again on the release.
        {210, 410, "branchRelease|branchRelease", "One"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Click(c.x, c.y), c.text) << c.x << "," << c.y;
        EXPECT_EQ(Name(desktop->GetFocusChild()), c.focus) << c.x << "," << c.y;
    }
    // The modal child moved in the children only; drawing keeps the parse order.
    EXPECT_EQ(Name(desktop->GetChild(desktop->NumChildren() - 1)), "Modal");
    EXPECT_EQ(Name(desktop->DrawEntryWindow(2)), "Modal");
    EXPECT_EQ(W("One")->foreColor.Value(), vxVec4(1, 0, 0, 1));
}

TEST_F(WindowInputTest, CaptureHolderTakesMovesAndReleaseEndsIt) {
    W("Front")->SetFlags(WIN_HOLDCAPTURE);
    EXPECT_EQ(Key(K_MOUSE1, true, 150, 150), "front");
    EXPECT_EQ(Name(desktop->GetCaptureChild()), "Front");
    EXPECT_TRUE(W("Front")->GetFlags() & WIN_CAPTURE);
    // The release only ends the capture: no script, no text.
    EXPECT_EQ(Key(K_MOUSE1, false, 600, 460), "");
    EXPECT_EQ(desktop->GetCaptureChild(), nullptr);
    EXPECT_FALSE(W("Front")->GetFlags() & WIN_CAPTURE);
}

TEST_F(WindowInputTest, HoverFollowsTheCursor) {
    EXPECT_EQ(MoveTo(150, 150), "enterFront");
    EXPECT_EQ(Name(desktop->hoverChild), "Front");
    EXPECT_TRUE(W("Front")->hovered);
    EXPECT_EQ(MoveTo(160, 160), "");  // still inside
    EXPECT_EQ(MoveTo(50, 50), "exitFront");
    EXPECT_EQ(Name(desktop->hoverChild), "Back");
    EXPECT_EQ(MoveTo(150, 150), "enterFront");
    EXPECT_EQ(MoveTo(620, 200), "exitFront");
    EXPECT_EQ(desktop->hoverChild, nullptr);
    // No movement: the hover state stays.
    MoveTo(150, 150);
    gui.SetCursor(50, 50);
    sysEvent_t still = {SYSEV_MOUSE, -2000, 0, 0, nullptr};
    EXPECT_STREQ(gui.HandleEvent(&still, 1000), "");
    EXPECT_EQ(Name(desktop->hoverChild), "Front");
}

TEST_F(WindowInputTest, TabWalksTheBranchBothWaysWithoutWrapping) {
    vxCmdSystemDouble commands;
    vxScopedGlobal<vxCmdSystem> useCommands{cmdSystem, &commands};
    vxKeyTable::Init();
    Click(210, 410);
    ASSERT_EQ(Name(desktop->GetFocusChild()), "One");
    const char* forward[] = {"Two", "Three", "Three"};
    for (const char* expected : forward) {
        Key(K_TAB, true);
        Key(K_TAB, false);
        EXPECT_EQ(Name(desktop->GetFocusChild()), expected);
    }
    vxKeyTable::Key_Event(K_SHIFT, true);
    const char* back[] = {"Two", "One", "One"};
    for (const char* expected : back) {
        Key(K_TAB, true);
        EXPECT_EQ(Name(desktop->GetFocusChild()), expected);
    }
    vxKeyTable::Key_Event(K_SHIFT, false);
    vxKeyTable::Shutdown();
    EXPECT_TRUE(W("One")->GetFlags() & WIN_FOCUS);
    EXPECT_FALSE(W("Two")->GetFlags() & WIN_FOCUS);
}

TEST_F(WindowInputTest, EscapeAndEnter) {
    EXPECT_EQ(Key(K_ESCAPE, true), "esc");
    EXPECT_EQ(Key(K_ESCAPE, false), "");
    EXPECT_EQ(Key(K_ENTER, true), "");
    desktop->SetFlags(WIN_WANT_ENTER);
    EXPECT_EQ(Key(K_ENTER, true), "desk");
    EXPECT_EQ(Key(K_ENTER, false), "deskRelease");
    // With a focus holder, the key reaches it first and its text wins.
    W("Two")->SetFlags(WIN_WANT_ENTER);
    desktop->SetFocusChild(W("Two"));
    EXPECT_EQ(Key(K_ENTER, true), "two");
}

TEST_F(WindowInputTest, PendingCommandsJoinTheResult) {
    // The focus holder (the last focusable window parsed) sees the key first; its exit hands
    // over the pending commands, and that text ends the event.
    ASSERT_EQ(Name(desktop->GetFocusChild()), "Three");
    gui.GetPendingCmd() = "later";
    EXPECT_EQ(Key(K_ESCAPE, true), " ; later");
    desktop->focusChild = nullptr;
    gui.GetPendingCmd() = "later";
    EXPECT_EQ(Key(K_ESCAPE, true), "esc ; later");
    EXPECT_STREQ(gui.GetPendingCmd().c_str(), "");
    gui.GetPendingCmd() = "later";
    EXPECT_EQ(Key('a', true), " ; later");
    // A hidden desktop ignores the event but still hands over the pending commands.
    desktop->visible = false;
    gui.GetPendingCmd() = "queued";
    EXPECT_EQ(Key(K_MOUSE1, true, 150, 150), " ; queued");
    EXPECT_EQ(Key(K_ESCAPE, true), "");
}

TEST_F(WindowInputTest, ActivateAddsASeparatorPerWindow) {
    vxStr empty;
    desktop->Activate(true, empty);
    EXPECT_STREQ(empty.c_str(), "");
    vxStr text("x");
    desktop->Activate(false, text);
    std::string expected = "x";
    for (int i = 0; i < 12; i++) {  // the desktop, its eight children and the branch's three
        expected += " ; ";
    }
    EXPECT_EQ(std::string(text.c_str()), expected);
}

}  // namespace
