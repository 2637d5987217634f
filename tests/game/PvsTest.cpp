// The game PVS over small portal worlds built in code: the area table against straight lines
// sampled through random room grids, the statistics lines, the pool of current sets and its
// handles, connectivity through closed portals, the boundary-plane limit and debug drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "game/Pvs.h"
#include "tests/game/GameTestSupport.h"
#include "tests/game/PortalWorldDouble.h"

namespace {

const float ROOM = 100.0f;

class PvsTest : public testing::Test {
protected:
    PvsTest() : installedGame(gameLocal, &game), installedWorld(gameRenderWorld, &world) {}

    // Rooms 0..n-1 along x, each joined to the next through its whole wall.
    void BuildChain(int n) {
        for (int i = 0; i < n; i++) {
            world.AddArea(vxBounds(vxVec3(ROOM * i, 0, 0), vxVec3(ROOM * (i + 1), ROOM, ROOM)));
        }
        for (int i = 0; i + 1 < n; i++) {
            world.AddWallPortal(i, i + 1, 0, ROOM * (i + 1), 0, ROOM, 0, ROOM);
        }
    }

    // The areas a set holds, in order.
    std::vector<int> Areas(vxPVSHandle h) {
        std::vector<int> out;
        for (int j = 0; j < world.NumAreas(); j++) {
            if (pvs.InCurrentPVS(h, j)) {
                out.push_back(j);
            }
        }
        return out;
    }

    std::vector<int> SetFrom(int area, vxPVSType type) {
        const vxPVSHandle h = pvs.SetupCurrentPVSFromArea(area, type);
        std::vector<int> out = Areas(h);
        pvs.FreeCurrentPVS(h);
        return out;
    }

    // The area table's row: the all-portals-open set is a copy of it.
    std::vector<int> Row(int area) { return SetFrom(area, PVS_TYPE_ALL_PORTALS_OPEN); }

    template <class F>
    static std::string ErrorOf(F call) {
        try {
            call();
        } catch (const vxTestError& e) {
            return e.what();
        }
        return "";
    }

    // The printed statistics with the timing line's number replaced by "T".
    std::string Statistics() const {
        return std::regex_replace(game.printed, std::regex(" *[0-9]+ msec to calculate PVS"),
                                  "T msec to calculate PVS");
    }

    vxGameLocalDouble game;
    vxScopedGlobal<vxGameLocal> installedGame;
    vxPortalWorldDouble world;
    vxScopedGlobal<vxRenderWorld> installedWorld;
    vxPVS pvs;
};

std::vector<int> Range(int first, int end) {
    std::vector<int> v;
    for (int i = first; i < end; i++) {
        v.push_back(i);
    }
    return v;
}

TEST_F(PvsTest, StraightChainSeesItsWholeLengthAndPrintsItsStatistics) {
    BuildChain(3);
    pvs.Init();
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(Row(i), Range(0, 3)) << i;
    }
    // Two passages hold bits (0->1 into 1->2, and 2->1 into 1->0), 4 bytes each.
    EXPECT_EQ(Statistics(),
              "    8 bytes passage memory used to build PVS\n"
              "T msec to calculate PVS\n"
              "    3 areas\n"
              "    4 portals\n"
              "    3 areas visible on average\n"
              "   12 bytes PVS data\n");
    EXPECT_TRUE(game.warnings.empty());
}

