// The sound system: start-up with and without a device, the device name rules, the source
// table, the decibel table, the sound clock and its mixing steps, block updates applied
// together, and a sample heard through a loopback device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "framework/CmdSystem.h"
#include "framework/files/FileSystem.h"
#include "sound/EmitterChannel.h"
#include "sound/SoundCache.h"
#include "sound/SoundSystemLocal.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// Runs the one global sound system against a loopback OpenAL device, an in-memory file system and
// a clock that tests set by hand, so results depend on neither hardware nor real time. SetUp
// installs these before a test calls Start, and TearDown shuts the system down before it takes the
// device seam away. Timing tests write fakeNow, call an update method and read the system's
// counters. The last two tests render frames on request and measure what would be heard. The
// console variables, the captured output and the list of opened devices are shared between tests,
// so SetUp resets them.
unsigned int fakeNow = 0;
// Given to the sound system as a plain function pointer, so time stands still until a test writes
// fakeNow.
unsigned int FakeClock() { return fakeNow; }

// Built on first use and then shared by the tests, so the OpenAL entry points are looked up once
// and not during static initialisation.
vxLoopback& Loopback() {
    static vxLoopback loopback;
    return loopback;
}

// Device names in the order they were asked for. A null name is stored as "(default)", since a
// std::string cannot be built from null.
std::vector<std::string> opened;
ALCdevice* OpenLoopback(const ALCchar* name) {
    opened.push_back(name ? name : "(default)");
    // The requested name is only recorded. A loopback device is opened whatever it says, so a test
    // can ask for "Other Device" without such hardware.
    return Loopback().openDevice(nullptr);
}
// OpenAL's list format: names end in a zero and an empty name ends the list. The literal's own
// terminator supplies that last zero.
const ALCchar* ListDevices() { return "Loopback Speakers\0Other Device\0"; }
const vxSoundDeviceSeam loopbackSeam = {OpenLoopback, ListDevices, vxLoopback::Attributes()};

class SoundSystemTest : public testing::Test {
protected:
    vxMemoryFileSystem files;
    // Declared after files and so destroyed before it. TearDown runs earlier still, so Shutdown
    // works with the in-memory files in place.
    vxScopedGlobal<vxFileSystem> useFiles{fileSystem, &files};

    void SetUp() override {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(Loopback().openDevice, nullptr) << "OpenAL without ALC_SOFT_loopback";
        opened.clear();
        fakeNow = 1000;
        soundSystemLocal.SetClock(FakeClock);
        soundSystemLocal.SetDeviceSeam(&loopbackSeam);
        // A static member, so a 1 found by an earlier test would otherwise carry over. The
        // no-sound test relies on reading -1 back.
        vxSoundSystemLocal::efxAvailable = -1;
        s_noSound.SetBool(false);
        s_device.SetString("default");
        testCommon.Reset();
    }
    void TearDown() override {
        // Some tests have already called Shutdown, and others never got a device open, so this
        // call must also work on a system that is already down. It comes before the seam is
        // removed.
        soundSystemLocal.Shutdown();
        soundSystemLocal.SetDeviceSeam(nullptr);
        soundSystemLocal.SetClock(Sys_MillisecondsForTests());
        s_noSound.SetBool(false);
        s_device.SetString("default");
    }
    // Hands back FakeClock, so the sound system keeps reading fakeNow between tests too.
    static unsigned int (*Sys_MillisecondsForTests())() { return FakeClock; }

    // Init must open the context before InitHW is called. A failed assertion leaves only this
    // helper, and the calling test goes on to its next line.
    void Start() {
        soundSystemLocal.Init();
        ASSERT_NE(soundSystemLocal.context, nullptr) << testCommon.printed;
        ASSERT_TRUE(soundSystemLocal.InitHW());
    }
    // EXEC_NOW runs the command inside the call, so its output can be checked on the next line.
    static void Run(const char* line) { cmdSystem->BufferCommandText(EXEC_NOW, line); }
};

