// The session's interface: menus, map changes and the session frame that runs game tics.
#ifndef VX_SESSION_SESSION_H
#define VX_SESSION_SESSION_H

#include "framework/Sys.h"

class vxDemoFile;
class vxRenderWorld;
class vxSoundWorld;
class vxUserInterface;

// The save game version this engine writes.
const int SAVEGAME_VERSION = 17;

class vxSession {
public:
    virtual ~vxSession() {}

    // The world the game's debug drawing goes to; null while no map is up.
    vxRenderWorld* rw = nullptr;
    // The game's sound world; null while no map is up.
    vxSoundWorld* sw = nullptr;
    // The render demo being played back, null while none plays. While it is set, the joints
    // and GUIs of the render world's entities belong to the demo reader, which made them.
    vxDemoFile* renderDemoIn = nullptr;
    // The render demo being recorded, null while none is: the one switch every render-demo
    // writer, the render system's included, tests.
    vxDemoFile* renderDemoOut = nullptr;
    // The version the playing demo's version record gave.
    int renderDemoVersion = 0;

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    // Ends demos and the running map and disconnects.
    virtual void Stop() = 0;
    virtual void UpdateScreen(bool outOfSequence = true) = 0;
    // Keeps the loading screen alive during long work.
    virtual void PacifierUpdate() = 0;
    // Waits for the next tic on trigger event 1 and runs the game tics that are due.
    virtual void Frame() = 0;
    virtual bool IsMultiplayer() = 0;
    virtual bool ProcessEvent(const sysEvent_t* event) = 0;
    virtual void StartMenu(bool playIntro = false) = 0;
    virtual void GuiFrameEvents() = 0;
    virtual const char* GetCurrentMapName() = 0;
    // The menu shown now, null in play.
    virtual vxUserInterface* GetActiveMenu() = 0;
    // Makes the session's sound world the one that plays, after the window regained focus.
    virtual void SetPlayingSoundWorld() = 0;
    // Milliseconds of game time the next frame skips, for work that stalled this one.
    virtual void AddSkipTime(int milliseconds) { (void)milliseconds; }
    // The version of the save game being loaded; only a session that loads save games knows it.
    virtual int GetSaveGameVersion() { return SAVEGAME_VERSION; }
};

extern vxSession* session;

#endif
