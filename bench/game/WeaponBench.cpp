// Loading the shipped pistol's definition into a weapon with its declarations cached: every key,
// the muzzle flash, one weapon particle and one light, the script object's booleans and its
// constructor run (a script object with nothing to do stands in for the pistol's script, whose
// events need the whole game). Beside it the floor of the load: copying the definition's
// dictionary into the weapon's spawn arguments, which the load does once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "bench/game/EntityBenchWorld.h"
#include "core/lib/Lib.h"
#include "core/text/Parser.h"
#include "framework/decls/DeclEntityDef.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"
#include "game/script/ScriptProgram.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/DeclRecordDouble.h"
#include "tests/support/EmptyScriptDefsFiles.h"

namespace {

// Times repeated loads of one weapon definition into one weapon, and beside it a bare copy of that
// definition's dictionary. The fixture points the global file system and declaration manager at
// its own doubles, compiles this small script, parses the definition files, and hands selected
// entries to a cache that answers lookups by name. All parsing and compiling happens in the
// constructor, so the timed loops see neither. The script must be compiled before a load can
// construct the object that the definition names.
const char* const BENCH_WEAPON_SCRIPT =
    "object weapon_bench {\n"
    "    boolean WEAPON_ATTACK; boolean WEAPON_SPECIAL; boolean WEAPON_SPECIAL_HOLD; boolean WEAPON_RELOAD;\n"
    "    boolean WEAPON_NETRELOAD; boolean WEAPON_NETENDRELOAD; boolean WEAPON_NETFIRING;\n"
    "    boolean WEAPON_RAISEWEAPON; boolean WEAPON_LOWERWEAPON;\n"
    "    void init();\n"
    "    void UpdateSkin();\n"
    "};\n"
    "void weapon_bench::init() { }\n"
    "void weapon_bench::UpdateSkin() { }\n";

// Entity definitions parsed once, found by name.
class vxCachedDefs : public vxDeclManagerDouble {
public:
    // Adding a name again replaces its entry and frees the old one, so pointers FindType gave out
    // for it die. The record holds the address of the entry's def, which is why both live together
    // in one heap block that does not move.
    void Add(const char* name, const vxDict& dict) {
        std::unique_ptr<Entry>& entry = defs[name];
        entry.reset(new Entry);
        entry->record.reset(new vxDeclRecordDouble(&entry->def, name, DECL_ENTITYDEF));
        entry->def.keyValues = dict;
    }
    // Knows entity definitions only; another type or an unknown name gives null, whatever the last
    // argument asks.
    const vxDecl* FindType(declType_t type, const char* name, bool) override {
        if (type != DECL_ENTITYDEF) {
            return nullptr;
        }
        auto it = defs.find(name);
        return it == defs.end() ? nullptr : &it->second->def;
    }

private:
    struct Entry {
        vxDeclEntityDef def;
        std::unique_ptr<vxDeclRecordDouble> record;
    };
    std::map<std::string, std::unique_ptr<Entry>> defs;
};

class vxWeaponLoadFixture {
public:
    vxWeaponLoadFixture() : world(nullptr), savedFiles(fileSystem), savedLibFiles(vxLib::fileSystem) {
        fileSystem = &files;
        vxLib::fileSystem = &files;
        declManager = &decls;
        world.game.program = &program;
        program.Startup(nullptr);
        if (!program.CompileText("weapon_bench.script", BENCH_WEAPON_SCRIPT, false)) {
            fprintf(stderr, "weapon bench script failed to compile\n");
            abort();
        }
        LoadDefs(VX_SOURCE_DIR "/base/def/weapon_pistol.def");
        LoadDefs(VX_SOURCE_DIR "/base/def/ammo.def");
        // A copy is changed, so the cached definition names the bench script object while the
        // game's own dictionary keeps the shipped one.
        vxDict pistol = world.game.defs["weapon_pistol"];
        pistol.Set("weapon_scriptobject", "weapon_bench");
        decls.Add("weapon_pistol", pistol);
        // The cache answers only for what was added, so these two are passed on from the parsed
        // files as well.
        for (const char* name : {"damage_pistol_whip", "moveable_item_pistol"}) {
            decls.Add(name, world.game.defs[name]);
        }
        owner = new vxPlayer;
        owner->inventory.ammo[1] = 30;
        weapon = static_cast<vxWeapon*>(world.game.CreateEntityInstance(vxWeapon::Type));
        weapon->owner = owner;
    }
    ~vxWeaponLoadFixture() {
        // The weapon points at its owner, so it goes first.
        delete weapon;
        delete owner;
        // Members are destroyed in reverse order, so the world outlives the program and must not
        // keep a pointer to it.
        world.game.program = nullptr;
        fileSystem = savedFiles;
        vxLib::fileSystem = savedLibFiles;
    }

    void Load() { weapon->LoadWeaponDef("weapon_pistol", -1); }
    const vxDict& Definition() { return world.game.defs["weapon_pistol"]; }
    vxWeapon* Weapon() { return weapon; }

private:
    // Reads a file as a run of blocks: a type word, a name, a braced body. Entity definitions land
    // in the game's table under their name; other blocks are skipped whole. A file that cannot be
    // opened reads as empty and adds nothing.
    void LoadDefs(const char* path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string body = text.str();
        vxParser parser(body.c_str(), static_cast<int>(body.size()), path,
                        LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES);
        vxToken token;
        while (parser.ReadToken(&token)) {
            // Noted now because reading the name overwrites the token.
            const bool entityDef = token == "entityDef";
            if (!parser.ReadToken(&token)) {
                break;
            }
            if (entityDef) {
                world.game.defs[token.c_str()].Parse(parser);
            } else {
                parser.SkipBracedSection();
            }
        }
    }

    // Declared first, so it is built before everything below and destroyed after it.
    vxEntityBenchWorld world;
    vxEmptyScriptDefsFiles files;
    vxFileSystem* savedFiles;
    vxLibFileSystem* savedLibFiles;
    vxCachedDefs decls;
    vxScriptProgram program;
    vxPlayer* owner;
    vxWeapon* weapon;
};

void BM_LoadWeaponDef_ours(benchmark::State& state) {
    vxWeaponLoadFixture fixture;
    for (auto _ : state) {
        fixture.Load();
    }
    // Exactly one of each after however many loads ran: this catches a particle or light that was
    // missed as well as ones that pile up from load to load.
    if (fixture.Weapon()->weaponParticles.Num() != 1 || fixture.Weapon()->weaponLights.Num() != 1) {
        state.SkipWithError("the pistol did not load its particle and light");
    }
}
BENCHMARK(BM_LoadWeaponDef_ours)->Unit(benchmark::kMicrosecond);

void BM_LoadWeaponDef_dictcopy(benchmark::State& state) {
    vxWeaponLoadFixture fixture;
    vxDict copy;
    for (auto _ : state) {
        // From the second pass on, the target already holds the same keys, as the weapon does when
        // it is loaded again.
        copy = fixture.Definition();
        benchmark::DoNotOptimize(copy.GetNumKeyVals());
    }
}
BENCHMARK(BM_LoadWeaponDef_dictcopy)->Unit(benchmark::kMicrosecond);

}  // namespace
