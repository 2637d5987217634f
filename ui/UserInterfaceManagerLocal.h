// vxUserInterfaceManagerLocal: the GUI manager's lists, its screen rectangle and the drawing
// context every window draws through. Private to the GUI system.
#ifndef VX_UI_USERINTERFACEMANAGERLOCAL_H
#define VX_UI_USERINTERFACEMANAGERLOCAL_H

#include "core/lib/List.h"
#include "ui/Rectangle.h"
#include "ui/UserInterface.h"

class vxGuiDrawContext;
class vxUserInterfaceLocal;

class vxUserInterfaceManagerLocal : public vxUserInterfaceManager {
public:
    vxUserInterfaceManagerLocal();
    ~vxUserInterfaceManagerLocal() override;

    void Init() override;
    void Shutdown() override;
    void Touch(const char* name) override;
    void WritePrecacheCommands(vxFile* f) override;
    void SetSize(float width, float height) override;
    void BeginLevelLoad() override;
    void EndLevelLoad() override;
    void Reload(bool all) override;
    void ListGuis() const override;
    bool CheckGui(const char* qpath) const override;
    vxUserInterface* Alloc() const override;
    void DeAlloc(vxUserInterface* gui) override;
    vxUserInterface* FindGui(const char* qpath, bool autoLoad = false, bool needUnique = false,
                             bool forceNotUnique = false) override;
    vxUserInterface* FindDemoGui(const char* qpath) override;
    vxListGUI* AllocListGUI() const override;
    void FreeListGUI(vxListGUI* listgui) override;

    // ---- what the GUIs use ----
    vxGuiDrawContext* GetDrawContext() const { return dc; }
    // Replaces the drawing context the GUIs get (tests draw into their own); not owned then.
    void SetDrawContext(vxGuiDrawContext* context) { dc = context; }
    const vxRectangle& GetScreenRect() const { return screenRect; }
    void AddGui(vxUserInterfaceLocal* gui);
    void AddDemoGui(vxUserInterfaceLocal* gui);
    int NumGuis() const { return guis.Num(); }
    vxUserInterfaceLocal* GetGui(int index) const { return guis[index]; }

private:
    // Whether some material shows the GUI on a surface.
    static bool MaterialHoldsGui(const vxUserInterface* gui);

    vxRectangle screenRect;
    vxGuiDrawContext* ownDc;  // owned
    vxGuiDrawContext* dc;
    vxList<vxUserInterfaceLocal*> guis;      // owned
    vxList<vxUserInterfaceLocal*> demoGuis;  // owned
};

extern vxUserInterfaceManagerLocal uiManagerLocal;

#endif