TEST_F(PvsTest, RowSizesAndKilobyteLines) {
    struct sizeCase_t {
        int rooms;
        int rowBytes;
        const char* passageLine;
        const char* dataLine;
    };
    // Rows are padded to whole words: 34 portal sides take 8 bytes, 98 take 16, 198 take 28.
    const sizeCase_t cases[] = {
        {2, 4, "    0 bytes passage memory used to build PVS\n", "    8 bytes PVS data\n"},
        {18, 4, "  256 bytes passage memory used to build PVS\n", "   72 bytes PVS data\n"},
        {33, 8, "  496 bytes passage memory used to build PVS\n", "  264 bytes PVS data\n"},
        {50, 8, "    1 KB passage memory used to build PVS\n", "  400 bytes PVS data\n"},
        {100, 16, "    5 KB passage memory used to build PVS\n", "    1 KB PVS data\n"},
    };
    for (const sizeCase_t& c : cases) {
        world = vxPortalWorldDouble();
        game.printed.clear();
        BuildChain(c.rooms);
        pvs.Init();
        EXPECT_EQ(pvs.AreaRowBytes(), c.rowBytes) << c.rooms;
        EXPECT_NE(game.printed.find(c.passageLine), std::string::npos) << c.rooms << "\n" << game.printed;
        EXPECT_NE(game.printed.find(c.dataLine), std::string::npos) << c.rooms << "\n" << game.printed;
        const std::string average = std::to_string(c.rooms) + " areas visible on average\n";
        EXPECT_NE(game.printed.find(average), std::string::npos) << c.rooms;
        EXPECT_EQ(Row(c.rooms - 1), Range(0, c.rooms));
    }
}

TEST_F(PvsTest, UBendHidesTheFarLegFromTheFirst) {
    // 0 1 2 along the bottom, 3 above 2, then 4 and 5 back along the top: no wall between the
    // legs has a portal.
    const int cells[6][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}};
    for (const auto& c : cells) {
        world.AddArea(
            vxBounds(vxVec3(ROOM * c[0], ROOM * c[1], 0), vxVec3(ROOM * (c[0] + 1), ROOM * (c[1] + 1), ROOM)));
    }
    world.AddWallPortal(0, 1, 0, 100, 0, 100, 0, 100);
    world.AddWallPortal(1, 2, 0, 200, 0, 100, 0, 100);
    world.AddWallPortal(2, 3, 1, 100, 200, 300, 0, 100);
    world.AddWallPortal(3, 4, 0, 200, 100, 200, 0, 100);
    world.AddWallPortal(4, 5, 0, 100, 100, 200, 0, 100);
    pvs.Init();
    const std::vector<int> row = Row(0);
    EXPECT_NE(std::find(row.begin(), row.end(), 2), row.end());
    EXPECT_EQ(std::find(row.begin(), row.end(), 4), row.end());
    EXPECT_EQ(std::find(row.begin(), row.end(), 5), row.end());
    const std::vector<int> farRow = Row(5);
    EXPECT_EQ(std::find(farRow.begin(), farRow.end(), 0), farRow.end());
}

