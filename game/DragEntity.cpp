// The entity dragger and its cursor: grabbing what lies under the crosshair, dragging it in
// front of the view, labelling it, and pinning ragdolls to the world.
#include "game/DragEntity.h"

#include <cstring>

#include "core/geometry/Box.h"
#include "core/math/Matrix.h"
#include "core/text/Lexer.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/actors/AFEntity.h"
#include "game/anim/Anim.h"
#include "game/entities/WorldSpawn.h"
#include "game/physics/Physics_AF.h"
#include "game/physics/Physics_Monster.h"
#include "game/physics/Physics_RigidBody.h"
#include "game/player/Player.h"

namespace {

const float DRAG_RANGE = 2048.0f;
// Solid, body and corpse contents.
const int DRAG_CONTENTS = 0x901;
// The trailing space is part of the key: what follows it is the constraint name that
// BindConstraintNumber parses.
const char* const BIND_CONSTRAINT_PREFIX = "bindConstraint ";

const vxVec4 colorRed(1.0f, 0.0f, 0.0f, 1.0f);
const vxVec4 colorYellow(1.0f, 1.0f, 0.0f, 1.0f);
const vxVec4 colorWhite(1.0f, 1.0f, 1.0f, 1.0f);

// The articulated figure of an entity whose figure runs, else null.
vxAFEntity_Base* ActiveFigure(vxEntity* ent) {
    if (!ent || !ent->IsOfClass(vxAFEntity_Base::Type)) {
        return nullptr;
    }
    vxAFEntity_Base* af = static_cast<vxAFEntity_Base*>(ent);
    return af->IsActiveAF() ? af : nullptr;
}

const char* FigureBodyName(vxAFEntity_Base* af, int body) {
    vxPhysics_AF* physics = af->GetAFPhysics();
    const vxAFBody* b = physics ? physics->GetBody(body) : nullptr;
    return b ? b->GetName().c_str() : "";
}

// The number of a "bind%d" constraint name, or -1.
int BindConstraintNumber(const char* name) {
    if (vxStr::CompareN(name, "bind", 4) != 0 || name[4] < '0' || name[4] > '9') {
        return -1;
    }
    int n = 0;
    for (const char* c = name + 4; *c >= '0' && *c <= '9'; c++) {
        // Accumulation stops once n reaches nine digits, so n is at most 999999999 and the
        // caller's n + 1 still fits an int. Further digits are skipped.
        if (n < 100000000) {
            n = n * 10 + (*c - '0');
        }
    }
    return n;
}

// The body a "bindConstraint" value names: its second token.
vxStr ConstraintBody(const char* value) {
    // The lexer's errors and warnings are turned off, so a value that is too short just gives an
    // empty name. "ballAndSocket head Neck" gives "head".
    vxLexer lexer(LEXER_NO_ERRORS | LEXER_NO_WARNINGS | LEXER_ALLOW_PATH_NAMES);
    lexer.LoadMemory(value, static_cast<int>(strlen(value)), "bindConstraint");
    vxToken type, body;
    if (!lexer.ReadToken(&type) || !lexer.ReadToken(&body)) {
        return "";
    }
    return body;
}

}  // namespace

CLASS_DECLARATION(vxEntity, vxCursor3D)
END_CLASS

vxCursor3D::vxCursor3D() : draggedPosition(0.0f, 0.0f, 0.0f) {}

vxCursor3D::~vxCursor3D() {}

// Grab raises THINK_LOGIC and StopDragging clears it, so the pull on the body is evaluated during
// a drag and not while the cursor is idle.
void vxCursor3D::Think() {
    if (thinkFlags & THINK_LOGIC) {
        drag.Evaluate(gameLocal->time);
    }
    Present();
}

