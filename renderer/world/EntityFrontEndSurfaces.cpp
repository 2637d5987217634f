// The entity front end's draw surfaces: one surface added to the view with its registers, the
// walk over the view's entities, the sky texture coordinates, decal surfaces and the clean-up of
// view lights that lit nothing.
#include <cmath>
#include <cstring>

#include "core/geometry/Box.h"
#include "core/geometry/DrawVert.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclSkin.h"
#include "game/Game.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/backend/Interaction.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/models/ModelDecal.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/models/ModelOverlay.h"
#include "renderer/shadows/Alloca16.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/Deform.h"
#include "renderer/world/EntityFrontEnd.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/GuiSurface.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/Subview.h"
#include "renderer/world/ViewDef.h"
#include "sound/SoundWorld.h"
#include "ui/UserInterface.h"

namespace {

// Reference materials are evaluated here; one array for every call.
float referenceRegisters[MAX_EXPRESSION_REGISTERS];
const float zeroShaderParms[MAX_ENTITY_SHADER_PARMS] = {};

// Swaps the current view's times for a time group's game time for as long as it lives.
class vxViewTimeGroup {
public:
    // Groups nest: AddEntityDrawSurfaces switches the view for a whole entity, and
    // EvaluateRegisters or a GUI may switch it again inside, each instance putting back what it
    // found. Group 0, or no game, keeps the times now in force, which may be an outer instance's.
    vxViewTimeGroup(viewDef_t* view, int timeGroup) : view(view), active(timeGroup != 0 && game != nullptr) {
        savedShaderTime = view->shaderTime;
        savedTime = view->renderView.time;
        if (active) {
            const int time = game->GetGameTime(timeGroup);
            view->renderView.time = time;
            // The same instant scaled by a thousandth: a game time of 2500 gives 2.5. Expressions
            // read this one and decal fades the other, so both change together.
            view->shaderTime = static_cast<float>(time) * 0.001f;
        }
    }
    ~vxViewTimeGroup() {
        view->shaderTime = savedShaderTime;
        view->renderView.time = savedTime;
    }

private:
    viewDef_t* view;
    bool active;
    float savedShaderTime;
    int32_t savedTime;
};

// The draw surface's own copy of the record while the render thread may still draw the last one.
const triSurf_t* FrameGeometry(const triSurf_t* tri) {
    if (!multithreadActive) {
        return tri;
    }
    // The copy is shallow: it freezes the record's own fields, such as its cache handles, while
    // the vertices and indexes are still the source's arrays.
    triSurf_t* copy = static_cast<triSurf_t*>(R_FrameAlloc(sizeof(triSurf_t)));
    memcpy(static_cast<void*>(copy), tri, sizeof(triSurf_t));
    return copy;
}

// Stores pointers in an array that doubles when full, 16384 entries and then 32768. The draw
// surfaces themselves never move, so R_AddDrawSurface can go on using its pointer after a deform
// has added more of them.
void AppendDrawSurf(viewDef_t* view, drawSurf_t* drawSurf) {
    if (view->numSurfaces == view->maxSurfaces) {
        const int newMax = view->maxSurfaces == 0 ? INITIAL_DRAWSURFS : view->maxSurfaces * 2;
        drawSurf_t** surfaces = static_cast<drawSurf_t**>(R_FrameAlloc(newMax * static_cast<int>(sizeof(drawSurf_t*))));
        if (view->numSurfaces > 0) {
            memcpy(surfaces, view->surfaces, view->numSurfaces * sizeof(drawSurf_t*));
        }
        // The old array stays in frame memory, abandoned.
        view->surfaces = surfaces;
        view->maxSurfaces = newMax;
    }
    view->surfaces[view->numSurfaces++] = drawSurf;
}

// Returns either the material's constant array or a new one in frame memory, evaluated from the
// entity's parameters, the view's time and parameters and the sound level. Callers must not write
// to it or free it.
const float* EvaluateRegisters(const viewEntity_t* space, const renderEntity_t* renderEntity,
                               const vxMaterial* shader) {
    if (const float* constant = shader->ConstantRegisters()) {
        return constant;
    }
    viewDef_t* view = tr.viewDef;
    float* registers = static_cast<float*>(R_FrameAlloc(shader->GetNumRegisters() * static_cast<int>(sizeof(float))));
    const float* parms = renderEntity ? renderEntity->shaderParms : zeroShaderParms;
    float amplitude = 0.0f;
    const float* sound = nullptr;
    if (renderEntity && renderEntity->referenceSound) {
        amplitude = renderEntity->referenceSound->CurrentAmplitude();
        sound = &amplitude;
    }
    const int timeGroup = space && space->entity ? space->entity->parms.timeGroup : 0;
    vxViewTimeGroup times(view, timeGroup);

    float referenced[MAX_ENTITY_SHADER_PARMS];
    const vxMaterial* reference = renderEntity ? renderEntity->referenceShader : nullptr;
    // The shared array has a fixed size, so a reference material with more registers than it holds
    // is ignored. So is one without stages, because stage 0 supplies the colour.
    if (reference && reference->GetNumStages() > 0 && reference->GetNumRegisters() <= MAX_EXPRESSION_REGISTERS) {
        R_EvaluateExpression(reference, referenceRegisters, parms, view->shaderTime, view->renderView.shaderParms,
                             sound);
        // The entity's own parameters must stay unchanged, so the first three are replaced in a
        // local copy and the rest carried over. If stage 0 takes its first colour from register 7,
        // parameter 0 becomes the value held in register 7.
        memcpy(referenced, parms, sizeof(referenced));
        const materialStage_t* stage = reference->GetStage(0);
        for (int i = 0; i < 3; i++) {
            referenced[i] = referenceRegisters[stage->color[i]];
        }
        parms = referenced;
    }
    R_EvaluateExpression(shader, registers, parms, view->shaderTime, view->renderView.shaderParms, sound);
    return registers;
}

// Three floats a vertex in a frame-temporary block; null when the cache has no room.
vertCache_t* TexgenBlock(const float* coords, int numVerts) {
    return vertexCache.AllocFrameTemp(coords, numVerts * 3 * static_cast<int>(sizeof(float)));
}

// The decal block's surface for this view, with its fade colours at the view's time.
void AddDecalDrawSurf(vxRenderModelDecal* decal, viewEntity_t* space) {
    if (decal->tri.numIndexes == 0 || !decal->material) {
        return;
    }
    // Must come before the vertices go to the cache below, or the view would get an earlier fade.
    // The time is already that of the entity's group.
    decal->UpdateFadeColors(tr.viewDef->renderView.time);
    // A frame copy takes the temporary vertex block, so the decal's own record never points at
    // memory that lasts only for the frame.
    triSurf_t* tri = static_cast<triSurf_t*>(R_FrameAlloc(sizeof(triSurf_t)));
    memcpy(static_cast<void*>(tri), &decal->tri, sizeof(triSurf_t));
    tri->ambientCache = vertexCache.AllocFrameTemp(decal->tri.verts, decal->tri.numVerts * sizeof(vxDrawVert));
    if (!tri->ambientCache) {
        return;
    }
    R_AddDrawSurface(tri, space, &space->entity->parms, decal->material, space->scissor);
}

// Prints and changes nothing else. One unit of slack is allowed: with an upper bound of 64, a
// vertex at 64.5 passes and one at 65.5 is reported. The first bad vertex ends the check, so a
// surface gives at most one line.
void CheckSurfaceBounds(const vxRenderEntityLocal* def, const vxRenderModel* model, const triSurf_t* tri,
                        const vxMaterial* shader) {
    for (int v = 0; v < tri->numVerts; v++) {
        const vxVec3& p = tri->verts[v].position;
        for (int k = 0; k < 3; k++) {
            if (p[k] > tri->bounds[1][k] + 1.0f || p[k] < tri->bounds[0][k] - 1.0f) {
                common->Printf("bad tri->bounds on %s:%s\n", model->Name(), shader->GetName());
                return;
            }
            if (p[k] > def->referenceBounds[1][k] + 1.0f || p[k] < def->referenceBounds[0][k] - 1.0f) {
                common->Printf("bad referenceBounds on %s:%s\n", model->Name(), shader->GetName());
                return;
            }
        }
    }
}

// The model's visible surfaces; false when the vertex cache ran out, which ends the entity's
// surfaces and decals for this view.
bool AddAmbientDrawSurfs(viewEntity_t* vEntity, vxRenderModel* model) {
    vxRenderEntityLocal* def = vEntity->entity;
    const renderEntity_t* renderEntity = &def->parms;
    viewDef_t* view = tr.viewDef;
    const int single = r_singleSurface.GetInteger();
    for (int i = 0; i < model->NumSurfaces(); i++) {
        if (single >= 0 && single != i) {
            continue;
        }
        const modelSurface_t* surf = model->Surface(i);
        triSurf_t* tri = surf->geometry;
        if (!tri || tri->numIndexes == 0) {
            continue;
        }
        // The order is custom material or skin, then the global override, then the drawn test. A
        // null from the first step passes through the override untouched and is dropped by the
        // test, so an override can't bring back a dropped surface.
        const vxMaterial* shader =
            R_EntitySurfaceMaterial(surf->material, renderEntity->customSkin, renderEntity->customShader);
        R_GlobalMaterialOverride(shader);
        if (!R_MaterialIsDrawn(shader)) {
            continue;
        }
        if (r_checkBounds.GetBool()) {
            CheckSurfaceBounds(def, model, tri, shader);
        }
        if (R_CullLocalBounds(tri->bounds, vEntity->modelMatrix, 5, view->frustumPlanes)) {
            continue;
        }
        def->visibleCount = tr.viewCount;
        // The second argument is true when the material has stages beyond its ambient ones, as
        // with three stages of which one is ambient. The vertex block must exist before the
        // surface is added, because with a render thread the record is copied at that point.
        if (!R_EnsureAmbientCache(tri, shader->GetNumStages() != shader->GetNumAmbientStages())) {
            return false;
        }
        vertexCache.Touch(tri->ambientCache);
        if (r_useIndexBuffers.GetBool() && !tri->indexCache) {
            vertexCache.Alloc(tri->indexes, tri->numIndexes * static_cast<int>(sizeof(tri->indexes[0])),
                              &tri->indexCache, 1);
        }
        if (tri->indexCache) {
            vertexCache.Touch(tri->indexCache);
        }
        R_AddDrawSurface(tri, vEntity, renderEntity, shader, vEntity->scissor);
        // Interactions build lit triangles only for surfaces seen in this view.
        tri->ambientViewStamp = tr.viewCount;
    }
    return true;
}

// Runs after the ambient pass, whose view stamps the interactions depend on. The loop stops at the
// first empty interaction, so one with surfaces linked behind an empty one would be missed.
void AddActiveInteractions(vxRenderEntityLocal* def) {
    for (vxInteraction* inter = def->firstInteraction; inter && !inter->IsEmpty(); inter = inter->entityNext) {
        // Lights dropped by R_AddLightSurfaces carry -1.
        if (inter->lightDef->viewCount == tr.viewCount) {
            inter->AddActiveInteraction();
        }
    }
}

// Takes one entity through the view. The time group is switched before the model is made, so the
// callback, the instance and the registers all use the entity's time, and the interactions come
// last because they need the stamps of the ambient pass.
void AddEntityDrawSurfaces(viewEntity_t* vEntity) {
    viewDef_t* view = tr.viewDef;
    vxRenderEntityLocal* def = vEntity->entity;
    if (r_useEntityScissors.GetBool()) {
        vEntity->scissor.Intersect(R_EntityScissorRect(vEntity));
        if (r_showEntityScissors.GetBool()) {
            R_ShowScreenRect(vEntity->scissor, def->index);
        }
    }
    if (game) {
        game->RendererViewHook(def->parms.timeGroup);
    }
    vxViewTimeGroup times(view, def->parms.timeGroup);
    // Index 1 keeps an entity out of x-ray views and index 2 keeps it out of all others; with any
    // other value it is drawn in both kinds.
    if (view->isXray ? def->parms.xrayIndex == 1 : def->parms.xrayIndex == 2) {
        return;
    }
    // An entity with an empty scissor isn't seen, but its shadow may still fall into view, so it
    // skips its surfaces and goes on to its interactions. One whose model is null or has no
    // surfaces ends here without them.
    if (!vEntity->scissor.IsEmpty()) {
        vxRenderModel* model = R_EntityDefDynamicModel(def);
        if (!model || model->NumSurfaces() <= 0) {
            return;
        }
        if (AddAmbientDrawSurfs(vEntity, model)) {
            for (vxRenderModelDecal* decal = def->decals; decal; decal = decal->Next()) {
                AddDecalDrawSurf(decal, vEntity);
            }
        }
        tr.pc[PC_VIEW_ENTITIES]++;
    } else {
        tr.pc[PC_SHADOW_ENTITIES]++;
    }
    // In an x-ray view only entities with index 2 are lit; one with index 0 gets just its ambient
    // surfaces and decals there.
    if (!view->isXray || def->parms.xrayIndex == 2) {
        AddActiveInteractions(def);
    }
}

// The rectangle of every surface of a chain merged into rect, or rect cut to each.
void UnionChainScissors(const drawSurf_t* chain, vxScreenRect& rect) {
    for (const drawSurf_t* surf = chain; surf; surf = surf->nextInChain) {
        rect.Union(surf->scissor);
    }
}

void IntersectChainScissors(drawSurf_t* chain, const vxScreenRect& rect) {
    for (drawSurf_t* surf = chain; surf; surf = surf->nextInChain) {
        surf->scissor.Intersect(rect);
    }
}

}  // namespace

