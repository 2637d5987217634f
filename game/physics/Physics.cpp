// The physics interface's own bodies.
#include "game/physics/Physics.h"

#include "core/geometry/TraceModel.h"
#include "game/physics/ClipModel.h"

// Gives physics objects a box clip model and rounds times to frames.
ABSTRACT_DECLARATION(vxClass, vxPhysics)
END_CLASS

vxPhysics::~vxPhysics() {}

void vxPhysics::SetClipBox(const vxBounds& bounds, float density) {
    vxTraceModel trm;
    trm.SetupBox(bounds);
    SetClipModel(new vxClipModel(trm), density, 0, true);
}

// Rounds up, keeping exact multiples: were USERCMD_MSEC 16, 17 would give 32.
int vxPhysics::SnapTimeToPhysicsFrame(int t) { return ((t + USERCMD_MSEC - 1) / USERCMD_MSEC) * USERCMD_MSEC; }
