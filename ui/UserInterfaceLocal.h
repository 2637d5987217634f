// vxUserInterfaceLocal, one loaded GUI: its window tree, state dictionary, cursor and clock.
// The fields come first so the window layer can read the clock, the state and the source name;
// the operations arrive with the user interface itself.
#ifndef VX_UI_USERINTERFACELOCAL_H
#define VX_UI_USERINTERFACELOCAL_H

#include "core/lib/Dict.h"
#include "core/lib/Str.h"
#include "ui/UserInterface.h"

class vxWindow;

class vxUserInterfaceLocal : public vxUserInterface {
public:
    vxUserInterfaceLocal();
    ~vxUserInterfaceLocal() override;
    vxUserInterfaceLocal(const vxUserInterfaceLocal&) = delete;
    vxUserInterfaceLocal& operator=(const vxUserInterfaceLocal&) = delete;

    vxDict* GetStateDict() { return &state; }
    const vxDict& State() const override { return state; }
    void SetStateString(const char* key, const char* value) override { state.Set(key, value); }
    void SetStateInt(const char* key, int value) override;
    void StateChanged(int time, bool redraw = false) override;
    const char* GetSourceFile() const { return source.c_str(); }
    void SetSourceFile(const char* path) { source = path; }
    int GetTime() const { return time; }
    void SetTime(int t) { time = t; }
    vxWindow* GetDesktop() const { return desktop; }
    // Takes ownership of the root window.
    void SetDesktop(vxWindow* win);
    vxStr& GetPendingCmd() { return pendingCmd; }
    bool IsActive() const { return active; }
    float CursorX() const { return cursorX; }
    float CursorY() const { return cursorY; }
    void SetCursor(float x, float y) {
        cursorX = x;
        cursorY = y;
    }
    // Draws the mouse cursor through the desktop's drawing context, clamped to the screen.
    void DrawCursor();
    vxStr& GetReturnCmd() { return returnCmd; }

private:
    bool active = false;
    bool loading = false;
    bool interactive = false;
    bool uniqued = false;
    vxDict state;
    vxWindow* desktop = nullptr;
    vxWindow* bindHandler = nullptr;
    vxStr source;
    vxStr activateStr;
    vxStr pendingCmd;
    vxStr returnCmd;
    int timeStamp = 0;
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    int time = 0;
    int refs = 1;
};

#endif
