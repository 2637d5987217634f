// The sample decoders: windows of PCM samples read directly, OGG Vorbis and MP3 streamed from
// the compressed data the cache keeps, all widened to 44.1 kHz floats.
#include "sound/SampleDecoder.h"

#include <cstring>

#include "core/lib/BlockPool.h"
#include "core/simd/Simd.h"
#include "framework/Common.h"
#include "framework/Threads.h"
#include "sound/Mp3Stream.h"
#include "sound/SoundCache.h"
#include "sound/SoundSystemLocal.h"
#include "sound/StbVorbis.h"

// Turns samples into 44.1 kHz floats, choosing the PCM, OGG or MP3 path by the sample's format
// tag. A decoder keeps one stream open and remembers where the next block should start, so
// consecutive requests need no seek; another sample or format closes the stream first. Offsets and
// counts are values with the channels interleaved, scaled down to the sample's own rate on entry
// and back up in the result. Decode fills whatever a path did not produce with zeros. The scratch
// buffers are shared by all decoders, so the paths must run inside the decoder critical section.
static const int DECODE_PIECE = 8192;

class vxSampleDecoderLocal : public vxSampleDecoder {
public:
    vxSampleDecoderLocal() { Clear(); }

    void Decode(vxSoundSample* sample, int sampleOffset44k, int sampleCount44k, float* dest) override;
    void ClearDecoder() override;
    vxSoundSample* GetSample() const override { return currentSample; }
    int64_t GetLastDecodeTime() const override { return lastDecodeTime; }

    void Clear();

private:
    // While set, Decode writes only silence. It lasts as long as the same sample stays current; a
    // stream that failed to open has no current sample, so the next Decode clears the state and
    // tries again.
    bool failed;
    int openFormat;
    vxSoundSample* currentSample;
    // Where the open stream stands, in interleaved values at the sample's own rate. The OGG and
    // MP3 paths seek only when a request starts elsewhere.
    int nextOffset;
    int64_t lastDecodeTime;
    stb_vorbis* oggHandle;
    char* oggArena;
    vxMp3Stream* mp3State;

    int DecodePCM(vxSoundSample* sample, int offset, int count, float* dest, int shift);
    int DecodeOGG(vxSoundSample* sample, int offset, int count, float* dest, int shift);
    int DecodeMP3(vxSoundSample* sample, int offset, int count, float* dest, int shift);
};

static vxBlockPool<vxSampleDecoderLocal, 64> sampleDecoderAllocator;

// A stream's memory is its own arena, taken as it opens: no reserve is set aside for the
// decoders beforehand.
void vxSampleDecoder::Init() {}

void vxSampleDecoder::Shutdown() {
    FreeSpareVorbisArenas();
    sampleDecoderAllocator.Shutdown();
}

// Only Vorbis streams take an arena, so open PCM and MP3 decoders do not show up in this count or
// in the memory figure below.
int vxSampleDecoder::GetNumUsedBlocks() { return NumOpenVorbisArenas(); }

int vxSampleDecoder::GetUsedBlockMemory() { return NumOpenVorbisArenas() * VORBIS_ARENA_BYTES; }

vxSampleDecoder* vxSampleDecoderAlloc() {
    vxSampleDecoderLocal* decoder = sampleDecoderAllocator.Alloc();
    decoder->Clear();
    return decoder;
}

void vxSampleDecoderFree(vxSampleDecoder* decoder) {
    if (!decoder) {
        return;
    }
    // The stream has to be closed before the block returns to the pool, because the next Alloc
    // merely overwrites the pointers.
    decoder->ClearDecoder();
    sampleDecoderAllocator.Free(static_cast<vxSampleDecoderLocal*>(decoder));
}

// Forgets the stream pointers without freeing them, so it is meant for a decoder fresh from the
// pool or one whose streams ClearDecoder has just released.
void vxSampleDecoderLocal::Clear() {
    failed = false;
    openFormat = WAVE_FORMAT_TAG_PCM;
    currentSample = nullptr;
    nextOffset = 0;
    lastDecodeTime = 0;
    oggHandle = nullptr;
    oggArena = nullptr;
    mp3State = nullptr;
}

void vxSampleDecoderLocal::ClearDecoder() {
    Sys_EnterCriticalSection(CRITICAL_SECTION_DECODERS);
    // Either one being set is enough, so an arena left without a handle is still given back.
    if (oggHandle || oggArena) {
        CloseVorbisStream(oggHandle, &oggArena);
    }
    delete mp3State;
    Clear();
    Sys_LeaveCriticalSection(CRITICAL_SECTION_DECODERS);
}

// 0 at 44,100 Hz, 1 at 22,050 Hz, 2 at 11,025 Hz; -1 for a rate the decoders cannot widen.
static int RateShift(const vxSoundSample* sample) {
    switch (sample->format.nSamplesPerSec) {
        case 44100: return 0;
        case 22050: return 1;
        case 11025: return 2;
        default: return -1;
    }
}

