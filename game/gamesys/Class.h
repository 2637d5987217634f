// vxClass, the root of every game object, and vxClassRecord, the one static type record of
// each class: type numbers for the two-comparison type test, creation and lookup by name,
// the per-class event map the dispatcher indexes by event number, and the spawn, save and
// restore steps run along a class's ancestors. Also posting and processing of events.
#ifndef VX_GAME_GAMESYS_CLASS_H
#define VX_GAME_GAMESYS_CLASS_H

#include <cstddef>
#include <type_traits>
#include <utility>

#include "core/lib/List.h"
#include "framework/CVarSystem.h"
#include "game/gamesys/Event.h"
#include "game/gamesys/Hierarchy.h"

class vxClass;
class vxCmdArgs;

// A handler as the event map holds it: a call that unpacks the dispatch words into the
// handler's own parameter types, floats as floats.
typedef void (*vxEventThunk)(vxClass* object, const vxEventWord* args);

struct vxEventHandler {
    vxEventThunk call;
    unsigned int signature;  // the signature the handler's parameters make, as vxEventDef's
};

struct vxEventCallback {
    const vxEventDef* event;  // null ends a table
    vxEventHandler handler;
};

// How one handler parameter comes out of a dispatch word.
template <class T>
struct vxEventParam {
    static_assert(std::is_pointer<T>::value, "event handler parameters are int, bool, float or pointers");
    static constexpr bool isFloat = false;
    static T Get(vxEventWord w) { return reinterpret_cast<T>(w); }
};
template <>
struct vxEventParam<int> {
    static constexpr bool isFloat = false;
    static int Get(vxEventWord w) { return static_cast<int>(w); }
};
template <>
struct vxEventParam<bool> {
    static constexpr bool isFloat = false;
    static bool Get(vxEventWord w) { return static_cast<int>(w) != 0; }
};
template <>
struct vxEventParam<float> {
    static constexpr bool isFloat = true;
    static float Get(vxEventWord w) { return vxEventArg::WordFloat(w); }
};

template <auto Method>
struct vxEventThunkFor;

template <class C, class... A, void (C::*Method)(A...)>
struct vxEventThunkFor<Method> {
    static_assert(sizeof...(A) <= D_EVENT_MAXARGS, "an event has at most eight arguments");

    static void Call(vxClass* object, const vxEventWord* args) {
        CallWith(static_cast<C*>(object), args, std::index_sequence_for<A...>());
    }
    template <size_t... I>
    static void CallWith(C* object, const vxEventWord* args, std::index_sequence<I...>) {
        (object->*Method)(vxEventParam<A>::Get(args[I])...);
        (void)args;
    }
    static constexpr unsigned int Signature() {
        unsigned int floats = 0;
        unsigned int bit = 1;
        ((floats |= vxEventParam<A>::isFloat ? bit : 0, bit <<= 1), ...);
        return floats | (1u << (8 + sizeof...(A)));
    }
};

template <auto Method>
constexpr vxEventHandler vxEventHandlerFor() {
    return vxEventHandler{&vxEventThunkFor<Method>::Call, vxEventThunkFor<Method>::Signature()};
}

typedef void (vxClass::*classSpawnFunc_t)();
typedef void (vxClass::*classSaveFunc_t)(vxSaveGame* savefile) const;
typedef void (vxClass::*classRestoreFunc_t)(vxRestoreGame* savefile);

// Whether a class declares the member itself rather than inheriting its parent's: the class
// records keep this mark, so a save chain never runs one function twice for an object.
template <class M>
struct vxMemberOwner;
template <class O, class R, class... A>
struct vxMemberOwner<R (O::*)(A...)> {
    typedef O type;
};
template <class O, class R, class... A>
struct vxMemberOwner<R (O::*)(A...) const> {
    typedef O type;
};
#define VX_DECLARES_OWN(nameofclass, member) \
    std::is_same<vxMemberOwner<decltype(&nameofclass::member)>::type, nameofclass>::value

class vxClassRecord {
public:
    vxClassRecord(const char* classname, const char* superclass, const vxEventCallback* eventCallbacks,
                  vxClass* (*CreateInstance)(), classSpawnFunc_t Spawn, classSaveFunc_t Save,
                  classRestoreFunc_t Restore, bool declaresSave = true, bool declaresRestore = true);
    ~vxClassRecord();

