// The light front end: the light's material, origin and volume, its area references, its
// fogged portals and its interactions, and the freeing of all of them.
#include "renderer/world/LightFrontEnd.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/geometry/Winding.h"
#include "core/lib/CmdArgs.h"
#include "core/lib/Lib.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/backend/FrameBuffer.h"
#include "renderer/backend/Interaction.h"
#include "renderer/backend/RenderMatrix.h"
#include "renderer/models/ModelManagerLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/EntityFrontEnd.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"

// Turns a light's parameters into the data the renderer draws with. Projection and volume planes
// are built in the light's space, moved to world space and cut into a polytope; the polytope
// places the light in areas, and those area references then drive the search for fogged portals
// and for entities to pair with. Derive, reference, fogged portals is therefore a fixed order. The
// per-view record is separate: it is stamped with tr.viewCount and made again for each new view.
// Freeing unhooks the light from portals, interactions and areas but keeps its definition, so
// everything can be derived again.
static const int MAX_LIGHT_VOLUME_POINTS = 40;
// A parallel light's origin lies this far along its centre direction.
static const float PARALLEL_LIGHT_DISTANCE = 100000.0f;

// Example with origin 0, target (0,0,-200), right (100,0,0) and up (0,50,0): the normal is
// (0,0,-1) and q is 200 at the target. There s/q and t/q are 0.5; at target + right s/q reaches 1,
// and at target + up t/q reaches 0. The vectors right and up must have length, and target must not
// lie in their plane, since both are divided by.
void R_BuildLightProjection(vxPlane planes[4], const vxVec3& origin, const vxVec3& target, const vxVec3& right,
                            const vxVec3& up, const vxVec3& start, const vxVec3& end) {
    vxVec3 rightDir = right;
    const float rLen = rightDir.Normalize();
    vxVec3 upDir = up;
    const float uLen = upDir.Normalize();
    vxVec3 normal = upDir.Cross(rightDir);
    normal.Normalize();
    float dist = target * normal;
    // Turns the normal towards the target, so that q grows in the direction the light shines
    // whatever the handedness of right and up.
    if (dist < 0.0f) {
        dist = -dist;
        normal = -normal;
    }
    // Scaled so that a step of one full right vector at the target's distance changes s/q by 0.5;
    // u does the same for t with the sign reversed, so t falls towards up.
    const vxVec3 r = rightDir * (0.5f * dist / rLen);
    const vxVec3 u = upDir * (-(0.5f * dist) / uLen);
    planes[2] = vxPlane(normal, -(origin * normal));
    planes[0] = vxPlane(r, -(origin * r));
    planes[1] = vxPlane(u, -(origin * u));

    // Centre the projection on the target.
    const vxVec3 t = target + origin;
    for (int i = 0; i < 2; i++) {
        // Adding k times the q plane to s shifts s/q by k everywhere, so one correction measured
        // at the target centres the whole projection. All four coefficients take part, the
        // distance included.
        const float scale = 0.5f - planes[i].Distance(t) / planes[2].Distance(t);
        for (int j = 0; j < 4; j++) {
            planes[i][j] += scale * planes[2][j];
        }
    }

    // The falloff plane reads 0 at start and 1 at end: with the two 200 units apart, a point 50
    // units along reads 0.25. Equal points would give a zero length, which becomes 1 to avoid the
    // division by zero.
    vxVec3 falloff = end - start;
    float length = falloff.Normalize();
    if (length <= 0.0f) {
        length = 1.0f;
    }
    falloff *= 1.0f / length;
    planes[3] = vxPlane(falloff, -((start + origin) * falloff));
}

// d is scaled with the normal; a nearly axial normal becomes the exact axis.
static void NormalizeLightPlane(vxPlane& plane) {
    vxVec3 n = plane.Normal();
    const float length = n.Length();
    // A plane without a direction cannot be scaled to unit length and is left as it is.
    if (length <= 0.0f) {
        return;
    }
    n *= 1.0f / length;
    for (int i = 0; i < 3; i++) {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        // The normal has unit length here, so when two components are almost nothing the third is
        // almost 1 or -1 and only its sign has to be kept.
        if (fabsf(n[j]) < 1e-6f && fabsf(n[k]) < 1e-6f) {
            n[j] = n[k] = 0.0f;
            n[i] = n[i] > 0.0f ? 1.0f : -1.0f;
        }
    }
    plane = vxPlane(n, plane.d / length);
}

