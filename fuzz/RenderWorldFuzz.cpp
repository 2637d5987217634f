// libFuzzer target for the compiled-map reader: the input is a ".proc" text loaded with
// InitFromMap. A bad file must end as an error and an empty one-area world; whatever loads is
// queried through its areas, portals and tree, so any count or index the reader let through
// shows up under the address sanitizer.
#include <cstddef>
#include <cstdint>

#include "framework/CVarSystem.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/support/TestCommon.h"

namespace {

vxFuzzFiles files;
vxModelManagerDouble models;
vxDeclManagerDouble decls;

bool Start() {
    StartFuzzEngineCore(&files);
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
    files.files["maps/fuzz.proc"].assign(reinterpret_cast<const char*>(data), size);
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
