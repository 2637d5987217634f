// Storing the brush BSP as a navigation file: reserved entries, areas and shared faces, snapped
// vertices and plane pairs, the limits of the file's 16-bit fields, and whole compiles whose
// files are closed, located by their node tree and read back by the loader.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/geometry/Winding.h"
#include "game/ai/AASFileLocal.h"
#include "game/ai/AASSettings.h"
#include "tests/support/BoxMap.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/aascompiler/AASTestSupport.h"
#include "tools/ToolCommands.h"
#include "tools/aascompiler/AASBuild.h"
#include "tools/aascompiler/BrushBSP.h"

namespace {

// A tree of one leaf inside the outside box of the bounds.
std::unique_ptr<vxBrushBSP> LeafTree(const vxBounds& bounds) {
    std::unique_ptr<vxBrushBSP> bsp(new vxBrushBSP);
    bsp->root = new vxBrushBSPTreeNode;
    bsp->treeBounds = bounds;
    bsp->Portalize();
    return bsp;
}

// Splits the leaf into leaves at every whole step of the range [lo, hi) on the axis; with
// columns, every piece is split on y over the same range too (few planes, many leaves).
void SplitAlong(vxBrushBSPTreeNode* leaf, int axis, int lo, int hi, bool columns = false) {
    if (hi - lo < 2) {
        if (columns) {
            SplitAlong(leaf, 1, 0, 182);
        }
        return;
    }
    const int mid = (lo + hi) / 2;
    vxVec3 normal(0, 0, 0);
    normal[axis] = 1.0f;
    ASSERT_TRUE(leaf->SplitLeafByPlane(vxPlane(normal, -static_cast<float>(mid)), -1));
    SplitAlong(leaf->children[1], axis, lo, mid, columns);
    SplitAlong(leaf->children[0], axis, mid, hi, columns);
}

void MarkLeavesSolid(vxBrushBSPTreeNode* node, const vxBrushBSPTreeNode* keep) {
    if (node->children[0]) {
        MarkLeavesSolid(node->children[0], keep);
        MarkLeavesSolid(node->children[1], keep);
    } else if (node != keep) {
        node->contents = AREACONTENTS_IMPASSABLE;
    }
}

vxVec3 FaceNormalTimesArea(const vxAASFileLocal& file, int faceNum) {
    const vxAASFace& face = file.GetFace(faceNum);
    vxWinding w;
    for (int i = 0; i < face.numEdges; i++) {
        const int e = file.GetEdgeIndex(face.firstEdge + i);
        const vxAASEdge& edge = file.GetEdge(e > 0 ? e : -e);
        w.AddPoint(file.GetVertex(edge.vertexNum[e > 0 ? 0 : 1]));
    }
    return file.GetPlane(face.planeNum).Normal() * w.GetArea();
}

// Faces close into loops, areas close around their space, the reserved entries are zero and
// plane pairs face opposite ways.
void ExpectSoundFile(const vxAASFileLocal& file) {
    ASSERT_GE(file.GetNumEdges(), 1);
    EXPECT_EQ(file.GetEdge(0).vertexNum[0], 0);
    EXPECT_EQ(file.GetEdge(0).vertexNum[1], 0);
    EXPECT_EQ(file.GetFace(0).numEdges, 0);
    EXPECT_EQ(file.GetArea(0).numFaces, 0);
    EXPECT_EQ(file.GetNode(0).children[0], 0);
    EXPECT_EQ(file.GetNode(0).children[1], 0);
    for (int f = 1; f < file.GetNumFaces(); f++) {
        const vxAASFace& face = file.GetFace(f);
        ASSERT_GE(face.numEdges, 3) << f;
        for (int i = 0; i < face.numEdges; i++) {
            const int e1 = file.GetEdgeIndex(face.firstEdge + i);
            const int e2 = file.GetEdgeIndex(face.firstEdge + (i + 1) % face.numEdges);
            const int end = file.GetEdge(e1 > 0 ? e1 : -e1).vertexNum[e1 > 0 ? 1 : 0];
            const int start = file.GetEdge(e2 > 0 ? e2 : -e2).vertexNum[e2 > 0 ? 0 : 1];
            EXPECT_EQ(end, start) << "face " << f << " edge " << i;
        }
        const vxPlane& p = file.GetPlane(face.planeNum);
        const vxPlane& q = file.GetPlane(face.planeNum ^ 1);
        EXPECT_EQ(p, -q);
    }
    for (int a = 1; a < file.GetNumAreas(); a++) {
        const vxAASArea& area = file.GetArea(a);
        vxVec3 sum(0, 0, 0);
        double scale = 0.0;
        for (int i = 0; i < area.numFaces; i++) {
            const int f = file.GetFaceIndex(area.firstFace + i);
            const vxAASFace& face = file.GetFace(f > 0 ? f : -f);
            EXPECT_EQ(face.areas[f > 0 ? 0 : 1], a) << "area " << a;
            // Face normals point into their front area: out of this one when it is behind.
            const vxVec3 n = FaceNormalTimesArea(file, f > 0 ? f : -f);
            sum += f > 0 ? n * -1.0f : n;
            scale += n.Length();
        }
        EXPECT_LT(sum.Length(), 1e-3 * scale + 1.0) << "area " << a << " is not closed";
    }
}

}  // namespace

