// vxPusher moves entities out of the way of a moving physics object and remembers their states,
// so that a blocked team move can put them back. Until pushing is built its clip operations push
// nothing: every move is free and moves no mass.
#ifndef VX_GAME_PHYSICS_PUSH_H
#define VX_GAME_PHYSICS_PUSH_H

#include "collision/CollisionModel.h"
#include "core/math/Angles.h"
#include "game/EntityLimits.h"

class vxEntity;
class vxRotation;

const int PUSH_ONLY_MOVEABLES = 1;
const int PUSH_NOT_GROUND_ENTITIES = 2;
const int PUSH_CLIP_MOVE = 4;
const int PUSH_CRUSH = 8;
const int PUSH_IMPULSE = 16;

enum { PUSH_NONE = 0, PUSH_OK = 1, PUSH_BLOCKED = 2 };

struct vxPushedEntity {
    vxEntity* entity;
    vxAngles viewAnglesOffset;  // an actor's, when it was remembered
};

class vxPusher {
public:
    vxPusher();

    void BeginPushRecord() { numPushed = 0; }
    void RememberPushedEntity(vxEntity* ent);
    void RevertPushedEntities();
    int NumPushed() const { return numPushed; }
    vxEntity* GetPushedEntity(int index) const { return pushed[index].entity; }

    float ClipTranslationalPush(vxTraceResult& results, vxEntity* pusher, int flags, const vxVec3& newOrigin,
                                const vxVec3& translation);
    float ClipRotationalPush(vxTraceResult& results, vxEntity* pusher, int flags, const vxMat3& newAxis,
                             const vxRotation& rotation);
    float ClipCombinedPush(vxTraceResult& results, vxEntity* pusher, int flags, const vxVec3& oldOrigin,
                           const vxMat3& oldAxis, vxVec3& newOrigin, vxMat3& newAxis);

private:
    vxPushedEntity pushed[MAX_GENTITIES];
    int numPushed;
};

#endif
