// Tree portals: the polygons through which the leaves of an entity's tree touch, plus six on
// a box around the tree that join it to the outside leaf; and the portal record operations.
#ifndef VX_TOOLS_MAPCOMPILER_TREEPORTALS_H
#define VX_TOOLS_MAPCOMPILER_TREEPORTALS_H

class vxWinding;
struct vxDmapNode;
struct vxDmapPortal;
struct vxDmapTree;

vxDmapPortal* NewDmapPortal();
void DeleteDmapPortal(vxDmapPortal* portal);
void AddPortalToNode(vxDmapPortal* p, vxDmapNode* front, vxDmapNode* back);
void RemovePortalFromNode(vxDmapPortal* p, vxDmapNode* node);
void PrintDmapPortal(const vxDmapPortal* p);
// The node's plane cut to its ancestors' half-spaces, or null.
vxWinding* NodeBaseWinding(const vxDmapNode* node);
void ComputeNodeBounds(vxDmapNode* node);
void CutNodePortals_r(vxDmapNode* node);
void MakeTreePortals(vxDmapTree* tree);

#endif
