// Channels: ending them, dropping their OpenAL sources, gathering their samples for streaming
// and software mixing; volume fades; the slow-motion resampler.
#include "sound/EmitterChannel.h"

#include <AL/al.h>
#include <AL/efx.h>

#include <cstring>

#include "sound/SampleDecoder.h"
#include "sound/SoundCache.h"
#include "sound/SoundSystemLocal.h"
#include "sound/SoundWorldLocal.h"

// Produces the sample values of emitter channels and looks after what a channel holds while it
// plays. FillSamples joins the lead-in and the looping sample through one decoder. The slow-motion
// resampler pulls its input from the attached channel's FillSamples, low-pass filters it, and
// carries its position and filter history from block to block. EndChannel gives up the decoder
// alone, so a channel that still holds a source or buffers needs DropSource before ResetChannel
// zeroes their names. Volume fades stand apart, as a straight line in dB between two times.
float vxVolumeFade::VolumeAt(int t) const {
    // Testing the end first keeps a fade with equal times, such as a cleared one, away from the
    // division below. A fade from 0 dB at 1000 to -60 dB at 2000 gives -30 dB at 1500.
    if (t >= endTime) {
        return endVolume;
    }
    if (t > startTime) {
        return startVolume +
               (endVolume - startVolume) * static_cast<float>(t - startTime) / static_cast<float>(endTime - startTime);
    }
    return startVolume;
}

vxEmitterChannel::vxEmitterChannel()
    : active(false),
      startTime(0),
      gameStartTime(0),
      parms{},
      sample(nullptr),
      channelNumber(0),
      shader(nullptr),
      decoder(nullptr),
      diversity(0.0f),
      lastVolume(0.0f),
      lastGains{},
      fade{},
      pendingStart(false),
      source(0),
      streamPosition(0),
      streamBuffers{},
      oldStreamBuffers{},
      ended(false),
      paused(false),
      noSlowMotion(false) {}

// Calling it twice is harmless, because the decoder pointer is nulled once freed. The OpenAL
// source and stream buffers are left alone.
void vxEmitterChannel::EndChannel() {
    active = false;
    ended = true;
    if (decoder) {
        vxSampleDecoderFree(decoder);
        decoder = nullptr;
    }
}

// EndChannel comes first because it needs the decoder pointer, and the ended mark it sets is
// cleared right after. The OpenAL names are only overwritten here, with no call to OpenAL.
void vxEmitterChannel::ResetChannel() {
    EndChannel();
    ended = paused = false;
    startTime = 0;
    parms = vxSoundShaderParms{};
    sample = nullptr;
    channelNumber = 0;
    shader = nullptr;
    diversity = 0.0f;
    lastVolume = 0.0f;
    memset(lastGains, 0, sizeof(lastGains));
    fade.ClearFade();
    pendingStart = false;
    source = 0;
    streamPosition = 0;
    memset(streamBuffers, 0, sizeof(streamBuffers));
    memset(oldStreamBuffers, 0, sizeof(oldStreamBuffers));
}

// Deletes the three buffers as a set. The first alGetError discards an older error so that the
// second one reports on this delete alone; if it fails, the names are kept and a later call can
// try again.
static void DeleteStreamBuffers(unsigned int buffers[3]) {
    if (buffers[0] && buffers[1] && buffers[2]) {
        alGetError();
        alDeleteBuffers(3, buffers);
        if (alGetError() == AL_NO_ERROR) {
            buffers[0] = buffers[1] = buffers[2] = 0;
        }
    }
}

// The source is stopped and detached first, since OpenAL refuses to change the buffer of a playing
// source or to delete a buffer still attached to one. Clearing send 0 takes the source off its
// effect slot before it goes back.
void vxEmitterChannel::DropSource() {
    if (source && alIsSource(source)) {
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, 0);
        alSource3i(source, AL_AUXILIARY_SEND_FILTER, 0, 0, 0);
        soundSystemLocal.ReleaseSource(source);
    }
    DeleteStreamBuffers(streamBuffers);
    DeleteStreamBuffers(oldStreamBuffers);
}

