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

}  // namespace