TEST_F(SoundSystemTest, NoSoundOpensNothingAndStillRegistersTheCommands) {
    // Set before Init, which decides from it whether to open a device.
    s_noSound.SetBool(true);
    soundSystemLocal.Init();
    EXPECT_NE(testCommon.printed.find("Sound disabled with s_noSound 1 !\n"), std::string::npos);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(soundSystemLocal.sampleCache, nullptr);
    EXPECT_FALSE(soundSystemLocal.InitHW());
    // Still the value from SetUp: with no device opened, nothing was asked about effects.
    EXPECT_EQ(soundSystemLocal.IsEFXAvailable(), -1);
    // Drops the start-up text so that the command's output can be compared whole.
    testCommon.Reset();
    Run("listSounds");
    EXPECT_EQ(testCommon.printed, "No sound.\n");
    EXPECT_EQ(soundSystemLocal.AsyncUpdate(0), 0);
    EXPECT_EQ(soundSystemLocal.AsyncUpdateWrite(1000), 0);
}

TEST_F(SoundSystemTest, WithoutADeviceSoundIsDisabledAndTheEngineGoesOn) {
    soundSystemLocal.SetDeviceSeam(nullptr);  // the wave writer with no file to write
    soundSystemLocal.Init();
    EXPECT_NE(testCommon.printed.find("disabling sound\n"), std::string::npos) << testCommon.printed;
    EXPECT_EQ(soundSystemLocal.context, nullptr);
    EXPECT_EQ(soundSystemLocal.sampleCache, nullptr);
    EXPECT_FALSE(soundSystemLocal.InitHW());
    // Init still reaches its closing message after giving up on the device, so a missing device
    // does not stop start-up.
    EXPECT_NE(testCommon.printed.find("sound system initialized.\n"), std::string::npos);
}

TEST_F(SoundSystemTest, DeviceNamesAreMatchedWithoutCaseOrFallBackToTheDefault) {
    s_device.SetString("no such device");
    Start();
    EXPECT_NE(testCommon.printed.find("OpenAL: device no such device not found, using default\n"), std::string::npos)
        << testCommon.printed;
    // The unknown name is not passed on: the opener was called once, with null.
    EXPECT_EQ(opened, std::vector<std::string>{"(default)"});
    // The system has to be down before Start can bring it up again with another device name.
    soundSystemLocal.Shutdown();

    // The line break straight after the closing quote shows that neither device was marked
    // "(ACTIVE)".
    EXPECT_NE(
        testCommon.printed.find("OpenAL: found device 'Loopback Speakers'\nOpenAL: found device 'Other Device'\n"),
        std::string::npos);
    const char* list = "Other Device";
    const std::string shouted = "OTHER device";
    s_device.SetString(shouted.c_str());
    // The vector is compared whole below, so the "(default)" of the first start has to go.
    opened.clear();
    testCommon.Reset();
    Start();
    // The message uses the spelling from the device list, while the opener receives the spelling
    // of the setting, "OTHER device".
    EXPECT_NE(testCommon.printed.find(std::string("OpenAL: found device '") + list + "' (ACTIVE)\n"), std::string::npos)
        << testCommon.printed;
    EXPECT_EQ(opened, std::vector<std::string>{shouted});
}

TEST_F(SoundSystemTest, SourcesAreGeneratedAndEightHeldBack) {
    Start();
    EXPECT_NE(testCommon.printed.find("OpenAL: found 256 hardware voices\n"), std::string::npos) << testCommon.printed;
    // 256 sources less the 8 held back. The table entries from 248 to 255 still carry handles,
    // which is why index 255 can be read below.
    EXPECT_EQ(soundSystemLocal.sourceCount, 248);
    EXPECT_EQ(soundSystemLocal.IsEFXAvailable(), 1);
    EXPECT_NE(soundSystemLocal.alGenEffects, nullptr);
    EXPECT_NE(soundSystemLocal.alAuxiliaryEffectSlotf, nullptr);
    // Shutdown releases every source, the held-back ones too.
    const ALuint last = soundSystemLocal.sources[255].handle;
    // Proves that the held-back handle names a real source while the context is still there.
    ASSERT_TRUE(alIsSource(last));
    soundSystemLocal.Shutdown();
    // Shutdown puts the 8 held-back sources back into the count: 248 + 8 = 256.
    EXPECT_EQ(soundSystemLocal.sourceCount, 256);
    EXPECT_EQ(soundSystemLocal.sampleCache, nullptr);
    EXPECT_EQ(soundSystemLocal.device, nullptr);
}

