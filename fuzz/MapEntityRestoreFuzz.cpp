// libFuzzer target for the map classes' own save records: the input's first byte picks a class,
// the rest is that class's record after an empty object table, restored into a spawned entity of
// the class and saved again; two more choices read a leg or arm solver's record with its own
// object table. A damaged record must end in the save-game error path (caught here);
// a crash, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "collision/CollisionModel.h"
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/actors/AFGibbable.h"
#include "game/actors/AFVehicle.h"
#include "game/actors/IK.h"
#include "game/entities/Beam.h"
#include "game/entities/PlayerStart.h"
#include "game/entities/PortalEntities.h"
#include "game/entities/SecurityCamera.h"
#include "game/entities/Speaker.h"
#include "game/entities/StaticEntity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/physics/ClipModel.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;
vxDeclManager* declManager = nullptr;
vxCVarSystem* cvarSystem = nullptr;  // declarations wait in their list
#include "framework/CmdSystem.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"
vxCmdSystem* cmdSystem = nullptr;
vxFileSystem* fileSystem = nullptr;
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
    const vxDict* FindEntityDefDict(const char* name, bool) const override {
        auto it = defs.find(name);
        return it == defs.end() ? nullptr : &it->second;
    }
    const vxMaterial* FindMaterial(const char*) override { return nullptr; }
    std::map<std::string, vxDict> defs;
};

// A map with two portals.
class vxTwoPortalWorld : public vxRenderWorldDouble {
public:
    int NumPortals() const override { return 2; }
};

vxFuzzGame fuzzGame;
vxTwoPortalWorld renderWorld;
// Knows no declaration: the animated prop's animator restores without a model.
vxDeclManagerDouble noDecls;

const char* const classes[] = {"vxSpawnableEntity",
                               "vxPlayerStart",
                               "vxActivator",
                               "vxPathCorner",
                               "vxStaticEntity",
                               "vxFuncEmitter",
                               "vxFuncSplat",
                               "vxFuncSmoke",
                               "vxTextEntity",
                               "vxVacuumSeparatorEntity",
                               "vxLocationSeparatorEntity",
                               "vxVacuumEntity",
                               "vxLocationEntity",
                               "vxBeam",
                               "vxFuncPortal",
                               "vxFuncAASPortal",
                               "vxFuncAASObstacle",
                               "vxPortalSky",
                               "vxSound",
                               "vxMusic",
                               "vxTrailWrapper",
                               "vxShaking",
                               "vxEarthQuake",
                               "vxSpring",
                               "vxForceField",
                               "vxPhantomObjects",
                               "vxDamagable",
                               "vxExplodable",
                               "vxProjLauncher",
                               "vxRandomSpawner",
                               "vxRandomSpawnerSelector",
                               "vxRandomTargetSelector",
                               "vxFuncRadioChatter",
                               "vxAFEntity_Gibbable",
                               "vxAFEntity_Generic",
                               "vxAFEntity_WithAttachedHead",
                               "vxAFAttachment",
                               "vxAnimated",
                               "vxChain",
                               "vxAFEntity_Vehicle",
                               "vxAFEntity_VehicleSimple",
                               "vxAFEntity_VehicleFourWheels",
                               "vxAFEntity_VehicleSixWheels",
                               "vxSecurityCamera"};
// Past the classes: the walk and the reach solvers' records.
const int NUM_CLASSES = sizeof(classes) / sizeof(classes[0]);
const int NUM_CHOICES = NUM_CLASSES + 2;

void Start() {
    vxLib::common = &testCommon;
    // The chain's bodies do their mass sums through the vector unit.
    if (!simdProcessor) {
        vxSIMD::Init();
    }
    gameLocal = &fuzzGame;
    gameRenderWorld = &renderWorld;
    declManager = &noDecls;
    vxEvent::Init();
    vxClass::InitClasses();
    for (const char* name : classes) {
        fuzzGame.defs[name].Set("spawnclass", name);
    }
    fuzzGame.gameState = GAME_STATE_RUNNING;
}

// Where the map classes' own records start: the animated entity's and the figure base's read
// an animator and a figure, which need declarations this target does not have.
bool IsBaseRecord(const vxClassRecord* type) {
    return type == &vxEntity::Type || type == &vxAnimatedEntity::Type || type == &vxAFEntity_Base::Type;
}

