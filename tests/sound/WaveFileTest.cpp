// Wave files: which file a name opens, PCM bytes to host order, and broken files, each of
// which fails with one warning naming the file and the reason and reads nothing outside it.
#include <gtest/gtest.h>

#include "framework/files/FileSystem.h"
#include "sound/SoundSystemLocal.h"
#include "sound/WaveFile.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// Feeds small sound files from memory through a wave reader and checks the format, counts, bytes
// and warnings that come back. The fixture points the global file system at its own memory store
// for the length of a test and empties the recorded warnings first, so a test sees just its own.
// The tests build RIFF bytes by hand or load encoded fixtures, put them under a name, then open
// that name. One setting, s_realTimeDecoding, decides whether OGG and MP3 arrive as stored bytes
// or as decoded values, and it outlives a single test.
class WaveFileTest : public testing::Test {
protected:
    vxMemoryFileSystem files;
    vxScopedGlobal<vxFileSystem> useFiles{fileSystem, &files};
    void SetUp() override { testCommon.Reset(); }
};

TEST_F(WaveFileTest, StoredLittleEndianValuesReachTheHostInOrder) {
    // 0x1234 and -2 stored little-endian; then the same bytes read as if stored big-endian.
    const std::string stored = std::string("\x34\x12\xfe\xff", 4);
    // Bytes 34 12 give 0x1234 and fe ff give 0xfffe, which is -2 as a signed short.
    files.Put("sound/le.wav", MakeWav({}, stored));
    files.Put("sound/be.wav", MakeWav({}, std::string("\x12\x34\xff\xfe", 4)));
    vxWaveFile wave;
    vxWaveFormat format;
    ASSERT_EQ(wave.Open("sound/le.wav", &format), 0);
    EXPECT_EQ(format.wFormatTag, 1);
    EXPECT_EQ(format.nChannels, 1);
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
    EXPECT_EQ(wave.ValueCount(), 2);
    EXPECT_EQ(wave.ByteCount(), 4);
    short values[2] = {};
    EXPECT_EQ(wave.Read(values, 4), 4);
    EXPECT_EQ(values[0], 0x1234);
    EXPECT_EQ(values[1], -2);
    // The same reader object is opened again on a second file. Its bytes 12 34 become 0x3412 and
    // ff fe become 0xfeff, or -257, so the reader must not guess the byte order from the content.
    ASSERT_EQ(wave.Open("sound/be.wav", &format), 0);
    EXPECT_EQ(wave.Read(values, 4), 4);
    EXPECT_EQ(values[0], 0x3412);
    EXPECT_EQ(values[1], -257);
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(WaveFileTest, ChunksBetweenFormatAndDataAreSkippedWhole) {
    // The LIST body holds the word "data": only chunk headers may be taken for chunks.
    std::string list = "LIST";
    PutLE32(list, 8);
    // The explicit length of 8 keeps the three zero bytes that a plain C string would drop. The
    // body looks like the header of a 2-byte data chunk, so a reader that searched for the word
    // instead of stepping over 8 + 8 bytes would report one value, not three.
    list += std::string("data\x02\x00\x00\x00", 8);
    files.Put("sound/list.wav", MakeWav({}, LittleValues({7, 8, 9}), list));
    vxWaveFile wave;
    ASSERT_EQ(wave.Open("sound/list.wav"), 0);
    EXPECT_EQ(wave.ValueCount(), 3);
    short values[3] = {};
    EXPECT_EQ(wave.Read(values, 6), 6);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[2], 9);
}

