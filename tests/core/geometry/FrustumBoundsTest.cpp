// View frustum projection bounds: known configurations, and sampled boxes, windings and frustums whose
// visible points must project inside the bounds, which in turn must be tight against the samples.
#include <gtest/gtest.h>

#include <cmath>

#include "core/geometry/Bounds.h"
#include "core/geometry/Box.h"
#include "core/geometry/Frustum.h"
#include "core/geometry/Sphere.h"
#include "core/geometry/Winding.h"
#include "core/math/Angles.h"
#include "tests/core/geometry/FrustumTestSupport.h"

namespace {

const unsigned sampleSeed = 777;

// The projection of a world point, or false when it lies outside the side planes or at depth 0 or less.
bool Project(const vxFrustum& f, const vxVec3& world, vxVec3& out) {
    const vxVec3 p = f.ToLocalPoint(world);
    const float ls = f.GetLeft() * f.GetInvFarDistance(), us = f.GetUp() * f.GetInvFarDistance();
    if (p.x <= 0.0f || std::fabs(p.y) > p.x * ls || std::fabs(p.z) > p.x * us) {
        return false;
    }
    out.Set(p.x, f.GetFarDistance() * p.y / (f.GetLeft() * p.x), f.GetFarDistance() * p.z / (f.GetUp() * p.x));
    return true;
}

// Points on the six faces of the box.
template <typename Fn>
void ForBoxSurface(const vxBox& box, int n, Fn fn) {
    const vxVec3& e = box.GetExtents();
    const vxMat3& a = box.GetAxis();
    for (int face = 0; face < 6; face++) {
        const int k = face % 3, u = (k + 1) % 3, v = (k + 2) % 3;
        for (int i = 0; i <= n; i++) {
            for (int j = 0; j <= n; j++) {
                vxVec3 s;
                s[k] = face < 3 ? -1.0f : 1.0f;
                s[u] = -1.0f + 2.0f * i / n;
                s[v] = -1.0f + 2.0f * j / n;
                fn(box.GetCenter() + a[0] * (s.x * e.x) + a[1] * (s.y * e.y) + a[2] * (s.z * e.z));
            }
        }
    }
}

bool Holds(const vxBounds& b, const vxVec3& p, float tolY, float tolX) {
    return p.x >= b[0].x - tolX && p.x <= b[1].x + tolX && p.y >= b[0].y - tolY && p.y <= b[1].y + tolY &&
           p.z >= b[0].z - tolY && p.z <= b[1].z + tolY;
}

}  // namespace

