// Posting events after a delay, processing them now, and the typed dispatch to handlers.
#include "game/gamesys/Class.h"

#include "core/math/Math.h"
#include "framework/CVarSystem.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"

// Clients run only the posted events of script threads, and of everything while a map starts.
static bool IsScriptThread(const vxClass* obj) {
    // Looked up by name once: class records live as long as the program.
    static const vxClassRecord* thread = nullptr;
    // A failed lookup is not remembered: while no record of that name is found, the search repeats
    // on the next call.
    if (!thread) {
        thread = vxClassRecord::FindByName("vxThread");
    }
    return thread && obj->IsOfClass(*thread);
}

// The PostEventAfterMs and PostEventAfterSec variants all end here. False means the event system
// is not initialized or the object's class does not respond to the event; true does not prove that
// anything was queued, as the client case below shows.
bool vxClass::PostEventArgs(const vxEventDef* ev, int ms, int numargs, const vxEventArg* const* args) {
    // Schedule does nothing before initialization, so an event allocated then would leave the free
    // list without reaching the queue.
    if (!vxEvent::IsInitialized()) {
        return false;
    }
    const vxClassRecord* c = GetType();
    // Asked before Alloc, so an event the class does not handle takes nothing from the pool.
    if (!c->RespondsTo(*ev)) {
        return false;
    }
    // The dropped post reports success, so callers cannot tell it from a queued one. Alloc is not
    // reached, so argument count and types are not checked on this path.
    if (gameLocal->isClient && gameLocal->GameState() != GAME_STATE_MAP_LOADING && !IsScriptThread(this)) {
        return true;
    }
    // Alloc copies the arguments into the event's own block, so args and what it points to need to
    // last only for this call.
    vxEvent* event = vxEvent::Alloc(ev, numargs, args);
    // A delay of 0 does not run the handler here: the event waits for ServiceEvents. Posted from
    // inside a handler, it still runs in the same pass, since that loop reads the head of the
    // queue again after each event.
    event->Schedule(this, c, ms);
    return true;
}

// Calls the handler at once, without queue or pool. CopyArgs raises an error on a wrong count or
// type; otherwise it turns the arguments into plain words, which for strings, vectors and traces
// are still the caller's pointers.
bool vxClass::ProcessMismatchedEvent(vxEventThunk handler, const vxEventDef* ev, int numargs,
                                     const vxEventArg* const* args) {
    vxEventWord data[D_EVENT_MAXARGS];
    vxEvent::CopyArgs(ev, numargs, args, data);
    TraceActivation(ev, data);
    CallHandler(handler, ev, data);
    return true;
}

// Takes the first word as an entity pointer, so it fits only events whose first argument is an
// entity; null is allowed and prints as NULL. An object that is not an entity prints nothing.
void vxClass::DebugTrigger(const vxEventWord data[D_EVENT_MAXARGS]) {
    if (IsOfClass(vxEntity::Type)) {
        const vxEntity* activator = reinterpret_cast<const vxEntity*>(data[0]);
        gameLocal->Print("%d: '%s' activated by '%s'\n", gameLocal->frameNum, static_cast<vxEntity*>(this)->Name(),
                         activator ? activator->Name() : "NULL");
    }
}

void vxClass::WarnInvalidSignature(const vxEventDef* ev) {
    gameLocal->PrintWarning("Invalid formatspec on event '%s'", ev->GetName());
}

// Truncated toward zero; out-of-range and NaN products saturate (NaN gives 0).
static int SecondsToMs(float sec) { return vxMath::FloatToIntSat(sec * vxMath::SecToMs); }

bool vxClass::PostEventAfterMs(const vxEventDef* ev, int ms) { return PostEventArgs(ev, ms, 0, nullptr); }

