// Sound worlds, emitters and channels: what a loopback device hears (sides, distances, private
// sounds, streamed loops, reverb tails), StartSound's refusals and choices, fades, portal
// paths through a three-area world, and the edge cases of the channel code.
#include <gtest/gtest.h>

#include <AL/al.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "framework/CmdSystem.h"
#include "sound/EFXFile.h"
#include "sound/SampleDecoder.h"
#include "tests/sound/SoundWorldTestSupport.h"

namespace {

// Drives sound worlds through emitters and checks either the frames a loopback device renders or
// the state left in the emitter's channels. The usual order is Listen, StartSound, Listen,
// MixOnce, Render: the second Listen places the new channel relative to the listener, the mix
// turns that into source state, and the render makes it audible. Tests of the channel code alone
// skip the mix and step soundSystemLocal.soundTime by hand, since that clock decides what may
// start and where fades lie. The console variables are shared by the whole process, so a test that
// sets one puts it back before it ends.
class SoundWorldTest : public SoundWorldFixture {};

TEST_F(SoundWorldTest, AnEmitterOnTheLeftIsLouderOnTheLeft) {
    vxSoundShader* s = Shader("tone", {Tone("sound/tone.wav", 44100)}, 1.0f, 30.0f, SSF_LOOPING);
    Listen();
    // The listener faces +x; +y is its left.
    vxSoundEmitterLocal* e = Emitter(vxVec3(0.0f, 200.0f, 0.0f));
    ASSERT_GT(e->StartSound(s, 0), 0);
    Listen();
    MixOnce();
    // Frames come interleaved, left value first, so Energy takes 0 for left and 1 for right, and
    // Goertzel reads the left side with offset 0 and stride 2.
    const std::vector<float> heard = Render(4096);
    EXPECT_GT(Energy(heard, 0), 4.0 * Energy(heard, 1));
    EXPECT_GT(Goertzel(heard.data(), 0, 2, 4096, 1000.0), 0.8);

    e->UpdateEmitter(vxVec3(0.0f, -200.0f, 0.0f), 7, &s->parms);
    Listen();
    MixOnce();
    // OpenAL moves the source over its next few thousand frames.
    const std::vector<float> right = Render(8192);
    // Counts only the second half of the 8192 frames, after the move has settled; the first half
    // may still hold sound from the left.
    EXPECT_GT(Energy(right, 1, 4096), 4.0 * Energy(right, 0, 4096));
}

TEST_F(SoundWorldTest, DistanceFalloffBetweenMinimumAndMaximum) {
    // Distances in game units to metres (x 0.0254): 1 m is 39.37 units.
    struct Case {
        // The shader below runs from 1 m to 10 m, so 5.5 m gives (5.5 - 1) / (10 - 1) = 0.5, and
        // (1 - 0.5)^2 = 0.25 of the full 0.333, about 0.083. The 20 units of the first case are
        // 0.508 m, inside the minimum.
        float units;
        float gain;  // of the source, 0.333 at 0 dB unattenuated
    } cases[] = {
        {20.0f, 0.333f},                     // inside minDistance: unattenuated
        {39.37008f * 5.5f, 0.333f * 0.25f},  // half way: (1 - 0.5)^2
        {39.37008f * 10.0f, 0.0f},           // at maxDistance: silent
        {39.37008f * 50.0f, 0.0f},           // beyond
    };
    vxSoundShader* s = Shader("tone", {Tone("sound/tone.wav", 44100)}, 1.0f, 10.0f, SSF_LOOPING);
    Listen();
    for (const Case& c : cases) {
        vxSoundEmitterLocal* e = Emitter(vxVec3(c.units, 0.0f, 0.0f));
        ASSERT_GT(e->StartSound(s, 0), 0);
        Listen();
        MixOnce();
        // The cases at and beyond the maximum have no source to query, so they are judged by the
        // channel's own volume; SourceGain is used only where a source must exist.
        if (c.gain == 0.0f) {
            EXPECT_EQ(e->channels[0].lastVolume, 0.0f) << c.units;
            EXPECT_EQ(e->channels[0].source, 0u) << "a silent new sound takes no source";
        } else {
            EXPECT_NEAR(SourceGain(e->channels[0]), c.gain, 1e-4f) << c.units;
        }
        // Stops this case's looping tone at once, so that it cannot sound into the next case.
        e->Free(true);
    }
    // Beyond maxDistance nothing is heard at all.
    std::vector<float> heard = Render(4096);
    vxSoundEmitterLocal* far = Emitter(vxVec3(39.37008f * 50.0f, 0.0f, 0.0f));
    far->StartSound(s, 0);
    Listen();
    MixOnce();
    // Replaces the frames of the render above, so only what is produced after the far emitter
    // started is measured, and that must be exactly zero.
    heard = Render(4096);
    EXPECT_EQ(Energy(heard, 0) + Energy(heard, 1), 0.0);
}

TEST_F(SoundWorldTest, PrivateAndAntiPrivateSounds) {
    struct Case {
        // The listener's key is 1. A private sound is heard only where the emitter's key matches
        // it, an anti-private one only where it differs, so each flag is tried with both keys.
        int flags;
        int emitterKey;
        bool heard;
    } cases[] = {
        {SSF_PRIVATE_SOUND, 1, true},
        {SSF_PRIVATE_SOUND, 2, false},
        {SSF_ANTI_PRIVATE_SOUND, 1, false},
        {SSF_ANTI_PRIVATE_SOUND, 2, true},
    };
    vxSoundSample* tone = Tone("sound/tone.wav", 44100);
    Listen(vxVec3(0.0f, 0.0f, 0.0f), 1);
    int n = 0;
    for (const Case& c : cases) {
        vxSoundShader* s = Shader("p" + std::to_string(n++), {tone}, 1.0f, 30.0f, SSF_LOOPING | c.flags);
        // At 10 units, about 0.25 m, the emitter is inside the minimum distance, so nothing but
        // the flag and the key can silence it.
        vxSoundEmitterLocal* e = Emitter(vxVec3(10.0f, 0.0f, 0.0f), c.emitterKey);
        ASSERT_GT(e->StartSound(s, 0), 0);
        Listen(vxVec3(0.0f, 0.0f, 0.0f), 1);
        MixOnce();
        EXPECT_EQ(e->channels[0].lastVolume > 0.0f, c.heard) << c.flags << " " << c.emitterKey;
        e->Free(true);
    }
}

TEST_F(SoundWorldTest, ALoopingShaderWithALeadinStreams) {
    // Kept compressed, so both play through the decoders: 440 Hz, a quarter second each.
    s_decompressionLimit.SetInteger(0);
    // The limit is 0 only while these two samples load, because the choice between a hardware
    // buffer and streaming shows in the loaded sample (inHardwareBuffer). It goes back to 6 right
    // after.
    files.Put("sound/in.ogg", FixtureBytes("sine_44100_1ch.ogg"));
    files.Put("sound/loop.ogg", FixtureBytes("sine_22050_1ch.ogg"));
    vxSoundSample* leadin = soundSystemLocal.sampleCache->FindSound("sound/in.ogg", false);
    vxSoundSample* loop = soundSystemLocal.sampleCache->FindSound("sound/loop.ogg", false);
    s_decompressionLimit.SetInteger(6);
    ASSERT_FALSE(loop->inHardwareBuffer);
    vxSoundShader* s = Shader("loop", {loop}, 1.0f, 30.0f, SSF_LOOPING, leadin);
    Listen();
    vxSoundEmitterLocal* e = Emitter(vxVec3(10.0f, 0.0f, 0.0f));
    ASSERT_GT(e->StartSound(s, 0), 0);
    // The channel begins on the lead-in; the loop entry takes over once the lead-in's values run
    // out.
    EXPECT_EQ(e->channels[0].sample, leadin);
    Listen();
    MixOnce();
    const vxEmitterChannel& c = e->channels[0];
    ALint looping = -1, queued = 0;
    alGetSourcei(c.source, AL_LOOPING, &looping);
    alGetSourcei(c.source, AL_BUFFERS_QUEUED, &queued);
    // OpenAL must not loop the source itself: that would repeat queued buffers, lead-in included.
    // The looping is done while the buffers are filled, and streamPosition counts the values
    // already handed over, three buffers' worth after the first mix.
    EXPECT_EQ(looping, AL_FALSE);
    EXPECT_EQ(queued, 3);
    EXPECT_EQ(c.streamPosition, 3 * MIXBUFFER_SAMPLES);
    // The lead-in's 11,025 values, then the loop over and over: the tone never stops.
    const std::vector<float> heard = Render(3 * MIXBUFFER_SAMPLES);
    for (int at : {1000, 9000, 15000, 20000}) {
        // Each window covers 4096 frames from its start. The one at 9000 spans the join of lead-in
        // and loop at 11,025, and the one at 20000 spans the loop's first repeat at 22,050, so a
        // gap at either seam would weaken the 440 Hz tone. The offset is doubled because the
        // frames are stereo.
        EXPECT_GT(Goertzel(heard.data(), 2 * at, 2, 4096, 440.0), 0.5) << at;
    }
}

// Runs the same beep twice, on a sound system started with and then without the reverb send, so
// that the tail can be put down to the send alone.
TEST_F(SoundWorldTest, TheDefaultReverbLeavesATailOnlyWithTheSend) {
    for (bool reverb : {true, false}) {
        SCOPED_TRACE(reverb);
        // The world goes before the system it belongs to is shut down; the fixture's StartSound
        // then brings both up again for this pass.
        delete world;
        soundSystemLocal.Shutdown();
        StartSound(reverb);
        if (reverb) {
            files.Put("efxs/r.efx", "Version 1\nreverb default\n{\n\t\"decay time\" 8\n\t\"reverb\" 1000\n}\n");
            ASSERT_TRUE(soundSystemLocal.reverbs.LoadFile("efxs/r.efx"));
            soundSystemLocal.reverbsLoaded = true;
            s_alReverbGain.SetFloat(1.0f);
        }
        // The beep is 2205 values, a twentieth of a second, and does not loop, so its dry sound
        // ends early in the render.
        vxSoundShader* s = Shader(reverb ? "beep" : "beep2", {Tone("sound/beep.wav", 2205)}, 1.0f, 30.0f);
        Listen();
        vxSoundEmitterLocal* e = Emitter(vxVec3(30.0f, 0.0f, 0.0f));
        ASSERT_GT(e->StartSound(s, 0), 0);
        Listen();
        MixOnce();
        const std::vector<float> heard = Render(4 * 4410);
        // Sums both sides from frame 8820 onwards, four times the beep's length, where only reverb
        // can still be sounding.
        const double tail = Energy(heard, 0, 2 * 4410) + Energy(heard, 1, 2 * 4410);
        if (reverb) {
            EXPECT_NE(world->reverbEffect, 0u);
            EXPECT_GT(tail, 0.0);
        } else {
            EXPECT_EQ(tail, 0.0);
        }
        // Guards the pass without reverb: a silent tail proves nothing unless the beep itself was
        // heard.
        EXPECT_GT(Energy(heard, 0) + Energy(heard, 1), 0.0);
        // Undoes the reverb settings, which would otherwise reach the next pass and later tests.
        s_alReverbGain.SetFloat(0.5f);
        soundSystemLocal.reverbs.Clear();
        soundSystemLocal.reverbsLoaded = false;
    }
}

TEST_F(SoundWorldTest, StartSoundRefusesAndChooses) {
    vxSoundSample* a = Tone("sound/a.wav", 44100);
    vxSoundSample* b = Tone("sound/b.wav", 44100, 500.0);
    vxSoundShader* two = Shader("two", {a, b});
    vxSoundShader* once = Shader("once", {a}, 1.0f, 20.0f, SSF_PLAY_ONCE);
    vxSoundShader* nodups = Shader("nodups", {a, b}, 1.0f, 20.0f, SSF_NO_DUPS);
    vxSoundShader* empty = Shader("empty", {});
    Listen();
    vxSoundEmitterLocal* e = Emitter(vxVec3(10.0f, 0.0f, 0.0f));

    EXPECT_EQ(e->StartSound(nullptr, 0), 0);
    EXPECT_EQ(e->StartSound(empty, 0), 0);
    // Diversity 1.0 picks entry 0; 0.5 the second; the length is in milliseconds.
    EXPECT_EQ(e->StartSound(two, 0, 1.0f), 1000);
    EXPECT_EQ(e->channels[0].sample, a);
    // A shader is refused a second start at the same sound time, even with another diversity;
    // moving the clock by 8 is enough to allow it.
    EXPECT_EQ(e->StartSound(two, 0, 0.5f), 0) << "already started this block";
    soundSystemLocal.soundTime += 8;
    EXPECT_EQ(e->StartSound(two, 0, 0.5f), 1000);
    EXPECT_EQ(e->channels[1].sample, b);
    // no_dups moves off a sample that a channel holds.
    EXPECT_EQ(e->StartSound(nodups, 0, 0.0f), 1000);
    // Both samples are held by now, a by channel 0 and b by channel 1, and the start still
    // succeeds and lands on b: no_dups steers the choice but does not refuse the sound.
    EXPECT_EQ(e->channels[2].sample, b);
    EXPECT_GT(e->StartSound(once, 0), 0);
    // With the clock moved on, the refusal below cannot come from the same-block rule; it comes
    // from the play-once flag.
    soundSystemLocal.soundTime += 8;
    EXPECT_EQ(e->StartSound(once, 0), 0) << "play once";
    // Eight channels at most.
    for (int i = 4; i < 8; i++) {
        // Channels 0 to 3 are taken by the four starts above, so these fill 4 to 7. The clock must
        // move before each start because the shader is the same.
        soundSystemLocal.soundTime += 8;
        EXPECT_GT(e->StartSound(two, 0), 0);
    }
    soundSystemLocal.soundTime += 8;
    EXPECT_EQ(e->StartSound(two, 0), 0) << "no channels available";

    // A channel number replaces only the first running sound on it.
    vxSoundEmitterLocal* f = Emitter(vxVec3(10.0f, 0.0f, 0.0f));
    // Starts on channel number 0 pile up, as the eight above did, while a start on any other
    // number, here 3, first stops a sound already on it.
    f->StartSound(two, 3, 0.0f);
    soundSystemLocal.soundTime += 8;
    f->StartSound(two, 0, 0.5f);
    // Set by hand, since a second StartSound on number 3 would replace the first sound instead of
    // leaving two on the number.
    f->channels[1].channelNumber = 3;
    soundSystemLocal.soundTime += 8;
    f->StartSound(two, 3, 0.5f);
    EXPECT_TRUE(f->channels[0].active) << "the replacement took the freed first channel";
    EXPECT_EQ(f->channels[0].sample, b);
    EXPECT_TRUE(f->channels[1].active) << "the second sound on the number keeps playing";

    // A stereo sample of 88,200 values lasts a second.
    vxSoundShader* st = Shader("stereo", {Tone("sound/st.wav", 44100, 1000.0, 2)});
    vxSoundEmitterLocal* g = Emitter(vxVec3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(g->StartSound(st, 0), 1000);
}

TEST_F(SoundWorldTest, FadesRampInDecibels) {
    // The fields are start time, end time, start volume and end volume. Before the start the first
    // volume holds, from the end on the last one, and between them the decibels run linearly: at
    // 150, half way, -10 and -30 give -20.
    vxVolumeFade fade{100, 200, -10.0f, -30.0f};
    EXPECT_EQ(fade.VolumeAt(50), -10.0f);
    EXPECT_EQ(fade.VolumeAt(150), -20.0f);
    EXPECT_EQ(fade.VolumeAt(200), -30.0f);
    // A zeroed fade has no length, so it must mean 0 dB at any time and not divide by that length.
    vxVolumeFade none{};
    EXPECT_EQ(none.VolumeAt(0), 0.0f);
    EXPECT_EQ(none.VolumeAt(123456), 0.0f);

    vxSoundShader* s = Shader("tone", {Tone("sound/tone.wav", 44100)});
    Listen();
    vxSoundEmitterLocal* e = Emitter(vxVec3(10.0f, 0.0f, 0.0f));
    e->StartSound(s, 2);
    e->FadeSound(2, -20.0f, 1.0f);
    const vxVolumeFade first = e->channels[0].fade;
    // Fades count 44 values to the millisecond, so one second is 1000 * 44 = 44,000 and not
    // 44,100.
    EXPECT_EQ(first.endTime - first.startTime, 44000);
    EXPECT_EQ(first.startTime, static_cast<int>(soundSystemLocal.soundTime) + 8192);
    soundSystemLocal.soundTime += 8192;
    // Number 0 reaches the sound on channel 2 as well. Had the repeat been taken as a new fade,
    // its start would have moved 8192 later with the clock, and a game that asks for the same fade
    // every frame would never finish it.
    e->FadeSound(0, -20.0f, 1.0f);
    EXPECT_EQ(e->channels[0].fade.startTime, first.startTime) << "the same fade again changes nothing";

    world->FadeSoundClasses(1, -6.0f, 0.5f);
    EXPECT_EQ(world->classFades[1].endTime - world->classFades[1].startTime, 22000);
    EXPECT_THROW(world->FadeSoundClasses(4, 0.0f, 1.0f), vxTestError);
    // A class from the game's overrides that no shader can name uses class 0.
    world->classFades[0] = vxVolumeFade{0, 0, -60.0f, -60.0f};
    e->channels[0].parms.soundClass = 9;
    Listen();
    MixOnce();
    // As a factor -60 dB would be 0.001, yet the volume must be exactly 0: a sound that quiet
    // counts as silent.
    EXPECT_EQ(e->channels[0].lastVolume, 0.0f);
}

// A map's fade time may be anything: the emitter's and the class's fades take the same held
// length, and a huge one late in the clock ends at the clock's end rather than wrapping into
// the past.
TEST_F(SoundWorldTest, HugeAndNegativeFadeTimesAreHeld) {
    vxSoundShader* s = Shader("tone", {Tone("sound/tone.wav", 44100)});
    Listen();
    vxSoundEmitterLocal* e = Emitter(vxVec3(10.0f, 0.0f, 0.0f));
    e->StartSound(s, 2);
    // The length is held to INT_MAX / 88 = 24,403,223 milliseconds, which at 44 values each is
    // 1,073,741,812, just under half the int range. 100,000 seconds is 100,000,000 milliseconds,
    // so it already meets the limit.
    const int longest = (INT_MAX / 88) * 44;
    struct Case {
        float seconds;
        int length;
    };
    const Case cases[] = {{100000.0f, longest}, {1e30f, longest}, {-1e30f, -longest}, {NAN, 0}, {0.5f, 22000}};
    for (const Case& c : cases) {
        // From 0 the longest fade fits whole. From the late start at most 100,000 values remain
        // before INT_MAX, so the huge fades are cut to what is left while the half second's 22,000
        // still fits.
        for (int startTime : {0, INT_MAX - 100000}) {
            soundSystemLocal.soundTime = startTime;
            world->FadeSoundClasses(1, -6.0f, c.seconds);
            const vxVolumeFade& fade = world->classFades[1];
            // Measured from the fade's own start time, which may lie ahead of the clock, and in 64
            // bits so that the check cannot overflow.
            EXPECT_EQ(static_cast<int64_t>(fade.endTime) - fade.startTime,
                      std::min<int64_t>(c.length, INT_MAX - static_cast<int64_t>(fade.startTime)))
                << c.seconds << " from " << startTime;
            e->FadeSound(2, -20.0f, c.seconds);
            const vxVolumeFade& own = e->channels[0].fade;
            EXPECT_EQ(static_cast<int64_t>(own.endTime) - own.startTime,
                      std::min<int64_t>(c.length, INT_MAX - static_cast<int64_t>(own.startTime)))
                << c.seconds << " from " << startTime;
            // Clears both fades because asking again for a fade that is already set changes
            // nothing, and the next pass could then be measured against the old one.
            world->classFades[1].ClearFade();
            e->channels[0].fade.ClearFade();
        }
    }
    soundSystemLocal.soundTime = 0;
}

TEST_F(SoundWorldTest, PortalPathsThroughThreeAreas) {
    vxThreeAreaWorld areas;
    delete world;
    // The fixture's world is replaced by one that asks areas for its portals; it must also be made
    // the playing world again.
    world = static_cast<vxSoundWorldLocal*>(soundSystemLocal.AllocSoundWorld(&areas));
    soundSystemLocal.SetPlayingSoundWorld(world);
    vxSoundShader* s = Shader("tone", {Tone("sound/tone.wav", 44100)}, 1.0f, 30.0f, SSF_LOOPING);
    struct Case {
        vxVec3 listener;
        vxVec3 emitter;
        int doorBits;
        // Path length in game units; 0 marks the off-axis case, where the path is only required to
        // be longer than the direct line.
        float heardUnits;
        // Where the sound seems to come from. Off axis, the far portal holds the point to its edge
        // at y = 32, and the line from there to the listener is 150 units long in x. The near
        // portal lies 50 of those from the listener, giving y = 32 * 50 / 150, about 10.67.
        vxVec3 heardOrigin;
    } cases[] = {
        // Same area: straight.
        {vxVec3(150, 0, 0), vxVec3(190, 0, 0), 0, 40.0f, vxVec3(190, 0, 0)},
        // Two portals: the path bends through both, heard from the portal into the listener's area.
        {vxVec3(-50, 0, 0), vxVec3(150, 0, 0), 0, 200.0f, vxVec3(0, 0, 0)},
        // Off axis the point slides inside the portal's edge.
        {vxVec3(-50, 0, 0), vxVec3(150, 200, 0), 0, 0.0f, vxVec3(0, 32.0f * 50.0f / 150.0f, 0)},
        // A closed door adds s_doorDistanceAdd (150).
        {vxVec3(-50, 0, 0), vxVec3(150, 0, 0), PS_BLOCK_VIEW, 350.0f, vxVec3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        areas.blocking[0] = c.doorBits;
        Listen(c.listener);
        vxSoundEmitterLocal* e = Emitter(c.emitter);
        e->StartSound(s, 0);
        // The path is worked out while the listener is placed, so the emitter needs another Listen
        // after its sound starts.
        Listen(c.listener);
        EXPECT_EQ(e->lastArea, areas.PointInArea(c.emitter));
        EXPECT_NEAR(e->heardOrigin.x, c.heardOrigin.x, 1e-3f);
        EXPECT_NEAR(e->heardOrigin.y, c.heardOrigin.y, 1e-3f);
        if (c.heardUnits > 0.0f) {
            EXPECT_NEAR(e->heardDistance, c.heardUnits * 0.0254f, 1e-3f);
        } else {
            EXPECT_GT(e->heardDistance, e->directDistance);
        }
        e->Free(true);
    }
    // Debug drawing goes to the render world.
    s_drawSounds.SetInteger(2);
    vxSoundEmitterLocal* e = Emitter(vxVec3(150, 0, 0));
    e->StartSound(s, 0);
    Listen(vxVec3(-50, 0, 0));
    // Switched off before the listener moves again, so the counts below come from a single
    // placement.
    s_drawSounds.SetInteger(0);
    EXPECT_EQ(areas.boxes, 1);
    EXPECT_EQ(areas.arrows, 1);
    ASSERT_EQ(areas.texts.size(), 2u);
    EXPECT_EQ(areas.texts[1].find("tone ("), 0u);
    // Outside the world the listener hears nothing and no source is touched.
    Listen(vxVec3(500, 0, 0));
    EXPECT_EQ(world->listenArea, -1);
    MixOnce();
    // Starts at -1 so that a query that writes nothing cannot pass for a gain of 0.
    float gain = -1.0f;
    alGetListenerf(AL_GAIN, &gain);
    EXPECT_EQ(gain, 0.0f);
    EXPECT_EQ(e->channels[0].source, 0u);
    // The world was built over areas, a local of this test, so it is deleted while areas is still
    // alive; the null keeps the pointer from being deleted twice.
    delete world;
    world = nullptr;
}

TEST_F(SoundWorldTest, ChannelSamplesLeadinLoopAndAnEmptyLoop) {
    vxSoundSample* leadin = Tone("sound/in.wav", 100, 500.0);
    vxSoundSample* loop = Tone("sound/loop.wav", 50, 2000.0);
    vxSoundShader* s = Shader("loop", {loop}, 1.0f, 30.0f, SSF_LOOPING, leadin);
    vxSoundEmitterLocal* e = Emitter(vxVec3(10.0f, 0.0f, 0.0f));
    ASSERT_GT(e->StartSound(s, 0), 0);
    vxEmitterChannel& c = e->channels[0];
    std::vector<float> got(300), in(100), lp(50);
    // Asks for values from 10 before the sound's start: got[0] to got[9] are silence, the 100
    // lead-in values follow from index 10, the 50 loop values from 110, and their repeat from 160.
    c.FillSamples(-10, 300, got.data());
    c.decoder->Decode(leadin, 0, 100, in.data());
    c.decoder->Decode(loop, 0, 50, lp.data());
    EXPECT_EQ(got[0], 0.0f);
    EXPECT_EQ(got[10 + 5], in[5]);
    EXPECT_EQ(got[10 + 100 + 7], lp[7]);
    EXPECT_EQ(got[10 + 100 + 50 + 7], lp[7]) << "the loop repeats";

    // A loop entry without samples plays silence instead of dividing by zero.
    loop->decodedValues = 0;
    // Filled with ones so that silence has to be written, not merely left in place.
    std::fill(got.begin(), got.end(), 1.0f);
    // Position 100 is just past the lead-in, so every value asked for belongs to the empty loop.
    c.FillSamples(100, 200, got.data());
    EXPECT_TRUE(std::all_of(got.begin(), got.begin() + 200, [](float v) { return v == 0.0f; }));
}

TEST_F(SoundWorldTest, GameTimeJumpsAndPausesMoveStartTimes) {
    vxSoundShader* s = Shader("tone", {Tone("sound/tone.wav", 44100)}, 1.0f, 30.0f, SSF_LOOPING);
    Listen(vxVec3(0, 0, 0), 1, 1000);
    vxSoundEmitterLocal* e = Emitter(vxVec3(10.0f, 0.0f, 0.0f));
    e->StartSound(s, 0);
    const int start = e->channels[0].startTime;
    Listen(vxVec3(0, 0, 0), 1, 1600);
    // The game clock jumped 600 ms, which is 600 * 44.1 = 26,460 values. Moving the start back by
    // that much puts the sound as far along as the game is.
    EXPECT_EQ(e->channels[0].startTime, start - 26460);

    world->Pause();
    EXPECT_TRUE(world->IsPaused());
    Listen(vxVec3(0, 0, 0), 1, 5000);
    EXPECT_EQ(world->gameTime, 1600) << "a paused world ignores the listener";
    soundSystemLocal.soundTime += 1000;
    world->UnPause();
    // The start moves forward by the 1000 values that passed during the pause, so the sound
    // resumes where it stopped.
    EXPECT_EQ(e->channels[0].startTime, start - 26460 + 1000);
}

TEST_F(SoundWorldTest, EmittersAreRecycledAndFreedWhenSilent) {
    vxSoundEmitterLocal* a = Emitter(vxVec3(0, 0, 0));
    vxSoundEmitterLocal* b = Emitter(vxVec3(0, 0, 0));
    // Indices given to emitters begin at 1. Index 0 yields null without an error, while a negative
    // index or one past the last emitter is an error.
    EXPECT_EQ(a->Index(), 1);
    EXPECT_EQ(b->Index(), 2);
    EXPECT_EQ(world->EmitterForIndex(0), nullptr);
    EXPECT_EQ(world->EmitterForIndex(2), b);
    EXPECT_THROW(world->EmitterForIndex(3), vxTestError);
    EXPECT_THROW(world->EmitterForIndex(-1), vxTestError);
    a->Free(false);
    // Without the immediate flag the emitter is only marked; the next Listen finds nothing
    // sounding on it and releases it, and only then may it be handed out again.
    EXPECT_EQ(a->releaseState, Releasing);
    Listen();
    EXPECT_EQ(a->releaseState, Released);
    EXPECT_EQ(Emitter(vxVec3(0, 0, 0)), a) << "released emitters are handed out first";

    s_constantAmplitude.SetFloat(0.5f);
    // The constant replaces the measured amplitude even though this emitter plays nothing, while
    // the shake amplitude below stays 0.
    EXPECT_EQ(a->CurrentAmplitude(), 0.5f);
    EXPECT_EQ(world->CurrentShakeAmplitudeForPosition(0, vxVec3(0, 0, 0)), 0.0f);
    s_constantAmplitude.SetFloat(-1.0f);
}

TEST_F(SoundWorldTest, AmplitudeIsMeasuredOncePerSoundTime) {
    vxSoundShader* s = Shader("flicker", {Tone("sound/tone.wav", 44100)}, 1.0f, 30.0f, SSF_LOOPING | SSF_NO_FLICKER);
    Listen();
    vxSoundEmitterLocal* e = Emitter(vxVec3(10, 0, 0));
    EXPECT_EQ(e->CurrentAmplitude(), 0.0f);
    e->StartSound(s, 0);
    // The 0 measured above is kept for that sound time, so the clock must move before the new
    // sound can be measured.
    soundSystemLocal.soundTime += 8;
    // Without flicker the values swing over the whole range: atan(65534 / 32767) / (pi / 4).
    const float full = std::atan(2.0f) / (3.14159265f / 4.0f);
    EXPECT_NEAR(e->CurrentAmplitude(), full, 1e-5f);
    // Allowing flicker would change a fresh measurement; the same result shows that nothing is
    // measured twice at one sound time.
    e->channels[0].parms.soundShaderFlags &= ~SSF_NO_FLICKER;
    EXPECT_NEAR(e->CurrentAmplitude(), full, 1e-5f) << "cached for this sound time";
}

TEST_F(SoundWorldTest, TestSoundPlaysOnTheLocalEmitter) {
    vxSoundShader* s = Shader("tone", {Tone("sound/tone.wav", 44100)});
    Listen();
    cmdSystem->BufferCommandText(EXEC_NOW, "testSound tone");
    ASSERT_NE(world->localEmitter, nullptr);
    const vxEmitterChannel& c = world->localEmitter->channels[0];
    EXPECT_TRUE(c.active);
    EXPECT_EQ(c.shader, s);
    EXPECT_EQ(c.channelNumber, 1);
    EXPECT_TRUE(c.parms.soundShaderFlags & SSF_GLOBAL);
    // Another local sound on any channel stops the first.
    soundSystemLocal.soundTime += 8;
    world->PlayLocalShader("tone");
    EXPECT_TRUE(world->localEmitter->channels[0].active);
    // An empty second channel shows that the new sound took the place of the old one instead of
    // joining it.
    EXPECT_FALSE(world->localEmitter->channels[1].active);
    world->PlayLocalShader("");
    EXPECT_FALSE(world->localEmitter->channels[0].active);
}

TEST_F(SoundWorldTest, DecoderInfoAndListingNeedAPlayingWorld) {
    vxSoundShader* s = Shader("tone", {Tone("sound/tone.wav", 44100)}, 1.0f, 30.0f, SSF_LOOPING);
    Listen();
    vxSoundEmitterLocal* e = Emitter(vxVec3(10, 0, 0));
    e->StartSound(s, 0);
    std::vector<float> values(64);
    // Pulls values by hand so that the channel has a decoder at work to report; this test never
    // mixes.
    e->channels[0].FillSamples(0, 64, values.data());
    soundDecoderInfo_t info;
    const int first = soundSystemLocal.GetSoundDecoderInfo(-1, info);
    // The handle is emitter index times 8 plus channel, here emitter 1, channel 0. Passing -1
    // begins the walk, passing the last handle continues it, and -1 comes back when no decoder is
    // left.
    EXPECT_EQ(first, 1 * 8 + 0);
    EXPECT_EQ(std::string(info.name.c_str()), "sound/tone.wav");
    EXPECT_TRUE(info.looping);
    EXPECT_EQ(soundSystemLocal.GetSoundDecoderInfo(first, info), -1);

    testCommon.Reset();
    cmdSystem->BufferCommandText(EXEC_NOW, "listSoundDecoders");
    EXPECT_NE(testCommon.printed.find("  0 decoding "), std::string::npos) << testCommon.printed;
    EXPECT_NE(testCommon.printed.find("1 active decoders\n"), std::string::npos);

    soundSystemLocal.SetPlayingSoundWorld(nullptr);
    testCommon.Reset();
    EXPECT_EQ(soundSystemLocal.GetSoundDecoderInfo(-1, info), -1);
    cmdSystem->BufferCommandText(EXEC_NOW, "listSoundDecoders");
    // The direct query and the listing command leave two warnings between them, and the listing
    // still prints its total.
    EXPECT_EQ(testCommon.warnings.size(), 2u);
    EXPECT_NE(testCommon.printed.find("0 decoders\n"), std::string::npos);
}

}  // namespace
