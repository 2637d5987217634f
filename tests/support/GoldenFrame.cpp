// The golden-frame harness: capture, comparison, PNG files and the switch equivalences.
#include "tests/support/GoldenFrame.h"

#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "framework/CVarSystem.h"
#include "framework/System.h"
#include "renderer/RenderSystem.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/world/FrameData.h"

// Reads finished frames back from the renderer and judges them against a stored PNG, computed
// colours or a baseline drawn before a setting was changed. GoldenFrame_Finish gives a frame with
// its top row first, GoldenFrame_Compare turns two frames into counts, and the three verdicts at
// the end apply their own limits to those counts. Frames that fail are kept in a temporary folder
// that later failures of the same process share. The environment has to be set before SDL and GL
// start, since they read it then.
extern bool multithreadActive;

// Pairs in the form vxEngineOptions::environment takes, so a child process can be given the same
// set-up as this one. Software GL keeps the pixels independent of the machine's graphics card.
std::vector<std::pair<std::string, std::string>> GoldenFrame_Environment() {
    return {{"LIBGL_ALWAYS_SOFTWARE", "1"}, {"LP_NUM_THREADS", "2"}, {"SDL_VIDEODRIVER", "offscreen"}};
}

void GoldenFrame_SetEnvironment() {
    // The last argument of 1 replaces values already in the environment, so a developer's own SDL
    // or GL choice can't change the frames.
    for (const auto& variable : GoldenFrame_Environment())
        setenv(variable.first.c_str(), variable.second.c_str(), 1);
}

// Pins the settings that would alter size or pixels. Mode -1 goes with the custom width and
// height; multisampling is off because it blends edge pixels, and gamma and brightness of 1 leave
// the drawn colours as they are.
void GoldenFrame_ConfigureWindow() {
    cvarSystem->SetCVarString("r_mode", "-1");
    cvarSystem->SetCVarInteger("r_customWidth", goldenFrameWidth);
    cvarSystem->SetCVarInteger("r_customHeight", goldenFrameHeight);
    cvarSystem->SetCVarString("r_multiSamples", "0");
    cvarSystem->SetCVarString("r_fullscreen", "0");
    cvarSystem->SetCVarString("r_gamma", "1");
    cvarSystem->SetCVarString("r_brightness", "1");
}

vxFrame GoldenFrame_Finish() {
    int width = 0, height = 0;
    // The size comes from the renderer and not from the golden-frame constants, so the buffer fits
    // the window that really exists.
    renderSystem->GetGLSettings(width, height);
    std::vector<unsigned char> bottomUp(static_cast<size_t>(width) * height * 4, 0);
    renderSystem->FinishFrame(bottomUp.data(), nullptr, nullptr);
    vxFrame frame(width, height);
    const size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; y++) {
        // The pixels arrive with the bottom row first, while vxFrame has y = 0 at the top. With a
        // height of 4, row 0 is copied from buffer row 3 and row 3 from buffer row 0.
        memcpy(frame.At(0, y), &bottomUp[(height - 1 - y) * row], row);
    }
    return frame;
}

// The mask, when given, holds one byte per pixel in row order and must cover the whole frame; a 0
// leaves that pixel out of each count. Frames of different sizes are reported as such before a
// pixel is looked at.
vxFrameDifference GoldenFrame_Compare(const vxFrame& actual, const vxFrame& expected, int tolerance,
                                      const std::vector<unsigned char>* mask) {
    vxFrameDifference d;
    if (actual.width != expected.width || actual.height != expected.height) {
        d.sizeMismatch = true;
        return d;
    }
    for (int y = 0; y < actual.height; y++) {
        for (int x = 0; x < actual.width; x++) {
            if (mask && !(*mask)[static_cast<size_t>(y) * actual.width + x]) {
                continue;
            }
            d.compared++;
            const unsigned char* a = actual.At(x, y);
            const unsigned char* e = expected.At(x, y);
            int worst = 0;
            for (int c = 0; c < 3; c++) {
                // A pixel is judged by its worst channel, not by a sum. With a tolerance of 2,
                // (10, 20, 30) against (12, 20, 33) gives differences of 2, 0 and 3, so the worst
                // is 3 and the pixel differs.
                worst = std::max(worst, std::abs(a[c] - e[c]));
            }
            // Recorded for pixels within the tolerance too, so it can be above 0 when none differ.
            d.maxDelta = std::max(d.maxDelta, worst);
            if (worst > tolerance) {
                // The old count is tested, so only the first differing pixel in row order sets the
                // position.
                if (d.differing++ == 0) {
                    d.firstX = x;
                    d.firstY = y;
                }
            }
        }
    }
    return d;
}

