// The generic processor's dot products and bounds over vectors, planes and draw vertices:
// each form against the plain expression per element (to the bit), draw vertices read only
// by position, the start bounds of an empty array, indexed bounds and NaN elements.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"
#include "core/simd/Simd_Generic.h"

// Checks vxSIMD_Generic by feeding it small arrays and comparing the output with values worked out
// in the tests. SimdVector builds generated vectors, planes and draw vertices in SetUp and serves
// the dot product and bounds tests; SimdVerts holds just the processor, and its tests build their
// own vertices with VertAt for culls, tangent frames, light vectors and shadow caches. Results
// that need exact agreement are compared by bits or with ==, while those that pass through an
// approximate reciprocal square root go through Near or EXPECT_NEAR. Many outputs are filled with
// a marker first, so a write to the wrong element shows.
static const float NaN = std::numeric_limits<float>::quiet_NaN();
// Marks output elements that a call must leave alone; tests compare it exactly, so it has to
// differ from the results they expect.
static const float SENTINEL = 12345.0f;

// Comparing bits tells +0 from -0, which == treats as equal. The copy through memcpy avoids
// reading a float through a pointer of another type.
static uint32_t Bits(float f) {
    uint32_t b;
    memcpy(&b, &f, sizeof(b));
    return b;
}

// Values with enough spread that a different summation order shows in the low bits.
static float Value(int i, int k) { return static_cast<float>((i * 7 + k * 13) % 23 - 11) * 0.3719f + 0.001f * k; }

// Members are public because the lambdas in the dot product table reach them through a
// SimdVector&; protected members would not be accessible that way from the derived test class.
class SimdVector : public testing::Test {
public:
    // The dot product test runs at most COUNT - 1 elements, which leaves at least one element past
    // the end to watch.
    static const int COUNT = 13;

    void SetUp() override {
        for (int i = 0; i < COUNT; i++) {
            // Each component takes its own k (0 to 2 here, 3 to 5 for vecs2, 6 to 9 for planes),
            // so a mixed-up component or array changes the result. For example Value(1, 0) is (7 -
            // 11) * 0.3719 = -1.4876.
            vecs.push_back(vxVec3(Value(i, 0), Value(i, 1), Value(i, 2)));
            vecs2.push_back(vxVec3(Value(i, 3), Value(i, 4), Value(i, 5)));
            planes.push_back(vxPlane(Value(i, 6), Value(i, 7), Value(i, 8), Value(i, 9)));
            vxDrawVert v;
            memset(&v, 0, sizeof(v));
            // Sharing positions with vecs lets the draw vertex forms be checked against the same
            // expected values as the plain vector forms.
            v.position = vecs[i];
            // Fields past the position hold values that would show if they were read.
            v.texCoord.Set(1e20f, -1e20f);
            v.normal.Set(1e20f, 1e20f, 1e20f);
            v.tangents[0].Set(-1e20f, -1e20f, -1e20f);
            v.tangents[1].Set(NaN, NaN, NaN);
            verts.push_back(v);
        }
    }

    vxSIMD_Generic simd;
    std::vector<vxVec3> vecs;
    std::vector<vxVec3> vecs2;
    std::vector<vxPlane> planes;
    std::vector<vxDrawVert> verts;
};

