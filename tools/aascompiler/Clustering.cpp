// The cluster builder: portal areas checked against their neighbours, clusters flooded through
// the reachabilities between the portals, area numbers handed out inside each cluster, and the
// passes repeated until every portal separates two clusters.
#include "tools/aascompiler/Clustering.h"

#include <algorithm>

#include "framework/Common.h"
#include "game/ai/AASFileLocal.h"

namespace {

// Strips the sign from an area's face index. The sign tells which side of the face the area lies
// on: with 7 the area beyond is areas[1] of face 7, with -7 it is areas[0].
int AbsNum(int n) { return n < 0 ? -n : n; }

}  // namespace

bool vxAASClusterBuilder::IsReachable(int areaNum) const {
    return (navFile->GetArea(areaNum).flags & (AREA_REACHABLE_WALK | AREA_REACHABLE_FLY)) != 0;
}

bool vxAASClusterBuilder::IsPortalArea(int areaNum) const {
    return (navFile->GetArea(areaNum).contents & AREACONTENTS_CLUSTERPORTAL) != 0;
}

// Changes only the contents bits. The area's portal entry and its negative cluster value stay
// until the next pass rebuilds them, and CheckPortalPairs relies on that.
void vxAASClusterBuilder::RemovePortalFlag(int areaNum) {
    navFile->Areas()[areaNum].contents &= static_cast<unsigned short>(~AREACONTENTS_CLUSTERPORTAL);
}

bool vxAASClusterBuilder::MakeClusters(vxAASFileLocal* file) {
    common->Printf("[Clustering]\n");
    navFile = file;
    // Set before any flood, because GatherNeighbours and FormClusters both read it: faces are not
    // crossed, and no cluster starts at an unreachable area.
    reachabilityFloodOnly = true;

    ValidatePortalAreas();
    // Every failing pass takes the portal flag from at least one area, so this ends.
    for (;;) {
        // CollectPortals and FormClusters append to the lists, so each pass has to begin with
        // those of the previous one gone.
        navFile->DeleteClusters();
        CollectPortals();
        common->Printf("\r%6d", navFile->GetNumPortals());
        // The order matters: the pair check needs a finished flood. After an aborted one, portals
        // not reached yet would have empty sides and lose their flags for no reason.
        if (FormClusters() && CheckPortalPairs()) {
            break;
        }
    }
    PrintClusterReport();
    return true;
}

void vxAASClusterBuilder::PrintClusterReport() const {
    // Both counts hold the dummy entry 0.
    common->Printf("\r%6d portals\n", navFile->GetNumPortals());
    common->Printf("%6d clusters\n", navFile->GetNumClusters());
    for (int i = 0; i < navFile->GetNumClusters(); i++) {
        common->Printf("%6d reachable areas in cluster %d\n", navFile->GetCluster(i).numReachableAreas, i);
    }
    navFile->ReportRoutingEfficiency();
}

// Keeps the portal flag only where an area's faces lead to at least two different ordinary areas.
// Neighbouring portals don't count, nor does area 0. A removal takes effect at once, so portals
// with higher numbers already see that area as an ordinary one.
void vxAASClusterBuilder::ValidatePortalAreas() {
    int removed = 0;
    std::vector<int> seen;
    for (int areaNum = 0; areaNum < navFile->GetNumAreas(); areaNum++) {
        if (!IsPortalArea(areaNum)) {
            continue;
        }
        // The distinct ordinary areas beyond its faces.
        const vxAASArea& area = navFile->GetArea(areaNum);
        seen.clear();
        for (int i = 0; i < area.numFaces; i++) {
            const int faceNum = navFile->GetFaceIndex(area.firstFace + i);
            const vxAASFace& face = navFile->GetFace(AbsNum(faceNum));
            const int other = faceNum > 0 ? face.areas[1] : face.areas[0];
            if (other == 0 || IsPortalArea(other) || std::find(seen.begin(), seen.end(), other) != seen.end()) {
                continue;
            }
            seen.push_back(other);
        }
        if (seen.size() < 2) {
            RemovePortalFlag(areaNum);
            removed++;
        }
    }
    common->Printf("\r%6d invalid portals removed\n", removed);
}

void vxAASClusterBuilder::CollectPortals() {
    // 0 means "no portal", which works because entry 0 of the portal list is a dummy and real
    // portals start at 1.
    portalOfArea.assign(navFile->GetNumAreas(), 0);
    for (int areaNum = 1; areaNum < navFile->GetNumAreas(); areaNum++) {
        if (!IsPortalArea(areaNum)) {
            continue;
        }
        // Zeroed clusters mark both sides as free for AttachPortalToCluster.
        vxAASPortal portal = {};
        portal.areaNum = static_cast<short>(areaNum);
        portalOfArea[areaNum] = navFile->Portals().Append(portal);
    }
}

