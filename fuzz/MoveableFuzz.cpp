// libFuzzer target for the moveables, barrels and periodic movers over a real world: the input's
// map text (up to a zero byte) is started as the game starts a map, its brushes built into the
// clip world, the player spawned at its start; then up to three more of them (moveables,
// barrels, exploding barrels, rotaters, bobbers, pendulums, risers) are spawned from
// dictionaries of their keys with values from a small vocabulary or the input's own text, their
// bodies the map's brush models "box" and "flat" (a thin one; "none" is no model). It runs 30
// game frames of kills, activations, impacts and the player's moves, restores their own records
// mutated by the input, reads a mutated snapshot into one and hands an exploding barrel a
// mutated explosion event. A damaged record must end in the save-game error path, a malformed
// key in the game's or the engine's (both caught here; an error in a frame ends the map); a
// crash, a hang, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/geometry/TraceModel.h"
#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "framework/files/File.h"
#include "fuzz/RealWorldFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/movers/Barrel.h"
#include "game/movers/Moveable.h"
#include "game/movers/PeriodicMovers.h"
#include "game/physics/ClipModel.h"
// The game object's other slots are GameFuzzGlobals.cpp's.

namespace {

// Start registers each name as a def whose spawnclass is the name itself, and SpawnArgs picks one
// by a byte modulo NUM_CLASSES, so byte 9 gives entry 2, "vxExplodingBarrel". A class added here
// needs no other change to be spawned, but Ours must accept it for the frames to act on it.
const char* const classes[] = {"vxMoveable", "vxBarrel", "vxExplodingBarrel", "vxRotater", "vxBobber",
                               "vxPendulum", "vxRiser"};
const int NUM_CLASSES = sizeof(classes) / sizeof(classes[0]);

const char* const keys[] = {"model",
                            "clipmodel",
                            "clipshrink",
                            "density",
                            "friction",
                            "bouncyness",
                            "explode",
                            "unbindondeath",
                            "fx_collide",
                            "def_damage",
                            "damageWhenActive",
                            "minDamageVelocity",
                            "maxDamageVelocity",
                            "health",
                            "broken",
                            "mass",
                            "nodrop",
                            "nodrop_delayms",
                            "noimpact",
                            "notPushable",
                            "startDisabledInWater",
                            "nonsolid",
                            "allowStep",
                            "isXlocked",
                            "waterGravityMult",
                            "owner",
                            "initialSplineTime",
                            "init_velocity",
                            "init_avelocity",
                            "init_velocityDelay",
                            "init_avelocityDelay",
                            "curve_CatmullRomSpline",
                            "time",
                            "burn",
                            "explode_health",
                            "def_splash_damage",
                            "model_damage",
                            "mtr_lightexplode",
                            "light_radius",
                            "mtr_burnmark",
                            "model_detonate",
                            "model_burn",
                            "def_debris",
                            "def_debris1",
                            "def_dropItem",
                            "def_dropItemOffset",
                            "respawn",
                            "triggerTargets",
                            "score",
                            "respawn_range",
                            "respawn_again",
                            "explode_lapse",
                            "damage",
                            "solid",
                            "nopush",
                            "start_on",
                            "rotate",
                            "speed",
                            "x_axis",
                            "y_axis",
                            "height",
                            "phase",
                            "freq",
                            "hide",
                            "origin",
                            "mins",
                            "maxs",
                            "target"};
const int NUM_KEYS = sizeof(keys) / sizeof(keys[0]);

// Some entries lean on other code here: "m0" and "m1" are the names SpawnArgs builds for indices 0
// and 1, so a key such as "owner" or "target" can point at a spawned entity, while "damage_fuzz"
// and "fuzz_debris" are defs made in Start. The bracketed ones are curves, a point count and then
// coordinates; "9 ( 1 2 3 )" announces more points than it supplies, and one of the "3" curves has
// all its points at the same place.
const char* const values[] = {"0",
                              "1",
                              "-1",
                              "2",
                              "0.5",
                              "3",
                              "100",
                              "1e30",
                              "-1e30",
                              "nan",
                              "box",
                              "flat",
                              "none",
                              "",
                              "m0",
                              "m1",
                              "8",
                              "0.01",
                              "-64 -64 0",
                              "64 64 16",
                              "0 0 0",
                              "90",
                              "3 ( 0 0 0 0 0 64 0 64 64 )",
                              "1 ( 5 5 5 )",
                              "3 ( 0 0 0 0 0 0 0 0 0 )",
                              "9 ( 1 2 3 )",
                              "damage_fuzz",
                              "fuzz_debris",
                              "fuzz_item"};
const int NUM_VALUES = sizeof(values) / sizeof(values[0]);

const int FUZZ_FRAMES = 30;

// Runs once per process, so the defs set here are shared by all inputs and must not depend on any
// one of them.
void Start() {
    StartRealWorld();
    for (const char* name : classes) {
        fuzzGame.defs[name].Set("spawnclass", name);
    }
    fuzzGame.defs["damage_fuzz"].Set("damage", "5");
    fuzzGame.defs["fuzz_debris"].Set("spawnclass", "vxFuzzEntity");
}

using vxFuzzInput = vxRealWorldInput;

// Passed to StartRealWorldRun, which calls it for the dictionaries to spawn. The defaults go in
// first and the input's pairs after them. "classname" and "name" are not in keys, so the pairs
// leave them alone, whereas "origin", "mins", "maxs" and "model" can be set again.
vxDict SpawnArgs(vxFuzzInput& in, int index) {
    vxDict args;
    args.Set("classname", classes[in.Byte() % NUM_CLASSES]);
    args.Set("name", ("m" + std::to_string(index)).c_str());
    // Index 0 lands at x 48, index 1 at 88 and index 2 at 128. With the default bounds 16 units
    // wide, that leaves 24 units between neighbours.
    args.Set("origin", (std::to_string(index * 40 + 48) + " 0 24").c_str());
    args.Set("mins", "-8 -8 -32");
    args.Set("maxs", "8 8 16");
    args.Set("model", "box");
    const int pairs = in.Byte() % 13;
    for (int i = 0; i < pairs; i++) {
        const char* key = keys[in.Byte() % NUM_KEYS];
        const int pick = in.Byte();
        // Picks 0 to 199 choose from the table, for example 39 % 29 = 10, "box"; picks 200 to 255
        // take raw text instead.
        if (pick < 200) {
            args.Set(key, values[pick % NUM_VALUES]);
        } else {
            char text[16];
            // At most 15, which leaves the last element of text for the terminator.
            const int length = in.Byte() % 16;
            for (int c = 0; c < length; c++) {
                // Setting the low bit keeps a zero byte from ending the text early, so it has the
                // chosen length. It also means only odd character codes occur: '0' (48) becomes
                // '1' (49).
                text[c] = static_cast<char>(in.Byte() | 1);
            }
            text[length] = 0;
            args.Set(key, text);
        }
    }
    return args;
}

// The filter given to NthEntity and EntitiesOf, so it decides what is acted on, saved and sent. It
// accepts a null pointer and answers false.
bool Ours(const vxEntity* ent) {
    return ent && (ent->IsOfClass(vxMoveable::Type) || ent->IsOfClass(vxMover_Periodic::Type));
}

// The input's actions on the spawned ones, then the game's frame. False when either raised an
// error, which ends the map.
bool RunFrame(vxFuzzInput& in) {
    const int actions = in.Byte() % 4;
    for (int i = 0; i < actions; i++) {
        // The low two bits choose the action and the high four the target's index, so 0x12 is an
        // impact on index 1. Bits 2 and 3 play no part.
        const int action = in.Byte();
        // Looked up afresh for each action, because an earlier action or frame may have removed
        // entities. With no match the action is dropped and reads no more input.
        vxEntity* target = NthEntity(Ours, action >> 4);
        if (!target) {
            continue;
        }
        try {
            switch (action & 3) {
                case 0: target->Killed(nullptr, nullptr, 1, vxVec3(0, 0, 1), 0); break;
                case 1: target->ProcessEventNow1(&EV_Activate, static_cast<const vxEntity*>(nullptr)); break;
                case 2:
                    if (target->IsOfClass(vxMoveable::Type)) {
                        // A made-up contact: halfway along the move, against an upward-facing
                        // surface. The velocity below points down, into that surface.
                        vxTraceResult trace{};
                        trace.fraction = 0.5f;
                        trace.c.normal.Set(0, 0, 1);
                        const vxEntity* other = NthEntity(Ours, in.Byte());
                        // The other party may be any entity Ours accepts, as nothing here excludes
                        // the target itself; with none found, the world is hit.
                        trace.c.entityNum = other ? other->entityNumber : ENTITYNUM_WORLD;
                        // Downward speed runs from 0 to 1020 in steps of 4, so byte 100 gives a z
                        // velocity of -400.
                        target->Collide(trace, vxVec3(0, 0, -static_cast<float>(in.Byte() * 4)));
                    }
                    break;
                default:
                    // Takes off 0 to 7 points directly, without going through damage or Killed, so
                    // health can reach zero or less with no death having run.
                    target->health -= in.Byte() % 8;
                    if (target->IsOfClass(vxMoveable::Type)) {
                        static_cast<vxMoveable*>(target)->EnableDamage(in.Byte() & 1, (in.Byte() % 4) * 0.5f);
                    }
                    break;
            }
        } catch (const vxFuzzError&) {
            // Returning false stops the caller's frame loop and also skips its restore and network
            // steps.
            return false;
        } catch (const vxTestError&) {
            return false;
        }
    }
    return RunRealWorldFrame(in);
}

void RestoreMutated(vxFuzzInput& in, const std::vector<vxEntity*>& spawned) {
    std::vector<char> bytes;
    vxFile_Memory saved("save");
    {
        // The inner block ends the writer's life before the memory file is made read-only and read
        // back.
        vxSaveGame savefile(&saved);
        for (vxEntity* ent : spawned) {
            savefile.AddObject(ent);
        }
        // All objects are added before the table is written, and the records follow in the same
        // order as the objects. The restore loop below relies on that order.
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
        // Two bytes are joined because one could reach only the first 256 offsets. The modulo
        // keeps the offset in range, and the loop's empty check keeps it from dividing by zero.
        const size_t at = (static_cast<size_t>(in.Byte()) << 8 | static_cast<size_t>(in.Byte())) % bytes.size();
        bytes[at] = static_cast<char>(in.Byte());
    }
    if (in.Byte() & 1 && bytes.size() > 1) {
        // Cuts the end off but leaves at least one byte: with 100 bytes and an input byte of 120,
        // 120 % 99 = 21 and 78 remain. The size check above keeps the divisor from being zero.
        bytes.resize(bytes.size() - 1 - static_cast<size_t>(in.Byte()) % (bytes.size() - 1));
    }
    vxFile_Memory file("save", static_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    vxRestoreGame savefile(&file);
    try {
        savefile.CreateObjects();
        // Object numbers start at 1 here, as in the loops further down; slot 0 is never touched.
        for (int i = 1; i < savefile.NumObjects(); i++) {
            // OwnRecords fills this array and returns the count, so a class with more than four
            // own records would need a larger one.
            const vxClassRecord* records[4];
            vxClass* obj = savefile.GetObject(i);
            // Runs from the last record to the first. The file is read straight through, so this
            // has to match the order in which SaveOwnRecords wrote them.
            for (int r = OwnRecords(obj, records) - 1; r >= 0; r--) {
                (obj->*(records[r]->Restore))(&savefile);
            }
        }
    } catch (const vxFuzzError&) {
        return;  // the error path has deleted the objects
    }
    // Reached only when the altered data was accepted. Saving the restored objects again makes the
    // Save code walk whatever state that data left in them.
    vxFile_Memory out("again");
    vxSaveGame again(&out);
    for (int i = 1; i < savefile.NumObjects(); i++) {
        again.AddObject(savefile.GetObject(i));
    }
    again.WriteObjectTable();
    for (int i = 1; i < savefile.NumObjects(); i++) {
        SaveOwnRecords(savefile.GetObject(i), again);
    }
    // These objects are separate from the map's entities, so ending the map does not stand in for
    // this call. The error path above must not reach it, since the objects are already gone there.
    savefile.DeleteObjects();
}

// Writes the entity's snapshot, alters it and reads it back into the same live entity. An error
// from that read is swallowed, so an exploding barrel still gets its event afterwards.
void ReadMutatedNetwork(vxFuzzInput& in, vxEntity* ent) {
    byte buffer[512] = {};
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.BeginWriting();
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, nullptr, &msg);
    ent->WriteToSnapshot(writer);
    const int length = msg.GetSize();
    const int mutations = in.Byte() % 6;
    for (int i = 0; i < mutations && length > 0; i++) {
        // XOR changes the byte unless the input's value is zero, and two hits on one offset
        // combine. The loop's length check guards the modulo.
        buffer[in.Byte() % length] ^= static_cast<byte>(in.Byte());
    }
    msg.BeginReading();
    vxBitMsgDelta reader;
    reader.InitReading(nullptr, nullptr, &msg);
    try {
        ent->ReadFromSnapshot(reader);
    } catch (const vxFuzzError&) {
    }
    if (ent->IsOfClass(vxExplodingBarrel::Type)) {
        byte event[8];
        for (byte& b : event) {
            b = static_cast<byte>(in.Byte());
        }
        vxBitMsg eventMsg;
        // The message covers 0 to 8 of the bytes, so the event can be empty or cut short at any
        // byte.
        eventMsg.Init(event, in.Byte() % 9);
        // The bytes were put in the array directly, not written through the message, so its size
        // has to be set for them to count as content.
        eventMsg.SetSize(eventMsg.GetMaxSize());
        eventMsg.BeginReading();
        try {
            ent->ClientReceiveEvent(vxExplodingBarrel::EVENT_EXPLODE, fuzzGame.time, eventMsg);
        } catch (const vxFuzzError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initialiser runs Start on the first input only; the comma expression is there to
    // give the variable a value.
    static bool started = (Start(), true);
    (void)started;
    vxFuzzInput in;
    bool running = StartRealWorldRun(data, size, in, SpawnArgs);
    for (int frame = 0; frame < FUZZ_FRAMES && running; frame++) {
        running = RunFrame(in);
    }
    // Collected after the frames, since those may have removed entities. If the start or a frame
    // failed the list stays empty, which skips both steps below.
    const std::vector<vxEntity*> spawned = running ? EntitiesOf(Ours) : std::vector<vxEntity*>();
    if (!spawned.empty()) {
        RestoreMutated(in, spawned);
        ReadMutatedNetwork(in, spawned[in.Byte() % spawned.size()]);
    }
    // Runs on every path, also after a failed start or frame, so that the next input begins
    // without this map.
    EndRealWorldMap();
    return 0;
}
