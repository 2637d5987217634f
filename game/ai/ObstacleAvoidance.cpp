// Obstacle avoidance: obstacle outlines, the push out of an outline, the path tree and its
// choice, and the node allocator.
#include "game/ai/ObstacleAvoidance.h"

#include <cmath>

#include "core/geometry/Bounds.h"
#include "core/geometry/Box.h"
#include "core/lib/Color.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/actors/Actor.h"
#include "game/ai/AAS.h"
#include "game/ai/AASFile.h"
#include "game/ai/AASSettings.h"
#include "game/ai/AI.h"
#include "game/movers/Moveable.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "renderer/RenderWorld.h"

// Finds a moving entity a way round actors and moveables in 2D and returns the next point to walk
// to. CollectObstacles turns nearby clip models, grown by the mover's box, and then walls into
// clockwise outlines, so that the later steps can treat the mover as a point.
// vxAI::FindPathAroundObstacles pushes start and goal out of those outlines.
// FindPathAroundObstacles2D then grows a tree of nodes round them, cuts its branches, chooses one
// and releases the tree. Each tree draws its nodes from this one shared allocator, which keeps its
// memory until FreeObstaclePathNodes.
vxPathNodeAllocator pathNodeAllocator;

namespace {

const int MAX_CLIP_MODELS = 4096;
const int MAX_WALL_EDGES = 256;
const float OBSTACLE_SEARCH_RADIUS = 256.0f;
const float BOX_GROWTH = 1.0f;
const float INSIDE_EPSILON = 0.1f;
const float PUSH_OUT = 0.5f;
// Compared with a squared length, so it stands for a distance of 0.1 units.
const float CORNER_EPSILON_SQR = 0.01f;
const float CLIP_BOUNDS_MARGIN = 10.0f;
// Tested before a node is processed, and one pass adds at most two children, so a tree can end
// with up to 257 nodes.
const int MAX_LIVE_NODES = 255;
const float DETOUR_PENALTY = 100.0f;
const float MOVING_SPEED = 10.0f;

bool DrawAvoidance() { return ai_showObstacleAvoidance.GetBool() && gameRenderWorld; }

vxVec3 At(const vxVec2& p, float height) { return vxVec3(p.x, p.y, height); }

// Inclusive on every side: boxes that merely touch count as overlapping.
bool BoundsOverlap(const vxVec2 a[2], const vxVec2 b[2]) {
    return a[0].x <= b[1].x && a[1].x >= b[0].x && a[0].y <= b[1].y && a[1].y >= b[0].y;
}

// The ray's box: start +-1, stretched to the end.
void MoveBounds(const vxVec2& start, const vxVec2& delta, vxVec2 box[2]) {
    const vxVec2 end = start + delta;
    box[0].Set(std::fmin(start.x, end.x) - 1.0f, std::fmin(start.y, end.y) - 1.0f);
    box[1].Set(std::fmax(start.x, end.x) + 1.0f, std::fmax(start.y, end.y) + 1.0f);
}

// Windings here keep their inside on the right of each edge; a silhouette may come the other
// way round.
void OrientClockwise(vxWinding2D& w) {
    // A positive area means counter-clockwise. The order matters because GetPointOutsideObstacles
    // takes the right of each edge as inside, and AimNodeAtCorner judges from it which side of an
    // edge is open.
    if (w.GetArea() <= 0.0f) {
        return;
    }
    const int n = w.GetNumPoints();
    for (int i = 0; i < n / 2; i++) {
        const vxVec2 t = w[i];
        w[i] = w[n - 1 - i];
        w[n - 1 - i] = t;
    }
}

// The bounds are taken from the final winding, and every later test rejects on them first. A
// winding changed after this call would need its bounds computed again.
void StoreObstacle(vxPathObstacle& ob, const vxWinding2D& w, vxEntity* ent) {
    ob.winding = w;
    ob.winding.GetBounds(ob.bounds);
    ob.entity = ent;
}

void DrawWinding(const vxWinding2D& w, const vxVec4& color, float height) {
    for (int j = 0; j < w.GetNumPoints(); j++) {
        gameRenderWorld->DebugArrow(color, At(w[j], height), At(w[(j + 1) % w.GetNumPoints()], height), 4);
    }
}

bool SkipObstacleEntity(const vxPhysics* physics, const vxEntity* self, const vxEntity* ignore, vxEntity* ent) {
    // Models without an entity never become obstacles, which leaves a null entity to mean a wall
    // in the obstacle list.
    if (!ent) {
        return true;
    }
    if (ent->IsOfClass(vxActor::Type)) {
        // The ignored entity is compared only here, so it has an effect only when it is an actor.
        // Dead actors do not block.
        if (ent == self || ent == ignore || ent->health <= 0) {
            return true;
        }
        const vxVec3& theirs = ent->PhysicsObject()->GetLinearVelocity();
        const vxVec3& ours = physics->GetLinearVelocity();
        // An actor going roughly the same way is no obstacle, as it should clear the path by
        // itself. Both must move faster than 10 units, compared squared as 100, and the dot
        // product must be positive. If either stands still, the actor blocks.
        return theirs.LengthSqr() > MOVING_SPEED * MOVING_SPEED && ours.LengthSqr() > MOVING_SPEED * MOVING_SPEED &&
               theirs * ours > 0.0f;
    }
    // Of everything that is not an actor, only moveables are walked around.
    return !ent->IsOfClass(vxMoveable::Type);
}

// The floor edges of the area as thin outlines on their open side, joined where edges share a
// vertex.
int CollectWallEdges(const vxAAS* aas, int areaNum, const vxBounds& clipBounds, float half, vxPathObstacle* obstacles,
                     int numObstacles, int maxObstacles) {
    int edges[MAX_WALL_EDGES];
    const int numEdges = aas->GetWallEdges(areaNum, clipBounds, TRAVEL_WALK, edges, MAX_WALL_EDGES);
    // Joining below compares an edge only with the one before and the one after it in the list, so
    // edges that share a vertex have to be neighbours first.
    aas->SortWallEdges(edges, numEdges);
    int lastVerts[2] = {-1, -1};
    vxVec2 lastNormal(0, 0);
    for (int i = 0; i < numEdges && numObstacles < maxObstacles; i++) {
        vxVec3 s3, e3;
        aas->GetEdge(edges[i], s3, e3);
        int verts[2];
        aas->GetEdgeVertexNumbers(edges[i], verts);
        const vxVec2 s(s3.x, s3.y);
        const vxVec2 e(e3.x, e3.y);
        vxVec2 dir = e - s;
        dir.Normalize();
        // The normal points right of the edge from s to e. The outline is built on the other side,
        // against the normal, so the side the normal points to stays free to walk.
        const vxVec2 n(dir.y, -dir.x);
        int nextVerts[2] = {-1, -1};
        vxVec2 nextNormal(0, 0);
        if (i < numEdges - 1) {
            vxVec3 ns, ne;
            aas->GetEdge(edges[i + 1], ns, ne);
            aas->GetEdgeVertexNumbers(edges[i + 1], nextVerts);
            vxVec2 nextDir(ne.x - ns.x, ne.y - ns.y);
            nextDir.Normalize();
            nextNormal.Set(nextDir.y, -nextDir.x);
        }
        vxWinding2D w;
        // Point order matters: edge 0 runs from e to s along the wall itself, and
        // GetPointOutsideObstacles pushes out over that edge only. For s (0,0), e (10,0), half 10
        // and no neighbours, the points end as (11,0), (-1,0), (-1,10), (11,10), which is
        // clockwise.
        w.AddPoint(e);
        w.AddPoint(s);
        w.AddPoint(s - dir - n * half);
        w.AddPoint(e + dir - n * half);
        // At a shared vertex the far corner also moves along the neighbour's normal, so the two
        // outlines meet without a gap. At a free end the near corner moves out by one unit
        // instead, to line up with the far one.
        if (lastVerts[1] == verts[0]) {
            w[2] -= lastNormal * half;
        } else {
            w[1] -= dir;
        }
        if (verts[1] == nextVerts[0]) {
            w[3] -= nextNormal * half;
        } else {
            w[0] += dir;
        }
        // The null entity marks the outline as a wall.
        StoreObstacle(obstacles[numObstacles++], w, nullptr);
        lastVerts[0] = verts[0];
        lastVerts[1] = verts[1];
        lastNormal = n;
    }
    return numObstacles;
}

// Sign of a point's side of the line through a and b.
bool SideBit(const vxVec2& a, const vxVec2& b, const vxVec2& p) {
    return std::signbit((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x));
}

// The segments cross when each has its end points on different sides of the line through the
// other.
bool SegmentsCross(const vxVec2& a, const vxVec2& b, const vxVec2& c, const vxVec2& d) {
    return SideBit(a, b, c) != SideBit(a, b, d) && SideBit(c, d, a) != SideBit(c, d, b);
}

// Direction 1 steps forward and 0 steps back, wrapping round. With 4 points, edge 0 in direction 0
// gives 3, and edge 3 in direction 1 gives 0.
int StepEdge(int edge, int dir, int numPoints) { return (edge + 2 * dir - 1 + numPoints) % numPoints; }

// The tree grows from the work queue; processed nodes are kept in a list for drawing.
struct vxPathTree {
    vxPathNode* root = nullptr;
    vxPathNode* queueFirst = nullptr;
    vxPathNode* queueLast = nullptr;
    vxPathNode* processedFirst = nullptr;
    vxPathNode* processedLast = nullptr;

