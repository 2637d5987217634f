// libFuzzer targets for the static model's readers of outside bytes. With VX_MODEL_FUZZ_DEMO
// the input is a DC_DEFINE_MODEL record body as a demo stores it, otherwise a whole ".flt"
// file. Either way the model must end up consistent: every index inside its surface's
// vertices, or the default cube.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/files/DemoFile.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/Material.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

namespace {

class OneFile : public vxFileSystemDouble {
public:
    std::string data;
    // What an empty uncompressed demo holds: its header, which every input is read behind.
    std::string header;
    class HeaderOut : public vxFile_Memory {
    public:
        explicit HeaderOut(std::string& to) : vxFile_Memory("header.demo"), to(to) {}
        ~HeaderOut() override { to.assign(filePtr ? filePtr : "", static_cast<size_t>(fileSize)); }
        std::string& to;
    };
    vxFile* OpenFileWrite(const char*, const char*) override { return new HeaderOut(header); }
    vxFile* OpenFileReadDefault(const char*, bool, const char*) override {
        const char* bytes = data.data();
        return new vxFile_Memory("fuzz.demo", bytes, static_cast<int>(data.size()));
    }
    int ReadFile(const char*, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 0;
        }
        if (buffer) {
            char* copy = new char[data.size() + 1];
            memcpy(copy, data.data(), data.size());
            *buffer = copy;
        }
        return static_cast<int>(data.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
    // The height field's preview is dropped.
    int WriteFile(const char*, const void*, int size, const char*) override { return size; }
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
    cvarSystem->SetCVarString("com_compressDemos", "0");
    vxDemoFile empty;
    if (!empty.OpenForWriting("header.demo")) {
        abort();
    }
    empty.Close();
    if (files.header.size() != vxDemoFile::HEADER_SIZE + 4) {
        abort();
    }
    return true;
}

void CheckModel(const vxRenderModelStatic& model) {
    for (int i = 0; i < model.NumSurfaces(); i++) {
        const triSurf_t* tri = model.Surface(i)->geometry;
        if (!tri) {
            continue;
        }
        for (int j = 0; j < tri->numIndexes; j++) {
            if (tri->indexes[j] < 0 || tri->indexes[j] >= tri->numVerts) {
                abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    testCommon.Reset();
    vxRenderModelStatic model;
    try {
#ifdef VX_MODEL_FUZZ_DEMO
        files.data = files.header;
        files.data.append(reinterpret_cast<const char*>(data), size);
        vxDemoFile demo;
        if (!demo.OpenForReading("fuzz.demo")) {
            abort();
        }
        model.ReadFromDemoFile(&demo);
#else
        files.data.assign(reinterpret_cast<const char*>(data), size);
        model.InitFromFile("maps/fuzz.flt");
#endif
    } catch (const vxTestError&) {
        // A damaged string table ends the read with the demo's own error.
    }
    CheckModel(model);
    return 0;
}
