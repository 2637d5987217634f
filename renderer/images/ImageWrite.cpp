// The image file writers. TGA files are built whole in memory; PNG goes through libpng into a
// buffer that grows with what libpng produces, then out through the file system.
#include "renderer/images/ImageWrite.h"

#include <csetjmp>
#include <cstdint>
#include <cstring>

#include <png.h>

#include "core/lib/Heap.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"

namespace {

const int TGA_HEADER_SIZE = 18;
const int TGA_PALETTE_SIZE = 256 * 3;
const int TGA_TOP_ROW_FIRST = 0x20;

// The file size for width by height pixels of the given size after the header, or -1 when
// the size does not fit a TGA header or a file.
int TGAFileSize(const char* writer, const char* filename, int width, int height, int headerBytes, int pixelBytes) {
    const int64_t size = headerBytes + static_cast<int64_t>(width) * height * pixelBytes;
    if (width < 1 || height < 1 || width > 0xFFFF || height > 0xFFFF || size > 0x7FFFFFFF) {
        common->Warning("%s( %s ): bad size %i x %i", writer, filename, width, height);
        return -1;
    }
    return static_cast<int>(size);
}

void TGAHeader(byte* header, int imageType, int width, int height, int pixelBits, bool flipVertical) {
    memset(header, 0, TGA_HEADER_SIZE);
    header[2] = static_cast<byte>(imageType);
    header[12] = static_cast<byte>(width & 0xFF);
    header[13] = static_cast<byte>(width >> 8);
    header[14] = static_cast<byte>(height & 0xFF);
    header[15] = static_cast<byte>(height >> 8);
    header[16] = static_cast<byte>(pixelBits);
    header[17] = flipVertical ? 0 : TGA_TOP_ROW_FIRST;
}

}  // namespace

void R_WriteTGA(const char* filename, const byte* data, int width, int height, bool flipVertical) {
    const int size = TGAFileSize("R_WriteTGA", filename, width, height, TGA_HEADER_SIZE, 4);
    if (size < 0) {
        return;
    }
    byte* buffer = static_cast<byte*>(Mem_Alloc(size));
    if (!buffer) {
        common->Warning("R_WriteTGA( %s ): out of memory", filename);
        return;
    }
    TGAHeader(buffer, 2, width, height, 32, flipVertical);
    byte* out = buffer + TGA_HEADER_SIZE;
    const int pixels = width * height;
    for (int i = 0; i < pixels; i++, out += 4, data += 4) {
        out[0] = data[2];
        out[1] = data[1];
        out[2] = data[0];
        out[3] = data[3];
    }
    fileSystem->WriteFile(filename, buffer, size);
    Mem_Free(buffer);
}

void R_WriteIndexedTGA(const char* filename, const byte* data, const byte* palette, int width, int height,
                       bool flipVertical) {
    const int size = TGAFileSize("R_WriteIndexedTGA", filename, width, height, TGA_HEADER_SIZE + TGA_PALETTE_SIZE, 1);
    if (size < 0) {
        return;
    }
    byte* buffer = static_cast<byte*>(Mem_Alloc(size));
    if (!buffer) {
        common->Warning("R_WriteIndexedTGA( %s ): out of memory", filename);
        return;
    }
    TGAHeader(buffer, 1, width, height, 8, flipVertical);
    buffer[1] = 1;  // colour map present
    buffer[5] = 0;  // 256 entries, first entry 0
    buffer[6] = 1;
    buffer[7] = 24;  // bits per entry
    byte* out = buffer + TGA_HEADER_SIZE;
    for (int i = 0; i < 256; i++, out += 3) {
        out[0] = palette[i * 3 + 2];
        out[1] = palette[i * 3 + 1];
        out[2] = palette[i * 3 + 0];
    }
    memcpy(out, data, static_cast<size_t>(width) * height);
    fileSystem->WriteFile(filename, buffer, size);
    Mem_Free(buffer);
}

