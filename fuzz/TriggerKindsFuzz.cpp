// libFuzzer target for the trigger kinds and damaging effects: the input spawns up to three
// triggers (timers, counters, entity-name, hurt, fade, touch, interaction, lane-changing,
// check-point, forced and blocked movement) from dictionaries of their keys, runs 60 frames of
// touches, activations, interactions and enable/disable by a player, a monster and no one, then
// restores the triggers' own records mutated by the input; damaging effects of every type are
// started on a victim of every size and driven, saved and restored mutated. A damaged record must
// end in the save-game error path (caught here); a crash, a hang, a leak or undefined behaviour is
// a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry/TraceModel.h"
#include "framework/files/File.h"
#include "fuzz/EntityFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/items/DamagingFx.h"
#include "game/movers/TriggerKinds.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"
// The game object's other slots are GameFuzzGlobals.cpp's.

namespace {

// Start points gameRenderWorld at this object once, and its static lifetime covers all inputs.
vxRenderWorldDouble renderWorld;

const char* const classes[] = {
    "vxTrigger_Timer",      "vxTrigger_Count",    "vxTrigger_EntityName", "vxTrigger_Hurt",
    "vxTrigger_Fade",       "vxTrigger_Touch",    "vxTrigger_Interact",   "vxTrigger_Interact_ChangeXpos",
    "vxTrigger_CheckPoint", "vxTrigger_ForceMov", "vxTrigger_BlockMov"};
const int NUM_CLASSES = sizeof(classes) / sizeof(classes[0]);

// The last four keys are also set by SpawnArgs before the input's pairs, so unlike the class, a
// trigger's position, bounds and name can be changed by the input.
const char* const keys[] = {
    "wait",     "random",      "delay",        "random_delay",  "start_on", "onName",     "offName",
    "count",    "repeat",      "entityname",   "triggerFirst",  "on",       "def_damage", "fadeColor",
    "fadeTime", "call",        "interactMode", "interactMode2", "infoText", "target",     "target2",
    "canAbort", "useMyOrigin", "safeXpos",     "forceStart",    "anyTouch", "noClient",   "triggerWithSelf",
    "origin",   "mins",        "maxs",         "name"};
const int NUM_KEYS = sizeof(keys) / sizeof(keys[0]);

// Contains the names of this harness's own entities (m0, player1, t0, t1), a pair that differs
// only in case (e0 and E0), and vectors of three or four numbers for origins, bounds and colours.
const char* const values[] = {"0",   "1",  "-1",      "2",     "0.5",       "3",        "1e30",     "-1e30",
                              "nan", "e0", "E0",      "m0",    "player1",   "t0",       "t1",       "7",
                              "4",   "6",  "1 0 0 1", "0 0 0", "-64 -64 0", "64 64 64", "12.5 0 0", "100 0 0"};
const int NUM_VALUES = sizeof(values) / sizeof(values[0]);

// Covers 960 ms of game time at 16 ms a frame, so waits and delays of half a second can run out
// within one input while those of a second or more do not.
const int FUZZ_FRAMES = 60;

// Starts refused or granted by the input's last choice.
class vxFuzzForcedMoves : public vxForcedMoves {
public:
    // Set by RunFrame before each action it performs. The value stays in force for the thinking
    // and the events that follow, until the next action changes it.
    bool accept = false;
    bool StartForcedMove(vxPlayer*, vxEntity*, int, bool, int, bool) override { return accept; }
    void AbortForcedMove(vxPlayer*) override {}
};
vxFuzzForcedMoves moves;

void Start() {
    StartFuzzGame();
    gameRenderWorld = &renderWorld;
    for (const char* name : classes) {
        fuzzGame.defs[name].Set("spawnclass", name);
    }
    fuzzGame.defs["fuzz_monster"].Set("spawnclass", "vxFuzzEntity");
    fuzzGame.defs["damage_painTrigger"].Set("damage", "1");
    fuzzGame.defs["damage_damagingFx"].Set("totalTime", "1");
    // The loops define names such as dmgfx_toxic_large for three types and two sizes. The size
    // "huge", which the monster may be given, is left without a definition on purpose of coverage
    // for a failed lookup.
    const char* const types[] = {"flames", "electro", "toxic"};
    for (const char* type : types) {
        for (const char* size : {"default", "large"}) {
            fuzzGame.defs[std::string("dmgfx_") + type + "_" + size].Set("fx", "fx/none");
        }
    }
    forcedMoves = &moves;
}

struct vxFuzzInput {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    // Past the end this returns 0, so counts drawn from an exhausted input are zero and the loops
    // that use them stop.
    int Byte() { return pos < size ? data[pos++] : 0; }
};

vxDict SpawnArgs(vxFuzzInput& in, int index) {
    vxDict args;
    args.Set("classname", classes[in.Byte() % NUM_CLASSES]);
    args.Set("name", ("t" + std::to_string(index)).c_str());
    // Triggers stand 40 units apart but are 64 wide, so neighbours overlap: t0 spans -32 to 32 and
    // t1 spans 8 to 72, sharing 24 units.
    args.Set("origin", (std::to_string(index * 40) + " 0 0").c_str());
    args.Set("mins", "-32 -32 0");
    args.Set("maxs", "32 32 64");
    const int pairs = in.Byte() % 13;
    for (int i = 0; i < pairs; i++) {
        const char* key = keys[in.Byte() % NUM_KEYS];
        const int pick = in.Byte();
        // Below 200 the table is used, so 36 gives 36 % 24 = 12, "player1". From 200 up, the value
        // is text read from the input.
        if (pick < 200) {
            args.Set(key, values[pick % NUM_VALUES]);
        } else {
            char text[16];
            const int length = in.Byte() % 16;
            for (int c = 0; c < length; c++) {
                // The low bit is forced on so that no character is zero and the text keeps its
                // drawn length of 0 to 15.
                text[c] = static_cast<char>(in.Byte() | 1);
            }
            text[length] = 0;
            args.Set(key, text);
        }
    }
    return args;
}

// A game error during the spawn counts as a refusal and gives null, even if the out pointer had
// already been filled.
vxEntity* SpawnOrNull(const vxDict& args) {
    vxEntity* ent = nullptr;
    try {
        fuzzGame.SpawnEntityFromDict(args, &ent);
    } catch (const vxFuzzError&) {
        ent = nullptr;
    }
    return ent;
}

// Picks out the entities this harness drives and saves, namely triggers and damaging effects. The
// player and the monster fail the test, and so does an empty slot.
bool IsOurs(const vxEntity* ent) {
    return ent && (ent->IsOfClass(vxTrigger::Type) || ent->IsOfClass(vxDamagingFx::Type));
}

// Advances the clock, runs due events, applies up to three actions to triggers and lets triggers
// and effects think. Game errors are caught around each call, so one failing action does not hide
// the effect of the next.
void RunFrame(vxFuzzInput& in, vxEntity* const actors[3]) {
    fuzzGame.previousTime = fuzzGame.time;
    fuzzGame.time += 16;
    fuzzGame.realClientTime = fuzzGame.time;
    try {
        vxEvent::ServiceEvents();
    } catch (const vxFuzzError&) {
    }
    const int actions = in.Byte() % 4;
    for (int i = 0; i < actions; i++) {
        const int action = in.Byte();
        // The triggers are spawned before the monster and the effects, so they take the first
        // slots after the clients. When there are fewer than three, the slot can hold something
        // else or nothing, which the class test below passes over.
        vxEntity* target = fuzzGame.entities[MAX_CLIENTS + (action >> 5) % 3];
        vxEntity* who = actors[(action >> 3) % 3];
        if (!target || !target->IsOfClass(vxTrigger::Type)) {
            continue;
        }
        // One byte supplies all choices through overlapping bits. For 0xAC the slot is 5 % 3 = 2,
        // the actor is 21 % 3 = 0 (the player), forced moves are granted, and the low three bits
        // give 4, an interaction.
        moves.accept = (action & 0x80) != 0;
        try {
            switch (action & 7) {
                case 0:
                case 1: {
                    // A zeroed local trace is enough because the event is processed during the
                    // call, while the trace still exists.
                    vxTraceResult trace{};
                    target->ProcessEventNow2(&EV_Touch, static_cast<const vxEntity*>(who), &trace);
                    break;
                }
                case 2:
                case 3: target->ProcessEventNow1(&EV_Activate, static_cast<const vxEntity*>(who)); break;
                case 4: target->ProcessEventNow2(&EV_Interact, static_cast<const vxEntity*>(who), in.Byte() % 8); break;
                case 5: target->ProcessEventNow(&EV_Enable); break;
                case 6: target->ProcessEventNow(&EV_Disable); break;
                // The answer is discarded; the query is made to run its code with modes 0 to 7.
                default: target->CanInteract(in.Byte() % 8); break;
            }
        } catch (const vxFuzzError&) {
        }
    }
    for (int i = 0; i < MAX_GENTITIES; i++) {
        vxEntity* ent = fuzzGame.entities[i];
        // Think is called whatever the entity's think flags say, so disabled or idle triggers are
        // driven too.
        if (IsOurs(ent)) {
            try {
                ent->Think();
            } catch (const vxFuzzError&) {
            }
        }
    }
}

void RestoreMutated(vxFuzzInput& in, const std::vector<vxEntity*>& spawned) {
    std::vector<char> bytes;
    // The object table goes first and the records follow in the order the objects were added,
    // which is the order the restore loop reads them in.
    vxFile_Memory saved("save");
    {
        vxSaveGame savefile(&saved);
        for (vxEntity* ent : spawned) {
            savefile.AddObject(ent);
        }
        savefile.WriteObjectTable();
        for (vxEntity* ent : spawned) {
            SaveOwnRecords(ent, savefile);
        }
    }
    saved.MakeReadOnly();
    bytes.resize(static_cast<size_t>(saved.Length()));
    saved.Read(bytes.data(), saved.Length());
    const int mutations = in.Byte() % 8;
    // Up to seven single-byte overwrites at 16-bit offsets wrapped to the save's size; later ones
    // may hit the same byte again.
    for (int i = 0; i < mutations && !bytes.empty(); i++) {
        const size_t at = (static_cast<size_t>(in.Byte()) << 8 | static_cast<size_t>(in.Byte())) % bytes.size();
        bytes[at] = static_cast<char>(in.Byte());
    }
    if (in.Byte() & 1 && bytes.size() > 1) {
        // The modulo keeps the cut between one byte and all but one: a 10-byte save with input
        // byte 20 loses 1 + 20 % 9 = 3 bytes and keeps 7.
        bytes.resize(bytes.size() - 1 - static_cast<size_t>(in.Byte()) % (bytes.size() - 1));
    }
    vxFile_Memory file("save", static_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    vxRestoreGame savefile(&file);
    try {
        savefile.CreateObjects();
        for (int i = 1; i < savefile.NumObjects(); i++) {
            const vxClassRecord* records[4];
            vxClass* obj = savefile.GetObject(i);
            // Counting down from the returned count visits the root class's record before those of
            // the classes derived from it.
            for (int r = OwnRecords(obj, records) - 1; r >= 0; r--) {
                (obj->*(records[r]->Restore))(&savefile);
            }
        }
    } catch (const vxFuzzError&) {
        return;  // the error path has deleted the objects
    }
    // Writes the restored objects out again so that the save code also meets values taken from
    // mutated bytes.
    vxFile_Memory out("again");
    vxSaveGame again(&out);
    for (int i = 1; i < savefile.NumObjects(); i++) {
        again.AddObject(savefile.GetObject(i));
    }
    again.WriteObjectTable();
    for (int i = 1; i < savefile.NumObjects(); i++) {
        SaveOwnRecords(savefile.GetObject(i), again);
    }
    savefile.DeleteObjects();
}

// A player of its own physics in client slot 0, registered so handles and events find it.
vxPlayer* MakePlayer() {
    vxPlayer* player = new vxPlayer;
    fuzzGame.spawnArgs.Clear();
    // The slot request has to be in spawnArgs before RegisterEntity is called, since that is how
    // the player comes to sit in client slot 0.
    fuzzGame.spawnArgs.Set("spawn_entnum", "0");
    fuzzGame.spawnArgs.Set("name", "player1");
    fuzzGame.RegisterEntity(player);
    player->SetName("player1");
    player->health = 100;
    player->physics.SetSelf(player);
    vxTraceModel box;
    box.SetupBox(vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 74)));
    player->physics.SetClipModel(new vxClipModel(box), 1.0f);
    player->ReplacePhysicsObject(&player->physics);
    // The entity table holds the player from here on. The caller may use the pointer, but the
    // final sweep over the table deletes it.
    return player;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    fuzzGame.spawnCount = 1;
    fuzzGame.firstFreeEntityIndex = MAX_CLIENTS;
    fuzzGame.numEntities = MAX_CLIENTS;
    fuzzGame.time = 1000;
    fuzzGame.isNewFrame = true;
    fuzzGame.random.SetSeed(0);
    fuzzGame.clip.Init();
    g_skipFX.SetBool(false);

