// CPU operations on RGBA pixel blocks (four bytes a texel, rows without padding): flips, the
// transpose of square cube faces and the box resampler of the readers' size rounding.
#ifndef VX_RENDERER_IMAGES_IMAGEPROCESS_H
#define VX_RENDERER_IMAGES_IMAGEPROCESS_H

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

// A new block (R_StaticAlloc) of the output size, each texel a copy of the source texel it
// falls on.
byte* R_PointSample(const byte* in, int inWidth, int inHeight, int outWidth, int outHeight);

// The next mip level (R_StaticAlloc): each side halves, a side of 1 staying 1 only when the other
// still shrinks. Texels are box averages of 2 x 2 sources (2 along a single row or column); an odd
// side's last result texel also takes in the leftover source column or row. With border, the
// result keeps the first source texel on its outer rows and columns. A 1 x 1 image is fatal.
byte* R_MipMap(const byte* in, int width, int height, bool preserveBorder);
// The next level of a 3D image (R_StaticAlloc): every side above 1 halves, each texel the box
// average of the source texels below it (2 x 2 x 2 where every side shrinks). A depth of 1 is a
// 2D mip level. With border the result keeps the first source texel on its outer faces.
byte* R_MipMap3D(const byte* in, int width, int height, int depth, bool preserveBorder);
// The next mip level with colour box-averaged and alpha the smallest of its sources, so that
// alpha never grows from level to level. A 1 x 1 image is fatal.
byte* R_MipMapWithAlphaMin(const byte* in, int width, int height);
// Paints the first and last texel of every row and the whole first and last row.
void R_PaintBorderTexels(byte* data, int width, int height, const byte color[4]);
// The same over the outer faces of a 3D block: the whole first and last slice, and the border of
// every slice between.
void R_PaintBorderTexels3D(byte* data, int width, int height, int depth, const byte color[4]);
// Puts into every texel's alpha 255 x the smallest cosine between its normal and those of its
// eight neighbours (wrapping with the sides minus 1 as masks), clamped at 0.
void R_NeighbourCosineAlpha(byte* data, int width, int height);
// Blends red, green and blue towards the colour by its alpha: c = (c * (255 - a) + t * a) >> 9.
void R_TintTexels(byte* data, int texelCount, const byte color[4]);

#endif
