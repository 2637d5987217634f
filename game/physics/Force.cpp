// The force base and its list.
#include "game/physics/Force.h"

// Keeps one static list of live forces: the constructor appends, the destructor removes, and
// DeletePhysics walks the list so that each override of RemovePhysics can drop its pointer. The
// base's own Evaluate and RemovePhysics do nothing.
CLASS_DECLARATION(vxClass, vxForce)
END_CLASS

vxList<vxForce*> vxForce::forceList(16);

vxForce::vxForce() { forceList.Append(this); }

vxForce::~vxForce() {
    for (int i = 0; i < forceList.Num(); i++) {
        if (forceList[i] == this) {
            forceList.RemoveIndex(i);
            break;
        }
    }
}

void vxForce::DeletePhysics(const vxPhysics* phys) {
    for (int i = 0; i < forceList.Num(); i++) {
        forceList[i]->RemovePhysics(phys);
    }
}

void vxForce::ClearForceList() { forceList.Clear(); }

void vxForce::Evaluate(int) {}

void vxForce::RemovePhysics(const vxPhysics*) {}
