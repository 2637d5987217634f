// Obstacle avoidance in the floor plane: nearby actors, moveables and floor edges as grown 2D
// outlines, a tree of paths round them corner by corner, and the next point to steer to. The path
// nodes come from one block allocator that keeps its blocks until the game shuts down.
#ifndef VX_GAME_AI_OBSTACLEAVOIDANCE_H
#define VX_GAME_AI_OBSTACLEAVOIDANCE_H

#include "core/geometry/Winding2D.h"
#include "core/math/Vector.h"

class vxAAS;
class vxBounds;
class vxEntity;
class vxPhysics;

const int MAX_OBSTACLES = 256;
const int MAX_OBSTACLE_PATH = 64;

struct vxPathObstacle {
    vxVec2 bounds[2];
    vxWinding2D winding;
    vxEntity* entity;  // null for a floor edge
};

struct vxAvoidancePath {
    vxVec3 seekPos;           // the point to steer to
    vxEntity* firstObstacle;  // the first obstacle met on the way
    vxVec3 startOutside;      // the start moved out of any obstacle
    vxEntity* startObstacle;  // the obstacle the start was in
    vxVec3 seekOutside;       // the goal moved out of any obstacle
    vxEntity* seekObstacle;   // the obstacle the goal was in
};

struct vxPathNode {
    void Init();

    int dir;  // side on which the path goes round obstacles
    vxVec2 pos;
    vxVec2 delta;
    float dist;  // squared distance to the goal, set when the tree is cut
    int obstacle;
    int edge;  // -1 heading straight for the goal
    int numNodes;
    vxPathNode* parent;
    vxPathNode* children[2];
    vxPathNode* next;
};

// Nodes in blocks of 128, reused through a free list.
class vxPathNodeAllocator {
public:
    ~vxPathNodeAllocator() { Shutdown(); }
    vxPathNode* Alloc();
    void Free(vxPathNode* node);
    void Shutdown();
    int TotalNodes() const { return totalNodes; }
    int LiveNodes() const { return liveNodes; }

private:
    static const int BLOCK_NODES = 128;
    struct Slot {
        vxPathNode node;
        Slot* nextFree;
    };
    struct Block {
        Slot slots[BLOCK_NODES];
        Block* next;
    };
    Block* blocks = nullptr;
    Slot* freeSlots = nullptr;
    int totalNodes = 0;
    int liveNodes = 0;
};

extern vxPathNodeAllocator pathNodeAllocator;

// Frees every node block; the game calls it when it shuts down.
void FreeObstaclePathNodes();

// The first obstacle whose outline holds the point (0.1 tolerance), or -1.
int ObstacleContaining(const vxPathObstacle* obstacles, int numObstacles, const vxVec2& point);
// The nearest obstacle the move from start along delta enters before its end.
bool FirstBlockingObstacle(const vxPathObstacle* obstacles, int numObstacles, int skipObstacle, const vxVec2& start,
                           const vxVec2& delta, float& scale, int& obstacle, int& edge);
// Moves a point inside an obstacle just outside it; obstacle and edge are -1 when it was outside.
void GetPointOutsideObstacles(const vxPathObstacle* obstacles, int numObstacles, vxVec2& point, int* obstacle,
                              int* edgeNum);
// The obstacles round start and seek, the floor edges of the area among them unless nothing
// blocks the straight move; clipBounds gets the searched region.
int CollectObstacles(const vxPhysics* physics, const vxAAS* aas, const vxEntity* ignore, int areaNum,
                     const vxVec3& startPos, const vxVec3& seekPos, vxPathObstacle* obstacles, int maxObstacles,
                     vxBounds& clipBounds);
// The path to the goal round the obstacles, from the grown, cut and chosen tree; true when it
// reaches the goal. Works on 2D positions; seekPos gets the next point at that height.
bool FindPathAroundObstacles2D(const vxPathObstacle* obstacles, int numObstacles, const vxVec2 clipBounds[2],
                               const vxVec2& start, const vxVec2& goal, float height, const vxVec2& velocity,
                               vxAvoidancePath& path);

#endif