    vxFuzzInput in{data, size};
    vxPlayer* player = MakePlayer();
    const int count = 1 + in.Byte() % 3;
    for (int i = 0; i < count; i++) {
        SpawnOrNull(SpawnArgs(in, i));
    }
    // Spawned after the triggers to leave them the slots that RunFrame addresses.
    vxDict monsterArgs;
    monsterArgs.Set("classname", "fuzz_monster");
    monsterArgs.Set("name", "m0");
    monsterArgs.Set("size4fxs", (in.Byte() & 1) ? "large" : "huge");
    vxEntity* monster = SpawnOrNull(monsterArgs);
    // The player exists in each run, but the input decides whether it counts as the local client
    // or whether there is none.
    fuzzGame.localClientNum = (in.Byte() & 1) ? 0 : -1;

    // Damaging effects of the input's types (some outside 1 to 3) on the monster and the player.
    for (int i = in.Byte() % 4; i > 0; i--) {
        // Gives -1 to 4, so values on both sides of the valid range 1 to 3 are tried.
        const int type = in.Byte() % 6 - 1;
        try {
            // The counter's parity picks the victim: with three effects, i runs 3, 2, 1 and they
            // go to the monster, the player and the monster.
            vxDamagingFx::StartDamagingFx(type, (i & 1) ? monster : player);
        } catch (const vxFuzzError&) {
        }
    }

