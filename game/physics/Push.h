// vxPusher moves entities out of the way of a moving physics object: before a mover or the player
// commits a translation or rotation, it finds the entities in the swept volume, moves each along
// (remembering its state from before the whole team's run) and reports whether the move is
// blocked. What cannot be moved is exploded, crushed, gibbed or blocks the move. The game holds one
// pusher; its record lets a blocked team run put the pushed entities back.
#ifndef VX_GAME_PHYSICS_PUSH_H
#define VX_GAME_PHYSICS_PUSH_H

#include "collision/CollisionModel.h"
#include "core/math/Angles.h"
#include "game/EntityLimits.h"

class vxClipModel;
class vxEntity;
class vxRotation;

// Push flags.
const int PUSH_ONLY_MOVEABLES = 1;       // only moveables are pushed
const int PUSH_NOT_GROUND_ENTITIES = 2;  // what the pusher stands on stays
const int PUSH_CLIP_MOVE = 4;            // the move is clipped against all but the pushed first
const int PUSH_CRUSH = 8;                // what cannot move is damaged and the push goes on
const int PUSH_IMPULSE = 16;             // translated checks receive an impulse

// What pushing one entity did.
enum { PUSH_NONE = 0, PUSH_OK = 1, PUSH_BLOCKED = 2 };

struct vxPushedEntity {
    vxEntity* entity;
    vxAngles viewAnglesOffset;  // an actor's, when it was remembered
};

class vxPusher {
public:
    vxPusher();

    void BeginPushRecord() { numPushed = 0; }
    // Saves the entity's physics state the first time it is moved in this record.
    void RememberPushedEntity(vxEntity* ent);
    // Puts every remembered entity back, in the order they were first moved.
    void RevertPushedEntities();
    int NumPushed() const { return numPushed; }
    vxEntity* GetPushedEntity(int index) const { return pushed[index].entity; }

    // Each returns the total mass moved; results has a fraction below 1 when the move is
    // blocked, with the blocking entity in its contact.
    float ClipTranslationalPush(vxTraceResult& results, vxEntity* pusher, int flags, const vxVec3& newOrigin,
                                const vxVec3& translation);
    float ClipRotationalPush(vxTraceResult& results, vxEntity* pusher, int flags, const vxMat3& newAxis,
                             const vxRotation& rotation);
    // The translation, then the rotation; a blocked move gives back the old origin and axis.
    float ClipCombinedPush(vxTraceResult& results, vxEntity* pusher, int flags, const vxVec3& oldOrigin,
                           const vxMat3& oldAxis, vxVec3& newOrigin, vxMat3& newAxis);

private:
    // Keeps, in order, the listed entities the pusher may push; returns their count.
    int FilterPushableEntities(vxEntity** entityList, int numEntities, int flags, vxEntity* pusher) const;
    int PushEntityByTranslation(vxTraceResult& results, vxEntity* check, vxClipModel* clipModel,
                                const vxVec3& newOrigin, const vxVec3& move);
    int PushEntityByRotation(vxTraceResult& results, vxEntity* check, vxClipModel* clipModel, const vxMat3& newAxis,
                             const vxRotation& rotation);
    // Turns a rotated actor back upright about point; false when four tries do not make it.
    bool StraightenEntityAxis(vxEntity* check, const vxVec3& point);

    vxPushedEntity pushed[MAX_GENTITIES];
    int numPushed;
};

#endif
