// The per-frame work of a window tree: bound variables refreshed, registers evaluated,
// transitions moved, the timeline run, the onEvent script and the children that are due.
#include "ui/GuiScript.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

bool vxWindow::RunFrame(int time) {
    lastRunTime = time;
    RefreshBoundVariables();
    if (expressionRegisters.Num() && ops.Num()) {
        UpdateRegisters(-1, true);
    }
    if (flags & WIN_INTRANSITION) {
        Transition();
    }
    RunTimelineIfActive();
    RunScript(ON_FRAME);
    for (int i = 0; i < children.Num(); i++) {
        if (children[i]->lastRunTime < time - 15) {
            children[i]->RunFrame(time);
        }
    }
    return true;
}

bool vxWindow::RunFrameIfDue(int time) {
    if (time - lastRunTime < 16) {
        return false;
    }
    return RunFrame(time);
}