// The records below the entity's own, root first, as the save game calls them after it.
int MapRecords(const vxEntity* ent, const vxClassRecord* records[8]) {
    int count = 0;
    for (const vxClassRecord* type = ent->GetType(); !IsBaseRecord(type) && count < 8; type = type->super) {
        if (type->Restore != type->super->Restore) {
            records[count++] = type;
        }
    }
    return count;
}

void RestoreRecords(vxEntity* ent, vxRestoreGame& savefile) {
    const vxClassRecord* records[8];
    for (int i = MapRecords(ent, records) - 1; i >= 0; i--) {
        (ent->*(records[i]->Restore))(&savefile);
    }
}

void SaveRecords(vxEntity* ent, vxSaveGame& savefile) {
    const vxClassRecord* records[8];
    for (int i = MapRecords(ent, records) - 1; i >= 0; i--) {
        (ent->*(records[i]->Save))(&savefile);
    }
}

// A solver's record with its own object table: restored, evaluated on the entity it names, saved
// again. The objects the table made go with it.
template <class T>
void RestoreSolver(const uint8_t* data, size_t size) {
    vxFile_Memory file("save", reinterpret_cast<const char*>(data), static_cast<int>(size));
    vxRestoreGame savefile(&file);
    T solver;
    try {
        savefile.CreateObjects();
        solver.Restore(&savefile);
    } catch (const vxFuzzError&) {
        return;  // the error path has deleted the objects
    }
    try {
        solver.Evaluate();
        solver.ClearJointMods();
        vxFile_Memory out("again");
        vxSaveGame again(&out);
        for (int i = 1; i < savefile.NumObjects(); i++) {
            again.AddObject(savefile.GetObject(i));
        }
        again.WriteObjectTable();
        solver.Save(&again);
    } catch (const std::exception&) {
    }
    savefile.DeleteObjects();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    if (size < 1) {
        return 0;
    }
    fuzzGame.spawnCount = 1;
    fuzzGame.firstFreeEntityIndex = MAX_CLIENTS;
    fuzzGame.numEntities = MAX_CLIENTS;
    fuzzGame.time = 1000;
    const int choice = data[0] % NUM_CHOICES;
    if (choice >= NUM_CLASSES) {
        if (choice == NUM_CLASSES) {
            RestoreSolver<vxIK_Walk>(data + 1, size - 1);
        } else {
            RestoreSolver<vxIK_Reach>(data + 1, size - 1);
        }
        if (fuzzGame.spawnedEntities.Num() != 0 || fuzzGame.activeEntities.Num() != 0) {
            __builtin_trap();
        }
        vxEvent::ClearEventList();
        vxClipModel::ClearTraceModelCache();
        return 0;
    }
    vxDict args;
    args.Set("classname", classes[choice]);
    vxEntity* ent = nullptr;
    try {
        fuzzGame.SpawnEntityFromDict(args, &ent);
    } catch (const std::exception&) {
        ent = nullptr;
    }
    // A class whose spawn needs media it cannot have here (a generic ragdoll's or a vehicle's
    // figure, a camera's collision model) has its records read into an instance that was made but
    // not spawned.
    vxEntity* unspawned = nullptr;
    if (!ent) {
        const vxClassRecord* type = vxClassRecord::FindByName(args.GetString("classname"));
        if (type && (type->IsType(vxAFEntity_Generic::Type) || type->IsType(vxAFEntity_Vehicle::Type) ||
                     type->IsType(vxSecurityCamera::Type))) {
            unspawned = static_cast<vxEntity*>(type->CreateInstance());
            ent = unspawned;
        }
    }
    if (ent) {
        vxFile_Memory file("save", reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
        bool restored = true;
        try {
            vxRestoreGame savefile(&file);
            savefile.CreateObjects();
            RestoreRecords(ent, savefile);
        } catch (const vxFuzzError&) {
            restored = false;
        }
        if (restored) {
            vxFile_Memory out("again");
            vxSaveGame again(&out);
            again.WriteObjectTable();
            SaveRecords(ent, again);
            try {
                if (!unspawned) {
                    ent->Think();
                }
                vxEvent::ServiceEvents();
            } catch (const std::exception&) {
            }
        }
    }
    delete unspawned;
    for (int i = 0; i < MAX_GENTITIES; i++) {
        delete fuzzGame.entities[i];
    }
    if (fuzzGame.spawnedEntities.Num() != 0 || fuzzGame.activeEntities.Num() != 0) {
        __builtin_trap();
    }
    vxEvent::ClearEventList();
    vxClipModel::ClearTraceModelCache();
    return 0;
}
