// vxUserInterfaceLocal, one loaded GUI: its window tree, state dictionary, cursor and clock,
// loading from a definition file, input, drawing and the demo stream.
#ifndef VX_UI_USERINTERFACELOCAL_H
#define VX_UI_USERINTERFACELOCAL_H

#include "core/lib/Dict.h"
#include "core/lib/Str.h"
#include "ui/UserInterface.h"

// Holds one loaded GUI: a root window, a dictionary of state values, and the clock, cursor and
// command strings that the window layer uses through the accessors. GetStateDict hands out the
// very dictionary that the state setters write, and window variables bound to a key keep a pointer
// to it, so it must outlive them. SetStateString changes the dictionary alone; a bound variable
// picks the new text up at its next Update.
class vxGuiDrawContext;
class vxWindow;

class vxUserInterfaceLocal : public vxUserInterface {
    // The manager works on refs and timeStamp directly when it shares, sweeps and reloads GUIs.
    friend class vxUserInterfaceManagerLocal;

public:
    vxUserInterfaceLocal();
    ~vxUserInterfaceLocal() override;
    // A copy would hold the same owned window tree, while bound variables would still point at the
    // first object's dictionary.
    vxUserInterfaceLocal(const vxUserInterfaceLocal&) = delete;
    vxUserInterfaceLocal& operator=(const vxUserInterfaceLocal&) = delete;

    const char* Name() const override { return source.c_str(); }
    const char* Comment() const override;
    bool IsInteractive() const override { return interactive; }
    bool IsUniqued() const override { return uniqued; }
    void SetUniqued(bool b) override { uniqued = b; }
    bool InitFromFile(const char* qpath, bool rebuild = true, bool cache = true) override;
    const char* HandleEvent(const sysEvent_t* event, int time, bool* updateVisuals = nullptr) override;
    void HandleNamedEvent(const char* eventName) override;
    void Redraw(int time) override;
    // Draws the mouse cursor through the desktop's drawing context, clamped to the screen.
    void DrawCursor() override;

    const vxDict& State() const override { return state; }
    // After this, a bound number reads 0 and a bound text reads empty at its next Update.
    void DeleteStateVar(const char* varName) override { state.Delete(varName); }
    void SetStateString(const char* key, const char* value) override { state.Set(key, value); }
    // Stored as a number because vxWinBool parses the state text as an integer; the text "true"
    // would read back as false there.
    void SetStateBool(const char* key, bool value) override { SetStateInt(key, value ? 1 : 0); }
    void SetStateInt(const char* key, int value) override;
    void SetStateFloat(const char* key, float value) override;
    const char* GetStateString(const char* key, const char* defaultString = "") const override;
    bool GetStateBool(const char* key, const char* defaultString = "0") const override;
    int GetStateInt(const char* key, const char* defaultString = "0") const override;
    float GetStateFloat(const char* key, const char* defaultString = "0") const override;
    void StateChanged(int time, bool redraw = false) override;
    const char* Activate(bool activate, int time) override;
    void Trigger(int time) override;

    void ReadFromDemoFile(vxDemoFile* f) override;
    void WriteToDemoFile(vxDemoFile* f) override;
    bool WriteToSaveGame(vxFile* f) const override;
    bool ReadFromSaveGame(vxFile* f) override;
    void SetKeyBindingNames() override;
    void SetCursor(float x, float y) override {
        cursorX = x;
        cursorY = y;
    }
    float CursorX() const override { return cursorX; }
    float CursorY() const override { return cursorY; }

    // ---- what the window layer reads and writes ----
    vxDict* GetStateDict() { return &state; }
    const char* GetSourceFile() const { return source.c_str(); }
    void SetSourceFile(const char* path) { source = path; }
    int GetTime() const override { return time; }
    void SetTime(int t) { time = t; }
    // May be null, so the manager tests it before asking for flags, sizes or transitions.
    vxWindow* GetDesktop() const { return desktop; }
    // Takes ownership of the root window.
    void SetDesktop(vxWindow* win);
    vxStr& GetPendingCmd() { return pendingCmd; }
    vxStr& GetReturnCmd() { return returnCmd; }
    bool IsActive() const { return active; }
    // The window waiting for the next key press to bind it; not owned.
    void SetBindHandler(vxWindow* win) { bindHandler = win; }
    vxWindow* GetBindHandler() const { return bindHandler; }
    int GetRefs() const { return refs; }
    int GetTimeStamp() const { return timeStamp; }

private:
    // Whether some window of the tree has an onAction script.
    bool TreeHasActionScripts() const;
    void MakePlaceholderDesktop(const char* qpath);
    void MoveCursor(float dx, float dy);
    bool ReadSaveGameFields(vxFile* f);

    bool active = false;
    bool loading = false;
    // FindGui shares a loaded GUI when this is false, or when its caller forces sharing.
    bool interactive = false;
    // Recorded by FindGui on a GUI it has just loaded; its sharing test looks at interactive, not
    // at this.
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
    // Starts at 1 for whoever loaded the GUI. FindGui adds one for each shared hit, BeginLevelLoad
    // drops it to 0 except for menus, and a GUI still at 0 in EndLevelLoad is deleted unless a
    // material holds it.
    int refs = 1;
};

#endif
