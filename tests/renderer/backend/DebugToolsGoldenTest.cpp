// The debug tools over the shipped two rooms from the player start, each frame a golden:
// wireframes, normals, light volumes, shadow and light counts, overdraw, the eye trace and the
// portal outlines, which turn from green to red when the doorway is shut.
#include <string>

#include "tests/renderer/ShippedMapFixture.h"

namespace {

class DebugToolsGoldenTest : public TwoRoomsFixture {
protected:
    vxFrame DrawWith(const char* name, const char* value) {
        const std::string saved = cvarSystem->GetCVarString(name);
        cvarSystem->SetCVarString(name, value);
        vxFrame frame = DrawFromThePlayerStart();
        cvarSystem->SetCVarString(name, saved.c_str());
        return frame;
    }
    static int CountExact(const vxFrame& f, int r, int g, int b) {
        int count = 0;
        for (int y = 0; y < f.height; y++) {
            for (int x = 0; x < f.width; x++) {
                const unsigned char* p = f.At(x, y);
                count += p[0] == r && p[1] == g && p[2] == b ? 1 : 0;
            }
        }
        return count;
    }
};

TEST_F(DebugToolsGoldenTest, EachToolsFrameOverTheLitRooms) {
    struct toolCase_t {
        const char* name;
        const char* value;
        const char* golden;
        int minChanged;  // pixels that differ from the plain frame
    };
    const toolCase_t cases[] = {
        {"r_showTris", "1", "two_rooms_show_tris", 1000},
        {"r_showNormals", "16", "two_rooms_show_normals", 300},
        {"r_showLights", "3", "two_rooms_show_lights", 5000},
        {"r_showShadowCount", "1", "two_rooms_show_shadow_count", 20000},
        {"r_showLightCount", "1", "two_rooms_show_light_count", 20000},
        {"r_showOverDraw", "1", "two_rooms_show_overdraw", 20000},
        {"r_showTrace", "2", "two_rooms_show_trace", 1000},
    };
    const vxFrame plain = DrawFromThePlayerStart();
    for (const toolCase_t& c : cases) {
        SCOPED_TRACE(c.name);
        const vxFrame frame = DrawWith(c.name, c.value);
        const vxFrameDifference d = GoldenFrame_Compare(frame, plain, goldenFrameTolerance);
        EXPECT_GE(d.differing, c.minChanged) << "the tool shows over the frame";
        EXPECT_TRUE(MatchesGolden(frame, c.golden));
    }
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
}

// Every surface counts once where nothing lies behind it; from 2 only the light's lit surfaces
// are drawn, all in the test material: the divider's face, which the light does not reach, stays
// black, and no interaction adds the light's colour anywhere.
TEST_F(DebugToolsGoldenTest, OverdrawTwoDrawsOnlyTheLitSurfacesInTheTestMaterial) {
    const vxFrame all = DrawWith("r_showOverDraw", "1");
    const vxFrame lit = DrawWith("r_showOverDraw", "2");
    const int dividerX = 100, dividerY = 120, floorX = 20, floorY = 225;
    EXPECT_NEAR(all.At(dividerX, dividerY)[0], 32, 2) << "the divider, drawn once";
    EXPECT_EQ(lit.At(dividerX, dividerY)[0], 0) << "the divider is not lit";
    EXPECT_NEAR(lit.At(floorX, floorY)[0], 32, 2) << "the lit floor, drawn once";
    int coloured = 0;
    for (int y = 0; y < lit.height; y++) {
        for (int x = 0; x < lit.width; x++) {
            const unsigned char* p = lit.At(x, y);
            coloured += p[0] != p[1] || p[1] != p[2] ? 1 : 0;
        }
    }
    EXPECT_EQ(coloured, 0) << "grey only: no light was drawn";
    EXPECT_TRUE(MatchesGolden(lit, "two_rooms_show_overdraw_lit"));
}

// Both rooms are reached through the open doorway: its outline is green. Shut, the east room is
// not reached, and the doorway's side in the west room turns red.
TEST_F(DebugToolsGoldenTest, PortalOutlinesShowWhatTheFloodPassed) {
    const vxFrame open = DrawWith("r_showPortals", "1");
    EXPECT_GT(CountExact(open, 0, 255, 0), 100);
    EXPECT_EQ(CountExact(open, 255, 0, 0), 0);
    EXPECT_TRUE(MatchesGolden(open, "two_rooms_show_portals"));
    shippedMap.world->SetPortalState(1, PS_BLOCK_VIEW);
    const vxFrame shut = DrawWith("r_showPortals", "1");
    EXPECT_EQ(CountExact(shut, 0, 255, 0), 0);
    EXPECT_GT(CountExact(shut, 255, 0, 0), 100);
}

}  // namespace
