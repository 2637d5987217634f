// Collecting the frame's 2D drawing and emitting it as a 2D view.
#include "renderer/world/GuiSurfaceList.h"

#include <algorithm>
#include <cstring>

#include "core/geometry/Winding.h"
#include "core/math/Plane.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/DemoFile.h"
#include "renderer/Material.h"
#include "renderer/backend/RenderMatrix.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/EntityFrontEnd.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderSystemLocal.h"

// Gathers 2D quads and triangles into shared vertex and index arrays, cut into surfaces that each
// have one material and one colour. Drawing appends to the last surface, which surf points at, and
// a change of material or colour opens another once that one has vertices. Indexes count from
// their own surface's first vertex, not from the start of the array. EmitSurfaces copies the list
// into a 2D view of its own, EmitToCurrentView places it in the view being built, and the demo
// methods save and restore it. Clear must come after Init and before the first drawing call, since
// Init leaves surf null.
static vxDrawVert Make2DVert(float x, float y, float s, float t) {
    vxDrawVert v;
    v.position.Set(x, y, 0.0f);
    v.texCoord.Set(s, t);
    v.normal.Set(0.0f, 0.0f, 1.0f);
    v.tangents[0].Set(1.0f, 0.0f, 0.0f);
    v.tangents[1].Set(0.0f, 1.0f, 0.0f);
    v.color[0] = v.color[1] = v.color[2] = v.color[3] = 255;
    return v;
}

void vxGuiSurfaceList::Init() {
    surfaces.Clear();
    indexes.Clear();
    verts.Clear();
    surfaces.SetGranularity(16);
    indexes.SetGranularity(1000);
    verts.SetGranularity(1000);
    surf = nullptr;
}

// With no surfaces left, AdvanceSurface starts one with the default material and white, so surf is
// valid again and no earlier colour or material carries over.
void vxGuiSurfaceList::Clear() {
    surfaces.SetNum(0);
    indexes.SetNum(0);
    verts.SetNum(0);
    AdvanceSurface();
}

// Opens an empty surface at the current end of both arrays, inheriting material and colour from
// the one before. New vertices must therefore always belong to the last surface, or the ranges
// would overlap.
void vxGuiSurfaceList::AdvanceSurface() {
    guiSurface_t s;
    if (surfaces.Num() > 0) {
        s.material = surf->material;
        memcpy(s.color, surf->color, sizeof(s.color));
    } else {
        s.material = tr.defaultMaterial;
        s.color[0] = s.color[1] = s.color[2] = s.color[3] = 1.0f;
    }
    s.firstVert = verts.Num();
    s.numVerts = 0;
    s.firstIndex = indexes.Num();
    s.numIndexes = 0;
    surfaces.Append(s);
    // Taken afresh after each append, since the list may have moved its storage and left the old
    // pointer dangling.
    surf = &surfaces[surfaces.Num() - 1];
}

void vxGuiSurfaceList::SetColor(float r, float g, float b, float a) {
    if (!glConfig.isInitialized) {
        return;
    }
    if (surf->color[0] == r && surf->color[1] == g && surf->color[2] == b && surf->color[3] == a) {
        return;
    }
    // A surface without vertices is recoloured in place, so several colour changes in a row add no
    // empty surfaces. The colour is kept per surface; the vertices made here stay white.
    if (surf->numVerts) {
        AdvanceSurface();
    }
    surf->color[0] = r;
    surf->color[1] = g;
    surf->color[2] = b;
    surf->color[3] = a;
}

// May replace surf, so callers must read surf->numVerts as their index base only after this call.
void vxGuiSurfaceList::UseMaterial(const vxMaterial* material) {
    if (surf->material != material) {
        if (surf->numVerts) {
            AdvanceSurface();
        }
        surf->material = material;
    }
}

