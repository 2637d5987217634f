// The light front end in one view: evaluating and culling the view lights, their scissors,
// the precomputed shadows of the world, linking lit and shadow surfaces into the view lights'
// chains, and the per-surface vertex-cache copies the interactions draw from.
#include <cstdlib>
#include <cstring>

#include "core/geometry/Box.h"
#include "core/geometry/DrawVert.h"
#include "core/geometry/Winding.h"
#include "core/simd/Simd.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/backend/Interaction.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/Alloca16.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"
#include "sound/SoundWorld.h"

namespace {

// A small fixed point set in front of the near plane, used when a volume corner is behind it.
const float MIN_CLIP_W = 0.01f;

// Works in viewport-relative inclusive pixels, hence the minus one: a viewport from x 100 to 740
// gives 0 to 639. The depth range is left fully open, so it never narrows a light.
vxScreenRect WholeViewport(const viewDef_t* view) {
    vxScreenRect rect;
    rect.x1 = 0;
    rect.y1 = 0;
    rect.x2 = static_cast<int16_t>(view->viewport.x2 - view->viewport.x1 - 1);
    rect.y2 = static_cast<int16_t>(view->viewport.y2 - view->viewport.y1 - 1);
    rect.zmin = 0.0f;
    rect.zmax = 1.0f;
    return rect;
}

// Adds one world point, already in clip space with a usable w, to the rectangle.
void AddClipPoint(const viewDef_t* view, const float clip[4], vxScreenRect& rect) {
    // The perspective divide puts the visible range at -1 to 1, which is then scaled to the
    // viewport: ndc x 0.5 in a 640 wide viewport gives 0.5 * 1.5 * 640 = 480.
    vxVec3 ndc;
    R_DivideByW(clip, ndc);
    float x = 0.5f * (1.0f + ndc.x) * static_cast<float>(view->viewport.x2 - view->viewport.x1);
    float y = 0.5f * (1.0f + ndc.y) * static_cast<float>(view->viewport.y2 - view->viewport.y1);
    // Points off the screen are pulled to the nearest edge of the view's scissor instead of being
    // dropped, so a volume reaching past the screen still yields a rectangle up to that edge.
    x = x < view->scissor.x1 ? view->scissor.x1 : (x > view->scissor.x2 ? view->scissor.x2 : x);
    y = y < view->scissor.y1 ? view->scissor.y1 : (y > view->scissor.y2 ? view->scissor.y2 : y);
    rect.AddPoint(x, y);
}

// Tests a stage and also edits its registers: colour values under 0.001, negative ones included,
// are written back as zero. For example 0.0005, 0 and -0.2 all become 0 and the stage counts as
// dark. A stage whose condition is zero is left untouched.
bool StageIsLit(float* registers, const materialStage_t* stage) {
    if (registers[stage->conditionRegister] == 0.0f) {
        return false;
    }
    bool lit = false;
    for (int c = 0; c < 3; c++) {
        float& value = registers[stage->color[c]];
        if (value < 0.001f) {
            value = 0.0f;
        }
        // The test comes after the write and the loop has no early exit, so all three channels are
        // flushed even when the first one is already lit.
        lit = lit || value > 0.0f;
    }
    return lit;
}

// Whether the light material adds anything in this view once its registers are evaluated.
bool LightMaterialAddsLight(const vxMaterial* shader, float* registers) {
    // Fog and blend lights are kept whatever their colours evaluate to.
    if (shader->fogLight || shader->blendLight) {
        return true;
    }
    // Stops at the first lit stage, so the registers of later stages have not been through the
    // flush in StageIsLit.
    for (int i = 0; i < shader->GetNumStages(); i++) {
        if (StageIsLit(registers, shader->GetStage(i))) {
            return true;
        }
    }
    return false;
}

// An id of 0 means no restriction. With suppressLightInViewId 2 the light is gone from view 2
// only; with allowLightInViewId 2 it is gone from every view but 2.
bool LightSuppressedInView(const vxRenderLightLocal* light, const viewDef_t* view) {
    if (r_skipSuppress.GetBool()) {
        return false;
    }
    const renderLight_t& p = light->parms;
    const int viewId = view->renderView.viewId;
    return (p.suppressLightInViewId != 0 && p.suppressLightInViewId == viewId) ||
           (p.allowLightInViewId != 0 && p.allowLightInViewId != viewId);
}

// Hands the same array back twice: writable through the reference, for the flush in StageIsLit,
// and const as the result stored in the view light. The array comes from the frame allocator, so
// nothing here frees it.
const float* EvaluateLightRegisters(const vxRenderLightLocal* light, const viewDef_t* view, float*& registers) {
    const vxMaterial* shader = light->lightShader;
    registers = static_cast<float*>(R_FrameAlloc(shader->GetNumRegisters() * static_cast<int>(sizeof(float))));
    float amplitude = 0.0f;
    // Stays null when the light has no sound, which keeps "no sound" distinct from a sound whose
    // amplitude is 0.
    const float* sound = nullptr;
    if (light->parms.referenceSound) {
        amplitude = light->parms.referenceSound->CurrentAmplitude();
        sound = &amplitude;
    }
    R_EvaluateExpression(shader, registers, light->parms.shaderParms, view->shaderTime, view->renderView.shaderParms,
                         sound);
    return registers;
}

// The fog volume is drawn from the cache; false when there is no room this frame.
bool CacheFogVolume(vxRenderLightLocal* light) {
    // The caller must have checked that frustumTris is not null.
    triSurf_t* tri = light->frustumTris;
    if (!tri->ambientCache) {
        vertexCache.Alloc(tri->verts, tri->numVerts * static_cast<int>(sizeof(vxDrawVert)), &tri->ambientCache);
        if (!tri->ambientCache) {
            return false;
        }
    }
    vertexCache.Touch(tri->ambientCache);
    return true;
}

// Links the precomputed shadow volume of one light. Its vertices are taken as world space: the
// cull uses the world entity's matrix, and the null space passed at the end makes
// R_LinkLightSurface fall back to that same entity.
void AddPrelightShadows(viewLight_t* vLight) {
    const viewDef_t* view = tr.viewDef;
    vxRenderModel* model = vLight->light->parms.prelightModel;
    if (model->NumSurfaces() == 0) {
        common->Error("no surfs in prelight model '%s'", model->Name());
    }
    triSurf_t* tri = model->Surface(0)->geometry;
    // The code below dereferences tri with no further check, so it counts on Error not returning.
    if (!tri || !tri->shadowVerts) {
        common->Error("R_AddLightSurfaces: prelight model '%s' without shadowVertexes", model->Name());
    }
    if (r_useShadowCulling.GetBool() &&
        R_CullLocalBounds(tri->bounds, view->worldEntity.modelMatrix, 5, view->frustumPlanes)) {
        return;
    }
    // Without a vertex block the shadow cannot be drawn, so it is left out of this view and tried
    // again the next time the light is added.
    if (!tri->shadowCache) {
        R_EnsureShadowCache(tri);
        if (!tri->shadowCache) {
            return;
        }
    }
    vertexCache.Touch(tri->shadowCache);
    // Unlike the vertex block, a missing index block is tolerated: the surface is linked anyway,
    // with indexCache still null.
    if (!tri->indexCache && r_useIndexBuffers.GetBool()) {
        vertexCache.Alloc(tri->indexes, tri->numIndexes * static_cast<int>(sizeof(tri->indexes[0])), &tri->indexCache,
                          1);
    }
    if (tri->indexCache) {
        vertexCache.Touch(tri->indexCache);
    }
    R_LinkLightSurface(&vLight->shadowsAll, tri, nullptr, vLight->light, nullptr, vLight->scissor, true);
}

}  // namespace

