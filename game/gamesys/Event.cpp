// The event queue: a fixed pool of events, their argument blocks, the time-ordered queue and
// its servicing once per game frame.
#include "game/gamesys/Event.h"

#include <cassert>
#include <climits>
#include <cstring>

#include "collision/CollisionModel.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/EventArgs.h"

// Declared first so that they outlive the pool at exit.
vxEventArgumentHeap eventArgumentHeap;
// An event's node is in this list or in EventQueue, or in neither between TakeFree and Schedule
// and while its handler runs.
vxLinkList<vxEvent> FreeEvents;
vxLinkList<vxEvent> EventQueue;
// Pool events never move, so an event's index here identifies it in the order arrays below.
static vxEvent EventPool[MAX_EVENTS];

bool vxEvent::initialized;

// The queue's order beside its list: the times and pool indices of the queued events in queue
// order, kept in the middle of a buffer with room on both sides. A post finds its place by a
// binary search over the times and moves only the shorter side of the queue.
const int QUEUE_ROOM = 3 * MAX_EVENTS;
// Place i of the queue is at queueStart + i, in ascending time. This array, queueEvents and the
// EventQueue list must describe the same order after every change.
static int queueTimes[QUEUE_ROOM];
static uint16_t queueEvents[QUEUE_ROOM];
static int queueStart = MAX_EVENTS;
static int queueCount;
// Tells a queued event from a free or loose one, which the list node alone does not show.
static bool queuedEvent[MAX_EVENTS];

