// Random box and point turns through generated maps of axial brushes, checked by scanning the
// turn in fine steps with the position test: no pose before the reported angle overlaps
// anything, the end pose is free, and a stop short of the full angle (nearly always) lies within
// the clip band of something.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/math/Rotation.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/TestCommon.h"

namespace {

constexpr double PI = 3.14159265358979323846;

vxVec3 Turned(const vxVec3& p, const vxVec3& origin, const vxMat3& m) {
    const vxVec3 v = p - origin;
    return origin + m[0] * v.x + m[1] * v.y + m[2] * v.z;
}

class RotationOracleTest : public ::testing::TestWithParam<unsigned>, public vxCollisionTest {
protected:
    int Overlaps(const vxVec3& position, const vxTraceModel* trm, const vxMat3& axis) {
        return collisionModelManager->Contents(position, trm, axis, -1, 0, zeroVec3, mat3Identity);
    }
};

TEST_P(RotationOracleTest, TurnsAgreeWithAFineScanOfPositions) {
    std::mt19937 rng(GetParam());
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    std::string text;
    std::vector<vxBounds> brushes;
    for (int i = 0; i < 60; i++) {
        vxVec3 mins, maxs;
        for (int k = 0; k < 3; k++) {
            mins[k] = static_cast<float>(uniform(-512, 480));
            maxs[k] = mins[k] + static_cast<float>(uniform(16, 256));
        }
        text += BoxBrush(mins, maxs);
        brushes.push_back(vxBounds(mins, maxs));
    }
    auto map =
        ParseMapText("rotoracle" + std::to_string(GetParam()), MapText({Entity("\"classname\" \"worldspawn\"", text)}));
    ASSERT_TRUE(map);
    collisionModelManager->LoadMap(map.get());

    int hits = 0;
    int farStops = 0;
    for (int n = 0; n < 200; n++) {
        const bool point = n % 3 == 0;
        vxVec3 lo(0, 0, 0), hi(0, 0, 0);
        if (!point) {
            for (int k = 0; k < 3; k++) {
                lo[k] = static_cast<float>(-uniform(2, 20));
                hi[k] = static_cast<float>(uniform(2, 20));
            }
        }
        const vxTraceModel trm = BoxTrm(lo, hi);
        const vxTraceModel* shape = point ? nullptr : &trm;
        // The box grown by a little more than the clip band's reach along an edge normal.
        const vxTraceModel grown = BoxTrm(lo - vxVec3(0.6f, 0.6f, 0.6f), hi + vxVec3(0.6f, 0.6f, 0.6f));
        // Start a little way off a face of some brush, so that most turns meet something.
        vxVec3 start;
        do {
            const vxBounds& b = brushes[uniform(0, static_cast<int>(brushes.size()) - 1)];
            for (int k = 0; k < 3; k++) {
                start[k] = static_cast<float>(real(b[0][k], b[1][k]));
            }
            const int k = uniform(0, 2);
            const float gap = static_cast<float>(real(1, 24));
            start[k] = uniform(0, 1) ? b[1][k] - lo[k] + gap : b[0][k] - hi[k] - gap;
        } while (Overlaps(start, &grown, mat3Identity));
        vxVec3 axis(static_cast<float>(real(-1, 1)), static_cast<float>(real(-1, 1)), static_cast<float>(real(-1, 1)));
        axis.Normalize();
        // Points swing on long arms, boxes turn near themselves; some turns take several parts.
        const double arm = point ? real(40, 400) : real(0, 60);
        vxVec3 offset(static_cast<float>(real(-1, 1)), static_cast<float>(real(-1, 1)),
                      static_cast<float>(real(-1, 1)));
        offset = offset - axis * (offset * axis);
        offset.Normalize();
        const vxVec3 origin = start + offset * static_cast<float>(arm);
        const float angle = static_cast<float>(n % 5 == 4 ? (n % 2 ? 400.0 : -250.0) : real(-170, 170));
        const vxRotation rotation(origin, axis, angle);

        vxTraceResult tr;
        collisionModelManager->Rotation(&tr, start, rotation, shape, mat3Identity, -1, 0, zeroVec3, mat3Identity);
        const float stopAngle = angle * tr.fraction;
        SCOPED_TRACE(testing::Message() << "turn " << n << (point ? " point" : " box") << " angle " << angle
                                        << " fraction " << tr.fraction << " type " << tr.c.type);

        // Nothing is passed: every pose up to the stop is free. Steps move no point by more
        // than about a unit; one full turn covers every pose of a longer one.
        const double reach = arm + (hi - lo).Length();
        const double stepDeg = std::min(0.5, 180.0 / PI / std::max(reach, 1.0));
        const double scanned = std::min(std::fabs(stopAngle), 360.0f);
        for (double a = 0.0; a < scanned - stepDeg; a += stepDeg) {
            const vxMat3 m =
                vxRotation(origin, axis, angle < 0 ? static_cast<float>(-a) : static_cast<float>(a)).ToMat3();
            if (Overlaps(Turned(start, origin, m), shape, m)) {
                ADD_FAILURE() << "overlap at " << a << " degrees before the stop";
                break;
            }
        }
        // The end pose is free and is the start turned by the stopping angle.
        const vxMat3 stop = vxRotation(origin, axis, stopAngle).ToMat3();
        EXPECT_LT((tr.endpos - Turned(start, origin, stop)).Length(), 1e-2f);
        EXPECT_EQ(Overlaps(tr.endpos, shape, tr.endAxis), 0);
        if (!point) {
            EXPECT_TRUE(tr.endAxis.Compare(stop, 1e-4f));
        }
        // A stop short of the full turn is within the clip band of what it touched.
        if (tr.fraction < 1.0f) {
            hits++;
            // Edge against edge near the ends of the segments can stop a few units early; that
            // is safe, and kept rare.
            farStops += Overlaps(tr.endpos, &grown, tr.endAxis) == 0;
            EXPECT_NEAR(tr.c.normal.Length(), 1.0f, 1e-3f);
        }
    }
    EXPECT_GT(hits, 50);  // the turns must mostly meet something to prove anything
    EXPECT_LE(farStops * 50, hits);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RotationOracleTest, ::testing::Range(1u, 7u));

}  // namespace
