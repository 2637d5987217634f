// The sample cache and its samples.
#include "sound/SoundCache.h"

#include <AL/al.h>

#include <cmath>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/MemoryReport.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "sound/SampleDecoder.h"
#include "sound/SoundSystemLocal.h"

// Finds, loads and releases sound samples, each ending up as an OpenAL buffer, as bytes in
// soundCacheAllocator, or as a built-in tone when its file can't be used. FindSound returns the
// one entry for a name and runs Load unless the caller wants loading on demand. Load uploads PCM
// and decodes short compressed sounds once; longer ones keep their compressed bytes, which
// GetCachedData hands out. Purge drops the audio but keeps the entry, so Load can fill it again.
// BeginLevelLoad clears the marks FindSound sets, and EndLevelLoad purges what stayed unmarked.
vxSoundCacheHeap soundCacheAllocator;

static const int MAX_CACHED_DATA = 163840;
static const int DEFAULT_VALUES = 16384;

// ---- samples ----

vxSoundSample::vxSoundSample()
    : timestamp(0),
      format{},
      decodedValues(0),
      dataBytes(0),
      nonCacheData(nullptr),
      amplitudeTable(nullptr),
      alBuffer(0),
      inHardwareBuffer(false),
      isDefault(false),
      loadOnDemand(false),
      purged(false),
      referencedThisLevel(false) {}

vxSoundSample::~vxSoundSample() { Purge(); }

// decodedValues counts both channels, so the result does too: one second of 22050 Hz stereo is
// 44100 values and gives 88200. Code that wants a duration has to halve it for stereo, as
// StartSound does.
int vxSoundSample::LengthIn44kSamples() const {
    if (format.nSamplesPerSec == 11025) {
        return decodedValues * 4;
    }
    if (format.nSamplesPerSec == 22050) {
        return decodedValues * 2;
    }
    return decodedValues;
}

int vxSoundSample::CurrentFileTimestamp() const {
    int time = -1;
    if (fileSystem->ReadFile(name.c_str(), nullptr, &time) >= 0) {
        return time;
    }
    vxStr other = name;
    other.SetFileExtension(".ogg");
    if (fileSystem->ReadFile(other.c_str(), nullptr, &time) >= 0) {
        return time;
    }
    other.SetFileExtension(".mp3");
    if (fileSystem->ReadFile(other.c_str(), nullptr, &time) >= 0) {
        return time;
    }
    return -1;
}

// Generates alBuffer (a failure ends the map) and uploads 16-bit data into it.
bool vxSoundSample::UploadPCM(const void* data, int bytes) {
    // OpenAL holds an error until it is read, so an old one is cleared first; otherwise it would
    // be blamed on alGenBuffers.
    alGetError();
    alGenBuffers(1, &alBuffer);
    if (alGetError() != AL_NO_ERROR) {
        common->Error("vxSoundCache: error generating OpenAL hardware buffer");
    }
    if (!alIsBuffer(alBuffer)) {
        return false;
    }
    alGetError();
    alBufferData(alBuffer, format.nChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data, bytes,
                 static_cast<ALsizei>(format.nSamplesPerSec));
    if (alGetError() != AL_NO_ERROR) {
        common->Warning("vxSoundCache: error loading data into OpenAL hardware buffer");
        return false;
    }
    return true;
}

void vxSoundSample::MakeDefault() {
    memset(&format, 0, sizeof(format));
    format.nChannels = 1;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    decodedValues = DEFAULT_VALUES;
    dataBytes = DEFAULT_VALUES * 2;
    soundCacheAllocator.Free(nonCacheData);
    nonCacheData = soundCacheAllocator.Alloc(dataBytes);
    short* values = reinterpret_cast<short*>(nonCacheData);
    // Each sine step is written twice. A cycle takes 64 steps, or 128 values, about 345 Hz at
    // 44100; the 8192 steps make 128 whole cycles, so the tone loops without a jump.
    for (int i = 0; i < DEFAULT_VALUES / 2; i++) {
        const short v = static_cast<short>(std::sin(3.14159265358979323846 * 0.03125 * i) * 16384.0);
        values[2 * i] = values[2 * i + 1] = v;
    }
    inHardwareBuffer = UploadPCM(nonCacheData, dataBytes);
    isDefault = true;
}