TEST_F(SimdVector, DotFormsMatchThePlainExpression) {
    const vxVec3 c(0.731f, -1.37f, 2.11f);
    const vxPlane P(-0.52f, 0.83f, 0.17f, -3.25f);
    // One row per overload. The lambdas capture nothing, so they convert to plain function
    // pointers, and the fixture and both constants must come in as parameters.
    struct Case {
        const char* name;
        void (*run)(SimdVector&, const vxVec3&, const vxPlane&, float*, int);
        float (*expected)(SimdVector&, const vxVec3&, const vxPlane&, int);
    };
    const Case cases[] = {
        {"vec3 . vec3[]",
         [](SimdVector& t, const vxVec3& c, const vxPlane&, float* d, int n) { t.simd.Dot(d, c, t.vecs.data(), n); },
         [](SimdVector& t, const vxVec3& c, const vxPlane&, int i) {
             const vxVec3& s = t.vecs[i];
             // Floating-point addition is not associative, so this left-to-right order is part of
             // what the bit comparison demands of Dot.
             return c.x * s.x + c.y * s.y + c.z * s.z;
         }},
        {"vec3 . plane[]",
         [](SimdVector& t, const vxVec3& c, const vxPlane&, float* d, int n) { t.simd.Dot(d, c, t.planes.data(), n); },
         [](SimdVector& t, const vxVec3& c, const vxPlane&, int i) {
             const vxPlane& s = t.planes[i];
             // The plane's d is added last, after the three products; adding it earlier could
             // round differently.
             return c.x * s.a + c.y * s.b + c.z * s.c + s.d;
         }},
        {"vec3 . drawVert[]",
         [](SimdVector& t, const vxVec3& c, const vxPlane&, float* d, int n) { t.simd.Dot(d, c, t.verts.data(), n); },
         [](SimdVector& t, const vxVec3& c, const vxPlane&, int i) {
             // Expects the value from vecs, not from the vertex, so a wrong stride through the
             // draw vertices cannot affect both sides alike.
             const vxVec3& s = t.vecs[i];
             return c.x * s.x + c.y * s.y + c.z * s.z;
         }},
        {"plane . vec3[]",
         [](SimdVector& t, const vxVec3&, const vxPlane& P, float* d, int n) { t.simd.Dot(d, P, t.vecs.data(), n); },
         [](SimdVector& t, const vxVec3&, const vxPlane& P, int i) { return P.Distance(t.vecs[i]); }},
        {"plane . plane[]",
         [](SimdVector& t, const vxVec3&, const vxPlane& P, float* d, int n) { t.simd.Dot(d, P, t.planes.data(), n); },
         [](SimdVector& t, const vxVec3&, const vxPlane& P, int i) {
             const vxPlane& s = t.planes[i];
             return P.a * s.a + P.b * s.b + P.c * s.c + P.d * s.d;
         }},
        {"plane . drawVert[]",
         [](SimdVector& t, const vxVec3&, const vxPlane& P, float* d, int n) { t.simd.Dot(d, P, t.verts.data(), n); },
         [](SimdVector& t, const vxVec3&, const vxPlane& P, int i) { return P.Distance(t.vecs[i]); }},
        {"vec3[] . vec3[]",
         [](SimdVector& t, const vxVec3&, const vxPlane&, float* d, int n) {
             t.simd.Dot(d, t.vecs.data(), t.vecs2.data(), n);
         },
         [](SimdVector& t, const vxVec3&, const vxPlane&, int i) {
             const vxVec3& a = t.vecs[i];
             const vxVec3& b = t.vecs2[i];
             return a.x * b.x + a.y * b.y + a.z * b.z;
         }},
    };
    for (const Case& k : cases) {
        // Covers the empty call, a single element, an odd count and an even one.
        for (int n : {0, 1, 5, COUNT - 1}) {
            float dst[COUNT];
            for (float& f : dst) {
                f = SENTINEL;
            }
            k.run(*this, c, P, dst, n);
            for (int i = 0; i < COUNT; i++) {
                // With n = 5, elements 0 to 4 must equal the expression and 5 to 12 must still
                // hold the marker.
                const float want = i < n ? k.expected(*this, c, P, i) : SENTINEL;
                EXPECT_EQ(Bits(dst[i]), Bits(want)) << k.name << " n " << n << " element " << i;
            }
        }
    }
}

TEST_F(SimdVector, PlaneDotsAddTheDistanceTerm) {
    const vxPlane floor(0, 0, 1, -2);  // z = 2
    const vxVec3 points[3] = {vxVec3(5, 5, 3), vxVec3(-1, 4, 2), vxVec3(0, 0, -1)};
    float dst[3];
    // Only z and d count here: 3 - 2 = 1 in front, 2 - 2 = 0 on the plane, -1 - 2 = -3 behind.
    simd.Dot(dst, floor, points, 3);
    EXPECT_EQ(dst[0], 1.0f);
    EXPECT_EQ(dst[1], 0.0f);
    EXPECT_EQ(dst[2], -3.0f);

    const vxPlane other(1, 2, 3, 4);
    // Between two planes the d terms are multiplied: 1 * 3 + (-2) * 4 = -5.
    simd.Dot(dst, floor, &other, 1);
    EXPECT_EQ(dst[0], 3.0f - 8.0f);
    // A vector against a plane adds d unscaled, as if the vector had a fourth component of 1: 3 +
    // 4 = 7.
    simd.Dot(dst, vxVec3(0, 0, 1), &other, 1);
    EXPECT_EQ(dst[0], 3.0f + 4.0f);
}

