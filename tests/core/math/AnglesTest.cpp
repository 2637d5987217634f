// Euler angles: normalisation, the frame conventions (x forward, y left, z up, positive pitch
// looks down), the matrix, quaternion and rotation forms agreeing with one another, and the
// angles of a direction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "core/math/Rotation.h"

namespace {

// The matrix, quaternion and rotation tests all loop over this table, so an entry added here must
// hold in all three. It mixes turns about one axis with combined ones, a pitch of 89 close to the
// vertical, and a yaw of 270 outside the -180 to 180 range.
const vxAngles someAngles[] = {
    vxAngles(30, 40, 50),  vxAngles(-60, 170, -120), vxAngles(10, -100, 0), vxAngles(0, 0, 75),
    vxAngles(89, 45, -30), vxAngles(-45, -179, 179), vxAngles(5, 0, 0),     vxAngles(0, 270, 0),
};

std::string Text(const vxAngles& a) { return a.ToString(4); }

}  // namespace

// Normalize360 maps into 0 up to but not including 360, so 360 becomes 0. Normalize180 leaves out
// -180 and keeps 180, so -180 becomes 180.
TEST(AnglesNormalize, Into360And180) {
    vxAngles a(-90, 450, 360);
    EXPECT_EQ(a.Normalize360(), vxAngles(270, 90, 0));
    vxAngles b(270, 180, -180);
    EXPECT_EQ(b.Normalize180(), vxAngles(-90, 180, 180));
    // 1e6 is 2777 turns plus 280 degrees, but a float reduction may round on the way, so only the
    // yaw's range is checked. -720 and -0.5 have exact results.
    vxAngles c(-720, 1e6f, -0.5f);
    c.Normalize360();
    EXPECT_EQ(c.pitch, 0.0f);
    EXPECT_GE(c.yaw, 0.0f);
    EXPECT_LT(c.yaw, 360.0f);
    EXPECT_EQ(c.roll, 359.5f);
}

// Angles already in range keep their bits, even where the reduction would round.
TEST(AnglesNormalize, InRangeAnglesAreUntouched) {
    // The largest float below 360; a needless divide and multiply could round it up to 360,
    // outside the range.
    const float almost360 = std::nextafter(360.0f, 0.0f);
    vxAngles a(almost360, 0.1f, 359.0f);
    const vxAngles before = a;
    a.Normalize360();
    EXPECT_EQ(memcmp(&a, &before, sizeof(a)), 0);
    vxAngles b(180, -179.5f, 0.1f);
    // 180.5f - 360.0f is exactly -179.5f, so the expected yaw equals the input. The roll of 0.1f
    // would lose its low bits if a turn were added and taken off again.
    EXPECT_EQ(b.Normalize180(), vxAngles(180, 180.5f - 360.0f, 0.1f));
}

TEST(AnglesVectors, ZeroAnglesAndFrameConventions) {
    vxVec3 forward, right, up;
    zeroAngles.ToVectors(&forward, &right, &up);
    EXPECT_EQ(forward, vxVec3(1, 0, 0));
    EXPECT_EQ(right, vxVec3(0, -1, 0));
    EXPECT_EQ(up, vxVec3(0, 0, 1));
    EXPECT_EQ(zeroAngles.ToMat3(), mat3Identity);
    EXPECT_EQ(zeroAngles.ToMat4(), mat4Identity);

    // The 90 degree turns need a tolerance: the float nearest pi/2 has a cosine of about 4.4e-8 in
    // size, not 0.
    EXPECT_TRUE(vxAngles(0, 90, 0).ToForward().Compare(vxVec3(0, 1, 0), 1e-7f));   // yaw turns towards +y
    EXPECT_TRUE(vxAngles(90, 0, 0).ToForward().Compare(vxVec3(0, 0, -1), 1e-7f));  // pitch 90 looks down
    vxVec3 rolledRight;
    vxAngles(0, 0, 90).ToVectors(nullptr, &rolledRight, nullptr);  // null outputs are skipped
    EXPECT_TRUE(rolledRight.Compare(vxVec3(0, 0, -1), 1e-7f));     // rolling right lowers the right side
}

// Rows forward, left (-right) and up; the 4x4 form holds the transpose.
TEST(AnglesVectors, MatrixRowsAreTheAxes) {
    for (const vxAngles& a : someAngles) {
        vxVec3 forward, right, up;
        a.ToVectors(&forward, &right, &up);
        const vxMat3 m = a.ToMat3();
        EXPECT_EQ(m[0], forward) << Text(a);
        EXPECT_EQ(m[1], -right) << Text(a);
        EXPECT_EQ(m[2], up) << Text(a);
        EXPECT_EQ(a.ToForward(), forward) << Text(a);
        // Forward cross left gives up, so the rows form a right-handed frame. The products round,
        // hence a tolerance here but not in the row comparisons.
        EXPECT_TRUE(m[0].Cross(m[1]).Compare(m[2], 1e-6f)) << Text(a);

        const vxMat4 m4 = a.ToMat4();
        for (int r = 0; r < 4; r++) {
            for (int c = 0; c < 4; c++) {
                // The indices are swapped for the transpose: m4[0][1] is m[1][0], the x of the
                // left axis. The fourth row and column stay those of the identity, so there is no
                // translation.
                const float expected = (r < 3 && c < 3) ? m[c][r] : (r == c ? 1.0f : 0.0f);
                EXPECT_EQ(m4[r][c], expected) << Text(a) << " " << r << "," << c;
            }
        }
    }
}