TEST_F(PvsTest, OffsetWindowsHideWhatNoLinePassesThrough) {
    // Each portal faces the next, so the front test lets all through; only the passages see
    // that no straight line joins the first window and the third.
    for (int i = 0; i < 4; i++) {
        world.AddArea(vxBounds(vxVec3(ROOM * i, 0, 0), vxVec3(ROOM * (i + 1), ROOM, ROOM)));
    }
    world.AddWallPortal(0, 1, 0, 100, 0, 10, 0, 100);
    world.AddWallPortal(1, 2, 0, 200, 90, 100, 0, 100);
    world.AddWallPortal(2, 3, 0, 300, 0, 10, 0, 100);
    pvs.Init();
    EXPECT_EQ(Row(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Row(3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Row(1), Range(0, 4));
}

TEST_F(PvsTest, WindowWhoseBoxMeetsTheSightLinesButWhoseShapeDoesNot) {
    // Through the two small centred windows the lines reach y and z from 35 to 65 at x = 300;
    // the triangle's box overlaps that square, the triangle itself stays below and left of it.
    for (int i = 0; i < 4; i++) {
        world.AddArea(vxBounds(vxVec3(ROOM * i, 0, 0), vxVec3(ROOM * (i + 1), ROOM, ROOM)));
    }
    world.AddWallPortal(0, 1, 0, 100, 45, 55, 45, 55);
    world.AddWallPortal(1, 2, 0, 200, 45, 55, 45, 55);
    world.AddPortal(2, 3, {vxVec3(300, 0, 0), vxVec3(300, 70, 0), vxVec3(300, 0, 40)});
    pvs.Init();
    EXPECT_EQ(Row(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Row(1), Range(0, 4));
}

// Random room grids: every pair of areas joined by a straight line through portal windows is
// in the table, and the table never holds an area its source cannot reach.
TEST_F(PvsTest, TableHoldsEverySampledSightLineAndStaysInsideConnectivity) {
    const int W = 4;
    const int H = 4;
    for (unsigned seed = 1; seed <= 6; seed++) {
        world = vxPortalWorldDouble();
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                world.AddArea(vxBounds(vxVec3(ROOM * x, ROOM * y, 0), vxVec3(ROOM * (x + 1), ROOM * (y + 1), ROOM)));
            }
        }
        struct window_t {
            bool open;
            float lo, hi, zLo, zHi;
        };
        // walls[axis][x][y]: axis 0 between (x - 1, y) and (x, y), axis 1 between (x, y - 1) and (x, y).
        window_t walls[2][W + 1][H + 1] = {};
        std::vector<std::vector<int>> links(W * H);
        for (int axis = 0; axis < 2; axis++) {
            for (int x = 0; x < W; x++) {
                for (int y = 0; y < H; y++) {
                    if ((axis == 0 && x == 0) || (axis == 1 && y == 0) || unit(rng) < 0.35f) {
                        continue;
                    }
                    window_t& w = walls[axis][x][y];
                    w.open = true;
                    w.lo = 60.0f * unit(rng);
                    w.hi = w.lo + 20.0f + (ROOM - w.lo - 20.0f) * unit(rng);
                    w.zLo = 60.0f * unit(rng);
                    w.zHi = w.zLo + 20.0f + (ROOM - w.zLo - 20.0f) * unit(rng);
                    const int a2 = y * W + x;
                    const int a1 = axis == 0 ? a2 - 1 : a2 - W;
                    const float at = axis == 0 ? ROOM * x : ROOM * y;
                    const float base = axis == 0 ? ROOM * y : ROOM * x;
                    world.AddWallPortal(a1, a2, axis, at, base + w.lo, base + w.hi, w.zLo, w.zHi);
                    links[a1].push_back(a2);
                    links[a2].push_back(a1);
                }
            }
        }
        pvs.Init();

        for (int a = 0; a < W * H; a++) {
            std::vector<bool> reached(W * H, false);
            std::vector<int> queue = {a};
            reached[a] = true;
            for (size_t q = 0; q < queue.size(); q++) {
                for (int b : links[queue[q]]) {
                    if (!reached[b]) {
                        reached[b] = true;
                        queue.push_back(b);
                    }
                }
            }
            for (int b : Row(a)) {
                EXPECT_TRUE(reached[b]) << "seed " << seed << ": " << a << " sees unreachable " << b;
            }
        }

        int linesChecked = 0;
        for (int sample = 0; sample < 20000; sample++) {
            // From a point in a room through a random point of one of the grid's windows, on
            // to a random length, so that most lines pass a window or more.
            const int axis = unit(rng) < 0.5f ? 0 : 1;
            const int wx = static_cast<int>(unit(rng) * W) % W;
            const int wy = static_cast<int>(unit(rng) * H) % H;
            const window_t& through = walls[axis][wx][wy];
            if (!through.open) {
                continue;
            }
            // The start lies in the room before the window.
            const float sx = axis == 0 ? ROOM * (wx - 1) : ROOM * wx;
            const float sy = axis == 0 ? ROOM * wy : ROOM * (wy - 1);
            const vxVec3 start(sx + 1.0f + 98.0f * unit(rng), sy + 1.0f + 98.0f * unit(rng), 1.0f + 98.0f * unit(rng));
            const float along = through.lo + (through.hi - through.lo) * unit(rng);
            const float z = through.zLo + (through.zHi - through.zLo) * unit(rng);
            const vxVec3 windowPoint =
                axis == 0 ? vxVec3(ROOM * wx, ROOM * wy + along, z) : vxVec3(ROOM * wx + along, ROOM * wy, z);
            // Cut short where the line would leave the grid.
            const vxVec3 dir = windowPoint - start;
            float scale = 1.1f + 6.0f * unit(rng);
            const float limits[3] = {W * ROOM, H * ROOM, ROOM};
            for (int k = 0; k < 3; k++) {
                if (dir[k] > 0.0f) {
                    scale = std::min(scale, (limits[k] - 1.0f - start[k]) / dir[k]);
                } else if (dir[k] < 0.0f) {
                    scale = std::min(scale, (1.0f - start[k]) / dir[k]);
                }
            }
            const vxVec3 end = start + dir * scale;
            // Crossings of the grid's walls along the line, in order.
            struct crossing_t {
                float t;
                int axis;
                int index;
            };
            std::vector<crossing_t> crossings;
            for (int axis = 0; axis < 2; axis++) {
                const float s = start[axis];
                const float e = end[axis];
                for (int k = 1; k < (axis == 0 ? W : H); k++) {
                    const float at = ROOM * k;
                    if ((s < at) != (e < at)) {
                        crossings.push_back({(at - s) / (e - s), axis, k});
                    }
                }
            }
            std::sort(crossings.begin(), crossings.end(),
                      [](const crossing_t& l, const crossing_t& r) { return l.t < r.t; });
            bool clear = true;
            for (size_t c = 0; c < crossings.size() && clear; c++) {
                if (c + 1 < crossings.size() && crossings[c + 1].t - crossings[c].t < 0.01f) {
                    clear = false;  // through a corner
                    break;
                }
                const vxVec3 p = start + (end - start) * crossings[c].t;
                const int other = 1 - crossings[c].axis;
                const int cell = std::min(static_cast<int>(p[other] / ROOM), (other == 0 ? W : H) - 1);
                const window_t& w =
                    crossings[c].axis == 0 ? walls[0][crossings[c].index][cell] : walls[1][cell][crossings[c].index];
                const float along = p[other] - ROOM * cell;
                clear =
                    w.open && along > w.lo + 0.5f && along < w.hi - 0.5f && p.z > w.zLo + 0.5f && p.z < w.zHi - 0.5f;
            }
            if (!clear) {
                continue;
            }
            const int from = world.PointInArea(start);
            const int to = world.PointInArea(end);
            const std::vector<int> row = Row(from);
            EXPECT_NE(std::find(row.begin(), row.end(), to), row.end())
                << "seed " << seed << ": " << from << " does not see " << to;
            linesChecked += crossings.size() >= 2 ? 1 : 0;
        }
        EXPECT_GT(linesChecked, 100) << seed;
    }
}

TEST_F(PvsTest, AreasWithoutPortals) {
    for (int i = 0; i < 3; i++) {
        world.AddArea(vxBounds(vxVec3(ROOM * i, 0, 0), vxVec3(ROOM * i + 50, 50, 50)));
    }
    pvs.Init();
    EXPECT_EQ(Statistics(),
              "    0 bytes passage memory used to build PVS\n"
              "T msec to calculate PVS\n"
              "    3 areas\n"
              "    0 portals\n"
              "    0 areas visible on average\n"
              "   12 bytes PVS data\n");
    EXPECT_EQ(SetFrom(1, PVS_TYPE_NORMAL), (std::vector<int>{1}));
    EXPECT_EQ(SetFrom(1, PVS_TYPE_CONNECTED_AREAS), (std::vector<int>{1}));
    // The table stays all ones, the spare bits too.
    const vxPVSHandle h = pvs.SetupCurrentPVSFromArea(2, PVS_TYPE_ALL_PORTALS_OPEN);
    const uint8_t* bits = pvs.CurrentBits(h);
    ASSERT_NE(bits, nullptr);
    for (int b = 0; b < pvs.AreaRowBytes(); b++) {
        EXPECT_EQ(bits[b], 0xFF) << b;
    }
    pvs.FreeCurrentPVS(h);
}

TEST_F(PvsTest, AreaWithoutPortalsInAMapWithPortalsSeesOnlyItself) {
    BuildChain(2);
    world.AddArea(vxBounds(vxVec3(0, 500, 0), vxVec3(100, 600, 100)));
    pvs.Init();
    EXPECT_EQ(Row(2), (std::vector<int>{2}));
    EXPECT_EQ(Row(0), (std::vector<int>{0, 1}));
    EXPECT_NE(game.printed.find("    1 areas visible on average\n"), std::string::npos) << game.printed;
}

TEST_F(PvsTest, MapWithoutAreasPrintsNothingAndAnswersEmptySets) {
    world.AddArea(vxBounds(vxVec3(0, 0, 0), vxVec3(100, 100, 100)));
    pvs.Init();
    // The next map has no areas at all.
    world = vxPortalWorldDouble();
    game.printed.clear();
    pvs.Init();
    EXPECT_EQ(game.printed, "");
    std::vector<vxPVSHandle> handles;
    for (int i = 0; i < MAX_CURRENT_PVS; i++) {
        handles.push_back(i % 2 ? pvs.SetupCurrentPVSFromPoint(vxVec3(1, 1, 1))
                                : pvs.SetupCurrentPVSFromArea(0, PVS_TYPE_CONNECTED_AREAS));
        EXPECT_FALSE(pvs.InCurrentPVS(handles.back(), 0));
        EXPECT_FALSE(pvs.CheckAreasForPortalSky(handles.back(), vxVec3(1, 1, 1)));
    }
    EXPECT_EQ(ErrorOf([&] { pvs.SetupCurrentPVSFromArea(0); }), "vxPVS::AllocCurrentPVS: no free PVS left");
    pvs.FreeCurrentPVS(handles[7]);
    const vxPVSHandle merged = pvs.MergeCurrentPVS(handles[0], handles[1]);
    EXPECT_FALSE(pvs.InCurrentPVS(merged, 0));
    pvs.FreeCurrentPVS(merged);
    for (int i = 0; i < 7; i++) {
        pvs.FreeCurrentPVS(handles[i]);
    }
}

TEST_F(PvsTest, PoolOfEightSlotsAndItsHandles) {
    BuildChain(3);
    pvs.Init();
    // Outside the map: a slot is still taken and the set is empty.
    const vxPVSHandle outside = pvs.SetupCurrentPVSFromPoint(vxVec3(-50, 50, 50));
    EXPECT_EQ(outside.i, 0);
    EXPECT_EQ(outside.h, 0xFFFFFFFFu);
    EXPECT_TRUE(Areas(outside).empty());
    const vxPVSHandle beyond = pvs.SetupCurrentPVSFromArea(3);
    EXPECT_TRUE(Areas(beyond).empty());

    const vxPVSHandle one = pvs.SetupCurrentPVSFromArea(2);
    EXPECT_EQ(one.i, 2);
    EXPECT_EQ(one.h, 2u);
    const int list12[] = {1, 2};
    const int list3[] = {3};
    const vxPVSHandle pair = pvs.SetupCurrentPVSFromAreas(list12, 2);
    const vxPVSHandle single = pvs.SetupCurrentPVSFromAreas(list3, 1);
    // Different lists with the same xor share the hash in different slots.
    EXPECT_EQ(pair.h, 3u);
    EXPECT_EQ(single.h, 3u);
    EXPECT_NE(pair.i, single.i);
    EXPECT_TRUE(Areas(single).empty());

    const vxPVSHandle merged = pvs.MergeCurrentPVS(one, outside);
    EXPECT_EQ(merged.i, 5);
    EXPECT_EQ(merged.h, one.h ^ outside.h);
    EXPECT_EQ(Areas(merged), Range(0, 3));
    EXPECT_EQ(Areas(one), Range(0, 3));  // both stay allocated
    EXPECT_TRUE(Areas(outside).empty());

    pvs.SetupCurrentPVSFromArea(0);
    const vxPVSHandle eighth = pvs.SetupCurrentPVSFromArea(1);
    EXPECT_EQ(eighth.i, 7);
    EXPECT_EQ(ErrorOf([&] { pvs.SetupCurrentPVSFromArea(0); }), "vxPVS::AllocCurrentPVS: no free PVS left");

    // A freed slot is the first one taken again.
    pvs.FreeCurrentPVS(beyond);
    const vxPVSHandle again = pvs.SetupCurrentPVSFromArea(0);
    EXPECT_EQ(again.i, beyond.i);
}

TEST_F(PvsTest, InvalidHandlesAreGameErrors) {
    BuildChain(2);
    pvs.Init();
    const vxPVSHandle h = pvs.SetupCurrentPVSFromArea(1);
    const vxPVSHandle wrongHash = {h.i, h.h + 1};
    const vxPVSHandle badSlot = {8, 1};
    const vxPVSHandle none = {-1, 0};
    EXPECT_EQ(ErrorOf([&] { pvs.InCurrentPVS(wrongHash, 0); }), "vxPVS::InCurrentPVS: invalid handle");
    EXPECT_EQ(ErrorOf([&] { pvs.InCurrentPVS(badSlot, vxVec3(1, 1, 1)); }), "vxPVS::InCurrentPVS: invalid handle");
    EXPECT_EQ(ErrorOf([&] { pvs.MergeCurrentPVS(h, none); }), "vxPVS::MergeCurrentPVS: invalid handle");
    EXPECT_EQ(ErrorOf([&] { pvs.MergeCurrentPVS(badSlot, h); }), "vxPVS::MergeCurrentPVS: invalid handle");
    EXPECT_EQ(ErrorOf([&] { pvs.DrawCurrentPVS(wrongHash, vxVec3(1, 1, 1)); }),
              "vxPVS::DrawCurrentPVS: invalid handle");
    EXPECT_FALSE(pvs.CheckAreasForPortalSky(wrongHash, vxVec3(1, 1, 1)));
    EXPECT_EQ(ErrorOf([&] { pvs.FreeCurrentPVS(badSlot); }), "vxPVS::FreeCurrentPVS: invalid handle");

    pvs.FreeCurrentPVS(h);
    // A freed handle no longer passes, though its slot keeps the hash: a second free must not
    // release whatever set takes the slot next.
    EXPECT_EQ(ErrorOf([&] { pvs.FreeCurrentPVS(h); }), "vxPVS::FreeCurrentPVS: invalid handle");
    EXPECT_EQ(ErrorOf([&] { pvs.InCurrentPVS(h, 0); }), "vxPVS::InCurrentPVS: invalid handle");
    const vxPVSHandle other = pvs.SetupCurrentPVSFromArea(0);
    EXPECT_EQ(other.i, h.i);
    EXPECT_EQ(ErrorOf([&] { pvs.FreeCurrentPVS(h); }), "vxPVS::FreeCurrentPVS: invalid handle");
    EXPECT_TRUE(pvs.InCurrentPVS(other, 0));
    pvs.FreeCurrentPVS(other);
}

TEST_F(PvsTest, ClosedPortalsLimitNormalAndConnectedSetsOnly) {
    BuildChain(4);
    pvs.Init();
    const int between1And2 = 2;
    struct blockCase_t {
        int bits;
        std::vector<int> normal;
    };
    // Only the view-blocking bit closes the way; location and air blocking leave it open.
    const blockCase_t cases[] = {{0, {0, 1, 2, 3}},
                                 {PS_BLOCK_VIEW, {0, 1}},
                                 {PS_BLOCK_LOCATION | PS_BLOCK_AIR, {0, 1, 2, 3}},
                                 {PS_BLOCK_ALL, {0, 1}}};
    for (const blockCase_t& c : cases) {
        world.SetPortalState(between1And2, c.bits);
        EXPECT_EQ(SetFrom(0, PVS_TYPE_NORMAL), c.normal) << c.bits;
        EXPECT_EQ(SetFrom(0, PVS_TYPE_CONNECTED_AREAS), c.normal) << c.bits;
        EXPECT_EQ(SetFrom(0, PVS_TYPE_ALL_PORTALS_OPEN), Range(0, 4)) << c.bits;
    }
    // Marks gather over the sources of one set-up: from both ends everything is connected.
    world.SetPortalState(between1And2, PS_BLOCK_VIEW);
    const int ends[] = {0, 3};
    const vxPVSHandle h = pvs.SetupCurrentPVSFromAreas(ends, 2);
    EXPECT_EQ(Areas(h), Range(0, 4));
    pvs.FreeCurrentPVS(h);
    const vxPVSHandle b = pvs.SetupCurrentPVSFromBounds(vxBounds(vxVec3(10, 10, 10), vxVec3(150, 20, 20)));
    EXPECT_EQ(b.h, 0u ^ 1u);
    EXPECT_EQ(Areas(b), (std::vector<int>{0, 1}));
    pvs.FreeCurrentPVS(b);
}

TEST_F(PvsTest, InCurrentPVSByPointBoundsAreaAndList) {
    // 0 and 1 joined, 2 alone.
    BuildChain(2);
    world.AddArea(vxBounds(vxVec3(0, 500, 0), vxVec3(100, 600, 100)));
    pvs.Init();
    const vxPVSHandle h = pvs.SetupCurrentPVSFromArea(0);
    EXPECT_TRUE(pvs.InCurrentPVS(h, vxVec3(150, 50, 50)));
    EXPECT_FALSE(pvs.InCurrentPVS(h, vxVec3(50, 550, 50)));
    EXPECT_FALSE(pvs.InCurrentPVS(h, vxVec3(-50, 50, 50)));
    EXPECT_TRUE(pvs.InCurrentPVS(h, vxBounds(vxVec3(50, 90, 10), vxVec3(60, 550, 20))));
    EXPECT_FALSE(pvs.InCurrentPVS(h, vxBounds(vxVec3(10, 510, 10), vxVec3(20, 520, 20))));
    EXPECT_FALSE(pvs.InCurrentPVS(h, vxBounds(vxVec3(-90, 0, 0), vxVec3(-10, 10, 10))));
    EXPECT_TRUE(pvs.InCurrentPVS(h, 1));
    EXPECT_FALSE(pvs.InCurrentPVS(h, 2));
    EXPECT_FALSE(pvs.InCurrentPVS(h, -1));
    EXPECT_FALSE(pvs.InCurrentPVS(h, 3));
    const int list[] = {-1, 7, 2, 1};
    EXPECT_TRUE(pvs.InCurrentPVS(h, list, 4));
    EXPECT_FALSE(pvs.InCurrentPVS(h, list, 3));
    EXPECT_FALSE(pvs.InCurrentPVS(h, list, 0));
    pvs.FreeCurrentPVS(h);
    // Later areas of a set-up list out of range are left out.
    const int setupList[] = {2, 99, -5};
    const vxPVSHandle l = pvs.SetupCurrentPVSFromAreas(setupList, 3);
    EXPECT_EQ(Areas(l), (std::vector<int>{2}));
    pvs.FreeCurrentPVS(l);
}

TEST_F(PvsTest, PassageBoundariesStopAt128OnePerEdge) {
    struct boundCase_t {
        int points;
        bool warned;
    };
    // Two windings of n edges give 2n planes when each edge gives one: 128 fit, 140 do not.
    const boundCase_t cases[] = {{64, false}, {70, true}};
    for (const boundCase_t& c : cases) {
        world = vxPortalWorldDouble();
        game.warnings.clear();
        for (int i = 0; i < 3; i++) {
            world.AddArea(vxBounds(vxVec3(ROOM * i, -100, -100), vxVec3(ROOM * (i + 1), 100, 100)));
        }
        // Turned half a step apart so that no two planes coincide.
        world.AddDiscPortal(0, 1, 100, 0, 0, 60, c.points, 0.0f);
        world.AddDiscPortal(1, 2, 200, 0, 0, 20, c.points, 3.14159265f / c.points);
        pvs.Init();
        EXPECT_EQ(!game.warnings.empty(), c.warned) << c.points;
        for (const std::string& w : game.warnings) {
            EXPECT_EQ(w, "max passage boundaries.");
        }
        EXPECT_EQ(Row(0), Range(0, 3)) << c.points;
    }
}

TEST_F(PvsTest, LargeWindingsAreClippedNotDropped) {
    // The last portal has more points than a fixed winding holds and is cut by the passage
    // planes of the small windows before it; the line along the axis still passes.
    for (int i = 0; i < 4; i++) {
        world.AddArea(vxBounds(vxVec3(ROOM * i, -100, -100), vxVec3(ROOM * (i + 1), 100, 100)));
    }
    world.AddDiscPortal(0, 1, 100, 0, 0, 10, 4, 0.3f);
    world.AddDiscPortal(1, 2, 200, 0, 0, 10, 4, 0.7f);
    world.AddDiscPortal(2, 3, 300, 0, 0, 90, 80, 0.0f);
    pvs.Init();
    EXPECT_EQ(Row(0), Range(0, 4));
}

TEST_F(PvsTest, DrawingAndPortalSky) {
    BuildChain(3);
    world.AddArea(vxBounds(vxVec3(0, 500, 0), vxVec3(100, 600, 100)));
    pvs.Init();
    pvs.DrawPVS(vxVec3(50, 50, 50));
    // Area 0 has one portal, 1 two, 2 one: four points each.
    ASSERT_EQ(world.lines.size(), 16u);
    const vxVec4 red(1, 0, 0, 1);
    const vxVec4 cyan(0, 1, 1, 1);
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(world.lines[i].color.Compare(red));
        // Lifted 4 towards area 0, off the wall at x = 100.
        EXPECT_FLOAT_EQ(world.lines[i].start.x, 96.0f);
        EXPECT_EQ(world.lines[i].lifetime, 0);
        EXPECT_FALSE(world.lines[i].depthTest);
    }
    for (size_t i = 4; i < world.lines.size(); i++) {
        EXPECT_TRUE(world.lines[i].color.Compare(cyan));
    }
    EXPECT_TRUE(world.lines[3].end.Compare(world.lines[0].start));
    // The drawing's set was freed: all eight slots are there to take.
    std::vector<vxPVSHandle> held;
    for (int i = 0; i < MAX_CURRENT_PVS; i++) {
        held.push_back(pvs.SetupCurrentPVSFromArea(0));
    }
    for (const vxPVSHandle& h : held) {
        pvs.FreeCurrentPVS(h);
    }

    world.lines.clear();
    pvs.DrawPVS(vxVec3(50, 5000, 50));
    pvs.DrawPVS(vxBounds(vxVec3(-90, 0, 0), vxVec3(-10, 10, 10)));
    EXPECT_TRUE(world.lines.empty());
    pvs.DrawPVS(vxBounds(vxVec3(90, 10, 10), vxVec3(110, 20, 20)));
    ASSERT_EQ(world.lines.size(), 16u);
    for (int i = 0; i < 12; i++) {
        EXPECT_TRUE(world.lines[i].color.Compare(red)) << i;
    }

    world.lines.clear();
    const vxPVSHandle h = pvs.SetupCurrentPVSFromArea(2);
    pvs.DrawCurrentPVS(h, vxVec3(250, 50, 50));
    EXPECT_EQ(world.lines.size(), 16u);
    EXPECT_TRUE(pvs.InCurrentPVS(h, 2));  // still allocated

    EXPECT_FALSE(pvs.CheckAreasForPortalSky(h, vxVec3(250, 50, 50)));
    world.portalSkyAreas = {3};
    EXPECT_FALSE(pvs.CheckAreasForPortalSky(h, vxVec3(250, 50, 50)));
    world.portalSkyAreas = {0};
    EXPECT_TRUE(pvs.CheckAreasForPortalSky(h, vxVec3(250, 50, 50)));
    EXPECT_FALSE(pvs.CheckAreasForPortalSky(h, vxVec3(-50, 50, 50)));
    pvs.FreeCurrentPVS(h);
}

}  // namespace
