// Screenshots: renders of any size read back in window-sized tiles, averaged over jittered
// renders when asked, written as uncompressed 24-bit TGA files; their automatic numbered names
// and the "screenshot" command.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "core/math/Math.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"
#include "renderer/images/ImageFiles.h"
#include "renderer/images/ImageWrite.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderScreenshot.h"
#include "renderer/world/RenderSystemLocal.h"
#include "session/Session.h"

// Draws the scene in window-sized pieces, assembles them in one pixel buffer and saves that as an
// image, and also filters cube maps from saved faces. WriteScreenshot is the centre of the first
// part: it calls R_ReadScreenTiles once per blend, and the screenshot command calls it once where
// envshot calls it for six faces. Each tile is requested through tr.screenshotCapture, set for the
// length of one frame. The ambient map command instead loads six faces from env/ and samples them
// through cubeAxis, which R_FillCubeAxes has to fill first.
static int screenshotCounter = 0;

static const int TGA_HEADER_SIZE = 18;

// Draws one frame of the tiled render and reads its lower-left w x h pixels as tight RGB rows.
static void R_DrawAndReadTile(int w0, int h0, int w, int h, byte* rgb, renderView_t* ref) {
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
    // The capture record is a local of this call, so the pointer to it must be gone before
    // returning; a later frame would otherwise read back through a dead record.
    tr.screenshotCapture = nullptr;
}

void R_ReadScreenTiles(int width, int height, byte* buffer, renderView_t* ref) {
    const int w0 = glConfig.vidWidth;
    const int h0 = glConfig.vidHeight;
    // A shot no larger than the window is one tile whose tight rows are the shot's own: it is
    // read in place.
    const bool oneTile = width <= w0 && height <= h0;
    // One block of full window size serves all tiles in turn; the narrower tiles at the right and
    // top edges use just its beginning.
    auto* tile = oneTile ? buffer : static_cast<byte*>(R_StaticAlloc((w0 + 3) * h0 * 3));
    // A frame that draws nothing reads nothing: its tile stays black.
    memset(tile, 0, oneTile ? static_cast<size_t>(width) * height * 3 : static_cast<size_t>(w0 + 3) * h0 * 3);
    tr.tiledViewport[0] = width;
    tr.tiledViewport[1] = height;
    r_useScissor.SetBool(false);
    for (int x0 = 0; x0 < width; x0 += w0) {
        for (int y0 = 0; y0 < height; y0 += h0) {
            // The offset is negative because the large picture is shifted left and down until the
            // wanted tile lies at the window's lower-left corner.
            tr.viewportOffset[0] = -x0;
            tr.viewportOffset[1] = -y0;
            // The last column and row take what is left. A 1600 x 900 shot in a 640 x 480 window
            // has tiles 640, 640 and 320 wide, and 480 and 420 high.
            const int w = w0 < width - x0 ? w0 : width - x0;
            const int h = h0 < height - y0 ? h0 : height - y0;
            // The frame may have left the tiled size in the GL configuration.
            glConfig.vidWidth = w0;
            glConfig.vidHeight = h0;
            R_DrawAndReadTile(w0, h0, w, h, tile, ref);
            for (int row = 0; row < h && !oneTile; row++) {
                // Tile rows are w pixels apart, shot rows width pixels apart. With a 1600-wide
                // shot, row 0 of the tile at x0 = 1280, y0 = 480 lands at byte (480 * 1600 + 1280)
                // * 3 = 2307840.
                memcpy(buffer + (static_cast<size_t>(y0 + row) * width + x0) * 3,
                       tile + static_cast<size_t>(row) * w * 3, static_cast<size_t>(w) * 3);
            }
        }
    }
    r_useScissor.SetBool(true);
    tr.viewportOffset[0] = tr.viewportOffset[1] = 0;
    tr.tiledViewport[0] = tr.tiledViewport[1] = 0;
    if (!oneTile) {
        R_StaticFree(tile);
    }
    // Repeated after the loop because the last tile's frame may have changed the size as well.
    glConfig.vidWidth = w0;
    glConfig.vidHeight = h0;
}

bool R_ScreenshotSizeIsValid(int width, int height) {
    return width >= 1 && width <= MAX_SCREENSHOT_SIZE && height >= 1 && height <= MAX_SCREENSHOT_SIZE;
}

