// Writing pixels in memory as image files through the file system: 32-bit TGA, 8-bit
// colour-mapped TGA and PNG.
#ifndef VX_RENDERER_IMAGES_IMAGEWRITE_H
#define VX_RENDERER_IMAGES_IMAGEWRITE_H

#include "core/lib/Lib.h"

// RGBA pixels, rows in memory order, stored under "fs_savepath". The flip flag stores the rows
// as bottom-first instead of top-first (the rows themselves are written as they are).
void R_WriteTGA(const char* filename, const byte* data, int width, int height, bool flipVertical = false);

// One index byte a pixel and a palette of 256 red, green, blue entries, under "fs_savepath".
void R_WriteIndexedTGA(const char* filename, const byte* data, const byte* palette, int width, int height,
                       bool flipVertical = false);

// 3 (RGB) or 4 (RGBA) bytes a pixel under the given base path. Without the flip flag memory
// holds the bottom row first, so the last row in memory becomes the file's top row; with it
// the rows are written in memory order. libpng's errors warn and write no file.
void R_WritePNG(const char* filename, const byte* data, int bytesPerPixel, int width, int height,
                bool flipVertical = false, const char* basePath = "fs_savepath");

#endif
