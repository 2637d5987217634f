// Putting primitives in areas: side windings, patch and model triangles, and for the world the
// inlined static models, cut to the areas of the entity's tree and gathered into optimisation
// groups of equal material, plane, merge key and texture axes.
#ifndef VX_TOOLS_MAPCOMPILER_PUTPRIMITIVES_H
#define VX_TOOLS_MAPCOMPILER_PUTPRIMITIVES_H

class vxVec4;
class vxWinding;
struct vxDmapBrushSide;
struct vxDmapEntity;
struct vxDmapNode;
struct vxMapTri;

void PutPrimitivesInAreas(vxDmapEntity* e);
// The one area the winding lies in below the node; -1 none, -2 several.
int AreaOfWinding(const vxWinding* w, const vxDmapNode* node);
void PlaceSideWinding(vxDmapEntity* e, const vxWinding* w, const vxDmapBrushSide* side, const vxDmapNode* node);
void PlaceMapTri(const vxMapTri* tri, vxDmapEntity* e);
void PlaceTriWhole(const vxMapTri* tri, vxDmapEntity* e);
// Takes the winding over.
void PlaceTriFragments(vxWinding* w, const vxMapTri* tri, vxDmapEntity* e, const vxDmapNode* node);
void AddTrisToAreaGroup(vxDmapEntity* e, vxMapTri* list, int planeNum, int area, const vxVec4 textureVectors[2]);
// Zero for a triangle whose texture coordinates are collinear.
void TextureVectorsForTri(const vxMapTri* tri, vxVec4 textureVectors[2]);

#endif
