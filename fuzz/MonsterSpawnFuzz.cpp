// libFuzzer target for the demo monster. The first byte picks one of two input sets.
// The fight set spawns the monster from a dictionary of its spawn keys with values from a small
// vocabulary (numbers, vectors, joint names, "use_aas" names, particle values with dashes) or the
// input's own text, with projectile, damage and melee definitions made from the input, beside a
// second monster as its enemy, in two rooms joined by a doorway. It saves the monster, restores
// the record and saves it again (the two records must be byte-equal), restores a mutated copy,
// then runs 300 tics of its think with fire, melee, damage, kill and chatter commands between.
// The path set runs the move prediction and the obstacle paths from seeded starts, velocities,
// times and boxes. A game error is caught here, as a script thread would end; a crash, a
// position or seek point that stops being finite, a leak or undefined behaviour is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/simd/Simd.h"
#include "framework/files/File.h"
#include "fuzz/EntityFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/ai/AI.h"
#include "game/ai/ObstacleAvoidance.h"
#include "game/script/ScriptProgram.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/EmptyScriptDefsFiles.h"

namespace {

const float WALL_X = 256.0f;     // the wall between the rooms
const float DOOR_HALF = 48.0f;   // half the doorway's width
const float ROOM_HALF = 512.0f;  // the rooms' outer walls

// The two rooms: a floor at height 0, outer walls and the wall between them with its doorway.
// Traces are of the point, whatever the trace model.
class vxTwoRooms : public vxCollisionModelManager {
public:
    void LoadMap(const vxMapFile*) override {}
    void FreeMap() override {}
    vxCollisionModelHandle LoadModel(const char*, bool) override { return 0; }
    vxCollisionModelHandle SetupTrmModel(const vxTraceModel&, const vxMaterial*) override {
        return CM_TRACE_MODEL_HANDLE;
    }
    bool TrmFromModel(const char*, vxTraceModel&) override { return false; }
    const char* GetModelName(vxCollisionModelHandle) const override { return nullptr; }
    bool GetModelBounds(vxCollisionModelHandle, vxBounds& bounds) const override {
        bounds = vxBounds(vxVec3(-4096, -4096, -4096), vxVec3(4096, 4096, 4096));
        return true;
    }
    bool GetModelContents(vxCollisionModelHandle, int& contents) const override {
        contents = 1;
        return true;
    }
    bool GetModelVertex(vxCollisionModelHandle, int, vxVec3&) const override { return false; }
    bool GetModelEdge(vxCollisionModelHandle, int, vxVec3&, vxVec3&) const override { return false; }
    bool GetModelPolygon(vxCollisionModelHandle, int, vxFixedWinding&) const override { return false; }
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
    void Rotation(vxTraceResult* results, const vxVec3& start, const vxRotation&, const vxTraceModel*,
                  const vxMat3& trmAxis, int, vxCollisionModelHandle, const vxVec3&, const vxMat3&) override {
        *results = vxTraceResult();
        results->fraction = 1.0f;
        results->endpos = start;
        results->endAxis = trmAxis;
    }
    int Contents(const vxVec3&, const vxTraceModel*, const vxMat3&, int, vxCollisionModelHandle, const vxVec3&,
                 const vxMat3&) override {
        return 0;
    }
    int Contacts(vxContactInfo*, int, const vxVec3&, const vxVec6&, float, const vxTraceModel*, const vxMat3&, int,
                 vxCollisionModelHandle, const vxVec3&, const vxMat3&) override {
        return 0;
    }
    void DebugOutput(const vxVec3&) override {}
    void DrawModel(vxCollisionModelHandle, const vxVec3&, const vxMat3&, const vxVec3&, float) override {}
    void ModelInfo(vxCollisionModelHandle) override {}
    void ListModels() override {}
    bool WriteCollisionModelForMapEntity(const vxMapEntity*, const char*, bool) override { return false; }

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
class vxFuzzCVar : public vxCVar {
public:
    explicit vxFuzzCVar(float v) {
        integerValue = static_cast<int>(v);
        floatValue = v;
        internalVar = this;
    }
};
vxFuzzCVar monstersOn(1.0f);
vxFuzzCVar defaultGravity(1066.0f);
vxFuzzCVar flashesOn(1.0f);

vxTwoRooms twoRooms;
vxScriptProgram program;
vxEmptyScriptDefsFiles defsFiles;
vxDeclManagerDouble noDecls;

// The script object with the monster's twenty variables.
std::string MonsterScript() {
    static const char* const VARS[] = {
        "AI_TALK",          "AI_DAMAGE",           "AI_PAIN",       "AI_SPECIAL_DAMAGE", "AI_DEAD",
        "AI_ENEMY_VISIBLE", "AI_ENEMY_IN_FOV",     "AI_ENEMY_DEAD", "AI_MOVE_DONE",      "AI_ONGROUND",
        "AI_ACTIVATED",     "AI_FORWARD",          "AI_JUMP",       "AI_BLOCKED",        "AI_DEST_UNREACHABLE",
        "AI_HIT_ENEMY",     "AI_OBSTACLE_IN_PATH", "AI_PUSHED",     "AI_INHIBIT_ATTACK", "AI_INHIBIT_MOVE",
    };
    std::string text = "object monster_demo {\n";
    for (const char* var : VARS) {
        text += std::string(std::string(var) == "AI_SPECIAL_DAMAGE" ? "    float " : "    boolean ") + var + ";\n";
    }
    text += "    void init();\n    void state_Killed();\n};\n";
    text += "void monster_demo::init() { }\nvoid monster_demo::state_Killed() { }\n";
    // An object missing a variable, for the game error of the link.
    text += "object monster_short {\n    boolean AI_TALK;\n    void init();\n};\nvoid monster_short::init() { }\n";
    return text;
}

const char* const KEYS[] = {
    "team",
    "rank",
    "fly_offset",
    "fly_speed",
    "fly_bob_strength",
    "melee_range",
    "turn_rate",
    "talks",
    "npc_name",
    "animate_z",
    "kick_force",
    "ignore_obstacles",
    "blockedRadius",
    "blockedMoveTime",
    "num_cinematics",
    "noDamage",
    "disable_moving",
    "look_min",
    "look_max",
    "look_joint head",
    "look_joint chest",
    "eye_turn_min",
    "eye_turn_max",
    "eye_focus_rate",
    "focus_align_time",
    "bone_focus",
    "bone_orientation",
    "bone_flytilt",
    "def_projectile",
    "useBoneAxis",
    "smokeParticleSystem",
    "smokeParticleSystem2",
    "hide",
    "teleport",
    "trigger_anim",
    "health",
    "noStats",
    "spawner",
    "fireMode",
    "noMove",
    "mass",
    "big_monster",
    "use_combat_bbox",
    "team_non_solid",
    "flashColor",
    "flashRadius",
    "flashTime",
    "use_aas",
    "gravityDir",
    "isXlocked",
    "updXlock",
    "attack_accuracy",
    "attack_cone",
    "projectile_spread",
    "num_projectiles",
    "noaim",
    "def_drops",
    "def_drops2",
    "score",
    "touchofdeath",
    "chatter_min",
    "chatter_max",
    "chatter_combat_min",
    "chatter_combat_max",
    "snd_chatter",
    "no_idle_chatter",
    "pain_delay",
    "pain_threshold",
    "fov",
    "eye_height",
    "mins",
    "maxs",
    "size",
    "angle",
    "scriptobject",
    "wake_on_flashlight",
    "projectile_height_to_distance_ratio",
    "fly_seek_scale",
    "xlock_gap",
    "gravity",
};
const int NUM_KEYS = sizeof(KEYS) / sizeof(KEYS[0]);

const char* const VALUES[] = {
    "0",
    "1",
    "-1",
    "2",
    "3",
    "4",
    "0.5",
    "-0.25",
    "100",
    "1e30",
    "-1e30",
    "nan",
    "inf",
    "",
    "x",
    "64",
    "1000000",
    "-64 -64 0",
    "64 64 128",
    "16 16 72",
    "0 0 0",
    "0 0 1",
    "nan 0 0",
    "1e30 1e30 1e30",
    "-90 -180 0",
    "80 75 0",
    // joints
    "flash",
    "head",
    "origin",
    "chest",
    "nojoint",
    // navigation
    "aas48",
    "aas_none",
    "aas96",
    // particles on joints
    "smoke-flash",
    "smoke-",
    "-flash",
    "-",
    "smoke--head",
    "smoke",
    "a-b-c",
    // definitions
    "projectile_fuzz",
    "damage_fuzz",
    "melee_fuzz",
    "fuzz_ent",
    "no_def",
    "monster_demo",
    "monster_short",
};
const int NUM_VALUES = sizeof(VALUES) / sizeof(VALUES[0]);

void Start() {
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

struct vxInput {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    bool More() const { return pos < size; }
    float Coord() { return static_cast<float>(static_cast<int8_t>(Byte())) * 4.0f; }
    vxVec3 Point() {
        const float x = Coord();
        const float y = Coord();
        return vxVec3(x, y, static_cast<float>(Byte()));
    }
    // A value from the vocabulary, or a short text of the input's own.
    std::string Value() {
        const int pick = Byte();
        if (pick < 224) {
            return VALUES[pick % NUM_VALUES];
        }
        std::string text;
        const int length = Byte() % 16;
        for (int c = 0; c < length; c++) {
            text += static_cast<char>(Byte() | 1);
        }
        return text;
    }
};

// The definitions the monster reaches, made from the input.
void SeedDefinitions(vxInput& in) {
    vxDict& proj = fuzzGame.defs["projectile_fuzz"];
    proj.Clear();
    proj.Set("spawnclass", (in.Byte() & 7) ? "vxProjectile" : "vxFuzzEntity");
    proj.Set("velocity", (in.Value() + " 0 " + in.Value()).c_str());
    proj.Set("gravity", in.Value().c_str());
    proj.Set("def_damage", "damage_fuzz");
    proj.Set("mins", "-2 -2 -2");
    proj.Set("maxs", "2 2 2");
    vxDict& damage = fuzzGame.defs["damage_fuzz"];
    damage.Clear();
    damage.Set("damage", in.Value().c_str());
    damage.Set("kickDir", in.Value().c_str());
    damage.Set("knockback", in.Value().c_str());
    vxDict& melee = fuzzGame.defs["melee_fuzz"];
    melee.Clear();
    melee.Set("damage", in.Value().c_str());
    melee.Set("kickDir", "1 0 0");
}

vxAI* SpawnMonster(const char* name, const char* origin, vxInput& in, int pairs) {
    vxDict args;
    args.Set("classname", "monster_demo");
    args.Set("name", name);
    args.Set("origin", origin);
    args.Set("scriptobject", "monster_demo");
    args.Set("health", "100");
    args.Set("eye_height", "56");
    args.Set("use_aas", "aas48");
    args.Set("mins", "-16 -16 0");
    args.Set("maxs", "16 16 72");
    args.Set("team", "1");
    args.Set("def_projectile", "projectile_fuzz");
    for (int i = 0; i < pairs; i++) {
        const char* key = KEYS[in.Byte() % NUM_KEYS];
        args.Set(key, in.Value().c_str());
    }
    vxEntity* ent = nullptr;
    fuzzGame.SpawnEntityFromDict(args, &ent);
    return ent && ent->IsOfClass(vxAI::Type) ? static_cast<vxAI*>(ent) : nullptr;
}

// The class records from the class root up (the entity base among them) that keep a record of
// their own, base last.
int AllOwnRecords(const vxClass* obj, const vxClassRecord* records[8]) {
    int count = 0;
    for (const vxClassRecord* type = obj->GetType(); type != &vxClass::Type && count < 8; type = type->super) {
        if (type->Restore != type->super->Restore) {
            records[count++] = type;
        }
    }
    return count;
}

// The records of the entities, with where the monster's own record starts.
std::vector<char> SaveRecords(const std::vector<vxEntity*>& ents, size_t* aiRecordAt) {
    vxFile_Memory saved("save");
    {
        vxSaveGame savefile(&saved);
        for (vxEntity* ent : ents) {
            savefile.AddObject(ent);
        }
        savefile.WriteObjectTable();
        for (vxEntity* ent : ents) {
            const vxClassRecord* records[8];
            for (int i = AllOwnRecords(ent, records) - 1; i >= 0; i--) {
                if (records[i] == &vxAI::Type && aiRecordAt) {
                    *aiRecordAt = static_cast<size_t>(saved.Tell());
                }
                (ent->*(records[i]->Save))(&savefile);
            }
        }
    }
    saved.MakeReadOnly();
    std::vector<char> bytes(static_cast<size_t>(saved.Length()));
    saved.Read(bytes.data(), saved.Length());
    return bytes;
}

// Restores the bytes into fresh objects; with `again` the restored objects are saved again.
bool RestoreRecords(const std::vector<char>& bytes, std::vector<char>* again, size_t* aiRecordAt) {
    vxFile_Memory file("save", bytes.data(), static_cast<int>(bytes.size()));
    vxRestoreGame savefile(&file);
    try {
        savefile.CreateObjects();
        for (int i = 1; i < savefile.NumObjects(); i++) {
            const vxClassRecord* records[8];
            vxClass* obj = savefile.GetObject(i);
            for (int r = AllOwnRecords(obj, records) - 1; r >= 0; r--) {
                (obj->*(records[r]->Restore))(&savefile);
            }
        }
    } catch (const vxFuzzError&) {
        return false;  // the error path has deleted the objects
    }
    if (again) {
        std::vector<vxEntity*> restored;
        for (int i = 1; i < savefile.NumObjects(); i++) {
            restored.push_back(static_cast<vxEntity*>(savefile.GetObject(i)));
        }
        *again = SaveRecords(restored, aiRecordAt);
    }
    savefile.DeleteObjects();
    return true;
}

void SaveAndRestore(vxInput& in, vxAI* m) {
    size_t firstAt = 0;
    size_t againAt = 0;
    const std::vector<char> bytes = SaveRecords({m}, &firstAt);
    std::vector<char> again;
    if (!RestoreRecords(bytes, &again, &againAt)) {
        fprintf(stderr, "a clean record was refused: %s\n", fuzzGame.lastError);
        __builtin_trap();
    }
    // The entity number and the figure of a restored entity outside the game's table differ;
    // the monster's own record must not.
    if (again.size() - againAt != bytes.size() - firstAt ||
        memcmp(again.data() + againAt, bytes.data() + firstAt, bytes.size() - firstAt) != 0) {
        fprintf(stderr, "the monster's record saved again differs\n");
        __builtin_trap();
    }
    std::vector<char> mutated = bytes;
    const int mutations = in.Byte() % 6;
    for (int i = 0; i < mutations && !mutated.empty(); i++) {
        const size_t at = (static_cast<size_t>(in.Byte()) << 8 | static_cast<size_t>(in.Byte())) % mutated.size();
        mutated[at] = static_cast<char>(in.Byte());
    }
    if ((in.Byte() & 3) == 0 && mutated.size() > 1) {
        mutated.resize(mutated.size() - 1 - static_cast<size_t>(in.Byte()) % (mutated.size() - 1));
    }
    if (mutations > 0 || mutated.size() != bytes.size()) {
        RestoreRecords(mutated, nullptr, nullptr);
    }
}

const char* const JOINTS[] = {"", "flash", "head", "nojoint"};

void FightCommand(vxAI* m, vxAI* other, vxInput& in) {
    const vxVec3 p = in.Point();
    switch (in.Byte() % 16) {
        case 0: m->SetEnemy(other); break;
        case 1: m->ClearEnemy(); break;
        case 2: m->LaunchProjectile(JOINTS[in.Byte() % 4], in.Byte() & 1 ? other : nullptr, in.Byte() & 1); break;
        case 3: m->CreateProjectile(m->PhysicsObject()->GetOrigin() + p, vxVec3(1, 0, 0)); break;
        case 4: m->RemoveProjectile(); break;
        case 5: m->BeginAttack(in.Byte() & 1 ? "melee_fuzz" : "attack"); break;
        case 6: m->EndAttack(); break;
        case 7: m->AttackMelee(in.Byte() & 1 ? "melee_fuzz" : "no_def"); break;
        case 8: m->DirectDamage(in.Byte() & 1 ? "damage_fuzz" : "no_def", other); break;
        case 9: (void)m->TestMelee(); break;
        case 10: m->Damage(other, other, p, "damage_fuzz", static_cast<float>(in.Byte()) / 32.0f, -1); break;
        case 11: m->Killed(other, other, in.Byte(), p, 0); break;
        case 12: m->PlayChatter(); break;
        case 13: m->Activate(in.Byte() & 1 ? other : nullptr); break;
        case 14: m->ApplyImpulse(other, 0, m->PhysicsObject()->GetOrigin(), p * 100.0f); break;
        default: {
            const int var = in.Byte() % NUM_AI_SCRIPT_VARS;
            if (var == AI_VAR_SPECIAL_DAMAGE) {
                *m->ScriptFloat(var) = static_cast<float>(in.Byte());
            } else {
                *m->ScriptBool(var) = in.Byte() & 1;
            }
            break;
        }
    }
}

bool Finite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void Fight(vxInput& in) {
    SeedDefinitions(in);
    vxAI* m = SpawnMonster("m", "0 0 1", in, in.Byte() % 12);
    vxAI* other = SpawnMonster("o", "384 32 1", in, 0);
    if (!m || !other) {
        return;  // "g_monsters" or a key removed one, as the map would
    }
    SaveAndRestore(in, m);
    for (int tic = 0; tic < 300; tic++) {
        try {
            if (in.More() && (in.Byte() & 3) == 0) {
                FightCommand(m, other, in);
            }
        } catch (const vxFuzzError&) {
        }
        fuzzGame.previousTime = fuzzGame.time;
        fuzzGame.time += 16;
        try {
            if (fuzzGame.entities[MAX_CLIENTS] == m) {
                m->Think();
            }
            vxEvent::ServiceEvents();
        } catch (const vxFuzzError&) {
        }
        if (fuzzGame.entities[MAX_CLIENTS] != m) {
            return;  // removed by its own events
        }
        if (!Finite(m->PhysicsObject()->GetOrigin())) {
            fprintf(stderr, "the monster's origin is not finite\n");
            __builtin_trap();
        }
    }
}

vxVec2 Flat(const vxVec3& v) { return vxVec2(v.x, v.y); }

// A box outline with its inside on the right of each edge, as the obstacle collector makes them.
vxPathObstacle Box(const vxVec2& mins, const vxVec2& maxs, vxEntity* ent) {
    vxPathObstacle ob;
    ob.winding.AddPoint(vxVec2(mins.x, mins.y));
    ob.winding.AddPoint(vxVec2(mins.x, maxs.y));
    ob.winding.AddPoint(vxVec2(maxs.x, maxs.y));
    ob.winding.AddPoint(vxVec2(maxs.x, mins.y));
    ob.winding.GetBounds(ob.bounds);
    ob.entity = ent;
    return ob;
}

void Paths(vxInput& in) {
    vxAI* m = SpawnMonster("m", "0 0 1", in, 0);
    if (!m) {
        return;
    }
    // Actors standing about as the obstacles of the entity search.
    const int actors = in.Byte() % 4;
    for (int i = 0; i < actors; i++) {
        const vxVec3 at = in.Point();
        char origin[64];
        snprintf(origin, sizeof(origin), "%g %g 1", at.x, at.y);
        SpawnMonster(("a" + std::to_string(i)).c_str(), origin, in, 0);
    }
    while (in.More()) {
        const int op = in.Byte() % 3;
        const vxVec3 start = in.Point();
        const vxVec3 other = in.Point();
        if (op == 0) {
            const int total = static_cast<int>(static_cast<int16_t>(in.Byte() << 8 | in.Byte()));
            const int frame = static_cast<int>(static_cast<int8_t>(in.Byte())) * 8;
            const int stop = in.Byte() & 7;
            vxMovePrediction prediction{};
            vxAI::PredictPath(in.Byte() & 1 ? m : nullptr, nullptr, start, other * 4.0f, total, frame, stop,
                              prediction);
            if (!Finite(prediction.endPos) || !Finite(prediction.endVelocity)) {
                fprintf(stderr, "a predicted move ends at a point that is not finite\n");
                __builtin_trap();
            }
        } else if (op == 1) {
            vxAvoidancePath path{};
            vxAI::FindPathAroundObstacles(m->PhysicsObject(), nullptr, m, start, other, path);
            if (!Finite(path.seekPos)) {
                __builtin_trap();
            }
        } else {
            vxPathObstacle obstacles[8];
            const int count = in.Byte() % 9;
            for (int i = 0; i < count; i++) {
                const vxVec3 a = in.Point();
                const vxVec2 size(static_cast<float>(in.Byte() % 64), static_cast<float>(in.Byte() % 64));
                obstacles[i] = Box(Flat(a), Flat(a) + size, i & 1 ? m : nullptr);
            }
            const vxVec2 region[2] = {vxVec2(-1024, -1024), vxVec2(1024, 1024)};
            vxVec2 point = Flat(start);
            int obstacle = -1;
            int edge = -1;
            GetPointOutsideObstacles(obstacles, count, point, &obstacle, &edge);
            vxAvoidancePath path{};
            FindPathAroundObstacles2D(obstacles, count, region, Flat(start), Flat(other), start.z, Flat(other - start),
                                      path);
            if (!Finite(path.seekPos) || pathNodeAllocator.LiveNodes() != 0) {
                fprintf(stderr, "a path round boxes left live nodes or a seek point not finite\n");
                __builtin_trap();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    fuzzGame.spawnCount = 1;
    fuzzGame.firstFreeEntityIndex = MAX_CLIENTS;
    fuzzGame.numEntities = MAX_CLIENTS;
    fuzzGame.time = fuzzGame.previousTime = 1000;
    fuzzGame.random.SetSeed(static_cast<int>(size));
    fuzzGame.clip.Init();
    vxInput in{data, size};
    try {
        if (in.Byte() & 1) {
            Paths(in);
        } else {
            Fight(in);
        }
    } catch (const vxFuzzError&) {
    }
    RemoveFuzzEntities();
    fuzzGame.clip.Shutdown();
    return 0;
}