bool R_MaterialIsDrawn(const vxMaterial* material) {
    return material && (material->GetNumStages() > 0 || material->GetEntityGui() != 0 || material->GlobalGui());
}

// A null or undrawn material is returned as it is, so neither a custom material nor a skin can
// make such a surface visible. A custom material wins over a skin, and it drops any surface whose
// own material has a deform.
const vxMaterial* R_EntitySurfaceMaterial(const vxMaterial* material, const vxDeclSkin* skin,
                                          const vxMaterial* customShader) {
    if (!material || !R_MaterialIsDrawn(material)) {
        return material;
    }
    if (customShader) {
        return material->deform != DEFORM_NONE ? nullptr : customShader;
    }
    return skin ? skin->RemapMaterial(material) : material;
}

// The view's global material wins over r_materialOverride. The caller's pointer is written only
// when the result is true, and a material that draws nothing is left alone, so hidden surfaces
// stay hidden.
bool R_GlobalMaterialOverride(const vxMaterial*& material) {
    if (!R_MaterialIsDrawn(material)) {
        return false;
    }
    if (tr.primaryRenderView.globalMaterial) {
        material = tr.primaryRenderView.globalMaterial;
        return true;
    }
    const char* name = r_materialOverride.GetString();
    if (name[0] != '\0') {
        material = declManager->FindMaterial(name, true);
        return true;
    }
    return false;
}

