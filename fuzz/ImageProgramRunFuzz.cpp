// libFuzzer target running image programs over small generated images. The first input byte
// chooses the sides of the files "a" and "b" (powers of two up to 8), the next bytes fill their
// texels and "c" (1 x 1), and the rest up to a terminator is the program. A program must give
// pixels of its reported size or none, and leave nothing allocated; a crash, a read past a
// block, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/lib/Lib.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "renderer/images/ImageProgram.h"
#include "renderer/world/RenderCommon.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

namespace {

// Top-first 32-bit TGA files by name, with a time stamp each.
class vxProgramFiles : public vxFileSystemDouble {
public:
    std::map<std::string, std::vector<uint8_t>> files;

    int ReadFile(const char* name, void** buffer, int* timestamp) override {
        if (buffer) {
            *buffer = nullptr;
        }
        auto it = files.find(name);
        if (it == files.end()) {
            if (timestamp) {
                *timestamp = -1;
            }
            return -1;
        }
        if (timestamp) {
            *timestamp = static_cast<int>(it->second.size());
        }
        if (buffer) {
            uint8_t* copy = new uint8_t[it->second.size() + 1];
            memcpy(copy, it->second.data(), it->second.size());
            copy[it->second.size()] = 0;
            *buffer = copy;
        }
        return static_cast<int>(it->second.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<uint8_t*>(buffer); }
};

vxProgramFiles programFiles;

// Texel bytes come from the input, cycled; a short input gives grey.
std::vector<uint8_t> MakeTGA(int width, int height, const uint8_t* bytes, size_t count, size_t& cursor) {
    std::vector<uint8_t> b = {
        0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(width), 0, static_cast<uint8_t>(height), 0, 32, 0x20};
    for (int i = 0; i < width * height * 4; i++) {
        b.push_back(count ? bytes[cursor++ % count] : 128);
    }
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) {
        return 0;
    }
    common = &testCommon;
    vxLib::common = &testCommon;
    fileSystem = &programFiles;
    testCommon.Reset();

    const uint8_t sides = data[0];
    const uint8_t* texels = data + 1;
    const size_t texelBytes = size - 1 < 64 ? size - 1 : 64;
    size_t cursor = 0;
    programFiles.files["a.tga"] = MakeTGA(1 << (sides & 3), 1 << ((sides >> 2) & 3), texels, texelBytes, cursor);
    programFiles.files["b.tga"] = MakeTGA(1 << ((sides >> 4) & 3), 1 << ((sides >> 6) & 3), texels, texelBytes, cursor);
    programFiles.files["c.tga"] = MakeTGA(1, 1, texels, texelBytes, cursor);
    backEndChosen = (sides & 1) != 0;

    const std::string program(reinterpret_cast<const char*>(data + 1 + texelBytes), size - 1 - texelBytes);
    const char* text = program.c_str();  // up to the first terminator

    byte* pic = nullptr;
    int width = -1;
    int height = -1;
    int timestamp = -1;
    vxTextureDepth depth = DEPTH_DEFAULT;
    R_LoadImageProgram(text, &pic, &width, &height, &timestamp, &depth);
    if (pic) {
        if (width < 1 || height < 1 || width > 8 || height > 8) {
            __builtin_trap();
        }
        unsigned sum = 0;
        for (size_t i = 0; i < static_cast<size_t>(width) * height * 4; i++) {
            sum += pic[i];
        }
        R_StaticFree(pic);
        if (sum == 0xFFFFFFFFu) {
            return 1;
        }
    }
    // Time stamps only, as the reload check asks.
    int stamp = 0;
    R_LoadImageProgram(text, nullptr, nullptr, nullptr, &stamp);
    if (R_StaticAllocCount() != 0) {
        __builtin_trap();
    }
    return 0;
}
