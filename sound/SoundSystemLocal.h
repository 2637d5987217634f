// vxSoundSystemLocal: the one sound system. It owns the OpenAL device and context, the table
// of sources all worlds share, the sample cache, the sound clock and the final mix buffer.
// The sound clock counts 44.1 kHz samples in 64 bits, so it never wraps.
#ifndef VX_SOUND_SOUNDSYSTEMLOCAL_H
#define VX_SOUND_SOUNDSYSTEMLOCAL_H

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <climits>
#include <cstdint>

#include "framework/CVarSystem.h"
#include "sound/EFXFile.h"
#include "sound/SoundSystem.h"

class vxSoundCache;
class vxEmitterChannel;

// The decoders' lock (critical section 0 is the general one, held by the asynchronous tick).
const int CRITICAL_SECTION_DECODERS = 1;

const int MIXBUFFER_SAMPLES = 8192;
const int ROOM_SLICES_IN_BUFFER = 10;
const int SOUND_MAX_SOURCES = 256;
const int SOUND_RESERVED_SOURCES = 8;
const int SOUND_DECIBEL_TABLE = 1200;

extern vxCVar s_noSound;
extern vxCVar s_device;
extern vxCVar s_numberOfSpeakers;
extern vxCVar s_force22kHz;
extern vxCVar s_realTimeDecoding;
extern vxCVar s_useEAXReverb;
extern vxCVar s_decompressionLimit;
extern vxCVar s_showStartSound;
extern vxCVar s_skipSlowtimeFX;
extern vxCVar s_constantAmplitude;
extern vxCVar s_drawSounds;
extern vxCVar s_showLevelMeter;
extern vxCVar s_useOcclusion;
extern vxCVar s_playDefaultSound;
extern vxCVar s_slowAttenuate;
extern vxCVar s_volume;
extern vxCVar s_quadraticFalloff;
extern vxCVar s_doorDistanceAdd;
extern vxCVar s_singleEmitter;
extern vxCVar s_alReverbGain;
extern vxCVar s_globalFraction;
extern vxCVar s_subFraction;
extern vxCVar s_clipVolumes;
extern vxCVar s_dotbias2;
extern vxCVar s_dotbias6;
extern vxCVar s_minVolume2;
extern vxCVar s_minVolume6;
extern vxCVar s_spatializationDecay;

// Critical section 0 for a scope, released when an Error unwinds it; the sections are recursive.
struct vxSoundLock {
    vxSoundLock();
    ~vxSoundLock();
    vxSoundLock(const vxSoundLock&) = delete;
    vxSoundLock& operator=(const vxSoundLock&) = delete;
};

struct vxOpenALSource {
    ALuint handle;
    unsigned int startTime;  // Sys_Milliseconds when handed out
    vxEmitterChannel* channel;
    bool inUse;
    bool looping;
    bool stereo;
};

// Turns 32-bit millisecond readings into a 64-bit count that goes on across their wrap.
class vxMillisecondClock {
public:
    vxMillisecondClock() : started(false), last(0), total(0) {}
    int64_t Extend(uint32_t reading);
    void Reset() { started = false; }

private:
    bool started;
    uint32_t last;
    int64_t total;
};

// How Init reaches a device; tests swap in a loopback device.
struct vxSoundDeviceSeam {
    ALCdevice* (*openDevice)(const ALCchar* name);
    const ALCchar* (*allDevices)();
    const ALCint* contextAttributes;
};

class vxSoundSystemLocal : public vxSoundSystem {
public:
    vxSoundSystemLocal();
    ~vxSoundSystemLocal() override;

    void Init() override;
    void Shutdown() override;
    bool InitHW() override;
    bool ShutdownHW() override;
    int AsyncUpdate(int time) override;
    int AsyncUpdateWrite(int time) override;
    void SetMute(bool mute) override { muted = mute; }
    cinData_t ImageForTime(int milliseconds, bool waveform) override;
    int GetSoundDecoderInfo(int index, soundDecoderInfo_t& decoderInfo) override;
    vxSoundWorld* AllocSoundWorld(vxRenderWorld* renderWorld) override;
    void SetPlayingSoundWorld(vxSoundWorld* world) override { playingWorld = world; }
    vxSoundWorld* GetPlayingSoundWorld() override { return playingWorld; }
    void BeginLevelLoad() override;
    void EndLevelLoad(const char* mapName) override;
    int AsyncMix(int soundTime, float* mixBuffer) override;
    void PrintMemInfo(memoryReport_t* report) override;
    int IsEFXAvailable() override { return efxAvailable; }

