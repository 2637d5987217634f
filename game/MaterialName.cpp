// A material's declaration name, entity GUI and cinematics, apart from the game's headers: the
// renderer's content flags share their names with the clip world's.
#include "renderer/Cinematic.h"
#include "renderer/Material.h"

const char* MaterialDeclName(const vxMaterial* material) { return material->GetName(); }

int MaterialEntityGui(const vxMaterial* material) { return material->GetEntityGui(); }

const char* MaterialDeclFileName(const vxMaterial* material) { return material->GetFileName(); }

int MaterialDeclIndex(const vxMaterial* material) { return material->Index(); }

// Through the cinematics' own interface: the game links without the renderer's sources.
void MaterialResetCinematics(const vxMaterial* material, int time) {
    for (int i = 0; i < material->GetNumStages(); i++) {
        if (vxCinematic* cinematic = material->GetStage(i)->texture.cinematic) {
            cinematic->ResetTime(time);
        }
    }
}

bool MaterialCreatesBackSides(const vxMaterial* material) { return material && material->shouldCreateBackSides; }

int MaterialContentFlags(const vxMaterial* material) { return material ? material->GetContentFlags() : 0; }
