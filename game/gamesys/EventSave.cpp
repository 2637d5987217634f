// The event queue in save games: every queued event with its arguments in typed form.
#include <cstring>

#include "collision/CollisionModel.h"
#include "core/lib/Str.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/gamesys/EventArgs.h"

// The contact's entity number is not saved: a restored trace names no entity.
static void WriteTrace(vxSaveGame* savefile, const unsigned char* record) {
    // The record is in the host's byte order, so it is unpacked and each field goes through its
    // typed writer. The order of these writes is the save format, and ReadTrace must follow it
    // step by step.
    vxTraceResult tr;
    UnpackEventTrace(record, tr);
    savefile->WriteFloat(tr.fraction);
    savefile->WriteVec3(tr.endpos);
    savefile->WriteMat3(tr.endAxis);
    savefile->WriteInt(tr.c.type);
    savefile->WriteVec3(tr.c.point);
    savefile->WriteVec3(tr.c.normal);
    savefile->WriteFloat(tr.c.dist);
    savefile->WriteInt(tr.c.contents);
    // Whether there is a material, never a pointer: the name follows the record.
    savefile->WriteInt(EventTraceHasMaterial(record) ? 1 : 0);
    // The contents go out a second time. ReadTrace takes both, so removing either one alone would
    // shift every field behind it.
    savefile->WriteInt(tr.c.contents);
    savefile->WriteInt(tr.c.modelFeature);
    savefile->WriteInt(tr.c.trmFeature);
    savefile->WriteInt(tr.c.id);
}

static void ReadTrace(vxRestoreGame* savefile, unsigned char* record) {
    vxTraceResult tr;
    int hasMaterial;
    savefile->ReadFloat(tr.fraction);
    savefile->ReadVec3(tr.endpos);
    savefile->ReadMat3(tr.endAxis);
    savefile->ReadInt(tr.c.type);
    savefile->ReadVec3(tr.c.point);
    savefile->ReadVec3(tr.c.normal);
    savefile->ReadFloat(tr.c.dist);
    savefile->ReadInt(tr.c.contents);
    savefile->ReadInt(hasMaterial);
    // Overwrites the value read two fields earlier; the read still has to happen to keep the
    // stream in step.
    savefile->ReadInt(tr.c.contents);
    savefile->ReadInt(tr.c.modelFeature);
    savefile->ReadInt(tr.c.trmFeature);
    savefile->ReadInt(tr.c.id);
    // Neither field is in the stream, so both are given values before the whole trace is packed.
    tr.c.material = nullptr;
    tr.c.entityNum = ENTITYNUM_NONE;
    PackEventTrace(record, tr);
    // Must follow PackEventTrace, which has just stored 0 for the null material. The flag tells
    // ReadArgs whether a material name comes next in the stream.
    SetEventTraceMaterial(record, hasMaterial != 0);
}

// Writes the count, then each event in queue order: time, event name, class name, object, argument
// size and arguments. Definitions and classes go by name because Restore looks them up again in
// its own tables.
void vxEvent::Save(vxSaveGame* savefile) {
    savefile->WriteInt(NumQueued());
    for (const vxEvent* ev = FirstQueued(); ev; ev = ev->NextQueued()) {
        const vxEventDef* evdef = ev->eventdef;
        savefile->WriteInt(ev->time);
        savefile->WriteString(evdef->GetName());
        savefile->WriteString(ev->typeinfo->classname);
        savefile->WriteObject(ev->object);
        savefile->WriteInt(evdef->GetArgSize());
        const char* format = evdef->GetArgFormat();
        for (int i = 0; i < evdef->GetNumArgs(); i++) {
            // Slots are packed without padding, so one may start at an odd address: in "td" the
            // integer lies at offset 237. That is why values are copied out with memcpy and not
            // read through a cast pointer.
            const unsigned char* slot = ev->data + evdef->GetArgOffset(i);
            switch (format[i]) {
                case D_EVENT_INTEGER:
                case D_EVENT_ENTITY:
                case D_EVENT_ENTITY_NULL: {
                    int value;
                    memcpy(&value, slot, 4);
                    savefile->WriteInt(value);
                    break;
                }
                case D_EVENT_FLOAT: {
                    float value;
                    memcpy(&value, slot, 4);
                    savefile->WriteFloat(value);
                    break;
                }
                case D_EVENT_VECTOR: {
                    vxVec3 value;
                    // Copies all three components in one go, relying on x, y and z lying next to
                    // each other as floats.
                    memcpy(&value.x, slot, 12);
                    savefile->WriteVec3(value);
                    break;
                }
                case D_EVENT_STRING: savefile->WriteString(reinterpret_cast<const char*>(slot)); break;
                case D_EVENT_TRACE:
                    // A trace argument may have been null. Then this false is all that is written
                    // for it, and ReadArgs leaves the zeroed slot alone.
                    savefile->WriteBool(slot[0] != 0);
                    if (slot[0]) {
                        WriteTrace(savefile, slot + 1);
                        if (EventTraceHasMaterial(slot + 1)) {
                            // The name goes out as its full 128 bytes, starting at byte 109 of the
                            // slot, behind the flag byte and the 108-byte record.
                            savefile->Write(slot + EVENT_TRACE_MATERIAL, EVENT_MATERIAL_NAME);
                        }
                    }
                    break;
                default: break;
            }
        }
    }
}

