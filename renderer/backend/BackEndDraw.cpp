// The back end's per-surface machinery and the passes of one view: the surface loops with their
// matrix, scissor and depth-hack handling, element drawing with its counters, the depth pre-pass,
// the light-scale passes and the shader passes of every material's non-interaction stages.
#include <cmath>
#include <cstring>

#include "core/geometry/DrawVert.h"
#include "framework/Common.h"
#include "framework/GLimp.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/BackEndGL.h"
#include "renderer/backend/GLSLProgram.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"

// Draws one view from backEnd.currentView. RB_DrawViewPasses runs the stages in a fixed order:
// view setup, light scale, depth, interactions, brightening, shader passes, fog and blend lights,
// then the shader passes held back for post-processing. State travels between them through
// backEnd: currentEntity and currentScissor avoid reloading matrices and scissors, while
// overBright links the darkened lights to the pass that brightens the picture again.
// RB_LoadDrawFunctions has to fill this table before the drawing functions run, because they call
// GL through it.
backEndGL_t bgl = {};

namespace {

// The slot is overwritten even when the lookup fails, so a missing entry point leaves null there
// and the result is false.
template <typename T>
bool Fetch(T& slot, const char* name) {
    slot = reinterpret_cast<T>(GLimp_ExtensionPointer(name));
    return slot != nullptr;
}

// Distance between vertices in the arrays handed to GL. The byte offsets used with it, 12 for
// texture coordinates and 56 for colours, are written as plain numbers, so a change to
// vxDrawVert's layout has to be carried over to them by hand.
const int DRAWVERT_STRIDE = static_cast<int>(sizeof(vxDrawVert));
const uint32_t ELEMENT_ARRAY_BUFFER = 0x8893;  // GL_ELEMENT_ARRAY_BUFFER_ARB

// The z translation of the view's projection changed and loaded; the rest stays as it is.
void LoadProjectionWithDepthShift(float scale, float minus) {
    // The change is made on a copy, so the view's own matrix stays intact and RB_LeaveDepthHack
    // can load it again. Matrix mode goes back to GL_MODELVIEW because the surface code calls
    // LoadMatrixf for model matrices without selecting a mode first.
    float m[16];
    memcpy(m, backEnd.currentView->projectionMatrix, sizeof(m));
    m[14] = m[14] * scale - minus;
    qgl.MatrixMode(GL_PROJECTION);
    qgl.LoadMatrixf(m);
    qgl.MatrixMode(GL_MODELVIEW);
}

// Whether a depth hack was entered for the surface's entity.
bool EnterDepthHacks(const drawSurf_t* surf) {
    const viewEntity_t* entity = surf->viewEntity;
    bool hacked = false;
    if (entity->weaponDepth) {
        RB_EnterWeaponDepthHack();
        hacked = true;
    }
    // Both hacks start from the view's unchanged matrix and set the depth range themselves, so
    // they do not add up: with both set on an entity, the model hack's range and projection are
    // the ones in force.
    if (entity->depthHack != 0.0f) {
        RB_EnterModelDepthHack(surf);
        hacked = true;
    }
    return hacked;
}

// Skips the GL call when the rectangle is already current, so code that sets the scissor by other
// means has to keep backEnd.currentScissor in step or the next surface may be clipped by a stale
// rectangle.
void SetSurfaceScissor(const drawSurf_t* surf) {
    if (!r_useScissor.GetBool() || backEnd.currentScissor.Equals(surf->scissor)) {
        return;
    }
    backEnd.currentScissor = surf->scissor;
    const vxScreenRect& vp = backEnd.currentView->viewport;
    const vxScreenRect& s = surf->scissor;
    // Surface rectangles are relative to the viewport and include both edges, hence the + 1: x1 =
    // 10 and x2 = 19 in a viewport starting at 100 give a left edge of 110 and a width of 10.
    qgl.Scissor(vp.x1 + s.x1, vp.y1 + s.y1, s.x2 + 1 - s.x1, s.y2 + 1 - s.y1);
}

// One surface of a loop; the loop sets currentEntity after the function ran.
void DrawOneSurface(const drawSurf_t* surf, const viewEntity_t* previous, surfaceFunction_t function) {
    // Surfaces of one entity that follow each other share the loaded matrix. A null previous
    // entity marks the start of a loop, when the matrix left by earlier drawing cannot be relied
    // on.
    if (surf->viewEntity != previous || !previous) {
        qgl.LoadMatrixf(surf->viewEntity->modelViewMatrix);
    }
    const bool hacked = EnterDepthHacks(surf);
    SetSurfaceScissor(surf);
    function(surf);
    // The projection and depth range are put back after the surface itself, so the next one starts
    // from the view's normal depth whatever entity it belongs to.
    if (hacked) {
        RB_LeaveDepthHack();
    }
}

}  // namespace