    vxClassRecord(const vxClassRecord&) = delete;
    vxClassRecord& operator=(const vxClassRecord&) = delete;

    // Builds the event map and hangs the record below its super class; once per start-up.
    void Init();
    void Shutdown();

    // This class is the given one or derives from it. Valid once the classes are numbered.
    bool IsType(const vxClassRecord& superclass) const {
        return typeNum >= superclass.typeNum && typeNum <= superclass.lastChild;
    }
    bool RespondsTo(const vxEventDef& ev) const { return Handler(ev) != nullptr; }
    vxEventThunk Handler(const vxEventDef& ev) const {
        int num = ev.GetEventNum();
        return (eventMap && num < eventMapSize) ? eventMap[num] : nullptr;
    }

    static vxClassRecord* FindByName(const char* name);
    static vxClassRecord* FindByNumber(int num);

    // Runs the spawn functions from the root class down, each declared one once.
    void RunSpawnChain(vxClass* obj) const;
    // The save and restore functions from the root class down, each where a class declares its
    // own.
    void RunSaveChain(const vxClass* obj, vxSaveGame* savefile) const;
    void RunRestoreChain(vxClass* obj, vxRestoreGame* savefile) const;

    const char* classname;
    const char* superclass;
    vxClass* (*CreateInstance)();
    classSpawnFunc_t Spawn;
    classSaveFunc_t Save;
    classRestoreFunc_t Restore;
    bool declaresSave;
    bool declaresRestore;
    const vxEventCallback* eventCallbacks;
    vxEventThunk* eventMap;
    vxClassRecord* super;
    vxClassRecord* next;
    bool freeEventMap;
    int typeNum;
    int lastChild;  // descendant count while numbering, then typeNum plus it
    vxHierarchy<vxClassRecord> node;

private:
    void BuildEventMap();

    static int eventMapSize;  // entries of every event map, the definition count at start-up
    friend class vxClass;
};

// The declaration pattern of a class: in the class body,
#define CLASS_PROTOTYPE(nameofclass)         \
public:                                      \
    static vxClassRecord Type;               \
    static vxClass* CreateInstance();        \
    vxClassRecord* GetType() const override; \
    static const vxEventCallback eventCallbacks[]

