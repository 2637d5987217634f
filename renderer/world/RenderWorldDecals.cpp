// Decals and overlays in the world: which entities a projection reaches, the projection moved
// into each entity's model space, and the decal and overlay objects the definitions own.
#include "renderer/world/RenderWorldDecals.h"

#include "core/geometry/Winding.h"
#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/models/ModelDecal.h"
#include "renderer/models/ModelOverlay.h"
#include "renderer/world/EntityFrontEnd.h"
#include "renderer/world/RenderWorldLocal.h"

namespace {

// A world projection reaches the entities of at most this many areas.
const int MAX_DECAL_AREAS = 10;

// Only static models keep decals; callbacks may change the model under them.
bool IsDecalCandidate(const vxRenderEntityLocal* def) {
    // The model pointer is tested first because a definition can stand without a model.
    // ProjectDecalOntoWorld and ProjectDecal both ask here before going on, and EntityInProjection
    // and AddDecalToEntity then use hModel without testing it again.
    const vxRenderModel* model = def->parms.hModel;
    return model && model->IsDynamicModel() == DM_STATIC && !def->parms.callback;
}

// Touching bounds pass.
bool EntityInProjection(const vxRenderEntityLocal* def, const decalProjection_t& info) {
    vxBounds bounds;
    // The model's own bounds become a world-space box around the turned and moved model, so they
    // can be compared with info.bounds, which is in world space too.
    bounds.FromTransformedBounds(def->parms.hModel->Bounds(&def->parms), def->parms.origin, def->parms.axis);
    for (int i = 0; i < 3; i++) {
        // A gap on one axis is enough to part the boxes. An entity that spans 0 to 10 on x meets a
        // projection that spans 10 to 20, as 10 < 10 is false; one that ends at 9 is refused.
        if (bounds[1][i] < info.bounds[0][i] || bounds[0][i] > info.bounds[1][i]) {
            return false;
        }
    }
    return true;
}

// Expects a definition that has passed IsDecalCandidate. The world projection is left as it is and
// only the local copy is changed, so ProjectDecalOntoWorld can hand the same info to the next
// entity.
void AddDecalToEntity(vxRenderEntityLocal* def, const decalProjection_t& info) {
    decalProjection_t localInfo;
    vxRenderModelDecal::ProjectionInfoToModelSpace(localInfo, info, def->parms.origin, def->parms.axis);
    // A custom material replaces every surface's own, so every surface takes the decal.
    if (def->parms.customShader) {
        localInfo.allSurfaces = true;
    }
    // The first projection on an entity makes the chain; later ones go in through the same head.
    if (!def->decals) {
        def->decals = vxRenderModelDecal::Alloc();
    }
    def->decals->ProjectOntoModel(def->parms.hModel, localInfo);
}

}  // namespace

void R_FreeEntityDefDecals(vxRenderEntityLocal* def) {
    vxRenderModelDecal* decal = def->decals;
    while (decal) {
        // The next link has to be read before the free, as the decal that holds it is gone
        // afterwards.
        vxRenderModelDecal* next = decal->Next();
        vxRenderModelDecal::Free(decal);
        decal = next;
    }
    def->decals = nullptr;
}

void R_DropFadedDecals(vxRenderEntityLocal* def, int time) {
    // The returned head must be stored, since the old head can itself be among the decals dropped.
    def->decals = vxRenderModelDecal::ExpireDecals(def->decals, time);
}

void R_FreeEntityDefOverlay(vxRenderEntityLocal* def) {
    if (def->overlay) {
        vxRenderModelOverlay::Free(def->overlay);
        def->overlay = nullptr;
    }
}

void vxRenderWorldLocal::ProjectDecalOntoWorld(const vxWinding& winding, const vxVec3& projectionOrigin, bool parallel,
                                               float fadeDepth, const vxMaterial* material, int startTime) {
    decalProjection_t info;
    // A projection that cannot be built leaves every entity as it was.
    if (!vxRenderModelDecal::CreateProjectionInfo(info, winding, projectionOrigin, parallel, fadeDepth, material,
                                                  startTime)) {
        return;
    }
    int areas[MAX_DECAL_AREAS];
    const int numAreas = BoundsInAreas(info.bounds, areas, MAX_DECAL_AREAS);
    for (int a = 0; a < numAreas; a++) {
        const areaReference_t* head = &worldAreas[areas[a]].entityRefs;
        // The area's references form a ring closed by entityRefs, which carries no entity itself.
        // In an area without entities the ring is only that head, so the loop body never runs.
        for (const areaReference_t* ref = head->areaNext; ref != head; ref = ref->areaNext) {
            vxRenderEntityLocal* def = ref->entity;
            if (!IsDecalCandidate(def)) {
                continue;
            }
            // A custom material can refuse overlays. This applies when entities are found by area;
            // ProjectDecal, which is given its entity, does not ask.
            if (def->parms.customShader && !def->parms.customShader->allowOverlays) {
                continue;
            }
            if (!EntityInProjection(def, info)) {
                continue;
            }
            AddDecalToEntity(def, info);
        }
    }
}

void vxRenderWorldLocal::ProjectDecal(int entityHandle, const vxWinding& winding, const vxVec3& projectionOrigin,
                                      bool parallel, float fadeDepth, const vxMaterial* material, int startTime) {
    if (entityHandle < 0 || entityHandle >= entityDefs.Num()) {
        common->Error("vxRenderWorld::ProjectDecal: index = %i", entityHandle);
        return;
    }
    vxRenderEntityLocal* def = entityDefs[entityHandle];
    // A handle inside the list can still name an empty slot, as FreeEntityDef leaves null behind.
    if (!def || !IsDecalCandidate(def)) {
        return;
    }
    decalProjection_t info;
    if (!vxRenderModelDecal::CreateProjectionInfo(info, winding, projectionOrigin, parallel, fadeDepth, material,
                                                  startTime)) {
        return;
    }
    if (!EntityInProjection(def, info)) {
        return;
    }
    AddDecalToEntity(def, info);
}

void vxRenderWorldLocal::ProjectOverlay(int entityHandle, const vxPlane localTextureAxis[2],
                                        const vxMaterial* material) {
    if (entityHandle < 0 || entityHandle >= entityDefs.Num()) {
        common->Error("vxRenderWorld::ProjectOverlay: index = %i", entityHandle);
        return;
    }
    vxRenderEntityLocal* def = entityDefs[entityHandle];
    // Overlays take DM_CACHED models where decals take DM_STATIC ones, so one entity model serves
    // only one of the two.
    if (!def || !def->parms.hModel || def->parms.hModel->IsDynamicModel() != DM_CACHED) {
        return;
    }
    // The overlay is made on the model instance built for this entity, not on parms.hModel. The
    // texture planes arrive in the entity's local space, so no move to model space is needed as
    // for decals.
    const vxRenderModel* model = R_EntityDefDynamicModel(def);
    if (!model) {
        return;
    }
    if (!def->overlay) {
        def->overlay = vxRenderModelOverlay::Alloc();
    }
    def->overlay->CreateOverlay(model, localTextureAxis, material);
}

void vxRenderWorldLocal::RemoveDecals(int entityHandle) {
    if (entityHandle < 0 || entityHandle >= entityDefs.Num()) {
        common->Error("vxRenderWorld::RemoveDecals: index = %i", entityHandle);
        return;
    }
    vxRenderEntityLocal* def = entityDefs[entityHandle];
    if (!def) {
        return;
    }
    R_FreeEntityDefDecals(def);
    R_FreeEntityDefOverlay(def);
}
