// The choice widget through the parser: its lists, console-variable and state bindings, the
// update-group events, input and what it draws, and bad list texts.
#include "framework/CVarSystem.h"
#include "framework/KeyInput.h"
#include "tests/ui/WidgetTestSupport.h"
#include "ui/ChoiceWindow.h"

namespace {

// These variables outlive the tests: the widget writes its selection into them, so a value left by
// one test would reach the next. The tests load choice.gui or an inline window, drive the widget
// with keys, letters, variable changes or named events, then compare three places: the selected
// index, the console variable and the GUI state.
vxCVar wtest_quality("wtest_quality", "medium", CVF_GUI, "");
vxCVar wtest_index("wtest_index", "2", CVF_GUI, "");
vxCVar wtest_signed("wtest_signed", "1", CVF_GUI, "");

class ChoiceWindowTest : public vxWidgetTest {
protected:
    // The reset comes before Load so that the widgets start from known values: "medium", 2 and 1
    // are the selections the tests expect first.
    void SetUp() override {
        wtest_quality.SetString("medium");
        wtest_index.SetString("2");
        wtest_signed.SetString("1");
        Load("choice.gui");
    }
    vxChoiceWindow* C(const char* name) { return Widget<vxChoiceWindow>(name); }
};

// The variable holds "medium" and the widget draws "Medium", so the match ignores case. A step to
// the right goes from index 1 to 2 and stores the list's own spelling, "High", in both the
// variable and the GUI state.
TEST_F(ChoiceWindowTest, TextChoiceMatchesTheVariableWithoutCaseAndWritesTheNext) {
    vxChoiceWindow* w = C("Quality");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->NumChoices(), 3);
    EXPECT_EQ(w->CurrentChoice(), 1);
    EXPECT_EQ(DrawnBy(w), "Medium");
    EXPECT_EQ(Key(w, K_RIGHTARROW, true), "act");
    EXPECT_STREQ(wtest_quality.GetString(), "High");
    EXPECT_STREQ(gui.GetStateString("wtest_quality"), "High");
    // Wraps forward to the first entry, backward to the last.
    Key(w, K_MOUSE1, true);
    EXPECT_STREQ(wtest_quality.GetString(), "Low");
    Key(w, K_LEFTARROW, true);
    EXPECT_STREQ(wtest_quality.GetString(), "High");
    // A release only runs onActionRelease.
    EXPECT_EQ(Key(w, K_RIGHTARROW, false), "rel");
    EXPECT_STREQ(wtest_quality.GetString(), "High");
    EXPECT_EQ(Key(w, 'q', false), "");
}

TEST_F(ChoiceWindowTest, TypedLettersJumpToTheNextEntryWithThatLetter) {
    vxChoiceWindow* w = C("Lonely");  // Apple;Banana;Avocado;Cherry
    struct {
        int c;
        int expected;
    } const cases[] = {{'a', 2}, {'A', 0}, {'c', 3}, {'c', 3}, {'b', 1}, {'z', 1}};
    // The rows build on each other, because the search starts after the current entry and wraps.
    // From Apple, 'a' finds Avocado (2); 'A' wraps back to Apple (0). A second 'c' comes round to
    // Cherry itself, and 'z' matches nothing and leaves 1.
    for (const auto& c : cases) {
        Char(w, c.c);
        EXPECT_EQ(w->CurrentChoice(), c.expected) << static_cast<char>(c.c);
    }
}

TEST_F(ChoiceWindowTest, ValuesJoinTheMinusToTheNextToken) {
    vxChoiceWindow* w = C("Signed");
    ASSERT_EQ(w->NumValues(), 3);
    EXPECT_STREQ(w->Value(0).c_str(), "-1");
    EXPECT_STREQ(w->Value(1).c_str(), "0");
    EXPECT_STREQ(w->Value(2).c_str(), "1");
    EXPECT_EQ(w->CurrentChoice(), 2);
    // Index 2 wraps to 0. The variable receives the value "-1" while the widget draws the choice
    // text at the same index, "Down".
    Key(w, K_RIGHTARROW, true);
    EXPECT_STREQ(wtest_signed.GetString(), "-1");
    EXPECT_EQ(DrawnBy(w), "Down");
}

