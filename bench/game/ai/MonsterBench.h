// What the monster benchmarks share: an empty collision world, the monster's script object with
// an idle state, and a running map with two render areas split at a given x that cannot see
// each other, where monsters spawn from a definition with a projectile.
#ifndef VX_BENCH_GAME_AI_MONSTERBENCH_H
#define VX_BENCH_GAME_AI_MONSTERBENCH_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/game/EntityBenchWorld.h"
#include "collision/CollisionModel.h"
#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "game/ai/AI.h"
#include "game/script/ScriptProgram.h"
#include "tests/game/PortalWorldDouble.h"
#include "tests/support/AASGen.h"
#include "tests/support/EmptyCollisionWorld.h"
#include "tests/support/MonsterScriptObject.h"
#include "tests/support/TestCommon.h"

// An empty world: every move goes all the way.
using vxBenchCollision = vxEmptyCollisionWorld;

inline std::string MonsterScript() {
    std::string text = "object bench_monster {\n";
    text += MonsterScriptVariables();
    text += "    void init();\n    void state_Idle();\n};\n";
    text += "void bench_monster::init() { }\n";
    text += "void bench_monster::state_Idle() { while (1) { sys.waitFrame(); } }\n";
    return text;
}

class vxBenchFiles : public vxAASMemoryFiles {};

// A running map with the monster script compiled, an empty collision world and two render areas
// split at x = splitX that cannot see each other.
class vxMonsterBench {
public:
    explicit vxMonsterBench(float splitX) : world(&portals) {
        // The game's variables read their declared defaults, as in the engine.
        static bool started = false;
        if (!started) {
            common = &testCommon;
            vxLib::common = &testCommon;
            vxLib::Init();
            vxLib::cvarSystem = cvarSystem;
            vxCVar::RegisterStaticVars();
            cvarSystem->Init();
            started = true;
        }
        portals.AddArea(vxBounds(vxVec3(-100000, -100000, -100000), vxVec3(splitX, 100000, 100000)));
        portals.AddArea(vxBounds(vxVec3(splitX, -100000, -100000), vxVec3(100000, 100000, 100000)));
        savedFiles = fileSystem;
        savedLibFiles = vxLib::fileSystem;
        fileSystem = &files;
        vxLib::fileSystem = &files;
        savedCollision = collisionModelManager;
        collisionModelManager = &collision;
        std::ifstream in(VX_SOURCE_DIR "/base/script/vorn_defs.script", std::ios::binary);
        // The system library alone: the events of classes this program leaves out are unknown.
        std::string defs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t entities = defs.find("// ---- entities");
        files.files["script/vorn_defs.script"] = defs.substr(0, entities);
        world.game.program = &program;
        program.Startup(nullptr);
        if (!program.CompileText("ai_bench.script", MonsterScript().c_str(), false)) {
            fprintf(stderr, "monster bench script failed to compile\n");
            abort();
        }
        world.game.defs["monster_bench"] = Dict({{"spawnclass", "vxAI"}});
        world.game.defs["projectile_bench"] = Dict({{"classname", "projectile_bench"},
                                                    {"spawnclass", "vxProjectile"},
                                                    {"velocity", "600 0 0"},
                                                    {"mass", "1"}});
        world.game.pvs.Init();
    }
    ~vxMonsterBench() {
        world.game.pvs.Shutdown();
        for (int i = 0; i < MAX_GENTITIES; i++) {
            delete world.game.entities[i];
            world.game.entities[i] = nullptr;
        }
        world.game.program = nullptr;
        collisionModelManager = savedCollision;
        fileSystem = savedFiles;
        vxLib::fileSystem = savedLibFiles;
    }
    static vxDict Dict(std::initializer_list<std::pair<const char*, const char*>> pairs) {
        vxDict d;
        for (const auto& p : pairs) {
            d.Set(p.first, p.second);
        }
        return d;
    }
    vxAI* Monster(const std::string& name, const char* origin, const char* team,
                  const char* classname = "monster_bench", const char* scriptObject = "bench_monster") {
        vxDict args = Dict({{"classname", classname},
                            {"name", name.c_str()},
                            {"scriptobject", scriptObject},
                            {"origin", origin},
                            {"team", team},
                            {"health", "100"},
                            {"mins", "-16 -16 0"},
                            {"maxs", "16 16 64"},
                            {"def_projectile", "projectile_bench"}});
        vxEntity* ent = nullptr;
        world.game.SpawnEntityFromDict(args, &ent, true);
        if (!ent) {
            fprintf(stderr, "monster bench spawn failed\n");
            abort();
        }
        vxAI* m = static_cast<vxAI*>(ent);
        m->entityFlags.neverDormant = true;
        m->UpdateScript();
        m->SetStateByName("state_Idle");
        m->UpdateScript();
        return m;
    }
    void Tic() {
        world.game.previousTime = world.game.time;
        world.game.time += 16;
        vxEvent::ServiceEvents();
    }

    vxPortalWorldDouble portals;
    vxEntityBenchWorld world;
    vxBenchFiles files;
    vxBenchCollision collision;
    vxScriptProgram program;

private:
    vxFileSystem* savedFiles;
    vxLibFileSystem* savedLibFiles;
    vxCollisionModelManager* savedCollision;
};

#endif
