// Quaternions and compressed quaternions: the branches of matrix to quaternion, matrix to
// angles including looking straight up or down and its exact threshold, round trips through
// every form, the compressed form's sign rule, slerp and the joint records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/math/Angles.h"
#include "core/math/JointTransform.h"
#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "core/math/Rotation.h"

namespace {

// Pitch in [-90, 90], yaw and roll in (-180, 180]: the ranges matrix-to-angles gives back.
const vxAngles roundTripAngles[] = {
    vxAngles(0, 0, 0),   vxAngles(30, 40, 50),   vxAngles(-60, 170, -120), vxAngles(10, -100, 5),
    vxAngles(0, 0, 175), vxAngles(-89, 45, -30), vxAngles(45, -179, 179),  vxAngles(5, 0, 0),
    vxAngles(0, 180, 0), vxAngles(80, 120, 150), vxAngles(-20, -90, 90),   vxAngles(0, 90, 180),
};

std::string Text(const vxAngles& a) { return a.ToString(4); }

// Equal up to whole turns.
void ExpectSameAngles(const vxAngles& got, const vxAngles& want, float tol, const std::string& what) {
    vxAngles delta = got - want;
    delta.Normalize180();
    EXPECT_NEAR(delta.pitch, 0.0f, tol) << what << ": " << Text(got) << " vs " << Text(want);
    EXPECT_NEAR(delta.yaw, 0.0f, tol) << what << ": " << Text(got) << " vs " << Text(want);
    EXPECT_NEAR(delta.roll, 0.0f, tol) << what << ": " << Text(got) << " vs " << Text(want);
}

// A matrix whose row 0 has z = s and whose branches give telling yaw and roll.
vxMat3 MatrixWithForwardZ(float s) { return vxMat3(0.01f, 0.02f, s, 0.5f, 0.6f, 0.3f, 0.1f, 0.2f, 0.4f); }

}  // namespace

TEST(MatToAngles, IdentityAndRoundTrip) {
    EXPECT_EQ(mat3Identity.ToAngles(), zeroAngles);
    for (const vxAngles& a : roundTripAngles) {
        ExpectSameAngles(a.ToMat3().ToAngles(), a, 2e-3f, "matrix");
    }
}

// Straight up or down, yaw and roll turn about the same axis and it all goes into the yaw.
TEST(MatToAngles, GimbalLockPutsEverythingIntoYaw) {
    const vxAngles down = vxAngles(90, 40, 0).ToMat3().ToAngles();
    EXPECT_NEAR(down.pitch, 90.0f, 1e-3f);
    EXPECT_NEAR(down.yaw, 40.0f, 1e-3f);
    EXPECT_EQ(down.roll, 0.0f);

    const vxAngles rolled = vxAngles(90, 40, 25).ToMat3().ToAngles();
    EXPECT_NEAR(rolled.yaw, 15.0f, 1e-3f);  // yaw - roll
    EXPECT_EQ(rolled.roll, 0.0f);
    EXPECT_TRUE(rolled.ToMat3().Compare(vxAngles(90, 40, 25).ToMat3(), 1e-5f));

    const vxAngles up = vxAngles(-90, -30, 0).ToMat3().ToAngles();
    EXPECT_NEAR(up.pitch, -90.0f, 1e-3f);
    EXPECT_NEAR(up.yaw, -30.0f, 1e-3f);
    EXPECT_EQ(up.roll, 0.0f);

    // Beyond +-1 the sine is clamped.
    const vxAngles clamped = MatrixWithForwardZ(1.5f).ToAngles();
    EXPECT_FLOAT_EQ(clamped.pitch, -90.0f);
    EXPECT_EQ(clamped.roll, 0.0f);
}

