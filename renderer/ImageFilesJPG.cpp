// The JPG reader over stb_image. stb_image's JPG decoder is compiled here, private to this
// file, with its blocks taken from the renderer heap: the picture it decodes is the block the
// reader hands back, without a copy.
#include <cstring>

#include "core/lib/Heap.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "renderer/ImageFilesLocal.h"
#include "renderer/RenderCommon.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MALLOC(size) R_StaticAlloc(static_cast<int>(size))
#define STBI_FREE(block) R_StaticFree(block)
// The JPG decoder never grows a block.
#define STBI_REALLOC_SIZED(block, oldSize, newSize) nullptr
#include <stb_image.h>

void LoadJPG(const char* name, byte** pic, int* width, int* height, int* timestamp) {
    vxFile* f = fileSystem->OpenFileReadDefault(name);
    if (!f) {
        return;
    }
    if (timestamp) {
        *timestamp = f->Timestamp();
    }
    if (!pic) {
        fileSystem->CloseFile(f);
        return;
    }
    const int length = f->Length();
    byte* fbuffer = static_cast<byte*>(Mem_ClearedAlloc(length + 4));
    const int got = fbuffer ? f->Read(fbuffer, length) : -1;
    fileSystem->CloseFile(f);
    if (got != length) {
        common->Warning("stb_image was unable to load JPG %s : %s\n", name, "read error");
        Mem_Free(fbuffer);
        return;
    }

    int w = 0;
    int h = 0;
    int components = 0;
    // The size is checked before stb_image allocates for it.
    if (stbi_info_from_memory(fbuffer, length, &w, &h, &components) && !R_ImageSizeAllowed(w, h)) {
        common->Warning("stb_image was unable to load JPG %s : %s\n", name, "image too large");
        Mem_Free(fbuffer);
        return;
    }
    byte* decoded = stbi_load_from_memory(fbuffer, length, &w, &h, &components, 4);
    Mem_Free(fbuffer);
    if (!decoded) {
        common->Warning("stb_image was unable to load JPG %s : %s\n", name, stbi_failure_reason());
        return;
    }
    *pic = decoded;
    if (width) {
        *width = w;
    }
    if (height) {
        *height = h;
    }
}
