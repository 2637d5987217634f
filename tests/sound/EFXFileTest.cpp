// Reverb files on a loopback device with EFX: the conversions and limits read back from
// OpenAL, the lexer errors and that a broken file leaves no effects behind, lookups, and the
// level-load cycle that finds a map's file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/CVarSystem.h"
#include "sound/EFXFile.h"
#include "sound/SoundSystemLocal.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// Runs the real sound system against an in-memory file system and a software device supplied
// through a seam, so effect values can be read back from OpenAL without audio hardware. The
// fixture starts the system, fetches the EFX getters, and tears down in reverse order while the
// context still exists. Most tests put text into the memory files, load it through the fixture's
// own effect file object, then query the resulting effect ids. The last test instead drives the
// sound system's own object through its level-load calls.
ALCdevice* OpenLoopback(const ALCchar*) { return vxLoopback().openDevice(nullptr); }
const ALCchar* NoDevices() { return nullptr; }
// The sound system is handed this by pointer, so it has static lifetime and TearDown unhooks it
// only after Shutdown.
const vxSoundDeviceSeam loopbackSeam = {OpenLoopback, NoDevices, vxLoopback::Attributes()};

class EFXFileTest : public testing::Test {
protected:
    // Declared before the two overrides, so it is built before they point at it and destroyed
    // after them.
    vxMemoryFileSystem files;
    vxScopedGlobal<vxFileSystem> useFiles{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> useLibFiles{vxLib::fileSystem, &files};

    void SetUp() override {
        soundSystemLocal.SetDeviceSeam(&loopbackSeam);
        soundSystemLocal.Init();
        ASSERT_EQ(soundSystemLocal.IsEFXAvailable(), 1);
        // EFX functions are an OpenAL extension, so they are looked up at run time, after Init has
        // brought up the device.
        getEffectf = reinterpret_cast<LPALGETEFFECTF>(alGetProcAddress("alGetEffectf"));
        getEffectfv = reinterpret_cast<LPALGETEFFECTFV>(alGetProcAddress("alGetEffectfv"));
        getEffecti = reinterpret_cast<LPALGETEFFECTI>(alGetProcAddress("alGetEffecti"));
        ASSERT_NE(getEffectf, nullptr);
        // Drops whatever startup printed or warned, because tests compare the exact number of
        // warnings.
        testCommon.Reset();
    }
    void TearDown() override {
        // Clear deletes OpenAL effects, so it has to run before Shutdown ends the context they
        // belong to.
        reverbs.Clear();
        soundSystemLocal.Shutdown();
        soundSystemLocal.SetDeviceSeam(nullptr);
        // The level-load test turns this on; resetting it keeps the setting from leaking into
        // later tests.
        s_useEAXReverb.SetBool(false);
    }

    // Loads "Version 1" and a block named "test" with the given property lines.
    unsigned int LoadOne(const std::string& properties) {
        files.Put("efxs/one.efx", "Version 1\nreverb test\n{\n" + properties + "\n}\n");
        // Loops call this repeatedly on one object with the same block name, and a lookup takes
        // the first match, so the results hold only if a load discards the effects of the previous
        // one. Non-fatal checks are used because gtest's ASSERT macros need a void function.
        EXPECT_TRUE(reverbs.LoadFile("efxs/one.efx"));
        unsigned int effect = 0;
        EXPECT_TRUE(reverbs.LookupEffect("test", &effect));
        return effect;
    }
    // The error message a load raises; empty when it raised none.
    std::string LoadError(const std::string& text) {
        files.Put("efxs/bad.efx", text);
        try {
            reverbs.LoadFile("efxs/bad.efx");
        } catch (const std::exception& e) {
            return e.what();
        }
        // Also reached when LoadFile returns false without throwing.
        return "";
    }

    vxEFXFile reverbs;
    LPALGETEFFECTF getEffectf = nullptr;
    LPALGETEFFECTFV getEffectfv = nullptr;
    LPALGETEFFECTI getEffecti = nullptr;
};

// Levels are hundredths of a decibel, turned into gain as 10^(value * 0.0005), then limited to
// what OpenAL accepts. Room 500 would give about 1.78 and is cut to 1; reflections 1000 would give
// 3.162 and is cut to 3.16; air absorption -1000 would give 0.316 and is raised to 0.892.
TEST_F(EFXFileTest, PropertiesAreConvertedAndLimited) {
    struct {
        const char* line;
        ALenum param;
        float expected;
    } cases[] = {
        {"\"room\" -10000", AL_EAXREVERB_GAIN, powf(10.0f, -5.0f)},
        {"\"room\" 500", AL_EAXREVERB_GAIN, 1.0f},
        {"\"room hf\" -2000", AL_EAXREVERB_GAINHF, powf(10.0f, -2000 * 0.0005f)},
        {"\"room lf\" -1000", AL_EAXREVERB_GAINLF, powf(10.0f, -1000 * 0.0005f)},
        {"\"reflections\" 1000", AL_EAXREVERB_REFLECTIONS_GAIN, 3.16f},
        {"\"reflections\" -1000", AL_EAXREVERB_REFLECTIONS_GAIN, powf(10.0f, -0.5f)},
        {"\"reverb\" 2000", AL_EAXREVERB_LATE_REVERB_GAIN, 10.0f},
        {"\"environment size\" 2", AL_EAXREVERB_DENSITY, 0.5f},
        {"\"environment size\" 7.5", AL_EAXREVERB_DENSITY, 1.0f},
        {"\"air absorption hf\" -1000", AL_EAXREVERB_AIR_ABSORPTION_GAINHF, 0.892f},
        {"\"air absorption hf\" -5.0", AL_EAXREVERB_AIR_ABSORPTION_GAINHF, powf(10.0f, -5.0f * 0.0005f)},
        {"\"environment diffusion\" 0.25", AL_EAXREVERB_DIFFUSION, 0.25f},
        {"\"decay time\" 3.5", AL_EAXREVERB_DECAY_TIME, 3.5f},
        {"\"decay hf ratio\" 0.5", AL_EAXREVERB_DECAY_HFRATIO, 0.5f},
        {"\"decay lf ratio\" 1.5", AL_EAXREVERB_DECAY_LFRATIO, 1.5f},
        {"\"reflections delay\" 0.1", AL_EAXREVERB_REFLECTIONS_DELAY, 0.1f},
        {"\"reverb delay\" 0.05", AL_EAXREVERB_LATE_REVERB_DELAY, 0.05f},
        {"\"echo time\" 0.2", AL_EAXREVERB_ECHO_TIME, 0.2f},
        {"\"echo depth\" 0.3", AL_EAXREVERB_ECHO_DEPTH, 0.3f},
        {"\"modulation time\" 1", AL_EAXREVERB_MODULATION_TIME, 1.0f},
        {"\"modulation depth\" 0.4", AL_EAXREVERB_MODULATION_DEPTH, 0.4f},
        {"\"hf reference\" 4000", AL_EAXREVERB_HFREFERENCE, 4000.0f},
        {"\"lf reference\" 200", AL_EAXREVERB_LFREFERENCE, 200.0f},
        {"\"room rolloff factor\" 2", AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, 2.0f},
        {"\"environment\" 5 \"decay time\" 2", AL_EAXREVERB_DECAY_TIME, 2.0f},
    };
    for (const auto& c : cases) {
        unsigned int effect = LoadOne(c.line);
        // No expected value is negative, so a query that writes nothing cannot pass.
        float value = -1.0f;
        getEffectf(effect, c.param, &value);
        EXPECT_FLOAT_EQ(value, c.expected) << c.line;
    }
    // OpenAL rejects out-of-range values with a warning, so an empty list shows the limits were
    // applied before the values were set.
    EXPECT_TRUE(testCommon.warnings.empty());

    unsigned int pans = LoadOne("\"reflections pan\" 0.1 0.2 0.3\n\"reverb pan\" -0.5 0 0.5");
    float v[3] = {};
    getEffectfv(pans, AL_EAXREVERB_REFLECTIONS_PAN, v);
    EXPECT_FLOAT_EQ(v[0], 0.1f);
    EXPECT_FLOAT_EQ(v[2], 0.3f);
    getEffectfv(pans, AL_EAXREVERB_LATE_REVERB_PAN, v);
    EXPECT_FLOAT_EQ(v[0], -0.5f);
    EXPECT_FLOAT_EQ(v[2], 0.5f);

    struct {
        const char* line;
        int limit;
    } flags[] = {{"\"flags\" 32", 1}, {"\"flags\" 31", 0}, {"\"flags\" 0x3f", 1}, {"\"flags\" none", 0}};
    // Only the bit worth 32 decides the limit: 31 has the five lower bits and gives 0, while 0x3f
    // is 31 + 32 and gives 1. The leading line sets the limit first, so a 0 proves the later line
    // actively cleared it.
    for (const auto& c : flags) {
        unsigned int effect = LoadOne(std::string("\"flags\" 32\n") + c.line);
        int limit = -1;
        getEffecti(effect, AL_EAXREVERB_DECAY_HFLIMIT, &limit);
        EXPECT_EQ(limit, c.limit) << c.line;
    }
}

// Decay time is passed on unlimited, unlike the gains. OpenAL allows at most 20 seconds, so 50
// fails with 0xa003, AL_INVALID_VALUE, and the effect stays usable.
TEST_F(EFXFileTest, ValuesOpenALRejectsWarnAndTheBlockGoesOn) {
    unsigned int effect = LoadOne("\"decay time\" 50\n\"echo depth\" 0.5");
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "alEffectf(AL_EAXREVERB_DECAY_TIME, 50.000) failed: 0xa003");
    float depth = 0.0f;
    // Echo depth defaults to 0, so 0.5 shows the property after the rejected one was still
    // applied.
    getEffectf(effect, AL_EAXREVERB_ECHO_DEPTH, &depth);
    EXPECT_FLOAT_EQ(depth, 0.5f);
}

