// The entity flood: every point entity placed in the leaf of its origin floods the open leaves
// it reaches; reaching the outside leaf is a leak. A sealed world then has its unreached leaves
// filled solid.
#ifndef VX_TOOLS_MAPCOMPILER_ENTITYFLOOD_H
#define VX_TOOLS_MAPCOMPILER_ENTITYFLOOD_H

#include "core/math/Vector.h"

struct vxDmapEntity;
struct vxDmapNode;
struct vxDmapTree;

// False when no entity could be placed or the flood reached the outside. Floods on the tree's
// leaf links when MakeTreePortals made them.
bool FloodEntities(vxDmapTree* tree);
bool PlaceEntityInLeaf(vxDmapNode* headNode, const vxVec3& origin, vxDmapEntity* entity);
// Depth first in portal-list order, on a stack of its own rather than the call stack, over
// packed lists of the reachable leaves gathered first.
void FloodLeafDistances_r(vxDmapNode* node, int dist);
void FillOutside(vxDmapEntity* e);
void FillOutsideLeafs_r(vxDmapNode* node);

#endif