// The limits 0 <= s <= q, 0 <= t <= q and 0 <= falloff <= 1, each written as a plane that is
// positive where the limit is broken. For a point light of x radius 300, f[0] becomes
// (-1,0,0,-300) and f[2] becomes (1,0,0,-300), the two sides of its box. f[5] is the end of the
// falloff, which view lights use as their fog plane.
void R_BuildLightFrustum(const vxPlane p[4], vxPlane f[6]) {
    f[0] = -p[0];
    f[1] = -p[1];
    f[2] = vxPlane(p[0].a - p[2].a, p[0].b - p[2].b, p[0].c - p[2].c, p[0].d - p[2].d);
    f[3] = vxPlane(p[1].a - p[2].a, p[1].b - p[2].b, p[1].c - p[2].c, p[1].d - p[2].d);
    f[4] = -p[3];
    f[5] = vxPlane(p[3].a, p[3].b, p[3].c, p[3].d - 1.0f);
    for (int i = 0; i < 6; i++) {
        NormalizeLightPlane(f[i]);
    }
}

// The light's volume as the unit cube of its texture space, for the shadow maps.
static void R_DeriveShadowMatrix(vxRenderLightLocal* light) {
    const renderLight_t& p = light->parms;
    float projection[16];
    // Parallel is tested first because a light can be both parallel and a point light, and the
    // parallel projection must then win.
    if (p.parallel) {
        R_ParallelLightProjection(light, projection);
    } else if (p.pointLight) {
        R_PointLightProjection(light, projection);
    } else {
        R_SpotLightProjection(light, projection);
    }
    float lightMatrix[16];
    float inverse[16];
    R_MatrixFromOriginAxis(p.origin, p.axis, lightMatrix);
    // The inverse starts as a copy so that it has defined contents before the call; a failed
    // inversion only warns and the derivation carries on.
    memcpy(inverse, lightMatrix, sizeof(inverse));
    if (!R_MatrixInverse(lightMatrix, inverse)) {
        vxLib::Warning("lightMatrix invert failed");
    }
    // World points go through the inverse into the light's space first and then through the
    // projection. ChooseShadowMapLod uses the inverse of this product to bring the unit cube back
    // into the world.
    R_MatrixMultiply(projection, inverse, light->shadowMatrix);
    memcpy(light->shadowMatrixInverse, light->shadowMatrix, sizeof(light->shadowMatrixInverse));
    if (!R_MatrixInverse(light->shadowMatrix, light->shadowMatrixInverse)) {
        vxLib::Warning("baseLightProject invert failed");
    }
}

