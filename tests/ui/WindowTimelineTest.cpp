// Window clocks, "onTime" events, transitions and their interpolation, state changes and named
// events.
#include <cmath>
#include <string>

#include "tests/ui/UiTestSupport.h"
#include "tests/ui/WindowDump.h"

namespace {

// Drives windows through chosen GUI times and checks what moves, what fires and what stays put.
// Some tests add transitions directly and call Transition, others load a script and run the
// desktop's frame, which starts clocks, fires due events and advances transitions. Both ways
// depend on the GUI time being set first, because transitions and clocks take their start from it.
// Commands set by timeline events are read from the GUI's pending command, which the tests empty
// between steps to see just the new ones.
class WindowTimelineTest : public vxGuiTest {
protected:
    void Load(const std::string& body) {
        // A fatal assertion leaves this helper but not the calling test, so after a failed parse
        // the test goes on with whatever the desktop holds. It is also the reason why the helper
        // returns void.
        ASSERT_TRUE(ParseGuiText(gui, &dc, "windowDef Desktop { rect 0, 0, 640, 480 " + body + " }", "guis/t.gui"));
    }
    vxWindow* Full(const char* name) {
        // The desktop's own name matches here as well as those of its descendants. An unknown name
        // gives null, which callers that use the result directly do not expect.
        vxWindowDrawEntry* e = desktop->FindChildByName(name);
        return e ? e->win : nullptr;
    }
    // Runs the desktop's frame at a GUI time.
    void FrameAt(int time) {
        // The clock and the frame argument must agree, since a transition started during the frame
        // reads its start time from the GUI.
        gui.SetTime(time);
        desktop->RunFrame(time);
    }
    // A transition of a float variable started at a GUI time.
    void StartFloat(vxWindow* win, vxWinFloat* var, float from, float to, int time, float accel, float decel,
                    int at = 0) {
        // AddTransition stamps the current GUI time as the start, so the clock has to be set
        // before it. A float uses just the x component of both vectors.
        gui.SetTime(at);
        win->AddTransition(var, vxVec4(from, 0, 0, 0), vxVec4(to, 0, 0, 0), time, accel, decel);
        win->StartTransition();
    }

