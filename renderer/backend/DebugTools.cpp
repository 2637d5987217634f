// The back end's diagnostic overlay over a 3D view: wireframes, vertex and tangent-space
// shading, normals, open edges, entity boxes, light volumes, shadow silhouettes, texture
// vectors and the queued debug lines, texts and polygons, each switched on by its console
// variable. Immediate-mode GL throughout, except the wireframes, which reuse the surface loop.
#include "core/geometry/DrawVert.h"
#include "core/lib/Color.h"
#include "core/lib/Str.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/GLimp.h"
#include "framework/System.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/BackEndGL.h"
#include "renderer/backend/DebugDiagnostics.h"
#include "renderer/backend/DebugTables.h"
#include "renderer/backend/DebugToolsGL.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/TraceDisplay.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/EntityFrontEnd.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"

// Draws diagnostic views over an already set up 3D view, with RB_RenderDebugTools testing the
// console variables in a fixed order and handing one surface list to tool after tool, so later
// tools land on top of earlier ones. Many surface tools go through DrawEachSurface, which loads a
// surface's matrix and then calls a small function that emits its triangles or lines in the
// surface's own space. The tools share GL's state and the backEnd record of current view, entity
// and scissor, so each sets the state it relies on before drawing. The entry points in this table
// are fetched by RB_LoadDebugToolsGL, which has to run before a tool reads them.
debugToolsGL_t tgl;

// The flag goes up before the lookups and stays up whatever they return, so there is one attempt
// per run. An entry point that is not found stays null, which is why the tools below test a
// pointer before calling through it. The first call therefore has to come when the lookups can
// succeed.
void RB_LoadDebugToolsGL() {
    if (tgl.loaded) {
        return;
    }
    tgl.loaded = true;
    tgl.Color4ubv = reinterpret_cast<decltype(tgl.Color4ubv)>(GLimp_ExtensionPointer("glColor4ubv"));
    tgl.ArrayElement = reinterpret_cast<decltype(tgl.ArrayElement)>(GLimp_ExtensionPointer("glArrayElement"));
    tgl.PushAttrib = reinterpret_cast<decltype(tgl.PushAttrib)>(GLimp_ExtensionPointer("glPushAttrib"));
    tgl.PopAttrib = reinterpret_cast<decltype(tgl.PopAttrib)>(GLimp_ExtensionPointer("glPopAttrib"));
    tgl.StencilOp = reinterpret_cast<decltype(tgl.StencilOp)>(GLimp_ExtensionPointer("glStencilOp"));
    tgl.DrawPixels = reinterpret_cast<decltype(tgl.DrawPixels)>(GLimp_ExtensionPointer("glDrawPixels"));
    tgl.RasterPos2f = reinterpret_cast<decltype(tgl.RasterPos2f)>(GLimp_ExtensionPointer("glRasterPos2f"));
}