    // Queue and processed list are linked through the same next field, so a node can be in only
    // one of them at a time.
    void Enqueue(vxPathNode* node) {
        node->next = nullptr;
        if (queueLast) {
            queueLast->next = node;
        } else {
            queueFirst = node;
        }
        queueLast = node;
    }
    // The queue must not be empty; GrowPathTree checks queueFirst before each call. The node moves
    // straight to the processed list and stays owned by the tree.
    vxPathNode* Take() {
        vxPathNode* node = queueFirst;
        queueFirst = node->next;
        if (!queueFirst) {
            queueLast = nullptr;
        }
        node->next = nullptr;
        if (processedLast) {
            processedLast->next = node;
        } else {
            processedFirst = node;
        }
        processedLast = node;
        return node;
    }
};

// Obstacle and edge keep the -1 that Alloc gave them, meaning a node bound to no outline; the
// caller sets them when the child follows one. The parent's slot for this side must be empty, or
// the old child would be lost.
vxPathNode* NewChild(vxPathNode* parent, int side, const vxVec2& pos) {
    vxPathNode* child = pathNodeAllocator.Alloc();
    child->dir = side;
    child->pos = pos;
    child->numNodes = parent->numNodes + 1;
    child->parent = parent;
    parent->children[side] = child;
    return child;
}

// Frees children before their parent, since their links are read from it. The link in the parent
// of the released node is left as it was, so CutPathTree clears it itself.
void ReleasePathTree(vxPathNode* node) {
    for (vxPathNode* child : node->children) {
        if (child) {
            ReleasePathTree(child);
        }
    }
    pathNodeAllocator.Free(node);
}

}  // namespace

