// A material's declaration name and entity GUI, apart from the game's headers: the renderer's content flags
// share their names with the clip world's.
#include "renderer/Material.h"

const char* MaterialDeclName(const vxMaterial* material) { return material->GetName(); }

int MaterialEntityGui(const vxMaterial* material) { return material->GetEntityGui(); }

const char* MaterialDeclFileName(const vxMaterial* material) { return material->GetFileName(); }

int MaterialDeclIndex(const vxMaterial* material) { return material->Index(); }