TEST_F(SimdVector, MinMaxFormsMatchAPerComponentLoop) {
    for (int n : {1, 2, COUNT}) {
        // The reference loop starts from the same bounds that MinMax gives for an empty array.
        vxVec3 wantMin(1e30f, 1e30f, 1e30f);
        vxVec3 wantMax(-1e30f, -1e30f, -1e30f);
        for (int i = 0; i < n; i++) {
            for (int k = 0; k < 3; k++) {
                // On equality the strict comparison keeps the earlier value, the rule the
                // signed-zero test below relies on.
                wantMin[k] = vecs[i][k] < wantMin[k] ? vecs[i][k] : wantMin[k];
                wantMax[k] = vecs[i][k] > wantMax[k] ? vecs[i][k] : wantMax[k];
            }
        }
        vxVec3 min, max;
        simd.MinMax(min, max, vecs.data(), n);
        EXPECT_TRUE(min == wantMin && max == wantMax) << "vec3 n " << n;
        simd.MinMax(min, max, verts.data(), n);
        EXPECT_TRUE(min == wantMin && max == wantMax) << "drawVert n " << n;

        std::vector<vxVec2> flat;
        for (int i = 0; i < n; i++) {
            // Taking x and z rather than x and y lets the 2D result be checked against wantMin and
            // wantMax without a second reference loop.
            flat.push_back(vxVec2(vecs[i].x, vecs[i].z));
        }
        vxVec2 min2, max2;
        simd.MinMax(min2, max2, flat.data(), n);
        EXPECT_TRUE(min2 == vxVec2(wantMin.x, wantMin.z) && max2 == vxVec2(wantMax.x, wantMax.z)) << "vec2 n " << n;
    }
    // One element is both bounds.
    vxVec3 min, max;
    simd.MinMax(min, max, &vecs[4], 1);
    EXPECT_TRUE(min == vecs[4] && max == vecs[4]);
}

TEST_F(SimdVector, MinMaxOfNothingGivesTheStartBounds) {
    // The 7s are neither start bound, so they show whether the call writes its outputs even with
    // nothing to read.
    vxVec2 min2(7, 7), max2(7, 7);
    // The cast selects the vxVec2 overload, and the null pointer means that a count of 0 must not
    // read the array.
    simd.MinMax(min2, max2, static_cast<const vxVec2*>(nullptr), 0);
    EXPECT_TRUE(min2 == vxVec2(1e30f, 1e30f) && max2 == vxVec2(-1e30f, -1e30f));

    const vxVec3 startMin(1e30f, 1e30f, 1e30f);
    const vxVec3 startMax(-1e30f, -1e30f, -1e30f);
    vxVec3 min(7, 7, 7), max(7, 7, 7);
    // A negative count behaves like an empty array, although the pointer is valid.
    simd.MinMax(min, max, vecs.data(), -3);
    EXPECT_TRUE(min == startMin && max == startMax);
    min.Set(7, 7, 7);
    simd.MinMax(min, max, verts.data(), 0);
    EXPECT_TRUE(min == startMin && max == startMax);
    min.Set(7, 7, 7);
    const int none[1] = {0};
    simd.MinMax(min, max, verts.data(), none, 0);
    EXPECT_TRUE(min == startMin && max == startMax);
}

TEST_F(SimdVector, IndexedMinMaxReadsOnlyTheNamedVertices) {
    vxDrawVert v[4];
    memset(v, 0, sizeof(v));
    v[0].position.Set(100, 100, 100);  // never named
    v[1].position.Set(1, -2, 3);
    v[2].position.Set(-4, 5, -6);
    v[3].position.Set(-100, -100, -100);  // never named
    // Vertex 2 comes up three times, which must not change the bounds, and the order is not
    // ascending.
    const int indexes[4] = {2, 1, 2, 2};
    vxVec3 min, max;
    simd.MinMax(min, max, v, indexes, 4);
    EXPECT_TRUE(min == vxVec3(-4, -2, -6));
    EXPECT_TRUE(max == vxVec3(1, 5, 3));

    // The count is of indexes: one index names one vertex.
    simd.MinMax(min, max, v, indexes, 1);
    // indexes[0] is 2, so reading the first vertex in array order instead would give 100 in each
    // component.
    EXPECT_TRUE(min == v[2].position && max == v[2].position);
}