// Allocator.

void vxPathNode::Init() {
    // Slots are reused, so every field has to be reset. An edge of -1 means the node heads
    // straight for the goal, which is how GrowPathTree tells a goal move from one along an
    // outline.
    dir = 0;
    pos.Zero();
    delta.Zero();
    dist = 0.0f;
    obstacle = -1;
    edge = -1;
    numNodes = 0;
    parent = nullptr;
    children[0] = children[1] = nullptr;
    next = nullptr;
}

vxPathNode* vxPathNodeAllocator::Alloc() {
    if (!freeSlots) {
        Block* block = new Block;
        block->next = blocks;
        blocks = block;
        // Filled from the back, so the free list hands out slot 0 of the new block first. Blocks
        // never move, so node pointers stay valid while the list grows.
        for (int i = BLOCK_NODES - 1; i >= 0; i--) {
            block->slots[i].nextFree = freeSlots;
            freeSlots = &block->slots[i];
        }
        totalNodes += BLOCK_NODES;
    }
    Slot* slot = freeSlots;
    freeSlots = slot->nextFree;
    slot->node.Init();
    liveNodes++;
    return &slot->node;
}

// The node must come from Alloc. Its slot goes to the head of the free list and is the next one
// handed out; the block itself stays allocated.
void vxPathNodeAllocator::Free(vxPathNode* node) {
    // The node is the first member of its slot.
    Slot* slot = reinterpret_cast<Slot*>(node);
    slot->nextFree = freeSlots;
    freeSlots = slot;
    liveNodes--;
}

// Deletes the blocks whether or not nodes are still in use, so no path tree may be alive at this
// point. Clearing the free list lets a later Alloc start again with a new block.
void vxPathNodeAllocator::Shutdown() {
    while (blocks) {
        Block* next = blocks->next;
        delete blocks;
        blocks = next;
    }
    freeSlots = nullptr;
    totalNodes = 0;
    liveNodes = 0;
}

void FreeObstaclePathNodes() { pathNodeAllocator.Shutdown(); }

// Obstacles.

int ObstacleContaining(const vxPathObstacle* obstacles, int numObstacles, const vxVec2& point) {
    for (int i = 0; i < numObstacles; i++) {
        const vxVec2* b = obstacles[i].bounds;
        if (point.x < b[0].x || point.y < b[0].y || point.x > b[1].x || point.y > b[1].y) {
            continue;
        }
        if (obstacles[i].winding.PointInside(point, INSIDE_EPSILON)) {
            return i;
        }
    }
    return -1;
}

// Finds the outline hit earliest along delta and returns true only when the hit lies before its
// end. The outputs are written even when the result is false. The skipped obstacle is the one the
// path is running along, which would otherwise block its own edge.
bool FirstBlockingObstacle(const vxPathObstacle* obstacles, int numObstacles, int skipObstacle, const vxVec2& start,
                           const vxVec2& delta, float& scale, int& obstacle, int& edge) {
    vxVec2 box[2];
    MoveBounds(start, delta, box);
    const float length = delta.Length();
    scale = 1e30f;
    obstacle = -1;
    edge = -1;
    for (int i = 0; i < numObstacles; i++) {
        if (i == skipObstacle || !BoundsOverlap(box, obstacles[i].bounds)) {
            continue;
        }
        float s1, s2;
        int edgeNums[2];
        if (!obstacles[i].winding.RayIntersection(start, delta, s1, s2, edgeNums)) {
            continue;
        }
        // The products are distances in units. An entry up to 0.01 behind the start still counts,
        // so a start resting on an outline is blocked; one further behind means the start is
        // inside, which does not block. The exit must lie ahead, so an outline already left is
        // passed over. A delta of zero length is never blocked.
        if (s1 < scale && s1 * length > -0.01f && s2 * length > 0.01f) {
            scale = s1;
            obstacle = i;
            edge = edgeNums[0];
        }
    }
    return scale < 1.0f;
}

