// libFuzzer target for the DDS reader: the input is a whole precompressed file. It is checked,
// and when accepted every byte of every level is read, so the sanitizers see any level that
// reaches past the file; then it goes through the upload without a GL context. The input also
// serves as an image name for the DDS file name. Crashes, reads past the input and undefined
// behaviour are findings.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/lib/Lib.h"
#include "framework/Common.h"
#include "renderer/images/ImageLocal.h"
#include "tests/support/TestCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) {
        return 0;
    }
    common = &testCommon;
    vxLib::common = &testCommon;
    testCommon.Reset();
    // An exact copy, so a read one past the end is caught.
    std::vector<byte> file(data, data + size);
    const byte* bytes = file.empty() ? nullptr : file.data();
    vxDDSInfo info;
    if (R_ParseDDS(bytes, static_cast<int>(size), "fuzz", info)) {
        unsigned sum = 0;
        size_t offset = DDS_HEADER_BYTES;
        int width = info.width;
        int height = info.height;
        for (int level = 0; level < info.levels; level++) {
            const int levelBytes = R_DDSLevelBytes(info.internalFormat, width, height);
            for (int i = 0; i < levelBytes; i++) {
                sum += bytes[offset + i];
            }
            offset += levelBytes;
            width = width > 1 ? width >> 1 : 1;
            height = height > 1 ? height >> 1 : 1;
        }
        if (sum == 0xFFFFFFFFu) {
            return 1;
        }
        vxImage image;
        image.name = "fuzz";
        if (!image.UploadPrecompressed(bytes, static_cast<int>(size))) {
            __builtin_trap();  // a checked file must upload
        }
    }
    std::string name(reinterpret_cast<const char*>(data), size < 600 ? size : 600);
    name = name.c_str();  // up to the first terminator
    const vxStr ddsName = GetDDSName(name.c_str());
    if (ddsName.Length() > MAX_DDS_NAME - 1) {
        __builtin_trap();
    }
    return 0;
}