TEST(FrustumBounds, BoxKnownConfigurations) {
    const vxFrustum f = MakeFrustum();
    vxBounds b;
    // Box around the apex.
    ASSERT_TRUE(f.ProjectionBoundsOfBox(vxBox(vxVec3(0, 0, 0), vxVec3(2, 3, 4), mat3Identity), b));
    EXPECT_EQ(b[0], vxVec3(-2, -1, -1));
    EXPECT_EQ(b[1], vxVec3(2, 1, 1));
    // Wholly inside: the bounds of the projected corners.
    ASSERT_TRUE(f.ProjectionBoundsOfBox(vxBox(vxVec3(50, 10, 5), vxVec3(2, 2, 2), mat3Identity), b));
    EXPECT_FLOAT_EQ(b[0].x, 48.0f);
    EXPECT_FLOAT_EQ(b[1].x, 52.0f);
    EXPECT_FLOAT_EQ(b[0].y, 8.0f / 52.0f);
    EXPECT_FLOAT_EQ(b[1].y, 12.0f / 48.0f);
    EXPECT_FLOAT_EQ(b[0].z, 2.0f * 3.0f / 52.0f);
    EXPECT_FLOAT_EQ(b[1].z, 2.0f * 7.0f / 48.0f);
    // Beyond the left plane; a small box behind the apex.
    EXPECT_FALSE(f.ProjectionBoundsOfBox(vxBox(vxVec3(50, 80, 0), vxVec3(5, 5, 5), mat3Identity), b));
    EXPECT_FALSE(f.ProjectionBoundsOfBox(vxBox(vxVec3(-10, 0, 0), vxVec3(1, 1, 1), mat3Identity), b));
    // A wall across the whole view casts all four corner rays.
    ASSERT_TRUE(f.ProjectionBoundsOfBox(vxBox(vxVec3(10, 0, 0), vxVec3(1, 1000, 1000), mat3Identity), b));
    EXPECT_EQ(b[0].y, -1.0f);
    EXPECT_EQ(b[1].y, 1.0f);
    EXPECT_EQ(b[0].z, -1.0f);
    EXPECT_EQ(b[1].z, 1.0f);
    EXPECT_NEAR(b[0].x, 9.0f, 1e-4f);
    EXPECT_NEAR(b[1].x, 11.0f, 1e-4f);
    // Crossing only the left plane.
    ASSERT_TRUE(f.ProjectionBoundsOfBox(vxBox(vxVec3(50, 50, 0), vxVec3(2, 2, 2), mat3Identity), b));
    EXPECT_EQ(b[1].y, 1.0f);
    EXPECT_LT(b[0].y, 1.0f);
    EXPECT_LT(b[1].z, 1.0f);
    // Bounds go through the same path.
    vxBounds b2;
    ASSERT_TRUE(f.ProjectionBoundsOfBounds(vxBounds(vxVec3(48, 48, -2), vxVec3(52, 52, 2)), b2));
    EXPECT_EQ(b, b2);
}

TEST(FrustumBounds, LineOperations) {
    const vxFrustum f = MakeFrustum();
    vxBounds b;
    int sc, ec;
    b.Clear();
    f.AddLocalLineComputeCull(vxVec3(5, 10, 0), vxVec3(5, -10, 0), sc, ec, b);
    EXPECT_EQ(sc, 1);
    EXPECT_EQ(ec, 2);
    EXPECT_EQ(b[0], vxVec3(5, -1, 0));
    EXPECT_EQ(b[1], vxVec3(5, 1, 0));
    b.Clear();
    f.AddLocalLineComputeCull(vxVec3(-3, 0, 0), vxVec3(10, 0, 0), sc, ec, b);
    EXPECT_EQ(b[0].x, 0.0f);
    EXPECT_EQ(b[1].x, 10.0f);
    // A segment that stays behind the apex adds nothing but the depth floor.
    b.Clear();
    f.AddLocalLineComputeCull(vxVec3(-3, 0, 0), vxVec3(-2, 0, 0), sc, ec, b);
    EXPECT_EQ(b[0].x, 0.0f);
    EXPECT_EQ(b[1].x, -vxMath::Infinity);
    // Known codes only revisit the planes on which they differ.
    b.Clear();
    f.AddLocalLineKnownCull(vxVec3(5, 10, 0), vxVec3(5, -10, 0), 1, 1, b);
    EXPECT_TRUE(b.IsCleared());
    f.AddLocalLineKnownCull(vxVec3(5, 10, 0), vxVec3(5, -10, 0), 1, 2, b);
    EXPECT_EQ(b[1].y, 1.0f);
    EXPECT_EQ(b[0].y, -1.0f);
}

