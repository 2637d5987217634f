// Segment against triangle surface: one SIMD pass classifies every vertex against four planes
// around the segment, so that out-of-reach surfaces and triangles cost no plane arithmetic.
#include "renderer/shadows/TriSurfTrace.h"

#include "core/lib/Lib.h"
#include "core/math/Math.h"
#include "core/math/Plane.h"
#include "core/simd/Simd.h"
#include "renderer/shadows/Alloca16.h"
#include "renderer/shadows/TriSurf.h"

namespace {

// Bits of TracePointCull: 0-3 "not wholly behind plane i", 4-7 "not wholly in front".
bool CullBitsReject(unsigned bits) {
    const unsigned sides = (bits ^ (bits >> 4)) & 3u;  // planes 0 and 1: all on one side
    const unsigned ends = (bits ^ (bits >> 1)) & 4u;   // planes 2 and 3: all behind start or past end
    return (sides | ends) != 0;
}

// The planes around the segment: two through it at right angles, one at each end facing away.
void SegmentPlanes(const vxVec3& start, const vxVec3& end, vxPlane planes[4]) {
    vxVec3 dir = end - start;
    const float lengthSqr = dir.LengthSqr();
    if (lengthSqr > 0.0f) {
        dir *= vxMath::InvSqrt(lengthSqr);
    }
    vxVec3 left(1.0f, 0.0f, 0.0f);
    const float horizontalSqr = dir.x * dir.x + dir.y * dir.y;
    if (horizontalSqr != 0.0f) {
        const float scale = vxMath::InvSqrt(horizontalSqr);
        left = vxVec3(-dir.y * scale, dir.x * scale, 0.0f);
    }
    const vxVec3 up = left.Cross(dir);
    planes[0] = vxPlane(left, -(left * start));
    planes[1] = vxPlane(up, -(up * start));
    planes[2] = vxPlane(dir, -(dir * start));
    planes[3] = vxPlane(-dir, dir * end);
}

// Whether the point, already in the triangle's plane, counts as inside it or within radius of it.
bool PointInsideTriangle(const vxVec3& p, const vxVec3& normal, const vxVec3* corners, float radius) {
    const float radiusSqr = radius * radius;
    for (int e = 0; e < 3; e++) {
        const vxVec3& x = corners[e];
        const vxVec3& y = corners[(e + 1) % 3];
        const vxVec3& w = corners[(e + 2) % 3];
        const vxVec3 xo = x - p;
        const vxVec3 yo = y - p;
        const vxVec3 cross = xo.Cross(yo);
        if (normal * cross <= 0.0f) {
            continue;
        }
        if (radius <= 0.0f) {
            return false;
        }
        const vxVec3 edge = y - x;
        const float edgeSqr = edge.LengthSqr();
        if (cross.LengthSqr() > radiusSqr * edgeSqr) {
            return false;
        }
        const vxVec3 fromX = p - x;
        const float s = fromX * edge;
        if (s < 0.0f && fromX * (w - x) < 0.0f && xo.LengthSqr() > radiusSqr) {
            return false;
        }
        if (s > edgeSqr && (p - y) * (w - y) < 0.0f && yo.LengthSqr() > radiusSqr) {
            return false;
        }
    }
    return true;
}

}  // namespace

triSurfHit_t R_LocalTriSurfTrace(const vxVec3& start, const vxVec3& end, triSurf_t* tri, float radius) {
    triSurfHit_t hit;
    hit.fraction = 1.0f;
    if (tri == nullptr || tri->numVerts <= 0 || tri->numIndexes < 3) {
        return hit;
    }

    vxPlane planes[4];
    SegmentPlanes(start, end, planes);

    vxTempBuffer holder;
    byte* cullBits = static_cast<byte*>(TempAlloca16(holder, tri->numVerts));
    byte totalOr = 0;
    simdProcessor->TracePointCull(cullBits, totalOr, radius, planes, tri->verts, tri->numVerts);
    if (CullBitsReject(totalOr)) {
        return hit;
    }

    if (tri->facePlanes == nullptr || !tri->facePlanesDerived) {
        R_DeriveFacePlanes(tri);
    }

    const vxVec3 delta = end - start;
    const int32_t* indexes = tri->indexes;
    const vxPlane* facePlanes = tri->facePlanes;
    const int numTris = tri->numIndexes / 3;
    for (int t = 0; t < numTris; t++) {
        const int32_t a = indexes[t * 3 + 0];
        const int32_t b = indexes[t * 3 + 1];
        const int32_t c = indexes[t * 3 + 2];
        if (CullBitsReject(cullBits[a] | cullBits[b] | cullBits[c])) {
            continue;
        }
        const vxPlane& plane = facePlanes[t];
        const float ds = plane.Distance(start);
        const float de = plane.Distance(end);
        // Only a segment entering the face from its front counts.
        if (!(de < ds) || ds < 0.0f || de > 0.0f) {
            continue;
        }
        const float f = ds / (ds - de);
        if (f < 0.0f || !(f < hit.fraction)) {
            continue;
        }
        const vxVec3 p = start + f * delta;
        const vxVec3 normal = plane.Normal();
        const vxVec3 corners[3] = {tri->verts[a].position, tri->verts[b].position, tri->verts[c].position};
        if (!PointInsideTriangle(p, normal, corners, radius)) {
            continue;
        }
        hit.fraction = f;
        hit.point = p;
        hit.normal = normal;
        hit.indexes[0] = a;
        hit.indexes[1] = b;
        hit.indexes[2] = c;
    }
    return hit;
}