// The steps depend on each other. The surface is appended first, so those emitted by its deform
// follow it in the list; the registers must be ready before the deform; and the sky coordinates
// come after it because they are made from the geometry it leaves behind.
void R_AddDrawSurface(const triSurf_t* tri, const viewEntity_t* space, const renderEntity_t* renderEntity,
                      const vxMaterial* shader, const vxScreenRect& scissor) {
    viewDef_t* view = tr.viewDef;
    drawSurf_t* drawSurf = static_cast<drawSurf_t*>(R_FrameAlloc(sizeof(drawSurf_t)));
    drawSurf->sourceGeometry = tri;
    drawSurf->geometry = FrameGeometry(tri);
    drawSurf->viewEntity = space;
    drawSurf->material = shader;
    drawSurf->scissor = scissor;
    drawSurf->flags = 0;
    drawSurf->nextInChain = nullptr;
    drawSurf->texgenCoords = nullptr;
    drawSurf->blockCopies = nullptr;
    // The growing bias orders surfaces whose materials sort alike by when they were added:
    // starting from an offset of 0, the third one gets 0.000002 on top.
    drawSurf->sort = shader->GetSort() + tr.sortOffset;
    tr.sortOffset += DRAWSURF_SORT_STEP;
    AppendDrawSurf(view, drawSurf);
    drawSurf->registers = EvaluateRegisters(space, renderEntity, shader);

    R_DeformSurface(drawSurf);

    const texgenMode_t texgen = shader->Texgen();
    if (texgen == TEXGEN_SKYBOX) {
        R_SkyboxCoords(drawSurf, view->renderView.viewOrigin);
    } else if (texgen == TEXGEN_WOBBLESKY) {
        R_WobbleSkyCoords(drawSurf, view->renderView.viewOrigin);
    }

    vxUserInterface* gui = nullptr;
    // The number counts from 1, so 1 selects gui[0]. A number out of range, an empty slot or a
    // surface without an entity falls back to the material's global GUI, which may be null.
    const int entityGui = shader->GetEntityGui();
    if (space && space->entity && renderEntity && entityGui >= 1 && entityGui <= MAX_RENDERENTITY_GUI &&
        renderEntity->gui[entityGui - 1]) {
        gui = renderEntity->gui[entityGui - 1];
    } else {
        gui = shader->GlobalGui();
    }
    if (gui) {
        // GUIs run on the game's clock of group 1.
        vxViewTimeGroup times(view, 1);
        vxBounds ndcBounds;
        if (!R_SurfaceNdcBounds(drawSurf, ndcBounds)) {
            R_RenderGuiSurf(gui, drawSurf);
        }
    }
}