TEST_F(SimdVector, MinMaxSkipsNaNAndKeepsTheFirstOfEqualZeros) {
    const vxVec3 src[3] = {vxVec3(NaN, 0.0f, 2), vxVec3(1, -0.0f, NaN), vxVec3(3, 1, 1)};
    vxVec3 min, max;
    // Comparisons with NaN are false, so a NaN replaces neither bound. In x, the values NaN, 1, 3
    // give 1 and 3; in z, the values 2, NaN, 1 give 1 and 2.
    simd.MinMax(min, max, src, 3);
    EXPECT_EQ(min.x, 1.0f);
    EXPECT_EQ(max.x, 3.0f);
    // Needs the bits, since an ordinary comparison would accept -0 as well.
    EXPECT_EQ(Bits(min.y), Bits(0.0f));  // -0 is not less than 0
    EXPECT_EQ(max.y, 1.0f);
    EXPECT_EQ(min.z, 1.0f);
    EXPECT_EQ(max.z, 2.0f);

    // A lone NaN never becomes a bound.
    const vxVec2 lone(NaN, NaN);
    vxVec2 min2, max2;
    simd.MinMax(min2, max2, &lone, 1);
    // Both comparisons fail for the only element, so the result equals that of an empty array.
    EXPECT_TRUE(min2 == vxVec2(1e30f, 1e30f) && max2 == vxVec2(-1e30f, -1e30f));
}

// ---- vertex culls, tangent frames and shadow caches ----

static vxDrawVert VertAt(float x, float y, float z, float s = 0.0f, float t = 0.0f) {
    vxDrawVert v;
    // Clears the fields not set below, so whole vertices start from known bytes and zero normals
    // and tangents.
    memset(&v, 0, sizeof(v));
    v.position.Set(x, y, z);
    v.texCoord.Set(s, t);
    return v;
}

static bool Near(const vxVec3& a, const vxVec3& b, float epsilon) { return a.Compare(b, epsilon); }

// One Newton step of the bit-trick reciprocal square root is good to about 0.2%.
static const float RSQRT_EPSILON = 4e-3f;

// Keeps no vertex data between tests: googletest builds a fresh fixture for each one.
class SimdVerts : public testing::Test {
protected:
    vxSIMD_Generic simd;
};

TEST_F(SimdVerts, TracePointCullBitsAtTheRadius) {
    // Plane 0 is x = 0; the other three are far away in front, so they set only their low bits.
    const vxPlane planes[4] = {vxPlane(1, 0, 0, 0), vxPlane(0, 1, 0, 100), vxPlane(0, 0, 1, 100),
                               vxPlane(0, -1, 0, 100)};
    struct Case {
        float x;
        // With radius r and distance d, bit 0 is set when d + r is not negative and bit 4 when d -
        // r is negative.
        byte plane0Bits;  // bits 0 and 4
    };
    // The edges are one-sided: at x = -1, d + r is 0 and bit 0 stays set, while at x = 1, d - r is
    // 0 and bit 4 stays clear.
    const Case cases[] = {{0, 0x11}, {2, 0x01}, {-2, 0x10}, {-1, 0x11}, {1, 0x01}, {0.5f, 0x11}};
    vxDrawVert verts[6];
    for (int i = 0; i < 6; i++) {
        verts[i] = VertAt(cases[i].x, 0, 0);
    }
    // One byte more than there are vertices; the last must keep 0xcc after the call.
    byte bits[7];
    memset(bits, 0xcc, sizeof(bits));
    byte totalOr = 0;
    simd.TracePointCull(bits, totalOr, 1.0f, planes, verts, 6);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(bits[i] & 0x11, cases[i].plane0Bits) << "x " << cases[i].x;
        // Bits 1 to 3 are set and 5 to 7 clear, because the other planes lie 100 units away, far
        // beyond the radius of 1.
        EXPECT_EQ(bits[i] & 0xee, 0x0e) << "x " << cases[i].x;
    }
    EXPECT_EQ(bits[6], 0xcc);
    // The union over the vertices: 0x11 from plane 0 and 0x0e from the others.
    EXPECT_EQ(totalOr, 0x1f);

    // Starting from 0xff shows that totalOr is overwritten, not added to, even when no vertex is
    // processed.
    totalOr = 0xff;
    simd.TracePointCull(bits, totalOr, 1.0f, planes, verts, 0);
    EXPECT_EQ(totalOr, 0);
}

