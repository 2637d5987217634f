// A model manager for tests that keeps models by name, and the plain surface-list model it
// makes, so a render world can load compiled maps without the real manager and its files.
// The model owns its surfaces' triangles; an "_area" name makes it a world-area model. The
// manager records every name it was asked for.
#ifndef VX_TESTS_SUPPORT_MODELMANAGERDOUBLE_H
#define VX_TESTS_SUPPORT_MODELMANAGERDOUBLE_H

#include <map>
#include <string>
#include <vector>

#include "core/lib/Str.h"
#include "renderer/ModelManager.h"
#include "renderer/shadows/TriSurf.h"

// Stands in for the renderer's model cache with models assembled in memory. A test names a model
// through one of the Init calls, fills it through AddSurface and registers it with AddModel, which
// takes the name at that moment as the key. FindModel and CheckModel then hand out that same
// pointer until RemoveModel drops it or another model takes the name. The map holds plain
// pointers, so destroying the manager frees no model.
class vxModelDouble : public vxRenderModel {
public:
    std::string name;
    std::vector<modelSurface_t> surfaces;
    bool finished = false;

    // AddSurface copies the surface but shares its geometry pointer. Triangles handed over must
    // therefore not be freed by the caller, nor added twice or to two models, or they would be
    // freed twice.
    ~vxModelDouble() override {
        for (modelSurface_t& s : surfaces) {
            R_FreeStaticTriSurfNow(s.geometry);
        }
    }
    void InitFromFile(const char* fileName) override { name = fileName; }
    void PartialInitFromFile(const char* fileName) override { name = fileName; }
    void InitEmpty(const char* modelName) override { name = modelName; }
    void AddSurface(modelSurface_t surface) override { surfaces.push_back(surface); }
    void FinishSurfaces() override { finished = true; }
    void PurgeModel() override {}
    void Reset() override {}
    void LoadModel() override {}
    bool IsLoaded() override { return true; }
    void SetLevelLoadReferenced(bool) override {}
    bool IsLevelLoadReferenced() override { return true; }
    void TouchData() override {}
    void FreeVertexCache() override {}
    const char* Name() const override { return name.c_str(); }
    void Print() const override {}
    void List() const override {}
    int Memory() const override { return 0; }
    int Timestamp() const override { return 0; }
    int NumSurfaces() const override { return static_cast<int>(surfaces.size()); }
    int NumBaseSurfaces() const override { return NumSurfaces(); }
    // The index is not checked and must lie in 0 to NumSurfaces() - 1. The pointer leads into the
    // vector, so a later AddSurface may invalidate it.
    const modelSurface_t* Surface(int surfaceNum) const override { return &surfaces[surfaceNum]; }
    triSurf_t* AllocSurfaceTriangles(int, int) const override { return nullptr; }
    void FreeSurfaceTriangles(triSurf_t*) const override {}
    triSurf_t* ShadowHull() const override { return nullptr; }
    // Only the first five characters count: "_area0" is a world area, "area0" is not.
    bool IsStaticWorldModel() const override { return vxStr::CompareN(name.c_str(), "_area", 5) == 0; }
    bool IsReloadable() const override { return false; }
    dynamicModel_t IsDynamicModel() const override { return DM_STATIC; }
    bool IsDefaultModel() const override { return false; }
    // Worked out from the vertices on each call, so surfaces added later are included. Every
    // surface needs non-null geometry.
    vxBounds Bounds(const renderEntity_t* = nullptr) const override {
        vxBounds b;
        b.Clear();
        for (const modelSurface_t& s : surfaces) {
            for (int i = 0; i < s.geometry->numVerts; i++) {
                b.AddPoint(s.geometry->verts[i].position);
            }
        }
        // With no vertex added the box is still in its cleared state, which is no usable extent,
        // so callers get a zero-sized box at the origin.
        if (b.IsCleared()) {
            b.Zero();
        }
        return b;
    }
    float DepthHack() const override { return 0.0f; }
    vxRenderModel* InstantiateDynamicModel(const renderEntity_t*, const viewDef_t*, vxRenderModel*) override {
        return nullptr;
    }
    int NumJoints() const override { return 0; }
    const vxMD5Joint* GetJoints() const override { return nullptr; }
    jointHandle_t GetJointHandle(const char*) const override { return INVALID_JOINT; }
    const char* GetJointName(jointHandle_t) const override { return ""; }
    const vxJointQuat* GetDefaultPose() const override { return nullptr; }
    int NearestJoint(int, int, int, int) const override { return INVALID_JOINT; }
    void ReadFromDemoFile(vxDemoFile*) override {}
    void WriteToDemoFile(vxDemoFile*) override {}
};

class vxModelManagerDouble : public vxRenderModelManager {
public:
    std::map<std::string, vxRenderModel*> models;
    std::vector<std::string> asked;

    void Init() override {}
    void Shutdown() override {}
    void BeginLevelLoad() override {}
    void EndLevelLoad() override {}
    vxRenderModel* AllocModel() override { return new vxModelDouble; }
    // Leaves the map alone, so a registered model has to go through RemoveModel first or its entry
    // would dangle.
    void FreeModel(vxRenderModel* model) override { delete model; }
    // A null name is recorded and looked up as the empty string. Recording comes before the
    // search, so misses are listed too, and a name asked for twice is listed twice.
    vxRenderModel* FindModel(const char* name) override {
        asked.push_back(name ? name : "");
        auto it = models.find(name ? name : "");
        return it == models.end() ? nullptr : it->second;
    }
    vxRenderModel* CheckModel(const char* name) override { return FindModel(name); }
    vxRenderModel* DefaultModel() override { return nullptr; }
    // A later model of a name takes the name over, as the real cache does.
    void AddModel(vxRenderModel* model) override { models[model->Name()] = model; }
    // Matches by pointer, not by name, so removing a model that was already replaced leaves its
    // successor registered. The model itself is not deleted.
    void RemoveModel(vxRenderModel* model) override {
        for (auto it = models.begin(); it != models.end(); ++it) {
            if (it->second == model) {
                // The erase invalidates the iterator, so the loop must not go on to advance it.
                models.erase(it);
                return;
            }
        }
    }
    void ReloadModels(bool) override {}
    void WritePrecacheCommands(vxFile*) override {}
    void FreeModelVertexCaches() override {}
    void PrintMemInfo(memoryReport_t*) override {}
    // The anims of converted models that stay cut: refused, as the real manager refuses them.
    std::vector<std::string> cutAnims;
    // The file name must match an entry exactly, including case; the first argument is ignored.
    // With cutAnims empty, every animation is accepted.
    bool PrepareConvertedAnim(const char*, const char* animFileName) override {
        for (const std::string& cut : cutAnims) {
            if (cut == animFileName) {
                return false;
            }
        }
        return true;
    }
};

#endif