void vxCursor3D::Present() {
    if (!(thinkFlags & THINK_PRESENT)) {
        return;
    }
    // Cleared on each pass, so the arrows are drawn again only after something has raised the flag
    // anew.
    ClearActivityFlags(THINK_PRESENT);
    if (!gameRenderWorld || !PhysicsObject()) {
        return;
    }
    const vxVec3& origin = PhysicsObject()->GetOrigin(0);
    const vxMat3& axis = PhysicsObject()->GetAxis(0);
    gameRenderWorld->DebugArrow(colorYellow, origin - axis[1] * 5.0f + axis[2] * 5.0f, origin, 2, 0);
    gameRenderWorld->DebugArrow(colorRed, origin, draggedPosition, 2, 0);
}

vxEntityDragger::vxEntityDragger() : cursor(nullptr) { Reset(); }

vxEntityDragger::~vxEntityDragger() {
    StopDragging();
    selected.SetSpawnId(0);
    // Goes through LiveCursor because the cursor is an entity that may already be gone; deleting
    // the null it then returns does nothing.
    delete LiveCursor();
    cursor = nullptr;
}

// The raw pointer counts only while the handle still resolves to the same entity. Otherwise it is
// dropped without being dereferenced, and Grab creates a new cursor.
vxCursor3D* vxEntityDragger::LiveCursor() {
    if (cursor && cursorHandle.GetEntity() != cursor) {
        cursor = nullptr;
    }
    return cursor;
}

void vxEntityDragger::Reset() {
    dragEnt.SetSpawnId(0);
    joint = -1;
    id = 0;
    localEntityPoint.Zero();
    localPlayerPoint.Zero();
    bodyName.Clear();
    selected.SetSpawnId(0);
}

// The selection and the cursor entity are kept: the selection box can still be drawn after
// release, and the next Grab reuses the cursor.
void vxEntityDragger::StopDragging() {
    dragEnt.SetSpawnId(0);
    if (vxCursor3D* live = LiveCursor()) {
        live->ClearActivityFlags(THINK_LOGIC);
    }
}

void vxEntityDragger::SetSelectedEntity(vxEntity* ent) {
    if (ent) {
        selected = ent;
    } else {
        selected.SetSpawnId(0);
    }
    StopDragging();
}

// With nothing selected the delete has no effect, but a drag in progress still ends.
void vxEntityDragger::DeleteSelected() {
    delete selected.GetEntity();
    selected.SetSpawnId(0);
    StopDragging();
}

