// vxForce, the base of the small game objects that push physics objects from outside. Every force
// is in one list, so that a physics object being destroyed can be taken out of every force that
// still points at it.
#ifndef VX_GAME_PHYSICS_FORCE_H
#define VX_GAME_PHYSICS_FORCE_H

#include "core/lib/List.h"
#include "game/gamesys/Class.h"

class vxPhysics;

class vxForce : public vxClass {
public:
    CLASS_PROTOTYPE(vxForce);

    vxForce();
    ~vxForce() override;

    static void DeletePhysics(const vxPhysics* phys);
    static void ClearForceList();
    static int NumForces() { return forceList.Num(); }

    virtual void Evaluate(int time);
    // Forgets every pointer to the physics object.
    virtual void RemovePhysics(const vxPhysics* phys);

private:
    static vxList<vxForce*> forceList;
};

#endif
