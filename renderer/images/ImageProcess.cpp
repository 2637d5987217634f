// The pixel-block operations of ImageProcess.h.
#include "renderer/images/ImageProcess.h"

#include <cstdint>
#include <cstring>

#include "core/math/Math.h"

#include "framework/Common.h"
#include "renderer/world/RenderCommon.h"

namespace {

// Goes through memcpy, so neither pointer needs 4-byte alignment. The two texels must not overlap,
// because the middle memcpy works directly between them.
inline void SwapTexels(byte* a, byte* b) {
    uint32_t t;
    memcpy(&t, a, 4);
    memcpy(a, b, 4);
    memcpy(b, &t, 4);
}

}  // namespace

void R_VerticalFlip(byte* data, int width, int height) {
    // With fewer than two rows there is nothing to swap. The test on width also keeps a negative
    // value from turning into a huge row size in the cast to size_t below.
    if (width <= 0 || height <= 1) {
        return;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Stopping at half the height swaps each pair once; going on would swap the rows back. With 5
    // rows, 0 trades with 4 and 1 with 3, and row 2 stays in place.
    for (int y = 0; y < height / 2; y++) {
        byte* top = data + rowBytes * y;
        byte* bottom = data + rowBytes * (height - 1 - y);
        for (size_t i = 0; i < rowBytes; i++) {
            const byte t = top[i];
            top[i] = bottom[i];
            bottom[i] = t;
        }
    }
}

void R_HorizontalFlip(byte* data, int width, int height) {
    for (int y = 0; y < height; y++) {
        byte* row = data + static_cast<size_t>(width) * 4 * y;
        // An odd width leaves its middle texel alone: with 5 texels, 0 trades with 4 and 1 with 3.
        // Since x stays below width / 2, the two texels handed to SwapTexels are always different
        // ones.
        for (int x = 0; x < width / 2; x++) {
            SwapTexels(row + x * 4, row + (width - 1 - x) * 4);
        }
    }
}

// Builds the transposed image in a scratch block and copies it back, so the caller's pointer stays
// valid and no source texel is overwritten before it is read. The scratch block is freed before
// returning.
void R_TransposeSquare(byte* data, int size) {
    if (size <= 1) {
        return;
    }
    const size_t bytes = static_cast<size_t>(size) * size * 4;
    byte* copy = static_cast<byte*>(R_StaticAlloc(static_cast<int>(bytes)));
    for (int i = 0; i < size; i++) {
        for (int j = 0; j < size; j++) {
            // Row i, column j of the copy comes from row j, column i of the source. For size 2,
            // texel index 1 is taken from index 2 and the other way round, while 0 and 3 keep
            // their places.
            memcpy(copy + (static_cast<size_t>(i) * size + j) * 4, data + (static_cast<size_t>(j) * size + i) * 4, 4);
        }
    }
    memcpy(data, copy, bytes);
    R_StaticFree(copy);
}

// Samples each output texel at one quarter and three quarters of its footprint in both directions
// and averages the four hits. It reads four texels however strong the reduction is, so when
// shrinking by more than two some source texels do not contribute. The output sides must be at
// least 1, as both are divisors.
byte* R_ResampleImage(const byte* in, int inWidth, int inHeight, int outWidth, int outHeight) {
    // The clamp changes only the local copies and is not reported back, so a caller asking for
    // more than the limit has to apply the same limit to know the size of the block it gets. It
    // also keeps the two column tables within bounds.
    if (outWidth > MAX_RESAMPLE_SIZE) {
        outWidth = MAX_RESAMPLE_SIZE;
    }
    if (outHeight > MAX_RESAMPLE_SIZE) {
        outHeight = MAX_RESAMPLE_SIZE;
    }
    byte* out = static_cast<byte*>(R_StaticAlloc(outWidth * outHeight * 4));

    // Byte offsets of the two source columns of every output column.
    int column1[MAX_RESAMPLE_SIZE];
    int column2[MAX_RESAMPLE_SIZE];
    // Source texels per output texel in 16.16 fixed point, computed in 64 bits so that the shift
    // and the later products with j do not overflow. Going from 4 to 2 texels gives 0x20000, which
    // is 2.0.
    const uint64_t step = (static_cast<uint64_t>(inWidth) << 16) / static_cast<uint64_t>(outWidth);
    for (int j = 0; j < outWidth; j++) {
        // The quarter point of output column j, cut down to a whole texel and turned into a byte
        // offset. With a step of 2.0, columns 0 and 1 give texels 0 and 2 here, and the
        // three-quarter line below gives texels 1 and 3.
        column1[j] = 4 * static_cast<int>((step / 4 + j * step) >> 16);
        column2[j] = 4 * static_cast<int>((3 * step / 4 + j * step) >> 16);
    }

    byte* dest = out;
    for (int i = 0; i < outHeight; i++) {
        // Rows use the same quarter and three-quarter points, in float. From 4 rows to 2, output
        // row 1 gives 2.5 and 3.5, so source rows 2 and 3.
        const int row1 = static_cast<int>((i + 0.25f) * inHeight / outHeight);
        const int row2 = static_cast<int>((i + 0.75f) * inHeight / outHeight);
        const byte* in1 = in + static_cast<size_t>(inWidth) * 4 * row1;
        const byte* in2 = in + static_cast<size_t>(inWidth) * 4 * row2;
        for (int j = 0; j < outWidth; j++) {
            const byte* a = in1 + column1[j];
            const byte* b = in1 + column2[j];
            const byte* c = in2 + column1[j];
            const byte* d = in2 + column2[j];
            for (int k = 0; k < 4; k++) {
                // The sum of four bytes is at most 1020 and is held in an int, so the shift by 2
                // divides it without loss of the high bits; the fraction is dropped.
                dest[k] = static_cast<byte>((a[k] + b[k] + c[k] + d[k]) >> 2);
            }
            dest += 4;
        }
    }
    return out;
}

// Unlike R_ResampleImage it does not clamp the output size and blends nothing, so every result
// texel is an exact source value. The caller owns the new block.
byte* R_PointSample(const byte* in, int inWidth, int inHeight, int outWidth, int outHeight) {
    byte* out = static_cast<byte*>(R_StaticAlloc(outWidth * outHeight * 4));
    byte* dest = out;
    for (int i = 0; i < outHeight; i++) {
        const int row = static_cast<int>((i + 0.25f) * inHeight / outHeight);
        const byte* src = in + static_cast<size_t>(inWidth) * 4 * row;
        for (int j = 0; j < outWidth; j++, dest += 4) {
            // Columns are taken at the left edge of the output texel, while rows are taken a
            // quarter of the way in. From 8 columns to 4 this picks 0, 2, 4 and 6. The 64-bit
            // product keeps j * inWidth from overflowing.
            const int column = static_cast<int>(static_cast<int64_t>(j) * inWidth / outWidth);
            memcpy(dest, src + column * 4, 4);
        }
    }
    return out;
}

// Corners are written twice with the same value, which is harmless. A side of 1 or 2 has no
// interior, so the whole block takes the colour.
void R_PaintBorderTexels(byte* data, int width, int height, const byte color[4]) {
    for (int x = 0; x < width; x++) {
        memcpy(data + x * 4, color, 4);
        memcpy(data + (static_cast<size_t>(height - 1) * width + x) * 4, color, 4);
    }
    for (int y = 0; y < height; y++) {
        memcpy(data + static_cast<size_t>(y) * width * 4, color, 4);
        memcpy(data + (static_cast<size_t>(y) * width + width - 1) * 4, color, 4);
    }
}

// The blend strength comes from the fourth byte of the colour and is the same for the whole block.
// The fourth byte of each texel is left as it was.
void R_TintTexels(byte* data, int texelCount, const byte color[4]) {
    const int a = color[3];
    for (int i = 0; i < texelCount; i++, data += 4) {
        for (int c = 0; c < 3; c++) {
            data[c] = static_cast<byte>((data[c] * (255 - a) + color[c] * a) >> 9);
        }
    }
}

namespace {

// Averages a single row or column of count texels down to count / 2.
void MipMapLine(const byte* in, int count, byte* out) {
    const int outCount = count / 2;
    for (int k = 0; k < outCount; k++) {
        const byte* a = in + k * 8;
        // An odd count leaves one texel over, which the last result takes in. With 5 texels,
        // result 0 averages texels 0 and 1, and result 1 averages 2, 3 and 4.
        if (k == outCount - 1 && (count & 1)) {
            for (int c = 0; c < 4; c++) {
                out[k * 4 + c] = static_cast<byte>((a[c] + a[4 + c] + a[8 + c]) / 3);
            }
        } else {
            for (int c = 0; c < 4; c++) {
                out[k * 4 + c] = static_cast<byte>((a[c] + a[4 + c]) >> 1);
            }
        }
    }
}

// The common case: both sides even. The four bytes of a texel are summed two lanes at a time
// in 32-bit words (each lane's sum of four fits its 16 bits), the same result as per byte.
void MipMapEven(const byte* in, int width, int height, byte* out) {
    const int outWidth = width / 2;
    const int outHeight = height / 2;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < outHeight; y++) {
        const byte* row0 = in + rowBytes * 2 * y;
        const byte* row1 = row0 + rowBytes;
        byte* o = out + static_cast<size_t>(y) * outWidth * 4;
        for (int x = 0; x < outWidth; x++, row0 += 8, row1 += 8, o += 4) {
            uint32_t t[4];
            memcpy(&t[0], row0, 4);
            memcpy(&t[1], row0 + 4, 4);
            memcpy(&t[2], row1, 4);
            memcpy(&t[3], row1 + 4, 4);
            uint32_t even = 0;
            uint32_t odd = 0;
            for (uint32_t v : t) {
                // Bytes 0 and 2 of the word go into one sum and bytes 1 and 3 into the other,
                // leaving 8 free bits above each byte. Four bytes add up to at most 1020, so no
                // carry reaches the neighbouring lane.
                even += v & 0x00FF00FFu;
                odd += (v >> 8) & 0x00FF00FFu;
            }
            // The shift moves the two lowest bits of the upper lane into the top of the lower one,
            // and the mask removes them. Source bytes 10, 11, 12 and 14 sum to 47 and give 11.
            // Byte order does not matter, since words are loaded and stored the same way.
            const uint32_t result = ((even >> 2) & 0x00FF00FFu) | (((odd >> 2) & 0x00FF00FFu) << 8);
            memcpy(o, &result, 4);
        }
    }
}

// An odd side: the last result column or row averages three source columns or rows, so no
// source texel is skipped and none is read past the end.
void MipMapOdd(const byte* in, int width, int height, byte* out) {
    const int outWidth = width / 2;
    const int outHeight = height / 2;
    for (int y = 0; y < outHeight; y++) {
        const int y0 = y * 2;
        // The last row range runs to the end of the image. With a height of 5, the ranges are rows
        // 0 to 1 and 2 to 4; with an even height the last range is still two rows.
        const int y1 = (y == outHeight - 1) ? height : y0 + 2;
        for (int x = 0; x < outWidth; x++) {
            const int x0 = x * 2;
            const int x1 = (x == outWidth - 1) ? width : x0 + 2;
            int sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; sy++) {
                const byte* p = in + (static_cast<size_t>(sy) * width + x0) * 4;
                for (int sx = x0; sx < x1; sx++, p += 4) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    sum[3] += p[3];
                }
            }
            // The divisor follows the actual box: 4 normally, 6 where one side takes three texels,
            // and 9 in the last corner when both sides are odd.
            const int count = (y1 - y0) * (x1 - x0);
            byte* o = out + (static_cast<size_t>(y) * outWidth + x) * 4;
            for (int c = 0; c < 4; c++) {
                o[c] = static_cast<byte>(sum[c] / count);
            }
        }
    }
}

}  // namespace