    vxRecordingDrawContext dc;
};

TEST_F(WindowTimelineTest, PhasesAreScaledToFillTheTime) {
    struct Case {
        int time;
        float accel, decel;
        float accelTime, linearTime, decelTime;
        int firstType;
    } cases[] = {
        {1000, 0.5f, 0.5f, 500, 0, 500, EXTRAPOLATION_ACCEL},   {1000, 0.8f, 0.8f, 500, 0, 500, EXTRAPOLATION_ACCEL},
        {1000, 0.2f, 0.6f, 200, 200, 600, EXTRAPOLATION_ACCEL}, {1000, 0.0f, 0.0f, 0, 1000, 0, EXTRAPOLATION_LINEAR},
        {400, 0.0f, 1.0f, 0, 0, 400, EXTRAPOLATION_DECEL},      {0, 0.5f, 0.5f, 0, 0, 0, EXTRAPOLATION_NONE},
    };
    for (const Case& c : cases) {
        // A fresh window per case keeps index 0 pointing at the transition just added.
        vxWindow win(&gui);
        gui.SetTime(100);
        win.AddTransition(&win.textScale, vxVec4(0, 0, 0, 0), vxVec4(10, 0, 0, 0), c.time, c.accel, c.decel);
        const vxInterpolateAccelDecelLinear& in = win.GetTransition(0).interp;
        EXPECT_FLOAT_EQ(in.startTime, 100) << c.time;
        EXPECT_FLOAT_EQ(in.accelTime, c.accelTime) << c.time << " " << c.accel;
        // Fractions that add up to more than 1 are scaled down together: 0.8 and 0.8 sum to 1.6,
        // so each becomes 0.5 and takes 500 of the 1000 ms, leaving no linear part.
        EXPECT_FLOAT_EQ(in.linearTime, c.linearTime) << c.time << " " << c.accel;
        EXPECT_FLOAT_EQ(in.decelTime, c.decelTime) << c.time << " " << c.accel;
        // Phases of zero length are skipped, so accel 0 with decel 1 begins directly in the
        // deceleration.
        EXPECT_EQ(in.extrapolate.extrapolationType, c.firstType) << c.time << " " << c.accel;
        EXPECT_EQ(in.extrapolate.currentTime, c.time > 0 ? -1.0f : -1.0f);
        if (c.time > 0) {
            // The ramps average half the full speed: the motion covers exactly 10.
            const float span = c.linearTime + 0.5f * (c.accelTime + c.decelTime);
            // Speed is in units per second. For 0.2 and 0.6 the span is 200 + 0.5 * 800 = 600 ms,
            // which gives 10 * 1000 / 600, about 16.67.
            EXPECT_FLOAT_EQ(in.extrapolate.speed.x, 10 * 1000.0f / span);
        } else {
            // A zero duration has a zero span, so the speed must be set to 0 and not divided out.
            EXPECT_EQ(in.extrapolate.speed, vxVec4(0, 0, 0, 0));
        }
    }
}

TEST_F(WindowTimelineTest, ExtrapolationTypesAndCache) {
    vxExtrapolate ex;
    EXPECT_EQ(ex.extrapolationType, 1);
    EXPECT_EQ(ex.currentTime, -1.0f);
    struct Case {
        int type;
        float at;
        float expected;
    } cases[] = {
        {EXTRAPOLATION_NONE, 500, 10 + 0.5f * 2},  // base speed only
        {EXTRAPOLATION_LINEAR, 500, 10 + 0.5f * (2 + 4)},
        {EXTRAPOLATION_ACCEL, 500, 10 + 0.5f * 2 + 0.5f * 0.25f * 1000 * 0.001f * 4},
        {EXTRAPOLATION_DECEL, 500, 10 + 0.5f * 2 + (0.5f - 0.125f) * 1000 * 0.001f * 4},
        {EXTRAPOLATION_LINEAR, 3000, 10 + 1 * (2 + 4)},  // clamped to the end of the duration
        {EXTRAPOLATION_LINEAR | EXTRAPOLATION_NOSTOP, 3000, 10 + 3 * (2 + 4)},
        {EXTRAPOLATION_LINEAR, -5, 10},  // before the start
        {3, 500, 0},                     // unknown: the cached value stays
    };
    for (const Case& c : cases) {
        vxExtrapolate e;
        e.Init(0.0f, 1000.0f, vxVec4(10, 0, 0, 0), c.type);
        e.baseSpeed = vxVec4(2, 0, 0, 0);
        e.speed = vxVec4(4, 0, 0, 0);
        // Zero differs from the start value 10, so the case with the unknown type can tell the
        // cached value from a computed one.
        e.currentValue = vxVec4(0, 0, 0, 0);
        // At half of 1000 ms the acceleration adds 0.5 * 0.25 * 4 = 0.5 and gives 11.5, the
        // deceleration adds 0.375 * 4 = 1.5 and gives 12.5. Both include 1 from the base speed.
        EXPECT_FLOAT_EQ(e.GetCurrentValue(c.at).x, c.expected) << c.type << " at " << c.at;
    }
    // The same time again answers from the cache, even when the fields changed meanwhile.
    vxExtrapolate e;
    e.Init(0.0f, 1000.0f, vxVec4(0, 0, 0, 0), EXTRAPOLATION_LINEAR);
    e.speed = vxVec4(1000, 0, 0, 0);
    EXPECT_FLOAT_EQ(e.GetCurrentValue(250).x, 250);
    e.speed = vxVec4(0, 0, 0, 0);
    EXPECT_FLOAT_EQ(e.GetCurrentValue(250).x, 250);
    // A different time forces a new calculation, and the changed speed of 0 finally shows. Code
    // that edits the fields must not expect the last queried time to reflect it.
    EXPECT_FLOAT_EQ(e.GetCurrentValue(300).x, 0);
    // A ramp of zero length stays at its start.
    vxExtrapolate z;
    z.Init(0.0f, 0.0f, vxVec4(7, 0, 0, 0), EXTRAPOLATION_ACCEL);
    z.speed = vxVec4(100, 0, 0, 0);
    // Dividing by the ramp's length would break down here, so a zero duration has to return the
    // start value.
    EXPECT_FLOAT_EQ(z.GetCurrentValue(10).x, 7);
}

// Values along the motion never jump at a phase change and end exactly at the target.
TEST_F(WindowTimelineTest, MotionIsContinuousAndEndsAtTheTarget) {
    struct Case {
        int time;
        float accel, decel, from, to;
    } cases[] = {{1000, 0.25f, 0.25f, 0, 100}, {1000, 0.5f, 0.5f, -40, 60}, {333, 0.1f, 0.7f, 5, -5},
                 {1000, 0.0f, 0.0f, 0, 100},   {700, 0.9f, 0.9f, 1, 2},     {250, 1.0f, 0.0f, 100, 0},
                 {250, 0.0f, 1.0f, 100, 0},    {97, 0.3f, 0.3f, 0.5f, 640}};
    for (const Case& c : cases) {
        vxWindow win(&gui);
        StartFloat(&win, &win.textScale, c.from, c.to, c.time, c.accel, c.decel);
        // Two ramps with no linear part peak at twice the average speed, which is the worst case.
        // For -40 to 60 in 1000 ms that is 0.2 per ms, or 0.203 with the slack for rounding.
        const float maxStep = std::fabs(c.to - c.from) * 2.0f / c.time * 1.01f + 1e-3f;  // peak speed x 1 ms
        float previous = c.from;
        // Running 20 ms past the end shows that the value stays put once the transition has been
        // removed.
        for (int t = 0; t <= c.time + 20; t++) {
            gui.SetTime(t);
            win.Transition();
            const float v = win.textScale;
            EXPECT_LE(std::fabs(v - previous), maxStep) << c.time << " at " << t;
            previous = v;
            if (t >= c.time) {
                // Compared exactly on purpose: the end must be the target itself, without rounding
                // left over from the phases.
                EXPECT_EQ(v, c.to) << c.time << " at " << t;
            }
        }
        EXPECT_FALSE(win.GetFlags() & WIN_INTRANSITION);
        EXPECT_EQ(win.NumTransitions(), 0);
    }
}

TEST_F(WindowTimelineTest, LinearTransitionHalfwayAndKinds) {
    vxWindow* w = AddChild(desktop, "w");
    StartFloat(w, &w->textScale, 0, 100, 1000, 0, 0);
    gui.SetTime(250);
    w->Transition();
    EXPECT_FLOAT_EQ(w->textScale, 25);
    // A rectangle takes x, y, width and height; a bound vector writes its state with two decimals.
    w->backColor.Init("gui::bc", w);
    gui.SetTime(0);
    // No StartTransition is needed, as the textScale motion has 750 ms left and the window is
    // still marked as in transition.
    w->AddTransition(&w->rect, vxVec4(0, 0, 0, 0), vxVec4(10, 20, 30, 40), 100, 0, 0);
    w->AddTransition(&w->backColor, vxVec4(0, 0, 0, 0), vxVec4(1, 0.5f, 0.25f, 1), 100, 0, 0);
    gui.SetTime(100);
    w->Transition();
    // The width comes from the z component and the height from w.
    EXPECT_EQ(w->rect.Value().w, 30);
    EXPECT_EQ(w->rect.Value().h, 40);
    // Trailing zeros are dropped, so 1 is written as 1 and not as 1.00.
    EXPECT_STREQ(gui.State().GetString("bc"), "1 0.5 0.25 1");
}

TEST_F(WindowTimelineTest, ZeroTimeEndsOnTheNextFrame) {
    vxWindow* w = AddChild(desktop, "w");
    StartFloat(w, &w->textScale, 0, 5, 0, 0.5f, 0.5f, 300);
    EXPECT_TRUE(w->GetFlags() & WIN_INTRANSITION);
    // The clock still stands at 300, the start time. With no duration the end is already reached,
    // so one step sets the target and clears the flag.
    w->Transition();
    EXPECT_EQ(w->textScale, 5);
    EXPECT_FALSE(w->GetFlags() & WIN_INTRANSITION);
}

TEST_F(WindowTimelineTest, FinishedTransitionsHoldTheirEndUntilAllFinish) {
    vxWindow* w = AddChild(desktop, "w");
    StartFloat(w, &w->textScale, 0, 2, 200, 0, 0);
    StartFloat(w, &w->rotate, 0, 5, 500, 0, 0);
    EXPECT_EQ(desktop->NumTransitions(), 2);  // counted through the children
    gui.SetTime(300);
    w->Transition();
    EXPECT_EQ(w->textScale, 2);
    // A direct write does not last while another transition of the window is running: textScale
    // ended at 200, but its entry stays until rotate ends at 500.
    w->textScale = 9.0f;
    gui.SetTime(400);
    w->Transition();
    EXPECT_EQ(w->textScale, 2);  // re-applied
    EXPECT_TRUE(w->GetFlags() & WIN_INTRANSITION);
    gui.SetTime(500);
    w->Transition();
    EXPECT_EQ(w->rotate, 5);
    EXPECT_FALSE(w->GetFlags() & WIN_INTRANSITION);
    EXPECT_EQ(w->NumTransitions(), 0);
}

TEST_F(WindowTimelineTest, TransitionWithoutTargetWarnsAndKeepsRunning) {
    vxWindow* w = AddChild(desktop, "w");
    gui.SetTime(0);
    w->AddTransition(nullptr, vxVec4(0, 0, 0, 0), vxVec4(1, 1, 1, 1), 0, 0, 0);
    w->StartTransition();
    gui.SetTime(1000);
    w->Transition();
    EXPECT_TRUE(WarnedWith("Invalid transitional data for window w in gui guis/test.gui"));
    // An entry without a target is never counted as finished, so the flag stays set long after its
    // zero duration.
    EXPECT_TRUE(w->GetFlags() & WIN_INTRANSITION);
}

TEST_F(WindowTimelineTest, ScriptedTransitionRunsThroughTheFrame) {
    Load(
        "windowDef W { rect 0, 0, 10, 10 forecolor 0, 0, 0, 0 "
        "onTime 0 { transition \"forecolor\" \"0 0 0 0\" \"1 1 1 1\" \"100\" } }");
    vxWindow* w = Full("W");
    FrameAt(16);  // starts the clock and fires the event
    EXPECT_TRUE(w->GetFlags() & WIN_INTRANSITION);
    // The transition began at 16, when the event fired, so 66 is 50 of its 100 ms and 116 is its
    // end.
    FrameAt(66);
    EXPECT_FLOAT_EQ(w->foreColor.Value().x, 0.5f);
    FrameAt(116);
    EXPECT_EQ(w->foreColor.Value(), vxVec4(1, 1, 1, 1));
    EXPECT_FALSE(w->GetFlags() & WIN_INTRANSITION);
}

TEST_F(WindowTimelineTest, EventsFireInDefinitionOrderAndGoToPending) {
    Load(
        "windowDef A { rect 0,0,1,1 onTime 100 { set \"cmd\" \"a100\" } onTime 50 { set \"cmd\" \"a50\" } }"
        " windowDef B { rect 0,0,1,1 onTime 10 { set \"cmd\" \"b10\" } }");
    // Without activation the commands of timeline events would be dropped.
    gui.Activate(true, 0);
    FrameAt(1000);  // clocks start: local time 0
    EXPECT_STREQ(gui.GetPendingCmd().c_str(), "");
    FrameAt(1200);
    // The event at 100 comes before the one at 50 because it is defined first. Within a window
    // commands are joined by " ; ", but the text of B follows that of A with no separator.
    EXPECT_STREQ(gui.GetPendingCmd().c_str(), "a100 ; a50b10");
    gui.GetPendingCmd() = "";
    FrameAt(1400);  // each fires once
    EXPECT_STREQ(gui.GetPendingCmd().c_str(), "");
}

TEST_F(WindowTimelineTest, ResetTimeRearmsFromItsPoint) {
    Load(
        "windowDef W { rect 0,0,1,1 onTime 500 { set \"cmd\" \"e500\" } onTime 1000 { set \"cmd\" \"e1000\" }"
        " onTime 1500 { set \"cmd\" \"e1500\" } }");
    gui.Activate(true, 0);
    vxWindow* w = Full("W");
    FrameAt(100);  // a child first runs 16 ms after its construction time 0
    FrameAt(2100);
    EXPECT_STREQ(gui.GetPendingCmd().c_str(), "e500 ; e1000 ; e1500");
    gui.GetPendingCmd() = "";
    // Re-armed at 1000 and later; the one at 500 stays fired.
    gui.SetTime(3000);
    w->ResetTime(1000);
    // The start is moved so that the local time equals the argument: 3000 - 1000 = 2000. At 3600
    // the local time is 1600, past both re-armed events.
    EXPECT_EQ(w->timelineStart, 2000);
    FrameAt(3600);
    EXPECT_STREQ(gui.GetPendingCmd().c_str(), "e1000 ; e1500");
    gui.GetPendingCmd() = "";
    gui.SetTime(4000);
    w->ResetTime(0);
    // Resetting to 0 moves the start to 4000, so the local time is 20 here and nothing is due. At
    // 4600 it is 600, which reaches the event at 500 but not the one at 1000.
    FrameAt(4020);
    EXPECT_STREQ(gui.GetPendingCmd().c_str(), "");
    FrameAt(4600);
    EXPECT_STREQ(gui.GetPendingCmd().c_str(), "e500");
}

TEST_F(WindowTimelineTest, ResetTimeLeavesUnfiredEventsPendingAndDropsEndedTransitions) {
    Load("windowDef W { rect 0,0,1,1 onTime 500 { set \"cmd\" \"e500\" } }");
    gui.Activate(true, 0);
    vxWindow* w = Full("W");
    StartFloat(w, &w->textScale, 0, 1, 100, 0, 0, 0);
    StartFloat(w, &w->rotate, 0, 1, 5000, 0, 0, 0);
    gui.SetTime(200);
    // At 200 the 100 ms transition is over and is dropped, while the one lasting 5000 ms survives
    // and keeps the flag set.
    w->ResetTime(1000);  // local time 1000: the event at 500 is still pending
    EXPECT_EQ(w->NumTransitions(), 1);
    EXPECT_TRUE(w->GetFlags() & WIN_INTRANSITION);
    FrameAt(216);
    // Jumping past an event does not mark it as fired, so it runs on the next frame at local time
    // 1016.
    EXPECT_STREQ(gui.GetPendingCmd().c_str(), "e500");
}

TEST_F(WindowTimelineTest, NoTimeKeepsTheClockStopped) {
    Load("windowDef W { rect 0,0,1,1 notime 1 onTime 0 { set \"cmd\" \"fired\" } }");
    gui.Activate(true, 0);
    FrameAt(100);
    FrameAt(5000);
    // The start stays at -1, so there is no local time and even an event at 0 cannot come due.
    EXPECT_EQ(Full("W")->timelineStart, -1);
    EXPECT_STREQ(gui.GetPendingCmd().c_str(), "");
}

TEST_F(WindowTimelineTest, InactiveGuiDropsTimelineCommands) {
    Load("windowDef W { rect 0,0,1,1 onTime 0 { set \"cmd\" \"fired\" } }");
    // The GUI has not been activated in this test, so the command of the event at 0 does not reach
    // the pending text.
    FrameAt(100);
    EXPECT_STREQ(gui.GetPendingCmd().c_str(), "");
}

TEST_F(WindowTimelineTest, NamedEventsRunFirstMatchAndChildren) {
    Load(
        "onNamedEvent Go { set \"cmd\" \"desk\" } onNamedEvent GO { set \"cmd\" \"second\" }"
        " windowDef C { rect 0,0,1,1 onNamedEvent go { set \"cmd\" \"child\" } }");
    desktop->RunNamedEvent("go");
    // Names match without regard to case, so "go" fits both definitions on the desktop, and the
    // absence of "second" shows that the search stops at the first. The child still runs its own
    // handler.
    EXPECT_STREQ(desktop->GetCommandText().c_str(), "desk");
    EXPECT_STREQ(Full("C")->GetCommandText().c_str(), "child");
}

TEST_F(WindowTimelineTest, StateChangedRereadsBoundVariables) {
    Load("windowDef C { rect 0,0,1,1 visible \"gui::show\" } windowDef S { rect 0,0,1,1 text \"gui::t\" }");
    gui.SetStateString("show", "0");
    // The new state value reaches the bound variable through this call, which reads the text "0"
    // as false.
    gui.StateChanged(0, false);
    EXPECT_FALSE(Full("C")->visible);
    gui.SetStateString("show", "1");
    gui.StateChanged(0, false);
    EXPECT_TRUE(Full("C")->visible);
}

}  // namespace
