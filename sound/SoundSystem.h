// The sound system's interface: start and stop, the sound hardware, the asynchronous mixing
// step, level loading and the sound world that plays.
#ifndef VX_SOUND_SOUNDSYSTEM_H
#define VX_SOUND_SOUNDSYSTEM_H

#include "core/lib/Str.h"
#include "renderer/Cinematic.h"
#include "sound/SoundWorld.h"

// One active sound decoder, as the console's decoder overlay shows it.
struct soundDecoderInfo_t {
    vxStr name;
    vxStr format;
    int numChannels = 0;
    int numSamplesPerSecond = 0;
    int num44kHzSamples = 0;  // length in 44.1 kHz samples
    int numBytes = 0;
    bool looping = false;
    float lastVolume = 0.0f;
    int start44kHzTime = 0;
    int current44kHzTime = 0;
};

struct memoryReport_t;
class vxRenderWorld;

class vxSoundSystem {
public:
    virtual ~vxSoundSystem() {}

    // Opens OpenAL when it can; the engine runs without sound when it cannot.
    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    // The mixing runs only between InitHW and ShutdownHW.
    virtual bool InitHW() = 0;
    virtual bool ShutdownHW() = 0;
    // One mixing step; both may run on the timer thread. Return the milliseconds spent.
    virtual int AsyncUpdate(int time) = 0;
    virtual int AsyncUpdateWrite(int time) = 0;
    virtual void SetMute(bool mute) = 0;
    // The level meters (or the waveform) of the last mixed block as a 256 x 128 image.
    virtual cinData_t ImageForTime(int milliseconds, bool waveform) = 0;
    // The index of the next active decoder after index (start with -1), -1 when none is left.
    virtual int GetSoundDecoderInfo(int index, soundDecoderInfo_t& decoderInfo) = 0;
    // A new world on a render world (null for one without areas), owned by the caller.
    virtual vxSoundWorld* AllocSoundWorld(vxRenderWorld* renderWorld) = 0;
    virtual void SetPlayingSoundWorld(vxSoundWorld* soundWorld) = 0;
    // Null when no world plays.
    virtual vxSoundWorld* GetPlayingSoundWorld() = 0;
    virtual void BeginLevelLoad() = 0;
    virtual void EndLevelLoad(const char* mapName) = 0;
    // Mixes the playing world into buffer at a sound time; the milliseconds spent.
    virtual int AsyncMix(int soundTime, float* mixBuffer) = 0;
    // Writes the sample cache report and fills the sound byte count.
    virtual void PrintMemInfo(memoryReport_t* report) = 0;
    // -1 before Init, 1 with EFX, 0 without.
    virtual int IsEFXAvailable() = 0;
};

extern vxSoundSystem* soundSystem;

#endif
