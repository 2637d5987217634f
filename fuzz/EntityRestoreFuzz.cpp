// libFuzzer target for the entity's save-game record: an object table, then one record read
// into a fresh entity, which is then saved again; the same bytes are then read as the records
// of an animated entity, of a figure entity and of an actor (the entity's record followed by
// the classes' own). A damaged record must end in the save-game error (caught here) with no pointer left
// into the objects it destroyed; anything else (a crash, a hang, a leak, undefined behaviour)
// is a finding.
#include <cstddef>
#include <cstdint>

#include "core/lib/LibServices.h"
#include "core/simd/Simd.h"
#include "framework/files/File.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/actors/AFEntity.h"
#include "game/actors/Actor.h"
#include "game/entities/AnimatedEntity.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/script/ScriptProgram.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/EmptyScriptDefsFiles.h"

namespace {

vxFuzzGame fuzzGame;
vxFuzzCollisionModels fuzzModels;
vxScriptProgram* program = nullptr;

vxEmptyScriptDefsFiles defsFiles;
// No model definitions: a restored animator names one that is not there.
vxDeclManagerDouble noDecls;

// Two functions the signal handlers of a record can name.
void Start() {
    vxLib::common = &testCommon;
    // A restored figure's bodies size their solver vectors through the vector unit.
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
    program = new vxScriptProgram;
    fuzzGame.program = program;
    program->Startup(nullptr);
    program->CompileText("fuzz.script", "void a() { }\nvoid b() { }\n", false);
}

}  // namespace

vxCollisionModelManager* collisionModelManager = &fuzzModels;

namespace {

// Reads the bytes as the class's chain of records into a fresh object of it, and saves it again.
template <class T>
void RestoreAs(const uint8_t* data, size_t size) {
    vxFile_Memory file("save", reinterpret_cast<const char*>(data), static_cast<int>(size));
    vxRestoreGame savefile(&file);
    T* ent = new T;
    bool restored = false;
    try {
        savefile.CreateObjects();
        T::Type.RunRestoreChain(ent, &savefile);
        restored = true;
    } catch (const vxFuzzError&) {
        // The error destroyed the table's objects; the entity outside it still points there.
        ent->ForgetRestoredLinks();
    }
    if (restored) {
        vxFile_Memory out("again");
        vxSaveGame again(&out);
        again.WriteObjectTable();
        T::Type.RunSaveChain(ent, &again);
        // The table's objects go with the record's links into them.
        ent->ForgetRestoredLinks();
        savefile.DeleteObjects();
    }
    delete ent;
    vxEvent::ClearEventList();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    RestoreAs<vxEntity>(data, size);
    RestoreAs<vxAnimatedEntity>(data, size);
    RestoreAs<vxAFEntity_Base>(data, size);
    RestoreAs<vxActor>(data, size);
    return 0;
}
