// vxBindWindow: a key-binding menu entry. Shows the keys bound to its command; clicked, it
// waits for the next key and answers a "bind" or "clearbind" console command.
#ifndef VX_UI_BINDWINDOW_H
#define VX_UI_BINDWINDOW_H

#include "ui/WinVar.h"
#include "ui/Window.h"

class vxBindWindow : public vxWindow {
public:
    // The parser's constructor for "bindDef" blocks.
    static vxWindow* Make(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui) { return new vxBindWindow(dc, gui); }

    explicit vxBindWindow(vxUserInterfaceLocal* gui);
    vxBindWindow(vxGuiDrawContext* dc, vxUserInterfaceLocal* gui);
    ~vxBindWindow() override;

    int Allocated() override { return vxWindow::Allocated(); }
    vxWinVar* GetWinVarByName(const char* varName, bool fixup = false, vxWindowDrawEntry** owner = nullptr) override;
    const char* HandleEvent(const sysEvent_t* event, bool* updateVisuals) override;
    void PostParse() override;
    void Activate(bool activate, vxStr& act) override;
    void Draw(int time, float x, float y) override;

    bool AwaitingKey() const { return awaitingKey; }
    // The console command the window binds keys to.
    const char* CommandName() const;

private:
    void CommonSetup();

    vxWinStr bindCommand;
    bool awaitingKey = false;
};

#endif