// Traces from the eye along the view direction, passing the player as the entity to ignore. A
// miss, or a hit on the world, returns before any member changes, so the previous selection
// survives.
bool vxEntityDragger::Grab(vxPlayer* player, const vxVec3& viewPoint, const vxMat3& viewAxis) {
    vxTraceResult trace;
    const vxVec3 end = viewPoint + viewAxis[0] * DRAG_RANGE;
    gameLocal->ClipTranslation(trace, viewPoint, end, mat3Identity, DRAG_CONTENTS, player);
    if (trace.fraction >= 1.0f) {
        return false;
    }
    const int hitNum = trace.c.entityNum;
    vxEntity* ent = hitNum >= 0 && hitNum < MAX_GENTITIES ? gameLocal->entities[hitNum] : nullptr;
    if (!ent) {
        return false;
    }
    int clipId = trace.c.id;
    // A body bound to a ragdoll drags the ragdoll where it hangs.
    if (ent->GetBindMaster()) {
        clipId = ent->GetBindJoint() != -1 ? ~ent->GetBindJoint() : ent->GetBindBody();
        ent = ent->GetBindMaster();
    }

    vxStr newBodyName;
    // A negative clip id is the complement of a joint number: joint 4 travels as -5 and ~-5 is 4
    // again. This must be read before the figure branch replaces clipId with a body number.
    int newJoint = clipId < 0 ? ~clipId : -1;
    if (vxAFEntity_Base* af = ActiveFigure(ent)) {
        clipId = af->BodyNumForClipId(clipId);
        newBodyName = FigureBodyName(af, clipId);
    } else if (ent->IsOfClass(vxWorldspawn::Type)) {
        return false;
    }

    dragEnt = ent;
    selected = ent;
    joint = newJoint;
    id = clipId;
    bodyName = newBodyName;

    if (!LiveCursor()) {
        cursor = static_cast<vxCursor3D*>(gameLocal->CreateEntityInstance(vxCursor3D::Type));
        if (!cursor) {
            // The drag handle was set above, so it has to be released when there is no cursor to
            // drag with.
            StopDragging();
            return false;
        }
        cursorHandle = cursor;
    }
    vxPhysics* phys = ent->PhysicsObject();
    const vxVec3 toHit = trace.endpos - viewPoint;
    // The dot products express the hit in view axes: a point 100 units straight ahead becomes
    // (100, 0, 0). Drag multiplies by the current axes to turn it back, which keeps the grip at
    // the same distance as the view turns.
    localPlayerPoint.Set(toHit * viewAxis[0], toHit * viewAxis[1], toHit * viewAxis[2]);
    if (phys) {
        // The same conversion into the body's own axes, so the grip stays on one spot of the body
        // while it moves and rotates.
        const vxVec3 fromBody = trace.endpos - phys->GetOrigin(id);
        const vxMat3& bodyAxis = phys->GetAxis(id);
        localEntityPoint.Set(fromBody * bodyAxis[0], fromBody * bodyAxis[1], fromBody * bodyAxis[2]);
    }
    cursor->drag.SetDamping(g_dragDamping.GetFloat());
    cursor->drag.SetPhysics(phys, id, localEntityPoint);
    cursor->Show();
    // Entities with other physics can still be selected and labelled, but the cursor's logic is
    // not switched on for them by this grab.
    if (phys && (phys->IsOfClass(vxPhysics_AF::Type) || phys->IsOfClass(vxPhysics_RigidBody::Type) ||
                 phys->IsOfClass(vxPhysics_Monster::Type))) {
        cursor->SetActivityFlags(THINK_LOGIC);
    }
    return true;
}

// Moves the cursor and hands its position to the drag force as the target; the force itself is
// evaluated in the cursor's Think. Requires a live cursor, which Update checks first.
void vxEntityDragger::Drag(vxEntity* ent, const vxVec3& viewPoint, const vxMat3& viewAxis) {
    cursor->PlaceAt(viewPoint + localPlayerPoint * viewAxis);
    cursor->SetAxis(viewAxis);
    const vxVec3 cursorOrigin = cursor->PhysicsObject() ? cursor->PhysicsObject()->GetOrigin(0) : viewPoint;
    cursor->drag.SetDragPosition(cursorOrigin);

    char label[1024];
    vxAnimator* animator = joint != -1 ? ent->GetAnimator() : nullptr;
    if (animator) {
        const renderEntity_t* render = ent->GetRenderEntity();
        vxVec3 jointOrigin;
        vxMat3 jointAxis;
        animator->GetJointTransform(joint, gameLocal->time, jointOrigin, jointAxis);
        // The joint transform is relative to the model, so it is rotated and moved by the render
        // entity to reach world space.
        cursor->draggedPosition = render->origin + jointOrigin * render->axis;
        const char* jointName = animator->GetJointName(joint);
        vxStr::snPrintf(label, sizeof(label), "%s\n%s\n%s, %s", ent->Name(), ent->ClassName(),
                        jointName ? jointName : "", bodyName.c_str());
    } else {
        cursor->draggedPosition = cursorOrigin;
        vxStr::snPrintf(label, sizeof(label), "%s\n%s\n%s", ent->Name(), ent->ClassName(), bodyName.c_str());
    }
    if (gameRenderWorld) {
        gameRenderWorld->DrawText(label, cursorOrigin, 0.1f, colorWhite, viewAxis, 1, 0, false);
    }
}