// The branch changes where cos(pitch) stops exceeding 2^-10: find the first float sine there.
TEST(MatToAngles, GimbalThresholdIsTwoToTheMinusTen) {
    const double threshold = 0.0009765625;
    float s = 0.9999f;
    while (static_cast<double>(std::cos(-std::asin(s))) > threshold) {
        s = std::nextafter(s, 2.0f);
    }
    const float before = std::nextafter(s, 0.0f);
    for (float sign : {1.0f, -1.0f}) {
        const vxAngles last = MatrixWithForwardZ(sign * before).ToAngles();
        const vxAngles first = MatrixWithForwardZ(sign * s).ToAngles();
        EXPECT_NE(last.roll, 0.0f) << "still the normal branch";
        EXPECT_FLOAT_EQ(last.yaw, std::atan2(0.02f, 0.01f) * vxMath::RadToDeg);
        EXPECT_EQ(first.roll, 0.0f) << "the gimbal branch";
        EXPECT_FLOAT_EQ(first.yaw, -std::atan2(0.5f, 0.6f) * vxMath::RadToDeg);
    }
#if !VX_QEMU_NO_DOUBLE_LIBM
    // The double-precision cosine of the float pitch decides the same at both sides.
    EXPECT_GT(std::cos(static_cast<double>(-std::asin(before))), threshold);
    EXPECT_LE(std::cos(static_cast<double>(-std::asin(s))), threshold);
#endif
}

TEST(MatToQuat, TheFourBranches) {
    const float h = 0.70710677f;
    const struct {
        const char* name;
        vxMat3 m;
        vxQuat q;
    } cases[] = {
        {"trace > 0, yaw 90", vxAngles(0, 90, 0).ToMat3(), vxQuat(0, 0, -h, h)},
        {"i = 0", vxMat3(1, 0, 0, 0, -1, 0, 0, 0, -1), vxQuat(1, 0, 0, 0)},
        {"i = 1", vxMat3(-1, 0, 0, 0, 1, 0, 0, 0, -1), vxQuat(0, 1, 0, 0)},
        {"i = 2", vxMat3(-1, 0, 0, 0, -1, 0, 0, 0, 1), vxQuat(0, 0, 1, 0)},
        // 180 degrees about (1, 1, 0) / sqrt 2: m00 = m11 is a tie, which keeps i = 0.
        {"tie", vxMat3(0, 1, 0, 1, 0, 0, 0, 0, -1), vxQuat(h, h, 0, 0)},
    };
    for (const auto& c : cases) {
        const vxQuat q = c.m.ToQuat();
        EXPECT_TRUE(q.Compare(c.q, 1e-6f)) << c.name << ": " << q.ToString(8);
        EXPECT_TRUE(q.ToMat3().Compare(c.m, 1e-6f)) << c.name;
    }
    EXPECT_TRUE(vxAngles(0, 90, 0).ToQuat().Compare(cases[0].q, 1e-7f));
}

// General rotations in each branch convert back to the same matrix.
TEST(MatToQuat, BranchesRebuildTheMatrix) {
    const vxAngles angles[] = {vxAngles(10, 20, 30), vxAngles(0, 10, 170), vxAngles(170, 0, 10), vxAngles(0, 170, 10),
                               vxAngles(60, 150, -100)};
    bool seen[4] = {};
    for (const vxAngles& a : angles) {
        const vxMat3 m = a.ToMat3();
        int branch = 3;
        if (m[0][0] + m[1][1] + m[2][2] <= 0.0f) {
            branch = m[0][0] < m[1][1] ? 1 : 0;
            branch = m[2][2] > m[branch][branch] ? 2 : branch;
        }
        seen[branch] = true;
        const vxQuat q = m.ToQuat();
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f) << Text(a);
        EXPECT_TRUE(q.ToMat3().Compare(m, 1e-5f)) << Text(a);
        const vxQuat direct = a.ToQuat();
        EXPECT_TRUE(q.Compare(direct, 1e-5f) || q.Compare(-direct, 1e-5f)) << Text(a);
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
}

