// The game's console commands, registered with the game-command flag.
#include "game/GameCommands.h"

#include <cfloat>
#include <climits>

#include "collision/CollisionModel.h"
#include "core/lib/CmdArgs.h"
#include "framework/CmdSystem.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/DebugLines.h"
#include "game/EditCommands.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/TypeInfo.h"
#include "game/ViewNotes.h"
#include "game/ai/AAS.h"
#include "game/ai/AI.h"
#include "game/anim/Anim.h"
#include "game/anim/AnimCache.h"
#include "game/anim/TestModel.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/player/Player.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "renderer/Model.h"
#include "renderer/shadows/TriSurf.h"

namespace {

// Numbers the functions that "script" compiles; never reset, so their names stay unique for
// the life of the process.
int consoleFunctionCount = 0;

// A plain range check: a negative char or an accented letter is not a digit, and neither is the
// terminating zero, which is what stops the digit loops below at the end of the text.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the decimal number text starts with: sign, digits, fraction, exponent.
int DecimalNumberLength(const char* text) {
    // Traced on "-1.5e3x": the sign, "1", ".", "5" and the exponent "e3" are counted and the "x"
    // stops the scan, so the result is 6.
    int i = 0;
    if (text[i] == '-' || text[i] == '+') {
        i++;
    }
    // Digits on both sides of the point add to one count, so ".5" and "5." are numbers, while "-",
    // "." and "+." have none and give length 0.
    int digits = 0;
    for (; IsDigit(text[i]); i++) {
        digits++;
    }
    if (text[i] == '.') {
        i++;
        for (; IsDigit(text[i]); i++) {
            digits++;
        }
    }
    if (digits == 0) {
        return 0;
    }
    if (text[i] == 'e' || text[i] == 'E') {
        // The exponent is scanned with j, and i follows only once a digit is found. "2e+3" has
        // length 4, but "2e" and "2e+" have length 1, leaving the unfinished exponent out of the
        // number.
        int j = i + 1;
        if (text[j] == '-' || text[j] == '+') {
            j++;
        }
        if (IsDigit(text[j])) {
            for (; IsDigit(text[j]); j++) {
            }
            i = j;
        }
    }
    return i;
}

// Header and dash line of the entity listings.
void PrintEntityListHeader() {
    // The number column and its two blanks take six characters, the same as "%4i: " and "%4i:%c"
    // in the rows, so a change of width here has to be made in both listings too.
    gameLocal->Print("%-4s  %-20s %-20s %s\n", " Num", "EntityDef", "Class", "Name");
    gameLocal->Print("--------------------------------------------------------------------\n");
}

// "listEntities": every occupied slot whose entity name matches the filter.
void ListEntities_f(const vxCmdArgs& args) {
    // The arguments are joined with their blanks dropped, so "listEntities light _1" filters by
    // "light_1".
    vxStr filter;
    for (int i = 1; i < args.Argc(); i++) {
        for (const char* c = args.Argv(i); *c; c++) {
            if (*c != ' ') {
                filter.Append(*c);
            }
        }
    }
    PrintEntityListHeader();
    int count = 0;
    size_t size = 0;
    // The walk goes by slot, so the number printed is the index in the entities array and free
    // slots are passed over.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        const vxEntity* ent = gameLocal->entities[i];
        if (!ent || !vxStr::MatchFilter(filter.c_str(), ent->Name(), true)) {
            continue;
        }
        gameLocal->Print("%4i: %-20s %-20s %s\n", i, ent->EntityDefName(), ent->ClassName(), ent->Name());
        count++;
        // Adds up the spawn arguments alone; the entities' own size is not part of the total.
        size += ent->spawnArgs.Allocated();
    }
    gameLocal->Print("...%d entities\n...%zd bytes of spawnargs\n", count, size);
}

// "listActiveEntities": the thinking entities in list order, dormant ones marked '-'.
void ListActiveEntities_f(const vxCmdArgs&) {
    PrintEntityListHeader();
    int count = 0;
    // Next() on the list head gives the first entity and on an entity's own node the one after it,
    // with null ending the walk.
    for (vxEntity* ent = gameLocal->activeEntities.Next(); ent; ent = ent->activeNode.Next()) {
        gameLocal->Print("%4i:%c%-20s %-20s %s\n", ent->entityNumber, ent->entityFlags.isDormant ? '-' : ' ',
                         ent->EntityDefName(), ent->ClassName(), ent->Name());
        count++;
    }
    gameLocal->Print("...%d active entities\n", count);
}

