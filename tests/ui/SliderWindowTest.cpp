// The slider: console-variable mirror and its groups, key steps and the clamp, dragging along
// both tracks, MOUSE2 comparing y, a buddy window, and the warnings of a bad "cvar".
#include <map>
#include <string>

#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "renderer/Material.h"
#include "tests/support/CVarSystemDouble.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WindowDump.h"
#include "ui/SliderWindow.h"

namespace {

// A console variable that only stores its float.
class vxPlainCVar : public vxCVar {
public:
    // The base class reaches the variable through internalVar. Pointing it at this object makes
    // SetFloat end in the InternalSetFloat below.
    explicit vxPlainCVar(float v) {
        name = "s_test";
        internalVar = this;
        floatValue = v;
    }

private:
    void InternalSetFloat(float v) override { floatValue = v; }
};

// Knows one name, in any case, and answers null for the others, which is how a test gets an
// undefined variable.
class vxOneVarSystem : public vxCVarSystemDouble {
public:
    vxCVar* var = nullptr;
    vxCVar* Find(const char* name) override { return vxStr::CompareNoCase(name, "s_test") == 0 ? var : nullptr; }
};

// The map makes an empty material on first request. Its nodes do not move, so pointers already
// handed out survive later insertions.
class vxRealMaterials : public vxMaterialDeclManager {
public:
    std::map<std::string, vxMaterial> real;
    const vxMaterial* FindMaterial(const char* name, bool) override { return &real[name]; }
};

class vxCountingBuddy : public vxWindow {
public:
    using vxWindow::vxWindow;
    int changes = 0;
    void BuddyChanged(vxWindow*) override { changes++; }
};

// The variable starts at 9, a value the tests use to see whether the slider has written to it.
class SliderWindowTest : public vxGuiTest {
protected:
    SliderWindowTest() { vars.var = &cvar; }
    // Warnings are reset before the parse, so a test that loads twice sees those of its latest
    // load.
    vxSliderWindow* Load(const std::string& keys) {
        testCommon.Reset();
        const std::string text = "windowDef Desktop { rect 0, 0, 640, 480 sliderDef S { " + keys + " } }";
        EXPECT_TRUE(ParseGuiText(gui, &dc, text, "guis/slider.gui"));
        vxWindowDrawEntry* e = desktop->FindChildByName("S");
        vxSliderWindow* s = e ? static_cast<vxSliderWindow*>(e->win) : nullptr;
        if (s) {
            // The thumb size is fixed at 20 by 10 because the expected positions depend on it. The
            // layout then gives the slider its rectangle, which the drag tests need as they do not
            // draw first.
            s->SetThumbSize(20, 10);
            desktop->LayoutTree(0, 0);
        }
        return s;
    }
    // The 1 marks the key as pressed.
    void Key(vxSliderWindow* s, int key) {
        sysEvent_t ev = {SYSEV_KEY, key, 1, 0, nullptr};
        s->HandleEvent(&ev, nullptr);
    }
    // The position comes from the GUI's cursor, so the move's own arguments can stay 0.
    void DragTo(vxSliderWindow* s, float x, float y) {
        gui.SetCursor(x, y);
        s->HandleMouseMove(0, 0);
    }