// The first place whose time is strictly later: an event of that time goes there, after every
// one already queued for the same time.
static int FirstLaterPlace(int due) {
    const int* times = queueTimes + queueStart;
    int low = 0;
    int count = queueCount;
    while (count > 0) {
        const int half = count / 2;
        // Equal times are stepped over. For times 10, 20, 20, 30 and due 20, the probe at 2 moves
        // low to 3, the probe at 3 finds 30, and the result is 3.
        if (times[low + half] <= due) {
            low += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return low;
}

// Where the event stands: looked for among the events of its time, and through the whole queue
// should a restored queue be out of order.
static int PlaceOf(int index, int due) {
    const int* times = queueTimes + queueStart;
    const uint16_t* events = queueEvents + queueStart;
    // ServiceEvents always takes the front event, so its removal needs no search.
    if (queueCount > 0 && events[0] == index) {
        return 0;
    }
    int low = 0;
    int count = queueCount;
    while (count > 0) {
        const int half = count / 2;
        // Strictly less, unlike FirstLaterPlace, so the search ends at the first event of that
        // time: for 10, 20, 20, 30 and due 20 it gives 1.
        if (times[low + half] < due) {
            low += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    for (int at = low; at < queueCount && times[at] == due; at++) {
        if (events[at] == index) {
            return at;
        }
    }
    // LinkAtEnd appends without comparing times, so the binary search may miss an event linked
    // that way.
    for (int at = 0; at < queueCount; at++) {
        if (events[at] == index) {
            return at;
        }
    }
    return -1;
}

// Takes buffer positions, not queue places. The ranges usually overlap by all but one entry, which
// memmove allows, and both arrays must shift together to stay paired.
static void MovePlaces(int from, int to, int count) {
    memmove(queueTimes + to, queueTimes + from, sizeof(queueTimes[0]) * static_cast<size_t>(count));
    memmove(queueEvents + to, queueEvents + from, sizeof(queueEvents[0]) * static_cast<size_t>(count));
}

// Opens the place for one more event, moving the shorter side outwards.
static void OpenPlace(int at) {
    // With 10 queued, place 2 moves the 2 entries before it, while place 9 moves the 1 entry from
    // there on.
    const bool frontShorter = at < queueCount - at;
    if (!(frontShorter ? queueStart > 0 : queueStart + queueCount < QUEUE_ROOM)) {
        // That side is at the buffer's end: the queue moves back to the middle first.
        const int middle = (QUEUE_ROOM - queueCount) / 2;
        // With each pool event queued at most once, the count is at most MAX_EVENTS, so centring
        // leaves at least MAX_EVENTS free entries on both sides and the shift below has room.
        MovePlaces(queueStart, middle, queueCount);
        queueStart = middle;
    }
    if (frontShorter) {
        // With the start at 100 and place 2, entries 100 and 101 move to 99 and 100; the start
        // becomes 99 and the gap is at 101, again start + 2.
        MovePlaces(queueStart, queueStart - 1, at);
        queueStart--;
    } else {
        MovePlaces(queueStart + at, queueStart + at + 1, queueCount - at);
    }
    queueCount++;
}

// Closes the place, moving the shorter side inwards.
static void ClosePlace(int at) {
    // Removing the front of a longer queue copies nothing and only advances queueStart.
    if (at < queueCount - 1 - at) {
        MovePlaces(queueStart, queueStart + 1, at);
        queueStart++;
    } else {
        MovePlaces(queueStart + at + 1, queueStart + at, queueCount - 1 - at);
    }
    queueCount--;
}

// The owner lets a list walk get from a node back to its event. The event is not in the free list
// yet; ClearEventList puts it there.
vxEvent::vxEvent() : eventdef(nullptr), data(nullptr), time(0), object(nullptr), typeinfo(nullptr) {
    eventNode.SetOwner(this);
}

vxEvent::~vxEvent() {
    // The argument memory goes with the heap itself.
    data = nullptr;
}

// Stored trace record offsets.
enum {
    // Each offset is the one before plus that field's size: 4 + 12 = 16 for the axis, then 16 + 36
    // = 52 for the type, up to 104 + 4 = 108 bytes in all.
    TR_FRACTION = 0,
    TR_ENDPOS = 4,
    TR_ENDAXIS = 16,
    TR_TYPE = 52,
    TR_POINT = 56,
    TR_NORMAL = 68,
    TR_DIST = 80,
    TR_CONTENTS = 84,
    TR_MATERIAL = 88,
    TR_MODELFEATURE = 92,
    TR_TRMFEATURE = 96,
    TR_ENTITYNUM = 100,
    TR_ID = 104
};
static_assert(TR_ID + 4 == EVENT_TRACE_RECORD, "stored trace record size");

// Copies bytes field by field because r may be unaligned: StoreArgs passes the slot address plus
// 1. The material pointer is reduced to a 0 or 1 flag, and its name is stored outside this record.
void PackEventTrace(unsigned char* r, const vxTraceResult& tr) {
    int hasMaterial = tr.c.material ? 1 : 0;
    memcpy(r + TR_FRACTION, &tr.fraction, 4);
    memcpy(r + TR_ENDPOS, &tr.endpos.x, 12);
    for (int i = 0; i < 3; i++) {
        memcpy(r + TR_ENDAXIS + 12 * i, &tr.endAxis[i].x, 12);
    }
    memcpy(r + TR_TYPE, &tr.c.type, 4);
    memcpy(r + TR_POINT, &tr.c.point.x, 12);
    memcpy(r + TR_NORMAL, &tr.c.normal.x, 12);
    memcpy(r + TR_DIST, &tr.c.dist, 4);
    memcpy(r + TR_CONTENTS, &tr.c.contents, 4);
    memcpy(r + TR_MATERIAL, &hasMaterial, 4);
    memcpy(r + TR_MODELFEATURE, &tr.c.modelFeature, 4);
    memcpy(r + TR_TRMFEATURE, &tr.c.trmFeature, 4);
    memcpy(r + TR_ENTITYNUM, &tr.c.entityNum, 4);
    memcpy(r + TR_ID, &tr.c.id, 4);
}

void UnpackEventTrace(const unsigned char* r, vxTraceResult& tr) {
    memcpy(&tr.fraction, r + TR_FRACTION, 4);
    memcpy(&tr.endpos.x, r + TR_ENDPOS, 12);
    for (int i = 0; i < 3; i++) {
        memcpy(&tr.endAxis[i].x, r + TR_ENDAXIS + 12 * i, 12);
    }
    memcpy(&tr.c.type, r + TR_TYPE, 4);
    memcpy(&tr.c.point.x, r + TR_POINT, 12);
    memcpy(&tr.c.normal.x, r + TR_NORMAL, 12);
    memcpy(&tr.c.dist, r + TR_DIST, 4);
    memcpy(&tr.c.contents, r + TR_CONTENTS, 4);
    memcpy(&tr.c.modelFeature, r + TR_MODELFEATURE, 4);
    memcpy(&tr.c.trmFeature, r + TR_TRMFEATURE, 4);
    memcpy(&tr.c.entityNum, r + TR_ENTITYNUM, 4);
    memcpy(&tr.c.id, r + TR_ID, 4);
    // The record holds only the flag, so a caller that wants the material must look it up by the
    // stored name, as ServiceEvents does.
    tr.c.material = nullptr;
}

bool EventTraceHasMaterial(const unsigned char* r) {
    int hasMaterial;
    memcpy(&hasMaterial, r + TR_MATERIAL, 4);
    return hasMaterial != 0;
}

void SetEventTraceMaterial(unsigned char* r, bool hasMaterial) {
    int word = hasMaterial ? 1 : 0;
    memcpy(r + TR_MATERIAL, &word, 4);
}

// The letters that have a slot, as vxEventDef::SlotSize knows them; inline for the per-call check.
static bool IsSlotLetter(char letter) {
    // A slot letter left out here still passes through the SlotSize test in CheckArgs, but a
    // letter listed here skips that test, so list only letters with a slot size.
    switch (letter) {
        case D_EVENT_INTEGER:
        case D_EVENT_FLOAT:
        case D_EVENT_VECTOR:
        case D_EVENT_STRING:
        case D_EVENT_ENTITY:
        case D_EVENT_ENTITY_NULL:
        case D_EVENT_TRACE: return true;
        default: return false;
    }
}

void vxEvent::CheckArgs(const char* caller, const vxEventDef* evdef, int numargs, const vxEventArg* const* args) {
    // The loop below indexes the format string by argument number, so the counts have to agree
    // first.
    if (numargs != evdef->GetNumArgs()) {
        gameLocal->RaiseError("%s : Wrong number of args for '%s' event.", caller, evdef->GetName());
    }
    const char* format = evdef->GetArgFormat();
    for (int i = 0; i < numargs; i++) {
        const vxEventArg* arg = args[i];
        char letter = format[i];
        if (arg->type == letter && IsSlotLetter(letter)) {
            continue;
        }
        if (arg->type != letter) {
            // 'e' and 't' take the integer 0 for none.
            bool none = (letter == D_EVENT_TRACE || letter == D_EVENT_ENTITY) && arg->type == D_EVENT_INTEGER &&
                        arg->value == 0;
            // So integer 0 passes for an entity or trace, while integer 5 or a float 0 raises the
            // error.
            if (!none) {
                gameLocal->RaiseError("%s : Wrong type passed in for arg # %d on '%s' event.", caller, i,
                                      evdef->GetName());
            }
        }
        if (vxEventDef::SlotSize(letter) == 0) {
            gameLocal->RaiseError("%s : Invalid arg format '%s' string for '%s' event.", caller, format,
                                  evdef->GetName());
        }
    }
}

// The event returned is in no list: the caller must schedule it or free it, or the pool is one
// short until the next ClearEventList.
vxEvent* vxEvent::TakeFree(const char* caller) {
    vxEvent* ev = FreeEvents.Next();
    if (!ev) {
        gameLocal->RaiseError("%s : No more free events", caller);
    }
    ev->eventNode.Remove();
    return ev;
}

vxEvent* vxEvent::Alloc(const vxEventDef* evdef, int numargs, const vxEventArg* const* args) {
    if (!FreeEvents.Next()) {
        gameLocal->RaiseError("vxEvent::Alloc : No more free events");
    }
    // Checked before the event is taken, so a bad call loses no pool event; only a call that
    // does not match the letters goes through the full check, which names the fault.
    if (!evdef->ArgsMatch(numargs, args)) {
        CheckArgs("vxEvent::Alloc", evdef, numargs, args);
    }
    vxEvent* ev = TakeFree("vxEvent::Alloc");
    ev->eventdef = evdef;
    ev->data = nullptr;
    // An event without arguments keeps data null and owns no block.
    int size = evdef->GetArgSize();
    if (size > 0) {
        ev->data = eventArgumentHeap.Alloc(size);
        // StoreArgs relies on the zeros: it skips null vectors, strings and traces, leaving a zero
        // vector, an empty string or a trace marked absent, and its strncpy calls leave the last
        // byte as terminator.
        memset(ev->data, 0, static_cast<size_t>(size));
        ev->StoreArgs(numargs, args);
    }
    return ev;
}

void vxEvent::StoreArgs(int numargs, const vxEventArg* const* args) {
    const char* format = eventdef->GetArgFormat();
    for (int i = 0; i < numargs; i++) {
        const vxEventArg* arg = args[i];
        unsigned char* slot = data + eventdef->GetArgOffset(i);
        switch (format[i]) {
            case D_EVENT_INTEGER: {
                int value = static_cast<int>(arg->value);
                memcpy(slot, &value, 4);
                break;
            }
            case D_EVENT_FLOAT: {
                // Keeps the float's bit pattern without converting the number: 1.0 is stored as
                // 0x3F800000.
                uint32_t bits = static_cast<uint32_t>(arg->value);
                memcpy(slot, &bits, 4);
                break;
            }
            case D_EVENT_VECTOR:
                if (arg->value) {
                    memcpy(slot, &reinterpret_cast<const vxVec3*>(arg->value)->x, EVENT_SLOT_VECTOR);
                }
                break;
            case D_EVENT_STRING:
                if (arg->value) {
                    strncpy(reinterpret_cast<char*>(slot), reinterpret_cast<const char*>(arg->value),
                            EVENT_SLOT_STRING - 1);
                }
                break;
            case D_EVENT_ENTITY:
            case D_EVENT_ENTITY_NULL: {
                // A handle is stored instead of the pointer, so ServiceEvents can tell whether the
                // entity is still the same one when the event comes due.
                int handle = 0;
                if (arg->type != D_EVENT_INTEGER) {
                    handle = gameLocal->EntityHandle(reinterpret_cast<const vxEntity*>(arg->value));
                }
                memcpy(slot, &handle, 4);
                break;
            }
            case D_EVENT_TRACE:
                if (arg->type == D_EVENT_TRACE && arg->value) {
                    const vxTraceResult* tr = reinterpret_cast<const vxTraceResult*>(arg->value);
                    // The first byte says a trace is present, and the packed record follows at
                    // slot + 1.
                    slot[0] = 1;
                    PackEventTrace(slot + 1, *tr);
                    if (tr->c.material) {
                        strncpy(reinterpret_cast<char*>(slot + EVENT_TRACE_MATERIAL),
                                gameLocal->MaterialName(tr->c.material), EVENT_MATERIAL_NAME - 1);
                    }
                }
                break;
            default: break;
        }
    }
}

// For immediate calls: unlike StoreArgs it copies only the words, so strings, vectors, entities
// and traces stay pointers to the caller's data and must remain valid while the handler runs.
void vxEvent::CopyArgs(const vxEventDef* evdef, int numargs, const vxEventArg* const* args,
                       vxEventWord data[D_EVENT_MAXARGS]) {
    CheckArgs("vxEvent::CopyArgs", evdef, numargs, args);
    for (int i = 0; i < numargs; i++) {
        data[i] = args[i]->value;
    }
}

// Keeps obj as a plain pointer that ServiceEvents will call through, so an object's events must be
// cancelled before it is destroyed.
void vxEvent::Schedule(vxClass* obj, const vxClassRecord* type, int delay) {
    if (!initialized) {
        return;
    }
    // Found by its old time, so first.
    Unlink();
    object = obj;
    typeinfo = type;
    // Saturated: a huge delay means never, not a time in the past.
    long long due = static_cast<long long>(gameLocal->time) + delay;
    // At game time 2000000000 a delay of 500000000 sums to 2500000000, above INT_MAX, and is
    // stored as 2147483647; the sum needs the wider type to be compared at all.
    time = static_cast<int>(due > INT_MAX ? INT_MAX : (due < INT_MIN ? INT_MIN : due));
    LinkAt(FirstLaterPlace(time));
}

// Expects an event that is not queued and a place from 0 to queueCount. The list neighbour comes
// from the order arrays, so no list walk is needed.
void vxEvent::LinkAt(int at) {
    const int index = static_cast<int>(this - EventPool);
    if (at > 0) {
        eventNode.InsertAfter(EventPool[queueEvents[queueStart + at - 1]].eventNode);
    } else {
        eventNode.AddToFront(EventQueue);
    }
    OpenPlace(at);
    // OpenPlace may have changed queueStart, so the position is computed after it.
    queueTimes[queueStart + at] = time;
    queueEvents[queueStart + at] = static_cast<uint16_t>(index);
    queuedEvent[index] = true;
}

// Compares no times: the caller must link events in ascending time, or the binary searches of
// later posts lose their basis.
void vxEvent::LinkAtEnd() { LinkAt(queueCount); }

// Takes the event out of the queue, or the free list.
void vxEvent::Unlink() {
    const int index = static_cast<int>(this - EventPool);
    if (queuedEvent[index]) {
        const int at = PlaceOf(index, time);
        assert(at >= 0);
        if (at >= 0) {
            ClosePlace(at);
        }
        queuedEvent[index] = false;
    }
    eventNode.Remove();
}

void vxEvent::ClearQueueOrder() {
    static_assert(MAX_EVENTS <= 65536, "pool indices fit the queue order");
    queueStart = MAX_EVENTS;
    queueCount = 0;
    memset(queuedEvent, 0, sizeof(queuedEvent));
}

// Works on a queued, loose or already free event. It returns the argument block once, as data is
// then null, and leaves the event at the end of the free list.
void vxEvent::Free() {
    // Found by its time, so first.
    Unlink();
    if (data) {
        eventArgumentHeap.Free(data);
        data = nullptr;
    }
    eventdef = nullptr;
    time = 0;
    object = nullptr;
    typeinfo = nullptr;
    eventNode.AddToEnd(FreeEvents);
}

// A null evdef cancels all events queued for the object. An event whose handler is running is
// already out of the queue and is not found.
void vxEvent::CancelEvents(const vxClass* obj, const vxEventDef* evdef) {
    if (!initialized) {
        return;
    }
    vxEvent* next;
    for (vxEvent* ev = EventQueue.Next(); ev; ev = next) {
        // Read before Free, which moves the node to the free list, where Next would no longer
        // follow the queue.
        next = ev->eventNode.Next();
        if (ev->object == obj && (!evdef || ev->eventdef == evdef)) {
            ev->Free();
        }
    }
}

void vxEvent::ClearEventList() {
    // Clears the queued flags first, so Free below does not look for places in an order that no
    // longer exists.
    ClearQueueOrder();
    FreeEvents.Clear();
    EventQueue.Clear();
    for (int i = 0; i < MAX_EVENTS; i++) {
        EventPool[i].Free();
    }
}

// Runs events in time order until the head is later than the game time. The head is read again
// each round because a handler may post or cancel events.
void vxEvent::ServiceEvents() {
    int num = 0;
    vxEvent* ev;
    while ((ev = EventQueue.Next()) != nullptr) {
        if (ev->time > gameLocal->time) {
            break;
        }
        const vxEventDef* evdef = ev->eventdef;
        const char* format = evdef->GetArgFormat();
        vxEventWord args[D_EVENT_MAXARGS];
        // Handlers get aligned host records; the block holds the stored form.
        vxTraceResult traces[D_EVENT_MAXARGS];
        for (int i = 0; i < evdef->GetNumArgs(); i++) {
            unsigned char* slot = ev->data + evdef->GetArgOffset(i);
            switch (format[i]) {
                case D_EVENT_INTEGER:
                case D_EVENT_FLOAT: {
                    uint32_t bits;
                    memcpy(&bits, slot, 4);
                    // Integers are sign-extended, so -1 stays -1 in a wider word; a float passes
                    // its 32 bits unchanged.
                    args[i] = format[i] == D_EVENT_FLOAT ? static_cast<vxEventWord>(bits)
                                                         : static_cast<vxEventWord>(static_cast<int32_t>(bits));
                    break;
                }
                case D_EVENT_VECTOR:
                // Points into the event's own block, so a handler that keeps the value past the
                // call must copy it.
                case D_EVENT_STRING: args[i] = reinterpret_cast<vxEventWord>(slot); break;
                case D_EVENT_ENTITY:
                case D_EVENT_ENTITY_NULL: {
                    uint32_t handle;
                    memcpy(&handle, slot, 4);
                    // The low GENTITYNUM_BITS bits are the entity number and the rest the spawn
                    // id. With 12 bits, for example, 0x3005 is entity 5 with spawn id 3.
                    int number = static_cast<int>(handle & (MAX_GENTITIES - 1));
                    vxEntity* ent = gameLocal->entities[number];
                    // If the slot was emptied or reused since the post, the spawn id check fails
                    // and the handler gets null, not the new occupant.
                    bool live = ent && gameLocal->spawnIds[number] == static_cast<int>(handle >> GENTITYNUM_BITS);
                    args[i] = reinterpret_cast<vxEventWord>(live ? ent : nullptr);
                    break;
                }
                case D_EVENT_TRACE:
                    if (slot[0]) {
                        UnpackEventTrace(slot + 1, traces[i]);
                        if (EventTraceHasMaterial(slot + 1)) {
                            char* name = reinterpret_cast<char*>(slot + EVENT_TRACE_MATERIAL);
                            name[EVENT_MATERIAL_NAME - 1] = '\0';
                            traces[i].c.material = gameLocal->FindMaterial(name);
                        }
                        args[i] = reinterpret_cast<vxEventWord>(&traces[i]);
                    } else {
                        args[i] = 0;
                    }
                    break;
                default:
                    gameLocal->RaiseError("vxEvent::ServiceEvents : Invalid arg format '%s' string for '%s' event.",
                                          format, evdef->GetName());
            }
        }

        // Out of the queue before the call, so a handler that cancels its object's events cannot
        // free this one while args still points into its block.
        ev->Unlink();
        ev->object->ProcessEventArgs(evdef, args);
        // A handler that cleared the list has freed this event already, and may have posted
        // it again.
        if (ev->eventNode.ListHead() == &ev->eventNode) {
            ev->Free();
        }

        // A handler that keeps posting events due now would hold this loop forever; one event
        // beyond MAX_EVENTSPERFRAME in a single pass raises the error.
        if (++num > MAX_EVENTSPERFRAME) {
            gameLocal->RaiseError("Event overflow.  Possible infinite loop in script.");
        }
    }
}

void vxEvent::Init() {
    gameLocal->Print("Initializing event system\n");
    if (const char* error = vxEventDef::DefinitionError()) {
        gameLocal->RaiseError("%s", error);
    }
    if (initialized) {
        gameLocal->Print("...already initialized\n");
        ClearEventList();
        return;
    }
    // On the first start this fills the free list. It can precede the heap's Init because no event
    // has a block yet, so Free makes no heap call.
    ClearEventList();
    eventArgumentHeap.Init();
    gameLocal->Print("...%i event definitions\n", vxEventDef::NumEventCommands());
    initialized = true;
}

void vxEvent::Shutdown() {
    gameLocal->Print("Shutdown event system\n");
    if (!initialized) {
        gameLocal->Print("...not started\n");
        return;
    }
    // Must come before the heap shuts down, as freeing the events returns their blocks to it.
    ClearEventList();
    eventArgumentHeap.Shutdown();
    initialized = false;
}

int vxEvent::NumQueued() { return EventQueue.Num(); }

int vxEvent::NumFree() { return FreeEvents.Num(); }

const vxEvent* vxEvent::FirstQueued() { return EventQueue.Next(); }

// Follows whichever list the node is in, so it gives queue order only for an event that is still
// queued.
const vxEvent* vxEvent::NextQueued() const { return eventNode.Next(); }
