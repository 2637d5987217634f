// Queries on a finished trace model: polygon areas, silhouette edge chains seen from a point or
// along a direction, and mass properties from the polyhedral volume integrals (projection,
// face and volume integrals over the outward polygons).
#include "core/geometry/TraceModel.h"

// Answers read-only queries by walking each polygon's signed edge list and reading vertices
// through it. The two silhouette queries mark edges by which polygons face the viewer, then share
// one routine that chains the marked edges. For mass, the work drops one dimension per step:
// GetMassProperties asks VolumeIntegrals, which calls FaceIntegrals per polygon, which calls
// ProjectionIntegrals over that polygon's edges. Results travel back through the three structs
// below, so nothing is stored in the model. The mass results rely on normals and distances that
// match the vertices and on polygons that wind counterclockwise around outward normals.
struct vxTraceModel::projectionIntegrals_t {
    // Signed area of the projection: positive when the edges run counterclockwise in the (a, b)
    // plane, negative when clockwise.
    float P1;
    // Each letter after P is one factor of the integrand, so Paab is the integral of a * a * b.
    float Pa, Pb;
    float Paa, Pab, Pbb;
    float Paaa, Paab, Pabb, Pbbb;
};

// Same letter scheme, but over the face in space instead of its projection. The mixed terms are
// the cyclic set aab, bbc, cca, which is what the products of inertia need.
struct vxTraceModel::polygonIntegrals_t {
    float Fa, Fb, Fc;
    float Faa, Fbb, Fcc;
    float Faaa, Fbbb, Fccc;
    float Faab, Fbbc, Fcca;
};

struct vxTraceModel::volumeIntegrals_t {
    // T0 is the volume; T1 and T2 hold the integrals of each coordinate and of its square.
    float T0;
    vxVec3 T1;
    vxVec3 T2;
    // Products are paired cyclically: TP[0] is xy, TP[1] is yz, TP[2] is zx.
    vxVec3 TP;
};

// Sums a triangle fan around the first vertex. Cross product lengths carry no sign, so the result
// is the area only for a convex polygon. An index out of range or a polygon without edges gives 0.
float vxTraceModel::GetPolygonArea(int polygonNum) const {
    if (polygonNum < 0 || polygonNum >= numPolygons) {
        return 0.0f;
    }
    const vxTraceModelPolygon& poly = polygons[polygonNum];
    if (poly.numEdges < 1) {
        return 0.0f;
    }
    const vxVec3& base = vertices[StartVertex(poly.edges[0])];
    float total = 0.0f;
    // Edges touching the base vertex add 0. A unit square gives 0 + 1 + 1 + 0 = 2, halved to 1.
    for (int i = 0; i < poly.numEdges; i++) {
        const vxVec3 v1 = vertices[StartVertex(poly.edges[i])] - base;
        const vxVec3 v2 = vertices[EndVertex(poly.edges[i])] - base;
        total += v1.Cross(v2).Length();
    }
    return total * 0.5f;
}

int vxTraceModel::GetOrderedSilhouetteEdges(const int edgeIsSilEdge[MAX_TRACE_MODEL_EDGES + 1],
                                            int silEdges[MAX_TRACE_MODEL_EDGES]) const {
    const int lastEdge = numEdges < MAX_TRACE_MODEL_EDGES ? numEdges : MAX_TRACE_MODEL_EDGES;
    int unsorted[MAX_TRACE_MODEL_EDGES];
    // With no marked edge, entry 0 is still read after the loop; the 0 makes that read land on
    // edges[0], and the function returns a count of 0.
    unsorted[0] = 0;
    int count = 0;
    for (int i = 1; i <= lastEdge; i++) {
        if (edgeIsSilEdge[i]) {
            unsorted[count++] = i;
        }
    }
    if (lastEdge < 1) {
        silEdges[0] = 0;
        return 0;
    }

    silEdges[0] = unsorted[0];
    // The chain continues from vertex[0] of the first edge; each later edge must touch the current
    // vertex and moves it to its other end.
    int vertex = edges[unsorted[0]].vertex[0];
    for (int i = 1; i < count; i++) {
        silEdges[i] = 1;  // only when the edges form no single loop
        for (int j = 1; j < count; j++) {
            const int edgeNum = unsorted[j];
            if (edgeNum < 0) {
                continue;
            }
            const vxTraceModelEdge& edge = edges[edgeNum];
            if (edge.vertex[0] == vertex) {
                // Positive means the edge is walked from vertex[0] to vertex[1], negative the
                // other way.
                silEdges[i] = edgeNum;
                vertex = edge.vertex[1];
            } else if (edge.vertex[1] == vertex) {
                silEdges[i] = -edgeNum;
                vertex = edge.vertex[0];
            } else {
                continue;
            }
            // A placed edge must not be found again. Edge numbers start at 1, so -1 cannot clash
            // with a real one.
            unsorted[j] = -1;
            break;
        }
    }
    return count;
}

