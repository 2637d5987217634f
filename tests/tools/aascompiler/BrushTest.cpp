// Convex brushes: boxes and flat patch brushes, expansion with bevels, splits, subtraction and
// merging.
#include <gtest/gtest.h>

#include <memory>

#include "core/geometry/Winding.h"
#include "core/math/Angles.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/aascompiler/AASTestSupport.h"
#include "tools/aascompiler/BrushChain.h"
#include "tools/mapcompiler/PlaneTable.h"

namespace {

const vxVec3 CUBE_MINS(0, 0, 0);
const vxVec3 CUBE_MAXS(64, 64, 64);

vxBounds Box(const vxVec3& mins, const vxVec3& maxs) {
    vxBounds b;
    b[0] = mins;
    b[1] = maxs;
    return b;
}

// Bounds are compared with a small tolerance because cuts, turns and slanted planes leave rounding
// errors in the corners.
void ExpectBounds(const vxBounds& b, const vxVec3& mins, const vxVec3& maxs) {
    for (int a = 0; a < 3; a++) {
        EXPECT_NEAR(b[0][a], mins[a], 0.01f) << "mins axis " << a;
        EXPECT_NEAR(b[1][a], maxs[a], 0.01f) << "maxs axis " << a;
    }
}

// The points keep the order given, and that order matters: the polygons below run clockwise when
// seen from the side their plane's normal points to.
vxWinding Polygon(const std::vector<vxVec3>& points) {
    vxWinding w;
    for (const vxVec3& p : points) {
        w.AddPoint(p);
    }
    return w;
}

}  // namespace

TEST(AASBrush, BoxSidesRunMinusXToPlusZWithSquareWindings) {
    std::unique_ptr<vxBrush> cube(MakeCube(CUBE_MINS, CUBE_MAXS));
    ASSERT_EQ(cube->GetNumSides(), 6);
    // Other tests rely on this order through bare indices, such as side 2 for -y in the test of
    // merged flags.
    const vxVec3 normals[6] = {vxVec3(-1, 0, 0), vxVec3(1, 0, 0),  vxVec3(0, -1, 0),
                               vxVec3(0, 1, 0),  vxVec3(0, 0, -1), vxVec3(0, 0, 1)};
    // A plane satisfies normal * p + d = 0, so the +x side at x = 64 has d = -64 and the sides
    // through the origin have 0.
    const float d[6] = {0, -64, 0, -64, 0, -64};
    for (int i = 0; i < 6; i++) {
        const vxBrushFace* side = cube->GetSide(i);
        EXPECT_EQ(side->plane.Normal(), normals[i]) << i;
        EXPECT_EQ(side->plane.d, d[i]) << i;
        // -1 means not numbered yet; a plane table hands out numbers later, through the chain.
        EXPECT_EQ(side->planeNum, -1);
        ASSERT_NE(side->winding, nullptr);
        EXPECT_EQ(side->winding->GetNumPoints(), 4);
        EXPECT_NEAR(side->winding->GetArea(), 4096.0f, 0.5f);
    }
    EXPECT_TRUE(cube->hasWindings);
    ExpectBounds(cube->bounds, CUBE_MINS, CUBE_MAXS);
}

TEST(AASBrush, ExpandingACubeByTheMoverBoxAddsNoBevels) {
    std::unique_ptr<vxBrush> cube(MakeCube(CUBE_MINS, CUBE_MAXS));
    // Sides move by the box's opposite extent, so that a point at the box's origin can afterwards
    // be tested in place of the whole box. The top of the box at 72 lowers the underside to z =
    // -72, while its bottom at 0 leaves the top side at 64.
    EXPECT_TRUE(cube->ExpandForAxialBox(Box(vxVec3(-16, -16, 0), vxVec3(16, 16, 72))));
    // The six axial directions are already present as sides, so there is nothing to bevel.
    EXPECT_EQ(cube->GetNumSides(), 6);
    ExpectBounds(cube->bounds, vxVec3(-16, -16, -72), vxVec3(80, 80, 64));
}