TEST_F(SimdVerts, DecalCullCountsMinusZeroAsBehind) {
    // Every term of the distance is -0 for the second vertex, so the sum is -0 too.
    vxPlane planes[6];
    for (vxPlane& p : planes) {
        // The d term must be -0: adding +0 to a sum of -0 gives +0, and the second vertex would
        // then count as in front.
        p = vxPlane(1, 1, 1, -0.0f);
    }
    planes[5] = vxPlane(-1, 0, 0, 10);  // in front of everything here
    const vxDrawVert verts[3] = {VertAt(0, 0, 0), VertAt(-0.0f, -0.0f, -0.0f), VertAt(-1, 0, 0)};
    byte bits[3];
    simd.DecalPointCull(bits, planes, verts, 3);
    // Bit i is set when the sign bit of the distance to plane i is clear. Here the first five sums
    // are +0 and plane 5 gives 10, so all six bits are set.
    EXPECT_EQ(bits[0], 0x3f);
    EXPECT_EQ(bits[1], 0x20);
    EXPECT_EQ(bits[2], 0x20);
}

TEST_F(SimdVerts, OverlayCullGivesCoordinatesAndOutsideBits) {
    // These planes make s = x and t = y / 2, so the coordinates can be read off the vertices.
    const vxPlane planes[2] = {vxPlane(1, 0, 0, 0), vxPlane(0, 0.5f, 0, 0)};
    const vxDrawVert verts[4] = {VertAt(0.25f, 1, 0), VertAt(1, 2, 0), VertAt(-1, 3, 0), VertAt(2, -2, 0)};
    byte bits[4];
    vxVec2 st[4];
    simd.OverlayPointCull(bits, st, planes, verts, 4);
    EXPECT_TRUE(st[0] == vxVec2(0.25f, 0.5f));
    EXPECT_EQ(bits[0], 0);
    EXPECT_TRUE(st[1] == vxVec2(1, 1));
    EXPECT_EQ(bits[1], 0);  // 1 - s is +0
    // s = -1 is below 0 (bit 0) and t = 1.5 is above 1 (bit 3).
    EXPECT_EQ(bits[2], 0x01 | 0x08);
    // t = -1 is below 0 (bit 1) and s = 2 is above 1 (bit 2).
    EXPECT_EQ(bits[3], 0x02 | 0x04);
}

TEST_F(SimdVerts, TrianglePlanesAreUnitAndPassThroughTheCorners) {
    const vxDrawVert verts[5] = {VertAt(0, 0, 0), VertAt(0, 4, 0), VertAt(4, 0, 0), VertAt(1, 2, 3), VertAt(-2, 5, 1)};
    // Three triangles, the last with all corners on vertex 3 and therefore without area.
    const int indexes[9] = {0, 1, 2, 3, 4, 1, 3, 3, 3};
    vxPlane planes[4];
    // Nine indexes fill three planes, so this fourth one must stay untouched.
    planes[3] = vxPlane(SENTINEL, SENTINEL, SENTINEL, SENTINEL);
    simd.DeriveTriPlanes(planes, verts, 5, indexes, 9);
    // Clockwise seen from +z: the normal (c - a) x (b - a) points up.
    EXPECT_TRUE(Near(planes[0].Normal(), vxVec3(0, 0, 1), RSQRT_EPSILON));
    for (int t = 0; t < 2; t++) {
        EXPECT_NEAR(planes[t].Normal().Length(), 1.0f, RSQRT_EPSILON) << t;
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(planes[t].Distance(verts[indexes[t * 3 + k]].position), 0.0f, 1e-4f) << t << " " << k;
        }
    }
    // A degenerate triangle gives a zero plane, never NaN.
    EXPECT_EQ(planes[2].a, 0.0f);
    EXPECT_EQ(planes[2].b, 0.0f);
    EXPECT_EQ(planes[2].c, 0.0f);
    EXPECT_EQ(planes[2].d, 0.0f);
    EXPECT_EQ(planes[3].a, SENTINEL);

    // The same planes come with the tangents.
    vxDrawVert copy[5];
    // DeriveTangents writes normals and tangents into its vertices, so it needs a writable copy.
    memcpy(copy, verts, sizeof(copy));
    vxPlane again[3];
    simd.DeriveTangents(again, copy, 5, indexes, 9);
    for (int t = 0; t < 3; t++) {
        // Exact equality: both methods must reach the same plane values, not merely close ones.
        EXPECT_TRUE(again[t] == planes[t]) << t;
    }
}

