// Class records: the name-sorted list built during static initialisation, the class tree and
// its numbering, event maps, lookups, the spawn chain, tracked memory and the two listings.
#include "game/gamesys/Class.h"

#include <cstdint>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/HashIndex.h"
#include "core/lib/Heap.h"
#include "game/GameServices.h"

const vxEventDef EV_Remove("remove", nullptr);
const vxEventDef EV_ImmediateRemove("<immediateremove>", nullptr);

static vxHierarchy<vxClassRecord> classHierarchy;
static vxClassRecord* typelist;
static vxClassRecord** typesByName;  // name order
static vxClassRecord** typesByNum;   // type-number order
// The records by a hash of their names, open addressed: a spawn looks its class up by name, and
// a search of the sorted names costs it a comparison per halving.
static vxClassRecord** typesByHash;
static unsigned int typeHashMask;
static int numTypes;
static bool classesInitialized;
static int eventCallbackMemory;
static int trackedBytes;
static int trackedObjects;
static vxList<vxClass*>* destructionWatch;
// The watched list's indices by pointer: a load's table holds thousands of objects, and each
// destroyed object would search it whole.
static vxHashIndex& DestructionWatchIndex() {
    static vxHashIndex index(4096, 4096);
    return index;
}

static int DestructionWatchKey(const vxClass* obj) {
    const uintptr_t bits = reinterpret_cast<uintptr_t>(obj);
    return static_cast<int>((bits >> 4) ^ (bits >> 20));
}

int vxClassRecord::eventMapSize;
int vxClass::typeNumberBits;

// Zeroed heap memory; running out ends the program.
static void* ClearedAllocOrDie(int size) {
    void* block = Mem_ClearedAlloc(size);
    if (!block) {
        vxLib::FatalError("malloc failure for %i", size);
    }
    return block;
}

vxClassRecord::vxClassRecord(const char* classname_, const char* superclass_, const vxEventCallback* eventCallbacks_,
                             vxClass* (*CreateInstance_)(), classSpawnFunc_t Spawn_, classSaveFunc_t Save_,
                             classRestoreFunc_t Restore_, bool declaresSave_, bool declaresRestore_)
    : classname(classname_),
      superclass(superclass_),
      CreateInstance(CreateInstance_),
      Spawn(Spawn_),
      Save(Save_),
      Restore(Restore_),
      declaresSave(declaresSave_),
      declaresRestore(declaresRestore_),
      eventCallbacks(eventCallbacks_),
      eventMap(nullptr),
      super(FindByName(superclass_)),
      next(nullptr),
      freeEventMap(false),
      typeNum(0),
      lastChild(0) {
    // Records come in any order of files: adopt the ones built before their super class.
    for (vxClassRecord* type = typelist; type; type = type->next) {
        if (!type->super && strcmp(type->superclass, classname) == 0 && strcmp(type->classname, "vxClass") != 0) {
            type->super = this;
        }
    }
    vxClassRecord** insert = &typelist;
    while (*insert && strcmp((*insert)->classname, classname) <= 0) {
        insert = &(*insert)->next;
    }
    next = *insert;
    *insert = this;
}

vxClassRecord::~vxClassRecord() {
    Shutdown();
    for (vxClassRecord** link = &typelist; *link; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
}

void vxClassRecord::Init() {
    if (eventMap) {
        return;
    }
    if (super && !super->eventMap) {
        super->Init();
    }
    node.RemoveFromParent();
    node.ParentTo(super ? super->node : classHierarchy);
    node.SetOwner(this);
    for (vxClassRecord* ancestor = super; ancestor; ancestor = ancestor->super) {
        ancestor->lastChild++;
    }
    if ((eventCallbacks && eventCallbacks[0].event) || !super) {
        BuildEventMap();
    } else {
        eventMap = super->eventMap;
        freeEventMap = false;
    }
}

void vxClassRecord::BuildEventMap() {
    int num = eventMapSize;
    freeEventMap = true;
    int bytes = (num > 0 ? num : 1) * static_cast<int>(sizeof(vxEventThunk));
    eventMap = static_cast<vxEventThunk*>(ClearedAllocOrDie(bytes));
    eventCallbackMemory += bytes;

    // The nearest class wins; within one table the first entry for an event.
    static bool taken[MAX_EVENTS];
    memset(taken, 0, sizeof(taken));
    for (const vxClassRecord* c = this; c; c = c->super) {
        for (const vxEventCallback* cb = c->eventCallbacks; cb && cb->event; cb++) {
            int number = cb->event->GetEventNum();
            if (number < 0 || number >= num || taken[number]) {
                continue;
            }
            if (cb->handler.signature != cb->event->GetSignature()) {
                AssertFailed(__FILE__, __LINE__, "event handler takes the event's arguments");
            }
            eventMap[number] = cb->handler.call;
            taken[number] = true;
        }
    }
}

void vxClassRecord::Shutdown() {
    if (freeEventMap && eventMap) {
        Mem_Free(eventMap);
    }
    eventMap = nullptr;
    freeEventMap = false;
    typeNum = 0;
    lastChild = 0;
}

// FNV-1a over the name's bytes.
static unsigned int ClassNameHash(const char* name) {
    unsigned int hash = 2166136261u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; c++) {
        hash = (hash ^ *c) * 16777619u;
    }
    return hash;
}

