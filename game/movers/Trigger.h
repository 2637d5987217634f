// Trigger volumes. vxTrigger is the base of every trigger kind: an invisible volume with the
// trigger contents that touching players, monsters and activators send "<touch>", with the script
// function of its "call" key, "enable" and "disable", and the developer overlay of all volumes.
// vxTrigger_Multi is the general trigger of maps: it filters touches and activations, waits a
// delay, fires its targets and script, then locks itself for a wait or removes itself.
#ifndef VX_GAME_MOVERS_TRIGGER_H
#define VX_GAME_MOVERS_TRIGGER_H

#include "core/lib/Str.h"
#include "game/entities/Entity.h"
#include "game/physics/ClipModel.h"

class vxScriptFunction;

extern const vxEventDef EV_Enable;
extern const vxEventDef EV_Disable;
// Delayed firing, with the activator.
extern const vxEventDef EV_TriggerAction;

// The contents of a volume only the flashlight's beam touches (CONTENTS_TRIGGER for the others).
const int CONTENTS_FLASHLIGHT_TRIGGER = 0x8000;
// The lock of a trigger that fired for the last time: nothing fires it again before it goes,
// even a touch in a later frame that comes before the event service removing it.
const int TRIGGER_SPENT = 0x7fffffff;

class vxTrigger : public vxEntity {
public:
    CLASS_PROTOTYPE(vxTrigger);

    vxTrigger();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // The volume's contents become the trigger bit (also for a flashlight trigger) and its clip
    // model is found again by the clip world's queries.
    virtual void Enable();
    // Contents 0 and the clip model skipped by the queries.
    virtual void Disable();

    // Starts the "call" function in a new thread at the next event service; nothing without one.
    void RunScriptFunction() const;
    const vxScriptFunction* ScriptFunction() const { return callFunction; }

    // The overlay of every trigger volume near the local player, while "g_showTriggers" is set.
    static void DrawTriggers();

protected:
    void Event_Enable();
    void Event_Disable();

    const vxScriptFunction* callFunction;  // null when "call" is absent or names no function
};

class vxTrigger_Multi : public vxTrigger {
public:
    CLASS_PROTOTYPE(vxTrigger_Multi);

    vxTrigger_Multi();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // Whether the activator faces the trigger's forward direction within "angleLimit" degrees;
    // always true without "facing" and for anything that is not a player.
    bool FacingAllows(vxEntity* activator) const;
    // Activates the targets, starts the script, then locks or removes the trigger.
    virtual void FireAction(vxEntity* activator);

    float Wait() const { return wait; }
    float Random() const { return random; }
    float Delay() const { return delay; }
    float RandomDelay() const { return random_delay; }
    int NextFireTime() const { return nextFireTime; }
    const char* Requires() const { return requires.c_str(); }
    int RemoveItem() const { return removeItem; }
    bool TouchPlayers() const { return touchPlayers; }
    bool TouchOthers() const { return touchOthers; }
    bool TriggerFirst() const { return triggerFirst; }
    bool TriggerWithSelf() const { return triggerWithSelf; }

protected:
    // The lockout of an accepted touch or activation, then the firing now or after the delay.
    void BeginFiring(vxEntity* activator);

    void Event_Touch(vxEntity* other, vxTraceResult* trace);
    // A touch outside the lockout: the toucher's tests, then the firing.
    void TouchedUnlocked(vxEntity* other);
    void Event_Activate(vxEntity* activator);
    void Event_TriggerAction(vxEntity* activator);

    // What every touch reads comes first, in one line of memory: most touches end at the lockout.
    int nextFireTime;  // game time before which nothing is accepted
    bool touchPlayers;
    bool touchOthers;
    bool triggerFirst;  // latch: touches wait for an arming activation
    bool triggerWithSelf;
    float wait;          // seconds; negative: fire once, then delete
    float random;        // spread of the lockout
    float delay;         // seconds between acceptance and firing
    float random_delay;  // spread of the lockout that covers the delay
    int removeItem;      // non-zero: the item is taken
    vxStr requires;      // inventory item a player must carry; empty for none
};

#endif