// Checks the size, then hands the work to one of three filters: MipMapLine for a single row or
// column, MipMapEven when both sides are even, and MipMapOdd otherwise. The input is only read,
// and the caller owns the returned block.
byte* R_MipMap(const byte* in, int width, int height, bool preserveBorder) {
    if (width < 1 || height < 1 || (width == 1 && height == 1)) {
        common->FatalError("R_MipMap called with size %i,%i", width, height);
    }
    byte border[4];
    memcpy(border, in, 4);
    if (width == 1 || height == 1) {
        const int count = width > height ? width : height;
        const int outCount = count / 2;
        byte* out = static_cast<byte*>(R_StaticAlloc(outCount * 4));
        // Every texel of a single row or column lies on the border, so the whole result is filled
        // with the border texel and no averaging is done.
        if (preserveBorder) {
            for (int k = 0; k < outCount; k++) {
                memcpy(out + k * 4, border, 4);
            }
        } else {
            MipMapLine(in, count, out);
        }
        return out;
    }
    const int outWidth = width / 2;
    const int outHeight = height / 2;
    byte* out = static_cast<byte*>(R_StaticAlloc(outWidth * outHeight * 4));
    // The lowest bit of the combined value is clear only if both sides are even: 6 and 4 pass, 6
    // and 5 do not.
    if (((width | height) & 1) == 0) {
        MipMapEven(in, width, height, out);
    } else {
        MipMapOdd(in, width, height, out);
    }
    // Painted after filtering, as the averages would otherwise overwrite the border.
    if (preserveBorder) {
        R_PaintBorderTexels(out, outWidth, outHeight, border);
    }
    return out;
}