TEST_F(SoundSystemTest, DecibelsToGainAtItsEdges) {
    Start();
    const vxSoundSystemLocal& s = soundSystemLocal;
    struct Case {
        float dB, gain;
    };
    // Six decibels double the gain, so 60 dB is ten doublings, 1024, and 12 dB is two, 4. At -60
    // dB and below the result is exactly 0, but -59.95 dB still gets the lowest table entry,
    // 1/1024.
    const Case cases[] = {{0.0f, 1.0f},
                          {-60.0f, 0.0f},
                          {-75.0f, 0.0f},
                          {6.0f, 2.0f},
                          {60.0f, 1024.0f},
                          {-6.0f, 0.5f},
                          {-59.95f, s.gainTable[0]},
                          {12.0f, 4.0f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(s.DecibelsToGain(c.dB), c.gain) << c.dB;
    }
    // The table starts at -60 dB and moves in tenths of a decibel: (6 + 60) * 10 = 660.
    EXPECT_EQ(s.DecibelsToGain(6.0f), s.gainTable[660]);
    EXPECT_EQ(s.gainTable[0], 1.0f / 1024.0f);
    // The conversions count 44 samples per millisecond, not 44.1: 44099 / 44 is 1002.25 and gives
    // 1002. Negative input is cut toward zero, so -45 gives -1 and not -2.
    EXPECT_EQ(vxSoundSystemLocal::SamplesToMs(44099), 1002);
    EXPECT_EQ(vxSoundSystemLocal::SamplesToMs(-45), -1);
    EXPECT_EQ(vxSoundSystemLocal::MsToSamples(1000), 44000);
}

TEST_F(SoundSystemTest, AcquireSourcePrefersFreeThenQuietOneShotsThenQuietLoopsThenOldAudibleOneShots) {
    Start();
    vxSoundSystemLocal& s = soundSystemLocal;
    const int n = s.sourceCount;
    // One channel per usable entry, plus the newcomer at the end. The table keeps pointers into
    // this vector, so it must not be resized.
    std::vector<vxEmitterChannel> channels(static_cast<size_t>(n) + 1);
    // Fill the table: every entry loud and looping, so nothing can be taken.
    for (int i = 0; i < n; i++) {
        channels[static_cast<size_t>(i)].lastVolume = 1.0f;
        // Free entries are handed out in index order. The two flags are looping and stereo.
        ASSERT_EQ(s.AcquireSource(&channels[static_cast<size_t>(i)], true, false), s.sources[i].handle) << i;
    }
    vxEmitterChannel& newcomer = channels.back();
    // With a loud loop in every usable entry nothing may be taken, and the answer is 0, which is
    // no source.
    EXPECT_EQ(s.AcquireSource(&newcomer, false, false), 0u);

    // Changes one table entry away from the loud loop that the cases start from.
    struct Entry {
        int index;
        bool looping;
        float volume;
        unsigned int startTime;
    };
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        int expected;
    };
    // 64 times below the lowest nonzero gain in the decibel table, so it counts as inaudible.
    const float quiet = 1.0f / 65536.0f;
    // The kind of sound outranks its age: in the second case the quiet loop at 7 is taken although
    // it started at 900 and the audible one-shot at 100. Age decides only within a kind, and an
    // audible one-shot that started at the current time, 1000, is not taken.
    const Case cases[] = {
        {"audible one-shot, the oldest", {{3, false, 1.0f, 500}, {9, false, 1.0f, 400}}, 9},
        {"quiet loop over audible one-shot", {{3, false, 1.0f, 100}, {7, true, quiet, 900}}, 7},
        {"quiet one-shot over quiet loop", {{7, true, quiet, 100}, {12, false, quiet, 900}}, 12},
        {"ties go to the lowest index", {{20, false, quiet, 300}, {5, false, quiet, 300}}, 5},
        {"as old as now is never older", {{4, false, 1.0f, 1000}}, -1},
    };
    for (const Case& c : cases) {
        // The previous case moved a source to the newcomer and changed the loser, so the whole
        // table and its channels are rebuilt before the next one.
        for (int i = 0; i < n; i++) {
            s.sources[i].looping = true;
            s.sources[i].startTime = 0;
            s.sources[i].channel = &channels[static_cast<size_t>(i)];
            s.sources[i].inUse = true;
            channels[static_cast<size_t>(i)] = vxEmitterChannel();
            channels[static_cast<size_t>(i)].lastVolume = 1.0f;
            channels[static_cast<size_t>(i)].active = true;
            channels[static_cast<size_t>(i)].source = s.sources[i].handle;
        }
        for (const Entry& e : c.entries) {
            s.sources[e.index].looping = e.looping;
            s.sources[e.index].startTime = e.startTime;
            channels[static_cast<size_t>(e.index)].lastVolume = e.volume;
        }
        // The last case ties with this value, and a taken entry must carry it as its new start
        // time.
        fakeNow = 1000;
        const ALuint got = s.AcquireSource(&newcomer, false, true);
        if (c.expected < 0) {
            EXPECT_EQ(got, 0u) << c.what;
            continue;
        }
        ASSERT_EQ(got, s.sources[c.expected].handle) << c.what;
        const vxEmitterChannel& loser = channels[static_cast<size_t>(c.expected)];
        // The loser must forget the handle, or two channels would drive the same source.
        EXPECT_EQ(loser.source, 0u) << c.what;
        if (s.sources[c.expected].looping) {
            EXPECT_TRUE(loser.pendingStart) << c.what;
        }
        const vxOpenALSource& entry = s.sources[c.expected];
        EXPECT_EQ(entry.channel, &newcomer) << c.what;
        EXPECT_TRUE(entry.inUse && entry.stereo && !entry.looping) << c.what;
        EXPECT_EQ(entry.startTime, 1000u) << c.what;
    }
    // A taken one-shot channel ends; releasing clears every entry of the handle.
    s.sources[2].looping = false;
    // Entry 2 is now the only quiet one-shot among loud loops, apart from entry 4, which the last
    // case left as an audible one-shot as new as the clock.
    s.sources[2].startTime = 10;
    channels[2].lastVolume = quiet;
    ASSERT_EQ(s.AcquireSource(&newcomer, true, false), s.sources[2].handle);
    EXPECT_TRUE(channels[2].ended);
    EXPECT_FALSE(channels[2].active);
    s.ReleaseSource(s.sources[2].handle);
    EXPECT_FALSE(s.sources[2].inUse);
    EXPECT_EQ(newcomer.source, 0u);
    // The entry just released is the only free one, so it is the one handed out again.
    EXPECT_EQ(s.AcquireSource(&newcomer, false, false), s.sources[2].handle);
}