// "listSpawnArgs": the spawn arguments of the named entity, in dictionary order.
void ListSpawnArgs_f(const vxCmdArgs& args) {
    const vxEntity* ent = gameLocal->FindEntityByName(args.Argv(1));
    if (!ent) {
        gameLocal->Print("entity not found\n");
        return;
    }
    for (int i = 0; i < ent->spawnArgs.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = ent->spawnArgs.GetKeyVal(i);
        gameLocal->Print("\"%s\"  ^7\"%s\"\n", kv->GetKey().c_str(), kv->GetValue().c_str());
    }
}

// The kill commands' permission: a local player, and cheats allowed for it dead or alive.
bool KillAllowed() { return gameLocal->LocalPlayer() && gameLocal->CheatCommandAllowed(false); }

// Kills the classes named, in order; a class the game does not have has nothing to kill.
void KillClasses(const vxCmdArgs& args, const char* first, const char* second) {
    // KillEntitiesOfType asks for the same permission again, because it is public and can be
    // called without coming through here. Asking first also saves the class lookups.
    if (!KillAllowed()) {
        return;
    }
    // A null second name stands for "no second class" and is turned into a null type before
    // FindByName could see it.
    for (const char* name : {first, second}) {
        if (const vxClassRecord* type = name ? vxClassRecord::FindByName(name) : nullptr) {
            vxGameCommands::KillEntitiesOfType(args, *type);
        }
    }
}

// The arguments go along to both passes, so "killMonsters bob" leaves an entity named "bob" alone
// whether it is a vxAI or a vxProjectile.
void KillMonsters_f(const vxCmdArgs& args) { KillClasses(args, "vxAI", "vxProjectile"); }
void KillMoveables_f(const vxCmdArgs& args) { KillClasses(args, "vxMoveable", nullptr); }
void KillRagdolls_f(const vxCmdArgs& args) { KillClasses(args, "vxAFEntity_Generic", "vxAFEntity_WithAttachedHead"); }

// "reloadScript": the map ends, the program starts over, and the error path leaves the game.
void ReloadScript_f(const vxCmdArgs&) {
    // The map is ended before the program starts over, so the running level is finished with while
    // the program it was using is still in place.
    gameLocal->EndMap();
    if (gameLocal->program) {
        gameLocal->program->Startup("script/vorn_main.script");
    }
    // Raised with or without a program, and last, since the error path is what takes control out
    // of the command.
    gameLocal->RaiseError("Exiting map to reload scripts");
}

// The script line of "script": the rest of the line as typed, or, when that is one quoted word
// (as a console line with blanks is typed), the word inside the quotes, which would otherwise
// compile as a string that does nothing.
const char* ScriptLine(const vxCmdArgs& args) {
    const char* raw = args.RawArgs();
    // Two conditions tell a wholly quoted line from one that merely begins with a string: the
    // command has exactly one argument and the raw text opens with a quote. A line such as
    // print("a") starts with another character and is returned raw, with its quotes kept for the
    // compiler.
    if (args.Argc() == 2 && raw[0] == '"') {
        return args.Argv(1);
    }
    return raw;
}

// "script": compiles the line as a function of its own and runs it at once (joined arguments
// would lose its strings' quotes).
void Script_f(const vxCmdArgs& args) {
    if (!gameLocal->CheatCommandAllowed(true)) {
        return;
    }
    vxStr funcName;
    // The number is used up before the line is compiled, so a line that fails still moves the
    // counter on and the next attempt gets a fresh name: ConsoleFunction_0, then
    // ConsoleFunction_1.
    vxStr::Format(funcName, "ConsoleFunction_%d", consoleFunctionCount++);
    const char* line = ScriptLine(args);
    vxStr text;
    // The line becomes the body of a function, so it may hold several statements. The added
    // semicolon lets the last one be typed without its own: x() becomes "void ConsoleFunction_0()
    // {x();}".
    vxStr::Format(text, "void %s() {%s;}\n", funcName.c_str(), line);
    vxScriptProgram* program = gameLocal->program;
    if (!program || !program->CompileText("console", text.c_str(), true)) {
        return;
    }
    const vxScriptFunction* func = program->FindFunction(funcName.c_str());
    if (!func) {
        return;
    }
    // Only the closing return: the line compiled, yet it does nothing.
    if (func->numStatements <= 1) {
        gameLocal->PrintWarning("script: \"%s\" does nothing", line);
        return;
    }
    // Every map entity under its name, so the line may use any of them.
    for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        // Repeated for each command, because entities may have been spawned or removed since the
        // last one, and finished before the thread starts, because the function may use the names
        // from its first statement.
        program->SetEntity(ent->Name(), ent);
    }
    vxThread::vxThreadWithFunction(func)->Start();
}

