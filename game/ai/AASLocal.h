// vxAASLocal, the navigation runtime behind vxAAS: it owns one loaded navigation file and the
// routing data built over it (in-area travel times, the area and portal caches with their age
// list, the flood entries), the obstacles, and answers routes, paths, goal searches and wall
// edges. Private to the navigation folder.
#ifndef VX_GAME_AI_AASLOCAL_H
#define VX_GAME_AI_AASLOCAL_H

#include "game/ai/AAS.h"
#include "game/ai/AASFile.h"

// Reachability numbers are kept in one byte.
const int MAX_REACH_PER_AREA = 256;
// Caches beyond this many counted bytes are evicted, oldest first, when a route query starts.
const int MAX_ROUTING_CACHE_MEMORY = 2 * 1024 * 1024;

const int CACHETYPE_AREA = 1;
const int CACHETYPE_PORTAL = 2;

// One cached flood towards a goal area with a set of travel flags.
struct vxAASRoutingCache {
    int type;
    int size;
    int cluster;
    int areaNum;
    int travelFlags;
    vxAASRoutingCache* next;  // in the table slot's chain
    vxAASRoutingCache* prev;
    vxAASRoutingCache* time_next;  // towards the newest in the age list
    vxAASRoutingCache* time_prev;
    unsigned short startTravelTime;
    unsigned char* reachabilities;  // per entry: the number of the reachability to take
    unsigned short* travelTimes;    // per entry: the time to the goal, 0 = unreachable

    vxAASRoutingCache(int type, int size);
    ~vxAASRoutingCache();
    // What the statistics and the memory ceiling count for it.
    int Size() const { return 48 + 3 * size; }
};

struct vxAASFloodEntry {
    int cluster;
    int areaNum;
    unsigned short tmpTravelTime;
    const unsigned short* areaTravelTimes;
    vxVec3 start;
    vxAASFloodEntry* next;
    vxAASFloodEntry* prev;
    bool isInList;
};

struct vxAASObstacle {
    vxBounds bounds;  // expanded by the mover's box
    vxList<int> areas;

    vxAASObstacle() : areas(16) {}
};

class vxAASLocal : public vxAAS {
public:
    vxAASLocal();
    ~vxAASLocal() override;

    static vxAAS* AllocLocal();

    bool Init(const char* mapName, unsigned int mapFileCRC) override;
    void Stats() const override;
    void Test(const vxVec3& origin) override;
    const vxAASSettings* GetSettings() const override;
    int PointAreaNum(const vxVec3& origin) const override;
    int PointReachableAreaNum(const vxVec3& origin, const vxBounds& searchBounds, int areaFlags) const override;
    int BoundsReachableAreaNum(const vxBounds& bounds, int areaFlags) const override;
    void PushPointIntoAreaNum(int areaNum, vxVec3& origin) const override;
    vxVec3 AreaCenter(int areaNum) const override;
    int AreaFlags(int areaNum) const override;
    int AreaTravelFlags(int areaNum) const override;
    bool Trace(vxAASTrace& trace, const vxVec3& start, const vxVec3& end) const override;
    const vxPlane& GetPlane(int planeNum) const override;
    int GetWallEdges(int areaNum, const vxBounds& bounds, int travelFlags, int* edges, int maxEdges) const override;
    void SortWallEdges(int* edges, int numEdges) const override;
    void GetEdgeVertexNumbers(int edgeNum, int verts[2]) const override;
    void GetEdge(int edgeNum, vxVec3& start, vxVec3& end) const override;
    bool SetAreaState(const vxBounds& bounds, const int areaContents, bool disabled) override;
    int AddObstacle(const vxBounds& bounds) override;
    void RemoveObstacle(const int obstacle) override;
    void RemoveAllObstacles() override;
    int TravelTimeToGoalArea(int areaNum, const vxVec3& origin, int goalAreaNum, int travelFlags) const override;
    bool RouteToGoalArea(int areaNum, const vxVec3 origin, int goalAreaNum, int travelFlags, int& travelTime,
                         vxAASReachability** reach) const override;
    bool WalkPathToGoal(vxAASPath& path, int areaNum, const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin,
                        int travelFlags) const override;
    bool WalkPathValid(int areaNum, const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin, int travelFlags,
                       vxVec3& endPos, int& endAreaNum) const override;
    bool FlyPathToGoal(vxAASPath& path, int areaNum, const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin,
                       int travelFlags) const override;
    bool FlyPathValid(int areaNum, const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin, int travelFlags,
                      vxVec3& endPos, int& endAreaNum) const override;
    void ShowWalkPath(const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin) const override;
    void ShowFlyPath(const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin) const override;
    bool FindNearestGoal(vxAASGoal& goal, int areaNum, const vxVec3 origin, const vxVec3& target, int travelFlags,
                         vxAASGoalObstacle* obstacles, int numObstacles, vxAASCallback& callback) const override;
    void Shutdown() override;

