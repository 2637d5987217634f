// Named events with typed arguments, and the time-ordered queue of posted events that the game
// services once per frame. An event's arguments travel in a block of argument memory in which
// nothing dangles: entities by handle, vectors, texts and traces by value.
#ifndef VX_GAME_GAMESYS_EVENT_H
#define VX_GAME_GAMESYS_EVENT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/lib/LinkList.h"

class vxClass;
class vxClassRecord;
class vxEntity;
class vxEventArg;
class vxSaveGame;
class vxRestoreGame;
class vxVec3;
struct vxTraceResult;

const int D_EVENT_MAXARGS = 8;
const int MAX_EVENTS = 4096;          // definitions, and also queued events
const int MAX_EVENTSPERFRAME = 4096;  // run by one ServiceEvents before it calls a loop a loop

// Argument format letters.
const char D_EVENT_VOID = 0;
const char D_EVENT_INTEGER = 'd';
const char D_EVENT_FLOAT = 'f';
const char D_EVENT_VECTOR = 'v';
const char D_EVENT_STRING = 's';
const char D_EVENT_ENTITY = 'e';
const char D_EVENT_ENTITY_NULL = 'E';  // an entity that may be missing
const char D_EVENT_TRACE = 't';

// Bytes of each letter's slot in an argument block. A trace slot holds a flag byte, the trace
// in its 108-byte stored form and the name of its contact material.
const int EVENT_SLOT_WORD = 4;
const int EVENT_SLOT_VECTOR = 12;
const int EVENT_SLOT_STRING = 128;
const int EVENT_SLOT_TRACE = 237;
const int EVENT_TRACE_RECORD = 108;
const int EVENT_TRACE_MATERIAL = 1 + EVENT_TRACE_RECORD;
const int EVENT_MATERIAL_NAME = 128;

// The words handed to a handler: host-sized so that they can carry pointers.
typedef intptr_t vxEventWord;

class vxEventDef {
public:
    // Definitions are static objects; the name and format must outlive them.
    vxEventDef(const char* command, const char* formatspec = nullptr, char returnType = D_EVENT_VOID);

    const char* GetName() const { return name; }
    const char* GetArgFormat() const { return formatspec; }
    // Bit i set when argument i is a float; bit 8 + argument count set.
    unsigned int GetSignature() const { return signature; }
    char GetReturnType() const { return returnType; }
    int GetNumArgs() const { return numArgs; }
    int GetArgSize() const { return argSize; }
    int GetArgOffset(int arg) const { return argOffset[arg]; }
    int GetEventNum() const { return eventnum; }
    // The arguments are exactly the format's letters: what an immediate call can take without
    // the full check, which alone reports what is wrong.
    bool ArgsMatch(int numargs, const vxEventArg* const* args) const;
    // The same test for the arguments' letters packed as vxEventArg::PackLetters packs them.
    bool LettersMatch(int numargs, uint64_t letters) const { return numargs == matchArgs && letters == packedLetters; }

    static int NumEventCommands();
    static const vxEventDef* GetEventCommand(int eventnum);
    // Exact, case-sensitive name.
    static const vxEventDef* FindEvent(const char* name);

    // The stored definition error, or null: static construction has no console to report to.
    static const char* DefinitionError();
    static int SlotSize(char letter);  // 0 for a letter outside the set

private:
    static void SetDefinitionError(const char* fmt, ...);

    const char* name;
    const char* formatspec;
    unsigned int signature;
    char returnType;
    int numArgs;
    int argSize;
    int argOffset[D_EVENT_MAXARGS];
    int eventnum;
    bool formatValid;  // every letter has a slot
    // The format's letters a byte each, first in the lowest byte; the argument count, or -1
    // when the format is not valid, so that no call matches it.
    uint64_t packedLetters;
    int matchArgs;
};

// One argument handed to a post or an immediate call.
class vxEventArg {
public:
    int type;
    vxEventWord value;