// Moves a point that is inside an outline to a free spot and reports the outline and edge it came
// out over. A point already outside stays put with both outputs at -1. Either output pointer may
// be null.
void GetPointOutsideObstacles(const vxPathObstacle* obstacles, int numObstacles, vxVec2& point, int* obstacle,
                              int* edgeNum) {
    if (obstacle) {
        *obstacle = -1;
    }
    if (edgeNum) {
        *edgeNum = -1;
    }
    const int inside = ObstacleContaining(obstacles, numObstacles, point);
    if (inside < 0) {
        return;
    }

    // The nearest edge of the outline holding it, a wall's open edge only.
    const vxWinding2D& w = obstacles[inside].winding;
    const int numEdges = obstacles[inside].entity ? w.GetNumPoints() : 1;
    float bestDist = 1e30f;
    int bestEdge = -1;
    vxVec2 bestNormal(0, 0);
    for (int j = 0; j < numEdges; j++) {
        const vxVec2& next = w[(j + 1) % w.GetNumPoints()];
        // With a clockwise outline this normal points inwards, so the distance below is the depth
        // behind the edge and the smallest one marks the shortest way out.
        vxVec2 normal(next.y - w[j].y, w[j].x - next.x);
        normal.Normalize();
        const float d = normal * (point - next);
        if (d < bestDist) {
            bestDist = d;
            bestEdge = j;
            bestNormal = normal;
        }
    }
    // Goes back over the edge and 0.5 units beyond. In a square from (0,0) to (10,10), the point
    // (3,5) lies 3 behind the left edge and ends at (-0.5,5).
    const vxVec2 pushed = point - bestNormal * (bestDist + PUSH_OUT);
    if (ObstacleContaining(obstacles, numObstacles, pushed) < 0) {
        point = pushed;
        if (obstacle) {
            *obstacle = inside;
        }
        if (edgeNum) {
            *edgeNum = bestEdge;
        }
        return;
    }

    // Pushed into a neighbour: search the crossings of touching outlines, outwards.
    int queue[MAX_OBSTACLES];
    bool visited[MAX_OBSTACLES] = {};
    int queueEnd = 0;
    queue[queueEnd++] = inside;
    visited[inside] = true;
    // Breadth first over overlapping outlines. The best distance starts anew for each outline
    // taken from the queue, and the first one to give a free crossing ends the search, even if a
    // later one held a nearer point.
    for (int q = 0; q < queueEnd; q++) {
        const vxPathObstacle& from = obstacles[queue[q]];
        vxWinding2D w1 = from.winding;
        // The two copies grow by different amounts, so their crossings lie a little outside both
        // real outlines and can pass the containment test below.
        w1.Expand(PUSH_OUT);
        float bestDistSqr = 1e30f;
        vxVec2 best(0, 0);
        int bestObstacle = -1;
        int bestEdgeHit = -1;
        for (int r = 0; r < numObstacles && r < MAX_OBSTACLES; r++) {
            if (visited[r] || !BoundsOverlap(from.bounds, obstacles[r].bounds)) {
                continue;
            }
            // Marked as it is queued, so each outline enters once and the queue cannot outgrow its
            // array.
            visited[r] = true;
            queue[queueEnd++] = r;
            vxWinding2D w2 = obstacles[r].winding;
            w2.Expand(0.2f);
            for (int k = 0; k < w1.GetNumPoints(); k++) {
                const vxVec2 dir = w1[(k + 1) % w1.GetNumPoints()] - w1[k];
                float scales[2];
                int edges[2];
                if (!w2.RayIntersection(w1[k], dir, scales[0], scales[1], edges)) {
                    continue;
                }
                for (int s = 0; s < 2; s++) {
                    const vxVec2 candidate = w1[k] + dir * scales[s];
                    // A crossing of two outlines may still lie in a third, so it is tested against
                    // all of them.
                    if (ObstacleContaining(obstacles, numObstacles, candidate) >= 0) {
                        continue;
                    }
                    const float distSqr = (candidate - point).LengthSqr();
                    if (distSqr < bestDistSqr) {
                        bestDistSqr = distSqr;
                        best = candidate;
                        bestObstacle = r;
                        bestEdgeHit = edges[s];
                    }
                }
            }
        }
        if (bestObstacle >= 0) {
            point = best;
            if (obstacle) {
                *obstacle = bestObstacle;
            }
            if (edgeNum) {
                *edgeNum = bestEdgeHit;
            }
            return;
        }
    }
    // The point is left unchanged, still inside, and the outputs stay at -1, so callers cannot
    // tell this from a point that was outside all along.
    gameLocal->PrintWarning("GetPointOutsideObstacles: no valid point found");
}

