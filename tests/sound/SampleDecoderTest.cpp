// The sample decoders: a window of any sample equals that slice of a whole decode (PCM, OGG
// and MP3, 11, 22 and 44 kHz, mono and stereo, across pieces and seeks), the rate shift, the
// change of sample, silence after a failure, and the memory of the streams open.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "framework/files/FileSystem.h"
#include "sound/SampleDecoder.h"
#include "sound/SoundCache.h"
#include "sound/SoundSystemLocal.h"
#include "sound/StbVorbis.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

class SampleDecoderTest : public testing::Test {
protected:
    void SetUp() override {
        soundCacheAllocator.Init();
        vxSampleDecoder::Init();
        testCommon.Reset();
    }
    void TearDown() override {
        for (auto& s : samples) {
            soundCacheAllocator.Free(s->nonCacheData);
            s->nonCacheData = nullptr;
        }
        samples.clear();
        vxSampleDecoder::Shutdown();
        soundCacheAllocator.Shutdown();
    }

    vxSoundSample* Sample(int tag, int rate, int channels, const std::string& bytes, int values) {
        samples.emplace_back(new vxSoundSample);
        vxSoundSample* s = samples.back().get();
        s->name = "test";
        s->format.wFormatTag = static_cast<uint16_t>(tag);
        s->format.nSamplesPerSec = static_cast<uint32_t>(rate);
        s->format.nChannels = static_cast<uint16_t>(channels);
        s->format.wBitsPerSample = 16;
        s->dataBytes = static_cast<int>(bytes.size());
        s->decodedValues = values;
        s->nonCacheData = soundCacheAllocator.Alloc(s->dataBytes);
        if (!bytes.empty()) {
            memcpy(s->nonCacheData, bytes.data(), bytes.size());
        }
        return s;
    }

    // A compressed fixture as the cache keeps it: raw bytes, length from opening it.
    vxSoundSample* Compressed(const std::string& fixture, int tag) {
        vxMemoryFileSystem files;
        vxScopedGlobal<vxFileSystem> useFiles{fileSystem, &files};
        files.Put("f/" + fixture, FixtureBytes(fixture));
        vxWaveFile wave;
        vxWaveFormat format;
        EXPECT_EQ(wave.Open(("f/" + fixture).c_str(), &format), 0);
        EXPECT_EQ(format.wFormatTag, tag);
        return Sample(tag, static_cast<int>(format.nSamplesPerSec), format.nChannels, FixtureBytes(fixture),
                      wave.ValueCount());
    }

    std::vector<std::unique_ptr<vxSoundSample>> samples;
};

std::vector<float> DecodeAll(vxSoundSample* sample) {
    std::vector<float> all(static_cast<size_t>(sample->LengthIn44kSamples()));
    vxSampleDecoder* decoder = vxSampleDecoderAlloc();
    decoder->Decode(sample, 0, static_cast<int>(all.size()), all.data());
    vxSampleDecoderFree(decoder);
    return all;
}

// Windows in an order that continues, jumps back and forward, and crosses decode pieces.
// libmpg123 starts its synthesis afresh at a seek, so MP3 values after one may differ by one
// step; windows that follow on are exact for every format.
void ExpectWindowsMatch(vxSoundSample* sample, const std::vector<float>& all, const char* what) {
    const float seekTolerance = sample->format.wFormatTag == 3 ? 1.0f : 0.0f;
    const int total = static_cast<int>(all.size());
    const int step = 8;  // a whole frame at every rate and channel count
    // OGG fails a decoder that reads past the end, so every window lies inside the sample.
    const int windows[][2] = {{0, 1000},          {1000, 3000}, {total / 2, total / 3},
                              {400, total - 400}, {16, 8},      {total - 800, 800}};
    vxSampleDecoder* decoder = vxSampleDecoderAlloc();
    int next = 0;
    for (const auto& w : windows) {
        const int offset = w[0] / step * step;
        const int count = w[1] / step * step;
        std::vector<float> window(static_cast<size_t>(count), 12345.0f);
        decoder->Decode(sample, offset, count, window.data());
        for (int i = 0; i < count; i++) {
            ASSERT_NEAR(window[static_cast<size_t>(i)], all[static_cast<size_t>(offset + i)],
                        offset == next ? 0.0f : seekTolerance)
                << what << " window " << offset << "+" << i;
        }
        next = offset + count;
    }
    EXPECT_EQ(decoder->GetSample(), sample);
    vxSampleDecoderFree(decoder);
}

