// The pixel-block operations of ImageProcess.h.
#include "renderer/ImageProcess.h"

#include <cstdint>
#include <cstring>

#include "framework/Common.h"
#include "renderer/RenderCommon.h"

namespace {

// Works in place or into fresh renderer-heap blocks on RGBA texels, using integer arithmetic for
// the colours. The flips, the transpose, the border painter and the tint change the caller's
// block, while the resampler and the mip maker leave their input alone and return a new block that
// the caller must free. R_MipMap checks the size, then hands the averaging to one of three helpers
// for single lines, even sizes or odd sizes, and finally repaints the edge when a border has to
// survive.
inline void SwapTexels(byte* a, byte* b) {
    uint32_t t;
    memcpy(&t, a, 4);
    memcpy(a, b, 4);
    memcpy(b, &t, 4);
}

}  // namespace

void R_VerticalFlip(byte* data, int width, int height) {
    if (width <= 0 || height <= 1) {
        return;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    // Only half the rows are visited, since each step settles two. With height 5, rows 0 and 4
    // then 1 and 3 change places and row 2 stays; running to the full height would swap everything
    // back.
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
        for (int x = 0; x < width / 2; x++) {
            SwapTexels(row + x * 4, row + (width - 1 - x) * 4);
        }
    }
}

void R_TransposeSquare(byte* data, int size) {
    if (size <= 1) {
        return;
    }
    const size_t bytes = static_cast<size_t>(size) * size * 4;
    // The scratch block keeps the source intact while it is read; writing straight into data would
    // overwrite texels still to be moved.
    byte* copy = static_cast<byte*>(R_StaticAlloc(static_cast<int>(bytes)));
    for (int i = 0; i < size; i++) {
        for (int j = 0; j < size; j++) {
            memcpy(copy + (static_cast<size_t>(i) * size + j) * 4, data + (static_cast<size_t>(j) * size + i) * 4, 4);
        }
    }
    memcpy(data, copy, bytes);
    R_StaticFree(copy);
}

// Each output texel averages four point samples, taken a quarter and three quarters of the way
// across its footprint in both directions. Output sizes must be at least 1 because they are
// divisors. The clamped size is not reported back, so a caller asking for more than
// MAX_RESAMPLE_SIZE has to apply the same limit itself.
byte* R_ResampleImage(const byte* in, int inWidth, int inHeight, int outWidth, int outHeight) {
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
    // Source texels per output texel in 16.16 fixed point, 64 bits wide so that the shift and the
    // products below cannot overflow. For 8 columns to 4, step is 131072: output column 0 samples
    // source columns 0 and 1, column 1 samples 2 and 3. When enlarging, both samples often hit the
    // same column.
    const uint64_t step = (static_cast<uint64_t>(inWidth) << 16) / static_cast<uint64_t>(outWidth);
    for (int j = 0; j < outWidth; j++) {
        column1[j] = 4 * static_cast<int>((step / 4 + j * step) >> 16);
        column2[j] = 4 * static_cast<int>((3 * step / 4 + j * step) >> 16);
    }

    byte* dest = out;
    for (int i = 0; i < outHeight; i++) {
        // Truncation picks the row: for 8 rows to 4, i = 1 gives 2.5 and 3.5, so rows 2 and 3.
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
                dest[k] = static_cast<byte>((a[k] + b[k] + c[k] + d[k]) >> 2);
            }
            dest += 4;
        }
    }
    return out;
}

// Needs width and height of at least 1, because the last row and column are found by subtracting
// one. Corners are written twice with the same colour.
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

// Only the three colour bytes of each texel are written; its alpha stays as it was.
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
        // With an odd count the last result takes three texels: 5 texels give 2, the first from 0
        // and 1, the second from 2, 3 and 4.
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

// The common case: both sides even.
void MipMapEven(const byte* in, int width, int height, byte* out) {
    const int outWidth = width / 2;
    const int outHeight = height / 2;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = 0; y < outHeight; y++) {
        const byte* row0 = in + rowBytes * 2 * y;
        const byte* row1 = row0 + rowBytes;
        byte* o = out + static_cast<size_t>(y) * outWidth * 4;
        for (int x = 0; x < outWidth * 4; x += 4) {
            // x counts output bytes, so doubling it gives the source byte: output texel 1 is at x
            // = 4 and reads from s = 8, source texel 2, with its right neighbour 4 bytes on.
            const int s = x * 2;
            o[x + 0] = static_cast<byte>((row0[s + 0] + row0[s + 4] + row1[s + 0] + row1[s + 4]) >> 2);
            o[x + 1] = static_cast<byte>((row0[s + 1] + row0[s + 5] + row1[s + 1] + row1[s + 5]) >> 2);
            o[x + 2] = static_cast<byte>((row0[s + 2] + row0[s + 6] + row1[s + 2] + row1[s + 6]) >> 2);
            o[x + 3] = static_cast<byte>((row0[s + 3] + row0[s + 7] + row1[s + 3] + row1[s + 7]) >> 2);
        }
    }
}

// An odd side: the last result column or row averages three source columns or rows, so no
// source texel is skipped and none is read past the end.
void MipMapOdd(const byte* in, int width, int height, byte* out) {
    // Both sides must be at least 2, or a result side would be 0; R_MipMap sends single rows and
    // columns to MipMapLine instead.
    const int outWidth = width / 2;
    const int outHeight = height / 2;
    for (int y = 0; y < outHeight; y++) {
        const int y0 = y * 2;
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
            // The divisor follows the footprint: 4 in the interior, 6 where one side takes three,
            // 9 where both do. A 3 by 3 image becomes one texel averaged over all nine.
            const int count = (y1 - y0) * (x1 - x0);
            byte* o = out + (static_cast<size_t>(y) * outWidth + x) * 4;
            for (int c = 0; c < 4; c++) {
                o[c] = static_cast<byte>(sum[c] / count);
            }
        }
    }
}

}  // namespace

byte* R_MipMap(const byte* in, int width, int height, bool preserveBorder) {
    // A 1 by 1 image has no smaller level, so a loop building a mip chain must stop there.
    if (width < 1 || height < 1 || (width == 1 && height == 1)) {
        common->FatalError("R_MipMap called with size %i,%i", width, height);
    }
    byte border[4];
    // The first texel stands for the whole border, so preserveBorder expects an edge of one
    // colour.
    memcpy(border, in, 4);
    if (width == 1 || height == 1) {
        const int count = width > height ? width : height;
        const int outCount = count / 2;
        byte* out = static_cast<byte*>(R_StaticAlloc(outCount * 4));
        // In a result one texel wide or high every texel lies on the edge, so the whole line takes
        // the border colour.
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
    // The low bit of the OR is set when either side is odd: 6 and 4 take the even path, 5 and 4
    // the odd one.
    if (((width | height) & 1) == 0) {
        MipMapEven(in, width, height, out);
    } else {
        MipMapOdd(in, width, height, out);
    }
    // Averaging has mixed inner texels into the edge, so it is painted again afterwards. An 8 by 8
    // image keeps only the inner 2 by 2 of its 4 by 4 result.
    if (preserveBorder) {
        R_PaintBorderTexels(out, outWidth, outHeight, border);
    }
    return out;
}