// Returns whether the required entry points were found. The &= does not short-circuit, so the
// remaining lookups still run after a failure and fill their slots.
bool RB_LoadDrawFunctions() {
    bool ok = Fetch(bgl.VertexPointer, "glVertexPointer");
    ok &= Fetch(bgl.TexCoordPointer, "glTexCoordPointer");
    ok &= Fetch(bgl.ColorPointer, "glColorPointer");
    ok &= Fetch(bgl.NormalPointer, "glNormalPointer");
    ok &= Fetch(bgl.DrawElements, "glDrawElements");
    ok &= Fetch(bgl.EnableClientState, "glEnableClientState");
    ok &= Fetch(bgl.DisableClientState, "glDisableClientState");
    ok &= Fetch(bgl.PolygonOffset, "glPolygonOffset");
    ok &= Fetch(bgl.DepthRange, "glDepthRange");
    ok &= Fetch(bgl.Color4fv, "glColor4fv");
    ok &= Fetch(bgl.Color3f, "glColor3f");
    ok &= Fetch(bgl.TexGenfv, "glTexGenfv");
    ok &= Fetch(bgl.TexGeni, "glTexGeni");
    ok &= Fetch(bgl.TexEnvi, "glTexEnvi");
    ok &= Fetch(bgl.TexEnvfv, "glTexEnvfv");
    ok &= Fetch(bgl.AlphaFunc, "glAlphaFunc");
    ok &= Fetch(bgl.StencilFunc, "glStencilFunc");
    ok &= Fetch(bgl.StencilMask, "glStencilMask");
    ok &= Fetch(bgl.ClearStencil, "glClearStencil");
    ok &= Fetch(bgl.PushMatrix, "glPushMatrix");
    ok &= Fetch(bgl.PopMatrix, "glPopMatrix");
    ok &= Fetch(bgl.LoadIdentity, "glLoadIdentity");
    ok &= Fetch(bgl.Ortho, "glOrtho");
    ok &= Fetch(bgl.TexCoord2fv, "glTexCoord2fv");
    ok &= Fetch(bgl.Vertex3fv, "glVertex3fv");
    ok &= Fetch(bgl.Vertex2f, "glVertex2f");
    // The results of these five ARB lookups are left out of ok: a driver without them still loads
    // successfully, and the slots are then null.
    Fetch(bgl.BindProgramARB, "glBindProgramARB");
    Fetch(bgl.ProgramEnvParameter4fvARB, "glProgramEnvParameter4fvARB");
    Fetch(bgl.VertexAttribPointerARB, "glVertexAttribPointerARB");
    Fetch(bgl.EnableVertexAttribArrayARB, "glEnableVertexAttribArrayARB");
    Fetch(bgl.DisableVertexAttribArrayARB, "glDisableVertexAttribArrayARB");
    return ok;
}

// ---- surface loops ----

void RB_RenderDrawSurfListWithFunction(drawSurf_t** surfaces, int count, surfaceFunction_t function) {
    backEnd.currentEntity = nullptr;
    for (int i = 0; i < count; i++) {
        const drawSurf_t* surf = surfaces[i];
        // While function runs, backEnd.currentEntity still names the previous surface's entity.
        // RB_T_FillDepthBuffer compares against it to notice a change of entity, so moving the
        // assignment ahead of this call would stop its clip plane from being updated.
        DrawOneSurface(surf, backEnd.currentEntity, function);
        backEnd.currentEntity = surf->viewEntity;
    }
}

void RB_RenderDrawSurfChainWithFunction(const drawSurf_t* first, surfaceFunction_t function) {
    backEnd.currentEntity = nullptr;
    for (const drawSurf_t* surf = first; surf; surf = surf->nextInChain) {
        DrawOneSurface(surf, backEnd.currentEntity, function);
        backEnd.currentEntity = surf->viewEntity;
    }
}

// Unlike the two loops above, this records the entity at once and enters no depth hack; it suits
// callers that walk surfaces themselves.
void RB_LoadSurfaceSpace(const drawSurf_t* surf) {
    if (surf->viewEntity != backEnd.currentEntity) {
        qgl.LoadMatrixf(surf->viewEntity->modelViewMatrix);
        backEnd.currentEntity = surf->viewEntity;
    }
    SetSurfaceScissor(surf);
}

void RB_LoadWorldSpace() {
    const viewDef_t* view = backEnd.currentView;
    // Recording the world entity along with its matrix makes a following RB_LoadSurfaceSpace
    // reload the matrix for surfaces of other entities and skip it for the world's own.
    backEnd.currentEntity = &view->worldEntity;
    qgl.LoadMatrixf(view->worldEntity.modelViewMatrix);
    // Set without consulting r_useScissor or the current rectangle, so the view's whole scissor is
    // in force afterwards whatever a surface left behind.
    backEnd.currentScissor = view->scissor;
    const vxScreenRect& vp = view->viewport;
    const vxScreenRect& s = view->scissor;
    qgl.Scissor(vp.x1 + s.x1, vp.y1 + s.y1, s.x2 + 1 - s.x1, s.y2 + 1 - s.y1);
}

// ---- depth hacks ----

void RB_EnterWeaponDepthHack() {
    // Squeezes depth into the nearer half of the range and cuts the projection's z translation to
    // a quarter. A window depth of 0.8 under the full range would become 0.4 from the halved range
    // alone.
    bgl.DepthRange(0.0, 0.5);
    LoadProjectionWithDepthShift(0.25f, 0.0f);
}

