// vxDamagingFx, the effect that burns, shocks or poisons its victim over time. A stand-in with
// only the calls the actor makes until the effect entity lands: effects start only through
// startHook, so tests can hand out their own; without it nothing starts.
#ifndef VX_GAME_ITEMS_DAMAGINGFX_H
#define VX_GAME_ITEMS_DAMAGINGFX_H

#include "game/entities/Entity.h"

class vxDamagingFx : public vxEntity {
public:
    typedef vxDamagingFx* (*startHook_t)(int type, vxEntity* victim);

    vxDamagingFx() : type(0) {}

    // The effect of that type (1 flames, 2 electro, 3 toxic) on the victim; null when none.
    static vxDamagingFx* StartDamagingFx(int type, vxEntity* victim);
    // Starts the running effect again at once.
    virtual void Restart() {}
    // Lets the effect die out.
    virtual void FadeOut() {}
    int GetDamageFxType() const { return type; }

    static startHook_t startHook;

protected:
    int type;
};

#endif
