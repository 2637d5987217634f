// RoQ pictures, blocks and their error measures.
#include "tools/roqencoder/RoqImage.h"

#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "renderer/images/ImageFiles.h"
#include "renderer/world/RenderCommon.h"

// Manages RGBA pixel buffers and supplies the block copies and difference measures used on them.
// Pixels come either from the image loader or from Init, and fromLoader records which, because
// Free must return each kind to its own heap. Loading, Init and assignment all free the old buffer
// first, and a copy gets its own buffer through Init.
vxRoqImage& vxRoqImage::operator=(const vxRoqImage& other) {
    if (this == &other) {
        return *this;
    }
    Init(other.width, other.height);
    if (other.pixels) {
        memcpy(pixels, other.pixels, static_cast<size_t>(width) * height * 4);
    }
    // Init has reset the timestamp through Free, so it is copied afterwards.
    timestamp = other.timestamp;
    return *this;
}

void vxRoqImage::LoadImage(const char* fileName) {
    Free();
    R_LoadImageFile(fileName, &pixels, &width, &height, &timestamp, false, false);
    fromLoader = pixels != nullptr;
    if (width == 0 || height == 0 || !pixels) {
        Free();
        common->Error("roqvq: unable to load image %s\n", fileName);
    }
}

void vxRoqImage::Init(int newWidth, int newHeight) {
    Free();
    width = newWidth;
    height = newHeight;
    // A zero or negative side keeps its size but gets no pixels, so Pixels() can be null.
    if (width > 0 && height > 0) {
        pixels = new byte[static_cast<size_t>(width) * height * 4]();
    }
}

void vxRoqImage::Free() {
    if (pixels) {
        if (fromLoader) {
            R_StaticFree(pixels);
        } else {
            delete[] pixels;
        }
    }
    pixels = nullptr;
    fromLoader = false;
    width = 0;
    height = 0;
    timestamp = 0;
}

void GetBlock(byte* out, int size, int x, int y, const vxRoqImage& picture) {
    const int width = picture.Width();
    const int height = picture.Height();
    if (y > height || !picture.Pixels()) {
        return;
    }
    const int rowEnd = y + size < height ? y + size : height;
    const int colEnd = x + size < width ? x + size : width;
    for (int row = y; row < rowEnd; row++) {
        const byte* source = picture.Pixels() + (static_cast<size_t>(row) * width + x) * 4;
        // A clipped row also packs tighter: size 16 at x = 312 in a 320 wide picture writes 8
        // pixels per row. Negative x or y is not clipped, so callers keep both at 0 or more.
        for (int col = x; col < colEnd; col++, source += 4, out += 4) {
            out[0] = source[0];
            out[1] = source[1];
            out[2] = source[2];
            out[3] = 255;
        }
    }
}

float BlockRmse(const byte* a, const byte* b, int size) {
    double sum = 0.0;
    for (int i = 0; i < size * size; i++, a += 4, b += 4) {
        if (a[3] == 0 && b[3] == 0) {
            continue;
        }
        for (int c = 0; c < 4; c++) {
            const double d = static_cast<double>(a[c]) - b[c];
            sum += d * d;
        }
    }
    // Divides by pixels, not channels, and counts skipped pixels too: one channel off by 8 in a
    // 4x4 block gives sqrt(64 / 16) = 2.
    const double divisor = static_cast<double>(size) * size;
    return static_cast<float>(std::sqrt(divisor > 0.0 ? sum / divisor : 0.0));
}

float CelRmse4(const byte* a, const byte* b) { return BlockRmse(a, b, 4); }

bool BlocksNearlyEqual(const byte* a, const byte* b, int size) {
    int sum = 0;
    for (int i = 0; i < size * size * 4; i++) {
        const int d = a[i] - b[i];
        sum += d * d;
    }
    // Integer division widens the limit: a 4x4 block passes with a sum of 31 and fails at 32.
    return sum / (size * size) <= 1;
}

int RoqLuma(const byte* pixel) { return static_cast<int>(0.299 * pixel[0] + 0.587 * pixel[1] + 0.114 * pixel[2]); }