int CollectObstacles(const vxPhysics* physics, const vxAAS* aas, const vxEntity* ignore, int areaNum,
                     const vxVec3& startPos, const vxVec3& seekPos, vxPathObstacle* obstacles, int maxObstacles,
                     vxBounds& clipBounds) {
    const vxVec3 seekDelta = seekPos - startPos;
    const vxBounds& bounds = physics->GetBounds();
    const vxVec2 boxMins(bounds[0].x - BOX_GROWTH, bounds[0].y - BOX_GROWTH);
    const vxVec2 boxMaxs(bounds[1].x + BOX_GROWTH, bounds[1].y + BOX_GROWTH);

    // The height range the monster can be blocked in: above its step, below its head.
    const vxVec3 up = -physics->GetGravityNormal();
    const vxBounds& absBounds = physics->GetAbsBounds();
    const vxVec3 center = (absBounds[0] + absBounds[1]) * 0.5f;
    const vxVec3 extents = (absBounds[1] - absBounds[0]) * 0.5f;
    const float reach = std::fabs(extents.x * up.x) + std::fabs(extents.y * up.y) + std::fabs(extents.z * up.z);
    // Feet plus the height that can be stepped over. For a box from 0 to 74 along up, center and
    // reach are both 37; with a step of 18 the range is 18 to 74, and a crate whose top is at 12
    // is passed over.
    const float stepHeight =
        center * up - reach + (aas && aas->GetSettings() ? aas->GetSettings()->maxStepHeight : 0.0f);
    const float headHeight = center * up + reach;

    clipBounds.Clear();
    clipBounds.AddPoint(startPos);
    clipBounds.AddPoint(seekPos);
    // Widened so that detours have room and their obstacles are known. GrowPathTree later drops
    // moves that come near this limit.
    clipBounds[0] -= vxVec3(OBSTACLE_SEARCH_RADIUS, OBSTACLE_SEARCH_RADIUS, OBSTACLE_SEARCH_RADIUS);
    clipBounds[1] += vxVec3(OBSTACLE_SEARCH_RADIUS, OBSTACLE_SEARCH_RADIUS, OBSTACLE_SEARCH_RADIUS);
    vxClipModel* clipModels[MAX_CLIP_MODELS];
    const int numClipModels =
        gameLocal->clip.ClipModelsTouchingBounds(clipBounds, physics->GetClipMask(), clipModels, MAX_CLIP_MODELS);
    const vxEntity* self = physics->GetClipModel() ? physics->GetClipModel()->GetEntity() : nullptr;

    int numObstacles = 0;
    for (int i = 0; i < numClipModels && numObstacles < maxObstacles; i++) {
        const vxClipModel* cm = clipModels[i];
        if (!cm->IsTraceModel() || SkipObstacleEntity(physics, self, ignore, cm->GetEntity())) {
            continue;
        }
        const vxBounds& cmBounds = cm->GetAbsBounds();
        float low = 1e30f;
        float high = -1e30f;
        for (int c = 0; c < 8; c++) {
            // The three bits of c pick minimum or maximum per axis: 5 is 101 in binary and gives
            // the highest x, lowest y and highest z. Taking all eight corners keeps the range
            // right for any gravity direction.
            const vxVec3 corner(cmBounds[c & 1].x, cmBounds[(c >> 1) & 1].y, cmBounds[(c >> 2) & 1].z);
            low = std::fmin(low, corner * up);
            high = std::fmax(high, corner * up);
        }
        if (high < stepHeight || low > headHeight) {
            continue;
        }
        const vxBounds& local = cm->GetBounds();
        // Built from the local bounds and turned by the model's axis, so a rotated crate gets its
        // own outline and not that of its larger world-aligned box.
        const vxBox box(cm->GetOrigin() + ((local[0] + local[1]) * 0.5f) * cm->GetAxis(), (local[1] - local[0]) * 0.5f,
                        cm->GetAxis());
        vxVec3 silVerts[6];
        const int numVerts = box.GetParallelProjectionSilhouetteVerts(physics->GetGravityNormal(), silVerts);
        vxWinding2D w;
        for (int j = 0; j < numVerts; j++) {
            w.AddPoint(vxVec2(silVerts[j].x, silVerts[j].y));
            if (DrawAvoidance()) {
                gameRenderWorld->DebugArrow(
                    colorWhite, vxVec3(silVerts[j].x, silVerts[j].y, startPos.z),
                    vxVec3(silVerts[(j + 1) % numVerts].x, silVerts[(j + 1) % numVerts].y, startPos.z), 4);
            }
        }
        OrientClockwise(w);
        // Growing the outline by the mover's box is what allows the mover to be handled as a point
        // from here on.
        w.ExpandByBox(boxMins, boxMaxs);
        StoreObstacle(obstacles[numObstacles++], w, cm->GetEntity());
    }

    if (numObstacles == 0) {
        return 0;
    }
    const vxVec2 start(startPos.x, startPos.y);
    float scale;
    int blocking, edge;
    // Only entity outlines are in the list so far. If the start is outside them and the straight
    // move is clear, zero tells the caller to go straight, and walls are never looked up. Adding
    // the walls earlier would change that decision.
    if (ObstacleContaining(obstacles, numObstacles, start) < 0 &&
        !FirstBlockingObstacle(obstacles, numObstacles, -1, start, vxVec2(seekDelta.x, seekDelta.y), scale, blocking,
                               edge)) {
        return 0;
    }

    if (aas) {
        const float half = (boxMaxs.x - boxMins.x) * 0.5f;
        numObstacles = CollectWallEdges(aas, areaNum, clipBounds, half, obstacles, numObstacles, maxObstacles);
    }
    if (DrawAvoidance()) {
        for (int i = 0; i < numObstacles; i++) {
            DrawWinding(obstacles[i].winding, colorGreen, startPos.z);
        }
    }
    return numObstacles;
}

// The path tree.

