// A game running the two-room fixture: map sources read from tests/data/game/maps with a
// settable file time, the two rooms as a portal world, the small definition set the fixture
// names, no collision manager, and the event and class systems started over the game double.
#ifndef VX_TESTS_GAME_MAPTESTSUPPORT_H
#define VX_TESTS_GAME_MAPTESTSUPPORT_H

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "collision/CollisionModel.h"
#include "core/geometry/MapFile.h"
#include "core/lib/BitMsg.h"
#include "core/lib/LibServices.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/PortalWorldDouble.h"
#include "tests/support/FileSystemDouble.h"

// Files of the fixture folder under their "maps/" names; a test can also add texts of its own.
class vxMapFiles : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> texts;
    int fileTime = 1;
    int reads = 0;

    int ReadFile(const char* name, void** buffer, int* timestamp) override {
        if (buffer) {
            *buffer = nullptr;
        }
        std::string text;
        if (!Text(name, text)) {
            return -1;
        }
        if (timestamp) {
            *timestamp = fileTime;
        }
        if (buffer) {
            reads++;
            char* copy = new char[text.size() + 1];
            memcpy(copy, text.c_str(), text.size() + 1);
            *buffer = copy;
        }
        return static_cast<int>(text.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }

private:
    bool Text(const std::string& name, std::string& text) const {
        auto it = texts.find(name);
        if (it != texts.end()) {
            text = it->second;
            return true;
        }
        if (name.compare(0, 5, "maps/") != 0) {
            return false;
        }
        std::ifstream file(std::string(VX_TEST_DATA "/game/") + name, std::ios::binary);
        if (!file) {
            return false;
        }
        std::stringstream all;
        all << file.rdbuf();
        text = all.str();
        return true;
    }
};

// The recording double with the game's own spawning, camera and local player, and the reliable
// messages it would send kept as bytes.
class vxMapGameDouble : public vxGameLocalDouble {
public:
    std::vector<std::vector<unsigned char>> sent;

    bool SpawnEntityFromDict(const vxDict& args, vxEntity** ent, bool setDefaults) override {
        return vxGameLocal::SpawnEntityFromDict(args, ent, setDefaults);
    }
    void SetCamera(vxEntity* cam) override { vxGameLocal::SetCamera(cam); }
    vxEntity* LocalPlayer() const override { return vxGameLocal::LocalPlayer(); }
    void SendReliableMessage(const vxBitMsg& msg) override {
        sent.emplace_back(msg.GetReadData(), msg.GetReadData() + msg.GetSize());
    }
};

class MapGameTest : public testing::Test {
protected:
    MapGameTest()
        : installed(gameLocal, &game),
          installedFiles(fileSystem, &files),
          installedLibFiles(vxLib::fileSystem, &files),
          noCollision(collisionModelManager, nullptr) {
        // The west room x -256 to -8, the east room x 8 to 256, joined by a doorway at x 0.
        world.AddArea(vxBounds(vxVec3(-256, -128, 0), vxVec3(0, 128, 128)));
        world.AddArea(vxBounds(vxVec3(0, -128, 0), vxVec3(256, 128, 128)));
        world.AddWallPortal(0, 1, 0, 0.0f, -32, 32, 0, 96);
        Define("worldspawn", "vxWorldspawn");
        Define("info_player_start", "vxSpawnTestEntity");
        Define("info_player_deathmatch", "vxSpawnTestEntity");
        Define("light", "vxSpawnTestEntity");
        vxEvent::Init();
        vxClass::InitClasses();
    }
    ~MapGameTest() override {
        if (game.GameState() != GAME_STATE_UNINITIALIZED && game.GameState() != GAME_STATE_NO_MAP) {
            game.EndMap();
        }
        game.MapClear(true);
        delete game.mapFile;
        game.mapFile = nullptr;
        gameRenderWorld = nullptr;
        gameSoundWorld = nullptr;
        vxEvent::Shutdown();
        vxClass::ShutdownClasses();
    }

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

    void Define(const char* name, const char* spawnClass) { game.defs[name].Set("spawnclass", spawnClass); }
    void Start(const char* name = "maps/two_rooms", bool server = false) {
        game.StartMap(name, &world, nullptr, server, false, 0);
    }
    // The number of registered entities.
    int Spawned() const { return game.spawnedEntities.Num(); }

    vxMapGameDouble game;
    vxScopedGlobal<vxGameLocal> installed;
    vxMapFiles files;
    vxScopedGlobal<vxFileSystem> installedFiles;
    vxScopedGlobal<vxLibFileSystem> installedLibFiles;
    vxScopedGlobal<vxCollisionModelManager> noCollision;
    vxPortalWorldDouble world;
};

#endif
