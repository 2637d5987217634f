// The cluster builder on generated box files: clusters and portals with their counts, the
// portals it drops (dead ends, a third cluster), the numbering inside a cluster, its errors,
// the single cluster, and a flood through a long corridor on a small stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include "tests/tools/aascompiler/AASNavTestSupport.h"
#include "tools/aascompiler/Clustering.h"
#include "tools/aascompiler/Reachability.h"

namespace {

class AASClusteringTest : public testing::Test {
protected:
    AASClusteringTest() { testCommon.Reset(); }

    // The boxes with reachabilities of their own and the given boxes made portals.
    std::unique_ptr<vxAASFileLocal> Cluster(const std::vector<vxBounds>& boxes, const std::vector<int>& portalAreas) {
        std::unique_ptr<vxAASFileLocal> file = NavBuild(NavSpec(boxes));
        for (int areaNum : portalAreas) {
            file->Areas()[areaNum].contents |= AREACONTENTS_CLUSTERPORTAL;
        }
        vxAASReachabilityBuilder().MakeReachabilities(nullptr, file.get());
        testCommon.Reset();
        EXPECT_TRUE(clusters.MakeClusters(file.get()));
        return file;
    }

    vxAASClusterBuilder clusters;
};

// A row of n boxes 64 wide along x.
std::vector<vxBounds> Row(int n) {
    std::vector<vxBounds> boxes;
    for (int i = 0; i < n; i++) {
        boxes.push_back(NavBox(i * 64.0f, 0, 0, (i + 1) * 64.0f, 64, 48));
    }
    return boxes;
}

TEST_F(AASClusteringTest, AConnectedLevelWithoutPortalsIsOneCluster) {
    std::unique_ptr<vxAASFileLocal> file = Cluster(vxAASGenGrid(3, 2, 64, 48).boxes, {});
    // The dummies count: 1 portal, 2 clusters.
    EXPECT_EQ(file->GetNumPortals(), 1);
    ASSERT_EQ(file->GetNumClusters(), 2);
    EXPECT_EQ(file->GetCluster(1).numAreas, 6);
    EXPECT_EQ(file->GetCluster(1).numReachableAreas, 6);
    EXPECT_EQ(file->GetCluster(1).numPortals, 0);
    for (int i = 1; i < file->GetNumAreas(); i++) {
        EXPECT_EQ(file->GetArea(i).cluster, 1);
        EXPECT_EQ(file->GetArea(i).clusterAreaNum, i - 1);
    }
    EXPECT_EQ(testCommon.printed.find("[Clustering]\n"), 0u);
    EXPECT_EQ(NavPrintedCount("\r     0 invalid portals removed\n"), 1);
    EXPECT_EQ(NavPrintedCount("\r     1 portals\n     2 clusters\n"), 1);
    EXPECT_EQ(NavPrintedCount("     0 reachable areas in cluster 0\n     6 reachable areas in cluster 1\n"), 1);
    // The routing report follows.
    EXPECT_EQ(NavPrintedCount("     6 reachable areas\n"), 1);
}

TEST_F(AASClusteringTest, ADoorwayPortalSeparatesTwoRooms) {
    vxAASGenSpec spec = vxAASGenTwoRooms();
    spec.clockwise = true;
    std::unique_ptr<vxAASFileLocal> file = NavBuild(spec);
    vxAASReachabilityBuilder().MakeReachabilities(nullptr, file.get());
    testCommon.Reset();
    clusters.MakeClusters(file.get());
    ASSERT_EQ(file->GetNumPortals(), 2);
    ASSERT_EQ(file->GetNumClusters(), 3);
    const vxAASPortal& door = file->GetPortal(1);
    EXPECT_EQ(door.areaNum, 2);
    EXPECT_EQ(door.clusters[0], 1);
    EXPECT_EQ(door.clusters[1], 2);
    // Each room has its area first and the doorway second.
    EXPECT_EQ(door.clusterAreaNum[0], 1);
    EXPECT_EQ(door.clusterAreaNum[1], 1);
    EXPECT_EQ(file->GetArea(2).cluster, -1);
    EXPECT_EQ(file->GetArea(1).cluster, 1);
    EXPECT_EQ(file->GetArea(3).cluster, 2);
    EXPECT_EQ(file->GetArea(1).clusterAreaNum, 0);
    EXPECT_EQ(file->GetArea(3).clusterAreaNum, 0);
    for (int c = 1; c <= 2; c++) {
        EXPECT_EQ(file->GetCluster(c).numAreas, 2);
        EXPECT_EQ(file->GetCluster(c).numReachableAreas, 2);
        EXPECT_EQ(file->GetCluster(c).numPortals, 1);
        EXPECT_EQ(file->GetPortalIndex(file->GetCluster(c).firstPortal), 1);
    }
    EXPECT_EQ(NavPrintedCount("\r     2 portals\n     3 clusters\n"), 1);
}

TEST_F(AASClusteringTest, PortalsThatSeparateNothingAreDropped) {
    // A dead end at the row's end: one ordinary neighbour.
    std::unique_ptr<vxAASFileLocal> file = Cluster(Row(3), {3});
    EXPECT_FALSE(file->GetArea(3).contents & AREACONTENTS_CLUSTERPORTAL);
    EXPECT_EQ(NavPrintedCount("\r     1 invalid portals removed\n"), 1);
    EXPECT_EQ(file->GetNumPortals(), 1);
    EXPECT_EQ(file->GetNumClusters(), 2);
    EXPECT_EQ(file->GetArea(3).cluster, 1);

    // A cross: the middle is reached from three arms; the third flood takes its flag and the
    // next pass floods all four into one cluster.
    testCommon.Reset();
    file = Cluster({NavBox(0, 64, 0, 64, 128, 48), NavBox(128, 64, 0, 192, 128, 48), NavBox(64, 128, 0, 128, 192, 48),
                    NavBox(64, 64, 0, 128, 128, 48)},
                   {4});
    EXPECT_FALSE(file->GetArea(4).contents & AREACONTENTS_CLUSTERPORTAL);
    EXPECT_EQ(NavPrintedCount("\r     0 invalid portals removed\n"), 1);
    // Two passes: the first with the portal, the second without.
    EXPECT_EQ(NavPrintedCount("\r     2"), 1);
    EXPECT_EQ(file->GetNumPortals(), 1);
    ASSERT_EQ(file->GetNumClusters(), 2);
    EXPECT_EQ(file->GetCluster(1).numAreas, 4);
    EXPECT_EQ(file->GetNumPortalIndexes(), 0);
}

TEST_F(AASClusteringTest, APortalBesideAPortalMustJoinTheSameClusters) {
    // A | P1 | B on the first row, P2 above P1 between C (above B) and D (above P2): P1 joins
    // A's and B's clusters, P2 B's and D's; P1 reaches P2, so P2 goes and D joins B's cluster.
    std::unique_ptr<vxAASFileLocal> file =
        Cluster({NavBox(0, 0, 0, 64, 64, 48), NavBox(64, 0, 0, 128, 64, 48), NavBox(128, 0, 0, 192, 64, 48),
                 NavBox(64, 64, 0, 128, 128, 48), NavBox(128, 64, 0, 192, 128, 48), NavBox(64, 128, 0, 128, 192, 48)},
                {2, 4});
    EXPECT_TRUE(file->GetArea(2).contents & AREACONTENTS_CLUSTERPORTAL);
    EXPECT_FALSE(file->GetArea(4).contents & AREACONTENTS_CLUSTERPORTAL);
    EXPECT_EQ(NavPrintedCount("\r     3\r     2\r     2 portals\n"), 1);
    ASSERT_EQ(file->GetNumClusters(), 3);
    EXPECT_EQ(file->GetArea(1).cluster, 1);
    for (int areaNum : {3, 4, 5, 6}) {
        EXPECT_EQ(file->GetArea(areaNum).cluster, 2);
    }
    EXPECT_EQ(file->GetCluster(2).numAreas, 5);
    EXPECT_EQ(file->GetPortal(1).clusters[0], 1);
    EXPECT_EQ(file->GetPortal(1).clusters[1], 2);
}

TEST_F(AASClusteringTest, ReachableAreasAndPortalsAreNumberedFirst) {
    // Row: 1 2 | portal 3 | 4, with area 1 unreachable but linked.
    std::unique_ptr<vxAASFileLocal> file = NavBuild(NavSpec(Row(4)));
    file->Areas()[3].contents |= AREACONTENTS_CLUSTERPORTAL;
    file->Areas()[1].flags &= ~AREA_REACHABLE_WALK;
    file->Areas()[3].flags &= ~AREA_REACHABLE_WALK;
    clusters.MakeClusters(file.get());
    ASSERT_EQ(file->GetNumClusters(), 3);
    // Started from area 2 (area 1 starts nothing), reached area 1 through its links.
    EXPECT_EQ(file->GetArea(1).cluster, 1);
    EXPECT_EQ(file->GetArea(2).clusterAreaNum, 0);
    EXPECT_EQ(file->GetArea(1).clusterAreaNum, 1);
    EXPECT_EQ(file->GetPortal(1).clusterAreaNum[0], 2);
    EXPECT_EQ(file->GetCluster(1).numAreas, 3);
    EXPECT_EQ(file->GetCluster(1).numReachableAreas, 1);
    EXPECT_EQ(file->GetCluster(2).numReachableAreas, 1);

    // A reachable portal comes before an unreachable area.
    file = NavBuild(NavSpec(Row(4)));
    file->Areas()[3].contents |= AREACONTENTS_CLUSTERPORTAL;
    file->Areas()[1].flags &= ~AREA_REACHABLE_WALK;
    clusters.MakeClusters(file.get());
    EXPECT_EQ(file->GetArea(2).clusterAreaNum, 0);
    EXPECT_EQ(file->GetPortal(1).clusterAreaNum[0], 1);
    EXPECT_EQ(file->GetArea(1).clusterAreaNum, 2);
    EXPECT_EQ(file->GetCluster(1).numReachableAreas, 2);
}

TEST_F(AASClusteringTest, UnlinkedUnreachableAreasKeepNoCluster) {
    std::unique_ptr<vxAASFileLocal> file = NavBuild(NavSpec(Row(3)));
    file->DeleteReachabilities();
    file->Areas()[3].flags = 0;
    clusters.MakeClusters(file.get());
    // Without links every reachable area floods a cluster of its own.
    EXPECT_EQ(file->GetNumClusters(), 3);
    EXPECT_EQ(file->GetArea(3).cluster, 0);
}

TEST_F(AASClusteringTest, BrokenLinksEndTheCommandWithTheirError) {
    // A link one way only, without the reversed list: the second flood meets the first cluster.
    std::unique_ptr<vxAASFileLocal> file = NavBuild(NavSpec(Row(2)));
    file->DeleteReachabilities();
    vxAASReachability* reach = new vxAASReachability;
    reach->fromAreaNum = 2;
    reach->toAreaNum = 1;
    file->Areas()[2].reach = reach;
    try {
        clusters.MakeClusters(file.get());
        ADD_FAILURE() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "cluster 2 touched cluster 1 at area 1\r\n");
    }

