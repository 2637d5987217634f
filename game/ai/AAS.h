// vxAAS, the navigation of one AAS type of the map: areas, routes, walk and fly paths, wall
// edges and goal searches over the type's loaded file. The game makes one per type at start-up.
#ifndef VX_GAME_AI_AAS_H
#define VX_GAME_AI_AAS_H

#include "core/geometry/Bounds.h"
#include "core/math/Vector.h"

class vxAAS;
class vxAASSettings;
class vxPlane;
struct vxAASReachability;
struct vxAASTrace;

// What a walk path's next stretch asks of the mover.
const int PATH_WALK = 0;
const int PATH_WALK_OFF_LEDGE = 1;
const int PATH_BARRIER_JUMP = 2;
const int PATH_JUMP = 3;

struct vxAASPath {
    int type;
    vxVec3 moveGoal;                        // the point to move to in a straight line
    int moveArea;                           // the area holding moveGoal
    vxVec3 secondaryGoal;                   // for a special type, the end of the reachability to travel next
    const vxAASReachability* reachability;  // the special reachability, or null
};

struct vxAASGoal {
    int area;
    vxVec3 origin;
};

struct vxAASGoalObstacle {
    vxBounds absBounds;       // the caller's, in world space
    vxBounds expandedBounds;  // written by the goal search
};

// The goal search's test of an area; the monster AI provides the tests.
class vxAASCallback {
public:
    virtual ~vxAASCallback() {}
    virtual bool TestArea(const vxAAS* aas, int areaNum) = 0;
};

class vxAAS {
public:
    virtual ~vxAAS() {}

    // A new AAS object without a file; the program installs the navigation runtime's.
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
                                 vxAASReachability** reach) const = 0;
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
