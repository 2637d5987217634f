// View frustum: corners, planes, culling, exact intersection tests and fits to projections.
#include <gtest/gtest.h>

#include <cmath>

#include "core/geometry/Bounds.h"
#include "core/geometry/Box.h"
#include "core/geometry/Frustum.h"
#include "core/geometry/Sphere.h"
#include "core/geometry/Winding.h"
#include "core/math/Angles.h"
#include "core/math/Plane.h"
#include "tests/core/geometry/FrustumTestSupport.h"

namespace {

// Exercises a view frustum that looks along its first axis, with +y to the left and +z up, by
// comparing hand-worked cases and by sampling. The default test frustum has its apex at the
// origin, near depth 1, far depth 100 and far half-sizes 100 and 50, so at depth x the sides lie
// at y = x and z = x / 2; most expected numbers follow from that. Sampling tests compare the cheap
// culling answers with the exact intersection answers and with point containment. Each of them
// seeds its own generator from this constant, so they do not depend on the order in which tests
// run.
const unsigned sampleSeed = 12345;

// Points spread over the box (a 5x5x5 grid including the corners).
template <typename Fn>
void ForBoxSamples(const vxBox& box, Fn fn) {
    for (int i = 0; i <= 4; i++)
        for (int j = 0; j <= 4; j++)
            for (int k = 0; k <= 4; k++) {
                // Maps the indices 0 to 4 to -1, -0.5, 0, 0.5 and 1, so the first and last steps
                // land exactly on the box faces.
                const vxVec3 s((i - 2) * 0.5f, (j - 2) * 0.5f, (k - 2) * 0.5f);
                const vxVec3& e = box.GetExtents();
                const vxMat3& a = box.GetAxis();
                fn(box.GetCenter() + a[0] * (s.x * e.x) + a[1] * (s.y * e.y) + a[2] * (s.z * e.z));
            }
}

// The centre ranges reach past the default frustum on each side, giving a mix of boxes inside,
// across and outside. The values are meant as frustum-local coordinates; a caller with a turned
// frustum has to carry the box into world space itself.
vxBox RandomBox(SampleRng& rng) {
    const vxVec3 c(rng.Next(-60, 160), rng.Next(-120, 120), rng.Next(-80, 80));
    const vxVec3 e(rng.Next(0.5f, 30), rng.Next(0.5f, 30), rng.Next(0.5f, 30));
    const vxMat3 a = vxAngles(rng.Next(-90, 90), rng.Next(-180, 180), rng.Next(-180, 180)).ToMat3();
    return vxBox(c, e, a);
}

// The tolerance is absolute and applies to each component separately. A mismatch is reported at
// the line in this helper, and the calling test carries on.
void ExpectVec(const vxVec3& a, const vxVec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

// Covers the two corner numberings. Draw order walks the near rectangle and then the far one: top
// left, top right, bottom right, bottom left. Sign order builds the index from bits: 1 for +z, 2
// for +y, 4 for the far rectangle.
TEST(FrustumVolume, CornerOrdersAndRays) {
    const vxFrustum f = MakeFrustum(vxVec3(1, 2, 3));
    vxVec3 draw[8], sign[8], signR[8], rays[4];
    f.ToPoints(draw);
    f.ToSignOrderedPoints(sign);
    f.ToSignOrderedPointsAndRays(signR, rays);
    const vxVec3 o(1, 2, 3);
    // The near rectangle is the far one scaled by 1 / 100, so its half-sizes are 1 and 0.5.
    const vxVec3 expectedDraw[8] = {{1, 1, 0.5f},   {1, -1, 0.5f},   {1, -1, -0.5f},   {1, 1, -0.5f},
                                    {100, 100, 50}, {100, -100, 50}, {100, -100, -50}, {100, 100, -50}};
    for (int i = 0; i < 8; i++)
        ExpectVec(draw[i], o + expectedDraw[i]);
    // Sign index 6 is far, +y and -z, that is (100, 100, -50), which is draw corner 7.
    const int signToDraw[8] = {2, 1, 3, 0, 6, 5, 7, 4};
    for (int i = 0; i < 8; i++) {
        ExpectVec(sign[i], draw[signToDraw[i]]);
        ExpectVec(signR[i], draw[signToDraw[i]]);
    }
    // Rays run from the apex to the far corners and keep sign order, hence the offset of 4 and the
    // subtraction of the origin.
    for (int i = 0; i < 4; i++)
        ExpectVec(rays[i], draw[signToDraw[4 + i]] - o);
    // Fractions scale the apex-to-corner rays in draw order. They are not limited to 1: 2.0 lands
    // at twice the far depth, and 0 collapses the corner onto the apex.
    const float fractions[4] = {0.5f, 1.0f, 2.0f, 0.0f};
    vxVec3 at[8];
    f.ToPointsAtFractions(fractions, at);
    ExpectVec(at[4], o + vxVec3(50, 50, 25));
    ExpectVec(at[6], o + vxVec3(200, -200, -100));
    ExpectVec(at[7], o);
}

// Distances are positive outside. The near plane is -x + 1, so a point at depth 50 measures -49,
// and the far plane is x - 100.
TEST(FrustumVolume, PlanesBoundTheCornersAndPointOutward) {
    const vxFrustum f = MakeFrustum();
    vxPlane planes[6];
    f.ToPlanes(planes);
    EXPECT_TRUE(planes[0].Compare(vxPlane(-1, 0, 0, 1)));
    EXPECT_TRUE(planes[1].Compare(vxPlane(1, 0, 0, -100)));
    // Top, right, bottom, left: the normal leans toward +z, -y, -z, +y.
    EXPECT_GT(planes[2].c, 0.0f);
    EXPECT_LT(planes[3].b, 0.0f);
    EXPECT_LT(planes[4].c, 0.0f);
    EXPECT_GT(planes[5].b, 0.0f);
    vxVec3 corners[8];
    f.ToPoints(corners);
    // A corner lies on three of the planes, where rounding can leave a tiny positive distance, so
    // corners get a tolerance. The point on the centre line is well inside and must be strictly
    // negative.
    for (const vxPlane& p : planes) {
        EXPECT_NEAR(p.Normal().Length(), 1.0f, 1e-5f);
        for (const vxVec3& c : corners)
            EXPECT_LE(p.Distance(c), 1e-3f);
        EXPECT_LT(p.Distance(vxVec3(50, 0, 0)), 0.0f);
    }
    // A side plane that is axis aligned snaps to an exact unit normal.
    const vxFrustum flat = MakeFrustum(zeroVec3, mat3Identity, 1, 100, 0, 50);
    // A left half-size of 0 turns the left plane into y = 0. Its components are compared exactly,
    // so a nearly unit normal is not enough.
    flat.ToPlanes(planes);
    EXPECT_EQ(planes[5].a, 0.0f);
    EXPECT_EQ(planes[5].b, 1.0f);
    EXPECT_EQ(planes[5].c, 0.0f);
}

TEST(FrustumVolume, PlaneSideAndDistance) {
    const vxFrustum f = MakeFrustum();
    // Far corners exactly on the plane, the rest behind.
    EXPECT_EQ(f.PlaneSide(vxPlane(1, 0, 0, -100), 0.0f), PLANESIDE_CROSS);
    // The far corners are 0.2 in front of this plane, within the epsilon of 0.5, so they do not
    // count as crossing. With an epsilon of 0, as above, even a distance of exactly 0 prevents a
    // plain back result.
    EXPECT_EQ(f.PlaneSide(vxPlane(1, 0, 0, -99.8f), 0.5f), PLANESIDE_BACK);
    EXPECT_EQ(f.PlaneSide(vxPlane(-1, 0, 0, 0.5f), 0.0f), PLANESIDE_BACK);
    EXPECT_EQ(f.PlaneSide(vxPlane(1, 0, 0, 0.5f), 0.0f), PLANESIDE_FRONT);
    // The distance is 0 when the plane cuts the frustum; otherwise it is the signed distance of
    // the nearest corner. For -x + 200 the corners measure 199 and 100, giving 100.
    EXPECT_EQ(f.PlaneDistance(vxPlane(1, 0, 0, -50)), 0.0f);
    EXPECT_FLOAT_EQ(f.PlaneDistance(vxPlane(-1, 0, 0, 200)), 100.0f);
    EXPECT_FLOAT_EQ(f.PlaneDistance(vxPlane(1, 0, 0, -200)), -100.0f);
    float min, max;
    // With a near depth of 0 the near rectangle shrinks to the apex, so the range along x starts
    // at the origin's own 5.
    const vxFrustum apex = MakeFrustum(vxVec3(5, 7, 0), mat3Identity, 0.0f);
    apex.ProjectOntoAxis(vxVec3(1, 0, 0), min, max);
    EXPECT_EQ(min, 5.0f);
    EXPECT_EQ(max, 105.0f);
    vxBounds b;
    f.ProjectOntoAxes(mat3Identity, b);
    ExpectVec(b[0], vxVec3(1, -100, -50));
    ExpectVec(b[1], vxVec3(100, 100, 50));
}

// Boundary points count as inside. At depth 50 the sides are at y = 50 and z = 25, so (50, 50, 0)
// is kept and (50, 50.01, 0) is culled.
TEST(FrustumCull, PointsOnPlanesAreKept) {
    const vxFrustum f = MakeFrustum();
    struct Case {
        vxVec3 p;
        bool culled;
    } cases[] = {
        {{1, 0, 0}, false},    {{100, 0, 0}, false},    {{50, 50, 0}, false},    {{50, -50, 25}, false},
        {{0.99f, 0, 0}, true}, {{100.01f, 0, 0}, true}, {{50, 50.01f, 0}, true}, {{50, 0, -25.01f}, true},
        {{-10, 0, 0}, true},   {{10, 0, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.CullPoint(c.p), c.culled) << c.p.x << " " << c.p.y << " " << c.p.z;
        // The two queries must be exact opposites, also for points on a plane.
        EXPECT_NE(f.CullPoint(c.p), f.ContainsPoint(c.p));
    }
}

TEST(FrustumCull, BoxesBoundsAndSpheres) {
    const vxFrustum f = MakeFrustum();
    const vxFrustum apex = MakeFrustum(zeroVec3, mat3Identity, 0.0f);
    struct Case {
        vxBounds b;
        bool culled;
    } cases[] = {
        {vxBounds(vxVec3(10, -1, -1), vxVec3(12, 1, 1)), false},    // inside
        {vxBounds(vxVec3(0, -1, -1), vxVec3(2, 1, 1)), false},      // straddles the near plane
        {vxBounds(vxVec3(-5, -1, -1), vxVec3(5, 1, 1)), false},     // partly behind the apex
        {vxBounds(vxVec3(-5, -1, -1), vxVec3(-3, 1, 1)), true},     // behind the apex
        {vxBounds(vxVec3(101, -1, -1), vxVec3(110, 1, 1)), true},   // beyond the far plane
        {vxBounds(vxVec3(10, 20, -1), vxVec3(12, 30, 1)), true},    // beyond the left plane
        {vxBounds(vxVec3(10, -30, -1), vxVec3(12, -20, 1)), true},  // beyond the right plane
        {vxBounds(vxVec3(10, -1, 7), vxVec3(12, 1, 9)), true},      // beyond the top plane
        {vxBounds(vxVec3(10, 5, -1), vxVec3(12, 15, 1)), false},    // straddles the left plane
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.CullBounds(c.b), c.culled) << c.b[0].x << " " << c.b[0].y;
        const vxVec3 center = c.b.GetCenter();
        // The upper corner minus the centre gives the half-sizes, so the oriented test sees the
        // same volume as the bounds test and must agree with it.
        EXPECT_EQ(f.CullBox(vxBox(center, c.b[1] - center, mat3Identity)), c.culled);
    }
    EXPECT_TRUE(apex.CullBounds(vxBounds(vxVec3(-5, -1, -1), vxVec3(-3, 1, 1))));

    const vxFrustum wide = MakeFrustum(zeroVec3, mat3Identity, 1, 100, 100, 100);
    EXPECT_FALSE(wide.CullSphere(vxSphere(vxVec3(50, 0, 0), 1)));
    // 20 beyond the 45-degree left plane.
    const float s = 20.0f / std::sqrt(2.0f);
    // The centre is at about (35.9, 64.1, 0). Its distance from the plane y = x is 28.3 / sqrt(2)
    // = 20, so radius 1 falls short and radius 21 reaches across.
    EXPECT_TRUE(wide.CullSphere(vxSphere(vxVec3(50 - s, 50 + s, 0), 1)));
    EXPECT_FALSE(wide.CullSphere(vxSphere(vxVec3(50 - s, 50 + s, 0), 21)));
    // This sphere ends at x = -1, short of the near plane. The next two straddle the far plane and
    // miss it: 100.5 - 1 is below 100, 101.5 - 1 is above.
    EXPECT_TRUE(wide.CullSphere(vxSphere(vxVec3(-2, 0, 0), 1)));
    EXPECT_FALSE(wide.CullSphere(vxSphere(vxVec3(100.5f, 0, 0), 1)));
    EXPECT_TRUE(wide.CullSphere(vxSphere(vxVec3(101.5f, 0, 0), 1)));
}

// Culling is conservative: a culled box has no sampled point inside, and rotating the frame changes nothing.
TEST(FrustumCull, CulledBoxesHoldNoInsidePoint) {
    const vxMat3 turn = vxAngles(20, 30, 40).ToMat3();
    const vxFrustum f = MakeFrustum(vxVec3(3, -2, 5), turn);
    SampleRng rng(sampleSeed);
    int culled = 0;
    for (int n = 0; n < 400; n++) {
        // Boxes are drawn in the frustum's own space, where the ranges of RandomBox fit, and then
        // moved to world space with the frustum's axes and origin.
        const vxBox local = RandomBox(rng);
        // The same box in world space around the turned frustum.
        vxMat3 worldAxis;
        for (int k = 0; k < 3; k++) {
            const vxVec3& r = local.GetAxis()[k];
            // A local direction becomes a world direction by using its components as weights on
            // the frustum's axes. ToLocalDir below has to undo exactly this.
            worldAxis[k] = turn[0] * r.x + turn[1] * r.y + turn[2] * r.z;
        }
        const vxVec3& c = local.GetCenter();
        const vxBox box(vxVec3(3, -2, 5) + turn[0] * c.x + turn[1] * c.y + turn[2] * c.z, local.GetExtents(),
                        worldAxis);
        bool anyInside = false;
        ForBoxSamples(box, [&](const vxVec3& p) { anyInside |= f.ContainsPoint(p); });
        const bool isCulled = f.CullBox(box);
        // The world-space test takes the box into the frame one axis at a time; it must agree
        // with the local form on every box.
        const vxMat3 localAxis(f.ToLocalDir(worldAxis[0]), f.ToLocalDir(worldAxis[1]), f.ToLocalDir(worldAxis[2]));
        EXPECT_EQ(isCulled, f.CullLocalBox(f.ToLocalPoint(box.GetCenter()), box.GetExtents(), localAxis)) << n;
        culled += isCulled;
        // Only one direction can be asserted: a culled box must be disjoint from the frustum, but
        // a box that is kept may still be disjoint, as culling is conservative.
        if (isCulled) {
            EXPECT_FALSE(anyInside) << n;
            EXPECT_FALSE(f.IntersectsBox(box)) << n;
        }
        // A sampled point inside proves an overlap. Finding none proves nothing, because the grid
        // can step over a thin overlap, so that case is left unchecked.
        if (anyInside) {
            EXPECT_TRUE(f.IntersectsBox(box)) << n;
        }
    }
    // Without enough culled boxes the checks in the culled branch would hardly run and the test
    // would pass without showing much.
    EXPECT_GT(culled, 50);
}

TEST(FrustumCull, FrustumsAndWindings) {
    const vxFrustum f = MakeFrustum();
    // Near rectangle touching the far plane from beyond: not culled (strict comparison).
    EXPECT_FALSE(f.CullFrustum(MakeFrustum(zeroVec3, mat3Identity, 100, 200, 50, 25)));
    EXPECT_TRUE(f.CullFrustum(MakeFrustum(zeroVec3, mat3Identity, 100.5f, 200, 50, 25)));
    // Looking away from behind the apex.
    const vxMat3 back(vxVec3(-1, 0, 0), vxVec3(0, -1, 0), vxVec3(0, 0, 1));
    // This axis is a half turn about z, so the frustum covers x from -2 to -101 and lies wholly
    // behind the apex. Moved to x = 50 it covers 49 down to -50 and overlaps.
    EXPECT_TRUE(f.CullFrustum(MakeFrustum(vxVec3(-1, 0, 0), back)));
    EXPECT_FALSE(f.CullFrustum(MakeFrustum(vxVec3(50, 0, 0), back)));

    // The codes start with a marker value to show that an empty winding is reported as culled
    // without writing to them.
    int codes[4] = {-7, -7, -7, -7};
    EXPECT_TRUE(f.CullLocalWinding(nullptr, 0, codes));
    EXPECT_EQ(codes[0], -7);
    // Code bits seen here are 1 for short of the near plane, 2 for beyond the far plane and 4 for
    // beyond the left plane. A winding is culled only when its points share a bit. These three
    // share none, so it is kept although no point is inside.
    const vxVec3 pts[3] = {vxVec3(-500, 0, 0), vxVec3(50, 70, 0), vxVec3(200, 0, 30)};
    EXPECT_FALSE(f.CullLocalWinding(pts, 3, codes));
    EXPECT_EQ(codes[0] & 3, 1);  // below the near plane: never 2, whatever the depth
    EXPECT_EQ(codes[1], 4);
    EXPECT_EQ(codes[2], 2);

    // Each point has y greater than x, so the whole winding is beyond the left plane and both the
    // cull and the exact test must reject it.
    vxWinding beside(3);
    beside.AddPoint(vxVec3(10, 20, 0));
    beside.AddPoint(vxVec3(20, 40, 0));
    beside.AddPoint(vxVec3(20, 30, 5));
    EXPECT_TRUE(f.CullWinding(beside));
    EXPECT_FALSE(f.IntersectsWinding(beside));
}

TEST(FrustumIntersect, LinesAndRays) {
    const vxFrustum f = MakeFrustum();
    // A segment wholly inside crosses no face, so testing for face crossings alone would miss it.
    EXPECT_TRUE(f.LineIntersection(vxVec3(10, 0, 0), vxVec3(20, 1, 1)));          // wholly inside
    EXPECT_TRUE(f.LineIntersection(vxVec3(-10, 0, 0), vxVec3(200, 0, 0)));        // through both caps
    EXPECT_TRUE(f.LineIntersection(vxVec3(50, -200, 0), vxVec3(50, 200, 0)));     // across the sides
    EXPECT_FALSE(f.LineIntersection(vxVec3(110, -200, 0), vxVec3(110, 200, 0)));  // beyond the far rectangle
    EXPECT_FALSE(f.LineIntersection(vxVec3(50, 60, 0), vxVec3(60, 70, 0)));       // beside the left plane
    // Starting on the near plane: no near crossing, still inside.
    EXPECT_TRUE(f.LocalLineIntersection(vxVec3(1, 0, 0), vxVec3(0, 0, 0)) ||
                f.LocalLineIntersection(vxVec3(1.5f, 0, 0), vxVec3(0, 0, 0)));

    float s1, s2;
    // The line meets the frustum only behind the start: it enters at x = 1, which is -199 steps
    // away, and leaves at x = 100, -100 steps away. The local form answers false for this, whereas
    // the world form answers true with negative distances, so a caller who wants hits ahead must
    // check the signs.
    EXPECT_FALSE(f.LocalRayIntersection(vxVec3(200, 0, 0), vxVec3(1, 0, 0), s1, s2));
    EXPECT_TRUE(f.RayIntersection(vxVec3(200, 0, 0), vxVec3(1, 0, 0), s1, s2));
    EXPECT_LT(s1, 0.0f);
    EXPECT_LT(s2, 0.0f);
    EXPECT_FLOAT_EQ(s1, -199.0f);
    EXPECT_FLOAT_EQ(s2, -100.0f);
    // At y = 200 the line would reach the left side only at depth 200, past the far plane. A miss
    // leaves an empty interval, with the start at plus infinity and the end at minus infinity.
    EXPECT_FALSE(f.RayIntersection(vxVec3(50, 200, 0), vxVec3(1, 0, 0), s1, s2));
    EXPECT_EQ(s1, vxMath::Infinity);
    EXPECT_EQ(s2, -vxMath::Infinity);
}

TEST(FrustumIntersect, FrustumsBoundsBoxesWindings) {
    const vxFrustum f = MakeFrustum();
    EXPECT_TRUE(f.IntersectsFrustum(f));
    const vxMat3 back(vxVec3(-1, 0, 0), vxVec3(0, -1, 0), vxVec3(0, 0, 1));
    EXPECT_FALSE(f.IntersectsFrustum(MakeFrustum(vxVec3(-1, 0, 0), back)));
    // Apex inside, pointing sideways through the left plane: meets through its side edges.
    const vxMat3 side(vxVec3(0, 1, 0), vxVec3(-1, 0, 0), vxVec3(0, 0, 1));
    // The narrow frustum starts inside and leaves through the left plane at about y = 50. Both
    // call orders are checked, because the answer must not depend on which frustum does the
    // asking.
    const vxFrustum sideways = MakeFrustum(vxVec3(50, 0, 0), side, 0.0f, 100, 1, 1);
    EXPECT_TRUE(f.IntersectsFrustum(sideways));
    EXPECT_TRUE(sideways.IntersectsFrustum(f));

    // Full containment either way has no crossing surfaces: first the bounds swallow the frustum,
    // then the frustum swallows the bounds.
    EXPECT_TRUE(f.IntersectsBounds(vxBounds(vxVec3(-500, -500, -500), vxVec3(500, 500, 500))));
    EXPECT_TRUE(f.IntersectsBounds(vxBounds(vxVec3(40, -1, -1), vxVec3(42, 1, 1))));
    EXPECT_FALSE(f.IntersectsBounds(vxBounds(vxVec3(40, 45, 30), vxVec3(42, 60, 60))));
    // Near the left-top edge, not separated by a frustum plane, yet outside.
    EXPECT_FALSE(f.IntersectsBounds(vxBounds(vxVec3(50, 52, 27), vxVec3(52, 60, 35))));
    const vxBox turned(vxVec3(50, 0, 0), vxVec3(5, 5, 5), vxAngles(10, 20, 30).ToMat3());
    EXPECT_TRUE(f.IntersectsBox(turned));
    EXPECT_FALSE(f.IntersectsBox(vxBox(vxVec3(50, 90, 0), vxVec3(5, 5, 5), vxAngles(10, 20, 30).ToMat3())));

    // No wall corner is inside and no wall edge touches the frustum; the overlap shows only where
    // the frustum's own edges pierce the wall.
    vxWinding wall(4);  // covers the whole view at depth 10, cutting the frustum in two
    wall.AddPoint(vxVec3(10, 500, 500));
    wall.AddPoint(vxVec3(10, 500, -500));
    wall.AddPoint(vxVec3(10, -500, -500));
    wall.AddPoint(vxVec3(10, -500, 500));
    EXPECT_TRUE(f.IntersectsWinding(wall));
    // The same wall behind the apex would be hit by the frustum's side edges if they were extended
    // backwards as endless lines. It must not count.
    vxWinding behind(4);
    for (int i = 0; i < 4; i++)
        behind.AddPoint(vxVec3(-10, wall[i].y, wall[i].z));
    EXPECT_FALSE(f.IntersectsWinding(behind));
}

TEST(FrustumIntersect, Spheres) {
    const vxFrustum f = MakeFrustum(zeroVec3, mat3Identity, 1, 100, 100, 100);
    EXPECT_TRUE(f.IntersectsSphere(vxSphere(vxVec3(50, 0, 0), 1)));
    EXPECT_TRUE(f.IntersectsSphere(vxSphere(vxVec3(100.5f, 0, 0), 1)));
    EXPECT_FALSE(f.IntersectsSphere(vxSphere(vxVec3(101.5f, 0, 0), 1)));
    // Beyond the far corner (100, 100, 100) along the diagonal.
    const vxVec3 corner(100, 100, 100);
    const vxVec3 out = vxVec3(1, 1, 1) * (1.0f / std::sqrt(3.0f));
    EXPECT_TRUE(f.IntersectsSphere(vxSphere(corner + out * 0.9f, 1)));
    // The sphere is 1.1 from the nearest point, the far corner, yet only about 0.64 beyond the far
    // plane. Plane distances alone would not reject it; the distance to the corner does.
    EXPECT_FALSE(f.IntersectsSphere(vxSphere(corner + out * 1.1f, 1)));
    // Sampled: a sphere reaching a sampled inside point must intersect; far from every sample it must not.
    SampleRng rng(sampleSeed);
    vxVec3 samples[1000];
    // The far half-sizes equal the far depth here, so at depth x the cross-section spans -x to x
    // and each sample lies inside the frustum.
    for (vxVec3& s : samples) {
        const float x = rng.Next(1, 100);
        s.Set(x, rng.Next(-x, x), rng.Next(-x, x));
    }
    for (int n = 0; n < 200; n++) {
        const vxVec3 c(rng.Next(-20, 130), rng.Next(-130, 130), rng.Next(-130, 130));
        const float r = rng.Next(1, 20);
        bool reaches = false;
        for (const vxVec3& s : samples)
            reaches |= (s - c).LengthSqr() <= r * r;
        // A sphere that reaches a sample must intersect. One that reaches none may still touch the
        // volume between samples, so the negative check relies on CullSphere instead.
        if (reaches) {
            EXPECT_TRUE(f.IntersectsSphere(vxSphere(c, r))) << n;
        }
        if (f.CullSphere(vxSphere(c, r))) {
            EXPECT_FALSE(f.IntersectsSphere(vxSphere(c, r))) << n;
        }
    }
}

// A fit looks from the given point towards the shape, puts the near plane at its closest depth and
// sizes the sides to enclose it. A shape that contains the point or comes too close makes the fit
// fail and zeroes the depths.
TEST(FrustumFit, BoxAndSphereProjections) {
    vxFrustum f = MakeFrustum();
    const float D = 50, e = 5, F = 262144;
    ASSERT_TRUE(f.FromBoxProjection(vxBox(vxVec3(0, D, 0), vxVec3(e, e, e), mat3Identity), zeroVec3, F));
    ExpectVec(f.GetAxis()[0], vxVec3(0, 1, 0), 1e-4f);
    EXPECT_NEAR(f.GetNearDistance(), D - e, 1e-3f);
    // The front face has half-size 5 at depth 45, so the far half-size is 262144 * 5 / 45, about
    // 29127. Floats of that size are roughly 0.002 apart, so the tolerance is scaled with the far
    // depth.
    EXPECT_NEAR(f.GetLeft(), F * e / (D - e), F * 1e-5f);
    EXPECT_NEAR(f.GetUp(), F * e / (D - e), F * 1e-5f);
    EXPECT_EQ(f.GetFarDistance(), F);
    EXPECT_FLOAT_EQ(f.GetInvFarDistance(), 1.0f / F);

    // The fitted frustum holds every corner of a turned box.
    const vxBox turned(vxVec3(30, 40, -20), vxVec3(3, 8, 2), vxAngles(15, 70, 5).ToMat3());
    ASSERT_TRUE(f.FromBoxProjection(turned, vxVec3(1, 2, 3), 1000));
    vxVec3 corners[8];
    turned.ToPoints(corners);
    for (const vxVec3& c : corners) {
        const vxVec3 l = f.ToLocalPoint(c);
        EXPECT_GE(l.x, f.GetNearDistance() - 1e-3f);
        // Dividing the far half-size by the far depth of 1000 gives the slope of the side, which
        // times the corner's depth is the allowed offset there.
        EXPECT_LE(std::fabs(l.y), l.x * f.GetLeft() / 1000 + 1e-3f);
        EXPECT_LE(std::fabs(l.z), l.x * f.GetUp() / 1000 + 1e-3f);
    }

    // The view point is outside the box but only 0.5 from its face, and the fit still fails.
    EXPECT_FALSE(f.FromBoxProjection(vxBox(vxVec3(0, 5.5f, 0), vxVec3(5, 5, 5), mat3Identity), zeroVec3, F));
    EXPECT_EQ(f.GetNearDistance(), 0.0f);
    EXPECT_EQ(f.GetFarDistance(), 0.0f);
    EXPECT_EQ(f.GetInvFarDistance(), 0.0f);
    EXPECT_FALSE(f.FromBoxProjection(vxBox(vxVec3(3, 3, 3), vxVec3(1, 1, 1), mat3Identity), vxVec3(3, 3, 3), F));
    EXPECT_TRUE(f.FromBoundsProjection(vxBounds(vxVec3(40, -1, -1), vxVec3(42, 1, 1)), zeroVec3, 100));
    EXPECT_NEAR(f.GetNearDistance(), 40.0f, 1e-3f);

    ASSERT_TRUE(f.FromSphereProjection(vxSphere(vxVec3(0, 0, 20), 10), zeroVec3, 100));
    EXPECT_NEAR(f.GetNearDistance(), 10.0f, 1e-4f);
    // The sides are tangent to the sphere: the sine of the half angle is 10 / 20, so the angle is
    // 30 degrees and the half-size is 100 * tan(30), about 57.7. Using 10 / 20 as the slope would
    // give 50 and cut into the sphere.
    EXPECT_NEAR(f.GetLeft(), 100 * std::tan(30.0f * 3.14159265f / 180.0f), 1e-3f);
    EXPECT_EQ(f.GetLeft(), f.GetUp());
    ExpectVec(f.GetAxis()[0], vxVec3(0, 0, 1));
    EXPECT_FALSE(f.FromSphereProjection(vxSphere(vxVec3(11, 0, 0), 10), zeroVec3, 100));
    EXPECT_EQ(f.GetFarDistance(), 0.0f);
    EXPECT_FALSE(f.IsValid());
}

// Moving the far plane rescales both half-sizes by the same ratio, so the viewing angles stay as
// they were while the inverse far distance follows the new depth.
TEST(FrustumFit, FarMoves) {
    vxFrustum f = MakeFrustum();
    // The sphere is wholly behind the apex, so the fit reports false but still changes the
    // frustum: the far depth drops to 2, just past the near depth of 1, and the half-sizes shrink
    // to 2 and 1.
    EXPECT_FALSE(f.FitFarToSphere(vxSphere(vxVec3(-10, 0, 0), 2)));
    EXPECT_FLOAT_EQ(f.GetFarDistance(), 2.0f);
    EXPECT_FLOAT_EQ(f.GetLeft(), 2.0f);
    EXPECT_FLOAT_EQ(f.GetUp(), 1.0f);
    EXPECT_FLOAT_EQ(f.GetInvFarDistance(), 0.5f);

    f = MakeFrustum();
    EXPECT_TRUE(f.FitFarToBounds(vxBounds(vxVec3(150, -1, -1), vxVec3(200, 1, 1))));
    EXPECT_FLOAT_EQ(f.GetFarDistance(), 200.0f);
    EXPECT_FLOAT_EQ(f.GetLeft(), 200.0f);
    EXPECT_FLOAT_EQ(f.GetUp(), 100.0f);
    // The quarter turn points the box's second axis along the view, so its half-size of 2 sets the
    // depth: 20 + 2 = 22.
    EXPECT_TRUE(f.FitFarToBox(vxBox(vxVec3(20, 0, 0), vxVec3(1, 2, 3), vxAngles(0, 90, 0).ToMat3())));
    EXPECT_NEAR(f.GetFarDistance(), 22.0f, 1e-4f);
    // The other frustum starts at x = 10 and reaches 100 further, so the far depth grows from 22
    // back out to 110. The left half-size is again equal to the depth after three moves in a row.
    EXPECT_TRUE(f.FitFarToFrustum(MakeFrustum(vxVec3(10, 0, 0))));
    EXPECT_NEAR(f.GetFarDistance(), 110.0f, 1e-3f);
    EXPECT_NEAR(f.GetLeft(), 110.0f, 1e-3f);

    // After a failed projection fit (far 0) there is no far plane to move: every fit fails and
    // changes nothing.
    ASSERT_FALSE(f.FromSphereProjection(vxSphere(vxVec3(2, 0, 0), 5), zeroVec3, 100));
    // The half-sizes are read after the failed fit because the test only requires that later calls
    // leave them alone, whatever they are. Rescaling from a far depth of 0 would mean dividing by
    // zero.
    const float left = f.GetLeft();
    const float up = f.GetUp();
    EXPECT_FALSE(f.FitFarToSphere(vxSphere(vxVec3(50, 0, 0), 1)));
    EXPECT_FALSE(f.FitFarToBounds(vxBounds(vxVec3(150, -1, -1), vxVec3(200, 1, 1))));
    EXPECT_FALSE(f.FitFarToFrustum(MakeFrustum(vxVec3(10, 0, 0))));
    EXPECT_EQ(f.GetFarDistance(), 0.0f);
    EXPECT_EQ(f.GetInvFarDistance(), 0.0f);
    EXPECT_EQ(f.GetLeft(), left);
    EXPECT_EQ(f.GetUp(), up);
}
