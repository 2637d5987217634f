// Clean-up of the GUI script records the windows own.
#include "ui/GuiScript.h"

#include "ui/WinVar.h"

vxGuiScript::~vxGuiScript() {
    delete ifList;
    delete elseList;
    for (int i = 0; i < parms.Num(); i++) {
        delete parms[i];
    }
}

int vxGuiScript::ParmsSize() const {
    int size = 0;
    for (int i = 0; i < parms.Num(); i++) {
        size += parms[i]->Size();
    }
    return size;
}

vxGuiScriptList::~vxGuiScriptList() {
    for (int i = 0; i < list.Num(); i++) {
        delete list[i];
    }
}