void R_DeriveLightData(vxRenderLightLocal* light) {
    const renderLight_t& p = light->parms;
    const char* defaultName = p.pointLight ? "lights/defaultPointLight" : "lights/defaultProjectedLight";
    // The shader from the parameters wins. Without one, a material the light already has stays,
    // and the default is looked up only when there is neither.
    if (p.shader) {
        light->lightShader = p.shader;
    }
    if (!light->lightShader) {
        light->lightShader = declManager->FindMaterial(defaultName);
    }
    light->falloffImage = light->lightShader ? light->lightShader->lightFalloffImage : nullptr;
    // A material may have no falloff image of its own; the default material for this kind of light
    // then lends its image.
    if (!light->falloffImage) {
        const vxMaterial* fallback = declManager->FindMaterial(defaultName);
        light->falloffImage = fallback ? fallback->lightFalloffImage : nullptr;
    }

    vxPlane localProject[4];
    if (p.pointLight) {
        for (vxPlane& plane : localProject) {
            plane.Zero();
        }
        // Maps the box from -radius to +radius onto 0 to 1 on each axis: with radius 300, x = 150
        // gives 150 * 0.5 / 300 + 0.5 = 0.75. q is the constant 1, so dividing by it changes
        // nothing. No radius may be zero.
        localProject[0].a = 0.5f / p.lightRadius.x;
        localProject[0].d = 0.5f;
        localProject[1].b = 0.5f / p.lightRadius.y;
        localProject[1].d = 0.5f;
        localProject[2].d = 1.0f;
        localProject[3].c = 0.5f / p.lightRadius.z;
        localProject[3].d = 0.5f;
    } else {
        // The origin is zero because these planes are still in the light's own space; the model
        // matrix adds position and rotation below.
        R_BuildLightProjection(localProject, vxVec3(0.0f, 0.0f, 0.0f), p.target, p.right, p.up, p.start, p.end);
    }
    vxPlane localFrustum[6];
    R_BuildLightFrustum(localProject, localFrustum);

    R_AxisToModelMatrix(p.axis, p.origin, light->modelMatrix);
    for (int i = 0; i < 6; i++) {
        R_LocalPlaneToGlobal(light->modelMatrix, localFrustum[i], light->frustum[i]);
    }
    for (int i = 0; i < 4; i++) {
        R_LocalPlaneToGlobal(light->modelMatrix, localProject[i], light->lightProject[i]);
    }

    // For a parallel light lightCenter is a direction in world axes and is not turned by the
    // light's axis; a zero vector means straight up. For other lights it is an offset in the
    // light's own axes.
    if (p.parallel) {
        vxVec3 dir = p.lightCenter;
        if (dir.Normalize() == 0.0f) {
            dir = vxVec3(0.0f, 0.0f, 1.0f);
        }
        light->globalLightOrigin = p.origin + dir * PARALLEL_LIGHT_DISTANCE;
    } else {
        light->globalLightOrigin =
            p.origin + p.axis[0] * p.lightCenter.x + p.axis[1] * p.lightCenter.y + p.axis[2] * p.lightCenter.z;
    }

    if (r_useShadowMapping.GetBool()) {
        R_DeriveShadowMatrix(light);
    }

    // Must run before the new volume is stored, or the windings and surface of an earlier
    // derivation would be overwritten and leak.
    R_FreeLightVolume(light);
    light->frustumTris = R_PolytopeSurface(6, light->frustum, light->frustumWindings);
    light->shadowFrustumCount =
        R_BuildShadowFrustums(light->parms, light->globalLightOrigin, light->frustum, light->shadowFrustums);
}

void R_CreateLightRefs(vxRenderLightLocal* light) {
    const triSurf_t* tris = light->frustumTris;
    const int numPoints = tris ? tris->numVerts : 0;
    // Checked before the copy because points has a fixed size. A light without a volume surface
    // passes with zero points.
    if (numPoints > MAX_LIGHT_VOLUME_POINTS) {
        common->Error("R_CreateLightRefs: %i points in frustumTris!", numPoints);
    }
    vxVec3 points[MAX_LIGHT_VOLUME_POINTS];
    for (int i = 0; i < numPoints; i++) {
        points[i] = tris->verts[i].position;
    }
    if (r_showUpdates.GetBool() && tris &&
        (tris->bounds[1][0] - tris->bounds[0][0] > 1024.0f || tris->bounds[1][1] - tris->bounds[0][1] > 1024.0f)) {
        common->Printf("big lightRef: %f,%f\n", tris->bounds[1][0] - tris->bounds[0][0],
                       tris->bounds[1][1] - tris->bounds[0][1]);
    }
    vxRenderWorldLocal* world = light->world;
    light->areaNum = world->PointInArea(light->globalLightOrigin);
    // The origin may lie outside every area (-1), as when a parallel light's has been moved 100000
    // units away; the light's placed origin is tried next.
    if (light->areaNum == -1) {
        light->areaNum = world->PointInArea(light->parms.origin);
    }
    // A new count makes stamps from earlier passes stale: a light or entity marked with the old
    // number no longer compares as being in the current view.
    tr.viewCount++;
    // A light with a precomputed shadow reaches only what its portals let through.
    if (light->parms.prelightModel && r_useLightPortalFlow.GetBool() && light->lightShader &&
        R_LightMaterialCastsShadows(light->lightShader)) {
        world->FloodLightFromOrigin(light);
        return;
    }
    world->PushPolytopeIntoTree(nullptr, light, numPoints, points);
}

// Every point on or behind all six planes of the light's volume.
static bool WindingInsideLight(const vxWinding& w, const vxRenderLightLocal* light) {
    // The volume is convex, so testing the corners is enough: if they are all inside, the whole
    // portal is.
    for (int i = 0; i < w.GetNumPoints(); i++) {
        const vxVec3 p(w[i].x, w[i].y, w[i].z);
        for (int j = 0; j < 6; j++) {
            if (light->frustum[j].Distance(p) > 0.0f) {
                return false;
            }
        }
    }
    return true;
}