// The array holds addresses of the caller's arguments and dies with this frame, which is enough
// because they are copied before PostEventArgs returns.
bool vxClass::PostEventAfterMs1(const vxEventDef* ev, int ms, const vxEventArg& a1) {
    const vxEventArg* args[] = {&a1};
    return PostEventArgs(ev, ms, 1, args);
}

bool vxClass::PostEventAfterMs2(const vxEventDef* ev, int ms, const vxEventArg& a1, const vxEventArg& a2) {
    const vxEventArg* args[] = {&a1, &a2};
    return PostEventArgs(ev, ms, 2, args);
}

bool vxClass::PostEventAfterMs3(const vxEventDef* ev, int ms, const vxEventArg& a1, const vxEventArg& a2,
                                const vxEventArg& a3) {
    const vxEventArg* args[] = {&a1, &a2, &a3};
    return PostEventArgs(ev, ms, 3, args);
}

// Position in the array is position in the event's format string, counted from 0: a wrong type in
// a3 is reported as arg # 2.
bool vxClass::PostEventAfterMs4(const vxEventDef* ev, int ms, const vxEventArg& a1, const vxEventArg& a2,
                                const vxEventArg& a3, const vxEventArg& a4) {
    const vxEventArg* args[] = {&a1, &a2, &a3, &a4};
    return PostEventArgs(ev, ms, 4, args);
}

bool vxClass::PostEventAfterMs5(const vxEventDef* ev, int ms, const vxEventArg& a1, const vxEventArg& a2,
                                const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5) {
    const vxEventArg* args[] = {&a1, &a2, &a3, &a4, &a5};
    return PostEventArgs(ev, ms, 5, args);
}

bool vxClass::PostEventAfterMs6(const vxEventDef* ev, int ms, const vxEventArg& a1, const vxEventArg& a2,
                                const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5,
                                const vxEventArg& a6) {
    const vxEventArg* args[] = {&a1, &a2, &a3, &a4, &a5, &a6};
    return PostEventArgs(ev, ms, 6, args);
}

bool vxClass::PostEventAfterMs7(const vxEventDef* ev, int ms, const vxEventArg& a1, const vxEventArg& a2,
                                const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6,
                                const vxEventArg& a7) {
    const vxEventArg* args[] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7};
    return PostEventArgs(ev, ms, 7, args);
}

// The count must equal the number the event declares: an event with seven arguments posted through
// this variant raises an error instead of dropping the eighth.
bool vxClass::PostEventAfterMs8(const vxEventDef* ev, int ms, const vxEventArg& a1, const vxEventArg& a2,
                                const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6,
                                const vxEventArg& a7, const vxEventArg& a8) {
    const vxEventArg* args[] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8};
    return PostEventArgs(ev, ms, 8, args);
}

// With 1000 ms to the second, 0.25 gives a delay of 250 and 0.0004 gives 0, due at the current
// game time. A negative value puts the due time in the past, ahead of events due now.
bool vxClass::PostEventAfterSec(const vxEventDef* ev, float sec) {
    return PostEventArgs(ev, SecondsToMs(sec), 0, nullptr);
}

bool vxClass::PostEventAfterSec1(const vxEventDef* ev, float sec, const vxEventArg& a1) {
    const vxEventArg* args[] = {&a1};
    return PostEventArgs(ev, SecondsToMs(sec), 1, args);
}

bool vxClass::PostEventAfterSec2(const vxEventDef* ev, float sec, const vxEventArg& a1, const vxEventArg& a2) {
    const vxEventArg* args[] = {&a1, &a2};
    return PostEventArgs(ev, SecondsToMs(sec), 2, args);
}

bool vxClass::PostEventAfterSec3(const vxEventDef* ev, float sec, const vxEventArg& a1, const vxEventArg& a2,
                                 const vxEventArg& a3) {
    const vxEventArg* args[] = {&a1, &a2, &a3};
    return PostEventArgs(ev, SecondsToMs(sec), 3, args);
}

