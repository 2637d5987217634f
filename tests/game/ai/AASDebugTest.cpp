// The navigation's debug drawing on a generated corridor: the route and path arrows to an area,
// nothing for an area out of range, the area line printed once per area, the pushed point and
// the cone the cover search draws.
#include <string>
#include <vector>

#include "core/lib/Color.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "tests/game/ai/AASRuntimeTestSupport.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// The debug calls as "arrow <colour> <size>", "line <colour>", "bounds", "text <text>".
class vxDebugRecordingWorld : public vxRenderWorldDouble {
public:
    std::vector<std::string> calls;

    static std::string Colour(const vxVec4& c) {
        const struct {
            const vxVec4* colour;
            const char* name;
        } names[] = {{&colorWhite, "white"},   {&colorRed, "red"},   {&colorGreen, "green"},  {&colorBlue, "blue"},
                     {&colorYellow, "yellow"}, {&colorCyan, "cyan"}, {&colorPurple, "purple"}};
        for (const auto& n : names) {
            if (c == *n.colour) {
                return n.name;
            }
        }
        return "other";
    }
    void DebugArrow(const vxVec4& c, const vxVec3&, const vxVec3&, int size, const int) override {
        calls.push_back("arrow " + Colour(c) + " " + std::to_string(size));
    }
    void DebugLine(const vxVec4& c, const vxVec3&, const vxVec3&, const int, const bool) override {
        calls.push_back("line " + Colour(c));
    }
    void DebugBounds(const vxVec4& c, const vxBounds&, const vxVec3&, const int) override {
        calls.push_back("bounds " + Colour(c));
    }
    int Count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) {
            n += c == call;
        }
        return n;
    }
};

class AASDebugTest : public AASRuntimeTest {
protected:
    AASDebugTest() : installed(gameRenderWorld, &world) {}
    ~AASDebugTest() override {
        for (vxCVar* v : {&aas_showPath, &aas_showFlyPath, &aas_showAreas, &aas_showPushIntoArea, &aas_goalArea,
                          &aas_showHideArea, &aas_pullPlayer}) {
            v->SetString("0");
        }
    }
    vxDebugRecordingWorld world;

private:
    vxScopedGlobal<vxRenderWorld> installed;
};

TEST_F(AASDebugTest, ThePathToAnAreaIsItsRouteThenThePathsFirstMove) {
    ASSERT_TRUE(LoadGenerated(vxAASGenBuild(vxAASGenGrid(4, 1, 64, 48))));
    const vxVec3 origin(32, 32, 0);
    const struct {
        int area;
        int routeArrows;  // green, one per reachability on the way, each with its cyan arrow
        int pathArrows;   // blue, to the path's first move
    } cases[] = {{4, 3, 1}, {2, 1, 1}, {1, 0, 1}, {5, 0, 0}, {0, 0, 0}, {-1, 0, 0}};
    for (const auto& c : cases) {
        world.calls.clear();
        aas_showPath.SetInteger(c.area);
        aas.Test(origin);
        EXPECT_EQ(c.routeArrows, world.Count("arrow green 2")) << c.area;
        EXPECT_EQ(c.routeArrows, world.Count("arrow cyan 2")) << c.area;
        EXPECT_EQ(c.pathArrows, world.Count("arrow blue 2")) << c.area;
        EXPECT_EQ(static_cast<size_t>(2 * c.routeArrows + c.pathArrows), world.calls.size()) << c.area;
    }
    aas_showPath.SetInteger(0);
    world.calls.clear();
    aas_showFlyPath.SetInteger(3);
    aas.Test(origin);
    EXPECT_TRUE(world.calls.empty()) << "a walkers' corridor has no area to fly from";
}

TEST_F(AASDebugTest, TheAreaLineIsPrintedOncePerArea) {
    ASSERT_TRUE(LoadGenerated(vxAASGenBuild(vxAASGenGrid(3, 1, 64, 48))));
    aas_showAreas.SetBool(true);
    aas.Test(vxVec3(32, 32, 0));
    aas.Test(vxVec3(40, 30, 0));
    EXPECT_EQ(1, Printed("area 1: ")) << testCommon.printed;
    EXPECT_EQ(1, Printed("AREA_REACHABLE_WALK ")) << testCommon.printed;
    aas.Test(vxVec3(96, 32, 0));
    EXPECT_EQ(1, Printed("area 2: ")) << testCommon.printed;
    // The area's faces: each edge a red line or, on the floor, a red arrow, and each face's
    // normal a green arrow; each reachability a cyan arrow.
    EXPECT_GT(world.Count("arrow green 1"), 0);
    EXPECT_GT(world.Count("arrow cyan 2"), 0);
}

TEST_F(AASDebugTest, ThePushedPointAndTheCone) {
    ASSERT_TRUE(LoadGenerated(vxAASGenBuild(vxAASGenGrid(3, 1, 64, 48))));
    aas_showPushIntoArea.SetBool(true);
    aas.Test(vxVec3(32, 32, 0));
    EXPECT_EQ(1, world.Count("arrow green 1"));
    aas_showPushIntoArea.SetBool(false);

    world.calls.clear();
    aas.DrawCone(vxVec3(0, 0, 0), vxVec3(0, 0, 1), 16.0f, colorYellow);
    EXPECT_EQ(36, world.Count("line yellow")) << "18 steps of 20 degrees, a rim line and a line to the tip each";
}

}  // namespace