// Floods one new cluster from each eligible area that no earlier flood has reached. Returns false
// as soon as a portal touches a third cluster, leaving the lists half built for the caller to
// discard.
bool vxAASClusterBuilder::FormClusters() {
    vxList<vxAASArea>& areas = navFile->Areas();
    if (areas.Num() < 2) {
        return true;
    }
    // The reserved area too: a loaded file may carry numbers there that no cluster holds.
    for (int i = 0; i < areas.Num(); i++) {
        areas[i].cluster = 0;
    }
    areas[0].clusterAreaNum = 0;
    if (static_cast<int>(portalOfArea.size()) != areas.Num()) {
        portalOfArea.assign(areas.Num(), 0);
    }
    GatherNeighbours();
    for (int j = 1; j < areas.Num(); j++) {
        // This limits only where a flood starts. Unreachable areas can still be pulled in through
        // a link, which is why NumberAreasInCluster handles them as well.
        if (areas[j].cluster != 0 || (reachabilityFloodOnly && !IsReachable(j)) || IsPortalArea(j)) {
            continue;
        }
        const int clusterNum = navFile->GetNumClusters();
        vxAASCluster cluster = {};
        // One flood ends before the next begins, so the portal indexes it appends form a single
        // run from here, numPortals long.
        cluster.firstPortal = navFile->GetNumPortalIndexes();
        navFile->Clusters().Append(cluster);
        clusterAreas.clear();
        if (!FloodCluster_r(j, clusterNum)) {
            return false;
        }
        // Has to run before the next round clears clusterAreas.
        NumberAreasInCluster(clusterNum);
    }
    return true;
}

// Claims an area for the cluster and tells the flood whether to go on from it. The area's cluster
// value is 0 when unclaimed, positive for a cluster and negative for a portal, so a portal already
// attached elsewhere passes the first test and may take its second side.
vxAASClusterBuilder::EnterResult vxAASClusterBuilder::EnterArea(int areaNum, int clusterNum) {
    vxAASArea& area = navFile->Areas()[areaNum];
    if (area.cluster > 0) {
        if (area.cluster == clusterNum) {
            return ENTER_DONE;
        }
        common->Error("cluster %d touched cluster %d at area %d\r\n", clusterNum, area.cluster, areaNum);
    }
    if (IsPortalArea(areaNum)) {
        // A portal never yields ENTER_DESCEND. The flood stops there, and this is what keeps the
        // clusters apart.
        return AttachPortalToCluster(areaNum, clusterNum) ? ENTER_DONE : ENTER_FAILED;
    }
    // Marked before its neighbours are visited, so loops in the links end and an area goes on the
    // stack only once.
    area.cluster = static_cast<short>(clusterNum);
    clusterAreas.push_back(areaNum);
    return ENTER_DESCEND;
}

void vxAASClusterBuilder::GatherNeighbours() {
    // The flood's order for every area: the areas beyond its faces when the flood crosses them,
    // then the destinations of its reachabilities, then the sources of those arriving. Gathered
    // once in area order, so the flood walks arrays instead of chasing the links one by one.
    const int numAreas = navFile->GetNumAreas();
    // Area n owns the entries from neighbourStart[n] up to, not including, neighbourStart[n + 1];
    // the extra element closes the last area. With 0, 2 and 1 neighbours the starts are 0, 0, 2,
    // 3. Duplicates may occur and cost just one more EnterArea call.
    neighbourStart.resize(numAreas + 1);
    neighbours.clear();
    for (int areaNum = 0; areaNum < numAreas; areaNum++) {
        neighbourStart[areaNum] = static_cast<int>(neighbours.size());
        const vxAASArea& area = navFile->GetArea(areaNum);
        if (!reachabilityFloodOnly) {
            for (int i = 0; i < area.numFaces; i++) {
                const vxAASFace& face = navFile->GetFace(AbsNum(navFile->GetFaceIndex(area.firstFace + i)));
                const int other = face.areas[0] != areaNum ? face.areas[0] : face.areas[1];
                if (other != 0) {
                    neighbours.push_back(other);
                }
            }
        }
        for (const vxAASReachability* reach = area.reach; reach; reach = reach->next) {
            neighbours.push_back(reach->toAreaNum);
        }
        // Following arrivals backwards puts areas joined by a one-way link in the same cluster,
        // whichever end the flood starts from.
        for (const vxAASReachability* reach = area.rev_reach; reach; reach = reach->rev_next) {
            neighbours.push_back(reach->fromAreaNum);
        }
    }
    neighbourStart[numAreas] = static_cast<int>(neighbours.size());
}