// Cuts the rectangle to the 640 x 480 screen and moves the texture coordinates in proportion, so
// the visible part shows the same texels as before.
void vxGuiSurfaceList::DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
                                      const vxMaterial* material) {
    if (!glConfig.isInitialized || !material) {
        return;
    }
    const float right = x + w;
    float bottom = y + h;
    if (x < 0.0f) {
        // With x = -10, w = 100 and s from 0 to 1, s1 becomes 0.1 and w becomes 90. The ratio of s
        // to width is unchanged, so the right-hand cut below can still use the new values.
        s1 += (s1 - s2) * x / w;
        w = right;
        x = 0.0f;
    }
    if (y < 0.0f) {
        t1 += (t1 - t2) * y / h;
        h = bottom;
        y = 0.0f;
    }
    if (right > 640.0f) {
        // With x = 600, w = 100 and s from 0 to 1, right is 700, so s2 drops by 0.6 to 0.4 and w
        // becomes 40.
        s2 += (s2 - s1) * (640.0f - right) / w;
        w = 640.0f - x;
    }
    if (bottom > 480.0f) {
        t2 += (t2 - t1) * (480.0f - bottom) / h;
        h = 480.0f - y;
        bottom = 480.0f;
    }
    // Also catches rectangles wholly off the screen: one ending left of 0 has a negative right
    // edge as its width, and one starting past 640 gets 640 - x, below zero.
    if (w <= 0.0f || h <= 0.0f) {
        return;
    }
    UseMaterial(material);
    const int base = surf->numVerts;
    verts.Append(Make2DVert(x, y, s1, t1));
    verts.Append(Make2DVert(x + w, y, s2, t1));
    verts.Append(Make2DVert(x + w, bottom, s2, t2));
    verts.Append(Make2DVert(x, bottom, s1, t2));
    // Corners run from top left clockwise; the two triangles share the diagonal from corner 0 to
    // corner 2 and wind the same way.
    static const int quad[6] = {3, 0, 2, 2, 0, 1};
    for (int i : quad) {
        indexes.Append(base + i);
    }
    surf->numVerts += 4;
    surf->numIndexes += 6;
}

// Unlike DrawStretchPic, it does not cut to the screen.
void vxGuiSurfaceList::DrawStretchTri(const vxVec2& p1, const vxVec2& p2, const vxVec2& p3, const vxVec2& t1,
                                      const vxVec2& t2, const vxVec2& t3, const vxMaterial* material) {
    if (!glConfig.isInitialized || !material) {
        return;
    }
    UseMaterial(material);
    const int base = surf->numVerts;
    verts.Append(Make2DVert(p1.x, p1.y, t1.x, t1.y));
    verts.Append(Make2DVert(p2.x, p2.y, t2.x, t2.y));
    verts.Append(Make2DVert(p3.x, p3.y, t3.x, t3.y));
    // The first two corners are swapped, so the stored triangle winds opposite to the order the
    // caller gave.
    indexes.Append(base + 1);
    indexes.Append(base + 0);
    indexes.Append(base + 2);
    surf->numVerts += 3;
    surf->numIndexes += 3;
}

// Checks the arguments for DrawClippedVerts, which uses the pointers and the material without
// testing them.
void vxGuiSurfaceList::DrawStretchPicVerts(const vxDrawVert* dverts, const int* dindexes, int vertCount, int indexCount,
                                           const vxMaterial* material, bool clip, float minX, float minY, float maxX,
                                           float maxY) {
    if (!glConfig.isInitialized || !dverts || !dindexes || vertCount <= 0 || indexCount <= 0 || !material) {
        return;
    }
    DrawClippedVerts(dverts, dindexes, vertCount, indexCount, material, clip, minX, minY, maxX, maxY);
}

