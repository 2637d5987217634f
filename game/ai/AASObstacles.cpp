// Changes of the world while a map runs: areas of given contents switched off and on inside a
// box, and obstacles that block the reachabilities crossing them. Each change frees the routing
// caches that could have used what changed.
#include "game/ai/AASLocal.h"

// Grows a world box by the mover's box, so that the mover counts as a point, and carries the
// change down the file's tree to the areas it touches. SetAreaState then flips TRAVEL_DISABLED on
// the areas themselves, while an obstacle puts it on the reachabilities leading into them, with a
// count of blocks. An obstacle keeps its grown box and its areas, so removing it repeats the tests
// made when it was added. Both kinds of change are written into the loaded file's records and need
// a file.
vxBounds vxAASLocal::ExpandedBounds(const vxBounds& bounds) const {
    const vxBounds& box = file->GetSettings().boundingBoxes[0];
    return vxBounds(bounds[0] - box[1], bounds[1] - box[0]);
}

void vxAASLocal::DisableAreaRouting(int areaNum) {
    Area(areaNum).travelFlags |= TRAVEL_DISABLED;
    // Cached routes were worked out with the old flag and would go on being used.
    FreeCachesTouchingArea(areaNum);
}

void vxAASLocal::EnableAreaRouting(int areaNum) {
    Area(areaNum).travelFlags &= ~TRAVEL_DISABLED;
    FreeCachesTouchingArea(areaNum);
}

// A positive number is a node, a negative one an area, and 0 ends the branch with nothing. The
// result tells whether an area with the contents was found, even if it already had the wanted
// state.
bool vxAASLocal::SetAreaStateInTree(int nodeNum, const vxBounds& bounds, int areaContents, bool disabled) {
    bool found = false;
    while (nodeNum != 0) {
        if (nodeNum < 0) {
            const int areaNum = -nodeNum;
            if (file->GetArea(areaNum).contents & areaContents) {
                // Comparing first means the caches are freed only when the state really changes.
                const bool isDisabled = (file->GetArea(areaNum).travelFlags & TRAVEL_DISABLED) != 0;
                if (disabled && !isDisabled) {
                    DisableAreaRouting(areaNum);
                } else if (!disabled && isDisabled) {
                    EnableAreaRouting(areaNum);
                }
                found = true;
            }
            break;
        }
        const vxAASNode& node = file->GetNode(nodeNum);
        const int side = bounds.PlaneSide(file->GetPlane(node.planeNum), 0.1f);
        if (side == PLANESIDE_BACK) {
            nodeNum = node.children[1];
        } else if (side == PLANESIDE_FRONT) {
            nodeNum = node.children[0];
        } else {
            // A box on both sides of the plane needs both children: the back one by recursion, the
            // front one by the loop. The call is made even when found is already true.
            found |= SetAreaStateInTree(node.children[1], bounds, areaContents, disabled);
            nodeNum = node.children[0];
        }
    }
    return found;
}

bool vxAASLocal::SetAreaState(const vxBounds& bounds, const int areaContents, bool disabled) {
    if (!file) {
        return false;
    }
    // The walk starts at node 1, since 0 stands for no node.
    return SetAreaStateInTree(1, ExpandedBounds(bounds), areaContents, disabled);
}

// Descends like SetAreaStateInTree but takes areas of any contents, adding an area once for each
// leaf reached, so the list can hold repeats.
void vxAASLocal::CollectObstacleAreas(int nodeNum, const vxBounds& bounds, vxList<int>& areas) const {
    while (nodeNum != 0) {
        if (nodeNum < 0) {
            areas.Append(-nodeNum);
            break;
        }
        const vxAASNode& node = file->GetNode(nodeNum);
        const int side = bounds.PlaneSide(file->GetPlane(node.planeNum), 0.1f);
        if (side == PLANESIDE_BACK) {
            nodeNum = node.children[1];
        } else if (side == PLANESIDE_FRONT) {
            nodeNum = node.children[0];
        } else {
            CollectObstacleAreas(node.children[1], bounds, areas);
            nodeNum = node.children[0];
        }
    }
}

// A reachability is crossed when it ends inside the box, borders included, or when the straight
// line from there to the start of any way out of the area hits the box. One obstructed way out is
// enough.
bool vxAASLocal::ReachCrossesObstacle(const vxAASReachability& reach, const vxBounds& bounds) const {
    const vxVec3& p = reach.end;
    if (p.x >= bounds[0].x && p.x <= bounds[1].x && p.y >= bounds[0].y && p.y <= bounds[1].y && p.z >= bounds[0].z &&
        p.z <= bounds[1].z) {
        return true;
    }
    for (const vxAASReachability* out = file->GetArea(reach.toAreaNum).reach; out; out = out->next) {
        if (bounds.LineIntersection(reach.end, out->start)) {
            return true;
        }
    }
    return false;
}

// Every listed area's incoming reachabilities that cross the obstacle gain or lose one block;
// a reachability stays disabled while any obstacle blocks it. An area listed twice is counted
// once, so that adding and removing balance.
void vxAASLocal::SetObstacleReachState(const vxAASObstacle& obstacle, bool block) {
    for (int i = 0; i < obstacle.areas.Num(); i++) {
        const int areaNum = obstacle.areas[i];
        FreeCachesTouchingArea(areaNum);
        bool seen = false;
        for (int j = 0; j < i && !seen; j++) {
            seen = obstacle.areas[j] == areaNum;
        }
        if (seen) {
            continue;
        }
        for (vxAASReachability* reach = Area(areaNum).rev_reach; reach; reach = reach->rev_next) {
            if (!ReachCrossesObstacle(*reach, obstacle.bounds)) {
                continue;
            }
            // With two obstacles on one reachability the count is 2; removing one leaves 1 and the
            // flag stays, and removing the other brings 0 and clears it.
            if (block) {
                if (reach->disableCount < 255) {
                    reach->disableCount++;
                }
                reach->travelType |= TRAVEL_DISABLED;
            } else if (reach->disableCount > 0) {
                reach->disableCount--;
                if (reach->disableCount == 0) {
                    reach->travelType &= ~TRAVEL_DISABLED;
                }
            }
        }
    }
}

// Returns the obstacle's index in the list, which RemoveObstacle takes, or -1 without a file.
int vxAASLocal::AddObstacle(const vxBounds& bounds) {
    if (!file) {
        return -1;
    }
    vxAASObstacle* obstacle = new vxAASObstacle;
    obstacle->bounds = ExpandedBounds(bounds);
    CollectObstacleAreas(1, obstacle->bounds, obstacle->areas);
    SetObstacleReachState(*obstacle, true);
    return obstacleList.Append(obstacle);
}

void vxAASLocal::RemoveObstacle(const int obstacle) {
    // The -1 of a failed AddObstacle is ignored here too.
    if (!file || obstacle < 0 || obstacle >= obstacleList.Num()) {
        return;
    }
    // Unblocking reads the obstacle's areas and bounds, so it comes before the delete.
    SetObstacleReachState(*obstacleList[obstacle], false);
    delete obstacleList[obstacle];
    obstacleList.RemoveIndex(obstacle);
}

// The blocks sit in the file's reachabilities, so this has to run while the file is still loaded.
void vxAASLocal::RemoveAllObstacles() {
    if (!file) {
        return;
    }
    for (int i = 0; i < obstacleList.Num(); i++) {
        SetObstacleReachState(*obstacleList[i], false);
        delete obstacleList[i];
    }
    // The list holds plain pointers, whose obstacles were deleted one by one in the loop.
    obstacleList.Clear();
}
