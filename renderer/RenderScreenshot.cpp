// Screenshots: renders of any size read back in window-sized tiles, averaged over jittered
// renders when asked, written as uncompressed 24-bit TGA files; their automatic numbered names
// and the "screenshot" command.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"
#include "renderer/RenderCVars.h"
#include "renderer/RenderCommands.h"
#include "renderer/RenderCommon.h"
#include "renderer/RenderScreenshot.h"
#include "renderer/RenderSystemLocal.h"
#include "session/Session.h"

// Renders pictures of any allowed size and writes them as TGA files. Both console commands end in
// TakeScreenshot, which has R_ReadScreenTiles render the picture one window-sized tile at a time,
// optionally sums several such renders, then adds the header and writes the file.
// R_DrawAndReadTile passes its read-back request through tr.screenshotCapture, and the tiling
// steers the renderer through tr.tiledViewport, tr.viewportOffset and glConfig, so these must be
// put back when a picture is done. This counter holds the last automatic number used.
static int screenshotCounter = 0;

static const int TGA_HEADER_SIZE = 18;

// Draws one frame of the tiled render and reads its lower-left w x h pixels as tight RGB rows.
static void R_DrawAndReadTile(int w0, int h0, int w, int h, byte* rgb, renderView_t* ref) {
    // The request lives on the stack, so tr.screenshotCapture must be cleared again before this
    // function returns.
    backEndCapture_t capture = {0, 0, w, h, rgb, true};
    if (ref) {
        // No render world draws the reference view yet: the frame holds what the front end queues.
        tr.BeginFrame(w0, h0);
        tr.screenshotCapture = &capture;
        tr.EndFrame(nullptr, nullptr);
    } else {
        tr.screenshotCapture = &capture;
        if (session) {
            session->UpdateScreen(multithreadActive);
        }
    }
    tr.screenshotCapture = nullptr;
}

void R_ReadScreenTiles(int width, int height, byte* buffer, renderView_t* ref) {
    const int w0 = glConfig.vidWidth;
    const int h0 = glConfig.vidHeight;
    // One buffer serves every tile, since no tile is larger than the window.
    auto* tile = static_cast<byte*>(R_StaticAlloc((w0 + 3) * h0 * 3));
    tr.tiledViewport[0] = width;
    tr.tiledViewport[1] = height;
    r_useScissor.SetBool(false);
    for (int x0 = 0; x0 < width; x0 += w0) {
        for (int y0 = 0; y0 < height; y0 += h0) {
            // The full-size picture is shifted left and down so that the wanted tile lands in the
            // window's lower-left corner, where the read-back starts.
            tr.viewportOffset[0] = -x0;
            tr.viewportOffset[1] = -y0;
            // Tiles at the right and top edges are cut to what remains: 1600 pixels across a
            // 640-pixel window give widths of 640, 640 and 320.
            const int w = w0 < width - x0 ? w0 : width - x0;
            const int h = h0 < height - y0 ? h0 : height - y0;
            // The frame may have left the tiled size in the GL configuration.
            glConfig.vidWidth = w0;
            glConfig.vidHeight = h0;
            R_DrawAndReadTile(w0, h0, w, h, tile, ref);
            // Tile rows are packed w pixels wide while the picture's rows are width pixels wide,
            // so each row is copied separately. The offset is computed in size_t because a large
            // picture could exceed an int.
            for (int row = 0; row < h; row++) {
                memcpy(buffer + (static_cast<size_t>(y0 + row) * width + x0) * 3,
                       tile + static_cast<size_t>(row) * w * 3, static_cast<size_t>(w) * 3);
            }
        }
    }
    r_useScissor.SetBool(true);
    tr.viewportOffset[0] = tr.viewportOffset[1] = 0;
    tr.tiledViewport[0] = tr.tiledViewport[1] = 0;
    R_StaticFree(tile);
    // The loop resets the size only before a tile, so the last tile needs this restore of its own.
    glConfig.vidWidth = w0;
    glConfig.vidHeight = h0;
}

bool R_ScreenshotSizeIsValid(int width, int height) {
    return width >= 1 && width <= MAX_SCREENSHOT_SIZE && height >= 1 && height <= MAX_SCREENSHOT_SIZE;
}

