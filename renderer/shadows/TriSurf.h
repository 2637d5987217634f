// Triangle surfaces: the geometry record of the whole renderer (model surfaces, interaction
// surfaces, shadow volumes, decals, generated surfaces), the allocators behind their arrays,
// and the data derived from vertices and indexes (silhouettes, planes, tangents).
#ifndef VX_RENDERER_SHADOWS_TRISURF_H
#define VX_RENDERER_SHADOWS_TRISURF_H

#include <cstdint>

#include "core/geometry/Bounds.h"
#include "core/geometry/DrawVert.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"
#include "core/simd/Simd.h"

struct vertCache_t;
struct frameData_t;

const int MAX_SIL_EDGES = 0x10000;
// Capability bit of a shadow volume closed at infinity.
const int SHADOW_CAP_AT_INFINITY = 64;

// One silhouette edge; plane2 equals the triangle count while the edge has no second triangle.
struct silEdge_t {
    int32_t plane1;
    int32_t plane2;
    int32_t vert1;
    int32_t vert2;
};

// dominantTri_t (a vertex's dominant triangle) is the SIMD processor's record.

struct triSurf_t {
    vxBounds bounds;
    int32_t ambientViewStamp;

    bool deriveNormals;
    bool tangentsDerived;
    bool facePlanesDerived;
    bool closedHull;
    // indexes and the topology arrays belong to a deformInfo_t, not to this surface.
    bool topologyBorrowed;

    int32_t numVerts;
    vxDrawVert* verts;

    int32_t numIndexes;
    int32_t* indexes;

    int32_t* silIndexes;

    int32_t numMirrorVerts;
    int32_t* mirrorVerts;

    int32_t numDupVerts;
    int32_t* dupVerts;  // (vertex, first vertex of equal position) pairs

    int32_t numSilEdges;
    silEdge_t* silEdges;

    vxPlane* facePlanes;
    dominantTri_t* dominantTris;

    int32_t noFrontCaps;
    int32_t noCaps;
    int32_t capPlaneBits;
    vxVec4* shadowVerts;
    // Of a shadow volume: the bounds of the surface casting it. The volume keeps to the light's
    // rays through that surface, so a shadow-map side these bounds miss gets nothing from it.
    vxBounds casterBounds;
    bool hasCasterBounds;

    // Of a light-interaction surface: the model surface whose arrays it may share.
    triSurf_t* ambientSurface;
    triSurf_t* nextDeferred;

    vertCache_t* indexCache;
    vertCache_t* ambientCache;
    vertCache_t* lightingCache;
    vertCache_t* shadowCache;
};

// The topology of a deforming model, kept once while positions change every frame.
struct deformInfo_t {
    int32_t numSourceVerts;
    int32_t numOutputVerts;
    int32_t numMirrorVerts;
    int32_t* mirrorVerts;
    int32_t numIndexes;
    int32_t* indexes;
    int32_t* silIndexes;
    int32_t numDupVerts;
    int32_t* dupVerts;
    int32_t numSilEdges;
    silEdge_t* silEdges;
    dominantTri_t* dominantTris;
};

// Set-up.
void R_InitTriSurfData();
void R_ShutdownTriSurfData();
void R_PurgeTriSurfAllocators(frameData_t* frameData);

// Surfaces.
triSurf_t* R_AllocStaticTriSurf();
void R_FreeStaticTriSurf(triSurf_t* tri);
void R_FreeStaticTriSurfNow(triSurf_t* tri);
void R_FreeDeferredTriSurfs(frameData_t* frameData);
void R_FreeTriSurfVertexCaches(triSurf_t* tri);
triSurf_t* R_CopyStaticTriSurf(const triSurf_t* tri);
triSurf_t* R_MergeTriSurfs(const triSurf_t* a, const triSurf_t* b);
triSurf_t* R_MergeTriSurfList(const triSurf_t** surfaces, int numSurfaces);
void R_BoundTriSurf(triSurf_t* tri);
void R_RangeCheckIndexes(const triSurf_t* tri);
int R_TriSurfMemory(const triSurf_t* tri);

// Arrays of a surface.
void R_AllocStaticTriSurfVerts(triSurf_t* tri, int numVerts);
void R_AllocStaticTriSurfIndexes(triSurf_t* tri, int numIndexes);
void R_AllocStaticTriSurfShadowVerts(triSurf_t* tri, int numVerts);
void R_AllocStaticTriSurfPlanes(triSurf_t* tri, int numIndexes);
void R_ResizeStaticTriSurfVerts(triSurf_t* tri, int numVerts);
void R_ResizeStaticTriSurfIndexes(triSurf_t* tri, int numIndexes);
void R_ResizeStaticTriSurfShadowVerts(triSurf_t* tri, int numVerts);
void R_ShareTriSurfVerts(triSurf_t* tri, const triSurf_t* reference);
void R_ShareTriSurfIndexes(triSurf_t* tri, const triSurf_t* reference);
void R_FreeStaticTriSurfSilIndexes(triSurf_t* tri);

// Derived data.
void R_CleanupTriSurf(triSurf_t* tri, bool deriveNormals, bool buildSilEdges, bool unsmoothedTangents);
deformInfo_t* R_BuildDeformInfo(int numVerts, const vxDrawVert* verts, int numIndexes, const int32_t* indexes,
                                bool unsmoothedTangents);
void R_FreeDeformInfo(deformInfo_t* deformInfo);
int R_DeformInfoMemory(const deformInfo_t* deformInfo);
void R_BuildSilIndexes(triSurf_t* tri);
void R_BuildSilEdges(triSurf_t* tri);
void R_BuildDupVerts(triSurf_t* tri);
void R_SplitMirroredVerts(triSurf_t* tri);
void R_DeriveFacePlanes(triSurf_t* tri);
void R_DeriveTriSurfTangents(triSurf_t* tri, bool allocFacePlanes);
void R_DeriveUnsmoothedTangents(triSurf_t* tri);
void R_DeriveTangentsKeepNormals(triSurf_t* tri);
void R_DeriveDominantTris(triSurf_t* tri);
void R_DeriveVertexNormals(triSurf_t* tri);
void R_RemoveDegenerateTriangles(triSurf_t* tri);
void R_RemoveDuplicateTriangles(triSurf_t* tri);
void R_RemoveUnusedVerts(triSurf_t* tri);
void R_FlipTriSurf(triSurf_t* tri);

#endif