namespace {

// Checks the moves from this node back to the root. The caller passes the parent of the node it
// tests, since the last move shares an end point with the new segment and could count as a
// crossing.
bool SegmentCrossesPath(const vxVec2& start, const vxVec2& end, const vxPathNode* node) {
    for (; node && node->parent; node = node->parent) {
        if (SegmentsCross(start, end, node->pos, node->parent->pos)) {
            return true;
        }
    }
    return false;
}

// Points the node at the next corner of its outline, or at the goal once that is in sight on its
// side; false when the path would go round the same edge again.
bool AimNodeAtCorner(vxPathNode* node, const vxPathObstacle* obstacles, const vxVec2& goal, bool blocked) {
    const vxWinding2D& w = obstacles[node->obstacle].winding;
    const int n = w.GetNumPoints();
    if (n == 0) {
        return false;
    }
    vxVec2 corner = w[(node->edge + node->dir) % n];
    vxVec2 delta = corner - node->pos;
    // A corner under the node: on to the next one, at most once round.
    for (int i = 0; i < n && delta.LengthSqr() <= CORNER_EPSILON_SQR; i++) {
        // A hit right at a corner would give a direction of almost no length. Stepping to the next
        // edge keeps the node moving.
        node->edge = StepEdge(node->edge, node->dir, n);
        corner = w[(node->edge + node->dir) % n];
        delta = corner - node->pos;
    }
    node->delta = delta;

    // A node made by a hit has its outline between it and the goal, so it has to reach a corner
    // before it may turn to the goal.
    if (!blocked) {
        const vxVec2 toGoal = goal - node->pos;
        // The factor is 1 or -1 by direction. Going forward keeps the outline on the right, so the
        // goal must be on the left; going backward mirrors this. A goal on the outline's side
        // would lead straight back into it.
        const float side = (2 * node->dir - 1) * (toGoal.y * delta.x - toGoal.x * delta.y);
        if (side >= 0.0f && !SegmentCrossesPath(goal, node->pos, node->parent)) {
            node->delta = toGoal;
            node->edge = -1;
            return true;
        }
    }
    for (const vxPathNode* a = node->parent; a; a = a->parent) {
        if (a->obstacle != node->obstacle || a->edge != node->edge) {
            continue;
        }
        // Sharing an edge with an ancestor is not enough. Both stretches are projected on the
        // direction of travel, and only an overlap shows that the path has gone full circle.
        if (a->pos * delta <= corner * delta && node->pos * delta <= (a->pos + a->delta) * delta) {
            return false;
        }
    }
    return true;
}

vxPathNode* GrowPathTree(vxPathTree& tree, const vxPathObstacle* obstacles, int numObstacles,
                         const vxVec2 clipBounds[2], const vxVec2& start, const vxVec2& goal, vxAvoidancePath& path) {
    vxPathNode* root = pathNodeAllocator.Alloc();
    root->pos = start;
    root->delta = goal - start;
    tree.root = root;
    tree.Enqueue(root);
    int bestNumNodes = MAX_OBSTACLE_PATH;
    // Subtracts the root just allocated, so the limit counts this tree's nodes alone, root
    // included.
    const int liveAtStart = pathNodeAllocator.LiveNodes() - 1;

    while (tree.queueFirst && pathNodeAllocator.LiveNodes() - liveAtStart <= MAX_LIVE_NODES) {
        vxPathNode* node = tree.Take();
        // Once some path to the goal has been found at depth 3, nodes deeper than 6 are no longer
        // extended. They stay in the tree as leaves.
        if (node->numNodes > bestNumNodes * 2) {
            continue;
        }
        const vxVec2 end = node->pos + node->delta;
        // Obstacles were only gathered inside the clip bounds, so a move ending within 10 units of
        // the limit could meet unknown ones. Such a node is not followed further.
        if (end.x <= clipBounds[0].x + CLIP_BOUNDS_MARGIN || end.x >= clipBounds[1].x - CLIP_BOUNDS_MARGIN ||
            end.y <= clipBounds[0].y + CLIP_BOUNDS_MARGIN || end.y >= clipBounds[1].y - CLIP_BOUNDS_MARGIN) {
            continue;
        }
        float scale;
        int blocking, edge;
        if (FirstBlockingObstacle(obstacles, numObstacles, node->obstacle, node->pos, node->delta, scale, blocking,
                                  edge)) {
            // A wall leaves this null, so the first entity to block any later node can still fill
            // it in.
            if (!path.firstObstacle) {
                path.firstObstacle = obstacles[blocking].entity;
            }
            // Cut to the part really walked; the overlap test in AimNodeAtCorner reads an
            // ancestor's delta as the stretch it covered.
            node->delta *= scale;
            const vxVec2 at = node->pos + node->delta;
            // A node heading for the goal tries both ways round what it hit. One already following
            // an outline keeps its side, which limits the branching.
            const int firstSide = node->edge == -1 ? 0 : node->dir;
            const int lastSide = node->edge == -1 ? 1 : node->dir;
            for (int side = firstSide; side <= lastSide; side++) {
                vxPathNode* child = NewChild(node, side, at);
                child->obstacle = blocking;
                child->edge = edge;
                // A refused child is not queued, but it remains in the tree as a leaf and is
                // released with it.
                if (AimNodeAtCorner(child, obstacles, goal, true)) {
                    tree.Enqueue(child);
                }
            }
        } else {
            vxPathNode* child = NewChild(node, node->dir, end);
            // The move to the goal was free, so the child is the goal itself and a finished leaf.
            // Its parent's depth becomes the limit for other paths.
            if (node->edge == -1) {
                bestNumNodes = std::min(bestNumNodes, node->numNodes);
            } else {
                child->obstacle = node->obstacle;
                child->edge = StepEdge(node->edge, node->dir, obstacles[node->obstacle].winding.GetNumPoints());
                if (AimNodeAtCorner(child, obstacles, goal, false)) {
                    tree.Enqueue(child);
                }
            }
        }
    }
    return root;
}

void CollectLeaves(vxPathNode* node, const vxVec2& goal, vxPathNode** leaves, int& numLeaves, int maxLeaves) {
    // A squared distance, stored in every node. Visit depends on it, so CutPathTree has to run
    // before ChooseBestPath.
    node->dist = (node->pos - goal).LengthSqr();
    if (!node->children[0] && !node->children[1]) {
        if (numLeaves < maxLeaves) {
            leaves[numLeaves++] = node;
        }
        return;
    }
    for (vxPathNode* child : node->children) {
        if (child) {
            CollectLeaves(child, goal, leaves, numLeaves, maxLeaves);
        }
    }
}

// Every branch ends where it came closest to the goal.
void CutPathTree(vxPathNode* root, const vxVec2& goal) {
    const int MAX_LEAVES = 1024;
    vxPathNode* leaves[MAX_LEAVES];
    int numLeaves = 0;
    CollectLeaves(root, goal, leaves, numLeaves, MAX_LEAVES);
    for (int i = 0; i < numLeaves; i++) {
        vxPathNode* best = leaves[i];
        // The climb stops below the first node with two children. What is cut therefore holds this
        // leaf and no other, and the remaining leaf pointers stay valid. On equal distance the
        // deeper node is kept.
        for (vxPathNode* n = leaves[i]->parent; n && !(n->children[0] && n->children[1]); n = n->parent) {
            if (n->dist < best->dist) {
                best = n;
            }
        }
        for (vxPathNode*& child : best->children) {
            if (child) {
                ReleasePathTree(child);
                child = nullptr;
            }
        }
    }
}

bool MoveBlocked(const vxPathObstacle* obstacles, int numObstacles, const vxPathNode* from, const vxPathNode* to) {
    const vxVec2 delta = to->pos - from->pos;
    vxVec2 box[2];
    MoveBounds(from->pos, delta, box);
    const float length = delta.Length();
    for (int i = 0; i < numObstacles; i++) {
        if (!BoundsOverlap(box, obstacles[i].bounds)) {
            continue;
        }
        float scales[2];
        if (!obstacles[i].winding.RayIntersection(from->pos, delta, scales[0], scales[1])) {
            continue;
        }
        for (float s : scales) {
            // Hits behind the start or past the end of the move do not matter.
            if (s < 0.0f || s > 1.0f) {
                continue;
            }
            // Touching the outline the path runs along at either end is not crossing it.
            if (i == to->obstacle && (1.0f - s) * length < PUSH_OUT) {
                continue;
            }
            if (i == from->obstacle && s * length < PUSH_OUT) {
                continue;
            }
            return true;
        }
    }
    return false;
}

// Straightens the path from root to leaf by jumping from each point to the furthest node it can
// reach freely. The leaf must descend from the root. The result stops short of the leaf if the
// point array fills up.
int ShortcutPath(const vxPathNode* root, const vxPathNode* leaf, const vxPathObstacle* obstacles, int numObstacles,
                 vxVec2* points) {
    int numPoints = 0;
    points[numPoints++] = root->pos;
    const vxPathNode* current = root;
    while (current != leaf && numPoints < MAX_OBSTACLE_PATH) {
        const vxPathNode* child = leaf;
        // Nodes on the path are linked by parent only, so the next step is found by climbing from
        // the leaf. It is the fallback when no shortcut is free.
        while (child->parent != current) {
            child = child->parent;
        }
        const vxPathNode* chosen = child;
        for (const vxPathNode* candidate = leaf; candidate != current; candidate = candidate->parent) {
            // Two points on the same outline are joined by its edges; a straight line between them
            // may cut through it.
            if (candidate->obstacle >= 0 && candidate->obstacle == current->obstacle) {
                continue;
            }
            if (!MoveBlocked(obstacles, numObstacles, current, candidate)) {
                chosen = candidate;
                break;
            }
        }
        points[numPoints++] = chosen->pos;
        current = chosen;
    }
    return numPoints;
}

float PathCost(const vxVec2* points, int numPoints, const vxVec2& dir) {
    float cost = 0.0f;
    for (int i = 1; i < numPoints; i++) {
        cost += (points[i] - points[i - 1]).Length();
    }
    // Starting against the current velocity costs 100 extra, so of two similar routes the one that
    // avoids turning back wins. A zero velocity gives a product of 0 and no penalty.
    if (numPoints > 1 && (points[1] - points[0]) * dir < 0.0f) {
        cost += DETOUR_PENALTY;
    }
    return cost;
}

struct vxPathChoice {
    const vxPathObstacle* obstacles;
    int numObstacles;
    const vxPathNode* root;
    vxVec2 velocity;
    const vxPathNode* best;
    float bestCost;
    bool goalReached;
    bool shortcutDone;
    vxVec2 seek;