TEST_F(SimdVerts, DeriveTangentsSumsSharedVerticesAndFlipsMirroredTriangles) {
    // Two triangles in z = 0 sharing vertices 0 and 1; the second has its texture mirrored in s.
    vxDrawVert verts[5] = {VertAt(0, 0, 0, 0, 0), VertAt(0, 1, 0, 0, 1), VertAt(1, 0, 0, 1, 0), VertAt(-1, 0, 0, 1, 0),
                           VertAt(9, 9, 9)};
    // No index names vertex 4, so its normal must survive the call.
    verts[4].normal.Set(7, 7, 7);
    // The second triangle lists its corners as 0, 3, 1 so that it also winds clockwise from +z;
    // both normals then point up and add instead of cancelling.
    const int indexes[6] = {0, 1, 2, 0, 3, 1};
    vxPlane planes[2];
    simd.DeriveTangents(planes, verts, 5, indexes, 6);

    const vxVec3 t0(1, 0, 0);
    const vxVec3 t1(0, 1, 0);
    EXPECT_TRUE(Near(verts[2].normal, vxVec3(0, 0, 1), RSQRT_EPSILON));
    EXPECT_TRUE(Near(verts[2].tangents[0], t0, RSQRT_EPSILON));
    EXPECT_TRUE(Near(verts[2].tangents[1], t1, RSQRT_EPSILON));
    // The first triangle's texture-space area is negative: its raw tangents (-x, -y) were both
    // turned around. The second, mirrored in s, has a positive area and keeps (-x, +y).
    EXPECT_TRUE(Near(verts[3].tangents[0], -t0, RSQRT_EPSILON));
    EXPECT_TRUE(Near(verts[3].tangents[1], t1, RSQRT_EPSILON));
    // Shared vertices hold the sum of both triangles.
    for (int v : {0, 1}) {
        // The sums are not normalized: the normal is about (0, 0, 2), the first tangents cancel to
        // about zero and the second add to about (0, 2, 0). NormalizeTangents is the separate step
        // that gives unit length.
        EXPECT_TRUE(Near(verts[v].normal, verts[2].normal + verts[3].normal, RSQRT_EPSILON)) << v;
        EXPECT_TRUE(Near(verts[v].tangents[0], verts[2].tangents[0] + verts[3].tangents[0], RSQRT_EPSILON)) << v;
        EXPECT_TRUE(Near(verts[v].tangents[1], verts[2].tangents[1] + verts[3].tangents[1], RSQRT_EPSILON)) << v;
    }
    EXPECT_TRUE(verts[4].normal == vxVec3(7, 7, 7));

    // Zero texture area (+0) leaves the tangents as derived: here both zero.
    vxDrawVert flat[3] = {VertAt(0, 0, 0, 0.5f, 0.5f), VertAt(0, 1, 0, 0.5f, 0.5f), VertAt(1, 0, 0, 0.5f, 0.5f)};
    simd.DeriveTangents(planes, flat, 3, indexes, 3);
    EXPECT_TRUE(flat[0].tangents[0] == vxVec3(0, 0, 0));
    EXPECT_TRUE(Near(flat[0].normal, vxVec3(0, 0, 1), RSQRT_EPSILON));
}

