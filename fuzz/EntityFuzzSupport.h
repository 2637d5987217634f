// What the entity fuzz targets share: the engine globals they stand in for, a game object whose
// errors throw, a GUI that keeps its state, and a table of plain entities to act on.
#ifndef VX_FUZZ_ENTITYFUZZSUPPORT_H
#define VX_FUZZ_ENTITYFUZZSUPPORT_H

#include <cstdarg>
#include <cstdio>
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
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/physics/ClipModel.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/TestCommon.h"
#include "ui/UserInterface.h"

vxCommon* common = &testCommon;
vxDeclManager* declManager = nullptr;
vxCVarSystem* cvarSystem = nullptr;  // declarations wait in their list
vxCmdSystem* cmdSystem = nullptr;
vxFileSystem* fileSystem = nullptr;
vxCollisionModelManager* collisionModelManager = nullptr;
vxCollisionMaterials* collisionMaterials = nullptr;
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
    // The one definition, of the plain class.
    const vxDict* FindEntityDefDict(const char* name, bool) const override {
        static const vxDict def = [] {
            vxDict d;
            d.Set("spawnclass", "vxFuzzEntity");
            return d;
        }();
        return vxStr::Compare(name, "fuzz_ent") == 0 ? &def : nullptr;
    }
};

// Keeps its state; named events and triggers are counted, nothing is drawn.
class vxFuzzGui : public vxUserInterface {
public:
    vxDict state;
    int namedEvents = 0;
    int triggers = 0;

    const char* Name() const override { return "fuzzGui"; }
    const char* Comment() const override { return ""; }
    bool IsInteractive() const override { return true; }
    bool IsUniqued() const override { return false; }
    void SetUniqued(bool) override {}
    bool InitFromFile(const char*, bool, bool) override { return true; }
    const char* HandleEvent(const sysEvent_t*, int, bool*) override { return ""; }
    void HandleNamedEvent(const char*) override { namedEvents++; }
    void Redraw(int) override {}
    void DrawCursor() override {}
    const vxDict& State() const override { return state; }
    void DeleteStateVar(const char* key) override { state.Delete(key); }
    void SetStateString(const char* key, const char* value) override { state.Set(key, value); }
    void SetStateBool(const char* key, bool value) override { state.Set(key, value ? "1" : "0"); }
    void SetStateInt(const char* key, int value) override { state.Set(key, std::to_string(value).c_str()); }
    void SetStateFloat(const char* key, float value) override { state.Set(key, std::to_string(value).c_str()); }
    const char* GetStateString(const char* key, const char* d) const override { return state.GetString(key, d); }
    bool GetStateBool(const char* key, const char* d) const override { return state.GetBool(key, d); }
    int GetStateInt(const char* key, const char* d) const override { return state.GetInt(key, d); }
    float GetStateFloat(const char* key, const char* d) const override { return state.GetFloat(key, d); }
    void StateChanged(int, bool) override {}
    const char* Activate(bool, int) override { return ""; }
    void Trigger(int) override { triggers++; }
    void ReadFromDemoFile(vxDemoFile*) override {}
    void WriteToDemoFile(vxDemoFile*) override {}
    bool WriteToSaveGame(vxFile*) const override { return true; }
    bool ReadFromSaveGame(vxFile*) override { return true; }
    void SetKeyBindingNames() override {}
    void SetCursor(float, float) override {}
    float CursorX() const override { return 0.0f; }
    float CursorY() const override { return 0.0f; }
};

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

}  // namespace

#endif
