// The list widget through the parser with the engine's drawing context: items from the state,
// tab columns, clicks and double clicks, multiple selection, keys, type-ahead and what is
// written back.
#include <fstream>
#include <sstream>
#include <string>

#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "tests/ui/DrawContextFixture.h"
#include "tests/ui/WindowDump.h"
#include "ui/ListWindow.h"
#include "ui/SliderWindow.h"
#include "ui/UserInterfaceLocal.h"

namespace {

// Drives list windows parsed from a GUI script through gui state, key and character events, and a
// real draw context. The fixture parses the script and redraws the desktop once, then each test
// fetches a list by name. Items travel from state keys into the widget when StateChanged runs, so
// tests set the keys first and call it afterwards. Events go in through HandleEvent, with the time
// set on the gui beforehand, and selections come back out as state keys. Cursor position and clock
// live in the shared gui, so the order of clicks and their times matter.
class ListWindowTest : public vxDrawContextTest {
protected:
    ListWindowTest() {
        gui.SetSourceFile("guis/list.gui");
        desktop = new vxWindow(&gui);
        desktop->SetName("Desktop");
        gui.SetDesktop(desktop);
    }
    void SetUp() override {
        vxKeyTable::Init();
        Start(10, 20);
        std::ifstream in(std::string(VX_TEST_DATA) + "/guis/list.gui");
        std::stringstream text;
        text << in.rdbuf();
        // A fatal assertion here makes GoogleTest skip the test body, so the tests can rely on a
        // parsed desktop.
        ASSERT_TRUE(ParseGuiText(gui, &dc, text.str(), "guis/list.gui"));
        desktop->Redraw(0.0f, 0.0f);
    }
    void TearDown() override { vxKeyTable::Shutdown(); }
    // Null means no child has that name. The cast is unchecked, so the name must belong to a list
    // window.
    vxListWindow* L(const char* name) {
        vxWindowDrawEntry* e = desktop->FindChildByName(name);
        return e ? static_cast<vxListWindow*>(e->win) : nullptr;
    }
    void Items(const char* list, int count) {
        for (int i = 0; i < count; i++) {
            gui.SetStateString((std::string(list) + "_item_" + std::to_string(i)).c_str(),
                               ("item" + std::to_string(i)).c_str());
        }
    }
    // Clears the old command text first, so the returned string comes from this event alone. The 1
    // in the event means pressed.
    std::string Key(vxWindow* w, int key, int time = 0) {
        gui.SetTime(time);
        w->ClearCommandText();
        sysEvent_t ev = {SYSEV_KEY, key, 1, 0, nullptr};
        return w->HandleEvent(&ev, nullptr);
    }
    // Aims at the vertical middle of a row: row 2 lies 3 units plus 2.5 line heights below the
    // window's top. A row past the last item is allowed and is used to test that case.
    std::string ClickRow(vxListWindow* w, int row, int time) {
        const float lineH = w->FontLineHeight();
        gui.SetCursor(w->screenX + 5.0f, w->screenY + 3.0f + (row + 0.5f) * lineH);
        return Key(w, K_MOUSE1, time);
    }
    // Sends a character event, the input for type-ahead, where Key sends a key event. The time
    // must be given because the prefix expires.
    void Type(vxWindow* w, int c, int time) {
        gui.SetTime(time);
        sysEvent_t ev = {SYSEV_CHAR, c, 0, 0, nullptr};
        w->HandleEvent(&ev, nullptr);
    }

