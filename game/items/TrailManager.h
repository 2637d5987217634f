// vxTrailManager, the table of the game's trails. The game makes it at start-up, thinks it each
// frame and shuts it down with the game. Entities take trail generators from it: ribbons drawn
// behind a moving point.
#ifndef VX_GAME_ITEMS_TRAILMANAGER_H
#define VX_GAME_ITEMS_TRAILMANAGER_H

class vxRestoreGame;
class vxSaveGame;
class vxVec3;
struct renderEntity_t;
struct renderView_t;

class vxTrailGenerator {
public:
    virtual ~vxTrailGenerator() {}

    // Starts from the trail definition of that name.
    virtual void StartFromDef(const char* defName) = 0;
    virtual void Restart() = 0;
    // Fades the ribbon out; the trail ends by itself afterwards.
    virtual void FadeOut() = 0;
    // Stops the trail and frees its render entity.
    virtual void Disable() = 0;
    virtual void AddPoints(const vxVec3& first, const vxVec3& second) = 0;
    virtual void RemovePoints() = 0;
    virtual bool IsRunning() const = 0;
    virtual bool IsFading() const = 0;
    // Whether points changed since the last geometry build.
    virtual bool IsDirty() const { return false; }
    // Builds the ribbon into the render entity's model; false when nothing changed.
    virtual bool BuildModel(renderEntity_t* /*re*/, const renderView_t* /*view*/) { return false; }
};

class vxTrailManager {
public:
    virtual ~vxTrailManager() {}

    // A new trail table.
    static vxTrailManager* (*Alloc)();

    virtual void Init() = 0;
    virtual void Reset() = 0;
    virtual void Think() = 0;
    virtual void FreeLeftoverTrails() = 0;
    virtual void Shutdown() = 0;
    virtual void Save(vxSaveGame* savefile) const = 0;
    virtual void Restore(vxRestoreGame* savefile) = 0;

    // A free generator of the pool, or null with a warning when every slot is taken.
    virtual vxTrailGenerator* AllocateTrail() = 0;
    // Gives a generator back; null is allowed.
    virtual void FreeTrail(vxTrailGenerator* trail) = 0;
    // The generator's unique number, 0 for none; it finds the generator again after a restore.
    virtual int GetTrailUID(const vxTrailGenerator* trail) const = 0;
    virtual vxTrailGenerator* FindTrailByUID(int uid) const = 0;
    // The generator in a slot; null for an empty slot or one outside the pool.
    virtual vxTrailGenerator* GetTrail(int /*slot*/) const { return nullptr; }
};

#endif