bool GoldenFrame_Acceptable(const vxFrameDifference& d) {
    // Integer form of differing <= 0.5% of compared.
    return !d.sizeMismatch && d.compared > 0 && static_cast<long long>(d.differing) * 1000 <= d.compared * 5LL;
}

bool GoldenFrame_WritePNG(const std::string& path, const vxFrame& frame) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = false;
    // libpng reports an error by jumping back to this setjmp, which then returns nonzero and skips
    // the block. As written turns true only after png_write_end, a broken file counts as a
    // failure.
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        // RGB only: the comparison ignores alpha, and an opaque file is what a viewer shows.
        png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<unsigned char> row(static_cast<size_t>(frame.width) * 3);
        for (int y = 0; y < frame.height; y++) {
            for (int x = 0; x < frame.width; x++) {
                memcpy(&row[x * 3], frame.At(x, y), 3);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    // The file is closed whatever happened before, and a failed close counts too: buffered bytes
    // may reach the disk only here, as when it is full.
    return fclose(f) == 0 && written;
}

// Reads an uncompressed 24-bit TGA; other types and depths are refused. The frame is assigned only
// after the checks, so a false return leaves it as it was.
bool GoldenFrame_ReadScreenshot(const std::string& path, vxFrame& frame) {
    std::ifstream in(path, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (d.size() < 18 || d[2] != 2 || d[16] != 24) {
        return false;
    }
    // Plain char may be signed, which would make bytes from 128 up negative. A width of 640 is
    // stored as 128 and 2: 128 | 2 << 8 gives 640 only if the first byte reads as 128.
    const auto byteAt = [&d](size_t i) { return static_cast<unsigned char>(d[i]); };
    const int w = byteAt(12) | byteAt(13) << 8;
    const int h = byteAt(14) | byteAt(15) << 8;
    // Byte 0 is the length of an optional text between the 18-byte header and the pixels.
    const size_t start = 18 + byteAt(0);
    // A cut-off file is refused here, which keeps the reads below inside the data; extra bytes at
    // the end are allowed.
    if (d.size() < start + static_cast<size_t>(w) * h * 3) {
        return false;
    }
    // This bit says the first stored row is the top one; without it the rows run from the bottom
    // up.
    const bool topDown = (byteAt(17) & 0x20) != 0;
    frame = vxFrame(w, h);
    for (int y = 0; y < h; y++) {
        const int row = topDown ? y : h - 1 - y;
        for (int x = 0; x < w; x++) {
            const size_t at = start + (static_cast<size_t>(row) * w + x) * 3;
            unsigned char* p = frame.At(x, y);
            // The file stores blue, green, red, so the outer two channels change places.
            p[0] = byteAt(at + 2);
            p[1] = byteAt(at + 1);
            p[2] = byteAt(at);
            p[3] = 255;
        }
    }
    return true;
}

// Averages the brightest channel over the given number of rows from the top. A count above the
// height is cut to the height, and no rows or no width gives 0 instead of a division by zero. One
// pure red pixel beside a black one gives 127.5.
float GoldenFrame_MeanBrightness(const vxFrame& frame, int rows) {
    rows = std::min(rows, frame.height);
    double sum = 0.0;
    for (int y = 0; y < rows; y++) {
        for (int x = 0; x < frame.width; x++) {
            const unsigned char* p = frame.At(x, y);
            sum += std::max({p[0], p[1], p[2]});
        }
    }
    return rows > 0 && frame.width > 0 ? static_cast<float>(sum / (static_cast<double>(rows) * frame.width)) : 0.0f;
}

int GoldenFrame_LitPixels(const vxFrame& frame, int level) {
    int lit = 0;
    for (size_t i = 0; i + 2 < frame.rgba.size(); i += 4) {
        // Strictly above the level: at level 16 a pixel whose brightest channel is 16 adds 0 and
        // one at 17 adds 1.
        lit += std::max({frame.rgba[i], frame.rgba[i + 1], frame.rgba[i + 2]}) > level;
    }
    return lit;
}

bool GoldenFrame_ReadPNG(const std::string& path, vxFrame& frame) {
    png_image image;
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    // libpng converts whatever the file holds to four 8-bit channels, so the RGB files
    // GoldenFrame_WritePNG makes come back with full alpha.
    image.format = PNG_FORMAT_RGBA;
    vxFrame read(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, read.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // Handed over only after a full read, so a failure leaves the caller's frame unchanged.
    frame = std::move(read);
    return true;
}

vxFrame GoldenFrame_DifferenceImage(const vxFrame& actual, const vxFrame& expected, int tolerance) {
    vxFrame diff(actual.width, actual.height);
    for (int y = 0; y < actual.height; y++) {
        for (int x = 0; x < actual.width; x++) {
            const unsigned char* a = actual.At(x, y);
            unsigned char* out = diff.At(x, y);
            // Where the expected frame has no such pixel there is nothing to compare with, so it
            // is marked as off.
            bool off = x >= expected.width || y >= expected.height;
            if (!off) {
                const unsigned char* e = expected.At(x, y);
                for (int c = 0; c < 3; c++) {
                    off |= std::abs(a[c] - e[c]) > tolerance;
                }
            }
            // Dividing the sum by 12 gives a quarter of the mean, at most 63 (765 / 12), so the
            // full red of a differing pixel stands out against the dimmed picture.
            const unsigned char grey = static_cast<unsigned char>((a[0] + a[1] + a[2]) / 12);
            out[0] = off ? 255 : grey;
            out[1] = off ? 0 : grey;
            out[2] = off ? 0 : grey;
            out[3] = 255;
        }
    }
    return diff;
}

std::string GoldenFrame_FailureFolder() {
    static std::string folder;
    struct stat st;
    // The folder is made at the first failure and reused; the stat makes a new one if it was
    // removed in the meantime.
    if (folder.empty() || stat(folder.c_str(), &st) != 0) {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/vx_golden_XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer.
        if (mkdtemp(&pattern[0])) {
            folder = pattern;
        }
    }
    return folder;
}

bool GoldenFrame_UpdateRequested() {
    const char* update = getenv("VX_UPDATE_GOLDEN");
    return update && strcmp(update, "1") == 0;
}

namespace {

std::string GoldenPath(const std::string& name) { return std::string(VX_TEST_DATA) + "/frames/" + name + ".png"; }

// Leaves the frame, and the difference image when there is an expected frame, in the kept
// folder; returns where they went.
std::string KeepFailure(const std::string& name, const vxFrame& actual, const vxFrame* expected) {
    const std::string folder = GoldenFrame_FailureFolder();
    if (folder.empty()) {
        return "(no folder could be made for the failed frame)";
    }
    std::string where = folder + "/" + name + ".png";
    GoldenFrame_WritePNG(where, actual);
    if (expected) {
        const std::string diffPath = folder + "/" + name + "_diff.png";
        GoldenFrame_WritePNG(diffPath, GoldenFrame_DifferenceImage(actual, *expected, goldenFrameTolerance));
        where += " and " + diffPath;
    }
    return where;
}

std::string Describe(const vxFrameDifference& d) {
    if (d.sizeMismatch) {
        return "the frames differ in size";
    }
    return std::to_string(d.differing) + " of " + std::to_string(d.compared) + " pixels differ (largest " +
           std::to_string(d.maxDelta) + "/255, first at " + std::to_string(d.firstX) + ", " + std::to_string(d.firstY) +
           ")";
}

}  // namespace

// In update mode the frame becomes the new golden file and the check passes without a comparison,
// so such a run proves nothing about the picture.
testing::AssertionResult MatchesGolden(const vxFrame& frame, const std::string& name) {
    const std::string path = GoldenPath(name);
    if (GoldenFrame_UpdateRequested()) {
        if (!GoldenFrame_WritePNG(path, frame)) {
            return testing::AssertionFailure() << "could not write the golden frame " << path;
        }
        return testing::AssertionSuccess() << "rewrote " << path;
    }
    vxFrame golden;
    if (!GoldenFrame_ReadPNG(path, golden)) {
        return testing::AssertionFailure() << "no readable golden frame " << path << " (VX_UPDATE_GOLDEN=1 writes it); "
                                           << "this frame is in " << KeepFailure(name, frame, nullptr);
    }
    const vxFrameDifference d = GoldenFrame_Compare(frame, golden, goldenFrameTolerance);
    if (GoldenFrame_Acceptable(d)) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << name << ": " << Describe(d) << "; the frame and the difference are in "
                                       << KeepFailure(name, frame, d.sizeMismatch ? nullptr : &golden);
}

// The callback gives a pixel's colour in the range 0 to 1, or returns false to leave the pixel
// out. Unlike MatchesGolden, not one compared pixel may be beyond the tolerance.
testing::AssertionResult MatchesColours(const vxFrame& frame, const std::string& name,
                                        const std::function<bool(int x, int y, float rgb[3])>& expected) {
    vxFrame want(frame.width, frame.height);
    std::vector<unsigned char> mask(static_cast<size_t>(frame.width) * frame.height, 0);
    for (int y = 0; y < frame.height; y++) {
        for (int x = 0; x < frame.width; x++) {
            float rgb[3] = {0, 0, 0};
            if (!expected(x, y, rgb)) {
                continue;
            }
            mask[static_cast<size_t>(y) * frame.width + x] = 1;
            unsigned char* out = want.At(x, y);
            for (int c = 0; c < 3; c++) {
                // Clamped because a value above 1 wouldn't fit in a byte: 1.2 would become 306.
                // Rounding takes 0.5 (127.5) to 128.
                const float v = std::min(std::max(rgb[c], 0.0f), 1.0f);
                out[c] = static_cast<unsigned char>(std::lround(v * 255.0f));
            }
            out[3] = 255;
        }
    }
    const vxFrameDifference d = GoldenFrame_Compare(frame, want, goldenFrameTolerance, &mask);
    // Without this a callback that refuses each pixel would pass with nothing tested.
    if (d.compared == 0) {
        return testing::AssertionFailure() << name << ": no pixel was compared";
    }
    if (d.differing == 0) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << name << ": " << Describe(d) << "; the frame and the difference are in "
                                       << KeepFailure(name, frame, &want);
}

void GoldenFrame_SetRenderThreadMode(bool threaded) {
    // Surfaces give up their cache blocks here and make new ones in the new mode.
    vertexCache.PurgeAll();
    // The flag changes after the purge and before the set-up calls: old blocks are released in the
    // mode they were made in, and frame data and cache are set up in the new one.
    multithreadActive = threaded;
    R_InitFrameData();
    vertexCache.Init();
}

namespace {

// Draws on the render thread for one frame: the switch the engine reads at its GL start.
vxFrame RenderOnTheRenderThread(const std::function<vxFrame()>& scene) {
    GoldenFrame_SetRenderThreadMode(true);
    vxFrame frame = scene();
    // The thread must be stopped before the mode goes back, because the switch purges the vertex
    // cache and sets up frame data that the thread works with.
    Sys_StopRenderThread();
    GoldenFrame_SetRenderThreadMode(false);
    return frame;
}

}  // namespace

// Draws the scene once as it stands and once more for each setting, so the scene must give the
// same picture on repeated calls. Settings are tried one at a time, not combined, and the first
// that changes a pixel ends the run.
testing::AssertionResult SameFrameUnderSettings(const std::string& name, const std::function<vxFrame()>& scene,
                                                const std::vector<vxCVarSetting>& settings) {
    const vxFrame baseline = scene();
    if (baseline.Empty()) {
        return testing::AssertionFailure() << name << ": the scene gave no frame";
    }
    for (const vxCVarSetting& s : settings) {
        // Kept as a string of its own, since the returned pointer may not survive the change of
        // the variable.
        const std::string saved = cvarSystem->GetCVarString(s.name);
        cvarSystem->SetCVarString(s.name, s.value);
        // Setting r_multithread alone doesn't move a running renderer to the other mode, so a
        // value other than 0 takes the route that switches it.
        const bool threaded = strcmp(s.name, "r_multithread") == 0 && strcmp(s.value, "0") != 0;
        const vxFrame frame = threaded ? RenderOnTheRenderThread(scene) : scene();
        // Restored before the comparison, so the early return on a failure leaves the variable as
        // it was found.
        cvarSystem->SetCVarString(s.name, saved.c_str());
        // Tolerance 0: both frames come from the same renderer in the same process, so a
        // difference of 1 in one channel already fails.
        const vxFrameDifference d = GoldenFrame_Compare(frame, baseline, 0);
        if (d.sizeMismatch || d.differing != 0) {
            const std::string tag = name + "_" + s.name + "_" + s.value;
            return testing::AssertionFailure() << name << " under " << s.name << " " << s.value << ": " << Describe(d)
                                               << "; the frame and the difference are in "
                                               << KeepFailure(tag, frame, d.sizeMismatch ? nullptr : &baseline);
        }
    }
    return testing::AssertionSuccess();
}
