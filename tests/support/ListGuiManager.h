// A GUI manager that only hands out real list GUIs and frees them, for the server browser's
// tests, benchmark and fuzz target.
#ifndef VX_TESTS_SUPPORT_LISTGUIMANAGER_H
#define VX_TESTS_SUPPORT_LISTGUIMANAGER_H

#include "tests/support/NullGuiManager.h"
#include "ui/ListGUILocal.h"

class vxListGuiManager : public vxNullGuiManager {
public:
    mutable int allocated = 0;
    int freed = 0;
    vxListGUI* AllocListGUI() const override {
        allocated++;
        return new vxListGUILocal();
    }
    void FreeListGUI(vxListGUI* list) override {
        freed++;
        delete list;
    }
};

#endif
