// The event queue: a fixed pool of events, their argument blocks, the time-ordered queue and
// its servicing once per game frame.
#include "game/gamesys/Event.h"

#include <climits>
#include <cstring>

#include "collision/CollisionModel.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/EventArgs.h"

// Declared first so that they outlive the pool at exit.
vxEventArgumentHeap eventArgumentHeap;
vxLinkList<vxEvent> FreeEvents;
vxLinkList<vxEvent> EventQueue;
static vxEvent EventPool[MAX_EVENTS];

bool vxEvent::initialized;

// The lanes over the queue, kept apart from the events so that a search step reads one cache
// line. Entry 0 heads every lane; pool event i is entry i + 1, and 0 as a neighbour means none
// (or, for the head, the lane's last event). Lane 0 holds every queued event in queue order;
// each lane above holds about a quarter of the one below.
struct alignas(64) vxQueueLanes {
    int nextTime[7];  // the time of the next event in each lane, read only when there is one
    uint16_t next[7];
    uint16_t prev[7];
    uint16_t height;  // lanes joined; 0 when not queued
};
static vxQueueLanes queueLanes[MAX_EVENTS + 1];
static uint32_t laneSeed = 1;

vxEvent::vxEvent() : eventdef(nullptr), data(nullptr), time(0), object(nullptr), typeinfo(nullptr) {
    eventNode.SetOwner(this);
}

vxEvent::~vxEvent() {
    // The argument memory goes with the heap itself.
    data = nullptr;
}

