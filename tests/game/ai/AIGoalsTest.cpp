// The goal-search tests of the monster: cover from a position, areas out of range and attack
// positions, over a row of navigation areas in two render areas that cannot see each other.
#include <gtest/gtest.h>

#include <memory>

#include "game/ai/AASLocal.h"
#include "game/ai/AIGoals.h"
#include "tests/game/PortalWorldDouble.h"
#include "tests/game/ai/AIFightTestSupport.h"
#include "tests/support/AASGen.h"

namespace {

class AIGoalsTest : public AIFightTest {
protected:
    AIGoalsTest() {
        // Four areas 100 wide along x; render areas split at x = 200 with no portal between.
        const std::unique_ptr<vxAASFileLocal> built(vxAASGenBuild(vxAASGenGrid(4, 1, 100, 48)));
        files.files["maps/goals.aas48"] = vxAASGenText(*built, 0);
        EXPECT_TRUE(aas.Init("maps/goals.aas48", 0));
        portals.AddArea(vxBounds(vxVec3(-1000, -1000, -1000), vxVec3(200, 1000, 1000)));
        portals.AddArea(vxBounds(vxVec3(200, -1000, -1000), vxVec3(1000, 1000, 1000)));
        game.pvs.Init();
    }
    ~AIGoalsTest() override { game.pvs.Shutdown(); }
    // The areas (1 to 4) the callback accepts, as digits in area order.
    std::string Accepted(vxAASCallback& callback) {
        std::string out;
        for (int area = 1; area <= 4; area++) {
            if (callback.TestArea(&aas, area)) {
                out += static_cast<char>('0' + area);
            }
        }
        return out;
    }
    int AreaAtX(float x) const {
        for (int area = 1; area <= 4; area++) {
            if (std::fabs(aas.AreaCenter(area).x - x) < 1.0f) {
                return area;
            }
        }
        return 0;
    }

    vxAASLocal aas;
    vxPortalWorldDouble portals;
    vxScopedGlobal<vxRenderWorld> portalsSwap{gameRenderWorld, &portals};
};

TEST_F(AIGoalsTest, CoverIsWhatTheHidingPlaceCannotSee) {
    ASSERT_EQ(AreaAtX(50), 1);
    ASSERT_EQ(AreaAtX(350), 4);
    {
        vxAASFindCover cover(vxVec3(50, 50, 0));
        EXPECT_EQ(Accepted(cover), "34");
    }
    {
        vxAASFindCover nowhere(vxVec3(5000, 5000, 0));
        EXPECT_EQ(Accepted(nowhere), "1234") << "a hiding place in no area sees nothing";
    }
}

TEST_F(AIGoalsTest, OutOfRangeIgnoresHeightAndRangeZero) {
    const vxVec3 centre1 = aas.AreaCenter(1);
    {
        vxAASFindAreaOutOfRange range(centre1, 120.0f);
        EXPECT_EQ(Accepted(range), "34");
    }
    {
        vxAASFindAreaOutOfRange below(centre1 - vxVec3(0, 0, 500), 10.0f);
        EXPECT_EQ(Accepted(below), "234") << "straight above is inside the range";
    }
    {
        vxAASFindAreaOutOfRange off(centre1, 0.0f);
        EXPECT_EQ(Accepted(off), "1234") << "range 0: the trace alone decides";
    }
}

TEST_F(AIGoalsTest, AttackPositionsLeaveTheStartAndSeeTheTarget) {
    vxAI* m = Monster(Keys({{"def_projectile", "projectile_test"}}));
    m->PhysicsObject()->SetOrigin(aas.AreaCenter(1));
    vxEntity* target = SpawnTest(Keys({{"name", "target"}, {"origin", "60 50 0"}, {"size", "8 8 8"}}));
    vxAASFindAttackPosition search(m, mat3Identity, target, vxVec3(60, 50, 0), vxVec3(0, 0, 40));
    EXPECT_EQ(Accepted(search), "2") << "not where it stands, not out of the target's sight";
}

}  // namespace