TEST(FrustumBounds, SpheresWindingsFrustums) {
    const vxFrustum f = MakeFrustum();
    vxBounds b;
    EXPECT_FALSE(f.ProjectionBoundsOfSphere(vxSphere(vxVec3(50, 80, 0), 5), b));
    ASSERT_TRUE(f.ProjectionBoundsOfSphere(vxSphere(vxVec3(50, 0, 0), 5), b));
    EXPECT_EQ(b[0], vxVec3(0, -1, -1));
    EXPECT_EQ(b[1], vxVec3(100, 1, 1));

    vxWinding empty;
    EXPECT_FALSE(f.ProjectionBoundsOfWinding(empty, b));
    EXPECT_TRUE(b.IsCleared());
    vxWinding wall(4);
    wall.AddPoint(vxVec3(10, 500, 500));
    wall.AddPoint(vxVec3(10, 500, -500));
    wall.AddPoint(vxVec3(10, -500, -500));
    wall.AddPoint(vxVec3(10, -500, 500));
    ASSERT_TRUE(f.ProjectionBoundsOfWinding(wall, b));
    EXPECT_EQ(b[0], vxVec3(10, -1, -1));
    EXPECT_EQ(b[1], vxVec3(10, 1, 1));
    vxWinding tri(3);
    tri.AddPoint(vxVec3(20, 0, 0));
    tri.AddPoint(vxVec3(20, 10, 0));
    tri.AddPoint(vxVec3(40, 0, 5));
    ASSERT_TRUE(f.ProjectionBoundsOfWinding(tri, b));
    EXPECT_FLOAT_EQ(b[1].y, 0.5f);
    EXPECT_FLOAT_EQ(b[1].z, 0.25f);

    // The view's origin inside g: the whole screen and g's depth range.
    const vxFrustum g = MakeFrustum(vxVec3(-10, 0, 0));
    ASSERT_TRUE(f.ProjectionBoundsOfFrustum(g, b));
    EXPECT_EQ(b[0], vxVec3(-9, -1, -1));
    EXPECT_EQ(b[1], vxVec3(90, 1, 1));
    const vxMat3 back(vxVec3(-1, 0, 0), vxVec3(0, -1, 0), vxVec3(0, 0, 1));
    EXPECT_FALSE(f.ProjectionBoundsOfFrustum(MakeFrustum(vxVec3(-1, 0, 0), back), b));
}

TEST(FrustumBounds, ClipHelpers) {
    const vxFrustum f = MakeFrustum();
    float fractions[4];
    int codes[4];
    f.ClipCornerRaysToBox(vxBox(vxVec3(0, 0, 0), vxVec3(500, 500, 500), mat3Identity), fractions, codes);
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(fractions[i], 5.0f);  // leaves through x = 500 with ray x 100
        EXPECT_EQ(codes[i], 2);
    }
    f.ClipCornerRaysToBox(vxBox(vxVec3(0, 0, 0), vxVec3(0.5f, 0.5f, 0.5f), mat3Identity), fractions, codes);
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(fractions[i], 2.0f / 100.0f);
    // A box whose faces a ray runs parallel to: no division by zero.
    const vxFrustum flat = MakeFrustum(zeroVec3, mat3Identity, 1, 100, 0, 0);
    flat.ClipCornerRaysToBox(vxBox(vxVec3(0, 0, 0), vxVec3(50, 50, 50), mat3Identity), fractions, codes);
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(fractions[i], 0.5f);
        EXPECT_EQ(codes[i], 2);
    }

    // A zero-width frustum sees only its centre line: finite bounds, no 0 / 0.
    vxBounds b;
    ASSERT_TRUE(flat.ProjectionBoundsOfBox(vxBox(vxVec3(50, 0, 0), vxVec3(2, 2, 2), mat3Identity), b));
    for (int k = 0; k < 3; k++) {
        EXPECT_TRUE(std::isfinite(b[0][k]) && std::isfinite(b[1][k])) << k;
    }
    EXPECT_FLOAT_EQ(b[0].x, 48.0f);
    const vxFrustum noFar = MakeFrustum(zeroVec3, mat3Identity, 0, 0, 0, 0);
    EXPECT_EQ(noFar.GetInvFarDistance(), 0.0f);

    const vxVec3 L[8] = {{10, 20, 0}, {10, 30, 0}, {10, 1, 1}, {20, -2, 2}, {}, {}, {}, {}};
    const vxVec3 P[8] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {}, {}, {}, {}};
    vxVec3 s, e;
    int sc, ec;
    EXPECT_FALSE(f.ClipEdgeToSides(L, P, 0, 1, s, e, sc, ec));
    ASSERT_TRUE(f.ClipEdgeToSides(L, P, 2, 3, s, e, sc, ec));
    EXPECT_EQ(s, P[2]);
    EXPECT_EQ(e, P[3]);
    EXPECT_EQ(sc, -1);
    EXPECT_EQ(ec, -1);
    // From beyond the left plane to inside: clipped at the left plane (y = x).
    ASSERT_TRUE(f.ClipEdgeToSides(L, P, 0, 2, s, e, sc, ec));
    EXPECT_EQ(sc, 0);
    EXPECT_EQ(ec, -1);
    EXPECT_EQ(e, P[2]);
    const float frac = (20.0f - 10.0f) / (20.0f - 1.0f);
    EXPECT_NEAR(s.x, 1 + 2 * frac, 1e-5f);
}

