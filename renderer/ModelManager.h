// The model manager behind `renderModelManager`: the renderer's cache of render models by
// name, with the built-in models, level-load purging and reloading of changed files; and the
// model-name completion of the commands that take a model file.
#ifndef VX_RENDERER_MODELMANAGER_H
#define VX_RENDERER_MODELMANAGER_H

#include "renderer/Model.h"

class vxCmdArgs;
class vxFile;
struct memoryReport_t;

class vxRenderModelManager {
public:
    // Releases the manager's own storage; the models are deleted by Shutdown.
    virtual ~vxRenderModelManager() {}

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    virtual void BeginLevelLoad() = 0;
    virtual void EndLevelLoad() = 0;
    // A new empty static model that belongs to the caller until AddModel or FreeModel.
    virtual vxRenderModel* AllocModel() = 0;
    virtual void FreeModel(vxRenderModel* model) = 0;
    // Loaded on first use; a missing file gives a default model. Null only for a null or
    // empty name.
    virtual vxRenderModel* FindModel(const char* modelName) = 0;
    // Null when the model is not cached and cannot be loaded.
    virtual vxRenderModel* CheckModel(const char* modelName) = 0;
    virtual vxRenderModel* DefaultModel() = 0;
    virtual void AddModel(vxRenderModel* model) = 0;
    // Takes the model out of the cache without deleting it.
    virtual void RemoveModel(vxRenderModel* model) = 0;
    // Without forceAll only models whose files are newer than their load.
    virtual void ReloadModels(bool forceAll = false) = 0;
    // "touchModel" lines for the level's precache file.
    virtual void WritePrecacheCommands(vxFile* f) = 0;
    virtual void FreeModelVertexCaches() = 0;
    virtual void PrintMemInfo(memoryReport_t* mi) = 0;
    // Before an anim of a model converted by an md5convert definition loads: an md5anim file
    // that is missing or does not read whole has the model converted again, once a level.
    // False when it still does not read whole: the caller goes without it rather than parse it.
    virtual bool PrepareConvertedAnim(const char* modelName, const char* animFileName) = 0;
};

extern vxRenderModelManager* renderModelManager;

// Completes a command's argument with the model files under "models/".
void ArgCompletion_ModelName(const vxCmdArgs& args, void (*callback)(const char* s));

#endif