// A delay too long for an int, such as 3000000 seconds, is cut to INT_MAX here; Schedule then
// limits its sum with the game time as well, so it cannot wrap round to an early time.
bool vxClass::PostEventAfterSec4(const vxEventDef* ev, float sec, const vxEventArg& a1, const vxEventArg& a2,
                                 const vxEventArg& a3, const vxEventArg& a4) {
    const vxEventArg* args[] = {&a1, &a2, &a3, &a4};
    return PostEventArgs(ev, SecondsToMs(sec), 4, args);
}

bool vxClass::PostEventAfterSec5(const vxEventDef* ev, float sec, const vxEventArg& a1, const vxEventArg& a2,
                                 const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5) {
    const vxEventArg* args[] = {&a1, &a2, &a3, &a4, &a5};
    return PostEventArgs(ev, SecondsToMs(sec), 5, args);
}

bool vxClass::PostEventAfterSec6(const vxEventDef* ev, float sec, const vxEventArg& a1, const vxEventArg& a2,
                                 const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5,
                                 const vxEventArg& a6) {
    const vxEventArg* args[] = {&a1, &a2, &a3, &a4, &a5, &a6};
    return PostEventArgs(ev, SecondsToMs(sec), 6, args);
}

bool vxClass::PostEventAfterSec7(const vxEventDef* ev, float sec, const vxEventArg& a1, const vxEventArg& a2,
                                 const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6,
                                 const vxEventArg& a7) {
    const vxEventArg* args[] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7};
    return PostEventArgs(ev, SecondsToMs(sec), 7, args);
}

bool vxClass::PostEventAfterSec8(const vxEventDef* ev, float sec, const vxEventArg& a1, const vxEventArg& a2,
                                 const vxEventArg& a3, const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6,
                                 const vxEventArg& a7, const vxEventArg& a8) {
    const vxEventArg* args[] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8};
    return PostEventArgs(ev, SecondsToMs(sec), 8, args);
}

// The ProcessEventNow variants take no delay and go to ProcessEventVarArgs instead of
// PostEventArgs, so the client test made there is not on their path.
bool vxClass::ProcessEventNow4(const vxEventDef* ev, const vxEventArg& a1, const vxEventArg& a2, const vxEventArg& a3,
                               const vxEventArg& a4) {
    const vxEventArg* args[] = {&a1, &a2, &a3, &a4};
    return ProcessEventVarArgs(ev, 4, args);
}

bool vxClass::ProcessEventNow5(const vxEventDef* ev, const vxEventArg& a1, const vxEventArg& a2, const vxEventArg& a3,
                               const vxEventArg& a4, const vxEventArg& a5) {
    const vxEventArg* args[] = {&a1, &a2, &a3, &a4, &a5};
    return ProcessEventVarArgs(ev, 5, args);
}

bool vxClass::ProcessEventNow6(const vxEventDef* ev, const vxEventArg& a1, const vxEventArg& a2, const vxEventArg& a3,
                               const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6) {
    const vxEventArg* args[] = {&a1, &a2, &a3, &a4, &a5, &a6};
    return ProcessEventVarArgs(ev, 6, args);
}

bool vxClass::ProcessEventNow7(const vxEventDef* ev, const vxEventArg& a1, const vxEventArg& a2, const vxEventArg& a3,
                               const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6, const vxEventArg& a7) {
    const vxEventArg* args[] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7};
    return ProcessEventVarArgs(ev, 7, args);
}

// Only addresses are gathered here; temporaries built for the call live until the caller's full
// expression ends, so they outlast it.
bool vxClass::ProcessEventNow8(const vxEventDef* ev, const vxEventArg& a1, const vxEventArg& a2, const vxEventArg& a3,
                               const vxEventArg& a4, const vxEventArg& a5, const vxEventArg& a6, const vxEventArg& a7,
                               const vxEventArg& a8) {
    const vxEventArg* args[] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8};
    return ProcessEventVarArgs(ev, 8, args);
}
