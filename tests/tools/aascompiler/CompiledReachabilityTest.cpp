// Reachabilities of box maps compiled through the whole pipeline: a sealed room with a platform
// along its east half, the link between the floor beside the platform and its top for the
// platform's height and the type's fall limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ai/AASFileLocal.h"
#include "game/ai/AASSettings.h"
#include "tests/support/TestCommon.h"
#include "tests/tools/aascompiler/AASTestSupport.h"
#include "tools/aascompiler/AASBuild.h"

namespace {

class AASCompiledReachabilityTest : public AASTest {
protected:
    // The room 0..512 by 0..256 by 0..256 with the platform x 256..512 of the height; the
    // compiled file, or null.
    std::unique_ptr<vxAASFileLocal> Compile(float height, const vxAASSettings& settings) {
        vxBoxMap map;
        map.AddRoom(0, vxVec3(0, 0, 0), vxVec3(512, 256, 256), 16.0f, "textures/test/wall");
        map.AddBox(0, vxVec3(256, 0, 0), vxVec3(512, 256, height), "textures/test/wall");
        map.AddEntity({{"classname", "info_player_start"}, {"origin", "64 128 1"}});
        PutMap("step", map);
        files.written.clear();
        vxAASBuild build;
        EXPECT_TRUE(build.CompileType("maps/step", &settings));
        auto written = files.written.find("maps/step.aas48");
        if (written == files.written.end()) {
            ADD_FAILURE() << "no navigation file";
            return nullptr;
        }
        files.files["maps/step.aas48"] = written->second;
        std::unique_ptr<vxAASFileLocal> file(new vxAASFileLocal);
        EXPECT_TRUE(file->Load("maps/step.aas48", 0));
        return file;
    }
};

// The links from the area holding one point to the area holding the other.
std::vector<const vxAASReachability*> Links(const vxAASFileLocal& file, const vxVec3& from, const vxVec3& to) {
    std::vector<const vxAASReachability*> found;
    const int a = file.PointAreaNum(from);
    const int b = file.PointAreaNum(to);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    for (const vxAASReachability* r = file.GetArea(a).reach; r; r = r->next) {
        if (r->toAreaNum == b) {
            found.push_back(r);
        }
    }
    return found;
}

TEST_F(AASCompiledReachabilityTest, ThePlatformsEdgeGetsTheLinkItsHeightAllows) {
    struct Case {
        const char* name;
        float height;
        bool up;
        float maxFallHeight;
        int travelType;  // 0: none
        int travelTime;
    };
    const Case cases[] = {
        {"a step of 10 walks up", 10, true, 64, TRAVEL_WALK, 0},
        {"and down in time 1", 10, false, 64, TRAVEL_WALK, 1},
        {"a rise of 20 is a barrier jump", 20, true, 64, TRAVEL_BARRIERJUMP, 100},
        {"a rise of 40 is nothing", 40, true, 64, 0, 0},
        {"a drop of 100 is too far", 100, false, 64, 0, 0},
        {"without a fall limit it walks off the ledge", 100, false, 0, TRAVEL_WALKOFFLEDGE, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vxAASSettings settings;
        settings.playerFlood = true;
        settings.maxFallHeight = c.maxFallHeight;
        settings.tt_startWalkOffLedge = c.maxFallHeight == 0 ? 10 : 100;
        testCommon.Reset();
        std::unique_ptr<vxAASFileLocal> file = Compile(c.height, settings);
        ASSERT_TRUE(file);
        // Just beside the platform and just on top of it, where the mover's box stands.
        const vxVec3 low(230, 128, 1);
        const vxVec3 high(250, 128, c.height + 1);
        const std::vector<const vxAASReachability*> links = c.up ? Links(*file, low, high) : Links(*file, high, low);
        if (c.travelType == 0) {
            EXPECT_TRUE(links.empty());
            continue;
        }
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0]->travelType, c.travelType);
        EXPECT_EQ(links[0]->travelTime, c.travelTime);
        EXPECT_NE(links[0]->edgeNum, 0);
    }
}

}  // namespace
