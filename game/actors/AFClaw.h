// vxAFEntity_ClawFourFingers: a claw whose four finger hinges script events steer open or shut.
#ifndef VX_GAME_ACTORS_AFCLAW_H
#define VX_GAME_ACTORS_AFCLAW_H

#include "game/actors/AFEntity.h"

class vxAFConstraint_Hinge;

extern const vxEventDef EV_SetFingerAngle;
extern const vxEventDef EV_StopFingers;

class vxAFEntity_ClawFourFingers : public vxAFEntity_Base {
public:
    CLASS_PROTOTYPE(vxAFEntity_ClawFourFingers);

    static const int NUM_FINGERS = 4;

    vxAFEntity_ClawFourFingers();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    vxAFConstraint_Hinge* Finger(int i) const { return fingers[i]; }

    void Event_SetFingerAngle(float angle);
    void Event_StopFingers();

private:
    // The figure's hinge named "claw" + (i + 1); a missing one, or one of another kind, is fatal.
    vxAFConstraint_Hinge* FindFinger(int i) const;

    vxAFConstraint_Hinge* fingers[NUM_FINGERS];
};

#endif
