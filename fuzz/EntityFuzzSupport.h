// What the entity fuzz targets share: the engine globals they stand in for, a game object whose
// errors throw, a GUI that keeps its state, and a table of plain entities to act on.
#ifndef VX_FUZZ_ENTITYFUZZSUPPORT_H
#define VX_FUZZ_ENTITYFUZZSUPPORT_H

#include <cstdarg>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "collision/CollisionModel.h"
#include "core/lib/Dict.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/physics/ClipModel.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/StateGui.h"
#include "tests/support/TestCommon.h"
#include "ui/UserInterface.h"

vxCommon* common = &testCommon;
vxDeclManager* declManager = nullptr;
vxCVarSystem* cvarSystem = nullptr;  // declarations wait in their list
vxCmdSystem* cmdSystem = nullptr;
vxFileSystem* fileSystem = nullptr;
// A target that links the collision model has its manager and gives its own materials.
#ifndef VX_FUZZ_REAL_COLLISION
vxCollisionModelManager* collisionModelManager = nullptr;
vxCollisionMaterials* collisionMaterials = nullptr;
#endif
unsigned int Sys_Milliseconds() { return 0; }

// The class the targets spawn: the entity base alone.
class vxFuzzEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxFuzzEntity);
};

CLASS_DECLARATION(vxEntity, vxFuzzEntity)
END_CLASS

namespace {

struct vxFuzzError : std::runtime_error {
    vxFuzzError() : std::runtime_error("game error") {}
};

class vxFuzzGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    [[noreturn]] void RaiseError(const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        vsnprintf(lastError, sizeof(lastError), fmt, args);
        va_end(args);
        throw vxFuzzError();
    }
    char lastError[1024] = "";
    const vxMaterial* FindMaterial(const char*) override { return nullptr; }
    // A target's own definitions, else the one of the plain class.
    const vxDict* FindEntityDefDict(const char* name, bool) const override {
        static const vxDict def = [] {
            vxDict d;
            d.Set("spawnclass", "vxFuzzEntity");
            return d;
        }();
        const auto it = defs.find(name);
        if (it != defs.end()) {
            return &it->second;
        }
        return vxStr::Compare(name, "fuzz_ent") == 0 ? &def : nullptr;
    }
    std::map<std::string, vxDict> defs;
};

// Keeps its state; named events and triggers are counted, nothing is drawn.
class vxFuzzGui : public vxStateGui {};

vxFuzzGame fuzzGame;
vxRenderWorldDouble fuzzRenderWorld;

const int FUZZ_FIRST_ENTITY = MAX_CLIENTS;
const int FUZZ_NUM_ENTITIES = 4;

void StartFuzzGame() {
    vxLib::common = &testCommon;
    gameLocal = &fuzzGame;
    gameRenderWorld = &fuzzRenderWorld;
    vxEvent::Init();
    vxClass::InitClasses();
    fuzzGame.gameState = GAME_STATE_RUNNING;
}

// An empty entity table after the clients, the clock at one second, the generator seeded by the
// input's size and the clip world started: each input begins the same way.
[[maybe_unused]] void StartFuzzRun(size_t size) {
    fuzzGame.spawnCount = 1;
    fuzzGame.firstFreeEntityIndex = MAX_CLIENTS;
    fuzzGame.numEntities = MAX_CLIENTS;
    fuzzGame.time = fuzzGame.previousTime = 1000;
    fuzzGame.random.SetSeed(static_cast<int>(size));
    fuzzGame.clip.Init();
}

// Plain entities "e0" to "e3" in the table from the first slot after the clients, each with a
// small box, the one GUI on the first.
[[maybe_unused]] void SpawnFuzzEntities(vxFuzzGui* gui) {
    fuzzGame.spawnCount = 1;
    fuzzGame.firstFreeEntityIndex = MAX_CLIENTS;
    fuzzGame.numEntities = MAX_CLIENTS;
    for (int i = 0; i < FUZZ_NUM_ENTITIES; i++) {
        vxDict args;
        args.Set("classname", "fuzz_ent");
        args.Set("name", ("e" + std::to_string(i)).c_str());
        args.Set("size", "8 8 8");
        vxEntity* ent = nullptr;
        try {
            fuzzGame.SpawnEntityFromDict(args, &ent);
        } catch (const std::exception&) {
            fprintf(stderr, "fuzz entity refused: %s\n", fuzzGame.lastError);
            __builtin_trap();  // these keys always spawn
        }
    }
    fuzzGame.entities[FUZZ_FIRST_ENTITY]->GetRenderEntity()->gui[0] = gui;
}

[[maybe_unused]] void RemoveFuzzEntities() {
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (vxEntity* ent = fuzzGame.entities[i]) {
            ent->GetRenderEntity()->gui[0] = nullptr;
            delete ent;
        }
    }
    if (fuzzGame.spawnedEntities.Num() != 0 || fuzzGame.activeEntities.Num() != 0) {
        __builtin_trap();
    }
    vxEvent::ClearEventList();
    vxClipModel::ClearTraceModelCache();
}

// Without a variable system the game's variables read 0: a variable set to a value, to stand in
// for one a target needs (g_monsters.SetInternalVar(&on)).
class vxFuzzCVar : public vxCVar {
public:
    explicit vxFuzzCVar(float v) {
        integerValue = static_cast<int>(v);
        floatValue = v;
        internalVar = this;
    }
};

// The records an object's own classes add to a save, below the entity's, from the most derived
// up (at most four): the restore fuzz targets save and restore only these.
inline int OwnRecords(const vxClass* obj, const vxClassRecord* records[4]) {
    int count = 0;
    for (const vxClassRecord* type = obj->GetType(); type != &vxEntity::Type && count < 4; type = type->super) {
        if (type->Restore != type->super->Restore) {
            records[count++] = type;
        }
    }
    return count;
}

// Writes the object's own records, base class first.
inline void SaveOwnRecords(vxClass* obj, vxSaveGame& savefile) {
    const vxClassRecord* records[4];
    for (int i = OwnRecords(obj, records) - 1; i >= 0; i--) {
        (obj->*(records[i]->Save))(&savefile);
    }
}

}  // namespace

#endif
