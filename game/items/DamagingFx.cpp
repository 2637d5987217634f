// The damaging-effect stand-in: starts go through the hook.
#include "game/items/DamagingFx.h"

vxDamagingFx::startHook_t vxDamagingFx::startHook = nullptr;

vxDamagingFx* vxDamagingFx::StartDamagingFx(int type, vxEntity* victim) {
    return startHook ? startHook(type, victim) : nullptr;
}