void vxSampleDecoderLocal::Decode(vxSoundSample* sample, int sampleOffset44k, int sampleCount44k, float* dest) {
    // A cleared decoder has no current sample, so the first Decode passes through here too. This
    // happens before the critical section is entered below, as ClearDecoder enters it itself.
    if (sample->format.wFormatTag != openFormat || sample != currentSample) {
        ClearDecoder();
    }
    lastDecodeTime = soundSystemLocal.CurrentSampleTime();
    if (failed || sampleCount44k <= 0) {
        if (sampleCount44k > 0) {
            memset(dest, 0, static_cast<size_t>(sampleCount44k) * sizeof(float));
        }
        return;
    }
    int produced = 0;
    const int tag = sample->format.wFormatTag;
    const int shift = RateShift(sample);
    // A rate without a shift cannot be scaled, so the decoder is marked failed. An unknown tag or
    // a negative offset only yields silence for this call.
    if ((tag == WAVE_FORMAT_TAG_PCM || tag == WAVE_FORMAT_TAG_OGG || tag == WAVE_FORMAT_TAG_MP3) && shift < 0) {
        failed = true;
    } else if (tag >= WAVE_FORMAT_TAG_PCM && tag <= WAVE_FORMAT_TAG_MP3 && sampleOffset44k >= 0) {
        // At 22,050 Hz the shift is 1: a request for 4096 values at offset 8192 becomes 2048
        // values at offset 4096, and the path returns 2048 << 1 = 4096.
        const int offset = sampleOffset44k >> shift;
        const int count = sampleCount44k >> shift;
        Sys_EnterCriticalSection(CRITICAL_SECTION_DECODERS);
        if (tag == WAVE_FORMAT_TAG_PCM) {
            produced = DecodePCM(sample, offset, count, dest, shift);
        } else if (tag == WAVE_FORMAT_TAG_OGG) {
            produced = DecodeOGG(sample, offset, count, dest, shift);
        } else {
            produced = DecodeMP3(sample, offset, count, dest, shift);
        }
        Sys_LeaveCriticalSection(CRITICAL_SECTION_DECODERS);
    }
    // Covers failures, the end of the data and values lost to the shift: a request for 4097 at
    // 22,050 Hz produces 4096, and the last one becomes zero.
    if (produced < sampleCount44k) {
        memset(dest + produced, 0, static_cast<size_t>(sampleCount44k - produced) * sizeof(float));
    }
}

// PCM needs no stream: each call asks the sample for its data anew. The sample is made current
// before anything can fail, so a failure holds until the decoder is cleared.
int vxSampleDecoderLocal::DecodePCM(vxSoundSample* sample, int offset, int count, float* dest, int shift) {
    currentSample = sample;
    openFormat = WAVE_FORMAT_TAG_PCM;
    const byte* data = nullptr;
    int position = 0, size = 0;
    // The offset counts 16-bit values, hence the doubling to bytes.
    if (!sample->nonCacheData || !sample->GetCachedData(offset * 2, &data, &position, &size)) {
        failed = true;
        return 0;
    }
    // With size 10000 and position 9000, 500 values remain; a longer request is cut to that and
    // Decode pads the rest.
    const int available = (size - position) / 2;
    if (count > available) {
        count = available;
    }
    simdProcessor->UpSamplePCMTo44kHz(dest, reinterpret_cast<const short*>(data), count,
                                      static_cast<int>(sample->format.nSamplesPerSec), sample->format.nChannels);
    return count << shift;
}

// Values that a stream counts as produced but never delivered are written as silence.
static void Silence(float* dest, int values, int shift) {
    if (values > 0) {
        memset(dest, 0, static_cast<size_t>(values << shift) * sizeof(float));
    }
}

