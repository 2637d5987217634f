// The sample cache: names, the default tone for missing and unusable files, what stays in
// memory and what goes to OpenAL, down-sampling, the level-load cycle, reloading, the listing
// and the report.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/MemoryReport.h"
#include "framework/files/FileSystem.h"
#include "sound/SoundCache.h"
#include "sound/SoundSystemLocal.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// The requested device name is ignored, so whatever name the sound system asks for it gets a
// loopback device.
ALCdevice* OpenLoopback(const ALCchar*) { return vxLoopback().openDevice(nullptr); }
const ALCchar* NoDevices() { return nullptr; }
// SetDeviceSeam takes this by address, so it has static lifetime and stays valid until TearDown
// passes nullptr.
const vxSoundDeviceSeam loopbackSeam = {OpenLoopback, NoDevices, vxLoopback::Attributes()};

// Runs the real sound system against in-memory files and a loopback device. SetUp starts it and
// takes its sampleCache; the tests then put files, look them up through that cache and read the
// sample's fields, the text captured in testCommon, or OpenAL itself.
class SoundCacheTest : public testing::Test {
protected:
    vxMemoryFileSystem files;
    // Declared after files, so it is constructed once files exists and destroyed while files is
    // still alive.
    vxScopedGlobal<vxFileSystem> useFiles{fileSystem, &files};

    void SetUp() override {
        soundSystemLocal.SetDeviceSeam(&loopbackSeam);
        soundSystemLocal.Init();
        // A fatal failure in SetUp keeps the test body from running, so no test dereferences a
        // null cache.
        ASSERT_NE(soundSystemLocal.sampleCache, nullptr);
        cache = soundSystemLocal.sampleCache;
        // Startup text is dropped here because the tests compare printed output exactly and count
        // warnings.
        testCommon.Reset();
    }
    void TearDown() override {
        // Shutdown runs while the seam is still installed. The console variables outlive the
        // fixture, so the values a test changed are put back for the next one.
        soundSystemLocal.Shutdown();
        soundSystemLocal.SetDeviceSeam(nullptr);
        s_force22kHz.SetBool(false);
        s_decompressionLimit.SetInteger(6);
    }

    // values counts 16-bit values across every channel, not frames: Wav(1000, 44100, 2) holds 500
    // stereo pairs. The ramp i * 3 fits a short up to 10,923 values. bits goes into the spec
    // alone; the values handed over are 16-bit whatever it says.
    static std::string Wav(int values, int rate = 44100, int channels = 1, int bits = 16) {
        std::vector<short> v(static_cast<size_t>(values));
        for (int i = 0; i < values; i++)
            v[static_cast<size_t>(i)] = static_cast<short>(i * 3);
        WavSpec spec;
        spec.rate = rate;
        spec.channels = channels;
        spec.bits = bits;
        return MakeWav(spec, LittleValues(v));
    }
    // Checks the stand-alone tone that replaces a file: 16,384 values of two bytes make 32,768
    // bytes, held both in an OpenAL buffer and in nonCacheData.
    static void ExpectDefault(const vxSoundSample* s, const char* what) {
        EXPECT_TRUE(s->isDefault) << what;
        EXPECT_EQ(s->decodedValues, 16384) << what;
        EXPECT_EQ(s->dataBytes, 32768) << what;
        EXPECT_EQ(s->format.wFormatTag, 0) << what;
        EXPECT_EQ(s->format.nChannels, 1) << what;
        EXPECT_EQ(s->format.nSamplesPerSec, 44100u) << what;
        EXPECT_TRUE(s->inHardwareBuffer) << what;
        // ASSERT returns from this helper alone, which protects the reads of tone below; the
        // calling test carries on.
        ASSERT_NE(s->nonCacheData, nullptr) << what;
        const short* tone = reinterpret_cast<const short*>(s->nonCacheData);
        EXPECT_EQ(tone[0], 0);
        EXPECT_EQ(tone[32], 16384);  // pair 16 is a quarter turn
        EXPECT_EQ(tone[33], 16384);
        // Values come in equal pairs, and pair n is sin(pi * 0.03125 * n) * 16384, so a cycle
        // takes 64 pairs. Index 10 is pair 5: sin(0.491) * 16384 is 7723 after truncation.
        EXPECT_EQ(tone[10], static_cast<short>(std::sin(M_PI * 0.03125 * 5) * 16384));
    }

    vxSoundCache* cache = nullptr;
};

