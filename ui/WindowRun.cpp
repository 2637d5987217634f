// The window operations the script commands call: focus, the timeline restart, cinematics,
// running script lists.
#include "renderer/Material.h"
#include "ui/GuiScript.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

// Moves keyboard focus and runs a window's scripts; focus is recorded in one place, the desktop's
// focusChild, and the script runners return false when there is nothing to run.
vxWindow* vxWindow::SetFocusChild(vxWindow* w) {
    if (!w || !(w->flags & WIN_CANFOCUS)) {
        return nullptr;
    }
    vxWindow* desktop = gui && gui->GetDesktop() ? gui->GetDesktop() : this;
    vxWindow* previous = desktop->focusChild;
    if (previous) {
        // The old holder loses its flag and is told before the new one gains focus, so two windows
        // never carry WIN_FOCUS through this call.
        previous->flags &= ~WIN_FOCUS;
        previous->FocusLost();
    }
    w->flags |= WIN_FOCUS;
    w->FocusGained();
    desktop->focusChild = w;
    return previous;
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