    // For the tests and the statistics: the caches in the age list, and their counted bytes.
    int NumCaches(int type) const;
    int CacheMemory() const { return totalCacheMemory; }
    const vxAASRoutingCache* OldestCache() const { return cacheListStart; }
    // Every routing cache goes, so that the next query floods afresh.
    void FreeRoutingCaches();
    const vxAASFile* File() const { return file; }
    vxBounds DefaultSearchBounds() const;

    // Debug drawing, one frame's lines each (AASDebug.cpp).
    void ShowArea(int areaNum) const;
    void ShowAreaInfo(const vxVec3& origin) const;
    void ShowWallEdges(const vxVec3& origin) const;
    void ShowPushIntoArea(const vxVec3& origin) const;
    void ShowHideArea(const vxVec3& origin, int areaNum) const;
    void DrawCone(const vxVec3& origin, const vxVec3& dir, float radius, const vxVec4& color) const;
    // Steers the local player along the walk path to the area; false once it has arrived, or
    // without a path.
    bool PullPlayer(const vxVec3& origin, int toAreaNum) const;
    void RandomPullPlayer(const vxVec3& origin);

private:
    void ShowPath(const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin, bool fly) const;
    void ShowReachability(const vxAASReachability* reach) const;
    void ShowEdge(int edgeNum, bool arrow) const;
    void ShowFace(int faceNum, bool reversed) const;
    int ReachableAreaOf(const vxVec3& origin) const;

    // Routing data: built after a load, false (reported) for a file they cannot be built for.
    bool BuildRoutingData();
    void FreeRoutingData();
    bool ComputeAreaTravelTimes();
    void AllocateRoutingTables();
    void FreeRoutingTables();

    unsigned short TravelTimeInArea(int areaNum, const vxVec3& start, const vxVec3& end) const;
    // The area's slot in the cluster's row; -1 when it has none.
    int ClusterAreaIndex(int areaNum, int clusterNum) const;
    vxAASReachability* NthReachability(int areaNum, int n) const;

    void FreeCache(vxAASRoutingCache* cache) const;
    void FreeClusterCaches(int clusterNum);
    void FreePortalCaches();
    void FreeCachesTouchingArea(int areaNum);
    void UnlinkCache(vxAASRoutingCache* cache) const;
    void LinkCache(vxAASRoutingCache* cache) const;
    void EvictOldestCache() const;
    // Null when the goal has no slot in the cluster (nothing is reachable then).
    vxAASRoutingCache* AreaCacheFor(int clusterNum, int goalAreaNum, int travelFlags) const;
    vxAASRoutingCache* PortalCacheFor(int clusterNum, int goalAreaNum, int travelFlags) const;
    void FloodAreaCache(vxAASRoutingCache* cache) const;
    void FloodPortalCache(vxAASRoutingCache* cache) const;

    // Walk tests.
    bool EdgeSplitPoint(vxVec3& split, int edgeNum, const vxPlane& plane) const;
    bool FloorSplitPoint(int areaNum, const vxPlane& pathPlane, const vxPlane& frontPlane, bool closest,
                         vxVec3& point) const;
    vxVec3 SampleWalkPath(int areaNum, const vxVec3& origin, const vxVec3& start, const vxVec3& end, int travelFlags,
                          int& endAreaNum) const;

    // Area states and obstacles.
    bool SetAreaStateInTree(int nodeNum, const vxBounds& bounds, int areaContents, bool disabled);
    void CollectObstacleAreas(int nodeNum, const vxBounds& bounds, vxList<int>& areas) const;
    void DisableAreaRouting(int areaNum);
    void EnableAreaRouting(int areaNum);
    void SetObstacleReachState(const vxAASObstacle& obstacle, bool block);
    bool ReachCrossesObstacle(const vxAASReachability& reach, const vxBounds& bounds) const;
    vxBounds ExpandedBounds(const vxBounds& bounds) const;

    // The file's own area record, which the area states and block counts change.
    vxAASArea& Area(int areaNum) const { return file->GetArea(areaNum); }

    vxAASFile* file = nullptr;

    vxAASRoutingCache*** areaCacheIndex = nullptr;  // per cluster, its row of chain heads
    int areaCacheIndexSize = 0;
    vxAASRoutingCache** portalCacheIndex = nullptr;  // per area
    int portalCacheIndexSize = 0;
    vxAASFloodEntry* areaUpdate = nullptr;
    vxAASFloodEntry* portalUpdate = nullptr;
    unsigned short* goalAreaTravelTimes = nullptr;
    unsigned short* areaTravelTimes = nullptr;
    int numAreaTravelTimes = 0;
    // The goal's row in a flood: as many zeros as any area has incoming reachabilities.
    unsigned short* zeroTravelTimes = nullptr;
    mutable vxAASRoutingCache* cacheListStart = nullptr;  // oldest
    mutable vxAASRoutingCache* cacheListEnd = nullptr;    // newest
    mutable int totalCacheMemory = 0;
    vxList<vxAASObstacle*> obstacleList;
};

// Through the game's printer when there is a game.
void vxAASGamePrint(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);

#endif
