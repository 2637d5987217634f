// What the physics fuzz targets share: the engine's globals they need, a game local whose
// errors throw, and a collision model manager that knows the world and one model by name.
#ifndef VX_FUZZ_PHYSICSFUZZSUPPORT_H
#define VX_FUZZ_PHYSICSFUZZSUPPORT_H

#include <cstring>
#include <stdexcept>

#include "collision/CollisionModel.h"
#include "core/geometry/Bounds.h"
#include "core/lib/Lib.h"
#include "game/GameServices.h"
#include "tests/support/EmptyCollisionWorld.h"
#include "tests/support/TestCommon.h"

// RaiseError throws this to abandon a load midway: the restore targets catch it by type, skip
// saving again and go on to their cleanup. Any other exception passes those handlers and ends the
// run.
struct vxFuzzError : std::runtime_error {
    vxFuzzError() : std::runtime_error("game error") {}
};

class vxFuzzGame : public vxGameLocal {
public:
    int warnings = 0;
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override { warnings++; }
    [[noreturn]] void RaiseError(const char*, ...) override { throw vxFuzzError(); }
    // The result is only a distinct address inside materials, never a real vxMaterial, so it must
    // not be dereferenced. The name's length picks the slot: "metal" has 5 letters, 5 % 4 = 1,
    // giving materials + 1. The name must not be null.
    const vxMaterial* FindMaterial(const char* name) override {
        return reinterpret_cast<const vxMaterial*>(materials + (strlen(name) % 4));
    }
    const char* MaterialName(const vxMaterial*) override { return "material"; }
    char materials[4] = {};
};

// Handle 0 is "worldMap", a 2048-unit cube; handle 1 is "crate"; every other name loads nothing.
class vxFuzzCollisionModels : public vxEmptyCollisionWorld {
public:
    // Unknown names get 0, the same handle as the world, so a caller cannot tell the two apart.
    vxCollisionModelHandle LoadModel(const char* name, bool) override { return strcmp(name, "crate") == 0 ? 1 : 0; }
    vxCollisionModelHandle SetupTrmModel(const vxTraceModel&, const vxMaterial*) override {
        return CM_TRACE_MODEL_HANDLE;
    }
    const char* GetModelName(vxCollisionModelHandle model) const override {
        return model == 0 ? "worldMap" : model == 1 ? "crate" : nullptr;
    }
    // The handle is ignored, so "crate" reports the same cube as the world.
    bool GetModelBounds(vxCollisionModelHandle, vxBounds& bounds) const override {
        bounds = vxBounds(vxVec3(-1024, -1024, -1024), vxVec3(1024, 1024, 1024));
        return true;
    }
    bool GetModelContents(vxCollisionModelHandle, int& contents) const override {
        contents = 1;
        return true;
    }
    void Translation(vxTraceResult* results, const vxVec3&, const vxVec3& end, const vxTraceModel*,
                     const vxMat3& trmAxis, int, vxCollisionModelHandle, const vxVec3&, const vxMat3&) override {
        // Clearing first leaves every field not set below at zero; fraction 1 then means the whole
        // move was made without a hit.
        memset(results, 0, sizeof(*results));
        results->fraction = 1.0f;
        results->endpos = end;
        results->endAxis = trmAxis;
    }
    void Rotation(vxTraceResult* results, const vxVec3& start, const vxRotation&, const vxTraceModel*,
                  const vxMat3& trmAxis, int, vxCollisionModelHandle, const vxVec3&, const vxMat3&) override {
        memset(results, 0, sizeof(*results));
        results->fraction = 1.0f;
        // The requested rotation is not applied: position and axis come back as they were passed
        // in.
        results->endpos = start;
        results->endAxis = trmAxis;
    }
};

#endif
