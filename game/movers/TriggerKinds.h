// The trigger kinds beside the multi trigger: timers, counters and the entity-name trigger of map
// logic; hurt, fade and touch volumes; the interaction triggers the player chooses; and the
// check-point, forced-movement and blocked-movement triggers that steer the player.
#ifndef VX_GAME_MOVERS_TRIGGERKINDS_H
#define VX_GAME_MOVERS_TRIGGERKINDS_H

#include "game/movers/Trigger.h"

class vxPlayer;

// The timer's tick, and the lane changer's look at its resolved targets.
extern const vxEventDef EV_Timer;
extern const vxEventDef EV_CheckTargets;

// The player's forced movement as these triggers start and abort it: the player's own by default;
// tests put a recording one here. While the pointer is null every start is refused.
class vxForcedMoves {
public:
    virtual ~vxForcedMoves() {}
    // Whether the movement to the destination started (duration 0: none; start mode 1 asks the
    // player's usual start condition, 0 a looser one; force skips it).
    virtual bool StartForcedMove(vxPlayer* player, vxEntity* destination, int duration, bool abortable, int startMode,
                                 bool force) = 0;
    virtual void AbortForcedMove(vxPlayer* player) = 0;
};

extern vxForcedMoves* forcedMoves;

class vxTrigger_Timer : public vxTrigger {
public:
    CLASS_PROTOTYPE(vxTrigger_Timer);

    vxTrigger_Timer();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // On: the first tick after the delay. The volume's contents stay as they are.
    void Enable() override;
    // Off: the pending tick is dropped.
    void Disable() override;

    float Random() const { return random; }
    float Wait() const { return wait; }
    bool Running() const { return running; }
    float Delay() const { return delay; }

private:
    void Event_Timer();
    void Event_Activate(vxEntity* activator);
    void SwitchOn();
    void SwitchOff();

    float random;
    float wait;  // negative: one tick per switching on
    bool running;
    float delay;
    vxStr onName;  // empty: anyone may switch it on
    vxStr offName;
};

class vxTrigger_Count : public vxTrigger {
public:
    CLASS_PROTOTYPE(vxTrigger_Count);

    vxTrigger_Count();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    int RequiredCount() const { return requiredCount; }
    int CurrentCount() const { return currentCount; }

private:
    void Event_Activate(vxEntity* activator);
    void Event_TriggerAction(vxEntity* activator);

    int requiredCount;  // -1 once a counter that does not repeat has fired
    int currentCount;
    float delay;
};

class vxTrigger_EntityName : public vxTrigger {
public:
    CLASS_PROTOTYPE(vxTrigger_EntityName);

    vxTrigger_EntityName();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // The lockout of an accepted touch or activation, then the firing now or after the delay.
    void BeginFire(vxEntity* activator);
    void FireAction(vxEntity* activator);

    float Random() const { return random; }
    float RandomDelay() const { return random_delay; }
    int NextFireTime() const { return nextFireTime; }
    bool TriggerFirst() const { return triggerFirst; }

private:
    bool NameMatches(const vxEntity* ent) const;
    void Event_Touch(vxEntity* other, vxTraceResult* trace);
    void Event_Activate(vxEntity* activator);
    void Event_TriggerAction(vxEntity* activator);

    float wait;
    float random;
    float delay;
    float random_delay;
    int nextFireTime;
    bool triggerFirst;
    vxStr entityName;  // compared with case
};

class vxTrigger_Hurt : public vxTrigger {
public:
    CLASS_PROTOTYPE(vxTrigger_Hurt);

    vxTrigger_Hurt();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    bool On() const { return on; }
    int NextHurtTime() const { return nextHurtTime; }

private:
    void Event_Touch(vxEntity* other, vxTraceResult* trace);
    void Event_Activate(vxEntity* activator);

    bool on;
    float delay;  // shared by every toucher
    int nextHurtTime;
};

class vxTrigger_Fade : public vxTrigger {
public:
    CLASS_PROTOTYPE(vxTrigger_Fade);

private:
    void Event_Activate(vxEntity* activator);
};

class vxTrigger_Touch : public vxTrigger {
public:
    CLASS_PROTOTYPE(vxTrigger_Touch);

    // Script threads one trigger keeps alive at once: a "call" function that waits would
    // otherwise gain a thread per entity per frame.
    static const int MAX_LIVE_THREADS = 64;

    vxTrigger_Touch();
    ~vxTrigger_Touch() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void Enable() override;
    void Disable() override;

    // Targets and a script thread for every entity with a trace model inside the volume.
    void ActivateTouchingEntities();
    // The volume test alone: handles of the entities inside, at most maxCount of them.
    int TouchingEntities(int* handles, int maxCount) const;
    const vxClipModel* TouchClipModel() const { return touchClipModel; }

private:
    void Event_Activate(vxEntity* activator);
    // Drops the numbers of threads that have ended; true while another may start.
    bool ThreadRoomLeft();

    vxClipModel* touchClipModel;        // owned; outside the clip world
    int liveThreads[MAX_LIVE_THREADS];  // thread numbers; not saved: threads are restored apart
    int numLiveThreads;
    bool threadLimitWarned;
};

class vxTrigger_Interact : public vxTrigger {
public:
    CLASS_PROTOTYPE(vxTrigger_Interact);

    vxTrigger_Interact();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    bool CanInteract(int flags) const override;
    // The chosen interaction: targets, script, the info text and the lockout.
    virtual void FireAction(vxPlayer* player, int kind);

    int InteractMode() const { return interactMode; }
    int NextFireTime() const { return nextFireTime; }
    bool TriggerFirst() const { return triggerFirst; }

protected:
    void Event_Touch(vxEntity* other, vxTraceResult* trace);
    void Event_Interact(vxEntity* activator, int kind);
    void Event_Activate(vxEntity* activator);

    float wait;
    int nextFireTime;
    int interactMode;  // 1 use, 2 toward higher X, 4 toward lower X
    bool triggerFirst;
};

class vxTrigger_Interact_ChangeXpos : public vxTrigger_Interact {
public:
    CLASS_PROTOTYPE(vxTrigger_Interact_ChangeXpos);

    void Spawn();

    void FireAction(vxPlayer* player, int kind) override;
    // The first live target more than 10 units off the trigger's X on that side; null for none.
    vxEntity* FindXposTarget(bool higher) const;
    void UpdateInteractMode();

private:
    void Event_CheckTargets() { UpdateInteractMode(); }
};

class vxTrigger_CheckPoint : public vxTrigger_Multi {
public:
    CLASS_PROTOTYPE(vxTrigger_CheckPoint);

    void FireAction(vxEntity* activator) override;
};

class vxTrigger_ForceMov : public vxTrigger_Multi {
public:
    CLASS_PROTOTYPE(vxTrigger_ForceMov);

    void FireAction(vxEntity* activator) override;
    bool MoveToSafeXpos(vxPlayer* player);
    bool StartMoveToTarget(vxPlayer* player);
};

class vxTrigger_BlockMov : public vxTrigger_Multi {
public:
    CLASS_PROTOTYPE(vxTrigger_BlockMov);

    void FireAction(vxEntity* activator) override;
};

#endif
