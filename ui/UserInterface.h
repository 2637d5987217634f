// The GUI system's interfaces: one loaded GUI (vxUserInterface) and the GUI manager.
#ifndef VX_UI_USERINTERFACE_H
#define VX_UI_USERINTERFACE_H

class vxDemoFile;
class vxDict;
class vxFile;
class vxListGUI;
struct sysEvent_t;

// One loaded GUI as its owners hold it: they write its state, hand it input and draw it.
class vxUserInterface {
public:
    virtual ~vxUserInterface() {}

    virtual const char* Name() const = 0;
    virtual const char* Comment() const = 0;
    virtual bool IsInteractive() const = 0;
    virtual bool IsUniqued() const = 0;
    virtual void SetUniqued(bool b) = 0;
    // False only for a null or empty path; a file that does not load gives a placeholder.
    virtual bool InitFromFile(const char* qpath, bool rebuild = true, bool cache = true) = 0;
    // The command text the windows produced; valid until the next event.
    virtual const char* HandleEvent(const sysEvent_t* event, int time, bool* updateVisuals = nullptr) = 0;
    virtual void HandleNamedEvent(const char* eventName) = 0;
    virtual void Redraw(int time) = 0;
    virtual void DrawCursor() = 0;

    // The GUI's state dictionary, which bound window variables read and write.
    virtual const vxDict& State() const = 0;
    virtual void DeleteStateVar(const char* varName) = 0;
    virtual void SetStateString(const char* key, const char* value) = 0;
    // Booleans and integers are stored as "%i", floats as "%f".
    virtual void SetStateBool(const char* key, bool value) = 0;
    virtual void SetStateInt(const char* key, int value) = 0;
    virtual void SetStateFloat(const char* key, float value) = 0;
    virtual const char* GetStateString(const char* key, const char* defaultString = "") const = 0;
    virtual bool GetStateBool(const char* key, const char* defaultString = "0") const = 0;
    virtual int GetStateInt(const char* key, const char* defaultString = "0") const = 0;
    virtual float GetStateFloat(const char* key, const char* defaultString = "0") const = 0;
    // Re-reads the state into the GUI's window variables.
    virtual void StateChanged(int time, bool redraw = false) = 0;
    // The time of the GUI's last activation, event, redraw or state change.
    virtual int GetTime() const { return 0; }
    virtual const char* Activate(bool activate, int time) = 0;
    virtual void Trigger(int time) = 0;

    virtual void ReadFromDemoFile(vxDemoFile* f) = 0;
    virtual void WriteToDemoFile(vxDemoFile* f) = 0;
    virtual bool WriteToSaveGame(vxFile* f) const = 0;
    // False for a save that does not fit this GUI; the GUI is then reloaded from its file.
    virtual bool ReadFromSaveGame(vxFile* f) = 0;
    virtual void SetKeyBindingNames() = 0;
    virtual void SetCursor(float x, float y) = 0;
    virtual float CursorX() const = 0;
    virtual float CursorY() const = 0;
};

// Loads, shares, reloads and lists the GUIs, and owns the drawing context they draw through.
class vxUserInterfaceManager {
public:
    virtual ~vxUserInterfaceManager() {}

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    // Loads the file into a new listed GUI.
    virtual void Touch(const char* name) = 0;
    virtual void WritePrecacheCommands(vxFile* f) = 0;
    virtual void SetSize(float width, float height) = 0;
    virtual void BeginLevelLoad() = 0;
    virtual void EndLevelLoad() = 0;
    virtual void Reload(bool all) = 0;
    virtual void ListGuis() const = 0;
    virtual bool CheckGui(const char* qpath) const = 0;
    virtual vxUserInterface* Alloc() const = 0;
    virtual void DeAlloc(vxUserInterface* gui) = 0;
    virtual vxUserInterface* FindGui(const char* qpath, bool autoLoad = false, bool needUnique = false,
                                     bool forceNotUnique = false) = 0;
    virtual vxUserInterface* FindDemoGui(const char* qpath) = 0;
    virtual vxListGUI* AllocListGUI() const = 0;
    virtual void FreeListGUI(vxListGUI* listgui) = 0;
};

extern vxUserInterfaceManager* userInterfaceManager;

#endif