// Halves the rate by keeping every second frame, without filtering. It has to run before the
// upload, because UploadPCM takes the rate from format.
void vxSoundSample::DownSampleTo22kHz() {
    if (!s_force22kHz.GetBool() || format.wFormatTag != WAVE_FORMAT_TAG_PCM || format.nSamplesPerSec != 44100) {
        return;
    }
    // Half the values at two bytes each need as many bytes as there were values: 1000 values
    // become 500 in 1000 bytes. The mask drops an odd last value.
    byte* converted = soundCacheAllocator.Alloc(decodedValues & ~1);
    const short* from = reinterpret_cast<const short*>(nonCacheData);
    short* to = reinterpret_cast<short*>(converted);
    const int keep = decodedValues / 2;
    if (format.nChannels == 1) {
        for (int i = 0; i < keep; i++) {
            to[i] = from[i * 2];
        }
    } else {
        for (int i = 0; i + 1 < keep; i += 2) {
            to[i] = from[i * 2];
            to[i + 1] = from[i * 2 + 1];
        }
    }
    soundCacheAllocator.Free(nonCacheData);
    nonCacheData = converted;
    decodedValues /= 2;
    dataBytes /= 2;
    format.nAvgBytesPerSec /= 2;
    format.nSamplesPerSec /= 2;
}

// Stores the lowest and highest value of each block, which is 512 values at 44100 Hz, 256 at 22050
// and 128 at 11025. For 1000 values at 44100 that is 1000 / 512 + 1 = 2 pairs, the second covering
// the remaining 488 values.
void vxSoundSample::BuildAmplitudeTable(const short* values) {
    const int block = static_cast<int>(format.nSamplesPerSec) * 512 / 44100;
    amplitudeTable = reinterpret_cast<short*>(soundCacheAllocator.Alloc((decodedValues / block + 1) * 4));
    for (int s = 0; s < decodedValues; s += block) {
        const int n = decodedValues - s < block ? decodedValues - s : block;
        short low = 32767, high = -32768;
        for (int j = 0; j < n; j++) {
            const short v = values[s + j];
            low = v < low ? v : low;
            high = v > high ? v : high;
        }
        amplitudeTable[(s / block) * 2] = low;
        amplitudeTable[(s / block) * 2 + 1] = high;
    }
}

// Decodes a short compressed sample once and uploads it.
void vxSoundSample::DecodeIntoBuffer() {
    vxSampleDecoder* decoder = vxSampleDecoderAlloc();
    const int total44 = LengthIn44kSamples();
    // The decoder's output is in 44.1 kHz terms, so a 22050 Hz frame appears twice. The divisor
    // keeps an empty sound from dividing by zero.
    const int repeats = total44 / (decodedValues > 0 ? decodedValues : 1);
    float* buffer = reinterpret_cast<float*>(soundCacheAllocator.Alloc((total44 + 1) * 4));
    decoder->Decode(this, 0, total44, buffer);
    // Whole frames: every channel of frame f sits at f * repeats * channels + channel.
    short* values = reinterpret_cast<short*>(buffer);
    const int channels = format.nChannels;
    for (int i = 0; i < decodedValues; i++) {
        // Takes the first copy of each frame: in 22050 Hz stereo, i = 5 is channel 1 of frame 2
        // and reads index 2 * 2 * 2 + 1 = 9. The shorts share the floats' memory, but value i ends
        // at byte 2i + 2 and the next read starts at byte 4i + 4 or later, so no unread float is
        // overwritten.
        const float f = buffer[(i / channels) * repeats * channels + i % channels];
        values[i] = f < -32768.0f ? -32768 : f > 32767.0f ? 32767 : static_cast<short>(f);
    }
    // If the upload fails, inHardwareBuffer stays false and Load keeps the compressed data for the
    // decoders.
    if (UploadPCM(values, decodedValues * 2)) {
        BuildAmplitudeTable(values);
        inHardwareBuffer = true;
    }
    soundCacheAllocator.Free(reinterpret_cast<byte*>(buffer));
    vxSampleDecoderFree(decoder);
}