    vxUserInterfaceLocal gui;
    vxWindow* desktop;  // owned by gui
};

TEST_F(ListWindowTest, ItemsStopAtTheFirstMissingKeyAndSkipEmptyOnes) {
    vxListWindow* w = L("Servers");
    ASSERT_NE(w, nullptr);
    gui.SetStateString("srv_item_0", "alpha");
    gui.SetStateString("srv_item_1", "beta");
    gui.SetStateString("srv_item_3", "delta");
    w->StateChanged(false);
    // Key 2 does not exist, so reading ends there and "delta" under key 3 is not reached.
    ASSERT_EQ(w->NumItems(), 2);
    gui.SetStateString("srv_item_1", "");
    gui.SetStateString("srv_item_2", "gamma");
    w->StateChanged(false);
    // An empty string is skipped but does not end the list: alpha, gamma and delta remain, and
    // gamma moves up to index 1.
    ASSERT_EQ(w->NumItems(), 3);
    EXPECT_STREQ(w->Item(1).c_str(), "gamma");
    // Also overwrites the empty key 1, so the keys run unbroken up to the item limit.
    Items("srv", 1100);
    w->StateChanged(false);
    EXPECT_EQ(w->NumItems(), vxListWindow::MAX_ITEMS);
}

TEST_F(ListWindowTest, TabStopsGiveColumns) {
    struct {
        const char* list;
        int align[3];
    } const cases[] = {{"Servers", {0, 0, 0}}, {"Plain", {2, 1, 0}}};
    for (const auto& c : cases) {
        vxListWindow* w = L(c.list);
        ASSERT_EQ(w->NumTabs(), 3) << c.list;
        const int x[] = {0, 100, 250};
        // Each width is the gap to the next stop less 4: 100 - 0 - 4 = 96 and 250 - 100 - 4 = 146.
        // The last column has no next stop and gets -1.
        const int width[] = {96, 146, -1};
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(w->Tab(i).x, x[i]);
            EXPECT_EQ(w->Tab(i).width, width[i]);
            EXPECT_EQ(w->Tab(i).align, c.align[i]) << c.list << " " << i;
        }
    }
    vxListWindow* w = L("Servers");
    EXPECT_EQ(w->Tab(2).type, 1);
    EXPECT_EQ(w->Tab(1).iconSize.x, 24.0f);
    EXPECT_EQ(w->Tab(2).iconSize.x, 0.0f);
    // Garbage stops read as numbers where they can; the list still works.
    vxListWindow* bad = L("Bad");
    ASSERT_NE(bad, nullptr);
    EXPECT_GE(bad->NumTabs(), 1);
}

TEST_F(ListWindowTest, TooManyCellsWarnOnEachDraw) {
    vxListWindow* w = L("Plain");
    // Four cells against three columns, so "d" has no column to go in. The second item has no tabs
    // and must add no warning.
    gui.SetStateString("plain_item_0", "a\tb\tc\td");
    gui.SetStateString("plain_item_1", "whole");
    w->StateChanged(false);
    // Drops earlier warnings, so the count below covers the two draws.
    testCommon.Reset();
    w->Draw(0, 0, 0);
    w->Draw(0, 0, 0);
    int warned = 0;
    for (const std::string& s : testCommon.warnings) {
        warned += s.find("tabInfo.Num() exceeded") != std::string::npos && s.find("guis/list.gui") != std::string::npos;
    }
    EXPECT_EQ(warned, 2);
}

TEST_F(ListWindowTest, DoubleClickWithin299Ms) {
    vxListWindow* w = L("Plain");
    Items("plain", 5);
    w->StateChanged(false);
    EXPECT_EQ(ClickRow(w, 2, 1000), "");
    EXPECT_EQ(w->FirstSelected(), 2);
    EXPECT_EQ(ClickRow(w, 2, 1300), "");  // 300 ms: selects again
    vxListWindow* s = L("Servers");
    Items("srv", 5);
    s->StateChanged(false);
    EXPECT_EQ(ClickRow(s, 3, 2000), "");
    // 299 ms after the last click on the same row still counts as a double click and returns the
    // list's command.
    EXPECT_EQ(ClickRow(s, 3, 2299), "join");
    // 1701 ms after the previous click, so this starts a new pair. The next click comes exactly
    // 300 ms later and is too late.
    EXPECT_EQ(ClickRow(s, 3, 4000), "");
    EXPECT_EQ(ClickRow(s, 3, 4300), "");
    // Below the last item: the last item.
    ClickRow(s, 9, 9000);
    EXPECT_EQ(s->FirstSelected(), 4);
}

