// Dragging entities with the view, a developer tool behind "g_dragEntity": vxEntityDragger,
// each player's controller that grabs what lies under the crosshair, and vxCursor3D, the
// invisible entity whose drag force pulls the grabbed point towards it.
#ifndef VX_GAME_DRAGENTITY_H
#define VX_GAME_DRAGENTITY_H

#include "core/lib/Str.h"
#include "core/math/Vector.h"
#include "game/entities/Entity.h"
#include "game/physics/Force_Drag.h"

class vxPlayer;

class vxCursor3D : public vxEntity {
public:
    CLASS_PROTOTYPE(vxCursor3D);

    vxCursor3D();
    ~vxCursor3D() override;

    void Spawn() {}
    void Think() override;
    void Present() override;

    vxForce_Drag drag;
    vxVec3 draggedPosition;  // where the second arrow points
};

class vxEntityDragger {
public:
    vxEntityDragger();
    ~vxEntityDragger();
    vxEntityDragger(const vxEntityDragger&) = delete;
    vxEntityDragger& operator=(const vxEntityDragger&) = delete;

    // The constructor's values; the cursor stays.
    void Reset();
    // One frame of dragging.
    void Update(vxPlayer* player);
    void StopDragging();
    void SetSelectedEntity(vxEntity* ent);
    void DeleteSelected();
    void BindRagdoll();
    void UnbindRagdoll();

private:
    // The cursor while the game still holds it: a map restart deletes every entity outside the
    // client slots, the cursor among them, while the player and its dragger stay.
    vxCursor3D* LiveCursor();
    // Takes what the view's trace hits; false when nothing grabbable is there.
    bool Grab(vxPlayer* player, const vxVec3& viewPoint, const vxMat3& viewAxis);
    // Moves the cursor in front of the view and labels the dragged entity.
    void Drag(vxEntity* ent, const vxVec3& viewPoint, const vxMat3& viewAxis);

public:
    vxEntityPtr<vxEntity> dragEnt;
    int joint;                // -1 when no joint is dragged
    int id;                   // the hit's clip-model number, or the figure's body number
    vxVec3 localEntityPoint;  // in the grabbed body's space
    vxVec3 localPlayerPoint;  // in the view's space
    vxStr bodyName;           // empty unless an articulated figure
    vxCursor3D* cursor;       // owned; made at the first grab
    vxEntityPtr<vxEntity> selected;

private:
    vxEntityPtr<vxEntity> cursorHandle;  // tells whether cursor still lives
};

#endif
