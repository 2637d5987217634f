// Stands in for the session until it lands: no menu, but a "map" command that loads a map's
// render world, runs the map through the game one 16 ms tic at a time and
// shows what the game draws for its local player; the game's light entities light it.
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

    // Loads maps/<name>.proc and the player start of maps/<name>.map, then starts the
    // map in the game and spawns its player; a bad name or a missing file is reported and leaves
    // the current map as it was.
    bool LoadMap(const char* name);
    // Ends the game's map first, then frees the world.
    void UnloadMap();
    // The game frames of the tics that passed since the last one ran, each with its user command.
    void RunGameTics();

    // Render demos. Recording needs a loaded map: it writes the version record and the world's
    // starting state, then every frame drawn adds its commands. Playback replaces the map by a
    // fresh world that the demo fills; each ReadRenderDemoFrame reads one frame's commands and
    // leaves its render view in demoView. A false result means the demo has ended and playback
    // has stopped; damaged data stops it with an engine error, whose Stop closes the demo.
    bool StartRecordingRenderDemo(const char* fileName);
    void StopRecordingRenderDemo();
    bool StartPlayingRenderDemo(const char* fileName);
    bool ReadRenderDemoFrame();
    void StopPlayingRenderDemo();

    vxRenderWorld* world = nullptr;
    renderView_t view = {};      // the map's view from its player start at eye height, for tools and tests
    renderView_t demoView = {};  // the last render view the playing demo gave
    int numLights = 0;
    int gameTics = 0;  // game frames run on the current map

private:
    // Ends a call into the world that an engine error may have left with a stop to do.
    void EndWorldCall();

    vxStr mapName;
    bool worldInUse = false;
    bool stopPending = false;
    int latchedTic = 0;
    int lastGameTic = 0;   // the tic whose game frame ran last
    bool gameMap = false;  // the game has the current map started
    bool insideUpdateScreen = false;
};

extern vxSessionStandin sessionStandin;

#endif
