// vxUserInterfaceLocal: the GUI owns its desktop and with it the whole window tree.
#include "ui/UserInterfaceLocal.h"

#include "ui/Window.h"

vxUserInterfaceLocal::vxUserInterfaceLocal() {}

vxUserInterfaceLocal::~vxUserInterfaceLocal() { delete desktop; }

void vxUserInterfaceLocal::SetDesktop(vxWindow* win) {
    if (win != desktop) {
        delete desktop;
        desktop = win;
    }
}
