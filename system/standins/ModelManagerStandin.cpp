// Stands in for the model manager until the static model lands: no model is made, so every
// lookup gives null; and the model-name completion, which moves to the model manager with it.
#include "framework/CmdSystem.h"
#include "renderer/ModelManager.h"

namespace {

class vxRenderModelManagerStandin : public vxRenderModelManager {
public:
    void Init() override {}
    void Shutdown() override {}
    void BeginLevelLoad() override {}
    void EndLevelLoad() override {}
    vxRenderModel* AllocModel() override { return nullptr; }
    void FreeModel(vxRenderModel*) override {}
    vxRenderModel* FindModel(const char*) override { return nullptr; }
    vxRenderModel* CheckModel(const char*) override { return nullptr; }
    vxRenderModel* DefaultModel() override { return nullptr; }
    void AddModel(vxRenderModel*) override {}
    void RemoveModel(vxRenderModel*) override {}
    void ReloadModels(bool) override {}
    void WritePrecacheCommands(vxFile*) override {}
    void FreeModelVertexCaches() override {}
    void PrintMemInfo(memoryReport_t*) override {}
};

vxRenderModelManagerStandin modelManagerStandin;

}  // namespace

vxRenderModelManager* renderModelManager = &modelManagerStandin;

void ArgCompletion_ModelName(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "models/", 0, ".ase", ".lwo", ".obj", ".dae", ".psk",
                                             ".iqm", ".smd", ".gltf", ".glb", ".md5mesh", ".md5meshs", nullptr);
}