TEST_F(SoundCacheTest, NamesAreFoundInAnyCaseAndWithEitherSlash) {
    files.Put("sound/door.wav", Wav(100));
    vxSoundSample* a = cache->FindSound("Sound\\DOOR.wav", false);
    // The stored name is the normalised one, lower case with forward slashes, which is why the
    // second spelling finds the same object.
    EXPECT_EQ(a->name, "sound/door.wav");
    EXPECT_EQ(cache->FindSound("sound/door.wav", false), a);
    EXPECT_FALSE(a->isDefault);
    EXPECT_EQ(cache->SampleByIndex(0), a);
    // The index one past the end and a negative index both give null instead of reading outside
    // the list.
    EXPECT_EQ(cache->SampleByIndex(cache->GetNumObjects()), nullptr);
    EXPECT_EQ(cache->SampleByIndex(-1), nullptr);
    // "\xC4" is lowered too.
    EXPECT_EQ(cache->FindSound("sound/\xC4.wav", false)->name, "sound/\xE4.wav");
}

TEST_F(SoundCacheTest, MissingAndUnusableFilesGiveTheDefaultTone) {
    vxSoundSample* missing = cache->FindSound("sound/none.wav", false);
    ExpectDefault(missing, "missing");
    // A timestamp of -1 marks a file that was not found. Absence is silent, whereas a file that
    // exists but can't be used warns, as the cases below show.
    EXPECT_EQ(missing->timestamp, -1);
    EXPECT_TRUE(testCommon.warnings.empty());

    struct Case {
        const char* name;
        std::string bytes;
        // A fragment that has to appear in the warning, so the rest of its wording may change
        // without breaking the test.
        const char* reason;
    };
    // Each entry spoils one thing. The three-channel file has 99 values so that they divide into
    // 33 whole frames and the channel count is the sole reason to refuse it.
    const Case cases[] = {
        {"sound/8bit.wav", Wav(100, 44100, 1, 8), "8 bits"},
        {"sound/48k.wav", Wav(100, 48000), "48000 Hz"},
        {"sound/3ch.wav", Wav(99, 44100, 3), "3 channels"},
        {"sound/cut.wav", Wav(100).substr(0, 20), "cut"},
        {"sound/empty.wav", "", "empty"},
        {"sound/garbled.ogg", "OggS" + std::string(200, '\x01'), "OGG"},
        {"sound/noise.mp3", std::string(2000, '\x44'), "MP3"},
    };
    for (const Case& c : cases) {
        files.Put(c.name, c.bytes);
        // Cleared on each pass, so the count of one below belongs to this file and not to those
        // before it.
        testCommon.Reset();
        ExpectDefault(cache->FindSound(c.name, false), c.name);
        ASSERT_EQ(testCommon.warnings.size(), 1u) << c.name;
        EXPECT_NE(testCommon.warnings[0].find(c.name), std::string::npos) << testCommon.warnings[0];
        EXPECT_NE(testCommon.warnings[0].find(c.reason), std::string::npos) << testCommon.warnings[0];
    }
}

// An OGG or MP3 found beside a .wav name is refused for its rate under its own name.
TEST_F(SoundCacheTest, CompressedFilesAtAnUnsupportedRateAreNamedInTheWarning) {
    // The Vorbis identification header's rate word follows "\x01vorbis", the version and the
    // channel count; the reader does not check the page's checksum.
    std::string ogg = FixtureBytes("sine_44100_1ch.ogg");
    // The rate lies 12 bytes past this match: 7 for the marker, 4 for the version and 1 for the
    // channel count.
    const size_t id = ogg.find("\x01vorbis");
    ASSERT_NE(id, std::string::npos);
    const uint32_t rate = 48000;
    for (int i = 0; i < 4; i++) {
        // The rate is written low byte first: 48000 is 0xBB80, so the bytes are 80, BB, 00, 00.
        ogg[id + 12 + i] = static_cast<char>((rate >> (8 * i)) & 0xff);
    }
    // Silent MPEG-1 layer III frames at 48 kHz, 32 kbit/s, mono: 96 bytes each.
    std::string mp3;
    for (int frame = 0; frame < 8; frame++) {
        // A layer III frame takes 144 * 32000 / 48000 = 96 bytes, the 4-byte header plus 92 zeros.
        // The size must be exact for the next header to be found where the previous frame ends.
        mp3 += std::string("\xff\xfb\x14\xc0", 4) + std::string(92, '\0');
    }
    struct Case {
        const char* sample;
        const char* file;
        std::string bytes;
    };
    const Case cases[] = {{"sound/vorbis48.wav", "sound/vorbis48.ogg", ogg}, {"sound/mp48.wav", "sound/mp48.mp3", mp3}};
    for (const Case& c : cases) {
        files.Put(c.file, c.bytes);
        testCommon.Reset();
        // The lookup uses the .wav name although just the compressed file exists, so the warning
        // can name c.file only if the cache reports what it really opened.
        ExpectDefault(cache->FindSound(c.sample, false), c.file);
        ASSERT_EQ(testCommon.warnings.size(), 1u) << c.file;
        const std::string expected =
            std::string("sound file '") + c.file + "': unsupported format: 1 channels, 16 bits, 48000 Hz";
        EXPECT_NE(testCommon.warnings[0].find(expected), std::string::npos) << testCommon.warnings[0];
    }
}