// This command, collisionModelInfo and aasStats are registered without the cheat flag, so the
// check in the body is the one that asks for the cheat permission. Dropping it would open them to
// everyone.
void ListCollisionModels_f(const vxCmdArgs&) {
    if (!gameLocal->CheatCommandAllowed(true)) {
        return;
    }
    collisionModelManager->ListModels();
}

void CollisionModelInfo_f(const vxCmdArgs& args) {
    if (!gameLocal->CheatCommandAllowed(true)) {
        return;
    }
    if (args.Argc() < 2) {
        gameLocal->Print(
            "usage: collisionModelInfo <modelNum>\n"
            "use 'all' instead of the model number for accumulated info\n");
        return;
    }
    // The word is matched in any case and becomes -1, the value ModelInfo gets for the accumulated
    // info; typing -1 has the same effect. Other text goes through IntArgument, so a word that is
    // not a number asks for model 0.
    const bool all = vxStr::CompareNoCase(args.Argv(1), "all") == 0;
    collisionModelManager->ModelInfo(all ? -1 : vxGameCommands::IntArgument(args.Argv(1)));
}

void AASStats_f(const vxCmdArgs&) {
    if (!gameLocal->CheatCommandAllowed(true)) {
        return;
    }
    // The number comes from the aas_test cvar, not from the command line; arguments to the command
    // are ignored.
    const int num = aas_test.GetInteger();
    const vxAAS* aas = gameLocal->GetAAS(num);
    if (!aas) {
        gameLocal->Print("No aas #%d loaded\n", num);
        return;
    }
    aas->Stats();
}

void GameError_f(const vxCmdArgs&) { gameLocal->RaiseError("game error"); }

void DisasmScript_f(const vxCmdArgs&) {
    if (gameLocal->program) {
        gameLocal->program->Disassemble();
    }
}

// "listAnims": the cache's anims and the entities' animators, or the anims of one entity
// definition's model.
void ListAnims_f(const vxCmdArgs& args) {
    if (args.Argc() > 1) {
        const vxDict* def = gameLocal->LookupEntityDefDict(args.Argv(1), false);
        if (!def) {
            gameLocal->Print("Entitydef '%s' not found\n", args.Argv(1));
            return;
        }
        // A local animator is enough to read the model's anims, so no entity of the definition has
        // to be spawned. It goes away when the function returns.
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
    // Entities without an animator are left out of both the size and the count.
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
    // With no local player the reload goes ahead unasked; the permission matters only once there
    // is a player. KillAllowed is the opposite and refuses when there is none.
    if (gameLocal->LocalPlayer() && !gameLocal->CheatCommandAllowed(false)) {
        return;
    }
    animCache.ReloadAnims();
}

}  // namespace

