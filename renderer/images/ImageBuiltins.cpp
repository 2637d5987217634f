// The generators of the built-in images (lighting and fog tables, neutral normal maps, the
// normalisation cube map, scratch and shadow-map targets, the default pattern) and the shared
// palette of palettised normal maps.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/lib/Heap.h"
#include "core/math/Math.h"
#include "framework/CVarSystem.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/world/RenderCommon.h"

namespace {

// A width by height block that frees itself after the upload.
class vxPixelBlock {
public:
    // Takes four bytes per texel from R_StaticAlloc and writes nothing into them, so each
    // generator must set every texel it uploads. A 256 by 1 block is 1024 bytes.
    vxPixelBlock(int width, int height) : data(static_cast<byte*>(R_StaticAlloc(width * height * 4))), w(width) {}
    ~vxPixelBlock() { R_StaticFree(data); }
    // Rows lie one after another with no padding, so texel (5, 2) of a 32 by 4 block starts at
    // byte (2 * 32 + 5) * 4 = 276. The height is not kept and nothing is checked: x must stay
    // below the width and y below the height given at construction.
    byte* At(int x, int y) { return data + (static_cast<size_t>(y) * w + x) * 4; }
    // The count is in texels, not bytes, and starts at the top left; a 2 by 2 block needs 4.
    void Fill(int count, byte r, byte g, byte b, byte a) {
        for (int i = 0; i < count; i++) {
            Set(data + i * 4, r, g, b, a);
        }
    }
    static void Set(byte* texel, byte r, byte g, byte b, byte a) {
        texel[0] = r;
        texel[1] = g;
        texel[2] = b;
        texel[3] = a;
    }

    byte* const data;

private:
    const int w;
    // The destructor frees data, so a copied block would free the same memory twice.
    vxPixelBlock(const vxPixelBlock&) = delete;
    vxPixelBlock& operator=(const vxPixelBlock&) = delete;
};

// One colour inside, another on the outermost one-texel frame.
void FillFramed(vxPixelBlock& block, int width, int height, const byte inside[4], const byte frame[4]) {
    // At() steps by the block's own width, so the width passed here must be the one the block was
    // built with. On a 16 by 16 block the frame takes 60 texels and the inside 196.
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const bool onFrame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            memcpy(block.At(x, y), onFrame ? frame : inside, 4);
        }
    }
}

// The block is freed on return, so its pixels are valid only while R_CreateImage runs. The other
// generators built on vxPixelBlock work the same way.
void SolidImage(vxImage* image, byte r, byte g, byte b, byte a) {
    vxPixelBlock block(16, 16);
    block.Fill(16 * 16, r, g, b, a);
    R_CreateImage(image, block.data, 16, 16, FILTER_DEFAULT, false, REPEAT_WRAP, DEPTH_DEFAULT);
}

// The edge of a render target named "..._<edge>".
int EdgeFromName(const vxImage* image) {
    // Reads the digits after the last underscore: a name ending in "_1024" gives 1024. No
    // underscore, or no digits after it, gives 0, and the shadow-map generators below pass that on
    // unchecked.
    const int underscore = image->name.Last('_');
    return underscore >= 0 ? atoi(image->name.c_str() + underscore + 1) : 0;
}

}  // namespace

// With the developer variable set the image is a dark grey tile with a white frame, which shows up
// on a surface; otherwise each texel is zero, alpha included. The defaulted flag is set in both
// cases.
void R_DefaultImage(vxImage* image) {
    vxPixelBlock block(16, 16);
    if (cvarSystem->GetCVarInteger("developer") != 0) {
        static const byte grey[4] = {32, 32, 32, 255};
        static const byte white[4] = {255, 255, 255, 255};
        FillFramed(block, 16, 16, grey, white);
    } else {
        block.Fill(16 * 16, 0, 0, 0, 0);
    }
    R_CreateImage(image, block.data, 16, 16, FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_DEFAULT);
    image->defaulted = true;
}

void R_WhiteImage(vxImage* image) { SolidImage(image, 255, 255, 255, 255); }

// Alpha is zero too, so this image is transparent as well as black, while R_WhiteImage is opaque.
void R_BlackImage(vxImage* image) { SolidImage(image, 0, 0, 0, 0); }

