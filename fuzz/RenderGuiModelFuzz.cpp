// libFuzzer target for the DC_GUI_MODEL render-demo record: the input is the record body as a
// demo stores it. A record the reader accepts is emitted as a 2D view into frame memory, which
// copies every surface's vertices and indexes, so any range the reader let through that lies
// outside its lists shows up under the address sanitizer. A refused record ends in the
// recoverable error; whatever surfaces it left are drawn the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/files/DemoFile.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/Material.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

namespace {

class OneDemo : public vxFileSystemDouble {
public:
    std::string data;
    vxFile* OpenFileReadDefault(const char*, bool, const char*) override {
        const char* bytes = data.data();
        return new vxFile_Memory("fuzz.demo", bytes, static_cast<int>(data.size()));
    }
};

// Every name is the same material: the emission only carries the pointer.
class AnyMaterial : public vxDeclManagerDouble {
public:
    const vxMaterial* FindMaterial(const char*, bool) override { return tr.defaultMaterial; }
};

OneDemo files;
AnyMaterial materials;
vxGuiSurfaceList demoList;

bool Start() {
    StartFuzzEngineCore(&files);
    declManager = &materials;
    // A real, empty material: the emission evaluates each surface's registers through it.
    static vxMaterial anyMaterial;
    tr.defaultMaterial = &anyMaterial;
    tr.renderCrops[0] = {0, 0, 640, 480};
    glConfig.isInitialized = true;
    R_InitFrameData();
    // The emission copies each surface into the frame's vertex blocks: system memory here.
    vertexCache.Init();
    demoList.Init();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    testCommon.Reset();
    files.data.assign(reinterpret_cast<const char*>(data), size);
    vxDemoFile demo;
    if (!demo.OpenForReading("fuzz.demo")) {
        abort();
    }
    try {
        demoList.ReadFromDemo(&demo);
    } catch (const vxTestError&) {
        // A refused record, or a damaged string table, stops the read; what surfaces it kept
        // must still be safe to draw.
    }
    R_ToggleFrameData();
    demoList.EmitSurfaces();
    return 0;
}