// Reads one event's arguments in format order into a zeroed block.
static void ReadArgs(vxRestoreGame* savefile, const vxEventDef* evdef, unsigned char* block) {
    const char* format = evdef->GetArgFormat();
    vxStr text;
    for (int i = 0; i < evdef->GetNumArgs(); i++) {
        unsigned char* slot = block + evdef->GetArgOffset(i);
        switch (format[i]) {
            case D_EVENT_INTEGER:
            case D_EVENT_ENTITY:
            case D_EVENT_ENTITY_NULL: {
                int value;
                savefile->ReadInt(value);
                memcpy(slot, &value, 4);
                break;
            }
            case D_EVENT_FLOAT: {
                float value;
                savefile->ReadFloat(value);
                memcpy(slot, &value, 4);
                break;
            }
            case D_EVENT_VECTOR: {
                vxVec3 value;
                savefile->ReadVec3(value);
                memcpy(slot, &value.x, 12);
                break;
            }
            case D_EVENT_STRING:
                savefile->ReadString(text);
                // Copies at most 127 bytes, so the last byte of the zeroed slot stays 0 and ends
                // the text. A 200-character string is cut to its first 127.
                strncpy(reinterpret_cast<char*>(slot), text.c_str(), EVENT_SLOT_STRING - 1);
                break;
            case D_EVENT_TRACE: {
                bool given;
                savefile->ReadBool(given);
                if (given) {
                    slot[0] = 1;
                    // Fills the record first, because the test below reads the material flag out
                    // of it.
                    ReadTrace(savefile, slot + 1);
                    if (EventTraceHasMaterial(slot + 1)) {
                        savefile->Read(slot + EVENT_TRACE_MATERIAL, EVENT_MATERIAL_NAME);
                        // The stored name is text only up to its slot's end.
                        slot[EVENT_TRACE_MATERIAL + EVENT_MATERIAL_NAME - 1] = 0;
                    }
                }
                break;
            }
            default: break;
        }
    }
}

// Rebuilds the queue from what Save wrote, one event at a time. It does not empty the queue
// itself: restored events are linked behind whatever is already there.
void vxEvent::Restore(vxRestoreGame* savefile) {
    int num;
    savefile->ReadInt(num);
    vxStr name;
    vxStr classname;
    // Everything of an event is read before it joins the queue, so a load that stops on
    // damaged data leaves no half-made event behind.
    unsigned char block[D_EVENT_MAXARGS * EVENT_SLOT_TRACE];
    for (int i = 0; i < num; i++) {
        // Tested before any of the event is read, so even an event that is later dropped needs a
        // free one at this point.
        if (!FreeEvents.Next()) {
            gameLocal->RaiseError("vxEvent::Restore : No more free events");
        }
        int time;
        savefile->ReadInt(time);
        savefile->ReadString(name);
        const vxEventDef* evdef = vxEventDef::FindEvent(name.c_str());
        if (!evdef) {
            // The lines below use the definition unchecked, so they rely on Error not returning;
            // the class lookup that follows relies on it too.
            savefile->Error("vxEvent::Restore: unknown event '%s'", name.c_str());
        }
        savefile->ReadString(classname);
        const vxClassRecord* type = vxClassRecord::FindByName(classname.c_str());
        if (!type) {
            savefile->Error("vxEvent::Restore: unknown class '%s' on event '%s'", classname.c_str(), name.c_str());
        }
        vxClass* obj;
        savefile->ReadObject(obj);
        int argsize;
        savefile->ReadInt(argsize);
        // Catches a definition whose layout has changed since the save, but only by total size: a
        // change from "d" to "f" keeps 4 bytes and passes. The match also bounds the memset below,
        // as a listed definition has at most eight slots of 237 bytes, which is the size of block.
        if (argsize != evdef->GetArgSize()) {
            savefile->Error("vxEvent::Restore: arg size (%zd) doesn't match saved arg size(%d) on event '%s'",
                            static_cast<size_t>(evdef->GetArgSize()), argsize, name.c_str());
        }
        // ReadArgs counts on the zeros: they end cut strings and mark a trace that was not given.
        memset(block, 0, static_cast<size_t>(argsize));
        ReadArgs(savefile, evdef, block);
        // An object the save left out of its table comes back as none: its event cannot run.
        if (!obj) {
            gameLocal->PrintWarning("vxEvent::Restore: event '%s' has no object and is dropped", name.c_str());
            // Skipped only now that the arguments have been read, so the stream stands at the
            // start of the next event.
            continue;
        }

        vxEvent* ev = TakeFree("vxEvent::Restore");
        ev->eventdef = evdef;
        ev->time = time;
        ev->object = obj;
        ev->typeinfo = type;
        // An event without arguments keeps a null block.
        ev->data = nullptr;
        if (argsize > 0) {
            ev->data = eventArgumentHeap.Alloc(argsize);
            memcpy(ev->data, block, static_cast<size_t>(argsize));
        }
        // In the saved order, which was the queue's.
        ev->LinkAtEnd();
    }
}
