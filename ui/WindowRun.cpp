// The window operations the script commands call: focus, the timeline restart, cinematics,
// running script lists and queuing a transition.
#include "renderer/Material.h"
#include "ui/GuiScript.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

vxWindow* vxWindow::SetFocusChild(vxWindow* w) {
    if (!w || !(w->flags & WIN_CANFOCUS)) {
        return nullptr;
    }
    vxWindow* desktop = gui && gui->GetDesktop() ? gui->GetDesktop() : this;
    vxWindow* previous = desktop->focusChild;
    if (previous) {
        previous->flags &= ~WIN_FOCUS;
        previous->FocusLost();
    }
    w->flags |= WIN_FOCUS;
    w->FocusGained();
    desktop->focusChild = w;
    return previous;
}

void vxWindow::ResetTime(int t) {
    const int now = gui ? gui->GetTime() : 0;
    timelineStart = now - t;
    for (int i = 0; i < timeEvents.Num(); i++) {
        if (timeEvents[i]->time >= t) {
            timeEvents[i]->pending = true;
        }
    }
    noTime = false;
    for (int i = 0; i < transitions.Num();) {
        const vxTransitionData& tr = transitions[i];
        if (tr.data && static_cast<float>(tr.startTime + tr.duration) <= static_cast<float>(now)) {
            transitions.RemoveIndex(i);
        } else {
            i++;
        }
    }
}

void vxWindow::ResetCinematics() {
    if (background) {
        background->ResetCinematicTime(gui ? gui->GetTime() : 0);
    }
}

bool vxWindow::RunScriptList(vxGuiScriptList* list) {
    if (!list) {
        return false;
    }
    list->Execute(this);
    return true;
}

bool vxWindow::RunScript(unsigned int slot) {
    if (slot >= SCRIPT_COUNT || !eventScripts[slot]) {
        return false;
    }
    eventScripts[slot]->Execute(this);
    return true;
}

void vxWindow::AddTransition(vxWinVar* target, const vxVec4& from, const vxVec4& to, int time, float accel,
                             float decel) {
    vxTransitionData t;
    t.data = target;
    t.startTime = gui ? gui->GetTime() : 0;
    t.duration = time;
    const float d = static_cast<float>(time);
    t.accelTime = d * accel;
    t.decelTime = d * decel;
    if (time > 0) {
        const float u = t.accelTime + t.decelTime;
        if (d < u) {
            t.accelTime = d * t.accelTime / u;
            t.decelTime = d - t.accelTime;
        }
    }
    t.startValue = from;
    t.endValue = to;
    transitions.Append(t);
}
