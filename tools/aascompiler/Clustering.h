// vxAASClusterBuilder: groups the areas of a navigation file into clusters that meet only in
// cluster-portal areas, numbers the areas inside each cluster for the runtime's routing tables
// and drops the portals that do not separate exactly two clusters. Runs after the reachabilities,
// which it floods through.
#ifndef VX_TOOLS_AASCOMPILER_CLUSTERING_H
#define VX_TOOLS_AASCOMPILER_CLUSTERING_H

#include <vector>

class vxAASFileLocal;
class vxAASClusterBuilder {
public:
    // Fills the file's portals, portal index and clusters and every area's cluster fields; true.
    bool MakeClusters(vxAASFileLocal* file);
    // Every area in cluster 1, without portals.
    void MakeSingleCluster(vxAASFileLocal* file);

    // The passes of MakeClusters, for the tests.
    void ValidatePortalAreas();
    void CollectPortals();
    bool FormClusters();
    // Floods the cluster from the area: outgoing reachabilities first, then incoming ones, depth
    // first; false when a portal would join a third cluster. Keeps its own stack, so a cluster of
    // any size floods without deep calls.
    bool FloodCluster_r(int areaNum, int clusterNum);
    bool AttachPortalToCluster(int areaNum, int clusterNum);
    void NumberAreasInCluster(int clusterNum);
    bool CheckPortalPairs();

    void SetFile(vxAASFileLocal* file) { navFile = file; }
    void SetReachabilityFloodOnly(bool only) { reachabilityFloodOnly = only; }

private:
    // One area of the flood and its next neighbour to flood.
    struct FloodFrame {
        int areaNum;
        int nextNeighbour;  // in neighbours
    };
    enum EnterResult { ENTER_FAILED, ENTER_DONE, ENTER_DESCEND };

    bool IsReachable(int areaNum) const;
    bool IsPortalArea(int areaNum) const;
    EnterResult EnterArea(int areaNum, int clusterNum);
    void GatherNeighbours();
    void RemovePortalFlag(int areaNum);
    void PrintClusterReport() const;

    vxAASFileLocal* navFile = nullptr;
    bool reachabilityFloodOnly = true;

    std::vector<FloodFrame> floodStack;
    std::vector<int> neighbourStart;  // per area, and one past the last: its first entry in neighbours
    std::vector<int> neighbours;
    std::vector<int> portalOfArea;  // per area: its entry in the portal list, 0 for none
    std::vector<int> clusterAreas;  // the ordinary areas the current flood gave the cluster
};

#endif