// A 30 by 30 white square inside a clear one-texel frame. With linear filtering, colour and alpha
// fade to zero across the frame, which then meets a border of the same value.
void R_BorderClampImage(vxImage* image) {
    static const byte white[4] = {255, 255, 255, 255};
    static const byte clear[4] = {0, 0, 0, 0};
    vxPixelBlock block(32, 32);
    FillFramed(block, 32, 32, white, clear);
    // The border colour (0,0,0,0) is a GL texture parameter, set once textures are uploaded.
    R_CreateImage(image, block.data, 32, 32, FILTER_LINEAR, false, REPEAT_CLAMP_TO_BORDER, DEPTH_DEFAULT);
}

void R_FlatNormalImage(vxImage* image) {
    vxPixelBlock block(2, 2);
    // The normal points straight along Z: X and Y sit at the middle value 128 and Z at 255. The
    // first layout keeps X in red; the second moves it to alpha and fills red with 255.
    if (backEndChosen || image_useNormalCompression.GetInteger() == 1) {
        block.Fill(4, 128, 128, 255, 255);
    } else {
        // The X component travels in alpha.
        block.Fill(4, 255, 128, 255, 128);
    }
    R_CreateImage(image, block.data, 2, 2, FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_HIGH_QUALITY);
}

// Each component of ambientLightVector is scaled by 255 and cut to a byte, so it has to lie in 0
// to 1; a value outside that range could wrap. The compression setting then decides whether X goes
// into red or alpha.
void R_AmbientNormalImage(vxImage* image) {
    const byte x = static_cast<byte>(vxMath::FloatToIntSat(255.0f * ambientLightVector[0]));
    const byte y = static_cast<byte>(vxMath::FloatToIntSat(255.0f * ambientLightVector[1]));
    const byte z = static_cast<byte>(vxMath::FloatToIntSat(255.0f * ambientLightVector[2]));
    vxPixelBlock block(2, 2);
    if (image_useNormalCompression.GetInteger() == 1) {
        block.Fill(4, x, y, z, 255);
    } else {
        block.Fill(4, 255, y, z, x);
    }
    // The six faces share one 2 by 2 block, so a lookup returns the same vector whatever its
    // direction.
    const byte* faces[6] = {block.data, block.data, block.data, block.data, block.data, block.data};
    R_CreateCubeImage(image, faces, 2, FILTER_DEFAULT, true, DEPTH_HIGH_QUALITY);
}

// Tabulates the square of 4 * (i / 255 - 0.75), held at zero below three quarters. Entries up to
// 191 are therefore 0, entry 223 is about 63 and entry 255 is 255, which packs the whole highlight
// into the top quarter of the input.
void R_SpecularTableImage(vxImage* image) {
    const float inv255 = 1.0f / 255.0f;
    vxPixelBlock block(256, 1);
    for (int i = 0; i < 256; i++) {
        float f = 4.0f * (i * inv255 - 0.75f);
        if (f < 0.0f) {
            f = 0.0f;
        }
        const byte b = static_cast<byte>(vxMath::FloatToIntSat(f * f * 255.0f));
        vxPixelBlock::Set(block.At(i, 0), b, b, b, b);
    }
    R_CreateImage(image, block.data, 256, 1, FILTER_LINEAR, false, REPEAT_CLAMP, DEPTH_HIGH_QUALITY);
}

// Column x is the base x / 255 and row y the exponent. Row 0 is written apart as 255, because a
// zeroth power is 1 even for base 0.
void R_Specular2DTableImage(vxImage* image) {
    const float inv255 = 1.0f / 255.0f;
    vxPixelBlock block(256, 256);
    block.Fill(256 * 256, 0, 0, 0, 0);
    for (int x = 0; x < 256; x++) {
        const float f = x * inv255;
        vxPixelBlock::Set(block.At(x, 0), 255, 255, 255, 255);
        for (int y = 1; y < 256; y++) {
            const int b = static_cast<int>(255.0 * std::pow(static_cast<double>(f), y));
            // The base never exceeds 1, so once a power truncates to 0 the higher ones do too and
            // the rest of the column can be left alone. That relies on the zero Fill above. For x
            // = 128, row 8 gives 1 and row 9 gives 0, which ends the column.
            if (b == 0) {
                break;
            }
            vxPixelBlock::Set(block.At(x, y), static_cast<byte>(b), static_cast<byte>(b), static_cast<byte>(b),
                              static_cast<byte>(b));
        }
    }
    R_CreateImage(image, block.data, 256, 256, FILTER_LINEAR, false, REPEAT_CLAMP, DEPTH_HIGH_QUALITY);
}