static void Zeros(float*& dest, int count) {
    memset(dest, 0, sizeof(float) * static_cast<size_t>(count));
    dest += count;
}

void vxEmitterChannel::FillSamples(int offset, int count, float* dest) {
    if (offset < 0) {
        // With offset -100 and count 512, 100 zeros are written and the remaining 412 values start
        // at offset 0. A block wholly before the start ends up with count 0 and leaves at the next
        // test.
        const int zeros = -offset < count ? -offset : count;
        Zeros(dest, zeros);
        offset += zeros;
        count -= zeros;
    }
    if (!sample || !decoder || offset < 0 || count <= 0) {
        if (count > 0) {
            Zeros(dest, count);
        }
        return;
    }
    const int length = sample->LengthIn44kSamples();
    if (offset < length) {
        const int n = length - offset < count ? length - offset : count;
        decoder->Decode(sample, offset, n, dest);
        dest += n;
        offset += n;
        count -= n;
    }
    if (count <= 0) {
        return;
    }
    // The loop is the shader's first entry, played only when the channel's parms ask for looping.
    // The lead-in's decoder is used again and reopens itself when it is handed a different sample.
    vxSoundSample* loop = shader ? shader->entries[0] : nullptr;
    if (!loop || !(parms.soundShaderFlags & SSF_LOOPING)) {
        Zeros(dest, count);
        return;
    }
    const int loopLength = loop->LengthIn44kSamples();
    if (loopLength <= 0) {
        // An empty loop has nothing to repeat: silence rather than a division by zero.
        Zeros(dest, count);
        return;
    }
    // From here the offset is relative to the end of the lead-in. With a lead-in of 1000, a loop
    // of 300 and an offset of 1650, reading starts at 650 % 300 = 50, yields up to 250 values and
    // then wraps to 0.
    offset -= length;
    while (count > 0) {
        offset %= loopLength;
        const int n = loopLength - offset < count ? loopLength - offset : count;
        decoder->Decode(loop, offset, n, dest);
        dest += n;
        offset += n;
        count -= n;
    }
}

// ---- slow motion ----

vxSlowMotionChannel& vxSlowMotionChannel::operator=(const vxSlowMotionChannel& other) {
    if (this == &other) {
        return *this;
    }
    active = other.active;
    channel = other.channel;
    mode = other.mode;
    startOffset = other.startOffset;
    nextPosition = other.nextPosition;
    requestedOffset = other.requestedOffset;
    position = other.position;
    lastOffset = other.lastOffset;
    // The low-pass filter keeps its state inline; it never owns a buffer.
    filter.initialized = other.filter.initialized;
    filter.channel = other.filter.channel;
    filter.maxLength = other.filter.maxLength;
    memcpy(filter.continuity, other.filter.continuity, sizeof(filter.continuity));
    filter.parameter = other.filter.parameter;
    filter.frequency = other.filter.frequency;
    filter.resonance = other.filter.resonance;
    filter.a1 = other.filter.a1;
    filter.a2 = other.filter.a2;
    filter.a3 = other.filter.a3;
    filter.b1 = other.filter.b1;
    filter.b2 = other.filter.b2;
    return *this;
}

void vxSlowMotionChannel::Clear() {
    active = false;
    channel = nullptr;
    mode = startOffset = 0;
    nextPosition = vxSlowPosition{0, 0.0f};
    position = vxSlowPosition{0, 0.0f};
    filter.initialized = false;
    filter.channel = filter.maxLength = 0;
    memset(filter.continuity, 0, sizeof(filter.continuity));
    filter.parameter = filter.frequency = filter.resonance = 0.0f;
    filter.a1 = filter.a2 = filter.a3 = filter.b1 = filter.b2 = 0.0f;
    // Far below ordinary offsets, so the first request normally counts as moving forward and
    // starts from position 0.
    requestedOffset = lastOffset = -10000;
}