// Angles to matrix to quaternion to angles, including the looks straight down and up.
TEST(QuatRoundTrip, AnglesMatrixQuatAngles) {
    for (const vxAngles& a : roundTripAngles) {
        const vxQuat q = a.ToMat3().ToQuat();
        ExpectSameAngles(q.ToAngles(), a, 2e-3f, "quat");
        // w rebuilt from 1 - |xyz|^2 loses precision for half-turns, where w is near 0.
        ExpectSameAngles(q.ToCQuat().ToAngles(), a, 0.05f, "cquat");
        ExpectSameAngles(q.ToRotation().ToAngles(), a, 2e-3f, "rotation");
    }
    const vxAngles gimbal = vxAngles(90, 40, 0).ToMat3().ToQuat().ToAngles();
    EXPECT_NEAR(gimbal.pitch, 90.0f, 0.05f);
    EXPECT_NEAR(gimbal.yaw, 40.0f, 0.05f);
    EXPECT_EQ(gimbal.roll, 0.0f);
}

TEST(QuatRotation, AxisAndAngle) {
    const vxRotation yaw = vxQuat(0, 0, -0.70710677f, 0.70710677f).ToRotation();
    EXPECT_EQ(yaw.GetVec(), vxVec3(0, 0, -1));  // snapped onto the axis
    EXPECT_NEAR(yaw.GetAngle(), 90.0f, 1e-4f);
    EXPECT_FALSE(yaw.IsAxisValid());

    const vxRotation none = vxQuat(0, 0, 0, 1).ToRotation();
    EXPECT_EQ(none.GetVec(), vxVec3(0, 0, 1));
    EXPECT_EQ(none.GetAngle(), 0.0f);

    const vxRotation half = vxQuat(0, 1, 0, -1).ToRotation();  // w <= -1: half angle pi
    EXPECT_EQ(half.GetVec(), vxVec3(0, 1, 0));
    EXPECT_FLOAT_EQ(half.GetAngle(), 360.0f);

    // The matrix form keeps the source as its cache; the identity is no rotation about +z.
    const vxMat3 m = vxAngles(0, 90, 0).ToMat3();
    const vxRotation fromMatrix = m.ToRotation();
    EXPECT_TRUE(fromMatrix.IsAxisValid());
    EXPECT_EQ(memcmp(&fromMatrix.ToMat3(), &m, sizeof(m)), 0);
    EXPECT_EQ(fromMatrix.GetVec(), vxVec3(0, 0, -1));
    EXPECT_NEAR(fromMatrix.GetAngle(), 90.0f, 1e-4f);
    EXPECT_EQ(mat3Identity.ToRotation().GetVec(), vxVec3(0, 0, 1));
    EXPECT_EQ(mat3Identity.ToRotation().GetAngle(), 0.0f);
    EXPECT_TRUE(m.ToAngularVelocity().Compare(vxVec3(0, 0, -vxMath::HalfPi), 1e-5f));
}

// Scaled by the half angle, unlike the rotation's angular velocity.
TEST(QuatRotation, AngularVelocityUsesTheHalfAngle) {
    const float h = 0.70710677f;
    EXPECT_TRUE(vxQuat(0, 0, -h, h).ToAngularVelocity().Compare(vxVec3(0, 0, -vxMath::QuarterPi), 1e-6f));
    EXPECT_EQ(vxQuat(0, 0, 0, 1).ToAngularVelocity(), zeroVec3);
    EXPECT_TRUE(vxQuat(2, 0, 0, -1).ToAngularVelocity().Compare(vxVec3(vxMath::Pi, 0, 0), 1e-6f));
}

TEST(QuatMatrix, FourByFourIsTheTranspose) {
    const vxQuat q = vxAngles(20, -35, 60).ToQuat();
    const vxMat3 m = q.ToMat3();
    const vxMat4 m4 = q.ToMat4();
    EXPECT_EQ(m4, m.ToMat4());
    EXPECT_EQ(m4[0][1], m[1][0]);
    EXPECT_EQ(m4[3], vxVec4(0, 0, 0, 1));
    EXPECT_EQ(m4[0][3], 0.0f);
    const vxCQuat cq = q.ToCQuat();
    EXPECT_TRUE(cq.ToMat4().Compare(m4, 1e-6f));
}

