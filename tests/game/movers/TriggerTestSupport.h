// What the trigger and door tests share: a map-entity fixture with a class that records every
// activation it receives (activator name and game time), and touches sent as the clip world's
// contact walk sends them.
#ifndef VX_TESTS_GAME_MOVERS_TRIGGERTESTSUPPORT_H
#define VX_TESTS_GAME_MOVERS_TRIGGERTESTSUPPORT_H

#include <cstring>
#include <string>
#include <vector>

#include "core/math/Plane.h"
#include "game/ai/AAS.h"
#include "game/gamesys/Event.h"
#include "game/movers/BinaryMover.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipModel.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/game/physics/PhysicsTestSupport.h"

class vxActivationRecorder : public vxEntity {
public:
    static vxClassRecord* type;
    static const vxEventCallback eventCallbacks[];
    static vxClass* Create() { return new vxActivationRecorder; }
    vxClassRecord* GetType() const override { return type; }

    // "name@time" per activation; "null@time" without an activator.
    std::vector<std::string> activations;

    void Event_Activate(vxEntity* activator) {
        activations.push_back(std::string(activator ? activator->Name() : "null") + "@" +
                              std::to_string(gameLocal->time));
    }
};

// Notes every area-state change as "aas <flags> <closed> <mins> <maxs>"; answers nothing else.
class vxRecordingAAS : public vxAAS {
public:
    std::vector<std::string> calls;

    bool Init(const char*, unsigned int) override { return false; }
    void Stats() const override {}
    void Test(const vxVec3&) override {}
    const vxAASSettings* GetSettings() const override { return nullptr; }
    int PointAreaNum(const vxVec3&) const override { return 0; }
    int PointReachableAreaNum(const vxVec3&, const vxBounds&, int) const override { return 0; }
    int BoundsReachableAreaNum(const vxBounds&, int) const override { return 0; }
    void PushPointIntoAreaNum(int, vxVec3&) const override {}
    vxVec3 AreaCenter(int) const override { return vxVec3(0.0f, 0.0f, 0.0f); }
    int AreaFlags(int) const override { return 0; }
    int AreaTravelFlags(int) const override { return 0; }
    bool Trace(vxAASTrace&, const vxVec3&, const vxVec3&) const override { return false; }
    const vxPlane& GetPlane(int) const override { return plane; }
    int GetWallEdges(int, const vxBounds&, int, int*, int) const override { return 0; }
    void SortWallEdges(int*, int) const override {}
    void GetEdgeVertexNumbers(int, int verts[2]) const override { verts[0] = verts[1] = 0; }
    void GetEdge(int, vxVec3&, vxVec3&) const override {}
    bool SetAreaState(const vxBounds& bounds, const int areaContents, bool disabled) override {
        calls.push_back("aas " + std::to_string(areaContents) + " " + (disabled ? "1 " : "0 ") + bounds[0].ToString(0) +
                        " " + bounds[1].ToString(0));
        return false;
    }
    int AddObstacle(const vxBounds&) override { return -1; }
    void RemoveObstacle(const int) override {}
    void RemoveAllObstacles() override {}
    int TravelTimeToGoalArea(int, const vxVec3&, int, int) const override { return 0; }
    bool RouteToGoalArea(int, const vxVec3, int, int, int&, vxAASReachability**) const override { return false; }
    bool WalkPathToGoal(vxAASPath&, int, const vxVec3&, int, const vxVec3&, int) const override { return false; }
    bool WalkPathValid(int, const vxVec3&, int, const vxVec3&, int, vxVec3&, int&) const override { return false; }
    bool FlyPathToGoal(vxAASPath&, int, const vxVec3&, int, const vxVec3&, int) const override { return false; }
    bool FlyPathValid(int, const vxVec3&, int, const vxVec3&, int, vxVec3&, int&) const override { return false; }
    void ShowWalkPath(const vxVec3&, int, const vxVec3&) const override {}
    void ShowFlyPath(const vxVec3&, int, const vxVec3&) const override {}
    bool FindNearestGoal(vxAASGoal&, int, const vxVec3, const vxVec3&, int, vxAASGoalObstacle*, int,
                         vxAASCallback&) const override {
        return false;
    }
    void Shutdown() override {}

private:
    vxPlane plane;
};

// A floor far below the movers, loaded into the real collision models for fixtures whose
// entities scan for the triggers they overlap. Load in the fixture's constructor; Free after its
// entities are gone.
class vxFloorCollisionWorld {
public:
    vxFloorCollisionWorld();
    void Load();
    void Free();

private:
    vxPhysicsTestMaterials materials;
    vxPhysicsTestFiles files;
    vxMapFile map;
    vxScopedGlobal<vxCollisionModelManager> installedCollision;
    vxScopedGlobal<vxCollisionMaterials> installedMaterials;
    vxScopedGlobal<vxFileSystem> installedFiles;
    vxScopedGlobal<vxLibFileSystem> installedLibFiles;
};

// An entity of a 32 x 32 x 64 box at the origin, linked where the triggers find it.
void PlaceBox(vxEntity* ent, const vxVec3& origin);

class MoverTriggerTest : public MapEntityTest {
protected:
    MoverTriggerTest() {
        vxActivationRecorder::type = &recorderClass.Type();
        game.defs["def_recorder"] = Keys({{"spawnclass", "vxActivationRecorder"}});
        game.random.SetSeed(1234);
        game.clip.Init();
    }
    ~MoverTriggerTest() override {
        // While the recorder's class is still known.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxEvent::ClearEventList();
        game.clip.Shutdown();
        vxClipModel::ClearTraceModelCache();
    }

    vxActivationRecorder* SpawnRecorder(const char* name, const char* origin = "0 0 0") {
        vxEntity* ent = nullptr;
        game.vxGameLocal::SpawnEntityFromDict(Keys({{"classname", "def_recorder"}, {"name", name}, {"origin", origin}}),
                                              &ent, true);
        return static_cast<vxActivationRecorder*>(ent);
    }
    // A touch of the entity's clip model with that number, as the contact walk sends it.
    static void Touch(vxEntity* trigger, vxEntity* toucher, int clipId = 0, const vxVec3& at = vxVec3(0, 0, 0)) {
        vxTraceResult trace;
        memset(static_cast<void*>(&trace), 0, sizeof(trace));
        trace.endpos = at;
        trace.c.id = clipId;
        trace.c.entityNum = trigger->entityNumber;
        trigger->ProcessEventNow2(&EV_Touch, vxEventArg(static_cast<const vxEntity*>(toucher)), vxEventArg(&trace));
    }
    static void Activate(vxEntity* ent, vxEntity* activator) {
        ent->ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(activator)));
    }
    // Frames of 16 ms: the events that fall due, then the thinks of every mover.
    void RunFrames(int count) {
        for (int i = 0; i < count; i++) {
            Advance(16);
            for (vxEntity* ent = game.spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
                if (ent->IsOfClass(vxMover_Binary::Type)) {
                    ent->Think();
                }
            }
        }
    }
    // Services the events due now without moving the clock.
    static void Service() { vxEvent::ServiceEvents(); }

    vxScopedEntityClass recorderClass{"vxActivationRecorder", vxActivationRecorder::eventCallbacks,
                                      vxActivationRecorder::Create};
};

#endif
