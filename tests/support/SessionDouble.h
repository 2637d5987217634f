// A session that does nothing but count the screen updates asked of it; a test that needs a
// picture on the screen overrides DrawScreen.
#ifndef VX_TESTS_SUPPORT_SESSIONDOUBLE_H
#define VX_TESTS_SUPPORT_SESSIONDOUBLE_H

#include "session/Session.h"

class vxSessionDouble : public vxSession {
public:
    int updates = 0;

    void UpdateScreen(bool) override {
        updates++;
        DrawScreen();
    }
    virtual void DrawScreen() {}

    void Init() override {}
    void Shutdown() override {}
    void Stop() override {}
    void PacifierUpdate() override {}
    void Frame() override {}
    bool IsMultiplayer() override { return false; }
    bool ProcessEvent(const sysEvent_t*) override { return false; }
    void StartMenu(bool) override {}
    void GuiFrameEvents() override {}
    const char* GetCurrentMapName() override { return ""; }
    vxUserInterface* GetActiveMenu() override { return nullptr; }
    void SetPlayingSoundWorld() override {}
};

#endif