// Each command added directly here carries CMDF_GAME, alone or as part of the cheat flags, because
// Unregister finds the commands by that flag. One added without it would outlive the game's
// shutdown and keep pointing at a game function. The command system has to exist before this is
// called.
void vxGameCommands::Register() {
    const int cheat = CMDF_GAME | CMDF_CHEAT;
    cmdSystem->AddCommand("listTypeInfo", vxGameStateTool::ListTypeInfo, CMDF_GAME, "list type info");
    cmdSystem->AddCommand("writeGameState", vxGameStateTool::WriteGameStateCommand, CMDF_GAME, "write game state");
    cmdSystem->AddCommand("testSaveGame", vxGameStateTool::TestSaveGame, cheat, "test a save game for a level");
    cmdSystem->AddCommand("game_memory", vxClass::GameMemoryCommand, CMDF_GAME, "displays game class info");
    cmdSystem->AddCommand("listClasses", vxClass::ListClassesCommand, CMDF_GAME, "lists game classes");
    cmdSystem->AddCommand("listThreads", ListThreads, cheat, "lists script threads");
    cmdSystem->AddCommand("listEntities", ListEntities_f, cheat, "lists game entities");
    cmdSystem->AddCommand("listActiveEntities", ListActiveEntities_f, cheat, "lists active game entities");
    cmdSystem->AddCommand("listMonsters", vxAI::ListMonsters_f, cheat, "lists monsters");
    cmdSystem->AddCommand("listSpawnArgs", ListSpawnArgs_f, cheat, "list the spawn args of an entity",
                          vxGameLocal::ArgCompletion_EntityName);
    cmdSystem->AddCommand("say", vxMultiplayerGame::Say_f, CMDF_GAME, "text chat");
    cmdSystem->AddCommand("sayTeam", vxMultiplayerGame::SayTeam_f, CMDF_GAME, "team text chat");
    cmdSystem->AddCommand("addChatLine", vxMultiplayerGame::AddChatLine_f, CMDF_GAME,
                          "internal use - core to game chat lines");
    cmdSystem->AddCommand("gameKick", vxMultiplayerGame::GameKick_f, CMDF_GAME,
                          "same as kick, but recognizes player names");
    cmdSystem->AddCommand("give", Give, cheat, "gives one or more items");
    cmdSystem->AddCommand("centerview", CenterView, CMDF_GAME, "centers the view");
    cmdSystem->AddCommand("god", God, cheat, "enables god mode");
    cmdSystem->AddCommand("notarget", Notarget, cheat, "disables the player as a target");
    cmdSystem->AddCommand("noclip", Noclip, cheat, "disables collision detection for the player");
    cmdSystem->AddCommand("kill", vxMultiplayerGame::Kill_f, CMDF_GAME, "kills the player");
    // "where" and "getviewpos" are two names for one handler, so a change to Where shows in both.
    cmdSystem->AddCommand("where", Where, cheat, "prints the current view position");
    cmdSystem->AddCommand("getviewpos", Where, cheat, "prints the current view position");
    cmdSystem->AddCommand("setviewpos", SetViewPos, cheat, "sets the current view position");
    cmdSystem->AddCommand("teleport", TeleportTo, cheat, "teleports the player to an entity location",
                          vxGameLocal::ArgCompletion_EntityName);
    cmdSystem->AddCommand("trigger", Trigger, cheat, "triggers an entity", vxGameLocal::ArgCompletion_EntityName);
    cmdSystem->AddCommand("spawn", Spawn, cheat, "spawns a game entity", EntityDefNameCompletion);
    cmdSystem->AddCommand("damage", DamageEntity, cheat, "apply damage to an entity",
                          vxGameLocal::ArgCompletion_EntityName);
    cmdSystem->AddCommand("remove", Remove, cheat, "removes an entity", vxGameLocal::ArgCompletion_EntityName);
    cmdSystem->AddCommand("killMonsters", KillMonsters_f, cheat, "removes all monsters");
    cmdSystem->AddCommand("killMoveables", KillMoveables_f, cheat, "removes all moveables");
    cmdSystem->AddCommand("killRagdolls", KillRagdolls_f, cheat, "removes all ragdolls");
    // The next command uses the same handler, so the command line in its arguments is all that
    // AddLine gets to tell a line from an arrow.
    cmdSystem->AddCommand("addline", vxDebugLines::AddLine, cheat, "adds a debug line");
    cmdSystem->AddCommand("addarrow", vxDebugLines::AddLine, cheat, "adds a debug arrow");
    cmdSystem->AddCommand("removeline", vxDebugLines::RemoveLine, cheat, "removes a debug line");
    cmdSystem->AddCommand("blinkline", vxDebugLines::BlinkLine, cheat, "blinks a debug line");
    cmdSystem->AddCommand("listLines", vxDebugLines::ListLines, cheat, "lists all debug lines");
    cmdSystem->AddCommand("playerModel", PlayerModel, cheat, "sets the given model on the player",
                          ModelDefNameCompletion);
    cmdSystem->AddCommand("testFx", vxEditCommands::TestFx, cheat, "tests an FX system",
                          vxEditCommands::FxNameCompletion);
    cmdSystem->AddCommand("testBoneFx", vxEditCommands::TestBoneFx, cheat, "tests an FX system bound to a joint",
                          vxEditCommands::FxNameCompletion);
    cmdSystem->AddCommand("testLight", vxEditCommands::TestLight, cheat, "tests a light");
    cmdSystem->AddCommand("testPointLight", vxEditCommands::TestPointLight, cheat, "tests a point light");
    cmdSystem->AddCommand("popLight", vxEditCommands::PopLight, cheat, "removes the last created light");
    cmdSystem->AddCommand("testDeath", TestDeath, cheat, "tests death");
    cmdSystem->AddCommand("testSave", TestSave, cheat, "writes out a test savegame");
    cmdSystem->AddCommand("testModel", vxTestModel::TestModel_f, cheat, "tests a model",
                          vxTestModel::ArgCompletion_TestModel);
    cmdSystem->AddCommand("testSkin", vxTestModel::TestSkin_f, cheat, "tests a skin on an existing testModel",
                          SkinNameCompletion);
    cmdSystem->AddCommand("testShaderParm", vxTestModel::TestShaderParm_f, cheat,
                          "sets a shaderParm on an existing testModel");
    cmdSystem->AddCommand("keepTestModel", vxTestModel::KeepTestModel_f, cheat,
                          "keeps the last test model in the game");
    cmdSystem->AddCommand("testAnim", vxTestModel::TestAnim_f, cheat, "tests an animation",
                          vxTestModel::ArgCompletion_TestAnim);
    cmdSystem->AddCommand("testParticleStopTime", vxTestModel::TestParticleStopTime_f, cheat,
                          "tests particle stop time on a test model");
    cmdSystem->AddCommand("nextAnim", vxTestModel::NextAnim_f, cheat, "shows next animation on test model");
    cmdSystem->AddCommand("prevAnim", vxTestModel::PrevAnim_f, cheat, "shows previous animation on test model");
    cmdSystem->AddCommand("nextFrame", vxTestModel::NextFrame_f, cheat, "shows next animation frame on test model");
    cmdSystem->AddCommand("prevFrame", vxTestModel::PrevFrame_f, cheat, "shows previous animation frame on test model");
    cmdSystem->AddCommand("testBlend", vxTestModel::TestBlend_f, cheat, "tests animation blending");
    cmdSystem->AddCommand("reloadScript", ReloadScript_f, cheat, "reloads scripts");
    cmdSystem->AddCommand("script", Script_f, cheat, "executes a line of script");
    cmdSystem->AddCommand("listCollisionModels", ListCollisionModels_f, CMDF_GAME, "lists collision models");
    cmdSystem->AddCommand("collisionModelInfo", CollisionModelInfo_f, CMDF_GAME, "shows collision model info");
    cmdSystem->AddCommand("reexportmodels", vxEditCommands::ReexportModels, cheat, "reexports models",
                          ExportFileCompletion);
    cmdSystem->AddCommand("reloadanims", ReloadAnims_f, cheat, "reloads animations");
    cmdSystem->AddCommand("listAnims", ListAnims_f, CMDF_GAME, "lists all animations");
    cmdSystem->AddCommand("aasStats", AASStats_f, CMDF_GAME, "shows AAS stats");
    cmdSystem->AddCommand("testDamage", TestDamage, cheat, "tests a damage def", EntityDefNameCompletion);
    cmdSystem->AddCommand("weaponSplat", WeaponSplat, cheat, "projects a blood splat on the player weapon");
    cmdSystem->AddCommand("saveSelected", vxEditCommands::SaveSelected, cheat,
                          "saves the selected entity to the .map file");
    cmdSystem->AddCommand("deleteSelected", vxEditCommands::DeleteSelected, cheat, "deletes selected entity");
    cmdSystem->AddCommand("saveMoveables", vxEditCommands::SaveMoveables, cheat, "save all moveables to the .map file");
    cmdSystem->AddCommand("saveRagdolls", vxEditCommands::SaveRagdolls, cheat,
                          "save all ragdoll poses to the .map file");
    cmdSystem->AddCommand("bindRagdoll", vxEditCommands::BindRagdoll, cheat,
                          "binds ragdoll at the current drag position");
    cmdSystem->AddCommand("unbindRagdoll", vxEditCommands::UnbindRagdoll, cheat, "unbinds the selected ragdoll");
    cmdSystem->AddCommand("saveLights", vxEditCommands::SaveLights, cheat, "saves all lights to the .map file");
    cmdSystem->AddCommand("saveParticles", vxEditCommands::SaveParticles, cheat, "saves all lights to the .map file");
    cmdSystem->AddCommand("clearLights", vxEditCommands::ClearLights, cheat, "clears all lights");
    cmdSystem->AddCommand("gameError", GameError_f, cheat, "causes a game error");
    cmdSystem->AddCommand("disasmScript", DisasmScript_f, cheat, "disassembles script");
    cmdSystem->AddCommand("recordViewNotes", vxViewNotes::Record, cheat, "record the current view position with notes");
    cmdSystem->AddCommand("showViewNotes", vxViewNotes::Show, cheat,
                          "show any view notes for the current map, successive calls will cycle to the next note");
    cmdSystem->AddCommand("closeViewNotes", vxViewNotes::Close, cheat, "close the view showing any notes for this map");
    cmdSystem->AddCommand("exportmodels", vxEditCommands::ExportModels, cheat, "exports models", ExportFileCompletion);
    // These two calls add their commands at this point of the order, ahead of "nextGUI" and
    // "testid".
    vxGameLocal::RegisterMapCommands();
    vxMultiplayerGame::RegisterCommands();
    cmdSystem->AddCommand("nextGUI", NextGui, cheat, "teleport the player to the next func_static with a gui");
    cmdSystem->AddCommand("testid", vxMultiplayerGame::TestId_f, cheat, "output the string for the specified id.");
}