// The compressed form drops w after making it non-negative, which is the same rotation.
TEST(CQuat, SignRuleAndRebuiltW) {
    const vxCQuat cq = vxQuat(0.5f, 0.5f, 0.5f, -0.5f).ToCQuat();
    EXPECT_EQ(cq, vxCQuat(-0.5f, -0.5f, -0.5f));
    EXPECT_EQ(cq.CalcW(), 0.5f);
    EXPECT_EQ(cq.ToMat3(), vxQuat(-0.5f, -0.5f, -0.5f, 0.5f).ToMat3());
    EXPECT_EQ(cq.ToMat3(), vxQuat(0.5f, 0.5f, 0.5f, -0.5f).ToMat3());

    const vxCQuat zeros = vxQuat(0, 0, 0, -1).ToCQuat();  // zeros flip to -0
    EXPECT_TRUE(std::signbit(zeros.x) && std::signbit(zeros.y) && std::signbit(zeros.z));
    const vxCQuat kept = vxQuat(0, 0.6f, 0, 0.8f).ToCQuat();
    EXPECT_FALSE(std::signbit(kept.x));
    EXPECT_EQ(kept, vxCQuat(0, 0.6f, 0));

    EXPECT_EQ(vxMat3(1, 0, 0, 0, -1, 0, 0, 0, -1).ToCQuat(), vxCQuat(1, 0, 0));
    const vxCQuat fromMatrix = vxAngles(170, 20, 30).ToMat3().ToCQuat();
    EXPECT_GE(fromMatrix.CalcW(), 0.0f);
}

TEST(CQuat, RoundTripKeepsTheRotation) {
    for (const vxAngles& a : roundTripAngles) {
        const vxQuat q = a.ToQuat();
        const vxQuat back = q.ToCQuat().ToQuat();
        EXPECT_TRUE(back.Compare(q, 1e-3f) || back.Compare(-q, 1e-3f)) << Text(a);
        EXPECT_GE(back.w, 0.0f);
        EXPECT_TRUE(q.ToCQuat().ToMat3().Compare(a.ToMat3(), 2e-3f)) << Text(a);
    }
}

TEST(CQuat, Rotation) {
    const vxRotation none = vxCQuat(0, 0, 0).ToRotation();
    EXPECT_EQ(none.GetVec(), vxVec3(0, 0, 1));
    EXPECT_EQ(none.GetAngle(), 0.0f);
    const vxRotation garbage = vxCQuat(1, 1, 1).ToRotation();  // |1 - f| >= 1
    EXPECT_EQ(garbage.GetAngle(), 0.0f);

    const vxQuat q = vxAngles(25, 60, -15).ToQuat();
    const vxRotation r = q.ToCQuat().ToRotation();
    const vxRotation expected = q.w >= 0.0f ? q.ToRotation() : (-q).ToRotation();
    EXPECT_TRUE(r.GetVec().Compare(expected.GetVec(), 1e-4f));
    EXPECT_NEAR(r.GetAngle(), expected.GetAngle(), 1e-2f);
    EXPECT_FALSE(r.IsAxisValid());
}

TEST(QuatSlerp, EndsAndEqualInputs) {
    const vxQuat from = vxAngles(0, 10, 0).ToQuat();
    const vxQuat to = vxAngles(30, 50, 0).ToQuat();
    vxQuat q;
    EXPECT_EQ(q.Slerp(from, to, 0.0f), from);
    EXPECT_EQ(q.Slerp(from, to, -1.0f), from);
    EXPECT_EQ(q.Slerp(from, to, 1.0f), to);
    EXPECT_EQ(q.Slerp(from, to, 3.0f), to);
    EXPECT_EQ(q.Slerp(to, to, 0.3f), to);
}

TEST(QuatSlerp, HalfwayBetweenIdentityAndAQuarterTurn) {
    const vxQuat identity(0, 0, 0, 1);
    const vxQuat quarter = vxAngles(0, 90, 0).ToQuat();
    vxQuat q;
    q.Slerp(identity, quarter, 0.5f);
    EXPECT_TRUE(q.Compare(vxAngles(0, 45, 0).ToQuat(), 1e-4f)) << q.ToString(8);
    // The shorter arc: the negated target is the same rotation and gives the same path.
    vxQuat viaNegated;
    viaNegated.Slerp(identity, -quarter, 0.5f);
    EXPECT_TRUE(viaNegated.Compare(q, 1e-6f));
    q.Slerp(identity, quarter, 0.25f);
    EXPECT_TRUE(q.Compare(vxAngles(0, 22.5f, 0).ToQuat(), 1e-4f)) << q.ToString(8);
}

