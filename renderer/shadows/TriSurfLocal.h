// The triangle surfaces' allocators and silhouette working state, shared by the surface code,
// the derived-data code and their tests.
#ifndef VX_RENDERER_SHADOWS_TRISURFLOCAL_H
#define VX_RENDERER_SHADOWS_TRISURFLOCAL_H

#include "renderer/shadows/ArrayAllocator.h"
#include "renderer/shadows/TriSurf.h"

class vxHashIndex;
class vxCmdArgs;

extern vxArrayAllocator<vxDrawVert, 1 << 20> vertexArrays;
extern vxArrayAllocator<int32_t, 1 << 18> indexArrays;
extern vxArrayAllocator<vxVec4, 1 << 18> shadowVertArrays;
extern vxArrayAllocator<vxPlane, 1 << 17> planeArrays;
extern vxArrayAllocator<int32_t, 1 << 17> silIndexArrays;
extern vxArrayAllocator<silEdge_t, 1 << 17> silEdgeArrays;
extern vxArrayAllocator<dominantTri_t, 1 << 16> dominantTriArrays;
extern vxArrayAllocator<int32_t, 1 << 16> mirrorVertArrays;
extern vxArrayAllocator<int32_t, 1 << 16> dupVertArrays;

extern vxElementPool<triSurf_t, 256> triSurfPool;
extern silEdge_t* silEdgeScratch;
extern vxHashIndex silEdgeHash;

// "showTriSurfMemory".
void R_ShowTriSurfMemory_f(const vxCmdArgs& args);

#endif
