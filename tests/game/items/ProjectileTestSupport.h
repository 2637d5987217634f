// What the projectile tests share: a render world that records lights and decals, a sound world
// whose emitters note the shader names they start, collision materials of given surface flags,
// and a fixture that spawns, prepares and launches projectiles on a fake clock.
#ifndef VX_TESTS_GAME_ITEMS_PROJECTILETESTSUPPORT_H
#define VX_TESTS_GAME_ITEMS_PROJECTILETESTSUPPORT_H

#include <map>
#include <string>
#include <vector>

#include "collision/CollisionModel.h"
#include "game/items/Projectile.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"
#include "tests/game/entities/MapEntityTestSupport.h"

class vxProjectileWorld : public vxMapRecordingWorld {
public:
    std::vector<std::string> lights;
    std::vector<renderLight_t> lightRecords;
    int decals = 0;
    vxVec3 lastDecalOrigin;
    int AddLightDef(const renderLight_t* light) override {
        lightRecords.push_back(*light);
        lights.push_back("add " + std::to_string(lightRecords.size()));
        return static_cast<int>(lightRecords.size());
    }
    void UpdateLightDef(int handle, const renderLight_t* light) override {
        lightRecords[handle - 1] = *light;
        lights.push_back("update " + std::to_string(handle));
    }
    void FreeLightDef(int handle) override { lights.push_back("free " + std::to_string(handle)); }
    void ProjectDecalOntoWorld(const vxWinding&, const vxVec3& origin, bool, float, const vxMaterial*, int) override {
        decals++;
        lastDecalOrigin = origin;
    }
};

// Emitters that note "start <channel> <shader name>" and "stop <channel>".
class vxNamedEmitter : public vxRecordingEmitter {
public:
    const std::map<std::string, int>* names = nullptr;
    int StartSound(const vxSoundShader* shader, int channel, float, int, bool) override;
};

class vxNamedSoundWorld : public vxRecordingSoundWorld {
public:
    const std::map<std::string, int>* names = nullptr;
    vxSoundEmitter* AllocSoundEmitter() override;
};

// Surface flags by material.
class vxSurfaceFlagsDouble : public vxCollisionMaterials {
public:
    std::map<const vxMaterial*, int> flags;
    const vxMaterial* FindMaterial(const char*, bool) override { return nullptr; }
    int GetContentFlags(const vxMaterial*) const override { return 1; }
    int GetSurfaceFlags(const vxMaterial* material) const override {
        auto it = flags.find(material);
        return it == flags.end() ? 0 : it->second;
    }
    bool IsTwoSided(const vxMaterial*) const override { return false; }
    const char* GetMaterialName(const vxMaterial*) const override { return ""; }
};

class ProjectileTest : public MapEntityTest {
protected:
    ProjectileTest();
    ~ProjectileTest() override;

    // A projectile of the base keys (a 2-unit box of mass 1) and the given ones, not launched.
    vxProjectile* Make(std::initializer_list<std::pair<const char*, const char*>> keys);
    // Made, prepared at the origin along +x for owner and launched with the arguments.
    vxProjectile* Fire(std::initializer_list<std::pair<const char*, const char*>> keys, vxEntity* owner = nullptr,
                       float timeSinceFire = 0.0f, float damageScale = 1.0f);
    // A collision record touching ent (the world when null) at the point, facing back along x.
    vxTraceResult Contact(const vxEntity* ent, const vxVec3& point = vxVec3(64.0f, 0.0f, 0.0f)) const;
    // The sounds started since the last call, as "channel name".
    std::vector<std::string> Sounds();
    vxEntity* Plain(const char* name = "thing");

    vxProjectileWorld world;
    vxNamedSoundWorld namedSounds;
    vxSurfaceFlagsDouble surfaces;
    vxEmptyCollisionWorld emptyCollision;

private:
    vxScopedGlobal<vxCollisionModelManager> installedCollision;
    vxScopedGlobal<vxRenderWorld> installedWorld;
    vxScopedGlobal<vxSoundWorld> installedSoundWorld;
    vxScopedGlobal<vxCollisionMaterials> installedSurfaces;
    size_t soundsSeen = 0;
};

#endif
