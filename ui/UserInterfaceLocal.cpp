// vxUserInterfaceLocal: the GUI owns its desktop and with it the whole window tree.
#include "ui/UserInterfaceLocal.h"

#include "ui/DeviceContext.h"
#include "ui/Window.h"

vxUserInterfaceLocal::vxUserInterfaceLocal() {}

vxUserInterfaceLocal::~vxUserInterfaceLocal() { delete desktop; }

void vxUserInterfaceLocal::SetDesktop(vxWindow* win) {
    if (win != desktop) {
        delete desktop;
        desktop = win;
    }
}

void vxUserInterfaceLocal::SetStateInt(const char* key, int value) {
    char text[16];
    vxStr::snPrintf(text, sizeof(text), "%i", value);
    state.Set(key, text);
}

void vxUserInterfaceLocal::StateChanged(int, bool redraw) {
    if (desktop) {
        desktop->StateChanged(redraw);
    }
}

void vxUserInterfaceLocal::DrawCursor() {
    vxGuiDrawContext* dc = desktop ? desktop->GetDrawContext() : nullptr;
    if (!dc) {
        return;
    }
    const bool small = !desktop || (desktop->GetFlags() & WIN_MENUGUI);
    dc->DrawCursor(&cursorX, &cursorY, small ? 32.0f : 64.0f);
}
