// libFuzzer target for the targets: the input spawns up to three of the target classes from
// dictionaries of their keys (values from a small vocabulary or the input's own text) beside a
// local player and a monster double, runs 24 frames in which it activates them with no
// activator, the player or the monster, then restores the targets' own records mutated by the
// input. A damaged record must end in the save-game error path (caught here); a crash, a hang,
// a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry/TraceModel.h"
#include "framework/files/File.h"
#include "fuzz/EntityFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/movers/Target.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"
// The game object's other slots are GameFuzzGlobals.cpp's.

namespace {

// Each name serves as both a definition name and a spawnclass, because Start makes one definition
// per entry. SpawnArgs picks an entry by input byte modulo the table size, so inserting or
// reordering names changes which class a stored input spawns.
const char* const classes[] = {"vxTarget",
                               "vxTarget_PlayerUtils",
                               "vxTarget_Camera",
                               "vxTarget_EnableTargets",
                               "vxTarget_Secret",
                               "vxTarget_NoLockPath",
                               "vxTarget_SetPlatPos",
                               "vxTarget_Remove",
                               "vxTarget_Show",
                               "vxTarget_Show_Repeat",
                               "vxTarget_Hide_Repeat",
                               "vxTarget_Damage",
                               "vxTarget_SessionCommand",
                               "vxTarget_EndLevel",
                               "vxTarget_WaitForButton",
                               "vxTarget_SetGlobalShaderTime",
                               "vxTarget_SetShaderParm",
                               "vxTarget_SetShaderTime",
                               "vxTarget_FadeEntity",
                               "vxTarget_LightFadeIn",
                               "vxTarget_LightFadeOut",
                               "vxTarget_Give",
                               "vxTarget_GiveEmail",
                               "vxTarget_SetModel",
                               "vxTarget_SetKeyVal",
                               "vxTarget_SetPrimaryObjective",
                               "vxTarget_LockDoor",
                               "vxTarget_CallObjectFunction",
                               "vxTarget_EnableLevelWeapons",
                               "vxTarget_Tip",
                               "vxTarget_GiveSecurity",
                               "vxTarget_RemoveWeapons",
                               "vxTarget_LevelTrigger",
                               "vxTarget_EnableStamina",
                               "vxTarget_FadeSoundClass",
                               "vxTarget_StopMusic",
                               "vxTarget_SetFov",
                               "vxTarget_SetInfluence"};
const int NUM_CLASSES = sizeof(classes) / sizeof(classes[0]);

// SpawnArgs sets "classname" and "name" itself. Neither is in this table, so the input's pairs
// can't undo the class choice or the name that links between entities depend on.
const char* const keys[] = {"target",          "target2",        "toggle",        "enable",        "allowLock",
                            "useDestPos",      "def_damage",     "locked",        "command",       "endOfGame",
                            "nextMap",         "devmap",         "globalParm",    "_color",        "shaderParm0",
                            "shaderParm4",     "shaderParm7",    "shaderParm11",  "fadetime",      "onSpawn",
                            "development",     "item",           "item2",         "email",         "newmodel",
                            "keyval",          "keyval2",        "text",          "call",          "disable",
                            "weapon",          "text_tip",       "minTimeMs",     "text_security", "levelName",
                            "triggerName",     "fadeTime",       "fadeDB",        "fadeDuration",  "fadeClass",
                            "fadeIn",          "time",           "fov",           "actionId",      "score",
                            "infoText",        "flashIn",        "flashOut",      "snd_flashin",   "delay",
                            "effect_all",      "targetsOnly",    "radius",        "switchToView",  "triggerActivate",
                            "fadeWorldSounds", "triggerTargets", "snd_influence", "fovTime",       "fade_time",
                            "influenceLevel",  "snapAngle",      "effect_vision", "mtrWorld",      "leaveFOV",
                            "color_alt",       "cameraDist"};
const int NUM_KEYS = sizeof(keys) / sizeof(keys[0]);

// Besides plain and extreme numbers, the table holds names that this harness gives its own
// entities: t0 to t2 for the targets, player1 and monster. A "target" key can therefore point at
// something that exists. The strings with a semicolon cover an empty left side, both sides filled
// and, with nosplit, no separator.
const char* const values[] = {"0",  "1",       "-1",      "2",       "4",          "5",           "7",
                              "12", "0.5",     "1e30",    "-1e30",   "nan",        "inf",         "t0",
                              "t1", "t2",      "player1", "monster", "fuzz_ent",   "gui_x;1",     "skin;y",
                              ";z", "nosplit", "1 0 0",   "0.25",    "2147483647", "-2147483648", "map1"};
const int NUM_VALUES = sizeof(values) / sizeof(values[0]);

// At 16 ms a frame this is 384 ms of game time, from 1000 to 1384. An event posted with a longer
// delay does not come due and is dropped by ClearEventList at the end.
const int FUZZ_FRAMES = 24;
// Bounds both the number of targets spawned and the slots RunFrame addresses. Raising it also
// calls for further t names in the values table if the new targets are to be linked by name.
const int MAX_TARGETS = 3;

void Start() {
    StartFuzzGame();
    for (const char* name : classes) {
        // The definition carries nothing but the class, so the remaining keys a target sees come
        // from SpawnArgs.
        fuzzGame.defs[name].Set("spawnclass", name);
    }
}

// Reads the input a byte at a time; past its end every byte is 0.
struct vxFuzzInput {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    // Yielding 0 past the end lets callers read without checks and still finish: an exhausted
    // input gives zero pairs, zero actions and zero mutations.
    int Byte() { return pos < size ? data[pos++] : 0; }
};

// Consumes one byte for the class, one for the number of pairs (0 to 12), then two or more for
// each pair. Changing the number or order of reads changes the meaning of stored inputs.
vxDict SpawnArgs(vxFuzzInput& in, int index) {
    vxDict args;
    args.Set("classname", classes[in.Byte() % NUM_CLASSES]);
    args.Set("name", ("t" + std::to_string(index)).c_str());
    const int pairs = in.Byte() % 13;
    for (int i = 0; i < pairs; i++) {
        const char* key = keys[in.Byte() % NUM_KEYS];
        const int pick = in.Byte();
        // Values 0 to 199 choose from the table, so 41 gives 41 % 28 = 13, which is "t0". The
        // other 56 values switch to text taken from the input.
        if (pick < 200) {
            args.Set(key, values[pick % NUM_VALUES]);
        } else {
            char text[16];
            // At most 15 characters, which leaves the last of the 16 bytes for the terminator.
            const int length = in.Byte() % 16;
            for (int c = 0; c < length; c++) {
                // Setting the low bit keeps a zero byte from ending the text early: 0x00 becomes
                // 0x01, and 'b' becomes 'c'.
                text[c] = static_cast<char>(in.Byte() | 1);
            }
            text[length] = 0;
            args.Set(key, text);
        }
    }
    return args;
}

// Returns null when the spawn is refused without an entity or raises a game error. Whatever a
// failed spawn leaves in the entity table is deleted by the sweep at the end of the input.
vxEntity* SpawnFrom(const vxDict& args) {
    vxEntity* ent = nullptr;
    try {
        fuzzGame.SpawnEntityFromDict(args, &ent);
    } catch (const vxFuzzError&) {
        // The error may come after the out pointer was filled, so it is reset rather than handed
        // on.
        ent = nullptr;
    }
    return ent;
}

// The local player in client slot 0, on its own physics as a spawned player is.
void AddPlayer() {
    vxPlayer* player = new vxPlayer;
    // spawnArgs belongs to the game object and may still hold keys of an earlier spawn. It is
    // emptied and given the slot number before RegisterEntity runs.
    fuzzGame.spawnArgs.Clear();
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
    // The game object outlives the input, so these two fields are put back to -1 and 0 during the
    // final cleanup.
    fuzzGame.localClientNum = 0;
    fuzzGame.numClients = 1;
}

// Accepts null, so callers can pass an entity table slot without testing it first.
bool IsTarget(const vxEntity* ent) { return ent && ent->IsOfClass(vxTarget::Type); }

// One frame: the clock advances, due events run, the input activates up to three targets, and then
// the targets think. Each step catches its own game errors, so an error in one activation or one
// Think does not keep the rest of the frame from running.
void RunFrame(vxFuzzInput& in, vxEntity* monster) {
    fuzzGame.previousTime = fuzzGame.time;
    fuzzGame.time += 16;
    try {
        vxEvent::ServiceEvents();
    } catch (const vxFuzzError&) {
    }
    const int actions = in.Byte() % 4;
    for (int i = 0; i < actions; i++) {
        const int action = in.Byte();
        // The monster is spawned before the targets and takes the first slot, hence the offset of
        // one. The high four bits choose the target: 0x50 gives 5 % 3 = 2, the third slot.
        vxEntity* target = fuzzGame.entities[FUZZ_FIRST_ENTITY + 1 + (action >> 4) % MAX_TARGETS];
        // The slot may be empty because fewer targets were spawned, a spawn was refused or the
        // target has been removed since.
        if (!IsTarget(target)) {
            continue;
        }
        // The player may have gone with a remove target; its slot says whether it is still there.
        vxEntity* const activators[3] = {nullptr, fuzzGame.entities[0], monster};
        if (fuzzGame.entities[0] && fuzzGame.entities[0]->IsOfClass(vxPlayer::Type)) {
            vxPlayer* player = static_cast<vxPlayer*>(fuzzGame.entities[0]);
            // The action's bits are shared between choices. For 0x16 the target is the second, the
            // button is up now but was down before, the tip is up, and the activator is (0x16 >>
            // 2) % 3 = 2, the monster. Current and previous button states vary separately, so
            // presses, holds and releases all occur.
            player->userCmd.buttons = static_cast<uint8_t>(action & 1);
            player->oldButtons = (action >> 1) & 1;
            player->tipUp = (action & 4) != 0;
        }
        try {
            target->ProcessEventNow1(&EV_Activate, static_cast<const vxEntity*>(activators[(action >> 2) % 3]));
        } catch (const vxFuzzError&) {
        }
    }
    // Walking the table by slot number, and reading each slot afresh, tolerates targets that are
    // removed while others think.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        vxEntity* ent = fuzzGame.entities[i];
        if (IsTarget(ent) && (ent->thinkFlags & THINK_LOGIC)) {
            try {
                ent->Think();
            } catch (const vxFuzzError&) {
            }
        }
    }
}