void RB_EnterModelDepthHack(const drawSurf_t* surf) {
    bgl.DepthRange(0.0, 1.0);
    // A scale of 1 keeps the translation and depthHack is subtracted from it: a translation of -6
    // with a depthHack of 2 becomes -8.
    LoadProjectionWithDepthShift(1.0f, surf->viewEntity->depthHack);
}

void RB_LeaveDepthHack() {
    bgl.DepthRange(0.0, 1.0);
    qgl.MatrixMode(GL_PROJECTION);
    qgl.LoadMatrixf(backEnd.currentView->projectionMatrix);
    qgl.MatrixMode(GL_MODELVIEW);
}

// ---- element drawing ----

namespace {

void CountDrawn(const triSurf_t* tri) {
    backEndState_t::counters_t& c = backEnd.counters;
    c.drawElements++;
    c.drawIndexes += tri->numIndexes;
    c.drawVertexes += tri->numVerts;
    if (const triSurf_t* ambient = tri->ambientSurface) {
        // Geometry that shares its index or vertex array with the ambient surface is counted again
        // as a reference, which lets the counters tell shared data from data of its own. Pointers
        // are compared, not contents.
        if (ambient->indexes == tri->indexes) {
            c.drawRefIndexes += tri->numIndexes;
        }
        if (ambient->verts == tri->verts) {
            c.drawRefVertexes += tri->numVerts;
        }
    }
}

}  // namespace

void RB_DrawElementsWithCounters(const triSurf_t* tri) {
    CountDrawn(tri);
    // r_singleTriangle shortens the draw call alone; the counters keep adding the surface's full
    // index count.
    const int count = r_singleTriangle.GetBool() ? 3 : tri->numIndexes;
    if (tri->indexCache && r_useIndexBuffers.GetBool()) {
        bgl.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, vertexCache.Position(tri->indexCache));
        backEnd.counters.vboIndexes += tri->numIndexes;
        return;
    }
    // An index block left bound (also after r_useIndexBuffers was switched off) would turn the
    // pointer below into an offset into it.
    UnbindIndex(ELEMENT_ARRAY_BUFFER);
    bgl.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, tri->indexes);
}

void RB_DrawIndexRangeWithCounters(const triSurf_t* tri, int firstIndex, int count) {
    VX_ASSERT(firstIndex >= 0 && count >= 0 && firstIndex + count <= tri->numIndexes);
    // Ranges that do not start at 0 add nothing to the surface counters. Drawing 0 to 5 and then 6
    // to 11 of a 12-index surface counts it once with 12 indexes, and a caller that leaves out the
    // first range leaves the surface uncounted.
    if (firstIndex == 0) {
        CountDrawn(tri);
    }
    if (tri->indexCache && r_useIndexBuffers.GetBool()) {
        const auto* first = static_cast<const unsigned char*>(vertexCache.Position(tri->indexCache));
        // The cached position is stepped in bytes, so the index number is scaled by the index
        // size: firstIndex 6 starts 24 bytes in. The client-side pointer below is typed and needs
        // no scaling.
        bgl.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, first + firstIndex * sizeof(int32_t));
        backEnd.counters.vboIndexes += count;
        return;
    }
    UnbindIndex(ELEMENT_ARRAY_BUFFER);
    bgl.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, tri->indexes + firstIndex);
}

void RB_DrawTrianglesImmediate(const triSurf_t* tri) {
    CountDrawn(tri);
    qgl.Begin(GL_TRIANGLES);
    for (int i = 0; i < tri->numIndexes; i++) {
        const vxDrawVert& v = tri->verts[tri->indexes[i]];
        bgl.TexCoord2fv(&v.texCoord.x);
        bgl.Vertex3fv(&v.position.x);
    }
    qgl.End();
}

void RB_RenderTriangleSurface(const triSurf_t* tri) {
    // Without a vertex-cache copy there is nothing to point the arrays at, so the triangles are
    // sent vertex by vertex, with texture coordinates and positions alone.
    if (!tri->ambientCache) {
        RB_DrawTrianglesImmediate(tri);
        return;
    }
    const auto* p = static_cast<const unsigned char*>(vertexCache.Position(tri->ambientCache));
    bgl.VertexPointer(3, GL_FLOAT, DRAWVERT_STRIDE, p);
    bgl.TexCoordPointer(2, GL_FLOAT, DRAWVERT_STRIDE, p + 12);
    RB_DrawElementsWithCounters(tri);
}

void RB_T_RenderTriangleSurface(const drawSurf_t* surf) { RB_RenderTriangleSurface(surf->geometry); }

// ---- the passes of one view ----