// Each way a file can be unusable ends in MakeDefault, so the sample still gets sound data. Memory
// and buffers from an earlier load are not released first, which is why Reload calls Purge before
// this.
void vxSoundSample::Load() {
    inHardwareBuffer = isDefault = purged = false;
    timestamp = CurrentFileTimestamp();
    if (timestamp == -1) {
        MakeDefault();
        return;
    }
    vxWaveFile file;
    vxWaveFormat fileFormat;
    if (file.Open(name.c_str(), &fileFormat) == -1) {
        MakeDefault();
        return;
    }
    const bool rateOk =
        fileFormat.nSamplesPerSec == 44100 || fileFormat.nSamplesPerSec == 22050 || fileFormat.nSamplesPerSec == 11025;
    if ((fileFormat.nChannels != 1 && fileFormat.nChannels != 2) || fileFormat.wBitsPerSample != 16 || !rateOk) {
        common->Warning(
            "sound file '%s': unsupported format: %d channels, %d bits, %d Hz (mono or stereo, 16 bits, "
            "11025, 22050 or 44100 Hz)",
            file.FileName(), fileFormat.nChannels, fileFormat.wBitsPerSample,
            static_cast<int>(fileFormat.nSamplesPerSec));
        file.Close();
        MakeDefault();
        return;
    }
    format = fileFormat;
    decodedValues = file.ValueCount();
    dataBytes = file.ByteCount();
    nonCacheData = soundCacheAllocator.Alloc(dataBytes);
    if (!nonCacheData || file.Read(nonCacheData, dataBytes) != dataBytes) {
        common->Warning("sound file '%s': could not read %d bytes of data", name.c_str(), dataBytes);
        file.Close();
        MakeDefault();
        return;
    }
    DownSampleTo22kHz();
    // PCM is uploaded at any length. Compressed sound is decoded up front only below the limit,
    // with both channels counted: a limit of 6 at 22050 Hz means under 132300 values, 6 seconds of
    // mono or 3 of stereo.
    if (format.wFormatTag == WAVE_FORMAT_TAG_PCM) {
        inHardwareBuffer = UploadPCM(nonCacheData, dataBytes);
    } else if (decodedValues < s_decompressionLimit.GetInteger() * static_cast<int>(format.nSamplesPerSec)) {
        DecodeIntoBuffer();
    }
    // Once the buffer holds the sound the bytes are dropped, and GetCachedData returns false.
    if (inHardwareBuffer) {
        soundCacheAllocator.Free(nonCacheData);
        nonCacheData = nullptr;
    }
    file.Close();
}

void vxSoundSample::Reload(bool force) {
    if (!force) {
        const int newTimestamp = CurrentFileTimestamp();
        if (newTimestamp == -1) {
            if (!isDefault) {
                common->Warning("sound file '%s' is gone", name.c_str());
                MakeDefault();
            }
            return;
        }
        if (newTimestamp == timestamp) {
            return;
        }
    }
    common->Printf("reloading %s\n", name.c_str());
    Purge();
    Load();
}

// Name, format and lengths survive, so the sample can be loaded again. Sources must let go of the
// buffer first: OpenAL refuses to delete one in use, and the second alGetError discards that
// error. Free has to accept null, since PCM samples get no amplitude table.
void vxSoundSample::Purge() {
    purged = true;
    alGetError();
    alDeleteBuffers(1, &alBuffer);
    alGetError();
    alBuffer = 0;
    inHardwareBuffer = false;
    soundCacheAllocator.Free(reinterpret_cast<byte*>(amplitudeTable));
    amplitudeTable = nullptr;
    soundCacheAllocator.Free(nonCacheData);
    nonCacheData = nullptr;
}

bool vxSoundSample::GetCachedData(int offset, const byte** data, int* position, int* size) const {
    offset &= ~1;
    if (decodedValues == 0 || offset < 0 || offset > decodedValues * 2 || !nonCacheData) {
        return false;
    }
    if (data) {
        *data = nonCacheData + offset;
    }
    if (position) {
        *position = 0;
    }
    if (size) {
        // With 100000 values, or 200000 bytes, offset 50001 is rounded to 50000 and leaves 150000
        // bytes, while offset 0 is cut to 163840. An offset exactly at the end succeeds with size
        // 0.
        const int left = decodedValues * 2 - offset;
        *size = left < MAX_CACHED_DATA ? left : MAX_CACHED_DATA;
    }
    return true;
}

// ---- the cache ----

vxSoundCache::vxSoundCache() : inLevelLoad(false), samples(256) {
    soundCacheAllocator.Init();
    soundCacheAllocator.SetLockMemory(true);
    samples.SetNum(1024);
    for (int i = 0; i < samples.Num(); i++) {
        samples[i] = nullptr;
    }
}

vxSoundCache::~vxSoundCache() {
    // Deleting a sample returns its memory through Purge, so the heap can only shut down
    // afterwards.
    for (int i = 0; i < samples.Num(); i++) {
        delete samples[i];
    }
    samples.Clear();
    soundCacheAllocator.Shutdown();
}

// Backslashes become slashes; "A" to "Z" and 0xC0 to 0xDF become lower case.
static vxStr CacheName(const char* fileName) {
    vxStr name = fileName;
    name.BackSlashesToSlashes();
    for (int i = 0; i < name.Length(); i++) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDF)) {
            name[i] = static_cast<char>(c + 0x20);
        }
    }
    return name;
}

