// Bezier patch surfaces: sizes and states with their fatal messages, the expanded layout,
// the patch evaluation, normals of flat patches and tubes, straight column removal, the
// column-major triangles, and both subdivisions: flat patches collapse, curved ones stay
// within the error and length limits, and a zero limit still ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/geometry/Surface_Patch.h"
#include "tests/support/TestCommon.h"

namespace {

// A collapsed patch with the point of column i and row j at position(i, j) and texture (i, j).
vxSurface_Patch MakePatch(int width, int height, const std::function<vxVec3(int, int)>& position) {
    vxSurface_Patch patch(width, height);
    // The constructor's arguments are only the maximum sizes and leave the vertex list empty.
    // SetSize creates the width * height points that the loop below writes, packed row by row.
    patch.SetSize(width, height);
    for (int j = 0; j < height; j++) {
        for (int i = 0; i < width; i++) {
            // Clearing the whole vertex leaves normals, tangents and colours at zero, so a test
            // that later finds a normal there knows that the patch code wrote it.
            vxDrawVert v = {};
            v.position = position(i, j);
            v.texCoord.Set(static_cast<float>(i), static_cast<float>(j));
            patch.vertices[j * width + i] = v;
        }
    }
    return patch;
}

// Runs the call and returns the text of the fatal error it throws. A call that throws nothing
// yields "(no error)", so a missing error shows up as a text mismatch in the caller's comparison.
std::string FatalMessage(const std::function<void()>& call) {
    try {
        call();
    } catch (const vxTestError& e) {
        EXPECT_TRUE(e.fatal);
        return e.what();
    }
    return "(no error)";
}

// The normal is not scaled to unit length, so only its direction is of use. It points towards the
// side from which the corners run clockwise: (0,0), (0,1), (1,0) in the xy plane gives +z.
vxVec3 TriangleNormal(const vxSurface& s, int first) {
    const vxVec3& a = s.vertices[s.indexes[first]].position;
    const vxVec3& b = s.vertices[s.indexes[first + 1]].position;
    const vxVec3& c = s.vertices[s.indexes[first + 2]].position;
    return (a - b).Cross(c - b);
}

// A quadratic arch over x in [0, 200] rising to 100 at the middle control point, straight
// along the other direction; transposed swaps columns and rows.
vxSurface_Patch Arch(bool transposed) {
    return MakePatch(3, 3, [transposed](int i, int j) {
        const int along = transposed ? j : i;
        const int across = transposed ? i : j;
        const float x = 100.0f * along;
        const float z = along == 1 ? 100.0f : 0.0f;
        const float y = 50.0f * across;
        return transposed ? vxVec3(y, x, z) : vxVec3(x, y, z);
    });
}

// The control heights 0, 100, 0 give z = 200t(1 - t), and evenly spaced control points give x =
// 200t. Eliminating t leaves this formula. At x = 100 the surface is 50 high, half the height of
// the middle control point.
float ArchHeight(float x) { return x * (1.0f - x / 200.0f); }

// Projects p onto the line through a and b and clamps the parameter to [0, 1], so a point past an
// end is measured to that end. The ends must differ, as their squared distance is the divisor.
float DistanceToSegment(const vxVec3& p, const vxVec3& a, const vxVec3& b) {
    const vxVec3 ab = b - a;
    float t = ((p - a) * ab) / ab.LengthSqr();
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const vxVec3 d = a + ab * t - p;
    return std::sqrt(d.LengthSqr());
}

}  // namespace