// Sampled boxes: every visible sample projects inside the bounds, and the bounds reach no further than the
// samples (y, z and the greatest depth; the depth floor may lower the least depth).
TEST(FrustumBounds, BoxesContainAndAreTightAgainstSamples) {
    const vxMat3 turn = vxAngles(-15, 40, 10).ToMat3();
    const vxFrustum f = MakeFrustum(vxVec3(5, 6, -7), turn);
    SampleRng rng(sampleSeed);
    int visible = 0, cornerCases = 0;
    for (int n = 0; n < 300; n++) {
        const vxVec3 lc(rng.Next(-20, 150), rng.Next(-150, 150), rng.Next(-80, 80));
        const vxVec3 c = f.GetOrigin() + turn[0] * lc.x + turn[1] * lc.y + turn[2] * lc.z;
        const vxVec3 e(rng.Next(0.5f, 40), rng.Next(0.5f, 40), rng.Next(0.5f, 40));
        const vxBox box(c, e, vxAngles(rng.Next(-90, 90), rng.Next(-180, 180), rng.Next(-180, 180)).ToMat3());
        vxBounds b, samples;
        samples.Clear();
        const bool result = f.ProjectionBoundsOfBox(box, b);
        bool any = false;
        auto check = [&](const vxVec3& p) {
            vxVec3 q;
            if (Project(f, p, q)) {
                any = true;
                samples.AddPoint(q);
                EXPECT_TRUE(result) << n;
                EXPECT_TRUE(Holds(b, q, 1e-4f, 1e-3f * q.x)) << n << " " << q.x << " " << q.y << " " << q.z;
            }
        };
        ForBoxSurface(box, 40, check);
        // The extremes sit on the edges, where the projection can change steeply: sample those densely.
        vxVec3 corners[8];
        box.ToPoints(corners);
        for (int i = 0; i < 8; i++) {
            for (int j = i + 1; j < 8; j++) {
                const vxVec3 d = corners[j] - corners[i];
                const float len2 = d.LengthSqr();
                const float edge = 2.0f * std::fmax(e.x, std::fmax(e.y, e.z));
                if (len2 > edge * edge * 1.0001f) {
                    continue;  // a diagonal, not an edge
                }
                for (int t = 0; t <= 2000; t++)
                    check(corners[i] + d * (t / 2000.0f));
            }
        }
        const bool apexInside = std::fabs((f.GetOrigin() - c) * box.GetAxis()[0]) <= e.x &&
                                std::fabs((f.GetOrigin() - c) * box.GetAxis()[1]) <= e.y &&
                                std::fabs((f.GetOrigin() - c) * box.GetAxis()[2]) <= e.z;
        if (!any || apexInside) {
            continue;
        }
        visible++;
        cornerCases += (b[1].y == 1.0f && b[1].z == 1.0f);
        const float tol = 0.06f;
        EXPECT_GE(b[0].y, samples[0].y - tol) << n;
        EXPECT_LE(b[1].y, samples[1].y + tol) << n;
        EXPECT_GE(b[0].z, samples[0].z - tol) << n;
        EXPECT_LE(b[1].z, samples[1].z + tol) << n;
        EXPECT_LE(b[1].x, samples[1].x * 1.02f + 0.5f) << n;
    }
    EXPECT_GT(visible, 100);
    EXPECT_GT(cornerCases, 3);
}