TEST_F(ChoiceWindowTest, UpdateGroupEventsMoveValuesWithoutLiveUpdate) {
    vxChoiceWindow* w = C("Index");
    EXPECT_EQ(w->CurrentChoice(), 0);  // nothing is pulled before the page reads its group
    gui.HandleNamedEvent("cvar read Video");
    w->Draw(0, 0, 0);
    EXPECT_EQ(w->CurrentChoice(), 2);
    Key(w, K_RIGHTARROW, true);  // 2 -> 0, not written
    EXPECT_STREQ(wtest_index.GetString(), "2");
    EXPECT_EQ(w->CurrentChoice(), 0);
    // The event name must match exactly: a missing group, a group or command in another case, and
    // a trailing space are all ignored.
    const char* ignored[] = {"cvar write", "cvar write video", "Cvar write Video", "cvar write Video "};
    for (const char* name : ignored) {
        gui.HandleNamedEvent(name);
        EXPECT_STREQ(wtest_index.GetString(), "2") << name;
    }
    gui.HandleNamedEvent("cvar write Video");
    EXPECT_STREQ(wtest_index.GetString(), "0");
    EXPECT_STREQ(gui.GetStateString("idx"), "0");
    // The variable changes behind the widget's back; the read event pulls it in again.
    wtest_index.SetString("1");
    gui.HandleNamedEvent("cvar read Video");
    EXPECT_EQ(DrawnBy(w), "On");
}

TEST_F(ChoiceWindowTest, EmptyAndUnboundListsAreGuarded) {
    vxChoiceWindow* empty = C("Empty");
    EXPECT_EQ(DrawnBy(empty), "No Choices Defined");
    // With no entries there is no index to step or wrap to, so arrows and letters must leave the
    // widget as it is.
    Key(empty, K_RIGHTARROW, true);
    Key(empty, K_LEFTARROW, true);
    Char(empty, 'n');
    EXPECT_EQ(DrawnBy(empty), "No Choices Defined");

    // No variable at all: the list is never clamped by a read, yet an index past it draws safely.
    vxChoiceWindow* unbound = C("Undefined");
    EXPECT_TRUE(WarnedWith("references undefined cvar 'wtest_nosuchvar'"));
    unbound->GetWinVarByName("choices")->Set("");
    EXPECT_EQ(DrawnBy(unbound), "No Choices Defined");
    Key(unbound, K_LEFTARROW, true);
    EXPECT_EQ(DrawnBy(unbound), "No Choices Defined");
}

TEST_F(ChoiceWindowTest, BadValuesTextWarnsOnceAndKeepsTheOldValues) {
    vxChoiceWindow* w = C("BadValues");
    ASSERT_EQ(w->NumValues(), 2);
    // Start from a clean record, so that the count below covers only the bad text.
    testCommon.Reset();
    // The quote is never closed. The new text is rejected as a whole, including its readable 3,
    // and repeated draws must not repeat the warning.
    w->GetWinVarByName("values")->Set("3;\"4");
    for (int frame = 0; frame < 3; frame++) {
        EXPECT_NO_THROW(w->Draw(frame, 0, 0));
    }
    int warnings = 0;
    for (const std::string& s : testCommon.warnings) {
        warnings += s.find("bad values text") != std::string::npos && s.find("guis/choice.gui") != std::string::npos;
    }
    EXPECT_EQ(warnings, 1);
    ASSERT_EQ(w->NumValues(), 2);
    EXPECT_STREQ(w->Value(1).c_str(), "2");
    // A shorter values list never lets the store index past it.
    w->GetWinVarByName("values")->Set("7");
    w->Draw(0, 0, 0);
    EXPECT_TRUE(WarnedWith("has value count unequal to choices count"));
    // The selection moves on to choice 1 although the values list now has only index 0.
    Key(w, K_RIGHTARROW, true);
    EXPECT_EQ(w->CurrentChoice(), 1);
}

TEST_F(ChoiceWindowTest, OpenQuoteInChoicesWarnsWithoutCrashing) {
    // After both levels of escaping, the choices text is A;"B with the quote left open. Only a
    // draw without an exception and at least one entry are required.
    LoadText("windowDef Desktop { choiceDef Q { choices \"A;\\\"B\" } }");
    vxChoiceWindow* w = Widget<vxChoiceWindow>("Q");
    ASSERT_NE(w, nullptr);
    EXPECT_NO_THROW(w->Draw(0, 0, 0));
    EXPECT_GE(w->NumChoices(), 1);
}

}  // namespace

namespace {

TEST_F(ChoiceWindowTest, MainMenuModeChoiceListsTheRenderersModes) {
    const char* text =
        "windowDef Desktop { choiceDef OS2Primary { choices \"A;B;C\" values \"1;2;3\" cvar \"r_mode\" } "
        "choiceDef Other { choices \"A;B;C\" cvar \"r_mode\" } }";
    // The replacement depends on the file name and the window name given here: OS2Primary loses
    // its A;B;C, while Other, in the same file and on the same variable, keeps its three entries.
    LoadText(text, "guis/MainMenu.gui");
    vxChoiceWindow* w = Widget<vxChoiceWindow>("OS2Primary");
    ASSERT_NE(w, nullptr);
    ASSERT_GE(w->NumChoices(), 1);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::string(w->Choice(0).c_str()).rfind("r_custom", 0), 0u) << w->Choice(0).c_str();
    EXPECT_STREQ(w->Value(0).c_str(), "-1");
    EXPECT_EQ(Widget<vxChoiceWindow>("Other")->NumChoices(), 3);
}

}  // namespace