TEST_F(SimdVerts, UnsmoothedTangentsFollowTheDominantTriangle) {
    vxDrawVert verts[3] = {VertAt(0, 0, 0, 0.1f, 0), VertAt(2, 0, 0, 0.7f, 0), VertAt(0, 3, 1, 0.3f, 1)};
    // The two integers name the triangle's other corners; the floats scale the first tangent, the
    // second tangent and the normal, in that order. Vertex 0's three differ, so a swapped scale
    // shows.
    const dominantTri_t dt[3] = {{1, 2, 0.5f, 2.0f, 0.25f}, {2, 0, 1, 1, 1}, {0, 1, 1, 1, 1}};
    vxDrawVert other[3];
    memcpy(other, verts, sizeof(verts));
    for (int i = 0; i < 3; i++) {
        // Gives s the values -3, 2 and 7; the second tangent comes from a cross product, which is
        // why no s is needed.
        other[i].texCoord.x = 5.0f * i - 3.0f;  // s plays no part
    }
    simd.DeriveUnsmoothedTangents(verts, dt, 3);
    simd.DeriveUnsmoothedTangents(other, dt, 3);
    // The 36 bytes are nine floats, which covers the normal and both tangents provided they lie
    // next to each other in vxDrawVert.
    EXPECT_EQ(memcmp(&verts[0].normal, &other[0].normal, 36), 0);

    // Vertex 0 by hand: e0 = (2, 0, 0) with dt 0, e1 = (0, 3, 1) with dt 1.
    const vxVec3 n = vxVec3(0 * 3 - 0 * 1, 2 * 1 - 0 * 0, 0 * 0 - 2 * 3) * 0.25f;
    const vxVec3 t0 = vxVec3(2 * 1 - 0 * 0, 0 * 1 - 3 * 0, 0 * 1 - 1 * 0) * 0.5f;
    // Uses t0 and n after their own scaling: (1, 0, 0) x (0, 0.5, -1.5) = (0, 1.5, 0.5), doubled
    // to (0, 3, 1).
    const vxVec3 t1 = vxVec3(t0.y * n.z - t0.z * n.y, t0.z * n.x - t0.x * n.z, t0.x * n.y - t0.y * n.x) * 2.0f;
    EXPECT_TRUE(verts[0].normal == n);
    EXPECT_TRUE(verts[0].tangents[0] == t0);
    EXPECT_TRUE(verts[0].tangents[1] == t1);
    EXPECT_TRUE(verts[0].position == vxVec3(0, 0, 0));
}

TEST_F(SimdVerts, NormalizeTangentsMakesAUnitOrthogonalFrame) {
    vxDrawVert v = VertAt(0, 0, 0);
    v.normal.Set(0, 0, 3);
    v.tangents[0].Set(2, 0, 1);
    v.tangents[1].Set(0.5f, 4, -7);
    vxDrawVert zero = VertAt(0, 0, 0);
    vxDrawVert verts[2] = {v, zero};
    simd.NormalizeTangents(verts, 2);
    EXPECT_TRUE(Near(verts[0].normal, vxVec3(0, 0, 1), RSQRT_EPSILON));
    // Removing the part along the normal turns (2, 0, 1) into (2, 0, 0), which is then scaled to
    // unit length.
    EXPECT_TRUE(Near(verts[0].tangents[0], vxVec3(1, 0, 0), RSQRT_EPSILON));
    const float len = std::sqrt(0.5f * 0.5f + 16.0f);
    // Only the part along the normal (-7) is removed. The x part of 0.5 stays, so the two tangents
    // are perpendicular to the normal but not to each other.
    EXPECT_TRUE(Near(verts[0].tangents[1], vxVec3(0.5f / len, 4 / len, 0), RSQRT_EPSILON));
    // A zero frame stays zero.
    EXPECT_TRUE(verts[1].normal == vxVec3(0, 0, 0));
    EXPECT_TRUE(verts[1].tangents[0] == vxVec3(0, 0, 0));
}