TEST_F(SoundSystemTest, TheRingMixesOneBlockPerBlockOfWallClock) {
    Start();
    vxSoundSystemLocal& s = soundSystemLocal;
    // Counts are compared with this starting value, so blocks mixed during start-up do not matter.
    const int runs = s.stats.runs;
    // 1000 ms is sample 44,100: block 5 of the ring.
    EXPECT_GE(s.AsyncUpdate(1000), 0);
    EXPECT_EQ(s.stats.runs, runs + 1);
    // 44,100 / 8192 is 5.38, so block 5 is current and 6 is the next to write. The sound time is
    // the first sample of that next block, 49,152.
    EXPECT_EQ(s.nextWriteBlock, 6);
    EXPECT_EQ(s.soundTime, 6 * 8192);
    const int missed = s.stats.missedWindow;  // the first block came late from time 0
    fakeNow = 1100;                           // still block 5
    // 1100 ms is sample 48,510, still below 49,152, so the call returns without mixing.
    EXPECT_EQ(s.AsyncUpdate(1100), 0);
    EXPECT_EQ(s.stats.runs, runs + 1);
    fakeNow = 1115;  // sample 49,171: block 6
    s.AsyncUpdate(1115);
    EXPECT_EQ(s.stats.runs, runs + 2);
    EXPECT_EQ(s.soundTime, 7 * 8192);
    EXPECT_EQ(s.stats.missedWindow, missed);
    // Around the ring: block 9 leads to block 0 of the next turn.
    s.nextWriteBlock = 9;
    // Ten samples into block 9, in milliseconds. The cast can drop up to 44 samples, more than
    // that margin, so one millisecond is added: 1673 ms is sample 73,779, and block 9 starts at
    // 73,728.
    fakeNow = static_cast<unsigned int>((9 * 8192 + 10) / 44.1) + 1;
    // The argument is 0 here, yet block 9 is found: the ring position comes from the clock.
    s.AsyncUpdate(0);
    // A turn of the ring is 10 blocks of 8192, or 81,920 samples, so block 0 of the second turn
    // starts there.
    EXPECT_EQ(s.soundTime, 81920);
    EXPECT_EQ(s.ringWraps, 1);
}