namespace {

// RB_ApplyLightScale stops once it is this close to the wanted brightness. Without a margin,
// rounding in the repeated multiplication could keep its loop from ending.
const float LIGHT_SCALE_TOLERANCE = 0.01f;
// The most one blended quad can brighten by. The loop multiplies by a literal 2.0f when this limit
// applies, so the two have to agree.
const float LIGHT_SCALE_STEP = 2.0f;
const int XRAY_VISIBLE_INDEX = 2;

// A view of the GUI list has no world behind it; every view the world front end made has.
bool IsWorldView(const viewDef_t* view) { return view->entityChain || !view->is2D; }

bool MaterialIsDrawn(const vxMaterial* material) {
    return material->GetNumStages() > 0 || material->GetEntityGui() != 0 || material->HasGui() || material->GlobalGui();
}

// In this mode the shader passes draw diffuse stages as well as ambient ones, so surfaces keep
// their basic texture without relying on lights.
bool LightHackMode() { return r_noLight.GetBool() || simpleLightingMode; }

void SetVertexArrays(const unsigned char* p) {
    bgl.VertexPointer(3, GL_FLOAT, DRAWVERT_STRIDE, p);
    bgl.TexCoordPointer(2, GL_FLOAT, DRAWVERT_STRIDE, p + 12);
}

void EnableMaterialPolygonOffset(const vxMaterial* material) {
    qgl.Enable(GL_POLYGON_OFFSET_FILL);
    bgl.PolygonOffset(r_offsetfactor.GetFloat(), r_offsetunits.GetFloat() * material->polygonOffset);
}

void DrawPerforatedDepth(const drawSurf_t* surf, float colour[4], const unsigned char* p) {
    const vxMaterial* material = surf->material;
    const float* regs = surf->registers;
    bool drawn = false;
    qgl.Enable(GL_ALPHA_TEST);
    for (int i = 0; i < material->GetNumStages(); i++) {
        const materialStage_t* stage = material->GetStage(i);
        if (!stage->hasAlphaTest || regs[stage->conditionRegister] == 0.0f) {
            continue;
        }
        // Marked before the alpha value is looked at: a stage faded out completely still counts as
        // handled, so the surface leaves no depth and the solid fallback below is not used for it.
        drawn = true;
        colour[3] = regs[stage->color[3]];
        if (colour[3] <= 0.0f) {
            continue;
        }
        bgl.Color4fv(colour);
        bgl.AlphaFunc(GL_GREATER, regs[stage->alphaTestRegister]);
        if (stage->texture.image) {
            stage->texture.image->Bind();
        }
        RB_PrepareStageTexturing(stage, surf, p);
        RB_DrawElementsWithCounters(surf->geometry);
        RB_FinishStageTexturing(stage, surf, p);
    }
    qgl.Disable(GL_ALPHA_TEST);
    // No alpha-tested stage was enabled, so the surface is drawn solid. colour still has the alpha
    // it was passed in with, since the loop writes it after setting drawn.
    if (!drawn) {
        bgl.Color4fv(colour);
        imageManager->whiteImage->Bind();
        RB_DrawElementsWithCounters(surf->geometry);
    }
}

void RB_T_FillDepthBuffer(const drawSurf_t* surf) {
    const viewDef_t* view = backEnd.currentView;
    // Done before the early returns below because the loop records the entity even for skipped
    // surfaces. If the first surface of an entity returned before this, the entity's later ones
    // would be cut with the previous entity's plane.
    if (view->clipPlaneCount && surf->viewEntity != backEnd.currentEntity) {
        GL_SelectTexture(1);
        vxPlane plane;
        R_GlobalPlaneToLocal(surf->viewEntity->modelMatrix, view->clipPlane, plane);
        // Shifts the plane so that a point lying on it evaluates to 0.5 instead of 0, which places
        // the cut halfway across the image on unit 1.
        plane.d += 0.5f;
        bgl.TexGenfv(GL_S, GL_OBJECT_PLANE, &plane.a);
        GL_SelectTexture(0);
    }
    const vxMaterial* material = surf->material;
    const triSurf_t* tri = surf->geometry;
    // Translucent surfaces leave no depth here, so what lies behind them is not hidden by this
    // pass.
    if (!MaterialIsDrawn(material) || !tri->numIndexes || material->Coverage() == COVERAGE_TRANSLUCENT) {
        return;
    }
    if (!tri->ambientCache) {
        common->Printf("RB_T_FillDepthBuffer: !tri->ambientCache\n");
        return;
    }
    const float* regs = surf->registers;
    bool anyEnabled = false;
    // One stage with a non-zero condition register is enough; with all of them off, the surface
    // must not hide what is behind it.
    for (int i = 0; i < material->GetNumStages() && !anyEnabled; i++) {
        anyEnabled = regs[material->GetStage(i)->conditionRegister] != 0.0f;
    }
    if (!anyEnabled) {
        return;
    }
    const bool offset = (material->GetMaterialFlags() & MATERIAL_POLYGONOFFSET) && r_offsetfactor.GetFloat() != 0.0f &&
                        r_offsetunits.GetFloat() != 0.0f;
    if (offset) {
        EnableMaterialPolygonOffset(material);
    }
    const bool subview = material->GetSort() == SORT_SUBVIEW;
    float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (subview) {
        // Scales what the subview drew there by the light scale the interactions will apply.
        qgl.Enable(GL_BLEND);
        GL_State(GLSTATE_SRCBLEND_DST_COLOR | GLSTATE_DSTBLEND_ZERO);
        // With overBright at 2 the existing picture is multiplied by 0.5 here, and
        // RB_ApplyLightScale later doubles it back to where it was. This is why the light scale is
        // worked out before the depth pass.
        colour[0] = colour[1] = colour[2] = 1.0f / backEnd.overBright;
    }
    const auto* p = static_cast<const unsigned char*>(vertexCache.Position(tri->ambientCache));
    SetVertexArrays(p);
    if (material->Coverage() == COVERAGE_OPAQUE) {
        // The notch on unit 1 only cuts through the alpha test: without it a mirror view would
        // show what lies behind the mirror.
        if (view->clipPlaneCount) {
            qgl.Enable(GL_ALPHA_TEST);
            bgl.AlphaFunc(GL_GREATER, 0.0f);
        }
        bgl.Color4fv(colour);
        imageManager->whiteImage->Bind();
        RB_DrawElementsWithCounters(tri);
        if (view->clipPlaneCount) {
            qgl.Disable(GL_ALPHA_TEST);
        }
    } else if (material->Coverage() == COVERAGE_PERFORATED) {
        DrawPerforatedDepth(surf, colour, p);
    }
    if (offset) {
        qgl.Disable(GL_POLYGON_OFFSET_FILL);
    }
    // Blending goes off again because RB_FillDepthBuffer turned it off for the whole loop, and the
    // next surface expects to replace colours, not multiply them.
    if (subview) {
        GL_State(0);
        qgl.Disable(GL_BLEND);
    }
}

// Unit 1 multiplies what unit 0 made by a constant colour.
void SetUnitOneColour(const float colour[4]) {
    // The combine reads the previous unit's result and the constant colour; the white image's
    // texels are not among its sources. Unit 0 is selected again at the end, as the callers' later
    // texture calls expect.
    GL_SelectTexture(1);
    imageManager->whiteImage->Bind();
    GL_TexEnv(GL_COMBINE_ARB);
    bgl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
    bgl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
    bgl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB);
    bgl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_CONSTANT_ARB);
    bgl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
    bgl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_SRC_COLOR);
    bgl.TexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 1);
    bgl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA_ARB, GL_MODULATE);
    bgl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA_ARB, GL_PREVIOUS_ARB);
    bgl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA_ARB, GL_CONSTANT_ARB);
    bgl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA_ARB, GL_SRC_ALPHA);
    bgl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA_ARB, GL_SRC_ALPHA);
    bgl.TexEnvi(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 1);
    GL_SelectTexture(0);
}

