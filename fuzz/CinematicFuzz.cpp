// libFuzzer targets for the binary image cache and the RoQ player (VX_CACHE_FUZZ_KIND picks
// one). The input is the whole file, served from memory. A .bimage is read by every reader; a
// RoQ stream is played at rising times, then back in time, looping and not. Every picture
// handed out is read whole, so the sanitizers see its size; leaks, reads past the input,
// crashes, hangs and undefined behaviour are findings.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/Cinematic.h"
#include "renderer/images/ImageBimage.h"
#include "renderer/world/RenderCommon.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

namespace {

// Every name opens the fuzzed bytes.
class vxFuzzFileSystem : public vxFileSystemDouble {
public:
    const uint8_t* input = nullptr;
    size_t inputSize = 0;
    vxFile* OpenFileReadDefault(const char* name, bool, const char*) override {
        return new vxFile_Memory(name, reinterpret_cast<const char*>(input), static_cast<int>(inputSize));
    }
    void CloseFile(vxFile* f) override { delete f; }
};

vxFuzzFileSystem files;

bool Start() {
    StartFuzzEngineCore(&files);
    cvarSystem->Init();
    vxCinematic::InitCinematic();
    return true;
}

unsigned Touch(const byte* pixels, size_t bytes) {
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; i++) {
        sum += pixels[i];
    }
    return sum;
}

unsigned FuzzBimage() {
    unsigned sum = 0;
    byte* pic = nullptr;
    int width = 0;
    int height = 0;
    int timestamp = 0;
    LoadBimage("fuzz", &pic, &width, &height, &timestamp);
    if (pic) {
        sum += Touch(pic, static_cast<size_t>(width) * height * 4);
        R_StaticFree(pic);
    }
    vxBinaryImage::ReadGenerated("fuzz", &width, &height);
    vxBinaryImage image;
    if (image.LoadFile("fuzz.bimage")) {
        for (int i = 0; i < image.images.Num(); i++) {
            const bimageImage_t& level = image.images[i];
            const bool decoded =
                image.fileData.format == 7 || image.fileData.format == 8 || image.fileData.format == 12;
            sum += Touch(level.data, decoded ? static_cast<size_t>(level.width) * level.height * 4 : level.dataSize);
        }
    }
    return sum;
}

unsigned FuzzRoq() {
    unsigned sum = 0;
    for (bool looping : {false, true}) {
        std::unique_ptr<vxCinematic> cin(vxCinematic::Alloc());
        if (!cin->InitFromFile("fuzz.roq", looping)) {
            continue;
        }
        cin->ResetTime(0);
        for (int t = 0; t < 3000; t += 137) {
            const vxCinematicFrame f = cin->ImageForTime(t);
            if (f.image) {
                sum += Touch(f.image, static_cast<size_t>(f.imageWidth) * f.imageHeight * 4);
            }
        }
        const vxCinematicFrame back = cin->ImageForTime(100);
        if (back.image) {
            sum += Touch(back.image, static_cast<size_t>(back.imageWidth) * back.imageHeight * 4);
        }
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Start();
    (void)started;
    if (size > (1 << 16)) {
        return 0;
    }
    files.input = data;
    files.inputSize = size;
    const int allocated = R_StaticAllocCount();
    const unsigned sum = VX_CACHE_FUZZ_KIND == 0 ? FuzzBimage() : FuzzRoq();
    testCommon.Reset();
    if (R_StaticAllocCount() != allocated) {
        __builtin_trap();
    }
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