// Returns false only when a portal refuses the cluster. A start area that is a portal or already
// belongs to the cluster succeeds without any flooding.
bool vxAASClusterBuilder::FloodCluster_r(int areaNum, int clusterNum) {
    if (static_cast<int>(neighbourStart.size()) != navFile->GetNumAreas() + 1) {
        GatherNeighbours();
    }
    EnterResult entered = EnterArea(areaNum, clusterNum);
    if (entered != ENTER_DESCEND) {
        return entered == ENTER_DONE;
    }
    // Depth first, as a call per area would go, on a stack of its own.
    floodStack.clear();
    floodStack.push_back(FloodFrame{areaNum, neighbourStart[areaNum]});
    while (!floodStack.empty()) {
        FloodFrame& frame = floodStack.back();
        if (frame.nextNeighbour == neighbourStart[frame.areaNum + 1]) {
            floodStack.pop_back();
            continue;
        }
        // The neighbour is copied and the position advanced before the push below, which may
        // reallocate the stack and leave frame dangling.
        const int next = neighbours[frame.nextNeighbour++];
        entered = EnterArea(next, clusterNum);
        if (entered == ENTER_FAILED) {
            return false;
        }
        if (entered == ENTER_DESCEND) {
            floodStack.push_back(FloodFrame{next, neighbourStart[next]});
        }
    }
    return true;
}

// Gives the portal's first free side to the cluster. A portal reached by cluster 1 and then 2
// holds {1, 2}; reaching it again from 2 changes nothing, while cluster 3 costs the area its flag
// and fails the pass.
bool vxAASClusterBuilder::AttachPortalToCluster(int areaNum, int clusterNum) {
    int portalNum = areaNum < static_cast<int>(portalOfArea.size()) ? portalOfArea[areaNum] : 0;
    // The table entry is trusted only if the portal it names points back to this area.
    if (portalNum <= 0 || portalNum >= navFile->GetNumPortals() || navFile->GetPortal(portalNum).areaNum != areaNum) {
        // A list not made by CollectPortals: look it through.
        portalNum = 0;
        for (int i = 1; i < navFile->GetNumPortals(); i++) {
            if (navFile->GetPortal(i).areaNum == areaNum) {
                portalNum = i;
                break;
            }
        }
    }
    if (portalNum == 0) {
        common->Error("no portal for area %d", areaNum);
    }
    vxAASPortal& portal = navFile->GetPortal(portalNum);
    if (portal.clusters[0] == clusterNum || portal.clusters[1] == clusterNum) {
        return true;
    }
    if (portal.clusters[0] == 0) {
        portal.clusters[0] = static_cast<short>(clusterNum);
    } else if (portal.clusters[1] == 0) {
        portal.clusters[1] = static_cast<short>(clusterNum);
    } else {
        // A third cluster: the area becomes an ordinary one in the next pass.
        RemovePortalFlag(areaNum);
        return false;
    }
    // The negated portal number lets CheckPortalPairs get from an area to its portal. Attaching
    // the second side writes the same value again.
    navFile->Areas()[areaNum].cluster = static_cast<short>(-portalNum);
    // A portal with two sides is listed in the runs of both its clusters, so the index list grows
    // once per side.
    navFile->PortalIndexes().Append(portalNum);
    navFile->Clusters()[clusterNum].numPortals++;
    return true;
}