void SetVertexColour(const materialStage_t* stage, const float colour[4], const unsigned char* p) {
    bgl.ColorPointer(4, GL_UNSIGNED_BYTE, DRAWVERT_STRIDE, p + 56);
    bgl.EnableClientState(GL_COLOR_ARRAY);
    // Multiplies the texture by one minus the vertex colour: a vertex channel of 0.25 lets 0.75 of
    // the texture through. This combine is set on unit 0 and lasts until ClearVertexColour
    // restores GL_MODULATE.
    if (stage->vertexColor == VERTEXCOLOR_INVERSE_MODULATE) {
        GL_TexEnv(GL_COMBINE_ARB);
        bgl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
        bgl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB_ARB, GL_TEXTURE);
        bgl.TexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB_ARB, GL_PRIMARY_COLOR_ARB);
        bgl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB_ARB, GL_SRC_COLOR);
        bgl.TexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB_ARB, GL_ONE_MINUS_SRC_COLOR);
        bgl.TexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE_ARB, 1);
    }
    // The primary colour now comes from the vertices, so the stage's own colour needs a second
    // unit. Pure white would change nothing, and unit 1 is then left alone.
    if (colour[0] != 1.0f || colour[1] != 1.0f || colour[2] != 1.0f || colour[3] != 1.0f) {
        SetUnitOneColour(colour);
    }
}

// Resets unit 1 even when the stage colour was white and never used it, so the caller need not
// remember which case applied.
void ClearVertexColour() {
    bgl.DisableClientState(GL_COLOR_ARRAY);
    GL_SelectTexture(1);
    GL_TexEnv(GL_MODULATE);
    vxImage::UnbindCurrentUnit();
    GL_SelectTexture(0);
    GL_TexEnv(GL_MODULATE);
}

// Whether the stage is drawn at all and, through colour, with what.
bool StageIsDrawn(const materialStage_t* stage, const float* regs, float colour[4]) {
    // colour is filled only after the tests on condition, lighting and blend have passed, so a
    // caller must not read it after a false result.
    if (regs[stage->conditionRegister] == 0.0f) {
        return false;
    }
    const bool ambient = stage->lighting == LIGHTING_AMBIENT;
    if (LightHackMode() ? !ambient && stage->lighting != LIGHTING_DIFFUSE : !ambient) {
        return false;
    }
    const uint32_t blend =
        static_cast<uint32_t>(stage->drawStateBits) & (GLSTATE_SRCBLEND_BITS | GLSTATE_DSTBLEND_BITS);
    // Blending with zero times source plus one times destination leaves the picture as it is, so
    // drawing such a stage would be wasted work.
    if (blend == (GLSTATE_SRCBLEND_ZERO | GLSTATE_DSTBLEND_ONE) || stage->programStage) {
        return false;
    }
    for (int i = 0; i < 4; i++) {
        colour[i] = regs[stage->color[i]];
    }
    // Adding black, or in the next test alpha blending at zero opacity, changes nothing either.
    // These tests look at the stage colour, not the image, and spare faded stages their texture
    // setup and draw call.
    if (blend == (GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ONE) && colour[0] <= 0.0f && colour[1] <= 0.0f &&
        colour[2] <= 0.0f) {
        return false;
    }
    if (blend == (GLSTATE_SRCBLEND_SRC_ALPHA | GLSTATE_DSTBLEND_ONE_MINUS_SRC_ALPHA) && colour[3] <= 0.0f) {
        return false;
    }
    return true;
}

