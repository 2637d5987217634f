// libFuzzer target for the triggers and movers over a real world: the input's map text (up to a
// zero byte) is started as the game starts a map, its brushes built into the clip world, the
// player spawned at its start; then up to three more of them (multi triggers, binary movers,
// doors, plats, scripted movers, path movers, elevators, spline paths) are spawned from
// dictionaries of their keys with values from a small vocabulary or the input's own text. It
// runs 30 game frames of the player's moves and of touches and activations by the player and a
// plain entity and script events on the scripted movers, then restores the movers' and
// triggers' own records mutated by the input and reads a mutated snapshot into a mover. A
// damaged record must end in the save-game error path (caught here), an error in a frame ends the
// map; a crash, a hang, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "framework/files/File.h"
#include "fuzz/RealWorldFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/entities/MoverEvents.h"
#include "game/movers/BinaryMover.h"
#include "game/movers/Elevator.h"
#include "game/movers/Mover.h"
#include "game/movers/PathMover.h"
#include "game/movers/Trigger.h"
// The game object's other slots are GameFuzzGlobals.cpp's.

namespace {

// A map with two portals, both at the doorway of the movers' spawn spot.
class vxTwoPortalWorld : public vxRenderWorldDouble {
public:
    int NumPortals() const override { return 2; }
    int PortalForBounds(const vxBounds&) override { return 1; }
};

vxTwoPortalWorld renderWorld;

const char* const classes[] = {"vxTrigger_Multi", "vxMover_Binary", "vxDoor",     "vxPlat",
                               "vxMover",         "vxPathMover",    "vxElevator", "vxSplinePath"};
const int NUM_CLASSES = sizeof(classes) / sizeof(classes[0]);

const char* const keys[] = {"wait",
                            "random",
                            "delay",
                            "random_delay",
                            "requires",
                            "removeItem",
                            "triggerFirst",
                            "triggerWithSelf",
                            "anyTouch",
                            "noTouch",
                            "noClient",
                            "flashlight_trigger",
                            "facing",
                            "angleLimit",
                            "toggleTriggerFirst",
                            "call",
                            "team",
                            "solid",
                            "nopush",
                            "toggle",
                            "comeBack",
                            "continuous",
                            "updateStatus",
                            "buddy",
                            "guiTarget",
                            "movedir",
                            "angle",
                            "speed",
                            "time",
                            "lip",
                            "damage",
                            "triggersize",
                            "expand_bounds",
                            "crusher",
                            "start_open",
                            "no_touch",
                            "syncLock",
                            "locked",
                            "snd_locked",
                            "triggerOpened",
                            "triggerBlocked",
                            "height",
                            "mode",
                            "use_target",
                            "accel_time",
                            "decel_time",
                            "target",
                            "health",
                            "origin",
                            "mins",
                            "maxs",
                            "name",
                            "move_time",
                            "move_speed",
                            "curve_CatmullRomSpline",
                            "toggleOnTrigger",
                            "start_off",
                            "nextOnTrigger",
                            "allowRestart",
                            "teleport",
                            "restoreSettings",
                            "triggerEnt",
                            "floor",
                            "floorPos_1",
                            "floorPos_2",
                            "floorPos_3",
                            "floorDoor_1",
                            "floorDoor_2",
                            "innerdoor",
                            "statusGui",
                            "trigger",
                            "triggerFloor",
                            "returnTime",
                            "returnFloor",
                            "pauseOnFloor",
                            "pauseTime"};
const int NUM_KEYS = sizeof(keys) / sizeof(keys[0]);

const char* const values[] = {"0",
                              "1",
                              "-1",
                              "2",
                              "-2",
                              "0.5",
                              "3",
                              "100",
                              "1e30",
                              "-1e30",
                              "nan",
                              "lift",
                              "LIFT",
                              "door",
                              "e0",
                              "e1",
                              "m0",
                              "m1",
                              "m2",
                              "8",
                              "120",
                              "0.01",
                              "64",
                              "-64 -64 0",
                              "64 64 16",
                              "0 0 0",
                              "16 16 16",
                              "90",
                              "3 ( 0 0 0 0 0 64 0 64 64 )",
                              "1 ( 5 5 5 )",
                              "9 ( 1 2 3 )"};
const int NUM_VALUES = sizeof(values) / sizeof(values[0]);

const int FUZZ_FRAMES = 30;

void Start() {
    StartRealWorld();
    realWorldRender = &renderWorld;
    for (const char* name : classes) {
        fuzzGame.defs[name].Set("spawnclass", name);
    }
    fuzzGame.defs["fuzz_toucher"].Set("spawnclass", "vxFuzzEntity");
}

using vxFuzzInput = vxRealWorldInput;

// A dictionary of the class with up to 12 pairs from the input.
vxDict SpawnArgs(vxFuzzInput& in, int index) {
    vxDict args;
    args.Set("classname", classes[in.Byte() % NUM_CLASSES]);
    args.Set("name", ("m" + std::to_string(index)).c_str());
    args.Set("origin", (std::to_string(index * 40 + 48) + " 0 0").c_str());
    args.Set("mins", "-32 -4 0");
    args.Set("maxs", "32 4 96");
    const int pairs = in.Byte() % 13;
    for (int i = 0; i < pairs; i++) {
        const char* key = keys[in.Byte() % NUM_KEYS];
        const int pick = in.Byte();
        if (pick < 200) {
            args.Set(key, values[pick % NUM_VALUES]);
        } else {
            // Raw text of up to 15 bytes from the input.
            char text[16];
            const int length = in.Byte() % 16;
            for (int c = 0; c < length; c++) {
                text[c] = static_cast<char>(in.Byte() | 1);
            }
            text[length] = 0;
            args.Set(key, text);
        }
    }
    return args;
}

bool Ours(const vxEntity* ent) {
    return ent &&
           (ent->IsOfClass(vxMover_Binary::Type) || ent->IsOfClass(vxTrigger::Type) || ent->IsOfClass(vxMover::Type));
}

const vxEventDef* const floatEvents[] = {&EV_Mover_Speed, &EV_Mover_Time, &EV_Mover_AccelTime, &EV_Mover_DecelTime};
const vxEventDef* const vectorEvents[] = {&EV_Mover_MoveToPos, &EV_Mover_RotateTo, &EV_Mover_Rotate,
                                          &EV_Mover_RotateOnce};

float FuzzFloat(vxFuzzInput& in) {
    const float table[] = {0.0f, 1.0f, -1.0f, 0.5f, 16.0f, 360.0f, 1e30f, -1e-30f};
    return table[in.Byte() % 8] * static_cast<float>(in.Byte() % 4 + 1);
}

// A script event on a scripted mover, chosen and given arguments by the input.
void ScriptEvent(vxFuzzInput& in, vxEntity* target, vxEntity* other) {
    const int pick = in.Byte() % 12;
    const vxVec3 v(FuzzFloat(in), FuzzFloat(in), FuzzFloat(in));
    switch (pick) {
        case 0:
        case 1:
        case 2:
        case 3: target->ProcessEventNow1(floatEvents[pick], FuzzFloat(in)); break;
        case 4:
        case 5:
        case 6:
        case 7: target->ProcessEventNow1(vectorEvents[pick - 4], v); break;
        case 8: target->ProcessEventNow2(&EV_Mover_Move, FuzzFloat(in) - 12.0f, FuzzFloat(in)); break;
        case 9: target->ProcessEventNow3(&EV_Mover_Bob, FuzzFloat(in), FuzzFloat(in), v); break;
        case 10: target->ProcessEventNow3(&EV_Mover_Sway, FuzzFloat(in), FuzzFloat(in), v); break;
        default: target->ProcessEventNow1(&EV_Mover_StartSpline, static_cast<const vxEntity*>(other)); break;
    }
}

// One game frame: touches and activations by the player or "e0" the input chooses, then the game's frame. False when
// either raised an error, which ends the map.
bool RunFrame(vxFuzzInput& in) {
    const int actions = in.Byte() % 4;
    for (int i = 0; i < actions; i++) {
        const int action = in.Byte();
        vxEntity* target = NthEntity(Ours, action >> 4);
        // Either may be gone by now.
        vxEntity* toucher = (action & 1) ? fuzzGame.FindEntityByName("e0") : fuzzGame.entities[0];
        if (!target || !toucher) {
            continue;
        }
        try {
            if ((action & 8) && target->IsOfClass(vxMover::Type)) {
                ScriptEvent(in, target, NthEntity(AnyEntity, action >> 6));
            } else if (action & 2) {
                vxTraceResult trace{};
                const int ids[3] = {0, MOVER_SECOND_TRIGGER_CLIP_ID, MOVER_TRIGGER_CLIP_ID};
                trace.c.id = ids[(action >> 2) % 3];
                target->ProcessEventNow2(&EV_Touch, static_cast<const vxEntity*>(toucher), &trace);
            } else {
                target->ProcessEventNow1(&EV_Activate, static_cast<const vxEntity*>((action & 4) ? toucher : nullptr));
            }
        } catch (const vxFuzzError&) {
            return false;
        } catch (const vxTestError&) {
            return false;
        }
    }
    return RunRealWorldFrame(in);
}

// The class records below the entity's, root first.
// The spawned entities' own records after a table of them, mutated by the input, restored into
// the objects a load makes, which are saved again and destroyed.
void RestoreMutated(vxFuzzInput& in, const std::vector<vxEntity*>& spawned) {
    std::vector<char> bytes;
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
        const size_t at = (static_cast<size_t>(in.Byte()) << 8 | static_cast<size_t>(in.Byte())) % bytes.size();
        bytes[at] = static_cast<char>(in.Byte());
    }
    if (in.Byte() & 1 && bytes.size() > 1) {
        bytes.resize(bytes.size() - 1 - static_cast<size_t>(in.Byte()) % (bytes.size() - 1));
    }
    vxFile_Memory file("save", static_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    vxRestoreGame savefile(&file);
    try {
        savefile.CreateObjects();
        for (int i = 1; i < savefile.NumObjects(); i++) {
            const vxClassRecord* records[4];
            vxClass* obj = savefile.GetObject(i);
            for (int r = OwnRecords(obj, records) - 1; r >= 0; r--) {
                (obj->*(records[r]->Restore))(&savefile);
            }
        }
    } catch (const vxFuzzError&) {
        return;  // the error path has deleted the objects
    }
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

// A mover's snapshot with its bytes mutated, read into a mover.
void ReadMutatedSnapshot(vxFuzzInput& in, const std::vector<vxEntity*>& spawned) {
    vxEntity* mover = nullptr;
    for (vxEntity* ent : spawned) {
        if (ent->IsOfClass(vxMover_Binary::Type) || ent->IsOfClass(vxMover::Type)) {
            mover = ent;
        }
    }
    if (!mover) {
        return;
    }
    byte buffer[256] = {};
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.BeginWriting();
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, nullptr, &msg);
    mover->WriteToSnapshot(writer);
    const int length = msg.GetSize();
    const int mutations = in.Byte() % 6;
    for (int i = 0; i < mutations && length > 0; i++) {
        buffer[in.Byte() % length] ^= static_cast<byte>(in.Byte());
    }
    msg.BeginReading();
    vxBitMsgDelta reader;
    reader.InitReading(nullptr, nullptr, &msg);
    try {
        mover->ReadFromSnapshot(reader);
    } catch (const vxFuzzError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    vxFuzzInput in;
    bool running = StartRealWorldRun(data, size, in, SpawnArgs);
    // The player and a plain entity touch and activate.
    vxDict args;
    args.Set("classname", "fuzz_toucher");
    args.Set("name", "e0");
    args.Set("origin", "0 -64 8");
    args.Set("size", "8 8 8");
    running = running && SpawnInRealWorld(args);
    for (int frame = 0; frame < FUZZ_FRAMES && running; frame++) {
        running = RunFrame(in);
    }
    // The frames may have removed some of them.
    const std::vector<vxEntity*> spawned = running ? EntitiesOf(Ours) : std::vector<vxEntity*>();
    if (!spawned.empty()) {
        RestoreMutated(in, spawned);
        ReadMutatedSnapshot(in, spawned);
    }
    EndRealWorldMap();
    return 0;
}
