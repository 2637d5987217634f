// The model file readers handed to the static model's import table.
#include "renderer/models/ModelBuild.h"
#include "tools/ToolCommands.h"
#include "tools/importers/AseModel.h"
#include "tools/importers/ColladaParser.h"
#include "tools/importers/LwoObject.h"
#include "tools/importers/MayaReader.h"

void RegisterModelImporters() {
    R_SetSceneLoaders(LoadAseFile, LoadLwoObject);
    R_SetColladaLoader(LoadColladaFile);
    R_SetMayaLoader(LoadMayaFile);
}
