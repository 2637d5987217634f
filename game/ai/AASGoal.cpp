// Goal searches (a flood outwards from the mover's area in travel-time order, asking a callback
// about each area reached) and the floor edges that border walls around an area.
#include <vector>

#include "core/math/Math.h"
#include "game/ai/AASLocal.h"

namespace {

// The FIFO of the goal flood, over the per-area entries.
void AppendEntry(vxAASFloodEntry*& head, vxAASFloodEntry*& tail, vxAASFloodEntry* entry) {
    // The entry must not be in the list already, since its links are overwritten here; the flood
    // checks isInList first.
    entry->next = nullptr;
    entry->prev = tail;
    if (tail) {
        tail->next = entry;
    } else {
        head = entry;
    }
    tail = entry;
    entry->isInList = true;
}

}  // namespace

// Areas are reached through their reachabilities, and the accepted area with the lowest time to
// its centre wins. The flood works in goalAreaTravelTimes and areaUpdate, which belong to the
// object, so the callback must not start another goal search on it. A search that finds nothing
// leaves goal unchanged.
bool vxAASLocal::FindNearestGoal(vxAASGoal& goal, int areaNum, const vxVec3 origin, const vxVec3& target,
                                 int travelFlags, vxAASGoalObstacle* obstacles, int numObstacles,
                                 vxAASCallback& callback) const {
    if (!file || areaNum <= 0) {
        goal.area = areaNum;
        goal.origin = origin;
        return false;
    }
    // The flood only tests areas entered through a reachability, so the mover's own area is asked
    // here, and its goal point is the mover's origin instead of a centre.
    if (callback.TestArea(this, areaNum)) {
        goal.area = areaNum;
        goal.origin = origin;
        return true;
    }
    const vxBounds& box = file->GetSettings().boundingBoxes[0];
    for (int i = 0; i < numObstacles; i++) {
        // Growing the obstacle by the mover's box lets the mover be tested as a point. With a box
        // from -16 to 16 on x, an obstacle from 100 to 120 becomes 84 to 136.
        obstacles[i].expandedBounds = vxBounds(obstacles[i].absBounds[0] - box[1], obstacles[i].absBounds[1] - box[0]);
    }
    const int numAreas = file->GetNumAreas();
    // Zero marks an area not reached in this search, so times from the previous one must go.
    for (int i = 0; i < numAreas; i++) {
        goalAreaTravelTimes[i] = 0;
    }
    const float targetDist = (target - origin).Length();
    const bool ledgePenalty = !(travelFlags & TRAVEL_FLY);

    vxAASFloodEntry* first = &areaUpdate[areaNum];
    first->areaNum = areaNum;
    first->tmpTravelTime = 0;
    first->start = origin;
    first->isInList = false;
    vxAASFloodEntry* head = nullptr;
    vxAASFloodEntry* tail = nullptr;
    AppendEntry(head, tail, first);
    unsigned short bestTravelTime = 0;
    int bestAreaNum = 0;

    while (head) {
        vxAASFloodEntry* current = head;
        head = current->next;
        if (head) {
            head->prev = nullptr;
        } else {
            tail = nullptr;
        }
        current->next = current->prev = nullptr;
        current->isInList = false;
        // The list is not sorted by time, so a later entry may still be cheaper and the loop goes
        // on. Draining it also leaves isInList false on the entries used.
        if (bestTravelTime && current->tmpTravelTime >= bestTravelTime) {
            continue;
        }
        for (const vxAASReachability* reach = file->GetArea(current->areaNum).reach; reach; reach = reach->next) {
            const int nextAreaNum = reach->toAreaNum;
            const vxAASArea& nextArea = file->GetArea(nextAreaNum);
            // Every travel bit of the reachability and of the area must be allowed, so
            // TRAVEL_DISABLED on either one closes the way unless the caller passes that bit.
            if ((reach->travelType & ~travelFlags) || (nextArea.travelFlags & ~travelFlags)) {
                continue;
            }
            // Time so far, plus crossing the current area from where it was entered to where the
            // reachability starts, plus the reachability itself.
            unsigned short t = static_cast<unsigned short>(
                current->tmpTravelTime + TravelTimeInArea(current->areaNum, current->start, reach->start) +
                reach->travelTime);

            // Areas that bring the mover closer to the target cost extra.
            const vxVec3 dir = reach->end - current->start;
            vxVec3 p = reach->end;
            const float lengthSqr = dir.LengthSqr();
            // A move of no length has no direction to project on and would divide by zero.
            if (lengthSqr > 0.0f) {
                // This is the point nearest the target on the line of the move. Going from (0,0,0)
                // to (100,0,0) with the target at (40,30,0), the factor is 4000 / 10000 = 0.4 and
                // the point is (40,0,0).
                p = current->start + dir * (((target - current->start) * dir) / lengthSqr);
                for (int axis = 0; axis < 3; axis++) {
                    const float lo = current->start[axis] < reach->end[axis] ? current->start[axis] : reach->end[axis];
                    const float hi = current->start[axis] < reach->end[axis] ? reach->end[axis] : current->start[axis];
                    // A projection outside the move is replaced by its end. The 0.1 absorbs
                    // rounding on an axis along which the move hardly changes.
                    if (p[axis] < lo - 0.1f || p[axis] > hi + 0.1f) {
                        p = reach->end;
                        break;
                    }
                }
            }
            const float dist = (target - p).Length();
            // In the example above the distance is 30; if the search began 50 from the target, the
            // move costs (50 - 30) * 10 = 200 more.
            if (dist < targetDist) {
                t = static_cast<unsigned short>(vxMath::FloatToIntSat((targetDist - dist) * 10.0f) + t);
            }
            if (bestTravelTime && t >= bestTravelTime) {
                continue;
            }
            // Only a strictly lower time reopens an area, so loops between areas die out and the
            // flood ends.
            if (goalAreaTravelTimes[nextAreaNum] && t >= goalAreaTravelTimes[nextAreaNum]) {
                continue;
            }
            bool blocked = false;
            // A blocked move records no time, so the area can still be entered by another
            // reachability.
            for (int i = 0; i < numObstacles && !blocked; i++) {
                blocked = obstacles[i].expandedBounds.LineIntersection(current->start, reach->end);
            }
            if (blocked) {
                continue;
            }
            goalAreaTravelTimes[nextAreaNum] = t;
            vxAASFloodEntry* entry = &areaUpdate[nextAreaNum];
            entry->areaNum = nextAreaNum;
            entry->tmpTravelTime = t;
            entry->start = reach->end;
            // The 250 goes on the entry but not into goalAreaTravelTimes: a ledge area reached at
            // 100 keeps 100 there, while areas beyond it start from 350.
            if (ledgePenalty && (nextArea.flags & AREA_LEDGE)) {
                entry->tmpTravelTime = static_cast<unsigned short>(entry->tmpTravelTime + 250);
            }
            // An entry still waiting keeps its place and simply carries the better time and start.
            if (!entry->isInList) {
                AppendEntry(head, tail, entry);
            }
            // Ledge areas are passed through but never offered as goals.
            if (!(nextArea.flags & AREA_LEDGE)) {
                const unsigned short t2 =
                    static_cast<unsigned short>(t + TravelTimeInArea(nextAreaNum, reach->end, nextArea.center));
                // The callback is asked only about areas that would beat the best so far, and may
                // see one area again when a faster way to it is found.
                if ((!bestTravelTime || t2 < bestTravelTime) && callback.TestArea(this, nextAreaNum)) {
                    bestTravelTime = t2;
                    bestAreaNum = nextAreaNum;
                }
            }
        }
    }
    if (!bestAreaNum) {
        return false;
    }
    goal.area = bestAreaNum;
    goal.origin = AreaCenter(bestAreaNum);
    return true;
}

