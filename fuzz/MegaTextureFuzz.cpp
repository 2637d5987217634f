// libFuzzer targets for mega-textures, chosen by VX_MEGA_FUZZ_KIND: "tga" feeds the input as
// the builder's TGA source and decodes it band by band; "file" opens the input as a ".mega"
// file and reads every tile of every level, and a few outside them. Errors are how bad input
// is reported; a crash, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/Image.h"
#include "renderer/images/MegaTexture.h"
#include "tests/renderer/materials/MaterialTestSupport.h"

namespace {
vxFuzzFiles files;
vxImageManagerDouble* images = nullptr;
// Large enough for real bands, small enough that a lying header cannot ask for gigabytes.
const int64_t MAX_TEXELS = 1 << 22;

void DecodeTga(const uint8_t* data, size_t size) {
    vxFile_Memory file("megaTextures/fuzz.tga", reinterpret_cast<const char*>(data), static_cast<int>(size));
    vxMegaTgaReader reader(&file, static_cast<int>(size), "megaTextures/fuzz.tga");
    const megaTga_t& tga = reader.Header();
    if (static_cast<int64_t>(tga.width) * tga.height > MAX_TEXELS) {
        return;
    }
    std::vector<uint8_t> band(static_cast<size_t>(tga.width) * 4 * 128 + 4);
    for (int row = 0; row < tga.height; row += 128) {
        const int rows = tga.height - row < 128 ? tga.height - row : 128;
        reader.DecodeRows(band.data(), rows);
    }
}

void ReadMegaFile(const uint8_t* data, size_t size) {
    files.files["megaTextures/fuzz.mega"] = std::string(reinterpret_cast<const char*>(data), size);
    vxMegaTexture mega;
    if (!mega.InitFromMegaFile("fuzz")) {
        return;
    }
    static uint8_t tile[MEGA_BLOCK_SIZE];
    uint32_t sum = 0;
    for (int l = 0; l < mega.numLevels; l++) {
        const vxTextureLevel& level = mega.levels[l];
        for (int y = -1; y <= level.tilesHigh && y < 8; y++) {
            for (int x = -1; x <= level.tilesWide && x < 8; x++) {
                level.ReadTile(x, y, tile);
                sum += tile[0] + tile[MEGA_BLOCK_SIZE - 1];
            }
        }
    }
    if (sum == 0xFFFFFFFFu) {
        __builtin_trap();
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    declManager = nullptr;
    images = new vxImageManagerDouble;
    imageManager = images;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testCommon.Reset();
    try {
        if (strcmp(VX_MEGA_FUZZ_KIND, "tga") == 0) {
            DecodeTga(data, size);
        } else {
            ReadMegaFile(data, size);
        }
    } catch (const vxTestError&) {
    }
    return 0;
}