namespace {

// Ordinary alpha blending: a colour with alpha 0.5 covers half of what is on screen, so the scene
// still shows through the tinted triangles.
const uint32_t BLENDED = GLSTATE_SRCBLEND_SRC_ALPHA | GLSTATE_DSTBLEND_ONE_MINUS_SRC_ALPHA;

void Vertex(const vxVec3& v) { bgl.Vertex3fv(v.ToFloatPtr()); }

void Colour4(float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    bgl.Color4fv(c);
}

// No texture-coordinate array and no texture on the current unit.
void PlainSetUp() {
    bgl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    vxImage::UnbindCurrentUnit();
}

// The scissor rectangle is relative to the viewport and its far corner is inclusive, hence the
// added origin and the + 1: x1 = 0 and x2 = 639 give a width of 640. The backEnd record is changed
// together with GL so that the two agree.
void MakeViewScissorCurrent() {
    const viewDef_t* view = backEnd.currentView;
    backEnd.currentScissor = view->scissor;
    const vxScreenRect& vp = view->viewport;
    const vxScreenRect& s = view->scissor;
    qgl.Scissor(vp.x1 + s.x1, vp.y1 + s.y1, s.x2 + 1 - s.x1, s.y2 + 1 - s.y1);
}

// What the line tools put back: depth test on, no line offset, full depth range, front faces.
void RestoreAfterLines() {
    qgl.Enable(GL_DEPTH_TEST);
    qgl.Disable(GL_POLYGON_OFFSET_LINE);
    bgl.DepthRange(0.0, 1.0);
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
    GL_Cull(CT_FRONT_SIDED);
}

bool HasVerts(const drawSurf_t* surf) { return surf->geometry && surf->geometry->verts; }

// The index counts places in the triangle list, not vertices: corner k of triangle n is n * 3 + k.
// Nothing is range checked, so callers stay below numIndexes and test HasVerts first.
const vxVec3& Pos(const triSurf_t* tri, int index) { return tri->verts[tri->indexes[index]].position; }

typedef void (*surfaceTool_t)(const drawSurf_t* surf, const triSurf_t* tri);

// The walk the surface tools share: each given surface that has vertices, in order, with its
// model-view matrix and scissor made current.
void DrawEachSurface(drawSurf_t** surfaces, int count, surfaceTool_t tool) {
    for (int i = 0; i < count; i++) {
        const drawSurf_t* surf = surfaces[i];
        if (!HasVerts(surf)) {
            continue;
        }
        // The matrix has to be loaded before the tool runs, because GL accepts no matrix change
        // between Begin and End. For the same reason each tool opens and closes its own Begin and
        // End per surface instead of one pair around the walk.
        RB_LoadSurfaceSpace(surf);
        tool(surf, surf->geometry);
    }
}

void TexturePolarityTriangles(const drawSurf_t*, const triSurf_t* tri) {
    qgl.Begin(GL_TRIANGLES);
    for (int j = 0; j + 2 < tri->numIndexes; j += 3) {
        const vxDrawVert& a = tri->verts[tri->indexes[j]];
        const vxDrawVert& b = tri->verts[tri->indexes[j + 1]];
        const vxDrawVert& c = tri->verts[tri->indexes[j + 2]];
        // Twice the signed area of the triangle in texture space; the sign tells whether the
        // mapping is mirrored. Texture coordinates (0,0), (1,0), (0,1) give 1 * 1 - 0 * 0 = 1 and
        // draw green, while swapping the last two gives -1 and draws red.
        const float area = (b.texCoord.x - a.texCoord.x) * (c.texCoord.y - a.texCoord.y) -
                           (b.texCoord.y - a.texCoord.y) * (c.texCoord.x - a.texCoord.x);
        // Blue marks triangles with almost no texture area, whose sign means little. The limit is
        // absolute, so a very small but sound mapping turns blue too: two perpendicular texture
        // edges of 0.005 give 0.000025.
        if (vxMath::Fabs(area) < 0.0001f) {
            Colour4(0, 0, 1, 0.5f);
        } else if (area < 0.0f) {
            Colour4(1, 0, 0, 0.5f);
        } else {
            Colour4(0, 1, 0, 0.5f);
        }
        Vertex(a.position);
        Vertex(b.position);
        Vertex(c.position);
    }
    qgl.End();
}

void ShowTexturePolarity(drawSurf_t** surfaces, int count) {
    PlainSetUp();
    qgl.Disable(GL_STENCIL_TEST);
    GL_State(BLENDED);
    bgl.Color3f(1, 1, 1);
    DrawEachSurface(surfaces, count, TexturePolarityTriangles);
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
}

void TangentSpaceTriangles(const drawSurf_t*, const triSurf_t* tri) {
    const int which = r_showTangentSpace.GetInteger();
    qgl.Begin(GL_TRIANGLES);
    for (int j = 0; j < tri->numIndexes; j++) {
        const vxDrawVert& v = tri->verts[tri->indexes[j]];
        // Value 1 shows the first tangent, 2 the second, and any other nonzero value the normal.
        const vxVec3& d = which == 1 ? v.tangents[0] : which == 2 ? v.tangents[1] : v.normal;
        // Moves each component from -1..1 to 0..1 so that it can be shown as a colour: the
        // direction (0, 0, 1) becomes (0.5, 0.5, 1), a light blue. Without the shift, negative
        // components would clamp to black.
        Colour4(0.5f * (d.x + 1.0f), 0.5f * (d.y + 1.0f), 0.5f * (d.z + 1.0f), 0.5f);
        Vertex(v.position);
    }
    qgl.End();
}

void ShowTangentSpace(drawSurf_t** surfaces, int count) {
    PlainSetUp();
    qgl.Disable(GL_STENCIL_TEST);
    GL_State(BLENDED);
    DrawEachSurface(surfaces, count, TangentSpaceTriangles);
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
}

void VertexColorTriangles(const drawSurf_t*, const triSurf_t* tri) {
    qgl.Begin(GL_TRIANGLES);
    for (int j = 0; j < tri->numIndexes; j++) {
        const vxDrawVert& v = tri->verts[tri->indexes[j]];
        // Where GL has no such entry point the triangles are still drawn, in whatever colour is
        // current.
        if (tgl.Color4ubv) {
            tgl.Color4ubv(v.color);
        }
        Vertex(v.position);
    }
    qgl.End();
}

void ShowVertexColor(drawSurf_t** surfaces, int count) {
    PlainSetUp();
    qgl.Disable(GL_STENCIL_TEST);
    GL_State(0);
    DrawEachSurface(surfaces, count, VertexColorTriangles);
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
}

void ShowTris(drawSurf_t** surfaces, int count) {
    const int mode = r_showTris.GetInteger();
    PlainSetUp();
    qgl.Disable(GL_TEXTURE_2D);
    qgl.Disable(GL_STENCIL_TEST);
    bgl.Color3f(1, 1, 1);
    GL_State(GLSTATE_POLYMODE_LINE);
    // Mode 1 keeps the depth test and so shows visible lines only. Mode 3 shows front and back
    // faces through everything, and any other nonzero value shows front faces through everything.
    // RestoreAfterLines undoes all three.
    if (mode == 1) {
        // Only what is visible, pulled towards the eye so that the lines win over the fill.
        bgl.PolygonOffset(-1.0f, -2.0f);
        qgl.Enable(GL_POLYGON_OFFSET_LINE);
    } else if (mode == 3) {
        GL_Cull(CT_TWO_SIDED);
        qgl.Disable(GL_DEPTH_TEST);
    } else {
        GL_Cull(CT_FRONT_SIDED);
        qgl.Disable(GL_DEPTH_TEST);
    }
    RB_RenderDrawSurfListWithFunction(surfaces, count, RB_T_RenderTriangleSurface);
    RestoreAfterLines();
}

// The material is tested for null as well, since the walk that uses this does not go through
// DrawEachSurface and has no other filter.
bool HasUnsmoothedTangents(const drawSurf_t* surf) {
    return HasVerts(surf) && surf->material && surf->material->unsmoothedTangents;
}

void ShowUnsmoothedTangents(drawSurf_t** surfaces, int count) {
    PlainSetUp();
    qgl.Disable(GL_STENCIL_TEST);
    GL_State(BLENDED);
    Colour4(0, 1, 0, 0.5f);
    for (int i = 0; i < count; i++) {
        const drawSurf_t* surf = surfaces[i];
        if (!HasUnsmoothedTangents(surf)) {
            continue;
        }
        RB_LoadSurfaceSpace(surf);
        const triSurf_t* tri = surf->geometry;
        qgl.Begin(GL_TRIANGLES);
        for (int j = 0; j < tri->numIndexes; j++) {
            Vertex(Pos(tri, j));
        }
        qgl.End();
    }
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
}

// Traces from just in front of the main view's eye and queues the hit's model and material names.
bool LabelSurfaceUnderCrosshair() {
    const viewDef_t* mainView = tr.primaryView;
    vxRenderWorld* world = tr.primaryWorld;
    if (!mainView || !world) {
        return false;
    }
    const renderView_t& rv = mainView->renderView;
    // The view's first axis points forward, so the trace covers the stretch from 16 to 1016 units
    // ahead of the eye. Anything nearer than 16 units is passed over.
    const vxVec3 start = rv.viewOrigin + rv.viewAxis[0] * 16.0f;
    const vxVec3 end = start + rv.viewAxis[0] * 1000.0f;
    modelTrace_t trace;
    if (!world->TraceAll(trace, start, end, false, false, 0.0f)) {
        return false;
    }
    if (trace.entity && trace.entity->hModel) {
        // The model name is raised 12 units along the view's up axis, as the material name below
        // is placed at the hit point itself and the two would otherwise overlap.
        world->DrawText(trace.entity->hModel->Name(), trace.point + rv.viewAxis[2] * 12.0f, 0.35f, colorRed,
                        rv.viewAxis, 1, 0, false);
    }
    if (trace.material) {
        world->DrawText(trace.material->GetName(), trace.point, 0.35f, colorBlue, rv.viewAxis, 1, 0, false);
    }
    return true;
}

void ShowSurfaceInfo() {
    // The trace and the label are made before any GL state changes, as a miss changes none.
    if (!LabelSurfaceUnderCrosshair()) {
        return;
    }
    PlainSetUp();
    qgl.Disable(GL_TEXTURE_2D);
    qgl.Disable(GL_STENCIL_TEST);
    bgl.Color3f(1, 1, 1);
    GL_State(GLSTATE_POLYMODE_LINE);
    bgl.PolygonOffset(-1.0f, -2.0f);
    qgl.Enable(GL_POLYGON_OFFSET_LINE);
    RestoreAfterLines();
}

// Whether some triangle holds the edge b -> a, the reverse of a -> b.
bool HasReverseEdge(const triSurf_t* tri, int a, int b) {
    for (int k = 0; k + 2 < tri->numIndexes; k += 3) {
        const int32_t* t = tri->indexes + k;
        for (int e = 0; e < 3; e++) {
            if (t[e] == b && t[(e + 1) % 3] == a) {
                return true;
            }
        }
    }
    return false;
}

// Two tests of openness are drawn in turn: yellow for edges without a reverse in the index list,
// then red for those the silhouette data records as one-sided. ShowEdges turns the depth test off,
// so where both apply the later red line covers the yellow one.
void EdgeLines(const drawSurf_t*, const triSurf_t* tri) {
    bgl.Color3f(1, 1, 0);
    qgl.Begin(GL_LINES);
    for (int j = 0; j + 2 < tri->numIndexes; j += 3) {
        for (int e = 0; e < 3; e++) {
            const int a = tri->indexes[j + e];
            const int b = tri->indexes[j + (e + 1) % 3];
            if (!HasReverseEdge(tri, a, b)) {
                Vertex(tri->verts[a].position);
                Vertex(tri->verts[b].position);
            }
        }
    }
    qgl.End();
    if (tri->numSilEdges > 0 && tri->silEdges) {
        const int numPlanes = tri->numIndexes / 3;
        bgl.Color3f(1, 0, 0);
        qgl.Begin(GL_LINES);
        for (int j = 0; j < tri->numSilEdges; j++) {
            const silEdge_t& edge = tri->silEdges[j];
            // The triangles' planes are numbered from 0 to numPlanes - 1, so a plane number equal
            // to numPlanes stands for a side with no triangle. With 12 indexes there are 4 planes,
            // 0 to 3, and an edge naming plane 4 is open.
            if (edge.plane1 == numPlanes || edge.plane2 == numPlanes) {
                Vertex(tri->verts[edge.vert1].position);
                Vertex(tri->verts[edge.vert2].position);
            }
        }
        qgl.End();
    }
}

void ShowEdges(drawSurf_t** surfaces, int count) {
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
    PlainSetUp();
    qgl.Disable(GL_DEPTH_TEST);
    DrawEachSurface(surfaces, count, EdgeLines);
    qgl.Enable(GL_DEPTH_TEST);
}

// Draws each number at once rather than queueing it, so a mesh with thousands of vertices is not
// cut off by the 512 entries of the debug text table.
void NumberGeometry(drawSurf_t** surfaces, int count) {
    const vxMat3& axis = backEnd.currentView->renderView.viewAxis;
    // The labels are laid out along the view's axes, which are world directions, so world space is
    // loaded once here and each position is converted with the entity's model matrix instead of
    // loading the surface's matrix.
    RB_LoadWorldSpace();
    for (int i = 0; i < count; i++) {
        const drawSurf_t* surf = surfaces[i];
        if (!HasVerts(surf)) {
            continue;
        }
        const triSurf_t* tri = surf->geometry;
        const float* modelMatrix = surf->viewEntity->modelMatrix;
        vxVec3 at;
        for (int j = 0; j < tri->numVerts; j++) {
            const vxDrawVert& v = tri->verts[j];
            // The label sits one tangent length to the side and a little off the surface, clear of
            // the vertex and of the normal line drawn from it.
            R_LocalPointToGlobal(modelMatrix, v.position + v.tangents[0] + v.normal * 0.2f, at);
            RB_DrawStrokeText(FormatTempString("%d", j), at, 0.01f, colorWhite, axis, 1);
        }
        for (int j = 0; j + 2 < tri->numIndexes; j += 3) {
            const vxVec3 centre = (Pos(tri, j) + Pos(tri, j + 1) + Pos(tri, j + 2)) * (1.0f / 3.0f);
            // Triangle numbers stand at the centre, lifted along the first corner's normal. The
            // number is the index position divided by three, so the triangle starting at index 6
            // is labelled 2.
            R_LocalPointToGlobal(modelMatrix, centre + tri->verts[tri->indexes[j]].normal * 0.2f, at);
            RB_DrawStrokeText(FormatTempString("%d", j / 3), at, 0.01f, colorCyan, axis, 1);
        }
    }
}

void NormalLines(const drawSurf_t*, const triSurf_t* tri) {
    const float length = vxMath::Fabs(r_showNormals.GetFloat());
    qgl.Begin(GL_LINES);
    for (int j = 0; j < tri->numVerts; j++) {
        const vxDrawVert& v = tri->verts[j];
        bgl.Color3f(0, 0, 1);
        Vertex(v.position);
        Vertex(v.position + v.normal * length);
        bgl.Color3f(1, 0, 0);
        Vertex(v.position);
        Vertex(v.position + v.tangents[0] * length);
        bgl.Color3f(0, 1, 0);
        Vertex(v.position);
        Vertex(v.position + v.tangents[1] * length);
    }
    qgl.End();
}

void ShowNormals(drawSurf_t** surfaces, int count) {
    GL_State(GLSTATE_POLYMODE_LINE);
    PlainSetUp();
    qgl.Disable(GL_STENCIL_TEST);
    if (r_debugLineDepthTest.GetBool()) {
        qgl.Enable(GL_DEPTH_TEST);
    } else {
        qgl.Disable(GL_DEPTH_TEST);
    }
    DrawEachSurface(surfaces, count, NormalLines);
    if (r_showNormals.GetFloat() < 0.0f) {
        NumberGeometry(surfaces, count);
    }
    qgl.Enable(GL_STENCIL_TEST);
}

void ShowViewEntitys() {
    const viewDef_t* view = backEnd.currentView;
    // Value 2 only prints the entity numbers to the console, and it returns before any GL state is
    // touched.
    if (r_showViewEntitys.GetInteger() == 2) {
        common->Printf("view entities: ");
        for (const viewEntity_t* ve = view->entityChain; ve; ve = ve->next) {
            if (ve->entity) {
                common->Printf("%i ", ve->entity->index);
            }
        }
        common->Printf("\n");
        return;
    }
    PlainSetUp();
    qgl.Disable(GL_TEXTURE_2D);
    qgl.Disable(GL_STENCIL_TEST);
    bgl.Color3f(1, 1, 1);
    GL_State(GLSTATE_POLYMODE_LINE);
    GL_Cull(CT_TWO_SIDED);
    qgl.Disable(GL_DEPTH_TEST);
    qgl.Disable(GL_SCISSOR_TEST);
    for (const viewEntity_t* ve = view->entityChain; ve; ve = ve->next) {
        // The matrix is loaded directly here, so currentEntity has to be set with it; the back
        // end's record would otherwise name an entity whose matrix GL no longer holds.
        qgl.LoadMatrixf(ve->modelViewMatrix);
        backEnd.currentEntity = ve;
        vxRenderEntityLocal* def = ve->entity;
        // A view entity can come without a render entity, and then it has no bounds to outline.
        if (!def) {
            continue;
        }
        // Yellow is the entity's reference bounds and white, drawn afterwards, the bounds its
        // dynamic model reports for the current parameters. Both boxes are in the entity's own
        // space, which the matrix above places in the view.
        bgl.Color3f(1, 1, 0);
        RB_OutlineValidBounds(def->referenceBounds);
        bgl.Color3f(1, 1, 1);
        if (vxRenderModel* model = R_EntityDefDynamicModel(def)) {
            RB_OutlineValidBounds(model->Bounds(&def->parms));
        }
    }
    RestoreAfterLines();
}

void ShowTextureVectors(drawSurf_t** surfaces, int count) {
    const float size = r_showTextureVectors.GetFloat();
    GL_State(0);
    PlainSetUp();
    for (int i = 0; i < count; i++) {
        const drawSurf_t* surf = surfaces[i];
        // The face planes are read per triangle below, so a surface without them is skipped whole.
        if (!HasVerts(surf) || !surf->geometry->facePlanes) {
            continue;
        }
        const triSurf_t* tri = surf->geometry;
        RB_LoadSurfaceSpace(surf);
        qgl.Begin(GL_LINES);
        for (int j = 0; j + 2 < tri->numIndexes; j += 3) {
            const vxDrawVert& a = tri->verts[tri->indexes[j]];
            const vxDrawVert& b = tri->verts[tri->indexes[j + 1]];
            const vxDrawVert& c = tri->verts[tri->indexes[j + 2]];
            // The starting point is lifted 0.1 units along the face normal to keep the lines from
            // lying in the triangle's plane.
            const vxVec3 centre =
                (a.position + b.position + c.position) * (1.0f / 3.0f) + tri->facePlanes[j / 3].Normal() * 0.1f;
            const vxVec3 d0 = b.position - a.position;
            const vxVec3 d1 = c.position - a.position;
            const float ds0 = b.texCoord.x - a.texCoord.x;
            const float dt0 = b.texCoord.y - a.texCoord.y;
            const float ds1 = c.texCoord.x - a.texCoord.x;
            const float dt1 = c.texCoord.y - a.texCoord.y;
            const float area = ds0 * dt1 - dt0 * ds1;
            // The area is divided by next. Unlike the polarity view, only an exact zero is left
            // out here, so thinly mapped triangles still get their vectors.
            if (area == 0.0f) {
                continue;
            }
            // Solves d0 = ds0 * t + dt0 * bt and d1 = ds1 * t + dt1 * bt for the directions in
            // which the two texture coordinates grow. With edges (4,0,0) and (0,4,0) mapped to
            // (1,0) and (0,1), the area is 1, t is (4,0,0) and bt is (0,4,0).
            const vxVec3 t = (d0 * dt1 - d1 * dt0) * (1.0f / area);
            const vxVec3 bt = (d1 * ds0 - d0 * ds1) * (1.0f / area);
            bgl.Color3f(1, 0, 0);
            Vertex(centre);
            // The reciprocal square root brings the vector to unit length before scaling, so the
            // lines show direction only and not texture density: for t = (4,0,0) and size 2 the
            // factor is 2 * 0.25 = 0.5 and the line is 2 units long.
            Vertex(centre + t * (size * vxMath::RSqrt(t.LengthSqr())));
            bgl.Color3f(0, 1, 0);
            Vertex(centre);
            Vertex(centre + bt * (size * vxMath::RSqrt(bt.LengthSqr())));
        }
        qgl.End();
    }
}

void ShowDominantTris(drawSurf_t** surfaces, int count) {
    GL_State(0);
    PlainSetUp();
    bgl.PolygonOffset(-1.0f, -2.0f);
    qgl.Enable(GL_POLYGON_OFFSET_LINE);
    for (int i = 0; i < count; i++) {
        const drawSurf_t* surf = surfaces[i];
        if (!HasVerts(surf) || !surf->geometry->dominantTris) {
            continue;
        }
        const triSurf_t* tri = surf->geometry;
        RB_LoadSurfaceSpace(surf);
        bgl.Color3f(1, 1, 0);
        qgl.Begin(GL_LINES);
        for (int j = 0; j < tri->numVerts; j++) {
            // The table has one entry per vertex, naming the other two corners of the triangle
            // chosen for it. The line runs from that triangle's centre to the vertex, so each
            // vertex points at its own triangle.
            const dominantTri_t& dt = tri->dominantTris[j];
            const vxVec3& p = tri->verts[j].position;
            const vxVec3 centre = (p + tri->verts[dt.vert2].position + tri->verts[dt.vert3].position) * (1.0f / 3.0f);
            Vertex(centre);
            Vertex(p);
        }
        qgl.End();
    }
    qgl.Disable(GL_POLYGON_OFFSET_LINE);
}

// The portals of the areas the view's flood reached, over everything.
void ShowPortals() {
    const viewDef_t* view = backEnd.currentView;
    if (!view->world) {
        return;
    }
    RB_LoadWorldSpace();
    vxImage::UnbindCurrentUnit();
    qgl.Disable(GL_DEPTH_TEST);
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
    view->world->DrawVisitedPortals(view);
    qgl.Enable(GL_DEPTH_TEST);
}

// Gives the light's slot in the world's list for printing, or -1 when the view has no world or the
// list does not hold the light. The search is linear, which runs once for each light listed.
int LightDefIndex(const viewDef_t* view, const vxRenderLightLocal* light) {
    if (!view->world) {
        return -1;
    }
    const vxList<vxRenderLightLocal*>& defs = view->world->lightDefs;
    for (int i = 0; i < defs.Num(); i++) {
        if (defs[i] == light) {
            return i;
        }
    }
    return -1;
}

// The silhouette lines of one shadow volume: of each side quad's two triangles, the one with
// exactly one far (odd) vertex holds the near edge as its even pair.
void DrawSilhouetteLines(const drawSurf_t* surf) {
    const triSurf_t* tri = surf->geometry;
    // Index data alone is not enough here: the positions come from the cached shadow vertices, and
    // they are sent by number through ArrayElement, which may be null.
    if (!tri || !tri->shadowCache || !tgl.ArrayElement) {
        return;
    }
    RB_LoadSurfaceSpace(surf);
    // Shadow vertices are 16 bytes apart, four floats each, of which the first three are passed
    // on.
    bgl.VertexPointer(3, GL_FLOAT, 16, vertexCache.Position(tri->shadowCache));
    qgl.Begin(GL_LINES);
    for (int j = 0; j + 2 < tri->numIndexes; j += 3) {
        const int i0 = tri->indexes[j], i1 = tri->indexes[j + 1], i2 = tri->indexes[j + 2];
        if ((i0 & 1) + (i1 & 1) + (i2 & 1) != 1) {
            continue;
        }
        if (i2 & 1) {
            tgl.ArrayElement(i0);
            tgl.ArrayElement(i1);
        } else if (i1 & 1) {
            tgl.ArrayElement(i0);
            tgl.ArrayElement(i2);
        }
    }
    qgl.End();
}

}  // namespace