void DrawShaderStage(const drawSurf_t* surf, const materialStage_t* stage, const float colour[4],
                     const unsigned char* p) {
    const vxMaterial* material = surf->material;
    if (stage->vertexColor == VERTEXCOLOR_IGNORE) {
        bgl.Color4fv(colour);
    } else {
        SetVertexColour(stage, colour, p);
    }
    RB_BindVariableStageImage(&stage->texture, surf->registers);
    if (stage->drawStateBits == STATE_SIMPLE_PASS_MARKER) {
        // An interaction stage the material also counts as ambient: added over what is there.
        const uint32_t add = GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ONE;
        // RB_DrawViewPasses sets depthFunction to an equal test, which needs exactly the depth
        // laid down earlier. Polygon-offset materials leave it out and use the default depth test.
        GL_State((material->GetMaterialFlags() & MATERIAL_POLYGONOFFSET) ? add : backEnd.depthFunction | add);
    } else {
        GL_State(static_cast<uint32_t>(stage->drawStateBits));
    }
    RB_PrepareStageTexturing(stage, surf, p);
    RB_DrawElementsWithCounters(surf->geometry);
    RB_FinishStageTexturing(stage, surf, p);
    if (stage->vertexColor != VERTEXCOLOR_IGNORE) {
        ClearVertexColour();
    }
}

void RB_T_RenderShaderPasses(const drawSurf_t* surf) {
    const vxMaterial* material = surf->material;
    const bool hack = LightHackMode();
    // Materials without stages of the wanted kind return before matrices or scissor are touched,
    // so currentEntity keeps describing what is really loaded.
    if ((hack ? material->GetNumStages() == 0 : material->GetNumAmbientStages() == 0) || material->portalSky) {
        return;
    }
    if (surf->viewEntity != backEnd.currentEntity) {
        qgl.LoadMatrixf(surf->viewEntity->modelViewMatrix);
        // Assigned before RB_SetProgramEnvironmentSpace, which takes no surface and so has to find
        // its entity in shared state.
        backEnd.currentEntity = surf->viewEntity;
        if (glConfig.ARBVertexProgramAvailable) {
            RB_SetProgramEnvironmentSpace();
        }
    }
    SetSurfaceScissor(surf);
    const triSurf_t* tri = surf->geometry;
    if (!tri->numIndexes) {
        return;
    }
    if (!tri->ambientCache) {
        common->Printf("RB_T_RenderShaderPasses: !tri->ambientCache\n");
        return;
    }
    GL_Cull(material->GetCullType());
    const bool offset = (material->GetMaterialFlags() & MATERIAL_POLYGONOFFSET) != 0;
    if (offset) {
        EnableMaterialPolygonOffset(material);
    }
    // Entered once around all the stages, so they share the same projection and depth range, and
    // left after the last one.
    const bool hacked = EnterDepthHacks(surf);
    const auto* p = static_cast<const unsigned char*>(vertexCache.Position(tri->ambientCache));
    SetVertexArrays(p);
    for (int i = 0; i < material->GetNumStages(); i++) {
        const materialStage_t* stage = material->GetStage(i);
        float colour[4];
        if (StageIsDrawn(stage, surf->registers, colour)) {
            DrawShaderStage(surf, stage, colour, p);
        }
    }
    if (offset) {
        qgl.Disable(GL_POLYGON_OFFSET_FILL);
    }
    if (hacked) {
        RB_LeaveDepthHack();
    }
}

// Does not record the rectangle in backEnd.currentScissor; callers do that themselves.
void Scissor(const vxScreenRect& rect, int xOffset, int yOffset) {
    const vxScreenRect& vp = backEnd.currentView->viewport;
    qgl.Scissor(xOffset + vp.x1 + rect.x1, yOffset + vp.y1 + rect.y1, rect.x2 + 1 - rect.x1, rect.y2 + 1 - rect.y1);
}

}  // namespace