void R_PaintBorderTexels3D(byte* data, int width, int height, int depth, const byte color[4]) {
    const size_t sliceTexels = static_cast<size_t>(width) * height;
    for (int z = 0; z < depth; z++) {
        byte* slice = data + sliceTexels * 4 * z;
        // A block only one or two slices deep consists entirely of outer faces, so it is filled
        // completely.
        if (z == 0 || z == depth - 1) {
            for (size_t t = 0; t < sliceTexels; t++) {
                memcpy(slice + t * 4, color, 4);
            }
        } else {
            R_PaintBorderTexels(slice, width, height, color);
        }
    }
}

namespace {

// The source range [first, last) of result index i along a side of inSide texels: two texels,
// one where the side does not shrink, three for the last of an odd side.
inline void SourceRange(int i, int inSide, int outSide, int& first, int& last) {
    // A side of 1 has just one source texel, used by the single result index. For a side of 5
    // halved to 2, index 0 gets [0, 2) and index 1 gets [2, 5).
    if (inSide == 1) {
        first = 0;
        last = 1;
        return;
    }
    first = i * 2;
    last = (i == outSide - 1) ? inSide : first + 2;
}

}  // namespace

byte* R_MipMap3D(const byte* in, int width, int height, int depth, bool preserveBorder) {
    // Handled before the size check here, so a flat image is checked by R_MipMap, where 1 x 1 is
    // fatal. After this, depth needs no guard against halving to 0.
    if (depth == 1) {
        return R_MipMap(in, width, height, preserveBorder);
    }
    // Sides of 1 stay 1 while the others shrink: a 4 x 4 x 16 block has a level of 1 x 1 x 4.
    if (width < 1 || height < 1 || depth < 1) {
        common->FatalError("R_MipMap3D called with size %i,%i,%i", width, height, depth);
    }
    const int outWidth = width > 1 ? width / 2 : 1;
    const int outHeight = height > 1 ? height / 2 : 1;
    const int outDepth = depth / 2;
    byte* out = static_cast<byte*>(R_StaticAlloc(outWidth * outHeight * outDepth * 4));
    const size_t rowTexels = static_cast<size_t>(width);
    const size_t sliceTexels = rowTexels * height;
    byte* o = out;
    for (int z = 0; z < outDepth; z++) {
        int z0, z1;
        SourceRange(z, depth, outDepth, z0, z1);
        for (int y = 0; y < outHeight; y++) {
            int y0, y1;
            SourceRange(y, height, outHeight, y0, y1);
            for (int x = 0; x < outWidth; x++, o += 4) {
                int x0, x1;
                SourceRange(x, width, outWidth, x0, x1);
                int sum[4] = {0, 0, 0, 0};
                for (int sz = z0; sz < z1; sz++) {
                    for (int sy = y0; sy < y1; sy++) {
                        const byte* p = in + (sliceTexels * sz + rowTexels * sy + x0) * 4;
                        for (int sx = x0; sx < x1; sx++, p += 4) {
                            sum[0] += p[0];
                            sum[1] += p[1];
                            sum[2] += p[2];
                            sum[3] += p[3];
                        }
                    }
                }
                // Between 2 and 27 texels: a 1 x 1 x 4 block averages 2 per result, a fully even
                // one 8, and the last corner of a block with three odd sides above 1 averages 27.
                const int count = (z1 - z0) * (y1 - y0) * (x1 - x0);
                for (int c = 0; c < 4; c++) {
                    o[c] = static_cast<byte>(sum[c] / count);
                }
            }
        }
    }
    if (preserveBorder) {
        // The input pointer itself serves as the colour, since the block starts with its first
        // texel and the result is a separate allocation.
        R_PaintBorderTexels3D(out, outWidth, outHeight, outDepth, in);
    }
    return out;
}