// Spreads breadth first from areaNum to areas overlapping bounds and collects the floor edges that
// no other floor face of the area shares and no usable reachability crosses. The starting area is
// not tested against bounds. Returns the number of edges written.
int vxAASLocal::GetWallEdges(int areaNum, const vxBounds& bounds, int travelFlags, int* edges, int maxEdges) const {
    if (!file || maxEdges <= 0) {
        return 0;
    }
    const int numAreas = file->GetNumAreas();
    // Areas are marked when queued, so each is handled once even where reachabilities lead in
    // circles.
    std::vector<unsigned char> visited(numAreas, 0);
    std::vector<int> queue;
    queue.reserve(numAreas);
    visited[areaNum] = 1;
    int numEdges = 0;
    size_t queued = 0;
    int curAreaNum = areaNum;
    while (true) {
        const vxAASArea& area = file->GetArea(curAreaNum);
        for (int i = 0; i < area.numFaces; i++) {
            const int faceEntry = file->GetFaceIndex(area.firstFace + i);
            const vxAASFace& face = file->GetFace(faceEntry < 0 ? -faceEntry : faceEntry);
            if (!(face.flags & FACE_FLOOR)) {
                continue;
            }
            for (int j = 0; j < face.numEdges; j++) {
                const int edgeNum = file->GetEdgeIndex(face.firstEdge + j);
                // Two faces can list one edge in opposite directions, as 12 and -12, so sharing is
                // judged without the sign.
                const int absEdge = edgeNum < 0 ? -edgeNum : edgeNum;
                // An edge shared with another floor face lies inside the floor.
                bool inner = false;
                for (int k = 0; k < area.numFaces && !inner; k++) {
                    if (k == i) {
                        continue;
                    }
                    const int otherEntry = file->GetFaceIndex(area.firstFace + k);
                    const vxAASFace& other = file->GetFace(otherEntry < 0 ? -otherEntry : otherEntry);
                    if (!(other.flags & FACE_FLOOR)) {
                        continue;
                    }
                    for (int l = 0; l < other.numEdges && !inner; l++) {
                        const int e = file->GetEdgeIndex(other.firstEdge + l);
                        inner = (e < 0 ? -e : e) == absEdge;
                    }
                }
                if (inner) {
                    continue;
                }
                bool crossed = false;
                for (const vxAASReachability* reach = area.reach; reach && !crossed; reach = reach->next) {
                    // One common travel bit is enough here, unlike in the goal flood, where all
                    // bits must be allowed.
                    crossed = (reach->travelType & travelFlags) && reach->edgeNum == absEdge;
                }
                if (crossed) {
                    continue;
                }
                bool stored = false;
                for (int k = 0; k < numEdges && !stored; k++) {
                    stored = edges[k] == edgeNum;
                }
                if (stored) {
                    continue;
                }
                // The sign stays, because it gives the edge's direction to GetEdgeVertexNumbers
                // and so to SortWallEdges.
                edges[numEdges++] = edgeNum;
                if (numEdges >= maxEdges) {
                    return numEdges;
                }
            }
        }
        for (const vxAASReachability* reach = area.reach; reach; reach = reach->next) {
            if (!(reach->travelType & travelFlags) || visited[reach->toAreaNum]) {
                continue;
            }
            const vxBounds& b = file->GetArea(reach->toAreaNum).bounds;
            // Boxes that merely touch still count as overlapping.
            if (b[0].x > bounds[1].x || b[1].x < bounds[0].x || b[0].y > bounds[1].y || b[1].y < bounds[0].y ||
                b[0].z > bounds[1].z || b[1].z < bounds[0].z) {
                continue;
            }
            queue.push_back(reach->toAreaNum);
            visited[reach->toAreaNum] = 1;
        }
        if (queued >= queue.size()) {
            return numEdges;
        }
        curAreaNum = queue[queued++];
    }
}