TEST_F(SimdVerts, LightAndSpecularVectorsOnlyForNamedVertices) {
    vxDrawVert verts[3] = {VertAt(1, 2, 3), VertAt(0, 0, 0), VertAt(-4, 0, 2)};
    for (vxDrawVert& v : verts) {
        // This frame only permutes the axes, so each output component is one component of the
        // input, and swapped tangents or a swapped normal would show.
        v.tangents[0].Set(0, 1, 0);
        v.tangents[1].Set(0, 0, 1);
        v.normal.Set(1, 0, 0);
    }
    // Leaves out vertex 1, whose outputs must keep the marker, and repeats vertex 2.
    const int indexes[3] = {2, 0, 2};
    const vxVec3 light(5, 5, 5);
    const vxVec3 view(-3, 1, 0);
    vxVec3 lv[3];
    vxVec4 tc[3];
    for (int i = 0; i < 3; i++) {
        lv[i].Set(SENTINEL, SENTINEL, SENTINEL);
        tc[i].Set(SENTINEL, SENTINEL, SENTINEL, SENTINEL);
    }
    simd.CreateTextureSpaceLightVectors(lv, light, verts, 3, indexes, 3);
    simd.CreateSpecularTextureCoords(tc, light, view, verts, 3, indexes, 3);
    EXPECT_TRUE(lv[1] == vxVec3(SENTINEL, SENTINEL, SENTINEL));
    EXPECT_TRUE(tc[1] == vxVec4(SENTINEL, SENTINEL, SENTINEL, SENTINEL));
    for (int i : {0, 2}) {
        const vxVec3 L = light - verts[i].position;
        // For vertex 0, L is (4, 3, 2) and the result (3, 2, 4): full length, not normalized.
        EXPECT_TRUE(lv[i] == vxVec3(L.y, L.z, L.x)) << i;
        // The halfway vector is the sum of two unit vectors and is not normalized itself.
        const vxVec3 h =
            L * (1.0f / L.Length()) + (view - verts[i].position) * (1.0f / (view - verts[i].position).Length());
        EXPECT_NEAR(tc[i].x, h.y, RSQRT_EPSILON) << i;
        EXPECT_NEAR(tc[i].y, h.z, RSQRT_EPSILON) << i;
        EXPECT_NEAR(tc[i].z, h.x, RSQRT_EPSILON) << i;
        EXPECT_EQ(tc[i].w, 1.0f) << i;
    }
}

TEST_F(SimdVerts, ShadowCachesWriteVertexPairs) {
    const vxDrawVert verts[3] = {VertAt(1, 2, 3), VertAt(4, 5, 6), VertAt(7, 8, 9)};
    // A nonzero entry means the vertex is skipped, so vertex 1 gets no pair and keeps its 5.
    int remap[3] = {0, 5, 0};
    vxVec4 cache[6];
    for (vxVec4& c : cache) {
        c.Set(SENTINEL, SENTINEL, SENTINEL, SENTINEL);
    }
    // The return value counts cache vectors, not vertices: two vertices at two vectors each.
    EXPECT_EQ(simd.CreateShadowCache(cache, remap, vxVec3(1, 1, 1), verts, 3), 4);
    EXPECT_EQ(remap[0], 0);
    EXPECT_EQ(remap[1], 5);
    // An entry receives the cache index of its vertex's first vector. Vertex 2 is the second one
    // written, hence 2; vertex 0 gets index 0.
    EXPECT_EQ(remap[2], 2);
    EXPECT_TRUE(cache[0] == vxVec4(1, 2, 3, 1));
    // The second vector of a pair is the position minus the light origin with w = 0: (1, 2, 3) -
    // (1, 1, 1).
    EXPECT_TRUE(cache[1] == vxVec4(0, 1, 2, 0));
    EXPECT_TRUE(cache[2] == vxVec4(7, 8, 9, 1));
    EXPECT_TRUE(cache[3] == vxVec4(6, 7, 8, 0));
    EXPECT_EQ(cache[4].x, SENTINEL);

    // This form takes neither remap table nor light: each vertex gives its position twice, with w
    // = 1 and then w = 0, filling the six entries.
    EXPECT_EQ(simd.CreateVertexProgramShadowCache(cache, verts, 3), 6);
    EXPECT_TRUE(cache[2] == vxVec4(4, 5, 6, 1));
    EXPECT_TRUE(cache[3] == vxVec4(4, 5, 6, 0));
    EXPECT_EQ(simd.CreateVertexProgramShadowCache(cache, verts, -2), 0);
}
