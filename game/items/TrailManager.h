// vxTrailManager, the table of the game's trails. The game makes it at start-up, thinks it each
// frame and shuts it down with the game.
#ifndef VX_GAME_ITEMS_TRAILMANAGER_H
#define VX_GAME_ITEMS_TRAILMANAGER_H

class vxRestoreGame;
class vxSaveGame;

class vxTrailManager {
public:
    virtual ~vxTrailManager() {}

    // A new trail table; none until the trails are built in.
    static vxTrailManager* (*Alloc)();

    virtual void Init() = 0;
    virtual void Reset() = 0;
    virtual void Think() = 0;
    virtual void FreeLeftoverTrails() = 0;
    virtual void Shutdown() = 0;
    virtual void Save(vxSaveGame* savefile) const = 0;
    virtual void Restore(vxRestoreGame* savefile) = 0;
};

#endif