// A polygon faces the origin when the vector to one of its vertices runs against its normal; any
// vertex of the plane gives the same sign. A polygon seen exactly edge-on counts as facing away.
int vxTraceModel::GetProjectionSilhouetteEdges(const vxVec3& projectionOrigin,
                                               int silEdges[MAX_TRACE_MODEL_EDGES]) const {
    int edgeIsSilEdge[MAX_TRACE_MODEL_EDGES + 1] = {};
    for (int i = 0; i < numPolygons; i++) {
        const vxTraceModelPolygon& poly = polygons[i];
        if (poly.numEdges < 1) {
            continue;
        }
        const vxVec3 dir = vertices[StartVertex(poly.edges[0])] - projectionOrigin;
        if (dir * poly.normal < 0.0f) {
            for (int j = 0; j < poly.numEdges; j++) {
                const int e = poly.edges[j];
                // Toggling leaves an edge set only when one of its two polygons faces the viewer;
                // two facing polygons cancel out. Straight above a box only the top faces, so its
                // four edges remain.
                edgeIsSilEdge[e > 0 ? e : -e] ^= 1;
            }
        }
    }
    return GetOrderedSilhouetteEdges(edgeIsSilEdge, silEdges);
}

// Only the sign of the dot product matters, so the direction need not be normalized. A zero
// direction makes no polygon face the viewer and returns 0.
int vxTraceModel::GetParallelProjectionSilhouetteEdges(const vxVec3& projectionDir,
                                                       int silEdges[MAX_TRACE_MODEL_EDGES]) const {
    int edgeIsSilEdge[MAX_TRACE_MODEL_EDGES + 1] = {};
    for (int i = 0; i < numPolygons; i++) {
        const vxTraceModelPolygon& poly = polygons[i];
        if (poly.normal * projectionDir < 0.0f) {
            for (int j = 0; j < poly.numEdges; j++) {
                const int e = poly.edges[j];
                edgeIsSilEdge[e > 0 ? e : -e] ^= 1;
            }
        }
    }
    return GetOrderedSilhouetteEdges(edgeIsSilEdge, silEdges);
}

// Integrals over the polygon projected onto the plane of axes a and b, edge by edge.
void vxTraceModel::ProjectionIntegrals(int polyNum, int a, int b, projectionIntegrals_t& integrals) const {
    projectionIntegrals_t& p = integrals;
    p = projectionIntegrals_t{};
    const vxTraceModelPolygon& poly = polygons[polyNum];
    // Green's theorem turns each area integral into a sum over edges. For the counterclockwise
    // unit square only the edge at a = 1 adds to P1: db * C1 = 1 * 2, halved to an area of 1.
    for (int i = 0; i < poly.numEdges; i++) {
        const vxVec3& v1 = vertices[StartVertex(poly.edges[i])];
        const vxVec3& v2 = vertices[EndVertex(poly.edges[i])];
        const float a0 = v1[a];
        const float b0 = v1[b];
        const float a1 = v2[a];
        const float b1 = v2[b];
        const float da = a1 - a0;
        const float db = b1 - b0;
        const float a0_2 = a0 * a0;
        const float a0_3 = a0_2 * a0;
        const float a0_4 = a0_3 * a0;
        const float b0_2 = b0 * b0;
        const float b0_3 = b0_2 * b0;
        const float b0_4 = b0_3 * b0;
        const float a1_2 = a1 * a1;
        const float a1_3 = a1_2 * a1;
        const float b1_2 = b1 * b1;
        const float b1_3 = b1_2 * b1;

        const float C1 = a1 + a0;
        // Each term extends the one before it by a power of the coordinate, so the order of these
        // lines matters.
        const float Ca = a1 * C1 + a0_2;
        const float Caa = a1 * Ca + a0_3;
        const float Caaa = a1 * Caa + a0_4;
        const float Cb = b1 * (b1 + b0) + b0_2;
        const float Cbb = b1 * Cb + b0_3;
        const float Cbbb = b1 * Cbb + b0_4;
        const float Cab = 3.0f * a1_2 + 2.0f * a1 * a0 + a0_2;
        const float Kab = a1_2 + 2.0f * a1 * a0 + 3.0f * a0_2;
        const float Caab = a0 * Cab + 4.0f * a1_3;
        const float Kaab = a1 * Kab + 4.0f * a0_3;
        const float Cabb = 4.0f * b1_3 + 3.0f * b1_2 * b0 + 2.0f * b1 * b0_2 + b0_3;
        const float Kabb = b1_3 + 2.0f * b1_2 * b0 + 3.0f * b1 * b0_2 + 4.0f * b0_3;

        p.P1 += db * C1;
        p.Pa += db * Ca;
        p.Paa += db * Caa;
        p.Paaa += db * Caaa;
        p.Pb += da * Cb;
        p.Pbb += da * Cbb;
        p.Pbbb += da * Cbbb;
        p.Pab += db * (b1 * Cab + b0 * Kab);
        p.Paab += db * (b1 * Caab + b0 * Kaab);
        p.Pabb += da * (a1 * Cabb + a0 * Kabb);
    }
    p.P1 *= (1.0f / 2.0f);
    p.Pa *= (1.0f / 6.0f);
    p.Paa *= (1.0f / 12.0f);
    p.Paaa *= (1.0f / 20.0f);
    // The b terms were summed along da, where Green's theorem has the opposite sign, hence the
    // negative divisors.
    p.Pb *= (1.0f / -6.0f);
    p.Pbb *= (1.0f / -12.0f);
    p.Pbbb *= (1.0f / -20.0f);
    p.Pab *= (1.0f / 24.0f);
    p.Paab *= (1.0f / 60.0f);
    p.Pabb *= (1.0f / -60.0f);
}

