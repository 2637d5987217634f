// The render and portal file: the number rule, the vertex weld, and whole compiles read back
// as text.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "renderer/shadows/TriSurf.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/OutputFile.h"
#include "tools/mapcompiler/PutPrimitives.h"

namespace {

TEST(ProcNumbers, TheNumberRule) {
    const std::pair<float, const char*> cases[] = {{127.9995f, "128 "},     {0.5f, "0.5 "},   {-0.0004f, "0 "},
                                                   {1.1f, "1.1000000238 "}, {-64.0f, "-64 "}, {0.25f, "0.25 "},
                                                   {-2.5f, "-2.5 "}};
    for (const auto& c : cases) {
        std::string out;
        AppendProcNumber(out, c.first);
        EXPECT_EQ(out, c.second) << c.first;
    }
}

vxMapTri* Tri(const vxVec3& a, const vxVec3& b, const vxVec3& c, const vxVec3& normal) {
    vxMapTri* t = NewMapTri();
    const vxVec3 corners[3] = {a, b, c};
    for (int i = 0; i < 3; i++) {
        t->verts[i].position = corners[i];
        t->verts[i].texCoord.Set(corners[i].x / 64, corners[i].y / 64);
        t->verts[i].normal = normal;
    }
    return t;
}

TEST(ProcWeld, SharedCornersAreWeldedUnlessTheirNormalsDiffer) {
    vxMapTri* a = Tri(vxVec3(0, 0, 0), vxVec3(0, 64, 0), vxVec3(64, 64, 0), vxVec3(0, 0, 1));
    a->next = Tri(vxVec3(0, 0, 0), vxVec3(64, 64, 0), vxVec3(64, 0, 0.005f), vxVec3(0, 0, 1));
    triSurf_t* tri = MapTriListToTriSurface(a);
    EXPECT_EQ(tri->numVerts, 4);
    EXPECT_EQ(tri->numIndexes, 6);
    EXPECT_EQ(tri->indexes[3], 0);
    EXPECT_EQ(tri->indexes[4], 2);
    R_FreeStaticTriSurf(tri);
    a->next->verts[1].normal = vxVec3(0, 0.1f, 0.995f);
    a->next->verts[1].normal.Normalize();
    tri = MapTriListToTriSurface(a);
    EXPECT_EQ(tri->numVerts, 5);
    R_FreeStaticTriSurf(tri);
    ReleaseTriList(a);
}

TEST(ProcGroups, CollinearTextureCoordinatesGiveZeroVectors) {
    vxMapTri* t = Tri(vxVec3(0, 0, 0), vxVec3(0, 64, 0), vxVec3(64, 64, 0), vxVec3(0, 0, 1));
    for (vxDrawVert& v : t->verts) {
        v.texCoord.Set(0.5f, 0.5f);
    }
    vxVec4 vectors[2];
    TextureVectorsForTri(t, vectors);
    EXPECT_EQ(vectors[0], vxVec4(0, 0, 0, 0));
    EXPECT_EQ(vectors[1], vxVec4(0, 0, 0, 0));
    ReleaseTriList(t);
}

TEST_F(DmapTest, OneAreaWritesNoPortalsAndNoNodes) {
    PutMap("room", vxBoxMapSealedRoom());
    EXPECT_EQ(Dmap({"room"}), "");
    ASSERT_EQ(files.written.count("maps/room.proc"), 1u);
    EXPECT_EQ(files.writeBasePaths["maps/room.proc"], "fs_devpath");
    const std::string& text = files.written["maps/room.proc"];
    EXPECT_EQ(text.rfind("mapProcFile003\n\nmodel { /* name = */ \"_area0\" /* numSurfaces = */ 1\n\n"
                         "/* surface 0 */ { \"textures/two_rooms/wall\" /* numVerts = */ ",
                         0),
              0u)
        << text.substr(0, 300);
    EXPECT_EQ(text.find("interAreaPortals"), std::string::npos);
    EXPECT_EQ(text.find("nodes {"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 6), "}\n\n}\n\n");
    EXPECT_TRUE(Printed("----- WriteOutputFile -----\nwriting maps/room.proc\n"));
}

TEST_F(DmapTest, TheTwoRoomsWriteTheirPortalAndNodes) {
    PutMap("two", vxBoxMapTwoRooms());
    EXPECT_EQ(Dmap({"two"}), "");
    const std::string& text = files.written["maps/two.proc"];
    EXPECT_NE(text.find("model { /* name = */ \"_area0\""), std::string::npos);
    EXPECT_NE(text.find("model { /* name = */ \"_area1\""), std::string::npos);
    EXPECT_NE(text.find("interAreaPortals { /* numAreas = */ 2 /* numIAP = */ 1\n\n"
                        "/* interAreaPortal format is: numPoints positiveSideArea negativeSideArea ( point) ... */\n"
                        "/* iap 0 */ 4 "),
              std::string::npos);
    EXPECT_NE(text.find("( -32 -8 0 ) "), std::string::npos);
    EXPECT_NE(text.find("/* node format is: ( planeVector ) positiveChild negativeChild */\n"
                        "/* a child number of 0 is an opaque, solid area */\n"
                        "/* negative child numbers are areas: (-1-child) */\n/* node 0 */ ( "),
              std::string::npos);
    EXPECT_LT(text.find("interAreaPortals"), text.find("nodes {"));
}

TEST_F(DmapTest, AnEntityWithSurfacesNeedsAName) {
    vxBoxMap map = vxBoxMapSealedRoom();
    const int e = map.AddEntity({{"classname", "func_static"}});
    map.AddBox(e, vxVec3(64, 64, 0), vxVec3(96, 96, 32), "textures/two_rooms/wall");
    PutMap("room", map);
    EXPECT_EQ(Dmap({"room"}), "Entity 2 has surfaces, but no name key");
    EXPECT_EQ(files.written.count("maps/room.proc"), 0u);
}

}  // namespace

