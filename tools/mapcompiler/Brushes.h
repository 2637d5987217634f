// Whole-brush geometry (the box brush, volume, the side of a plane a brush lies on, the cut of a
// brush by a plane), the stage that filters an entity's brushes down its tree, and the brush
// debugging outputs.
#ifndef VX_TOOLS_MAPCOMPILER_BRUSHES_H
#define VX_TOOLS_MAPCOMPILER_BRUSHES_H

class vxBounds;
class vxPlane;
struct vxDmapBrush;
struct vxDmapEntity;
struct vxDmapNode;

const int PSIDE_FRONT = 1;
const int PSIDE_BACK = 2;

vxDmapBrush* MakeBoxBrush(const vxBounds& bounds);
float ComputeBrushVolume(const vxDmapBrush* brush);
int BrushPlaneSide(const vxDmapBrush* brush, const vxPlane& plane);
// The brush stays as it is; each half is a new brush or null.
void CutBrushByPlane(const vxDmapBrush* brush, int planeNum, vxDmapBrush** front, vxDmapBrush** back);
void FilterBrushesIntoTree(vxDmapEntity* e);
// Takes the brush over; the number of leaves that received a fragment.
int FilterBrushDownTree_r(vxDmapBrush* b, vxDmapNode* node);
void PrintDmapBrush(const vxDmapBrush* brush);
void DebugDrawBrushes(const vxDmapBrush* brushes);
void WriteBrushDebugMap(const char* name, const vxDmapBrush* brushes);

#endif