    // The cost of the straightened path to the node; seek gets its second point.
    float Cost(const vxPathNode* node, vxVec2& second) const {
        vxVec2 points[MAX_OBSTACLE_PATH];
        const int n = ShortcutPath(root, node, obstacles, numObstacles, points);
        second = points[n > 1 ? 1 : 0];
        return PathCost(points, n, velocity);
    }
    void Visit(const vxPathNode* node) {
        goalReached |= node->dist < 0.1f;
        if (node != best && node->dist <= best->dist) {
            // Distances are squared. Nodes about equally near the goal are compared by path cost;
            // a clearly nearer node wins outright and its cost is left until needed.
            if (best->dist - node->dist < 0.1f) {
                if (!shortcutDone) {
                    bestCost = Cost(best, seek);
                }
                vxVec2 second;
                const float cost = Cost(node, second);
                if (cost < bestCost) {
                    best = node;
                    bestCost = cost;
                    seek = second;
                }
                // Whichever node won, bestCost and seek now belong to best, so the next tie need
                // not compute them again.
                shortcutDone = true;
            } else {
                best = node;
                shortcutDone = false;
            }
        }
        for (const vxPathNode* child : node->children) {
            if (child) {
                Visit(child);
            }
        }
    }
};

bool ChooseBestPath(const vxPathNode* root, const vxPathObstacle* obstacles, int numObstacles, float height,
                    const vxVec2& velocity, vxVec3& seekPos) {
    vxPathChoice choice{obstacles, numObstacles, root, velocity, root, 1e30f, false, false, vxVec2(0, 0)};
    choice.Visit(root);
    seekPos.Set(0, 0, height);
    // With no way to the goal, the first step of the tree is used, so there is still somewhere to
    // move while the result is false.
    if (!choice.goalReached) {
        const vxPathNode* first = root->children[0] ? root->children[0] : root->children[1];
        choice.seek = first ? first->pos : root->pos;
    } else if (!choice.shortcutDone) {
        // No tie was ever compared, so seek has not been filled for the best node yet.
        choice.Cost(choice.best, choice.seek);
    }
    seekPos.x = choice.seek.x;
    seekPos.y = choice.seek.y;
    if (DrawAvoidance()) {
        vxVec2 points[MAX_OBSTACLE_PATH];
        const int n = ShortcutPath(root, choice.best, obstacles, numObstacles, points);
        for (int i = 1; i < n; i++) {
            gameRenderWorld->DebugArrow(colorCyan, At(points[i - 1], height + 4.0f), At(points[i], height + 4.0f), 1);
        }
    }
    return choice.goalReached;
}

void ShowPathTree(const vxPathTree& tree, float height) {
    for (const vxPathNode* node = tree.processedFirst; node; node = node->next) {
        const int side = node->children[0] ? 0 : 1;
        const vxPathNode* child = node->children[side];
        if (!child) {
            continue;
        }
        const vxVec4& color = node->edge == -1 ? colorYellow : (side == 0 ? colorRed : colorBlue);
        gameRenderWorld->DebugArrow(color, At(node->pos, height), At(child->pos, height), 1);
    }
}

}  // namespace

