// Stands in for the user-command generator until it lands: no input is sampled, so nothing
// is ever held.
#include "framework/UsercmdGen.h"

class vxUsercmdGenStandin : public vxUsercmdGen {
public:
    void Init() override {}
    void Shutdown() override {}
    void Clear() override {}
    void UsercmdInterrupt() override {}
    int ButtonState(int action) override { return action >= 0 && action <= 88 ? 0 : -1; }
    int KeyState(int key) override { return key >= 0 && key <= 253 ? 0 : -1; }
};

static vxUsercmdGenStandin usercmdGenStandin;
vxUsercmdGen* usercmdGen = &usercmdGenStandin;
