// libFuzzer target for the shadow-volume builder. The input is a small caster and a light:
// a flags byte (infinite path, static generation, projected cull, edge planes, one index
// spoiled after clean-up), the light origin as three signed bytes, a vertex count, three signed
// bytes a vertex, then index bytes taken modulo the vertex count. Whatever the caster (open,
// degenerate, edges of three triangles), the builder gives a volume whose index ranges are
// ordered and whose indexes name its own vertices, or no volume; never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "renderer/RenderWorld.h"
#include "renderer/shadows/ShadowVolume.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "tests/support/TestCommon.h"

namespace {

const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool Start() {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::cvarSystem = cvarSystem;
    vxLib::Init();
    vxCVar::RegisterStaticVars();
    cvarSystem->Init();
    R_InitTriSurfData();
    r_shadows.SetBool(true);
    return true;
}

void CheckVolume(const triSurf_t* vol) {
    if (vol->numIndexes % 3 != 0 || vol->noCaps < 0 || vol->noCaps > vol->noFrontCaps ||
        vol->noFrontCaps > vol->numIndexes) {
        abort();
    }
    for (int i = 0; i < vol->numIndexes; i++) {
        if (vol->indexes[i] < 0 || vol->indexes[i] >= vol->numVerts) {
            abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    if (size < 5) {
        return 0;
    }
    const uint8_t flags = data[0];
    const vxVec3 origin(static_cast<int8_t>(data[1]) * 2.0f, static_cast<int8_t>(data[2]) * 2.0f,
                        static_cast<int8_t>(data[3]) * 2.0f);
    const int numVerts = data[4] % 64 + 1;
    size_t at = 5;
    if (size < at + 3 * static_cast<size_t>(numVerts) + 3) {
        return 0;
    }
    triSurf_t* tri = R_AllocStaticTriSurf();
    tri->numVerts = numVerts;
    R_AllocStaticTriSurfVerts(tri, numVerts);
    for (int i = 0; i < numVerts; i++, at += 3) {
        memset(static_cast<void*>(&tri->verts[i]), 0, sizeof(tri->verts[i]));
        tri->verts[i].position.Set(static_cast<int8_t>(data[at]), static_cast<int8_t>(data[at + 1]),
                                   static_cast<int8_t>(data[at + 2]));
    }
    const int numIndexes = static_cast<int>((size - at) / 3 * 3);
    tri->numIndexes = numIndexes > 3000 ? 3000 : numIndexes;
    R_AllocStaticTriSurfIndexes(tri, tri->numIndexes);
    for (int k = 0; k < tri->numIndexes; k++) {
        tri->indexes[k] = data[at + k] % numVerts;
    }
    testCommon.Reset();
    try {
        R_CleanupTriSurf(tri, true, true, false);
        if ((flags & 16) && tri->numIndexes > 0) {
            tri->indexes[data[1] % tri->numIndexes] = numVerts + data[2];
        }
        r_useTurboShadow.SetBool(flags & 1);
        r_useShadowProjectedCull.SetBool(flags & 4);
        lightShadowFrustum_t frustums[MAX_SHADOW_FRUSTUMS];
        memset(static_cast<void*>(frustums), 0, sizeof(frustums));
        renderLight_t parms;
        memset(static_cast<void*>(&parms), 0, sizeof(parms));
        parms.axis.Identity();
        parms.origin = origin;
        parms.lightRadius = vxVec3(300, 300, 300);
        parms.pointLight = true;
        const int count = R_BuildShadowFrustums(parms, origin, nullptr, frustums);
        for (int f = 0; f < count; f++) {
            frustums[f].makeEdgePlanes |= (flags & 8) != 0;
        }
        const int numTris = tri->numIndexes / 3;
        std::vector<uint8_t> facing(static_cast<size_t>(numTris) + 1, 1);
        std::vector<uint8_t> cullBits(static_cast<size_t>(tri->numVerts), 0);
        for (int t = 0; t < numTris; t++) {
            facing[t] = data[(at + t) % size] & 1;
        }
        for (int v = 0; v < tri->numVerts; v++) {
            cullBits[v] = data[(at + v) % size] & 63;
        }
        const shadowLight_t light = {origin, count, frustums};
        triSurf_t* vol = R_CreateShadowVolume(identity, tri, light, (flags & 2) ? SHADOWGEN_STATIC : SHADOWGEN_DYNAMIC,
                                              facing.data(), (flags & 4) ? cullBits.data() : nullptr);
        if (vol) {
            CheckVolume(vol);
            R_FreeStaticTriSurf(vol);
        }
    } catch (const vxTestError&) {
        // Bad silhouette data ends the surface with the engine error, as it should.
    }
    R_FreeStaticTriSurf(tri);
    return 0;
}