// Removal goes by flag, so there is no list of names to keep in step with Register. It also takes
// game-flagged commands that were added elsewhere.
void vxGameCommands::Unregister() { cmdSystem->RemoveFlaggedCommands(CMDF_GAME); }

// Adapts the thread listing to the signature of a command handler; the arguments are not used.
void vxGameCommands::ListThreads(const vxCmdArgs&) { vxThread::ListThreads(); }

void vxGameCommands::TestSave(const vxCmdArgs&) {
    // A missing file system and a file that cannot be opened end the command alike, without a
    // message. The name is fixed, so repeated tests write to the same file.
    vxFile* f = fileSystem ? fileSystem->OpenFileWrite("test.sav") : nullptr;
    if (!f) {
        return;
    }
    gameLocal->WriteSaveGame(f);
    // WriteSaveGame is handed an open file and this function, having opened it, closes it.
    fileSystem->CloseFile(f);
}

void vxGameCommands::ListModelDefs(const vxCmdArgs& args) { declManager->ListType(args, DECL_MODELDEF); }

void vxGameCommands::PrintModelDefs(const vxCmdArgs& args) { declManager->PrintType(args, DECL_MODELDEF); }

// The three name completions differ only in the declaration type they pass on; the command system
// finds the names and hands them to the callback.
void vxGameCommands::ModelDefNameCompletion(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_DeclName(args, callback, DECL_MODELDEF);
}