    int64_t CurrentSampleTime();
    float DecibelsToGain(float dB) const;
    static int SamplesToMs(int samples) { return samples / 44; }
    // Held at the int range: a time from a map or a script may be anything.
    static int MsToSamples(int ms) {
        const int64_t samples = static_cast<int64_t>(ms) * 44;
        return samples > INT_MAX ? INT_MAX : (samples < INT_MIN ? INT_MIN : static_cast<int>(samples));
    }
    // A fade's length in samples from its seconds: NaN fades at once, and a huge time is held to
    // half the sample clock's range, so neither the length nor the fade's end overflows.
    static int FadeSamples(float seconds);
    // start + length, held at the int range.
    static int SampleTimeAfter(int64_t start, int64_t length) {
        const int64_t end = start + length;
        return end > INT_MAX ? INT_MAX : (end < INT_MIN ? INT_MIN : static_cast<int>(end));
    }
    ALuint AcquireSource(vxEmitterChannel* channel, bool looping, bool stereo);
    void ReleaseSource(ALuint handle);
    bool AlwaysTrue() const { return true; }
    // Around each mixed block: OpenAL applies the block's source changes together.
    void BeginBlock();
    void EndBlock();

    // Test seams: where Init opens its device, and the millisecond clock.
    // Null puts the system's devices back.
    void SetDeviceSeam(const vxSoundDeviceSeam* seam);
    void SetClock(unsigned int (*milliseconds)()) { clock = milliseconds; }

    vxSoundCache* sampleCache;
    vxEFXFile reverbs;  // of the current map
    bool reverbsLoaded;
    vxSoundWorld* playingWorld;
    int lastWritePos;
    int64_t ringWraps;
    int64_t soundTime;
    int nextWriteBlock;
    float mixAccumulator[6 * MIXBUFFER_SAMPLES + 16];
    float* finalMixBuffer;
    bool hardwareRunning;
    bool muted;
    bool shuttingDown;
    struct {
        int runs;
        int timeInProcess;
        int missedWindow;
        int activeSounds;
    } stats;
    float gainTable[SOUND_DECIBEL_TABLE];
    ALCdevice* device;
    ALCcontext* context;
    int sourceCount;
    int generatedSources;
    vxOpenALSource sources[SOUND_MAX_SOURCES];
    // Source changes of a block apply together through deferred updates where OpenAL has them:
    // OpenAL Soft's context suspension defers nothing.
    // The level meter: peak holds per speaker (or per column of the waveform) and the image.
    int meterTops[256];
    int meterTopTimes[256];
    uint32_t* meterImage;
    LPALDEFERUPDATESSOFT alDeferUpdates;
    LPALPROCESSUPDATESSOFT alProcessUpdates;

    LPALGENEFFECTS alGenEffects;
    LPALDELETEEFFECTS alDeleteEffects;
    LPALISEFFECT alIsEffect;
    LPALEFFECTI alEffecti;
    LPALEFFECTF alEffectf;
    LPALEFFECTFV alEffectfv;
    LPALGENFILTERS alGenFilters;
    LPALDELETEFILTERS alDeleteFilters;
    LPALISFILTER alIsFilter;
    LPALFILTERI alFilteri;
    LPALFILTERF alFilterf;
    LPALGENAUXILIARYEFFECTSLOTS alGenAuxiliaryEffectSlots;
    LPALDELETEAUXILIARYEFFECTSLOTS alDeleteAuxiliaryEffectSlots;
    LPALISAUXILIARYEFFECTSLOT alIsAuxiliaryEffectSlot;
    LPALAUXILIARYEFFECTSLOTI alAuxiliaryEffectSloti;
    LPALAUXILIARYEFFECTSLOTF alAuxiliaryEffectSlotf;

    static int efxAvailable;
    static bool useReverb;

private:
    const vxSoundDeviceSeam* deviceSeam;
    unsigned int (*clock)();
    // One per reader: the mixing steps run on the timer thread, the idle clock for the rest.
    vxMillisecondClock wallClock;
    vxMillisecondClock writeClock;
    vxMillisecondClock idleClock;
    bool commandsAdded;

    void OpenDevice();
    ALCdevice* OpenNamedDevice(const char* name);
    void LookUpEFX();
    void GenerateSources();
    void MixPlayingWorld(int64_t time, int speakers, float* buffer);
    int Speakers() const;
    void AddCommands();
    void DrawLevels(int speakers, int now);
    void DrawWaveform(int speakers, int now);
};

extern vxSoundSystemLocal soundSystemLocal;

#endif
