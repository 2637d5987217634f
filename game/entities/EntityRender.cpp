// The entity's render entity: presentation to the render world, the model transform, the model
// and its skin, colour and shader parms, hiding, overlays, the camera view, and the render
// areas the entity touches.
#include <cmath>
#include <cstring>

#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"
#include "game/GameServices.h"
#include "game/anim/Anim.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "ui/UserInterface.h"

namespace {

const int MAX_PVS_AREAS = 4;
// Larger than MAX_PVS_AREAS so that UpdatePVSAreas can tell a model reaching more than four areas
// from one that just fits, and choose a smaller box for it.
const int MAX_PVS_QUERY_AREAS = 32;

// Adds the record, or updates it in place when it already has a handle.
void AddOrUpdate(int& handle, const renderEntity_t& ent) {
    // A handle of -1 means no record. The new handle is written back through the reference, so the
    // next call updates that record and does not add a second one.
    if (handle == -1) {
        handle = gameRenderWorld->AddEntityDef(&ent);
    } else {
        gameRenderWorld->UpdateEntityDef(handle, &ent);
    }
}

// Two unit axes perpendicular to the direction and to each other, the first horizontal unless
// the direction is vertical.
void PerpendicularAxes(const vxVec3& dir, vxVec3& first, vxVec3& second) {
    const float horizontal = dir.x * dir.x + dir.y * dir.y;
    // Catches the one case where the division below would be by zero. Otherwise, for the direction
    // (1, 0, 0), the first axis comes out as (0, 1, 0) and the second as (0, 0, 1).
    if (horizontal == 0.0f) {
        first.Set(1.0f, 0.0f, 0.0f);
        second.Set(0.0f, 1.0f, 0.0f);
        return;
    }
    const float inv = 1.0f / sqrtf(horizontal);
    first.Set(-dir.y * inv, dir.x * inv, 0.0f);
    second = dir.Cross(first);
    second.Normalize();
}

}  // namespace

// Hands the render entity to the render world, at most when a new frame is run and something has
// set THINK_PRESENT since the last time. The flag is cleared before the checks for a model and for
// hiding, so a hidden entity does not retry each frame; Show sets it again through RefreshVisuals.
void vxEntity::Present() {
    if (!gameLocal->isNewFrame || !(thinkFlags & THINK_PRESENT)) {
        return;
    }
    ClearActivityFlags(THINK_PRESENT);

    vxEntity* target = cameraTarget.GetEntity();
    if (target && gameLocal->InPlayerPVS(this)) {
        // This is the target's own view buffer, not a copy: a later GetRenderView on the target
        // rewrites what the pointer shows.
        renderEntity.remoteRenderView = target->GetRenderView();
    }
    if (!renderEntity.hModel || IsHidden() || !gameRenderWorld) {
        return;
    }
    AddOrUpdate(modelDefHandle, renderEntity);
    if (postShader) {
        // The second record differs from the first only in its shader and has a handle of its own,
        // so both are drawn from the same transform and model.
        renderEntity_t post = renderEntity;
        post.customShader = postShader;
        AddOrUpdate(postModelDefHandle, post);
    }
}

void vxEntity::UpdateModelTransform() {
    if (!physics) {
        return;  // not spawned yet
    }
    vxVec3 offsetOrigin;
    vxMat3 offsetAxis;
    if (GetVisualOffset(offsetOrigin, offsetAxis)) {
        // The axis has to be set before the origin: the offset is given in the model's frame and
        // is turned by the combined axis, not by the physics axis alone.
        renderEntity.axis = offsetAxis * physics->GetAxis();
        renderEntity.origin = physics->GetOrigin() + offsetOrigin * renderEntity.axis;
    } else {
        renderEntity.axis = physics->GetAxis();
        renderEntity.origin = physics->GetOrigin();
    }
}

