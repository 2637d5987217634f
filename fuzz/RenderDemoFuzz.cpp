// libFuzzer target for render-demo playback: the input is a demo stream as the session reads
// it (kind words, then render commands and their records), played through the session
// into its emptied world. The one map a record can load is a small two-area map, the one model is
// "box", and every material name finds the same material. Playback must end at the end of the
// data or in an engine error, after which the session is stopped as the engine's error path
// stops it: whatever the reader made (joints, GUIs, definitions) is freed with the world.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/CVarSystem.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/Material.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/GuiSurfaceList.h"
#include "renderer/world/RenderSystemLocal.h"
#include "session/SessionLocal.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/support/TestCommon.h"

namespace {

// Two 64-unit areas side by side with one portal between them.
const char* const mapText =
    "mapProcFile003\n"
    "model { \"_area0\" 0 }\n"
    "model { \"_area1\" 0 }\n"
    "interAreaPortals { 2 1\n"
    "4 0 1 ( 64 0 0 ) ( 64 64 0 ) ( 64 64 64 ) ( 64 0 64 )\n"
    "}\n"
    "nodes { 1\n"
    "( 1 0 0 -64 ) -2 -1\n"
    "}\n";

class AnyMaterial : public vxDeclManagerDouble {
public:
    const vxMaterial* FindMaterial(const char*, bool) override { return &material; }
    vxMaterial material;
};

vxFuzzFiles files;
AnyMaterial materials;
vxModelManagerDouble models;
vxModelDouble box;
vxGuiSurfaceList demoGuiList;

bool Start() {
    files.files["maps/fuzz.proc"] = mapText;
    StartFuzzEngineCore(&files);
    cvarSystem->SetCVarString("com_preloadDemos", "1");
    declManager = &materials;
    renderModelManager = &models;
    tr.defaultMaterial = &materials.material;
    R_InitTriSurfData();
    box.name = "box";
    models.AddModel(&box);
    demoGuiList.Init();
    tr.demoGuiModel = &demoGuiList;
    // The session's game world, which playback empties and fills.
    sessionLocal.rw = renderSystem->AllocRenderWorld();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    testCommon.Reset();
    models.asked.clear();  // the double keeps every name asked for
    files.files["fuzz.demo"].assign(reinterpret_cast<const char*>(data), size);
    sessionLocal.Stop();
    if (!sessionLocal.OpenRenderDemo("fuzz.demo")) {
        abort();
    }
    try {
        // Each frame is at least a kind word and a command: the data bounds the frame count.
        while (sessionLocal.ReadRenderDemoFrame()) {
        }
    } catch (const vxTestError&) {
        // A refused record or a damaged string table stops playback.
    }
    sessionLocal.Stop();
    if (session->renderDemoIn || sessionLocal.rw->NumAreas() != 1) {
        abort();  // stopping left the demo or its world's areas behind
    }
    // Only the one model of our own may stay: the world took its area models with it.
    if (models.models.size() != 1) {
        abort();
    }
    return 0;
}
