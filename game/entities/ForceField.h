// vxForceField: pushes, pulls or spins what touches its volume, as a force, an impulse or a set
// velocity; activation switches it on and off, and "Toggle" flips it back after "wait".
#ifndef VX_GAME_ENTITIES_FORCEFIELD_H
#define VX_GAME_ENTITIES_FORCEFIELD_H

#include "game/entities/Entity.h"
#include "game/physics/Force_Field.h"

extern const vxEventDef EV_Toggle;

class vxForceField : public vxEntity {
public:
    CLASS_PROTOTYPE(vxForceField);

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;

    const vxForce_Field& Field() const { return forceField; }
    bool On() const { return (thinkFlags & THINK_LOGIC) != 0; }

    void Event_Activate(vxEntity* activator);
    void Event_Toggle();
    void Event_FindTargets();

private:
    vxForce_Field forceField;
};

#endif