TEST(SurfacePatchState, FatalMessages) {
    vxSurface_Patch patch(3, 5);
    // The storage allows at most 3 columns and 5 rows, so width 4 and height 9 are too large, and
    // zero is refused for both. The messages are compared in full.
    EXPECT_EQ(FatalMessage([&] { patch.SetSize(0, 3); }), "vxSurface_Patch::SetSize: invalid patchWidth");
    EXPECT_EQ(FatalMessage([&] { patch.SetSize(4, 3); }), "vxSurface_Patch::SetSize: invalid patchWidth");
    EXPECT_EQ(FatalMessage([&] { patch.SetSize(3, 9); }), "vxSurface_Patch::SetSize: invalid patchHeight");
    EXPECT_EQ(FatalMessage([&] { patch.SetSize(3, 0); }), "vxSurface_Patch::SetSize: invalid patchHeight");
    patch.SetSize(3, 5);
    EXPECT_EQ(patch.vertices.Num(), 15);
    // SetSize leaves the points packed, which is why Collapse is refused here. Once Expand has
    // run, a second Expand is refused in the same way.
    EXPECT_EQ(FatalMessage([&] { patch.Collapse(); }), "vxSurface_Patch::Collapse: patch not expanded");
    patch.Expand();
    EXPECT_EQ(FatalMessage([&] { patch.Expand(); }), "vxSurface_Patch::Expand: patch alread expanded");
    testCommon.Reset();
}

TEST(SurfacePatchState, ExpandCollapseRestoresTheGridBitForBit) {
    // The maximum sizes exceed the used 3 x 3 on purpose: expanding then has to change the row
    // stride from 3 to 7, and points really move.
    vxSurface_Patch patch(7, 5);
    patch.SetSize(3, 3);
    for (int k = 0; k < 9; k++) {
        vxDrawVert& v = patch.vertices[k];
        // Writing through this pointer relies on x, y and z being consecutive floats. Values
        // differ from point to point, so a point copied to the wrong place is noticed.
        float* floats = &v.position.x;
        for (int f = 0; f < 3; f++) {
            floats[f] = k * 16.0f + f;
        }
        v.texCoord.Set(k + 0.5f, k - 0.5f);
        v.normal.Set(k, -k, 1);
        v.tangents[0].Set(1, k, 2);
        v.tangents[1].Set(3, 4, k);
        for (int c = 0; c < 4; c++) {
            v.color[c] = static_cast<byte>(k * 4 + c);
        }
    }
    // The copy is taken before Expand rearranges the list, and serves both the expanded and the
    // collapsed comparison.
    std::vector<vxDrawVert> before(&patch.vertices[0], &patch.vertices[0] + 9);
    patch.Expand();
    ASSERT_EQ(patch.vertices.Num(), 35);
    for (int j = 0; j < 3; j++) {
        for (int i = 0; i < 3; i++) {
            // In the expanded layout row j starts at j * maxWidth instead of j * width. The point
            // in column 1 of row 2 moves from index 7 to index 15. Comparing bytes covers all
            // fields of the vertex at once.
            EXPECT_EQ(std::memcmp(&patch.vertices[j * 7 + i], &before[j * 3 + i], sizeof(vxDrawVert)), 0);
        }
    }
    patch.Collapse();
    ASSERT_EQ(patch.vertices.Num(), 9);
    EXPECT_EQ(std::memcmp(&patch.vertices[0], before.data(), 9 * sizeof(vxDrawVert)), 0);
    EXPECT_EQ(patch.maxWidth, 7);
    EXPECT_EQ(patch.maxHeight, 5);
}

TEST(SurfacePatchState, GrowingStorageKeepsThePoints) {
    vxSurface_Patch patch = MakePatch(3, 3, [](int i, int j) { return vxVec3(i, j, i * j); });
    patch.Expand();
    // The row count comes first and the column count second: 3 rows of 7 columns make the 21
    // vertices checked below.
    patch.GrowExpandedStorage(3, 7);
    EXPECT_EQ(patch.maxWidth, 7);
    EXPECT_EQ(patch.vertices.Num(), 21);
    // Asking for fewer columns with more rows must not fold rows over each other.
    patch.GrowExpandedStorage(6, 2);
    // The request for 2 columns leaves the width at 7, while the height grows from 3 to 6. With a
    // stride of 2, the third point of one row would share its slot with the first point of the
    // next.
    EXPECT_EQ(patch.maxWidth, 7);
    EXPECT_EQ(patch.maxHeight, 6);
    for (int j = 0; j < 3; j++) {
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(patch.vertices[j * 7 + i].position, vxVec3(i, j, i * j));
        }
    }
    // Collapse packs the rows to the used width of 3 again, so column 2 of row 2 is found at 2 * 3
    // + 2 = 8.
    patch.Collapse();
    EXPECT_EQ(patch.vertices[8].position, vxVec3(2, 2, 4));
}