int R_ClampScreenshotBlends(int blends) {
    if (blends < 1) {
        return 1;
    }
    return blends > MAX_SCREENSHOT_BLENDS ? MAX_SCREENSHOT_BLENDS : blends;
}

void vxRenderSystemLocal::TakeScreenshot(int width, int height, const char* fileName, int blends,
                                         renderView_t* ref) {
    // Past these sizes the buffer sizes overflow; past 256 blends the 16-bit sums wrap.
    if (!R_ScreenshotSizeIsValid(width, height)) {
        common->Warning("screenshot size %i x %i is outside 1 to %i", width, height, MAX_SCREENSHOT_SIZE);
        return;
    }
    // Only the upper end is clamped here; zero and negative counts fall into the single-render
    // branch below.
    if (blends > MAX_SCREENSHOT_BLENDS) {
        blends = MAX_SCREENSHOT_BLENDS;
    }
    // Set only after the size check, so the early return cannot leave the flag on.
    takingScreenshot = true;
    const int pixelBytes = width * height * 3;
    // Header and pixels share one block so that the file goes out in a single write.
    auto* buffer = static_cast<byte*>(R_StaticAlloc(pixelBytes + TGA_HEADER_SIZE));
    memset(buffer, 0, TGA_HEADER_SIZE);
    byte* pixels = buffer + TGA_HEADER_SIZE;
    if (blends < 2) {
        R_ReadScreenTiles(width, height, pixels, ref);
    } else {
        auto* sums = static_cast<uint16_t*>(R_StaticAlloc(pixelBytes * static_cast<int>(sizeof(uint16_t))));
        memset(sums, 0, static_cast<size_t>(pixelBytes) * sizeof(uint16_t));
        r_jitter.SetBool(true);
        for (int i = 0; i < blends; i++) {
            R_ReadScreenTiles(width, height, pixels, ref);
            // Every colour byte has its own 16-bit sum; 256 renders of 255 add up to 65280, which
            // still fits.
            for (int j = 0; j < pixelBytes; j++) {
                sums[j] = static_cast<uint16_t>(sums[j] + pixels[j]);
            }
        }
        for (int j = 0; j < pixelBytes; j++) {
            // The average is rounded down: 10 and 13 give 23 / 2 = 11.
            pixels[j] = static_cast<byte>(sums[j] / blends);
        }
        R_StaticFree(sums);
        r_jitter.SetBool(false);
    }
    // Type 2 is uncompressed true colour. The header bytes left at zero mean no identification
    // text, no colour map and a lower-left origin, which matches rows stored bottom to top.
    buffer[2] = 2;
    // Sizes are stored low byte first: a width of 1600 becomes 64 and 6.
    buffer[12] = static_cast<byte>(width & 255);
    buffer[13] = static_cast<byte>(width >> 8);
    buffer[14] = static_cast<byte>(height & 255);
    buffer[15] = static_cast<byte>(height >> 8);
    buffer[16] = 24;
    // The read-back gives red, green, blue, but TGA stores blue first, so the outer two bytes of
    // every pixel trade places.
    for (int j = 0; j < pixelBytes; j += 3) {
        const byte red = pixels[j];
        pixels[j] = pixels[j + 2];
        pixels[j + 2] = red;
    }
    // The text may stand anywhere in the path, directories included.
    const char* basePath = strstr(fileName, "viewnote") ? "fs_cdpath" : "fs_savepath";
    fileSystem->WriteFile(fileName, buffer, pixelBytes + TGA_HEADER_SIZE, basePath);
    R_StaticFree(buffer);
    takingScreenshot = false;
}