TEST(AASBrush, AWedgeGetsAxialAndEdgeBevelsBeforeItGrows) {
    // A ramp: a box cut by a 45-degree plane through two opposite edges.
    vxList<vxBrushFace*> sides;
    const float s = 0.70710677f;
    sides.Append(new vxBrushFace(vxPlane(-1, 0, 0, 0), -1));
    sides.Append(new vxBrushFace(vxPlane(0, -1, 0, 0), -1));
    sides.Append(new vxBrushFace(vxPlane(0, 1, 0, -64), -1));
    sides.Append(new vxBrushFace(vxPlane(0, 0, -1, 0), -1));
    // The slope is x + z = 64; both terms are scaled by s because the normal has unit length, and
    // the distance has to be scaled with them.
    sides.Append(new vxBrushFace(vxPlane(s, 0, s, -64 * s), -1));
    vxBrush wedge;
    // The brush takes over the sides and empties the list, so the test must not delete them
    // itself.
    ASSERT_TRUE(wedge.InitFromSides(sides));
    EXPECT_EQ(sides.Num(), 0);
    wedge.AddAxialBoxBevels();
    int bevels = 0;
    for (int i = 0; i < wedge.GetNumSides(); i++) {
        bevels += (wedge.GetSide(i)->flags & SIDE_BEVEL) ? 1 : 0;
    }
    // +x and +z are missing among the axial sides; the slope's edges are axial (along y).
    EXPECT_EQ(bevels, 2);
    ASSERT_NE(SideWithNormal(&wedge, vxVec3(1, 0, 0)), nullptr);
    // The bevel touches the wedge at its farthest point in x, the edge at x = 64 and z = 0, so it
    // cuts nothing off before the brush is expanded.
    EXPECT_EQ(SideWithNormal(&wedge, vxVec3(1, 0, 0))->plane.d, -64.0f);
    ASSERT_NE(SideWithNormal(&wedge, vxVec3(0, 0, 1)), nullptr);

    // A slope whose edges are not axial gets edge bevels too.
    vxList<vxBrushFace*> tilted;
    vxVec3 n(1, 1, 1);
    n.Normalize();
    tilted.Append(new vxBrushFace(vxPlane(-1, 0, 0, 0), -1));
    tilted.Append(new vxBrushFace(vxPlane(0, -1, 0, 0), -1));
    tilted.Append(new vxBrushFace(vxPlane(0, 0, -1, 0), -1));
    // The normal has equal components, so -64 * n.x gives the plane x + y + z = 64, which passes
    // through 64 on each axis.
    tilted.Append(new vxBrushFace(vxPlane(n, -64 * n.x), -1));
    vxBrush corner;
    ASSERT_TRUE(corner.InitFromSides(tilted));
    corner.AddAxialBoxBevels();
    // Four sides and the three missing axial ones make 7, so more than that proves at least one
    // edge bevel.
    EXPECT_GT(corner.GetNumSides(), 7);
    ASSERT_TRUE(corner.ExpandForAxialBox(Box(vxVec3(-16, -16, 0), vxVec3(16, 16, 72))));
    // The axial bevels hold these bounds. The slope alone, moved out to x + y + z = 96, would meet
    // y = -16 and z = -72 at x = 184, far beyond the 80 expected here.
    ExpectBounds(corner.bounds, vxVec3(-16, -16, -72), vxVec3(64 + 16, 64 + 16, 64));
}

