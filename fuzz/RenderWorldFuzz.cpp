// libFuzzer target for the compiled-map reader: the input is a ".proc" text loaded with
// InitFromMap. A bad file must end as an error and an empty one-area world; whatever loads is
// queried through its areas, portals and tree, so any count or index the reader let through
// shows up under the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "renderer/RenderSystemLocal.h"
#include "renderer/RenderWorldLocal.h"
#include "renderer/TriSurf.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/support/TestCommon.h"

namespace {

class OneMap : public vxFileSystemDouble {
public:
    std::string text;
    int ReadFile(const char* name, void** buffer, int* timestamp) override {
        if (buffer) {
            *buffer = nullptr;
        }
        if (strcmp(name, "maps/fuzz.proc") != 0) {
            if (timestamp) {
                *timestamp = -1;
            }
            return -1;
        }
        if (timestamp) {
            *timestamp = 1;
        }
        if (buffer) {
            char* copy = new char[text.size() + 1];
            memcpy(copy, text.data(), text.size());
            copy[text.size()] = '\0';
            *buffer = copy;
        }
        return static_cast<int>(text.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

OneMap files;
vxModelManagerDouble models;
vxDeclManagerDouble decls;

bool Start() {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::cvarSystem = cvarSystem;
    vxLib::Init();
    vxCVar::RegisterStaticVars();
    fileSystem = &files;
    vxLib::fileSystem = &files;
    declManager = &decls;
    renderModelManager = &models;
    R_InitTriSurfData();
    return true;
}

void Query(vxRenderWorldLocal* world) {
    const vxVec3 points[] = {vxVec3(0, 0, 0), vxVec3(8, 0, 48), vxVec3(-128, 0, 24), vxVec3(1e6f, -1e6f, 5)};
    for (const vxVec3& p : points) {
        world->PointInArea(p);
    }
    int areas[16];
    world->BoundsInAreas(vxBounds(vxVec3(-1e4f, -1e4f, -1e4f), vxVec3(1e4f, 1e4f, 1e4f)), areas, 16);
    for (int a = 0; a < world->NumAreas(); a++) {
        const int n = world->NumPortalsInArea(a);
        for (int p = 0; p < n; p++) {
            const portalInfo_t info = world->GetPortal(a, p);
            world->SetPortalState(info.portalHandle, PS_BLOCK_ALL);
            world->AreasAreConnected(info.areas[0], info.areas[1], PS_BLOCK_VIEW);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    files.text.assign(reinterpret_cast<const char*>(data), size);
    testCommon.Reset();
    vxRenderWorldLocal* world = new vxRenderWorldLocal;
    try {
        world->InitFromMap("maps/fuzz");
    } catch (const vxTestError&) {
        // A refused file leaves the one-area world.
        if (world->NumAreas() != 1) {
            abort();
        }
    }
    try {
        Query(world);
    } catch (const vxTestError&) {
    }
    delete world;
    if (!models.models.empty()) {
        abort();  // the world left models behind
    }
    return 0;
}