    vxEntity* const actors[3] = {player, monster, nullptr};
    for (int frame = 0; frame < FUZZ_FRAMES; frame++) {
        RunFrame(in, actors);
        // Four of the 256 byte values (0, 64, 128, 192) hide the monster. An exhausted input reads
        // as 0, so the monster is hidden in each frame after the data ends. Without a monster no
        // byte is consumed.
        if (monster && (in.Byte() & 0x3f) == 0) {
            monster->Hide();
        }
    }
    std::vector<vxEntity*> spawned;
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (IsOurs(fuzzGame.entities[i])) {
            spawned.push_back(fuzzGame.entities[i]);
        }
    }
    if (!spawned.empty()) {
        RestoreMutated(in, spawned);
    }

    // The physics object is a member of the player, so the entity is detached from it before
    // deletion destroys that member.
    player->ReplacePhysicsObject(nullptr);
    for (int i = 0; i < MAX_GENTITIES; i++) {
        delete fuzzGame.entities[i];
    }
    // Both lists must be empty once the table is swept; a leftover entry is turned into a crash
    // for libFuzzer to report.
    if (fuzzGame.spawnedEntities.Num() != 0 || fuzzGame.activeEntities.Num() != 0) {
        __builtin_trap();
    }
    vxEvent::ClearEventList();
    fuzzGame.clip.Shutdown();
    vxClipModel::ClearTraceModelCache();
    return 0;
}