TEST_F(EFXFileTest, BadFilesRaiseTheLexerErrorAndLeaveNoEffects) {
    struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"Version 2\n", "file efxs/bad.efx, line 1: vxEFXFile::LoadFile: Unknown file version"},
        {"Version 1\nreverb a\n{\n}\nreverb b\n{\n\"room\" -100\n\"bogus\" 1\n}\n",
         "file efxs/bad.efx, line 8: vxEFXFile::ReadEffect: Invalid parameter in reverb definition"},
        {"Version 1\nreverb a\n{\n}\nreverb b\n\"room\" -100\n}\n",
         "file efxs/bad.efx, line 6: vxEFXFile::ReadEffect: { not found, found room"},
        {"Version 1\nreverb a\n{\n\"room\" -100\n", "vxEFXFile::ReadEffect: EOF without closing brace"},
        {"Version 1\nreverb a\n{\n}\necho b\n{\n}\n", "vxEFXFile::ReadEffect: Unknown effect definition"},
        {"Version 1\nreverb a\n{\n\"room\" loud\n}\n", "file efxs/bad.efx, line 4"},
    };
    // Reloading a good file on every pass also shows that the object works again after a load has
    // thrown.
    for (const auto& c : cases) {
        // A good file first: its effects must not survive the broken one.
        LoadOne("\"room\" -100");
        std::string error = LoadError(c.text);
        // A substring match, so entries may leave out the file and line prefix or, as in the last
        // case, the message itself.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
        EXPECT_EQ(reverbs.NumEffects(), 0) << c.text;
        unsigned int effect = 0;
        EXPECT_FALSE(reverbs.LookupEffect("test", &effect));
        // Several cases complete block "a" before the error, so effects already built must be
        // discarded too.
        EXPECT_FALSE(reverbs.LookupEffect("a", &effect));
    }
}

