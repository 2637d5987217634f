// vxPhantomObjects: makes its target entities shake and then throws them one after another at
// an actor, the player by default, along a predicted ballistic path.
#ifndef VX_GAME_ENTITIES_PHANTOMOBJECTS_H
#define VX_GAME_ENTITIES_PHANTOMOBJECTS_H

#include "core/lib/List.h"
#include "core/math/Vector.h"
#include "game/entities/Entity.h"

class vxActor;

class vxPhantomObjects : public vxEntity {
public:
    CLASS_PROTOTYPE(vxPhantomObjects);

    vxPhantomObjects();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;

    // Per target object: the game time of its next throw (0 once done) and where it last saw
    // the actor.
    const vxList<int>& TimeOffsets() const { return timeOffsets; }
    const vxList<vxVec3>& LastTargetPositions() const { return lastTargetPos; }
    int ThrowTargetSpawnId() const { return target.GetSpawnId(); }
    int EndTime() const { return endTime; }

    void Event_Activate(vxEntity* activator);

private:
    // Shakes or throws object i; returns nothing, the frame's pass counts the objects.
    void UpdateObject(int i, vxEntity* ent, const vxVec3& toPos);
    int NextThrowTime();
    // The actor thrown at while it exists; a restored handle may name something else.
    vxActor* ThrowTarget() const;

    int endTime;  // 0: each object is thrown once
    float throwTime;
    float shakeTime;
    vxVec3 shakeAngles;
    float speed;
    int minWait;
    int maxWait;
    vxEntityPtr<vxEntity> target;
    vxList<int> timeOffsets;
    vxList<vxVec3> lastTargetPos;
};

#endif