// A static model is returned directly; any other gets one instance per entity. That instance is
// rebuilt when the callback reports a change and, for a continuous model, when the frame count has
// moved on, so several views of one frame can share it.
vxRenderModel* R_EntityDefDynamicModel(vxRenderEntityLocal* def) {
    // Runs before the model is looked at, since the callback may be what sets hModel.
    const bool callbackUpdate = def->parms.callback ? R_IssueEntityDefCallback(def) : false;
    vxRenderModel* model = def->parms.hModel;
    if (!model) {
        common->Error("R_EntityDefDynamicModel: NULL model");
    }
    const dynamicModel_t kind = model->IsDynamicModel();
    if (kind == DM_STATIC) {
        def->dynamicModel = nullptr;
        def->dynamicModelFrameCount = 0;
        return model;
    }
    if (callbackUpdate || (kind == DM_CONTINUOUS && def->dynamicModelFrameCount != tr.frameCount)) {
        R_ClearEntityDefDynamicModel(def);
    }
    if (!def->dynamicModel) {
        // The previous instance is handed in for reuse and replaced by whatever comes back. After
        // a null result dynamicModel is null as well, so the next call tries again.
        def->cachedDynamicModel = model->InstantiateDynamicModel(&def->parms, tr.viewDef, def->cachedDynamicModel);
        vxRenderModel* instance = def->cachedDynamicModel;
        if (instance) {
            // Overlays live on static models; an instance of any other kind has none.
            if (vxRenderModelStatic* staticInstance = dynamic_cast<vxRenderModelStatic*>(instance)) {
                if (def->overlay && !r_skipOverlays.GetBool()) {
                    def->overlay->AddOverlaySurfacesToModel(staticInstance);
                } else {
                    vxRenderModelOverlay::RemoveOverlaySurfacesFromModel(staticInstance);
                }
            }
            if (r_checkBounds.GetBool()) {
                const vxBounds b = instance->Bounds(nullptr);
                for (int k = 0; k < 3; k++) {
                    if (b[0][k] < def->referenceBounds[0][k] - 1.0f || b[1][k] > def->referenceBounds[1][k] + 1.0f) {
                        common->Printf("entity %i dynamic model exceeded reference bounds\n", def->index);
                        break;
                    }
                }
            }
        }
        def->dynamicModel = instance;
        def->dynamicModelFrameCount = tr.frameCount;
    }
    vxRenderModel* result = def->dynamicModel;
    // The hack shrinks as the entity's origin gets deeper in the view: a model value of 0.5 at an
    // NDC depth of 0.8 gives 0.1. Without a view there is no depth to take, and the old value
    // stays.
    if (model->DepthHack() != 0.0f && tr.viewDef) {
        const viewDef_t* view = tr.viewDef;
        float eye[4], clip[4];
        vxVec3 ndc;
        R_ModelToClip(def->parms.origin, view->worldEntity.modelViewMatrix, view->projectionMatrix, eye, clip);
        R_DivideByW(clip, ndc);
        def->parms.modelDepthHack = model->DepthHack() * (1.0f - ndc.z);
    }
    return result;
}

