// libFuzzer target for the sound files: the input is a file of the type this target is built
// for (VX_FUZZ_EXTENSION). It is opened and read whole, decoded while read for OGG and MP3,
// and then decoded in windows by a sample decoder as the cache would keep it, with windows
// that follow on and windows that seek. A bad file must fail with a warning; anything else (a
// crash, a hang, a leak, a read outside the input, undefined behaviour) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "sound/SampleDecoder.h"
#include "sound/SoundCache.h"
#include "sound/SoundSystemLocal.h"
#include "sound/WaveFile.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/TestCommon.h"

namespace {

// Reads larger than this are skipped: their size comes from the file and is checked by the
// cache's allocation, not by the reader.
const int MAX_READ_BYTES = 4 << 20;
const int MAX_WINDOW = 20000;

vxMemoryFileSystem files;

bool Start() {
    StartFuzzEngineCore(&files);
    cvarSystem->Init();
    soundCacheAllocator.Init();
    vxSampleDecoder::Init();
    return true;
}

void ReadWhole(const char* name, bool realTime) {
    s_realTimeDecoding.SetBool(realTime);
    vxWaveFile wave;
    vxWaveFormat format;
    if (wave.Open(name, &format) != 0 || wave.ByteCount() <= 0 || wave.ByteCount() > MAX_READ_BYTES) {
        return;
    }
    std::vector<char> data(static_cast<size_t>(wave.ByteCount()));
    wave.Read(data.data(), wave.ByteCount());
}

// The sample as the cache keeps it for the decoders: raw compressed bytes, or PCM data.
void DecodeWindows(const char* name, const std::string& bytes, const uint8_t* input, size_t size) {
    s_realTimeDecoding.SetBool(true);
    vxWaveFile wave;
    vxWaveFormat format;
    if (wave.Open(name, &format) != 0 || wave.ByteCount() <= 0 || wave.ByteCount() > MAX_READ_BYTES) {
        return;
    }
    if ((format.nChannels != 1 && format.nChannels != 2) || format.wBitsPerSample != 16) {
        return;
    }
    vxSoundSample sample;
    sample.name = name;
    sample.format = format;
    sample.decodedValues = wave.ValueCount();
    sample.dataBytes = wave.ByteCount();
    sample.nonCacheData = soundCacheAllocator.Alloc(sample.dataBytes);
    if (format.wFormatTag == WAVE_FORMAT_TAG_PCM) {
        wave.Read(sample.nonCacheData, sample.dataBytes);
    } else {
        memcpy(sample.nonCacheData, bytes.data(), static_cast<size_t>(sample.dataBytes));
    }
    const int length = sample.LengthIn44kSamples();
    std::vector<float> out(MAX_WINDOW);
    vxSampleDecoder* decoder = vxSampleDecoderAlloc();
    int offset = 0;
    // The last bytes of the input choose the windows.
    for (size_t i = 0; i < 6 && i < size; i++) {
        const uint8_t b = input[size - 1 - i];
        const int count = 1 + (b & 7) * 2500;
        if (b & 0x80) {
            offset = length > 0 ? static_cast<int>((static_cast<int64_t>(b) * 7919) % (length + 1)) : 0;
        }
        decoder->Decode(&sample, offset, count, out.data());
        offset += count;
    }
    vxSampleDecoderFree(decoder);
    sample.Purge();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Start();
    (void)started;
    const std::string name = std::string("sound/input") + VX_FUZZ_EXTENSION;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    files.files.clear();
    files.Put(name, bytes);
    ReadWhole(name.c_str(), false);
    DecodeWindows(name.c_str(), bytes, data, size);
    testCommon.Reset();
    return 0;
}
