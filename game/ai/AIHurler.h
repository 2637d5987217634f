// vxAI_Hurler, the boss that picks up loose objects near it and throws them at its enemy; its
// state script holds and times the throw with the monster's own events.
#ifndef VX_GAME_AI_AIHURLER_H
#define VX_GAME_AI_AIHURLER_H

#include "game/ai/AI.h"

class vxAI_Hurler : public vxAI {
public:
    CLASS_PROTOTYPE(vxAI_Hurler);

    // A moveable in the box round the monster that a throw at the given speed can bring to the
    // enemy's eye, at least minDist from it; none without a live enemy or such an object.
    vxEntity* ChooseObjectToThrow(const vxVec3& mins, const vxVec3& maxs, float speed, float minDist, float offset);
    // At the enemy's eye, or straight ahead without an enemy.
    void ThrowObjectAtEnemy(vxEntity* ent, float speed);

    void Event_ChooseObjectToThrow(const vxVec3* mins, const vxVec3* maxs, float speed, float minDist, float offset);
    void Event_ThrowObjectAtEnemy(vxEntity* ent, float speed);

private:
    vxVec3 EnemyEye() const { return lastVisibleEnemyPos + lastVisibleEnemyEyeOffset; }
    vxVec3 AimAt(const vxVec3& from, float speed, const vxPhysics* objectPhysics) const;
};

#endif
