// What the tests of breakable objects and launchers share: a target that records who activated
// it, debris and projectiles that record how they were sent off, a player that records its
// points, and a render world that records lights, decals and entity definitions.
#ifndef VX_TESTS_GAME_ENTITIES_BREAKABLETESTSUPPORT_H
#define VX_TESTS_GAME_ENTITIES_BREAKABLETESTSUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "core/math/Matrix.h"
#include "game/items/Debris.h"
#include "game/items/Projectile.h"
#include "game/player/Player.h"
#include "tests/game/entities/MapEntityTestSupport.h"

// Answers "activate" by noting the activator; its record is made by the fixture.
class vxActivationTarget : public vxEntity {
public:
    static vxClassRecord* record;
    std::vector<vxEntity*> activators;

    vxClassRecord* GetType() const override { return record; }
    void Event_Activate(vxEntity* activator) { activators.push_back(activator); }
};

class vxRecordingDebris : public vxDebris {
public:
    static std::vector<std::string>* log;
    vxEntity* owner = nullptr;
    vxVec3 origin;
    vxMat3 axis;

    void PlaceAt(vxEntity* placeOwner, const vxVec3& at, const vxMat3& placeAxis) override {
        owner = placeOwner;
        origin = at;
        axis = placeAxis;
        log->push_back("place");
    }
    void Launch() override { log->push_back("launch"); }
};

class vxRecordingProjectile : public vxProjectile {
public:
    vxEntity* owner = nullptr;
    vxVec3 start;
    vxVec3 dir;
    vxVec3 launchStart;
    vxVec3 launchDir;
    std::vector<std::string> calls;

    void PrepareLaunch(vxEntity* launchOwner, const vxVec3& from, const vxVec3& along) override {
        owner = launchOwner;
        start = from;
        dir = along;
        calls.push_back("prepare");
    }
    void Launch(const vxVec3& from, const vxVec3& along, const vxVec3& push, float timeSinceFire, float power,
                float dmgPower) override;
};

class vxScoringPlayer : public vxPlayer {
public:
    std::vector<int> points;
    void AddPoints(int p) override { points.push_back(p); }
};

// Lights get handles from 1 and their frees are noted, as are decals.
class vxFlashWorld : public vxMapRecordingWorld {
public:
    std::vector<renderLight_t> lights{renderLight_t()};
    std::vector<std::string> lightCalls;
    int decals = 0;

    int AddLightDef(const renderLight_t* light) override {
        lights.push_back(*light);
        lightCalls.push_back("add light " + std::to_string(lights.size() - 1));
        return static_cast<int>(lights.size()) - 1;
    }
    void FreeLightDef(int handle) override { lightCalls.push_back("free light " + std::to_string(handle)); }
    void ProjectDecalOntoWorld(const vxWinding&, const vxVec3&, bool, float, const vxMaterial*, int) override {
        decals++;
    }
};

class BreakableTest : public MapEntityTest {
protected:
    BreakableTest();
    // The entities go before the world that handed out their handles.
    ~BreakableTest() override;

    vxActivationTarget* SpawnTarget(const char* targetName);
    vxScoringPlayer* SpawnScoringPlayer();
    // Debris and projectiles of these definitions spawn as the recording classes.
    void DefineDebris(const char* defName);
    void DefineProjectile(const char* defName);

    vxFlashWorld flashWorld;
    std::vector<std::string> debrisLog;

private:
    vxScopedGlobal<vxRenderWorld> installedFlashWorld;
    std::unique_ptr<vxScopedEntityClass> targetClass;
    std::unique_ptr<vxScopedEntityClass> debrisClass;
    std::unique_ptr<vxScopedEntityClass> projectileClass;
};

#endif
