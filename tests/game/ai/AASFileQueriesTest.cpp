// The navigation file's queries and trace: against a brute-force walk over the boxes the
// generator built the file from, and the edge cases of the trace's stops.
#include <cmath>

#include "tests/game/ai/AASTestSupport.h"

namespace {

// The area of the box holding the point, boxes taken half-open as the tree takes them (a
// point on a plane goes to its front); 0 outside every box.
int BruteAreaNum(const vxAASGenSpec& spec, const vxVec3& p) {
    for (size_t i = 0; i < spec.boxes.size(); i++) {
        const vxBounds& b = spec.boxes[i];
        if (p.x >= b[0].x && p.x < b[1].x && p.y >= b[0].y && p.y < b[1].y && p.z >= b[0].z && p.z < b[1].z) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// A grid with holes of solid space in it.
vxAASGenSpec HoledGrid() {
    vxAASGenSpec spec = vxAASGenGrid(6, 5, 64, 48);
    for (int hole : {22, 14, 8, 7}) {
        spec.boxes.erase(spec.boxes.begin() + hole);
    }
    return spec;
}

// A small deterministic sequence of floats in [0, 1).
struct vxTestRandom {
    unsigned int state = 12345;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
};

class AASQueryTest : public AASFileTest {
protected:
    void SetUp() override {
        spec = HoledGrid();
        built.reset(vxAASGenBuild(spec));
        file = Load(vxAASGenText(*built, 0));
        ASSERT_TRUE(file) << AllWarnings();
    }

    vxAASGenSpec spec;
    std::unique_ptr<vxAASFileLocal> built;
    vxAASFilePtr file;
};

}  // namespace

TEST_F(AASQueryTest, PointAreaNumAgreesWithTheBoxes) {
    vxTestRandom random;
    for (int i = 0; i < 2000; i++) {
        const vxVec3 p(random.Next() * 420 - 20, random.Next() * 360 - 20, random.Next() * 60 - 6);
        ASSERT_EQ(BruteAreaNum(spec, p), file->PointAreaNum(p)) << p.x << " " << p.y << " " << p.z;
    }
    // Points on the planes between boxes, and on the outer walls, go to the front.
    for (const vxVec3& p :
         {vxVec3(64, 10, 10), vxVec3(64, 64, 10), vxVec3(0, 0, 0), vxVec3(384, 10, 10), vxVec3(10, 10, 48)}) {
        EXPECT_EQ(BruteAreaNum(spec, p), file->PointAreaNum(p)) << p.x << " " << p.y << " " << p.z;
    }
}

TEST_F(AASQueryTest, TraceListsTheAreasTheSegmentCrosses) {
    vxTestRandom random;
    int checked = 0;
    while (checked < 300) {
        const vxVec3 start(random.Next() * 384, random.Next() * 320, 24);
        const vxVec3 end(random.Next() * 384, random.Next() * 320, 24);
        // Away from the grid's lines and corners, where the trace's small cuts decide.
        bool nearLine = false;
        for (float c = 0; c <= 384; c += 64) {
            nearLine |= std::fabs(start.x - c) < 1 || std::fabs(end.x - c) < 1 || std::fabs(start.y - c) < 1 ||
                        std::fabs(end.y - c) < 1;
            for (float d = 0; d <= 320; d += 64) {
                const vxVec3 corner(c, d, 24);
                const vxVec3 dir = end - start;
                const float t = std::max(0.0f, std::min(1.0f, ((corner - start) * dir) / (dir * dir)));
                nearLine |= (start + t * dir - corner).Length() < 2;
            }
        }
        if (nearLine || !BruteAreaNum(spec, start)) {
            continue;
        }
        checked++;
        std::vector<int> expected;
        float stopAt = -1;
        const int steps = 20000;
        for (int i = 0; i <= steps; i++) {
            const float t = static_cast<float>(i) / steps;
            const int area = BruteAreaNum(spec, start + t * (end - start));
            if (!area) {
                stopAt = t;
                break;
            }
            if (expected.empty() || expected.back() != area) {
                expected.push_back(area);
            }
        }
        int areas[64];
        vxVec3 points[64];
        vxAASTrace trace;
        trace.maxAreas = 64;
        trace.areas = areas;
        trace.points = points;
        const bool stopped = file->Trace(trace, start, end);
        ASSERT_EQ(stopAt >= 0, stopped);
        ASSERT_EQ(expected, std::vector<int>(areas, areas + trace.numAreas));
        EXPECT_EQ(expected.back(), trace.lastAreaNum);
        EXPECT_EQ(0, trace.blockingAreaNum);
        if (stopped) {
            // Stopped a little before the solid, facing the start.
            EXPECT_NEAR(stopAt, trace.fraction, 2.0f / (end - start).Length());
            const vxPlane& plane = file->GetPlane(trace.planeNum);
            EXPECT_LT(plane.Normal() * (end - start), 0.0f);
        } else {
            EXPECT_EQ(1.0f, trace.fraction);
            EXPECT_EQ(end, trace.endpos);
        }
    }
}

TEST_F(AASQueryTest, TraceStops) {
    // Areas 1 to 5 along y = 32 (the holes are further on): five areas, room for three.
    int areas[3];
    vxAASTrace listed;
    listed.maxAreas = 3;
    listed.areas = areas;
    EXPECT_FALSE(file->Trace(listed, vxVec3(10, 32, 24), vxVec3(300, 32, 24)));
    EXPECT_EQ(3, listed.numAreas);
    EXPECT_EQ(std::vector<int>({1, 2, 3}), std::vector<int>(areas, areas + 3));
    EXPECT_EQ(5, listed.lastAreaNum);

    // An area the filters block stops the trace where it starts.
    file->GetArea(1).travelFlags |= TRAVEL_DISABLED;
    vxAASTrace blocked;
    blocked.travelFlags = TRAVEL_DISABLED;
    EXPECT_TRUE(file->Trace(blocked, vxVec3(10, 32, 24), vxVec3(300, 32, 24)));
    EXPECT_EQ(0.0f, blocked.fraction);
    EXPECT_EQ(vxVec3(10, 32, 24), blocked.endpos);
    EXPECT_EQ(1, blocked.blockingAreaNum);
    EXPECT_EQ(0, blocked.planeNum);
    // Entering it from area 2 stops on the plane between them, facing area 2.
    vxAASTrace entering;
    entering.travelFlags = TRAVEL_DISABLED;
    EXPECT_TRUE(file->Trace(entering, vxVec3(100, 32, 24), vxVec3(10, 32, 24)));
    EXPECT_EQ(1, entering.blockingAreaNum);
    EXPECT_EQ(2, entering.lastAreaNum);
    EXPECT_NEAR(35.875f / 90.0f, entering.fraction, 1e-4f);
    EXPECT_EQ(vxVec3(1, 0, 0), file->GetPlane(entering.planeNum).Normal());
    file->GetArea(1).travelFlags &= ~TRAVEL_DISABLED;

    // From solid: stopped at once, or walked out of it into the areas beyond.
    vxAASTrace fromSolid;
    EXPECT_TRUE(file->Trace(fromSolid, vxVec3(-10, 32, 24), vxVec3(100, 32, 24)));
    EXPECT_EQ(0.0f, fromSolid.fraction);
    EXPECT_EQ(vxVec3(-10, 32, 24), fromSolid.endpos);
    int out[4];
    vxAASTrace getOut;
    getOut.getOutOfSolid = 1;
    getOut.maxAreas = 4;
    getOut.areas = out;
    EXPECT_FALSE(file->Trace(getOut, vxVec3(-10, 32, 24), vxVec3(100, 32, 24)));
    EXPECT_EQ(std::vector<int>({1, 2}), std::vector<int>(out, out + getOut.numAreas));

    // A line of no length in a blocked area: fraction 0 and the start, not 0 / 0.
    file->GetArea(2).flags |= AREA_LEDGE;
    vxAASTrace still;
    still.flags = AREA_LEDGE;
    EXPECT_TRUE(file->Trace(still, vxVec3(100, 32, 24), vxVec3(100, 32, 24)));
    EXPECT_EQ(0.0f, still.fraction);
    EXPECT_EQ(vxVec3(100, 32, 24), still.endpos);
}

TEST_F(AASQueryTest, ReachableAreasNearPointsAndBoxes) {
    // Area 7 is the box x 0 to 64, y 64 to 128; x 64 to 192 of that row are holes, area 8 beyond.
    const vxBounds search(vxVec3(-32, -32, -32), vxVec3(32, 32, 32));
    EXPECT_EQ(7, file->PointReachableAreaNum(vxVec3(32, 96, 24), search, AREA_FLOOR, 0));
    // Under the floor: found by tracing up out of the solid.
    EXPECT_EQ(7, file->PointReachableAreaNum(vxVec3(32, 96, -8), search, AREA_FLOOR, 0));
    // In a hole: the growing search box first touches the row below (areas 2 and 3) at y = 64.
    ASSERT_EQ(0, file->PointAreaNum(vxVec3(140, 96, 24)));
    const int near = file->PointReachableAreaNum(vxVec3(140, 96, 24), search, AREA_FLOOR, 0);
    EXPECT_TRUE(near == 2 || near == 3) << near;
    EXPECT_EQ(0, file->PointReachableAreaNum(vxVec3(140, 96, 24), search, AREA_LIQUID, 0));
    const vxBounds inHole(vxVec3(132, 68, 4), vxVec3(180, 120, 40));
    EXPECT_EQ(0, file->BoundsReachableAreaNum(inHole, AREA_FLOOR, 0));
    const vxBounds intoArea8(vxVec3(132, 68, 4), vxVec3(200, 120, 40));
    EXPECT_EQ(8, file->BoundsReachableAreaNum(intoArea8, AREA_FLOOR, 0));
    EXPECT_EQ(0, file->BoundsReachableAreaNum(intoArea8, AREA_FLOOR, TRAVEL_AIR));
}

TEST_F(AASQueryTest, CentresBoundsAndFacePlanes) {
    // Area 1 is the box (0 0 0)-(64 64 48).
    const vxAASArea& area = file->GetArea(1);
    EXPECT_EQ(vxBounds(vxVec3(0, 0, 0), vxVec3(64, 64, 48)), area.bounds);
    EXPECT_EQ(vxVec3(32, 32, 24), file->AreaCenter(1));
    // The reachable centre: dropped from the floor faces' centre, stopped just above the floor.
    EXPECT_EQ(32.0f, area.center.x);
    EXPECT_EQ(32.0f, area.center.y);
    EXPECT_NEAR(0.125f, area.center.z, 1e-4f);
    for (int i = 0; i < area.numFaces; i++) {
        const int entry = file->GetFaceIndex(area.firstFace + i);
        const vxAASFace& face = file->GetFace(std::abs(entry));
        const int planeNum = entry < 0 ? (face.planeNum ^ 1) : face.planeNum;
        EXPECT_GT(file->GetPlane(planeNum).Distance(vxVec3(32, 32, 24)), 0.0f) << entry;
        EXPECT_EQ(entry < 0 ? 1 : 0, face.areas[1] == 1 ? 1 : 0);
    }
    vxVec3 outside(-20, 90, 70);
    file->PushPointIntoAreaNum(1, outside);
    EXPECT_EQ(vxVec3(0, 64, 48), outside);
    for (int e = 1; e < file->GetNumEdges(); e++) {
        EXPECT_EQ(file->EdgeBounds(e), file->EdgeBounds(-e));
    }
    EXPECT_EQ(TRAVEL_AIR, file->AreaContentsTravelFlags(1));
}

TEST(AASFileRecords, EdgeCases) {
    vxAASFileLocal file;
    file.Faces().Append(vxAASFace{});
    const vxBounds cleared = file.FaceBounds(0);
    EXPECT_EQ(vxVec3(1e30f, 1e30f, 1e30f), cleared[0]);
    EXPECT_EQ(vxVec3(-1e30f, -1e30f, -1e30f), cleared[1]);
    EXPECT_EQ(vxVec3(0, 0, 0), file.FaceCenter(0));
    vxAASArea water = {};
    water.contents = AREACONTENTS_WATER | AREACONTENTS_OBSTACLE;
    vxAASArea portal = {};
    portal.contents = AREACONTENTS_CLUSTERPORTAL;
    file.Areas().Append(water);
    file.Areas().Append(portal);
    EXPECT_EQ(0x200000, file.AreaContentsTravelFlags(0));
    EXPECT_EQ(0x400000, file.AreaContentsTravelFlags(1));
    // The values the compiler and the runtime share.
    EXPECT_EQ(0x1001, TRAVEL_SPECIAL | TRAVEL_DISABLED);
    EXPECT_EQ(0x9be, TRAVEL_WALK | TRAVEL_CROUCH | TRAVEL_WALKOFFLEDGE | TRAVEL_BARRIERJUMP | TRAVEL_JUMP |
                         TRAVEL_SWIM | TRAVEL_WATERJUMP | TRAVEL_FLY);
    EXPECT_EQ(0xf7, AREA_FLOOR | AREA_GAP | AREA_LEDGE | AREA_LIQUID | AREA_CROUCH | AREA_REACHABLE_WALK |
                        AREA_REACHABLE_FLY);
    EXPECT_EQ(0x05, FACE_SOLID | FACE_FLOOR);
}
