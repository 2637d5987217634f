// Emitters: starting, changing, fading and stopping sounds on their channels, the end-of-sound
// test, pausing, the amplitude the game reads, and where the listener hears them from.
#include "sound/SoundEmitterLocal.h"

#include <AL/al.h>

#include <climits>
#include <cmath>
#include <cstdarg>

#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "framework/files/DemoFile.h"
#include "renderer/RenderWorld.h"
#include "session/Session.h"
#include "sound/SampleDecoder.h"
#include "sound/SoundCache.h"
#include "sound/SoundSystemLocal.h"
#include "sound/SoundWorldLocal.h"

// Runs one emitter's sounds on a fixed set of channels, with times counted in 44.1 kHz samples.
// StartSound picks a sample from the shader, ends the sound holding the same channel number and
// fills a free slot. ModifySound, StopSound and FadeSound then act on active channels by number,
// where 0 means all of them. RetireFinishedChannels ends sounds that have run out and completes a
// delayed Free, while LocateForListener works out how far away the emitter is heard. Updating,
// starting, modifying, stopping, fading and freeing are also written to a demo being recorded,
// ahead of the change itself.
static void Trace(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
static void Trace(const char* fmt, ...) {
    if (!s_showStartSound.GetInteger()) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    common->Printf("%s", text);
}

vxSoundEmitterLocal::vxSoundEmitterLocal()
    : world(nullptr),
      index(0),
      releaseState(Released),
      origin(0.0f, 0.0f, 0.0f),
      listenerKey(0),
      overrides{},
      reach(0.0f),
      lastArea(-1),
      sounding(false),
      shaking(false),
      heardOrigin(0.0f, 0.0f, 0.0f),
      directDistance(0.0f),
      heardDistance(0.0f),
      amplitudeTime(0),
      amplitude(0.0f) {
    ResetEmitter();
}

vxSoundEmitterLocal::~vxSoundEmitterLocal() {
    for (vxEmitterChannel& chan : channels) {
        chan.DropSource();
        chan.EndChannel();
    }
}

// Zero in an override means "not set", so it can't force a value to 0: maxDistance 10 stays 10
// under an override of 0 and becomes 25 under 25. Flags are only ever added. ModifySound passes
// the same struct as base and out, so base is copied before out is written.
void vxSoundEmitterLocal::MergeParms(const vxSoundShaderParms& base, const vxSoundShaderParms* over,
                                     vxSoundShaderParms& out) {
    if (!over) {
        out = base;
        return;
    }
    const vxSoundShaderParms b = base;
    out.minDistance = over->minDistance != 0.0f ? over->minDistance : b.minDistance;
    out.maxDistance = over->maxDistance != 0.0f ? over->maxDistance : b.maxDistance;
    out.volume = over->volume != 0.0f ? over->volume : b.volume;
    out.shakes = over->shakes != 0.0f ? over->shakes : b.shakes;
    out.soundClass = over->soundClass != 0 ? over->soundClass : b.soundClass;
    out.soundShaderFlags = b.soundShaderFlags | over->soundShaderFlags;
}

// New starts and fades are placed one mix block ahead of the current time. While a world is
// capturing, its own captureTime is the clock instead of the running sound system's.
int vxSoundEmitterLocal::NextBlockTime() const {
    if (world && world->Capturing()) {
        return world->captureTime + MIXBUFFER_SAMPLES;
    }
    return static_cast<int>(soundSystemLocal.CurrentSampleTime()) + MIXBUFFER_SAMPLES;
}

void vxSoundEmitterLocal::UpdateEmitter(const vxVec3& newOrigin, int newListenerKey, const vxSoundShaderParms* parms) {
    if (!parms) {
        common->Error("vxSoundEmitterLocal::UpdateEmitter: NULL parms");
    }
    if (world && world->demoOut) {
        vxDemoFile* demo = world->demoOut;
        demo->WriteInt(DEMO_MARK_SOUND);
        demo->WriteInt(DemoUpdateEmitter);
        demo->WriteInt(index);
        demo->WriteVec3(newOrigin);
        demo->WriteInt(newListenerKey);
        world->WriteToSaveGameSoundShaderParams(demo, parms);
    }
    origin = newOrigin;
    listenerKey = newListenerKey;
    overrides = *parms;
}

// The sample a choice plays first: its lead-in when it has one.
static vxSoundSample* FirstSample(const vxSoundShader* shader, int choice) {
    return shader->leadins[choice] ? shader->leadins[choice] : shader->entries[choice];
}

// Returns the length in milliseconds of the sample it starts, or 0 when nothing was started.
// Channel 0 replaces no other sound, while any other number first ends the active sound that holds
// it.
int vxSoundEmitterLocal::StartSound(const vxSoundShader* shader, int channel, float diversity, int shaderFlags,
                                    bool allowSlow) {
    if (!shader) {
        return 0;
    }
    Trace("StartSound %ims (%i,%i,%s) = ", world ? world->gameTime : 0, index, channel, shader->GetName());
    if (world && world->demoOut) {
        vxDemoFile* demo = world->demoOut;
        demo->WriteInt(DEMO_MARK_SOUND);
        demo->WriteInt(DemoStartSound);
        demo->WriteInt(index);
        demo->WriteHashString(shader->GetName());
        demo->WriteInt(channel);
        demo->WriteFloat(diversity);
        demo->WriteInt(shaderFlags);
    }
    vxSoundShaderParms chanParms;
    MergeParms(shader->parms, &overrides, chanParms);
    chanParms.soundShaderFlags |= shaderFlags;
    if (chanParms.shakes > 0.0f) {
        shader->CheckShakesAndOgg();
    }
    int start = NextBlockTime();
    if (shader->numEntries <= 0) {
        Trace("no samples in sound shader\n");
        return 0;
    }
    // With 4 entries, a diversity of 0.6 picks entry 2. A diversity of 1.0 would give 4, past the
    // end, and falls back to 0.
    int choice = static_cast<int>(static_cast<float>(shader->numEntries) * diversity);
    if (choice < 0 || choice >= shader->numEntries) {
        choice = 0;
    }
    // Inactive channels are compared too, and a channel that ran out keeps its sample pointer, so
    // this also avoids repeating a sound that has just finished. It moves on by one entry only,
    // wrapping around: with 3 entries, choice 2 becomes 0.
    if (chanParms.soundShaderFlags & SSF_NO_DUPS) {
        const vxSoundSample* s = FirstSample(shader, choice);
        for (const vxEmitterChannel& chan : channels) {
            if (chan.sample == s) {
                choice = (choice + 1) % shader->numEntries;
                break;
            }
        }
    }
    if (chanParms.soundShaderFlags & SSF_PLAY_ONCE) {
        for (const vxEmitterChannel& chan : channels) {
            if (chan.active && chan.shader == shader) {
                Trace("PLAY_ONCE not restarting\n");
                return 0;
            }
        }
    }
    // Stops the same shader from being doubled on this emitter at one start time.
    for (const vxEmitterChannel& chan : channels) {
        if (chan.active && chan.shader == shader && chan.startTime == start) {
            Trace("already started this frame\n");
            return 0;
        }
    }

    // Held until the method returns, so the channel is replaced and filled in under a single lock.
    vxSoundLock lock;
    if (channel != 0) {
        for (vxEmitterChannel& chan : channels) {
            if (chan.active && chan.shader && chan.channelNumber == channel) {
                Trace("(override %s)", chan.shader->GetName());
                chan.EndChannel();
                // An on-demand sample gives its memory back as soon as it is replaced. The source
                // is dropped before the purge because OpenAL won't delete a buffer that a source
                // still uses.
                if (chan.sample && chan.sample->loadOnDemand) {
                    chan.DropSource();
                    chan.sample->Purge();
                }
                break;
            }
        }
    }
    vxEmitterChannel* chan = nullptr;
    for (vxEmitterChannel& c : channels) {
        if (!c.active) {
            chan = &c;
            break;
        }
    }
    if (!chan) {
        Trace("no channels available\n");
        return 0;
    }
    chan->sample = FirstSample(shader, choice);
    if (chan->sample && chan->sample->purged) {
        // Loading happens right here and can take a while. The time spent is reported to the
        // session, and the start is taken again from the sound clock, which has moved on
        // meanwhile; a capture clock is left as it was.
        const unsigned int before = Sys_Milliseconds();
        chan->sample->Load();
        const unsigned int after = Sys_Milliseconds();
        if (session) {
            session->AddSkipTime(static_cast<int>(after - before));
        }
        if (!(world && world->Capturing())) {
            start = static_cast<int>(soundSystemLocal.CurrentSampleTime()) + MIXBUFFER_SAMPLES;
        }
    }
    if (chan->sample) {
        Trace("'%s'\n", chan->sample->name.c_str());
    }
    chan->noSlowMotion = s_skipSlowtimeFX.GetInteger() ? true : !allowSlow;
    // The slot may still hold the slow-motion position of its previous sound, which
    // RetireFinishedChannels would take as this one's progress.
    ClearSlowChannel(*chan);
    chan->pendingStart = true;
    chan->streamPosition = 0;
    chan->startTime = start;
    chan->parms = chanParms;
    chan->gameStartTime = world ? world->gameSoundTime : 0;
    chan->shader = shader;
    chan->channelNumber = channel;
    chan->ended = false;
    chan->active = true;
    if (!chan->decoder) {
        chan->decoder = vxSampleDecoderAlloc();
    }
    sounding = true;
    if (world) {
        LocateForListener(world->listenPos, world->listenArea, world->renderWorld);
    }
    int length = chan->sample ? chan->sample->LengthIn44kSamples() : 0;
    if (chan->sample && chan->sample->format.nChannels == 2) {
        length /= 2;
    }
    // Moves the start into the past so a loop begins part-way through, which keeps equal loops
    // with different diversity out of step. With length 44100, diversity 0.5 and start 100000, the
    // result is 77950, rounded down to a multiple of 8: 77944.
    if ((chan->parms.soundShaderFlags & SSF_LOOPING) && length != 0) {
        const float back = diversity * static_cast<float>(length);
        chan->startTime = static_cast<int>(static_cast<float>(chan->startTime) - back) & ~7;
        chan->gameStartTime = static_cast<int>(static_cast<float>(chan->gameStartTime) - back) & ~7;
    }
    const float msPerSample = 1000.0f / 44100.0f;
    return static_cast<int>(static_cast<float>(length) * msPerSample);
}

// Merges into what each channel already has, so successive calls add up, and fields left at zero
// keep their current values.
void vxSoundEmitterLocal::ModifySound(int channel, const vxSoundShaderParms* parms) {
    if (!parms) {
        common->Error("vxSoundEmitterLocal::ModifySound: NULL parms");
    }
    Trace("ModifySound(%i,%i)\n", index, channel);
    if (world && world->demoOut) {
        vxDemoFile* demo = world->demoOut;
        demo->WriteInt(DEMO_MARK_SOUND);
        demo->WriteInt(DemoModifySound);
        demo->WriteInt(index);
        demo->WriteInt(channel);
        world->WriteToSaveGameSoundShaderParams(demo, parms);
    }
    for (vxEmitterChannel& chan : channels) {
        if (!chan.active || (channel != 0 && chan.channelNumber != channel)) {
            continue;
        }
        MergeParms(chan.parms, parms, chan.parms);
        if (chan.parms.shakes > 0.0f && chan.shader) {
            chan.shader->CheckShakesAndOgg();
        }
    }
}

void vxSoundEmitterLocal::StopSound(int channel) {
    Trace("StopSound(%i,%i)\n", index, channel);
    if (world && world->demoOut) {
        vxDemoFile* demo = world->demoOut;
        demo->WriteInt(DEMO_MARK_SOUND);
        demo->WriteInt(DemoStopSound);
        demo->WriteInt(index);
        demo->WriteInt(channel);
    }
    vxSoundLock lock;
    for (vxEmitterChannel& chan : channels) {
        if (!chan.active || (channel != 0 && chan.channelNumber != channel)) {
            continue;
        }
        // The order matters: the source has to release the buffer before Purge deletes it, and
        // sample is cleared last because Purge is reached through it.
        chan.EndChannel();
        chan.DropSource();
        if (chan.sample && chan.sample->loadOnDemand) {
            chan.sample->Purge();
        }
        chan.sample = nullptr;
        chan.shader = nullptr;
    }
}

void vxSoundEmitterLocal::FadeSound(int channel, float to, float over) {
    Trace("FadeSound(%i,%i,%f,%f )\n", index, channel, to, over);
    if (!world) {
        return;
    }
    if (world->demoOut) {
        vxDemoFile* demo = world->demoOut;
        demo->WriteInt(DEMO_MARK_SOUND);
        demo->WriteInt(DemoFadeSound);
        demo->WriteInt(index);
        demo->WriteInt(channel);
        demo->WriteFloat(to);
        demo->WriteFloat(over);
    }
    const int start = NextBlockTime();
    const int length = vxSoundSystemLocal::FadeSamples(over);
    for (vxEmitterChannel& chan : channels) {
        if (!chan.active || (channel != 0 && chan.channelNumber != channel)) {
            continue;
        }
        vxVolumeFade& fade = chan.fade;
        // Asking again for the same target and length leaves a fade running, so a caller may
        // repeat the request every frame without restarting it.
        if (fade.endVolume == to && fade.endTime - fade.startTime == length) {
            continue;
        }
        // The new fade starts from the volume the old one will have reached by then, so there is
        // no jump. It has to be read before the fade's times and target are overwritten.
        fade.startVolume = fade.VolumeAt(start);
        fade.startTime = start;
        fade.endTime = vxSoundSystemLocal::SampleTimeAfter(start, length);
        fade.endVolume = to;
    }
}

// An immediate free silences and resets the emitter now. Otherwise it plays on as Releasing until
// RetireFinishedChannels finds no active channel. That method doesn't end looping sounds, so a
// loop holds the emitter until something stops it.
void vxSoundEmitterLocal::Free(bool immediate) {
    if (releaseState != Alive) {
        return;
    }
    Trace("FreeSound (%i,%i)\n", index, immediate ? 1 : 0);
    if (world && world->demoOut) {
        vxDemoFile* demo = world->demoOut;
        demo->WriteInt(DEMO_MARK_SOUND);
        demo->WriteInt(DemoFreeEmitter);
        demo->WriteInt(index);
        demo->WriteInt(immediate ? 1 : 0);
    }
    if (immediate) {
        ResetEmitter();
    } else {
        releaseState = Releasing;
    }
}

// World, index, origin and listenerKey are left alone. Slow-motion records are not cleared here
// either; StartSound clears the one for the slot it takes.
void vxSoundEmitterLocal::ResetEmitter() {
    for (vxEmitterChannel& chan : channels) {
        chan.DropSource();
        chan.ResetChannel();
    }
    releaseState = Released;
    heardDistance = 0.0f;
    lastArea = -1;
    sounding = shaking = false;
    amplitudeTime = 0;
    amplitude = 0.0f;
    reach = 10.0f;
    heardOrigin.Set(0.0f, 0.0f, 0.0f);
    overrides = vxSoundShaderParms{};
}

// A setting of zero or more replaces the measurement. Otherwise the amplitude is measured once per
// sample time, and further calls at that time return the stored value.
float vxSoundEmitterLocal::CurrentAmplitude() {
    if (s_constantAmplitude.GetFloat() >= 0.0f) {
        return s_constantAmplitude.GetFloat();
    }
    if (releaseState == Released) {
        return 0.0f;
    }
    const int now = static_cast<int>(soundSystemLocal.CurrentSampleTime());
    if (now == amplitudeTime) {
        return amplitude;
    }
    amplitudeTime = now;
    amplitude = world ? world->MeasureAmplitude(this, now, nullptr, 0, false) : 0.0f;
    return amplitude;
}

// Rebuilds shaking from the channels on each call. A channel ended in this pass still counts as
// active, so sounding is cleared, and a Releasing emitter becomes Released, on the next call at
// the earliest.
void vxSoundEmitterLocal::RetireFinishedChannels(int now) {
    shaking = false;
    bool anyActive = false;
    if (sounding) {
        for (int i = 0; i < SOUND_MAX_CHANNELS; i++) {
            vxEmitterChannel& chan = channels[i];
            if (!chan.active || !chan.shader) {
                continue;
            }
            const int length = chan.sample ? chan.sample->LengthIn44kSamples() : 0;
            if (!(chan.parms.soundShaderFlags & SSF_LOOPING)) {
                if (world && world->slowMotion && slowChannels[i].active) {
                    if (slowChannels[i].position.whole >= length / 2) {
                        chan.EndChannel();
                        if (chan.sample && chan.sample->loadOnDemand) {
                            chan.sample->Purge();
                        }
                    }
                } else if (chan.startTime + length < now || chan.ended) {
                    chan.EndChannel();
                    chan.DropSource();
                    if (chan.sample && chan.sample->loadOnDemand) {
                        chan.sample->Purge();
                    }
                }
            }
            // 512000 samples are about 11.6 seconds. At time 600000, a decoder last used before
            // 88000 is cleared, but it stays attached to the channel.
            if (chan.decoder && chan.decoder->GetLastDecodeTime() < static_cast<int64_t>(now) - 512000) {
                chan.decoder->ClearDecoder();
            }
            if (chan.parms.shakes > 0.0f) {
                shaking = true;
            }
            anyActive = true;
        }
    }
    if (!anyActive) {
        sounding = false;
        if (releaseState == Releasing) {
            releaseState = Released;
        }
    }
}

void vxSoundEmitterLocal::PauseChannels() {
    vxSoundLock lock;
    for (vxEmitterChannel& chan : channels) {
        if (chan.active && chan.source && alIsSource(chan.source)) {
            alSourcePause(chan.source);
            chan.paused = true;
        }
    }
}

void vxSoundEmitterLocal::ResumeChannels() {
    vxSoundLock lock;
    for (vxEmitterChannel& chan : channels) {
        // alSourcePlay restarts a source that is already playing, so only channels that
        // PauseChannels marked are resumed.
        if (chan.active && chan.source && alIsSource(chan.source) && chan.paused) {
            alSourcePlay(chan.source);
            chan.paused = false;
        }
    }
}

// Returns a copy; changes count only once they are stored with WriteSlowChannel. Records match
// channels by slot.
vxSlowMotionChannel vxSoundEmitterLocal::ReadSlowChannel(const vxEmitterChannel& chan) const {
    return slowChannels[SlotOf(chan)];
}

void vxSoundEmitterLocal::WriteSlowChannel(const vxEmitterChannel& chan, const vxSlowMotionChannel& record) {
    slowChannels[SlotOf(chan)] = record;
}

void vxSoundEmitterLocal::ClearSlowChannel(const vxEmitterChannel& chan) { slowChannels[SlotOf(chan)].Clear(); }

// Reach is the largest maxDistance among active channels. With none active it is 0, so the
// distance test below returns at once.
void vxSoundEmitterLocal::LocateForListener(const vxVec3& listenerPos, int listenerArea, vxRenderWorld* rw) {
    reach = 0.0f;
    for (const vxEmitterChannel& chan : channels) {
        if (chan.active && chan.parms.maxDistance > reach) {
            reach = chan.parms.maxDistance;
        }
    }
    // The listener position is already in metres, while origin is in inches: 1000 units are 25.4
    // m.
    directDistance = (listenerPos - origin * 0.0254f).Length();
    if (directDistance >= reach) {
        heardDistance = directDistance;
        return;
    }
    // The portal trace works in the units of origin, so the limit goes in as inches and is scaled
    // back at the end: a reach of 10 becomes about 393.7, and 10 again if the trace leaves it
    // unchanged.
    heardDistance = reach * 39.37008f;
    if (listenerArea == -1) {
        return;
    }
    if (!rw) {
        heardDistance = directDistance;
        heardOrigin = origin;
        return;
    }
    int area = rw->PointInArea(origin);
    // An origin outside every area, such as inside a wall, uses the last area the emitter was
    // found in. If there is none, it is heard in a straight line.
    if (area == -1) {
        if (lastArea == -1) {
            heardDistance = directDistance;
            heardOrigin = origin;
            return;
        }
        area = lastArea;
    }
    lastArea = area;
    if (area == listenerArea) {
        heardDistance = directDistance;
        heardOrigin = origin;
        return;
    }
    if (world) {
        world->TraceThroughPortals(0, nullptr, area, 0.0f, origin, this);
    }
    heardDistance *= 0.0254f;
}
