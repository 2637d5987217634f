// The GUI manager's interface.
#ifndef VX_UI_USERINTERFACE_H
#define VX_UI_USERINTERFACE_H

class vxUserInterfaceManager {
public:
    virtual ~vxUserInterfaceManager() {}

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
};

extern vxUserInterfaceManager* userInterfaceManager;

#endif