// Needs the light's area references. Only the list head is reset here; the fogLight marks on the
// pairs are cleared by R_FreeLightDefDerivedData, so that has to run before a light is searched
// again.
void R_FindFoggedPortals(vxRenderLightLocal* light) {
    light->foggedPortals = nullptr;
    const vxMaterial* shader = light->lightShader;
    if (!shader || !shader->fogLight || (shader->GetMaterialFlags() & MATERIAL_NOPORTALFOG)) {
        return;
    }
    for (areaReference_t* ref = light->areaRefs; ref; ref = ref->ownerNext) {
        for (areaPortal_t* p = ref->area->firstPortal; p; p = p->nextInArea) {
            portalPair_t* pair = p->pair;
            // The first fog light to claim a pair keeps it. The test also stops this light from
            // linking a pair twice when it meets it again from the area on the other side, which
            // would make the list loop on itself.
            if (pair->fogLight || !WindingInsideLight(*p->winding, light)) {
                continue;
            }
            pair->fogLight = light;
            pair->nextFoggedPair = light->foggedPortals;
            light->foggedPortals = pair;
        }
    }
}

// Entities outside the current view matter to a light only through their shadows.
static bool SkipShadowOnlyEntity(const vxRenderEntityLocal* def, const vxRenderLightLocal* light) {
    const viewDef_t* view = tr.viewDef;
    // With no view nothing is skipped, so interactions can be made for the whole world in advance.
    // An entity stamped with the current count is itself visible and has to be lit.
    if (!view || def->viewCount == tr.viewCount) {
        return false;
    }
    if (!R_LightMaterialCastsShadows(light->lightShader)) {
        return true;
    }
    if (r_skipSuppress.GetBool()) {
        return false;
    }
    const renderEntity_t& p = def->parms;
    // An id of 0 means no suppression, so it is ruled out before the comparison; otherwise two
    // unset ids would match.
    return (p.suppressShadowInViewId != 0 && p.suppressShadowInViewId == view->renderView.viewId) ||
           (p.suppressShadowInLightId != 0 && p.suppressShadowInLightId == light->parms.lightId);
}

void R_CreateLightInteractions(vxRenderLightLocal* light) {
    vxRenderWorldLocal* world = light->world;
    for (areaReference_t* lref = light->areaRefs; lref; lref = lref->ownerNext) {
        worldArea_t* area = lref->area;
        // The area's list is circular with entityRefs as its head, so the walk ends on returning
        // to the head and not at null.
        for (areaReference_t* eref = area->entityRefs.areaNext; eref != &area->entityRefs; eref = eref->areaNext) {
            vxRenderEntityLocal* def = eref->entity;
            if (SkipShadowOnlyEntity(def, light)) {
                continue;
            }
            if (world->interactionsGenerated && def->parms.noDynamicInteractions) {
                continue;
            }
            // An entity that shares several areas with the light is met once for each; after the
            // first time its interaction is found here and no second one is made.
            if (vxInteraction* inter = world->FindInteraction(light, def)) {
                if (!inter->IsEmpty() && tr.viewDef) {
                    R_GetViewEntity(def);
                }
                continue;
            }
            // Linked before the cull, so that a miss is remembered too: the empty interaction is
            // found next time and the bounds test is not repeated.
            vxInteraction* inter = vxInteraction::AllocAndLink(def, light);
            float modelMatrix[16];
            const float* placed = def->modelMatrix;
            // A visible entity is culled with the matrix of its view record; for others the matrix
            // is worked out from the current parameters.
            if (tr.viewDef && def->viewCount == tr.viewCount) {
                placed = def->viewEntity->modelMatrix;
            } else {
                R_AxisToModelMatrix(def->parms.axis, def->parms.origin, modelMatrix);
                placed = modelMatrix;
            }
            if (R_CullLocalBounds(def->referenceBounds, placed, 6, light->frustum)) {
                inter->SetEmpty();
                continue;
            }
            // An entity not otherwise seen gets an empty scissor: it only casts shadows.
            if (tr.viewDef) {
                R_GetViewEntity(def);
            }
        }
    }
}

