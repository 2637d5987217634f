// Meshes and a reference for the local-trace tests and benchmarks: a rough terrain grid and a
// triangle soup built in code, and a trace that tests every triangle with no culling at all.
#ifndef VX_TESTS_RENDERER_SHADOWS_TRISURFTRACETESTSUPPORT_H
#define VX_TESTS_RENDERER_SHADOWS_TRISURFTRACETESTSUPPORT_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/math/Vector.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/shadows/TriSurfTrace.h"

namespace tracetest {

// A small deterministic generator, so that failures repeat.
struct rng_t {
    uint32_t state;
    // The unsigned product wraps modulo 2^32, so any seed is allowed, 0 included.
    explicit rng_t(uint32_t seed) : state(seed * 2654435761u + 1u) {}
    float Unit() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 fit a float exactly, so the result is at least 0 and
        // below 1.
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
    float Range(float low, float high) { return low + (high - low) * Unit(); }
};

// Needs R_InitTriSurfData to have run. The caller owns the result and frees it with
// R_FreeStaticTriSurfNow. Indexes are stored unchecked, so they must stay below positions.size().
inline triSurf_t* MakeSurf(const std::vector<vxVec3>& positions, const std::vector<int>& indexes) {
    triSurf_t* tri = R_AllocStaticTriSurf();
    R_AllocStaticTriSurfVerts(tri, static_cast<int>(positions.size()));
    R_AllocStaticTriSurfIndexes(tri, static_cast<int>(indexes.size()));
    for (size_t i = 0; i < positions.size(); i++) {
        // Normals, tangents and texture coordinates stay zero; only the position is filled in.
        memset(static_cast<void*>(&tri->verts[i]), 0, sizeof(vxDrawVert));
        tri->verts[i].position = positions[i];
    }
    for (size_t i = 0; i < indexes.size(); i++) {
        tri->indexes[i] = indexes[i];
    }
    // The counts must be in place before the bounds are taken from the surface.
    tri->numVerts = static_cast<int>(positions.size());
    tri->numIndexes = static_cast<int>(indexes.size());
    R_BoundTriSurf(tri);
    return tri;
}

// cells x cells squares of size 1 from the origin, two triangles each, facing +z, with heights
// in [0, roughness).
inline triSurf_t* Terrain(int cells, float roughness, uint32_t seed) {
    rng_t rng(seed);
    std::vector<vxVec3> positions;
    std::vector<int> indexes;
    const int side = cells + 1;
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            positions.push_back(vxVec3(static_cast<float>(x), static_cast<float>(y), rng.Range(0, roughness)));
        }
    }
    for (int y = 0; y < cells; y++) {
        for (int x = 0; x < cells; x++) {
            // With side 25, the square at x = 2, y = 1 has a = 27, b = 28, c = 52 and d = 53. Both
            // triangles run clockwise seen from above, which makes them face +z.
            const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            const int quad[6] = {a, c, b, b, c, d};
            indexes.insert(indexes.end(), quad, quad + 6);
        }
    }
    return MakeSurf(positions, indexes);
}

// Triangles of random size and facing inside a cube of half size extent.
inline triSurf_t* Soup(int count, float extent, float size, uint32_t seed) {
    rng_t rng(seed);
    std::vector<vxVec3> positions;
    std::vector<int> indexes;
    for (int t = 0; t < count; t++) {
        const vxVec3 centre(rng.Range(-extent, extent), rng.Range(-extent, extent), rng.Range(-extent, extent));
        for (int k = 0; k < 3; k++) {
            // The index is taken before the push, so it names the corner about to be added. No two
            // triangles share a vertex.
            indexes.push_back(static_cast<int>(positions.size()));
            positions.push_back(centre +
                                vxVec3(rng.Range(-size, size), rng.Range(-size, size), rng.Range(-size, size)));
        }
    }
    return MakeSurf(positions, indexes);
}

// Every triangle tested in full, in index order, against its face plane; no vertex culling.
inline triSurfHit_t BruteTrace(const vxVec3& start, const vxVec3& end, triSurf_t* tri, float radius) {
    triSurfHit_t hit;
    hit.fraction = 1.0f;
    if (!tri->facePlanesDerived) {
        R_DeriveFacePlanes(tri);
    }
    const float rr = radius * radius;
    for (int t = 0; t < tri->numIndexes / 3; t++) {
        const int32_t* idx = &tri->indexes[t * 3];
        const vxPlane& plane = tri->facePlanes[t];
        const float ds = plane.Distance(start), de = plane.Distance(end);
        // The segment must go from the front, or the plane itself, to the plane or behind it.
        // Requiring de < ds also keeps the division below away from zero.
        if (!(de < ds && ds >= 0.0f && de <= 0.0f)) {
            continue;
        }
        const float f = ds / (ds - de);
        // The strict comparison keeps the earlier triangle on a tie. It also turns a segment that
        // ends on the face, f = 1, into a miss.
        if (!(f >= 0.0f && f < hit.fraction)) {
            continue;
        }
        const vxVec3 p = start + f * (end - start);
        const vxVec3 n = plane.Normal();
        bool inside = true;
        for (int e = 0; e < 3 && inside; e++) {
            const vxVec3 x = tri->verts[idx[e]].position, y = tri->verts[idx[(e + 1) % 3]].position;
            const vxVec3 w = tri->verts[idx[(e + 2) % 3]].position;
            const vxVec3 cr = (x - p).Cross(y - p);
            // For a front seen clockwise, the cross product points against the normal while p is
            // inside this edge; zero means p is on its line.
            if (n * cr <= 0.0f) {
                continue;
            }
            // The length of cr is the distance to the edge's line times the edge length, so
            // squares avoid a root. For p = (-0.4,5) beside the edge (0,0)-(0,10) that is 16
            // against 0.25 * 100 = 25: near enough.
            if (radius <= 0.0f || cr.LengthSqr() > rr * (y - x).LengthSqr()) {
                inside = false;
                continue;
            }
            const float s = (p - x) * (y - x);
            // The foot of p lies before x. It may stay if it is on w's side of x, where the
            // neighbouring edge decides, or within the radius of the corner.
            if (s < 0.0f && !((p - x) * (w - x) >= 0.0f || (x - p).LengthSqr() <= rr)) {
                inside = false;
            }
            if (s > (y - x).LengthSqr() && !((p - y) * (w - y) >= 0.0f || (y - p).LengthSqr() <= rr)) {
                inside = false;
            }
        }
        if (inside) {
            hit.fraction = f;
            hit.point = p;
            hit.normal = n;
            for (int k = 0; k < 3; k++) {
                hit.indexes[k] = idx[k];
            }
        }
    }
    return hit;
}

}  // namespace tracetest

#endif
