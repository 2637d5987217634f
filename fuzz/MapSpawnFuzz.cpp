// libFuzzer target for the map life cycle: arbitrary ".map" text is started over the two-room
// render world (OpenMapFile, SpawnAllMapEntities and the rest of the start) with a small
// definition set, then the map is ended. A bad source is a game or parse error (caught here);
// a crash, a leak, an entity left in the table after the end, or undefined behaviour is a
// finding. The first byte picks single player, a server, and the skill.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "collision/CollisionModel.h"
#include "core/lib/LibServices.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "tests/game/PortalWorldDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;
vxDeclManager* declManager = nullptr;
vxCVarSystem* cvarSystem = nullptr;  // declarations wait in their list
vxCmdSystem* cmdSystem = nullptr;
vxFileSystem* fileSystem = nullptr;
vxCollisionModelManager* collisionModelManager = nullptr;
vxCollisionMaterials* collisionMaterials = nullptr;
unsigned int Sys_Milliseconds() { return 0; }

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
    std::map<std::string, vxDict> defs;
};

// The input as the one map source, newer on every run so that it is parsed each time.
class vxFuzzFiles : public vxFileSystemDouble {
public:
    std::string text;
    int time = 0;
    int ReadFile(const char* name, void** buffer, int* timestamp) override {
        if (buffer) {
            *buffer = nullptr;
        }
        if (strcmp(name, "maps/fuzz.map") != 0) {
            return -1;
        }
        if (timestamp) {
            *timestamp = time;
        }
        if (buffer) {
            char* copy = new char[text.size() + 1];
            memcpy(copy, text.data(), text.size());
            copy[text.size()] = '\0';
            *buffer = copy;
        }
        return static_cast<int>(text.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

vxFuzzGame fuzzGame;
vxFuzzFiles fuzzFiles;
vxPortalWorldDouble twoRooms;

void Define(const char* name, std::initializer_list<std::pair<const char*, const char*>> pairs) {
    vxDict& dict = fuzzGame.defs[name];
    for (const auto& kv : pairs) {
        dict.Set(kv.first, kv.second);
    }
}

void Start() {
    vxLib::common = &testCommon;
    vxLib::fileSystem = &fuzzFiles;
    fileSystem = &fuzzFiles;
    gameLocal = &fuzzGame;
    vxEvent::Init();
    vxClass::InitClasses();
    twoRooms.AddArea(vxBounds(vxVec3(-256, -128, 0), vxVec3(0, 128, 128)));
    twoRooms.AddArea(vxBounds(vxVec3(0, -128, 0), vxVec3(256, 128, 128)));
    twoRooms.AddWallPortal(0, 1, 0, 0.0f, -32, 32, 0, 96);
    Define("worldspawn", {{"spawnclass", "vxWorldspawn"}});
    Define("info_player_start", {{"spawnclass", "vxPlayerStart"}});
    Define("info_player_deathmatch", {{"spawnclass", "vxPlayerStart"}});
    Define("info_player_deathmatch_mp", {{"spawnclass", "vxPlayerStart"}, {"initial", "1"}});
    Define("light", {{"spawnclass", "vxLight"}, {"model", "lights/bulb"}, {"smoke", "puff-joint"}});
    Define("player_vornmarine", {{"spawnclass", "vxPlayer"}});
    Define("rnd", {{"random_class", "1"}, {"def_rndlist", "list"}});
    Define("list", {{"def1", "light"}, {"def2", "rnd"}, {"def3", "ghost"}});
    Define("thread", {{"spawnclass", "vxThread"}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    if (size == 0) {
        return 0;
    }
    const uint8_t mode = data[0];
    fuzzFiles.text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    fuzzFiles.time++;
    g_skill.SetInteger((mode >> 2) & 3);
    try {
        fuzzGame.StartMap("maps/fuzz", &twoRooms, nullptr, (mode & 1) != 0, false, static_cast<int>(size));
    } catch (const vxFuzzError&) {
    } catch (const vxTestError&) {
    }
    fuzzGame.EndMap();
    if (fuzzGame.spawnedEntities.Num() != 0 || fuzzGame.GameState() != GAME_STATE_NO_MAP) {
        __builtin_trap();
    }
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (fuzzGame.entities[i]) {
            __builtin_trap();
        }
    }
    vxEvent::ClearEventList();
    return 0;
}