TEST_F(SoundSystemTest, TheSoundClockNeverWraps) {
    Start();
    vxSoundSystemLocal& s = soundSystemLocal;
    // AsyncUpdateWrite rounds to a multiple of 8 samples.
    s.AsyncUpdateWrite(1000);
    // 44,100 / 8 is 5512.5, which goes up to 5513, and 5513 * 8 = 44,104.
    EXPECT_EQ(s.soundTime, 44104);
    EXPECT_EQ(s.nextWriteBlock, -1);
    EXPECT_EQ(s.CurrentSampleTime(), 44104);

    // Past the point where a 31-bit clock started over (11.8 hours).
    s.ringWraps = 0x70000000 / 81920 + 5;
    s.lastWritePos = 0;
    fakeNow = 0xfffffff0u;  // the millisecond clock itself wraps soon after
    // The division rounds down to 22,937 turns and the 5 added make 22,942. That is 1,879,408,640
    // samples, just above 0x70000000, which is 1,879,048,192.
    const int64_t before = static_cast<int64_t>(s.ringWraps) * 81920;
    s.nextWriteBlock = -1;
    s.AsyncUpdate(0);
    const int64_t first = s.soundTime;
    EXPECT_GT(first, before);
    EXPECT_GT(first, int64_t(0x70000000));
    int64_t last = first;
    for (int step = 0; step < 40; step++) {
        // A block lasts about 185.8 ms. The first step carries the 32-bit clock past its end, from
        // 0xfffffff0 to 174, and the sound time must not go back there.
        fakeNow += 190;  // a little over a block
        s.AsyncUpdate(0);
        EXPECT_GE(s.soundTime, last) << step;
        last = s.soundTime;
    }
    // 40 steps of 190 ms cover about 40.9 blocks. Asking for more than 30 leaves room for steps
    // that mix nothing.
    EXPECT_GT(last, first + 30 * 8192);

    // Without hardware the clock follows the wall clock at 176.4 per millisecond, in 64 bits.
    s.ShutdownHW();
    const int64_t a = s.CurrentSampleTime();
    fakeNow += 20u * 3600u * 1000u;
    const int64_t b = s.CurrentSampleTime();
    // 72,000,000 ms * 176.4 = 12,700,800,000, which does not fit in 32 bits. The product is
    // divided by 10 last, so no fraction is lost.
    EXPECT_EQ(b - a, int64_t(20) * 3600 * 1000 * 1764 / 10);
}

// Newer OpenAL Soft releases make context suspension a no-op (1.19 still defers with it), so
// a block's source changes are held with deferred updates, which every release honours.
TEST_F(SoundSystemTest, BlockUpdatesApplyTogether) {
    Start();
    ASSERT_NE(soundSystemLocal.alDeferUpdates, nullptr);
    // A tenth of a second holds exactly 100 cycles of 1000 Hz, so the loop joins without a jump.
    std::vector<short> tone(4410);
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = static_cast<short>(8000 * std::sin(2 * M_PI * 1000 * i / 44100.0));
    ALuint buffer = 0, source = soundSystemLocal.sources[0].handle;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, tone.data(), static_cast<ALsizei>(tone.size() * 2), 44100);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source, AL_LOOPING, AL_TRUE);
    // The source plays on at gain 0, so from here the gain alone decides whether a render is loud.
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcePlay(source);
    ALCdevice* device = soundSystemLocal.device;
    // The second of two renders, after OpenAL's gain ramp has settled.
    auto loud = [&]() {
        Loopback().Render(device, 1024);
        const std::vector<float> out = Loopback().Render(device, 1024);
        float peak = 0;
        for (float v : out)
            peak = std::max(peak, std::fabs(v));
        // Rendered values keep the 16-bit range. The tone peaks near 8000, so 100 separates it
        // clearly from silence.
        return peak > 100.0f;
    };
    EXPECT_FALSE(loud());
    alcSuspendContext(soundSystemLocal.context);
    alSourcef(source, AL_GAIN, 1.0f);
    // Recorded in the test report and not asserted, because the answer differs between OpenAL Soft
    // releases.
    RecordProperty("context_suspension_defers", loud() ? "no" : "yes");
    alcProcessContext(soundSystemLocal.context);
    alSourcef(source, AL_GAIN, 0.0f);
    EXPECT_FALSE(loud());
    soundSystemLocal.BeginBlock();
    alSourcef(source, AL_GAIN, 1.0f);
    // The gain is already set to 1, but the open block holds it back. The same value is heard once
    // EndBlock has run.
    EXPECT_FALSE(loud());
    soundSystemLocal.EndBlock();
    EXPECT_TRUE(loud());
    // OpenAL refuses to delete a buffer that is attached to a source, so the source is stopped,
    // then detached, then the buffer goes.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteBuffers(1, &buffer);
}