// Marks what depends on the transform as out of date: the areas are looked up again when next
// asked for, and the record goes to the renderer at the next Present.
void vxEntity::UpdateModel() {
    UpdateModelTransform();
    vxAnimator* animator = GetAnimator();
    if (animator && animator->ModelHandle()) {
        // SetModel clears the callback, and its closing RefreshVisuals comes back here to install
        // it again if the animator has a model.
        renderEntity.callback = ModelCallback;
    }
    numPVSAreas = -1;
    SetActivityFlags(THINK_PRESENT);
}

void vxEntity::RefreshVisuals() {
    UpdateModel();
    UpdateSound();
}

void vxEntity::PresentRestored() {
    // RefreshVisuals sets THINK_PRESENT and drops the area count, and Present may clear the flag.
    // Both fields are put back so that presenting leaves the restored values as they were.
    const int savedFlags = thinkFlags;
    const int savedAreas = numPVSAreas;
    RefreshVisuals();
    Present();
    thinkFlags = savedFlags;
    numPVSAreas = savedAreas;
}

bool vxEntity::ModelCallback(renderEntity_t* renderEntity, const renderView_t*) {
    // The callback is static and finds its entity by the number in the record. The mask keeps the
    // index inside the table.
    vxEntity* ent = gameLocal->entities[renderEntity->entityNum & (MAX_GENTITIES - 1)];
    if (!ent) {
        // A game error here would drop the map from inside the renderer's front end.
        gameLocal->PrintWarning("vxEntity::ModelCallback: callback with NULL game entity");
        return false;
    }
    if (gameLocal->inCinematic && gameLocal->skipCinematic) {
        return false;
    }
    vxAnimator* animator = ent->GetAnimator();
    return animator && animator->BuildFrame(gameLocal->time);
}

void vxEntity::SetModel(const char* modelname) {
    // Resets the handles to -1, so the new model gets a fresh record at the next Present instead
    // of updating the old model's.
    FreeModelDef();
    renderEntity.hModel = renderModelManager ? renderModelManager->FindModel(modelname) : nullptr;
    if (renderEntity.hModel) {
        renderEntity.hModel->Reset();
    }
    renderEntity.callback = nullptr;
    renderEntity.numJoints = 0;
    renderEntity.joints = nullptr;
    if (renderEntity.hModel) {
        // Asked only after the joints are cleared, since the model is given the whole render
        // entity and must not see the previous model's joints.
        renderEntity.bounds = renderEntity.hModel->Bounds(&renderEntity);
    } else {
        renderEntity.bounds.Zero();
    }
    RefreshVisuals();
}

void vxEntity::SetSkin(const vxDeclSkin* skin) {
    renderEntity.customSkin = skin;
    RefreshVisuals();
}

void vxEntity::SetShaderParm(int parmnum, float value) {
    if (parmnum < 0 || parmnum >= MAX_ENTITY_SHADER_PARMS) {
        gameLocal->PrintWarning("shader parm index (%d) out of range", parmnum);
        return;
    }
    renderEntity.shaderParms[parmnum] = value;
    RefreshVisuals();
}

// Leaves the fourth parm as it was; SetColorVec4 sets that one too.
void vxEntity::SetColor(float red, float green, float blue) {
    renderEntity.shaderParms[0] = red;
    renderEntity.shaderParms[1] = green;
    renderEntity.shaderParms[2] = blue;
    RefreshVisuals();
}

void vxEntity::SetColorVec3(const vxVec3& color) { SetColor(color.x, color.y, color.z); }

void vxEntity::GetColorVec3(vxVec3& out) const {
    out.Set(renderEntity.shaderParms[0], renderEntity.shaderParms[1], renderEntity.shaderParms[2]);
}

void vxEntity::SetColorVec4(const vxVec4& color) {
    renderEntity.shaderParms[0] = color.x;
    renderEntity.shaderParms[1] = color.y;
    renderEntity.shaderParms[2] = color.z;
    renderEntity.shaderParms[3] = color.w;
    RefreshVisuals();
}

