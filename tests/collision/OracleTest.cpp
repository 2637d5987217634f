// Random box and point sweeps through generated maps of axial brushes, checked against a
// brute-force sweep of the brushes in double: we never pass the first contact, fall short of it
// no further than the clip distance explains, and never end overlapping anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/TestCommon.h"

namespace {

struct Box {
    double mins[3], maxs[3];
};

// First time in [0, 1] at which a box of the given extent moving from a to b touches any brush.
double OracleFraction(const std::vector<Box>& brushes, const double lo[3], const double hi[3], const double a[3],
                      const double b[3]) {
    double best = 1.0;
    for (const Box& br : brushes) {
        double enter = -1e300, exit = 1e300;
        bool miss = false;
        for (int i = 0; i < 3 && !miss; i++) {
            const double mn = br.mins[i] - hi[i];
            const double mx = br.maxs[i] - lo[i];
            const double d = b[i] - a[i];
            if (d == 0.0) {
                miss = a[i] <= mn || a[i] >= mx;
                continue;
            }
            double t0 = (mn - a[i]) / d, t1 = (mx - a[i]) / d;
            if (t0 > t1) {
                std::swap(t0, t1);
            }
            enter = std::max(enter, t0);
            exit = std::min(exit, t1);
        }
        if (!miss && enter < exit && enter >= 0.0 && enter < best) {
            best = enter;
        }
    }
    return best;
}

// Distance from the box placed at p to the nearest brush: negative when they overlap.
double Separation(const std::vector<Box>& brushes, const double lo[3], const double hi[3], const double p[3]) {
    double best = 1e300;
    for (const Box& br : brushes) {
        double outside = 0.0, inside = -1e300;
        for (int i = 0; i < 3; i++) {
            const double mn = br.mins[i] - hi[i], mx = br.maxs[i] - lo[i];
            const double gap = std::max(mn - p[i], p[i] - mx);
            if (gap > 0.0) {
                outside += gap * gap;
            }
            inside = std::max(inside, gap);
        }
        best = std::min(best, outside > 0.0 ? std::sqrt(outside) : inside);
    }
    return best;
}

class OracleTest : public ::testing::TestWithParam<unsigned>, public vxCollisionTest {};

TEST_P(OracleTest, SweepsAgreeWithTheBruteForceSweep) {
    std::mt19937 rng(GetParam());
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<Box> brushes;
    std::string text;
    for (int i = 0; i < 40; i++) {
        Box b;
        for (int k = 0; k < 3; k++) {
            b.mins[k] = uniform(-512, 480);
            b.maxs[k] = b.mins[k] + uniform(16, 256);
        }
        brushes.push_back(b);
        text += BoxBrush(vxVec3(b.mins[0], b.mins[1], b.mins[2]), vxVec3(b.maxs[0], b.maxs[1], b.maxs[2]));
    }
    auto map = ParseMapText("oracle", MapText({Entity("\"classname\" \"worldspawn\"", text)}));
    ASSERT_TRUE(map);
    collisionModelManager->LoadMap(map.get());

    // A face stops a vertex 0.25 in front of it along its normal; an edge is pushed 0.25 along
    // its edge normal, up to sqrt(2) long at a right-angled edge. So the part of the move given up
    // measured along the contact normal stays within twice the clip distance.
    const double clipReach = 2.0 * CM_CLIP_EPSILON + 0.01;
    int hits = 0;
    for (int n = 0; n < 300; n++) {
        const bool point = n % 3 == 0;
        double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        if (!point) {
            for (int k = 0; k < 3; k++) {
                lo[k] = -uniform(2, 24);
                hi[k] = uniform(2, 24);
            }
        }
        double a[3], b[3];
        do {
            for (int k = 0; k < 3; k++) {
                a[k] = uniform(-600, 600) + uniform(0, 99) / 100.0;
            }
        } while (Separation(brushes, lo, hi, a) < 0.5);
        for (int k = 0; k < 3; k++) {
            b[k] = a[k] + uniform(-590, 590) + uniform(0, 99) / 100.0;
        }
        const vxTraceModel trm = BoxTrm(vxVec3(lo[0], lo[1], lo[2]), vxVec3(hi[0], hi[1], hi[2]));
        const vxVec3 start(a[0], a[1], a[2]), end(b[0], b[1], b[2]);
        double as[3] = {start.x, start.y, start.z}, bs[3] = {end.x, end.y, end.z};
        vxTraceResult tr;
        collisionModelManager->Translation(&tr, start, end, point ? nullptr : &trm, mat3Identity, -1, 0, zeroVec3,
                                           mat3Identity);
        const double oracle = OracleFraction(brushes, lo, hi, as, bs);
        hits += oracle < 1.0;
        SCOPED_TRACE(testing::Message() << "sweep " << n << (point ? " point" : " box") << " oracle " << oracle
                                        << " ours " << tr.fraction << " type " << tr.c.type << " normal "
                                        << tr.c.normal.x << " " << tr.c.normal.y << " " << tr.c.normal.z << " dir "
                                        << (bs[0] - as[0]) << " " << (bs[1] - as[1]) << " " << (bs[2] - as[2])
                                        << " feature " << tr.c.modelFeature);
        const double length = std::sqrt((bs[0] - as[0]) * (bs[0] - as[0]) + (bs[1] - as[1]) * (bs[1] - as[1]) +
                                        (bs[2] - as[2]) * (bs[2] - as[2]));
        EXPECT_LE(tr.fraction, oracle + 1e-4 / length);
        const double e[3] = {tr.endpos.x, tr.endpos.y, tr.endpos.z};
        const double separation = Separation(brushes, lo, hi, e);
        EXPECT_GE(separation, -1e-3);
        if (tr.fraction < oracle) {
            const double towards = std::fabs(
                ((bs[0] - as[0]) * tr.c.normal.x + (bs[1] - as[1]) * tr.c.normal.y + (bs[2] - as[2]) * tr.c.normal.z));
            EXPECT_LE((oracle - tr.fraction) * towards, clipReach);
        }
        if (!point) {
            EXPECT_EQ(collisionModelManager->Contents(tr.endpos, &trm, mat3Identity, -1, 0, zeroVec3, mat3Identity), 0);
        }
    }
    EXPECT_GT(hits, 50);  // the sweeps must mostly meet something to prove anything
}

INSTANTIATE_TEST_SUITE_P(Seeds, OracleTest, ::testing::Range(1u, 9u));

}  // namespace