TEST(AnglesQuat, QuaternionGivesTheSameMatrix) {
    // Half of 90 degrees is 45, whose sine and cosine are both 0.7071. The negative z puts a
    // positive yaw about -z, as in the rotation table below.
    EXPECT_TRUE(vxAngles(0, 90, 0).ToQuat().Compare(vxQuat(0, 0, -0.70710677f, 0.70710677f), 1e-7f));
    EXPECT_EQ(zeroAngles.ToQuat(), vxQuat(0, 0, 0, 1));
    for (const vxAngles& a : someAngles) {
        EXPECT_TRUE(a.ToQuat().ToMat3().Compare(a.ToMat3(), 2e-6f)) << Text(a);
    }
}

TEST(AnglesRotation, SingleAxisTurnsKeepTheirAxis) {
    // Positive turns have negative axes: roll about -x, yaw about -z, pitch about -y. In the last
    // row half of 0.0001 degrees is about 8.7e-7 radians; its cosine is under 1 by about 4e-13,
    // far less than a float near 1 can show.
    const struct {
        vxAngles angles;
        vxVec3 vec;
        float angle;
    } cases[] = {
        {vxAngles(0, 0, 30), vxVec3(-1, 0, 0), 30},
        {vxAngles(0, 45, 0), vxVec3(0, 0, -1), 45},
        {vxAngles(10, 0, 0), vxVec3(0, -1, 0), 10},
        {vxAngles(0, 0, 0), vxVec3(-1, 0, 0), 0},
        // w rounds to 1: no rotation, about +z.
        {vxAngles(0.0001f, 0.0001f, 0.0001f), vxVec3(0, 0, 1), 0},
    };
    for (const auto& c : cases) {
        const vxRotation r = c.angles.ToRotation();
        EXPECT_EQ(r.GetVec(), c.vec) << Text(c.angles);
        EXPECT_EQ(r.GetAngle(), c.angle) << Text(c.angles);
        EXPECT_EQ(r.GetOrigin(), zeroVec3);
        EXPECT_FALSE(r.IsAxisValid());
    }
}

TEST(AnglesRotation, GeneralRotationMatchesTheMatrix) {
    for (const vxAngles& a : someAngles) {
        const vxRotation r = a.ToRotation();
        EXPECT_NEAR(r.GetVec().Length(), 1.0f, 1e-6f) << Text(a);
        EXPECT_TRUE(r.ToMat3().Compare(a.ToMat3(), 1e-5f)) << Text(a);
        // The angular velocity is the unit axis times the angle in radians, and the epsilon of 0
        // leaves no room for a different result.
        EXPECT_TRUE(a.ToAngularVelocity().Compare(r.GetVec() * (r.GetAngle() * vxMath::DegToRad), 0.0f));
    }
    const vxVec3 spin = vxAngles(0, 0, 30).ToAngularVelocity();
    EXPECT_EQ(spin, vxVec3(-1, 0, 0) * (30.0f * vxMath::DegToRad));
}

TEST(AnglesOfDirection, PitchNegatedIntoItsRange) {
    // Pitch comes out between -360 and 0, so 45 degrees down is -315 and not 45. A zero vector
    // gives the same angles as straight down, and vertical directions have yaw 0. Length does not
    // matter, as (0, -2, 0) shows.
    const struct {
        vxVec3 dir;
        vxAngles angles;
    } cases[] = {
        {vxVec3(0, 0, 1), vxAngles(-90, 0, 0)},   {vxVec3(0, 0, -1), vxAngles(-270, 0, 0)},
        {vxVec3(0, 0, 0), vxAngles(-270, 0, 0)},  {vxVec3(1, 0, 1), vxAngles(-45, 0, 0)},
        {vxVec3(1, 0, -1), vxAngles(-315, 0, 0)}, {vxVec3(0, -2, 0), vxAngles(0, 270, 0)},
        {vxVec3(-1, 1, 0), vxAngles(0, 135, 0)},
    };
    for (const auto& c : cases) {
        const vxAngles a = c.dir.ToAngles();
        EXPECT_FLOAT_EQ(a.pitch, c.angles.pitch) << c.dir.ToString();
        EXPECT_FLOAT_EQ(a.yaw, c.angles.yaw) << c.dir.ToString();
        EXPECT_EQ(a.roll, 0.0f) << c.dir.ToString();
    }
    // Pitching down by the negated pitch gives the direction back.
    vxVec3 dir(0.3f, -0.4f, 0.5f);
    // ToForward gives a unit vector, so the direction must have length 1 before the two can be
    // compared.
    dir.Normalize();
    EXPECT_TRUE(dir.ToAngles().ToForward().Compare(dir, 1e-6f));
}

TEST(AnglesText, ThreeValues) {
    EXPECT_EQ(std::string(vxAngles(1.5f, -90, 0).ToString(2)), "1.5 -90 0");
    EXPECT_EQ(vxAngles(4, 5, 6)[2], 6.0f);
    EXPECT_EQ(vxAngles(1, 2, 3) + vxAngles(1, 1, 1) * 2.0f, vxAngles(3, 4, 5));
}
