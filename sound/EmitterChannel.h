// vxEmitterChannel: one of an emitter's eight channels. Only what the sound system's source
// table works on is here: the volume it judges a source by, and ending a channel and dropping
// its source when the source is taken from it.
#ifndef VX_SOUND_EMITTERCHANNEL_H
#define VX_SOUND_EMITTERCHANNEL_H

class vxSampleDecoder;

class vxEmitterChannel {
public:
    vxEmitterChannel();

    // Inactive and ended; the decoder goes back to the pool.
    void EndChannel();
    // Stops and releases the OpenAL source and deletes the stream buffers.
    void DropSource();

    bool active;
    bool ended;
    bool pendingStart;
    float lastVolume;
    unsigned int source;  // borrowed from the sound system; 0 when none
    unsigned int streamBuffers[3];
    unsigned int oldStreamBuffers[3];
    vxSampleDecoder* decoder;
};

#endif
