// The entity front end: area references of an entity definition, its callback and the
// freeing of what was derived from it.
#include "renderer/world/EntityFrontEnd.h"

#include "framework/Common.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/backend/Interaction.h"
#include "renderer/backend/RenderMatrix.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldDecals.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"

void R_CreateEntityRefs(vxRenderEntityLocal* def) {
    if (!def->parms.hModel) {
        def->parms.hModel = renderModelManager->DefaultModel();
    }
    def->referenceBounds = def->parms.callback ? def->parms.bounds : def->parms.hModel->Bounds(&def->parms);
    const vxBounds& b = def->referenceBounds;
    if (b[0][0] > b[1][0]) {
        return;
    }
    if (r_showUpdates.GetBool() && (b[1][0] - b[0][0] > 1024.0f || b[1][1] - b[0][1] > 1024.0f)) {
        common->Printf("big entityRef: %f,%f\n", b[1][0] - b[0][0], b[1][1] - b[0][1]);
    }
    vxVec3 corners[8];
    for (int i = 0; i < 8; i++) {
        const vxVec3 local(b[i & 1][0], b[(i >> 1) & 1][1], b[(i >> 2) & 1][2]);
        R_LocalPointToGlobal(def->modelMatrix, local, corners[i]);
    }
    // A new stamp, so each area can tell whether it already holds this entity.
    tr.viewCount++;
    def->world->PushPolytopeIntoTree(def, nullptr, 8, corners);
}

bool R_IssueEntityDefCallback(vxRenderEntityLocal* def) {
    const bool checkBounds = r_checkBounds.GetBool();
    const vxBounds oldBounds = def->referenceBounds;
    // The entity must be written to a render demo again.
    def->archivedInDemo = false;
    tr.pc[PC_ENTITY_CALLBACKS]++;
    const renderView_t* view = tr.viewDef ? &tr.viewDef->renderView : nullptr;
    const bool update = def->parms.callback(&def->parms, view);
    if (!def->parms.hModel) {
        common->Error("R_IssueEntityDefCallback: dynamic entity callback didn't set model");
    }
    if (checkBounds) {
        // A callback entity's reference bounds are the bounds it gives.
        const vxBounds& b = def->parms.bounds;
        for (int i = 0; i < 3; i++) {
            if (oldBounds[0][i] > b[0][i] + 1.0f || oldBounds[1][i] < b[1][i] - 1.0f) {
                common->Printf("entity %i callback extended reference bounds\n", def->index);
                break;
            }
        }
    }
    return update;
}

void R_ClearEntityDefDynamicModel(vxRenderEntityLocal* def) {
    // Empty interactions sit at the tail: everything before them was built for the old model.
    for (vxInteraction* inter = def->firstInteraction; inter && !inter->IsEmpty(); inter = inter->entityNext) {
        inter->FreeSurfaces();
    }
    def->dynamicModel = nullptr;
}

void R_FreeEntityDefDerivedData(vxRenderEntityLocal* def, bool keepDecals, bool keepCachedDynamicModel) {
    if (R_DemoIn()) {
        R_FreeDemoEntityParms(def->parms);
    }
    while (def->firstInteraction) {
        def->firstInteraction->UnlinkAndFree();
    }
    def->dynamicModel = nullptr;
    if (!keepDecals) {
        R_FreeEntityDefDecals(def);
        R_FreeEntityDefOverlay(def);
    }
    if (!keepCachedDynamicModel) {
        delete def->cachedDynamicModel;
        def->cachedDynamicModel = nullptr;
    }
    vxRenderWorldLocal* world = def->world;
    for (areaReference_t* ref = def->areaRefs; ref;) {
        areaReference_t* next = ref->ownerNext;
        ref->areaNext->areaPrev = ref->areaPrev;
        ref->areaPrev->areaNext = ref->areaNext;
        world->areaReferenceAllocator.Free(ref);
        ref = next;
    }
    def->areaRefs = nullptr;
}

viewEntity_t* R_GetViewEntity(vxRenderEntityLocal* def) {
    if (def->viewCount == tr.viewCount) {
        return def->viewEntity;
    }
    def->viewCount = tr.viewCount;
    viewEntity_t* vModel = static_cast<viewEntity_t*>(R_FrameAllocCleared(sizeof(viewEntity_t)));
    vModel->entity = def;
    vModel->scissor.Clear();
    vModel->depthHack = def->parms.modelDepthHack;
    vModel->weaponDepth = def->parms.weaponDepthHack;
    R_AxisToModelMatrix(def->parms.axis, def->parms.origin, vModel->modelMatrix);
    // Entities get one while shadows are made at creation, with no view.
    if (viewDef_t* view = tr.viewDef) {
        R_MatrixMultiply(vModel->modelMatrix, view->worldEntity.modelViewMatrix, vModel->modelViewMatrix);
        vModel->next = view->entityChain;
        view->entityChain = vModel;
    }
    def->viewEntity = vModel;
    return vModel;
}
