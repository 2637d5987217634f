// libFuzzer target of the navigation file loader: the input is an AAS file's text, loaded
// with map CRC 0; a file that loads is asked for the areas of seeded points and boxes and
// traced through. Engine errors are caught; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/lib/Lib.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/ai/AASFile.h"
#include "game/ai/AASFileManager.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;
// No game: no entity definitions to look up.
vxGameLocal* gameLocal = nullptr;

namespace {

class vxFuzzFiles : public vxFileSystemDouble {
public:
    std::string text;

    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 0;
        }
        if (buffer) {
            *buffer = nullptr;
        }
        if (strcmp(relativePath, "maps/fuzz.aas48") != 0) {
            return -1;
        }
        if (buffer) {
            char* block = new char[text.size() + 1];
            memcpy(block, text.data(), text.size());
            block[text.size()] = '\0';
            *buffer = block;
        }
        return static_cast<int>(text.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

vxFuzzFiles files;

// Points spread over the areas' bounds, the same for the same input.
void Query(const vxAASFile& file, size_t seed) {
    vxBounds world;
    world.Clear();
    for (int i = 1; i < file.GetNumAreas(); i++) {
        world.AddBounds(file.GetArea(i).bounds);
    }
    if (world.IsCleared()) {
        world = vxBounds(vxVec3(-64, -64, -64), vxVec3(64, 64, 64));
    }
    unsigned int state = static_cast<unsigned int>(seed) * 2654435761u + 1u;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    auto point = [&]() {
        const vxVec3 size = world[1] - world[0];
        return world[0] + vxVec3(next() * size.x, next() * size.y, next() * size.z);
    };
    int areas[16];
    vxVec3 points[16];
    for (int i = 0; i < 16; i++) {
        const vxVec3 a = point();
        const vxVec3 b = point();
        file.PointAreaNum(a);
        vxBounds box(a);
        box.AddPoint(b);
        file.BoundsReachableAreaNum(box, ~0, 0);
        vxAASTrace trace;
        trace.maxAreas = 16;
        trace.areas = areas;
        trace.points = points;
        trace.getOutOfSolid = i & 1;
        file.Trace(trace, a, b);
        file.PointReachableAreaNum(a, vxBounds(vxVec3(-16, -16, -16), vxVec3(16, 16, 16)), ~0, 0);
    }
}

}  // namespace

vxFileSystem* fileSystem = &files;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vxLib::common = &testCommon;
    vxLib::fileSystem = &files;
    vxLib::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    files.text.assign(reinterpret_cast<const char*>(data), size);
    try {
        vxAASFile* file = aasFileManager->LoadAAS("maps/fuzz.aas48", 0);
        if (file) {
            Query(*file, size);
            aasFileManager->FreeAAS(file);
        }
    } catch (const vxTestError&) {
    }
    testCommon.Reset();
    return 0;
}