class AASStoreTest : public AASTest {
protected:
    void SetUp() override {
        AASTest::SetUp();
        DefineTypes({"aas48"});
        settings.FromDict("aas48", &edit.defs["aas48"]);
        build.typeSettings = &settings;
    }
    vxAASSettings settings;
    vxAASBuild build;
};

TEST_F(AASStoreTest, NoRootGivesOnlyTheReservedEntries) {
    vxBrushBSP empty;
    EXPECT_TRUE(build.StoreAAS(empty));
    EXPECT_TRUE(Printed("[Store AAS]\n"));
    EXPECT_TRUE(Printed("\r     1 areas\n"));
    EXPECT_EQ(build.file->GetNumAreas(), 1);
    EXPECT_EQ(build.file->GetNumFaces(), 1);
    EXPECT_EQ(build.file->GetNumEdges(), 1);
    EXPECT_EQ(build.file->GetNumNodes(), 1);
    EXPECT_EQ(build.file->GetNumPlanes(), 0);
}

TEST_F(AASStoreTest, ASingleLeafIsOneAreaWithoutNodes) {
    std::unique_ptr<vxBrushBSP> bsp = LeafTree(vxBounds(vxVec3(0, 0, 0), vxVec3(63.995f, 64.004f, 64)));
    ASSERT_TRUE(build.StoreAAS(*bsp));
    const vxAASFileLocal& file = *build.file;
    EXPECT_EQ(file.GetNumAreas(), 2);
    EXPECT_EQ(file.GetNumNodes(), 1);
    EXPECT_EQ(file.GetArea(1).numFaces, 6);
    EXPECT_EQ(file.GetNumVertices(), 8);  // the box's corners, each once
    EXPECT_EQ(file.GetNumEdges(), 13);
    for (int v = 0; v < file.GetNumVertices(); v++) {
        for (int a = 0; a < 3; a++) {
            EXPECT_EQ(file.GetVertex(v)[a], std::floor(file.GetVertex(v)[a])) << "snapped to a whole unit";
        }
    }
    EXPECT_EQ(bsp->root->areaNum, 1);
    ExpectSoundFile(file);
}