// Every pointer is nulled after its release, so calling this again, or on a light that has no
// volume yet, does nothing.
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
    // The pairs outlive the light, so their pointers to it are cleared while the list that finds
    // them still exists.
    for (portalPair_t* pair = light->foggedPortals; pair; pair = pair->nextFoggedPair) {
        pair->fogLight = nullptr;
    }
    light->foggedPortals = nullptr;
    // The loop ends only because each call takes the interaction off the front of the light's
    // list.
    while (light->firstInteraction) {
        light->firstInteraction->UnlinkAndFree();
    }
    vxRenderWorldLocal* world = light->world;
    for (areaReference_t* ref = light->areaRefs; ref;) {
        // Read before the reference goes back to the allocator, after which its fields can't be
        // relied on.
        areaReference_t* next = ref->ownerNext;
        ref->areaNext->areaPrev = ref->areaPrev;
        ref->areaPrev->areaNext = ref->areaNext;
        world->areaReferenceAllocator.Free(ref);
        ref = next;
    }
    light->areaRefs = nullptr;
    R_FreeLightVolume(light);
}

// Slots and definitions stay in place, which lets R_ReCreateWorldReferences rebuild from the same
// parameters. Freed slots in the lists are null and are passed over.
void R_FreeAllDerivedData() {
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
}

// Drops only what was derived from the model; the entity definitions keep their slots, and no
// references are rebuilt here.
void R_FreeEntityDefsUsingModel(vxRenderModel* model) {
    for (int w = 0; w < tr.worlds.Num(); w++) {
        vxRenderWorldLocal* world = static_cast<vxRenderWorldLocal*>(tr.worlds[w]);
        for (int i = 0; i < world->entityDefs.Num(); i++) {
            vxRenderEntityLocal* def = world->entityDefs[i];
            if (def && def->parms.hModel == model) {
                R_FreeEntityDefDerivedData(def, false, false);
            }
        }
    }
}

void R_ReCreateWorldReferences() {
    // No view is current, so none is favoured while the references are made.
    viewDef_t* savedView = tr.viewDef;
    tr.viewDef = nullptr;
    for (int w = 0; w < tr.worlds.Num(); w++) {
        vxRenderWorldLocal* world = static_cast<vxRenderWorldLocal*>(tr.worlds[w]);
        for (int i = 0; i < world->entityDefs.Num(); i++) {
            vxRenderEntityLocal* def = world->entityDefs[i];
            if (!def) {
                continue;
            }
            // The area models occupy the first slots and belong to their own area.
            if (i < world->NumAreas() && def->parms.hModel && def->parms.hModel->IsStaticWorldModel()) {
                // The slot number doubles as the area number here, so the model of area i is
                // linked straight to area i without pushing its bounds through the tree.
                world->AddEntityRefToArea(def, &world->worldAreas[i]);
            } else {
                R_CreateEntityRefs(def);
            }
        }
        for (int i = 0; i < world->lightDefs.Num(); i++) {
            vxRenderLightLocal* light = world->lightDefs[i];
            if (light) {
                // The order matters: the references need the volume and light origin made by the
                // first call, and the portal search walks the references made by the second.
                R_DeriveLightData(light);
                R_CreateLightRefs(light);
                R_FindFoggedPortals(light);
            }
        }
    }
    tr.viewDef = savedView;
}

void R_RegenerateWorld_f(const vxCmdArgs&) {
    R_FreeAllDerivedData();
    // Read after the freeing, so the printed difference covers the rebuild alone: 100 before and
    // 340 after prints 240.
    const int before = R_StaticAllocCount();
    R_ReCreateWorldReferences();
    common->Printf("Regenerated world, staticAllocCount = %i.\n", R_StaticAllocCount() - before);
}

void R_ModulateLightsCommand(const vxCmdArgs& args) {
    auto* world = static_cast<vxRenderWorldLocal*>(tr.primaryWorld);
    if (!world) {
        return;
    }
    // The command name counts as an argument, so three colour factors make four.
    if (args.Argc() != 4) {
        common->Printf("usage: modulateLights <redFloat> <greenFloat> <blueFloat>\n");
        return;
    }
    // Text that is not a number reads as 0 and so blacks out its channel.
    const float modulate[3] = {static_cast<float>(atof(args.Argv(1))), static_cast<float>(atof(args.Argv(2))),
                               static_cast<float>(atof(args.Argv(3)))};
    int count = 0;
    for (int i = 0; i < world->lightDefs.Num(); i++) {
        vxRenderLightLocal* light = world->lightDefs[i];
        if (light) {
            count++;
            // Not re-derived: the light's material reads the new colour at its next evaluation.
            for (int c = 0; c < 3; c++) {
                // The factors multiply the stored colour, so repeated commands add up: 0.5 given
                // twice leaves a quarter.
                light->parms.shaderParms[c] *= modulate[c];
            }
        }
    }
    common->Printf("modulated %i lights\n", count);
}

