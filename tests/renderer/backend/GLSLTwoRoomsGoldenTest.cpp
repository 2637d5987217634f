// The shipped two rooms through the GLSL back end: from the player start and looking down on the
// box, with stencil shadows and with shadow maps. The light hacks of this back end reshape the
// point light, so its frames have goldens of their own; where both paths light a pixel fully
// they agree, and the shadows fall where the stencil path puts them.
#include "core/math/Angles.h"
#include "tests/renderer/ShippedMapFixture.h"

namespace {

class GLSLTwoRoomsGoldenTest : public ShippedMapTest {
protected:
    void SetUp() override {
        renderer = "glsl";
        ShippedMapTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(glConfig.allowGLSLPath);
        ASSERT_EQ(tr.backEndRenderer, BE_GLSL);
    }
    void TearDown() override {
        r_useShadowMapping.SetInteger(0);
        ShippedMapTest::TearDown();
    }
    renderView_t DownOnTheBox() const {
        renderView_t down = shippedMap.view;
        down.viewOrigin.Set(210, 0, 120);
        down.viewAxis = vxAngles(90.0f, 0.0f, 0.0f).ToMat3();
        return down;
    }
};

struct shadowCase_t {
    int shadowMapping;
    const char* golden;
};
const shadowCase_t shadowCases[] = {{0, "glsl_two_rooms"}, {1, "glsl_two_rooms_shadow_maps"}};

TEST_F(GLSLTwoRoomsGoldenTest, FromThePlayerStartTheDividerKeepsTheSideWallsDark) {
    for (const shadowCase_t& c : shadowCases) {
        SCOPED_TRACE(c.golden);
        r_useShadowMapping.SetInteger(c.shadowMapping);
        ASSERT_TRUE(LoadTwoRooms());
        const vxFrame frame = DrawFrom(shippedMap.view);
        EXPECT_TRUE(MatchesGolden(frame, c.golden));
        EXPECT_LE(MeanFrameBrightness(frame, 0, 40, 50, 190), 1) << "north wall";
        EXPECT_LE(MeanFrameBrightness(frame, 270, 40, 320, 190), 1) << "south wall";
        EXPECT_GE(MeanFrameBrightness(frame, 150, 100, 170, 130), 40) << "the east room's far wall";
        EXPECT_GE(MeanFrameBrightness(frame, 140, 170, 180, 180), 4) << "the floor in the doorway's beam";
        EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
        shippedMap.UnloadMap();
    }
}

// The floor behind the box (from the light) against the floor mirrored across the light's own
// line, which lies as far from it.
TEST_F(GLSLTwoRoomsGoldenTest, InsideTheEastRoomTheBoxShadowsTheFloorBehindIt) {
    for (const shadowCase_t& c : shadowCases) {
        SCOPED_TRACE(c.golden);
        r_useShadowMapping.SetInteger(c.shadowMapping);
        ASSERT_TRUE(LoadTwoRooms());
        const vxFrame frame = DrawFrom(DownOnTheBox());
        EXPECT_TRUE(MatchesGolden(frame, std::string(c.golden) + "_box"));
        EXPECT_GE(MeanFrameBrightness(frame, 222, 115, 232, 125), 20) << "floor at (210, -50)";
        EXPECT_LE(MeanFrameBrightness(frame, 88, 115, 98, 125), 1) << "floor at (210, 50)";
        shippedMap.UnloadMap();
    }
}

// The shadow-map cache works on the render thread as with one thread: frames drawn one after
// another there, the later ones from maps the first left, match those drawn without it.
TEST_F(GLSLTwoRoomsGoldenTest, ShadowMapsOnTheRenderThreadMatchThoseWithoutIt) {
    r_useShadowMapping.SetInteger(1);
    ASSERT_TRUE(LoadTwoRooms());
    const renderView_t views[] = {shippedMap.view, DownOnTheBox()};
    for (const renderView_t& view : views) {
        const auto threeFrames = [&] {
            DrawFrom(view);
            DrawFrom(view);
            return DrawFrom(view);
        };
        EXPECT_TRUE(SameFrameUnderSettings("glsl_two_rooms_shadow_maps", threeFrames, {{"r_multithread", "1"}}));
    }
    shippedMap.UnloadMap();
}

}  // namespace