TEST_F(SoundCacheTest, ShortCompressedSamplesGoToOpenALAndLongOnesStayCompressed) {
    files.Put("sound/short.ogg", FixtureBytes("sine_44100_1ch.ogg"));
    files.Put("sound/long.ogg", FixtureBytes("sine_44100_2ch.ogg"));
    files.Put("sound/tiny.mp3", FixtureBytes("sine_11025_1ch.mp3"));
    vxSoundSample* s = cache->FindSound("sound/short.ogg", false);
    EXPECT_TRUE(s->inHardwareBuffer);
    EXPECT_EQ(s->nonCacheData, nullptr);
    // The tag still names the source format, 2 for OGG and 3 for MP3, even though the sample was
    // decoded into an OpenAL buffer.
    EXPECT_EQ(s->format.wFormatTag, 2);
    EXPECT_EQ(s->decodedValues, 11025);
    ASSERT_NE(s->amplitudeTable, nullptr);
    // 11,025 values in blocks of 512: 22 entries, each a minimum and a maximum; the sine is at
    // half scale.
    EXPECT_LT(s->amplitudeTable[2 * 10], -15000);
    // Block n keeps its minimum at 2n and its maximum at 2n + 1, so this is the maximum of values
    // 5120 to 5631.
    EXPECT_GT(s->amplitudeTable[2 * 10 + 1], 15000);
    // The last block, 21, is partial: 11,025 - 21 * 512 leaves 273 values. The bound catches a
    // maximum taken from beyond the end of the data.
    EXPECT_LE(s->amplitudeTable[2 * 21 + 1], 16500);
    ALint size = 0;
    alGetBufferi(s->alBuffer, AL_SIZE, &size);
    EXPECT_EQ(size, 11025 * 2);

    vxSoundSample* m = cache->FindSound("sound/tiny.mp3", false);
    EXPECT_TRUE(m->inHardwareBuffer);
    EXPECT_EQ(m->format.wFormatTag, 3);
    // The length is in 44.1 kHz samples, four for each value at 11,025 Hz. Integer division makes
    // it 2756 * 4 = 11,024.
    EXPECT_EQ(m->LengthIn44kSamples(), 11025 / 4 * 4);

    // Set before the lookup, because the choice between decoding and keeping the file compressed
    // is made when the sample loads.
    s_decompressionLimit.SetInteger(0);
    vxSoundSample* l = cache->FindSound("sound/long.ogg", false);
    EXPECT_FALSE(l->inHardwareBuffer);
    EXPECT_EQ(l->format.wFormatTag, 2);
    ASSERT_NE(l->nonCacheData, nullptr);
    // For a sample kept compressed, dataBytes is the size of the file, and the memory holds the
    // file byte for byte.
    EXPECT_EQ(l->dataBytes, static_cast<int>(files.files["sound/long.ogg"].size()));
    EXPECT_EQ(memcmp(l->nonCacheData, files.files["sound/long.ogg"].data(), static_cast<size_t>(l->dataBytes)), 0);
    // The streamed message is evaluated only when the check fails, so warnings[0] is not read from
    // an empty list.
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
}

TEST_F(SoundCacheTest, Force22kHzHalvesOnlyPcmAt44kHz) {
    s_force22kHz.SetBool(true);
    files.Put("sound/mono.wav", Wav(1000));
    files.Put("sound/stereo.wav", Wav(1000, 44100, 2));
    files.Put("sound/c.ogg", FixtureBytes("sine_44100_1ch.ogg"));
    vxSoundSample* mono = cache->FindSound("sound/mono.wav", false);
    // Half of 1000 values remain, at two bytes each, so dataBytes is 1000 and the byte rate 22050
    // * 2 = 44,100.
    EXPECT_EQ(mono->decodedValues, 500);
    EXPECT_EQ(mono->dataBytes, 1000);
    EXPECT_EQ(mono->format.nSamplesPerSec, 22050u);
    EXPECT_EQ(mono->format.nAvgBytesPerSec, 44100u);
    vxSoundSample* stereo = cache->FindSound("sound/stereo.wav", false);
    // Values are counted over both channels: 1000 become 500, which is 250 stereo pairs.
    EXPECT_EQ(stereo->decodedValues, 500);
    EXPECT_EQ(cache->FindSound("sound/c.ogg", false)->format.nSamplesPerSec, 44100u);
}