void vxEntity::GetColorVec4(vxVec4& out) const {
    out.Set(renderEntity.shaderParms[0], renderEntity.shaderParms[1], renderEntity.shaderParms[2],
            renderEntity.shaderParms[3]);
}

// May be called repeatedly: a freed handle becomes -1 at once. The handles are reset even when
// there is no render world left to free them in.
void vxEntity::FreeModelDef() {
    if (modelDefHandle != -1) {
        if (gameRenderWorld) {
            gameRenderWorld->FreeEntityDef(modelDefHandle);
        }
        modelDefHandle = -1;
    }
    if (postModelDefHandle != -1) {
        if (gameRenderWorld) {
            gameRenderWorld->FreeEntityDef(postModelDefHandle);
        }
        postModelDefHandle = -1;
    }
}

void vxEntity::Hide() {
    if (IsHidden()) {
        return;
    }
    entityFlags.hidden = true;
    // Present only skips a hidden entity and does not take its record away, so the record must be
    // freed here. Show needs no counterpart, because the handle of -1 makes Present add it again.
    FreeModelDef();
    RefreshVisuals();
}

void vxEntity::Show() {
    if (!IsHidden()) {
        return;
    }
    entityFlags.hidden = false;
    RefreshVisuals();
}

// Passable platforms let the player's clip through and, with "jpt_monster_pass", monsters'.
void vxEntity::HidePassable() {
    physics->SetContents(spawnArgs.GetBool("jpt_monster_pass", "0") ? 0x60 : 0x70);
    FreeModelDef();
    RefreshVisuals();
}

void vxEntity::ShowPassable() {
    // Adds bit 0x08 to the contents HidePassable sets: 0x60 becomes 0x68 and 0x70 becomes 0x78.
    // With the key set, both leave out bit 0x10.
    physics->SetContents(spawnArgs.GetBool("jpt_monster_pass", "0") ? 0x68 : 0x78);
    RefreshVisuals();
}

// Needs a record already presented and a model of the DM_CACHED kind, otherwise nothing is
// projected. The size is a divisor and must not be zero.
void vxEntity::ProjectOverlay(const vxVec3& origin, const vxVec3& dir, float size, const char* material) {
    if (modelDefHandle == -1 || !renderEntity.hModel || renderEntity.hModel->IsDynamicModel() != DM_CACHED) {
        return;
    }
    const float angle = gameLocal->random.RandomFloat() * 2.0f * 3.14159265f;
    const float s = sinf(angle);
    const float c = cosf(angle);

    // Two axes across the direction, turned by the random angle about it.
    vxVec3 axis[2];
    PerpendicularAxes(dir, axis[0], axis[1]);
    const vxVec3 a0 = axis[0] * c + axis[1] * s;
    const vxVec3 a1 = axis[1] * c - axis[0] * s;

    // The transpose of a rotation is its inverse, so this takes world vectors into the model's
    // space, where the planes are expected.
    const vxMat3 toLocal = renderEntity.axis.Transpose();
    const vxVec3 localOrigin = (origin - renderEntity.origin) * toLocal;
    const vxVec3 localAxis0 = (a0 * toLocal) * (1.0f / size);
    const vxVec3 localAxis1 = (a1 * toLocal) * (1.0f / size);

    vxPlane planes[2];
    planes[0].SetNormal(localAxis0);
    // Each plane yields one texture coordinate: the distance from the overlay's origin along the
    // axis, divided by size, plus 0.5. With a size of 16 the origin reads 0.5, and points 8 units
    // to either side read 0 and 1.
    planes[0][3] = -(localOrigin * localAxis0) + 0.5f;
    planes[1].SetNormal(localAxis1);
    planes[1][3] = -(localOrigin * localAxis1) + 0.5f;

    const vxMaterial* mtr = gameLocal->FindMaterial(material);
    if (gameRenderWorld) {
        gameRenderWorld->ProjectOverlay(modelDefHandle, planes, mtr);
    }
    RefreshVisuals();
}

