// Stands in for the sound system until it lands: silent, with no sound world. Its mixing
// steps touch no state, so the timer thread may call them at any time.
#include "sound/SoundSystem.h"

class vxSoundSystemStandin : public vxSoundSystem {
public:
    void Init() override {}
    void Shutdown() override {}
    int AsyncUpdate(int) override { return 0; }
    int AsyncUpdateWrite(int) override { return 0; }
    void SetPlayingSoundWorld(vxSoundWorld*) override {}
    vxSoundWorld* GetPlayingSoundWorld() override { return nullptr; }
};

static vxSoundSystemStandin soundSystemStandin;
vxSoundSystem* soundSystem = &soundSystemStandin;