// Turns the local reference bounds into an oriented box and projects that. Bounds from (-8, -8, 0)
// to (8, 8, 72) have their local centre at (0, 0, 36) and half sizes 8, 8 and 36; axis and origin
// then carry the centre into the world.
vxScreenRect R_EntityScissorRect(const viewEntity_t* vEntity) {
    const vxRenderEntityLocal* def = vEntity->entity;
    const vxBounds& b = def->referenceBounds;
    const vxVec3 localCenter = (b[0] + b[1]) * 0.5f;
    const vxMat3& axis = def->parms.axis;
    const vxVec3 center =
        def->parms.origin + axis[0] * localCenter.x + axis[1] * localCenter.y + axis[2] * localCenter.z;
    const vxBox box(center, b[1] - localCenter, axis);
    vxBounds ndc;
    tr.viewDef->frustum.ProjectionBoundsOfBox(box, ndc);
    return R_ScreenRectFromNDCBounds(ndc);
}

void R_AddEntityDrawSurfaces() {
    viewDef_t* view = tr.viewDef;
    // With both counts at 0 the first surface makes AppendDrawSurf allocate a new array, so a
    // pointer left in view->surfaces is not read.
    view->numSurfaces = 0;
    view->maxSurfaces = 0;
    for (viewEntity_t* vEntity = view->entityChain; vEntity; vEntity = vEntity->next) {
        AddEntityDrawSurfaces(vEntity);
    }
}