// A sample from the cache on an acquired source: silence before it plays, its tone after.
TEST_F(SoundSystemTest, ASamplePlayedOnAnAcquiredSourceIsHeard) {
    // One second at half the device's rate, so OpenAL has to resample it. The tone must still come
    // out at 1000 Hz.
    std::vector<short> tone(22050);
    for (size_t i = 0; i < tone.size(); i++)
        tone[i] = static_cast<short>(12000 * std::sin(2 * M_PI * 1000 * i / 22050.0));
    WavSpec spec;
    spec.rate = 22050;
    files.Put("sound/beep.wav", MakeWav(spec, LittleValues(tone)));
    files.Put("sound/lr.ogg", FixtureBytes("sine_22050_2ch.ogg"));
    Start();
    vxSoundSample* beep = soundSystemLocal.sampleCache->FindSound("sound/beep.wav", false);
    ASSERT_TRUE(beep->inHardwareBuffer);
    ASSERT_FALSE(beep->isDefault);
    vxEmitterChannel channel;
    const ALuint source = soundSystemLocal.AcquireSource(&channel, false, false);
    ASSERT_NE(source, 0u);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(beep->alBuffer));
    ALCdevice* device = soundSystemLocal.device;
    std::vector<float> out = Loopback().Render(device, 2048);
    // Attaching a buffer does not start it, so the frames must be exactly zero.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
    alSourcePlay(source);
    out = Loopback().Render(device, 4096);
    // The second argument picks the side, 0 for left and 1 for right, in interleaved frames. A
    // mono sample has to reach both.
    EXPECT_GT(Goertzel(out.data(), 0, 2, 4096, 1000.0), 0.8);
    EXPECT_GT(Goertzel(out.data(), 1, 2, 4096, 1000.0), 0.8);
    // OpenAL does not let the buffer of a playing source be changed, so it stops before the next
    // sample is attached.
    alSourceStop(source);

    // A short stereo OGG decoded at load keeps its left and right channels apart.
    vxSoundSample* lr = soundSystemLocal.sampleCache->FindSound("sound/lr.ogg", false);
    ASSERT_TRUE(lr->inHardwareBuffer);
    EXPECT_EQ(lr->nonCacheData, nullptr);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(lr->alBuffer));
    // Sends the two channels straight to their outputs without virtual speaker mixing, which could
    // leak one side into the other. The left side holds 440 Hz and the right 1320 Hz.
    alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    alSourcePlay(source);
    out = Loopback().Render(device, 4096);
    EXPECT_GT(Goertzel(out.data(), 0, 2, 4096, 440.0), 0.8);
    EXPECT_LT(Goertzel(out.data(), 0, 2, 4096, 1320.0), 0.05);
    EXPECT_GT(Goertzel(out.data(), 1, 2, 4096, 1320.0), 0.8);
    EXPECT_LT(Goertzel(out.data(), 1, 2, 4096, 440.0), 0.05);
    alSourceStop(source);
    // Detached so that the cache's buffer is no longer in use when TearDown shuts the system down.
    alSourcei(source, AL_BUFFER, 0);
    // The message is evaluated only on failure, when the list has a first entry to show.
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
}

}  // namespace
