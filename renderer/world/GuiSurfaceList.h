// The frame's 2D drawing: vertices, indexes and surfaces (one material and one colour each) in
// the 640 by 480 virtual screen, emitted as one 2D view.
#ifndef VX_RENDERER_WORLD_GUISURFACELIST_H
#define VX_RENDERER_WORLD_GUISURFACELIST_H

#include "core/geometry/DrawVert.h"
#include "core/lib/List.h"

class vxMaterial;
class vxDemoFile;

struct guiSurface_t {
    const vxMaterial* material;
    float color[4];
    int firstVert;
    int numVerts;
    int firstIndex;
    int numIndexes;
};

class vxGuiSurfaceList {
public:
    void Init();
    void Clear();
    void AdvanceSurface();
    void SetColor(float r, float g, float b, float a);
    void DrawStretchPicVerts(const vxDrawVert* verts, const int* indexes, int vertCount, int indexCount,
                             const vxMaterial* material, bool clip, float minX, float minY, float maxX, float maxY);
    void DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
                        const vxMaterial* material);
    void DrawStretchTri(const vxVec2& p1, const vxVec2& p2, const vxVec2& p3, const vxVec2& t1, const vxVec2& t2,
                        const vxVec2& t3, const vxMaterial* material);
    // Queues the list as one 2D view of the virtual screen; nothing when nothing was drawn.
    void EmitSurfaces();
    // Adds the list's surfaces to the current view, placed by the model matrix (virtual-screen
    // units to world); the weapon depth hack keeps them in front of the world.
    void EmitToCurrentView(const float modelMatrix[16], bool depthHack);

    // The body of the DC_GUI_MODEL render-demo record: vertices, indexes, surfaces.
    void WriteToDemo(vxDemoFile* f) const;
    // Replaces the lists by a record's. A record whose counts, surface ranges or indexes do not
    // fit its own data, or that ends early, empties the lists and raises a recoverable error.
    void ReadFromDemo(vxDemoFile* f);

    const vxList<guiSurface_t>& Surfaces() const { return surfaces; }
    const vxList<vxDrawVert>& Verts() const { return verts; }
    const vxList<int>& Indexes() const { return indexes; }

private:
    // Empties the lists and raises the error; never returns.
    void RejectDemoRecord(const char* what, int value);
    void UseMaterial(const vxMaterial* material);
    void DrawClippedVerts(const vxDrawVert* verts, const int* indexes, int vertCount, int indexCount,
                          const vxMaterial* material, bool clip, float minX, float minY, float maxX, float maxY);

    guiSurface_t* surf = nullptr;
    vxList<guiSurface_t> surfaces;
    vxList<int> indexes;
    vxList<vxDrawVert> verts;
};

#endif
