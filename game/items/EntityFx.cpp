// The effect entity's stand-in.
#include "game/items/EntityFx.h"

vxEntityFx::startHook_t vxEntityFx::startFxHook = nullptr;

vxEntityFx* vxEntityFx::StartFxOnEntity(const char* fx, const vxVec3* useOrigin, const vxMat3* useAxis, vxEntity* ent,
                                        bool bind, bool orientated, int jointnum) {
    return startFxHook ? startFxHook(fx, useOrigin, useAxis, ent, bind, orientated, jointnum) : nullptr;
}
