// Interactions in a view: building an interaction's surface records for the entity's current
// model, its frustum and scissor in the view, and linking its lit and shadow surfaces into the
// view light's chains.
#include "core/geometry/Box.h"
#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/backend/Interaction.h"
#include "renderer/backend/InteractionScissor.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/ShadowVolume.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/EntityFrontEnd.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"

namespace {

// Models longer than this along x get volumes for a static shadow.
const float WIDE_MODEL_LENGTH = 3000.0f;
// Starting depth of the projected interaction frustum. OutsideView then pulls the far plane in to
// the light's volume, so this value does not set the final reach.
const float INTERACTION_FRUSTUM_FAR = 262144.0f;

// The force flag is tested first and wins: a material carrying both flags still casts.
bool SurfaceCastsShadows(const vxMaterial* shader) {
    const int flags = shader->GetMaterialFlags();
    return (flags & MATERIAL_FORCESHADOWS) || !(flags & MATERIAL_NOSHADOWS);
}

// Whether light and entity leave shadows to this interaction at all.
bool InteractionCastsShadows(const vxRenderEntityLocal* def, const vxRenderLightLocal* light) {
    // Any one of the three can veto shadows. BuildSurfaces and AddActiveInteraction both ask here,
    // so the records built and the scissor chosen follow the same rule.
    return !light->parms.noShadows && !def->parms.noShadow && R_LightMaterialCastsShadows(light->lightShader);
}

// The box the light's volume occupies, to cut the interaction frustum to.
vxBox LightVolumeBox(const vxRenderLightLocal* light) {
    // A point light gives an oriented box, with its radii as half extents along its own axes.
    if (light->parms.pointLight) {
        return vxBox(light->parms.origin, light->parms.lightRadius, light->parms.axis);
    }
    // Other lights get an axis-aligned box around their frustum triangles. The extents are half
    // sizes: bounds from 2 to 10 give centre 6 and extent 4.
    const vxBounds& b = light->frustumTris->bounds;
    return vxBox(b.GetCenter(), b[1] - b.GetCenter(), mat3Identity);
}

// Tells whether the eye may stand in the shadow of this surface, by testing the segment from eye
// to light against the caster's bounds. Both points must be in the model's space, like the bounds.
// The test is conservative: crossing the box counts even if the segment misses every triangle.
bool ViewInsideShadow(const triSurf_t* tri, const vxVec3& localView, const vxVec3& localLight) {
    float zNear = r_znear.GetFloat();
    // The growth follows the near distance in use: a near distance of 4 grows the box by 8 on
    // every side, and by only 2 when cramZNear quarters it.
    if (tr.viewDef->renderView.cramZNear) {
        zNear *= 0.25f;
    }
    const vxVec3 grow(2.0f * zNear, 2.0f * zNear, 2.0f * zNear);
    const vxBounds expanded(tri->bounds[0] - grow, tri->bounds[1] + grow);
    // The segment test also holds when the view origin lies inside.
    return expanded.LineIntersection(localView, localLight);
}

// An id of 0 in the entity's parameters means no suppression, so it matches neither a view nor a
// light whose own id is 0.
bool ShadowSuppressed(const vxRenderEntityLocal* def, const vxRenderLightLocal* light, const viewDef_t* view) {
    if (r_skipSuppress.GetBool()) {
        return false;
    }
    const renderEntity_t& p = def->parms;
    return (p.suppressShadowInViewId != 0 && p.suppressShadowInViewId == view->renderView.viewId) ||
           (p.suppressShadowInLightId != 0 && p.suppressShadowInLightId == light->parms.lightId);
}

// An infinite volume keeps w = 0 for its far vertices, and only the shadow vertex program sends
// those away from the light; drawn without it they land at infinity in the wrong direction.
// The back ends with vertex programs draw the stencil shadows through it while it is on.
bool InfiniteShadowsDrawable() { return tr.backEndRendererHasVertexPrograms && r_useShadowVertexProgram.GetBool(); }

// AddActiveInteraction asks this to find records that can no longer be drawn once the shadow
// vertex program is off. Unbuilt records (numSurfaces of -1) give false, as the loop does not run.
bool HoldsInfiniteShadows(const vxInteraction& inter) {
    for (int i = 0; i < inter.numSurfaces; i++) {
        const triSurf_t* shadow = inter.surfaces[i].shadowTris;
        if (shadow && (shadow->capPlaneBits & SHADOW_CAP_AT_INFINITY)) {
            return true;
        }
    }
    return false;
}

// Allocates the index buffer once and reuses it afterwards. With r_useIndexBuffers off the handle
// can stay null, so callers test it before touching it.
void EnsureIndexCache(triSurf_t* tri) {
    if (r_useIndexBuffers.GetBool() && !tri->indexCache) {
        vertexCache.Alloc(tri->indexes, tri->numIndexes * static_cast<int>(sizeof(tri->indexes[0])), &tri->indexCache,
                          1);
    }
}

}  // namespace

