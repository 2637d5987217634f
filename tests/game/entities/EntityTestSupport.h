// What the entity tests share: a game with a recording render world, a model manager holding
// box models, declarations that hand out stand-in skins and sound shaders, and the test class
// registered under the definition "test_ent".
#ifndef VX_TESTS_GAME_ENTITIES_ENTITYTESTSUPPORT_H
#define VX_TESTS_GAME_ENTITIES_ENTITYTESTSUPPORT_H

#include <initializer_list>
#include <string>
#include <utility>

#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/TestEntities.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/ScopedGlobal.h"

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
