// The image file readers behind R_LoadImageFile. Each expects its out-parameters set to
// "nothing" (no pixels, size 0, time stamp -1) and reads its file through the file system.
#ifndef VX_RENDERER_IMAGES_IMAGEFILESLOCAL_H
#define VX_RENDERER_IMAGES_IMAGEFILESLOCAL_H

#include <cstdint>

#include "core/lib/Lib.h"
#include "renderer/images/ImageFiles.h"

void LoadTGA(const char* name, byte** pic, int* width, int* height, int* timestamp);
void LoadPCX32(const char* name, byte** pic, int* width, int* height, int* timestamp);
void LoadBMP(const char* name, byte** pic, int* width, int* height, int* timestamp);
void LoadPNG(const char* name, byte** pic, int* width, int* height, int* timestamp);
void LoadJPG(const char* name, byte** pic, int* width, int* height, int* timestamp);

// Whether a width by height RGBA block is within the readers' limits.
inline bool R_ImageSizeAllowed(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= MAX_IMAGE_EDGE && height <= MAX_IMAGE_EDGE;
}

#endif
