// The entity dragger and its cursor. Their construction and reset; the grabbing, the dragging
// and the ragdoll binds follow.
#include "game/DragEntity.h"

#include "game/player/Player.h"

CLASS_DECLARATION(vxEntity, vxCursor3D)
END_CLASS

vxCursor3D::vxCursor3D() : draggedPosition(0.0f, 0.0f, 0.0f) {}

vxCursor3D::~vxCursor3D() {}

void vxCursor3D::Think() {}

void vxCursor3D::Present() {}

vxEntityDragger::vxEntityDragger() : cursor(nullptr) { Reset(); }

vxEntityDragger::~vxEntityDragger() {
    StopDragging();
    selected = nullptr;
    delete cursor;
    cursor = nullptr;
}

void vxEntityDragger::Reset() {
    dragEnt = nullptr;
    joint = -1;
    id = 0;
    localEntityPoint.Zero();
    localPlayerPoint.Zero();
    bodyName.Clear();
    selected = nullptr;
}

void vxEntityDragger::Update(vxPlayer*) {}

void vxEntityDragger::StopDragging() { dragEnt = nullptr; }

void vxEntityDragger::SetSelectedEntity(vxEntity* ent) {
    selected = ent;
    StopDragging();
}

void vxEntityDragger::DeleteSelected() {
    selected = nullptr;
    StopDragging();
}

void vxEntityDragger::BindRagdoll() {}

void vxEntityDragger::UnbindRagdoll() {}