TEST_F(AASStoreTest, ASharedFaceIsStoredOnceWithBothAreas) {
    std::unique_ptr<vxBrushBSP> bsp = LeafTree(vxBounds(vxVec3(0, 0, 0), vxVec3(64, 64, 64)));
    ASSERT_TRUE(bsp->root->SplitLeafByPlane(vxPlane(1, 0, 0, -32), -1));
    ASSERT_TRUE(build.StoreAAS(*bsp));
    const vxAASFileLocal& file = *build.file;
    ASSERT_EQ(file.GetNumAreas(), 3);
    ASSERT_EQ(file.GetNumNodes(), 2);
    EXPECT_EQ(file.GetNode(1).children[0], -1);
    EXPECT_EQ(file.GetNode(1).children[1], -2);
    EXPECT_EQ(file.GetNumFaces(), 12);  // six outer faces, split in two where crossed, and the middle
    int shared = 0;
    for (int f = 1; f < file.GetNumFaces(); f++) {
        if (file.GetFace(f).areas[0] && file.GetFace(f).areas[1]) {
            shared++;
            EXPECT_EQ(file.GetFace(f).areas[0], 1);
            EXPECT_EQ(file.GetFace(f).areas[1], 2);
        }
    }
    EXPECT_EQ(shared, 1);
    ExpectSoundFile(file);
    EXPECT_EQ(file.PointAreaNum(vxVec3(48, 32, 32)), 1);
    EXPECT_EQ(file.PointAreaNum(vxVec3(16, 32, 32)), 2);
}

TEST_F(AASStoreTest, ASolidNeighbourLeavesTheOtherAreaZero) {
    std::unique_ptr<vxBrushBSP> bsp = LeafTree(vxBounds(vxVec3(0, 0, 0), vxVec3(64, 64, 64)));
    ASSERT_TRUE(bsp->root->SplitLeafByPlane(vxPlane(1, 0, 0, -32), -1));
    bsp->root->children[0]->contents = AREACONTENTS_IMPASSABLE;
    ASSERT_TRUE(build.StoreAAS(*bsp));
    const vxAASFileLocal& file = *build.file;
    ASSERT_EQ(file.GetNumAreas(), 2);
    EXPECT_EQ(file.GetNode(1).children[0], 0);
    EXPECT_EQ(file.GetNode(1).children[1], -1);
    for (int f = 1; f < file.GetNumFaces(); f++) {
        EXPECT_EQ(file.GetFace(f).areas[0] == 0 || file.GetFace(f).areas[1] == 0, true);
    }
    EXPECT_EQ(file.PointAreaNum(vxVec3(48, 32, 32)), 0);
}

TEST_F(AASStoreTest, MoreAreasThanTheFileHoldsEndTheCommand) {
    // 182 by 182 leaves on 362 planes.
    std::unique_ptr<vxBrushBSP> bsp = LeafTree(vxBounds(vxVec3(0, 0, 0), vxVec3(200, 200, 64)));
    SplitAlong(bsp->root, 0, 0, 182, true);
    try {
        build.StoreAAS(*bsp);
        FAIL() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "StoreAAS: more than 32767 areas");
    }
    // A compile names the map that does not fit.
    bsp = LeafTree(vxBounds(vxVec3(0, 0, 0), vxVec3(200, 200, 64)));
    SplitAlong(bsp->root, 0, 0, 182, true);
    try {
        build.StoreAAS(*bsp, "maps/field.map");
        FAIL() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "StoreAAS: maps/field.map has more than 32767 areas");
    }
}

TEST_F(AASStoreTest, MorePlanesThanTheFileHoldsEndTheCommand) {
    std::unique_ptr<vxBrushBSP> bsp = LeafTree(vxBounds(vxVec3(0, 0, 0), vxVec3(40000, 64, 64)));
    SplitAlong(bsp->root, 0, 0, 32771);
    MarkLeavesSolid(bsp->root, nullptr);
    try {
        build.StoreAAS(*bsp);
        FAIL() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "StoreAAS: more than 65535 planes");
    }
}

