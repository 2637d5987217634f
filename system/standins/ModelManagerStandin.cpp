// Stands in for the render models until they land: every name finds one default model and is
// remembered, so the declarations that load models with them can be checked; and the
// model-name completion of the bump map commands, which moves to the model manager with them.
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/CmdSystem.h"
#include "renderer/ModelManager.h"

namespace {

class vxDefaultModelStandin : public vxRenderModel {
public:
    const char* Name() const override { return "_default"; }
    bool IsDefaultModel() const override { return true; }
};

class vxRenderModelManagerStandin : public vxRenderModelManager {
public:
    vxRenderModel* FindModel(const char* modelName) override {
        const char* name = modelName ? modelName : "";
        for (int i = 0; i < names.Num(); i++) {
            if (names[i] == name) {
                return &defaultModel;
            }
        }
        names.Append(name);
        return &defaultModel;
    }
    vxList<vxStr> names;
    vxDefaultModelStandin defaultModel;
};

vxRenderModelManagerStandin modelManagerStandin;

}  // namespace

vxRenderModelManager* renderModelManager = &modelManagerStandin;

void ArgCompletion_ModelName(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "models/", 0, ".ase", ".lwo", ".obj", ".dae", ".psk",
                                             ".iqm", ".smd", ".gltf", ".glb", ".md5mesh", ".md5meshs", nullptr);
}
