// Visible side hulls: each brush side clipped to the tree's open leaves gets the convex hull of
// its visible pieces; and the triangle fan of a side's polygon.
#ifndef VX_TOOLS_MAPCOMPILER_CLIPSIDES_H
#define VX_TOOLS_MAPCOMPILER_CLIPSIDES_H

class vxWinding;
struct vxDmapBrushSide;
struct vxDmapEntity;
struct vxDmapNode;
struct vxMapTri;

void ClipSidesByTree(vxDmapEntity* e);
// Takes the winding over.
void ClipSideIntoTree(vxWinding* w, vxDmapBrushSide* side, vxDmapNode* node);
// The fan of the winding, the last fan triangle first; the winding stays the caller's.
vxMapTri* TriListForSide(const vxDmapBrushSide* side, const vxWinding* w);

#endif
