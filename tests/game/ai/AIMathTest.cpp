// The monster's yaw-only axis and forward vector: the same bits as the general angle
// conversions, signed zeros and NaNs included, since facing and moves are built from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/math/Angles.h"
#include "game/ai/AIMath.h"

namespace {

bool SameBits(const vxMat3& a, const vxMat3& b) { return memcmp(&a, &b, sizeof(vxMat3)) == 0; }
bool SameBits(const vxVec3& a, const vxVec3& b) { return memcmp(&a, &b, sizeof(vxVec3)) == 0; }

TEST(AIMath, YawAxisAndForwardMatchTheAngleConversionsBitForBit) {
    const float specials[] = {0.0f,
                              -0.0f,
                              90.0f,
                              -90.0f,
                              180.0f,
                              -180.0f,
                              270.0f,
                              360.0f,
                              720.5f,
                              1e-30f,
                              -1e-30f,
                              45.0f,
                              1e30f,
                              std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::quiet_NaN()};
    for (const float yaw : specials) {
        const vxAngles angles(0.0f, yaw, 0.0f);
        EXPECT_TRUE(SameBits(vxAIMath::YawAxis(yaw), angles.ToMat3())) << yaw;
        EXPECT_TRUE(SameBits(vxAIMath::YawForward(yaw), angles.ToForward())) << yaw;
    }
    // A sweep over every quarter of a degree of two turns and a step through odd fractions.
    int mismatches = 0;
    for (int i = -2880; i <= 2880; i++) {
        const float yaws[] = {static_cast<float>(i) * 0.25f, static_cast<float>(i) * 0.1234567f};
        for (const float yaw : yaws) {
            const vxAngles angles(0.0f, yaw, 0.0f);
            mismatches += SameBits(vxAIMath::YawAxis(yaw), angles.ToMat3()) ? 0 : 1;
            mismatches += SameBits(vxAIMath::YawForward(yaw), angles.ToForward()) ? 0 : 1;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The kept sine and cosine answer as a fresh one through a walk of turns, repeats and the
// values a plain comparison would mistake for each other (0 and -0; NaN).
TEST(AIMath, TheYawMemosAnswerAsTheFreshConversionsAsTheYawChanges) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float walk[] = {0.0f,   0.0f,   -0.0f,  -0.0f, 0.0f, 90.0f, 90.0f, std::nextafter(90.0f, 91.0f),
                          90.0f,  -90.0f, 270.0f, nan,   nan,  45.0f, 1e30f, std::numeric_limits<float>::infinity(),
                          -45.0f, -45.0f};
    vxAIMath::vxYawMemo axisMemo;
    vxAIMath::vxYawMemo forwardMemo;
    for (size_t i = 0; i < sizeof(walk) / sizeof(walk[0]); i++) {
        const float yaw = walk[i];
        EXPECT_TRUE(SameBits(axisMemo.Axis(yaw), vxAIMath::YawAxis(yaw))) << "step " << i << ": " << yaw;
        EXPECT_TRUE(SameBits(forwardMemo.Forward(yaw), vxAIMath::YawForward(yaw))) << "step " << i << ": " << yaw;
    }
    // One memo serves both forms of the same yaw.
    vxAIMath::vxYawMemo both;
    EXPECT_TRUE(SameBits(both.Axis(30.0f), vxAIMath::YawAxis(30.0f)));
    EXPECT_TRUE(SameBits(both.Forward(30.0f), vxAIMath::YawForward(30.0f)));
    EXPECT_TRUE(SameBits(both.Forward(-0.0f), vxAIMath::YawForward(-0.0f)));
}

TEST(AIMath, TheDirectionYawMemoAnswersAsToYawAsEachComponentChanges) {
    const struct {
        const char* what;
        vxVec3 dir;
    } walk[] = {
        {"first", vxVec3(3, 4, 0)},
        {"again", vxVec3(3, 4, 0)},
        {"x alone", vxVec3(-3, 4, 0)},
        {"y alone", vxVec3(-3, -4, 0)},
        {"by one step of y", vxVec3(-3, std::nextafter(-4.0f, 0.0f), 0)},
        {"z alone", vxVec3(-3, std::nextafter(-4.0f, 0.0f), 7)},
        {"nothing", vxVec3(0, 0, 0)},
        {"x from nothing", vxVec3(1, 0, 0)},
        {"behind", vxVec3(-1, 0, 0)},
        {"behind, -0", vxVec3(-1, -0.0f, 0)},
        {"NaN", vxVec3(std::numeric_limits<float>::quiet_NaN(), 1, 0)},
        {"after NaN", vxVec3(3, 4, 0)},
    };
    vxAIMath::vxDirYawMemo memo;
    for (const auto& step : walk) {
        const float kept = memo.Yaw(step.dir);
        const float fresh = step.dir.ToYaw();
        EXPECT_EQ(memcmp(&kept, &fresh, sizeof(float)), 0) << step.what << ": " << kept << " vs " << fresh;
    }
}

}  // namespace
