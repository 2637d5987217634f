// libFuzzer target for spawning: arbitrary dictionaries (class names from a small definition
// set, explicit entity numbers, random classes, spawn classes and functions) are spawned into a
// fresh entity table, which is then cleared. A refused spawn is a warning and a broken table
// invariant a game error (caught here); a crash, a leak, an entity left in the table or name
// hash after clearing, or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "collision/CollisionModel.h"
#include "framework/CVarSystem.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;
vxDeclManager* declManager = nullptr;
vxCVarSystem* cvarSystem = nullptr;  // declarations wait in their list
#include "framework/CmdSystem.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"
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

vxFuzzGame fuzzGame;

void Define(const char* name, std::initializer_list<std::pair<const char*, const char*>> pairs) {
    vxDict& dict = fuzzGame.defs[name];
    for (const auto& kv : pairs) {
        dict.Set(kv.first, kv.second);
    }
}

void Start() {
    vxLib::common = &testCommon;
    gameLocal = &fuzzGame;
    vxEvent::Init();
    vxClass::InitClasses();
    Define("box", {{"spawnclass", "vxPlayerStart"}, {"health", "100"}});
    Define("box_mp", {{"spawnclass", "vxPlayerStart"}});
    Define("func", {{"spawnfunc", "nothing"}});
    Define("plain", {{"health", "1"}});
    Define("thread", {{"spawnclass", "vxThread"}});
    Define("nowhere", {{"spawnclass", "vxNowhere"}});
    Define("rnd", {{"random_class", "1"}, {"def_rndlist", "list"}});
    Define("list", {{"def1", "box"}, {"def2", "rnd"}, {"def3", "ghost"}, {"other", "plain"}});
    Define("empty", {{"random_class", "1"}, {"def_rndlist", "plain"}});
}

const char* const keys[] = {"classname",  "spawn_entnum", "random_class", "def_rndlist",
                            "spawnclass", "spawnfunc",    "name",         "not_easy"};
const char* const values[] = {"box",   "box_mp",   "func", "plain", "thread", "nowhere", "rnd",  "list",
                              "empty", "ghost",    "0",    "1",     "31",     "4094",    "4095", "4096",
                              "-1",    "vxEntity", "a",    "A",     "b",      ""};

// Reads one dictionary: pairs of a key byte and a value byte, or raw text after 0xFF.
size_t ReadDict(const uint8_t* data, size_t size, vxDict& dict) {
    size_t pos = 0;
    while (pos + 1 < size && data[pos] != 0xFE) {
        const char* key = keys[data[pos] % (sizeof(keys) / sizeof(keys[0]))];
        if (data[pos + 1] == 0xFF) {
            pos += 2;
            std::string text;
            while (pos < size && data[pos] != 0 && text.size() < 64) {
                text += static_cast<char>(data[pos++]);
            }
            dict.Set(key, text.c_str());
            pos++;
        } else {
            dict.Set(key, values[data[pos + 1] % (sizeof(values) / sizeof(values[0]))]);
            pos += 2;
        }
    }
    return pos + 1;
}

void ClearTable() {
    for (int i = 0; i < MAX_GENTITIES; i++) {
        delete fuzzGame.entities[i];
    }
    if (fuzzGame.spawnedEntities.Num() != 0 || fuzzGame.FindEntityByName("a") || fuzzGame.FindEntityByName("b")) {
        __builtin_trap();
    }
    vxEvent::ClearEventList();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    fuzzGame.spawnCount = 1;
    fuzzGame.firstFreeEntityIndex = MAX_CLIENTS;
    fuzzGame.numEntities = MAX_CLIENTS;
    fuzzGame.isMultiplayer = size > 0 && (data[0] & 1);
    fuzzGame.random.SetSeed(static_cast<int>(size));
    size_t pos = 1;
    for (int spawns = 0; pos < size && spawns < 16; spawns++) {
        vxDict args;
        pos += ReadDict(data + pos, size - pos, args);
        vxEntity* ent = nullptr;
        try {
            if (fuzzGame.SpawnEntityFromDict(args, &ent) && ent && fuzzGame.entities[ent->entityNumber] != ent) {
                __builtin_trap();
            }
        } catch (const vxFuzzError&) {
        }
    }
    ClearTable();
    return 0;
}
