// The game's console commands, registered with the game-command flag.
#include "game/GameCommands.h"

#include "core/lib/CmdArgs.h"
#include "framework/CmdSystem.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/anim/Anim.h"
#include "game/anim/AnimCache.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/script/ScriptThread.h"

namespace {

// "listAnims": the cache's anims and the entities' animators, or the anims of one entity
// definition's model.
void ListAnims_f(const vxCmdArgs& args) {
    if (args.Argc() > 1) {
        const vxDict* def = gameLocal->LookupEntityDefDict(args.Argv(1), false);
        if (!def) {
            gameLocal->Print("Entitydef '%s' not found\n", args.Argv(1));
            return;
        }
        vxAnimator animator;
        animator.SetModel(def->GetString("model"));
        gameLocal->Print("----------------\n");
        const int num = animator.NumAnims();
        for (int i = 0; i < num; i++) {
            gameLocal->Print("%s\n", animator.AnimName(i));
        }
        gameLocal->Print("%d anims\n", num);
        return;
    }
    animCache.ListAnims();
    size_t size = 0;
    int count = 0;
    for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        if (const vxAnimator* animator = ent->GetAnimator()) {
            size += animator->Allocated();
            count++;
        }
    }
    gameLocal->Print("%zd memory used in %d entity animators\n", size, count);
}

// "reloadanims": every anim the cache holds, from its file again.
void ReloadAnims_f(const vxCmdArgs&) {
    if (gameLocal->LocalPlayer() && !gameLocal->CheatCommandAllowed(false)) {
        return;
    }
    animCache.ReloadAnims();
}

}  // namespace

void vxGameCommands::Register() {
    cmdSystem->AddCommand("game_memory", vxClass::GameMemoryCommand, CMDF_GAME, "displays game class info");
    cmdSystem->AddCommand("listClasses", vxClass::ListClassesCommand, CMDF_GAME, "lists game classes");
    cmdSystem->AddCommand("listThreads", ListThreads, CMDF_GAME | CMDF_CHEAT, "lists script threads");
    cmdSystem->AddCommand("testSave", TestSave, CMDF_GAME | CMDF_CHEAT, "writes out a test savegame");
    cmdSystem->AddCommand("reloadanims", ReloadAnims_f, CMDF_GAME | CMDF_CHEAT, "reloads animations");
    cmdSystem->AddCommand("listAnims", ListAnims_f, CMDF_GAME, "lists all animations");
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
