// The drag: an angular velocity that turns the dragged point towards the position and a linear
// velocity that closes the distance left.
#include "game/physics/Force_Drag.h"

#include "core/math/Math.h"
#include "core/math/Matrix.h"
#include "core/math/Rotation.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"

// Drags a point of a body by overwriting the body's velocities instead of adding forces.
// SetPhysics picks the body and point, SetDragPosition the target, and each Evaluate works out
// both velocities afresh from the current pose. Without a physics object Evaluate does nothing.
CLASS_DECLARATION(vxForce, vxForce_Drag)
END_CLASS

namespace {

// The velocities close the gap within one frame.
const float FRAME_SECONDS = 0.0625f;

}  // namespace

vxForce_Drag::vxForce_Drag() : damping(0.5f), physics(nullptr), clipNum(0), dragPoint(0, 0, 0), dragPosition(0, 0, 0) {}

// A value outside the range is ignored and the old damping stays; at 1 the pull would vanish.
void vxForce_Drag::SetDamping(float newDamping) {
    if (newDamping >= 0.0f && newDamping < 1.0f) {
        damping = newDamping;
    }
}

void vxForce_Drag::SetPhysics(vxPhysics* newPhysics, int newId, const vxVec3& newPoint) {
    physics = newPhysics;
    clipNum = newId;
    dragPoint = newPoint;
}

vxVec3 vxForce_Drag::GetDraggedPosition() const {
    if (!physics) {
        return dragPoint;  // nothing dragged: the point stands for itself
    }
    return physics->GetOrigin(clipNum) + dragPoint * physics->GetAxis(clipNum);
}

void vxForce_Drag::Evaluate(int) {
    if (!physics) {
        return;
    }
    // Without a trace model this stays zero, so the body turns about its own origin.
    vxVec3 centerOfMass(0, 0, 0);
    const vxClipModel* clipModel = physics->GetClipModel(clipNum);
    if (clipModel && clipModel->IsTraceModel()) {
        float mass;
        vxMat3 inertiaTensor;
        clipModel->GetMassProperties(1.0f, mass, centerOfMass, inertiaTensor);
    }
    const vxVec3 origin = physics->GetOrigin(clipNum);
    const vxMat3 axis = physics->GetAxis(clipNum);
    centerOfMass = origin + centerOfMass * axis;

    vxVec3 dir1 = (origin + dragPoint * axis) - centerOfMass;
    vxVec3 dir2 = dragPosition - centerOfMass;
    const float l1 = dir1.Normalize();
    const float l2 = dir2.Normalize();
    const float dot = dir1 * dir2;
    float angle;
    // Rounding can carry the dot product of two unit vectors just past 1 or -1, where the arc
    // cosine is undefined.
    if (dot <= -1.0f) {
        angle = vxMath::Pi;
    } else if (dot >= 1.0f) {
        angle = 0.0f;
    } else {
        angle = vxMath::ACos(dot);
    }
    const vxRotation rotation(zeroVec3, dir1.Cross(dir2), angle * vxMath::RadToDeg);
    physics->SetAngularVelocity(rotation.ToAngularVelocity() * (FRAME_SECONDS / 0.001f), clipNum);

    const vxVec3 velocity = physics->GetLinearVelocity(clipNum);
    // Turning takes care of the direction, so only the difference of the two distances is left to
    // travel. With damping 0.5, l1 10 and l2 26 the added speed is 0.5 * 62.5 * 16 = 500, which
    // covers 8 units in 16 ms, half the gap.
    physics->SetLinearVelocity(velocity * damping + dir2 * ((1.0f - damping) * FRAME_SECONDS * (l2 - l1) / 0.001f),
                               clipNum);
}

void vxForce_Drag::RemovePhysics(const vxPhysics* phys) {
    if (physics == phys) {
        physics = nullptr;
    }
}
