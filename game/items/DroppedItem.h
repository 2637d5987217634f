// The item call a breaking object makes: spawning a dropped item. A stand-in until the items
// arrive; drops go through dropHook, so tests can record them.
#ifndef VX_GAME_ITEMS_DROPPEDITEM_H
#define VX_GAME_ITEMS_DROPPEDITEM_H

class vxEntity;
class vxMat3;
class vxVec3;

class vxItem {
public:
    typedef vxEntity* (*dropHook_t)(const char* classname, const vxVec3& origin, const vxMat3& axis,
                                    const vxVec3& velocity, int activateDelay, int removeDelay, bool dropToFloor);

    // Spawns the item class marked as dropped at the origin and tosses it with the velocity. The
    // stand-in spawns nothing and answers null.
    static vxEntity* SpawnDroppedItem(const char* classname, const vxVec3& origin, const vxMat3& axis,
                                      const vxVec3& velocity, int activateDelay, int removeDelay, bool dropToFloor);

    static dropHook_t dropHook;
};

#endif
