// What the RoQ encoder's tests share: files in memory (pictures the tests draw, written
// videos and cache files), a session that counts screen updates, the "roq" command run with
// its output kept, the chunks of a written file, and playback through the engine's player.
#ifndef VX_TESTS_TOOLS_ROQENCODER_ROQTESTSUPPORT_H
#define VX_TESTS_TOOLS_ROQENCODER_ROQTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "renderer/Cinematic.h"
#include "renderer/world/RenderCVars.h"
#include "tests/renderer/images/ImageTestSupport.h"
#include "tests/support/SessionDouble.h"
#include "tools/ToolCommands.h"

// A picture drawn by a test: pixel(x, y) gives its colour.
typedef std::function<vxTexel(int, int)> vxPixelFunction;

// An uncompressed 32-bit TGA, top row first.
inline vxBytes PictureTGA(int width, int height, const vxPixelFunction& pixel) {
    vxBytes b = TGAHeader(2, width, height, 32, 0x20);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const vxTexel t = pixel(x, y);
            b.push_back(t.b);
            b.push_back(t.g);
            b.push_back(t.r);
            b.push_back(255);
        }
    }
    return b;
}

// A smooth gradient, shifted by the seed.
inline vxPixelFunction Gradient(int seed) {
    return [seed](int x, int y) {
        return vxTexel{static_cast<uint8_t>((x * 3 + seed * 7) & 255), static_cast<uint8_t>((y * 2 + seed * 5) & 255),
                       static_cast<uint8_t>((128 + x - y + seed) & 255), 255};
    };
}

// A light square of 24 pixels at (left, top) on a dark gradient.
inline vxPixelFunction MovingSquare(int left, int top) {
    return [left, top](int x, int y) {
        if (x >= left && x < left + 24 && y >= top && y < top + 24) {
            return vxTexel{230, 200, 60, 255};
        }
        return vxTexel{static_cast<uint8_t>(20 + x / 2), static_cast<uint8_t>(30 + y / 2), 90, 255};
    };
}

struct vxRoqChunk {
    int id;
    unsigned int size;
    int argument;
    vxBytes data;
};

// The chunks of a RoQ file; the signature's size is not followed.
inline std::vector<vxRoqChunk> RoqChunks(const vxBytes& file) {
    std::vector<vxRoqChunk> chunks;
    size_t at = 0;
    while (at + 8 <= file.size()) {
        vxRoqChunk c;
        c.id = file[at] | (file[at + 1] << 8);
        c.size = static_cast<unsigned int>(file[at + 2] | (file[at + 3] << 8) | (file[at + 4] << 16)) |
                 (static_cast<unsigned int>(file[at + 5]) << 24);
        c.argument = file[at + 6] | (file[at + 7] << 8);
        at += 8;
        if (c.id != 0x1084) {
            const size_t end = at + c.size > file.size() ? file.size() : at + c.size;
            c.data.assign(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(end));
            at = end;
        }
        chunks.push_back(c);
    }
    return chunks;
}

class RoqTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        vxCinematic::InitCinematic();
        r_skipROQ.SetBool(false);
    }
    void TearDown() override {
        vxCinematic::ShutdownCinematic();
        ImageTest::TearDown();
    }
    void Picture(const std::string& name, int width, int height, const vxPixelFunction& pixel) {
        disk.Add(name, PictureTGA(width, height, pixel), 100);
    }
    void Text(const std::string& name, const std::string& text) { disk.Add(name, vxBytes(text.begin(), text.end())); }
    // Runs "roq" with the words; what it printed is in testCommon.printed. False after a
    // drop error, whose text is kept in error.
    bool Roq(const std::vector<std::string>& words) {
        vxCmdArgs args;
        args.AppendArg("roq");
        for (const std::string& w : words) {
            args.AppendArg(w.c_str());
        }
        error.clear();
        try {
            RoqCommand(args);
        } catch (const vxTestError& e) {
            error = e.what();
            return false;
        }
        return true;
    }
    bool Printed(const std::string& text) const { return testCommon.printed.find(text) != std::string::npos; }
    int Count(const std::string& text) const {
        int n = 0;
        for (size_t at = testCommon.printed.find(text); at != std::string::npos;
             at = testCommon.printed.find(text, at + 1)) {
            n++;
        }
        return n;
    }
    const vxBytes& Written(const std::string& name) const { return disk.Written(name); }
    // Peak signal to noise ratio of the player's picture against the source, over RGB.
    static double Psnr(const vxCinematicFrame& f, const vxPixelFunction& source) {
        double sum = 0.0;
        for (int y = 0; y < f.imageHeight; y++) {
            for (int x = 0; x < f.imageWidth; x++) {
                const uint8_t* p = f.image + (y * f.imageWidth + x) * 4;
                const vxTexel t = source(x, y);
                const double d[3] = {double(p[0]) - t.r, double(p[1]) - t.g, double(p[2]) - t.b};
                sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            }
        }
        const double mse = sum / (3.0 * f.imageWidth * f.imageHeight);
        return mse <= 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    }

    vxRecordingFileSystem disk;
    vxScopedGlobal<vxFileSystem> installRecording{fileSystem, &disk};
    vxScopedGlobal<vxLibFileSystem> installLibFiles{vxLib::fileSystem, &disk};
    vxSessionDouble screen;
    vxScopedGlobal<vxSession> installSession{session, &screen};
    std::string error;
};

#endif