// Zero, negative counts and text that atoi reads as 0 all become one plain render.
int R_ClampScreenshotBlends(int blends) {
    if (blends < 1) {
        return 1;
    }
    return blends > MAX_SCREENSHOT_BLENDS ? MAX_SCREENSHOT_BLENDS : blends;
}

// For callers that have no use for the result; failures are still reported by WriteScreenshot.
void vxRenderSystemLocal::TakeScreenshot(int width, int height, const char* fileName, int blends, renderView_t* ref) {
    WriteScreenshot(width, height, fileName, blends, ref);
}

// Returns true only when the file was written. Both refusals come before anything is allocated or
// any state is changed, so they need no cleanup.
bool vxRenderSystemLocal::WriteScreenshot(int width, int height, const char* fileName, int blends, renderView_t* ref) {
    // Past these sizes the buffer sizes overflow; past 256 blends the 16-bit sums wrap.
    if (!R_ScreenshotSizeIsValid(width, height)) {
        common->Warning("screenshot size %i x %i is outside 1 to %i", width, height, MAX_SCREENSHOT_SIZE);
        return false;
    }
    // Without a window there are no tiles to step over.
    if (!glConfig.isInitialized || glConfig.vidWidth < 1 || glConfig.vidHeight < 1) {
        common->Warning("no screenshot without a running renderer");
        return false;
    }
    // There is no lower clamp here: anything below 2 takes the single-render branch.
    if (blends > MAX_SCREENSHOT_BLENDS) {
        blends = MAX_SCREENSHOT_BLENDS;
    }
    takingScreenshot = true;
    const int pixelBytes = width * height * 3;
    // Header and pixels share one block so that the file goes out in a single write.
    auto* buffer = static_cast<byte*>(R_StaticAlloc(pixelBytes + TGA_HEADER_SIZE));
    // Header fields not set further down stay zero: no ID text, no colour map, and a lower-left
    // origin, which fits rows that run bottom to top.
    memset(buffer, 0, TGA_HEADER_SIZE);
    byte* pixels = buffer + TGA_HEADER_SIZE;
    if (blends < 2) {
        R_ReadScreenTiles(width, height, pixels, ref);
    } else {
        auto* sums = static_cast<uint16_t*>(R_StaticAlloc(pixelBytes * static_cast<int>(sizeof(uint16_t))));
        memset(sums, 0, static_cast<size_t>(pixelBytes) * sizeof(uint16_t));
        // Jitter is on just for the blended renders; the average gains from the small differences
        // between them.
        r_jitter.SetBool(true);
        for (int i = 0; i < blends; i++) {
            R_ReadScreenTiles(width, height, pixels, ref);
            for (int j = 0; j < pixelBytes; j++) {
                // The sum fits 16 bits: 256 renders of value 255 add up to 65280, below the limit
                // of 65535.
                sums[j] = static_cast<uint16_t>(sums[j] + pixels[j]);
            }
        }
        for (int j = 0; j < pixelBytes; j++) {
            // The division truncates: four renders of 10, 11, 11 and 11 sum to 43 and give 10.
            pixels[j] = static_cast<byte>(sums[j] / blends);
        }
        R_StaticFree(sums);
        r_jitter.SetBool(false);
    }
    // Type 2 is uncompressed true colour. The sizes are stored low byte first, so a width of 1600
    // becomes 64 and 6 (6 * 256 + 64).
    buffer[2] = 2;
    buffer[12] = static_cast<byte>(width & 255);
    buffer[13] = static_cast<byte>(width >> 8);
    buffer[14] = static_cast<byte>(height & 255);
    buffer[15] = static_cast<byte>(height >> 8);
    buffer[16] = 24;
    // TGA stores blue first, so red and blue trade places in each pixel.
    for (int j = 0; j < pixelBytes; j += 3) {
        const byte red = pixels[j];
        pixels[j] = pixels[j + 2];
        pixels[j + 2] = red;
    }
    // The text is matched anywhere in the name, directories included.
    const char* basePath = strstr(fileName, "viewnote") ? "fs_cdpath" : "fs_savepath";
    // The file system reports a refused or failed write itself.
    const bool written = fileSystem->WriteFile(fileName, buffer, pixelBytes + TGA_HEADER_SIZE, basePath) >= 0;
    R_StaticFree(buffer);
    takingScreenshot = false;
    return written;
}

