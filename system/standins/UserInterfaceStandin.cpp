// Stands in for the GUI manager until it lands: it loads no GUI.
#include "ui/UserInterface.h"

class vxUserInterfaceManagerStandin : public vxUserInterfaceManager {
public:
    void Init() override {}
    void Shutdown() override {}
};

static vxUserInterfaceManagerStandin userInterfaceManagerStandin;
vxUserInterfaceManager* userInterfaceManager = &userInterfaceManagerStandin;