// The class records below the entity's, root first.
void RestoreMutated(vxFuzzInput& in, const std::vector<vxEntity*>& spawned) {
    std::vector<char> bytes;
    // Saving registers all objects, writes the object table and then writes the records in the
    // same order. The restore below depends on that order. The inner block ends the writer's life
    // before the buffer is switched to reading.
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
    for (int i = 0; i < mutations && !bytes.empty(); i++) {
        // Two bytes form an offset of up to 65535, wrapped to the size: 0x0210 is 528, which lands
        // on byte 228 of a 300-byte save.
        const size_t at = (static_cast<size_t>(in.Byte()) << 8 | static_cast<size_t>(in.Byte())) % bytes.size();
        bytes[at] = static_cast<char>(in.Byte());
    }
    if (in.Byte() & 1 && bytes.size() > 1) {
        // Cuts at least one byte and leaves at least one. With 100 bytes and an input byte of 150,
        // 1 + 150 % 99 = 52 bytes go and 48 remain.
        bytes.resize(bytes.size() - 1 - static_cast<size_t>(in.Byte()) % (bytes.size() - 1));
    }
    vxFile_Memory file("save", static_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    vxRestoreGame savefile(&file);
    try {
        // All objects are created before any record is read, so a record can refer to an object
        // whose own record comes later.
        savefile.CreateObjects();
        // Index 0 is skipped in each loop over the restored objects; those to be restored start at
        // 1.
        for (int i = 1; i < savefile.NumObjects(); i++) {
            const vxClassRecord* records[4];
            vxClass* obj = savefile.GetObject(i);
            // OwnRecords lists the most derived class first and returns the count, so counting
            // down restores the root class first.
            for (int r = OwnRecords(obj, records) - 1; r >= 0; r--) {
                (obj->*(records[r]->Restore))(&savefile);
            }
        }
    } catch (const vxFuzzError&) {
        return;  // the error path has deleted the objects
    }
    // The restored objects think once, as the first frame after a load would run them.
    for (int i = 1; i < savefile.NumObjects(); i++) {
        vxClass* obj = savefile.GetObject(i);
        // A mutated object table can name a class that is not a target, so the type is tested
        // before the cast.
        if (obj->IsOfClass(vxTarget::Type)) {
            vxEntity* ent = static_cast<vxEntity*>(obj);
            // The entity's own record is not part of this save, so the flag does not come back
            // with it and is set by hand. It is cleared again after the call, before the object is
            // deleted.
            ent->thinkFlags = THINK_LOGIC;
            try {
                ent->Think();
            } catch (const vxFuzzError&) {
            }
            ent->thinkFlags = 0;
        }
    }
    // Saving once more runs the writers over state that came from damaged data. The result is not
    // compared with anything.
    vxFile_Memory out("again");
    vxSaveGame again(&out);
    for (int i = 1; i < savefile.NumObjects(); i++) {
        again.AddObject(savefile.GetObject(i));
    }
    again.WriteObjectTable();
    for (int i = 1; i < savefile.NumObjects(); i++) {
        SaveOwnRecords(savefile.GetObject(i), again);
    }
    // Frees the restored copies. The targets they were saved from are still in the entity table
    // and are deleted by the caller.
    savefile.DeleteObjects();
}

}  // namespace

