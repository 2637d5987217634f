// Areas: the open leaves of an entity's tree numbered by floods that stop at area-portal brush
// sides, and for the world the table of inter-area portals.
#ifndef VX_TOOLS_MAPCOMPILER_AREAS_H
#define VX_TOOLS_MAPCOMPILER_AREAS_H

#include "tools/mapcompiler/DmapState.h"

const int MAX_INTER_AREA_PORTALS = 1024;

extern vxDmapAreaPortal areaPortalTable[MAX_INTER_AREA_PORTALS];
extern int areaPortalCount;

void FloodAreas(vxDmapEntity* e);
void ResetLeafAreas_r(vxDmapNode* node);
void NumberAreas_r(vxDmapNode* node);
// Depth first in portal-list order, on a stack of its own rather than the call stack.
void FloodAreaFromLeaf_r(vxDmapNode* node);
bool Portal_EntityFlood(const vxDmapPortal* p);
vxDmapBrushSide* FindSideForPortal(const vxDmapPortal* p);
void CheckAreas_r(const vxDmapNode* node);
void CollectAreaPortals_r(const vxDmapNode* node);

#endif
