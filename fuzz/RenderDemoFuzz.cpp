// libFuzzer target for render-demo playback: the input is a demo stream as the session reads
// it (kind words, then render commands and their records), played through the session stand-in
// into a fresh world. The one map a record can load is a small two-area map, the one model is
// "box", and every material name finds the same material. Playback must end at the end of the
// data or in an engine error, after which the session is stopped as the engine's error path
// stops it: whatever the reader made (joints, GUIs, definitions) is freed with the world.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "renderer/GuiSurfaceList.h"
#include "renderer/Material.h"
#include "renderer/RenderSystemLocal.h"
#include "renderer/TriSurf.h"
#include "system/standins/SessionStandin.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/FileSystemDouble.h"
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

class DemoAndMap : public vxFileSystemDouble {
public:
    std::string demo;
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
        const size_t length = strlen(mapText);
        if (buffer) {
            char* copy = new char[length + 1];
            memcpy(copy, mapText, length + 1);
            *buffer = copy;
        }
        return static_cast<int>(length);
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
    vxFile* OpenFileReadDefault(const char*, bool, const char*) override {
        const char* bytes = demo.data();
        return new vxFile_Memory("fuzz.demo", bytes, static_cast<int>(demo.size()));
    }
};

class AnyMaterial : public vxDeclManagerDouble {
public:
    const vxMaterial* FindMaterial(const char*, bool) override { return &material; }
    vxMaterial material;
};

DemoAndMap files;
AnyMaterial materials;
vxModelManagerDouble models;
vxModelDouble box;
vxGuiSurfaceList demoGuiList;

bool Start() {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::cvarSystem = cvarSystem;
    vxLib::Init();
    vxCVar::RegisterStaticVars();
    cvarSystem->SetCVarString("com_preloadDemos", "1");
    fileSystem = &files;
    vxLib::fileSystem = &files;
    declManager = &materials;
    renderModelManager = &models;
    tr.defaultMaterial = &materials.material;
    R_InitTriSurfData();
    box.name = "box";
    models.AddModel(&box);
    demoGuiList.Init();
    tr.demoGuiModel = &demoGuiList;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    testCommon.Reset();
    models.asked.clear();  // the double keeps every name asked for
    files.demo.assign(reinterpret_cast<const char*>(data), size);
    if (!sessionStandin.StartPlayingRenderDemo("fuzz.demo")) {
        abort();
    }
    try {
        // Each frame is at least a kind word and a command: the data bounds the frame count.
        while (sessionStandin.ReadRenderDemoFrame()) {
        }
    } catch (const vxTestError&) {
        // A refused record or a damaged string table stops playback.
    }
    sessionStandin.Stop();
    if (session->renderDemoIn || sessionStandin.world) {
        abort();  // stopping left the demo or its world behind
    }
    // Only the one model of our own may stay: the world took its area models with it.
    if (models.models.size() != 1) {
        abort();
    }
    return 0;
}