// Fills one record per model surface, at the same index as in the model. It assigns a new array to
// surfaces, so earlier records must be freed first, as AddActiveInteraction does before a rebuild.
void vxInteraction::BuildSurfaces(vxRenderModel* model) {
    vxRenderEntityLocal* def = entityDef;
    vxRenderLightLocal* light = lightDef;
    const vxMaterial* lightShader = light->lightShader;
    tr.pc[PC_CREATE_INTERACTIONS]++;

    const vxBounds bounds = model->Bounds(&def->parms);
    // A model wholly outside the light is settled here, before any record is allocated.
    if (R_CullLocalBounds(bounds, def->modelMatrix, 6, light->frustum)) {
        SetEmpty();
        return;
    }
    const bool wide = bounds[1][0] - bounds[0][0] > WIDE_MODEL_LENGTH;
    // Static generation is used for wide models, and for all models while infinite volumes cannot
    // be drawn. Bounds from x = -2000 to 1500 are 3500 long, so such a model gets static volumes
    // even with the shadow vertex program on.
    const shadowGeneration_t generation = wide || !InfiniteShadowsDrawable() ? SHADOWGEN_STATIC : SHADOWGEN_DYNAMIC;
    numSurfaces = model->NumSurfaces();
    surfaces = R_AllocInteractionSurfaces(numSurfaces);

    const bool shadows = InteractionCastsShadows(def, light);
    shadowLight_t shadowLight;
    shadowLight.globalLightOrigin = light->globalLightOrigin;
    shadowLight.shadowFrustumCount = light->shadowFrustumCount;
    shadowLight.shadowFrustums = light->shadowFrustums;
    // Set as soon as one surface may contribute something; deferred lit triangles count although
    // nothing is built for them yet.
    bool hasContent = false;
    for (int i = 0; i < numSurfaces; i++) {
        const modelSurface_t* surf = model->Surface(i);
        triSurf_t* tri = surf->geometry;
        if (!tri) {
            continue;
        }
        const vxMaterial* shader =
            R_EntitySurfaceMaterial(surf->material, def->parms.customSkin, def->parms.customShader);
        if (!shader || R_CullLocalBounds(tri->bounds, def->modelMatrix, 6, light->frustum)) {
            continue;
        }
        surfaceInteraction_t& sint = surfaces[i];
        sint.shader = shader;
        sint.ambientTris = tri;
        // Light and surface only interact within the same spectrum. On a mismatch the record keeps
        // its material and triangles, but gets no lit triangles, volume or shadow-map caster.
        if (shader->spectrum != lightShader->spectrum) {
            continue;
        }
        // A material whose stages are all ambient has nothing for a light to add, so it gets no
        // lit triangles, though it may still cast a shadow below.
        const bool litTris = shader->GetNumStages() != shader->GetNumAmbientStages();
        // The stamp shows whether the surface was put in the current view. With a stamp of 41 and
        // a view count of 42 it was not, so building its lit triangles waits until a view needs
        // them.
        const bool deferred = litTris && tri->ambientViewStamp != tr.viewCount;
        // Facing and cull bits are dropped once this surface is built, unless its lit
        // triangles wait for a later view.
        sint.cullInfo.frameTemporary = !deferred;
        if (litTris) {
            // LIGHT_TRIS_DEFERRED is a marker, not a usable surface; compare against it before
            // following the pointer.
            sint.lightTris =
                deferred ? LIGHT_TRIS_DEFERRED : R_BuildLitTriangles(def, tri, light, shader, sint.cullInfo);
            hasContent = true;
        }
        // The volume is extruded from silhouette edges, so a surface without them cannot cast one.
        if (shadows && SurfaceCastsShadows(shader) && tri->silEdges) {
            // No volume is made here when all three hold: the light has a prelight model, the
            // entity is static world geometry and optimized shadows are on.
            const bool prelit =
                light->parms.prelightModel && model->IsStaticWorldModel() && r_useOptimizedShadows.GetBool();
            if (!prelit) {
                // Facing and cull bits must both be ready before the volume is created, since it
                // reads them from cullInfo.
                R_ComputeSurfaceFacing(def, tri, light, sint.cullInfo);
                R_ComputeLightCullBits(def, tri, light, sint.cullInfo);
                // LIGHT_CULL_ALL_FRONT is a marker rather than an array, so the volume builder is
                // handed null in its place.
                const uint8_t* cullBits =
                    sint.cullInfo.cullBits == LIGHT_CULL_ALL_FRONT ? nullptr : sint.cullInfo.cullBits;
                sint.shadowTris = R_CreateShadowVolume(def->modelMatrix, tri, shadowLight, generation,
                                                       sint.cullInfo.facing, cullBits);
                hasContent = true;
                if (sint.shadowTris) {
                    sint.shadowTris->casterBounds = tri->bounds;
                    sint.shadowTris->hasCasterBounds = true;
                }
                // The entity may hide its surface in one view while its shadow stays, because the
                // two suppressions are separate fields. Such a surface cannot be counted on to
                // close the volume there.
                const bool suppressible = !r_skipSuppress.GetBool() && def->parms.suppressSurfaceInViewId != 0;
                if (sint.shadowTris && !(shader->Coverage() == COVERAGE_OPAQUE && !suppressible)) {
                    // Caps are always drawn: the surface itself may not close the volume.
                    sint.shadowTris->noCaps = sint.shadowTris->numIndexes;
                    sint.shadowTris->noFrontCaps = sint.shadowTris->numIndexes;
                }
            }
        }
        // Alpha-tested surfaces get a separate shadow-map caster, whatever SurfaceCastsShadows
        // says of the material. Decals are left out, and so are surfaces that are neither solid,
        // two-sided nor given back sides. The cvars are read at build time, so a change takes
        // effect at the next rebuild.
        if (shadows && r_shadows.GetBool() && r_useShadowMapping.GetBool() &&
            r_forceShadowMapsOnAlphaTestedSurfaces.GetBool() && shader->Coverage() == COVERAGE_PERFORATED &&
            tri->numIndexes > 0 &&
            ((shader->GetContentFlags() & CONTENTS_SOLID) || shader->GetCullType() == CULL_TWO_SIDED ||
             shader->shouldCreateBackSides) &&
            shader->GetSort() != SORT_DECAL) {
            // The caster is a surface header of its own over the geometry of tri, so it can be
            // linked into a chain apart from the lit triangles.
            triSurf_t* caster = R_AllocStaticTriSurf();
            R_ShareTriSurfVerts(caster, tri);
            R_ShareTriSurfIndexes(caster, tri);
            caster->ambientSurface = tri;
            caster->bounds = tri->bounds;
            sint.shadowMapCaster = caster;
            hasContent = true;
        }
        if (sint.lightTris != LIGHT_TRIS_DEFERRED) {
            R_ReleaseCullInfo(sint.cullInfo);
        }
    }
    if (!hasContent) {
        SetEmpty();
    }
}