// Without clipping, the vertices are copied whole, with their own colour and normal. With
// clipping, each triangle is rebuilt through Make2DVert: depth becomes 0, colour white, and no
// vertices are shared, so two triangles with a common edge yield six vertices instead of four.
void vxGuiSurfaceList::DrawClippedVerts(const vxDrawVert* dverts, const int* dindexes, int vertCount, int indexCount,
                                        const vxMaterial* material, bool clip, float minX, float minY, float maxX,
                                        float maxY) {
    UseMaterial(material);
    if (!clip) {
        const int base = surf->numVerts;
        for (int i = 0; i < vertCount; i++) {
            verts.Append(dverts[i]);
        }
        for (int i = 0; i < indexCount; i++) {
            indexes.Append(dindexes[i] + base);
        }
        surf->numVerts += vertCount;
        surf->numIndexes += indexCount;
        return;
    }
    // Leftover indexes that make no full triangle are ignored: seven indexes give two triangles.
    for (int i = 0; i + 2 < indexCount; i += 3) {
        vxFixedWinding w;
        bool outside = false;
        for (int j = 0; j < 3; j++) {
            const int index = dindexes[i + j];
            // A caller's index past its vertices is dropped with its triangle.
            if (index < 0 || index >= vertCount) {
                outside = true;
                break;
            }
            const vxDrawVert& v = dverts[index];
            w.AddPoint(vxVec5(v.position.x, v.position.y, v.position.z, v.texCoord.x, v.texCoord.y));
        }
        // Fewer than three points means that the loop above stopped at a bad index.
        if (w.GetNumPoints() != 3) {
            continue;
        }
        for (int j = 0; j < 3; j++) {
            const vxVec5& p = w[j];
            if (p.x < minX || p.x > maxX || p.y < minY || p.y > maxY) {
                outside = true;
            }
        }
        if (outside) {
            // Each plane keeps its positive side: with minX = 10, a point at x = 4 gives 4 - 10 =
            // -6 and is cut away. A false result drops the triangle, and the remaining planes are
            // not tried.
            if (!w.ClipInPlace(vxPlane(1.0f, 0.0f, 0.0f, -minX), 0.1f, false) ||
                !w.ClipInPlace(vxPlane(-1.0f, 0.0f, 0.0f, maxX), 0.1f, false) ||
                !w.ClipInPlace(vxPlane(0.0f, 1.0f, 0.0f, -minY), 0.1f, false) ||
                !w.ClipInPlace(vxPlane(0.0f, -1.0f, 0.0f, maxY), 0.1f, false)) {
                continue;
            }
        }
        const int first = surf->numVerts;
        const int points = w.GetNumPoints();
        for (int j = 0; j < points; j++) {
            verts.Append(Make2DVert(w[j].x, w[j].y, w[j].s, w[j].t));
        }
        surf->numVerts += points;
        // A fan around the first point, which works because a clipped triangle stays convex. Five
        // points give (0,1,2), (0,2,3) and (0,3,4).
        for (int j = 2; j < points; j++) {
            indexes.Append(first);
            indexes.Append(first + j - 1);
            indexes.Append(first + j);
            surf->numIndexes += 3;
        }
    }
}

