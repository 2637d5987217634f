// vxForce_Drag: pulls a point of a body towards a world position (the editing tools' dragging).
// It turns the body to point the dragged point at the position and moves it to close the rest of
// the distance within one 16 ms frame, blended with the old velocity by the damping.
#ifndef VX_GAME_PHYSICS_FORCE_DRAG_H
#define VX_GAME_PHYSICS_FORCE_DRAG_H

#include "core/math/Vector.h"
#include "game/physics/Force.h"

class vxForce_Drag : public vxForce {
public:
    CLASS_PROTOTYPE(vxForce_Drag);

    vxForce_Drag();

    // Kept only within [0, 1).
    void SetDamping(float newDamping);
    float GetDamping() const { return damping; }
    // The point is in the body's space.
    void SetPhysics(vxPhysics* newPhysics, int newId, const vxVec3& newPoint);
    void SetDragPosition(const vxVec3& position) { dragPosition = position; }
    const vxVec3& GetDragPosition() const { return dragPosition; }
    // The dragged point in world space.
    vxVec3 GetDraggedPosition() const;

    void Evaluate(int time) override;
    void RemovePhysics(const vxPhysics* phys) override;

private:
    float damping;
    vxPhysics* physics;  // not owned
    int clipNum;
    vxVec3 dragPoint;
    vxVec3 dragPosition;
};

#endif
