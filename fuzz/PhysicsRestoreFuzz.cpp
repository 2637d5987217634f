// Mutated real saves of the trace-model cache, clip models, both static physics classes and the
// monster physics with its base and actor parts:
// damaged counts, indices and names end the load with the restore error, never a crash or a
// read out of range. What restores is saved again.
#include <cstddef>
#include <cstdint>

#include "framework/files/File.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/physics/Physics_Monster.h"
#include "game/physics/Physics_StaticMulti.h"

namespace {

vxFuzzGame fuzzGame;
vxFuzzCollisionModels fuzzModels;

void Start() {
    vxLib::common = &testCommon;
    gameLocal = &fuzzGame;
    vxEvent::Init();
    vxClass::InitClasses();
    fuzzGame.clip.Init();
}

}  // namespace

vxCollisionModelManager* collisionModelManager = &fuzzModels;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    vxFile_Memory file("save", reinterpret_cast<const char*>(data), static_cast<int>(size));
    vxRestoreGame savefile(&file);
    vxPhysics_Static* single = new vxPhysics_Static;
    vxPhysics_StaticMulti* multi = new vxPhysics_StaticMulti;
    vxPhysics_Monster* monster = new vxPhysics_Monster;
    bool restored = false;
    try {
        savefile.CreateObjects();
        vxClipModel::RestoreTraceModels(&savefile);
        single->Restore(&savefile);
        multi->Restore(&savefile);
        monster->vxPhysics_Base::Restore(&savefile);
        monster->vxPhysics_Actor::Restore(&savefile);
        monster->Restore(&savefile);
        restored = true;
    } catch (const vxFuzzError&) {
    }
    if (restored) {
        vxFile_Memory out("again");
        vxSaveGame again(&out);
        again.WriteObjectTable();
        vxClipModel::SaveTraceModels(&again);
        single->Save(&again);
        multi->Save(&again);
        monster->vxPhysics_Base::Save(&again);
        monster->vxPhysics_Actor::Save(&again);
        monster->Save(&again);
    }
    // A failed load has destroyed the entities already: the physics objects must not ask them.
    single->SetSelf(nullptr);
    multi->SetSelf(nullptr);
    monster->SetSelf(nullptr);
    delete single;
    delete multi;
    delete monster;
    if (restored) {
        savefile.DeleteObjects();
    }
    return 0;
}
