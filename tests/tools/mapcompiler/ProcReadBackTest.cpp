// The two rooms compiled in-process and read back by the engine's own readers: the render
// world's areas, surfaces, portal and node tree, and the collision file's CRC and traces.
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "collision/CollisionModel.h"
#include "core/geometry/MapFile.h"
#include "core/geometry/Winding.h"
#include "core/math/Matrix.h"
#include "renderer/Material.h"
#include "renderer/world/RenderWorldLocal.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/tools/mapcompiler/DmapTestSupport.h"

namespace {

struct corner_t {
    float x, y, z;
    bool operator<(const corner_t& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
};

corner_t Corner(const vxVec3& v) { return {v.x, v.y, v.z}; }

// On the doorway's opening at y = -8: the rectangle x -32..32, z 0..96.
bool OnPortalRim(const corner_t& a, const corner_t& b) {
    if (a.y != -8.0f || b.y != -8.0f) {
        return false;
    }
    const bool sameSide = (a.x == b.x && std::fabs(a.x) == 32.0f) || (a.z == b.z && (a.z == 0.0f || a.z == 96.0f));
    return sameSide && std::fabs(a.x) <= 32.0f && std::fabs(b.x) <= 32.0f && a.z >= 0.0f && a.z <= 96.0f &&
           b.z >= 0.0f && b.z <= 96.0f;
}

class ProcReadBackTest : public DmapTest {
protected:
    void SetUp() override {
        DmapTest::SetUp();
        PutMap("two", vxBoxMapTwoRooms());
    }
    void TearDown() override {
        delete world;
        world = nullptr;
        DmapTest::TearDown();
    }
    // Compiles the two rooms with the options and reads the ".proc" back into a render world.
    void CompileAndRead(const std::vector<std::string>& options) {
        std::vector<std::string> words = options;
        words.push_back("two");
        ASSERT_EQ(Dmap(words), "");
        ASSERT_EQ(files.written.count("maps/two.proc"), 1u);
        delete world;
        world = new vxRenderWorldLocal;
        testCommon.Reset();
        ASSERT_TRUE(world->InitFromMap("maps/two"));
        ASSERT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
    }
    const vxModelDouble* AreaModel(int area) {
        auto it = models.models.find("_area" + std::to_string(area));
        return it == models.models.end() ? nullptr : static_cast<const vxModelDouble*>(it->second);
    }
    // Undirected edges of the area model by their corners' positions, counted.
    std::map<std::pair<corner_t, corner_t>, int> Edges(int area) {
        std::map<std::pair<corner_t, corner_t>, int> edges;
        for (const modelSurface_t& s : AreaModel(area)->surfaces) {
            const triSurf_t* tri = s.geometry;
            for (int i = 0; i < tri->numIndexes; i += 3) {
                for (int j = 0; j < 3; j++) {
                    corner_t a = Corner(tri->verts[tri->indexes[i + j]].position);
                    corner_t b = Corner(tri->verts[tri->indexes[i + (j + 1) % 3]].position);
                    if (b < a) {
                        std::swap(a, b);
                    }
                    edges[{a, b}]++;
                }
            }
        }
        return edges;
    }
    // Edges used other than twice, those on the doorway's opening left aside.
    int OpenEdges(int area) {
        int open = 0;
        for (const auto& edge : Edges(area)) {
            if (edge.second != 2 && !OnPortalRim(edge.first.first, edge.first.second)) {
                open++;
            }
        }
        return open;
    }

    // The areas, triangles, portal and tree of the two rooms compiled with the options.
    void CheckTwoRooms(const std::vector<std::string>& options, int& triangles);

