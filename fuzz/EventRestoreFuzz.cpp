// libFuzzer target for restoring the event queue from a save game: an object table and the
// queue, read through the typed save-game stream; the restored events are then run and the
// queue saved again. A damaged save must end in the save-game error path (caught here);
// anything else (a crash, a hang, a leak, undefined behaviour) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "collision/CollisionModel.h"
#include "framework/CVarSystem.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;
vxDeclManager* declManager = nullptr;
vxCVarSystem* cvarSystem = nullptr;  // declarations wait in their list
// The script records entities carry link these; no script is compiled here.
#include "framework/CmdSystem.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"
vxCmdSystem* cmdSystem = nullptr;
vxFileSystem* fileSystem = nullptr;
// The game local's clip world is built without a collision model manager.
vxCollisionModelManager* collisionModelManager = nullptr;
vxCollisionMaterials* collisionMaterials = nullptr;
unsigned int Sys_Milliseconds() { return 0; }
// The game object's other slots are GameFuzzGlobals.cpp's.

namespace {

struct vxFuzzError : std::runtime_error {
    vxFuzzError() : std::runtime_error("game error") {}
};

class vxFuzzGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    [[noreturn]] void RaiseError(const char*, ...) override { throw vxFuzzError(); }
    const vxMaterial* FindMaterial(const char* name) override {
        // Reads the whole name: it must be terminated.
        size_t length = strlen(name);
        return reinterpret_cast<const vxMaterial*>(materials + (length % 4));
    }
    const char* MaterialName(const vxMaterial*) override { return "material"; }
    char materials[4] = {};
};

// The same events and class as the event save tests, so their saves make good seeds.
const vxEventDef EV_SaveAll("saveAll", "dfvseEt");
const vxEventDef EV_SaveNone("saveNone");

class vxSaveTest : public vxClass {
public:
    CLASS_PROTOTYPE(vxSaveTest);
    void Event_All(int, float f, const float* v, const char* s, vxEntity* e, vxEntity* E, const vxTraceResult* t) {
        volatile float sink = f + v[0] + v[1] + v[2];
        volatile size_t length = strlen(s);
        if (e) {
            length += strlen(e->Name());
        }
        if (E) {
            length += strlen(E->Name());
        }
        if (t) {
            sink += t->fraction + t->endAxis[2].z + static_cast<float>(t->c.id);
        }
        (void)sink;
        (void)length;
    }
    void Event_None() {}
    // The harness owns the objects and deletes them itself.
    void Event_KeepObject() {}
};

CLASS_DECLARATION(vxClass, vxSaveTest)
EVENT(EV_SaveAll, vxSaveTest::Event_All)
EVENT(EV_SaveNone, vxSaveTest::Event_None)
EVENT(EV_ImmediateRemove, vxSaveTest::Event_KeepObject)
END_CLASS

vxFuzzGame fuzzGame;

void Start() {
    vxLib::common = &testCommon;
    gameLocal = &fuzzGame;
    fuzzGame.time = 1000;
    for (int i = 0; i < 8; i++) {
        vxEntity* ent = new vxEntity;
        ent->entityNumber = i;
        ent->SetName("entity");
        fuzzGame.entities[i] = ent;
        fuzzGame.spawnIds[i] = 1 + i % 3;
    }
    vxEvent::Init();
    vxClass::InitClasses();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    vxFile_Memory file("save", reinterpret_cast<const char*>(data), static_cast<int>(size));
    vxRestoreGame savefile(&file);
    try {
        savefile.CreateObjects();
        vxEvent::Restore(&savefile);
    } catch (const vxFuzzError&) {
        vxEvent::ClearEventList();
        return 0;
    }

    // Save what came back, then run it.
    vxFile_Memory out("again");
    {
        vxSaveGame again(&out);
        for (const vxEvent* ev = vxEvent::FirstQueued(); ev; ev = ev->NextQueued()) {
            again.AddObject(ev->GetObject());
        }
        again.WriteObjectTable();
        vxEvent::Save(&again);
    }
    fuzzGame.time = 1 << 30;
    try {
        vxEvent::ServiceEvents();
    } catch (const vxFuzzError&) {
    }
    fuzzGame.time = 1000;
    savefile.DeleteObjects();
    vxEvent::ClearEventList();
    return 0;
}
