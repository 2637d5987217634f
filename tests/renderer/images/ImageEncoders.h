// PNG and JPG files written in memory with libpng and libjpeg, for the reader tests.
#ifndef VX_TESTS_RENDERER_IMAGES_IMAGEENCODERS_H
#define VX_TESTS_RENDERER_IMAGES_IMAGEENCODERS_H

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

#include "tests/renderer/images/ImageTestSupport.h"

namespace vxEncoders {

inline void AppendPNGData(png_structp png, png_bytep data, png_size_t length) {
    vxBytes* out = static_cast<vxBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void FlushPNG(png_structp) {}

// Rows of channel bytes as libpng takes them for the colour type and bit depth; palette and
// transparency entries are optional.
inline vxBytes WritePNG(int width, int height, int colorType, int bitDepth, const std::vector<vxBytes>& rows,
                        const std::vector<png_color>& palette = {}, const vxBytes& transparency = {},
                        bool interlaced = false) {
    vxBytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendPNGData, FlushPNG);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (!transparency.empty()) {
        png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
    }
    png_write_info(png, info);
    png_set_interlace_handling(png);
    std::vector<png_bytep> rowPointers;
    for (const vxBytes& row : rows) {
        rowPointers.push_back(const_cast<png_bytep>(row.data()));
    }
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A gentle gradient that survives JPG compression nearly unchanged.
inline vxTexel SmoothTexel(int x, int y) {
    return {static_cast<uint8_t>(20 + x * 8), static_cast<uint8_t>(30 + y * 12), static_cast<uint8_t>(128 + x - y),
            255};
}

// An RGB JPG of SmoothTexel at the given quality, written by libjpeg.
// Progressive files write a table segment before each scan, with the tables that scan uses.
inline vxBytes WriteJPG(int width, int height, int quality, bool progressive = false) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    vxBytes row(static_cast<size_t>(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; x++) {
            const vxTexel t = SmoothTexel(x, y);
            row[x * 3 + 0] = t.r;
            row[x * 3 + 1] = t.g;
            row[x * 3 + 2] = t.b;
        }
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    vxBytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// Sets a PNG's height and mends the header chunk's CRC, so only the size is wrong.
inline void SetPNGHeight(vxBytes& file, uint32_t height) {
    file[20] = static_cast<uint8_t>(height >> 24);
    file[21] = static_cast<uint8_t>(height >> 16);
    file[22] = static_cast<uint8_t>(height >> 8);
    file[23] = static_cast<uint8_t>(height);
    const uLong crc = crc32(0, file.data() + 12, 17);
    for (int i = 0; i < 4; i++) {
        file[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    }
}

}  // namespace vxEncoders

#endif