TEST_F(ListWindowTest, ControlClicksBuildAMultipleSelection) {
    vxListWindow* w = L("Servers");
    Items("srv", 8);
    w->StateChanged(false);
    ClickRow(w, 1, 100);
    // The control state sits in the global key table, not in the event, so it holds for the
    // following clicks until it is released.
    vxKeyTable::Key_Event(K_CTRL, true);
    ClickRow(w, 2, 2000);
    ClickRow(w, 5, 4000);
    ASSERT_EQ(w->NumSelected(), 3);
    EXPECT_EQ(gui.GetStateInt("srv_sel_0"), 1);
    EXPECT_EQ(gui.GetStateInt("srv_sel_1"), 2);
    EXPECT_EQ(gui.GetStateInt("srv_sel_2"), 5);
    EXPECT_EQ(gui.GetStateInt("srv_numsel"), 3);
    // A control click on a selected row takes it out. The clicks lie about 2000 ms apart so that
    // none of them pairs up as a double click.
    ClickRow(w, 2, 6000);
    EXPECT_FALSE(w->IsSelected(2));
    EXPECT_EQ(gui.GetStateInt("srv_numsel"), 2);
    vxKeyTable::Key_Event(K_CTRL, false);
    // A refresh keeps only the first entry.
    w->StateChanged(false);
    EXPECT_EQ(w->NumSelected(), 1);
}

TEST_F(ListWindowTest, KeysAndTypeAhead) {
    vxListWindow* w = L("Plain");
    const char* names[] = {"Alpha", "Bravo", "brown", "Charlie", "delta"};
    for (int i = 0; i < 5; i++) {
        gui.SetStateString(("plain_item_" + std::to_string(i)).c_str(), names[i]);
    }
    w->StateChanged(false);
    Key(w, K_MWHEELUP);
    EXPECT_EQ(w->FirstSelected(), 0);
    // The arrow and the wheel each move one row, from 0 to 1 to 2.
    Key(w, K_DOWNARROW);
    Key(w, K_MWHEELDOWN);
    EXPECT_EQ(w->FirstSelected(), 2);
    Key(w, K_UPARROW);
    EXPECT_EQ(gui.GetStateInt("plain_sel_0"), 1);
    Type(w, 'b', 10000);
    Type(w, 'R', 10500);
    EXPECT_EQ(w->FirstSelected(), 1);  // "br": the first match, Bravo
    // 900 ms after 'R' but 1400 ms after 'b': the time limit runs from the latest character, not
    // from the start of the prefix.
    Type(w, 'o', 11400);
    EXPECT_EQ(w->FirstSelected(), 2);  // "bro": brown
    Type(w, 'b', 12401);               // more than 1000 ms: "b" alone
    EXPECT_EQ(w->FirstSelected(), 1);
    Type(w, 'c', 13500);  // after a pause: a new prefix
    EXPECT_EQ(w->FirstSelected(), 3);
    // 100 ms after 'c' the prefix is "cz". Nothing matches, so the selection stays on Charlie.
    Type(w, 'z', 13600);
    EXPECT_EQ(w->FirstSelected(), 3);
    EXPECT_EQ(Key(w, K_ENTER), "");  // no onEnter script: the empty command
}

TEST_F(ListWindowTest, EmptyListWritesNoSelection) {
    vxListWindow* w = L("Plain");
    w->StateChanged(false);
    ASSERT_EQ(w->NumItems(), 0);
    const int keys[] = {K_DOWNARROW, K_PGDN, K_MOUSE1};
    for (int key : keys) {
        Key(w, key);
        // The default of -9 tells a key that was never written from one written as 0.
        EXPECT_EQ(gui.GetStateInt("plain_numsel", "-9"), 0) << key;
        EXPECT_EQ(gui.GetStateInt("plain_sel_0", "-9"), 0) << key;
    }
    Type(w, 'a', 0);
    w->Draw(0, 0, 0);
    EXPECT_EQ(gui.GetStateInt("plain_numsel", "-9"), 0);
}

}  // namespace
