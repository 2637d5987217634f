// vxSampleDecoder: produces 44.1 kHz float values from any window of a sample while it plays,
// reading PCM directly and streaming OGG Vorbis or MP3 data kept compressed. One per playing
// channel; taken from and returned to a pool.
#ifndef VX_SOUND_SAMPLEDECODER_H
#define VX_SOUND_SAMPLEDECODER_H

#include <cstdint>

class vxSoundSample;

class vxSampleDecoder {
public:
    virtual ~vxSampleDecoder() {}

    // Fills exactly sampleCount44k floats from sampleOffset44k (both in 44.1 kHz values).
    virtual void Decode(vxSoundSample* sample, int sampleOffset44k, int sampleCount44k, float* dest) = 0;
    virtual void ClearDecoder() = 0;
    virtual vxSoundSample* GetSample() const = 0;
    virtual int64_t GetLastDecodeTime() const = 0;

    // The decoder system, set up by the sound system's start and shut down with it.
    static void Init();
    static void Shutdown();
    static int GetNumUsedBlocks();
    static int GetUsedBlockMemory();
};

vxSampleDecoder* vxSampleDecoderAlloc();
void vxSampleDecoderFree(vxSampleDecoder* decoder);

#endif