    vxModelManagerDouble models;
    vxScopedGlobal<vxRenderModelManager> installModels{renderModelManager, &models};
    vxRenderWorldLocal* world = nullptr;
};

double TriangleArea(const triSurf_t* tri, int i) {
    const vxVec3& a = tri->verts[tri->indexes[i]].position;
    const vxVec3& b = tri->verts[tri->indexes[i + 1]].position;
    const vxVec3& c = tri->verts[tri->indexes[i + 2]].position;
    return static_cast<double>((b - a).Cross(c - a).Length()) * 0.5;
}

// The optimised compile first, then the one without the optimiser: the same surfaces of more
// triangles.
TEST_F(ProcReadBackTest, TheRenderWorldReadsTheAreasSurfacesPortalAndTree) {
    int triangles[2] = {0, 0};
    const std::vector<std::string> optionSets[2] = {{}, {"noOpt"}};
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        CheckTwoRooms(optionSets[run], triangles[run]);
    }
    EXPECT_LT(triangles[0], triangles[1]);
}

void ProcReadBackTest::CheckTwoRooms(const std::vector<std::string>& options, int& triangles) {
    CompileAndRead(options);
    ASSERT_EQ(world->NumAreas(), 2);
    const int west = world->PointInArea(vxVec3(0, 224, 24));
    const int east = world->PointInArea(vxVec3(0, -128, 96));
    ASSERT_GE(west, 0);
    ASSERT_GE(east, 0);
    ASSERT_NE(west, east);
    EXPECT_EQ(world->PointInArea(vxVec3(0, 260, 64)), -1);

    const double expected[2] = {254976.0, 253952.0};
    const int areas[2] = {west, east};
    for (int k = 0; k < 2; k++) {
        const vxModelDouble* model = AreaModel(areas[k]);
        ASSERT_NE(model, nullptr);
        double total = 0.0;
        int probes = 0;
        for (const modelSurface_t& s : model->surfaces) {
            const triSurf_t* tri = s.geometry;
            for (int i = 0; i < tri->numIndexes; i += 3) {
                total += TriangleArea(tri, i);
                // Each triangle faces the open space of its own area; solid lies behind it.
                const vxVec3 centre = (tri->verts[tri->indexes[i]].position + tri->verts[tri->indexes[i + 1]].position +
                                       tri->verts[tri->indexes[i + 2]].position) *
                                      (1.0f / 3.0f);
                const vxVec3& normal = tri->verts[tri->indexes[i]].normal;
                EXPECT_EQ(world->PointInArea(centre + normal * 0.5f), areas[k]) << centre.ToString();
                EXPECT_EQ(world->PointInArea(centre - normal * 0.5f), -1) << centre.ToString();
                probes++;
                triangles++;
            }
        }
        EXPECT_NEAR(total, expected[k], 0.5) << "area " << areas[k];
        EXPECT_GT(probes, 0);
    }

    ASSERT_EQ(world->NumPortals(), 1);
    const portalPair_t& pair = world->portalPairs[0];
    // Side 0 lies in the first area the file names, the east room.
    EXPECT_EQ(pair.sides[0]->targetArea, west);
    EXPECT_EQ(pair.sides[1]->targetArea, east);
    const vxWinding& w = *pair.sides[0]->winding;
    vxBounds bounds;
    w.GetBounds(bounds);
    EXPECT_EQ(bounds[0], vxVec3(-32, -8, 0));
    EXPECT_EQ(bounds[1], vxVec3(32, -8, 96));
    EXPECT_FLOAT_EQ(w.GetArea(), 6144.0f);
}

// With the T-junctions repaired every edge inside an area model is shared by two triangles but
// on the doorway's opening. "noTjunc" skips only the per-area repair: the global pass still
// closes the walls against the cut floor.
TEST_F(ProcReadBackTest, RepairedAreaModelsAreClosedButAtTheDoorway) {
    const std::vector<std::string> optionSets[] = {{}, {"noTjunc", "noOpt"}};
    for (const std::vector<std::string>& options : optionSets) {
        CompileAndRead(options);
        for (int area = 0; area < 2; area++) {
            EXPECT_GT(Edges(area).size(), 20u);
            EXPECT_EQ(OpenEdges(area), 0) << "area " << area << " options " << options.size();
        }
    }
}

TEST_F(ProcReadBackTest, TheCollisionFileCarriesTheMapsCrcAndStopsTraces) {
    ASSERT_EQ(Dmap({"two"}), "");
    ASSERT_EQ(files.written.count("maps/two.cm"), 1u);
    vxMapFile map;
    ASSERT_TRUE(map.Parse("maps/two.map", true));
    char id[16] = {};
    char version[16] = {};
    unsigned int crc = 0;
    ASSERT_EQ(sscanf(files.written["maps/two.cm"].c_str(), "%15s %15s %u", id, version, &crc), 3);
    EXPECT_STREQ(id, "CM");
    EXPECT_EQ(crc, map.GetGeometryCRC());

    // Loaded from the written file: its CRC matches, so nothing is built or written again.
    testCommon.Reset();
    collisionModelManager->LoadMap(&map);
    EXPECT_FALSE(Printed("writing maps/two.cm"));
    struct traceCase_t {
        vxVec3 start, end;
        float fraction;  // 1 passes
        vxVec3 stop;     // where it stops, and the normal of what it hit
        vxVec3 normal;
    };
    const traceCase_t cases[] = {
        {vxVec3(0, 224, 64), vxVec3(0, 224, -64), 0.5f, vxVec3(0, 224, 0), vxVec3(0, 0, 1)},
        {vxVec3(0, 200, 48), vxVec3(0, -200, 48), 1.0f, vxVec3(0, -200, 48), vxVec3(0, 0, 0)},
        {vxVec3(64, 200, 48), vxVec3(64, -200, 48), 0.48f, vxVec3(64, 8, 48), vxVec3(0, 1, 0)},
    };
    for (const traceCase_t& c : cases) {
        vxTraceResult result;
        collisionModelManager->Translation(&result, c.start, c.end, nullptr, mat3Identity, CONTENTS_SOLID, 0, zeroVec3,
                                           mat3Identity);
        EXPECT_NEAR(result.fraction, c.fraction, 0.01f) << c.start.ToString();
        EXPECT_LT((result.endpos - c.stop).Length(), 0.5f) << result.endpos.ToString();
        if (c.fraction < 1.0f) {
            EXPECT_LT((result.c.normal - c.normal).Length(), 0.001f) << result.c.normal.ToString();
        }
    }
    collisionModelManager->FreeMap();
}

}  // namespace
