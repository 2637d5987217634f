// The shipped map compiled by the built engine: "dmap two_rooms" on a copy of base/ writes the
// render, collision and navigation files base/maps/ holds, byte for byte, and what it writes is
// what the game reads: the render file with its two areas and doorway portal, the collision file,
// and the navigation file with the type's settings and the map's CRC, floors under the rooms and
// the doorway, the player start on a walkable floor, walks through the doorway's portal area both
// ways, and three clusters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/geometry/MapFile.h"
#include "core/lib/Lib.h"
#include "framework/files/FileSystem.h"
#include "game/ai/AASFileLocal.h"
#include "tests/support/AASGen.h"
#include "tests/support/EngineProcess.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommon.h"

namespace {

const char* const COMPILED[] = {"two_rooms.proc", "two_rooms.cm", "two_rooms.aas48"};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

class CompileMapTest : public testing::Test {
protected:
    // One compile for every check: the engine on a copy of base/, its save folder in the copy.
    static void SetUpTestSuite() {
        folder.reset(new vxTempFolder("vx_compile"));
        ASSERT_TRUE(folder->Created());
        std::error_code error;
        std::filesystem::copy(VX_SOURCE_DIR "/base", *folder / "base", std::filesystem::copy_options::recursive, error);
        ASSERT_FALSE(error) << error.message();
        vxEngineOptions options;
        options.folder = folder->Path();
        options.timeoutMilliseconds = vxLongRunMilliseconds;
        options.environment = {{"SDL_VIDEODRIVER", "offscreen"}, {"ALSOFT_DRIVERS", "null"}, {"LP_NUM_THREADS", "2"}};
        run = vxRunEngine({"+set", "fs_basepath", folder->Path(), "+set", "fs_configpath", *folder / "config", "+set",
                           "fs_savepath", *folder / "save", "+dmap", "two_rooms", "+quit"},
                          options);
        written = *folder / "save/korvath/maps";
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        ASSERT_FALSE(run.timedOut) << "the time limit ended the run\n" << run.output;
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }

    static std::unique_ptr<vxTempFolder> folder;
    static vxEngineRun run;
    static std::string written;
};

std::unique_ptr<vxTempFolder> CompileMapTest::folder;
vxEngineRun CompileMapTest::run;
std::string CompileMapTest::written;

TEST_F(CompileMapTest, TheShippedFilesAreWhatDmapWrites) {
    for (const char* name : COMPILED) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ReadAll(written + "/" + name).empty()) << "dmap wrote no maps/" << name << "\n" << run.output;
        EXPECT_TRUE(ReadAll(written + "/" + name) == ReadAll(std::string(VX_SOURCE_DIR "/base/maps/") + name))
            << "base/maps/" << name << " is stale: run scripts/compile_maps.sh";
    }
    // The navigation compiler warns of nothing in the shipped map.
    const size_t aas = run.output.find("[Brush Load]");
    ASSERT_NE(aas, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("WARNING", aas), std::string::npos) << run.output.substr(aas);
}

TEST_F(CompileMapTest, TheRenderAndCollisionFilesHoldTheRoomsAndTheDoorway) {
    const std::string proc = ReadAll(written + "/two_rooms.proc");
    EXPECT_EQ(proc.rfind("mapProcFile003", 0), 0u);
    EXPECT_NE(proc.find("\"_area0\""), std::string::npos);
    EXPECT_NE(proc.find("\"_area1\""), std::string::npos);
    EXPECT_EQ(proc.find("\"_area2\""), std::string::npos);
    EXPECT_NE(proc.find("/* numAreas = */ 2 /* numIAP = */ 1"), std::string::npos);
    EXPECT_NE(proc.find("nodes {"), std::string::npos);
    const std::string cm = ReadAll(written + "/two_rooms.cm");
    EXPECT_EQ(cm.rfind("CM \"", 0), 0u);
    EXPECT_NE(cm.find("worldMap"), std::string::npos);
}

// The area of a point by the render file's node tree: -1 in solid or outside the map.
int ProcPointArea(const std::string& proc, const vxVec3& point) {
    struct node_t {
        float plane[4];
        int children[2];
    };
    const size_t start = proc.find("nodes {");
    if (start == std::string::npos) {
        return -1;
    }
    std::vector<node_t> nodes;
    std::istringstream in(proc.substr(start));
    std::string line;
    while (std::getline(in, line)) {
        const size_t open = line.find("*/ (");
        node_t n;
        if (open != std::string::npos &&
            sscanf(line.c_str() + open + 2, " ( %f %f %f %f ) %d %d", &n.plane[0], &n.plane[1], &n.plane[2],
                   &n.plane[3], &n.children[0], &n.children[1]) == 6) {
            nodes.push_back(n);
        }
    }
    size_t node = 0;
    for (size_t steps = 0; steps < nodes.size() && node < nodes.size(); steps++) {
        const float* p = nodes[node].plane;
        const int child = nodes[node].children[p[0] * point.x + p[1] * point.y + p[2] * point.z + p[3] > 0 ? 0 : 1];
        if (child <= 0) {
            return child < 0 ? -1 - child : -1;
        }
        node = static_cast<size_t>(child);
    }
    return -1;
}

