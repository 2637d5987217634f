// The light front end: the light's material, origin and volume, its area references, its
// fogged portals and its interactions, and the freeing of all of them.
#include "renderer/LightFrontEnd.h"

#include "core/lib/CmdArgs.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "renderer/EntityFrontEnd.h"
#include "renderer/Interaction.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/RenderCVars.h"
#include "renderer/RenderSystemLocal.h"
#include "renderer/RenderWorldLocal.h"
#include "core/geometry/Winding.h"
#include "renderer/TriSurf.h"
#include "renderer/FrameData.h"
#include "renderer/RenderMatrix.h"
#include "renderer/ViewDef.h"

// The corners of the light's volume in world space; the box of a point light, the box around
// the pyramid of a projected light.
static int LightVolumePoints(const vxRenderLightLocal* light, vxVec3 points[8]) {
    const renderLight_t& p = light->parms;
    vxBounds local;
    if (p.pointLight) {
        // The box is centred on the light's origin; lightCenter shifts globalLightOrigin but not
        // the volume.
        local = vxBounds(-p.lightRadius, p.lightRadius);
    } else {
        local.Clear();
        local.AddPoint(vxVec3(0.0f, 0.0f, 0.0f));
        // The two low bits of i choose the signs of right and up, giving the four corners of the
        // far face; the apex was added above.
        for (int i = 0; i < 4; i++) {
            const vxVec3 corner = p.target + ((i & 1) ? p.right : -p.right) + ((i & 2) ? p.up : -p.up);
            local.AddPoint(corner);
        }
    }
    for (int i = 0; i < 8; i++) {
        // Bits 0, 1 and 2 of i choose the low or high bound of x, y and z, so corner 5 is high x,
        // low y, high z. The next line turns it by the light's axes and moves it to the origin.
        const vxVec3 c(local[i & 1][0], local[(i >> 1) & 1][1], local[(i >> 2) & 1][2]);
        points[i] = p.origin + p.axis[0] * c.x + p.axis[1] * c.y + p.axis[2] * c.z;
    }
    return 8;
}

// Must run before R_CreateLightRefs and R_GetViewLight, which read the material, origin and planes
// set here, and again whenever parms change.
void R_DeriveLightData(vxRenderLightLocal* light) {
    const renderLight_t& p = light->parms;
    light->lightShader = p.shader;
    if (!light->lightShader) {
        light->lightShader = declManager->FindMaterial(p.pointLight ? "lights/defaultPointLight"
                                                                    : "lights/defaultProjectedLight");
    }
    light->globalLightOrigin =
        p.pointLight ? p.origin + p.axis[0] * p.lightCenter.x + p.axis[1] * p.lightCenter.y +
                           p.axis[2] * p.lightCenter.z
                     : p.origin;
    // The volume's six planes face outwards: for each light axis the far side and the near side.
    vxVec3 points[8];
    LightVolumePoints(light, points);
    for (int i = 0; i < 3; i++) {
        const vxVec3& n = p.axis[i];
        // The corners' extent along this axis, found by projecting all eight onto it.
        float lo = n * points[0];
        float hi = lo;
        for (int j = 1; j < 8; j++) {
            const float d = n * points[j];
            lo = d < lo ? d : lo;
            hi = d > hi ? d : hi;
        }
        // A point inside has a negative distance to all six planes. With corners from 50 to 150
        // along an axis, a point at 100 measures 100 - 150 = -50 from the far plane and -100 + 50
        // = -50 from the near one.
        light->frustum[i * 2] = vxPlane(n, -hi);
        light->frustum[i * 2 + 1] = vxPlane(-n, lo);
    }
    // The old windings and surface belong to the light and have to go before R_PolytopeSurface
    // fills the same slots, or they would leak.
    R_FreeLightVolume(light);
    light->frustumTris = R_PolytopeSurface(6, light->frustum, light->frustumWindings);
}