TEST(AASBrush, SplitTable) {
    struct splitCase_t {
        // Planes at or close to a face do not cut: at 63.95 a slice 0.05 thick lies in front, yet
        // the cube counts as wholly behind. This keeps slivers from being made.
        float x;       // the plane x = x, facing +x
        int planeNum;  // given to the split
        int result;
        bool front;
        bool back;
    } cases[] = {
        {32.0f, 8, PLANESIDE_CROSS, true, true},   {32.0f, -1, PLANESIDE_CROSS, true, true},
        {64.0f, 8, PLANESIDE_BACK, false, true},   {63.95f, 8, PLANESIDE_BACK, false, true},
        {-0.05f, 8, PLANESIDE_FRONT, true, false}, {0.0f, 8, PLANESIDE_FRONT, true, false},
    };
    std::unique_ptr<vxBrush> cube(MakeCube(CUBE_MINS, CUBE_MAXS));
    for (const splitCase_t& c : cases) {
        SCOPED_TRACE(c.x);
        vxBrush* front = nullptr;
        vxBrush* back = nullptr;
        const vxPlane plane(1, 0, 0, -c.x);
        // The same cube serves all rounds, so the split must leave it alone and return new
        // brushes, which the caller deletes.
        EXPECT_EQ(cube->SplitByPlane(plane, c.planeNum, &front, &back), c.result);
        EXPECT_EQ(front != nullptr, c.front);
        EXPECT_EQ(back != nullptr, c.back);
        if (c.result == PLANESIDE_CROSS) {
            ExpectBounds(front->bounds, vxVec3(32, 0, 0), CUBE_MAXS);
            ExpectBounds(back->bounds, CUBE_MINS, vxVec3(32, 64, 64));
            // The side that closes the cut is added last, so it is found at the end of each piece.
            const vxBrushFace* frontCap = front->GetSide(front->GetNumSides() - 1);
            const vxBrushFace* backCap = back->GetSide(back->GetNumSides() - 1);
            // The front piece is closed by the flipped plane, whose number is the given one XOR 1:
            // 8 gives 9. An unnumbered -1 gets the same treatment and becomes -2, so -1 is not the
            // only negative number a side can carry.
            EXPECT_EQ(frontCap->planeNum, c.planeNum == 8 ? 9 : -2);
            EXPECT_EQ(frontCap->plane.Normal(), vxVec3(-1, 0, 0));
            EXPECT_EQ(frontCap->flags, SIDE_FROM_SPLIT);
            EXPECT_EQ(backCap->planeNum, c.planeNum);
            EXPECT_EQ(backCap->plane.Normal(), vxVec3(1, 0, 0));
            EXPECT_EQ(backCap->flags, SIDE_FROM_SPLIT);
            // The front piece loses the old -x side, which lies behind the cut, and gains the
            // closing one, so the number stays at six.
            EXPECT_EQ(front->GetNumSides(), 6);
            EXPECT_EQ(back->GetNumSides(), 6);
        } else {
            // With no cut, the output on the cube's side still receives a full brush and the other
            // one stays null.
            const vxBrush* whole = front ? front : back;
            ExpectBounds(whole->bounds, CUBE_MINS, CUBE_MAXS);
            EXPECT_EQ(whole->GetNumSides(), 6);
        }
        delete front;
        delete back;
    }
    // Without outputs the split only classifies.
    EXPECT_EQ(cube->SplitByPlane(vxPlane(1, 0, 0, -32), 8, nullptr, nullptr), PLANESIDE_CROSS);
    // The plane x = 100 lies beyond the cube, which is therefore wholly behind it.
    EXPECT_EQ(cube->SplitByPlane(vxPlane(1, 0, 0, -100), 8, nullptr, nullptr), PLANESIDE_BACK);
}

TEST(AASBrush, FlatBrushesFromPolygons) {
    // A floor triangle: its own plane, the flipped plane and three edge sides.
    vxBrush triangle;
    ASSERT_TRUE(
        triangle.InitFromWinding(Polygon({vxVec3(0, 0, 0), vxVec3(0, 64, 0), vxVec3(64, 0, 0)}), vxPlane(0, 0, 1, 0)));
    EXPECT_EQ(triangle.GetNumSides(), 5);
    EXPECT_NE(triangle.GetSide(0)->winding, nullptr);
    // The edge sides and the flipped plane have no winding, so code that walks the sides of a flat
    // brush must expect null from index 1 on.
    for (int i = 1; i < triangle.GetNumSides(); i++) {
        EXPECT_EQ(triangle.GetSide(i)->winding, nullptr) << i;
    }
    ExpectBounds(triangle.bounds, vxVec3(0, 0, 0), vxVec3(64, 64, 0));

    // A wall triangle whose one edge runs along the dominant axis gives no side for that edge.
    vxBrush wall;
    ASSERT_TRUE(
        wall.InitFromWinding(Polygon({vxVec3(0, 0, 0), vxVec3(0.3f, 0, 0), vxVec3(0, 0, 64)}), vxPlane(0, 1, 0, 0)));
    // The plane and its flipped twin make two sides, so just two of the three edges gave one.
    EXPECT_EQ(wall.GetNumSides(), 4);

    // All points in a line along the normal: at most one edge side, no brush.
    vxBrush line;
    EXPECT_FALSE(
        line.InitFromWinding(Polygon({vxVec3(0, 0, 0), vxVec3(0, 0, 0.2f), vxVec3(0, 0, 0.4f)}), vxPlane(0, 0, 1, 0)));
    // A failed call leaves no sides behind, not even the two made from the plane.
    EXPECT_EQ(line.GetNumSides(), 0);
}