bool FindPathAroundObstacles2D(const vxPathObstacle* obstacles, int numObstacles, const vxVec2 clipBounds[2],
                               const vxVec2& start, const vxVec2& goal, float height, const vxVec2& velocity,
                               vxAvoidancePath& path) {
    vxPathTree tree;
    vxPathNode* root = GrowPathTree(tree, obstacles, numObstacles, clipBounds, start, goal, path);
    // Must come before the cut: the processed list still points at nodes that CutPathTree
    // releases.
    if (DrawAvoidance()) {
        ShowPathTree(tree, height);
    }
    CutPathTree(root, goal);
    const bool reached = ChooseBestPath(root, obstacles, numObstacles, height, velocity, path.seekPos);
    ReleasePathTree(root);
    return reached;
}

bool vxAI::FindPathAroundObstacles(const vxPhysics* physics, const vxAAS* aas, const vxEntity* ignore,
                                   const vxVec3& startPos, const vxVec3& seekPos, vxAvoidancePath& path) {
    vxPathObstacle obstacles[MAX_OBSTACLES];
    // Every field gets a usable value first, because several returns below leave without a search.
    // They then hold the straight move to seekPos.
    path.seekPos = seekPos;
    path.firstObstacle = nullptr;
    path.startOutside = startPos;
    path.startObstacle = nullptr;
    path.seekOutside = seekPos;
    path.seekObstacle = nullptr;
    if (!aas || !aas->GetSettings()) {
        return true;
    }

    const vxVec3& size = aas->GetSettings()->boundingBoxes[0][1];
    const vxBounds searchBounds(-size, vxVec3(size.x, size.y, 32.0f));
    const int areaNum =
        aas->PointReachableAreaNum(path.startOutside, searchBounds, AREA_REACHABLE_WALK | AREA_REACHABLE_FLY);
    aas->PushPointIntoAreaNum(areaNum, path.startOutside);

    vxBounds clipBounds;
    const int numObstacles = CollectObstacles(physics, aas, ignore, areaNum, path.startOutside, path.seekOutside,
                                              obstacles, MAX_OBSTACLES, clipBounds);
    if (numObstacles == 0) {
        // Nothing in the way of the straight move.
        return true;
    }

    vxVec2 start(path.startOutside.x, path.startOutside.y);
    int inside;
    GetPointOutsideObstacles(obstacles, numObstacles, start, &inside, nullptr);
    if (inside >= 0) {
        path.startObstacle = obstacles[inside].entity;
    }
    vxVec2 goal(path.seekOutside.x, path.seekOutside.y);
    GetPointOutsideObstacles(obstacles, numObstacles, goal, &inside, nullptr);
    if (inside >= 0) {
        // Stays null when the goal was pushed out of a wall, so a null entity does not mean the
        // goal was clear.
        path.seekObstacle = obstacles[inside].entity;
    }
    path.startOutside.x = start.x;
    path.startOutside.y = start.y;
    path.seekOutside.x = goal.x;
    path.seekOutside.y = goal.y;
    // The push has brought both ends within 1 unit although the real points are more than 2 apart,
    // both compared squared. A path between them would be no progress, so this counts as failure
    // and path.seekPos keeps the requested position.
    if ((start - goal).LengthSqr() < 1.0f &&
        (vxVec2(startPos.x, startPos.y) - vxVec2(seekPos.x, seekPos.y)).LengthSqr() > 4.0f) {
        return false;
    }

    const vxVec2 region[2] = {vxVec2(clipBounds[0].x, clipBounds[0].y), vxVec2(clipBounds[1].x, clipBounds[1].y)};
    const vxVec3& origin = physics->GetOrigin();
    const vxVec3& velocity = physics->GetLinearVelocity();
    return FindPathAroundObstacles2D(obstacles, numObstacles, region, start, goal, origin.z,
                                     vxVec2(velocity.x, velocity.y), path);
}
