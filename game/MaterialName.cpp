// A material's declaration name, entity GUI and cinematics, apart from the game's headers: the renderer's content flags
// share their names with the clip world's.
#include "renderer/Material.h"

const char* MaterialDeclName(const vxMaterial* material) { return material->GetName(); }

int MaterialEntityGui(const vxMaterial* material) { return material->GetEntityGui(); }

void MaterialResetCinematics(const vxMaterial* material, int time) { material->ResetCinematicTime(time); }
