// The PNG reader over libpng. libpng's errors come back through setjmp and give a warning
// and no image; its warnings print.
#include <csetjmp>
#include <cstring>

#include <png.h>

#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "renderer/images/ImageFilesLocal.h"
#include "renderer/world/RenderCommon.h"

namespace {

// Deflate expands at most about 1032 times: a header promising more texel bytes than its file
// could hold is refused before the block is allocated.
const uint64_t MAX_DEFLATE_RATIO = 1032;

// State for one file, shared by the callbacks: LoadPNG keeps it on its stack and hands it to
// libpng as both the error pointer and the read pointer. The data stays owned by LoadPNG, and
// position never passes length.
struct pngSource_t {
    const byte* data;
    size_t length;
    size_t position;
    char error[256];
};

// libpng does not expect its error handler to return, so this one jumps back to the setjmp in
// LoadPNG. The message is copied first because the warning is printed after the jump; strncpy
// leaves a full buffer without a terminator, hence the explicit last byte.
void PNG_Error(png_structp png, png_const_charp message) {
    pngSource_t* source = static_cast<pngSource_t*>(png_get_error_ptr(png));
    strncpy(source->error, message ? message : "error", sizeof(source->error) - 1);
    source->error[sizeof(source->error) - 1] = '\0';
    png_longjmp(png, 1);
}

void PNG_Warning(png_structp, png_const_charp message) { common->Warning("%s", message); }

void PNG_ReadData(png_structp png, png_bytep out, png_size_t count) {
    pngSource_t* source = static_cast<pngSource_t*>(png_get_io_ptr(png));
    // Compares with what is left instead of adding count to position, which could overflow. With
    // length 10 and position 8, a request for 4 bytes exceeds the remaining 2 and ends the read.
    if (count > source->length - source->position) {
        png_error(png, "read past the end of the file");
    }
    memcpy(out, source->data + source->position, count);
    source->position += count;
}

}  // namespace

void LoadPNG(const char* name, byte** pic, int* width, int* height, int* timestamp) {
    // Without a place for pixels only the time stamp is wanted, so nothing is decoded.
    if (!pic) {
        fileSystem->ReadFile(name, nullptr, timestamp);
        return;
    }
    byte* fbuffer = nullptr;
    const int length = fileSystem->ReadFile(name, reinterpret_cast<void**>(&fbuffer), timestamp);
    if (!fbuffer || length < 0) {
        return;
    }

    pngSource_t source = {fbuffer, static_cast<size_t>(length), 0, {0}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PNG_Error, PNG_Warning);
    if (!png) {
        common->Warning("LoadPNG( %s ): png_create_read_struct failed", name);
        fileSystem->FreeFile(fbuffer);
        return;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        common->Warning("LoadPNG( %s ): png_create_info_struct failed", name);
        png_destroy_read_struct(&png, nullptr, nullptr);
        fileSystem->FreeFile(fbuffer);
        return;
    }

    // Changed between setjmp and a longjmp, so kept where the jump cannot lose them.
    byte* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    // Every libpng error below lands here, at whatever stage. Both pointers are still null if it
    // came before their allocation, and the out-parameters are untouched because they are set only
    // after the last libpng call.
    if (setjmp(png_jmpbuf(png))) {
        common->Warning("LoadPNG( %s ): %s", name, source.error);
        R_StaticFree(pixels);
        R_StaticFree(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        fileSystem->FreeFile(fbuffer);
        return;
    }

    png_set_user_limits(png, MAX_IMAGE_EDGE, MAX_IMAGE_EDGE);
    png_set_read_fn(png, &source, PNG_ReadData);
    png_set_sig_bytes(png, 0);
    png_read_info(png, info);

    png_uint_32 pngWidth = 0;
    png_uint_32 pngHeight = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlaceType = 0;
    png_get_IHDR(png, info, &pngWidth, &pngHeight, &bitDepth, &colorType, &interlaceType, nullptr, nullptr);
    // The row size is still that of the file's own format, as no conversion is set yet; the extra
    // byte is each row's filter type. A 1000-byte file may promise 1000 * 1032 + 65536 = 1097536
    // bytes, so a 1024 by 1024 RGBA header, 1024 * 4097 = 4195328, is refused.
    const uint64_t storedBytes = static_cast<uint64_t>(pngHeight) * (png_get_rowbytes(png, info) + 1);
    if (storedBytes > static_cast<uint64_t>(length) * MAX_DEFLATE_RATIO + 65536) {
        png_error(png, "image larger than its file can hold");
    }

    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    if (bitDepth < 8) {
        png_set_packing(png);
    }
    if (colorType & PNG_COLOR_MASK_PALETTE) {
        png_set_expand(png);
    }
    // Palette images carry the colour bit as well, so they skip this and become RGB through the
    // expansion above.
    if (!(colorType & PNG_COLOR_MASK_COLOR)) {
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    // Opaque alpha is added only where neither the colour type nor a tRNS chunk supplies one.
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_filler(png, 255, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below are spaced width * 4 bytes apart, so a longer converted row would run
    // into the next one and, at the last row, past the block.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(pngWidth) * 4) {
        png_error(png, "unexpected row layout after conversion");
    }

    const int w = static_cast<int>(pngWidth);
    const int h = static_cast<int>(pngHeight);
    pixels = static_cast<byte*>(R_StaticAllocPages(w * h * 4));
    rows = static_cast<png_bytep*>(R_StaticAlloc(h * static_cast<int>(sizeof(png_bytep))));
    for (int row = 0; row < h; row++) {
        rows[row] = pixels + static_cast<size_t>(row) * w * 4;
    }
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    // No libpng call follows, so the error path can no longer free the pixels that are about to
    // pass to the caller.
    png_destroy_read_struct(&png, &info, nullptr);
    R_StaticFree(rows);
    fileSystem->FreeFile(fbuffer);

    *pic = pixels;
    if (width) {
        *width = w;
    }
    if (height) {
        *height = h;
    }
}
