// vxForce_Spring: a spring between two bodies, or a body and a fixed world point. The force
// grows with the square of the stretch or compression; the rest length counts as compressed.
#ifndef VX_GAME_PHYSICS_FORCE_SPRING_H
#define VX_GAME_PHYSICS_FORCE_SPRING_H

#include "core/math/Vector.h"
#include "game/physics/Force.h"

class vxSaveGame;
class vxRestoreGame;

class vxForce_Spring : public vxForce {
public:
    CLASS_PROTOTYPE(vxForce_Spring);

    vxForce_Spring();

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void InitSpring(float newKstretch, float newKcompress, float newDamping, float newRestLength);
    // Each point is in its body's space, or in world space without a body.
    void SetPosition(vxPhysics* newPhysics1, int newId1, const vxVec3& newPoint1, vxPhysics* newPhysics2, int newId2,
                     const vxVec3& newPoint2);

    void Evaluate(int time) override;
    void RemovePhysics(const vxPhysics* phys) override;

private:
    float Kstretch;
    float Kcompress;
    float damping;
    float restLength;
    vxPhysics* physics1;  // not owned
    int clipNum1;
    vxVec3 point1;
    vxPhysics* physics2;  // not owned
    int clipNum2;
    vxVec3 point2;
};

#endif
