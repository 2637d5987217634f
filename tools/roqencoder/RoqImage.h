// The RoQ encoder's pictures: 32-bit RGBA pixels loaded through the engine's image reader,
// square blocks cut out of them and the error measures every coding decision rests on.
#ifndef VX_TOOLS_ROQENCODER_ROQIMAGE_H
#define VX_TOOLS_ROQENCODER_ROQIMAGE_H

#include "core/lib/Lib.h"

class vxRoqImage {
public:
    vxRoqImage() = default;
    vxRoqImage(const vxRoqImage& other) { *this = other; }
    ~vxRoqImage() { Free(); }
    vxRoqImage& operator=(const vxRoqImage& other);

    // Loads the file through the image reader; a file that gives no pixels is a drop error.
    void LoadImage(const char* fileName);
    // width x height zeroed pixels.
    void Init(int newWidth, int newHeight);
    void Free();

    byte* Pixels() { return pixels; }
    const byte* Pixels() const { return pixels; }
    int Width() const { return width; }
    int Height() const { return height; }
    int Timestamp() const { return timestamp; }
    int SamplesPerPixel() const { return 4; }
    // Pictures are coded as opaque RGB.
    bool HasAlpha() const { return false; }

private:
    byte* pixels = nullptr;
    int width = 0;
    int height = 0;
    int timestamp = 0;
    bool fromLoader = false;  // loader pixels come from the renderer's heap
};

// Copies the size x size square at (x, y), clipped to the picture, rows packed; alpha 255.
void GetBlock(byte* out, int size, int x, int y, const vxRoqImage& picture);
// Root mean square difference over the pixels where either block has alpha.
float BlockRmse(const byte* a, const byte* b, int size);
float CelRmse4(const byte* a, const byte* b);
// Mean squared difference per pixel (integer) of at most 1.
bool BlocksNearlyEqual(const byte* a, const byte* b, int size);
// BT.601 luma, truncated.
int RoqLuma(const byte* pixel);

#endif