// Light volumes: 2 fills them in translucent blue, 3 also outlines them; every value lists them.
void RB_DrawLightVolumes() {
    const viewDef_t* view = backEnd.currentView;
    const int mode = r_showLights.GetInteger();
    RB_LoadWorldSpace();
    PlainSetUp();
    qgl.Disable(GL_STENCIL_TEST);
    GL_Cull(CT_TWO_SIDED);
    qgl.Disable(GL_DEPTH_TEST);
    common->Printf("volumes: ");
    int count = 0;
    // The count moves on with the loop, so a light without a volume is still listed and counted,
    // though nothing is drawn for it.
    for (const viewLight_t* vLight = view->lightChain; vLight; vLight = vLight->next, count++) {
        const triSurf_t* volume = vLight->light ? vLight->light->frustumTris : nullptr;
        if (volume && mode > 1) {
            GL_State(BLENDED | GLSTATE_DEPTHMASK);
            Colour4(0, 0, 1, 0.25f);
            // The fill is depth tested, so geometry in front hides it, while the outline below
            // shows through everything. The test is switched for each light because the previous
            // light's outline may have left it off.
            qgl.Enable(GL_DEPTH_TEST);
            RB_RenderTriangleSurface(volume);
        }
        if (volume && mode > 2) {
            GL_State(GLSTATE_POLYMODE_LINE | GLSTATE_DEPTHMASK);
            qgl.Disable(GL_DEPTH_TEST);
            bgl.Color3f(1, 1, 1);
            RB_RenderTriangleSurface(volume);
        }
        const int index = LightDefIndex(view, vLight->light);
        // Brackets mark a light whose volume the view is inside. Three lights could print as:
        // volumes: 3 [7] 12  = 3 total.
        common->Printf(vLight->viewInside ? "[%i] " : "%i ", index);
    }
    RestoreAfterLines();
    common->Printf(" = %i total\n", count);
}