vxClassRecord* vxClassRecord::FindByName(const char* name) {
    if (!classesInitialized) {
        for (vxClassRecord* c = typelist; c; c = c->next) {
            if (strcmp(c->classname, name) == 0) {
                return c;
            }
        }
        return nullptr;
    }
    for (unsigned int i = ClassNameHash(name) & typeHashMask; typesByHash[i]; i = (i + 1) & typeHashMask) {
        if (strcmp(typesByHash[i]->classname, name) == 0) {
            return typesByHash[i];
        }
    }
    return nullptr;
}

vxClassRecord* vxClassRecord::FindByNumber(int num) {
    if (!classesInitialized) {
        for (vxClassRecord* c = typelist; c; c = c->next) {
            if (c->typeNum == num) {
                return c;
            }
        }
        return nullptr;
    }
    if (num < 0 || num >= numTypes) {
        return nullptr;
    }
    return typesByNum[num];
}

void vxClassRecord::RunSpawnChain(vxClass* obj) const {
    if (super) {
        super->RunSpawnChain(obj);
        if (Spawn == super->Spawn) {
            return;
        }
    }
    (obj->*Spawn)();
}

void vxClassRecord::RunSaveChain(const vxClass* obj, vxSaveGame* savefile) const {
    if (super) {
        super->RunSaveChain(obj, savefile);
    }
    if (!super || declaresSave) {
        (obj->*Save)(savefile);
    }
}

void vxClassRecord::RunRestoreChain(vxClass* obj, vxRestoreGame* savefile) const {
    if (super) {
        super->RunRestoreChain(obj, savefile);
    }
    if (!super || declaresRestore) {
        (obj->*Restore)(savefile);
    }
}

// Pre-order, each node's children in their list order.
static void NumberClasses(vxHierarchy<vxClassRecord>* node, int& counter) {
    for (; node; node = node->GetSiblingNode()) {
        vxClassRecord* c = node->Owner();
        c->typeNum = counter;
        c->lastChild += counter;
        counter++;
        NumberClasses(node->GetChildNode(), counter);
    }
}

void vxClass::InitClasses() {
    gameLocal->Print("Initializing class hierarchy\n");
    if (classesInitialized) {
        gameLocal->Print("...already initialized\n");
        return;
    }
    vxClassRecord::eventMapSize = vxEventDef::NumEventCommands();
    for (vxClassRecord* c = typelist; c; c = c->next) {
        if (!c->eventMap) {
            c->Init();
        }
    }

    numTypes = 0;
    NumberClasses(classHierarchy.GetChildNode(), numTypes);
    typeNumberBits = 0;
    while ((numTypes >> typeNumberBits) != 0) {
        typeNumberBits++;
    }

    int bytes = (numTypes > 0 ? numTypes : 1) * static_cast<int>(sizeof(vxClassRecord*));
    typesByName = static_cast<vxClassRecord**>(ClearedAllocOrDie(bytes));
    typesByNum = static_cast<vxClassRecord**>(ClearedAllocOrDie(bytes));
    int i = 0;
    for (vxClassRecord* c = typelist; c; c = c->next, i++) {
        typesByName[i] = c;
        typesByNum[c->typeNum] = c;
    }
    // At most half full, so a miss ends at an empty slot within a few probes.
    unsigned int hashSize = 1;
    while (hashSize < 2u * static_cast<unsigned int>(numTypes)) {
        hashSize <<= 1;
    }
    typesByHash = static_cast<vxClassRecord**>(ClearedAllocOrDie(static_cast<int>(hashSize * sizeof(vxClassRecord*))));
    typeHashMask = hashSize - 1;
    for (int n = 0; n < numTypes; n++) {
        unsigned int slot = ClassNameHash(typesByName[n]->classname) & typeHashMask;
        while (typesByHash[slot]) {
            slot = (slot + 1) & typeHashMask;
        }
        typesByHash[slot] = typesByName[n];
    }

    classesInitialized = true;
    gameLocal->Print("...%i classes, %i bytes for event callbacks\n", numTypes, eventCallbackMemory);
}

