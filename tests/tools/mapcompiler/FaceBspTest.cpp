// The face BSP: grid cuts, the choice of face planes, splitting, and the tree's release.
#include <cmath>

#include "core/geometry/Winding.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/FaceBsp.h"
#include "tools/mapcompiler/MapLoad.h"

namespace {

// Checks how the face BSP picks its split planes and what tree comes out, by handing hand-built
// face lists to ChooseSplitPlane or FaceBSP. Face builds one square at a time and puts it in front
// of the list it is given, so the face made last heads the list. Planes go into the shared table
// in dmapGlobals, and results are read back through their numbers. Lists given just to
// ChooseSplitPlane are freed with FreeFaces; after FaceBSP the tests release the tree instead.
class FaceBspTest : public DmapTest {
protected:
    // A face on the plane, the square of the half size around the point.
    vxBspFace* Face(const vxPlane& plane, const vxVec3& center, float half, bool portal, vxBspFace* next) {
        vxBspFace* f = AllocBspFace();
        bool unused = false;
        // The low bit is cleared so the face carries an even plane number, as the structural faces
        // do. The winding is then built from the plane stored under that number, not from the
        // argument.
        f->planeNum = FindOrAddMapPlane(plane, &unused) & ~1;
        const vxPlane& p = dmapGlobals.planes[f->planeNum];
        f->winding = new vxWinding;
        // This gives a huge polygon on the plane, which the four clips below cut down to the
        // square.
        f->winding->BaseForPlane(p);
        const vxVec3 normal = p.Normal();
        // The helper direction must not run along the normal, or the cross product would vanish: a
        // normal of (0, 0, 1) takes the x axis, (1, 0, 0) takes z.
        const vxVec3 up = std::fabs(normal.z) > 0.9f ? vxVec3(1, 0, 0) : vxVec3(0, 0, 1);
        vxVec3 axes[2];
        axes[0] = normal.Cross(up);
        axes[0].Normalize();
        axes[1] = normal.Cross(axes[0]);
        for (int i = 0; i < 2; i++) {
            vxPlane lo(0, 0, 0, 0), hi(0, 0, 0, 0);
            // lo and hi face each other and keep the strip between them. For the normal (1, 0, 0),
            // the centre (50, 50, 50) and a half size of 10, the first pass keeps y from 40 to 60
            // and the second z from 40 to 60.
            lo.SetNormal(axes[i]);
            lo.FitThroughPoint(center - axes[i] * half);
            hi.SetNormal(-axes[i]);
            hi.FitThroughPoint(center + axes[i] * half);
            f->winding = f->winding->Clip(lo, 0.0f, false);
            f->winding = f->winding->Clip(hi, 0.0f, false);
        }
        f->portal = portal;
        f->next = next;
        return f;
    }
    static void FreeFaces(vxBspFace* f) {
        while (f) {
            // Read before the face is freed, as the link lies inside it.
            vxBspFace* next = f->next;
            FreeBspFace(f);
            f = next;
        }
    }
};

struct gridCase_t {
    float lo, hi;
    float cut;  // 0: no grid cut
};

TEST_F(FaceBspTest, GridCuts) {
    // The expected cuts fit the first multiple of 1024 above the middle of the span, if it lies
    // inside. 0 to 4096 has its middle at 2048 and is cut at 3072; -3000 to 100 has it at -1450
    // and is cut at -1024. For 1023.5 to 1100 the middle is 1061.75 and the next multiple, 2048,
    // is outside, so there is no cut.
    const gridCase_t cases[] = {{0, 4096, 3072}, {1000, 1030, 1024}, {1023.5f, 1100, 0}, {-3000, 100, -1024}};
    for (const gridCase_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        vxDmapNode* node = NewDmapNode();
        node->bounds[0] = vxVec3(c.lo, 0, 0);
        node->bounds[1] = vxVec3(c.hi, 16, 16);
        const int plane = ChooseSplitPlane(node, nullptr);
        if (c.cut == 0) {
            EXPECT_EQ(plane, -1);
        } else {
            ASSERT_GE(plane, 0);
            // The last number of a plane is minus its distance: x = 3072 is (1, 0, 0, -3072).
            EXPECT_EQ(dmapGlobals.planes[plane], vxPlane(1, 0, 0, -c.cut));
        }
        ReleaseDmapNode(node);
    }
    // The first axis that spans a multiple wins: y before z.
    vxDmapNode* node = NewDmapNode();
    node->bounds[0] = vxVec3(0, 0, 0);
    // x is too short for a cut, while y and z would both be cut at 1024, so the order of the axes
    // decides.
    node->bounds[1] = vxVec3(16, 2000, 2000);
    EXPECT_EQ(dmapGlobals.planes[ChooseSplitPlane(node, nullptr)], vxPlane(0, 1, 0, -1024));
    ReleaseDmapNode(node);
}

TEST_F(FaceBspTest, PortalFacesAreTheOnlyCandidatesAndTiesKeepTheEarlierFace) {
    vxDmapNode* node = NewDmapNode();
    // These bounds hold no multiple of 1024 past their middle, so the choice falls to the faces.
    node->bounds[0] = vxVec3(0, 0, 0);
    node->bounds[1] = vxVec3(100, 100, 100);
    // Three faces on z = 50 would win by far, but a portal face is present.
    vxBspFace* faces = Face(vxPlane(0, 0, 1, -50), vxVec3(50, 50, 50), 10, false, nullptr);
    faces = Face(vxPlane(0, 0, 1, -50), vxVec3(20, 20, 50), 10, false, faces);
    faces = Face(vxPlane(1, 0, 0, -30), vxVec3(30, 50, 50), 10, true, faces);
    EXPECT_EQ(dmapGlobals.planes[ChooseSplitPlane(node, faces)], vxPlane(1, 0, 0, -30));
    FreeFaces(faces);

    // Equal value: the face earlier in the list.
    faces = Face(vxPlane(0, 1, 0, -40), vxVec3(50, 40, 50), 10, false, nullptr);
    // This face heads the list. It covers y from 40 to 60 and the other x from 40 to 60, so each
    // just touches the other's plane, neither is split, and their values tie.
    faces = Face(vxPlane(1, 0, 0, -60), vxVec3(60, 50, 50), 10, false, faces);
    EXPECT_EQ(dmapGlobals.planes[ChooseSplitPlane(node, faces)], vxPlane(1, 0, 0, -60));
    // An axial plane earns 5 more than a tilted one of the same count.
    vxBspFace* tilted = Face(vxPlane(0.6f, 0.8f, 0, -50), vxVec3(30, 40, 50), 1, false, faces);
    // The tilted face heads the list and would win a tie, so this result shows the axial bonus at
    // work.
    EXPECT_EQ(ChooseSplitPlane(node, tilted), faces->planeNum);
    // tilted leads on to the other two faces, so this frees all three.
    FreeFaces(tilted);
    ReleaseDmapNode(node);
}

TEST_F(FaceBspTest, SplitPiecesLoseThePortalFlag) {
    // The portal x = 50 is chosen first; the portal face on y = 50 crosses it, and if its
    // pieces were still portals the front child would have to choose y = 50 over the two
    // faces on z = 10.
    vxBspFace* faces = Face(vxPlane(0, 0, 1, -10), vxVec3(75, 30, 10), 5, false, nullptr);
    faces = Face(vxPlane(0, 0, 1, -10), vxVec3(75, 70, 10), 5, false, faces);
    // It spans x from 10 to 90, so the plane x = 50 cuts it in two, while both faces on z = 10 lie
    // at x 70 to 80 and go to the front child whole.
    faces = Face(vxPlane(0, 1, 0, -50), vxVec3(50, 50, 50), 40, true, faces);
    faces = Face(vxPlane(1, 0, 0, -50), vxVec3(50, 50, 50), 40, true, faces);
    vxDmapTree* tree = FaceBSP(faces);
    const vxDmapNode* head = tree->headNode;
    EXPECT_EQ(dmapGlobals.planes[head->planeNum], vxPlane(1, 0, 0, -50));
    ASSERT_NE(head->children[0]->planeNum, -1);
    EXPECT_EQ(dmapGlobals.planes[head->children[0]->planeNum], vxPlane(0, 0, 1, -10));
    // The children's bounds are cut at the plane.
    EXPECT_EQ(head->children[0]->bounds[0].x, 50.0f);
    // children[1] is the back side, so its upper bound is the one that moves to 50.
    EXPECT_EQ(head->children[1]->bounds[1].x, 50.0f);
    EXPECT_TRUE(Printed("--- FaceBSP ---\n    4 faces\n"));
    EXPECT_TRUE(Printed(" seconds faceBsp\n"));
    ReleaseTree(tree);
}

TEST_F(FaceBspTest, AnEntityWithoutStructuralFacesIsOneLeaf) {
    vxDmapTree* tree = FaceBSP(nullptr);
    EXPECT_EQ(tree->headNode->planeNum, -1);
    EXPECT_TRUE(Printed("--- FaceBSP ---\n    0 faces\n    1 leafs\n"));
    EXPECT_EQ(LeafForPoint(tree->headNode, vxVec3(1, 2, 3)), tree->headNode);
    ReleaseTree(tree);
    ReleaseTree(nullptr);
}

TEST_F(FaceBspTest, StructuralFacesComeFromOpaqueAndAreaPortalBrushes) {
    vxBoxMap map;
    const char* wall = "textures/two_rooms/wall";
    const char* nodraw = "textures/test/nodraw";
    const char* portal = "textures/test/areaportal";
    map.AddBox(0, vxVec3(0, 0, 0), vxVec3(64, 64, 8), wall);  // opaque: 6 faces
    // One see-through side is enough to keep the whole brush out of the list.
    const char* const seeThrough[6] = {wall, nodraw, wall, wall, wall, wall};
    map.AddBox(0, vxVec3(0, 0, 16), vxVec3(64, 64, 24), seeThrough);  // not opaque: none
    const char* const portalSides[6] = {nodraw, nodraw, portal, nodraw, nodraw, nodraw};
    map.AddBox(0, vxVec3(0, 0, 32), vxVec3(64, 64, 40), portalSides);  // its portal side only
    PutMap("faces", map);
    ASSERT_TRUE(LoadDMapFile("maps/faces", true));
    vxBspFace* faces = BuildStructuralFaceList(dmapGlobals.entities[0].primitives);
    int count = 0, portals = 0;
    for (const vxBspFace* f = faces; f; f = f->next) {
        count++;
        portals += f->portal;
        EXPECT_EQ(f->planeNum & 1, 0);
    }
    // Six faces from the first box, none from the second, one from the third.
    EXPECT_EQ(count, 7);
    EXPECT_EQ(portals, 1);
    FreeFaces(faces);
}

TEST_F(FaceBspTest, LeafForPointAndDumpTree) {
    vxBspFace* faces = Face(vxPlane(1, 0, 0, -10), vxVec3(10, 500, 500), 8, false, nullptr);
    vxDmapTree* tree = FaceBSP(faces);
    // Drops what FaceBSP printed, so the comparison below sees just the dump.
    testCommon.Reset();
    DumpTree(tree->headNode, 0);
    const vxPlane& p = dmapGlobals.planes[tree->headNode->planeNum];
    EXPECT_EQ(testCommon.printed, std::string(FormatTempString("#%i ( 1.00  0.00  0.00 -10.00)\n  NULL\n  NULL\n",
                                                               tree->headNode->planeNum)));
    EXPECT_EQ(p.d, -10.0f);
    // A point on the plane counts as front: x = 10 goes to children[0], x = 9.9 to children[1].
    EXPECT_EQ(LeafForPoint(tree->headNode, vxVec3(10, 500, 500)), tree->headNode->children[0]);
    EXPECT_EQ(LeafForPoint(tree->headNode, vxVec3(9.9f, 500, 500)), tree->headNode->children[1]);
    ReleaseTree(tree);
}

}  // namespace