// Hands out numbers from 0 with the reachable ones first, so those below numReachableAreas are
// exactly the reachable entries. With 3 reachable areas, 1 reachable portal and 2 other areas,
// they get 0-2, 3 and 4-5, giving numAreas 6 and numReachableAreas 4.
void vxAASClusterBuilder::NumberAreasInCluster(int clusterNum) {
    vxAASCluster& cluster = navFile->Clusters()[clusterNum];
    cluster.numAreas = 0;
    cluster.numReachableAreas = 0;
    // The flood's own areas in area order: exactly the ordinary areas of the cluster.
    std::sort(clusterAreas.begin(), clusterAreas.end());
    // Reachable areas, reachable portals, the other areas, the other portals.
    for (int pass = 0; pass < 4; pass++) {
        const bool reachable = pass < 2;
        if (pass == 0 || pass == 2) {
            for (int areaNum : clusterAreas) {
                if (IsReachable(areaNum) != reachable) {
                    continue;
                }
                navFile->Areas()[areaNum].clusterAreaNum = static_cast<short>(cluster.numAreas++);
                cluster.numReachableAreas += reachable;
            }
            continue;
        }
        for (int i = 0; i < cluster.numPortals; i++) {
            vxAASPortal& portal = navFile->GetPortal(navFile->GetPortalIndex(cluster.firstPortal + i));
            if (IsReachable(portal.areaNum) != reachable) {
                continue;
            }
            // A portal belongs to two clusters and needs a number in each, so it is kept per side
            // in the portal and not in the area.
            const int side = portal.clusters[0] == clusterNum ? 0 : 1;
            portal.clusterAreaNum[side] = static_cast<short>(cluster.numAreas++);
            cluster.numReachableAreas += reachable;
        }
    }
}

// Takes the flag from portals that don't separate two clusters, and from portals reached from
// another portal whose clusters they don't share. Returns false if any flag was taken, which makes
// MakeClusters start another pass.
bool vxAASClusterBuilder::CheckPortalPairs() {
    bool ok = true;
    for (int p = 1; p < navFile->GetNumPortals(); p++) {
        const vxAASPortal& portal = navFile->GetPortal(p);
        const int areaNum = portal.areaNum;
        // The flag may have been taken earlier in this loop, through a link from another portal.
        if (!IsPortalArea(areaNum)) {
            continue;
        }
        const vxAASArea& area = navFile->GetArea(areaNum);
        // Next to an area that lost its portal flag in this pass: judged in the next one.
        auto lostPortal = [this](int other) { return !IsPortalArea(other) && navFile->GetArea(other).cluster < 0; };
        bool nearLost = false;
        for (const vxAASReachability* reach = area.reach; reach && !nearLost; reach = reach->next) {
            nearLost = lostPortal(reach->toAreaNum);
        }
        for (const vxAASReachability* reach = area.rev_reach; reach && !nearLost; reach = reach->rev_next) {
            nearLost = lostPortal(reach->fromAreaNum);
        }
        if (nearLost) {
            continue;
        }
        if (portal.clusters[0] == 0 || portal.clusters[1] == 0) {
            RemovePortalFlag(areaNum);
            ok = false;
            continue;
        }
        for (const vxAASReachability* reach = area.reach; reach; reach = reach->next) {
            const int other = reach->toAreaNum;
            if (other == areaNum || !IsPortalArea(other)) {
                continue;
            }
            const int otherCluster = navFile->GetArea(other).cluster;
            const int otherPortalNum = otherCluster < 0 && -otherCluster < navFile->GetNumPortals() ? -otherCluster : 0;
            const vxAASPortal& otherPortal = navFile->GetPortal(otherPortalNum);
            auto joins = [&portal](int c) { return c == portal.clusters[0] || c == portal.clusters[1]; };
            // Both clusters of the other portal must be among this one's. From {1, 2}, a portal
            // with {2, 1} passes and one with {2, 3} loses its flag. An empty side fails too, as
            // both sides here are known to be nonzero.
            if (otherCluster > 0 || !joins(otherPortal.clusters[0]) || !joins(otherPortal.clusters[1])) {
                RemovePortalFlag(other);
                ok = false;
            }
        }
    }
    return ok;
}

// Puts all areas, the reserved one included, in cluster 1 without making portals. Reachable areas
// are numbered first: of five areas with 1 and 3 reachable, those get 0 and 1, and areas 0, 2 and
// 4 get 2, 3 and 4.
void vxAASClusterBuilder::MakeSingleCluster(vxAASFileLocal* file) {
    navFile = file;
    common->Printf("[Clustering]\n");
    navFile->DeleteClusters();
    vxList<vxAASArea>& areas = navFile->Areas();
    vxAASCluster cluster = {};
    for (int reachablePass = 1; reachablePass >= 0; reachablePass--) {
        for (int i = 0; i < areas.Num(); i++) {
            if (IsReachable(i) != (reachablePass == 1)) {
                continue;
            }
            areas[i].cluster = 1;
            areas[i].clusterAreaNum = static_cast<short>(cluster.numAreas++);
            cluster.numReachableAreas += reachablePass;
        }
    }
    // Lands at index 1, behind the dummy entry, matching the number already written to the areas.
    navFile->Clusters().Append(cluster);
    PrintClusterReport();
}
