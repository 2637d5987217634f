// vxAFEntity_Base, the entity whose body an articulated figure can drive: ragdolls, corpses and,
// through the gibbable figures, every character. A stand-in until the figure entities arrive: its
// record, whether its figure is active (the pusher gibs only a figure that is), and the "gib"
// event the gibbable figures and moveable items handle.
#ifndef VX_GAME_ACTORS_AFENTITY_H
#define VX_GAME_ACTORS_AFENTITY_H

#include "game/entities/Entity.h"

// "gib" (damage declaration name).
extern const vxEventDef EV_Gib;

class vxAFEntity_Base : public vxEntity {
public:
    CLASS_PROTOTYPE(vxAFEntity_Base);

    vxAFEntity_Base();

    // Set while the figure runs (started, not stopped).
    bool IsActiveAF() const { return afActive; }

protected:
    bool afActive;
};

#endif