TEST_F(EFXFileTest, TextTheLexerCannotReadEndsTheFile) {
    // The explicit length of 38 keeps the text past the two null bytes; without it the string
    // would end after 23 characters and block "b" would never be in the file.
    files.Put("efxs/nul.efx", std::string("Version 1\nreverb a\n{\n}\n\0\0reverb b\n{\n}\n", 38));
    EXPECT_TRUE(reverbs.LoadFile("efxs/nul.efx"));
    EXPECT_EQ(reverbs.NumEffects(), 1);
}

// Both cases return false without raising an error, whereas a wrong version number throws.
TEST_F(EFXFileTest, MissingFilesAndFilesWithoutVersionLoadNothing) {
    EXPECT_FALSE(reverbs.LoadFile("efxs/none.efx"));
    files.Put("efxs/plain.efx", "reverb a\n{\n}\n");
    EXPECT_FALSE(reverbs.LoadFile("efxs/plain.efx"));
    EXPECT_EQ(reverbs.NumEffects(), 0);
}

TEST_F(EFXFileTest, LookupTakesTheFirstOfANameWithCase) {
    files.Put("efxs/two.efx",
              "Version 1\nreverb Default\n{\n\"decay time\" 1\n}\nreverb Default\n{\n\"decay time\" 2\n}\n"
              "reverb \"big hall\"\n{\n}\n\n\n   \n");
    ASSERT_TRUE(reverbs.LoadFile("efxs/two.efx"));
    // Both "Default" blocks are kept, and the trailing blank lines add nothing.
    EXPECT_EQ(reverbs.NumEffects(), 3);
    unsigned int effect = 12345;
    EXPECT_FALSE(reverbs.LookupEffect("default", &effect));
    // A failed lookup leaves the caller's value untouched.
    EXPECT_EQ(effect, 12345u);
    ASSERT_TRUE(reverbs.LookupEffect("Default", &effect));
    float decay = 0.0f;
    getEffectf(effect, AL_EAXREVERB_DECAY_TIME, &decay);
    EXPECT_FLOAT_EQ(decay, 1.0f);
    EXPECT_TRUE(reverbs.LookupEffect("big hall", &effect));

    reverbs.Clear();
    LPALISEFFECT isEffect = reinterpret_cast<LPALISEFFECT>(alGetProcAddress("alIsEffect"));
    // The id still held is that of "big hall"; Clear must delete the OpenAL object as well as
    // forget the name.
    EXPECT_FALSE(isEffect(effect));
}