// "Sound\A.wav" and "sound/a.wav" reach the same sample. An entry that already exists keeps the
// loadOnDemand setting of its first request.
vxSoundSample* vxSoundCache::FindSound(const char* fileName, bool loadOnDemand) {
    const vxStr name = CacheName(fileName);
    if (declManager) {
        declManager->MediaPrint("%s\n", name.c_str());
    }
    int freeSlot = -1;
    for (int i = 0; i < samples.Num(); i++) {
        vxSoundSample* sample = samples[i];
        if (!sample) {
            if (freeSlot < 0) {
                freeSlot = i;
            }
            continue;
        }
        if (sample->name == name) {
            sample->referencedThisLevel = true;
            // A sample purged by a level change is refilled here; one requested on demand waits
            // until StartSound finds it purged.
            if (sample->purged && !loadOnDemand) {
                sample->Load();
            }
            return sample;
        }
    }
    vxSoundSample* sample = new vxSoundSample;
    sample->name = name;
    if (freeSlot >= 0) {
        samples[freeSlot] = sample;
    } else {
        samples.Append(sample);
    }
    sample->loadOnDemand = loadOnDemand;
    sample->purged = true;
    sample->referencedThisLevel = true;
    if (!loadOnDemand) {
        sample->Load();
    }
    return sample;
}

vxSoundSample* vxSoundCache::SampleByIndex(int index) const {
    if (index < 0 || index >= samples.Num()) {
        return nullptr;
    }
    return samples[index];
}

// Starts a mark and sweep over the cache. FindSound has to be called again for each sample the new
// level needs, or EndLevelLoad purges it.
void vxSoundCache::BeginLevelLoad() {
    inLevelLoad = true;
    const bool purgeAll = cvarSystem->GetCVarBool("com_purgeAll");
    for (int i = 0; i < samples.Num(); i++) {
        if (vxSoundSample* sample = samples[i]) {
            if (purgeAll) {
                sample->Purge();
            }
            sample->referencedThisLevel = false;
        }
    }
    soundCacheAllocator.FreeEmptyBaseBlocks();
}

void vxSoundCache::EndLevelLoad() {
    common->Printf("----- vxSoundCache::EndLevelLoad -----\n");
    inLevelLoad = false;
    int referenced = 0, purgedBytes = 0;
    for (int i = 0; i < samples.Num(); i++) {
        vxSoundSample* sample = samples[i];
        // Purge leaves dataBytes unchanged, so without this test samples purged earlier would be
        // added to the totals again.
        if (!sample || sample->purged) {
            continue;
        }
        if (sample->referencedThisLevel) {
            referenced += sample->dataBytes;
        } else {
            purgedBytes += sample->dataBytes;
            sample->Purge();
        }
    }
    soundCacheAllocator.FreeEmptyBaseBlocks();
    common->Printf("%5ik referenced\n", referenced / 1024);
    common->Printf("%5ik purged\n", purgedBytes / 1024);
    common->Printf("----------------------------------------\n");
}

void vxSoundCache::ReloadSamples(bool force) {
    for (int i = 0; i < samples.Num(); i++) {
        if (samples[i]) {
            samples[i]->Reload(force);
        }
    }
}

void vxSoundCache::PrintMemInfo(memoryReport_t* report) {
    vxStr fileName = report->mapName;
    fileName += "_sounds.txt";
    vxFile* f = fileSystem->OpenFileWrite(fileName.c_str());
    if (!f) {
        return;
    }
    int count = 0;
    // FindSound fills the lowest free slot and no slot is emptied later, so the samples form an
    // unbroken run from index 0 and the first null ends it.
    while (count < samples.Num() && samples[count]) {
        count++;
    }
    // Slot numbers are sorted rather than the samples, so SampleByIndex keeps its order. Sizes 10,
    // 30 and 20 give 1, 2, 0, largest first.
    vxList<int> order;
    for (int i = 0; i < count; i++) {
        order.Append(i);
    }
    for (int i = 0; i < count; i++) {
        for (int j = i + 1; j < count; j++) {
            if (samples[order[i]]->dataBytes < samples[order[j]]->dataBytes) {
                const int t = order[i];
                order[i] = order[j];
                order[j] = t;
            }
        }
    }
    int total = 0;
    for (int i = 0; i < count; i++) {
        const vxSoundSample* sample = samples[order[i]];
        f->Printf("%s %s\n", vxStr::FormatNumber(sample->dataBytes).c_str(), sample->name.c_str());
        total += sample->dataBytes;
    }
    report->soundBytes = total;
    f->Printf("\nTotal sound bytes allocated: %s\n", vxStr::FormatNumber(total).c_str());
    fileSystem->CloseFile(f);
}