byte* R_MipMapWithAlphaMin(const byte* in, int width, int height) {
    if (width < 1 || height < 1 || (width == 1 && height == 1)) {
        common->FatalError("R_MipMapWithAlphaMin called with size %i,%i", width, height);
    }
    const int outWidth = width > 1 ? width / 2 : 1;
    const int outHeight = height > 1 ? height / 2 : 1;
    byte* out = static_cast<byte*>(R_StaticAlloc(outWidth * outHeight * 4));
    byte* o = out;
    for (int y = 0; y < outHeight; y++) {
        int y0, y1;
        // SourceRange also covers sides of 1, so a single row or column needs no separate path as
        // it does in R_MipMap.
        SourceRange(y, height, outHeight, y0, y1);
        for (int x = 0; x < outWidth; x++, o += 4) {
            int x0, x1;
            SourceRange(x, width, outWidth, x0, x1);
            int sum[3] = {0, 0, 0};
            // Starts at the largest byte value, so the first source texel always sets it or equals
            // it. Source alphas of 200, 180, 255 and 90 give 90, where an average would give 181.
            int alpha = 255;
            for (int sy = y0; sy < y1; sy++) {
                const byte* p = in + (static_cast<size_t>(sy) * width + x0) * 4;
                for (int sx = x0; sx < x1; sx++, p += 4) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    alpha = p[3] < alpha ? p[3] : alpha;
                }
            }
            const int count = (y1 - y0) * (x1 - x0);
            o[0] = static_cast<byte>(sum[0] / count);
            o[1] = static_cast<byte>(sum[1] / count);
            o[2] = static_cast<byte>(sum[2] / count);
            o[3] = static_cast<byte>(alpha);
        }
    }
    return out;
}