// Everything the view refers to is copied into frame memory, so the list can be cleared or
// refilled as soon as this returns.
void vxGuiSurfaceList::EmitSurfaces() {
    // Drawing opens a second surface only when the current one has vertices, so in a drawn list an
    // empty first surface means an empty list.
    if (surfaces.Num() == 0 || surfaces[0].numVerts == 0) {
        return;
    }
    auto* view = static_cast<viewDef_t*>(R_FrameAllocCleared(sizeof(viewDef_t)));
    view->is2D = true;
    view->renderViewWidth = 640;
    view->renderViewHeight = 480;
    tr.RenderViewToViewport(view->renderViewX, view->renderViewY, view->renderViewWidth, view->renderViewHeight,
                            view->viewport);
    // The scissor is relative to the viewport's corner, hence the zero start and the differences
    // as its end.
    view->scissor.x1 = 0;
    view->scissor.y1 = 0;
    view->scissor.x2 = static_cast<int16_t>(view->viewport.x2 - view->viewport.x1);
    view->scissor.y2 = static_cast<int16_t>(view->viewport.y2 - view->viewport.y1);
    float* m = view->projectionMatrix;
    // Maps x from 0..640 to -1..1 and y from 0..480 to 1..-1, so y grows downwards: (0, 0) goes to
    // (-1, 1) and (320, 240) to (0, 0).
    m[0] = 2.0f / 640.0f;
    m[5] = -2.0f / 480.0f;
    m[10] = -2.0f;
    m[12] = -1.0f;
    m[13] = 1.0f;
    m[14] = -1.0f;
    m[15] = 1.0f;
    // The virtual screen is the GUI's model space.
    for (int i = 0; i < 4; i++) {
        // Steps of five hit the diagonal, elements 0, 5, 10 and 15; the cleared memory supplies
        // the zeros of the identity matrix.
        view->worldEntity.modelMatrix[i * 5] = 1.0f;
        view->worldEntity.modelViewMatrix[i * 5] = 1.0f;
    }
    view->shaderTime = tr.frameShaderTime;
    view->maxSurfaces = surfaces.Num();
    // Has room for every surface; empty ones are skipped below, so numSurfaces can end up smaller
    // than maxSurfaces.
    view->surfaces = static_cast<drawSurf_t**>(R_FrameAlloc(surfaces.Num() * static_cast<int>(sizeof(drawSurf_t*))));
    for (int i = 0; i < surfaces.Num(); i++) {
        const guiSurface_t& s = surfaces[i];
        if (s.numVerts == 0) {
            continue;
        }
        auto* ds = static_cast<drawSurf_t*>(R_FrameAllocCleared(sizeof(drawSurf_t)));
        auto* tri = static_cast<triSurf_t*>(R_FrameAllocCleared(sizeof(triSurf_t)));
        auto* v = static_cast<vxDrawVert*>(R_FrameAlloc(s.numVerts * static_cast<int>(sizeof(vxDrawVert))));
        auto* ix = static_cast<int32_t*>(R_FrameAlloc(s.numIndexes * static_cast<int>(sizeof(int32_t))));
        memcpy(v, &verts[s.firstVert], sizeof(vxDrawVert) * static_cast<size_t>(s.numVerts));
        // An empty range may start at the very end of the array, where indexes[s.firstIndex] would
        // be out of bounds.
        if (s.numIndexes) {
            memcpy(ix, &indexes[s.firstIndex], sizeof(int32_t) * static_cast<size_t>(s.numIndexes));
        }
        tri->verts = v;
        tri->indexes = ix;
        tri->numVerts = s.numVerts;
        tri->numIndexes = s.numIndexes;
        // The shader passes draw from the vertex cache.
        tri->ambientCache = vertexCache.AllocFrameTemp(v, s.numVerts * static_cast<int>(sizeof(vxDrawVert)));
        ds->geometry = tri;
        ds->sourceGeometry = tri;
        ds->viewEntity = &view->worldEntity;
        ds->material = s.material;
        // The sort value rises with the position in the list and so records the order of drawing.
        ds->sort = static_cast<float>(i);
        ds->scissor = view->scissor;
        // The colour is the surface's first four shader parameters; always evaluated, so that
        // registers 1 to 4 hold it even for a material whose own registers are constant.
        float parms[NUM_ENTITY_PARM_REGISTERS] = {};
        memcpy(parms, s.color, sizeof(s.color));
        // The lower limit leaves room for the predefined registers even when there is no material
        // or it reports fewer.
        const int numRegisters = std::max(s.material ? s.material->GetNumRegisters() : 0, NUM_PREDEFINED_REGISTERS);
        auto* registers = static_cast<float*>(R_FrameAllocCleared(numRegisters * static_cast<int>(sizeof(float))));
        if (s.material) {
            R_EvaluateExpression(s.material, registers, parms, view->shaderTime, nullptr, nullptr);
        } else {
            // With no material there are no expressions to run, so the parameters are put in place
            // directly, starting at register 1.
            memcpy(registers + 1, parms, sizeof(parms));
        }
        ds->registers = registers;
        view->surfaces[view->numSurfaces++] = ds;
    }
    R_AddDrawViewCommand(view);
}

