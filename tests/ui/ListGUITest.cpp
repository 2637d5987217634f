// The list GUI against a recording GUI: which state keys it writes and when it refreshes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lib/Dict.h"
#include "core/lib/Str.h"
#include "ui/ListGUILocal.h"
#include "ui/UserInterfaceLocal.h"

namespace {

// Still stores the state like the real GUI, so the list can read its keys back, but also logs the
// writes and counts the refreshes.
class vxRecordingGui : public vxUserInterfaceLocal {
public:
    std::vector<std::string> writes;  // "key=value" in call order
    int stateChanges = 0;

    void SetStateString(const char* key, const char* value) override {
        // The base call keeps the value in the state dictionary; without it Get and the list's own
        // reads would find nothing.
        vxUserInterfaceLocal::SetStateString(key, value);
        writes.push_back(std::string(key) + "=" + value);
    }
    // Integers go through the string setter so that they appear in the same log.
    void SetStateInt(const char* key, int value) override { SetStateString(key, std::to_string(value).c_str()); }
    void StateChanged(int, bool redraw) override {
        // The list must not ask for a redraw with any of its refreshes.
        EXPECT_FALSE(redraw);
        stateChanges++;
    }
    // The default tells a key that was never written from one that was blanked to an empty string.
    std::string Get(const char* key) const { return State().GetString(key, "<missing>"); }
};

class vxListGUITest : public testing::Test {
protected:
    // The GUI is declared before the list, so it is built first and destroyed last, and the list's
    // pointer to it holds throughout.
    vxListGUITest() { list.Config(&gui, "L"); }
    vxRecordingGui gui;
    vxListGUILocal list;
};

// Each push rewrites all items: the first writes one key and the second two, three writes for two
// refreshes.
TEST_F(vxListGUITest, ConfigWritesNothingAndPushNumbersByCount) {
    EXPECT_TRUE(gui.writes.empty());
    EXPECT_TRUE(list.IsConfigured());
    list.Push("a");
    list.Push("b");
    EXPECT_EQ(2, list.Num());
    EXPECT_EQ("a", gui.Get("L_item_0"));
    EXPECT_EQ("b", gui.Get("L_item_1"));
    EXPECT_EQ(2, gui.stateChanges);
    // Refresh order: every item key from the first, then StateChanged.
    const std::vector<std::string> expected = {"L_item_0=a", "L_item_0=a", "L_item_1=b"};
    EXPECT_EQ(expected, gui.writes);

    // Written straight to the dictionary, as a selection made in the GUI would be, so it is not
    // logged as a write of the list.
    gui.GetStateDict()->Set("L_sel_0", "1");
    char text[8];
    // The state holds the row, and the call returns that row's identifier and copies its text.
    EXPECT_EQ(1, list.GetSelection(text, sizeof(text)));
    EXPECT_STREQ("b", text);
    EXPECT_EQ("1", gui.Get("L_selid_0"));
}

TEST_F(vxListGUITest, AddReplacesByIdentifier) {
    list.Add(7, "x");
    list.Add(7, "y");
    EXPECT_EQ(1, list.Num());
    EXPECT_EQ("y", gui.Get("L_item_0"));
    gui.GetStateDict()->Set("L_sel_0", "0");
    // Row 0 is selected, but the result is the item's identifier, 7.
    EXPECT_EQ(7, list.GetSelection(nullptr, 0));
    EXPECT_EQ("7", gui.Get("L_selid_0"));
}

TEST_F(vxListGUITest, DeletingBlanksOldKeysAndPushReusesIdentifiers) {
    list.Push("only");
    EXPECT_FALSE(list.Del(5));
    // Del takes an identifier, not a row, and returns false when no item has it.
    EXPECT_TRUE(list.Del(0));
    EXPECT_EQ("", gui.Get("L_item_0"));
    EXPECT_EQ(0, list.KeysWritten());
    list.Push("again");
    EXPECT_EQ("again", gui.Get("L_item_0"));

    // Identifiers are counts, not fresh numbers: a push after a middle delete repeats one.
    list.Clear();
    list.Push("a");  // id 0
    list.Push("b");  // id 1
    list.Push("c");  // id 2
    // Two items are left, so the next push takes identifier 2, which "c" already has. Deleting 2
    // then removes "c", "d" moves up to row 1 and the key of row 2 is blanked.
    EXPECT_TRUE(list.Del(1));
    list.Push("d");  // id 2 again
    EXPECT_EQ(3, list.Num());
    EXPECT_TRUE(list.Del(2));  // the first item with id 2: "c"
    EXPECT_EQ("d", gui.Get("L_item_1"));
    EXPECT_EQ("", gui.Get("L_item_2"));
}

TEST_F(vxListGUITest, StateUpdatesOffThenOnWritesOnce) {
    list.SetStateChanges(false);
    // The log is cleared after updates are turned off, so whatever that call wrote is not counted.
    gui.writes.clear();
    gui.stateChanges = 0;
    list.Add(1, "a");
    list.Add(2, "b");
    list.Add(3, "c");
    EXPECT_TRUE(gui.writes.empty());
    EXPECT_EQ(0, gui.stateChanges);
    // Turning updates back on makes up for all three additions at once: one write per item and a
    // single StateChanged.
    list.SetStateChanges(true);
    EXPECT_EQ(3u, gui.writes.size());
    EXPECT_EQ(1, gui.stateChanges);
    EXPECT_EQ("c", gui.Get("L_item_2"));
}

// With two items only rows 0 and 1 are valid. Text without a leading number reads as 0, so "abc"
// selects the first row, and "1x" reads as 1.
TEST_F(vxListGUITest, SelectionEdgeCases) {
    list.Push("a");
    list.Push("b");
    struct {
        const char* sel;  // nullptr: key missing
        int expected;
    } cases[] = {{nullptr, -1}, {"-1", -1}, {"-7", -1}, {"2", -1}, {"abc", 0}, {"1x", 1}};
    for (const auto& c : cases) {
        gui.GetStateDict()->Delete("L_sel_0");
        // The identifier key is removed too, or one left by an earlier case would hide that a
        // failed selection writes none.
        gui.GetStateDict()->Delete("L_selid_0");
        if (c.sel) {
            gui.GetStateDict()->Set("L_sel_0", c.sel);
        }
        // The filler shows that a failed selection still empties the buffer; two bytes hold one
        // letter and its terminator.
        char text[2] = {'z', 'z'};
        EXPECT_EQ(c.expected, list.GetSelection(text, sizeof(text))) << (c.sel ? c.sel : "missing");
        EXPECT_EQ(c.expected >= 0 ? std::string(1, "ab"[c.expected]) : "", text);
        EXPECT_EQ(c.expected >= 0 ? std::to_string(c.expected) : "<missing>", gui.Get("L_selid_0"));
    }
    // The count comes from the "L_numsel" key and reads as 0 while that is missing.
    EXPECT_EQ(0, list.GetNumSelections());
    gui.GetStateDict()->Set("L_numsel", "2");
    EXPECT_EQ(2, list.GetNumSelections());
    gui.stateChanges = 0;
    list.SetSelection(1);
    EXPECT_EQ("1", gui.Get("L_sel_0"));
    EXPECT_EQ(1, gui.stateChanges);
}

// Shutdown empties the list and drops the GUI but does not blank the item keys, so the GUI still
// shows the last text.
TEST_F(vxListGUITest, ShutdownLeavesKeysAndUnconfiguredIsSafe) {
    list.Push("keep");
    list.Shutdown();
    EXPECT_FALSE(list.IsConfigured());
    EXPECT_EQ(0, list.Num());
    EXPECT_EQ("keep", gui.Get("L_item_0"));
    // Without a GUI nothing is written and nothing crashes.
    list.Push("x");
    EXPECT_EQ(-1, list.GetSelection(nullptr, 0));
    EXPECT_EQ(0, list.GetNumSelections());
    list.SetSelection(0);
    // The push of "x" went into a list without a GUI, so the old key keeps its value.
    EXPECT_EQ("keep", gui.Get("L_item_0"));
}

}  // namespace
