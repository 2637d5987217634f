// A material's declaration name, entity GUI and cinematics, apart from the game's headers: the
// renderer's content flags share their names with the clip world's.
#include "renderer/Cinematic.h"
#include "renderer/Material.h"

const char* MaterialDeclName(const vxMaterial* material) { return material->GetName(); }

int MaterialEntityGui(const vxMaterial* material) { return material->GetEntityGui(); }

// Through the cinematics' own interface: the game links without the renderer's sources.
void MaterialResetCinematics(const vxMaterial* material, int time) {
    for (int i = 0; i < material->GetNumStages(); i++) {
        if (vxCinematic* cinematic = material->GetStage(i)->texture.cinematic) {
            cinematic->ResetTime(time);
        }
    }
}