    // A portal area without its portal record.
    file = NavBuild(NavSpec(Row(3)));
    file->DeleteClusters();
    file->Areas()[2].contents |= AREACONTENTS_CLUSTERPORTAL;
    clusters.SetFile(file.get());
    try {
        clusters.FormClusters();
        ADD_FAILURE() << "no error";
    } catch (const vxTestError& e) {
        EXPECT_STREQ(e.what(), "no portal for area 2");
    }
}

TEST_F(AASClusteringTest, ASingleClusterHoldsEveryAreaReachableFirst) {
    std::unique_ptr<vxAASFileLocal> file = NavBuild(NavSpec(Row(3)));
    file->Areas()[1].flags = 0;
    clusters.MakeSingleCluster(file.get());
    ASSERT_EQ(file->GetNumClusters(), 2);
    EXPECT_EQ(file->GetCluster(1).numAreas, 4);
    EXPECT_EQ(file->GetCluster(1).numReachableAreas, 2);
    EXPECT_EQ(file->GetCluster(1).numPortals, 0);
    EXPECT_EQ(file->GetArea(2).clusterAreaNum, 0);
    EXPECT_EQ(file->GetArea(3).clusterAreaNum, 1);
    EXPECT_EQ(file->GetArea(0).clusterAreaNum, 2);
    EXPECT_EQ(file->GetArea(1).clusterAreaNum, 3);
    EXPECT_EQ(NavPrintedCount("[Clustering]\n\r     1 portals\n     2 clusters\n"), 1);
}

