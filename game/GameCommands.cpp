// The game's console commands, registered with the game-command flag.
#include "game/GameCommands.h"

#include "framework/CmdSystem.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/gamesys/Class.h"
#include "game/script/ScriptThread.h"

void vxGameCommands::Register() {
    cmdSystem->AddCommand("game_memory", vxClass::GameMemoryCommand, CMDF_GAME, "displays game class info");
    cmdSystem->AddCommand("listClasses", vxClass::ListClassesCommand, CMDF_GAME, "lists game classes");
    cmdSystem->AddCommand("listThreads", ListThreads, CMDF_GAME | CMDF_CHEAT, "lists script threads");
    cmdSystem->AddCommand("testSave", TestSave, CMDF_GAME | CMDF_CHEAT, "writes out a test savegame");
    vxGameLocal::RegisterMapCommands();
}

void vxGameCommands::Unregister() { cmdSystem->RemoveFlaggedCommands(CMDF_GAME); }

void vxGameCommands::ListThreads(const vxCmdArgs&) { vxThread::ListThreads(); }

void vxGameCommands::TestSave(const vxCmdArgs&) {
    vxFile* f = fileSystem ? fileSystem->OpenFileWrite("test.sav") : nullptr;
    if (!f) {
        return;
    }
    gameLocal->WriteSaveGame(f);
    fileSystem->CloseFile(f);
}

void vxGameCommands::ListModelDefs(const vxCmdArgs& args) { declManager->ListType(args, DECL_MODELDEF); }

void vxGameCommands::PrintModelDefs(const vxCmdArgs& args) { declManager->PrintType(args, DECL_MODELDEF); }

void vxGameCommands::ModelDefNameCompletion(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_DeclName(args, callback, DECL_MODELDEF);
}
