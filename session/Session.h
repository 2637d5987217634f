// The session's interface: menus, map changes and the session frame that runs game tics.
#ifndef VX_SESSION_SESSION_H
#define VX_SESSION_SESSION_H

#include "framework/Sys.h"

class vxDemoFile;
class vxRenderWorld;
class vxSoundWorld;
class vxUserInterface;
struct vxBackgroundDownload;

// The save game version this engine writes.
const int SAVEGAME_VERSION = 17;

// Kinds of message box: which buttons it shows.
enum vxMsgBoxType {
    MSGBOX_OK = 0,
    MSGBOX_ABORT = 1,
    MSGBOX_OK_CANCEL = 2,
    MSGBOX_YES_NO = 3,
    MSGBOX_PROMPT = 4,
    MSGBOX_NO_BUTTONS = 6,
    MSGBOX_WAIT = 7
};

// A GUI's command handler: true when it handled the command.
typedef bool (*HandleGuiCommand_t)(const char* command);

// The slots past the first ones answer neutrally, so a test double names only what it needs.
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
    // Makes a GUI the one with the input; either may be null.
    virtual void SetGUI(vxUserInterface* gui, HandleGuiCommand_t handler) {
        (void)gui;
        (void)handler;
    }
    virtual void GuiFrameEvents() = 0;
    // A modal box over the active GUI. With wait the call returns the pressed button's
    // command (null without an answer); without it the box stays open and the answer is null.
    virtual const char* MessageBox(vxMsgBoxType type, const char* message, const char* title = nullptr,
                                   bool wait = false, const char* fire0 = nullptr, const char* fire1 = nullptr,
                                   bool network = false) {
        (void)type, (void)message, (void)title, (void)wait, (void)fire0, (void)fire1, (void)network;
        return nullptr;
    }
    // Closes the message box without an answer.
    virtual void StopBox() {}
    // Shows a download's progress until it completes or the user cancels it.
    virtual void DownloadProgressBox(vxBackgroundDownload* bgl, const char* title, int progressStart = 0,
                                     int progressEnd = 100) {
        (void)bgl, (void)title, (void)progressStart, (void)progressEnd;
    }
    // Makes the session's sound world the one that plays, after the window regained focus.
    virtual void SetPlayingSoundWorld() = 0;
    // Milliseconds of game time the next frame skips, for work that stalled this one.
    virtual void AddSkipTime(int milliseconds) { (void)milliseconds; }
    virtual const char* GetCurrentMapName() = 0;
    // The version of the save game being loaded; only a session that loads save games knows it.
    virtual int GetSaveGameVersion() { return SAVEGAME_VERSION; }
    // With a buffer, draws one frame and reads it back into the buffer as RGBA bytes; without
    // one, it is UpdateScreen.
    virtual void UpdateScreenForGame(unsigned char* pixels, bool outOfSequence) {
        (void)pixels;
        UpdateScreen(outOfSequence);
    }
    // Leaves the menus and gives the input back to the game.
    virtual void ExitMenu() {}
    // The menu shown now, null in play.
    virtual vxUserInterface* GetActiveMenu() = 0;
};

extern vxSession* session;

#endif