// Builds the interaction frustum on first use and keeps it for later calls. In frustumState, 0
// means not built, 1 no usable frustum, 2 fitted to the light, and 3 that ScissorRectangle has
// also gathered the areas it reaches.
bool vxInteraction::OutsideView(const vxFrustum& viewFrustum) {
    // Without a usable frustum nothing can be ruled out, so the interaction is kept.
    if (frustumState == 1) {
        return false;
    }
    if (frustumState == 0) {
        const vxRenderEntityLocal* def = entityDef;
        const vxBounds& b = def->referenceBounds;
        const vxMat3& axis = def->parms.axis;
        const vxVec3 localCenter = b.GetCenter();
        // Takes the centre of the entity's bounds to world space. With origin (100,0,0), axis[0] =
        // (0,1,0) and local centre (10,0,0), the result is (100,10,0).
        const vxVec3 center =
            def->parms.origin + axis[0] * localCenter.x + axis[1] * localCenter.y + axis[2] * localCenter.z;
        const vxBox box(center, b[1] - localCenter, axis);
        frustum.FromBoxProjection(box, lightDef->globalLightOrigin, INTERACTION_FRUSTUM_FAR);
        // Written as a negated comparison so that a distance that is not a number also ends in
        // state 1.
        if (!(frustum.GetFarDistance() > frustum.GetNearDistance())) {
            frustumState = 1;
            return false;
        }
        // Nothing lies beyond the light's volume.
        frustum.FitFarToBox(LightVolumeBox(lightDef));
        frustumState = 2;
    }
    return !viewFrustum.IntersectsFrustum(frustum);
}