void R_RampImage(vxImage* image) {
    vxPixelBlock block(256, 1);
    for (int i = 0; i < 256; i++) {
        const byte b = static_cast<byte>(i);
        vxPixelBlock::Set(block.At(i, 0), b, b, b, b);
    }
    R_CreateImage(image, block.data, 256, 1, FILTER_NEAREST, false, REPEAT_CLAMP, DEPTH_HIGH_QUALITY);
}

// Two texels under nearest filtering make a hard step: alpha is 0 for the lower half of the
// coordinate and 255 for the upper half, with no blend between them.
void R_AlphaNotchImage(vxImage* image) {
    vxPixelBlock block(2, 1);
    vxPixelBlock::Set(block.At(0, 0), 255, 255, 255, 0);
    vxPixelBlock::Set(block.At(1, 0), 255, 255, 255, 255);
    R_CreateImage(image, block.data, 2, 1, FILTER_NEAREST, false, REPEAT_CLAMP, DEPTH_HIGH_QUALITY);
}

void R_FogImage(vxImage* image) {
    const int FOG_SIZE = 128;
    float step[256];
    step[0] = 1.0f;
    for (int i = 1; i < 256; i++) {
        // Entry i is the share of light left after i steps of fog, each keeping 98.2 percent:
        // step[40] is about 0.48, so that alpha comes out near 132.
        step[i] = step[i - 1] * 0.982f;
    }
    const float scale = 255.0f / 63.0f;
    vxPixelBlock block(FOG_SIZE, FOG_SIZE);
    for (int r = 0; r < FOG_SIZE; r++) {
        for (int c = 0; c < FOG_SIZE; c++) {
            // The frame is fully opaque, so with clamping a coordinate beyond the image reads
            // complete fog.
            if (c == 0 || r == 0 || c == FOG_SIZE - 1 || r == FOG_SIZE - 1) {
                vxPixelBlock::Set(block.At(c, r), 255, 255, 255, 255);
                continue;
            }
            // The texel's squared distance from (64, 64); multiplying it by its inverse square
            // root gives the distance. The scale then maps 63 texels to table entry 255, so a
            // distance of 10 lands on entry 40.
            const float d = static_cast<float>((c - 64) * (c - 64) + (r - 64) * (r - 64));
            const float s = d * vxMath::InvSqrt(d);
            // Only the low 8 bits index the table: far corners wrap round to small steps.
            const int k = vxMath::FloatToIntSat(s * scale) & 0xFF;
            const byte alpha = static_cast<byte>(vxMath::FloatToIntSat(255.0f * (1.0f - step[k])));
            vxPixelBlock::Set(block.At(c, r), 255, 255, 255, alpha);
        }
    }
    R_CreateImage(image, block.data, FOG_SIZE, FOG_SIZE, FILTER_LINEAR, false, REPEAT_CLAMP, DEPTH_HIGH_QUALITY);
}

// Gives the fogged share, 0 to 1, of the line between two heights. Density is 0 at height 0 and
// above, rises linearly to 1 at -8 and stays there. For view 4 and target -4, the 8 units hold 4
// above the fog and a clear share of 3 in the ramp, leaving 1 / 8 = 0.125; the depth blend lifts
// that to about 0.242.
float R_FogFraction(float view, float target) {
    if (target > 0.0f && view > 0.0f) {
        return 0.0f;
    }
    if (target < -8.0f && view < -8.0f) {
        return 1.0f;
    }
    float above = 0.0f;
    // Both heights being positive has already returned, so at most one is above zero here, and its
    // height is the length that runs outside the fog.
    if (target > 0.0f) {
        above = target;
    } else if (view > 0.0f) {
        above = view;
    }
    float top = view > target ? view : target;
    if (top > 0.0f) {
        top = 0.0f;
    }
    float bottom = view < target ? view : target;
    if (bottom < -8.0f) {
        bottom = -8.0f;
    }
    const float total = std::fabs(target - view);
    // Equal heights would divide by zero below. The early returns leave heights from -8 to 0 here,
    // so the density at that point, -view / 8, stays within 0 to 1.
    if (total == 0.0f) {
        return -view / 8.0f;
    }
    const float deepest = view < target ? view : target;
    // At about 30 units down the blend factor deep reaches 1, so the result is full fog from there
    // on.
    if (deepest <= -29.999998f) {
        return 1.0f;
    }
    // The clear part of the ramp: the integral of 1 + h / 8 from bottom to top. From -4 to 0 that
    // is 4 * 0.75 = 3.
    const float ramp = (top - bottom) * ((top + bottom) / 16.0f + 1.0f);
    const float frac = (total - above - ramp) / total;
    const float deep = deepest * (-1.0f / 30.0f);
    return frac * (1.0f - deep) + deep;
}

