// vxEntityFx, the effect entity; a stand-in with only what frame commands start until the
// effect entity lands. Starts go through startFxHook, so tests can record them.
#ifndef VX_GAME_ITEMS_ENTITYFX_H
#define VX_GAME_ITEMS_ENTITYFX_H

class vxEntity;
class vxMat3;
class vxVec3;

class vxEntityFx {
public:
    typedef vxEntityFx* (*startHook_t)(const char* fx, const vxVec3* useOrigin, const vxMat3* useAxis, vxEntity* ent,
                                       bool bind, bool orientated, int jointnum);

    // Starts the effect declaration on the entity, bound to it (or to a joint) when asked; no
    // origin or axis takes the entity's. The stand-in starts nothing and answers null.
    static vxEntityFx* StartFxOnEntity(const char* fx, const vxVec3* useOrigin, const vxMat3* useAxis, vxEntity* ent,
                                       bool bind, bool orientated, int jointnum);

    static startHook_t startFxHook;
};

#endif
