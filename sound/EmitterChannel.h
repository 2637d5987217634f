// One of an emitter's eight channels, its volume fade, and the slow-motion resampler that the
// software mixing path runs over a channel. A channel owns its decoder and streaming buffers
// and borrows its OpenAL source from the sound system.
#ifndef VX_SOUND_EMITTERCHANNEL_H
#define VX_SOUND_EMITTERCHANNEL_H

#include "sound/SoundFX.h"
#include "sound/SoundShader.h"

class vxSampleDecoder;
class vxSoundSample;
class vxSoundShader;

// A volume ramp in dB between two sound times; all zero is 0 dB for good.
struct vxVolumeFade {
    int startTime;
    int endTime;
    float startVolume;
    float endVolume;

    void ClearFade() { startTime = endTime = 0, startVolume = endVolume = 0.0f; }
    float VolumeAt(int t) const;
};

class vxEmitterChannel {
public:
    vxEmitterChannel();

    // Inactive and ended; the decoder goes back to the pool.
    void EndChannel();
    // EndChannel, then everything zero but the game start time and the slow-motion mark.
    void ResetChannel();
    // Stops and releases the OpenAL source and deletes the stream buffers.
    void DropSource();
    // count values of the sound from offset (44.1 kHz values since the start): the lead-in,
    // then the loop, zeros before the start and after a one-shot end.
    void FillSamples(int offset, int count, float* dest);

    bool active;
    int startTime;
    int gameStartTime;
    vxSoundShaderParms parms;
    vxSoundSample* sample;
    int channelNumber;
    const vxSoundShader* shader;
    vxSampleDecoder* decoder;
    float diversity;
    float lastVolume;
    float lastGains[6];
    vxVolumeFade fade;
    bool pendingStart;
    unsigned int source;  // borrowed from the sound system; 0 when none
    int streamPosition;
    unsigned int streamBuffers[3];
    unsigned int oldStreamBuffers[3];
    bool ended;
    bool paused;
    bool noSlowMotion;
};

struct vxSlowPosition {
    int whole;
    float fraction;  // in [0, 1)
};

// Plays a mono channel slower (or faster) by the heard world's slow-motion speed, low-pass
// filtered so the stretched sound does not alias.
class vxSlowMotionChannel {
public:
    vxSlowMotionChannel() { Clear(); }
    vxSlowMotionChannel(const vxSlowMotionChannel& other) { *this = other; }
    vxSlowMotionChannel& operator=(const vxSlowMotionChannel& other);

    void Clear();
    void Attach(vxEmitterChannel* target) { channel = target; }
    void FillSlowSamples(int offset, int count, float* dest);

    bool active;
    vxEmitterChannel* channel;
    int mode;
    int startOffset;
    vxSlowPosition nextPosition;
    int requestedOffset;
    vxSlowPosition position;
    int lastOffset;
    SoundFX_LowpassFast filter;

private:
    void Stretch(vxSlowPosition& pos, int count, float* dest);
};

#endif
