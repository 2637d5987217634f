// A GUI manager that only hands out real list GUIs and frees them, for the server browser's
// tests, benchmark and fuzz target.
#ifndef VX_TESTS_SUPPORT_LISTGUIMANAGER_H
#define VX_TESTS_SUPPORT_LISTGUIMANAGER_H

#include "ui/ListGUILocal.h"
#include "ui/UserInterface.h"

class vxListGuiManager : public vxUserInterfaceManager {
public:
    mutable int allocated = 0;
    int freed = 0;
    void Init() override {}
    void Shutdown() override {}
    void Touch(const char*) override {}
    void WritePrecacheCommands(vxFile*) override {}
    void SetSize(float, float) override {}
    void BeginLevelLoad() override {}
    void EndLevelLoad() override {}
    void Reload(bool) override {}
    void ListGuis() const override {}
    bool CheckGui(const char*) const override { return false; }
    vxUserInterface* Alloc() const override { return nullptr; }
    void DeAlloc(vxUserInterface*) override {}
    vxUserInterface* FindGui(const char*, bool, bool, bool) override { return nullptr; }
    vxUserInterface* FindDemoGui(const char*) override { return nullptr; }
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