void R_RemoveUnusedViewLights() {
    viewDef_t* view = tr.viewDef;
    for (viewLight_t* vLight = view->lightChain; vLight; vLight = vLight->next) {
        if (!vLight->litNoSelfShadow && !vLight->litShadowed && !vLight->litTranslucent) {
            vLight->shadowsOthers = nullptr;
            vLight->shadowsAll = nullptr;
        }
        if (!r_useShadowSurfaceScissor.GetBool() || !R_LightMaterialCastsShadows(vLight->lightShader)) {
            continue;
        }
        // Shadows only matter where something they may darken is drawn.
        vxScreenRect rect;
        rect.Clear();
        // The order of these steps decides what each chain is cut to. With litShadowed over
        // columns 10 to 50 and litNoSelfShadow over 40 to 90, shadowsOthers is cut to 10 to 50 and
        // shadowsAll to 10 to 90. Translucent surfaces come last and widen only the light's own
        // scissor.
        UnionChainScissors(vLight->litShadowed, rect);
        IntersectChainScissors(vLight->shadowsOthers, rect);
        UnionChainScissors(vLight->litNoSelfShadow, rect);
        IntersectChainScissors(vLight->shadowsAll, rect);
        UnionChainScissors(vLight->litTranslucent, rect);
        vLight->scissor.Intersect(rect);
    }
}

