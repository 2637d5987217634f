// vxActor, the class of characters: monsters and the player. A stand-in until the actor arrives:
// its record, the view axis that turning the entity sets instead of its upright box, and the
// view-angle offset that the pusher saves, restores and turns with rotating platforms.
#ifndef VX_GAME_ACTORS_ACTOR_H
#define VX_GAME_ACTORS_ACTOR_H

#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "game/actors/AFEntity.h"

class vxActor : public vxAFEntity_Base {
public:
    CLASS_PROTOTYPE(vxActor);

    vxActor();

    vxAngles ViewAnglesOffset() const { return viewAnglesOffset; }
    void SetViewAnglesOffset(const vxAngles& angles) { viewAnglesOffset = angles; }

    vxMat3 viewAxis;  // row 0 is where the actor looks

protected:
    vxAngles viewAnglesOffset;  // added to the user command's angles
};

#endif
