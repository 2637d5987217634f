// The binary image cache: images stored with their mip levels under "generated/images" in
// ".bimage" files, every integer big-endian. Levels hold DXT1 (format 7) or DXT5 (format 8)
// blocks or 16-bit 5-6-5 pixels (format 12); the readers decode them to RGBA.
#ifndef VX_RENDERER_IMAGES_IMAGEBIMAGE_H
#define VX_RENDERER_IMAGES_IMAGEBIMAGE_H

#include "core/lib/Lib.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"

class vxCmdArgs;

const int BIMAGE_MAGIC = 0x0A4D4942;
const int BIMAGE_HEADER_BYTES = 32;
const int BIMAGE_RECORD_BYTES = 20;
const int BIMAGE_TYPE_CUBE = 3;
const int BIMAGE_FORMAT_DXT1 = 7;
const int BIMAGE_FORMAT_DXT5 = 8;
const int BIMAGE_FORMAT_RGB565 = 12;
const int BIMAGE_COLOR_GREEN_ALPHA = 3;  // a white image whose alpha is kept in green

struct bimageFile_t {
    int timestamp = 0;
    int magic = 0;
    int type = 0;
    int format = 0;
    int colorFormat = 0;
    int width = 0;
    int height = 0;
    int numLevels = 0;
};

// One level as stored; data is owned by the record (RGBA once decoded).
struct bimageImage_t {
    int level = 0;
    int destZ = 0;  // the slice, kept but not interpreted
    int width = 0;
    int height = 0;
    int dataSize = 0;
    byte* data = nullptr;
};

class vxBinaryImage {
public:
    vxBinaryImage() = default;
    ~vxBinaryImage() { Free(); }

    // Reads a whole file by relative path, every level of formats 7, 8 and 12 decoded to RGBA
    // (the others stay raw). Cube maps are accepted. False for a missing or damaged file.
    bool LoadFile(const char* path);
    // Writes the header and the levels as they are held, under "fs_basepath".
    bool WriteGenerated(const char* path) const;
    // The size of level 0 of an image's cache file; false when there is none or it is bad.
    static bool ReadGenerated(const char* imageName, int* width, int* height);
    void Free();

    bimageFile_t fileData;
    vxList<bimageImage_t> images;

private:
    vxBinaryImage(const vxBinaryImage&) = delete;
    vxBinaryImage& operator=(const vxBinaryImage&) = delete;
};

// "generated/images/<name without extension>#__0400.bimage".
vxStr GetBimageName(const char* imageName);

// Level 0 of an image's cache file as an RGBA block from R_StaticAlloc, with the calling
// conventions of the other image readers.
void LoadBimage(const char* imageName, byte** pic, int* width, int* height, int* timestamp);

// Extracts every record of a cache file into TGA files: argument 1 the file, argument 2 an
// optional output folder.
void ExtractBimage_f(const vxCmdArgs& args);

#endif
