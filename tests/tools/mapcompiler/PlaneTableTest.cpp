// The plane table and the map planes' repair.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/tools/mapcompiler/DmapTestSupport.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/MapLoad.h"
#include "tools/mapcompiler/PlaneTable.h"

namespace {

int Add(vxPlaneTable& table, float a, float b, float c, float d) {
    return table.FindOrAddPlane(vxPlane(a, b, c, d), 0.00001f, 0.01f);
}

TEST(PlaneTable, ANegativeAxisIsStoredSecondAndItsTwinFirst) {
    vxPlaneTable table;
    EXPECT_EQ(Add(table, -1, 0, 0, 5), 1);
    ASSERT_EQ(table.Num(), 2);
    EXPECT_EQ(table[0], vxPlane(1, 0, 0, -5));
    EXPECT_EQ(table[1], vxPlane(-1, 0, 0, 5));
    EXPECT_EQ(Add(table, 1, 0, 0, -5), 0);
    // Not axial: the plane itself first.
    EXPECT_EQ(Add(table, -0.6f, -0.8f, 0, 3), 2);
    EXPECT_EQ(table[3], vxPlane(0.6f, 0.8f, 0, -3));
}

TEST(PlaneTable, EqualWithinTheEpsilonsAcrossBucketBorders) {
    vxPlaneTable table;
    const int eight = Add(table, 0, 0, 1, -8.0f);
    EXPECT_EQ(Add(table, 0, 0, 1, -7.995f), eight);  // key 0 against key 1
    EXPECT_EQ(Add(table, 0, 0, 1, -8.009f), eight);
    EXPECT_NE(Add(table, 0, 0, 1, -8.02f), eight);
    const int zero = Add(table, 1, 0, 0, 0);
    EXPECT_EQ(Add(table, 1, 0, 0, 0.01f), zero);        // inclusive
    const int sixteen = Add(table, 0, 0, 1, -16.005f);  // key 2 against key 1
    EXPECT_EQ(Add(table, 0, 0, 1, -15.999f), sixteen);

    const int tilted = Add(table, 0.6f, 0.8f, 0, -100);
    EXPECT_EQ(Add(table, 0.60001f, 0.8f, 0, -100), tilted);
    EXPECT_NE(Add(table, 0.60002f, 0.8f, 0, -100), tilted);
    // The opposite plane is found under the same key.
    EXPECT_EQ(Add(table, -0.6f, -0.8f, 0, 100), tilted + 1);
}

// The distance-cell search returns what the walk of the distance chains returns, also where
// several stored planes are equal to the one looked up.
TEST(PlaneTable, TheCellSearchPicksWhatTheChainsPick) {
    vxPlaneTable table;
    std::mt19937 random(3);
    std::uniform_int_distribution<int> pickD(-40, 40);
    std::uniform_real_distribution<float> jitter(-0.012f, 0.012f);
    std::uniform_int_distribution<int> pickNormal(0, 3);
    const vxPlane normals[4] = {vxPlane(1, 0, 0, 0), vxPlane(0, -1, 0, 0), vxPlane(0.6f, 0.8f, 0, 0),
                                vxPlane(0.6f, 0.79999f, 0, 0)};
    for (int i = 0; i < 20000; i++) {
        vxPlane p = normals[pickNormal(random)];
        p.d = pickD(random) * 4.0f + jitter(random);
        const int chains = table.FindByChains(p, vxPlaneTable::HashKey(p), 0.00001f, 0.01f);
        const int found = table.FindOrAddPlane(p, 0.00001f, 0.01f);
        if (chains >= 0) {
            ASSERT_EQ(found, chains) << i;
        } else {
            ASSERT_GE(found, table.Num() - 2) << i;
        }
    }
    // Distances the cells do not cover go by the chains alone.
    EXPECT_EQ(Add(table, 1, 0, 0, 1e20f), Add(table, 1, 0, 0, 1e20f));
    const int nan = Add(table, 1, 0, 0, std::nanf(""));
    EXPECT_NE(Add(table, 1, 0, 0, std::nanf("")), nan);
}

TEST(PlaneTable, ClearingKeepsTheGrowthStep) {
    vxPlaneTable table;
    table.SetGranularity(1024);
    Add(table, 1, 0, 0, 0);
    table.Clear();
    EXPECT_EQ(table.Num(), 0);
    EXPECT_EQ(table.GetGranularity(), 1024);
    EXPECT_EQ(Add(table, 1, 0, 0, 0), 0);
}

struct repairCase_t {
    vxPlane in;
    vxPlane stored;  // what the returned number holds
    bool repaired;
};

TEST_F(DmapTest, MapPlanesAreRepairedBeforeTheyAreNumbered) {
    const repairCase_t cases[] = {
        // Two zero components: the exact unit axis, d rounded within 0.01.
        {vxPlane(0, 0, 0.9999f, -64.004f), vxPlane(0, 0, 1, -64), true},
        {vxPlane(0, -0.5f, 0, 10.003f), vxPlane(0, -1, 0, 10), true},
        {vxPlane(0, 0, 0, 3), vxPlane(0, 0, -1, 3), true},
        // Already exact: d kept as it is.
        {vxPlane(0, 0, 1, -64.004f), vxPlane(0, 0, 1, -64.004f), false},
        // A unit component beside a non-zero one: the others become zero.
        {vxPlane(1, 0.001f, 0, -32.002f), vxPlane(1, 0, 0, -32), true},
        {vxPlane(0.001f, -1, 0.002f, 7.5f), vxPlane(0, -1, 0, 7.5f), true},
        // Changed, but d too far from a whole number to round.
        {vxPlane(0, 0, 0.5f, -64.02f), vxPlane(0, 0, 1, -64.02f), true},
        // Nothing to repair.
        {vxPlane(0.6f, 0.8f, 0, -1.004f), vxPlane(0.6f, 0.8f, 0, -1.004f), false},
    };
    for (const repairCase_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.a << " " << c.in.b << " " << c.in.c << " " << c.in.d);
        dmapGlobals.planes.Clear();
        bool repaired = false;
        const int n = FindOrAddMapPlane(c.in, &repaired);
        EXPECT_EQ(dmapGlobals.planes[n], c.stored);
        EXPECT_EQ(repaired, c.repaired);
    }
    // The flag is never cleared, and may be left out.
    bool repaired = true;
    FindOrAddMapPlane(vxPlane(1, 0, 0, 0), &repaired);
    EXPECT_TRUE(repaired);
    EXPECT_GE(FindOrAddMapPlane(vxPlane(0, 0, 0.5f, 0)), 0);
}

}  // namespace