void R_ScreenshotFileName(int& counter, const char* base, vxStr& fileName) {
    const bool restrict = cvarSystem->GetCVarBool("fs_restrict");
    // The restriction is lifted only for the search and put back to its former value at the end,
    // so the loop must be left by break and not by a return.
    cvarSystem->SetCVarBool("fs_restrict", false);
    int n = counter + 1;
    if (n > 99999) {
        n = 99999;
    }
    for (;;) {
        char name[1024];
        // The digits are split off one by one to keep leading zeros: 42 gives 00042.
        vxStr::snprintfRaw(name, sizeof(name), "%s%i%i%i%i%i.tga", base, n / 10000, n / 1000 % 10, n / 100 % 10,
                           n / 10 % 10, n % 10);
        fileName = name;
        // Number 99999 is taken without looking for a file, which guarantees that the search ends.
        if (n == 99999 || fileSystem->ReadFile(fileName.c_str(), nullptr) <= 0) {
            break;
        }
        n++;
    }
    // The next search starts after this number instead of probing all the earlier names again.
    counter = n;
    cvarSystem->SetCVarBool("fs_restrict", restrict);
}

// Returned by reference so that callers elsewhere can advance the same count as the screenshot
// command.
int& R_ScreenshotCounter() { return screenshotCounter; }

static const char SCREENSHOT_USAGE[] =
    "usage: screenshot\n       screenshot <filename>\n       screenshot <width> <height>\n       screenshot "
    "<width> <height> <blends>\n";

void R_Screenshot_f(const vxCmdArgs& args) {
    int width = glConfig.vidWidth;
    int height = glConfig.vidHeight;
    int blends = 1;
    vxStr fileName;
    switch (args.Argc()) {
        case 1: R_ScreenshotFileName(screenshotCounter, "screenshots/shot", fileName); break;
        case 2: fileName = args.Argv(1); break;
        case 3:
        case 4:
            width = atoi(args.Argv(1));
            height = atoi(args.Argv(2));
            // Text that is not a number becomes 0 in atoi and is turned away here with the usage
            // text.
            if (!R_ScreenshotSizeIsValid(width, height)) {
                common->Printf("%s", SCREENSHOT_USAGE);
                return;
            }
            if (args.Argc() == 4) {
                blends = R_ClampScreenshotBlends(atoi(args.Argv(3)));
            }
            R_ScreenshotFileName(screenshotCounter, "screenshots/shot", fileName);
            break;
        default: common->Printf("%s", SCREENSHOT_USAGE); return;
    }
    if (console) {
        console->Close();
    }
    tr.TakeScreenshot(width, height, fileName.c_str(), blends, nullptr);
    common->Printf("Wrote %s\n", fileName.c_str());
}

// Indexed together with the axes table in R_Envshot_f; the two orders belong together.
static const char* const cubeSuffixes[6] = {"_px.tga", "_nx.tga", "_py.tga", "_ny.tga", "_pz.tga", "_nz.tga"};

void R_Envshot_f(const vxCmdArgs& args) {
    if (args.Argc() < 2 || args.Argc() > 4) {
        common->Printf("USAGE: envshot <basename> [size] [blends]\n");
        return;
    }
    const char* baseName = args.Argv(1);
    const int size = args.Argc() > 2 ? atoi(args.Argv(2)) : 256;
    // The blends are summed in 16 bits: more than 256 would wrap.
    const int blends = args.Argc() > 3 ? R_ClampScreenshotBlends(atoi(args.Argv(3))) : 1;
    if (!tr.primaryView) {
        common->Printf("No primary view.\n");
        return;
    }
    // Rows forward, left, up of the six views.
    static const float axes[6][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    };
    // A copy, so changing the size, angles and axes leaves the primary view as it was.
    renderView_t ref = tr.primaryRenderView;
    ref.x = ref.y = 0;
    ref.width = glConfig.vidWidth;
    ref.height = glConfig.vidHeight;
    // Six square views of 90 degrees cover all directions around one point.
    ref.fovX = ref.fovY = 90.0f;
    vxStr fileName;
    for (int i = 0; i < 6; i++) {
        for (int row = 0; row < 3; row++) {
            ref.viewaxis[row].Set(axes[i][row][0], axes[i][row][1], axes[i][row][2]);
        }
        // A base name of sky gives env/sky_px.tga for the first picture.
        fileName = "env/";
        fileName += baseName;
        fileName += cubeSuffixes[i];
        tr.TakeScreenshot(size, size, fileName.c_str(), blends, &ref);
    }
    common->Printf("Wrote %s, etc\n", fileName.c_str());
}
