// libFuzzer targets of the collision model. proc_fuzz: the input is a compiled map's ".proc"
// text, whose BSP nodes are read. cm_fuzz: the input is a collision file, read into the table
// and traced through. cmbuild_fuzz: the input is a map source text; every entity is
// built into a collision model, which a point and a box are then traced through. Engine errors
// (a malformed map) are caught; anything else is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "collision/CollisionModelLocal.h"
#include "core/geometry/MapFile.h"
#include "core/lib/Lib.h"
#include "core/math/Rotation.h"
#include "framework/CVarSystem.h"
#include "framework/Sys.h"
#include "renderer/ModelManager.h"
#include "session/Session.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;
vxSys* sys = nullptr;
// No session draws and no console variable system starts: the cm_ variables keep their defaults.
vxSession* session = nullptr;
vxCVarSystem* cvarSystem = nullptr;
// No render models: a model name that is no map model loads nothing.
vxRenderModelManager* renderModelManager = nullptr;

namespace {

// Every material collides as solid, except names holding "clip" (contents 2) and "nodraw" (none),
// so that content filtering is reached too.
struct vxFuzzMaterial {
    int contents;
};
vxFuzzMaterial fuzzMaterials[3] = {{1}, {2}, {0}};

class vxFuzzMaterials : public vxCollisionMaterials {
public:
    const vxMaterial* FindMaterial(const char* name, bool) override {
        const int kind = strstr(name, "nodraw") ? 2 : (strstr(name, "clip") ? 1 : 0);
        return reinterpret_cast<const vxMaterial*>(&fuzzMaterials[kind]);
    }
    int GetContentFlags(const vxMaterial* m) const override {
        return reinterpret_cast<const vxFuzzMaterial*>(m)->contents;
    }
    int GetSurfaceFlags(const vxMaterial*) const override { return 0; }
    bool IsTwoSided(const vxMaterial* m) const override {
        return reinterpret_cast<const vxFuzzMaterial*>(m) == &fuzzMaterials[1];
    }
    const char* GetMaterialName(const vxMaterial* m) const override {
        static const char* const names[3] = {"solid", "clip", "nodraw"};
        return names[reinterpret_cast<const vxFuzzMaterial*>(m) - fuzzMaterials];
    }
};

class vxFuzzFiles : public vxFileSystemDouble {
public:
    std::string name;
    std::string text;

    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 0;
        }
        if (buffer) {
            *buffer = nullptr;
        }
        if (name != relativePath) {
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

vxFuzzMaterials materials;
vxFuzzFiles files;

}  // namespace

vxCollisionMaterials* collisionMaterials = &materials;
vxFileSystem* fileSystem = &files;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vxLib::common = &testCommon;
    vxLib::fileSystem = &files;
    vxLib::Init();
    return 0;
}

#ifndef VX_FUZZ_PROC
namespace {

// A point and a box dropped through the middle of every model and turned about it, and the
// contents there.
void TraceModels() {
    vxTraceModel box;
    box.SetupBox(vxBounds(vxVec3(-8, -8, -8), vxVec3(8, 8, 8)));
    for (int i = 0; i < collisionModelManagerLocal.NumModels(); i++) {
        vxBounds bounds;
        collisionModelManager->GetModelBounds(i, bounds);
        const vxVec3 top(bounds.GetCenter().x, bounds.GetCenter().y, bounds[1].z + 16.0f);
        const vxVec3 bottom(top.x, top.y, bounds[0].z - 16.0f);
        vxTraceResult tr;
        collisionModelManager->Translation(&tr, top, bottom, nullptr, mat3Identity, -1, i, vxVec3(0, 0, 0),
                                           mat3Identity);
        collisionModelManager->Translation(&tr, top, bottom, &box, mat3Identity, -1, i, vxVec3(0, 0, 0), mat3Identity);
        collisionModelManager->Contents(bounds.GetCenter(), &box, mat3Identity, -1, i, vxVec3(0, 0, 0), mat3Identity);
        // Turns about the middle: a box past half a circle, a point on a long arm.
        const vxRotation turn(bounds.GetCenter(), vxVec3(0.6f, 0.0f, 0.8f), 200.0f);
        collisionModelManager->Rotation(&tr, top, turn, &box, mat3Identity, -1, i, vxVec3(0, 0, 0), mat3Identity);
        collisionModelManager->Rotation(&tr, top, turn, nullptr, mat3Identity, -1, i, vxVec3(0, 0, 0), mat3Identity);
    }
}

}  // namespace
#endif

#if defined(VX_FUZZ_CM)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    files.name = "maps/empty.map";
    files.text = "Version 2\n";
    vxMapFile map;
    try {
        if (map.Parse("maps/empty.map", true)) {
            collisionModelManager->LoadMap(&map);
            if (collisionModelManagerLocal.LoadCollisionModelText("maps/fuzz.cm", reinterpret_cast<const char*>(data),
                                                                  static_cast<int>(size), 0)) {
                TraceModels();
            }
        }
    } catch (const vxTestError&) {
    }
    collisionModelManager->FreeMap();
    testCommon.Reset();
    return 0;
}
#elif defined(VX_FUZZ_PROC)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    files.name = "maps/fuzz.proc";
    files.text.assign(reinterpret_cast<const char*>(data), size);
    try {
        collisionModelManagerLocal.LoadProcBSP("maps/fuzz.map");
    } catch (const vxTestError&) {
    }
    collisionModelManagerLocal.FreeProcNodes();
    testCommon.Reset();
    return 0;
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    files.name = "maps/fuzz.map";
    files.text.assign(reinterpret_cast<const char*>(data), size);
    vxMapFile map;
    try {
        if (map.Parse("maps/fuzz.map", true)) {
            collisionModelManager->LoadMap(&map);
            TraceModels();
        }
    } catch (const vxTestError&) {
    }
    collisionModelManager->FreeMap();
    testCommon.Reset();
    return 0;
}
#endif
