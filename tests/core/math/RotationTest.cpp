// Axis/angle rotations: the angle's normalisation, the cached matrix and when it is rebuilt,
// and the conversions, none of which carries the origin.
#include <gtest/gtest.h>

#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "core/math/Rotation.h"

TEST(RotationNormalize, NoShortcutAndInclusiveEnds) {
    const struct {
        float in, to360, to180;
    } cases[] = {
        {-90, 270, -90}, {720, 0, 0},      {270, 270, -90}, {180, 180, 180},
        {360, 0, 0},     {-180, 180, 180}, {45, 45, 45},    {-450, 270, -90},
    };
    for (const auto& c : cases) {
        vxRotation r(zeroVec3, vxVec3(0, 0, 1), c.in);
        EXPECT_EQ(r.Normalize360(), c.to360) << c.in;
        EXPECT_EQ(r.GetAngle(), c.to360) << c.in;
        r.SetAngle(c.in);
        EXPECT_EQ(r.Normalize180(), c.to180) << c.in;
        EXPECT_EQ(r.GetAngle(), c.to180) << c.in;
    }
}

TEST(RotationQuat, HalfAngleSineAndCosine) {
    const vxRotation r(vxVec3(5, 6, 7), vxVec3(0, 0, 1), 90);
    EXPECT_TRUE(r.ToQuat().Compare(vxQuat(0, 0, 0.70710677f, 0.70710677f), 1e-7f));
    EXPECT_TRUE(vxRotation(zeroVec3, vxVec3(1, 0, 0), 0).ToQuat().Compare(vxQuat(0, 0, 0, 1), 0.0f));
    // A turn of -90 about -z is the turn of 90 about +z.
    EXPECT_TRUE(vxRotation(zeroVec3, vxVec3(0, 0, -1), -90).ToMat3().Compare(r.ToMat3(), 1e-7f));
}

// The cache is built on first use and rebuilt only after the axis or the angle changed.
TEST(RotationCache, BuiltOnFirstUseAndInvalidated) {
    vxRotation r(zeroVec3, vxVec3(0, 0, 1), 90);
    EXPECT_FALSE(r.IsAxisValid());
    const vxMat3 m = r.ToMat3();
    EXPECT_TRUE(r.IsAxisValid());
    EXPECT_EQ(m, r.ToQuat().ToMat3());
    // The matrix of yaw -90: a yaw is a turn about -z.
    EXPECT_TRUE(m.Compare(vxMat3(0, -1, 0, 1, 0, 0, 0, 0, 1), 1e-7f));

    r.SetAngle(180);
    EXPECT_FALSE(r.IsAxisValid());
    EXPECT_TRUE(r.ToMat3().Compare(vxMat3(-1, 0, 0, 0, -1, 0, 0, 0, 1), 1e-6f));
    r.SetVec(vxVec3(1, 0, 0));
    EXPECT_FALSE(r.IsAxisValid());
    EXPECT_TRUE(r.ToMat3().Compare(vxMat3(1, 0, 0, 0, -1, 0, 0, 0, -1), 1e-6f));
    r.SetOrigin(vxVec3(1, 2, 3));
    EXPECT_TRUE(r.IsAxisValid());  // the origin is not part of the matrix

    // A rotation from a matrix starts with that matrix as its cache.
    const vxMat3 source = vxAngles(10, 20, 30).ToMat3();
    const vxRotation fromMatrix = source.ToRotation();
    EXPECT_TRUE(fromMatrix.IsAxisValid());
    EXPECT_EQ(fromMatrix.ToMat3(), source);
    EXPECT_EQ(fromMatrix.GetOrigin(), zeroVec3);
}

TEST(RotationConvert, AnglesMat4AndAngularVelocity) {
    const vxAngles angles(25, -70, 40);
    const vxRotation r = angles.ToRotation();
    EXPECT_TRUE(r.ToMat3().Compare(angles.ToMat3(), 1e-5f));
    const vxAngles back = r.ToAngles();
    EXPECT_TRUE(back.Compare(angles, 2e-3f)) << back.ToString(4);

    // The 4x4 form is the transpose with no translation, even with an origin.
    vxRotation moved = r;
    moved.SetOrigin(vxVec3(10, 20, 30));
    const vxMat4 m4 = moved.ToMat4();
    EXPECT_EQ(m4, moved.ToMat3().ToMat4());
    EXPECT_EQ(m4[3], vxVec4(0, 0, 0, 1));
    EXPECT_EQ(m4[0][3], 0.0f);
    EXPECT_EQ(m4[1][0], moved.ToMat3()[0][1]);

    const vxRotation spin(zeroVec3, vxVec3(0, 1, 0), 180);
    EXPECT_EQ(spin.ToAngularVelocity(), vxVec3(0, 180.0f * vxMath::DegToRad, 0));
}