    vxEventArg() : type(D_EVENT_INTEGER), value(0) {}
    vxEventArg(int data) : type(D_EVENT_INTEGER), value(data) {}
    vxEventArg(float data) : type(D_EVENT_FLOAT), value(FloatBits(data)) {}
    vxEventArg(const vxVec3& data) : type(D_EVENT_VECTOR), value(reinterpret_cast<vxEventWord>(&data)) {}
    vxEventArg(const char* data) : type(D_EVENT_STRING), value(reinterpret_cast<vxEventWord>(data)) {}
    vxEventArg(const vxEntity* data) : type(D_EVENT_ENTITY), value(reinterpret_cast<vxEventWord>(data)) {}
    vxEventArg(const vxTraceResult* data) : type(D_EVENT_TRACE), value(reinterpret_cast<vxEventWord>(data)) {}

    // The type as the byte at the argument's place in a packed word of letters. A type that is
    // no letter fills every byte, which no valid format's word holds.
    uint64_t LetterAt(int place) const {
        return type > 0 && type < 256 ? static_cast<uint64_t>(type) << (8 * place) : ~static_cast<uint64_t>(0);
    }
    static uint64_t PackLetters(int numargs, const vxEventArg* const* args) {
        uint64_t letters = 0;
        for (int i = 0; i < numargs && i < D_EVENT_MAXARGS; i++) {
            letters |= args[i]->LetterAt(i);
        }
        return letters;
    }

    void Set(int argType, vxEventWord data) {
        type = argType;
        value = data;
    }

    static vxEventWord FloatBits(float f) {
        uint32_t bits;
        memcpy(&bits, &f, sizeof(bits));
        return static_cast<vxEventWord>(bits);
    }
    static float WordFloat(vxEventWord w) {
        uint32_t bits = static_cast<uint32_t>(w);
        float f;
        memcpy(&f, &bits, sizeof(f));
        return f;
    }
};

inline bool vxEventDef::ArgsMatch(int numargs, const vxEventArg* const* args) const {
    return numargs == matchArgs && vxEventArg::PackLetters(numargs, args) == packedLetters;
}

class vxEvent {
public:
    vxEvent();
    ~vxEvent();

    static void Init();
    static void Shutdown();
    static bool IsInitialized() { return initialized; }

    // A free event holding the definition and a filled argument block; not yet queued.
    static vxEvent* Alloc(const vxEventDef* evdef, int numargs, const vxEventArg* const* args);
    // Checks the arguments as Alloc does and passes their values on unconverted.
    static void CopyArgs(const vxEventDef* evdef, int numargs, const vxEventArg* const* args,
                         vxEventWord data[D_EVENT_MAXARGS]);

    void Schedule(vxClass* object, const vxClassRecord* type, int time);
    void Free();

    static void CancelEvents(const vxClass* obj, const vxEventDef* evdef = nullptr);
    static void ClearEventList();
    static void ServiceEvents();

    static void Save(vxSaveGame* savefile);
    static void Restore(vxRestoreGame* savefile);

    // Counts for the tests and the memory listing.
    static int NumQueued();
    static int NumFree();
    const vxEventDef* GetDef() const { return eventdef; }
    vxClass* GetObject() const { return object; }
    int GetTime() const { return time; }
    static const vxEvent* FirstQueued();
    const vxEvent* NextQueued() const;

private:
    static void CheckArgs(const char* caller, const vxEventDef* evdef, int numargs, const vxEventArg* const* args);
    void StoreArgs(int numargs, const vxEventArg* const* args);
    static vxEvent* TakeFree(const char* caller);
    // Queue membership: the linked list in time order, and an ordered table of the queued
    // events' times beside it that lets a post find its place without walking the queue.
    void LinkAt(int place);
    void LinkAtEnd();
    void Unlink();
    static void ClearQueueOrder();

    const vxEventDef* eventdef;
    unsigned char* data;
    int time;
    vxClass* object;
    const vxClassRecord* typeinfo;
    vxLinkList<vxEvent> eventNode;

    static bool initialized;
};

#endif