TEST(SurfacePatchEvaluate, CornersAndMiddle) {
    vxDrawVert ctrl[3][3];
    for (int k = 0; k < 3; k++) {
        for (int l = 0; l < 3; l++) {
            ctrl[k][l] = {};
            ctrl[k][l].position.Set(k * 3.0f + l, l * 1.5f - k, 0.25f * k * l);
            ctrl[k][l].texCoord.Set(k * 0.5f, l * 0.5f);
            ctrl[k][l].normal.Set(k, l, 1);
        }
    }
    vxDrawVert out = {};
    // These marks show that evaluation leaves colour and tangents alone: they must still be there
    // after the first call.
    out.color[0] = 77;
    out.tangents[0].Set(9, 9, 9);
    vxSurface_Patch::EvaluatePatchPoint(ctrl, 0, 0, out);
    EXPECT_EQ(out.position, ctrl[0][0].position);
    EXPECT_EQ(out.texCoord, ctrl[0][0].texCoord);
    EXPECT_EQ(out.normal, ctrl[0][0].normal);
    EXPECT_EQ(out.color[0], 77);  // not interpolated
    EXPECT_EQ(out.tangents[0], vxVec3(9, 9, 9));
    vxSurface_Patch::EvaluatePatchPoint(ctrl, 1, 1, out);
    EXPECT_TRUE(out.position.Compare(ctrl[2][2].position, 1e-5f));
    EXPECT_TRUE(out.normal.Compare(ctrl[2][2].normal, 1e-5f));
    // The first parameter runs along the first index of ctrl and the second along the second.
    // Evaluating (1, 0) must therefore give ctrl[2][0]; swapped parameters would give ctrl[0][2].
    vxSurface_Patch::EvaluatePatchPoint(ctrl, 1, 0, out);
    EXPECT_TRUE(out.position.Compare(ctrl[2][0].position, 1e-5f));
    // At (0.5, 0.5) every float is the weighted sum with weights 1/16, 2/16, 4/16.
    vxSurface_Patch::EvaluatePatchPoint(ctrl, 0.5f, 0.5f, out);
    // These are the quadratic Bernstein weights (1 - t)^2, 2t(1 - t) and t^2 at t = 0.5. Their
    // products give 1/16 at a corner of the grid and 4/16 at its centre.
    const float w[3] = {0.25f, 0.5f, 0.25f};
    vxVec3 expected(0, 0, 0);
    for (int k = 0; k < 3; k++) {
        for (int l = 0; l < 3; l++) {
            expected += ctrl[k][l].position * (w[k] * w[l]);
        }
    }
    EXPECT_TRUE(out.position.Compare(expected, 1e-5f));
}

TEST(SurfacePatchNormals, FlatPatchGetsOneNormal) {
    // The heights alternate between -0.05 and 0.05, so the patch is not exactly flat.
    // ComputeNormals must still treat it as flat and give all nine points the identical normal,
    // hence the exact comparison below.
    vxSurface_Patch patch = MakePatch(3, 3, [](int i, int j) { return vxVec3(i, j, (i + j) % 2 ? 0.05f : -0.05f); });
    patch.ComputeNormals();
    for (int k = 0; k < 9; k++) {
        EXPECT_EQ(patch.vertices[k].normal, patch.vertices[0].normal);
    }
    EXPECT_NEAR(patch.vertices[0].normal.z, 1.0f, 1e-3f);
    patch.BuildTriangles();
    for (int t = 0; t < patch.indexes.Num(); t += 3) {
        // A positive dot product means that the triangle winding and the point normals agree on
        // which side is the front.
        EXPECT_GT(TriangleNormal(patch, t) * patch.vertices[0].normal, 0.0f);
    }
}

