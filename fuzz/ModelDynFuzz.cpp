// libFuzzer target for the liquid model's file reader: any text must give either the default
// model or a grid that matches its counts, and a view of it must stay inside its arrays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/CVarSystem.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/Material.h"
#include "renderer/models/ModelLiquid.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

namespace {

class OneFile : public vxFileSystemDouble {
public:
    std::string data;
    int ReadFile(const char*, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 0;
        }
        if (buffer) {
            char* copy = new char[data.size() + 1];
            memcpy(copy, data.data(), data.size());
            copy[data.size()] = '\0';
            *buffer = copy;
        }
        return static_cast<int>(data.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

vxMaterial* fuzzMaterial;

class AnyMaterial : public vxDeclManagerDouble {
public:
    const vxMaterial* FindMaterial(const char*, bool) override { return fuzzMaterial; }
};

OneFile files;
AnyMaterial materials;

bool Start() {
    StartFuzzEngineCore(&files);
    cvarSystem->Init();
    declManager = &materials;
    fuzzMaterial = new vxMaterial;
    tr.defaultMaterial = fuzzMaterial;
    R_InitTriSurfData();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Start();
    (void)started;
    // Grids up to the largest side are legal but slow; the reader's checks are what is fuzzed.
    if (size > 4096) {
        return 0;
    }
    files.data.assign(reinterpret_cast<const char*>(data), size);
    testCommon.Reset();
    vxRenderModelLiquid liquid;
    try {
        liquid.InitFromFile("fuzz.liquid");
    } catch (const vxTestError&) {
        // Bytes the lexer cannot read end the load through the engine's error path, as in
        // every text file; bad keyword values only warn.
        return 0;
    }
    if (liquid.IsDefaultModel()) {
        return 0;
    }
    if (liquid.verts_x < 2 || liquid.verts_x > LIQUID_MAX_VERTS_PER_SIDE || liquid.verts_y < 2 ||
        liquid.verts_y > LIQUID_MAX_VERTS_PER_SIDE || liquid.verts.Num() != liquid.verts_x * liquid.verts_y ||
        liquid.pages.Num() != 2 * liquid.verts.Num()) {
        abort();
    }
    // Large grids are only read: simulating a million vertices per input would starve the run.
    if (liquid.verts.Num() > 64 * 64) {
        return 0;
    }
    viewDef_t view;
    memset(&view, 0, sizeof(view));
    for (int t : {0, 40, 100000}) {
        view.renderView.time = t;
        delete liquid.InstantiateDynamicModel(nullptr, &view, nullptr);
    }
    return 0;
}