// Reorders the edges in place so that each is followed, where possible, by one starting at its end
// vertex. Edges 1-2, 5-6, 2-3 come out as 1-2, 2-3, 5-6.
void vxAASLocal::SortWallEdges(int* edges, int numEdges) const {
    struct Link {
        int edgeNum;
        int verts[2];
        Link* next;
    };
    if (numEdges <= 0) {
        return;
    }
    // The chains point into this vector, so it must not be resized after this.
    std::vector<Link> links(numEdges);
    std::vector<Link*> firsts(numEdges), lasts(numEdges);
    for (int i = 0; i < numEdges; i++) {
        links[i].edgeNum = edges[i];
        GetEdgeVertexNumbers(edges[i], links[i].verts);
        links[i].next = nullptr;
        firsts[i] = lasts[i] = &links[i];
    }
    int numChains = numEdges;
    for (int i = 0; i < numChains; i++) {
        for (int j = i + 1; j < numChains; j++) {
            bool joined = false;
            if (firsts[i]->verts[0] == lasts[j]->verts[1]) {
                lasts[j]->next = firsts[i];
                firsts[i] = firsts[j];
                joined = true;
            } else if (lasts[i]->verts[1] == firsts[j]->verts[0]) {
                lasts[i]->next = firsts[j];
                lasts[i] = lasts[j];
                joined = true;
            }
            // The merged chain has a new end that may fit a chain already passed, so the
            // comparison starts over. Each join removes one chain, which bounds the restarts. A
            // chain is never compared with itself, so a closed ring of edges still ends in a null
            // link.
            if (joined) {
                firsts.erase(firsts.begin() + j);
                lasts.erase(lasts.begin() + j);
                numChains--;
                i = -1;
                break;
            }
        }
    }
    int n = 0;
    for (int i = 0; i < numChains; i++) {
        for (const Link* link = firsts[i]; link; link = link->next) {
            edges[n++] = link->edgeNum;
        }
    }
}
