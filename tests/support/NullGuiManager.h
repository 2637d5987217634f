// A GUI manager that holds no GUIs: every call does nothing and finds nothing. Doubles derive
// from it and override only what their tests look at.
#ifndef VX_TESTS_SUPPORT_NULLGUIMANAGER_H
#define VX_TESTS_SUPPORT_NULLGUIMANAGER_H

#include "ui/UserInterface.h"

class vxNullGuiManager : public vxUserInterfaceManager {
public:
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
    vxListGUI* AllocListGUI() const override { return nullptr; }
    void FreeListGUI(vxListGUI*) override {}
};

#endif
