// The map compiler's prebuilt shadow volumes.
#include "renderer/shadows/ShadowOptimize.h"

#include "framework/Common.h"
#include "renderer/backend/Interaction.h"
#include "renderer/shadows/ShadowVolume.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderWorldLocal.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/Optimize.h"
#include "tools/mapcompiler/OutputFile.h"

triSurf_t* CreateLightShadow(vxOptimizeGroup* groups, const vxRenderLightLocal* light) {
    common->Printf("----- CreateLightShadow %p -----\n", static_cast<const void*>(light));
    OptimizeGroups(groups);
    vxMapTri* list = nullptr;
    for (const vxOptimizeGroup* g = groups; g; g = g->next) {
        list = AppendTriList(list, DuplicateTriList(g->tris));
    }
    if (!list) {
        return nullptr;
    }
    triSurf_t* tri = MapTriListToTriSurface(list);
    ReleaseTriList(list);
    R_CleanupTriSurf(tri, false, true, false);

    // Seen from an entity at the origin with the identity axis.
    vxRenderEntityLocal entity;
    for (int i = 0; i < 16; i++) {
        entity.modelMatrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
    }
    srfCullInfo_t cullInfo = {};
    R_ComputeSurfaceFacing(&entity, tri, light, cullInfo);
    R_ComputeLightCullBits(&entity, tri, light, cullInfo);
    shadowLight_t shadowLight;
    shadowLight.globalLightOrigin = light->globalLightOrigin;
    shadowLight.shadowFrustumCount = light->shadowFrustumCount;
    shadowLight.shadowFrustums = light->shadowFrustums;
    const uint8_t* cullBits = cullInfo.cullBits == LIGHT_CULL_ALL_FRONT ? nullptr : cullInfo.cullBits;
    const shadowGeneration_t generation = dmapGlobals.shadowOpt == 1 ? SHADOWGEN_STATIC : SHADOWGEN_OFFLINE;
    triSurf_t* volume =
        R_CreateShadowVolume(entity.modelMatrix, tri, shadowLight, generation, cullInfo.facing, cullBits);
    R_FreeStaticTriSurf(tri);
    R_ReleaseCullInfo(cullInfo);
    if (!volume) {
        return nullptr;
    }
    dmapGlobals.shadowTriangleTotal += volume->numIndexes / 3;
    dmapGlobals.shadowVertexTotal += volume->numVerts;
    return volume;
}
