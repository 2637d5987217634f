// libFuzzer target for the monster's script events, the hurler's two and the liquid's touches and
// collisions. In the two rooms stand the demo monster, a hurler, a second monster as the enemy,
// a dead monster, a crate that is no actor, a moveable to throw, a pool of liquid round the demo
// monster, and the number of an entity already removed. Each event of the monster's table and
// the hurler's is called by a script thread: a compiled function per event passes it the globals
// the input fills with arguments (none, dead and removed entities; negative, huge and NaN numbers;
// unknown joints, anims and definitions; empty, long and raw strings). Between calls the input
// hits the liquid with seeded colliders, speeds, masses and splash sizes, and runs tics of the
// monsters' think and the event queue, which also wakes threads waiting on multi-frame events.
// A game error is caught here, as the map would end the thread and go on; a crash, a hang, a
// leak, a thread left over or undefined behaviour is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/geometry/TraceModel.h"
#include "fuzz/MonsterFuzzSupport.h"
#include "game/ai/AIHurler.h"
#include "game/items/Liquid.h"
#include "game/movers/Moveable.h"
#include "game/script/ScriptInterpreter.h"
#include "game/script/ScriptThread.h"
#include "game/script/ScriptTypes.h"

namespace {

const int MAX_ARGS = 5;  // the hurler's choice takes five

// The two rooms, where every model a moveable names is a box.
class vxRoomsWithBoxes : public vxTwoRooms {
public:
    bool TrmFromModel(const char*, vxTraceModel& trm) override {
        trm.SetupBox(vxBounds(vxVec3(-8, -8, -8), vxVec3(8, 8, 8)));
        return true;
    }
};
vxRoomsWithBoxes roomsWithBoxes;

// The event tables called: the monster's, then the hurler's own.
std::vector<const vxEventDef*> events;

// What the compiled functions read and write.
struct vxCallGlobals {
    int* self;
    float* floats[MAX_ARGS];
    float* vectors[MAX_ARGS];
    char* strings[MAX_ARGS];
    int* entities[MAX_ARGS];
};
vxCallGlobals globals;
std::vector<const vxScriptFunction*> callers;  // one per event, null where a script cannot call it

const char* ScriptTypeOf(char letter) {
    switch (letter) {
        case 'd':
        case 'f': return "float";
        case 'v': return "vector";
        case 's': return "string";
        case 'e':
        case 'E': return "entity";
        default: return "void";
    }
}

const char* GlobalOf(char letter) {
    switch (letter) {
        case 'v': return "fz_v";
        case 's': return "fz_s";
        case 'e':
        case 'E': return "fz_e";
        default: return "fz_f";
    }
}

// Internal names and trace arguments cannot come from a script: those are called from here.
bool ScriptCallable(const vxEventDef* ev) {
    return ev->GetName()[0] != '<' && !strchr(ev->GetArgFormat(), D_EVENT_TRACE);
}

// The declarations, the globals and a caller per event.
std::string CallScript() {
    std::string text = "entity fz_self;\nfloat fz_rf;\nvector fz_rv;\nstring fz_rs;\nentity fz_re;\n";
    for (int i = 0; i < MAX_ARGS; i++) {
        const std::string n = std::to_string(i);
        text += "float fz_f" + n + ";\nvector fz_v" + n + ";\nstring fz_s" + n + ";\nentity fz_e" + n + ";\n";
    }
    for (size_t i = 0; i < events.size(); i++) {
        const vxEventDef* ev = events[i];
        if (!ScriptCallable(ev)) {
            continue;
        }
        const char* format = ev->GetArgFormat();
        const char returns = ev->GetReturnType();
        std::string parms;
        std::string args;
        for (int a = 0; format[a]; a++) {
            parms += std::string(a ? ", " : "") + ScriptTypeOf(format[a]) + " p" + std::to_string(a);
            args += std::string(a ? ", " : "") + GlobalOf(format[a]) + std::to_string(a);
        }
        text += std::string("scriptEvent ") + ScriptTypeOf(returns) + " " + ev->GetName() + "(" + parms + ");\n";
        std::string target;
        switch (returns) {
            case 'd':
            case 'f': target = "fz_rf = "; break;
            case 'v': target = "fz_rv = "; break;
            case 's': target = "fz_rs = "; break;
            case 'e': target = "fz_re = "; break;
            default: break;
        }
        text +=
            "void fz_call" + std::to_string(i) + "() { " + target + "fz_self." + ev->GetName() + "(" + args + "); }\n";
    }
    return text;
}

vxScriptVarDef* Global(const vxTypeDef* type, const std::string& name) {
    vxScriptVarDef* def = program.GetDef(type, name.c_str(), &defNamespace);
    if (!def) {
        fprintf(stderr, "the call script has no global '%s'\n", name.c_str());
        __builtin_trap();
    }
    return def;
}

void Start() {
    StartMonsterFuzz();
    collisionModelManager = &roomsWithBoxes;
    fuzzGame.defs["monster_hurler"].Set("spawnclass", "vxAI_Hurler");
    fuzzGame.defs["moveable_fuzz"].Set("spawnclass", "vxMoveable");
    fuzzGame.defs["liquid_fuzz"].Set("spawnclass", "vxLiquid");
    fuzzGame.defs["damage_fuzz"].Set("damage", "10");
    fuzzGame.defs["melee_fuzz"].Set("damage", "5");
    fuzzGame.defs["melee_fuzz"].Set("kickDir", "1 0 0");
    vxDict& proj = fuzzGame.defs["projectile_fuzz"];
    proj.Set("def_damage", "damage_fuzz");
    proj.Set("velocity", "300 0 0");
    proj.Set("mins", "-2 -2 -2");
    proj.Set("maxs", "2 2 2");
    for (const vxEventCallback* cb = vxAI::eventCallbacks; cb->event; cb++) {
        events.push_back(cb->event);
    }
    for (const vxEventCallback* cb = vxAI_Hurler::eventCallbacks; cb->event; cb++) {
        events.push_back(cb->event);
    }
    const std::string script = CallScript();
    if (!program.CompileText("event_calls.script", script.c_str(), false)) {
        fprintf(stderr, "the call script does not compile: %s\n", fuzzGame.lastError);
        __builtin_trap();
    }
    globals.self = Global(&typeEntity, "fz_self")->value.intPtr;
    for (int i = 0; i < MAX_ARGS; i++) {
        const std::string n = std::to_string(i);
        globals.floats[i] = Global(&typeFloat, "fz_f" + n)->value.floatPtr;
        globals.vectors[i] = Global(&typeVector, "fz_v" + n)->value.floatPtr;
        globals.strings[i] = Global(&typeString, "fz_s" + n)->value.stringPtr;
        globals.entities[i] = Global(&typeEntity, "fz_e" + n)->value.intPtr;
    }
    for (size_t i = 0; i < events.size(); i++) {
        callers.push_back(ScriptCallable(events[i]) ? program.FindFunction(("fz_call" + std::to_string(i)).c_str())
                                                    : nullptr);
        if (ScriptCallable(events[i]) && !callers.back()) {
            __builtin_trap();
        }
    }
}

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();
const float FLOATS[] = {0.0f,  1.0f,   -1.0f, 0.5f, 16.0f, -64.0f,        90.0f,          360.0f,
                        1e30f, -1e30f, NaN,   INF,  -INF,  2147483648.0f, -2147483649.0f, 1e-30f};
const int NUM_FLOATS = sizeof(FLOATS) / sizeof(FLOATS[0]);

const std::string LONG_TEXT(400, 'x');
const char* const STRINGS[] = {"",
                               "idle",
                               "walk",
                               "run",
                               "attack",
                               "melee_fuzz",
                               "damage_fuzz",
                               "projectile_fuzz",
                               "no_def",
                               "no_such_anim",
                               "flash",
                               "head",
                               "origin",
                               "nojoint",
                               "monster_demo",
                               "fuzz_ent",
                               "info_player_start",
                               "moveable_fuzz",
                               "%s%n%d",
                               LONG_TEXT.c_str()};
const int NUM_STRINGS = sizeof(STRINGS) / sizeof(STRINGS[0]);

// The cast by slot: the demo monster, the hurler, the enemy, the dead monster, the crate, the
// moveable, the pool; then the removed entity's reference and two out of the table.
enum { CAST_M, CAST_HURLER, CAST_ENEMY, CAST_DEAD, CAST_CRATE, CAST_MOVEABLE, CAST_POOL, NUM_CAST };
vxEntityPtr<vxEntity> cast[NUM_CAST];
int removedRef = 0;

struct vxInput {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    bool More() const { return pos < size; }
    float Float() {
        const uint8_t pick = Byte();
        if (pick < 128) {
            return FLOATS[pick % NUM_FLOATS];
        }
        if (pick < 240) {
            return static_cast<float>(static_cast<int8_t>(Byte())) * 8.0f;
        }
        uint32_t bits = 0;
        for (int i = 0; i < 4; i++) {
            bits |= static_cast<uint32_t>(Byte()) << (8 * i);
        }
        float f;
        memcpy(&f, &bits, sizeof(f));
        return f;
    }
    // A vocabulary string, or up to 160 bytes of the input's own.
    void Text(char* out) {
        const uint8_t pick = Byte();
        if (pick < 224) {
            vxStr::Copynz(out, STRINGS[pick % NUM_STRINGS], MAX_STRING_LEN);
            return;
        }
        const int length = Byte() % 160;
        std::string text;
        for (int i = 0; i < length && More(); i++) {
            text += static_cast<char>(Byte() | 1);
        }
        vxStr::Copynz(out, text.c_str(), MAX_STRING_LEN);
    }
    // A script entity reference: none, one of the cast, the removed one or out of the table.
    int EntityRef() {
        const int pick = Byte() % (NUM_CAST + 4);
        if (pick < NUM_CAST) {
            const vxEntity* ent = cast[pick].GetEntity();
            return vxInterpreter::ReferenceTo(ent);
        }
        switch (pick - NUM_CAST) {
            case 0: return removedRef;
            case 1: return MAX_GENTITIES + 7;
            case 2: return -3;
            default: return 0;
        }
    }
};

vxEntity* Spawn(const char* classname, const char* name, const char* origin,
                std::initializer_list<std::pair<const char*, const char*>> keys) {
    vxDict args;
    args.Set("classname", classname);
    args.Set("name", name);
    args.Set("origin", origin);
    for (const auto& kv : keys) {
        args.Set(kv.first, kv.second);
    }
    vxEntity* ent = nullptr;
    try {
        fuzzGame.SpawnEntityFromDict(args, &ent);
    } catch (const vxFuzzError&) {
        return nullptr;
    }
    return ent;
}

vxEntity* SpawnMonster(const char* classname, const char* name, const char* origin, const char* team) {
    return Spawn(classname, name, origin,
                 {{"scriptobject", "monster_demo"},
                  {"health", "100"},
                  {"eye_height", "56"},
                  {"mins", "-16 -16 0"},
                  {"maxs", "16 16 72"},
                  {"team", team},
                  {"def_projectile", "projectile_fuzz"}});
}

void SpawnCast() {
    // The removed entity takes the first free slot, so its reference is the same each run.
    if (vxEntity* gone = Spawn("fuzz_ent", "gone", "0 0 400", {})) {
        removedRef = vxInterpreter::ReferenceTo(gone);
        delete gone;
    }
    cast[CAST_M] = SpawnMonster("monster_demo", "m", "0 0 1", "1");
    cast[CAST_HURLER] = SpawnMonster("monster_hurler", "h", "128 -64 1", "1");
    cast[CAST_ENEMY] = SpawnMonster("monster_demo", "o", "384 32 1", "0");
    cast[CAST_DEAD] = SpawnMonster("monster_demo", "dead", "-128 96 1", "0");
    cast[CAST_CRATE] = Spawn("fuzz_ent", "crate", "64 64 0", {{"size", "16 16 16"}});
    cast[CAST_MOVEABLE] = Spawn("moveable_fuzz", "barrel", "160 -96 16",
                                {{"mins", "-8 -8 -16"}, {"maxs", "8 8 16"}, {"model", "models/box"}});
    cast[CAST_POOL] = Spawn("liquid_fuzz", "pool", "0 0 0", {{"mins", "-96 -96 0"}, {"maxs", "96 96 24"}});
    if (vxEntity* dead = cast[CAST_DEAD].GetEntity()) {
        try {
            static_cast<vxAI*>(dead)->Killed(nullptr, nullptr, 200, vxVec3(1, 0, 0), 0);
        } catch (const vxFuzzError&) {
        }
    }
}

// The hurler answers the monster's events too; the demo monster drops the hurler's.
vxEntity* Receiver(vxInput& in) {
    static const int RECEIVERS[4] = {CAST_M, CAST_HURLER, CAST_HURLER, CAST_DEAD};
    return cast[RECEIVERS[in.Byte() % 4]].GetEntity();
}

// Deletes the thread of that number if it is still about, as a script error leaves it.
void DropThread(int number) {
    if (vxThread* thread = vxThread::GetThread(number)) {
        delete thread;
    }
}

std::vector<int> threads;  // the numbers of the threads this input started

void CallFromScript(vxInput& in, int index, vxEntity* self) {
    const char* format = events[index]->GetArgFormat();
    for (int a = 0; format[a] && a < MAX_ARGS; a++) {
        switch (format[a]) {
            case 'd':
            case 'f': *globals.floats[a] = in.Float(); break;
            case 'v':
                for (int c = 0; c < 3; c++) {
                    globals.vectors[a][c] = in.Float();
                }
                break;
            case 's': in.Text(globals.strings[a]); break;
            default: *globals.entities[a] = in.EntityRef(); break;
        }
    }
    *globals.self = vxInterpreter::ReferenceTo(self);
    vxThread* thread = new vxThread(callers[index]);
    const int number = thread->GetThreadNum();
    threads.push_back(number);
    try {
        thread->Execute();
    } catch (const vxFuzzError&) {
        DropThread(number);
    }
}

// The three the script cannot name, called as the game itself would.
void CallDirect(vxInput& in, const vxEventDef* ev, vxEntity* self) {
    if (!self) {
        return;
    }
    try {
        if (strchr(ev->GetArgFormat(), D_EVENT_TRACE)) {
            vxTraceResult trace{};
            trace.c.point = vxVec3(in.Float(), in.Float(), in.Float());
            trace.c.entityNum = self->entityNumber;
            vxEntity* other = cast[in.Byte() % NUM_CAST].GetEntity();
            self->ProcessEventNow2(ev, other, &trace);
        } else {
            self->ProcessEventNow(ev);
        }
    } catch (const vxFuzzError&) {
    }
}

void CallEvent(vxInput& in) {
    const int index = in.Byte() % static_cast<int>(events.size());
    const vxEventDef* ev = events[index];
    vxEntity* self = Receiver(in);
    if (callers[index]) {
        CallFromScript(in, index, self);
    } else {
        CallDirect(in, ev, self);
    }
}

const char* const WATER_SIZES[] = {"-1", "0", "1", "2", "3", "7", "x", ""};

// A collider hits the pool, or an actor's touch reaches it, at a seeded speed and mass.
void HitLiquid(vxInput& in) {
    vxEntity* pool = cast[CAST_POOL].GetEntity();
    if (!pool) {
        return;
    }
    vxLiquid* liquid = static_cast<vxLiquid*>(pool);
    const int pick = in.Byte() % (NUM_CAST + 2);
    vxEntity* collider = pick < NUM_CAST ? cast[pick].GetEntity() : nullptr;
    vxTraceResult trace{};
    trace.fraction = 0.5f;
    trace.c.point = vxVec3(in.Float(), in.Float(), in.Float());
    trace.c.entityNum = collider ? collider->entityNumber : (pick == NUM_CAST ? ENTITYNUM_WORLD : ENTITYNUM_NONE);
    if (collider) {
        collider->spawnArgs.Set("water_size", WATER_SIZES[in.Byte() % 8]);
        if ((in.Byte() & 3) == 0 && collider->PhysicsObject()) {
            collider->PhysicsObject()->SetMass(in.Float());
        }
    }
    const vxVec3 velocity(in.Float(), in.Float(), in.Float());
    try {
        if (in.Byte() & 1) {
            liquid->Collide(trace, velocity);
        } else {
            liquid->ProcessEventNow2(&EV_Touch, collider, &trace);
        }
    } catch (const vxFuzzError&) {
    }
}

void RunTics(int tics) {
    for (int tic = 0; tic < tics; tic++) {
        fuzzGame.previousTime = fuzzGame.time;
        fuzzGame.time += 16;
        for (const vxEntityPtr<vxEntity>& member : cast) {
            vxEntity* ent = member.GetEntity();
            if (ent && ent->IsOfClass(vxAI::Type)) {
                try {
                    ent->Think();
                } catch (const vxFuzzError&) {
                }
            }
        }
        try {
            vxEvent::ServiceEvents();
        } catch (const vxFuzzError&) {
            // A thread the error stopped waits for nothing more; the end of the input deletes it.
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    StartFuzzRun(size);
    threads.clear();
    SpawnCast();
    vxInput in{data, size};
    for (int op = 0; op < 256 && in.More(); op++) {
        const int what = in.Byte() % 8;
        if (what < 5) {
            CallEvent(in);
        } else if (what < 7) {
            HitLiquid(in);
        } else {
            RunTics(1 + in.Byte() % 8);
        }
    }
    RunTics(4);
    for (int number : threads) {
        DropThread(number);
    }
    RemoveFuzzEntities();
    if (vxThread::NumThreads() != 0) {
        fprintf(stderr, "a thread outlived the entities\n");
        __builtin_trap();
    }
    fuzzGame.clip.Shutdown();
    return 0;
}
