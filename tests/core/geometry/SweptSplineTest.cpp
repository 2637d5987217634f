// The swept spline surface: vertex and index counts for open and closed curves, the exact quad
// order, ring positions, texture coordinates, tangents and normals of a circle swept along a
// straight path, the frame alignment, and the refused inputs.
#include <gtest/gtest.h>

#include <cmath>

#include "core/geometry/Curve_BSpline.h"
#include "core/geometry/Surface_SweptSpline.h"
#include "tests/support/TestCommon.h"

namespace {

// A straight path along z: Catmull-Rom through evenly spaced collinear values is a line.
vxCurve_Spline<vxVec4>* StraightPath(float length, bool closed = false) {
    // The caller receives ownership; the tests hand the curve to a surface, which deletes it. The
    // w component carries the texture coordinate along the path, running from 0 to 1 over the
    // keys.
    vxCurve_CatmullRomSpline<vxVec4>* path = new vxCurve_CatmullRomSpline<vxVec4>();
    path->AddValue(0.0f, vxVec4(0, 0, 0, 0));
    path->AddValue(100.0f, vxVec4(0, 0, length * 0.5f, 0.5f));
    path->AddValue(200.0f, vxVec4(0, 0, length, 1.0f));
    if (closed) {
        path->SetBoundaryType(BoundaryClosed);
        // Closing adds 100 after the last key at 200, so the curve has a period of 300.
        path->SetCloseTime(100.0f);
    }
    return path;
}

// Three control points in the xy plane, with the texture coordinate in w. The key times and the
// close time match StraightPath, and ownership passes to the caller in the same way.
vxCurve_Spline<vxVec4>* LineProfile(bool closed) {
    vxCurve_NonUniformBSpline<vxVec4>* profile = new vxCurve_NonUniformBSpline<vxVec4>();
    profile->AddValue(0.0f, vxVec4(1, 0, 0, 0));
    profile->AddValue(100.0f, vxVec4(0, 1, 0, 0.5f));
    profile->AddValue(200.0f, vxVec4(-1, 0, 0, 1));
    if (closed) {
        profile->SetBoundaryType(BoundaryClosed);
        profile->SetCloseTime(100.0f);
    }
    return profile;
}

TEST(SweptSpline, CountsForOpenAndClosedCurves) {
    struct Case {
        bool pathClosed, profileClosed;
        int indexes;
    };
    // Six indexes per quad. An open curve with n samples has n - 1 intervals and a closed one has
    // n, so 3 by 4 samples give 2 * 3 * 6 = 36, 2 * 4 * 6 = 48, 3 * 4 * 6 = 72 and 3 * 3 * 6 = 54.
    const Case cases[] = {{false, false, 36}, {false, true, 48}, {true, true, 72}, {true, false, 54}};
    for (const Case& c : cases) {
        vxSurface_SweptSpline surface;
        surface.SetPath(StraightPath(300.0f, c.pathClosed));
        surface.SetProfile(LineProfile(c.profileClosed));
        surface.BuildSurface(3, 4);
        // Closing a curve adds quads but no vertices, because the last ring or column refers back
        // to the first.
        EXPECT_EQ(surface.vertices.Num(), 12);
        ASSERT_EQ(surface.indexes.Num(), c.indexes);
        for (int k = 0; k < surface.indexes.Num(); k++) {
            ASSERT_GE(surface.indexes[k], 0);
            ASSERT_LT(surface.indexes[k], 12);
        }
        // More than the placeholder entry at 0, so the edges were built along with the triangles.
        EXPECT_GT(surface.edges.Num(), 1);
        EXPECT_EQ(surface.edgeIndexes.Num(), c.indexes);
        // Rebuilding with fewer subdivisions shrinks the lists.
        surface.BuildSurface(2, 2);
        EXPECT_EQ(surface.vertices.Num(), 4);
    }
}

TEST(SweptSpline, QuadOrder) {
    vxSurface_SweptSpline surface;
    surface.SetPath(StraightPath(100.0f, true));
    surface.SetProfile(LineProfile(false));
    surface.BuildSurface(2, 2);
    // Bands 2 (closed path), columns 1: the second band joins ring 1 back to ring 0.
    const int expected[] = {0, 1, 3, 3, 2, 0, 2, 3, 1, 1, 0, 2};
    ASSERT_EQ(surface.indexes.Num(), 12);
    for (int k = 0; k < 12; k++) {
        EXPECT_EQ(surface.indexes[k], expected[k]) << k;
    }
}

TEST(SweptSpline, CircleAlongStraightPath) {
    const int N = 5, S = 8;
    vxSurface_SweptSpline surface;
    surface.SetPath(StraightPath(400.0f));
    surface.SetCircleProfile(10.0f);
    surface.BuildSurface(N, S);
    ASSERT_EQ(surface.vertices.Num(), N * S);
    // The open path has N - 1 = 4 bands and the closed profile has S = 8 columns, so 4 * 8 * 6 =
    // 192 indexes.
    ASSERT_EQ(surface.indexes.Num(), (N - 1) * S * 6);

    // The same profile built by hand, sampled over its period of 400.
    vxCurve_NURBS<vxVec4> circle;
    circle.AddValueWithWeight(0.0f, vxVec4(10, 10, 0, 0), 1.0f);
    circle.AddValueWithWeight(100.0f, vxVec4(-10, 10, 0, 0.25f), 1.0f);
    circle.AddValueWithWeight(200.0f, vxVec4(-10, -10, 0, 0.5f), 1.0f);
    circle.AddValueWithWeight(300.0f, vxVec4(10, -10, 0, 0.75f), 1.0f);
    circle.SetBoundaryType(BoundaryClosed);
    circle.SetCloseTime(100.0f);

    for (int i = 0; i < N; i++) {
        // An open path is sampled at both ends, hence the division by N - 1: the rings lie at z =
        // 0, 100, 200, 300 and 400.
        const float z = 400.0f * static_cast<float>(i) / (N - 1);
        for (int j = 0; j < S; j++) {
            const vxDrawVert& v = surface.vertices[i * S + j];
            // A closed profile divides its period by S, not S - 1, giving steps of 50. A sample at
            // 400 would repeat the one at 0.
            const vxVec4 sample = circle.GetCurrentValue(400.0f / S * j);
            EXPECT_NEAR(v.position.x, sample.x, 1e-4f);
            EXPECT_NEAR(v.position.y, sample.y, 1e-4f);
            EXPECT_NEAR(v.position.z, z, 1e-3f);  // the ring's plane is perpendicular to the path
            // The two texture coordinates come from the w components, x from the profile and y
            // from the path.
            EXPECT_FLOAT_EQ(v.texCoord.x, sample.w);
            EXPECT_NEAR(v.texCoord.y, z / 400.0f, 1e-6f);
            EXPECT_NEAR(v.tangents[1].x, 0.0f, 1e-6f);
            // The path climbs 400 over a time of 200, hence a derivative of 2.
            EXPECT_NEAR(v.tangents[1].z, 2.0f, 1e-5f);  // the path's derivative, not normalised
            EXPECT_NEAR(v.normal.LengthSqr(), 1.0f, 1e-4f);
            // Counterclockwise about +z, so the normals point in toward the path.
            EXPECT_LT(v.normal * vxVec3(v.position.x, v.position.y, 0.0f), 0.0f);
            // The modulo pairs the last sample of the ring with its first. A positive z in the
            // cross product of neighbouring positions means the ring turns counterclockwise.
            const vxDrawVert& next = surface.vertices[i * S + (j + 1) % S];
            EXPECT_GT(v.position.x * next.position.y - v.position.y * next.position.x, 0.0f);
            for (int c = 0; c < 4; c++) {
                EXPECT_EQ(v.color[c], 0);
            }
        }
    }
}

TEST(SweptSpline, SamplesStartAtTimeZero) {
    vxCurve_CatmullRomSpline<vxVec4>* profile = new vxCurve_CatmullRomSpline<vxVec4>();
    // A second copy of the curve to compare with, since the surface takes over the first one.
    vxCurve_CatmullRomSpline<vxVec4> reference;
    const float times[] = {100.0f, 150.0f, 300.0f};
    const vxVec4 values[] = {vxVec4(1, 0, 0, 0), vxVec4(2, 3, 0, 1), vxVec4(0, 5, 0, 2)};
    for (int k = 0; k < 3; k++) {
        profile->AddValue(times[k], values[k]);
        reference.AddValue(times[k], values[k]);
    }
    vxSurface_SweptSpline surface;
    surface.SetPath(StraightPath(100.0f));
    surface.SetProfile(profile);
    surface.BuildSurface(2, 3);
    // Range 300 - 100 over 2 divisions: samples at 0, 100 and 200.
    for (int j = 0; j < 3; j++) {
        const vxVec4 expected = reference.GetCurrentValue(100.0f * j);
        EXPECT_NEAR(surface.vertices[j].position.x, expected.x, 1e-4f) << j;
        EXPECT_NEAR(surface.vertices[j].position.y, expected.y, 1e-4f) << j;
        EXPECT_NEAR(surface.vertices[j].texCoord.x, expected.w, 1e-5f) << j;
    }
}

TEST(SweptSpline, AlignFrame) {
    // The frame is carried from one direction to the next, so each alignment starts from the
    // result of the one before and not from the identity.
    vxMat3 frame = mat3Identity;
    const vxVec3 directions[] = {vxVec3(0, 0, 1), vxVec3(1, 0, 1), vxVec3(0, 3, -1), vxVec3(0, 0, -2),
                                 vxVec3(-1, -1, 0.5f)};
    for (const vxVec3& direction : directions) {
        vxMat3 separate;
        vxSurface_SweptSpline::AlignFrame(frame, direction, separate);
        // Input and output are the same matrix here. The zero tolerance below demands exactly the
        // result of the separate call, which fails if a row is overwritten before its last use.
        vxSurface_SweptSpline::AlignFrame(frame, direction, frame);  // in place
        EXPECT_TRUE(frame.Compare(separate, 0.0f));
        vxVec3 unit = direction;
        unit.Normalize();
        EXPECT_TRUE(frame[2].Compare(unit, 1e-6f));
        // The rows must have unit length and be perpendicular; r paired with (r + 1) % 3 covers
        // the pairs 0-1, 1-2 and 2-0.
        for (int r = 0; r < 3; r++) {
            EXPECT_NEAR(frame[r].LengthSqr(), 1.0f, 1e-4f);
            EXPECT_NEAR(frame[r] * frame[(r + 1) % 3], 0.0f, 1e-4f);
        }
    }
    // A quarter turn about y carries the first axis from x to -z.
    vxMat3 turned;
    vxSurface_SweptSpline::AlignFrame(mat3Identity, vxVec3(1, 0, 0), turned);
    EXPECT_TRUE(turned[0].Compare(vxVec3(0, 0, -1), 1e-5f));
    EXPECT_TRUE(turned[1].Compare(vxVec3(0, 1, 0), 1e-5f));
    // A zero direction keeps the frame instead of collapsing it.
    vxSurface_SweptSpline::AlignFrame(turned, vxVec3(0, 0, 0), frame);
    EXPECT_TRUE(frame.Compare(turned, 0.0f));
}

TEST(SweptSpline, MissingCurvesEmptyTheSurface) {
    vxSurface_SweptSpline surface;
    surface.BuildSurface(3, 3);
    EXPECT_EQ(surface.vertices.Num(), 0);
    surface.SetPath(StraightPath(100.0f));
    surface.SetCircleProfile(1.0f);
    surface.BuildSurface(3, 3);
    // Confirms a filled surface first, so the zero counts below show that a build without a
    // profile clears old data.
    ASSERT_EQ(surface.vertices.Num(), 9);
    surface.SetCircleProfile(2.0f);  // replaces (and deletes) the first circle
    surface.SetProfile(nullptr);
    surface.BuildSurface(3, 3);
    EXPECT_EQ(surface.vertices.Num(), 0);
    EXPECT_EQ(surface.indexes.Num(), 0);
    // Even the placeholder edge is gone.
    EXPECT_EQ(surface.edges.Num(), 0);
    EXPECT_EQ(surface.edgeIndexes.Num(), 0);
    // A curve without values is as good as none.
    surface.SetProfile(new vxCurve_NURBS<vxVec4>());
    surface.BuildSurface(3, 3);
    EXPECT_EQ(surface.vertices.Num(), 0);
}

// Setting a curve deletes the one held before. When both are the same pointer that must not
// happen, or the build below would read a deleted path.
TEST(SweptSpline, SettingTheSameCurveKeepsIt) {
    vxSurface_SweptSpline surface;
    vxCurve_Spline<vxVec4>* path = StraightPath(100.0f);
    surface.SetPath(path);
    surface.SetPath(path);
    surface.SetCircleProfile(1.0f);
    surface.BuildSurface(2, 4);
    EXPECT_EQ(surface.vertices.Num(), 8);
}

TEST(SweptSpline, BadSubdivisionsAreRefused) {
    struct Case {
        bool closed;
        int n, s;
    };
    // An open curve needs at least two samples, since its range is divided by the count minus one.
    // A closed curve needs at least one. Either count being too small is enough for refusal.
    const Case cases[] = {{false, 1, 4}, {false, 4, 1}, {false, 0, 4}, {true, 0, 3}, {true, 3, -2}};
    for (const Case& c : cases) {
        vxSurface_SweptSpline surface;
        surface.SetPath(StraightPath(100.0f, c.closed));
        surface.SetProfile(LineProfile(c.closed));
        // The valid build gives the refusal something to clear. Resetting the log after it means
        // the single warning expected below comes from the refused call.
        surface.BuildSurface(3, 3);
        ASSERT_EQ(surface.vertices.Num(), 9);
        testCommon.Reset();
        surface.BuildSurface(c.n, c.s);
        EXPECT_EQ(surface.vertices.Num(), 0) << c.n << " x " << c.s;
        EXPECT_EQ(surface.indexes.Num(), 0);
        EXPECT_EQ(testCommon.warnings.size(), 1u);
    }
    // A closed curve may take a single sample.
    vxSurface_SweptSpline surface;
    surface.SetPath(StraightPath(100.0f, true));
    surface.SetProfile(LineProfile(true));
    surface.BuildSurface(1, 1);
    EXPECT_EQ(surface.vertices.Num(), 1);
    // One band and one column still make a quad. Both directions wrap round to the same sample, so
    // its two triangles have no area.
    EXPECT_EQ(surface.indexes.Num(), 6);
}

}  // namespace
