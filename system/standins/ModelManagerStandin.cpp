// Stands in for the render models until they land: the model-name completion of the bump
// map commands, which moves to the model manager with them.
#include "framework/CmdSystem.h"
#include "renderer/ModelManager.h"

void ArgCompletion_ModelName(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "models/", 0, ".ase", ".lwo", ".obj", ".dae",
                                             ".psk", ".iqm", ".smd", ".gltf", ".glb", ".md5mesh", ".md5meshs",
                                             nullptr);
}
