// libFuzzer target for the bot's script events. The input defines up to five weapons (each bound
// to a joint of a four-joint figure or to one it lacks, with or without a projectile, and with
// seeded clip, fire mode, priority, balancing and flash keys), spawns a bot carrying them with
// seeded enable keys and initial weapon beside an unarmed bot as its enemy and a squad, saves
// the bot, restores the record and saves it again (the bot's and the monster's records must come
// back byte-equal; after the events the bot's own), then calls the bot's and the squad's events with seeded arguments
// (indices -2 to 40, none entities, NaN and huge times, unknown names) between tics of its think. A game error is
// caught here, as the map would end; a crash, a leak or undefined behaviour is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/simd/Simd.h"
#include "framework/files/File.h"
#include "fuzz/EntityFuzzSupport.h"
#include "fuzz/ProjectileFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/ai/AIBot.h"
#include "game/script/ScriptProgram.h"
#include "renderer/ModelManager.h"
#include "tests/support/BotScriptObject.h"
#include "tests/support/EmptyScriptDefsFiles.h"
#include "tests/support/ModelDefDoubles.h"
#include "tests/support/ModelManagerDouble.h"

// The figure model double frees no surfaces: none are built here.
void R_FreeStaticTriSurfNow(triSurf_t*) {}

namespace {

const int MAX_WEAPONS = 5;

vxFuzzCVar monstersOn(1.0f);
vxFuzzCVar defaultGravity(1066.0f);
vxFuzzCVar flashesOn(1.0f);

vxEmptyCollisionWorld noWorld;
vxScriptProgram program;
vxEmptyScriptDefsFiles defsFiles;
vxModelDeclsDouble modelDecls;
vxModelManagerDouble models;
vxFigureModel* figure = nullptr;  // lives as long as the program

const char* const JOINTS[] = {"hand_r", "hand_l", "back", "nojoint"};
const char* const NUMBERS[] = {"0", "1", "-1", "3", "-5", "0.25", "nan", "1e30", "-1e30", "x", "", "64", "2147483647"};
const int NUM_NUMBERS = sizeof(NUMBERS) / sizeof(NUMBERS[0]);
const char* const NAMES[] = {"w0", "w1", "w2", "w3", "w4", "", "nope", "w0_fire", "idle"};
const int NUM_NAMES = sizeof(NAMES) / sizeof(NAMES[0]);

void Start() {
    StartFuzzGame();
    vxSIMD::Init();
    fileSystem = &defsFiles;
    vxLib::fileSystem = &defsFiles;
    collisionModelManager = &noWorld;
    figure = new vxFigureModel("models/bot.md5mesh", {{"origin", -1}, {"hand_r", 0}, {"hand_l", 0}, {"back", 0}},
                               {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(0, -10, 40, 0, 0, 0),
                                PoseJoint(0, 10, 40, 0, 0, 0), PoseJoint(-8, 0, 50, 0, 0, 0)});
    models.models["models/bot.md5mesh"] = figure;
    renderModelManager = &models;
    declManager = &modelDecls;
    modelDecls.Define("bot", "{ mesh models/bot.md5mesh }");
    g_monsters.SetInternalVar(&monstersOn);
    g_gravity.SetInternalVar(&defaultGravity);
    g_muzzleFlash.SetInternalVar(&flashesOn);
    fuzzGame.gravity = vxVec3(0, 0, -1066);
    fuzzGame.program = &program;
    program.Startup(nullptr);
    const std::string script = BotScriptObject("bot_fuzz");
    program.CompileText("bot_fuzz.script", script.c_str(), false);
    fuzzGame.defs["bot_fuzz"].Set("spawnclass", "vxAI_Bot");
    fuzzGame.defs["squad_fuzz"].Set("spawnclass", "vxBotSquad");
    vxDict& proj = fuzzGame.defs["projectile_fuzz"];
    proj.Set("classname", "projectile_fuzz");
    proj.Set("spawnclass", "vxProjectile");
    proj.Set("velocity", "300 0 100");
    proj.Set("mins", "-2 -2 -2");
    proj.Set("maxs", "2 2 2");
}

struct vxInput {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    bool More() const { return pos < size; }
    const char* Number() { return NUMBERS[Byte() % NUM_NUMBERS]; }
    const char* Name() { return NAMES[Byte() % NUM_NAMES]; }
    int Index() { return static_cast<int>(Byte() % 43) - 2; }
    float Float() {
        static const float SPECIAL[] = {std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity(),
                                        -1e30f,
                                        1e30f,
                                        0.0f,
                                        -1.0f};
        const int pick = Byte();
        return pick < 6 ? SPECIAL[pick] : static_cast<float>(pick - 128) * 0.25f;
    }
};

void DefineWeapons(vxInput& in, int count) {
    for (int i = 0; i < count; i++) {
        const std::string name = "weapon_fuzz" + std::to_string(i);
        vxDict& w = fuzzGame.defs[name];
        w.Clear();
        w.Set("classname", name.c_str());
        w.Set("spawnclass", (in.Byte() & 7) ? "vxAnimatedEntity" : "vxFuzzEntity");
        w.Set("bindJoint", JOINTS[in.Byte() % 4]);
        if (in.Byte() & 3) {
            w.Set("def_projectile", (in.Byte() & 7) ? "projectile_fuzz" : "fuzz_ent");
        }
        static const char* const KEYS[] = {"clipSize",           "fireMode",        "num_projectiles",
                                           "priorityLevel",      "flashTime",       "reloadTolerance",
                                           "minSelfDmgDistance", "attack_accuracy", "balancing_multiplier",
                                           "projectile_spread",  "flashRadius"};
        const int keys = in.Byte() % 6;
        for (int k = 0; k < keys; k++) {
            w.Set(KEYS[in.Byte() % 11], in.Number());
        }
    }
}

vxEntity* Spawn(vxDict& args) {
    vxEntity* ent = nullptr;
    try {
        fuzzGame.SpawnEntityFromDict(args, &ent);
    } catch (const vxFuzzError&) {
        return nullptr;
    }
    return ent;
}

vxAI_Bot* SpawnBot(const char* name, const char* origin, vxInput& in, int weapons) {
    vxDict args;
    args.Set("classname", "bot_fuzz");
    args.Set("name", name);
    args.Set("origin", origin);
    args.Set("scriptobject", "bot_fuzz");
    args.Set("model", "bot");
    args.Set("health", "100");
    args.Set("mins", "-16 -16 0");
    args.Set("maxs", "16 16 72");
    args.Set("team", weapons ? "1" : "2");
    for (int i = 0; i < weapons; i++) {
        const std::string weapon = "w" + std::to_string(i);
        args.Set(("def_weapon_" + weapon).c_str(), ("weapon_fuzz" + std::to_string(i)).c_str());
        args.Set(weapon.c_str(), in.Number());
    }
    if (in.Byte() & 1) {
        args.Set("initialWeapon", in.Name());
    }
    args.Set("can_speak", in.Number());
    vxEntity* ent = Spawn(args);
    return ent && ent->IsOfClass(vxAI_Bot::Type) ? static_cast<vxAI_Bot*>(ent) : nullptr;
}

// The records from the class root up that keep one of their own, base last.
int AllOwnRecords(const vxClass* obj, const vxClassRecord* records[8]) {
    int count = 0;
    for (const vxClassRecord* type = obj->GetType(); type != &vxClass::Type && count < 8; type = type->super) {
        if (type->Restore != type->super->Restore) {
            records[count++] = type;
        }
    }
    return count;
}

// The bot's records, with where the record of `from` starts.
std::vector<char> SaveRecords(vxEntity* ent, const vxClassRecord* from, size_t* recordAt) {
    vxFile_Memory saved("save");
    {
        vxSaveGame savefile(&saved);
        savefile.AddObject(ent);
        savefile.WriteObjectTable();
        const vxClassRecord* records[8];
        for (int i = AllOwnRecords(ent, records) - 1; i >= 0; i--) {
            if (records[i] == from) {
                *recordAt = static_cast<size_t>(saved.Tell());
            }
            (ent->*(records[i]->Save))(&savefile);
        }
    }
    saved.MakeReadOnly();
    std::vector<char> bytes(static_cast<size_t>(saved.Length()));
    saved.Read(bytes.data(), saved.Length());
    return bytes;
}

// From `from` on, the records must come back byte-equal.
void SaveRestoreSaveAgain(vxAI_Bot* bot, const vxClassRecord* from) {
    size_t firstAt = 0;
    const std::vector<char> bytes = SaveRecords(bot, from, &firstAt);
    vxFile_Memory file("save", bytes.data(), static_cast<int>(bytes.size()));
    vxRestoreGame savefile(&file);
    try {
        savefile.CreateObjects();
        vxClass* obj = savefile.GetObject(1);
        const vxClassRecord* records[8];
        for (int r = AllOwnRecords(obj, records) - 1; r >= 0; r--) {
            (obj->*(records[r]->Restore))(&savefile);
        }
    } catch (const vxFuzzError&) {
        fprintf(stderr, "a clean bot record was refused: %s\n", fuzzGame.lastError);
        __builtin_trap();
    }
    size_t againAt = 0;
    const std::vector<char> again = SaveRecords(static_cast<vxEntity*>(savefile.GetObject(1)), from, &againAt);
    savefile.DeleteObjects();
    if (again.size() - againAt != bytes.size() - firstAt ||
        memcmp(again.data() + againAt, bytes.data() + firstAt, bytes.size() - firstAt) != 0) {
        size_t at = 0;
        while (at + firstAt < bytes.size() && at + againAt < again.size() &&
               bytes[firstAt + at] == again[againAt + at]) {
            at++;
        }
        fprintf(stderr, "the bot's record saved again differs at %zu of %zu / %zu\n", at, bytes.size() - firstAt,
                again.size() - againAt);
        __builtin_trap();
    }
}

// The bot's table and the squad's, called by name.
std::vector<const vxEventDef*> BotEvents() {
    std::vector<const vxEventDef*> out;
    for (int i = 0; vxAI_Bot::eventCallbacks[i].event; i++) {
        out.push_back(vxAI_Bot::eventCallbacks[i].event);
    }
    return out;
}

vxEventArg EntityArg(vxEntity* ent) {
    vxEventArg arg(ent);
    arg.type = D_EVENT_ENTITY_NULL;
    return arg;
}

void CallEvent(vxInput& in, vxEntity* self, const vxEventDef* ev, vxEntity* const cast[4]) {
    vxEventArg args[2];
    vxVec3 vectors[2];
    const char* format = ev->GetArgFormat();
    const int numArgs = static_cast<int>(strlen(format));
    if (numArgs > 2) {
        return;
    }
    for (int a = 0; a < numArgs; a++) {
        switch (format[a]) {
            case 'd': args[a] = vxEventArg(in.Index()); break;
            case 'f': args[a] = vxEventArg(in.Float()); break;
            case 'v':
                vectors[a] = vxVec3(in.Float(), in.Float(), in.Float());
                args[a] = vxEventArg(vectors[a]);
                break;
            case 's': args[a] = vxEventArg(in.Name()); break;
            default: args[a] = EntityArg(cast[in.Byte() % 4]); break;
        }
    }
    try {
        if (numArgs == 0) {
            self->ProcessEventNow(ev);
        } else if (numArgs == 1) {
            self->ProcessEventNow1(ev, args[0]);
        } else {
            self->ProcessEventNow2(ev, args[0], args[1]);
        }
    } catch (const vxFuzzError&) {
    }
}

// The enemy, its visibility, a weapon entity removed under the bot, or the bot's death.
void ChangeFight(vxInput& in, vxAI_Bot* bot, vxAI_Bot* enemy) {
    try {
        switch (in.Byte() % 4) {
            case 0: bot->SetEnemy(in.Byte() & 1 ? enemy : nullptr); break;
            case 1:
                if (int* visible = bot->ScriptBool(AI_VAR_ENEMY_VISIBLE)) {
                    *visible = in.Byte() & 1;
                }
                break;
            case 2: {
                const int index = in.Byte() % (bot->NumWeapons() + 1);
                if (index < bot->NumWeapons()) {
                    delete bot->Weapon(index).entity.GetEntity();
                }
                break;
            }
            default: bot->Killed(enemy, enemy, 200, vxVec3(1, 0, 0), 0); break;
        }
    } catch (const vxFuzzError&) {
    }
}

void Run(vxInput& in) {
    const int weapons = in.Byte() % (MAX_WEAPONS + 1);
    DefineWeapons(in, weapons);
    vxAI_Bot* bot = SpawnBot("bot", "0 0 1", in, weapons);
    vxAI_Bot* enemy = SpawnBot("enemy", "300 0 1", in, 0);
    if (!bot || !enemy) {
        return;  // a weapon's joint, spawn or projectile refused: the map ends
    }
    vxDict squadArgs;
    squadArgs.Set("classname", "squad_fuzz");
    squadArgs.Set("name", "squad");
    squadArgs.Set("target", "bot");
    vxEntity* squad = Spawn(squadArgs);
    SaveRestoreSaveAgain(bot, &vxAI::Type);

    const std::vector<const vxEventDef*> events = BotEvents();
    const vxEventDef* squadEvents[2] = {vxEventDef::FindEvent("<findMembers>"), vxEventDef::FindEvent("activate")};
    for (int op = 0; op < 200 && in.More(); op++) {
        vxEntity* const cast[4] = {nullptr, bot, enemy, squad};
        const int what = in.Byte() % 8;
        if (what < 5) {
            CallEvent(in, bot, events[in.Byte() % events.size()], cast);
        } else if (what == 5) {
            const vxEventDef* ev = squadEvents[in.Byte() & 1];
            if (squad && ev && squad->RespondsTo(*ev)) {
                CallEvent(in, squad, ev, cast);
            }
        } else if (what == 6) {
            ChangeFight(in, bot, enemy);
        } else {
            fuzzGame.previousTime = fuzzGame.time;
            fuzzGame.time += 16;
            try {
                if (fuzzGame.entities[bot->entityNumber] == bot) {
                    bot->Think();
                }
                vxEvent::ServiceEvents();
            } catch (const vxFuzzError&) {
            }
        }
        if (fuzzGame.entities[MAX_CLIENTS] != bot) {
            return;  // removed by its own events
        }
    }
    // After thinking the monster's physics holds links a restore outside the entity table cannot
    // give back; the bot's own record must still come back whole.
    SaveRestoreSaveAgain(bot, &vxAI_Bot::Type);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    StartFuzzRun(size);
    vxInput in{data, size};
    try {
        Run(in);
    } catch (const vxFuzzError&) {
    }
    RemoveFuzzEntities();
    fuzzGame.clip.Shutdown();
    return 0;
}
