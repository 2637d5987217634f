// Routing against a plain Dijkstra on seeded block grids (also after evictions, area states and
// obstacles), the caches' keys, ages and ceiling, the ledge penalty, the reachability limit and
// the files whose areas routing cannot serve.
#include <algorithm>
#include <climits>
#include <functional>
#include <queue>
#include <vector>

#include "tests/game/ai/AASRuntimeTestSupport.h"

namespace {

// One step of a linear congruential generator on the caller's state: unsigned arithmetic wraps
// modulo 2^32, and the shift drops the low eight bits, whose periods are short. A seed therefore
// gives the same grid and goals on each run.
unsigned int NextRandom(unsigned int& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Seeded travel times; every reachability starts and ends at its areas' centres, so that each
// area passed costs exactly one unit inside it and the routing's times are plain sums.
vxAASFileLocal* OracleGrid(int blocks, int cells, unsigned int seed) {
    vxAASFileLocal* file = vxAASGenBuild(vxAASGenBlocks(blocks, blocks, cells, 64, 48, seed));
    unsigned int state = seed;
    for (int i = 1; i < file->Areas().Num(); i++) {
        for (vxAASReachability* reach = file->Areas()[i].reach; reach; reach = reach->next) {
            // Reachabilities generated at an area's edges are moved to the centres, so the
            // distance walked between two points inside an area does not enter the times that the
            // oracle has to predict.
            reach->start = file->Areas()[i].center;
            reach->end = file->Areas()[reach->toAreaNum].center;
            // The remainder is 0 to 39, so times run from 1 to 40 and no step is free.
            reach->travelTime = static_cast<unsigned short>(1 + NextRandom(state) % 40);
        }
    }
    return file;
}

// Holds the reference search that the runtime's answers are compared with. It reads the same
// loaded file as the runtime, so bits set by area states and obstacles count in both, but it keeps
// no caches: a stale cache in the runtime shows up as a difference.
class AASRoutingTest : public AASRuntimeTest {
protected:
    bool Usable(const vxAASReachability& reach, int flags) const {
        // One bit outside the allowed flags is enough to refuse. Only the area being left is
        // tested, not the one entered, so a goal whose own flags are not allowed can still be
        // reached.
        return !(reach.travelType & ~flags) && !(File().GetArea(reach.fromAreaNum).travelFlags & ~flags);
    }
    bool IsPortal(int areaNum) const { return File().GetArea(areaNum).cluster < 0; }

    // Dijkstra backwards from the goal. A step costs its travel time and one inside the area it
    // enters; leaving a portal area costs one more, as a cluster's flood restarts there.
    std::vector<int> Oracle(int goal, int flags) const {
        const int n = File().GetNumAreas();
        // Indexed by area number; INT_MAX marks an area not reached, which the comparison reads as
        // "no route".
        std::vector<int> dist(n, INT_MAX);
        using Item = std::pair<int, int>;
        // std::greater turns the queue into a min-heap; the distance comes first in the pair and
        // so decides the order.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
        dist[goal] = 0;
        open.push({0, goal});
        while (!open.empty()) {
            const Item top = open.top();
            open.pop();
            // Entries are not updated in the heap when a shorter way is found, only pushed again.
            // An entry whose distance no longer matches the table is such a leftover and is
            // skipped.
            if (top.first != dist[top.second]) {
                continue;
            }
            for (const vxAASReachability* r = File().GetArea(top.second).rev_reach; r; r = r->rev_next) {
                if (!Usable(*r, flags)) {
                    continue;
                }
                // A reachability of time 10 adds 11 when it leaves a plain area and 12 when it
                // leaves a portal.
                const int d = top.first + r->travelTime + 1 + (IsPortal(r->fromAreaNum) ? 1 : 0);
                if (d < dist[r->fromAreaNum]) {
                    dist[r->fromAreaNum] = d;
                    open.push({d, r->fromAreaNum});
                }
            }
        }
        return dist;
    }

    // Every start against the oracle; each answer followed to the goal adds up to its time.
    void ExpectRoutesMatchOracle(int goal, int flags) {
        // Needs a loaded file. The oracle runs once per goal, since its backward search gives the
        // distance from every start together.
        const std::vector<int> dist = Oracle(goal, flags);
        for (int s = 1; s < File().GetNumAreas(); s++) {
            if (s == goal) {
                continue;
            }
            int time;
            vxAASReachability* reach;
            const bool ok = aas.RouteToGoalArea(s, Center(s), goal, flags, time, &reach);
            if (dist[s] == INT_MAX) {
                EXPECT_FALSE(ok) << s << " -> " << goal;
                continue;
            }
            ASSERT_TRUE(ok) << s << " -> " << goal;
            // The runtime counts one unit for the goal itself, which the oracle's zero start
            // leaves out. From a plain area by time 10 into a portal, then by time 20 to the goal,
            // the oracle has 11 + 22 = 33 and the runtime must answer 34.
            ASSERT_EQ(time, dist[s] + 1) << s << " -> " << goal;
            int sum = 1;
            int at = s;
            // The bound keeps a route that runs in circles from hanging the test; the check of the
            // last area after the loop then fails.
            for (int steps = 0; steps < File().GetNumAreas(); steps++) {
                ASSERT_TRUE(reach);
                ASSERT_EQ(reach->fromAreaNum, at);
                ASSERT_TRUE(Usable(*reach, flags));
                sum += reach->travelTime + 1 + (IsPortal(at) ? 1 : 0);
                at = reach->toAreaNum;
                // Stop before asking again: a query from the goal to itself succeeds but gives no
                // reachability to follow.
                if (at == goal) {
                    break;
                }
                int unused;
                // Each area on the way is asked afresh for its next reachability, so the answers
                // of different starts must agree with one another and not just each be plausible.
                ASSERT_TRUE(aas.RouteToGoalArea(at, Center(at), goal, flags, unused, &reach));
            }
            EXPECT_EQ(at, goal);
            EXPECT_EQ(sum, time) << s << " -> " << goal;
        }
    }

    // Draws area numbers from 1 to the last, as area 0 is no valid goal, and draws again on a
    // portal. The same goal may come up twice. The loop ends only if the loaded file has an area
    // that is not a portal.
    std::vector<int> SomeGoals(int count, unsigned int seed) const {
        std::vector<int> goals;
        unsigned int state = seed;
        while (static_cast<int>(goals.size()) < count) {
            const int g = 1 + static_cast<int>(NextRandom(state) % (File().GetNumAreas() - 1));
            if (!IsPortal(g)) {
                goals.push_back(g);
            }
        }
        return goals;
    }
};

TEST_F(AASRoutingTest, RoutesEqualAPlainDijkstraOnSeededGrids) {
    for (unsigned int seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        // LoadGenerated deletes the built file after writing it out, so the grid is not released
        // here.
        ASSERT_TRUE(LoadGenerated(OracleGrid(3, 4, seed)));
        for (int goal : SomeGoals(8, seed)) {
            ExpectRoutesMatchOracle(goal, WALK_FLAGS);
        }
        aas.Shutdown();
    }
}

TEST_F(AASRoutingTest, RoutesStayRightAfterAreaStatesAndObstacles) {
    ASSERT_TRUE(LoadGenerated(OracleGrid(3, 4, 9)));
    const std::vector<int> goals = SomeGoals(4, 9);
    // This pass also fills the caches. Without it the passes after each change would flood from
    // nothing and could not show that outdated caches were dropped.
    for (int goal : goals) {
        ExpectRoutesMatchOracle(goal, WALK_FLAGS);
    }
    // Close two doorways: routes go round or fail.
    int closed = 0;
    for (int i = 1; i < File().GetNumAreas() && closed < 2; i++) {
        if (IsPortal(i)) {
            // The box is tiny but still reaches neighbouring areas once it is grown by the mover's
            // box; the contents mask keeps the change to portals.
            const vxBounds box(Center(i) - vxVec3(1, 1, 0), Center(i) + vxVec3(1, 1, 1));
            EXPECT_TRUE(aas.SetAreaState(box, AREACONTENTS_CLUSTERPORTAL, true));
            EXPECT_TRUE(File().GetArea(i).travelFlags & TRAVEL_DISABLED);
            closed++;
        }
    }
    for (int goal : goals) {
        ExpectRoutesMatchOracle(goal, WALK_FLAGS);
    }
    // Obstacles over some areas, two of them overlapping, then removed in another order.
    const int a = aas.AddObstacle(vxBounds(Center(7) - vxVec3(4, 4, 0), Center(7) + vxVec3(4, 4, 8)));
    // This box is 80 units wide and the next one also covers the centre of area 20, so some ground
    // lies under both.
    const int b = aas.AddObstacle(vxBounds(Center(20) - vxVec3(40, 40, 0), Center(20) + vxVec3(40, 40, 8)));
    const int c = aas.AddObstacle(vxBounds(Center(20) - vxVec3(4, 4, 0), Center(21) + vxVec3(4, 4, 8)));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    // Makes sure that the obstacles block something; otherwise the comparison below would pass
    // without testing them.
    int blocked = 0;
    for (int i = 1; i < File().GetNumAreas(); i++) {
        for (const vxAASReachability* r = File().GetArea(i).reach; r; r = r->next) {
            blocked += (r->travelType & TRAVEL_DISABLED) != 0;
        }
    }
    EXPECT_GT(blocked, 0);
    for (int goal : goals) {
        ExpectRoutesMatchOracle(goal, WALK_FLAGS);
    }
    // Takes out the wide obstacle while the one overlapping it stays, so what both covered must
    // remain blocked. The last obstacle moves down to index 1.
    aas.RemoveObstacle(1);
    for (int goal : goals) {
        ExpectRoutesMatchOracle(goal, WALK_FLAGS);
    }
    aas.RemoveAllObstacles();
    // One box over the whole grid opens both doorways in a single call; the result is true because
    // at least one area changed.
    EXPECT_EQ(
        aas.SetAreaState(vxBounds(vxVec3(-1e5f, -1e5f, -8), vxVec3(1e5f, 1e5f, 64)), AREACONTENTS_CLUSTERPORTAL, false),
        true);
    for (int i = 1; i < File().GetNumAreas(); i++) {
        EXPECT_FALSE(File().GetArea(i).travelFlags & TRAVEL_DISABLED) << i;
        for (const vxAASReachability* r = File().GetArea(i).reach; r; r = r->next) {
            EXPECT_FALSE(r->travelType & TRAVEL_DISABLED) << i;
            EXPECT_EQ(r->disableCount, 0) << i;
        }
    }
    for (int goal : goals) {
        ExpectRoutesMatchOracle(goal, WALK_FLAGS);
    }
}

// Extra allowed bits that no reachability or area uses make distinct cache keys.
int FlagsVariant(int k) { return WALK_FLAGS | (k << 2); }

// Index 0 is the oldest cache and the last entry the newest. The list holds plain pointers, so
// after a later query the entries of evicted caches may only be compared as addresses, not read.
std::vector<const vxAASRoutingCache*> AgeList(const vxAASLocal& aas) {
    std::vector<const vxAASRoutingCache*> list;
    for (const vxAASRoutingCache* cache = aas.OldestCache(); cache; cache = cache->time_next) {
        list.push_back(cache);
    }
    return list;
}

TEST_F(AASRoutingTest, CachesAreEvictedOldestFirstAboveTheCeiling) {
    ASSERT_TRUE(LoadGenerated(vxAASGenBuild(vxAASGenTwoRooms())));
    int time;
    vxAASReachability* reach;
    int k = 1;
    // Each pass uses a new key and so adds caches. A query can leave the memory above the ceiling,
    // which is the state this loop stops in; k then stands one past the newest key.
    while (aas.CacheMemory() <= MAX_ROUTING_CACHE_MEMORY) {
        ASSERT_TRUE(aas.RouteToGoalArea(1, Center(1), 3, FlagsVariant(k++), time, &reach));
    }
    const std::vector<const vxAASRoutingCache*> before = AgeList(aas);
    // Sizes are copied now because the next query frees some of these caches.
    std::vector<int> sizes;
    for (const vxAASRoutingCache* cache : before) {
        sizes.push_back(cache->Size());
    }
    // The newest key is cached: the query only evicts, oldest first, down to the ceiling.
    ASSERT_TRUE(aas.RouteToGoalArea(1, Center(1), 3, FlagsVariant(k - 1), time, &reach));
    const std::vector<const vxAASRoutingCache*> after = AgeList(aas);
    ASSERT_LT(after.size(), before.size());
    const size_t evicted = before.size() - after.size();
    // What is left must be the old list without its front, in the same order. The last three
    // entries belong to the newest key, which the query has just used again, so their order is not
    // compared.
    EXPECT_TRUE(std::equal(after.begin(), after.end() - 3, before.begin() + evicted, before.end() - 3));
    EXPECT_LE(aas.CacheMemory(), MAX_ROUTING_CACHE_MEMORY);
    // Eviction stops as soon as the memory fits: with the last evicted cache added back it would
    // be over the ceiling. If five went, that one is at index 4.
    EXPECT_GT(aas.CacheMemory() + sizes[evicted - 1], MAX_ROUTING_CACHE_MEMORY);
    // The oldest key's evicted caches are flooded again.
    const size_t kept = std::count_if(after.begin(), after.end(), [](const vxAASRoutingCache* cache) {
        return cache->travelFlags == FlagsVariant(1);
    });
    ASSERT_LT(kept, 3u);
    ASSERT_TRUE(aas.RouteToGoalArea(1, Center(1), 3, FlagsVariant(1), time, &reach));
    // Only the missing ones are made: with one kept, the list grows by two. The sum leaves no room
    // for an eviction during this query.
    EXPECT_EQ(AgeList(aas).size(), after.size() + 3 - kept);
}

TEST_F(AASRoutingTest, RoutesStayRightWhileCachesAreEvicted) {
    ASSERT_TRUE(LoadGenerated(OracleGrid(2, 6, 4)));
    const std::vector<int> goals = SomeGoals(6, 4);
    bool evicted = false;
    // The bound ends the loop if the ceiling is never passed, and the assertion after it reports
    // that. The flag records memory above the ceiling; the evicting is left to the queries that
    // follow.
    for (int k = 1; k < 4000 && !evicted; k++) {
        for (int goal : goals) {
            int time;
            vxAASReachability* reach;
            aas.RouteToGoalArea(1, Center(1), goal, FlagsVariant(k), time, &reach);
            evicted |= aas.CacheMemory() > MAX_ROUTING_CACHE_MEMORY;
        }
    }
    ASSERT_TRUE(evicted);
    for (int round = 0; round < 2; round++) {
        for (int goal : goals) {
            // Goes back to the first keys used, whose caches are the oldest and so the first to be
            // evicted. The extra bits change the key but not which reachabilities are usable.
            ExpectRoutesMatchOracle(goal, FlagsVariant(round + 1));
        }
    }
}

TEST_F(AASRoutingTest, OneCachePerGoalAndFlagsInOneChain) {
    ASSERT_TRUE(LoadGenerated(vxAASGenBuild(vxAASGenTwoRooms())));
    int time;
    vxAASReachability* reach;
    ASSERT_TRUE(aas.RouteToGoalArea(1, Center(1), 3, WALK_FLAGS, time, &reach));
    const int areaCaches = aas.NumCaches(CACHETYPE_AREA);
    // Another point in the same start area must find the existing caches, as the origin is not
    // part of the key.
    ASSERT_TRUE(aas.RouteToGoalArea(1, Center(1) + vxVec3(8, 0, 0), 3, WALK_FLAGS, time, &reach));
    EXPECT_EQ(aas.NumCaches(CACHETYPE_PORTAL), 1);
    EXPECT_EQ(aas.NumCaches(CACHETYPE_AREA), areaCaches);
    // An added flag makes a new set of caches even if the route stays the same, so both counts
    // double.
    ASSERT_TRUE(aas.RouteToGoalArea(1, Center(1), 3, WALK_FLAGS | TRAVEL_JUMP, time, &reach));
    EXPECT_EQ(aas.NumCaches(CACHETYPE_PORTAL), 2);
    EXPECT_EQ(aas.NumCaches(CACHETYPE_AREA), 2 * areaCaches);
}

TEST_F(AASRoutingTest, StartAndGoalEdgeCases) {
    ASSERT_TRUE(LoadGenerated(vxAASGenBuild(vxAASGenTwoRooms())));
    const int numAreas = File().GetNumAreas();
    struct Case {
        int start, goal, flags;
        bool ok;
        const char* message;
    };
    const Case cases[] = {
        {2, 2, WALK_FLAGS, true, nullptr},
        {0, 3, WALK_FLAGS, false, "RouteToGoalArea: areaNum 0 out of range\n"},
        {numAreas, 3, WALK_FLAGS, false, "RouteToGoalArea: areaNum 4 out of range\n"},
        {1, 0, WALK_FLAGS, false, "RouteToGoalArea: goalAreaNum 0 out of range\n"},
        {1, -3, WALK_FLAGS, false, "RouteToGoalArea: goalAreaNum -3 out of range\n"},
        {2, 3, WALK_FLAGS, true, nullptr},    // from the doorway, a portal
        {2, 3, TRAVEL_WALK, false, nullptr},  // the areas' own flags are not allowed
        {1, 2, WALK_FLAGS, true, nullptr},    // to the doorway from its first cluster
        {3, 2, WALK_FLAGS, true, nullptr},    // and from its second
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        // A value other than zero, so that the check for 0 proves the call wrote it on failure
        // too.
        int time = 9;
        vxAASReachability* reach = nullptr;
        // The origin is area 1's centre in each case, because a start of 4 lies past the areas and
        // has no centre to look up.
        EXPECT_EQ(aas.RouteToGoalArea(c.start, Center(1), c.goal, c.flags, time, &reach), c.ok) << c.start;
        EXPECT_EQ(testCommon.printed, c.message ? c.message : "") << c.start;
        // Start equal to goal returns true with a null reachability, so a true result alone does
        // not allow a caller to dereference it.
        if (c.start == c.goal || !c.ok) {
            EXPECT_EQ(time, 0);
            EXPECT_EQ(reach, nullptr);
        } else {
            EXPECT_GT(time, 0);
            ASSERT_NE(reach, nullptr);
            EXPECT_EQ(reach->fromAreaNum, c.start);
        }
        // This call returns only the time, so 0 stands both for no route and for being there
        // already.
        EXPECT_EQ(aas.TravelTimeToGoalArea(c.start, Center(1), c.goal, c.flags), c.ok ? time : 0);
    }
}

TEST_F(AASRoutingTest, LedgeAreasCostMoreBeyondThemUnlessFlying) {
    // A corridor of five areas towards area 5, the middle one a ledge.
    vxAASFileLocal* file = vxAASGenBuild(vxAASGenGrid(5, 1, 64, 48));
    // The edit has to come before loading, which writes this file out as text and deletes it.
    file->Areas()[3].flags |= AREA_LEDGE;
    ASSERT_TRUE(LoadGenerated(file));
    struct Case {
        int start, penalty;
    };
    // The penalty falls on the step into the ledge area, so starts 1 and 2 pay it once each, while
    // starting on the ledge or past it costs nothing extra.
    const Case cases[] = {{1, 250}, {2, 250}, {3, 0}, {4, 0}};
    for (const Case& c : cases) {
        const int walking = aas.TravelTimeToGoalArea(c.start, Center(c.start), 5, WALK_FLAGS);
        // Allowing flight lifts the penalty and leaves the corridor's route as it is, so the
        // difference of the two times is the penalty alone.
        const int flying = aas.TravelTimeToGoalArea(c.start, Center(c.start), 5, WALK_FLAGS | TRAVEL_FLY);
        EXPECT_GT(flying, 0) << c.start;
        EXPECT_EQ(walking - flying, c.penalty) << c.start;
    }
}

// An area with n extra walks to its neighbour.
vxAASFileLocal* CrowdedArea(int extra) {
    vxAASFileLocal* file = vxAASGenBuild(vxAASGenGrid(2, 1, 64, 48));
    // Relies on area 1 having at least one reachability already; a null list would be dereferenced
    // here.
    vxAASReachability* last = file->Areas()[1].reach;
    while (last->next) {
        last = last->next;
    }
    for (int i = 0; i < extra; i++) {
        vxAASReachability* reach = new vxAASReachability;
        reach->CopyBase(*last);
        reach->fromAreaNum = 1;
        reach->travelTime = static_cast<unsigned short>(100 + i);
        last->next = reach;
        last = reach;
    }
    return file;
}

TEST_F(AASRoutingTest, AnAreaWithMoreThan256ReachabilitiesRefusesTheFile) {
    // One generated reachability and 255 extra make 256, the most that is accepted; one more gives
    // the 257 named in the warning below.
    ASSERT_TRUE(LoadGenerated(CrowdedArea(255)));
    EXPECT_TRUE(testCommon.warnings.empty()) << AllWarnings();
    int time;
    vxAASReachability* reach;
    EXPECT_TRUE(aas.RouteToGoalArea(1, Center(1), 2, WALK_FLAGS, time, &reach));
    aas.Shutdown();

    testCommon.Reset();
    EXPECT_FALSE(LoadGenerated(CrowdedArea(256)));
    EXPECT_TRUE(Warned("area 1 has 257 reachabilities (i >= MAX_REACH_PER_AREA)")) << AllWarnings();
    EXPECT_EQ(aas.File(), nullptr);
    // After a refused load no file is held, so the origin is a literal: Center would go through
    // the null file.
    EXPECT_FALSE(aas.RouteToGoalArea(1, vxVec3(0, 0, 0), 2, WALK_FLAGS, time, &reach));
}

TEST_F(AASRoutingTest, AGoalWithManyIncomingReachabilitiesFloodsWithinItsRow) {
    // Every area of a 20 by 20 grid walks straight into the middle one as well.
    vxAASFileLocal* file = vxAASGenBuild(vxAASGenGrid(20, 20, 64, 48));
    // Areas count from 1, row by row: row 10, column 10 of a zero-based grid is area 211.
    const int goal = 10 * 20 + 10 + 1;
    for (int i = 1; i < file->Areas().Num(); i++) {
        if (i == goal) {
            continue;
        }
        vxAASReachability* reach = new vxAASReachability;
        reach->travelType = TRAVEL_WALK;
        reach->fromAreaNum = static_cast<short>(i);
        reach->toAreaNum = static_cast<short>(goal);
        reach->start = file->Areas()[i].center;
        reach->end = file->Areas()[goal].center;
        reach->travelTime = 5;
        // Put at the head of the list, so the direct walk is the area's first reachability. Each
        // area gains just one outgoing walk and stays far below its limit; it is the goal's
        // incoming list that grows by 399.
        reach->next = file->Areas()[i].reach;
        file->Areas()[i].reach = reach;
    }
    ASSERT_TRUE(LoadGenerated(file));
    for (int i = 1; i < File().GetNumAreas(); i++) {
        if (i == goal) {
            continue;
        }
        int time;
        vxAASReachability* reach;
        ASSERT_TRUE(aas.RouteToGoalArea(i, Center(i), goal, WALK_FLAGS, time, &reach)) << i;
        // One unit for the goal, five for the walk, one inside the start area.
        EXPECT_EQ(time, 7) << i;
        EXPECT_EQ(reach->toAreaNum, goal) << i;
    }
}

TEST_F(AASRoutingTest, ReachabilitiesOfAreasWithoutTravelTimesAreSkipped) {
    vxAASFileLocal* file = vxAASGenBuild(vxAASGenGrid(3, 1, 64, 48));
    file->Areas()[1].flags &= ~AREA_REACHABLE_WALK;
    ASSERT_TRUE(LoadGenerated(file));
    int time;
    vxAASReachability* reach;
    EXPECT_FALSE(aas.RouteToGoalArea(1, Center(1), 3, WALK_FLAGS, time, &reach));
    // Area 1 still works as a goal, since entering it needs no travel times of its own; only
    // leaving it does.
    EXPECT_TRUE(aas.RouteToGoalArea(3, Center(3), 1, WALK_FLAGS, time, &reach));
    EXPECT_EQ(reach->toAreaNum, 2);
}

TEST_F(AASRoutingTest, AnAreaWithoutASlotInItsClusterIsUnreachable) {
    vxAASFileLocal* file = vxAASGenBuild(vxAASGenGrid(3, 1, 64, 48));
    // The cluster's last reachable area loses its slot.
    vxAASCluster& cluster = file->Clusters()[1];
    int lost = 0;
    for (int i = 1; i < file->Areas().Num(); i++) {
        // Slots count from 0, so the last one is the count less one. Lowering the count afterwards
        // leaves this area's number equal to it, just out of range.
        if (file->Areas()[i].clusterAreaNum == cluster.numReachableAreas - 1) {
            lost = i;
        }
    }
    ASSERT_GT(lost, 0);
    cluster.numReachableAreas--;
    ASSERT_TRUE(LoadGenerated(file));
    int time;
    vxAASReachability* reach;
    for (int other = 1; other <= 3; other++) {
        if (other == lost) {
            continue;
        }
        EXPECT_FALSE(aas.RouteToGoalArea(other, Center(other), lost, WALK_FLAGS, time, &reach)) << other;
        // Checked in both directions, as the missing slot must rule the area out as a start as
        // well as a goal.
        EXPECT_FALSE(aas.RouteToGoalArea(lost, Center(lost), other, WALK_FLAGS, time, &reach)) << other;
    }
}

}  // namespace

// A file without any cluster (as the compiler wrote before it clustered) loads, routes nothing
// and is released without freeing tables it never made.
TEST_F(AASRoutingTest, AFileWithoutClustersLoadsAndShutsDown) {
    vxAASFileLocal* file = vxAASGenBuild(vxAASGenBlocks(1, 1, 2, 64, 48, 1));
    // Starts at 0 so that no area, the unused first one included, still points into the tables
    // cleared below.
    for (int i = 0; i < file->Areas().Num(); i++) {
        file->Areas()[i].cluster = 0;
        file->Areas()[i].clusterAreaNum = 0;
    }
    file->Portals().Clear();
    file->PortalIndexes().Clear();
    file->Clusters().Clear();
    ASSERT_TRUE(LoadGenerated(file));
    // Area 2 must exist, or the query below would end at the range check.
    ASSERT_GT(File().GetNumAreas(), 2);
    int time = 0;
    vxAASReachability* reach = nullptr;
    // The result is not checked; what matters is that the call returns with no cluster to look in.
    aas.RouteToGoalArea(1, Center(1), 2, WALK_FLAGS, time, &reach);
    aas.Shutdown();
    EXPECT_EQ(aas.File(), nullptr);
}
