// The golden-frame harness: renders a frame in a fixed 320 x 240 window on Mesa's software
// rasteriser, reads it back before the swap and compares it with colours worked out by hand
// or with a committed PNG under tests/data/frames/. A failed comparison leaves the frame and
// a difference image in a kept folder whose path the failure prints; VX_UPDATE_GOLDEN=1
// rewrites the committed PNGs instead of comparing.
#ifndef VX_TESTS_SUPPORT_GOLDENFRAME_H
#define VX_TESTS_SUPPORT_GOLDENFRAME_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

const int goldenFrameWidth = 320;
const int goldenFrameHeight = 240;
// Every golden view is drawn at this time, so time-driven materials give the same frame.
const int goldenFrameTime = 1000;
// Per-channel tolerance of every comparison, in 1/255 steps.
const int goldenFrameTolerance = 2;

// An RGBA frame, rows from the top.
struct vxFrame {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;

    vxFrame() = default;
    vxFrame(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
    unsigned char* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const unsigned char* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    bool Empty() const { return rgba.empty(); }
};

struct vxFrameDifference {
    int compared = 0;   // pixels compared
    int differing = 0;  // pixels with a channel off by more than the tolerance
    int maxDelta = 0;   // largest channel difference seen
    int firstX = -1, firstY = -1;
    bool sizeMismatch = false;
};

// The environment the frames are defined under (software GL, two rasteriser threads), as pairs
// for a child process.
std::vector<std::pair<std::string, std::string>> GoldenFrame_Environment();
// Sets it in this process; call before SDL loads GL, from main.
void GoldenFrame_SetEnvironment();
// The console settings of a golden window: r_mode -1 at 320 x 240, no multisampling, gamma and
// brightness 1. Call before the GL start.
void GoldenFrame_ConfigureWindow();
// Ends the frame the caller began and returns it, read back before the swap.
vxFrame GoldenFrame_Finish();

// Switches frames to the render thread (or back) after GL start, remaking what the engine builds
// for its mode there: the frame memory and the vertex cache, whose frame buffers differ per mode.
void GoldenFrame_SetRenderThreadMode(bool threaded);

// Colour channels compared, alpha ignored: the window's alpha is not what a person sees.
vxFrameDifference GoldenFrame_Compare(const vxFrame& actual, const vxFrame& expected, int tolerance,
                                      const std::vector<unsigned char>* mask = nullptr);
// The rule for committed frames: every channel within the tolerance on at least 99.5% of pixels.
bool GoldenFrame_Acceptable(const vxFrameDifference& d);

bool GoldenFrame_WritePNG(const std::string& path, const vxFrame& frame);
bool GoldenFrame_ReadPNG(const std::string& path, vxFrame& frame);
// The engine's uncompressed 24-bit screenshot (TGA), rows from the top; false for any other file.
bool GoldenFrame_ReadScreenshot(const std::string& path, vxFrame& frame);
// The mean of each pixel's brightest channel over rows [0, rows) of the frame.
float GoldenFrame_MeanBrightness(const vxFrame& frame, int rows);
// The pixels whose brightest channel is above the level.
int GoldenFrame_LitPixels(const vxFrame& frame, int level);
// Marks each pixel off by more than the tolerance in red, the rest as a dimmed grey of the frame.
vxFrame GoldenFrame_DifferenceImage(const vxFrame& actual, const vxFrame& expected, int tolerance);
// The kept folder failures are written to, made on first use.
std::string GoldenFrame_FailureFolder();
bool GoldenFrame_UpdateRequested();

// Compares with tests/data/frames/<name>.png (or rewrites it when an update is requested).
testing::AssertionResult MatchesGolden(const vxFrame& frame, const std::string& name);
// Compares the pixels for which expected() returns true against the colour it writes (0..1 per
// channel) within 2/255; every such pixel must match.
testing::AssertionResult MatchesColours(const vxFrame& frame, const std::string& name,
                                        const std::function<bool(int x, int y, float rgb[3])>& expected);
// Renders the scene once as it stands and once under each setting ("cvar value"), which is put
// back afterwards, and requires the same frame every time. "r_multithread 1" draws on the render
// thread.
struct vxCVarSetting {
    const char* name;
    const char* value;
};
testing::AssertionResult SameFrameUnderSettings(const std::string& name, const std::function<vxFrame()>& scene,
                                                const std::vector<vxCVarSetting>& settings);

#endif
