// The face BSP: an entity's tree cut on a 1024-unit grid and then on the planes of its
// structural faces (area-portal faces first), its release, and two debugging operations.
#ifndef VX_TOOLS_MAPCOMPILER_FACEBSP_H
#define VX_TOOLS_MAPCOMPILER_FACEBSP_H

#include "core/math/Vector.h"

struct vxBspFace;
struct vxDmapNode;
struct vxDmapPrimitive;
struct vxDmapTree;

const int BLOCK_SIZE = 1024;

vxBspFace* AllocBspFace();
void FreeBspFace(vxBspFace* face);
vxBspFace* BuildStructuralFaceList(const vxDmapPrimitive* list);
vxBspFace* BuildVisibleFaceList(const vxDmapPrimitive* list);
// Builds the tree; the faces are consumed.
vxDmapTree* FaceBSP(vxBspFace* list);
int ChooseSplitPlane(const vxDmapNode* node, vxBspFace* list);
void BuildFaceTreeNode(vxDmapNode* node, vxBspFace* list);
void ReleaseTree(vxDmapTree* tree);
vxDmapNode* LeafForPoint(vxDmapNode* node, const vxVec3& origin);
void DumpTree(const vxDmapNode* node, int depth);

#endif
