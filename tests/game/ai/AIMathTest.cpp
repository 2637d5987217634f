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

// The kept answers against the ones worked out afresh, through repeats and changes of sign,
// zero and NaN: a stale answer shows as the first mismatch after a change.
TEST(AIMath, KeptYawAnswersAreTheFreshOnesThroughEveryChange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float yaws[] = {0.0f, 0.0f, -0.0f, -0.0f, 90.0f, 90.0f, 90.000008f, nan, nan, 0.0f, -180.0f, 180.0f, 1e-30f};
    vxAIMath::vxYawAxisMemo axisMemo;
    for (const float yaw : yaws) {
        EXPECT_TRUE(SameBits(axisMemo.Axis(yaw), vxAIMath::YawAxis(yaw))) << yaw;
    }
    vxAIMath::vxYawAxisMemo forwardMemo;
    for (const float yaw : yaws) {
        EXPECT_TRUE(SameBits(forwardMemo.Axis(yaw)[0], vxAIMath::YawForward(yaw))) << yaw;
    }
    const vxVec3 dirs[] = {vxVec3(0, 0, 0),   vxVec3(-0.0f, 0, 0), vxVec3(-1, -0.0f, 0), vxVec3(-1, 0, 0),
                           vxVec3(-1, 0, 5),  vxVec3(3, 4, 0),     vxVec3(3, 4, -2),     vxVec3(3, 4.0000005f, 0),
                           vxVec3(nan, 1, 0), vxVec3(nan, 1, 0),   vxVec3(0, 1, 0)};
    vxAIMath::vxDirYawMemo yawMemo;
    for (const vxVec3& dir : dirs) {
        const float kept = yawMemo.Yaw(dir);
        const float fresh = dir.ToYaw();
        EXPECT_EQ(memcmp(&kept, &fresh, sizeof(float)), 0) << dir.x << " " << dir.y << " " << dir.z;
    }
}

}  // namespace