// The view is allocated on first use, then rewritten and returned by each call, so callers share
// one buffer and should not keep it as a snapshot.
renderView_t* vxEntity::GetRenderView() {
    if (!renderView) {
        renderView = new renderView_t;
    }
    memset(static_cast<void*>(renderView), 0, sizeof(*renderView));
    renderView->viewOrigin = physics->GetOrigin();
    renderView->fov_x = 120.0f;
    renderView->fov_y = 120.0f;
    renderView->viewAxis = physics->GetAxis();
    memcpy(renderView->shaderParms, gameLocal->globalShaderParms, sizeof(renderView->shaderParms));
    renderView->globalMaterial = gameLocal->globalMaterial;
    renderView->time = gameLocal->time;
    return renderView;
}

void vxEntity::UpdateGuis() {
    for (int i = 0; i < MAX_RENDERENTITY_GUI; i++) {
        if (renderEntity.gui[i]) {
            renderEntity.gui[i]->Trigger(gameLocal->time);
        }
    }
}

// Works from the render entity's origin and axis, so UpdateModelTransform must have run since the
// last move.
void vxEntity::UpdatePVSAreas() {
    vxBounds modelAbsBounds;
    modelAbsBounds.FromTransformedBounds(renderEntity.bounds, renderEntity.origin, renderEntity.axis);
    int areas[MAX_PVS_QUERY_AREAS];
    int count = gameLocal->pvs.GetPVSAreas(modelAbsBounds, areas, MAX_PVS_QUERY_AREAS);
    if (count > MAX_PVS_AREAS) {
        // Too big for four: the areas of a 128-unit box about its centre stand for it.
        const vxVec3 center = modelAbsBounds.GetCenter();
        const vxVec3 extent(64.0f, 64.0f, 64.0f);
        count = gameLocal->pvs.GetPVSAreas(vxBounds(center - extent, center + extent), areas, MAX_PVS_QUERY_AREAS);
    }
    // The smaller box can still reach more than four areas; with six, the first four are kept.
    // Unused slots are zeroed because Save writes the whole array whatever the count.
    numPVSAreas = count < MAX_PVS_AREAS ? count : MAX_PVS_AREAS;
    for (int i = 0; i < MAX_PVS_AREAS; i++) {
        PVSAreas[i] = i < numPVSAreas ? areas[i] : 0;
    }
}

// Stands in for the model's bounds until the next UpdateModel, which sets the count to -1 and so
// brings back UpdatePVSAreas.
void vxEntity::UpdatePVSAreasAtPoint(const vxVec3& point) {
    const vxBounds pointBounds(point, point);
    numPVSAreas = gameLocal->pvs.GetPVSAreas(pointBounds, PVSAreas, MAX_PVS_AREAS);
    for (int i = numPVSAreas; i < MAX_PVS_AREAS; i++) {
        PVSAreas[i] = 0;
    }
}

int vxEntity::NumPVSAreas() {
    // Only a negative count means unknown. Zero is a valid answer and is not looked up again.
    if (numPVSAreas < 0) {
        UpdatePVSAreas();
    }
    return numPVSAreas;
}

const int* vxEntity::GetPVSAreas() {
    if (numPVSAreas < 0) {
        UpdatePVSAreas();
    }
    return PVSAreas;
}

// True as soon as one member of the team is in the PVS; an entity without a team answers for
// itself. Either area getter refreshes an outdated list, so the order in which the two arguments
// are evaluated does not matter.
bool vxEntity::PhysicsTeamInPVS(vxPVSHandle pvsHandle) {
    if (!teamMaster) {
        return gameLocal->pvs.InCurrentPVS(pvsHandle, GetPVSAreas(), NumPVSAreas());
    }
    for (vxEntity* part = teamMaster; part; part = part->teamChain) {
        if (gameLocal->pvs.InCurrentPVS(pvsHandle, part->GetPVSAreas(), part->NumPVSAreas())) {
            return true;
        }
    }
    return false;
}