TEST(AASBrush, SubtractionTable) {
    std::unique_ptr<vxBrush> cube(MakeCube(CUBE_MINS, CUBE_MAXS));
    struct subtractCase_t {
        vxVec3 mins, maxs;
        bool overlaps;
        // The count alone is ambiguous: a cube swallowed whole and a cube not touched both give 0.
        // The return value tells them apart, true for the first and false for the second.
        int pieces;
    } cases[] = {
        {vxVec3(-8, -8, -8), vxVec3(72, 72, 72), true, 0},   // contains the cube
        {vxVec3(100, 0, 0), vxVec3(164, 64, 64), false, 0},  // apart
        {vxVec3(64, 0, 0), vxVec3(128, 64, 64), false, 0},   // touching
        {vxVec3(32, -8, -8), vxVec3(96, 72, 72), true, 1},   // takes the +x half
        {vxVec3(16, 16, -8), vxVec3(48, 48, 72), true, 4},   // a hole through z
    };
    for (const subtractCase_t& c : cases) {
        std::unique_ptr<vxBrush> other(MakeCube(c.mins, c.maxs));
        vxBrushChain pieces;
        // In the +x half case the other box reaches past the cube in y and z, so one of its planes
        // cuts and leaves x = 0 to 32. For the hole, the four planes around it each split off one
        // piece.
        EXPECT_EQ(cube->SubtractBrush(other.get(), pieces), c.overlaps) << c.mins.x;
        EXPECT_EQ(pieces.count, c.pieces) << c.mins.x;
        pieces.DeleteAll();
    }
    // Subtraction works on copies: after five rounds the cube is unchanged.
    ExpectBounds(cube->bounds, CUBE_MINS, CUBE_MAXS);
}

TEST(AASBrush, MergingTable) {
    struct mergeCase_t {
        vxVec3 mins, maxs;
        bool merges;
    } cases[] = {
        {vxVec3(64, 0, 0), vxVec3(128, 64, 64), true},     // face to face
        {vxVec3(64, 64, 0), vxVec3(128, 128, 64), false},  // along an edge only
        {vxVec3(64, 0, 0), vxVec3(128, 32, 64), false},    // an L: not convex
        {vxVec3(200, 0, 0), vxVec3(264, 64, 64), false},   // apart
    };
    for (const mergeCase_t& c : cases) {
        SCOPED_TRACE(c.mins.x + c.mins.y);
        vxBrushChain chain;
        chain.Append(MakeCube(CUBE_MINS, CUBE_MAXS, 1));
        chain.Append(MakeCube(c.mins, c.maxs, 2));
        vxPlaneTable planes;
        // Sides start out unnumbered, so this comes before the merge. One table for both brushes
        // gives the sides that face each other at x = 64 neighbour numbers and the sides on a
        // common plane the same number.
        chain.NumberPlanes(planes);
        vxBrush* first = chain.head;
        EXPECT_EQ(first->MergeWith(chain.tail), c.merges);
        if (c.merges) {
            EXPECT_EQ(first->GetNumSides(), 6);
            ExpectBounds(first->bounds, CUBE_MINS, vxVec3(128, 64, 64));
            // The contents are combined bit by bit: 1 and 2 give 3. The merge leaves the other
            // brush in the chain, where DeleteAll frees it.
            EXPECT_EQ(first->contents, 3);
        } else {
            // A refused merge must leave the first brush as it was, since the caller goes on using
            // it.
            ExpectBounds(first->bounds, CUBE_MINS, CUBE_MAXS);
            EXPECT_EQ(first->contents, 1);
        }
        chain.DeleteAll();
    }
}

