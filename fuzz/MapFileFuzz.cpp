// libFuzzer target for the map source reader: the input is "maps/fuzz.map", parsed with its
// entities, brushes (both formats) and patches. A parse error is the engine's recoverable
// error naming the file and line, and is caught; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/geometry/MapFile.h"
#include "core/lib/Lib.h"
#include "framework/files/FileSystem.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;

namespace {

class vxMapFuzzFiles : public vxFileSystemDouble {
public:
    std::string map;

    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (timestamp)
            *timestamp = 0;
        if (buffer)
            *buffer = nullptr;
        if (strcmp(relativePath, "maps/fuzz.map") != 0)
            return -1;
        if (buffer) {
            char* block = new char[map.size() + 1];
            memcpy(block, map.data(), map.size());
            block[map.size()] = '\0';
            *buffer = block;
        }
        return static_cast<int>(map.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

vxMapFuzzFiles files;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vxLib::common = &testCommon;
    vxLib::fileSystem = &files;
    vxLib::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    files.map.assign(reinterpret_cast<const char*>(data), size);
    vxMapFile map;
    try {
        if (map.Parse("maps/fuzz.map", true)) {
            map.GetGeometryCRC();
        }
    } catch (const vxTestError&) {
    }
    testCommon.Reset();
    return 0;
}