void vxClass::ShutdownClasses() {
    for (vxClassRecord* c = typelist; c; c = c->next) {
        c->Shutdown();
    }
    Mem_Free(typesByName);
    Mem_Free(typesByNum);
    Mem_Free(typesByHash);
    typesByName = nullptr;
    typesByNum = nullptr;
    typesByHash = nullptr;
    typeHashMask = 0;
    numTypes = 0;
    // The event maps went with the records: a restart counts its own, not every start's.
    eventCallbackMemory = 0;
    classesInitialized = false;
}

// The arrays of a game that was never shut down go at program exit.
static struct vxClassArraysAtExit {
    ~vxClassArraysAtExit() {
        Mem_Free(typesByName);
        Mem_Free(typesByNum);
        Mem_Free(typesByHash);
        typesByName = nullptr;
        typesByNum = nullptr;
        typesByHash = nullptr;
    }
} classArraysAtExit;

bool vxClass::IsInitialized() { return classesInitialized; }

int vxClass::GetNumTypes() { return numTypes; }

vxClass* vxClass::CreateByName(const char* name) {
    const vxClassRecord* type = vxClassRecord::FindByName(name);
    return type ? type->CreateInstance() : nullptr;
}

vxClass* vxClass::CreateAbstract() { return InstanciateAbstract("vxClass"); }

vxClass* vxClass::InstanciateAbstract(const char* classname) {
    gameLocal->RaiseError("Cannot instanciate abstract class %s.", classname);
    return nullptr;
}

// The header keeps the block's size and the object behind it 16-byte aligned.
static const int TRACKED_HEADER = 16;

void* vxClass::TrackedNew(size_t size) {
    int total = static_cast<int>(size) + TRACKED_HEADER;
    unsigned char* block = static_cast<unsigned char*>(Mem_Alloc16(total));
    memcpy(block, &total, sizeof(total));
    trackedBytes += total;
    trackedObjects++;
    return block + TRACKED_HEADER;
}

void vxClass::TrackedDelete(void* ptr) {
    if (!ptr) {
        return;
    }
    unsigned char* block = static_cast<unsigned char*>(ptr) - TRACKED_HEADER;
    int total;
    memcpy(&total, block, sizeof(total));
    trackedBytes -= total;
    trackedObjects--;
    Mem_Free16(block);
}

int vxClass::GetTrackedBytes() { return trackedBytes; }

int vxClass::GetTrackedObjects() { return trackedObjects; }

void vxClass::GameMemoryCommand(const vxCmdArgs&) {
    gameLocal->Print("Class memory status: %i bytes allocated in %i objects\n", trackedBytes, trackedObjects);
}

void vxClass::ListClassesCommand(const vxCmdArgs&) {
    gameLocal->Print("%-24s %-24s %-6s %-6s\n", "Classname", "Superclass", "Type", "Subclasses");
    gameLocal->Print("----------------------------------------------------------------------\n");
    for (int i = 0; i < numTypes; i++) {
        const vxClassRecord* c = typesByName[i];
        gameLocal->Print("%-24s %-24s %6d %6d\n", c->classname, c->superclass, c->typeNum, c->lastChild - c->typeNum);
    }
    gameLocal->Print("...%d classes", numTypes);
}

vxClassRecord vxClass::Type("vxClass", "NULL", vxClass::eventCallbacks, vxClass::CreateAbstract, &vxClass::Spawn,
                            &vxClass::Save, &vxClass::Restore);

// What every object's destruction does: its events go, and a watched list forgets it.
static void ForgetDestroyedObject(vxClass* obj) {
    vxEvent::CancelEvents(obj);
    if (destructionWatch) {
        for (int i = DestructionWatchIndex().First(DestructionWatchKey(obj)); i != -1;
             i = DestructionWatchIndex().Next(i)) {
            if (i < destructionWatch->Num() && (*destructionWatch)[i] == obj) {
                (*destructionWatch)[i] = nullptr;
            }
        }
    }
}

void vxClass::WatchDestruction(vxList<vxClass*>* list) {
    destructionWatch = list;
    DestructionWatchIndex().Clear();
    for (int i = 0; list && i < list->Num(); i++) {
        DestructionWatchIndex().Add(DestructionWatchKey((*list)[i]), i);
    }
}

vxClassRecord* vxClass::GetType() const { return &vxClass::Type; }

const vxEventCallback vxClass::eventCallbacks[] = {
    EVENT(EV_Remove, vxClass::Event_Remove) EVENT(EV_ImmediateRemove, vxClass::Event_ImmediateRemove) END_CLASS

        vxClass::~vxClass(){ForgetDestroyedObject(this);
}

void vxClass::Event_ImmediateRemove() { delete this; }

void vxClass::Event_Remove() { PostEventAfterMs(&EV_ImmediateRemove, 0); }