// Normals are read from the first three bytes of each texel and only the fourth is written, so the
// colour bytes stay unchanged. Both sides must be powers of two for the masks to wrap correctly.
void R_NeighbourCosineAlpha(byte* data, int width, int height) {
    // Unit normals of every texel first, so that the alpha written does not feed its neighbours.
    const size_t texels = static_cast<size_t>(width) * height;
    float* normals = static_cast<float*>(R_StaticAlloc(static_cast<int>(texels * 3 * sizeof(float))));
    for (size_t t = 0; t < texels; t++) {
        float n[3];
        for (int c = 0; c < 3; c++) {
            // Maps 128 to 0 and 255 to 1. Byte 0 lands slightly below -1, which the scaling to
            // unit length evens out.
            n[c] = (data[t * 4 + c] - 128) / 127.0f;
        }
        const float inv = vxMath::InvSqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int c = 0; c < 3; c++) {
            normals[t * 3 + c] = n[c] * inv;
        }
    }
    const int xMask = width - 1;
    const int yMask = height - 1;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const float* n = normals + (static_cast<size_t>(y) * width + x) * 3;
            // Starting at 1 caps the result, so a cosine that rounding pushes slightly above 1
            // cannot exceed 255 when stored.
            float smallest = 1.0f;
            for (int dy = -1; dy <= 1; dy++) {
                for (int dx = -1; dx <= 1; dx++) {
                    if (dx == 0 && dy == 0) {
                        continue;
                    }
                    // With a width of 8, the left neighbour of column 0 is -1 & 7 = 7 and the
                    // right neighbour of column 7 is 8 & 7 = 0, so edges compare with the opposite
                    // side as in a tiling texture.
                    const float* m = normals + (static_cast<size_t>((y + dy) & yMask) * width + ((x + dx) & xMask)) * 3;
                    const float cosine = n[0] * m[0] + n[1] * m[1] + n[2] * m[2];
                    smallest = cosine < smallest ? cosine : smallest;
                }
            }
            // Neighbours more than 90 degrees apart have a negative cosine, which does not fit a
            // byte. After the clamp, a cosine of 0.5 is stored as 127, the fraction being dropped.
            smallest = smallest < 0.0f ? 0.0f : smallest;
            data[(static_cast<size_t>(y) * width + x) * 4 + 3] = static_cast<byte>(255.0f * smallest);
        }
    }
    R_StaticFree(normals);
}
