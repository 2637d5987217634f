// CPU operations on RGBA pixel blocks (four bytes a texel, rows without padding): flips, the
// transpose of square cube faces and the box resampler of the readers' size rounding.
#ifndef VX_RENDERER_IMAGEPROCESS_H
#define VX_RENDERER_IMAGEPROCESS_H

#include "core/lib/Lib.h"

// Largest edge R_ResampleImage makes.
const int MAX_RESAMPLE_SIZE = 4096;

// Swaps row y with row height-1-y, in place.
void R_VerticalFlip(byte* data, int width, int height);
// Mirrors every row left to right, in place.
void R_HorizontalFlip(byte* data, int width, int height);
// Transposes a square block in place: texel (x, y) moves to (y, x).
void R_TransposeSquare(byte* data, int size);
// A new block (R_StaticAlloc) of the output size, each edge held to MAX_RESAMPLE_SIZE, with
// every texel the average of four source texels. The input stays the caller's.
byte* R_ResampleImage(const byte* in, int inWidth, int inHeight, int outWidth, int outHeight);

#endif