TEST(AASBrush, MergingAndsTheFlagsOfSidesOnOnePlane) {
    vxBrushChain chain;
    chain.Append(MakeCube(CUBE_MINS, CUBE_MAXS));
    chain.Append(MakeCube(vxVec3(64, 0, 0), vxVec3(128, 64, 64)));
    vxPlaneTable planes;
    chain.NumberPlanes(planes);
    for (int i = 0; i < 6; i++) {
        chain.head->GetSide(i)->flags = SIDE_NO_SPLITTER;
    }
    // Just -y is now flagged on both brushes. A flag survives when both sides on the plane carry
    // it, so the merged +y side, flagged on the first brush alone, ends up with 0.
    chain.tail->GetSide(2)->flags = SIDE_NO_SPLITTER;  // -y
    ASSERT_TRUE(chain.head->MergeAdjacent(chain.tail));
    EXPECT_EQ(SideWithNormal(chain.head, vxVec3(0, -1, 0))->flags, SIDE_NO_SPLITTER);
    EXPECT_EQ(SideWithNormal(chain.head, vxVec3(0, 1, 0))->flags, 0);
    EXPECT_EQ(SideWithNormal(chain.head, vxVec3(1, 0, 0))->flags, 0);  // the other's +x
    chain.DeleteAll();
}

TEST(AASBrush, TransformsTurnAboutTheOriginThenMove) {
    // Three different lengths let the bounds show which axis went where; a cube would hide a wrong
    // turn.
    std::unique_ptr<vxBrush> cube(MakeCube(CUBE_MINS, vxVec3(64, 32, 16)));
    vxMat3 quarter = vxAngles(0, 90, 0).ToMat3();
    EXPECT_TRUE(cube->ApplyTransform(vxVec3(100, 0, 0), quarter));
    // The quarter turn takes (x, y) to (-y, x), so y = 0 to 32 becomes x = -32 to 0, and the move
    // then gives 68 to 100. Moving first would have put the box at y = 100 to 164.
    ExpectBounds(cube->bounds, vxVec3(100 - 32, 0, 0), vxVec3(100, 64, 16));
    // Nothing to do: the windings stay as they were.
    const vxWinding* before = cube->GetSide(0)->winding;
    EXPECT_TRUE(cube->ApplyTransform(vxVec3(0, 0, 0), mat3Identity));
    // The same pointer means that the winding was not rebuilt, so a transform that changes nothing
    // costs no precision.
    EXPECT_EQ(cube->GetSide(0)->winding, before);
}

TEST(AASBrush, VolumeAndDroppingSidesWithoutWindings) {
    std::unique_ptr<vxBrush> cube(MakeCube(CUBE_MINS, CUBE_MAXS));
    EXPECT_NEAR(cube->ComputeVolume(), 64.0f * 64 * 64, 10.0f);
    // The plane x = 100 does not touch the cube, so no part of it bounds the shape. AddSide still
    // keeps it, and the count stays at seven until the drop.
    cube->AddSide(new vxBrushFace(vxPlane(1, 0, 0, -100), -1));  // beyond +x: no winding
    EXPECT_EQ(cube->GetNumSides(), 7);
    EXPECT_TRUE(cube->DropSidesWithoutWinding());
    EXPECT_EQ(cube->GetNumSides(), 6);
}

TEST(AASBrush, BoundingAnEmptyBrushEndsTheCommandAndWritesTheSource) {
    testCommon.Reset();
    vxAASTestFiles files;
    // The error path writes a map file, so the test's file system has to be in place before the
    // call.
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    std::unique_ptr<vxBrush> cube(MakeCube(CUBE_MINS, CUBE_MAXS));
    cube->primitiveNum = 3;
    cube->entityNum = 1;
    vxBrush empty;
    empty.primitiveNum = 3;
    empty.entityNum = 1;
    try {
        // The brush without sides has no winding to take bounds from. The argument is the brush it
        // came from, which is what gets written, as the broken one would show nothing.
        empty.BoundBrush(cube.get());
        FAIL() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "vxBrush::BoundBrush: brush 3 on entity 1 without windings");
    }
    ASSERT_EQ(files.written.count("error_brush_original.map"), 1u);
    // The file numbers its brushes from 0 by their place in it, so the source is primitive 0 here
    // although its own number, used in the message, is 3.
    EXPECT_NE(files.written["error_brush_original.map"].find("// primitive 0"), std::string::npos);
    EXPECT_EQ(files.writeBasePaths["error_brush_original.map"], "fs_devpath");
}