TEST_F(EFXFileTest, LevelLoadsFindTheMapsFileAndClearItAgain) {
    // SetUp started the system with reverb off, so it is restarted with the setting on before Init
    // runs.
    soundSystemLocal.Shutdown();
    s_useEAXReverb.SetBool(true);
    soundSystemLocal.Init();
    ASSERT_TRUE(soundSystemLocal.InitHW());
    files.Put("efxs/e1.efx", "Version 1\nreverb x\n{\n}\n");
    testCommon.Reset();
    soundSystemLocal.BeginLevelLoad();
    // The directory and extension are dropped: maps/game/e1.map leads to efxs/e1.efx.
    soundSystemLocal.EndLevelLoad("maps/game/e1.map");
    EXPECT_NE(testCommon.printed.find("sound: found efxs/e1.efx\n"), std::string::npos) << testCommon.printed;
    EXPECT_TRUE(soundSystemLocal.reverbsLoaded);
    EXPECT_EQ(soundSystemLocal.reverbs.NumEffects(), 1);

    soundSystemLocal.BeginLevelLoad();
    // The previous map's effects are gone as soon as the next load begins, before it is known
    // whether the new map has a file.
    EXPECT_EQ(soundSystemLocal.reverbs.NumEffects(), 0);
    soundSystemLocal.EndLevelLoad("maps/e2.map");
    EXPECT_NE(testCommon.printed.find("sound: missing efxs/e2.efx\n"), std::string::npos);
    EXPECT_FALSE(soundSystemLocal.reverbsLoaded);
}

}  // namespace
