// The JPG reader over stb_image. stb_image's JPG decoder is compiled here, private to this
// file, with its blocks taken from the renderer heap: the picture it decodes is the block the
// reader hands back, without a copy.
#include <cstring>

#include "core/lib/Heap.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "renderer/images/ImageFilesLocal.h"
#include "renderer/world/RenderCommon.h"

namespace {
// stb_image checks a decoder invariant that damaged Huffman tables can break: a build
// without NDEBUG would abort the engine there. Its assertions only mark the decode as broken
// (with every table the scans use defined, the indexes they guard stay inside the tables), and
// a broken decode is refused afterwards.
thread_local bool jpgInvariantBroken = false;
void BreakJPGInvariant() { jpgInvariantBroken = true; }
}  // namespace

#define STBI_ASSERT(condition) ((condition) ? (void)0 : BreakJPGInvariant())
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MALLOC(size) R_StaticAllocPages(static_cast<int>(size))
#define STBI_FREE(block) R_StaticFree(block)
// The JPG decoder never grows a block.
#define STBI_REALLOC_SIZED(block, oldSize, newSize) nullptr
// The decoder's Huffman reader shifts by more than 32 bits on damaged data; the bits it then
// reads are garbage the decode rejects or draws, never memory outside the file. The sanitizer
// builds leave that check out of the dependency's code only.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((no_sanitize("shift"))), apply_to = function)
#endif
#include <stb_image.h>
#if defined(__clang__)
#pragma clang attribute pop
#endif

namespace {

// Reads as stb_image does: bytes past the end read as 0.
class vxJPGBytes {
public:
    vxJPGBytes(const byte* bytes, int size) : data(bytes), length(size) {}
    int At(int i) const { return i >= 0 && i < length ? data[i] : 0; }
    int Word(int i) const { return (At(i) << 8) | At(i + 1); }
    const byte* data;
    const int length;
};

bool IsRestartOrStuffing(int marker) { return marker == 0 || (marker >= 0xD0 && marker <= 0xD7); }

// The Huffman tables a scan decodes with: bit N of dc and ac for table N.
struct scanTables_t {
    int dc;
    int ac;
};

// The tables the scan whose header starts at pos (its length word) decodes with. A progressive
// scan of the first coefficients uses only DC tables, and refining them none; one of the later
// coefficients uses only AC tables.
scanTables_t TablesOfScan(const vxJPGBytes& file, int pos, bool progressive) {
    const int components = file.At(pos + 2);
    const int spectralStart = file.At(pos + 3 + 2 * components);
    const int approximationHigh = file.At(pos + 5 + 2 * components) >> 4;
    const bool usesDC = !progressive || (spectralStart == 0 && approximationHigh == 0);
    const bool usesAC = !progressive || spectralStart != 0;
    scanTables_t used = {0, 0};
    for (int i = 0; i < components; i++) {
        const int selectors = file.At(pos + 4 + 2 * i);
        // Selectors past 3 are the decoder's own error.
        if (usesDC && (selectors >> 4) <= 3) {
            used.dc |= 1 << (selectors >> 4);
        }
        if (usesAC && (selectors & 15) <= 3) {
            used.ac |= 1 << (selectors & 15);
        }
    }
    return used;
}

// Whether every Huffman table segment stb_image could reach declares at most 256 codes, and
// every scan decodes with tables defined before it. Its table builder writes one entry per
// declared code into 256 places without checking, so a file declaring more would write past
// them; and a scan naming a table no segment defined decodes with whatever the decoder's
// uncleared state held, reading far outside its tables. Every marker segment is walked by its
// length as the decoder walks it, entropy-coded data up to its next marker, and stray bytes
// between segments skipped, so a table or scan the decoder could reach is not missed.
bool HuffmanTablesFit(const byte* bytes, int length) {
    const vxJPGBytes file(bytes, length);
    scanTables_t defined = {0, 0};
    bool progressive = false;
    int pos = 0;
    while (pos < length) {
        if (file.At(pos) != 0xFF) {
            pos++;
            continue;
        }
        while (pos < length && file.At(pos) == 0xFF) {
            pos++;
        }
        if (pos >= length) {
            break;
        }
        const int marker = file.At(pos++);
        if (marker == 0xD9) {
            break;  // the decoder reads nothing past the end of the image
        }
        if (marker == 0xD8 || IsRestartOrStuffing(marker) || marker == 0x01) {
            continue;  // markers without a length
        }
        const int segmentLength = file.Word(pos);
        const int segmentEnd = pos + segmentLength;
        if (marker == 0xC4) {
            int at = pos + 2;
            int left = segmentLength - 2;
            while (left > 0) {
                int codes = 0;
                for (int i = 0; i < 16; i++) {
                    codes += file.At(at + 1 + i);
                }
                if (codes > 256) {
                    return false;
                }
                const int classAndId = file.At(at);
                if ((classAndId & 15) <= 3) {
                    int& tables = (classAndId >> 4) == 0 ? defined.dc : defined.ac;
                    tables |= 1 << (classAndId & 15);
                }
                at += 17 + codes;
                left -= 17 + codes;
            }
        }
        if (marker == 0xC2) {
            progressive = true;
        }
        if (marker == 0xDA) {
            const scanTables_t used = TablesOfScan(file, pos, progressive);
            if ((used.dc & ~defined.dc) != 0 || (used.ac & ~defined.ac) != 0) {
                return false;
            }
        }
        pos = segmentLength < 2 ? pos + 2 : segmentEnd;
        if (marker == 0xDA) {
            // Entropy-coded data runs to the next marker that is not a restart or a stuffed 0xFF.
            while (pos < length) {
                if (file.At(pos) != 0xFF) {
                    pos++;
                    continue;
                }
                int next = pos + 1;
                while (next < length && file.At(next) == 0xFF) {
                    next++;
                }
                if (next < length && !IsRestartOrStuffing(file.At(next))) {
                    break;
                }
                pos = next + 1;
            }
        }
    }
    return true;
}

}  // namespace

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

    if (!HuffmanTablesFit(fbuffer, length)) {
        common->Warning("stb_image was unable to load JPG %s : %s\n", name, "bad Huffman table");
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
    jpgInvariantBroken = false;
    byte* decoded = stbi_load_from_memory(fbuffer, length, &w, &h, &components, 4);
    Mem_Free(fbuffer);
    if (decoded && jpgInvariantBroken) {
        R_StaticFree(decoded);
        common->Warning("stb_image was unable to load JPG %s : %s\n", name, "bad Huffman code");
        return;
    }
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