int R_ShadowMapLodForBounds(const vxBounds& windowBounds, bool parallel) {
    // The radius around the centre: the half diagonal of the box.
    float squared = 0.0f;
    for (int i = 0; i < 3; i++) {
        const float half = 0.5f * (windowBounds[1][i] - windowBounds[0][i]);
        squared += half * half;
    }
    float radius = std::sqrt(squared);
    radius = radius > 1.0f ? 1.0f : radius;
    int lod = 0;
    if (radius > 0.0f) {
        float scale = r_shadowMapLodScale.GetFloat();
        scale = scale < 20.0f ? scale : 20.0f;
        // With a scale of 1, a radius of 1 gives level 0 and a radius of 0.4 gives level 3, so
        // lower numbers go to lights that cover more of the view. A product above 1 would turn
        // negative and is held at 0.
        const float level = (1.0f - scale * radius) * 5.0f;
        lod = vxMath::FloatToIntSat(level > 0.0f ? level : 0.0f);
    }
    // The bias is added before the limits, so no setting can push the result outside 0 to 4. Level
    // 0 is kept for parallel lights; others stop at 1.
    lod += r_shadowMapLodBias.GetInteger();
    if (lod > 4) {
        return 4;
    }
    if (lod < 1) {
        return parallel ? 0 : 1;
    }
    return lod;
}

// The light's level of shadow-map detail from how much of the view its volume covers, unless
// one is forced; a light outside the view keeps level 0.
static void ChooseShadowMapLod(viewLight_t* vLight, const vxRenderLightLocal* light, const viewDef_t* view) {
    // A value outside 0 to 4 leaves the choice to the projected size. A forced level returns
    // before the projection, so the scissor's depth range is not set here in that case.
    const int forced = bren_r_shadowMapLod.GetInteger();
    if (forced >= 0 && forced <= 4) {
        vLight->shadowLod = forced;
        return;
    }
    float toView[16];
    // Takes the unit cube through the light's volume in the world and on into the view's clip
    // space.
    R_MatrixMultiply(view->worldEntity.mvpMatrix, light->shadowMatrixInverse, toView);
    const vxBounds unit(vxVec3(0, 0, 0), vxVec3(1, 1, 1));
    vxBounds projected;
    if (r_useLightScissors.GetInteger() == 1) {
        R_ProjectBoundsCorners(projected, toView, unit, true);
    } else {
        R_ProjectBoundsClipped(projected, toView, unit, true);
    }
    // Bounds with no depth mean that no part of the volume projects into the view.
    if (projected[0].z >= projected[1].z) {
        return;
    }
    const float width = static_cast<float>(view->viewport.x2 - view->viewport.x1);
    const float height = static_cast<float>(view->viewport.y2 - view->viewport.y1);
    vxScreenRect rect;
    // Window fractions become pixels counted from the viewport's corner: 0.25 of a 1280 wide
    // viewport is 320.
    rect.x1 = static_cast<int16_t>(vxMath::FloatToIntSat(width * projected[0].x));
    rect.y1 = static_cast<int16_t>(vxMath::FloatToIntSat(height * projected[0].y));
    rect.x2 = static_cast<int16_t>(vxMath::FloatToIntSat(width * projected[1].x));
    rect.y2 = static_cast<int16_t>(vxMath::FloatToIntSat(height * projected[1].y));
    rect.Expand();
    vLight->scissor.Intersect(rect);
    vLight->scissor.zmin = projected[0].z;
    vLight->scissor.zmax = projected[1].z;
    // Tested after the scissor work because a light without shadows still has an extent on screen;
    // only its shadow level stays at 0.
    if (light->parms.noShadows || !R_LightMaterialCastsShadows(light->lightShader)) {
        return;
    }
    vLight->shadowLod = R_ShadowMapLodForBounds(projected, light->parms.parallel);
}

