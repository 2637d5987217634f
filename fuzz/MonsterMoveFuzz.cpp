// libFuzzer target for the monster's movement: a monster with its script object and a second
// one as goal and enemy stand over a floor with no navigation; the input picks the monster's
// lock keys, fly speed and move type, then a sequence of move commands, enemy changes and
// activations with positions and times made from its bytes, each followed by tics of the move
// step, 200 tics in all. A game error is caught here, as a script thread would end; a crash, a
// position that stops being finite, a leak or undefined behaviour is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/EntityFuzzSupport.h"
#include "game/SysCvar.h"
#include "game/ai/AI.h"
#include "game/script/ScriptProgram.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/EmptyCollisionWorld.h"
#include "tests/support/EmptyScriptDefsFiles.h"
#include "tests/support/MonsterScriptObject.h"

// The monster with its move type open to the target, as the script's move-type event sets it.
class vxFuzzMonster : public vxAI {
public:
    CLASS_PROTOTYPE(vxFuzzMonster);
    void SetMoveType(int type) { move.moveType = type; }
};

CLASS_DECLARATION(vxAI, vxFuzzMonster)
END_CLASS

namespace {

// A floor at height 0, solid from below; nothing else.
class vxMonsterFloor : public vxEmptyCollisionWorld {
public:
    vxCollisionModelHandle SetupTrmModel(const vxTraceModel&, const vxMaterial*) override {
        return CM_TRACE_MODEL_HANDLE;
    }
    const char* GetModelName(vxCollisionModelHandle) const override { return nullptr; }
    bool GetModelContents(vxCollisionModelHandle, int& contents) const override {
        contents = 1;
        return true;
    }
    void Translation(vxTraceResult* results, const vxVec3& start, const vxVec3& end, const vxTraceModel*,
                     const vxMat3& trmAxis, int contentMask, vxCollisionModelHandle model, const vxVec3&,
                     const vxMat3&) override {
        *results = vxTraceResult();
        results->fraction = 1.0f;
        results->endpos = end;
        results->endAxis = trmAxis;
        if (model == 0 && (contentMask & 1) && start.z >= 0.0f && end.z < 0.0f) {
            results->fraction = start.z / (start.z - end.z);
            results->endpos = start + (end - start) * results->fraction;
            results->c.point = results->endpos;
            results->c.normal.Set(0.0f, 0.0f, 1.0f);
            results->c.contents = 1;
            results->c.entityNum = ENTITYNUM_WORLD;
        }
    }
};

// Without a variable system the game's variables read 0: these stand in for the two the monster
// needs set, monsters on and the default gravity.
vxFuzzCVar monstersOn(1.0f);
vxFuzzCVar defaultGravity(1066.0f);

vxMonsterFloor monsterFloor;
vxScriptProgram program;
vxEmptyScriptDefsFiles defsFiles;
vxDeclManagerDouble noDecls;

// The script object with the monster's twenty variables.
std::string MonsterScript() {
    std::string text = "object monster_fuzz {\n";
    text += MonsterScriptVariables();
    return text + "    void init();\n};\nvoid monster_fuzz::init() { }\n";
}

void Start() {
    StartFuzzGame();
    fileSystem = &defsFiles;
    vxLib::fileSystem = &defsFiles;
    declManager = &noDecls;
    collisionModelManager = &monsterFloor;
    fuzzGame.clip.Init();
    fuzzGame.gravity = vxVec3(0, 0, -1066);
    g_monsters.SetInternalVar(&monstersOn);
    g_gravity.SetInternalVar(&defaultGravity);
    fuzzGame.program = &program;
    program.Startup(nullptr);
    const std::string script = MonsterScript();
    program.CompileText("monster_fuzz.script", script.c_str(), false);
    fuzzGame.defs["monster_fuzz"].Set("spawnclass", "vxFuzzMonster");
}

struct vxInput {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    float Coord() { return static_cast<float>(static_cast<int8_t>(Byte())) * 4.0f; }
    vxVec3 Point() {
        const float x = Coord();
        const float y = Coord();
        return vxVec3(x, y, static_cast<float>(Byte()));
    }
};

vxFuzzMonster* SpawnMonster(const char* name, const char* origin, vxInput& in) {
    vxDict args;
    args.Set("classname", "monster_fuzz");
    args.Set("name", name);
    args.Set("origin", origin);
    args.Set("scriptobject", "monster_fuzz");
    args.Set("health", "50");
    args.Set("mins", "-16 -16 0");
    args.Set("maxs", "16 16 72");
    args.Set("isXlocked", (in.Byte() & 1) ? "1" : "0");
    args.Set("updXlock", (in.Byte() & 1) ? "1" : "0");
    args.Set("fly_speed", std::to_string(static_cast<int>(in.Byte()) - 16).c_str());
    args.Set("fly_bob_strength", std::to_string(in.Byte() % 64).c_str());
    args.Set("ignore_obstacles", (in.Byte() & 1) ? "1" : "0");
    vxEntity* ent = nullptr;
    fuzzGame.SpawnEntityFromDict(args, &ent);
    return static_cast<vxFuzzMonster*>(ent);
}

void Command(vxAI* m, vxAI* other, vxInput& in) {
    const vxVec3 p = in.Point();
    switch (in.Byte() % 18) {
        case 0: m->MoveToPosition(p); break;
        case 1: m->MoveToPositionDirect(p); break;
        case 2: m->SlideTo(p, static_cast<float>(static_cast<int8_t>(in.Byte())) / 16.0f); break;
        case 3: m->Wander(); break;
        case 4: m->MoveToEntity(in.Byte() & 1 ? other : nullptr); break;
        case 5: m->MoveToEnemy(); break;
        case 6: m->MoveToEnemyHeight(); break;
        case 7: m->FaceEnemy(); break;
        case 8: m->FaceEntity(in.Byte() & 1 ? other : nullptr); break;
        case 9: m->SetEnemy(in.Byte() & 1 ? other : nullptr); break;
        case 10: m->ClearEnemy(); break;
        case 11: m->MoveOutOfRange(other, static_cast<float>(in.Byte()) * 4.0f); break;
        case 12: m->MoveToAttackPosition(other, static_cast<int8_t>(in.Byte())); break;
        case 13: m->MoveToCover(other, p); break;
        case 14: m->TurnToPos(p); break;
        case 15: m->SetOnScreen(in.Byte() & 1); break;
        case 16: m->KickObstacles(p, static_cast<float>(in.Byte()), in.Byte() & 1 ? other : nullptr); break;
        default: m->StopMove(MOVE_STATUS_DONE); break;
    }
}

void Step(vxAI* m, int moveType) {
    m->UpdateEnemy();
    switch (moveType) {
        case MOVETYPE_ANIM: m->AnimMove(); break;
        case MOVETYPE_SLIDE: m->SlideMove(); break;
        case MOVETYPE_FLY:
            m->FlyMove();
            m->UpdateFlyTilt();
            break;
        case MOVETYPE_STATIC: m->StaticMove(); break;
        default: m->RunAnimMovePhysics(); break;
    }
}

bool Finite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    fuzzGame.spawnCount = 1;
    fuzzGame.firstFreeEntityIndex = MAX_CLIENTS;
    fuzzGame.numEntities = MAX_CLIENTS;
    fuzzGame.time = fuzzGame.previousTime = 1000;
    fuzzGame.random.SetSeed(static_cast<int>(size));
    vxInput in{data, size};
    try {
        vxFuzzMonster* m = SpawnMonster("m", "0 0 1", in);
        vxFuzzMonster* other = SpawnMonster("o", "64 96 1", in);
        const int moveType = in.Byte() % NUM_MOVETYPES;
        m->SetMoveType(moveType);
        for (int tic = 0; tic < 200; tic++) {
            if (in.pos < in.size && (in.Byte() & 7) == 0) {
                Command(m, other, in);
            }
            fuzzGame.previousTime = fuzzGame.time;
            fuzzGame.time += 16;
            Step(m, moveType);
            vxEvent::ServiceEvents();
            if (!Finite(m->PhysicsObject()->GetOrigin())) {
                __builtin_trap();
            }
        }
    } catch (const std::exception&) {
    }
    RemoveFuzzEntities();
    return 0;
}