TEST_F(SoundCacheTest, LevelLoadsPurgeWhatTheNewLevelDoesNotUse) {
    // Two bytes short of 2k, yet the report below says 1k, so the sizes are cut down to whole
    // kilobytes and not rounded.
    files.Put("sound/kept.wav", Wav(1023));  // 2,046 bytes
    files.Put("sound/dropped.wav", Wav(600));
    vxSoundSample* kept = cache->FindSound("sound/kept.wav", false);
    vxSoundSample* dropped = cache->FindSound("sound/dropped.wav", false);
    // Clears the reference marks. A lookup during the load sets the mark again, and EndLevelLoad
    // purges what is left unmarked, here dropped.wav.
    cache->BeginLevelLoad();
    EXPECT_TRUE(cache->IsInLevelLoad());
    EXPECT_FALSE(kept->referencedThisLevel);
    cache->FindSound("sound/kept.wav", false);
    testCommon.Reset();
    cache->EndLevelLoad();
    EXPECT_EQ(testCommon.printed,
              "----- vxSoundCache::EndLevelLoad -----\n    1k referenced\n    1k purged\n"
              "----------------------------------------\n");
    EXPECT_FALSE(kept->purged);
    EXPECT_TRUE(dropped->purged);
    // Purging releases the OpenAL buffer but keeps the sample object, so pointers held elsewhere
    // still refer to the same sound when it loads again.
    EXPECT_EQ(dropped->alBuffer, 0u);
    // A purged sample loads again when it is asked for.
    EXPECT_EQ(cache->FindSound("sound/dropped.wav", false), dropped);
    EXPECT_FALSE(dropped->purged);
    EXPECT_TRUE(dropped->inHardwareBuffer);
    // An on-demand sample is not loaded by its lookups.
    files.Put("sound/later.wav", Wav(10));
    vxSoundSample* later = cache->FindSound("sound/later.wav", true);
    // purged also describes a sample that has not been loaded yet, not just one that was thrown
    // out.
    EXPECT_TRUE(later->purged);
    EXPECT_EQ(later->alBuffer, 0u);
}

TEST_F(SoundCacheTest, ReloadTouchesOnlyChangedFiles) {
    files.Put("sound/a.wav", Wav(100), 5);
    vxSoundSample* a = cache->FindSound("sound/a.wav", false);
    // The buffer name serves as evidence: if it is unchanged after Reload, the sample was not
    // uploaded again.
    const unsigned int buffer = a->alBuffer;
    testCommon.Reset();
    a->Reload(false);
    EXPECT_EQ(testCommon.printed, "");
    EXPECT_EQ(a->alBuffer, buffer);
    // The third argument is the file's timestamp. Going from 5 to 6 is what makes Reload(false)
    // read the file again.
    files.Put("sound/a.wav", Wav(200), 6);
    a->Reload(false);
    EXPECT_EQ(testCommon.printed, "reloading sound/a.wav\n");
    EXPECT_EQ(a->decodedValues, 200);
    EXPECT_EQ(a->timestamp, 6);
}

TEST_F(SoundCacheTest, ListSoundsAndTheMemoryReport) {
    files.Put("sound/big.wav", Wav(5000, 22050, 2));
    files.Put("sound/small.wav", Wav(100));
    cache->FindSound("sound/big.wav", false);
    cache->FindSound("sound/small.wav", false);
    cache->FindSound("sound/gone.wav", false);
    testCommon.Reset();
    // EXEC_NOW runs the command inside the call, so its output can be compared at once. The
    // argument filters by name: of three samples one is listed, and the totals cover just that
    // one.
    cmdSystem->BufferCommandText(EXEC_NOW, "listSounds big");
    EXPECT_EQ(testCommon.printed,
              "ST 22kHz    227ms     9kB  WAV sound/big.wav\n"
              "       1 total sounds\n"
              "    5000 total samples loaded\n"
              "       0 kB total system memory used\n");
    testCommon.Reset();
    cmdSystem->BufferCommandText(EXEC_NOW, "listSounds nothing");
    EXPECT_EQ(testCommon.printed,
              "       0 total sounds\n       0 total samples loaded\n       0 kB total system memory used\n");

    memoryReport_t report;
    report.mapName = "maps/test";
    soundSystemLocal.PrintMemInfo(&report);
    // The missing sound counts with its default tone of 32,768 bytes, beside 5000 * 2 and 100 * 2
    // bytes for the real files.
    EXPECT_EQ(report.soundBytes, 10000 + 200 + 32768);
    // The report is named after the map and lists the largest sample first, not in the order of
    // loading; the tone of gone.wav therefore leads.
    EXPECT_EQ(files.written["maps/test_sounds.txt"],
              "     32,768 sound/gone.wav\r\n     10,000 sound/big.wav\r\n        200 sound/small.wav\r\n\r\n"
              "Total sound bytes allocated:      42,968\r\n");
}

}  // namespace