// Offsets are halved because positions count pairs of 44.1 kHz values. While requests move
// forward, the resampler goes on from its own position and not from the offset, since at another
// speed the two drift apart. A repeated or earlier offset restarts at the requested place.
void vxSlowMotionChannel::FillSlowSamples(int offset, int count, float* dest) {
    active = true;
    requestedOffset = offset >> 1;
    if (requestedOffset > lastOffset) {
        nextPosition = position;
        lastOffset = requestedOffset;
        Stretch(nextPosition, count, dest);
        position = nextPosition;
    } else {
        position = vxSlowPosition{requestedOffset, 0.0f};
        lastOffset = requestedOffset;
        nextPosition = position;
        Stretch(nextPosition, count, dest);
    }
}

void vxSlowMotionChannel::Stretch(vxSlowPosition& pos, int count, float* dest) {
    // Mixing runs under critical section 0, one block at a time.
    static float gathered[2 * MIXBUFFER_SAMPLES + 16];
    static float kept[MIXBUFFER_SAMPLES + 8];
    static float filtered[MIXBUFFER_SAMPLES + 8];
    const int maxGather = 2 * MIXBUFFER_SAMPLES + 16;

    float speed = 1.0f;
    if (vxSoundWorldLocal* heard = static_cast<vxSoundWorldLocal*>(soundSystemLocal.GetPlayingSoundWorld())) {
        speed = heard->slowMotionSpeed;
    }
    const float cutoff = 15000.0f * speed;
    // The extra 4 values cover the carried fraction and the halving below. For count 8 at speed
    // 0.5, 8 values are gathered, 4 are kept, and the 4 outputs read kept values 0, 0, 1, 1, which
    // moves the position on by 2.
    int needed = static_cast<int>(static_cast<float>(count) * speed + 4.0f);
    needed = needed < 1 ? 1 : needed > maxGather ? maxGather : needed;
    if (channel) {
        channel->FillSamples(2 * pos.whole, needed, gathered);
    } else {
        memset(gathered, 0, sizeof(float) * static_cast<size_t>(needed));
    }
    const int keptCount = (needed + 1) / 2;
    for (int i = 0; i < keptCount; i++) {
        kept[i] = gathered[2 * i];
    }
    // The whole part becomes an index into this block and gets its base back at the end. The
    // fraction is not reset, so stepping stays even across blocks.
    const int base = pos.whole;
    pos.whole = 0;
    const int outputs = count / 2 < MIXBUFFER_SAMPLES ? count / 2 : MIXBUFFER_SAMPLES;
    for (int i = 0; i < outputs; i++) {
        // Clamping repeats the last kept value if the steps run past what was gathered.
        const int at = pos.whole < keptCount ? (pos.whole < 0 ? 0 : pos.whole) : keptCount - 1;
        filtered[i + 2] = kept[at];
        pos.fraction += speed;
        while (pos.fraction >= 1.0f) {
            pos.whole++;
            pos.fraction -= 1.0f;
        }
    }
    filter.SetCutoff(cutoff, 1.2f, 0.0f);
    // filtered[] holds the inputs after two of history; out[] likewise.
    static float out[MIXBUFFER_SAMPLES + 8];
    filtered[0] = filter.continuity[0];
    filtered[1] = filter.continuity[1];
    out[0] = filter.continuity[2];
    out[1] = filter.continuity[3];
    for (int i = 0; i < outputs; i++) {
        filter.FilterSample(&filtered[i + 2], &out[i + 2]);
        dest[2 * i] = dest[2 * i + 1] = out[i + 2];
    }
    // The signal starts at index 2, so these are the last two inputs and outputs, which the next
    // block needs to filter without a click. With no outputs the old history is stored back
    // unchanged.
    filter.continuity[0] = filtered[outputs];
    filter.continuity[1] = filtered[outputs + 1];
    filter.continuity[2] = out[outputs];
    filter.continuity[3] = out[outputs + 1];
    pos.whole += base;
}
