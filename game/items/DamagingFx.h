// vxDamagingFx, the effect that burns, shocks or poisons its victim over time. A stand-in with
// only the calls the actor makes until the effect entity lands: it starts nothing, so actors
// keep no running effects.
#ifndef VX_GAME_ITEMS_DAMAGINGFX_H
#define VX_GAME_ITEMS_DAMAGINGFX_H

#include "game/entities/Entity.h"

class vxDamagingFx : public vxEntity {
public:
    vxDamagingFx() : type(0) {}

    // The effect of that type (1 flames, 2 electro, 3 toxic) on the victim; null when none.
    static vxDamagingFx* StartDamagingFx(int, vxEntity*) { return nullptr; }
    // Starts the running effect again at once.
    void Restart() {}
    // Lets the effect die out.
    void FadeOut() {}
    int GetDamageFxType() const { return type; }

protected:
    int type;
};

#endif