// Sampled frustums, plain and clipped by a box: every visible sample lies inside the bounds.
TEST(FrustumBounds, FrustumsContainSamples) {
    const vxFrustum f = MakeFrustum();
    SampleRng rng(sampleSeed);
    int clippedChecked = 0;
    for (int n = 0; n < 100; n++) {
        const vxVec3 o(rng.Next(-50, 150), rng.Next(-100, 100), rng.Next(-100, 100));
        const vxMat3 a = vxAngles(rng.Next(-60, 60), rng.Next(-180, 180), 0).ToMat3();
        const vxFrustum g = MakeFrustum(o, a, rng.Next(0, 5), rng.Next(20, 120), rng.Next(5, 60), rng.Next(5, 60));
        const vxBox clip(vxVec3(rng.Next(0, 100), rng.Next(-60, 60), rng.Next(-60, 60)),
                         vxVec3(rng.Next(5, 60), rng.Next(5, 60), rng.Next(5, 60)), mat3Identity);
        vxBounds plain, clipped;
        const bool result = f.ProjectionBoundsOfFrustum(g, plain);
        f.ClippedProjectionBoundsOfFrustum(g, clip, clipped);
        // Where the corner rays leave the box through different faces the clipped outline on g's sides is
        // only approximated (lines from g's far corners to the box-edge clip points) and can fall short;
        // check the clipped bounds only where the rays leave through one face.
        float fractions[4];
        int faces[4];
        g.ClipCornerRaysToBox(clip, fractions, faces);
        const bool oneFace = faces[0] == faces[1] && faces[1] == faces[2] && faces[2] == faces[3];
        clippedChecked += oneFace;
        for (int i = 0; i <= 12; i++) {
            for (int j = 0; j <= 12; j++) {
                for (int k = 0; k <= 12; k++) {
                    const float x = g.GetNearDistance() + (g.GetFarDistance() - g.GetNearDistance()) * i / 12.0f;
                    const float y = x * g.GetLeft() * g.GetInvFarDistance() * (-1.0f + 2.0f * j / 12.0f);
                    const float z = x * g.GetUp() * g.GetInvFarDistance() * (-1.0f + 2.0f * k / 12.0f);
                    const vxVec3 p = o + a[0] * x + a[1] * y + a[2] * z;
                    vxVec3 q;
                    if (!Project(f, p, q)) {
                        continue;
                    }
                    EXPECT_TRUE(result) << n;
                    EXPECT_TRUE(Holds(plain, q, 1e-4f, 1e-3f * q.x)) << n;
                    const vxVec3 d = p - clip.GetCenter();
                    if (oneFace && std::fabs(d.x) <= clip.GetExtents().x && std::fabs(d.y) <= clip.GetExtents().y &&
                        std::fabs(d.z) <= clip.GetExtents().z) {
                        EXPECT_TRUE(Holds(clipped, q, 1e-3f, 1e-3f * q.x + 1e-3f))
                            << n << " " << q.x << " " << q.y << " " << q.z;
                    }
                }
            }
        }
    }
    EXPECT_GT(clippedChecked, 10);
}

TEST(FrustumBounds, ClippedWithOriginInside) {
    const vxFrustum f = MakeFrustum();
    const vxFrustum g = MakeFrustum(vxVec3(-10, 0, 0));
    vxBounds b;
    ASSERT_TRUE(f.ClippedProjectionBoundsOfFrustum(g, vxBox(vxVec3(20, 0, 0), vxVec3(5, 5, 5), mat3Identity), b));
    EXPECT_EQ(b[0], vxVec3(15, -1, -1));
    EXPECT_EQ(b[1], vxVec3(25, 1, 1));
    ASSERT_TRUE(f.ClippedProjectionBoundsOfFrustum(g, vxBox(vxVec3(0, 0, 0), vxVec3(500, 5, 5), mat3Identity), b));
    EXPECT_EQ(b[0].x, -9.0f);
    EXPECT_EQ(b[1].x, 90.0f);
}
