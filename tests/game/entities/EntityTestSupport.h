// What the entity tests share: a game with a recording render world, a model manager holding
// box models, declarations that hand out stand-in skins and sound shaders, and the test class
// registered under the definition "test_ent".
#ifndef VX_TESTS_GAME_ENTITIES_ENTITYTESTSUPPORT_H
#define VX_TESTS_GAME_ENTITIES_ENTITYTESTSUPPORT_H

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/TestEntities.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "ui/UserInterface.h"

// A model of fixed bounds.
class vxBoxModel : public vxModelDouble {
public:
    vxBounds box;
    dynamicModel_t kind = DM_STATIC;
    vxBounds Bounds(const renderEntity_t* = nullptr) const override { return box; }
    dynamicModel_t IsDynamicModel() const override { return kind; }
};

// Skins and sound shaders are distinct addresses per name, never read.
class vxEntityDecls : public vxDeclManagerDouble {
public:
    const vxDeclSkin* FindSkin(const char* name, bool) override {
        return reinterpret_cast<const vxDeclSkin*>(Slot(name));
    }
    const vxSoundShader* FindSoundShader(const char* name, bool) override {
        return reinterpret_cast<const vxSoundShader*>(Slot(name));
    }
    std::map<std::string, int> slots;

private:
    const int* Slot(const char* name) { return &slots[name]; }
};

// A GUI that keeps its state and records its triggers and named events.
class vxGuiDouble : public vxUserInterface {
public:
    vxDict state;
    std::vector<int> triggers;
    std::vector<std::string> namedEvents;

    const char* Name() const override { return "guiDouble"; }
    const char* Comment() const override { return ""; }
    bool IsInteractive() const override { return true; }
    bool IsUniqued() const override { return false; }
    void SetUniqued(bool) override {}
    bool InitFromFile(const char*, bool, bool) override { return true; }
    const char* HandleEvent(const sysEvent_t*, int, bool*) override { return ""; }
    void HandleNamedEvent(const char* eventName) override { namedEvents.push_back(eventName); }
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
    void Trigger(int time) override { triggers.push_back(time); }
    void ReadFromDemoFile(vxDemoFile*) override {}
    void WriteToDemoFile(vxDemoFile*) override {}
    bool WriteToSaveGame(vxFile*) const override { return true; }
    bool ReadFromSaveGame(vxFile*) override { return true; }
    void SetKeyBindingNames() override {}
    void SetCursor(float, float) override {}
    float CursorX() const override { return 0.0f; }
    float CursorY() const override { return 0.0f; }
};

vxDict Keys(std::initializer_list<std::pair<const char*, const char*>> pairs);

class EntityTest : public GameSystemTest {
protected:
    EntityTest();
    ~EntityTest() override;

    // Spawns a "test_ent" with the keys; null when the spawn was refused.
    vxSpawnTestEntity* SpawnTest(const vxDict& keys);
    // Adds a box model of that name to the model manager.
    vxBoxModel* AddModel(const char* name, const vxVec3& mins, const vxVec3& maxs);

    vxEntityDefRecordingWorld renderWorld;
    vxModelManagerDouble models;
    vxEntityDecls decls;

private:
    vxScopedGlobal<vxRenderWorld> installedWorld;
    vxScopedGlobal<vxRenderModelManager> installedModels;
    vxScopedGlobal<vxDeclManager> installedDecls;
    vxScopedGlobal<vxCollisionModelManager> noCollisionModels;
};

#endif