TEST_F(AASClusteringTest, FacesFloodWhenReachabilitiesAreNotTheOnlyWay) {
    std::unique_ptr<vxAASFileLocal> file = NavBuild(NavSpec(Row(3)));
    file->DeleteReachabilities();
    file->DeleteClusters();
    clusters.SetFile(file.get());
    clusters.SetReachabilityFloodOnly(false);
    clusters.CollectPortals();
    ASSERT_TRUE(clusters.FormClusters());
    EXPECT_EQ(file->GetNumClusters(), 2);
    EXPECT_EQ(file->GetCluster(1).numAreas, 3);
}

struct CorridorFlood {
    vxAASFileLocal* file;
    vxAASClusterBuilder* builder;
    bool result;
};

void* FloodOnSmallStack(void* arg) {
    CorridorFlood* flood = static_cast<CorridorFlood*>(arg);
    flood->result = flood->builder->MakeClusters(flood->file);
    return nullptr;
}

TEST_F(AASClusteringTest, ALongCorridorFloodsOnASmallStack) {
    // 20,000 areas in one cluster; a call per area would need megabytes of stack.
    std::unique_ptr<vxAASFileLocal> file = NavBuild(NavSpec(Row(20000)));
    CorridorFlood flood = {file.get(), &clusters, false};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, FloodOnSmallStack, &flood), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(flood.result);
    ASSERT_EQ(file->GetNumClusters(), 2);
    EXPECT_EQ(file->GetCluster(1).numAreas, 20000);
    // Numbered in area order, whatever order the flood took.
    EXPECT_EQ(file->GetArea(20000).clusterAreaNum, 19999);
}

}  // namespace