void vxGameCommands::SkinNameCompletion(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_DeclName(args, callback, DECL_SKIN);
}

void vxGameCommands::EntityDefNameCompletion(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_DeclName(args, callback, DECL_ENTITYDEF);
}

void vxGameCommands::DrawDebugLines() { vxDebugLines::Draw(); }

float vxGameCommands::FloatArgument(const char* text) {
    // The prefix is measured first, and everything after it is ignored: "12abc" reads as 12, "abc"
    // as 0, and "0x10" as 0, because the scan stops at the "x".
    const int length = DecimalNumberLength(text);
    if (length == 0) {
        return 0.0f;
    }
    // Only the decimal prefix: strtod alone would also take hexadecimal, "inf" and "nan".
    vxStr number(text);
    number.Truncate(length);
    // Read as a double so that the range can be tested before narrowing; converting a double
    // outside float's range is undefined. "1e99" therefore gives FLT_MAX, and so does "1e999", for
    // which strtod returns infinity.
    const double value = strtod(number.c_str(), nullptr);
    if (value > FLT_MAX) {
        return FLT_MAX;
    }
    if (value < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(value);
}

int vxGameCommands::IntArgument(const char* text) {
    // Reads an optional sign and then digits, stopping at the first other character: "12.7" gives
    // 12, "-5x" gives -5, and text without leading digits gives 0.
    int i = 0;
    const bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') {
        i++;
    }
    long long value = 0;
    for (; IsDigit(text[i]); i++) {
        value = value * 10 + (text[i] - '0');
        // Capping after each digit keeps the next multiplication far inside long long, however
        // many digits are typed. The cap is one above INT_MAX because INT_MIN's magnitude is that
        // much larger: "-2147483648" comes out exact, and "-99999999999" stops at the same value.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    // Only a positive number can still be one too large here, so "2147483648" becomes INT_MAX; the
    // negated cap fits an int as it is.
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(value);
}

// The index is moved on by each call, so successive calls read successive arguments. Keep them in
// separate statements: within one argument list the order of evaluation is not fixed, and the
// coordinates could be swapped.
float vxGameCommands::NextFloatArgument(const vxCmdArgs& args, int& index) { return FloatArgument(args.Argv(index++)); }

bool vxGameCommands::CollectGuiSurfaces(vxEntity* ent, const modelSurface_t** surfaces, int max, int& count) {
    // The count and all max slots are cleared before anything can return, so the caller gets
    // defined output even without an entity or a model. The array must have room for max pointers.
    count = 0;
    for (int i = 0; i < max; i++) {
        surfaces[i] = nullptr;
    }
    const vxRenderModel* model = ent ? ent->GetRenderEntity()->hModel : nullptr;
    if (!model) {
        return false;
    }
    // The walk ends when the array is full, so GUI surfaces after the first max ones are not
    // reported, and count cannot show that there were more.
    for (int i = 0; i < model->NumSurfaces() && count < max; i++) {
        const modelSurface_t* surf = model->Surface(i);
        if (surf && surf->material && MaterialEntityGui(surf->material) > 0) {
            surfaces[count++] = surf;
        }
    }
    return count > 0;
}

namespace {

// A key counts by being present; its value is not looked at. An entity can pass this test and
// still have no GUI surface in its model, a case NextGui has to handle.
bool IsGuiEntity(const vxEntity* ent) {
    return ent->spawnArgs.FindKey("gui") || ent->spawnArgs.FindKey("gui2") || ent->spawnArgs.FindKey("gui3");
}

// The spawned entity after the one visited last (or the first): the next GUI entity, null at the
// list's end. Every entity passed over becomes the one visited last.
vxEntity* NextGuiEntity() {
    vxEntity* last = gameLocal->lastGuiEntity.GetEntity();
    // With the list A, G, B, H, where G and H have GUI keys, and G visited last, the walk starts
    // at B, records it as visited and returns H. The entity found is not recorded here; NextGui
    // does that.
    vxEntity* ent = last ? last->spawnNode.Next() : gameLocal->spawnedEntities.Next();
    for (; ent; ent = ent->spawnNode.Next()) {
        if (IsGuiEntity(ent)) {
            return ent;
        }
        gameLocal->lastGuiEntity = ent;
    }
    return nullptr;
}

// In front of the surface, 32 units out along its first face's normal, the eyes at that point.
void TeleportInFrontOf(vxPlayer* player, vxEntity* ent, const triSurf_t* geometry) {
    const renderEntity_t* render = ent->GetRenderEntity();
    vxVec3 faceNormal;
    // The stored planes are used only when they are marked as derived; otherwise the normal is
    // worked out from the first triangle. The fallback reads three indexes, which NextGui has
    // checked for.
    if (geometry->facePlanes && geometry->facePlanesDerived) {
        faceNormal = geometry->facePlanes[0].Normal();
    } else {
        // Wound as the renderer derives its face planes.
        const vxVec3& a = geometry->verts[geometry->indexes[0]].position;
        const vxVec3& b = geometry->verts[geometry->indexes[1]].position;
        const vxVec3& c = geometry->verts[geometry->indexes[2]].position;
        // The order of the factors sets the side the player ends up on. For a = (0,0,0), b =
        // (1,0,0) and c = (0,1,0) the product is (0,0,-1); swapping the factors would put the
        // player behind the surface.
        faceNormal = (c - a).Cross(b - a);
        faceNormal.Normalize();
    }
    // The geometry is in the model's own space. A direction needs only the entity's rotation,
    // while the centre of the bounds, a position, needs the origin added as well.
    const vxVec3 normal = faceNormal * render->axis;
    const vxVec3 centre = render->origin + ((geometry->bounds[0] + geometry->bounds[1]) * 0.5f) * render->axis;
    vxVec3 target = centre + normal * 32.0f;
    // The teleport target lies below the eyes by the eye height. If the point is at z = 100 and
    // the eye height is 60, the target is at z = 40.
    target.z -= player->EyeHeight();
    // Set before the teleport, since the point 32 units out is not tested for walls or floors and
    // may lie in solid space. Nothing here turns it off again.
    player->noClip = true;
    // The view looks along the reversed normal, back at the surface.
    player->Teleport(target, (-normal).ToAngles(), nullptr);
}

}  // namespace

void vxGameCommands::NextGui(const vxCmdArgs& args) {
    vxEntity* local = gameLocal->LocalPlayer();
    // The class check has to come before the cast below, which does no checking of its own.
    if (!local || !local->IsOfClass(vxPlayer::Type) || !gameLocal->CheatCommandAllowed(true)) {
        return;
    }
    vxPlayer* player = static_cast<vxPlayer*>(local);
    if (args.Argc() > 1) {
        gameLocal->Print("usage: nextgui\n");
        return;
    }
    // At most three surfaces of an entity are visited; NextGui moves on to the next entity after
    // them.
    const int maxSurfaces = 3;
    const modelSurface_t* surfaces[maxSurfaces];
    int count = 0;
    vxEntity* ent = gameLocal->lastGuiEntity.GetEntity();
    // lastGuiIndex is the surface to show next and is kept between commands, while the surfaces
    // are collected afresh each time. For an entity with two surfaces the commands show 0 and 1;
    // then the index is 2, count is not above it, and the search moves on. The order of the tests
    // matters, because count is filled in by CollectGuiSurfaces.
    if (!ent || !CollectGuiSurfaces(ent, surfaces, maxSurfaces, count) || count <= gameLocal->lastGuiIndex) {
        ent = NextGuiEntity();
        if (!ent) {
            // Clearing both makes the next command begin again at the head of the spawned list.
            gameLocal->lastGuiEntity = nullptr;
            gameLocal->lastGuiIndex = 0;
            gameLocal->Print("No more gui entities. Starting over...\n");
            return;
        }
        // The index belongs to one entity, so it starts at 0 whenever the entity changes.
        gameLocal->lastGuiIndex = 0;
        gameLocal->lastGuiEntity = ent;
        if (!CollectGuiSurfaces(ent, surfaces, maxSurfaces, count)) {
            gameLocal->Print("Entity \"%s\" has gui properties but no gui surfaces.\n", ent->Name());
        }
    }
    // The entity stays recorded as the one visited last, so the next command goes on to the entity
    // after it and does not stop here again.
    if (count == 0) {
        gameLocal->Print("Entity \"%s\" has gui properties but no gui surfaces!\n", ent->Name());
        return;
    }
    gameLocal->Print("Teleporting to gui entity \"%s\", gui #%d.\n", ent->Name(), gameLocal->lastGuiIndex);
    // The index moves on before the geometry is checked, so a surface without geometry is reported
    // once and the next command tries the one after it. The index is in range here: it is either 0
    // with count above 0, or was found below count.
    const modelSurface_t* surf = surfaces[gameLocal->lastGuiIndex++];
    const triSurf_t* geometry = surf->geometry;
    if (!geometry || geometry->numIndexes < 3) {
        gameLocal->Print("Entity \"%s\" has gui surface %d without geometry!\n", ent->Name(), surf->identifier);
        return;
    }
    TeleportInFrontOf(player, ent, geometry);
}

void vxGameCommands::KillEntitiesOfType(const vxCmdArgs& args, const vxClassRecord& type) {
    if (!KillAllowed()) {
        return;
    }
    for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        if (!ent->IsOfClass(type)) {
            continue;
        }
        bool spared = false;
        // Starts at 1 to leave out the command's own name. Any argument that equals the entity's
        // name spares it; names are compared whole, with no wildcards.
        for (int i = 1; i < args.Argc() && !spared; i++) {
            spared = vxStr::Compare(ent->Name(), args.Argv(i)) == 0;
        }
        if (!spared) {
            // The removal is posted as an event and not carried out inside the loop, because the
            // loop still needs this entity's spawnNode to reach the next one.
            ent->PostEventAfterMs(&EV_ImmediateRemove, 0);
        }
    }
}