TEST_F(AASStoreTest, ACompiledRoomIsSoundAndReadsBack) {
    decls.AddEntityDef("monster_test", {{"use_aas", "aas48"}, {"mins", "-16 -16 0"}, {"maxs", "16 16 72"}});
    vxBoxMap map = vxBoxMapSealedRoom();
    map.AddBox(0, vxVec3(64, 64, 0), vxVec3(128, 96, 40), "textures/test/wall");  // a crate
    map.AddEntity({{"classname", "monster_test"}, {"origin", "200 200 1"}});
    PutMap("room", map);
    settings.noOptimize = true;
    ASSERT_TRUE(build.CompileType("maps/room", &settings));
    ASSERT_NE(build.file, nullptr);
    const vxAASFileLocal& file = *build.file;
    EXPECT_GT(file.GetNumAreas(), 2);
    ExpectSoundFile(file);
    // Points in the open room are in areas whose bounds hold them; points in the walls in none.
    // The box of the mover keeps its origin 16 from the walls and 72 below the ceiling.
    const vxVec3 inside[] = {vxVec3(200, 200, 1), vxVec3(20, 20, 40), vxVec3(230, 30, 30), vxVec3(96, 80, 50)};
    for (const vxVec3& p : inside) {
        const int areaNum = file.PointAreaNum(p);
        ASSERT_GT(areaNum, 0) << p.x << " " << p.y << " " << p.z;
        const vxBounds& b = file.GetArea(areaNum).bounds;
        for (int a = 0; a < 3; a++) {
            EXPECT_LE(b[0][a], p[a] + 0.1f);
            EXPECT_GE(b[1][a], p[a] - 0.1f);
        }
    }
    EXPECT_EQ(file.PointAreaNum(vxVec3(-8, 128, 64)), 0);

    // The written file is read back by the loader without a warning.
    ASSERT_EQ(files.written.count("maps/room.aas48"), 1u);
    EXPECT_EQ(files.writeBasePaths["maps/room.aas48"], "fs_devpath");
    testCommon.Reset();
    vxAASFileLocal loaded;
    ASSERT_TRUE(loaded.Load("maps/room.aas48", 0));
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
    EXPECT_EQ(loaded.GetNumAreas(), file.GetNumAreas());
    EXPECT_EQ(loaded.GetNumFaces(), file.GetNumFaces());
    EXPECT_EQ(loaded.PointAreaNum(vxVec3(200, 200, 1)), file.PointAreaNum(vxVec3(200, 200, 1)));
}

TEST_F(AASStoreTest, ALeakingMapWritesItsLeakFileAndNoNavigationFile) {
    decls.AddEntityDef("monster_test", {{"use_aas", "aas48"}, {"mins", "-16 -16 0"}, {"maxs", "16 16 72"}});
    vxBoxMap map = vxBoxMapSealedRoom();
    map.entities[0].brushes.erase(map.entities[0].brushes.begin() + 2);  // the -x wall
    map.AddEntity({{"classname", "monster_test"}, {"origin", "200 200 1"}});
    PutMap("leak", map);
    testCommon.Reset();
    EXPECT_EQ(Run(RunAASCommand, "runAAS leak"), "");
    EXPECT_TRUE(Printed("maps/leak.map has no outside\n")) << "a line of its own";
    EXPECT_TRUE(Warned("reached outside from entity"));
    EXPECT_EQ(files.written.count("maps/leak.lin"), 1u);
    EXPECT_EQ(files.written.count("maps/leak.aas48"), 0u);
}

// A field of a hundred boxes: some 400 ledges, long floor strips merged from many leaves under
// several nodes each, and portals that gather many points as they melt. The file stays byte for
// byte what the compile wrote before those stages were sped up (with each box top one ledge
// area); its 64-bit FNV-1a stands in for the file.
TEST_F(AASStoreTest, ABoxFieldCompilesToTheFileItAlwaysGave) {
    decls.AddEntityDef("monster_demo", {{"use_aas", "aas48"}, {"mins", "-16 -16 0"}, {"maxs", "16 16 72"}});
    PutMap("boxes", vxBoxMapBoxField(100));
    ASSERT_TRUE(build.CompileType("maps/boxes", &settings));
    ASSERT_EQ(files.written.count("maps/boxes.aas48"), 1u);
    const std::string& text = files.written["maps/boxes.aas48"];
    unsigned long long hash = 14695981039346656037ull;
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    EXPECT_EQ(hash, 17198492814916454610ull) << text.size() << " bytes";
}

