// Decals: marks projected along a direction onto an entity's static model surfaces, kept as
// chains of fixed-size blocks of geometry per material that fade and expire with time.
#ifndef VX_RENDERER_MODELS_MODELDECAL_H
#define VX_RENDERER_MODELS_MODELDECAL_H

#include "core/geometry/Bounds.h"
#include "core/geometry/DrawVert.h"
#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"
#include "renderer/shadows/TriSurf.h"

class vxMaterial;
class vxRenderModel;
class vxWinding;

// The projection volume of one decal, in world space or in one entity's model space.
struct decalProjection_t {
    vxVec3 origin;
    vxBounds bounds;
    vxPlane clipPlanes[6];  // a point is inside when its distance to every plane is negative
    vxPlane fadePlanes[2];
    vxPlane texturePlanes[2];
    const vxMaterial* material;
    bool parallel;
    float fadeDepth;
    int startTime;
    bool allSurfaces;
};

const int MAX_DECAL_VERTS = 40;
const int MAX_DECAL_INDEXES = 60;

class vxRenderModelDecal {
public:
    // False (and no decal) for a winding without four points or one that spans no volume.
    static bool CreateProjectionInfo(decalProjection_t& info, const vxWinding& winding, const vxVec3& projectionOrigin,
                                     bool parallel, float fadeDepth, const vxMaterial* material, int startTime);
    static void ProjectionInfoToModelSpace(decalProjection_t& localInfo, const decalProjection_t& info,
                                           const vxVec3& origin, const vxMat3& axis);

    static vxRenderModelDecal* Alloc();
    static void Free(vxRenderModelDecal* decal);

    // Called on the first block of an entity's chain.
    void ProjectOntoModel(const vxRenderModel* model, const decalProjection_t& localInfo);
    // Drops triangles older than the material's stay and fade times; returns the new first block.
    static vxRenderModelDecal* ExpireDecals(vxRenderModelDecal* decals, int time);
    // The fade colours of the triangles at the view's time; what the view's draw surface shows.
    void UpdateFadeColors(int viewTime);

    vxRenderModelDecal* Next() const { return next; }

    const vxMaterial* material;
    triSurf_t tri;
    vxDrawVert verts[MAX_DECAL_VERTS];
    float vertFade[MAX_DECAL_VERTS];
    int32_t indexes[MAX_DECAL_INDEXES];
    int triStartTime[MAX_DECAL_INDEXES];
    vxRenderModelDecal* next;

private:
    void AppendWindingSplitByFade(const vxWinding& winding, const vxMaterial* mat, const vxPlane fadePlanes[2],
                                  float fadeDepth, int startTime);
    void AppendWinding(const vxWinding& winding, const vxMaterial* mat, const vxPlane fadePlanes[2], float fadeDepth,
                       int startTime);
    bool Fits(int numPoints) const;
};

#endif