namespace {

// Unless "noCM", a compile that did not leak has the collision manager build the collision file
// from the map and the ".proc" just written, after removing the old one.
TEST_F(DmapTest, TheCollisionFileIsBuiltFromTheNewProc) {
    PutMap("two", vxBoxMapTwoRooms());
    files.written["maps/two.cm"] = "stale";
    EXPECT_EQ(Dmap({"two"}), "");
    EXPECT_TRUE(Printed("-------------------------------------\n"));
    EXPECT_TRUE(Printed(" seconds to create collision map\n"));
    EXPECT_NE(std::find(files.removed.begin(), files.removed.end(), "maps/two.cm"), files.removed.end());
    ASSERT_EQ(files.written.count("maps/two.cm"), 1u);
    EXPECT_NE(files.written["maps/two.cm"], "stale");

    testCommon.Reset();
    files.written.clear();
    EXPECT_EQ(Dmap({"noCM", "two"}), "");
    EXPECT_FALSE(Printed("seconds to create collision map"));
    EXPECT_EQ(files.written.count("maps/two.cm"), 0u);

    vxBoxMap open = vxBoxMapTwoRooms();
    open.entities[0].brushes.erase(open.entities[0].brushes.begin() + 4);
    PutMap("open", open);
    testCommon.Reset();
    EXPECT_EQ(Dmap({"open"}), "");
    EXPECT_FALSE(Printed("seconds to create collision map"));
    EXPECT_EQ(files.written.count("maps/open.proc"), 0u);
}

}  // namespace

namespace {

// The weld's hash picks the vertex the plain search from the first vertex picks.
TEST(ProcWeld, TheHashedWeldEqualsThePlainSearch) {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> cell(0, 40);
    std::uniform_real_distribution<float> jitter(-0.012f, 0.012f);
    vxMapTri* list = nullptr;
    for (int i = 0; i < 3000; i++) {
        vxMapTri* t = NewMapTri();
        for (vxDrawVert& v : t->verts) {
            v.position = vxVec3(cell(random) * 0.5f + jitter(random), cell(random) * 0.5f + jitter(random), 0);
            v.texCoord.Set(v.position.x / 64 + jitter(random) * 0.1f, v.position.y / 64);
            v.normal = (random() & 7) ? vxVec3(0, 0, 1) : vxVec3(0, 0, 0);
        }
        t->next = list;
        list = t;
    }
    triSurf_t* tri = MapTriListToTriSurface(list);
    // The plain search.
    std::vector<vxDrawVert> plain;
    int k = 0;
    for (const vxMapTri* t = list; t; t = t->next) {
        for (const vxDrawVert& dv : t->verts) {
            size_t j = 0;
            for (; j < plain.size(); j++) {
                const vxDrawVert& v = plain[j];
                const bool near = std::fabs(dv.position.x - v.position.x) <= 0.01f &&
                                  std::fabs(dv.position.y - v.position.y) <= 0.01f &&
                                  std::fabs(dv.position.z - v.position.z) <= 0.01f &&
                                  std::fabs(dv.texCoord.x - v.texCoord.x) <= 0.001f &&
                                  std::fabs(dv.texCoord.y - v.texCoord.y) <= 0.001f;
                const bool zero = v.normal == vxVec3(0, 0, 0);
                if (near && (zero ? dv.normal == vxVec3(0, 0, 0) : dv.normal * v.normal >= 0.999f)) {
                    break;
                }
            }
            if (j == plain.size()) {
                plain.push_back(dv);
            }
            ASSERT_EQ(tri->indexes[k], static_cast<int>(j)) << k;
            k++;
        }
    }
    EXPECT_EQ(tri->numVerts, static_cast<int>(plain.size()));
    EXPECT_LT(tri->numVerts, 9000);
    R_FreeStaticTriSurf(tri);
    ReleaseTriList(list);
}

}  // namespace
