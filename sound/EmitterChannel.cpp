// Ending channels and dropping their OpenAL sources.
#include "sound/EmitterChannel.h"

#include <AL/al.h>
#include <AL/efx.h>

#include "sound/SampleDecoder.h"
#include "sound/SoundSystemLocal.h"

vxEmitterChannel::vxEmitterChannel()
    : active(false),
      ended(false),
      pendingStart(false),
      lastVolume(0.0f),
      source(0),
      streamBuffers{},
      oldStreamBuffers{},
      decoder(nullptr) {}

void vxEmitterChannel::EndChannel() {
    active = false;
    ended = true;
    if (decoder) {
        vxSampleDecoderFree(decoder);
        decoder = nullptr;
    }
}

static void DeleteStreamBuffers(unsigned int buffers[3]) {
    if (buffers[0] && buffers[1] && buffers[2]) {
        alGetError();
        alDeleteBuffers(3, buffers);
        if (alGetError() == AL_NO_ERROR) {
            buffers[0] = buffers[1] = buffers[2] = 0;
        }
    }
}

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
