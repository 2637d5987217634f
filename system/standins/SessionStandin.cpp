// Stands in for the session until it lands: no menu, no map and no game tics. Its frame
// still waits for the next asynchronous tic, so the main loop runs at the tic rate instead
// of spinning.
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/Threads.h"
#include "renderer/RenderSystem.h"
#include "session/Session.h"

class vxSessionStandin : public vxSession {
public:
    void Init() override {}
    void Shutdown() override {}
    void Stop() override {}
    // One frame of the whole screen: the console alone, until menus and maps land.
    void UpdateScreen(bool) override {
        if (insideUpdateScreen) {
            return;
        }
        insideUpdateScreen = true;
        renderSystem->BeginFrame(renderSystem->GetScreenWidth(), renderSystem->GetScreenHeight());
        console->Draw(false);
        renderSystem->EndFrame(nullptr, nullptr);
        insideUpdateScreen = false;
    }
    void PacifierUpdate() override {}
    void Frame() override {
        if (latchedTic > com_ticNumber) {
            latchedTic = com_ticNumber;
        }
        const int minTic = latchedTic + 1;
        latchedTic = com_ticNumber;
        while (latchedTic < minTic) {
            Sys_WaitForEvent(1);
            latchedTic = com_ticNumber;
        }
    }
    bool IsMultiplayer() override { return false; }
    bool ProcessEvent(const sysEvent_t*) override { return false; }
    void StartMenu(bool) override {}
    void GuiFrameEvents() override {}
    const char* GetCurrentMapName() override { return ""; }
    vxUserInterface* GetActiveMenu() override { return nullptr; }
    void SetPlayingSoundWorld() override {}

private:
    int latchedTic = 0;
    bool insideUpdateScreen = false;
};

static vxSessionStandin sessionStandin;
vxSession* session = &sessionStandin;