// The side camera stands 350 units before the rooms: its space must be the room it looks into, or
// the view starts its portal flood outside the map (every area drawn, the shut door ignored) and
// the listener hears nothing.
TEST_F(CompileMapTest, TheSideCamerasPlaceBelongsToTheRoomItLooksInto) {
    const std::string proc = ReadAll(written + "/two_rooms.proc");
    const int west = ProcPointArea(proc, vxVec3(0, 224, 24));
    const int east = ProcPointArea(proc, vxVec3(0, -100, 24));
    ASSERT_GE(west, 0);
    ASSERT_GE(east, 0);
    EXPECT_NE(west, east);
    const struct {
        vxVec3 camera;
        int area;
    } cases[] = {{vxVec3(-350, 224, 96), west},
                 {vxVec3(-478, 20, 120), west},
                 {vxVec3(-350, -100, 96), east},
                 {vxVec3(-222, -240, 40), east}};
    for (const auto& c : cases) {
        EXPECT_EQ(ProcPointArea(proc, c.camera), c.area) << c.camera.x << " " << c.camera.y << " " << c.camera.z;
    }
    EXPECT_EQ(ProcPointArea(proc, vxVec3(0, 300, 24)), -1) << "beyond the west room's far wall";
}

// The face's area from its edges, as a fan around its first vertex.
float FaceArea(const vxAASFile& file, int faceNum) {
    const vxAASFace& face = file.GetFace(faceNum);
    std::vector<vxVec3> points;
    for (int i = 0; i < face.numEdges; i++) {
        const int edgeNum = file.GetEdgeIndex(face.firstEdge + i);
        const vxAASEdge& edge = file.GetEdge(std::abs(edgeNum));
        points.push_back(file.GetVertex(edge.vertexNum[edgeNum < 0 ? 1 : 0]));
    }
    vxVec3 sum(0, 0, 0);
    for (size_t i = 1; i + 1 < points.size(); i++) {
        sum += (points[i] - points[0]).Cross(points[i + 1] - points[0]);
    }
    return 0.5f * sum.Length();
}

TEST_F(CompileMapTest, TheNavigationFileWalksThroughTheDoorway) {
    vxAASMemoryFiles files;
    files.hostFolder = written + "/..";
    vxScopedGlobal<vxFileSystem> fileSystemSlot{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> libFileSystemSlot{vxLib::fileSystem, &files};
    files.files["maps/two_rooms.map"] = ReadAll(VX_SOURCE_DIR "/base/maps/two_rooms.map");
    vxMapFile map;
    ASSERT_TRUE(map.Parse("maps/two_rooms.map"));
    testCommon.Reset();
    vxAASFileLocal file;
    ASSERT_TRUE(file.Load("maps/two_rooms.aas48", map.GetGeometryCRC()));
    EXPECT_TRUE(testCommon.warnings.empty());

    // def/aas.def's aas48.
    const vxAASSettings& settings = file.GetSettings();
    EXPECT_EQ(settings.numBoundingBoxes, 1);
    EXPECT_TRUE(settings.boundingBoxes[0][0].Compare(vxVec3(-16, -16, 0)));
    EXPECT_TRUE(settings.boundingBoxes[0][1].Compare(vxVec3(16, 16, 72)));
    EXPECT_STREQ(settings.fileExtension.c_str(), "aas48");
    EXPECT_EQ(settings.maxStepHeight, 14.0f);
    EXPECT_EQ(settings.maxFallHeight, 64.0f);
    EXPECT_EQ(settings.gravityValue, 1066.0f);

    // The reserved entries.
    EXPECT_EQ(file.GetEdge(0).vertexNum[0], 0);
    EXPECT_EQ(file.GetEdge(0).vertexNum[1], 0);
    EXPECT_EQ(file.GetFace(0).numEdges, 0);
    EXPECT_EQ(file.GetFace(0).flags, 0);
    EXPECT_EQ(file.GetArea(0).numFaces, 0);
    EXPECT_EQ(file.GetArea(0).flags, 0);
    EXPECT_EQ(file.GetArea(0).reach, nullptr);
    EXPECT_EQ(file.GetNode(0).children[0], 0);
    EXPECT_EQ(file.GetNode(0).children[1], 0);

    // Where the box's origin stands: two rooms of 224 by 216 and the doorway's 32 by 48.
    float floorArea = 0.0f;
    for (int i = 1; i < file.GetNumFaces(); i++) {
        if (file.GetFace(i).flags & FACE_FLOOR) {
            floorArea += FaceArea(file, i);
        }
    }
    EXPECT_NEAR(floorArea, 98304.0f, 1.0f);

    const int startArea = file.PointAreaNum(vxVec3(0, 224, 1));
    ASSERT_GT(startArea, 0);
    EXPECT_TRUE(file.GetArea(startArea).flags & AREA_FLOOR);
    EXPECT_TRUE(file.GetArea(startArea).flags & AREA_REACHABLE_WALK);

    // The doorway is the one cluster portal; walks enter and leave it from both rooms.
    const int doorway = file.PointAreaNum(vxVec3(0, 0, 10));
    ASSERT_GT(doorway, 0);
    EXPECT_TRUE(file.GetArea(doorway).contents & AREACONTENTS_CLUSTERPORTAL);
    ASSERT_EQ(file.GetNumPortals(), 2);
    EXPECT_EQ(file.GetPortal(1).areaNum, doorway);
    EXPECT_EQ(file.GetNumClusters(), 3);
    bool fromWest = false, fromEast = false, toWest = false, toEast = false;
    for (int i = 1; i < file.GetNumAreas(); i++) {
        for (const vxAASReachability* r = file.GetArea(i).reach; r; r = r->next) {
            if (r->travelType != TRAVEL_WALK) {
                continue;
            }
            if (r->toAreaNum == doorway && i != doorway) {
                (r->start.y > 0 ? fromWest : fromEast) = true;
            }
            if (i == doorway) {
                (r->end.y > 0 ? toWest : toEast) = true;
            }
        }
    }
    EXPECT_TRUE(fromWest && fromEast && toWest && toEast);
    EXPECT_NE(run.output.find("     2 portals"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("     3 clusters"), std::string::npos) << run.output;
}

}  // namespace