// The eye is brought into the entity's space once and subtracted from each vertex: an eye at x 10
// and a vertex at x 30 give 20. The vertices are those left by the deform.
void R_SkyboxCoords(drawSurf_t* surf, const vxVec3& viewOrigin) {
    const triSurf_t* tri = surf->geometry;
    vxVec3 local;
    R_GlobalPointToLocal(surf->viewEntity->modelMatrix, viewOrigin, local);
    vxTempBuffer holder;
    float* coords = static_cast<float*>(Alloca16(holder, tri->numVerts * 3 * static_cast<int>(sizeof(float))));
    for (int i = 0; i < tri->numVerts; i++) {
        const vxVec3& p = tri->verts[i].position;
        coords[i * 3 + 0] = p.x - local.x;
        coords[i * 3 + 1] = p.y - local.y;
        coords[i * 3 + 2] = p.z - local.z;
    }
    surf->texgenCoords = TexgenBlock(coords, tri->numVerts);
}

// Like R_SkyboxCoords, but the vectors are expressed in a basis that tilts and turns with time.
// The first register is the tilt in degrees and the other two are turns per minute: a speed of 1
// at shaderTime 60 gives 60 * pi / 30, one full turn.
void R_WobbleSkyCoords(drawSurf_t* surf, const vxVec3& viewOrigin) {
    const triSurf_t* tri = surf->geometry;
    const vxMaterial* shader = surf->material;
    const float* r = surf->registers;
    const float shaderTime = tr.viewDef->shaderTime;
    const float wobble = r[shader->texGenRegisters[0]] * vxMath::Pi / 180.0f;
    const float speed = shaderTime * r[shader->texGenRegisters[1]] * vxMath::Pi / 30.0f;
    const float rotate = shaderTime * r[shader->texGenRegisters[2]] * vxMath::Pi / 30.0f;

    const float s = std::sin(speed) * std::sin(wobble);
    const float c = std::cos(speed) * std::sin(wobble);
    const float z = std::cos(wobble);
    vxVec3 axis[3];
    axis[2].Set(c, s, z);
    const float s2 = std::sin(speed * 2.0f) * std::sin(wobble);
    const float sw = s * std::sin(wobble);
    // Only a first estimate of the second axis. With a wobble of 90 degrees and a speed angle of
    // 45, the two squares add up to 1.5, and without fmax the square root would be NaN.
    axis[1].Set(-s2, std::sqrt(std::fmax(0.0f, 1.0f - (s2 * s2 + sw * sw))), -sw);
    // Vector times vector is the dot product here. Removing the part along the third axis and
    // restoring the length makes the cross product below a unit vector too.
    axis[1] -= axis[2] * (axis[1] * axis[2]);
    axis[1].Normalize();
    axis[0] = axis[1].Cross(axis[2]);
    const float sr = std::sin(rotate), cr = std::cos(rotate);
    const vxVec3 b0 = axis[0] * cr + axis[1] * sr;
    const vxVec3 b1 = axis[1] * cr - axis[0] * sr;

    vxVec3 local;
    R_GlobalPointToLocal(surf->viewEntity->modelMatrix, viewOrigin, local);
    vxTempBuffer holder;
    float* coords = static_cast<float*>(Alloca16(holder, tri->numVerts * 3 * static_cast<int>(sizeof(float))));
    for (int i = 0; i < tri->numVerts; i++) {
        const vxVec3 d = tri->verts[i].position - local;
        coords[i * 3 + 0] = d * b0;
        coords[i * 3 + 1] = d * b1;
        coords[i * 3 + 2] = d * axis[2];
    }
    surf->texgenCoords = TexgenBlock(coords, tri->numVerts);
}