// Gets a tight rectangle by clipping the faces of the light volume to the view and projecting what
// remains. This costs more than projecting the corners but copes with a volume that crosses the
// near plane. If no face survives, no point is added to the cleared rectangle.
vxScreenRect R_ClippedLightScissor(const viewLight_t* vLight) {
    const viewDef_t* view = tr.viewDef;
    const vxRenderLightLocal* light = vLight->light;
    vxScreenRect rect;
    rect.Clear();
    for (int i = 0; i < 6; i++) {
        const vxWinding* face = light->frustumWindings[i];
        // Only the faces turned toward the view.
        if (!face || light->frustum[i].Distance(view->renderView.viewOrigin) >= 0.0f) {
            continue;
        }
        // Clipping changes the winding, so it works on a local copy and the light's own faces stay
        // whole for other views.
        vxFixedWinding w;
        w = *face;
        bool kept = true;
        // The planes are negated so that clipping leaves the part inside the view. The loop ends
        // as soon as nothing is left, and the face is then skipped.
        for (int j = 0; j < 5 && kept; j++) {
            kept = w.ClipInPlace(-view->frustumPlanes[j], 0.1f);
        }
        if (!kept) {
            continue;
        }
        for (int k = 0; k < w.GetNumPoints(); k++) {
            const vxVec3 p(w[k].x, w[k].y, w[k].z);
            float eye[4], clip[4];
            R_ModelToClip(p, view->worldEntity.modelViewMatrix, view->projectionMatrix, eye, clip);
            // The clip tolerance can leave a point slightly behind the eye, where dividing by w
            // would blow up or flip its sign. With clip x 0.02 and w -0.001, w becomes 0.01 and
            // ndc x is 2, which AddClipPoint pulls to the right edge.
            if (clip[3] < MIN_CLIP_W) {
                clip[3] = MIN_CLIP_W;
            }
            AddClipPoint(view, clip, rect);
        }
    }
    rect.Expand();
    return rect;
}

