// Stands in for the session until it lands: no menu and no game tics, but a "map" command that
// shows a map's render world from its player start, lit by its lights.
#ifndef VX_SYSTEM_STANDINS_SESSIONSTANDIN_H
#define VX_SYSTEM_STANDINS_SESSIONSTANDIN_H

#include "core/lib/Str.h"
#include "renderer/RenderWorld.h"
#include "session/Session.h"

class vxSessionStandin : public vxSession {
public:
    void Init() override;
    void Shutdown() override;
    void Stop() override;
    void UpdateScreen(bool outOfSequence = true) override;
    void PacifierUpdate() override {}
    void Frame() override;
    bool IsMultiplayer() override { return false; }
    bool ProcessEvent(const sysEvent_t*) override { return false; }
    void StartMenu(bool) override {}
    void GuiFrameEvents() override {}
    const char* GetCurrentMapName() override { return mapName.c_str(); }
    vxUserInterface* GetActiveMenu() override { return nullptr; }
    void SetPlayingSoundWorld() override {}

    // Loads maps/<name>.proc and the lights and player start of maps/<name>.map; a bad name or
    // a missing file is reported and leaves the current map as it was.
    bool LoadMap(const char* name);
    void UnloadMap();

    vxRenderWorld* world = nullptr;
    renderView_t view = {};  // from the player start, at eye height; its time moves each frame
    int numLights = 0;

private:
    vxStr mapName;
    int latchedTic = 0;
    bool insideUpdateScreen = false;
};

extern vxSessionStandin sessionStandin;

#endif
