// A window's clock and its "onTime" events, transitions of window variables, and the script
// runs outside input: state changes and named events.
#include "framework/Common.h"
#include "renderer/Material.h"
#include "ui/GuiScript.h"
#include "ui/SimpleWindow.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

namespace {

// Drives what happens in a window as time passes. Timeline events fire when the time since
// timelineStart reaches theirs, and their scripts' command text is handed to the gui if it is
// active. AddTransition queues a timed change of a variable, and Transition stores the current
// values on each call until the whole list is done. StateChanged and RunNamedEvent refresh bound
// variables and registers, and both carry on into nested windows.
int GuiTime(const vxUserInterfaceLocal* gui) { return gui ? gui->GetTime() : 0; }

// Stores a transition value into its target; only a bound variable formats its state text.
bool StoreTransitionValue(vxWinVar* var, const vxVec4& v) {
    const bool bound = var->GetDict() != nullptr;
    switch (var->Kind()) {
        case WINVAR_VEC4: {
            vxWinVec4* vec = static_cast<vxWinVec4*>(var);
            if (bound) {
                *vec = v;
            } else {
                vec->SetValue(v);
            }
            return true;
        }
        case WINVAR_RECTANGLE: {
            vxWinRectangle* r = static_cast<vxWinRectangle*>(var);
            // The four components are taken as x, y, width and height; a float target further down
            // uses x alone.
            const vxRectangle value(v.x, v.y, v.z, v.w);
            if (bound) {
                *r = value;
            } else {
                r->SetValue(value);
            }
            return true;
        }
        case WINVAR_FLOAT: {
            vxWinFloat* f = static_cast<vxWinFloat*>(var);
            if (bound) {
                *f = v.x;
            } else {
                f->SetValue(v.x);
            }
            return true;
        }
        // Variables of other kinds are left untouched.
        default: return false;
    }
}

}  // namespace

void vxWindow::ResetTime(int t) {
    const int now = GuiTime(gui);
    // Places the start so that the local time is now t: at gui time 5000, a reset to 2000 gives a
    // start of 3000. Events at 2000 or later become pending again, and earlier ones keep the state
    // they have.
    timelineStart = now - t;
    for (int i = 0; i < timeEvents.Num(); i++) {
        if (timeEvents[i]->time >= t) {
            timeEvents[i]->pending = true;
        }
    }
    noTime = false;
    for (int i = 0; i < transitions.Num();) {
        const vxTransitionData& tr = transitions[i];
        if (tr.data && tr.interp.EndTime() <= static_cast<float>(now)) {
            transitions.RemoveIndex(i);
        } else {
            i++;
        }
    }
}

// The accel and decel arguments are fractions of time, which is in milliseconds. The call only
// appends an entry and leaves WIN_INTRANSITION as it is.
void vxWindow::AddTransition(vxWinVar* target, const vxVec4& from, const vxVec4& to, int time, float accel,
                             float decel) {
    vxTransitionData t;
    t.data = target;
    vxInterpolateAccelDecelLinear& in = t.interp;
    const float length = static_cast<float>(time);
    in.startTime = static_cast<float>(GuiTime(gui));
    in.accelTime = length * accel;
    in.decelTime = length * decel;
    in.linearTime = 0.0f;
    in.startValue = from;
    in.endValue = to;
    // A time of zero has no phases to set up, and the span below would be a division by zero.
    if (time > 0) {
        const float u = in.accelTime + in.decelTime;
        // Ramps that overlap are shrunk in proportion to fill the time exactly: for 1000 ms with
        // both fractions at 0.75, the 750 and 750 become 500 and 500, with no linear part.
        if (length < u) {
            in.accelTime = length * in.accelTime / u;
            in.decelTime = length - in.accelTime;
        } else {
            in.linearTime = length - u;
        }
        // The ramps average half the full speed, so the whole motion covers exactly to - from.
        const float span = in.linearTime + 0.5f * (in.accelTime + in.decelTime);
        // The factor 1000 turns the speed into units per second. Over 1000 ms with ramps of 250
        // each, the span is 500 + 250 = 750, so a change of 300 needs a full speed of 400.
        const vxVec4 delta = (to - from) * 1000.0f;
        in.extrapolate.speed = vxVec4(delta.x / span, delta.y / span, delta.z / span, delta.w / span);
        // Picks the first phase that has any length: acceleration, then linear, then deceleration.
        // With no acceleration and a decel fraction of 1, the motion starts directly in its
        // deceleration.
        int type = EXTRAPOLATION_DECEL;
        float duration = in.decelTime;
        if (in.accelTime != 0.0f) {
            type = EXTRAPOLATION_ACCEL;
            duration = in.accelTime;
        } else if (in.linearTime != 0.0f) {
            type = EXTRAPOLATION_LINEAR;
            duration = in.linearTime;
        }
        in.extrapolate.Init(in.startTime, duration, from, type);
    }
    transitions.Append(t);
}