// Looks for the first free number after counter and stores it back, so the next call starts beyond
// it. With counter 0 and shot00001.tga present, the result is shot00002.tga and counter becomes 2.
void R_ScreenshotFileName(int& counter, const char* base, vxStr& fileName) {
    const bool restrict = cvarSystem->GetCVarBool("fs_restrict");
    // Lifted only while names are probed. The loop is left by break alone, so the saved value is
    // put back on every path.
    cvarSystem->SetCVarBool("fs_restrict", false);
    int n = counter + 1;
    if (n > 99999) {
        n = 99999;
    }
    for (;;) {
        char name[1024];
        // The number is printed digit by digit to keep five places: 1234 gives 01234.
        vxStr::snprintfRaw(name, sizeof(name), "%s%i%i%i%i%i.tga", base, n / 10000, n / 1000 % 10, n / 100 % 10,
                           n / 10 % 10, n % 10);
        fileName = name;
        // The read has no buffer and serves as a test for existence; an empty file counts as free.
        // 99999 is accepted untested, which guarantees that the loop ends.
        if (n == 99999 || fileSystem->ReadFile(fileName.c_str(), nullptr) <= 0) {
            break;
        }
        n++;
    }
    counter = n;
    cvarSystem->SetCVarBool("fs_restrict", restrict);
}

// Returned by reference so that other callers can number their shots from the same sequence as the
// command.
int& R_ScreenshotCounter() { return screenshotCounter; }

static const char SCREENSHOT_USAGE[] =
    "usage: screenshot\n       screenshot <filename>\n       screenshot <width> <height>\n       screenshot "
    "<width> <height> <blends>\n";

// Argc includes the command's own name, so case 2 is a file name, case 3 a size and case 4 a size
// with blends. A given file name is used as typed, with no extension added.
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
            // Words that are not numbers read as 0 and end up here too. Testing before a name is
            // chosen leaves the counter alone when the size is refused.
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
    // This has to precede the render, since the capture takes whatever the frame shows.
    if (console) {
        console->Close();
    }
    if (tr.WriteScreenshot(width, height, fileName.c_str(), blends, nullptr)) {
        common->Printf("Wrote %s\n", fileName.c_str());
    }
}

// Shared by envshot and the ambient map command, so a base name given to one finds the same file
// names in the other.
static const char* const cubeSuffixes[6] = {"_px.tga", "_nx.tga", "_py.tga", "_ny.tga", "_pz.tga", "_nz.tga"};

void R_Envshot_f(const vxCmdArgs& args) {
    if (args.Argc() < 2 || args.Argc() > 4) {
        common->Printf("USAGE: envshot <basename> [size] [blends]\n");
        return;
    }
    const char* baseName = args.Argv(1);
    // The size is not checked here: WriteScreenshot refuses a bad one with a warning, and the loop
    // below then stops at the first face.
    const int size = args.Argc() > 2 ? atoi(args.Argv(2)) : 256;
    // The blends are summed in 16 bits: more than 256 would wrap.
    const int blends = args.Argc() > 3 ? R_ClampScreenshotBlends(atoi(args.Argv(3))) : 1;
    if (!tr.primaryView) {
        common->Printf("No primary view.\n");
        return;
    }
    // Rows forward, left, up of the six views.
    static const float axes[6][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    };
    // Works on a copy, so position and other settings come from the primary view while that view
    // itself stays unchanged.
    renderView_t ref = tr.primaryRenderView;
    ref.x = ref.y = 0;
    ref.width = glConfig.vidWidth;
    ref.height = glConfig.vidHeight;
    // Ninety degrees both ways lets six square views along the axes cover all directions without
    // overlap.
    ref.fov_x = ref.fov_y = 90.0f;
    vxStr fileName;
    for (int i = 0; i < 6; i++) {
        for (int row = 0; row < 3; row++) {
            ref.viewAxis[row].Set(axes[i][row][0], axes[i][row][1], axes[i][row][2]);
        }
        fileName = "env/";
        fileName += baseName;
        fileName += cubeSuffixes[i];
        // A name refused once is refused for every face: no point drawing the other five.
        if (!tr.WriteScreenshot(size, size, fileName.c_str(), blends, &ref)) {
            return;
        }
    }
    // fileName still holds the sixth face's name, hence the "etc".
    common->Printf("Wrote %s, etc\n", fileName.c_str());
}

