// An empty collision world for tests, fuzz targets and benchmarks: every move goes all the way
// and nothing is inside anything. Worlds with walls derive from it and override the traces.
#pragma once

#include "collision/CollisionModel.h"

// Answers collision queries as if space held no solid thing, keeping no state between calls. The
// traces overwrite the caller's result with a full move, while contents and contact queries report
// nothing. Model queries fail, apart from the bounds, which are fixed. A derived world that adds
// walls has to override each kind of query it wants them to affect, because none is built on
// another.
class vxEmptyCollisionWorld : public vxCollisionModelManager {
public:
    void LoadMap(const vxMapFile*, bool) override {}
    void FreeMap() override {}
    // Whatever the name, the handle is 0, so handles cannot tell models apart here.
    vxCollisionModelHandle LoadModel(const char*, bool) override { return 0; }
    vxCollisionModelHandle SetupTrmModel(const vxTraceModel&, const vxMaterial*) override { return 0; }
    bool TrmFromModel(const char*, vxTraceModel&) override { return false; }
    const char* GetModelName(vxCollisionModelHandle) const override { return ""; }
    // Succeeds for any handle with a cube 8192 units on a side, centred on the origin.
    bool GetModelBounds(vxCollisionModelHandle, vxBounds& bounds) const override {
        bounds = vxBounds(vxVec3(-4096, -4096, -4096), vxVec3(4096, 4096, 4096));
        return true;
    }
    // False leaves the output argument unwritten, as in the vertex, edge and polygon queries
    // below; callers must check the result first.
    bool GetModelContents(vxCollisionModelHandle, int&) const override { return false; }
    bool GetModelVertex(vxCollisionModelHandle, int, vxVec3&) const override { return false; }
    bool GetModelEdge(vxCollisionModelHandle, int, vxVec3&, vxVec3&) const override { return false; }
    bool GetModelPolygon(vxCollisionModelHandle, int, vxFixedWinding&) const override { return false; }
    // The result is replaced whole, so nothing from an earlier trace remains. A move to (0, 0,
    // -64) gives fraction 1 and that same end position.
    void Translation(vxTraceResult* results, const vxVec3&, const vxVec3& end, const vxTraceModel*, const vxMat3&, int,
                     vxCollisionModelHandle, const vxVec3&, const vxMat3&) override {
        *results = vxTraceResult{};
        results->fraction = 1.0f;
        results->endpos = end;
        results->endAxis.Identity();
    }
    // Reports a complete turn but hands back the start position and axis as passed; the rotation
    // is not applied to them.
    void Rotation(vxTraceResult* results, const vxVec3& start, const vxRotation&, const vxTraceModel*,
                  const vxMat3& trmAxis, int, vxCollisionModelHandle, const vxVec3&, const vxMat3&) override {
        *results = vxTraceResult{};
        results->fraction = 1.0f;
        results->endpos = start;
        results->endAxis = trmAxis;
    }
    // No content bit is set, so a test of the result against any mask fails.
    int Contents(const vxVec3&, const vxTraceModel*, const vxMat3&, int, vxCollisionModelHandle, const vxVec3&,
                 const vxMat3&) override {
        return 0;
    }
    // The count is 0 and the array is left untouched, so its entries must not be read.
    int Contacts(vxContactInfo*, int, const vxVec3&, const vxVec6&, float, const vxTraceModel*, const vxMat3&, int,
                 vxCollisionModelHandle, const vxVec3&, const vxMat3&) override {
        return 0;
    }
    void DebugOutput(const vxVec3&) override {}
    void DrawModel(vxCollisionModelHandle, const vxVec3&, const vxMat3&, const vxVec3&, float) override {}
    void ModelInfo(vxCollisionModelHandle) override {}
    void ListModels() override {}
    bool WriteCollisionModelForMapEntity(const vxMapEntity*, const char*, bool) override { return false; }
};