// Stored trace record offsets.
enum {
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

void vxEvent::CheckArgs(const char* caller, const vxEventDef* evdef, int numargs, const vxEventArg* const* args) {
    if (numargs != evdef->GetNumArgs()) {
        gameLocal->RaiseError("%s : Wrong number of args for '%s' event.", caller, evdef->GetName());
    }
    const char* format = evdef->GetArgFormat();
    for (int i = 0; i < numargs; i++) {
        const vxEventArg* arg = args[i];
        char letter = format[i];
        if (arg->type != letter) {
            // 'e' and 't' take the integer 0 for none.
            bool none = (letter == D_EVENT_TRACE || letter == D_EVENT_ENTITY) && arg->type == D_EVENT_INTEGER &&
                        arg->value == 0;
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
    // Checked before the event is taken, so a bad call loses no pool event.
    CheckArgs("vxEvent::Alloc", evdef, numargs, args);
    vxEvent* ev = TakeFree("vxEvent::Alloc");
    ev->eventdef = evdef;
    ev->data = nullptr;
    int size = evdef->GetArgSize();
    if (size > 0) {
        ev->data = eventArgumentHeap.Alloc(size);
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

void vxEvent::CopyArgs(const vxEventDef* evdef, int numargs, const vxEventArg* const* args,
                       vxEventWord data[D_EVENT_MAXARGS]) {
    CheckArgs("vxEvent::CopyArgs", evdef, numargs, args);
    for (int i = 0; i < numargs; i++) {
        data[i] = args[i]->value;
    }
}

void vxEvent::Schedule(vxClass* obj, const vxClassRecord* type, int delay) {
    if (!initialized) {
        return;
    }
    object = obj;
    typeinfo = type;
    // Saturated: a huge delay means never, not a time in the past.
    long long due = static_cast<long long>(gameLocal->time) + delay;
    time = static_cast<int>(due > INT_MAX ? INT_MAX : (due < INT_MIN ? INT_MIN : due));
    Unlink();
    int laneBefore[QUEUE_LANES];
    LastNotLaterThan(time, laneBefore);
    LinkAfter(laneBefore);
}

// In each lane, the last queued event not later than the time (0 when every one is later).
// The queue is sorted, so an event of that time goes just after them: it never overtakes one
// already queued for the same time.
int vxEvent::LastNotLaterThan(int due, int laneBefore[QUEUE_LANES]) {
    int at = 0;
    for (int lane = QUEUE_LANES - 1; lane >= 0; lane--) {
        while (queueLanes[at].next[lane] && queueLanes[at].nextTime[lane] <= due) {
            at = queueLanes[at].next[lane];
        }
        laneBefore[lane] = at;
    }
    return at;
}

// A quarter of the events of each lane also join the next, so a search steps over about four
// events before it drops a lane. The heights come from the queue's own generator: posting draws
// nothing from the game's.
void vxEvent::LinkAfter(const int laneBefore[QUEUE_LANES]) {
    if (laneBefore[0]) {
        eventNode.InsertAfter(EventPool[laneBefore[0] - 1].eventNode);
    } else {
        eventNode.AddToFront(EventQueue);
    }
    laneSeed ^= laneSeed << 13;
    laneSeed ^= laneSeed >> 17;
    laneSeed ^= laneSeed << 5;
    uint32_t bits = laneSeed;
    int height = 1;
    while (height < QUEUE_LANES && (bits & 3) == 0) {
        height++;
        bits >>= 2;
    }
    const uint16_t self = static_cast<uint16_t>(this - EventPool + 1);
    vxQueueLanes& lanes = queueLanes[self];
    lanes.height = static_cast<uint16_t>(height);
    for (int lane = 0; lane < height; lane++) {
        vxQueueLanes& prev = queueLanes[laneBefore[lane]];
        const uint16_t next = prev.next[lane];
        lanes.prev[lane] = static_cast<uint16_t>(laneBefore[lane]);
        lanes.next[lane] = next;
        lanes.nextTime[lane] = prev.nextTime[lane];
        prev.next[lane] = self;
        prev.nextTime[lane] = time;
        queueLanes[next].prev[lane] = self;
    }
}

void vxEvent::LinkAtEnd() {
    int laneBefore[QUEUE_LANES];
    for (int lane = 0; lane < QUEUE_LANES; lane++) {
        laneBefore[lane] = queueLanes[0].prev[lane];
    }
    LinkAfter(laneBefore);
}

// Takes the event out of the queue, or the free list, and out of its lanes.
void vxEvent::Unlink() {
    vxQueueLanes& lanes = queueLanes[this - EventPool + 1];
    for (int lane = 0; lane < lanes.height; lane++) {
        vxQueueLanes& prev = queueLanes[lanes.prev[lane]];
        prev.next[lane] = lanes.next[lane];
        prev.nextTime[lane] = lanes.nextTime[lane];
        queueLanes[lanes.next[lane]].prev[lane] = lanes.prev[lane];
    }
    lanes.height = 0;
    eventNode.Remove();
}

void vxEvent::ClearLanes() {
    static_assert(sizeof(vxQueueLanes::next) / sizeof(uint16_t) == QUEUE_LANES, "one slot per lane");
    static_assert(MAX_EVENTS < 65535, "pool entries fit the lanes");
    memset(queueLanes, 0, sizeof(queueLanes));
    laneSeed = 1;
}

void vxEvent::Free() {
    if (data) {
        eventArgumentHeap.Free(data);
        data = nullptr;
    }
    eventdef = nullptr;
    time = 0;
    object = nullptr;
    typeinfo = nullptr;
    Unlink();
    eventNode.AddToEnd(FreeEvents);
}

void vxEvent::CancelEvents(const vxClass* obj, const vxEventDef* evdef) {
    if (!initialized) {
        return;
    }
    vxEvent* next;
    for (vxEvent* ev = EventQueue.Next(); ev; ev = next) {
        next = ev->eventNode.Next();
        if (ev->object == obj && (!evdef || ev->eventdef == evdef)) {
            ev->Free();
        }
    }
}

void vxEvent::ClearEventList() {
    ClearLanes();
    FreeEvents.Clear();
    EventQueue.Clear();
    for (int i = 0; i < MAX_EVENTS; i++) {
        EventPool[i].Free();
    }
}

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
                    args[i] = format[i] == D_EVENT_FLOAT ? static_cast<vxEventWord>(bits)
                                                         : static_cast<vxEventWord>(static_cast<int32_t>(bits));
                    break;
                }
                case D_EVENT_VECTOR:
                case D_EVENT_STRING: args[i] = reinterpret_cast<vxEventWord>(slot); break;
                case D_EVENT_ENTITY:
                case D_EVENT_ENTITY_NULL: {
                    uint32_t handle;
                    memcpy(&handle, slot, 4);
                    int number = static_cast<int>(handle & (MAX_GENTITIES - 1));
                    vxEntity* ent = gameLocal->entities[number];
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

        ev->Unlink();
        ev->object->ProcessEventArgs(evdef, args);
        // A handler that cleared the list has freed this event already, and may have posted
        // it again.
        if (ev->eventNode.ListHead() == &ev->eventNode) {
            ev->Free();
        }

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
    ClearEventList();
    eventArgumentHeap.Shutdown();
    initialized = false;
}

int vxEvent::NumQueued() { return EventQueue.Num(); }

int vxEvent::NumFree() { return FreeEvents.Num(); }

const vxEvent* vxEvent::FirstQueued() { return EventQueue.Next(); }

const vxEvent* vxEvent::NextQueued() const { return eventNode.Next(); }