// Integrals over the polygon itself, lifted from its projection along axis c.
void vxTraceModel::FaceIntegrals(int polyNum, int a, int b, int c, polygonIntegrals_t& integrals) const {
    projectionIntegrals_t p;
    ProjectionIntegrals(polyNum, a, b, p);

    const vxVec3& n = polygons[polyNum].normal;
    // The plane is normal * x = dist, so w makes it na * a + nb * b + nc * c + w = 0, which is
    // solved for c below.
    const float w = -polygons[polyNum].dist;
    const float na = n[a];
    const float nb = n[b];
    // Scales projected area to face area. A face with negative n[c] projects clockwise, so both
    // factors are negative and the product keeps the right sign.
    const float k1 = 1.0f / n[c];
    const float k2 = k1 * k1;
    const float k3 = k2 * k1;
    const float k4 = k3 * k1;

    polygonIntegrals_t& f = integrals;
    f.Fa = k1 * p.Pa;
    f.Fb = k1 * p.Pb;
    // Each factor c replaced through the plane equation brings another -k1. For a unit square at
    // height 3 with normal +c, w is -3, so Fc = 3 and Fcc = 9.
    f.Fc = -k2 * (na * p.Pa + nb * p.Pb + w * p.P1);

    f.Faa = k1 * p.Paa;
    f.Fbb = k1 * p.Pbb;
    f.Fcc = k3 * (na * na * p.Paa + 2.0f * na * nb * p.Pab + nb * nb * p.Pbb +
                  w * (2.0f * (na * p.Pa + nb * p.Pb) + w * p.P1));

    f.Faaa = k1 * p.Paaa;
    f.Fbbb = k1 * p.Pbbb;
    f.Fccc = -k4 * (na * na * na * p.Paaa + 3.0f * na * na * nb * p.Paab + 3.0f * na * nb * nb * p.Pabb +
                    nb * nb * nb * p.Pbbb + 3.0f * w * (na * na * p.Paa + 2.0f * na * nb * p.Pab + nb * nb * p.Pbb) +
                    w * w * (3.0f * (na * p.Pa + nb * p.Pb) + w * p.P1));

    f.Faab = k1 * p.Paab;
    f.Fbbc = -k2 * (na * p.Pabb + nb * p.Pbbb + w * p.Pbb);
    f.Fcca = k3 * (na * na * p.Paaa + 2.0f * na * nb * p.Paab + nb * nb * p.Pabb +
                   w * (2.0f * (na * p.Paa + nb * p.Pab) + w * p.Pa));
}

