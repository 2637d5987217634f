// vxAAS, the navigation of one AAS type of the map: areas, routes, walk and fly paths, wall
// edges and goal searches over the type's loaded file. The game makes one per type at start-up.
#ifndef VX_GAME_AI_AAS_H
#define VX_GAME_AI_AAS_H

class vxAASCallback;
class vxAASSettings;
class vxBounds;
class vxPlane;
class vxReachability;
class vxVec3;
struct vxAASGoal;
struct vxAASGoalObstacle;
struct vxAASPath;
struct vxAASTrace;

class vxAAS {
public:
    virtual ~vxAAS() {}

    // A new AAS object; none until the navigation runtime is built in.
    static vxAAS* (*Alloc)();

    virtual bool Init(const char* mapName, unsigned int mapFileCRC) = 0;
    virtual void Stats() const = 0;
    virtual void Test(const vxVec3& origin) = 0;
    virtual const vxAASSettings* GetSettings() const = 0;
    virtual int PointAreaNum(const vxVec3& origin) const = 0;
    virtual int PointReachableAreaNum(const vxVec3& origin, const vxBounds& searchBounds, int areaFlags) const = 0;
    virtual int BoundsReachableAreaNum(const vxBounds& bounds, int areaFlags) const = 0;
    virtual void PushPointIntoAreaNum(int areaNum, vxVec3& origin) const = 0;
    virtual vxVec3 AreaCenter(int areaNum) const = 0;
    virtual int AreaFlags(int areaNum) const = 0;
    virtual int AreaTravelFlags(int areaNum) const = 0;
    virtual bool Trace(vxAASTrace& trace, const vxVec3& start, const vxVec3& end) const = 0;
    virtual const vxPlane& GetPlane(int planeNum) const = 0;
    virtual int GetWallEdges(int areaNum, const vxBounds& bounds, int travelFlags, int* edges, int maxEdges) const = 0;
    virtual void SortWallEdges(int* edges, int numEdges) const = 0;
    virtual void GetEdgeVertexNumbers(int edgeNum, int verts[2]) const = 0;
    virtual void GetEdge(int edgeNum, vxVec3& start, vxVec3& end) const = 0;
    virtual bool SetAreaState(const vxBounds& bounds, const int areaContents, bool disabled) = 0;
    virtual int AddObstacle(const vxBounds& bounds) = 0;
    virtual void RemoveObstacle(const int obstacle) = 0;
    virtual void RemoveAllObstacles() = 0;
    virtual int TravelTimeToGoalArea(int areaNum, const vxVec3& origin, int goalAreaNum, int travelFlags) const = 0;
    virtual bool RouteToGoalArea(int areaNum, const vxVec3 origin, int goalAreaNum, int travelFlags, int& travelTime,
                                 vxReachability** reach) const = 0;
    virtual bool WalkPathToGoal(vxAASPath& path, int areaNum, const vxVec3& origin, int goalAreaNum,
                                const vxVec3& goalOrigin, int travelFlags) const = 0;
    virtual bool WalkPathValid(int areaNum, const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin,
                               int travelFlags, vxVec3& endPos, int& endAreaNum) const = 0;
    virtual bool FlyPathToGoal(vxAASPath& path, int areaNum, const vxVec3& origin, int goalAreaNum,
                               const vxVec3& goalOrigin, int travelFlags) const = 0;
    virtual bool FlyPathValid(int areaNum, const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin,
                              int travelFlags, vxVec3& endPos, int& endAreaNum) const = 0;
    virtual void ShowWalkPath(const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin) const = 0;
    virtual void ShowFlyPath(const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin) const = 0;
    virtual bool FindNearestGoal(vxAASGoal& goal, int areaNum, const vxVec3 origin, const vxVec3& target,
                                 int travelFlags, vxAASGoalObstacle* obstacles, int numObstacles,
                                 vxAASCallback& callback) const = 0;
    virtual void Shutdown() = 0;
};

#endif