// q and -q are the same rotation: cosom is -1, flipped to 1, and the linear branch returns q.
TEST(QuatSlerp, QAndMinusQGiveQ) {
    const vxQuat q = vxAngles(20, 70, -40).ToQuat();
    for (float t : {0.01f, 0.25f, 0.5f, 0.75f, 0.99f}) {
        vxQuat r;
        r.Slerp(q, -q, t);
        EXPECT_TRUE(r.Compare(q, 1e-6f)) << t << ": " << r.ToString(8);
    }
}

// Nearer than 1 - 1e-6 the weights stay linear and the result is not renormalised.
TEST(QuatSlerp, NearlyEqualInputsInterpolateLinearly) {
    const vxQuat from(0, 0, 0, 1);
    const vxQuat to(0, 0, 0.001f, 0.9999995f);
    const float cosom = from.x * to.x + from.y * to.y + from.z * to.z + from.w * to.w;
    ASSERT_GE(cosom, 0.999999f);
    vxQuat q;
    q.Slerp(from, to, 0.5f);
    EXPECT_EQ(q.z, 0.5f * to.z);
    EXPECT_EQ(q.w, 0.5f * from.w + 0.5f * to.w);
}

// The linear branch starts exactly at the float 0.999999 (bits 0x3F7FFFEF); one step below,
// the sine weights are used.
TEST(QuatSlerp, LinearBranchThreshold) {
    const float limit = 0.999999f;
    uint32_t bits;
    memcpy(&bits, &limit, sizeof(bits));
    EXPECT_EQ(bits, 0x3F7FFFEFu);
    const vxQuat from(0, 0, 0, 1);
    for (float c : {limit, std::nextafter(limit, 0.0f)}) {
        const vxQuat to(0, 0, std::sqrt(1.0f - c * c), c);
        vxQuat q;
        q.Slerp(from, to, 0.5f);
        const bool linear = q.w == 0.5f * from.w + 0.5f * to.w && q.z == 0.5f * to.z;
        EXPECT_EQ(linear, c == limit) << c;
    }
}

// A joint matrix row r is (R[0][r], R[1][r], R[2][r], t[r]) for R the quaternion's matrix: the
// upper three rows of its 4x4 form with the translation in the fourth column.
TEST(JointRecords, LayoutAndMatrixForm) {
    static_assert(sizeof(vxJointQuat) == 7 * sizeof(float), "vxJointQuat");
    static_assert(sizeof(vxJointMat) == 12 * sizeof(float), "vxJointMat");
    vxJointQuat jq;
    jq.q = vxAngles(10, 20, 30).ToQuat();
    jq.t = vxVec3(4, 5, 6);
    EXPECT_EQ(jq.ToFloatPtr()[4], 4.0f);

    vxJointMat jm;
    jm.SetRotation(jq.q.ToMat3());
    jm.SetTranslation(jq.t);
    const vxMat4 m4 = jq.q.ToMat4();
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(jm.ToFloatPtr()[r * 4 + c], m4[r][c]);
        }
        EXPECT_EQ(jm.ToFloatPtr()[r * 4 + 3], jq.t[r]);
    }
    EXPECT_EQ(jm.ToMat3(), jq.q.ToMat3());
    EXPECT_EQ(jm.ToVec3(), jq.t);
}

TEST(QuatText, FourAndThreeValues) {
    EXPECT_EQ(std::string(vxQuat(0, 0.5f, -1, 1).ToString(2)), "0 0.5 -1 1");
    EXPECT_EQ(std::string(vxCQuat(0.25f, 0, -0.5f).ToString(2)), "0.25 0 -0.5");
}