// Links the light to the areas it may reach; the references in areaRefs are what
// R_CreateLightInteractions later walks.
void R_CreateLightRefs(vxRenderLightLocal* light) {
    vxVec3 points[8];
    const int numPoints = LightVolumePoints(light, points);
    vxRenderWorldLocal* world = light->world;
    light->areaNum = world->PointInArea(light->globalLightOrigin);
    // lightCenter can move the emission point to where there is no area; the light's plain origin
    // is then tried, and areaNum may still end as -1.
    if (light->areaNum == -1) {
        light->areaNum = world->PointInArea(light->parms.origin);
    }
    // This counter is shared with R_GetViewLight, so raising it also makes each light's stored
    // viewCount out of date.
    tr.viewCount++;
    // A light with a precomputed shadow reaches only what its portals let through.
    if (light->parms.prelightModel && r_useLightPortalFlow.GetBool() && light->lightShader &&
        R_LightMaterialCastsShadows(light->lightShader)) {
        world->FloodLightFromOrigin(light);
        return;
    }
    world->PushPolytopeIntoTree(nullptr, light, numPoints, points);
}

void R_FindFoggedPortals(vxRenderLightLocal* light) { light->foggedPortals = nullptr; }

// Pairs the light with the entities that share an area with it. Needs the references of both
// sides, and may run again, since existing pairs are skipped.
void R_CreateLightInteractions(vxRenderLightLocal* light) {
    vxRenderWorldLocal* world = light->world;
    for (areaReference_t* lref = light->areaRefs; lref; lref = lref->ownerNext) {
        worldArea_t* area = lref->area;
        // The area's list is a ring whose head, entityRefs itself, carries no entity; the walk
        // ends on coming back to it.
        for (areaReference_t* eref = area->entityRefs.areaNext; eref != &area->entityRefs; eref = eref->areaNext) {
            vxRenderEntityLocal* def = eref->entity;
            // Once the world's interactions have been generated, entities with this flag get no
            // new ones; before that they are paired like the others.
            if (world->interactionsGenerated && def->parms.noDynamicInteractions) {
                continue;
            }
            // A light and an entity can meet in several areas; without this test each shared area
            // would add another interaction.
            if (world->FindInteraction(light, def)) {
                continue;
            }
            vxInteraction* inter = vxInteraction::AllocAndLink(def, light);
            // Sharing an area does not mean touching, so the bounds are tested against the light's
            // six planes. A culled pair keeps its interaction, marked empty.
            if (R_CullLocalBounds(def->referenceBounds, def->modelMatrix, 6, light->frustum)) {
                inter->SetEmpty();
            }
        }
    }
}

// Clears each pointer it frees, so it can be called again or on a light whose volume was already
// released.
void R_FreeLightVolume(vxRenderLightLocal* light) {
    for (int i = 0; i < 6; i++) {
        delete light->frustumWindings[i];
        light->frustumWindings[i] = nullptr;
    }
    if (light->frustumTris) {
        R_FreeStaticTriSurf(light->frustumTris);
        light->frustumTris = nullptr;
    }
}

void R_FreeLightDefDerivedData(vxRenderLightLocal* light) {
    // The portals outlive the light, so their pointers back to it are cleared before the list is
    // dropped.
    for (portalPair_t* pair = light->foggedPortals; pair; pair = pair->nextFoggedPair) {
        pair->fogLight = nullptr;
    }
    light->foggedPortals = nullptr;
    // The loop relies on UnlinkAndFree moving firstInteraction on to the next one.
    while (light->firstInteraction) {
        light->firstInteraction->UnlinkAndFree();
    }
    vxRenderWorldLocal* world = light->world;
    for (areaReference_t* ref = light->areaRefs; ref;) {
        // The next pointer is read first because ref goes back to the allocator below.
        areaReference_t* next = ref->ownerNext;
        // Each reference sits in two lists. It is taken out of the area's ring here, while the
        // light's own chain is simply dropped after the loop.
        ref->areaNext->areaPrev = ref->areaPrev;
        ref->areaPrev->areaNext = ref->areaNext;
        world->areaReferenceAllocator.Free(ref);
        ref = next;
    }
    light->areaRefs = nullptr;
    R_FreeLightVolume(light);
}

