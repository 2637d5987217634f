// The pixel-block operations of ImageProcess.h.
#include "renderer/ImageProcess.h"

#include <cstdint>
#include <cstring>

#include "renderer/RenderCommon.h"

namespace {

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
    byte* copy = static_cast<byte*>(R_StaticAlloc(static_cast<int>(bytes)));
    for (int i = 0; i < size; i++) {
        for (int j = 0; j < size; j++) {
            memcpy(copy + (static_cast<size_t>(i) * size + j) * 4, data + (static_cast<size_t>(j) * size + i) * 4, 4);
        }
    }
    memcpy(data, copy, bytes);
    R_StaticFree(copy);
}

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
    const uint64_t step = (static_cast<uint64_t>(inWidth) << 16) / static_cast<uint64_t>(outWidth);
    for (int j = 0; j < outWidth; j++) {
        column1[j] = 4 * static_cast<int>((step / 4 + j * step) >> 16);
        column2[j] = 4 * static_cast<int>((3 * step / 4 + j * step) >> 16);
    }

    byte* dest = out;
    for (int i = 0; i < outHeight; i++) {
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