void vxTraceModel::VolumeIntegrals(volumeIntegrals_t& integrals) const {
    volumeIntegrals_t& t = integrals;
    t.T0 = 0.0f;
    t.T1.Zero();
    t.T2.Zero();
    t.TP.Zero();
    for (int i = 0; i < numPolygons; i++) {
        const vxVec3& n = polygons[i].normal;
        const float nx = vxMath::Fabs(n.x);
        const float ny = vxMath::Fabs(n.y);
        const float nz = vxMath::Fabs(n.z);
        int c;
        // Projecting along the largest normal component keeps the divisor in FaceIntegrals as far
        // from 0 as possible.
        if (nx > ny && nx > nz) {
            c = 0;
        } else {
            c = ny > nz ? 1 : 2;
        }
        if (n[c] == 0.0f) {
            // A degenerate polygon (zero normal) bounds no volume; lifting it would divide by 0.
            continue;
        }
        // Cyclic order keeps (a, b, c) right-handed, which the signs of the projection rely on: c
        // = 1 gives a = 2, b = 0.
        const int a = (c + 1) % 3;
        const int b = (a + 1) % 3;

        polygonIntegrals_t f;
        FaceIntegrals(i, a, b, c, f);

        // By the divergence theorem the volume is the surface integral of n.x * x; the choice
        // picks whichever of a, b, c is the x axis.
        t.T0 += n.x * (a == 0 ? f.Fa : (b == 0 ? f.Fb : f.Fc));
        t.T1[a] += n[a] * f.Faa;
        t.T1[b] += n[b] * f.Fbb;
        t.T1[c] += n[c] * f.Fcc;
        t.T2[a] += n[a] * f.Faaa;
        t.T2[b] += n[b] * f.Fbbb;
        t.T2[c] += n[c] * f.Fccc;
        t.TP[a] += n[a] * f.Faab;
        t.TP[b] += n[b] * f.Fbbc;
        t.TP[c] += n[c] * f.Fcca;
    }
    // Factors from integrating x to x * x / 2 and x * x to x * x * x / 3.
    t.T1 *= 0.5f;
    t.T2 *= 0.33333334f;
    t.TP *= 0.5f;
}

void vxTraceModel::GetMassProperties(float density, float& mass, vxVec3& centerOfMass, vxMat3& inertiaTensor) const {
    if (type == TRACEMODEL_POLYGON) {
        // A polygon has no volume: weigh it as a slab of unit thickness behind its front face.
        vxTraceModel trm;
        VolumeFromPolygon(trm, 1.0f);
        trm.GetMassProperties(density, mass, centerOfMass, inertiaTensor);
        return;
    }

    volumeIntegrals_t t;
    VolumeIntegrals(t);
    // Without volume there is no centre to divide out, so the caller gets a usable unit mass and
    // identity tensor.
    if (t.T0 == 0.0f) {
        mass = 1.0f;
        centerOfMass.Zero();
        inertiaTensor.Identity();
        return;
    }

    mass = density * t.T0;
    centerOfMass = t.T1 * (1.0f / t.T0);
    const vxVec3& c = centerOfMass;

    // About the origin, then moved to the centre of mass.
    inertiaTensor[0][0] = density * (t.T2[1] + t.T2[2]);
    inertiaTensor[1][1] = density * (t.T2[2] + t.T2[0]);
    inertiaTensor[2][2] = density * (t.T2[0] + t.T2[1]);
    inertiaTensor[0][1] = inertiaTensor[1][0] = -density * t.TP[0];
    inertiaTensor[1][2] = inertiaTensor[2][1] = -density * t.TP[1];
    inertiaTensor[2][0] = inertiaTensor[0][2] = -density * t.TP[2];

    // Parallel axis theorem. For a unit cube at 0 to 1 with density 1, the diagonal is 2/3 - (1/4
    // + 1/4) = 1/6 and the off-diagonals are -1/4 + 1/4 = 0.
    inertiaTensor[0][0] -= mass * (c[1] * c[1] + c[2] * c[2]);
    inertiaTensor[1][1] -= mass * (c[2] * c[2] + c[0] * c[0]);
    inertiaTensor[2][2] -= mass * (c[0] * c[0] + c[1] * c[1]);
    inertiaTensor[0][1] = inertiaTensor[1][0] += mass * c[0] * c[1];
    inertiaTensor[1][2] = inertiaTensor[2][1] += mass * c[1] * c[2];
    inertiaTensor[2][0] = inertiaTensor[0][2] += mass * c[2] * c[0];
}
