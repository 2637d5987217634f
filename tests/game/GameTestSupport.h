// A recording game for the class and event tests: prints, warnings and errors are kept,
// errors throw, and materials are a small table of names. The fixture starts the event and
// class systems over it and stops them again.
#ifndef VX_TESTS_GAME_GAMETESTSUPPORT_H
#define VX_TESTS_GAME_GAMETESTSUPPORT_H

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collision/CollisionModel.h"
#include "game/GameServices.h"
#include "game/gamesys/Class.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

class vxEntity;

class vxGameLocalDouble : public vxGameLocal {
public:
    std::string printed;
    std::vector<std::string> warnings;
    bool forwardWarnings = false;  // pass warnings on as the real game does, unrecorded
    std::vector<std::string> errors;
    // Errors end the map first, as the engine's error routine unloads it.
    bool errorsEndTheMap = false;

    void Print(const char* fmt, ...) override;
    void PrintWarning(const char* fmt, ...) override;
    [[noreturn]] void RaiseError(const char* fmt, ...) override;
    const vxMaterial* FindMaterial(const char* name) override;
    const char* MaterialName(const vxMaterial* material) override;

    // The script library's calls on the game's worlds, one line each, and what they answer.
    std::vector<std::string> worldCalls;
    vxDict lastSpawnArgs;  // of the last spawn kept out of the world
    vxTraceResult nextTrace{};
    vxEntity* localPlayer = nullptr;
    vxAngles* playerView = nullptr;
    int influence = 0;
    std::map<std::string, std::string> cvars;

    vxEntity* LocalPlayer() const override { return localPlayer; }
    // Spawns through the game's own spawn when set; records the call and fails otherwise.
    bool spawnForReal = false;
    // Players of definitions whose spawn class is "vxPlayer" go through the actor's spawn alone
    // (for tests of the game's own code, which need no script object, joints or spawn point).
    bool barePlayers = false;
    bool SpawnEntityFromDict(const vxDict& args, vxEntity** ent, bool setDefaults) override;
    void SetCamera(vxEntity* cam) override;
    void ClipTranslation(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxMat3& axis,
                         int contentMask, const vxEntity* passEntity) override;
    void ClipTraceBounds(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxVec3& mins,
                         const vxVec3& maxs, int contentMask, const vxEntity* passEntity) override;
    void PlayLocalShader(const char* shaderName, int channel) override;
    int PlayerInfluenceLevel() const override { return influence; }
    bool PlayerViewAngles(vxAngles& angles) const override;
    void PlayerFade(const vxVec4& color, int time) override;
    void DebugLine(const vxVec4& color, const vxVec3& start, const vxVec3& end, int lifetime, bool depthTest) override;
    void DebugArrow(const vxVec4& color, const vxVec3& start, const vxVec3& end, int size, int lifetime) override;
    void DrawText(const char* text, const vxVec3& origin, float scale, const vxVec4& color, const vxMat3& viewAxis,
                  int align, int lifetime, bool depthTest) override;
    void ExecuteCommandText(const char* text) override;
    void SetCVarString(const char* name, const char* value) override { cvars[name] = value; }
    const char* GetCVarString(const char* name) const override;

    // The reliable messages sent to clients, as bytes, with the client they went to.
    std::vector<std::pair<int, std::vector<unsigned char>>> reliableMessages;
    void ServerSendReliableMessage(int clientNum, const vxBitMsg& msg) override;

    // With fakeVisibility set, every entity is in the players' PVS and areas as these say.
    bool fakeVisibility = false;
    bool entitiesInPVS = false;
    bool entitiesInAreas = false;
    bool InPlayerPVS(vxEntity* ent) const override {
        return fakeVisibility ? entitiesInPVS : vxGameLocal::InPlayerPVS(ent);
    }
    bool InPlayerAreas(vxEntity* ent) const override {
        return fakeVisibility ? entitiesInAreas : vxGameLocal::InPlayerAreas(ent);
    }

    // Entity definitions by exact name, as the declaration manager would hold them.
    std::map<std::string, vxDict> defs;
    const vxDict* FindEntityDefDict(const char* name, bool) const override {
        auto it = defs.find(name);
        return it == defs.end() ? nullptr : &it->second;
    }

    // A material the double knows by name; the same name gives the same material.
    const vxMaterial* Material(const std::string& name);
    // Real materials a test hands in by name: FindMaterial and MaterialName know them first.
    std::map<std::string, const vxMaterial*> realMaterials;
    // Puts a new entity into a slot with the given spawn count.
    vxEntity* Spawn(int number, int spawnCount, const char* name);
    void RemoveEntity(int number);

private:
    std::deque<std::string> materialNames;
};

// An entity class that exists for one test only: the class tree is built again with it, and
// again without it once it goes, so the class listings of other tests stay as they are.
class vxScopedEntityClass {
public:
    vxScopedEntityClass(const char* classname, const vxEventCallback* eventCallbacks, vxClass* (*create)(),
                        const char* superclass = "vxEntity");
    ~vxScopedEntityClass();
    vxClassRecord& Type() { return *record; }

private:
    std::unique_ptr<vxClassRecord> record;
};

// Runs every test with the double installed and the event and class systems started.
class GameSystemTest : public testing::Test {
protected:
    GameSystemTest();
    ~GameSystemTest() override;

    // The error a call raises, "" when it raises none.
    template <class F>
    static std::string ErrorOf(F call) {
        try {
            call();
        } catch (const vxTestError& e) {
            return e.what();
        }
        return "";
    }

    // On the heap: the game object is over a megabyte, beyond the base-class offsets that the
    // undefined-behaviour checker accepts in fixtures with a second base.
    std::unique_ptr<vxGameLocalDouble> ownGame;
    vxGameLocalDouble& game;
    vxScopedGlobal<vxGameLocal> installed;
};

#endif
