// libFuzzer target for one image reader (VX_IMAGE_FUZZ_EXTENSION names its kind): the input is
// the whole file, read through an in-memory file system and R_LoadImageFile with power-of-two
// rounding. A reader must refuse the file or hand back a block it wrote whole; anything else (a
// crash, a read past the file, a leak, undefined behaviour) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/files/FileSystem.h"
#include "renderer/images/ImageFiles.h"
#include "renderer/world/RenderCommon.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;
// No console-variable system: the image variables keep waiting in their list, reading as 0.
vxCVarSystem* cvarSystem = nullptr;

namespace {

// The fuzzed bytes as an open file.
class vxFuzzFile : public vxFile {
public:
    vxFuzzFile(const uint8_t* bytes, size_t size) : data(bytes), length(size) {}
    int Read(void* buffer, int len) override {
        const size_t n = len < 0 ? 0 : static_cast<size_t>(len) < length - position ? len : length - position;
        memcpy(buffer, data + position, n);
        position += n;
        return static_cast<int>(n);
    }
    int Length() override { return static_cast<int>(length); }

private:
    const uint8_t* data;
    size_t length;
    size_t position = 0;
};

// Every name is the fuzzed file; ReadFile copies it into a block of exactly its size.
class vxFuzzFileSystem : public vxFileSystemDouble {
public:
    const uint8_t* input = nullptr;
    size_t inputSize = 0;

    int ReadFile(const char*, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 1;
        }
        if (buffer) {
            uint8_t* copy = new uint8_t[inputSize + 1];
            memcpy(copy, input, inputSize);
            copy[inputSize] = 0;
            *buffer = copy;
        }
        return static_cast<int>(inputSize);
    }
    void FreeFile(void* buffer) override { delete[] static_cast<uint8_t*>(buffer); }
    vxFile* OpenFileReadDefault(const char*, bool, const char*) override { return new vxFuzzFile(input, inputSize); }
};

vxFuzzFileSystem fuzzFileSystem;

}  // namespace

vxFileSystem* fileSystem = &fuzzFileSystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) {
        return 0;
    }
    vxLib::common = &testCommon;
    fuzzFileSystem.input = data;
    fuzzFileSystem.inputSize = size;
    testCommon.Reset();

    byte* pic = nullptr;
    int width = 0;
    int height = 0;
    int timestamp = 0;
    R_LoadImageFile("fuzz." VX_IMAGE_FUZZ_EXTENSION, &pic, &width, &height, &timestamp, true);
    if (pic) {
        // Every texel was written: reading them all lets the sanitizers see the block's size.
        unsigned sum = 0;
        for (size_t i = 0; i < static_cast<size_t>(width) * height * 4; i++) {
            sum += pic[i];
        }
        R_StaticFree(pic);
        if (sum == 0xFFFFFFFFu) {
            return 1;
        }
    }
    if (R_StaticAllocCount() != 0) {
        __builtin_trap();
    }
    return 0;
}
