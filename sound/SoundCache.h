// The sample cache: every sound file loaded once by its lower-cased name into a vxSoundSample,
// held in an OpenAL buffer or, for the decoders, in memory. Missing or unusable files become
// a built-in tone. Sample memory comes from one block heap.
#ifndef VX_SOUND_SOUNDCACHE_H
#define VX_SOUND_SOUNDCACHE_H

#include <cstdint>

#include "core/lib/BlockHeap.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "sound/WaveFile.h"

struct memoryReport_t;

typedef vxBlockHeap<byte, 1 << 20, 1024> vxSoundCacheHeap;
extern vxSoundCacheHeap soundCacheAllocator;

class vxSoundSample {
public:
    vxSoundSample();
    ~vxSoundSample();

    vxStr name;     // slashes only, lower case
    int timestamp;  // -1 when no file was found
    vxWaveFormat format;
    int decodedValues;  // 16-bit values of the decoded sound, all channels
    int dataBytes;      // of the data as loaded: PCM, or the whole compressed file
    byte* nonCacheData;
    short* amplitudeTable;  // minimum and maximum per block of values
    unsigned int alBuffer;
    bool inHardwareBuffer;
    bool isDefault;
    bool loadOnDemand;
    bool purged;
    bool referencedThisLevel;

    int LengthIn44kSamples() const;
    int CurrentFileTimestamp() const;
    void MakeDefault();
    void Load();
    void Reload(bool force);
    void Purge();
    // For the decoders: a window of the in-memory data from a byte offset.
    bool GetCachedData(int offset, const byte** data, int* position, int* size) const;

private:
    void DownSampleTo22kHz();
    bool UploadPCM(const void* data, int bytes);
    void DecodeIntoBuffer();
    void BuildAmplitudeTable(const short* values);

    vxSoundSample(const vxSoundSample&) = delete;
    vxSoundSample& operator=(const vxSoundSample&) = delete;
};

class vxSoundCache {
public:
    vxSoundCache();
    ~vxSoundCache();

    // Never null: a missing file gives the default tone.
    vxSoundSample* FindSound(const char* fileName, bool loadOnDemand);
    int GetNumObjects() const { return samples.Num(); }
    vxSoundSample* SampleByIndex(int index) const;
    bool IsInLevelLoad() const { return inLevelLoad; }

    void BeginLevelLoad();
    void EndLevelLoad();
    void ReloadSamples(bool force);
    // Writes "<base name>_sounds.txt" and fills the report's sound total.
    void PrintMemInfo(memoryReport_t* report);

private:
    bool inLevelLoad;
    vxList<vxSoundSample*> samples;

    vxSoundCache(const vxSoundCache&) = delete;
    vxSoundCache& operator=(const vxSoundCache&) = delete;
};

#endif