// and in its source file, followed by EVENT lines and END_CLASS.
#define CLASS_DECLARATION(nameofsuperclass, nameofclass)                                                             \
    vxClassRecord nameofclass::Type(#nameofclass, #nameofsuperclass, nameofclass::eventCallbacks,                    \
                                    nameofclass::CreateInstance, static_cast<classSpawnFunc_t>(&nameofclass::Spawn), \
                                    static_cast<classSaveFunc_t>(&nameofclass::Save),                                \
                                    static_cast<classRestoreFunc_t>(&nameofclass::Restore),                          \
                                    VX_DECLARES_OWN(nameofclass, Save), VX_DECLARES_OWN(nameofclass, Restore));      \
    vxClass* nameofclass::CreateInstance() {                                                                         \
        nameofclass* instance = new nameofclass;                                                                     \
        instance->OnCreated();                                                                                       \
        return instance;                                                                                             \
    }                                                                                                                \
    vxClassRecord* nameofclass::GetType() const { return &nameofclass::Type; }                                       \
    const vxEventCallback nameofclass::eventCallbacks[] = {
// An abstract class: creating it by name is a game error.
#define ABSTRACT_PROTOTYPE(nameofclass) CLASS_PROTOTYPE(nameofclass)
#define ABSTRACT_DECLARATION(nameofsuperclass, nameofclass)                                                          \
    vxClassRecord nameofclass::Type(#nameofclass, #nameofsuperclass, nameofclass::eventCallbacks,                    \
                                    nameofclass::CreateInstance, static_cast<classSpawnFunc_t>(&nameofclass::Spawn), \
                                    static_cast<classSaveFunc_t>(&nameofclass::Save),                                \
                                    static_cast<classRestoreFunc_t>(&nameofclass::Restore),                          \
                                    VX_DECLARES_OWN(nameofclass, Save), VX_DECLARES_OWN(nameofclass, Restore));      \
    vxClass* nameofclass::CreateInstance() { return vxClass::InstanciateAbstract(#nameofclass); }                    \
    vxClassRecord* nameofclass::GetType() const { return &nameofclass::Type; }                                       \
    const vxEventCallback nameofclass::eventCallbacks[] = {
#define EVENT(event, function) {&(event), vxEventHandlerFor<&function>()},
#define END_CLASS               \
    {                           \
        nullptr, { nullptr, 0 } \
    }                           \
    }                           \
    ;

extern const vxEventDef EV_Remove;
extern const vxEventDef EV_Activate;  // the entities' event, traced by the dispatcher
extern const vxEventDef EV_ImmediateRemove;
extern vxCVar g_debugTriggers;

class vxClass {
public:
    static vxClassRecord Type;
    virtual vxClassRecord* GetType() const;
    static const vxEventCallback eventCallbacks[];

    virtual ~vxClass();

    // Game objects are allocated through the tracked memory.
    static void* operator new(size_t size) { return TrackedNew(size); }
    static void operator delete(void* ptr) { TrackedDelete(ptr); }

    void Spawn() {}
    void Save(vxSaveGame*) const {}
    void Restore(vxRestoreGame*) {}
    void OnCreated() {}

    const char* ClassName() const { return GetType()->classname; }
    const char* SuperClassName() const { return GetType()->superclass; }
    bool IsOfClass(const vxClassRecord& c) const { return GetType()->IsType(c); }
    bool RespondsTo(const vxEventDef& ev) const { return GetType()->RespondsTo(ev); }

    void RunSpawn() { GetType()->RunSpawnChain(this); }
    void CancelEvents(const vxEventDef* ev = nullptr) { vxEvent::CancelEvents(this, ev); }

    bool PostEventAfterMs(const vxEventDef* ev, int ms);
    bool PostEventAfterMs1(const vxEventDef* ev, int ms, const vxEventArg& a1);
    bool PostEventAfterMs2(const vxEventDef* ev, int ms, const vxEventArg& a1, const vxEventArg& a2);
    bool PostEventAfterMs3(const vxEventDef* ev, int ms, const vxEventArg& a1, const vxEventArg& a2,
                           const vxEventArg& a3);
    bool PostEventAfterMs4(const vxEventDef* ev, int ms, const vxEventArg& a1, const vxEventArg& a2,
                           const vxEventArg& a3, const vxEventArg& a4);
    bool PostEventAfterMs5(const vxEventDef* ev, int ms, const vxEventArg& a1, const vxEventArg& a2,
                           const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5);
    bool PostEventAfterMs6(const vxEventDef* ev, int ms, const vxEventArg& a1, const vxEventArg& a2,
                           const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6);
    bool PostEventAfterMs7(const vxEventDef* ev, int ms, const vxEventArg& a1, const vxEventArg& a2,
                           const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6,
                           const vxEventArg& a7);
    bool PostEventAfterMs8(const vxEventDef* ev, int ms, const vxEventArg& a1, const vxEventArg& a2,
                           const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6,
                           const vxEventArg& a7, const vxEventArg& a8);

    bool PostEventAfterSec(const vxEventDef* ev, float sec);
    bool PostEventAfterSec1(const vxEventDef* ev, float sec, const vxEventArg& a1);
    bool PostEventAfterSec2(const vxEventDef* ev, float sec, const vxEventArg& a1, const vxEventArg& a2);
    bool PostEventAfterSec3(const vxEventDef* ev, float sec, const vxEventArg& a1, const vxEventArg& a2,
                            const vxEventArg& a3);
    bool PostEventAfterSec4(const vxEventDef* ev, float sec, const vxEventArg& a1, const vxEventArg& a2,
                            const vxEventArg& a3, const vxEventArg& a4);
    bool PostEventAfterSec5(const vxEventDef* ev, float sec, const vxEventArg& a1, const vxEventArg& a2,
                            const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5);
    bool PostEventAfterSec6(const vxEventDef* ev, float sec, const vxEventArg& a1, const vxEventArg& a2,
                            const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6);
    bool PostEventAfterSec7(const vxEventDef* ev, float sec, const vxEventArg& a1, const vxEventArg& a2,
                            const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6,
                            const vxEventArg& a7);
    bool PostEventAfterSec8(const vxEventDef* ev, float sec, const vxEventArg& a1, const vxEventArg& a2,
                            const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6,
                            const vxEventArg& a7, const vxEventArg& a8);

    // Immediate calls, inline: most of their cost was the way to the handler.
    // The letters are packed here, where the argument types are known when this compiles, and
    // before the type lookup's call, so that they stay constants: a matching call hands the
    // handler the values and nothing else; only a mismatch, which the full check reports, needs
    // the arguments themselves.
    bool ProcessEventNow(const vxEventDef* ev) {
        const vxEventThunk handler = EventHandler(*ev);
        if (!handler) {
            return false;
        }
        if (!ev->LettersMatch(0, 0)) {
            return ProcessMismatchedEvent(handler, ev, 0, nullptr);
        }
        vxEventWord data[D_EVENT_MAXARGS];
        ProcessEventWith(handler, ev, data);
        return true;
    }
    bool ProcessEventNow1(const vxEventDef* ev, const vxEventArg& a1) {
        const vxEventThunk handler = EventHandler(*ev);
        return handler && ProcessEventNow1With(handler, ev, a1);
    }
    // ProcessEventNow1 with the handler EventHandler gave for ev, for a caller sending the same
    // event to many objects of one class.
    bool ProcessEventNow1With(vxEventThunk handler, const vxEventDef* ev, const vxEventArg& a1) {
        if (!ev->LettersMatch(1, a1.LetterAt(0))) {
            const vxEventArg* args[] = {&a1};
            return ProcessMismatchedEvent(handler, ev, 1, args);
        }
        vxEventWord data[D_EVENT_MAXARGS];
        data[0] = a1.value;
        ProcessEventWith(handler, ev, data);
        return true;
    }
    bool ProcessEventNow2(const vxEventDef* ev, const vxEventArg& a1, const vxEventArg& a2) {
        const uint64_t letters = a1.LetterAt(0) | a2.LetterAt(1);
        const vxEventThunk handler = EventHandler(*ev);
        if (!handler) {
            return false;
        }
        if (!ev->LettersMatch(2, letters)) {
            const vxEventArg* args[] = {&a1, &a2};
            return ProcessMismatchedEvent(handler, ev, 2, args);
        }
        vxEventWord data[D_EVENT_MAXARGS];
        data[0] = a1.value;
        data[1] = a2.value;
        ProcessEventWith(handler, ev, data);
        return true;
    }
    bool ProcessEventNow3(const vxEventDef* ev, const vxEventArg& a1, const vxEventArg& a2, const vxEventArg& a3) {
        const uint64_t letters = a1.LetterAt(0) | a2.LetterAt(1) | a3.LetterAt(2);
        const vxEventThunk handler = EventHandler(*ev);
        if (!handler) {
            return false;
        }
        if (!ev->LettersMatch(3, letters)) {
            const vxEventArg* args[] = {&a1, &a2, &a3};
            return ProcessMismatchedEvent(handler, ev, 3, args);
        }
        vxEventWord data[D_EVENT_MAXARGS];
        data[0] = a1.value;
        data[1] = a2.value;
        data[2] = a3.value;
        ProcessEventWith(handler, ev, data);
        return true;
    }
    bool ProcessEventNow4(const vxEventDef* ev, const vxEventArg& a1, const vxEventArg& a2, const vxEventArg& a3,
                          const vxEventArg& a4);
    bool ProcessEventNow5(const vxEventDef* ev, const vxEventArg& a1, const vxEventArg& a2, const vxEventArg& a3,
                          const vxEventArg& a4, const vxEventArg& a5);
    bool ProcessEventNow6(const vxEventDef* ev, const vxEventArg& a1, const vxEventArg& a2, const vxEventArg& a3,
                          const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6);
    bool ProcessEventNow7(const vxEventDef* ev, const vxEventArg& a1, const vxEventArg& a2, const vxEventArg& a3,
                          const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6, const vxEventArg& a7);
    bool ProcessEventNow8(const vxEventDef* ev, const vxEventArg& a1, const vxEventArg& a2, const vxEventArg& a3,
                          const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6, const vxEventArg& a7,
                          const vxEventArg& a8);

    bool PostEventArgs(const vxEventDef* ev, int ms, int numargs, const vxEventArg* const* args);
    bool ProcessEventVarArgs(const vxEventDef* ev, int numargs, const vxEventArg* const* args) {
        const vxEventThunk handler = EventHandler(*ev);
        if (!handler) {
            return false;
        }
        if (!ev->ArgsMatch(numargs, args)) {
            return ProcessMismatchedEvent(handler, ev, numargs, args);
        }
        vxEventWord data[D_EVENT_MAXARGS];
        for (int i = 0; i < numargs && i < D_EVENT_MAXARGS; i++) {
            data[i] = args[i]->value;
        }
        ProcessEventWith(handler, ev, data);
        return true;
    }
    // Calls the handler with the words as the event's typed arguments; the object is not
    // touched after the handler returns (it may have deleted itself).
    bool ProcessEventArgs(const vxEventDef* ev, const vxEventWord data[D_EVENT_MAXARGS]) {
        TraceActivation(ev, data);
        vxEventThunk handler = EventHandler(*ev);
        if (!handler) {
            return false;
        }
        CallHandler(handler, ev, data);
        return true;
    }
    // The handler of ev in this object's class, or null: a caller that needs to know first
    // looks it up once and hands it to ProcessEventWith.
    vxEventThunk EventHandler(const vxEventDef& ev) const { return GetType()->Handler(ev); }
    // ProcessEventArgs with the handler EventHandler gave for ev. The signature needs no
    // second look: the event map holds a handler only where its parameters make the event's
    // signature, and every definition's signature is sound by construction.
    void ProcessEventWith(vxEventThunk handler, const vxEventDef* ev, const vxEventWord data[D_EVENT_MAXARGS]) {
        TraceActivation(ev, data);
        handler(this, data);
    }

    static void InitClasses();
    static void ShutdownClasses();
    static bool IsInitialized();
    static int GetNumTypes();
    static vxClass* CreateByName(const char* name);
    // The root class's create function: vxClass is abstract.
    static vxClass* CreateAbstract();
    // What an abstract class's create function does: a game error naming the class.
    static vxClass* InstanciateAbstract(const char* classname);

    // Blocks of game objects, 16-byte aligned behind a 16-byte header holding the size.
    static void* TrackedNew(size_t size);
    static void TrackedDelete(void* ptr);
    static int GetTrackedBytes();
    static int GetTrackedObjects();
    // While a list is watched, an object destroyed anywhere leaves a null where the list held
    // it: whoever deletes the list's objects skips the ones an owner deleted first. Null ends it.
    static void WatchDestruction(vxList<vxClass*>* list);

    static void GameMemoryCommand(const vxCmdArgs& args);
    static void ListClassesCommand(const vxCmdArgs& args);

    // Bits of a type number in a snapshot: floor(log2(class count)) + 1.
    static int typeNumberBits;

private:
    // The immediate call whose arguments are not the format's letters: the full check reports
    // the fault and converts what it can. Out of line, off the matching calls' path.
    bool ProcessMismatchedEvent(vxEventThunk handler, const vxEventDef* ev, int numargs, const vxEventArg* const* args);
    void CallHandler(vxEventThunk handler, const vxEventDef* ev, const vxEventWord data[D_EVENT_MAXARGS]) {
        // One bit at 8 + the argument count, and floats only among the arguments.
        unsigned int signature = ev->GetSignature();
        unsigned int high = signature >> 8;
        if (high == 0 || (high & (high - 1)) != 0 || high > (1u << D_EVENT_MAXARGS) || (signature & 0xFF) >= high) {
            WarnInvalidSignature(ev);
            return;
        }
        handler(this, data);
    }
    // "g_debugTriggers": a line for every activation of an entity. The switch is read here,
    // inline: every activation passes this way.
    void TraceActivation(const vxEventDef* ev, const vxEventWord data[D_EVENT_MAXARGS]) {
        if (ev == &EV_Activate && g_debugTriggers.GetBool()) {
            DebugTrigger(data);
        }
    }
    void DebugTrigger(const vxEventWord data[D_EVENT_MAXARGS]);
    static void WarnInvalidSignature(const vxEventDef* ev);

protected:
    void Event_Remove();
    void Event_ImmediateRemove();
};

#endif
