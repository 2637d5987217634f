// The level meter image: nothing before the hardware runs, the bars of a full-scale block
// with two and six speakers, the peak hold, and the waveform view.
#include <gtest/gtest.h>

#include <cstdint>

#include "sound/SoundSystemLocal.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

ALCdevice* OpenLoopback(const ALCchar*) { return vxLoopback().openDevice(nullptr); }
const ALCchar* NoDevices() { return nullptr; }
const vxSoundDeviceSeam loopbackSeam = {OpenLoopback, NoDevices, vxLoopback::Attributes()};

unsigned int meterNow = 1000;
unsigned int MeterClock() { return meterNow; }

class SoundMeterTest : public testing::Test {
protected:
    vxMemoryFileSystem files;
    vxScopedGlobal<vxFileSystem> useFiles{fileSystem, &files};

    void SetUp() override {
        meterNow = 1000;
        soundSystemLocal.SetClock(MeterClock);
        soundSystemLocal.SetDeviceSeam(&loopbackSeam);
    }
    void TearDown() override {
        soundSystemLocal.Shutdown();
        soundSystemLocal.SetDeviceSeam(nullptr);
        s_numberOfSpeakers.SetInteger(2);
        for (int& t : soundSystemLocal.meterTops)
            t = 0;
        for (int& t : soundSystemLocal.meterTopTimes)
            t = 0;
    }
    void Start(int speakers) {
        s_numberOfSpeakers.SetInteger(speakers);
        soundSystemLocal.Init();
        ASSERT_TRUE(soundSystemLocal.InitHW());
    }
    // Every speaker at the value given for it.
    static void Fill(int speakers, const float* values) {
        for (int i = 0; i < MIXBUFFER_SAMPLES; i++) {
            for (int j = 0; j < speakers; j++) {
                soundSystemLocal.finalMixBuffer[i * speakers + j] = (i & 1) ? values[j] : -values[j];
            }
        }
    }
    static uint32_t Pixel(const cinData_t& frame, int x, int row) {
        return reinterpret_cast<const uint32_t*>(frame.image)[row * 256 + x];
    }
    // The rows of column x that hold colour.
    static int Rows(const cinData_t& frame, int x, uint32_t colour) {
        int n = 0;
        for (int row = 0; row < 128; row++)
            n += Pixel(frame, x, row) == colour;
        return n;
    }
};

TEST_F(SoundMeterTest, NoImageBeforeTheHardwareRuns) {
    cinData_t frame = soundSystemLocal.ImageForTime(0, false);
    EXPECT_EQ(frame.imageWidth, 0);
    EXPECT_EQ(frame.imageHeight, 0);
    EXPECT_EQ(frame.image, nullptr);
}

TEST_F(SoundMeterTest, FullScaleBarsWithTwoAndSixSpeakers) {
    struct {
        int speakers;
        int spacing, width;
    } cases[] = {{2, 128, 63}, {6, 40, 20}};
    for (const auto& c : cases) {
        Start(c.speakers);
        const float full[6] = {32767, 32767, 32767, 32767, 32767, 32767};
        Fill(c.speakers, full);
        cinData_t frame = soundSystemLocal.ImageForTime(0, false);
        ASSERT_EQ(frame.imageWidth, 256);
        ASSERT_EQ(frame.imageHeight, 128);
        for (int j = 0; j < c.speakers; j++) {
            int x0 = j * c.spacing;
            // The bar fills every row; the peak mark takes the top one.
            EXPECT_EQ(Pixel(frame, x0, 0), 0xff00007fu) << j;
            EXPECT_EQ(Pixel(frame, x0 + c.width - 1, 0), 0xff00007fu) << j;
            EXPECT_EQ(Rows(frame, x0, 0xff00ff00), 127) << j;
            EXPECT_EQ(Pixel(frame, x0 + c.width, 127), 0u) << j;
        }
        soundSystemLocal.Shutdown();
        for (int& t : soundSystemLocal.meterTops)
            t = 0;
    }
}

TEST_F(SoundMeterTest, PeaksHoldThenFall) {
    Start(2);
    const float loud[2] = {20000, 0};  // meter 78: a green peak mark
    Fill(2, loud);
    cinData_t frame = soundSystemLocal.ImageForTime(0, false);
    EXPECT_EQ(Rows(frame, 0, 0xff00ff00), 78);  // y 0 .. 79, less the mark's 78 and 79
    EXPECT_EQ(Rows(frame, 0, 0xff007f00), 4);
    EXPECT_EQ(Pixel(frame, 0, 127 - 78), 0xff007f00u);
    // Silence lights y 0 and 1, both under the peak mark at the bottom.
    EXPECT_EQ(Rows(frame, 128, 0xff00ff00), 0);
    EXPECT_EQ(Rows(frame, 128, 0xff007f00), 4);
    EXPECT_EQ(Pixel(frame, 128, 124), 0xff007f00u);

    const float quiet[2] = {0, 0};
    Fill(2, quiet);
    meterNow += 2000;  // not yet past the hold
    frame = soundSystemLocal.ImageForTime(0, false);
    EXPECT_EQ(soundSystemLocal.meterTops[0], 78);
    meterNow += 1;
    soundSystemLocal.ImageForTime(0, false);
    EXPECT_EQ(soundSystemLocal.meterTops[0], 76);
}

TEST_F(SoundMeterTest, WaveformDrawsEachSpeakerAndThePeaks) {
    Start(2);
    for (int i = 0; i < MIXBUFFER_SAMPLES; i++) {
        soundSystemLocal.finalMixBuffer[i * 2] = 16384.0f;  // 32 frames of 0.5: sum 16, meter 63
        soundSystemLocal.finalMixBuffer[i * 2 + 1] = 0.0f;
    }
    cinData_t frame = soundSystemLocal.ImageForTime(0, true);
    // Speaker 0 at row 127; speaker 1 at row 64 is covered by the peak column.
    EXPECT_EQ(Pixel(frame, 0, 127), 0xff007f00u);
    EXPECT_EQ(Pixel(frame, 255, 127), 0xff007f00u);
    EXPECT_EQ(Rows(frame, 10, 0xff00007f), 126);  // rows 1 .. 126
    EXPECT_EQ(Pixel(frame, 10, 0), 0u);
}

}  // namespace