TEST_F(WaveFileTest, NameOpensTheOggTwinFirstThenWavThenMp3) {
    files.Put("sound/a.wav", MakeWav({}, LittleValues({1})));
    files.Put("sound/a.ogg", FixtureBytes("sine_44100_1ch.ogg"));
    files.Put("sound/b.mp3", FixtureBytes("sine_22050_1ch.mp3"));
    vxWaveFile wave;
    vxWaveFormat format;
    ASSERT_EQ(wave.Open("sound/a.wav", &format), 0);
    // Both a.wav and a.ogg exist, so the tag shows which one was opened: 2 is OGG left compressed,
    // 1 is OGG decoded on read. The expected value follows the setting because either mode is
    // allowed here.
    EXPECT_EQ(format.wFormatTag, s_realTimeDecoding.GetBool() ? 2 : 1);
    // There is no b.wav and no b.ogg, so the request for the wave name ends at b.mp3.
    ASSERT_EQ(wave.Open("sound/b.wav", &format), 0);
    EXPECT_EQ(format.wFormatTag, 3);
    EXPECT_EQ(format.nSamplesPerSec, 22050u);
    // Raw MP3 bytes arrive in file order.
    const std::string raw = files.files["sound/b.mp3"];
    std::string read(raw.size(), '\0');
    EXPECT_EQ(wave.Read(&read[0], static_cast<int>(raw.size())), static_cast<int>(raw.size()));
    EXPECT_EQ(read, raw);
    // Neither twin: opened as RIFF by its own name; missing gives -1 without a warning.
    EXPECT_EQ(wave.Open("sound/c.wav"), -1);
    EXPECT_TRUE(testCommon.warnings.empty());
}

TEST_F(WaveFileTest, DecodedOnReadOggAndMp3DeliverSixteenBitValues) {
    // With the setting off, the reader must hand over plain 16-bit values, which is why both
    // formats report tag 1 below.
    s_realTimeDecoding.SetBool(false);
    files.Put("sound/o.ogg", FixtureBytes("sine_22050_2ch.ogg"));
    files.Put("sound/m.mp3", FixtureBytes("sine_22050_2ch.mp3"));
    for (const char* name : {"sound/o.ogg", "sound/m.mp3"}) {
        vxWaveFile wave;
        vxWaveFormat format;
        ASSERT_EQ(wave.Open(name, &format), 0) << name;
        EXPECT_EQ(format.wFormatTag, 1) << name;
        EXPECT_EQ(format.nChannels, 2) << name;
        // A quarter second at 22,050 Hz: gapless lengths are exact.
        EXPECT_EQ(wave.ValueCount(), 22050 / 4 * 2) << name;
        // ValueCount covers both channels: 22050 / 4 is 5512 frames in whole numbers, so 11024
        // shorts or 22048 bytes.
        std::vector<short> values(static_cast<size_t>(wave.ValueCount()));
        EXPECT_EQ(wave.Read(values.data(), wave.ByteCount()), wave.ByteCount()) << name;
        std::vector<float> f(values.begin(), values.end());
        // The values are interleaved, so start 0 with stride 2 picks the left channel and start 1
        // the right. Different tones on the two sides, 440 and 1320 Hz, would expose swapped or
        // mixed channels.
        EXPECT_GT(Goertzel(f.data(), 0, 2, 4096, 440.0, 22050.0), 0.8) << name;
        EXPECT_GT(Goertzel(f.data(), 1, 2, 4096, 1320.0, 22050.0), 0.8) << name;
    }
    // The setting is global to the process, so it is turned on again for whatever test runs next.
    s_realTimeDecoding.SetBool(true);
    // The message part runs when the check fails, so warnings[0] is not touched on an empty list.
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
}