void RB_BeginDrawingView() {
    const viewDef_t* view = backEnd.currentView;
    qgl.MatrixMode(GL_PROJECTION);
    qgl.LoadMatrixf(view->projectionMatrix);
    qgl.MatrixMode(GL_MODELVIEW);
    const vxScreenRect& vp = view->viewport;
    qgl.Viewport(tr.viewportOffset[0] + vp.x1, tr.viewportOffset[1] + vp.y1, vp.x2 + 1 - vp.x1, vp.y2 + 1 - vp.y1);
    Scissor(view->scissor, tr.viewportOffset[0], tr.viewportOffset[1]);
    backEnd.currentScissor = view->scissor;
    // glClear obeys the depth write mask and the stencil mask, so both are set before the clear
    // below; a mask left over from earlier drawing would keep old values in the buffers.
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
    if (IsWorldView(view)) {
        bgl.StencilMask(255);
        // Clears to the middle of the stencil range, leaving room to count both up and down: 8
        // bits give 1 << 7 = 128. Without a stencil buffer the value is 0.
        bgl.ClearStencil(glConfig.stencilBits > 0 ? 1 << (glConfig.stencilBits - 1) : 0);
        qgl.Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        qgl.Enable(GL_DEPTH_TEST);
    } else {
        qgl.Disable(GL_DEPTH_TEST);
        qgl.Disable(GL_STENCIL_TEST);
    }
    // An impossible cached mode makes the next GL_Cull set the real GL state instead of trusting
    // what was remembered from before the view.
    glState.cullMode = -1;
    GL_Cull(CT_FRONT_SIDED);
}

// Finds the brightest light colour channel and, when it exceeds what the renderer can show, splits
// r_lightScale into a dimmed lightScale and an overBright to make up for it. With r_lightScale 2,
// a register of 1.5 and a limit of 1, the largest value is 3: overBright is 3, lightScale 2/3, and
// their product is 2 again.
void RB_DetermineLightScale() {
    float largest = 1.0f;
    for (const viewLight_t* light = backEnd.currentView->lightChain; light; light = light->next) {
        // Lights with no surfaces on these three chains are left out, so they cannot darken the
        // view for the rest.
        if (!light->litNoSelfShadow && !light->litShadowed && !light->litTranslucent) {
            continue;
        }
        const vxMaterial* shader = light->lightShader;
        if (!shader || !light->registers) {
            continue;
        }
        for (int i = 0; i < shader->GetNumStages(); i++) {
            const materialStage_t* stage = shader->GetStage(i);
            for (int c = 0; c < 3; c++) {
                const float v = light->registers[stage->color[c]] * r_lightScale.GetFloat();
                if (v > largest) {
                    largest = v;
                }
            }
        }
    }
    backEnd.counters.reportedLightScale = largest;
    const float maxLight = tr.backEndRendererMaxLight;
    if (largest <= maxLight) {
        backEnd.lightScale = r_lightScale.GetFloat();
        backEnd.overBright = 1.0f;
    } else {
        backEnd.overBright = largest / maxLight;
        backEnd.lightScale = maxLight * r_lightScale.GetFloat() / largest;
    }
}

void RB_ApplyLightScale() {
    const viewDef_t* view = backEnd.currentView;
    if (r_useScissor.GetBool()) {
        Scissor(view->scissor, 0, 0);
        backEnd.currentScissor = view->scissor;
    }
    // Replaces the model-view matrix without saving it, while the projection is pushed and popped.
    // RB_DrawShaderPasses clears currentEntity, so its first surface loads its own matrix again.
    bgl.LoadIdentity();
    qgl.MatrixMode(GL_PROJECTION);
    bgl.PushMatrix();
    bgl.LoadIdentity();
    bgl.Ortho(0, 1, 0, 1, -1, 1);
    // Source times destination twice over: each pass at most doubles the picture.
    GL_State(GLSTATE_SRCBLEND_DST_COLOR | GLSTATE_DSTBLEND_SRC_COLOR);
    GL_Cull(CT_TWO_SIDED);
    vxImage::UnbindCurrentUnit();
    qgl.Disable(GL_DEPTH_TEST);
    qgl.Disable(GL_STENCIL_TEST);
    float reached = 1.0f;
    // An overBright of 3 takes two quads: the first at full colour doubles the picture, and the
    // second at 1.5 * 0.5 = 0.75 multiplies it by 1.5. An overBright within the tolerance of 1
    // draws nothing.
    while (std::fabs(reached - backEnd.overBright) > LIGHT_SCALE_TOLERANCE) {
        const float step = backEnd.overBright / reached;
        float c;
        if (step > LIGHT_SCALE_STEP) {
            c = 1.0f;
            reached *= 2.0f;
        } else {
            c = step * 0.5f;
            reached *= step;
        }
        bgl.Color3f(c, c, c);
        qgl.Begin(GL_QUADS);
        bgl.Vertex2f(0, 0);
        bgl.Vertex2f(0, 1);
        bgl.Vertex2f(1, 1);
        bgl.Vertex2f(1, 0);
        qgl.End();
    }
    bgl.PopMatrix();
    qgl.Enable(GL_DEPTH_TEST);
    qgl.MatrixMode(GL_MODELVIEW);
    GL_Cull(CT_FRONT_SIDED);
}