void R_FogEnterImage(vxImage* image) {
    const int FOG_ENTER_SIZE = 64;
    vxPixelBlock block(FOG_ENTER_SIZE, FOG_ENTER_SIZE);
    for (int y = 0; y < FOG_ENTER_SIZE; y++) {
        for (int x = 0; x < FOG_ENTER_SIZE; x++) {
            // Columns are the view height and rows the target height, both running from -32 to 31,
            // so texel (32, 32) stands for height 0 on both axes and has alpha 0.
            const float fraction = R_FogFraction(static_cast<float>(x - 32), static_cast<float>(y - 32));
            const byte alpha = static_cast<byte>(vxMath::FloatToIntSat(255.0f * fraction));
            vxPixelBlock::Set(block.At(x, y), 255, 255, 255, alpha);
        }
    }
    R_CreateImage(image, block.data, FOG_ENTER_SIZE, FOG_ENTER_SIZE, FILTER_LINEAR, false, REPEAT_CLAMP,
                  DEPTH_HIGH_QUALITY);
}

// Each texel holds the unit vector pointing through it, packed as 128 + 127 * n, so -1 becomes 1,
// 0 becomes 128 and 1 becomes 255. The faces follow the GL order +X, -X, +Y, -Y, +Z, -Z, and the
// signs in the switch follow GL's face orientation; changing either would make lookups return the
// wrong vector.
void R_NormalCubeMapImage(vxImage* image) {
    const int size = 32;
    const int faceBytes = size * size * 4;
    byte* buffer = static_cast<byte*>(Mem_Alloc(faceBytes * 6));
    const byte* faces[6];
    for (int face = 0; face < 6; face++) {
        byte* out = buffer + face * faceBytes;
        faces[face] = out;
        for (int y = 0; y < size; y++) {
            for (int x = 0; x < size; x++, out += 4) {
                // The half moves the sample to the texel centre, so s runs evenly from -0.96875 to
                // 0.96875 and opposite edges mirror each other.
                const float s = 2.0f * (x + 0.5f) / size - 1.0f;
                const float t = 2.0f * (y + 0.5f) / size - 1.0f;
                float v[3];
                switch (face) {
                    case 0:
                        v[0] = 1.0f;
                        v[1] = -t;
                        v[2] = -s;
                        break;
                    case 1:
                        v[0] = -1.0f;
                        v[1] = -t;
                        v[2] = s;
                        break;
                    case 2:
                        v[0] = s;
                        v[1] = 1.0f;
                        v[2] = t;
                        break;
                    case 3:
                        v[0] = s;
                        v[1] = -1.0f;
                        v[2] = -t;
                        break;
                    case 4:
                        v[0] = s;
                        v[1] = -t;
                        v[2] = 1.0f;
                        break;
                    default:
                        v[0] = -s;
                        v[1] = -t;
                        v[2] = -1.0f;
                        break;
                }
                const float invLength = vxMath::InvSqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                for (int k = 0; k < 3; k++) {
                    out[k] = static_cast<byte>(vxMath::FloatToIntSat(128.0f + 127.0f * v[k] * invLength));
                }
                out[3] = 255;
            }
        }
    }
    R_CreateCubeImage(image, faces, size, FILTER_LINEAR, false, DEPTH_HIGH_QUALITY);
    // The faces array points into this one buffer, so it can be released only after the upload.
    Mem_Free(buffer);
}

void R_NoFalloffImage(vxImage* image) {
    static const byte white[4] = {255, 255, 255, 255};
    static const byte clear[4] = {0, 0, 0, 0};
    vxPixelBlock block(64, 16);
    FillFramed(block, 64, 16, white, clear);
    R_CreateImage(image, block.data, 64, 16, FILTER_DEFAULT, false, REPEAT_CLAMP_TO_ZERO, DEPTH_HIGH_QUALITY);
}