TEST_F(SampleDecoderTest, WindowsEqualSlicesOfTheWholeDecode) {
    for (int rate : {11025, 22050, 44100}) {
        for (int channels : {1, 2}) {
            const std::string base = "sine_" + std::to_string(rate) + "_" + std::to_string(channels) + "ch";
            for (int tag : {2, 3}) {
                const std::string fixture = base + (tag == 2 ? ".ogg" : ".mp3");
                vxSoundSample* sample = Compressed(fixture, tag);
                ASSERT_EQ(sample->decodedValues, rate / 4 * channels) << fixture;
                const std::vector<float> all = DecodeAll(sample);
                // The tone is there, on each channel at its own frequency.
                const int frames = static_cast<int>(all.size()) / channels;
                EXPECT_GT(Goertzel(all.data(), 0, channels, frames - 64, 440.0), 0.8) << fixture;
                if (channels == 2) {
                    EXPECT_GT(Goertzel(all.data(), 1, 2, frames - 64, 1320.0), 0.8) << fixture;
                    EXPECT_LT(Goertzel(all.data(), 1, 2, frames - 64, 440.0), 0.05) << fixture;
                }
                ExpectWindowsMatch(sample, all, fixture.c_str());
            }
            // PCM of a ramp.
            std::vector<short> ramp(static_cast<size_t>(rate / 4 * channels));
            for (size_t i = 0; i < ramp.size(); i++)
                ramp[i] = static_cast<short>(i * 7);
            std::string bytes(reinterpret_cast<const char*>(ramp.data()), ramp.size() * 2);
            vxSoundSample* pcm = Sample(1, rate, channels, bytes, static_cast<int>(ramp.size()));
            ExpectWindowsMatch(pcm, DecodeAll(pcm), base.c_str());
        }
    }
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
}

TEST_F(SampleDecoderTest, RateShiftReadsHalfAsManySourceValues) {
    std::vector<short> ramp(200);
    for (size_t i = 0; i < ramp.size(); i++)
        ramp[i] = static_cast<short>(i);
    vxSoundSample* pcm = Sample(1, 22050, 1, std::string(reinterpret_cast<const char*>(ramp.data()), 400), 200);
    vxSampleDecoder* decoder = vxSampleDecoderAlloc();
    float out[100];
    decoder->Decode(pcm, 44, 100, out);
    for (int k = 0; k < 100; k++) {
        EXPECT_EQ(out[k], static_cast<float>(22 + k / 2)) << k;
    }
    vxSampleDecoderFree(decoder);
}

TEST_F(SampleDecoderTest, AnotherSampleOrFormatClearsTheDecoderFirst) {
    vxSoundSample* ogg = Compressed("sine_44100_1ch.ogg", 2);
    std::vector<short> ones(64, 1000);
    vxSoundSample* pcm = Sample(1, 44100, 1, std::string(reinterpret_cast<const char*>(ones.data()), 128), 64);
    vxSampleDecoder* decoder = vxSampleDecoderAlloc();
    float out[64];
    decoder->Decode(ogg, 0, 64, out);
    EXPECT_EQ(decoder->GetSample(), ogg);
    decoder->Decode(pcm, 0, 64, out);
    EXPECT_EQ(decoder->GetSample(), pcm);
    EXPECT_EQ(out[0], 1000.0f);
    EXPECT_EQ(out[63], 1000.0f);
    vxSampleDecoderFree(decoder);
}

// Streams take their memory as they open, with no reserve to run out of: many play at once,
// and the decoder memory counts exactly the arenas of those open.
TEST_F(SampleDecoderTest, ManyStreamsOpenAndTheDecoderMemoryCountsTheirArenas) {
    vxSoundSample* ogg = Compressed("sine_44100_1ch.ogg", 2);
    const std::vector<float> all = DecodeAll(ogg);
    const int before = vxSampleDecoder::GetNumUsedBlocks();
    std::vector<vxSampleDecoder*> decoders;
    for (int i = 0; i < 24; i++) {
        decoders.push_back(vxSampleDecoderAlloc());
        std::vector<float> out(256, 5.0f);
        decoders.back()->Decode(ogg, 512, 256, out.data());
        ASSERT_EQ(out, std::vector<float>(all.begin() + 512, all.begin() + 768)) << i;
    }
    EXPECT_EQ(vxSampleDecoder::GetNumUsedBlocks(), before + 24);
    EXPECT_EQ(vxSampleDecoder::GetUsedBlockMemory(), (before + 24) * VORBIS_ARENA_BYTES);
    for (vxSampleDecoder* decoder : decoders) {
        vxSampleDecoderFree(decoder);
    }
    EXPECT_EQ(vxSampleDecoder::GetNumUsedBlocks(), before);
}

TEST_F(SampleDecoderTest, GarbledStreamsGiveSilenceAndStaySilent) {
    vxSoundSample* ogg = Sample(2, 44100, 1, "OggS" + std::string(400, '\x07'), 1000);
    vxSoundSample* mp3 = Sample(3, 44100, 1, std::string(400, '\x07'), 1000);
    vxSoundSample* empty = Sample(1, 44100, 1, "", 0);
    for (vxSoundSample* s : {ogg, mp3, empty}) {
        vxSampleDecoder* decoder = vxSampleDecoderAlloc();
        for (int pass = 0; pass < 2; pass++) {
            std::vector<float> out(512, 5.0f);
            decoder->Decode(s, 0, 512, out.data());
            for (float v : out) {
                ASSERT_EQ(v, 0.0f) << s->format.wFormatTag;
            }
        }
        vxSampleDecoderFree(decoder);
    }
}

}  // namespace
