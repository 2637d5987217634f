// Movers that find their own way. vxSplinePath only carries the curve keys a mover's
// "startSpline" reads; vxPathMover travels from target to target along a chain of map entities,
// each leg shaped by keys on the target it heads for.
#ifndef VX_GAME_MOVERS_PATHMOVER_H
#define VX_GAME_MOVERS_PATHMOVER_H

#include "core/lib/Str.h"
#include "game/movers/Mover.h"

extern const vxEventDef EV_PathMover_StartNextMove;

class vxSplinePath : public vxEntity {
public:
    CLASS_PROTOTYPE(vxSplinePath);

    void Spawn() {}
};

class vxPathMover : public vxMover {
public:
    CLASS_PROTOTYPE(vxPathMover);

    vxPathMover();
    ~vxPathMover() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void DoneMoving() override;

    void StartPath();
    void ContinuePath();
    // Heads for the first resolvable target of the current one; false when there is none.
    bool AdvanceTarget();
    void TriggerArrival();
    // Ends the leg where the mover stands.
    void StopHere();

    vxEntity* CurrentTarget() const { return currentTarget.GetEntity(); }
    bool RestoresAfterLeg() const { return restoreAfterLeg; }
    bool TogglesOnTrigger() const { return toggleOnTrigger; }
    bool StartsOff() const { return startOff; }
    bool NextOnTrigger() const { return nextOnTrigger; }
    bool AllowsRestart() const { return allowRestart; }
    bool RestartsAtOrigin() const { return restartAtOrigin; }
    const char* Team() const { return team.c_str(); }

protected:
    void Event_PostSpawn() { StartPath(); }
    void Event_Activate(vxEntity* activator);
    void Event_StartNextMove();

    vxEntityPtr<vxEntity> currentTarget;
    bool restoreAfterLeg;
    bool toggleOnTrigger;
    bool startOff;
    bool nextOnTrigger;
    bool allowRestart;
    bool restartAtOrigin;
    vxStr team;
    // Legs that ended at once inside one another; not saved.
    int instantLegs;
};

#endif
