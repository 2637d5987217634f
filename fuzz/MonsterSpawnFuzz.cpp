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

#include "framework/files/File.h"
#include "fuzz/MonsterFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/ai/ObstacleAvoidance.h"

namespace {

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
    static bool started = (StartMonsterFuzz(), true);
    (void)started;
    StartFuzzRun(size);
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