// Picks the cheapest method that fits. Point lights project their box; other lights project the
// corners of their volume, and go to the exact clip when a corner is too near the eye or when the
// setting demands it.
vxScreenRect R_LightScissorRect(const viewLight_t* vLight) {
    const viewDef_t* view = tr.viewDef;
    const vxRenderLightLocal* light = vLight->light;
    if (light->parms.pointLight) {
        const vxBox box(light->parms.origin, light->parms.lightRadius, light->parms.axis);
        vxBounds ndc;
        view->frustum.ProjectionBoundsOfBox(box, ndc);
        return R_ScreenRectFromNDCBounds(ndc);
    }
    const int clipped = r_useClippedLightScissors.GetInteger();
    if (clipped == 2) {
        return R_ClippedLightScissor(vLight);
    }
    vxScreenRect rect;
    rect.Clear();
    const triSurf_t* tri = light->frustumTris;
    for (int i = 0; tri && i < tri->numVerts; i++) {
        float eye[4], clip[4];
        R_ModelToClip(tri->verts[i].position, view->worldEntity.modelViewMatrix, view->projectionMatrix, eye, clip);
        // One such corner discards the rectangle gathered so far, because its projection cannot be
        // trusted. Seven corners at w 50 and an eighth at 0.5 still end up here.
        if (clip[3] <= 1.0f) {
            // The volume crosses the near plane.
            return clipped != 0 ? R_ClippedLightScissor(vLight) : WholeViewport(view);
        }
        AddClipPoint(view, clip, rect);
    }
    rect.Expand();
    return rect;
}

// Walks the view's light chain through a pointer to the link, so a light can be unhooked without
// tracking the one before it. Each light that stays gets its registers, scissor, interactions and
// prelight shadows, in that order.
void R_AddLightSurfaces() {
    viewDef_t* view = tr.viewDef;
    viewLight_t** link = &view->lightChain;
    while (viewLight_t* vLight = *link) {
        vxRenderLightLocal* light = vLight->light;
        const vxMaterial* shader = light->lightShader;
        if (!shader) {
            common->Error("R_AddLightSurfaces: NULL lightShader");
        }
        float* registers = nullptr;
        // Suppression is tested first, so a suppressed light uses no frame memory for registers.
        bool keep = !LightSuppressedInView(light, view);
        if (keep) {
            vLight->registers = EvaluateLightRegisters(light, view, registers);
            keep = LightMaterialAddsLight(shader, registers);
        }
        if (!keep) {
            // Interactions treat a light stamped -1 as not in this view.
            light->viewCount = -1;
            *link = vLight->next;
            continue;
        }
        // Moves on before the remaining work, because the continue for fog lights further down
        // would otherwise visit the same light forever.
        link = &vLight->next;

        if (r_useLightScissors.GetBool()) {
            // Intersecting means the new rectangle can only shrink the scissor the view light came
            // in with.
            vLight->scissor.Intersect(R_LightScissorRect(vLight));
            if (r_showLightScissors.GetBool()) {
                R_ShowScreenRect(vLight->scissor, light->index);
            }
        }
        const float jitter = r_lightSourceRadius.GetFloat();
        if (jitter != 0.0f) {
            for (int i = 0; i < 3; i++) {
                // The low 12 bits of rand, 0 to 4095, map to -1 to 1, so each axis moves by at
                // most the radius either way. This has to precede R_CreateLightInteractions, so
                // that the interactions are built with the moved origin.
                light->globalLightOrigin[i] +=
                    jitter * (-1.0f + 2.0f * static_cast<float>(rand() & 0xfff) / static_cast<float>(0xfff));
            }
        }
        R_CreateLightInteractions(light);
        tr.pc[PC_VIEW_LIGHTS]++;
        // A fog light whose volume found no room skips the prelight shadows, but stays in the
        // chain with the interactions just created.
        if (shader->fogLight && light->frustumTris && !CacheFogVolume(light)) {
            continue;
        }
        if (light->parms.prelightModel && r_useOptimizedShadows.GetBool()) {
            AddPrelightShadows(vLight);
        }
    }
}