// With the cvar off, OutsideView is not called from here, so the frustum may stay unbuilt.
bool vxInteraction::IsCulled(const vxFrustum& viewFrustum) {
    return r_useInteractionCulling.GetBool() && OutsideView(viewFrustum);
}

// The cvar picks the method: 0 gives the light's scissor, negative values the precise polyhedron
// clip, positive values the projected frustum, and 2 also narrows by portal areas. Positive modes
// rely on an earlier OutsideView call, since this method does not build the frustum.
vxScreenRect vxInteraction::ScissorRectangle(const vxFrustum& viewFrustum) {
    viewDef_t* view = tr.viewDef;
    const viewLight_t* vLight = lightDef->viewLight;
    const int mode = r_useInteractionScissors.GetInteger();
    if (mode == 0) {
        return vLight->scissor;
    }
    if (mode < 0) {
        return R_PreciseInteractionScissor(lightDef, entityDef, view);
    }
    // No frustum to project, either because culling never ran or because none could be formed; the
    // light's scissor is the wider fallback.
    if (frustumState == 0 || frustumState == 1) {
        return vLight->scissor;
    }
    vxScreenRect portalRect = vLight->scissor;
    if (mode == 2) {
        vxRenderWorldLocal* world = entityDef->world;
        // Runs once per frustum. Moving to state 3 keeps later calls from adding the same areas
        // again; they reuse the list.
        if (frustumState == 2) {
            // The entity's own areas seed the list, which AreasSeenByFrustum then extends.
            for (const areaReference_t* ref = entityDef->areaRefs; ref; ref = ref->ownerNext) {
                areaNumRef_t* area = world->areaNumRefAllocator.Alloc();
                area->areaNum = ref->area->areaNum;
                area->next = frustumAreas;
                frustumAreas = area;
            }
            frustumAreas = view->world->AreasSeenByFrustum(frustum, frustumAreas);
            frustumState = 3;
        }
        // The area list is kept, but the union of the areas' view rectangles is formed anew on
        // each call, then cut to the light's scissor.
        portalRect.Clear();
        for (const areaNumRef_t* area = frustumAreas; area; area = area->next) {
            portalRect.Union(world->areaViewRects[area->areaNum]);
        }
        portalRect.Intersect(vLight->scissor);
    }
    if (portalRect.IsEmpty()) {
        return portalRect;
    }
    vxBounds projection;
    viewFrustum.ClippedProjectionBoundsOfFrustum(frustum, LightVolumeBox(lightDef), projection);
    // A minimum above the maximum means the projection gave no bounds, so the wider rectangle is
    // returned rather than dropping the shadow.
    if (projection[0][0] > projection[1][0]) {
        return portalRect;
    }
    vxScreenRect rect = R_ScreenRectFromNDCBounds(projection);
    rect.Intersect(portalRect);
    if (r_showInteractionScissors.GetInteger() > 0) {
        R_ShowScreenRect(rect, lightDef->index);
    }
    return rect;
}