// Every box top of a field (16 x 16, 48 x 48 once grown by the mover's box) is near a drop on
// all sides: it is one ledge area, not a centre and four strips that are never merged again.
// Each box costs its top and a part of the floor round it, so ten thousand boxes fit the file.
TEST_F(AASStoreTest, EachBoxTopOfAFieldIsOneLedgeArea) {
    decls.AddEntityDef("monster_demo", {{"use_aas", "aas48"}, {"mins", "-16 -16 0"}, {"maxs", "16 16 72"}});
    PutMap("boxes", vxBoxMapBoxField(100));
    settings.noOptimize = true;
    ASSERT_TRUE(build.CompileType("maps/boxes", &settings));
    const vxAASFileLocal& file = *build.file;
    int ledges = 0;
    for (int a = 1; a < file.GetNumAreas(); a++) {
        ledges += (file.GetArea(a).flags & AREA_LEDGE) ? 1 : 0;
    }
    EXPECT_EQ(file.GetNumAreas(), 208);
    EXPECT_EQ(ledges, 100);
    // The first box stands at 136..152 in x and y: its centre and a corner of the grown top
    // are in the same ledge area.
    const int centre = file.PointAreaNum(vxVec3(144, 144, 33));
    ASSERT_GT(centre, 0);
    EXPECT_NE(file.GetArea(centre).flags & AREA_LEDGE, 0);
    EXPECT_EQ(file.PointAreaNum(vxVec3(122, 122, 33)), centre);
    EXPECT_EQ(file.PointAreaNum(vxVec3(166, 122, 33)), centre);
    EXPECT_NE(file.PointAreaNum(vxVec3(100, 100, 1)), centre) << "the floor round it is no ledge";
    EXPECT_EQ(file.GetArea(file.PointAreaNum(vxVec3(100, 100, 1))).flags & AREA_LEDGE, 0);
}

// A narrow bridge between two platforms: its top is one ledge area, and the platforms, which the
// bridge's strips reach where they meet it, are still cut to their own strips.
TEST_F(AASStoreTest, ANarrowBridgeIsALedgeAndItsPlatformsAreNot) {
    decls.AddEntityDef("monster_test", {{"use_aas", "aas48"}, {"mins", "-16 -16 0"}, {"maxs", "16 16 72"}});
    vxBoxMap map;
    map.AddRoom(0, vxVec3(0, 0, 0), vxVec3(1024, 512, 256), 16.0f, "textures/test/wall");
    map.AddBox(0, vxVec3(64, 64, 0), vxVec3(448, 448, 64), "textures/test/wall");
    map.AddBox(0, vxVec3(576, 64, 0), vxVec3(960, 448, 64), "textures/test/wall");
    map.AddBox(0, vxVec3(448, 248, 0), vxVec3(576, 264, 64), "textures/test/wall");
    map.AddEntity({{"classname", "monster_test"}, {"origin", "256 256 65"}});
    PutMap("bridge", map);
    settings.noOptimize = true;
    ASSERT_TRUE(build.CompileType("maps/bridge", &settings));
    const vxAASFileLocal& file = *build.file;
    const struct {
        vxVec3 point;
        bool ledge;
    } cases[] = {
        {vxVec3(512, 256, 65), true},                                // on the bridge
        {vxVec3(460, 236, 65), true},                                // its side where it meets the platform
        {vxVec3(256, 256, 65), false},                               // the middle of a platform
        {vxVec3(400, 256, 65), false},                               // a platform beside the bridge's end
        {vxVec3(400, 400, 65), false}, {vxVec3(256, 54, 65), true},  // a platform's own strip
    };
    for (const auto& c : cases) {
        const int area = file.PointAreaNum(c.point);
        ASSERT_GT(area, 0) << c.point.x << " " << c.point.y;
        EXPECT_EQ((file.GetArea(area).flags & AREA_LEDGE) != 0, c.ledge) << c.point.x << " " << c.point.y;
    }
}