int vxSampleDecoderLocal::DecodeOGG(vxSoundSample* sample, int offset, int count, float* dest, int shift) {
    // No current sample means nothing is open yet. It is set only after the open succeeds, so the
    // code below can count on a valid handle.
    if (!currentSample) {
        int error = 0;
        if (!sample->nonCacheData ||
            !(oggHandle = OpenVorbisStream(sample->nonCacheData, sample->dataBytes, &error, &oggArena))) {
            failed = true;
            return 0;
        }
        currentSample = sample;
        openFormat = WAVE_FORMAT_TAG_OGG;
    }
    const int channels = sample->format.nChannels;
    if (channels > 2 || channels < 1) {
        failed = true;
        return 0;
    }
    if (offset != nextOffset) {
        // The library seeks by frame, so a stereo offset of 8192 becomes frame 4096.
        if (!stb_vorbis_seek(oggHandle, static_cast<unsigned int>(offset / channels))) {
            // Reading the error also clears it inside stb_vorbis.
            stb_vorbis_get_error(oggHandle);
            failed = true;
            return 0;
        }
        nextOffset = offset;
    }
    const int rate = static_cast<int>(sample->format.nSamplesPerSec);
    // Static to keep 64 KB off the stack, and therefore shared between decoders. Each holds one
    // channel, so a pass handles up to DECODE_PIECE frames.
    static float left[DECODE_PIECE], right[DECODE_PIECE];
    float* buffers[2] = {left, right};
    int remaining = count;
    int produced = 0;
    while (remaining > 0) {
        int request = remaining / channels;
        if (request > DECODE_PIECE) {
            request = DECODE_PIECE;
        }
        // Happens when fewer values remain than there are channels, such as one value of a stereo
        // sample. Without this exit the loop would ask for zero frames.
        if (request == 0) {
            common->DeveloperPrintf("vxSampleDecoderLocal::DecodeOGG() reqSamples == 0\n  for %s ?!\n",
                                    sample->name.c_str());
            Silence(dest + (produced << shift), remaining, shift);
            produced += remaining;
            break;
        }
        int frames = stb_vorbis_get_samples_float(oggHandle, channels, buffers, request);
        if (frames == 0) {
            const int error = stb_vorbis_get_error(oggHandle);
            // Up to 4 missing frames without an error pass as a rounded length and become silence.
            // A larger gap marks the decoder failed, yet the values already written are still
            // returned.
            if (error || request > 4) {
                failed = true;
                nextOffset += produced;
                return produced << shift;
            }
            common->DeveloperPrintf(
                "vxSampleDecoderLocal::DecodeOGG() IGNORING stb_vorbis_get_samples_float() dropping %d (%d) "
                "samples\n  for %s\n",
                request, remaining, sample->name.c_str());
            memset(left, 0, sizeof(float) * static_cast<size_t>(request));
            memset(right, 0, sizeof(float) * static_cast<size_t>(request));
            frames = request;
        }
        // The library returns frames per channel, while the counters here run in interleaved
        // values.
        const int values = frames * channels;
        simdProcessor->UpSampleOGGTo44kHz(dest + (produced << shift), buffers, values, rate, channels);
        remaining -= values;
        produced += values;
    }
    nextOffset += produced;
    return produced << shift;
}

int vxSampleDecoderLocal::DecodeMP3(vxSoundSample* sample, int offset, int count, float* dest, int shift) {
    if (!currentSample) {
        if (!sample->nonCacheData) {
            common->Warning("Called vxSampleDecoderLocal::DecodeMP3() on vxSoundSample '%s' without nonCacheData\n",
                            sample->name.c_str());
            failed = true;
            return 0;
        }
        mp3State = new vxMp3Stream;
        const int error = mp3State->Open(sample->nonCacheData, sample->dataBytes);
        if (error != MP3_ERROR_NONE && error != MP3_ERROR_USER) {
            common->Warning("vxSampleDecoderLocal::DecodeMP3() mp3dec_ex_open_buf() for %s failed: %s\n",
                            sample->name.c_str(), Mp3ErrorName(error));
            // The stream is deleted at once and no sample becomes current, so a later call starts
            // with a new one.
            delete mp3State;
            mp3State = nullptr;
            failed = true;
            return 0;
        }
        currentSample = sample;
        openFormat = WAVE_FORMAT_TAG_MP3;
    }
    const int channels = sample->format.nChannels;
    if (offset != nextOffset) {
        // The guard keeps a channel count of zero from causing a division by zero.
        const int frame = offset / (channels > 0 ? channels : 1);
        const int error = mp3State->Seek(frame);
        if (error != MP3_ERROR_NONE) {
            common->Warning("vxSampleDecoderLocal::DecodeMP3() mp3dec_ex_seek(%d) for %s failed: %s\n", frame,
                            sample->name.c_str(), Mp3ErrorName(error));
            failed = true;
            return 0;
        }
        nextOffset = offset;
    }
    const int rate = static_cast<int>(sample->format.nSamplesPerSec);
    // Shared like the OGG buffers, but interleaved: a full piece of a stereo sample is 4096
    // frames.
    static short piece[DECODE_PIECE];
    int remaining = count;
    int produced = 0;
    while (remaining > 0) {
        const int request = remaining < DECODE_PIECE ? remaining : DECODE_PIECE;
        int got = 0;
        const int error = mp3State->Read(piece, request, got);
        // An error that arrives along with values is passed over and those values are used; only
        // an empty read is examined.
        if (got == 0) {
            if (error != MP3_ERROR_NONE) {
                common->Warning(
                    "vxSampleDecoderLocal::DecodeMP3() mp3dec_ex_read() %d (%d) samples\n  for %s failed: %s\n",
                    request, remaining, sample->name.c_str(), Mp3ErrorName(error));
                failed = true;
                // Returning 0 makes Decode silence the whole block, including pieces already
                // written in this call.
                return 0;
            }
            // A clean end of the stream counts as produced silence, so unlike in the OGG path the
            // decoder stays usable and can still seek back.
            Silence(dest + (produced << shift), remaining, shift);
            produced += remaining;
            break;
        }
        simdProcessor->UpSamplePCMTo44kHz(dest + (produced << shift), piece, got, rate, channels);
        remaining -= got;
        produced += got;
    }
    // The silence is counted as well, so a following request in sequence matches and does not seek
    // past the end.
    nextOffset += produced;
    return produced << shift;
}
