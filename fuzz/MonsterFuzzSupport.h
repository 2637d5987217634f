// What the monster fuzz targets share: two rooms joined by a doorway as the collision world, the
// game variables a monster needs set, and the demo monster's script object, compiled into the
// game's program at start.
#ifndef VX_FUZZ_MONSTERFUZZSUPPORT_H
#define VX_FUZZ_MONSTERFUZZSUPPORT_H

#include <cmath>
#include <cstddef>
#include <string>

#include "core/simd/Simd.h"
#include "fuzz/EntityFuzzSupport.h"
#include "game/SysCvar.h"
#include "game/ai/AI.h"
#include "game/script/ScriptProgram.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/EmptyCollisionWorld.h"
#include "tests/support/EmptyScriptDefsFiles.h"
#include "tests/support/MonsterScriptObject.h"

namespace {

const float WALL_X = 256.0f;     // the wall between the rooms
const float DOOR_HALF = 48.0f;   // half the doorway's width
const float ROOM_HALF = 512.0f;  // the rooms' outer walls

// The two rooms: a floor at height 0, outer walls and the wall between them with its doorway.
// Traces are of the point, whatever the trace model.
class vxTwoRooms : public vxEmptyCollisionWorld {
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
        if (model != 0 || !(contentMask & 1)) {
            return;
        }
        const vxVec3 d = end - start;
        Hit(results, start, d, 2, 0.0f, 1.0f, false);
        Hit(results, start, d, 0, WALL_X, -1.0f, true);
        Hit(results, start, d, 0, WALL_X, 1.0f, true);
        Hit(results, start, d, 0, -ROOM_HALF, 1.0f, false);
        Hit(results, start, d, 0, ROOM_HALF, -1.0f, false);
        Hit(results, start, d, 1, -ROOM_HALF, 1.0f, false);
        Hit(results, start, d, 1, ROOM_HALF, -1.0f, false);
    }

private:
    // The plane axis = at, solid on the side its normal sign points away from; the wall with the
    // doorway is open where |y| < DOOR_HALF.
    static void Hit(vxTraceResult* results, const vxVec3& start, const vxVec3& d, int axis, float at, float sign,
                    bool door) {
        const float s = (start[axis] - at) * sign;
        const float e = (start[axis] + d[axis] - at) * sign;
        if (s < 0.0f || e >= 0.0f) {
            return;
        }
        const float f = s / (s - e);
        if (!(f < results->fraction)) {
            return;
        }
        const vxVec3 p = start + d * f;
        if (door && (std::fabs(p.y) < DOOR_HALF || p.z > 128.0f)) {
            return;
        }
        results->fraction = f;
        results->endpos = p;
        results->c.point = p;
        results->c.normal.Zero();
        results->c.normal[axis] = sign;
        results->c.contents = 1;
        results->c.entityNum = ENTITYNUM_WORLD;
    }
};

// Without a variable system the game's variables read 0: these stand in for the ones the monster
// needs set, monsters on, the default gravity and muzzle flashes.
vxFuzzCVar monstersOn(1.0f);
vxFuzzCVar defaultGravity(1066.0f);
vxFuzzCVar flashesOn(1.0f);

vxTwoRooms twoRooms;
vxScriptProgram program;
vxEmptyScriptDefsFiles defsFiles;
vxDeclManagerDouble noDecls;

// The script object with the monster's twenty variables.
std::string MonsterScript() {
    std::string text = "object monster_demo {\n";
    text += MonsterScriptVariables();
    text += "    void init();\n    void state_Killed();\n};\n";
    text += "void monster_demo::init() { }\nvoid monster_demo::state_Killed() { }\n";
    // An object missing a variable, for the game error of the link.
    text += "object monster_short {\n    boolean AI_TALK;\n    void init();\n};\nvoid monster_short::init() { }\n";
    return text;
}

// The game, the rooms and the variables in place, and the demo monster's definition.
void StartMonsterFuzz() {
    StartFuzzGame();
    vxSIMD::Init();  // a killed monster's figure solves with it
    fileSystem = &defsFiles;
    vxLib::fileSystem = &defsFiles;
    declManager = &noDecls;
    collisionModelManager = &twoRooms;
    fuzzGame.gravity = vxVec3(0, 0, -1066);
    g_monsters.SetInternalVar(&monstersOn);
    g_gravity.SetInternalVar(&defaultGravity);
    g_muzzleFlash.SetInternalVar(&flashesOn);
    fuzzGame.program = &program;
    program.Startup(nullptr);
    const std::string script = MonsterScript();
    program.CompileText("monster_demo.script", script.c_str(), false);
    fuzzGame.defs["monster_demo"].Set("spawnclass", "vxAI");
    fuzzGame.defs["projectile_fuzz"].Set("spawnclass", "vxProjectile");
}

[[maybe_unused]] bool Finite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

#endif
