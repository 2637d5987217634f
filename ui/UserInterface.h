// The GUI system's interfaces: one loaded GUI (vxUserInterface) and the GUI manager.
#ifndef VX_UI_USERINTERFACE_H
#define VX_UI_USERINTERFACE_H

class vxDict;

// One loaded GUI as its owners hold it; its other operations arrive with the user interface.
class vxUserInterface {
public:
    virtual ~vxUserInterface() {}

    // The GUI's state dictionary, which bound window variables read and write.
    virtual const vxDict& State() const = 0;
    virtual void SetStateString(const char* key, const char* value) = 0;
    // Stored as "%i".
    virtual void SetStateInt(const char* key, int value) = 0;
    // Re-reads the state into the GUI's window variables.
    virtual void StateChanged(int time, bool redraw = false) = 0;
};

class vxUserInterfaceManager {
public:
    virtual ~vxUserInterfaceManager() {}

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
};

extern vxUserInterfaceManager* userInterfaceManager;

#endif