void RB_DrawShadowSilhouettes() {
    RB_LoadDebugToolsGL();
    PlainSetUp();
    qgl.Disable(GL_TEXTURE_2D);
    qgl.Disable(GL_STENCIL_TEST);
    bgl.Color3f(0, 0, 0);
    GL_State(GLSTATE_POLYMODE_LINE);
    GL_Cull(CT_TWO_SIDED);
    qgl.Disable(GL_DEPTH_TEST);
    // The first pass draws the view's surfaces as black wireframe, a dark ground for the red
    // silhouettes that follow.
    RB_RenderDrawSurfListWithFunction(backEnd.currentView->surfaces, backEnd.currentView->numSurfaces,
                                      RB_T_RenderTriangleSurface);

    RB_LoadWorldSpace();
    bgl.Color3f(0.5f, 0, 0);
    // The lines are added to what is on screen, so edges that coincide grow brighter: two lines of
    // 0.5 red give full red.
    GL_State(GLSTATE_DSTBLEND_ONE);
    for (const viewLight_t* vLight = backEnd.currentView->lightChain; vLight; vLight = vLight->next) {
        for (const drawSurf_t* chain : {vLight->shadowsAll, vLight->shadowsOthers}) {
            for (const drawSurf_t* surf = chain; surf; surf = surf->nextInChain) {
                DrawSilhouetteLines(surf);
            }
        }
    }
    qgl.Enable(GL_DEPTH_TEST);
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
    bgl.Color3f(1, 1, 1);
    GL_Cull(CT_FRONT_SIDED);
}