// Runs one input from reset to cleanup: player, monster, targets, frames, then the mutated
// restore. The game object is shared by all inputs in the process, so whatever a run changes has
// to be reset at the start or undone at the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The comma expression in a static initializer runs Start on the first input and not again.
    static bool started = (Start(), true);
    (void)started;
    fuzzGame.spawnCount = 1;
    fuzzGame.firstFreeEntityIndex = MAX_CLIENTS;
    fuzzGame.numEntities = MAX_CLIENTS;
    fuzzGame.time = 1000;
    fuzzGame.isNewFrame = true;
    fuzzGame.random.SetSeed(0);
    fuzzGame.clip.Init();

    vxFuzzInput in{data, size};
    // The low bit of the first byte decides whether there is a local player, so targets are also
    // activated without one.
    if (in.Byte() & 1) {
        AddPlayer();
    }
    vxDict monsterArgs;
    monsterArgs.Set("classname", "fuzz_ent");
    monsterArgs.Set("name", "monster");
    // Spawned ahead of the targets because RunFrame counts their slots from the one after the
    // monster's.
    vxEntity* monster = SpawnFrom(monsterArgs);
    const int count = 1 + in.Byte() % MAX_TARGETS;
    for (int i = 0; i < count; i++) {
        SpawnFrom(SpawnArgs(in, i));
    }
    for (int frame = 0; frame < FUZZ_FRAMES; frame++) {
        RunFrame(in, monster);
    }
    std::vector<vxEntity*> spawned;
    // Gathered after the frames, so targets that were removed during the run are not saved.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (IsTarget(fuzzGame.entities[i])) {
            spawned.push_back(fuzzGame.entities[i]);
        }
    }
    if (!spawned.empty()) {
        RestoreMutated(in, spawned);
    }

    for (int i = 0; i < MAX_GENTITIES; i++) {
        delete fuzzGame.entities[i];
    }
    // Deleting the entities must also have unlinked them from both lists. The trap turns a
    // leftover link into a crash that libFuzzer reports.
    if (fuzzGame.spawnedEntities.Num() != 0 || fuzzGame.activeEntities.Num() != 0) {
        __builtin_trap();
    }
    fuzzGame.localClientNum = -1;
    fuzzGame.numClients = 0;
    fuzzGame.sessionCommand.Clear();
    fuzzGame.SetGlobalMaterial(nullptr);
    vxEvent::ClearEventList();
    // The clip world is shut down after the entities, and their clip models, are gone; the trace
    // model cache is cleared last.
    fuzzGame.clip.Shutdown();
    vxClipModel::ClearTraceModelCache();
    return 0;
}