// modelMatrix takes virtual-screen coordinates to world space. Unlike EmitSurfaces, this skips
// surfaces without a material and adds to tr.viewDef instead of making a view.
void vxGuiSurfaceList::EmitToCurrentView(const float modelMatrix[16], bool depthHack) {
    viewDef_t* view = tr.viewDef;
    if (!view) {
        return;
    }
    // One placement for all the list's surfaces.
    auto* space = static_cast<viewEntity_t*>(R_FrameAllocCleared(sizeof(viewEntity_t)));
    memcpy(space->modelMatrix, modelMatrix, sizeof(space->modelMatrix));
    R_MatrixMultiply(space->modelMatrix, view->worldEntity.modelViewMatrix, space->modelViewMatrix);
    space->weaponDepth = depthHack;
    space->scissor = view->scissor;
    for (int i = 0; i < surfaces.Num(); i++) {
        const guiSurface_t& s = surfaces[i];
        if (s.numVerts == 0 || !s.material) {
            continue;
        }
        auto* tri = static_cast<triSurf_t*>(R_FrameAllocCleared(sizeof(triSurf_t)));
        const int vertBytes = s.numVerts * static_cast<int>(sizeof(vxDrawVert));
        tri->verts = static_cast<vxDrawVert*>(R_FrameAlloc(vertBytes));
        memcpy(tri->verts, &verts[s.firstVert], static_cast<size_t>(vertBytes));
        tri->indexes = static_cast<int32_t*>(R_FrameAlloc(s.numIndexes * static_cast<int>(sizeof(int32_t))));
        if (s.numIndexes) {
            memcpy(tri->indexes, &indexes[s.firstIndex], sizeof(int32_t) * static_cast<size_t>(s.numIndexes));
        }
        tri->numVerts = s.numVerts;
        tri->numIndexes = s.numIndexes;
        // The bounds are in the list's own virtual-screen coordinates; the placement is held by
        // space and is not applied here.
        tri->bounds.Clear();
        for (int v = 0; v < s.numVerts; v++) {
            tri->bounds.AddPoint(tri->verts[v].position);
        }
        tri->ambientCache = vertexCache.AllocFrameTemp(tri->verts, vertBytes);
        // Without cached vertices the surface is left out and the rest go on; the frame memory it
        // took comes back at the next rewind.
        if (!tri->ambientCache) {
            continue;
        }
        // The surface's colour reaches the material as the entity's first four parameters.
        auto* parms = static_cast<renderEntity_t*>(R_FrameAllocCleared(sizeof(renderEntity_t)));
        for (int c = 0; c < 4; c++) {
            parms->shaderParms[c] = s.color[c];
        }
        R_AddDrawSurface(tri, space, parms, s.material, space->scissor);
    }
}

// Position 12, texture coordinates 8, normal 12, two tangents 24 and colour 4 bytes make 60.
static const int DEMO_VERT_BYTES = 60;

// The order of fields and the count before each of the three arrays are what ReadFromDemo expects,
// so both must change together, along with its byte totals.
void vxGuiSurfaceList::WriteToDemo(vxDemoFile* f) const {
    f->WriteInt(verts.Num());
    for (int i = 0; i < verts.Num(); i++) {
        const vxDrawVert& v = verts[i];
        f->WriteVec3(v.position);
        f->WriteVec2(v.texCoord);
        f->WriteVec3(v.normal);
        f->WriteVec3(v.tangents[0]);
        f->WriteVec3(v.tangents[1]);
        for (byte c : v.color) {
            f->WriteUnsignedChar(c);
        }
    }
    f->WriteInt(indexes.Num());
    for (int i = 0; i < indexes.Num(); i++) {
        f->WriteInt(indexes[i]);
    }
    f->WriteInt(surfaces.Num());
    for (int i = 0; i < surfaces.Num(); i++) {
        const guiSurface_t& s = surfaces[i];
        f->WriteInt(0);  // the material's identity: readers go by the name
        for (float c : s.color) {
            f->WriteFloat(c);
        }
        f->WriteInt(s.firstVert);
        f->WriteInt(s.numVerts);
        f->WriteInt(s.firstIndex);
        f->WriteInt(s.numIndexes);
        f->WriteHashString(s.material ? s.material->GetName() : "");
    }
}

// Empties the list before raising the error, so no half-read data can be drawn later. Callers
// carry on without a return after it, and so rely on Error not coming back.
void vxGuiSurfaceList::RejectDemoRecord(const char* what, int value) {
    surfaces.SetNum(0);
    indexes.SetNum(0);
    verts.SetNum(0);
    surf = nullptr;
    common->Error("DC_GUI_MODEL: %s %i", what, value);
}

// Storage grows with the data actually read, in steps of this many elements, so a count
// larger than the record claims no more memory than the bytes that follow it.
static const int DEMO_READ_STEP = 4096;