void vxEntityDragger::Update(vxPlayer* player) {
    vxVec3 viewPoint;
    vxMat3 viewAxis;
    player->GetViewPosition(viewPoint, viewAxis);
    const bool attack = (player->userCmd.buttons & UCB_ATTACK) != 0;

    // While attack is held with nothing grabbed, each call tries again. A successful grab falls
    // through to the block below and is dragged in the same call.
    if (!dragEnt.GetEntity() && attack) {
        Grab(player, viewPoint, viewAxis);
    }
    if (vxEntity* ent = dragEnt.GetEntity()) {
        if (!attack || !LiveCursor()) {
            StopDragging();
            return;
        }
        Drag(ent, viewPoint, viewAxis);
    }

    vxEntity* sel = selected.GetEntity();
    if (sel && g_dragShowSelection.GetInteger() != 0 && gameRenderWorld) {
        const renderEntity_t* render = sel->GetRenderEntity();
        const vxBounds& b = render->bounds;
        const vxVec3 centre = (b[0] + b[1]) * 0.5f;
        // The box takes a centre and half sizes: bounds from 0 to 72 in height give a centre of 36
        // and a half height of 36. The centre is rotated with the entity because bounds need not
        // be symmetric about its origin.
        const vxBox box(render->origin + centre * render->axis, b[1] - centre, render->axis);
        gameRenderWorld->DebugBox(colorYellow, box, 0);
    }
}

// Works on the figure being dragged, whereas UnbindRagdoll takes the selected one and so also
// works after release.
void vxEntityDragger::BindRagdoll() {
    vxAFEntity_Base* af = ActiveFigure(dragEnt.GetEntity());
    if (!af) {
        return;
    }
    const vxStr body = FigureBodyName(af, id);
    const int prefixLength = static_cast<int>(strlen(BIND_CONSTRAINT_PREFIX));

    // Numbers go past the highest in use; an earlier pin of the same body is dropped.
    int next = 1;
    const vxKeyValue* kv = af->spawnArgs.MatchPrefix(BIND_CONSTRAINT_PREFIX, nullptr);
    while (kv) {
        const int n = BindConstraintNumber(kv->GetKey().c_str() + prefixLength);
        // With bind1 and bind4 present the new pin becomes bind5. The number is taken before the
        // key may be deleted below, so a dropped pin's number still counts.
        if (n >= next) {
            next = n + 1;
        }
        if (vxStr::CompareNoCase(ConstraintBody(kv->GetValue().c_str()).c_str(), body.c_str()) == 0) {
            af->spawnArgs.Delete(kv->GetKey().c_str());
            // The deleted pair can no longer serve as the place to continue from, so the scan
            // restarts. It ends because every restart has one key fewer.
            kv = af->spawnArgs.MatchPrefix(BIND_CONSTRAINT_PREFIX, nullptr);
            continue;
        }
        kv = af->spawnArgs.MatchPrefix(BIND_CONSTRAINT_PREFIX, kv);
    }

    vxAnimator* animator = af->GetAnimator();
    const char* jointName = animator ? animator->GetJointName(joint) : nullptr;
    char key[64];
    vxStr::snPrintf(key, sizeof(key), "bindConstraint bind%d", next);
    char value[1024];
    vxStr::snPrintf(value, sizeof(value), "ballAndSocket %s %s", body.c_str(), jointName ? jointName : "");
    af->spawnArgs.Set(key, value);
    af->spawnArgs.Set("bind", "worldspawn");
    af->Bind(gameLocal->world, true);
}

void vxEntityDragger::UnbindRagdoll() {
    vxAFEntity_Base* af = ActiveFigure(selected.GetEntity());
    if (!af) {
        return;
    }
    af->Unbind();
    // Searches from the beginning each time, since the pair just found is deleted in the body; the
    // loop ends when no constraint key is left.
    while (const vxKeyValue* kv = af->spawnArgs.MatchPrefix(BIND_CONSTRAINT_PREFIX, nullptr)) {
        af->spawnArgs.Delete(kv->GetKey().c_str());
    }
    af->spawnArgs.Delete("bind");
    af->spawnArgs.Delete("bindToJoint");
    af->spawnArgs.Delete("bindToBody");
}
