// libFuzzer target for one font format (VX_FONT_FUZZ_PACKED chooses): the input is every font
// file RegisterFont asks for (the three classic sizes, or the packed file and its old_ files),
// beside a good texture header. A registered font has every glyph looked up through its tables,
// so an index that escapes them is found; crashes, reads past the input and leaks are findings.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/lib/Lib.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/Font.h"
#include "renderer/Material.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

namespace {

// A binary-image header of a 256 x 256 texture, big-endian.
std::vector<char> TextureHeader() {
    std::vector<char> b;
    for (uint32_t v : {1u, 0x0A4D4942u, 2u, 7u, 0u, 256u, 256u, 1u, 0u, 0u, 256u, 256u, 0u}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            b.push_back(static_cast<char>(v >> shift));
        }
    }
    return b;
}

class vxFontFuzzFiles : public vxFileSystemDouble {
public:
    const uint8_t* input = nullptr;
    size_t inputSize = 0;
    std::vector<char> texture = TextureHeader();

    int ReadFile(const char*, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 1;
        }
        if (buffer) {
            // Exactly the input's bytes, so a read one past them is caught.
            uint8_t* copy = new uint8_t[inputSize ? inputSize : 1];
            memcpy(copy, input, inputSize);
            *buffer = copy;
        }
        return static_cast<int>(inputSize);
    }
    void FreeFile(void* buffer) override { delete[] static_cast<uint8_t*>(buffer); }
    vxFile* OpenFileReadDefault(const char*, bool, const char*) override {
        const char* bytes = texture.data();  // the read-only constructor
        return new vxFile_Memory("texture", bytes, static_cast<int>(texture.size()));
    }
};

class vxFontFuzzDecls : public vxDeclManagerDouble {
public:
    const vxMaterial* FindMaterial(const char*, bool) override {
        static vxMaterial material;
        return &material;
    }
};

unsigned SumSize(const fontInfo_t& size) {
    unsigned sum = 0;
    for (int code = 0; code < size.indexCount; code++) {
        sum += static_cast<unsigned>(FontGlyphLookup(size, static_cast<uint32_t>(code)).xSkip);
        sum += FontGlyphAdvance(size, static_cast<uint32_t>(code), 1.0f) > 0.0f ? 1u : 0u;
    }
    for (int i = 0; i < size.extraGlyphCount; i++) {
        sum += static_cast<unsigned>(size.extraGlyphs[i].height) +
               static_cast<unsigned char>(size.extraGlyphs[i].materialName[0]);
    }
    return sum + strlen(size.glyphs[static_cast<int>('A')].materialName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (4 << 20)) {
        return 0;
    }
    common = &testCommon;
    vxLib::common = &testCommon;
    testCommon.Reset();
    vxFontFuzzFiles files;
    files.input = data;
    files.inputSize = size;
    vxFontFuzzDecls decls;
    fileSystem = &files;
    declManager = &decls;
    fontInfoEx_t font;
    memset(&font, 0, sizeof(font));
#if VX_FONT_FUZZ_PACKED
    const bool registered = tr.RegisterFont("newfonts/fuzz", font);
#else
    const bool registered = tr.RegisterFont("fonts/fuzz", font);
#endif
    unsigned sum = 0;
    if (registered) {
        sum += SumSize(font.fontInfoSmall) + SumSize(font.fontInfoMedium) + SumSize(font.fontInfoLarge);
    }
    FreeWideFontTables(&font);
    fileSystem = nullptr;
    declManager = nullptr;
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
