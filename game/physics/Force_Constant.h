// vxForce_Constant: a constant force at a point of a body (projectile thrust, steam jets).
#ifndef VX_GAME_PHYSICS_FORCE_CONSTANT_H
#define VX_GAME_PHYSICS_FORCE_CONSTANT_H

#include "core/math/Vector.h"
#include "game/physics/Force.h"

class vxSaveGame;
class vxRestoreGame;

class vxForce_Constant : public vxForce {
public:
    CLASS_PROTOTYPE(vxForce_Constant);

    vxForce_Constant();

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // The point is in the body's space.
    void SetPosition(vxPhysics* newPhysics, int newId, const vxVec3& newPoint);
    void SetForce(const vxVec3& newForce) { force = newForce; }
    void SetPhysics(vxPhysics* newPhysics) { physics = newPhysics; }

    void Evaluate(int time) override;
    void RemovePhysics(const vxPhysics* phys) override;

private:
    vxVec3 force;
    vxPhysics* physics;  // not owned
    int clipNum;
    vxVec3 point;
};

#endif
