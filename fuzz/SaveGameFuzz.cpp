// libFuzzer target for loading the game's part of a save game: mutations of a real save of the
// two-room map (tests/data/fuzz/savegame) go through InitFromSaveGame. A damaged file must end
// in the save-game error (caught here) or in false, with no saved object left alive; anything
// else (a crash, a hang, a leak, undefined behaviour) is a finding. A load that succeeds runs a
// frame and is saved again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/lib/LibServices.h"
#include "framework/UsercmdGen.h"
#include "framework/files/File.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/GameServices.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "tests/game/PortalWorldDouble.h"
#include "tests/support/FileSystemDouble.h"

namespace {

// The map source and an empty script definitions file.
class vxSaveFiles : public vxFileSystemDouble {
public:
    std::string map;
    int ReadFile(const char* name, void** buffer, int* timestamp) override {
        const std::string* text = nullptr;
        static const std::string empty;
        if (strcmp(name, "maps/two_rooms.map") == 0) {
            text = &map;
        } else if (strcmp(name, "script/vorn_defs.script") == 0) {
            text = &empty;
        } else {
            return -1;
        }
        if (timestamp) {
            *timestamp = 1;
        }
        if (buffer) {
            char* copy = new char[text->size() + 1];
            memcpy(copy, text->c_str(), text->size() + 1);
            *buffer = copy;
        }
        return static_cast<int>(text->size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

// The map's classes by definition name, as the save's seed was made with; filled at start-up,
// after the string pool the dictionaries use.
class vxSaveFuzzGame : public vxFuzzGame {
public:
    void DefineClasses() {
        defs[0].Set("spawnclass", "vxWorldspawn");
        defs[1].Set("spawnclass", "vxPlayerStart");
        defs[2].Set("spawnclass", "vxPlayerStart");
    }
    const vxDict* FindEntityDefDict(const char* name, bool) const override {
        if (strcmp(name, "worldspawn") == 0) {
            return &defs[0];
        }
        if (strcmp(name, "info_player_start") == 0 || strcmp(name, "info_player_deathmatch") == 0) {
            return &defs[1];
        }
        return strcmp(name, "light") == 0 ? &defs[2] : nullptr;
    }
    vxDict defs[3];
};

vxSaveFuzzGame fuzzGame;
vxFuzzCollisionModels fuzzModels;
vxSaveFiles saveFiles;
vxPortalWorldDouble world;
vxScriptProgram* program = nullptr;

std::string ReadSource(const char* path) {
    std::ifstream file(std::string(VX_SOURCE_DIR "/") + path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

vxCollisionModelManager* collisionModelManager = &fuzzModels;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vxLib::common = &testCommon;
    saveFiles.map = ReadSource("tests/data/game/maps/two_rooms.map");
    fileSystem = &saveFiles;
    vxLib::fileSystem = &saveFiles;
    gameLocal = &fuzzGame;
    fuzzGame.DefineClasses();
    world.AddArea(vxBounds(vxVec3(-256, -128, 0), vxVec3(0, 128, 128)));
    world.AddArea(vxBounds(vxVec3(0, -128, 0), vxVec3(256, 128, 128)));
    world.AddWallPortal(0, 1, 0, 0.0f, -32, 32, 0, 96);
    vxEvent::Init();
    vxClass::InitClasses();
    program = new vxScriptProgram;
    fuzzGame.program = program;
    program->Startup(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxFile_Memory file("save", reinterpret_cast<const char*>(data), static_cast<int>(size));
    bool loaded = false;
    try {
        loaded = fuzzGame.InitFromSaveGame("maps/two_rooms", &world, nullptr, &file);
    } catch (const vxFuzzError&) {
    }
    if (loaded) {
        try {
            vxUsercmd cmds[MAX_CLIENTS] = {};
            fuzzGame.AdvanceFrame(cmds);
            vxFile_Memory out("again");
            fuzzGame.WriteSaveGame(&out);
        } catch (const vxFuzzError&) {
        }
    }
    if (fuzzGame.mapFileName.Length()) {
        fuzzGame.EndMap();
    }
    fuzzGame.MapClear(true);
    vxThread::Restart();
    vxEvent::ClearEventList();
    return 0;
}
