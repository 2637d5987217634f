// The per-frame work of a window tree: bound variables refreshed, registers evaluated, the
// onEvent script and the children that are due. The timeline and transitions step here once
// they are built.
#include "ui/GuiScript.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

bool vxWindow::RunFrame(int time) {
    lastRunTime = time;
    RefreshBoundVariables();
    if (expressionRegisters.Num() && ops.Num()) {
        UpdateRegisters(-1, true);
    }
    if (!noTime && timelineStart == -1) {
        timelineStart = gui ? gui->GetTime() : 0;
    }
    RunScript(ON_FRAME);
    for (int i = 0; i < children.Num(); i++) {
        if (children[i]->lastRunTime < time - 15) {
            children[i]->RunFrame(time);
        }
    }
    return true;
}
