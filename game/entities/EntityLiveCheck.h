// Whether an entity survived a script or event that ran synchronously: signal handlers and
// events run at once and may remove any entity, so code that goes on afterwards asks first.
#ifndef VX_GAME_ENTITIES_ENTITYLIVECHECK_H
#define VX_GAME_ENTITIES_ENTITYLIVECHECK_H

#include "game/GameServices.h"
#include "game/entities/Entity.h"

// An entity that holds its slot is followed by handle; one never registered counts as alive,
// since no handle can follow it.
class vxLiveCheck {
public:
    explicit vxLiveCheck(vxEntity* ent) : ent(ent), registered(false) {
        if (ent && ent->entityNumber >= 0 && ent->entityNumber < MAX_GENTITIES &&
            gameLocal->entities[ent->entityNumber] == ent) {
            registered = true;
            handle = ent;
        }
    }
    bool Alive() const { return ent && (!registered || handle.GetEntity() == ent); }
    vxEntity* Get() const { return Alive() ? ent : nullptr; }

private:
    vxEntity* ent;
    bool registered;
    vxEntityPtr<vxEntity> handle;
};

#endif
