// The render models' services: the model manager behind `renderModelManager`, which finds
// models by name, and the model-name completion of the engine core's commands.
#ifndef VX_RENDERER_MODELMANAGER_H
#define VX_RENDERER_MODELMANAGER_H

class vxCmdArgs;

class vxRenderModel {
public:
    virtual ~vxRenderModel() {}
    virtual const char* Name() const = 0;
    // True for the model made in place of a missing file.
    virtual bool IsDefaultModel() const = 0;
};

class vxRenderModelManager {
public:
    virtual ~vxRenderModelManager() {}
    // Loaded on first use; a missing file gives a default model, never null.
    virtual vxRenderModel* FindModel(const char* modelName) = 0;
};

extern vxRenderModelManager* renderModelManager;

// Completes a command's argument with the model files under "models/".
void ArgCompletion_ModelName(const vxCmdArgs& args, void (*callback)(const char* s));

#endif
