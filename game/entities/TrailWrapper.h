// vxTrailWrapper: an entity that feeds a trail generator two points each frame, its origin and a
// point along its up axis. Activation starts, fades or restarts the trail; hiding disables it.
#ifndef VX_GAME_ENTITIES_TRAILWRAPPER_H
#define VX_GAME_ENTITIES_TRAILWRAPPER_H

#include "core/math/Vector.h"
#include "game/entities/Entity.h"

class vxTrailGenerator;

class vxTrailWrapper : public vxEntity {
public:
    CLASS_PROTOTYPE(vxTrailWrapper);

    vxTrailWrapper();
    ~vxTrailWrapper() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void Hide() override;
    void Show() override;

    vxTrailGenerator* Trail() const { return trail; }
    int TrailSize() const { return trailSize; }

    void Event_Activate(vxEntity* activator);

private:
    // The trail steps; each that leaves a trail running sets THINK_LOGIC.
    void StartTrail();
    void RestartTrail();
    void StopTrail();

    vxTrailGenerator* trail;  // the trail manager's
    int trailSize;
    vxVec3 lastPoints[2];
    vxVec3 currentPoints[2];
};

#endif