// The shadow and index blocks' headers as this frame leaves them, which the shadow-map cache on
// the render thread compares while the next frame's front end may refill the blocks.
static const vertBlockCopy_t* CopyBlocks(const triSurf_t* tri) {
    vertBlockCopy_t* copies = static_cast<vertBlockCopy_t*>(R_FrameAlloc(2 * sizeof(vertBlockCopy_t)));
    // The order is fixed: entry 0 is the shadow block and entry 1 the index block. A missing block
    // still gets an entry, with a null pointer and VC_FREE, so both can be read without a count.
    const vertCache_t* blocks[2] = {tri->shadowCache, tri->indexCache};
    for (int i = 0; i < 2; i++) {
        const vertCache_t* block = blocks[i];
        copies[i] = block ? vertBlockCopy_t{block, block->tag, block->offset, block->size, block->fill}
                          : vertBlockCopy_t{nullptr, VC_FREE, 0, 0, 0};
    }
    return copies;
}

// Builds a draw surface in frame memory and pushes it on the front of the chain. Shadow volumes
// pass a null shader, which skips registers and specular coordinates; in that case light is not
// read and may be null.
void R_LinkLightSurface(drawSurf_t** chain, const triSurf_t* tri, const viewEntity_t* space,
                        const vxRenderLightLocal* light, const vxMaterial* shader, const vxScreenRect& scissor,
                        bool viewInsideShadow) {
    viewDef_t* view = tr.viewDef;
    if (!space) {
        space = &view->worldEntity;
    }
    drawSurf_t* drawSurf = static_cast<drawSurf_t*>(R_FrameAlloc(sizeof(drawSurf_t)));
    drawSurf->sourceGeometry = tri;
    drawSurf->blockCopies = nullptr;
    if (multithreadActive) {
        // The copy is shallow. It freezes the counts and cache pointers as they are now, while the
        // vertex and index arrays are still shared with the original, which sourceGeometry keeps
        // pointing to.
        triSurf_t* copy = static_cast<triSurf_t*>(R_FrameAlloc(sizeof(triSurf_t)));
        memcpy(static_cast<void*>(copy), tri, sizeof(triSurf_t));
        drawSurf->geometry = copy;
        drawSurf->blockCopies = CopyBlocks(tri);
    } else {
        drawSurf->geometry = tri;
    }
    // This and geometry must be set before R_MakeSpecularCoords runs below, since it reads both
    // from the surface.
    drawSurf->viewEntity = space;
    drawSurf->material = shader;
    drawSurf->scissor = scissor;
    drawSurf->flags = viewInsideShadow ? DSF_VIEW_INSIDE_SHADOW : 0;
    drawSurf->sort = 0.0f;
    drawSurf->texgenCoords = nullptr;
    drawSurf->registers = nullptr;
    if (shader) {
        const float* constant = shader->ConstantRegisters();
        // Constant registers are shared as they are, with no allocation or evaluation.
        if (constant) {
            drawSurf->registers = constant;
        } else {
            float* registers =
                static_cast<float*>(R_FrameAlloc(shader->GetNumRegisters() * static_cast<int>(sizeof(float))));
            // The space may have no entity behind it; the material is then evaluated with zero
            // parms and no sound.
            const renderEntity_t* re = space->entity ? &space->entity->parms : nullptr;
            static const float zeroParms[MAX_ENTITY_SHADER_PARMS] = {};
            float amplitude = 0.0f;
            const float* sound = nullptr;
            if (re && re->referenceSound) {
                amplitude = re->referenceSound->CurrentAmplitude();
                sound = &amplitude;
            }
            R_EvaluateExpression(shader, registers, re ? re->shaderParms : zeroParms, view->shaderTime,
                                 view->renderView.shaderParms, sound);
            drawSurf->registers = registers;
        }
        if (!tr.backEndRendererHasVertexPrograms && !r_skipSpecular.GetBool()) {
            R_MakeSpecularCoords(drawSurf, light->globalLightOrigin, view->renderView.viewOrigin);
            // With no room for the coordinates the surface is dropped. It has not been linked yet,
            // so the chain needs no repair.
            if (!drawSurf->texgenCoords) {
                return;
            }
        }
    }
    drawSurf->nextInChain = *chain;
    *chain = drawSurf;
}