// Brightness falls with the square of the distance from the middle. Columns 15 and 16 are half a
// texel from the centre and get 255, column 8 has f = 0.5625 and gets about 80, and the outer
// columns end near 0.
void R_QuadraticImage(vxImage* image) {
    vxPixelBlock block(32, 4);
    for (int x = 0; x < 32; x++) {
        const float d = std::fabs(x - 15.5f);
        const float f = 1.0f - (d - 0.5f) / 16.0f;
        const byte v = static_cast<byte>(vxMath::FloatToIntSat(f * f * 255.0f));
        for (int y = 0; y < 4; y++) {
            vxPixelBlock::Set(block.At(x, y), v, v, v, 255);
        }
    }
    R_CreateImage(image, block.data, 32, 4, FILTER_DEFAULT, false, REPEAT_CLAMP, DEPTH_HIGH_QUALITY);
}

void R_RGBA8Image(vxImage* image) {
    vxPixelBlock block(16, 16);
    block.Fill(16 * 16, 0, 0, 0, 0);
    // One texel with a different value in each channel, so the channels can be told apart; the
    // rest is zero.
    vxPixelBlock::Set(block.At(0, 0), 16, 32, 48, 96);
    R_CreateImage(image, block.data, 16, 16, FILTER_DEFAULT, false, REPEAT_WRAP, DEPTH_HIGH_QUALITY);
}

void R_ShadowMapImage(vxImage* image) {
    const int edge = EdgeFromName(image);
    R_CreateShadowMapImage(image, edge, edge, FILTER_LINEAR, true, REPEAT_CLAMP_TO_ZERO_ALPHA);
}

void R_ShadowMapCubeImage(vxImage* image) {
    GenerateShadowMapDepthCubeImage(image, EdgeFromName(image), FILTER_LINEAR, true);
}

void R_ShadowMapDepthImage(vxImage* image) {
    const int edge = EdgeFromName(image);
    R_CreateDepthImage(image, edge, edge, FILTER_LINEAR, true, REPEAT_CLAMP_TO_ZERO_ALPHA);
}

// Builds sixteen component levels, the table that maps a byte to its nearest level, and the
// palette of their 256 pairs. The later loops read levels, so it must be filled first and in
// ascending order.
void vxImageManagerLocal::SetNormalPalette() {
    byte levels[16];
    for (int i = 0; i < 8; i++) {
        // Levels are placed in pairs around 127.5, close together in the middle and wider apart
        // outwards, which gives nearly flat normals the finest steps. For i = 0 the pair is 126
        // and 129; for i = 3 it is 112 and 143.
        const float f = (i + 1) / 8.5f;
        const float y = 1.0f - vxMath::Sqrt(1.0f - f * f);
        const int n = vxMath::FloatToIntSat(y * 127.0f + 0.5f);
        levels[7 - i] = static_cast<byte>(127 - n);
        levels[8 + i] = static_cast<byte>(128 + n);
    }

    for (int v = 0; v < 256; v++) {
        if (v <= levels[0]) {
            normalToPaletteIndex[v] = 0;
        } else if (v >= levels[15]) {
            normalToPaletteIndex[v] = 15;
        } else {
            int j = 0;
            // Finds the interval holding v. Stopping at 14 keeps levels[j + 1] inside the array.
            // Between levels 126 and 129, value 127 takes index 7 and 128 takes index 8.
            while (j < 14 && v > levels[j + 1]) {
                j++;
            }
            // A tie goes up.
            normalToPaletteIndex[v] = static_cast<byte>(v - levels[j] < levels[j + 1] - v ? j : j + 1);
        }
    }

    for (int i = 0; i < 16; i++) {
        for (int j = 0; j < 16; j++) {
            const float a = (levels[i] - 127.5f) / 128.0f;
            const float b = (levels[j] - 127.5f) / 128.0f;
            const float lengthSquared = a * a + b * b;
            const float w = lengthSquared > 1.0f ? 0.0f : vxMath::Sqrt(1.0f - lengthSquared);
            // Entry i * 16 + j pairs level i as X with level j as Y, three bytes each; Z is the
            // length that completes a unit vector.
            byte* entry = normalPalette + (i * 16 + j) * 3;
            entry[0] = static_cast<byte>(128 + static_cast<int>(std::floor(127.0 * a + 0.5)));
            entry[1] = static_cast<byte>(128 + static_cast<int>(std::floor(127.0f * b)));
            entry[2] = static_cast<byte>(128 + static_cast<int>(std::floor(127.0f * w)));
        }
    }
    // The null normal.
    normalPalette[255 * 3 + 0] = 128;
    // Entry 255 is the pair i = 15, j = 15, which the loops have already filled, so these writes
    // have to come after them.
    normalPalette[255 * 3 + 1] = 128;
    normalPalette[255 * 3 + 2] = 128;
    // A shared texture palette is loaded here once a GL context offers one.
}
