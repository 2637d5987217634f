// The constant force: applied at its point every evaluation.
#include "game/physics/Force_Constant.h"

#include "game/SaveGame.h"
#include "game/physics/Physics.h"

// Holds a force, a body of a physics object and a point on that body, and adds the force there at
// each Evaluate while a physics object is set.
CLASS_DECLARATION(vxForce, vxForce_Constant)
END_CLASS

vxForce_Constant::vxForce_Constant() : force(0, 0, 0), physics(nullptr), clipNum(0), point(0, 0, 0) {}

// The physics pointer is not written, so after Restore a new object pushes nothing until
// SetPhysics or SetPosition supplies one.
void vxForce_Constant::Save(vxSaveGame* savefile) const {
    savefile->WriteVec3(force);
    savefile->WriteInt(clipNum);
    savefile->WriteVec3(point);
}

void vxForce_Constant::Restore(vxRestoreGame* savefile) {
    savefile->ReadVec3(force);
    savefile->ReadInt(clipNum);
    savefile->ReadVec3(point);
}

void vxForce_Constant::SetPosition(vxPhysics* newPhysics, int newId, const vxVec3& newPoint) {
    physics = newPhysics;
    clipNum = newId;
    point = newPoint;
}

void vxForce_Constant::Evaluate(int) {
    if (!physics) {
        return;
    }
    // The point turns and moves with the body, but the force stays as given and isn't rotated.
    const vxVec3 p = physics->GetOrigin(clipNum) + point * physics->GetAxis(clipNum);
    physics->AddForce(clipNum, p, force);
}

void vxForce_Constant::RemovePhysics(const vxPhysics* phys) {
    if (physics == phys) {
        physics = nullptr;
    }
}
