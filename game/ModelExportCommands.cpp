// "exportmodels" and "reexportmodels": the model and animation exports that the ".def" files of
// "def/" declare; the second forces every export.
#include "core/lib/CmdArgs.h"
#include "framework/CmdSystem.h"
#include "game/EditCommands.h"
#include "game/GameCommands.h"
#include "game/GameServices.h"
#include "game/anim/ModelExport.h"

namespace {

// Without a local player (the main menu) no cheat check applies.
bool ExportAllowed() { return !gameLocal->LocalPlayer() || gameLocal->CheatCommandAllowed(false); }

void RunExports(const vxCmdArgs& args) {
    if (!modelExporter) {
        return;
    }
    if (args.Argc() < 2) {
        modelExporter->ExportModels();
        return;
    }
    vxStr fileName = "def/";
    fileName += args.Argv(1);
    fileName.DefaultFileExtension(".def");
    modelExporter->ExportModelsFromFile(fileName.c_str());
}

}  // namespace

void vxEditCommands::ExportModels(const vxCmdArgs& args) {
    if (ExportAllowed()) {
        RunExports(args);
    }
}

void vxEditCommands::ReexportModels(const vxCmdArgs& args) {
    if (!ExportAllowed()) {
        return;
    }
    // Cleared on the way out even when an export raises an error.
    struct ForceScope {
        ForceScope() { vxModelExporter::forceExport = true; }
        ~ForceScope() { vxModelExporter::forceExport = false; }
    } force;
    RunExports(args);
}

void vxGameCommands::ExportFileCompletion(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "def/", true, ".def", nullptr);
}