void R_RegenerateWorld_f(const vxCmdArgs&) {
    // Derived data is freed in all worlds before any is rebuilt, so no new reference is made
    // beside an old one. The definitions and their parms stay.
    for (int w = 0; w < tr.worlds.Num(); w++) {
        vxRenderWorldLocal* world = static_cast<vxRenderWorldLocal*>(tr.worlds[w]);
        for (int i = 0; i < world->entityDefs.Num(); i++) {
            if (world->entityDefs[i]) {
                R_FreeEntityDefDerivedData(world->entityDefs[i], false, false);
            }
        }
        for (int i = 0; i < world->lightDefs.Num(); i++) {
            if (world->lightDefs[i]) {
                R_FreeLightDefDerivedData(world->lightDefs[i]);
            }
        }
    }
    for (int w = 0; w < tr.worlds.Num(); w++) {
        vxRenderWorldLocal* world = static_cast<vxRenderWorldLocal*>(tr.worlds[w]);
        for (int i = 0; i < world->entityDefs.Num(); i++) {
            vxRenderEntityLocal* def = world->entityDefs[i];
            if (!def) {
                continue;
            }
            // The area models occupy the first slots and belong to their own area.
            if (i < world->NumAreas() && def->parms.hModel && def->parms.hModel->IsStaticWorldModel()) {
                // Slot i matches area i here, so the model gets one reference directly instead of
                // being placed by its bounds.
                world->AddEntityRefToArea(def, &world->worldAreas[i]);
            } else {
                R_CreateEntityRefs(def);
            }
        }
        for (int i = 0; i < world->lightDefs.Num(); i++) {
            vxRenderLightLocal* light = world->lightDefs[i];
            if (light) {
                // The order matters: the references need the origin and material derived just
                // before. Interactions are not created in this pass.
                R_DeriveLightData(light);
                R_CreateLightRefs(light);
                R_FindFoggedPortals(light);
            }
        }
    }
}

// Gives the light's record for the current view, creating it and adding it to the view's chain on
// first request; later requests under the same viewCount get the same record, so the chain holds
// no duplicates.
viewLight_t* R_GetViewLight(vxRenderLightLocal* light) {
    if (light->viewCount == tr.viewCount) {
        return light->viewLight;
    }
    light->viewCount = tr.viewCount;
    // The record comes from frame memory, so light->viewLight is only meaningful while viewCount
    // matches.
    viewLight_t* vLight = static_cast<viewLight_t*>(R_FrameAllocCleared(sizeof(viewLight_t)));
    vLight->lightDef = light;
    vLight->scissor.Clear();
    viewDef_t* view = tr.viewDef;
    const vxVec3& viewOrigin = view->renderView.viewOrigin;
    vLight->viewInside = true;
    for (int i = 0; i < 6; i++) {
        // Positive distance is outside, so the viewer counts as inside up to 32 units beyond every
        // plane: 30 units past one side still passes, 33 does not.
        if (light->frustum[i].Distance(viewOrigin) > 32.0f) {
            vLight->viewInside = false;
        }
    }
    vLight->seesLightOrigin = true;
    for (int i = 0; i < 4; i++) {
        // Only the view's first four planes are tested; an origin exactly on one still counts as
        // seen.
        if (view->frustumPlanes[i].Distance(light->globalLightOrigin) > 0.0f) {
            vLight->seesLightOrigin = false;
        }
    }
    vLight->globalLightOrigin = light->globalLightOrigin;
    // Borrowed, not copied: the surface stays the light's, so R_FreeLightVolume must not run while
    // this record is in use.
    vLight->frustumTris = light->frustumTris;
    vLight->lightShader = light->lightShader;
    // New records go to the front, so the chain runs from the latest light to the first.
    vLight->next = view->lightChain;
    view->lightChain = vLight;
    light->viewLight = vLight;
    return vLight;
}