TEST_F(WaveFileTest, BrokenFilesFailWithOneWarningNamingFileAndReason) {
    const std::string values = LittleValues({1, 2, 3, 4});
    std::string notFmt = "RIFF";
    // The RIFF size counts what follows it: 4 bytes of WAVE, 8 of chunk header and 4 of body, 16
    // in all. The file is well formed and lacks nothing but the format chunk.
    PutLE32(notFmt, 4 + 8 + 4);
    notFmt += "WAVEJUNK";
    PutLE32(notFmt, 4);
    notFmt += "abcd";
    // One broken file: its name, its bytes, and a piece of text the warning must contain.
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const std::string wav = MakeWav({}, values);
    WavSpec floatSpec;
    floatSpec.tag = 3;
    floatSpec.bits = 32;
    // The plain header is 12 bytes of RIFF, 24 of format chunk and 8 of data header. Cutting at 10
    // breaks the first, at 30 the format body, and at 36 removes the data header. The last MakeWav
    // argument is the size the data chunk claims, so 100 stands against 8 stored bytes.
    const Case cases[] = {
        {"empty", "", "empty file"},
        {"cut", wav.substr(0, 10), "cut RIFF header"},
        {"cutfmt", wav.substr(0, 30), "fmt "},
        {"notwave", "RIFX" + wav.substr(4), "not a RIFF WAVE file"},
        {"nofmt", notFmt, "fmt "},
        {"float", MakeWav(floatSpec, values), "format tag 3"},
        {"huge", MakeWav({}, values, "", 0xffffffffLL), "runs past the end"},
        {"short", MakeWav({}, values, "", 100), "runs past the end"},
        {"odd", MakeWav({}, values.substr(0, 7)), "odd data size"},
        {"nodata", wav.substr(0, 36), "no \"data\" chunk"},
        {"garbled", std::string(300, '\x5a'), "not a RIFF WAVE file"},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("sound/") + c.name + ".wav";
        files.Put(name, c.bytes);
        // Cleared per case, so the count of one below belongs to this file alone.
        testCommon.Reset();
        vxWaveFile wave;
        EXPECT_EQ(wave.Open(name.c_str()), -1) << c.name;
        // An ASSERT, because the next lines index the first warning.
        ASSERT_EQ(testCommon.warnings.size(), 1u) << c.name;
        EXPECT_NE(testCommon.warnings[0].find(name), std::string::npos) << testCommon.warnings[0];
        EXPECT_NE(testCommon.warnings[0].find(c.reason), std::string::npos) << testCommon.warnings[0];
    }
    // Cut and garbled compressed files.
    const std::string ogg = FixtureBytes("sine_44100_1ch.ogg");
    const std::string mp3 = FixtureBytes("sine_44100_1ch.mp3");
    // A vendor length of 2^32 - 1 in the comment header: the library's own buffer would
    // overflow.
    std::string overflow = ogg;
    // The search starts at 4 to pass the first page's own marker at offset 0.
    const size_t page2 = overflow.find("OggS", 4);
    ASSERT_NE(page2, std::string::npos);
    // An Ogg page header is 27 bytes, the last of which counts the segment sizes that follow it.
    // With 17 segments the packet starts 27 + 17 = 44 bytes into the page. The cast keeps a count
    // above 127 from turning negative.
    const size_t comment = page2 + 27 + static_cast<unsigned char>(overflow[page2 + 26]);
    ASSERT_EQ(overflow.substr(comment, 7), "\x03vorbis");
    // Four bytes replace four, so everything after the vendor length keeps its offset.
    overflow.replace(comment + 7, 4, "\xff\xff\xff\xff");
    const Case compressed[] = {
        {"overflow.ogg", overflow, "OGG"},
        {"cut.ogg", ogg.substr(0, 40), "OGG"},
        {"garbled.ogg", "OggS" + std::string(500, '\x11'), "OGG"},
        {"empty.ogg", "", "empty file"},
        {"garbled.mp3", std::string(3000, '\x33'), "MP3"},
        {"empty.mp3", "", "empty file"},
    };
    for (const Case& c : compressed) {
        const std::string name = std::string("sound/") + c.name;
        // Emptied first because an OGG twin wins over the asked name: garbled.ogg left in place
        // would be opened when garbled.mp3 is the case being tested.
        files.files.clear();
        files.Put(name, c.bytes);
        testCommon.Reset();
        vxWaveFile wave;
        EXPECT_EQ(wave.Open(name.c_str()), -1) << c.name;
        ASSERT_EQ(testCommon.warnings.size(), 1u) << c.name;
        EXPECT_NE(testCommon.warnings[0].find(name), std::string::npos) << testCommon.warnings[0];
        EXPECT_NE(testCommon.warnings[0].find(c.reason), std::string::npos) << testCommon.warnings[0];
    }
}

}  // namespace