bool R_EnsureAmbientCache(triSurf_t* tri, bool needsLighting) {
    if (tri->ambientCache) {
        return true;
    }
    // Tangents have to be derived before the upload below, because the cache block is filled from
    // verts.
    if (needsLighting && !tri->tangentsDerived) {
        R_DeriveTriSurfTangents(tri, true);
    }
    vertexCache.Alloc(tri->verts, tri->numVerts * static_cast<int>(sizeof(vxDrawVert)), &tri->ambientCache);
    return tri->ambientCache != nullptr;
}

// True means that nothing is lacking, which includes the cases where light vectors are not needed
// at all. False means the cache had no room.
bool R_EnsureLightingCache(const vxRenderEntityLocal* ent, const vxRenderLightLocal* light, triSurf_t* tri) {
    if (light->lightShader->fogLight || light->lightShader->blendLight || tr.backEndRendererHasVertexPrograms) {
        return true;
    }
    // The block is reused without comparing light or entity, although its vectors depend on both,
    // so tri has to belong to a single pair of them.
    if (tri->lightingCache) {
        return true;
    }
    // A light's triangles may index into the vertices of the ambient surface. The vertices and
    // their count then come from there, while the indexes come from tri.
    const triSurf_t* ambient = tri->ambientSurface ? tri->ambientSurface : tri;
    vxVec3 localLight;
    R_GlobalPointToLocal(ent->modelMatrix, light->globalLightOrigin, localLight);
    vxTempBuffer holder;
    vxVec3* vectors = static_cast<vxVec3*>(Alloca16(holder, ambient->numVerts * static_cast<int>(sizeof(vxVec3))));
    simdProcessor->CreateTextureSpaceLightVectors(vectors, localLight, ambient->verts, ambient->numVerts, tri->indexes,
                                                  tri->numIndexes);
    vertexCache.Alloc(vectors, ambient->numVerts * static_cast<int>(sizeof(vxVec3)), &tri->lightingCache);
    return tri->lightingCache != nullptr;
}

void R_EnsureShadowCache(triSurf_t* tri) {
    // Without shadowVerts the cache pointer is left alone, so callers test shadowCache afterwards
    // instead of a result.
    if (tri->shadowVerts) {
        vertexCache.Alloc(tri->shadowVerts, tri->numVerts * static_cast<int>(sizeof(vxVec4)), &tri->shadowCache);
    }
}

void R_CreateShadowVertexCache(triSurf_t* tri) {
    if (tri->numVerts == 0) {
        return;
    }
    vxTempBuffer holder;
    // Two vectors are written per vertex, so 100 vertices need 200. The temporary buffer and the
    // upload share this size and must stay in step.
    const int bytes = tri->numVerts * 2 * static_cast<int>(sizeof(vxVec4));
    vxVec4* shadowVerts = static_cast<vxVec4*>(Alloca16(holder, bytes));
    simdProcessor->CreateVertexProgramShadowCache(shadowVerts, tri->verts, tri->numVerts);
    vertexCache.Alloc(shadowVerts, bytes, &tri->shadowCache);
}

// Brings light and eye into the surface's model space, where the vertices are, and computes one
// coordinate per ambient vertex. It reports failure only through texgenCoords being null, which
// R_LinkLightSurface checks.
void R_MakeSpecularCoords(drawSurf_t* surf, const vxVec3& lightOrigin, const vxVec3& viewOrigin) {
    const triSurf_t* tri = surf->geometry;
    const triSurf_t* ambient = tri->ambientSurface ? tri->ambientSurface : tri;
    vxVec3 localLight, localView;
    R_GlobalPointToLocal(surf->viewEntity->modelMatrix, lightOrigin, localLight);
    R_GlobalPointToLocal(surf->viewEntity->modelMatrix, viewOrigin, localView);
    vxTempBuffer holder;
    const int bytes = ambient->numVerts * static_cast<int>(sizeof(vxVec4));
    vxVec4* coords = static_cast<vxVec4*>(Alloca16(holder, bytes));
    simdProcessor->CreateSpecularTextureCoords(coords, localLight, localView, ambient->verts, ambient->numVerts,
                                               tri->indexes, tri->numIndexes);
    surf->texgenCoords = vertexCache.AllocFrameTemp(coords, bytes);
}