// Row 0 of each face is its centre direction; rows 1 and 2 span its columns and rows.
static float cubeAxis[6][3][3];

static float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

static void Normalize(float v[3]) {
    const float length = sqrtf(Dot(v, v));
    // A zero vector is left as it is, which avoids a division by zero.
    if (length > 0.0f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

// Finds the face whose axis dominates the direction, projects the direction onto it and copies the
// nearest texel, unfiltered. cubeAxis must be filled beforehand.
void R_SampleCubeFaces(const float dir[3], int size, byte* const faces[6], byte result[4]) {
    const float ax = fabsf(dir[0]), ay = fabsf(dir[1]), az = fabsf(dir[2]);
    int face;
    // Ties go to the face tested first: (1, 1, 0) picks face 0, not face 2. Once the x and y faces
    // are ruled out z dominates, so its sign settles the rest.
    if (dir[0] >= ay && dir[0] >= az) {
        face = 0;
    } else if (-dir[0] >= ay && -dir[0] >= az) {
        face = 1;
    } else if (dir[1] >= ax && dir[1] >= az) {
        face = 2;
    } else if (-dir[1] >= ax && -dir[1] >= az) {
        face = 3;
    } else if (dir[2] >= ay && dir[2] >= 0.0f) {
        face = 4;
    } else {
        face = 5;
    }
    // The component along the face's centre direction; dividing by it puts the other two in the
    // range -1 to 1.
    const float a = Dot(dir, cubeAxis[face][0]);
    const float half = static_cast<float>(size) * 0.5f;
    // For direction (1, 0, 0.5) and size 256, face 0 gives a = 1, column (1 - 0.5) * 128 = 64 and
    // row (1 - 0) * 128 = 128.
    int column = vxMath::FloatToIntSat((1.0f - Dot(dir, cubeAxis[face][1]) / a) * half);
    int row = vxMath::FloatToIntSat((1.0f - Dot(dir, cubeAxis[face][2]) / a) * half);
    // A direction on the face's far edge has ratio -1 and yields size itself, one past the last
    // texel, so the clamp is needed for valid input too.
    if (column < 0) {
        column = 0;
    } else if (column > size - 1) {
        column = size - 1;
    }
    if (row > size - 1) {
        row = size - 1;
    } else if (row < 0) {
        row = 0;
    }
    memcpy(result, faces[face] + (static_cast<size_t>(row) * size + column) * 4, 4);
}

// Until this has run cubeAxis is all zeros, and the projection in R_SampleCubeFaces would divide
// by zero.
void R_FillCubeAxes() {
    static const float axes[6][3][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}},
        {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    memcpy(cubeAxis, axes, sizeof(cubeAxis));
}

// Lets the screen refresh between the steps of a long command; without a session it does nothing.
static void R_UpdateScreen() {
    if (session) {
        session->UpdateScreen();
    }
}

// One output face: the average colour of 1000 random directions within the cone around each
// pixel's direction.
static void R_SampleFace(int face, int size, float limit, byte* const faces[6], int faceSize, byte* out) {
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            float d[3];
            // Runs from 1 at the first pixel to exactly -1 at the last, so border pixels look
            // along the face's edges. With size 32, x = 0 gives 1 and x = 31 gives -1.
            const float s = 1.0f - 2.0f * static_cast<float>(x) / static_cast<float>(size - 1);
            const float t = 1.0f - 2.0f * static_cast<float>(y) / static_cast<float>(size - 1);
            for (int k = 0; k < 3; k++) {
                d[k] = cubeAxis[face][0][k] + s * cubeAxis[face][1][k] + t * cubeAxis[face][2][k];
            }
            // Both vectors must have unit length for their dot product to be the cosine that limit
            // is compared with.
            Normalize(d);
            float sum[3] = {0.0f, 0.0f, 0.0f};
            for (int sample = 0; sample < 1000; sample++) {
                float v[3];
                // Draws again until the direction falls inside the cone. At a limit of 0.95 the
                // cone covers 2.5% of the sphere, so a sample takes about 40 directions on
                // average. A zero vector has dot product 0 and is rejected by both positive limits
                // in use.
                do {
                    // Points outside the unit ball are thrown away; normalizing points from the
                    // whole cube would favour its corners.
                    do {
                        for (float& c : v) {
                            // The mask keeps 15 bits, which rand provides on every platform, and
                            // maps 0 to -1 and 32767 to 1.
                            c = 2.0f * static_cast<float>(rand() & 0x7FFF) / 32767.0f - 1.0f;
                        }
                    } while (Dot(v, v) > 1.0f);
                    Normalize(v);
                } while (Dot(v, d) <= limit);
                byte texel[4];
                R_SampleCubeFaces(v, faceSize, faces, texel);
                sum[0] += texel[0];
                sum[1] += texel[1];
                sum[2] += texel[2];
            }
            byte* p = out + (static_cast<size_t>(y) * size + x) * 4;
            for (int k = 0; k < 3; k++) {
                // The factor divides by the 1000 samples, so a sum of 255000 gives 255. It must
                // change together with the sample count.
                p[k] = static_cast<byte>(vxMath::FloatToIntSat(sum[k] * 0.001f));
            }
            p[3] = 255;
        }
    }
}

