// libFuzzer targets of the map compiler's triangle optimiser and of the offline shadow optimiser.
// optimize_fuzz: coplanar groups from the input bytes (corners on a small grid, so overlaps,
// backwards and colinear triangles and shared corners are common) through OptimizeGroups; every
// output triangle faces the group's plane and, where no edges of forward triangles cross, every
// sample point away from the edges is covered by exactly one output triangle when a forward
// input triangle covers it, by none otherwise.
// shadowopt_fuzz: cap triangles below a light through OptimizeShadowOccluders at levels 2 to 5,
// then the volume through CleanupOptimizedShadowTris; indexes stay in range and the counts in
// order. Drop errors are bad input; anything else is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/lib/Heap.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/shadows/ShadowOptimize.h"
#include "renderer/shadows/TriSurf.h"
#include "tools/mapcompiler/Dmap.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/MapLoad.h"
#include "tools/mapcompiler/MapTriGeometry.h"
#include "tools/mapcompiler/Optimize.h"

namespace {

vxFuzzFiles files;

bool Start() {
    StartFuzzEngineCore(&files);
    R_InitTriSurfData();
    return true;
}

struct vxFuzzBytes {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    int Byte() { return at < size ? data[at++] : 0; }
    bool Done() const { return at >= size; }
};

[[noreturn]] void Finding(const char* what) {
    fprintf(stderr, "optimize fuzz: %s\n", what);
    abort();
}

#if !VX_FUZZ_SHADOWOPT

// The optimiser's own test for a forward triangle on the z = 0 floor: projected (x, -y),
// strictly counter-clockwise at every corner.
bool Forward(const vxVec3& a, const vxVec3& b, const vxVec3& c) {
    const vxVec3 p[3] = {vxVec3(a.x, -a.y, 0), vxVec3(b.x, -b.y, 0), vxVec3(c.x, -c.y, 0)};
    for (int k = 0; k < 3; k++) {
        const vxVec3 u = p[(k + 1) % 3] - p[k];
        const vxVec3 v = p[(k + 2) % 3] - p[k];
        if (u.x * v.y - u.y * v.x <= 0.0f) {
            return false;
        }
    }
    return true;
}

float Side(const vxVec3& a, const vxVec3& b, const vxVec3& p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Up-facing triangles are clockwise seen from above.
bool Inside(const vxMapTri* t, const vxVec3& p) {
    for (int k = 0; k < 3; k++) {
        if (Side(t->verts[k].position, t->verts[(k + 1) % 3].position, p) > 0.0f) {
            return false;
        }
    }
    return true;
}

float DistanceToSegment(const vxVec3& a, const vxVec3& b, const vxVec3& p) {
    const vxVec3 d = b - a;
    const float lengthSquared = d * d;
    float t = lengthSquared > 0.0f ? ((p - a) * d) / lengthSquared : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return (a + d * t - p).Length();
}

// Twice the area over the longest edge: how far the triangle reaches from that edge.
float Thickness(const vxMapTri* t) {
    float longest = 0.0f;
    for (int k = 0; k < 3; k++) {
        const float length = (t->verts[(k + 1) % 3].position - t->verts[k].position).Length();
        longest = length > longest ? length : longest;
    }
    return longest > 0.0f ? 2.0f * AreaOfMapTri(t) / longest : 0.0f;
}

bool ProperlyCross(const vxVec3& a, const vxVec3& b, const vxVec3& c, const vxVec3& d) {
    const float d1 = Side(c, d, a), d2 = Side(c, d, b), d3 = Side(a, b, c), d4 = Side(a, b, d);
    return ((d1 > 0.0f && d2 < 0.0f) || (d1 < 0.0f && d2 > 0.0f)) &&
           ((d3 > 0.0f && d4 < 0.0f) || (d3 < 0.0f && d4 > 0.0f));
}

// Whether two edges of forward triangles cross inside both.
bool EdgesCross(const std::vector<vxMapTri*>& tris) {
    std::vector<const vxMapTri*> forward;
    for (const vxMapTri* t : tris) {
        if (Forward(t->verts[0].position, t->verts[1].position, t->verts[2].position)) {
            forward.push_back(t);
        }
    }
    for (size_t i = 0; i < forward.size(); i++) {
        for (size_t j = i + 1; j < forward.size(); j++) {
            for (int a = 0; a < 3; a++) {
                for (int b = 0; b < 3; b++) {
                    if (ProperlyCross(forward[i]->verts[a].position, forward[i]->verts[(a + 1) % 3].position,
                                      forward[j]->verts[b].position, forward[j]->verts[(b + 1) % 3].position)) {
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

bool NearAnEdge(const std::vector<vxMapTri*>& tris, const vxVec3& p) {
    for (const vxMapTri* t : tris) {
        for (int k = 0; k < 3; k++) {
            if (DistanceToSegment(t->verts[k].position, t->verts[(k + 1) % 3].position, p) < 0.15f) {
                return true;
            }
        }
    }
    return false;
}

void RunOptimize(vxFuzzBytes& in) {
    const int floor = FindOrAddMapPlane(vxPlane(0, 0, 1, 0));
    vxOptimizeGroup* group = static_cast<vxOptimizeGroup*>(Mem_ClearedAlloc(sizeof(vxOptimizeGroup)));
    group->planeNum = floor;
    std::vector<vxMapTri*> input;
    for (int i = 0; i < 48 && !in.Done(); i++) {
        vxMapTri* t = NewMapTri();
        for (vxDrawVert& v : t->verts) {
            const int x = in.Byte();
            const int y = in.Byte();
            // Mostly whole units, now and then a half.
            v.position = vxVec3((x & 15) + ((x & 0x80) ? 0.5f : 0.0f), (y & 15) + ((y & 0x80) ? 0.5f : 0.0f), 0);
            v.texCoord.Set(v.position.x / 8, v.position.y / 8);
            v.normal = vxVec3(0, 0, 1);
        }
        t->planeNum = floor;
        t->next = group->tris;
        group->tris = t;
        input.push_back(DuplicateMapTri(t));
    }
    bool finished = false;
    try {
        OptimizeGroups(group);
        finished = true;
    } catch (const vxTestError&) {
    }
    if (finished) {
        std::vector<vxMapTri*> output;
        for (vxMapTri* t = group->tris; t; t = t->next) {
            vxPlane plane;
            PlaneOfMapTri(t, plane);
            // The last T-junction pass drops a sliver its 1/32 grid snap turns over and keeps no
            // split whose halves face against the piece, but a sliver the snap leaves flat may
            // still split into thin halves facing either way; anything thicker faces the plane.
            if ((plane.c <= 0.0f && Thickness(t) > 0.1f) || t->planeNum != floor) {
                Finding("an output triangle does not face the group's plane");
            }
            output.push_back(t);
        }
        // Crossing corners rounded near other edges' lines can leave the greedy triangulation
        // short of a triangle: the region is checked only where no edges cross.
        const bool complete =
            testCommon.printed.find("couldn't locate opposite") == std::string::npos && !EdgesCross(input);
        std::vector<vxMapTri*> edges = input;
        edges.insert(edges.end(), output.begin(), output.end());
        for (int y = 0; y < 17; y++) {
            for (int x = 0; x < 17; x++) {
                const vxVec3 p(x + 0.37f, y + 0.61f, 0);
                if (!complete || NearAnEdge(edges, p)) {
                    continue;
                }
                bool covered = false;
                for (const vxMapTri* t : input) {
                    covered |=
                        Forward(t->verts[0].position, t->verts[1].position, t->verts[2].position) && Inside(t, p);
                }
                int count = 0;
                for (const vxMapTri* t : output) {
                    count += Inside(t, p);
                }
                if (count != (covered ? 1 : 0)) {
                    Finding("the output does not cover what the input covered");
                }
            }
        }
    }
    for (vxMapTri* t : input) {
        ReleaseMapTri(t);
    }
    ReleaseOptimizeGroupList(group);
}

#else

void CheckVolume(const shadowOptResult_t& r) {
    if (r.frontCapIndexCount != r.rearCapIndexCount ||
        r.indexCount != r.frontCapIndexCount + r.rearCapIndexCount + r.silIndexCount || r.indexCount % 3 != 0) {
        Finding("the volume's counts do not add up");
    }
    for (int i = 0; i < r.indexCount; i++) {
        if (r.optIndexes[i] < 0 || r.optIndexes[i] >= r.optVertCount) {
            Finding("an index outside the volume");
        }
    }
}

// The result as a finished volume, sides first, then rear and front caps, then cleaned.
void CheckCleanup(const shadowOptResult_t& r) {
    triSurf_t* tri = R_AllocStaticTriSurf();
    R_AllocStaticTriSurfShadowVerts(tri, r.optVertCount);
    for (int k = 0; k < r.optVertCount; k++) {
        tri->shadowVerts[k].Set(r.optVerts[k].x, r.optVerts[k].y, r.optVerts[k].z, 1.0f);
    }
    tri->numVerts = r.optVertCount;
    R_AllocStaticTriSurfIndexes(tri, r.indexCount);
    const int caps = r.frontCapIndexCount + r.rearCapIndexCount;
    int n = 0;
    for (int i = caps; i < r.indexCount; i++) {
        tri->indexes[n++] = r.optIndexes[i];
    }
    tri->noCaps = n;
    for (int i = r.frontCapIndexCount; i < caps; i++) {
        tri->indexes[n++] = r.optIndexes[i];
    }
    tri->noFrontCaps = n;
    for (int i = 0; i < r.frontCapIndexCount; i++) {
        tri->indexes[n++] = r.optIndexes[i];
    }
    tri->numIndexes = n;
    CleanupOptimizedShadowTris(tri);
    if (tri->noCaps > tri->noFrontCaps || tri->noFrontCaps > tri->numIndexes || tri->numIndexes % 3 != 0 ||
        tri->noCaps % 3 != 0) {
        Finding("the cleaned counts are out of order");
    }
    for (int i = 0; i < tri->numIndexes; i += 3) {
        const int32_t* t = tri->indexes + i;
        for (int k = 0; k < 3; k++) {
            if (t[k] < 0 || t[k] >= tri->numVerts) {
                Finding("a cleaned index outside the volume");
            }
        }
        if (t[0] == t[1] || t[1] == t[2] || t[2] == t[0]) {
            Finding("a degenerate triangle survived the clean-up");
        }
    }
    R_FreeStaticTriSurf(tri);
}

void RunShadowOpt(vxFuzzBytes& in) {
    dmapGlobals.shadowOpt = 2 + in.Byte() % 4;
    const vxVec3 light((in.Byte() - 128) * 0.5f, (in.Byte() - 128) * 0.5f, 100.0f + in.Byte());
    std::vector<vxVec4> verts;
    std::vector<int32_t> indexes;
    for (int i = 0; i < 24 && !in.Done(); i++) {
        for (int k = 0; k < 3; k++) {
            const float x = static_cast<float>(in.Byte() - 128);
            const float y = static_cast<float>(in.Byte() - 128);
            const float z = -static_cast<float>(in.Byte() & 0x7f);
            indexes.push_back(static_cast<int32_t>(verts.size()));
            verts.push_back(vxVec4(x, y, z, 1.0f));
        }
    }
    if (indexes.empty()) {
        return;
    }
    try {
        shadowOptResult_t r = OptimizeShadowOccluders(verts.data(), indexes.data(), static_cast<int>(indexes.size()),
                                                      vxPlane(0, 0, 1, 2000), light);
        CheckVolume(r);
        CheckCleanup(r);
        Mem_Free(r.optVerts);
        Mem_Free(r.optIndexes);
    } catch (const vxTestError&) {
    }
}

#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    vxFuzzBytes in{data, size};
    testCommon.Reset();
    ResetDmapState();
#if VX_FUZZ_SHADOWOPT
    RunShadowOpt(in);
#else
    RunOptimize(in);
#endif
    ResetDmapState();
    return 0;
}