// Each light of a level in a view keeps a shadow map of its own: the view's second light of a
// level and kind needs a second map, and so on.
static void NameKeptShadowMap(const viewLight_t* vLight) {
    static int countedView = -1;
    static int lightsAtLevel[2][MAX_SHADOWMAP_RESOLUTIONS];
    // The counters live across calls and start again when the view count changes, so the numbering
    // is per view.
    if (countedView != tr.viewCount) {
        countedView = tr.viewCount;
        memset(lightsAtLevel, 0, sizeof(lightsAtLevel));
    }
    // The level indexes the counter table, so one outside it is turned away first.
    if (vLight->shadowLod < 0 || vLight->shadowLod >= MAX_SHADOWMAP_RESOLUTIONS) {
        return;
    }
    // Point lights (parallel ones too) draw into the cube maps, spot lights into the 2D maps.
    const bool cube = vLight->lightIsPoint;
    // The count is read and then raised: three spot lights at level 2 ask for maps 0, 1 and 2,
    // while cube maps are counted in a row of their own.
    R_NeedKeptShadowMap(cube, vLight->shadowLod, lightsAtLevel[cube ? 1 : 0][vLight->shadowLod]++);
}

// Needs a current view in tr.viewDef on the first call for a light. The stamp is set at once, and
// later calls in the same view return the same record.
viewLight_t* R_GetViewLight(vxRenderLightLocal* light) {
    if (light->viewCount == tr.viewCount) {
        return light->viewLight;
    }
    light->viewCount = tr.viewCount;
    // The record is frame memory, so light->viewLight is meaningful only while the light's stamp
    // matches the current view count.
    viewLight_t* vLight = static_cast<viewLight_t*>(R_FrameAllocCleared(sizeof(viewLight_t)));
    vLight->light = light;
    vLight->scissor.Clear();
    viewDef_t* view = tr.viewDef;
    const vxVec3& viewOrigin = view->renderView.viewOrigin;
    vLight->viewInside = true;
    for (int i = 0; i < 6; i++) {
        // The volume is widened by 32 units on every side, so a view origin 20 units outside a
        // plane still counts as inside.
        if (light->frustum[i].Distance(viewOrigin) > 32.0f) {
            vLight->viewInside = false;
        }
    }
    // 63 sets the lowest six bits. From outside the light, bit i is set only when the view origin
    // is less than 32 units in front of plane 5 of shadow frustum i.
    vLight->shadowPlaneBits = 63;
    if (!vLight->viewInside) {
        vLight->shadowPlaneBits = 0;
        for (int i = 0; i < light->shadowFrustumCount; i++) {
            if (light->shadowFrustums[i].planes[5].Distance(viewOrigin) < 32.0f) {
                vLight->shadowPlaneBits |= 1 << i;
            }
        }
    }
    vLight->seesLightOrigin = true;
    // Only the first four view planes are tested, and being in front of any one of them puts the
    // origin out of sight.
    for (int i = 0; i < 4; i++) {
        if (view->frustumPlanes[i].Distance(light->globalLightOrigin) > 0.0f) {
            vLight->seesLightOrigin = false;
        }
    }
    vLight->lightOrigin = light->globalLightOrigin;
    for (int i = 0; i < 4; i++) {
        vLight->lightProject[i] = light->lightProject[i];
    }
    vLight->fogPlane = light->frustum[5];
    vLight->frustumTris = light->frustumTris;
    vLight->falloffImage = light->falloffImage;
    vLight->lightShader = light->lightShader;
    vLight->lightIsPoint = light->parms.pointLight;
    vLight->lightIsParallel = light->parms.parallel;
    vLight->lightCenter = light->parms.lightCenter;
    memcpy(vLight->shadowMatrix, light->shadowMatrix, sizeof(vLight->shadowMatrix));
    // The level that remains when ChooseShadowMapLod returns early; it has to be settled before
    // NameKeptShadowMap, which counts lights by it.
    vLight->shadowLod = 0;
    if (r_useShadowMapping.GetBool()) {
        ChooseShadowMapLod(vLight, light, view);
        NameKeptShadowMap(vLight);
    }
    // Pushed on the front, so the chain runs from the latest light to the first.
    vLight->next = view->lightChain;
    view->lightChain = vLight;
    light->viewLight = vLight;
    return vLight;
}