    vxRealMaterials materials;
    vxScopedGlobal<vxDeclManager> materialsGuard{declManager, &materials};
    vxPlainCVar cvar{9.0f};
    vxOneVarSystem vars;
    vxScopedGlobal<vxCVarSystem> varsGuard{cvarSystem, &vars};
    vxRecordingDrawContext dc;
};

TEST_F(SliderWindowTest, StepsThenTheDrawClamps) {
    vxSliderWindow* s = Load("rect 100, 100, 200, 20 low 0 high 10 step 3 cvar \"s_test\"");
    ASSERT_NE(s, nullptr);
    // Ties the slider's value to the GUI state "v", read back below to show that the clamped value
    // is written there too.
    s->GetWinVarByName("VALUE")->Init("gui::v", s);
    EXPECT_EQ(s->GetCVar(), &cvar);
    EXPECT_TRUE(s->GetFlags() & WIN_CANFOCUS);
    EXPECT_TRUE(s->GetFlags() & WIN_HOLDCAPTURE);
    s->SetValue(9);
    gui.SetStateFloat("s_test", 9);
    // The step goes from 9 to 12, past the high of 10. The key itself does not clamp; the next
    // draw brings the value back to 10.
    Key(s, K_RIGHTARROW);
    EXPECT_FLOAT_EQ(s->GetValue(), 12);
    EXPECT_FLOAT_EQ(cvar.GetFloat(), 12);  // live: the state wins and reaches the variable
    s->Draw(0, 0, 0);
    EXPECT_FLOAT_EQ(s->GetValue(), 10);
    EXPECT_STREQ(gui.GetStateString("v"), "10.000000");
    // At the high end the thumb's left edge is drawRect x + w - thumb width.
    EXPECT_FLOAT_EQ(s->GetThumbRect().x, 100 + 200 - 20);
}

TEST_F(SliderWindowTest, LiveUpdateOffWaitsForTheGroupEvents) {
    vxSliderWindow* s = Load("rect 0, 0, 200, 20 high 10 cvar \"s_test\" liveUpdate 0 cvarGroup \"audio\"");
    ASSERT_NE(s, nullptr);
    s->SetValue(4);
    // No step is given, so 4 goes to 5 by the default of 1. The GUI state follows at once, while
    // the variable keeps its 9 until the write event.
    Key(s, K_RIGHTARROW);
    EXPECT_FLOAT_EQ(s->GetValue(), 5);
    EXPECT_STREQ(gui.GetStateString("s_test"), "5.000000");
    EXPECT_FLOAT_EQ(cvar.GetFloat(), 9);
    s->Draw(0, 0, 0);
    EXPECT_FLOAT_EQ(s->GetValue(), 5);     // not re-read
    s->RunNamedEvent("cvar write AUDIO");  // groups compare with case
    EXPECT_FLOAT_EQ(cvar.GetFloat(), 9);
    s->RunNamedEvent("cvar write audio");
    EXPECT_FLOAT_EQ(cvar.GetFloat(), 5);
    cvar.SetFloat(7);
    // A read runs the other way: the variable's 7 reaches both the state and the slider.
    s->RunNamedEvent("cvar read audio");
    EXPECT_STREQ(gui.GetStateString("s_test"), "7.000000");
    EXPECT_FLOAT_EQ(s->GetValue(), 7);
}

TEST_F(SliderWindowTest, EmptyGroupAnswersTheBareEvent) {
    vxSliderWindow* s = Load("rect 0, 0, 200, 20 cvar \"s_test\"");
    ASSERT_NE(s, nullptr);
    // The trailing space belongs to the name: the event is "cvar read " followed by the group,
    // which is empty here.
    s->RunNamedEvent("cvar read ");
    EXPECT_STREQ(gui.GetStateString("s_test"), "9.000000");
}

TEST_F(SliderWindowTest, HorizontalDragKeepsAWholeThumbOffEachEnd) {
    vxSliderWindow* s = Load("rect 50, 0, 200, 20 low 0 high 100 cvar \"s_test\"");
    ASSERT_NE(s, nullptr);
    s->SetFlags(WIN_CAPTURE);
    // The usable track runs from 50 + 20 to 250 - 20, so 160 long. At 150 the value is (150 - 70)
    // / 160 * 100 = 50, and positions outside 70 to 230 clamp to an end.
    struct Case {
        float x, expected;
    } cases[] = {{50, 0}, {70, 0}, {150, 50}, {230, 100}, {249, 100}};
    for (const Case& c : cases) {
        DragTo(s, c.x, 10);
        EXPECT_FLOAT_EQ(s->GetValue(), c.expected) << c.x;
    }
    EXPECT_FLOAT_EQ(cvar.GetFloat(), 100);
    // Without the capture the cursor is ignored.
    s->ClearFlags(WIN_CAPTURE);
    DragTo(s, 150, 10);
    // With the capture, x 150 would have given 50.
    EXPECT_FLOAT_EQ(s->GetValue(), 100);
}

TEST_F(SliderWindowTest, FlippedVerticalTrack) {
    vxSliderWindow* s = Load("rect 0, 100, 20, 110 vertical 1 verticalflip 1 low 0 high 10 cvar \"s_test\"");
    ASSERT_NE(s, nullptr);
    cvar.SetFloat(0);
    // The draw takes the variable's 0 into the slider before placing the thumb.
    s->Draw(0, 0, 0);
    EXPECT_FLOAT_EQ(s->GetThumbRect().y, 100 + 110 - 10);  // low sits at the bottom
    s->SetFlags(WIN_CAPTURE);
    DragTo(s, 5, 50);  // above the track
    EXPECT_FLOAT_EQ(s->GetValue(), 10);
    // The vertical track is 110 - 10 = 100 long and starts half a thumb down, at 105. So 155 is
    // halfway, which gives 5 flipped or not; the drag above shows the flip.
    DragTo(s, 5, 105 + 50);  // half a thumb down, then halfway
    EXPECT_FLOAT_EQ(s->GetValue(), 5);
}

// A track no longer than the thumb has only its start: the drag gives low instead of 0 / 0.
TEST_F(SliderWindowTest, ZeroLengthTrackGivesLow) {
    vxSliderWindow* s = Load("rect 0, 100, 20, 10 vertical 1 low 3 high 10 cvar \"s_test\"");
    ASSERT_NE(s, nullptr);
    s->SetFlags(WIN_CAPTURE);
    DragTo(s, 5, 105);
    EXPECT_FLOAT_EQ(s->GetValue(), 3);
    // A horizontal track loses a thumb at each end, so a width of 40 leaves 40 - 2 * 20 = 0. The
    // vertical one above loses a single thumb height, 10 - 10 = 0.
    vxSliderWindow* h = Load("rect 0, 0, 40, 10 low 2 high 10 cvar \"s_test\"");
    ASSERT_NE(h, nullptr);
    h->SetFlags(WIN_CAPTURE);
    DragTo(h, 20, 5);
    EXPECT_FLOAT_EQ(h->GetValue(), 2);
}

TEST_F(SliderWindowTest, Mouse2ComparesYEvenWhenHorizontal) {
    vxSliderWindow* s = Load("rect 0, 100, 200, 20 high 10 cvar \"s_test\" liveUpdate 0");
    ASSERT_NE(s, nullptr);
    s->SetValue(5);
    // Places the thumb before the clicks. With liveUpdate 0 the draw leaves the 5 alone instead of
    // taking the variable's 9.
    s->Draw(0, 0, 0);
    // The value carries over from case to case. A click below y 100 steps up to 6 even at the far
    // left, one above it steps back to 5 even at the far right, and one exactly on it changes
    // nothing.
    struct Case {
        float x, y, expected;
    } cases[] = {{0, 110, 6}, {199, 90, 5}, {50, 100, 5}};
    for (const Case& c : cases) {
        gui.SetCursor(c.x, c.y);
        Key(s, K_MOUSE2);
        EXPECT_FLOAT_EQ(s->GetValue(), c.expected) << c.x << "," << c.y;
    }
}

TEST_F(SliderWindowTest, BuddyIsToldOfEveryPressAndNoVariableIsTouched) {
    vxSliderWindow* s = Load("rect 0, 0, 200, 20 high 10");
    ASSERT_NE(s, nullptr);
    vxCountingBuddy buddy(&gui);
    s->SetBuddy(&buddy);
    // This key moves nothing, yet the buddy is told of it as well.
    Key(s, 'x');
    Key(s, K_RIGHTARROW);
    EXPECT_EQ(buddy.changes, 2);
    // The fallback text comes back, so the state was not set at all.
    EXPECT_STREQ(gui.GetStateString("s_test", "<none>"), "<none>");
    EXPECT_FLOAT_EQ(cvar.GetFloat(), 9);
}

TEST_F(SliderWindowTest, BadCvarNamesWarnAndDrawNothing) {
    vxSliderWindow* empty = Load("rect 0, 0, 200, 20");
    ASSERT_NE(empty, nullptr);
    // The gui named here is the fixture's source file, not the name Load passes to the parser.
    EXPECT_TRUE(WarnedWith("vxSliderWindow::InitCvar: gui 'guis/test.gui' window 'S' has an empty cvar string"));
    vxSliderWindow* unknown = Load("rect 0, 0, 200, 20 cvar \"nope\"");
    ASSERT_NE(unknown, nullptr);
    EXPECT_TRUE(WarnedWith("window 'S' references undefined cvar 'nope'"));
    EXPECT_EQ(unknown->GetCVar(), nullptr);
    unknown->Draw(0, 0, 0);
    // The width stays 0 although Load set a thumb size: without a variable the draw does not place
    // the thumb.
    EXPECT_EQ(unknown->GetThumbRect().w, 0);
}

}  // namespace
