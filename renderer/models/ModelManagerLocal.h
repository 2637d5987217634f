// The model manager's one implementation, private to the renderer.
#ifndef VX_RENDERER_MODELS_MODELMANAGERLOCAL_H
#define VX_RENDERER_MODELS_MODELMANAGERLOCAL_H

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "renderer/ModelManager.h"

class vxRenderModelManagerLocal : public vxRenderModelManager {
public:
    vxRenderModelManagerLocal();
    ~vxRenderModelManagerLocal() override;

    void Init() override;
    void Shutdown() override;
    void BeginLevelLoad() override;
    void EndLevelLoad() override;
    vxRenderModel* AllocModel() override;
    void FreeModel(vxRenderModel* model) override;
    vxRenderModel* FindModel(const char* modelName) override { return GetModel(modelName, true); }
    vxRenderModel* CheckModel(const char* modelName) override { return GetModel(modelName, false); }
    vxRenderModel* DefaultModel() override { return defaultModel; }
    void AddModel(vxRenderModel* model) override;
    void RemoveModel(vxRenderModel* model) override;
    void ReloadModels(bool forceAll = false) override;
    void WritePrecacheCommands(vxFile* f) override;
    void FreeModelVertexCaches() override;
    void PrintMemInfo(memoryReport_t* mi) override;
    bool PrepareConvertedAnim(const char* modelName, const char* animFileName) override;

    // The name key of the hash: case-blind, so every spelling of a name lands in one chain.
    static int ModelNameKey(const char* name);
    int NumModels() const { return models.Num(); }
    vxRenderModel* ModelByIndex(int index) const { return models[index]; }

private:
    vxRenderModel* GetModel(const char* modelName, bool createIfNotFound);
    vxRenderModel* FindCached(const char* modelName) const;
    bool ConvertMissingMd5Mesh(const char* modelName, const char* extension);
    bool ReconvertBrokenMd5Mesh(const char* modelName, const char* extension);
    // Each md5convert definition runs at most once a level: a second run could only write
    // what the first one wrote.
    bool ConvertedThisLevel(const char* definitionName) const;
    // Runs it and notes it; true when it succeeded.
    bool ConvertNow(const char* definitionName);

    vxList<vxRenderModel*> models;
    vxHashIndex hash;
    vxRenderModel* defaultModel;
    vxRenderModel* beamModel;
    vxRenderModel* spriteModel;
    bool insideLevelLoad;
    vxList<vxStr> convertedThisLevel;  // md5convert definitions run since the level began
};

extern vxRenderModelManagerLocal localModelManager;

// Render-world services the manager calls when models go away or change; the render world
// defines them.
void R_FreeEntityDefsUsingModel(vxRenderModel* model);
void R_FreeAllDerivedData();
void R_ReCreateWorldReferences();

#endif