// Draws the twelve edges as a loop at the lowest z, a loop at the highest z and four uprights
// between them. Colour and matrix are the caller's, so the box appears in whichever space is
// loaded.
void RB_OutlineBounds(const vxBounds& b) {
    RB_LoadDebugToolsGL();
    for (int z = 0; z < 2; z++) {
        const float zz = b[z].z;
        qgl.Begin(GL_LINE_LOOP);
        Vertex(vxVec3(b[0].x, b[0].y, zz));
        Vertex(vxVec3(b[0].x, b[1].y, zz));
        Vertex(vxVec3(b[1].x, b[1].y, zz));
        Vertex(vxVec3(b[1].x, b[0].y, zz));
        qgl.End();
    }
    qgl.Begin(GL_LINES);
    for (int x = 0; x < 2; x++) {
        for (int y = 0; y < 2; y++) {
            Vertex(vxVec3(b[x].x, b[y].y, b[0].z));
            Vertex(vxVec3(b[x].x, b[y].y, b[1].z));
        }
    }
    qgl.End();
}

// A cleared box encloses nothing and its corners are no real positions, so it is left out instead
// of being drawn as lines.
void RB_OutlineValidBounds(const vxBounds& bounds) {
    if (!bounds.IsCleared()) {
        RB_OutlineBounds(bounds);
    }
}