// For 10000 elements the successive sizes are 4096, 8192 and 10000; the last step never goes past
// the count.
static int ReadStep(int have, int count) { return count - have < DEMO_READ_STEP ? count : have + DEMO_READ_STEP; }

void vxGuiSurfaceList::ReadFromDemo(vxDemoFile* f) {
    // Only whole, checked surfaces are ever in the list, whatever stops the read.
    surfaces.SetNum(0);
    // Stays null until surfaces have been read, because the old pointer refers to an entry that is
    // no longer in the list.
    surf = nullptr;

    int count = 0;
    f->ReadInt(count);
    if (count < 0) {
        RejectDemoRecord("bad vertex count", count);
    }
    verts.SetNum(0);
    for (int i = 0; i < count; i++) {
        if (i == verts.NumAllocated()) {
            verts.Resize(ReadStep(i, count));
        }
        vxDrawVert v;
        // The byte counts are added up and compared once, so a short read in any field rejects the
        // vertex before it joins the list.
        int got = f->ReadVec3(v.position);
        got += f->ReadVec2(v.texCoord);
        got += f->ReadVec3(v.normal);
        got += f->ReadVec3(v.tangents[0]);
        got += f->ReadVec3(v.tangents[1]);
        for (byte& c : v.color) {
            got += f->ReadUnsignedChar(c);
        }
        if (got != DEMO_VERT_BYTES) {
            RejectDemoRecord("the record ends in vertex", i);
        }
        verts.Append(v);
    }

    // Zeroed so that the vertex count cannot be taken for the index count if the read stores
    // nothing.
    count = 0;
    f->ReadInt(count);
    if (count < 0) {
        RejectDemoRecord("bad index count", count);
    }
    indexes.SetNum(0);
    for (int i = 0; i < count; i++) {
        if (i == indexes.NumAllocated()) {
            indexes.Resize(ReadStep(i, count));
        }
        int index = 0;
        if (f->ReadInt(index) != 4) {
            RejectDemoRecord("the record ends in index", i);
        }
        indexes.Append(index);
    }

    count = 0;
    f->ReadInt(count);
    if (count < 0) {
        RejectDemoRecord("bad surface count", count);
    }
    for (int i = 0; i < count; i++) {
        if (i == surfaces.NumAllocated()) {
            surfaces.Resize(ReadStep(i, count));
        }
        guiSurface_t s;
        int identity = 0;
        int got = f->ReadInt(identity);
        for (float& c : s.color) {
            got += f->ReadFloat(c);
        }
        got += f->ReadInt(s.firstVert);
        got += f->ReadInt(s.numVerts);
        got += f->ReadInt(s.firstIndex);
        got += f->ReadInt(s.numIndexes);
        // Identity 4, colour 16 and four range integers 16 bytes make 36. The name is not part of
        // this sum; it is read after the checks.
        if (got != 36) {
            RejectDemoRecord("the record ends in surface", i);
        }
        // 64-bit sums: a first vertex near the int limit must not wrap into range.
        if (s.firstVert < 0 || s.numVerts < 0 || static_cast<int64_t>(s.firstVert) + s.numVerts > verts.Num() ||
            s.firstIndex < 0 || s.numIndexes < 0 || static_cast<int64_t>(s.firstIndex) + s.numIndexes > indexes.Num()) {
            RejectDemoRecord("vertices or indexes outside the record in surface", i);
        }
        for (int j = 0; j < s.numIndexes; j++) {
            const int index = indexes[s.firstIndex + j];
            // Indexes are relative to the surface, so the limit is its own vertex count and not
            // the size of the whole array. The range test above must come first, as it keeps this
            // loop inside the index list.
            if (index < 0 || index >= s.numVerts) {
                RejectDemoRecord("index outside its surface's vertices in surface", i);
            }
        }
        // The material is looked up by name; the identity read earlier serves only to keep the
        // read position and byte total right.
        s.material = declManager->FindMaterial(f->ReadHashString());
        surfaces.Append(s);
    }
    // Set only after the last append, since growth may move the entries. If the record held no
    // surfaces, surf stays null and Clear is needed before drawing.
    if (surfaces.Num() > 0) {
        surf = &surfaces[surfaces.Num() - 1];
    }
}
