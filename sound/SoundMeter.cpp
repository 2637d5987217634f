// The level meter: the speaker levels or the waveform of the last mixed block, drawn into a
// 256 x 128 image that the sound-window cinematic shows.
#include <cmath>
#include <cstring>

#include "framework/System.h"
#include "framework/Threads.h"
#include "sound/SoundSystemLocal.h"

// Turns the last mixed block into a picture on request: ImageForTime clears a buffer that it
// allocates once and reuses, then has either bars or a waveform drawn from finalMixBuffer. Both
// drawing methods keep held peaks in meterTops and meterTopTimes, indexed by speaker for the bars
// and by column for the waveform. A peak stays for a set time and then falls by two at a time on
// later draws, so its speed follows the rate of the calls.
extern vxCVar s_meterTopTime;

namespace {

const int METER_WIDTH = 256;
const int METER_HEIGHT = 128;
const uint32_t WAVE_COLOURS[7] = {0xff007f00, 0xff007f7f, 0xff00007f, 0xff00ff00,
                                  0xff00ffff, 0xff0000ff, 0xff00ffff};  // the last is for the peaks of six speakers

}  // namespace

cinData_t vxSoundSystemLocal::ImageForTime(int, bool waveform) {
    cinData_t frame = {0, 0, nullptr, 0};
    // Without running hardware the caller gets a zero size and a null image, and no buffer is
    // allocated.
    if (!hardwareRunning) {
        return frame;
    }
    Sys_EnterCriticalSection();
    if (!meterImage) {
        meterImage = new uint32_t[METER_WIDTH * METER_HEIGHT];
    }
    memset(meterImage, 0, METER_WIDTH * METER_HEIGHT * sizeof(uint32_t));
    int now = static_cast<int>(clock());
    int speakers = Speakers();
    // DrawWaveform indexes WAVE_COLOURS with the speaker count itself, so six is the most its
    // seven colours allow.
    if (speakers < 1) {
        speakers = 1;
    } else if (speakers > 6) {
        speakers = 6;
    }
    if (waveform) {
        DrawWaveform(speakers, now);
    } else {
        DrawLevels(speakers, now);
    }
    frame.imageWidth = METER_WIDTH;
    frame.imageHeight = METER_HEIGHT;
    // The pixels stay the sound system's: the next call overwrites them and ShutdownHW frees them.
    frame.image = reinterpret_cast<const unsigned char*>(meterImage);
    Sys_LeaveCriticalSection();
    return frame;
}

void vxSoundSystemLocal::DrawLevels(int speakers, int now) {
    const int xsize = speakers == 6 ? 20 : 63;
    const int spacing = speakers == 6 ? 40 : 128;
    for (int j = 0; j < speakers; j++) {
        float peak = 0.0f;
        for (int i = 0; i < MIXBUFFER_SAMPLES; i++) {
            float v = fabsf(finalMixBuffer[i * speakers + j]);
            if (v > peak) {
                peak = v;
            }
        }
        int level = static_cast<int>(peak);
        // A peak of 16384 gives 64; anything past 33023 is held at 128, the height of the image.
        int meter = level > 33023 ? 128 : level / 256;
        int x0 = j * spacing;
        for (int y = 0; y < METER_HEIGHT; y++) {
            uint32_t* row = meterImage + (METER_HEIGHT - 1 - y) * METER_WIDTH;
            for (int x = x0; x < x0 + xsize; x++) {
                row[x] = 0xff00ff00;
            }
            // Tested after the row is drawn, so a bar has meter + 2 rows up to the image's top,
            // and a silent speaker still shows two.
            if (y > meter) {
                break;
            }
        }
        if (meter > meterTops[j]) {
            meterTops[j] = meter;
            meterTopTimes[j] = now + s_meterTopTime.GetInteger();
        } else if (now > meterTopTimes[j] && meterTops[j] > 0) {
            meterTops[j] = meterTops[j] > 1 ? meterTops[j] - 2 : 0;
        }
    }
    for (int j = 0; j < speakers; j++) {
        int top = meterTops[j];
        uint32_t colour = top <= 80 ? 0xff007f00 : (top <= 112 ? 0xff007f7f : 0xff00007f);
        // At 128 the marker would lie above the image.
        if (top > 127) {
            continue;
        }
        int x0 = j * spacing;
        for (int y = top; y < top + 4 && y < METER_HEIGHT; y++) {
            uint32_t* row = meterImage + (METER_HEIGHT - 1 - y) * METER_WIDTH;
            for (int x = x0; x < x0 + xsize; x++) {
                row[x] = colour;
            }
        }
    }
}

void vxSoundSystemLocal::DrawWaveform(int speakers, int now) {
    for (int j = 0; j < speakers; j++) {
        for (int x = 0; x < METER_WIDTH; x++) {
            float sum = 0.0f;
            for (int i = x * 32; i < x * 32 + 32; i++) {
                sum += finalMixBuffer[i * speakers + j] / 32768.0f;
            }
            // Sums past 4 stop at 63, which is 4 * 15.75. A sum of 2 gives 31 and lands in row 95,
            // row 64 being zero.
            int meter = sum > 4.0f ? 63 : (sum < -4.0f ? -63 : static_cast<int>(sum * 15.75f));
            meterImage[(meter + 64) * METER_WIDTH + x] = WAVE_COLOURS[j];
            int magnitude = meter < 0 ? -meter : meter;
            if (magnitude > meterTops[x]) {
                meterTops[x] = magnitude;
                meterTopTimes[x] = now + 100;
            } else if (now > meterTopTimes[x] && meterTops[x] > 0) {
                meterTops[x] = meterTops[x] > 1 ? meterTops[x] - 2 : 0;
            }
        }
    }
    // Drawn last, so the held peaks cover the waveform; a column whose top is 0 draws nothing.
    for (int x = 0; x < METER_WIDTH; x++) {
        int top = meterTops[x];
        for (int y = 64 - top; top > 0 && y <= 63 + top; y++) {
            meterImage[y * METER_WIDTH + x] = WAVE_COLOURS[speakers];
        }
    }
}