// Fills the viewport with the caller's current colour and blending. Without the attribute stack it
// draws nothing, since it could not put back the state it changes.
void RB_CoverViewport() {
    RB_LoadDebugToolsGL();
    if (!tgl.PushAttrib || !tgl.PopAttrib) {
        return;
    }
    // The attribute stack does not hold matrices, so the matrix is saved separately. Both are
    // popped in reverse order at the end, which also leaves GL in the state the back end last
    // recorded.
    bgl.PushMatrix();
    tgl.PushAttrib(GL_ALL_ATTRIB_BITS);
    bgl.LoadIdentity();
    qgl.Disable(GL_TEXTURE_2D);
    qgl.Disable(GL_DEPTH_TEST);
    qgl.Disable(GL_CULL_FACE);
    qgl.Disable(GL_SCISSOR_TEST);
    // In eye space, far enough out that the view's projection spreads it over the whole viewport.
    qgl.Begin(GL_POLYGON);
    // At a depth of 10 the square reaches 20 units to each side, a slope of 2. That covers a
    // symmetric view of up to about 126 degrees across.
    Vertex(vxVec3(-20, -20, -10));
    Vertex(vxVec3(20, -20, -10));
    Vertex(vxVec3(20, 20, -10));
    Vertex(vxVec3(-20, 20, -10));
    qgl.End();
    tgl.PopAttrib();
    bgl.PopMatrix();
}