// Finished entries stay in the list and keep storing their end value until the others are done
// too; then the whole list and the flag are cleared together.
void vxWindow::Transition() {
    bool allFinished = true;
    const float now = static_cast<float>(GuiTime(gui));
    for (int i = 0; i < transitions.Num(); i++) {
        vxTransitionData& tr = transitions[i];
        if (!tr.data) {
            common->Warning("Invalid transitional data for window %s in gui %s", GetName(), GetGuiSourceFile());
            allFinished = false;
            continue;
        }
        vxVec4 value;
        if (now >= tr.interp.EndTime()) {
            value = tr.interp.endValue;
        } else {
            value = tr.interp.GetCurrentValue(now);
            allFinished = false;
        }
        StoreTransitionValue(tr.data, value);
    }
    if (allFinished) {
        transitions.Clear();
        flags &= ~WIN_INTRANSITION;
    }
}

void vxWindow::RunTimelineEvents() {
    commandText = "";
    const int local = GuiTime(gui) - timelineStart;
    for (int i = 0; i < timeEvents.Num(); i++) {
        vxWindowTimeEvent* ev = timeEvents[i];
        if (ev->pending && local >= ev->time) {
            // Cleared before the script runs, so a script that restarts the timeline can make this
            // same event pending again.
            ev->pending = false;
            RunScriptList(ev->event);
        }
    }
    if (gui && gui->IsActive()) {
        gui->GetPendingCmd() += commandText.c_str();
    }
}

void vxWindow::RunTimelineIfActive() {
    if (noTime) {
        return;
    }
    // A start of -1 means the clock has not begun; it begins at the current time, so events at
    // time 0 fire in this same call.
    if (timelineStart == -1) {
        timelineStart = GuiTime(gui);
    }
    RunTimelineEvents();
}

void vxWindow::StateChanged(bool redraw) {
    RefreshBoundVariables();
    if (expressionRegisters.Num() && ops.Num()) {
        UpdateRegisters(-1, true);
    }
    for (int i = 0; i < drawList.Num(); i++) {
        if (drawList[i].win) {
            drawList[i].win->StateChanged(redraw);
        } else if (drawList[i].simp) {
            drawList[i].simp->StateChanged(redraw);
        }
    }
    if (!redraw) {
        return;
    }
    // The call reaches nested windows with the same redraw value, so without this test each of
    // them would redraw too. The desktop gets here after its children have been updated.
    if (flags & WIN_DESKTOP) {
        Redraw(0.0f, 0.0f);
    }
    if (background && background->CinematicLength() != 0) {
        background->UpdateCinematic(GuiTime(gui));
    }
}

// Runs at most one event per window, the first whose name matches ignoring case, but always goes
// on to the children, so one name can trigger scripts in several windows.
void vxWindow::RunNamedEvent(const char* eventName) {
    for (int i = 0; i < namedEvents.Num(); i++) {
        if (vxStr::CompareNoCase(namedEvents[i]->name.c_str(), eventName) != 0) {
            continue;
        }
        RefreshBoundVariables();
        if (expressionRegisters.Num() && ops.Num()) {
            UpdateRegisters(-1, true);
        }
        RunScriptList(namedEvents[i]->event);
        break;
    }
    for (int i = 0; i < children.Num(); i++) {
        children[i]->RunNamedEvent(eventName);
    }
}

// Counts the whole subtree, including finished transitions that Transition has not cleared yet.
int vxWindow::NumTransitions() const {
    int count = transitions.Num();
    for (int i = 0; i < children.Num(); i++) {
        count += children[i]->NumTransitions();
    }
    return count;
}