// Null entries are skipped, so this also serves when loading stopped partway through the six
// faces.
static void FreeFaces(byte* faces[6]) {
    for (int i = 0; i < 6; i++) {
        if (faces[i]) {
            R_StaticFree(faces[i]);
            faces[i] = nullptr;
        }
    }
}

// Loads and checks all six source faces before writing anything, then makes two filtered sets of
// six from them.
void R_MakeAmbientMap_f(const vxCmdArgs& args) {
    if (args.Argc() != 2 && args.Argc() != 3) {
        common->Printf("USAGE: ambientshot <basename> [size]\n");
        return;
    }
    const char* baseName = args.Argv(1);
    const int size = args.Argc() == 3 ? atoi(args.Argv(2)) : 32;
    // The pixel directions divide by size - 1.
    if (size < 2 || size > MAX_IMAGE_EDGE) {
        common->Warning("makeAmbientMap: size %i is outside 2 to %i", size, MAX_IMAGE_EDGE);
        return;
    }
    R_FillCubeAxes();
    byte* faces[6] = {};
    int faceSize = 0;
    char name[1024];
    for (int i = 0; i < 6; i++) {
        vxStr::snprintfRaw(name, sizeof(name), "env/%s%s", baseName, cubeSuffixes[i]);
        common->Printf("loading %s\n", name);
        R_UpdateScreen();
        int width = 0, height = 0;
        R_LoadImageFile(name, &faces[i], &width, &height, nullptr, false);
        if (!faces[i]) {
            common->Printf("failed.\n");
            FreeFaces(faces);
            return;
        }
        // Sampling takes one size for every face.
        if (width != height || (i > 0 && width != faceSize)) {
            common->Warning("makeAmbientMap: %s is %i x %i; the six faces must be square and of one size", name, width,
                            height);
            FreeFaces(faces);
            return;
        }
        faceSize = width;
    }
    // One face's worth of RGBA, reused for all twelve outputs because each is written before the
    // next is sampled.
    auto* out = static_cast<byte*>(R_StaticAlloc(size * size * 4));
    for (int pass = 0; pass < 2; pass++) {
        // These are cosines of the cone's half-angle: 0.25 is about 75.5 degrees, a broad average
        // for the _amb set, and 0.95 about 18 degrees, a tighter one for the _spec set.
        const float limit = pass == 0 ? 0.25f : 0.95f;
        for (int f = 0; f < 6; f++) {
            R_SampleFace(f, size, limit, faces, faceSize, out);
            vxStr::snprintfRaw(name, sizeof(name), pass == 0 ? "env/%s_amb%s" : "env/%s_spec%s", baseName,
                               cubeSuffixes[f]);
            common->Printf("writing %s\n", name);
            R_UpdateScreen();
            R_WriteTGA(name, out, size, size);
        }
    }
    R_StaticFree(out);
    FreeFaces(faces);
}