TEST(SurfacePatchNormals, TubeSeamIsSmoothOnlyWhenItsEndsMeet) {
    // A square tube whose seam lies on a corner: wrapped, the corner's normal averages both faces.
    const float corners[9][2] = {{1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
    // In the closed tube column 8 repeats column 0, and the normals must wrap across the seam. The
    // open variant moves column 8 to y = -0.5, so the ends no longer meet and column 0 must ignore
    // the face at the other end.
    for (int open = 0; open < 2; open++) {
        vxSurface_Patch tube = MakePatch(9, 3, [&](int i, int j) {
            if (open && i == 8) {
                return vxVec3(1.0f, 1.0f - 1.5f, static_cast<float>(j));
            }
            return vxVec3(corners[i][0], corners[i][1], static_cast<float>(j));
        });
        tube.ComputeNormals();
        // Row 1 is the middle row, with neighbours above and below. With 9 columns it starts at
        // index 9, and its last column is index 17.
        const vxVec3 seam = tube.vertices[9].normal;  // column 0, row 1
        if (!open) {
            // Averaging the faces x = 1 and y = 1 gives 1 / sqrt(2) on both axes. The absolute
            // value leaves open whether the normals point into or out of the tube.
            EXPECT_NEAR(std::fabs(seam.x), 0.70710677f, 1e-4f);
            EXPECT_NEAR(std::fabs(seam.y), 0.70710677f, 1e-4f);
            EXPECT_TRUE(seam.Compare(tube.vertices[17].normal, 1e-5f));
        } else {
            // Without wrapping, column 0 borders just the face y = 1, so its normal lies along y.
            EXPECT_NEAR(std::fabs(seam.y), 1.0f, 1e-4f);
            EXPECT_NEAR(seam.x, 0.0f, 1e-4f);
        }
    }
}

TEST(SurfacePatchSteps, StraightInnerColumnsGo) {
    struct Case {
        float offset;
        int width;
    };
    // The offset lifts the middle column off the line between the outer ones. The limit for
    // straight lies between 0.19, where the column goes, and 0.21, where it stays.
    const Case cases[] = {{0.19f, 2}, {0.21f, 3}, {0.0f, 2}};
    for (const Case& c : cases) {
        vxSurface_Patch patch = MakePatch(3, 3, [&](int i, int j) { return vxVec3(i, j, i == 1 ? c.offset : 0.0f); });
        patch.Expand();
        // The removal works on the expanded layout, so it is placed between Expand and Collapse.
        // Only after Collapse does index width - 1 name the last point of the first row.
        patch.RemoveStraightColumnsAndRows();
        EXPECT_EQ(patch.width, c.width) << c.offset;
        EXPECT_EQ(patch.height, 2) << c.offset;  // every row is the same straight line
        patch.Collapse();
        EXPECT_EQ(patch.vertices[patch.width - 1].position, vxVec3(2, 0, 0));
    }
}

TEST(SurfacePatchSteps, TrianglesRunColumnByColumn) {
    vxSurface_Patch patch = MakePatch(3, 3, [](int i, int j) { return vxVec3(i, j, 0); });
    patch.BuildTriangles();
    ASSERT_EQ(patch.indexes.Num(), 24);
    // The first six indexes cover the cell at column 0, row 0, and the next six the cell below it.
    // Column 1 starts at index 12 with vertex 1. Four cells of two triangles make 24 indexes.
    const int expected[12] = {0, 4, 1, 0, 3, 4, 3, 7, 4, 3, 6, 7};
    for (int k = 0; k < 12; k++) {
        EXPECT_EQ(patch.indexes[k], expected[k]) << k;
    }
    EXPECT_EQ(patch.indexes[12], 1);
    EXPECT_EQ(patch.edgeIndexes.Num(), 24);
    EXPECT_TRUE(patch.IsConnected());
}

TEST(SurfacePatchSubdivide, FlatSquareNeedsNoSubdivision) {
    vxSurface_Patch patch = MakePatch(3, 3, [](int i, int j) { return vxVec3(i * 8.0f, j * 8.0f, 0); });
    // The first two arguments bound the error in the two directions, and -1 sets no length limit.
    // The middle column and row lie on straight lines between the corners, so 3 x 3 points shrink
    // to the four corners.
    patch.Subdivide(4, 4, -1, true);
    EXPECT_FALSE(patch.expanded);
    ASSERT_EQ(patch.width, 2);
    ASSERT_EQ(patch.height, 2);
    ASSERT_EQ(patch.vertices.Num(), 4);
    EXPECT_EQ(patch.vertices[3].position, vxVec3(16, 16, 0));
    const int expected[6] = {0, 3, 1, 0, 2, 3};
    ASSERT_EQ(patch.indexes.Num(), 6);
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(patch.indexes[k], expected[k]);
    }
    // MakePatch left the normals at zero, so this value was computed during the subdivision.
    EXPECT_EQ(patch.vertices[2].normal, vxVec3(0, 0, 1));
    // Two triangles sharing a diagonal have five distinct edges; the list holds one entry more
    // than that.
    EXPECT_EQ(patch.edges.Num(), 6);
}

TEST(SurfacePatchSubdivide, CurvedPatchStaysWithinTheErrorBound) {
    // The arch runs once along the columns and once along the rows, so both directions of the
    // subdivision must obey their error bound. The point count starts afresh for each orientation
    // and must then grow as the bound tightens from 16 to 1.
    for (int transposed = 0; transposed < 2; transposed++) {
        int previousPoints = 0;
        for (float error : {16.0f, 4.0f, 1.0f}) {
            vxSurface_Patch patch = Arch(transposed != 0);
            patch.Subdivide(error, error, -1, true);
            const int along = transposed ? patch.height : patch.width;
            const int across = transposed ? patch.width : patch.height;
            EXPECT_EQ(across, 2) << "the straight direction keeps only its ends";
            EXPECT_GT(along, previousPoints) << error;
            previousPoints = along;
            ASSERT_EQ(patch.indexes.Num(), (patch.width - 1) * (patch.height - 1) * 6);

            std::vector<vxVec3> row;
            for (int k = 0; k < along; k++) {
                // Walks the first line of points along the arch. In the transposed patch that is
                // the first column, so the step is one full row. The points are then turned back
                // into the x-z frame that ArchHeight uses.
                const vxVec3 p = patch.vertices[transposed ? k * patch.width : k].position;
                const float x = transposed ? p.y : p.x;
                EXPECT_NEAR(p.z, ArchHeight(x), 2e-3f) << "points lie on the surface";
                row.push_back(transposed ? vxVec3(p.y, p.x, p.z) : p);
            }
            // The vertices lie on the curve, so the deviation shows up between them. Sampling x
            // from 0 to 200 in steps of 0.2 measures how far the curve is from the nearest segment
            // of the polyline.
            for (int s = 0; s <= 1000; s++) {
                const float x = s * 0.2f;
                const vxVec3 onCurve(x, 0, ArchHeight(x));
                float nearest = 1e30f;
                for (size_t k = 0; k + 1 < row.size(); k++) {
                    nearest = std::fmin(nearest, DistanceToSegment(onCurve, row[k], row[k + 1]));
                }
                ASSERT_LE(nearest, error + 1e-3f) << "x " << x << " error " << error;
            }
            for (int k = 0; k < patch.vertices.Num(); k++) {
                EXPECT_NEAR(patch.vertices[k].normal.Length(), 1.0f, 1e-4f);
            }
        }
    }
}

TEST(SurfacePatchSubdivide, LengthLimitShortensSegments) {
    vxSurface_Patch patch = Arch(false);
    // The arch is only 50 high, so an error bound of 1000 never asks for a split. The length limit
    // of 30 alone has to cause the subdivision.
    patch.Subdivide(1000, 1000, 30, false);
    EXPECT_GT(patch.width, 9);
    for (int i = 0; i + 1 < patch.width; i++) {
        const vxVec3 d = patch.vertices[i + 1].position - patch.vertices[i].position;
        EXPECT_LE(d.LengthSqr(), 30.0f * 30.0f) << i;
    }
}

TEST(SurfacePatchSubdivide, ZeroErrorStillEnds) {
    vxSurface_Patch patch = Arch(false);
    // A chord of this curve misses it by some amount however short it is, so halving cannot reach
    // a bound of 0. The size limit has to end the loop.
    patch.Subdivide(0, 0, -1, false);
    // Halving went on up to the size limit; the straight removal then thinned the fine grid.
    EXPECT_GE(patch.maxWidth, vxSurface_Patch::MAX_SUBDIVIDED_SIZE);
    EXPECT_LE(patch.width, vxSurface_Patch::MAX_SUBDIVIDED_SIZE);
    for (int i = 0; i < patch.width; i++) {
        EXPECT_NEAR(patch.vertices[i].position.z, ArchHeight(patch.vertices[i].position.x), 2e-3f);
    }

    // A patch never sized has nothing to subdivide.
    vxSurface_Patch empty(3, 3);
    empty.Subdivide(4, 4, -1, true);
    EXPECT_EQ(empty.indexes.Num(), 0);
    EXPECT_EQ(empty.vertices.Num(), 0);
}

TEST(SurfacePatchSubdivideExplicit, GridSizesAndPoints) {
    struct Case {
        int width, height, horz, vert;
        int outWidth, outHeight;
    };
    // Each block spans two control intervals, so the output has (size - 1) / 2 * steps + 1 points:
    // width 5 with 4 steps gives 9, height 5 with 3 steps gives 7. Step counts below 1 act as 1,
    // which leaves two points.
    const Case cases[] = {{3, 3, 4, 4, 5, 5}, {5, 3, 4, 4, 9, 5}, {3, 5, 2, 3, 3, 7}, {3, 3, 0, -2, 2, 2}};
    for (const Case& c : cases) {
        vxSurface_Patch patch = MakePatch(
            c.width, c.height, [](int i, int j) { return vxVec3(i * 10.0f, j * 10.0f, i == 1 ? 10.0f : 0.0f); });
        vxDrawVert ctrl[3][3];
        for (int k = 0; k < 3; k++) {
            for (int l = 0; l < 3; l++) {
                // The control points are saved before the call replaces them. The first index is
                // the column here, while the patch stores row by row, so the first parameter of
                // EvaluatePatchPoint runs along the width.
                ctrl[k][l] = patch.vertices[l * c.width + k];
            }
        }
        patch.SubdivideExplicit(c.horz, c.vert, false, false);
        ASSERT_EQ(patch.width, c.outWidth);
        ASSERT_EQ(patch.height, c.outHeight);
        EXPECT_EQ(patch.maxWidth, c.outWidth);
        EXPECT_EQ(patch.vertices.Num(), c.outWidth * c.outHeight);
        EXPECT_EQ(patch.indexes.Num(), (c.outWidth - 1) * (c.outHeight - 1) * 6);
        for (int k = 0; k < patch.vertices.Num(); k++) {
            // With a step count of 0, a parameter computed as 0 / 0 would be NaN and spread into
            // the positions.
            EXPECT_FALSE(std::isnan(patch.vertices[k].position.x));
        }
        // The first block's middle: (0.5, 0.5) when the step counts are even.
        if (c.horz == 4 && c.vert == 4) {
            vxDrawVert middle = {};
            vxSurface_Patch::EvaluatePatchPoint(ctrl, 0.5f, 0.5f, middle);
            // Step 2 of 4 is parameter 0.5 in both directions. In the 5 x 5 result this point has
            // index 12, in the 9 x 5 result index 20.
            EXPECT_EQ(patch.vertices[2 * c.outWidth + 2].position, middle.position);
            EXPECT_EQ(patch.vertices[2 * c.outWidth + 2].tangents[0], vxVec3(0, 0, 0));
        }
    }
    const vxSurface_Patch base = MakePatch(3, 3, [](int i, int j) { return vxVec3(i, j, 0); });
    vxSurface_Patch patch = base;
    // The third argument asks for normals and the fourth for the removal of straight columns and
    // rows. Without removal the 5 x 5 grid keeps its 16 cells, which makes 32 triangles.
    patch.SubdivideExplicit(4, 4, true, false);
    EXPECT_EQ(patch.indexes.Num(), 32 * 3);
    EXPECT_NEAR(patch.vertices[7].normal.z, 1.0f, 1e-5f);
    patch = base;
    patch.SubdivideExplicit(4, 4, false, true);
    EXPECT_EQ(patch.width, 2);  // a flat patch is all straight columns and rows
    EXPECT_EQ(patch.height, 2);
}
