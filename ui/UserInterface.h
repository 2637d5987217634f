// The GUI system's interfaces: one loaded GUI (vxUserInterface) and the GUI manager.
#ifndef VX_UI_USERINTERFACE_H
#define VX_UI_USERINTERFACE_H

// One loaded GUI as its owners hold it; its operations arrive with the user interface.
class vxUserInterface {
public:
    virtual ~vxUserInterface() {}
};

class vxUserInterfaceManager {
public:
    virtual ~vxUserInterfaceManager() {}

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
};

extern vxUserInterfaceManager* userInterfaceManager;

#endif