void RB_FillDepthBuffer(drawSurf_t** surfaces, int count) {
    const bool clipPlane = backEnd.currentView->clipPlaneCount != 0;
    qgl.Disable(GL_BLEND);
    if (clipPlane) {
        // Unit 1 cuts away what lies behind a mirror's plane: S from the plane, T fixed.
        GL_SelectTexture(1);
        imageManager->alphaNotchImage->Bind();
        bgl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        qgl.Enable(GL_TEXTURE_GEN_S);
        qgl.TexCoord2f(1.0f, 0.5f);
        GL_SelectTexture(0);
    }
    imageManager->whiteImage->Bind();
    bgl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    GL_State(0);
    RB_RenderDrawSurfListWithFunction(surfaces, count, RB_T_FillDepthBuffer);
    // Unit 1 is emptied and its generated coordinate switched off, or the plane cut would carry on
    // into the passes that follow.
    if (clipPlane) {
        GL_SelectTexture(1);
        vxImage::UnbindCurrentUnit();
        qgl.Disable(GL_TEXTURE_GEN_S);
        GL_SelectTexture(0);
    }
    qgl.Enable(GL_BLEND);
}

// Returns how many surfaces were dealt with, so the caller can draw the rest later. With 10
// surfaces and the first post-process one at index 7 it returns 7, and a second call gets the last
// 3.
int RB_DrawShaderPasses(drawSurf_t** surfaces, int count) {
    const viewDef_t* view = backEnd.currentView;
    const bool world = IsWorldView(view);
    if (world && r_skipAmbient.GetBool()) {
        // Reporting the full count tells the caller nothing is left, so no second call follows.
        return count;
    }
    if (count > 0 && surfaces[0]->material->GetSort() >= SORT_POST_PROCESS) {
        if (r_skipPostProcess.GetBool()) {
            return 0;
        }
        if (world) {
            const vxScreenRect& vp = view->viewport;
            // Copies the finished picture for post-process materials to read. In the second call
            // this happens after fog and blend lights, so the copy contains them.
            imageManager->currentRenderImage->CopyFramebuffer(vp.x1, vp.y1, vp.x2 + 1 - vp.x1, vp.y2 + 1 - vp.y1, true);
        }
        backEnd.renderCopied = true;
    }
    GL_SelectTexture(1);
    vxImage::UnbindCurrentUnit();
    GL_SelectTexture(0);
    bgl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    backEnd.currentEntity = nullptr;
    int i = 0;
    for (; i < count; i++) {
        const drawSurf_t* surf = surfaces[i];
        const vxMaterial* material = surf->material;
        if (material->suppressInSubview) {
            continue;
        }
        // In an x-ray view, surfaces that belong to an entity are drawn only when its xrayIndex
        // matches; those with no entity, which fail the null test, are drawn as usual.
        if (view->isXray && surf->viewEntity->entity &&
            surf->viewEntity->entity->parms.xrayIndex != XRAY_VISIBLE_INDEX) {
            continue;
        }
        if (material->GetSort() >= SORT_POST_PROCESS && !backEnd.renderCopied) {
            // Stops at the first post-process surface until the picture has been copied. Whatever
            // follows waits too, so the list has to be ordered by sort value for ordinary surfaces
            // to be drawn now.
            break;
        }
        RB_T_RenderShaderPasses(surf);
    }
    // A colour array leaves GL's current colour undefined after drawing, so white is set for later
    // code that does not choose one.
    bgl.Color3f(1, 1, 1);
    GL_Cull(CT_FRONT_SIDED);
    return i;
}

void RB_DrawViewPasses() {
    const viewDef_t* view = backEnd.currentView;
    // Makes later passes shade only the fragments whose depth the pre-pass stored, so hidden
    // surfaces receive no light.
    backEnd.depthFunction = GLSTATE_DEPTHFUNC_EQUAL;
    RB_BeginDrawingView();
    RB_DetermineLightScale();
    if (IsWorldView(view)) {
        RB_FillDepthBuffer(view->surfaces, view->numSurfaces);
    }
    if (!r_noLight.GetBool() || simpleLightingMode) {
        // "glsl" chosen with its programs linked draws through its own loop (and the shadow
        // maps); otherwise the GLSL choice shares the ARB2 loop.
        if (tr.backEndRenderer == BE_GLSL) {
            R_LinkPendingGLSLPrograms();
        }
        if (tr.backEndRenderer == BE_ARB) {
            RB_ARB_DrawInteractions();
        } else if (RB_GLSL_PathActive()) {
            RB_GLSL_DrawInteractions();
        } else {
            RB_ARB2_DrawInteractions();
        }
    }
    // Lets all fragments through the stencil test, since the light passes may leave a comparison
    // set that would mask out parts of the shader passes.
    bgl.StencilFunc(GL_ALWAYS, 128, 255);
    if (backEnd.overBright != 1.0f && !r_skipLightScale.GetBool()) {
        RB_ApplyLightScale();
    }
    // Fog and blend lights go between the two calls: they cover the ordinary surfaces first, and
    // the post-process surfaces then work on the fogged picture.
    const int drawn = RB_DrawShaderPasses(view->surfaces, view->numSurfaces);
    RB_DrawFogAndBlendLights();
    if (drawn < view->numSurfaces) {
        RB_DrawShaderPasses(view->surfaces + drawn, view->numSurfaces - drawn);
    }
    RB_RenderDebugTools(view->surfaces, view->numSurfaces);
}