// Stands in for ShowSurfaceInfo when rendering is multithreaded, as RB_RenderDebugTools then
// returns at once. The test on multithreadActive keeps the two from queueing the same label twice.
void R_LabelSurfaceUnderCrosshair() {
    if (r_showSurfaceInfo.GetBool() && multithreadActive) {
        LabelSurfaceUnderCrosshair();
    }
}

void RB_RenderDebugTools(drawSurf_t** surfaces, int count) {
    if (multithreadActive) {
        return;
    }
    const viewDef_t* view = backEnd.currentView;
    // Comes before all the tools because some, such as the vertex colour view, read the table
    // without loading it themselves.
    RB_LoadDebugToolsGL();
    if (!view->entityChain) {
        // A 2D view shows only the test image.
        GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
        RB_DrawTestImage();
        return;
    }
    // Every 3D view comes here, so the banner is a developer print: a plain one floods the console.
    common->DeveloperPrintf("---------- RB_RenderDebugTools ----------\n");
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
    MakeViewScissorCurrent();

    RB_DrawLightCount();
    if (r_showShadowCount.GetInteger() != 0) {
        RB_DrawShadowCount();
    }
    if (r_showTexturePolarity.GetBool()) {
        ShowTexturePolarity(surfaces, count);
    }
    if (r_showTangentSpace.GetInteger() != 0) {
        ShowTangentSpace(surfaces, count);
    }
    if (r_showVertexColor.GetBool()) {
        ShowVertexColor(surfaces, count);
    }
    if (r_showTris.GetInteger() != 0) {
        ShowTris(surfaces, count);
    }
    if (r_showUnsmoothedTangents.GetBool()) {
        ShowUnsmoothedTangents(surfaces, count);
    }
    if (r_showSurfaceInfo.GetBool()) {
        ShowSurfaceInfo();
    }
    if (r_showEdges.GetBool()) {
        ShowEdges(surfaces, count);
    }
    // Compared with zero rather than tested for being positive, because negative lengths are valid
    // and ask for the numbers.
    if (r_showNormals.GetFloat() != 0.0f) {
        ShowNormals(surfaces, count);
    }
    if (r_showViewEntitys.GetInteger() != 0) {
        ShowViewEntitys();
    }
    if (r_showLights.GetInteger() != 0) {
        RB_DrawLightVolumes();
    }
    if (r_showTextureVectors.GetFloat() != 0.0f) {
        ShowTextureVectors(surfaces, count);
    }
    if (r_showDominantTri.GetBool()) {
        ShowDominantTris(surfaces, count);
    }
    if (r_testGamma.GetInteger() > 0) {
        RB_DrawGammaChart();
    }
    if (r_testGammaBias.GetInteger() > 0) {
        RB_DrawGammaBiasChart();
    }
    RB_DrawTestImage();
    if (r_showPortals.GetBool()) {
        ShowPortals();
    }
    if (r_showSilhouette.GetBool()) {
        RB_DrawShadowSilhouettes();
    }
    if (r_showDepth.GetBool()) {
        RB_DrawDepthBufferView();
    }
    if (r_showIntensity.GetBool()) {
        RB_DrawIntensityView();
    }

    // The queued entries come after the full-screen views, so they are drawn over whatever those
    // leave on screen. A label queued by ShowSurfaceInfo earlier in this pass is in the text table
    // by now.
    if (rb_debugLines.count > 0) {
        RB_DrawDebugLines();
    }
    if (rb_debugText.count > 0) {
        RB_DrawDebugTexts();
    }
    RB_DrawDebugPolygons();
    RB_ShowTrace(surfaces, count);
}