namespace {

// Where libpng's output collects; it grows, since an image that does not compress comes out
// larger than its pixels.
struct pngSink_t {
    byte* data;
    size_t size;
    size_t capacity;
    char error[256];
};

void PNG_WriteError(png_structp png, png_const_charp message) {
    pngSink_t* sink = static_cast<pngSink_t*>(png_get_error_ptr(png));
    strncpy(sink->error, message ? message : "error", sizeof(sink->error) - 1);
    sink->error[sizeof(sink->error) - 1] = '\0';
    png_longjmp(png, 1);
}

void PNG_WriteWarning(png_structp, png_const_charp message) { common->Warning("%s", message); }

void PNG_WriteData(png_structp png, png_bytep bytes, png_size_t count) {
    pngSink_t* sink = static_cast<pngSink_t*>(png_get_io_ptr(png));
    if (count > sink->capacity - sink->size) {
        // The file system writes an int's worth at most.
        if (count > 0x7FFFFFFF - sink->size) {
            png_error(png, "PNG stream too large");
        }
        size_t capacity = sink->capacity * 2;
        if (capacity < sink->size + count) {
            capacity = sink->size + count;
        }
        if (capacity > 0x7FFFFFFF) {
            capacity = 0x7FFFFFFF;
        }
        byte* grown = static_cast<byte*>(Mem_Alloc(static_cast<int>(capacity)));
        if (!grown) {
            png_error(png, "out of memory");
        }
        if (sink->size) {
            memcpy(grown, sink->data, sink->size);
        }
        Mem_Free(sink->data);
        sink->data = grown;
        sink->capacity = capacity;
    }
    memcpy(sink->data + sink->size, bytes, count);
    sink->size += count;
}

void PNG_Flush(png_structp) {}

}  // namespace

void R_WritePNG(const char* filename, const byte* data, int bytesPerPixel, int width, int height, bool flipVertical,
                const char* basePath) {
    if (bytesPerPixel != 3 && bytesPerPixel != 4) {
        common->Error("R_WritePNG( %s ): bytesPerPixel = %i not supported", filename, bytesPerPixel);
    }
    // Held through pointers that do not change after setjmp, so a longjmp cannot lose them.
    pngSink_t* const sink = static_cast<pngSink_t*>(Mem_ClearedAlloc(sizeof(pngSink_t)));
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, PNG_WriteError, PNG_WriteWarning);
    if (!png) {
        Mem_Free(sink);
        common->Error("R_WritePNG( %s ): png_create_write_struct failed", filename);
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        Mem_Free(sink);
        common->Error("R_WritePNG( %s ): png_create_info_struct failed", filename);
    }

    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        common->Warning("R_WritePNG( %s ): %s", filename, sink->error);
        Mem_Free(rows);
        png_destroy_write_struct(&png, &info);
        Mem_Free(sink->data);
        Mem_Free(sink);
        return;
    }

    // The buffer starts at the raw pixel size (bounded: it grows when needed).
    const int64_t rawSize = static_cast<int64_t>(width > 0 ? width : 0) * (height > 0 ? height : 0) * bytesPerPixel;
    sink->capacity = static_cast<size_t>(rawSize < 64 ? 64 : (rawSize > (1 << 26) ? (1 << 26) : rawSize));
    sink->data = static_cast<byte*>(Mem_Alloc(static_cast<int>(sink->capacity)));
    if (!sink->data) {
        png_error(png, "out of memory");
    }
    png_set_write_fn(png, sink, PNG_WriteData, PNG_Flush);
    // libpng checks the size here: a bad one is an error through the jump above.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 bytesPerPixel == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);

    rows = static_cast<png_bytep*>(Mem_Alloc(height * static_cast<int>(sizeof(png_bytep))));
    if (!rows) {
        png_error(png, "out of memory");
    }
    const size_t stride = static_cast<size_t>(width) * bytesPerPixel;
    for (int row = 0; row < height; row++) {
        const int source = flipVertical ? row : height - 1 - row;
        // libpng only reads the rows.
        rows[row] = const_cast<png_bytep>(data + static_cast<size_t>(source) * stride);
    }
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    Mem_Free(rows);

    fileSystem->WriteFile(filename, sink->data, static_cast<int>(sink->size), basePath);
    Mem_Free(sink->data);
    Mem_Free(sink);
}
