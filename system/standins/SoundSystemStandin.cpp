// Stands in for the sound system until it lands: silent, with no sound world. Its mixing
// steps touch no state, so the timer thread may call them at any time. It registers
// "s_restart", which the first start runs, as a silent restart.
#include "framework/CmdSystem.h"
#include "sound/SoundSystem.h"

static void SoundRestart_f(const vxCmdArgs&) {}

class vxSoundSystemStandin : public vxSoundSystem {
public:
    void Init() override { cmdSystem->AddCommand("s_restart", SoundRestart_f, CMDF_SOUND, "restarts the sound system"); }
    void Shutdown() override { cmdSystem->RemoveCommand("s_restart"); }
    int AsyncUpdate(int) override { return 0; }
    int AsyncUpdateWrite(int) override { return 0; }
    void SetPlayingSoundWorld(vxSoundWorld*) override {}
    vxSoundWorld* GetPlayingSoundWorld() override { return nullptr; }
    void PrintMemInfo(memoryReport_t*) override {}
    int GetSoundDecoderInfo(int, soundDecoderInfo_t&) override { return -1; }
    void SetMute(bool) override {}
};

static vxSoundSystemStandin soundSystemStandin;
vxSoundSystem* soundSystem = &soundSystemStandin;
