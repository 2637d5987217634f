// Reading image files into RGBA pixel blocks: TGA, PCX, BMP, PNG and JPG by the name's
// extension (a missing TGA falls back to JPG, then PNG, then the binary image cache),
// power-of-two rounding, and the six faces of cube maps. Blocks come from R_StaticAlloc and are
// freed by the caller with R_StaticFree; rows run from the top of the picture, four bytes a
// texel, no padding.
#ifndef VX_RENDERER_IMAGES_IMAGEFILES_H
#define VX_RENDERER_IMAGES_IMAGEFILES_H

#include "core/lib/Lib.h"
#include "renderer/Image.h"

// Largest width or height a reader accepts; bigger files are refused before allocating.
const int MAX_IMAGE_EDGE = 8192;

// Any out-parameter may be null; without pixels only the time stamp is looked up. A missing
// or unreadable file gives no pixels, a size of 0 and time stamp -1.
void R_LoadImageFile(const char* name, byte** pic, int* width, int* height, int* timestamp, bool makePowerOf2,
                     bool neverRoundDown = false);

// Loads the six faces of baseName (the suffixes of the layout); true when all six loaded with
// one square size. On failure every face is freed and the time stamp is 0.
bool R_LoadCubeFaces(const char* baseName, vxCubeFiles layout, byte* pics[6], int* size, int* timestamp);

#endif
