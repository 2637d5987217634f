// What the save-game restore targets share: the fuzz game with its clip world and collision
// models, no declarations (what a record names by declaration is not there), the script program
// with one text compiled, and the vector unit that restored figures size their solvers through.
#ifndef VX_FUZZ_RESTOREFUZZSUPPORT_H
#define VX_FUZZ_RESTOREFUZZSUPPORT_H

#include "core/lib/LibServices.h"
#include "core/simd/Simd.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/script/ScriptProgram.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/EmptyScriptDefsFiles.h"

namespace {

vxFuzzGame fuzzGame;
vxFuzzCollisionModels fuzzModels;
vxEmptyScriptDefsFiles defsFiles;
vxDeclManagerDouble noDecls;

// Starts the game's systems once, with the script text the records may name.
void StartRestoreFuzz(const char* scriptName, const char* scriptText) {
    vxLib::common = &testCommon;
    if (!simdProcessor) {
        vxSIMD::Init();
    }
    fileSystem = &defsFiles;
    vxLib::fileSystem = &defsFiles;
    declManager = &noDecls;
    gameLocal = &fuzzGame;
    vxEvent::Init();
    vxClass::InitClasses();
    fuzzGame.clip.Init();
    vxScriptProgram* program = new vxScriptProgram;
    fuzzGame.program = program;
    program->Startup(nullptr);
    program->CompileText(scriptName, scriptText, false);
}

}  // namespace

vxCollisionModelManager* collisionModelManager = &fuzzModels;

#endif