// Settles the shadow scissor first, then brings the records up to date, then links each surface.
// The light and the entity must already have their records for the current view, because both are
// followed without a test.
void vxInteraction::AddActiveInteraction() {
    viewDef_t* view = tr.viewDef;
    vxRenderEntityLocal* def = entityDef;
    vxRenderLightLocal* light = lightDef;
    viewLight_t* vLight = light->viewLight;
    viewEntity_t* vEntity = def->viewEntity;

    vxScreenRect shadowScissor;
    // Without shadows the entity's scissor serves for the emptiness test below.
    if (!InteractionCastsShadows(def, light)) {
        shadowScissor = vEntity->scissor;
    } else if (!def->parms.hModel || !def->parms.hModel->IsStaticWorldModel()) {
        // OutsideView comes before ScissorRectangle because it also builds the frustum that the
        // latter projects.
        if (r_useInteractionCulling.GetBool() && OutsideView(view->frustum)) {
            return;
        }
        shadowScissor = ScissorRectangle(view->frustum);
    } else {
        // Static world models skip the frustum and use the whole light scissor.
        shadowScissor = vLight->scissor;
    }
    // Leaves before the dynamic model is requested, so an unseen interaction does not cause one to
    // be made.
    if (shadowScissor.IsEmpty()) {
        return;
    }
    vxRenderModel* model = R_EntityDefDynamicModel(def);
    if (!model || model->NumSurfaces() <= 0) {
        return;
    }
    // -1 marks records that were not built yet. Later the stored frame count ties them to the
    // model they came from: records stamped 7 are freed and rebuilt when the entity's model is at
    // 8.
    if (numSurfaces == -1) {
        dynamicModelFrameCount = def->dynamicModelFrameCount;
        BuildSurfaces(model);
    } else if (dynamicModelFrameCount != def->dynamicModelFrameCount ||
               (!InfiniteShadowsDrawable() && HoldsInfiniteShadows(*this))) {
        // Volumes made for the shadow vertex program are remade once it is switched off.
        FreeSurfaces();
        dynamicModelFrameCount = def->dynamicModelFrameCount;
        BuildSurfaces(model);
    }

    vxVec3 localLight, localView;
    // Surface bounds are in model space, so ViewInsideShadow needs both points there too.
    R_GlobalPointToLocal(vEntity->modelMatrix, light->globalLightOrigin, localLight);
    R_GlobalPointToLocal(vEntity->modelMatrix, view->renderView.viewOrigin, localView);
    // Light shows only where light and entity overlap on screen. The shadow keeps its own scissor,
    // as it can fall outside the entity's rectangle.
    vxScreenRect lightScissor = vLight->scissor;
    lightScissor.Intersect(vEntity->scissor);
    const bool lightShadows = R_LightMaterialCastsShadows(light->lightShader);

    for (int i = 0; i < numSurfaces; i++) {
        surfaceInteraction_t& sint = surfaces[i];
        triSurf_t* ambient = const_cast<triSurf_t*>(sint.ambientTris);
        if (!ambient) {
            continue;
        }
        const vxMaterial* shader = sint.shader;
        // Only surfaces put in this view are lit. One that is off screen still goes on to the
        // shadow code below, since its shadow may be visible.
        if (!lightScissor.IsEmpty() && ambient->ambientViewStamp == tr.viewCount) {
            if (sint.lightTris == LIGHT_TRIS_DEFERRED) {
                // What the build has to compute itself is dropped right after it.
                if (!sint.cullInfo.facing && !sint.cullInfo.cullBits) {
                    sint.cullInfo.frameTemporary = true;
                }
                sint.lightTris = R_BuildLitTriangles(def, ambient, light, shader, sint.cullInfo);
                R_ReleaseCullInfo(sint.cullInfo);
            }
            triSurf_t* lit = sint.lightTris;
            if (lit && !R_CullLocalBounds(lit->bounds, vEntity->modelMatrix, 5, view->frustumPlanes)) {
                // If the vertices cannot be cached, the whole surface is passed over for this
                // view, its shadow included.
                if (!R_EnsureAmbientCache(ambient, shader->GetNumStages() != shader->GetNumAmbientStages())) {
                    continue;
                }
                // The lit triangles are drawn from the ambient surface's vertices, so the current
                // handle is copied each time.
                lit->ambientCache = ambient->ambientCache;
                if (!R_EnsureLightingCache(def, light, lit)) {
                    continue;
                }
                vertexCache.Touch(lit->ambientCache);
                if (lit->lightingCache) {
                    vertexCache.Touch(lit->lightingCache);
                }
                EnsureIndexCache(lit);
                if (lit->indexCache) {
                    vertexCache.Touch(lit->indexCache);
                }
                // The override works on a local copy; the record keeps the material it was built
                // with, and the shadow code below still uses that one.
                const vxMaterial* drawn = shader;
                R_GlobalMaterialOverride(drawn);
                // Translucency is decided first, so a translucent material never reaches the
                // no-self-shadow chain. That chain only matters when the light's material casts
                // shadows.
                drawSurf_t** chain = &vLight->litShadowed;
                if (drawn->Coverage() == COVERAGE_TRANSLUCENT) {
                    chain = &vLight->litTranslucent;
                } else if (lightShadows && (drawn->GetMaterialFlags() & MATERIAL_NOSELFSHADOW)) {
                    chain = &vLight->litNoSelfShadow;
                }
                R_LinkLightSurface(chain, lit, vEntity, light, drawn, lightScissor, false);
            }
        }
        triSurf_t* shadow = sint.shadowTris;
        if (shadow) {
            if (ShadowSuppressed(def, light, view)) {
                continue;
            }
            // Bounds with minimum above maximum hold no information, so such a volume is kept
            // rather than culled.
            if (r_useShadowCulling.GetBool() && shadow->bounds[0][0] <= shadow->bounds[1][0] &&
                R_CullLocalBounds(shadow->bounds, vEntity->modelMatrix, 5, view->frustumPlanes)) {
                continue;
            }
            // A volume without vertices of its own is drawn from the surface's doubled copy.
            triSurf_t* source = shadow->shadowVerts ? shadow : ambient;
            if (!source->shadowCache) {
                if (source == shadow) {
                    R_EnsureShadowCache(shadow);
                } else {
                    R_CreateShadowVertexCache(ambient);
                }
                if (!source->shadowCache) {
                    continue;
                }
            }
            shadow->shadowCache = source->shadowCache;
            vertexCache.Touch(shadow->shadowCache);
            EnsureIndexCache(shadow);
            if (shadow->indexCache) {
                vertexCache.Touch(shadow->indexCache);
            }
            const bool inside = ViewInsideShadow(ambient, localView, localLight);
            // A caster that must not shadow itself goes to a separate chain, the counterpart of
            // litNoSelfShadow.
            drawSurf_t** chain =
                (shader->GetMaterialFlags() & MATERIAL_NOSELFSHADOW) ? &vLight->shadowsOthers : &vLight->shadowsAll;
            R_LinkLightSurface(chain, shadow, vEntity, light, nullptr, shadowScissor, inside);
        }
        // Unlike lit triangles, the caster is not tied to the surface being in this view.
        if (triSurf_t* caster = sint.shadowMapCaster) {
            if (!R_EnsureAmbientCache(ambient, false)) {
                continue;
            }
            caster->ambientCache = ambient->ambientCache;
            vertexCache.Touch(caster->ambientCache);
            EnsureIndexCache(caster);
            R_LinkLightSurface(&vLight->shadowMapSurfs, caster, vEntity, light, shader, lightScissor, false);
        }
    }
}
