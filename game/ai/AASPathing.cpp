// Walk and fly paths: follow the route for a few reachabilities and keep the farthest point
// that a straight line from the origin still reaches, along the floor faces for walking and
// through the area tree for flying.
#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "game/ai/AASLocal.h"

namespace {

// Bounds the loops in WalkPathToGoal and FlyPathToGoal. Each step is one route query and crosses
// one reachability, so a far goal gives a path that covers only the near part of the route.
const int MAX_ROUTE_STEPS = 10;
// Kept squared so that it compares with LengthSqr without a square root.
const float MAX_WALK_PATH_DISTANCE_SQR = 500.0f * 500.0f;
const float WALK_PATH_SAMPLE_STEP = 8.0f;

// The last four areas left, so that a path that turns back is noticed.
struct vxLoopGuard {
    int areas[4];
    int next = 0;

    // Filling all four slots with the start area means Has reads no unset slot, and a route
    // leading straight back to the start is caught at once.
    explicit vxLoopGuard(int areaNum) { areas[0] = areas[1] = areas[2] = areas[3] = areaNum; }
    void Add(int areaNum) {
        areas[next] = areaNum;
        // The mask wraps 3 to 0, so a fifth Add overwrites the oldest entry. It works only because
        // the array length is a power of two.
        next = (next + 1) & 3;
    }
    bool Has(int areaNum) const {
        return areas[0] == areaNum || areas[1] == areaNum || areas[2] == areaNum || areas[3] == areaNum;
    }
};

}  // namespace

// The sign of an edge number gives only its direction, which does not move the crossing, so it is
// dropped. When both ends lie on one side of the plane, the result is false and split is left
// untouched.
bool vxAASLocal::EdgeSplitPoint(vxVec3& split, int edgeNum, const vxPlane& plane) const {
    const vxAASEdge& edge = file->GetEdge(edgeNum < 0 ? -edgeNum : edgeNum);
    const vxVec3& v1 = file->GetVertex(edge.vertexNum[0]);
    const vxVec3& v2 = file->GetVertex(edge.vertexNum[1]);
    const float d1 = plane.Distance(v1);
    const float d2 = plane.Distance(v2);
    // Negative zero counts as behind.
    if (std::signbit(d1) == std::signbit(d2)) {
        return false;
    }
    // With d1 = 6 and d2 = -2 the factor is 6 / 8 = 0.75, three quarters of the way from v1 to v2.
    split = v1 + (v2 - v1) * (d1 / (d1 - d2));
    return true;
}

// Collects the points where pathPlane cuts the edges of the area's floor faces and picks one by
// its distance in front of frontPlane: the nearest when closest is set, otherwise the farthest. If
// nothing qualifies, point keeps its old value, so callers must test the result.
bool vxAASLocal::FloorSplitPoint(int areaNum, const vxPlane& pathPlane, const vxPlane& frontPlane, bool closest,
                                 vxVec3& point) const {
    float bestDist = closest ? 500.0f : -0.1f;
    bool found = false;
    const vxAASArea& area = file->GetArea(areaNum);
    for (int i = 0; i < area.numFaces; i++) {
        const int faceNum = file->GetFaceIndex(area.firstFace + i);
        const vxAASFace& face = file->GetFace(faceNum < 0 ? -faceNum : faceNum);
        if (!(face.flags & FACE_FLOOR)) {
            continue;
        }
        for (int j = 0; j < face.numEdges; j++) {
            vxVec3 split;
            if (!EdgeSplitPoint(split, file->GetEdgeIndex(face.firstEdge + j), pathPlane)) {
                continue;
            }
            const float dist = frontPlane.Distance(split);
            // The 0.1 of slack accepts an edge shared with the previous area that rounding puts
            // just behind the front plane. When searching for the closest, -0.05 passes, while
            // -0.2 and anything from 500 up are refused.
            const bool better = closest ? (dist >= -0.1f && dist < bestDist) : (dist > bestDist);
            if (better) {
                bestDist = dist;
                point = split;
                found = true;
            }
        }
    }
    return found;
}

// Follows the line from area to area over walk reachabilities, without backtracking. On failure
// endPos still holds the last point reached, but endAreaNum is not written. The callers in this
// file pass 0 as goalAreaNum, which leaves the far plane to decide.
bool vxAASLocal::WalkPathValid(int areaNum, const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin,
                               int travelFlags, vxVec3& endPos, int& endAreaNum) const {
    if (!file) {
        endPos = goalOrigin;
        endAreaNum = 0;
        return true;
    }
    const vxVec3& gravityDir = file->GetSettings().gravityDir;
    const float maxStepHeight = file->GetSettings().maxStepHeight;
    vxVec3 dir = goalOrigin - origin;
    // The cross product with gravity gives an upright plane through the line, so floor edges are
    // cut where the line passes above or below them, whatever their height.
    vxVec3 pathNormal = dir.Cross(gravityDir);
    pathNormal.Normalize();
    vxPlane pathPlane(pathNormal, 0.0f);
    pathPlane.FitThroughPoint(origin);
    dir.Normalize();
    vxPlane frontPlane(dir, 0.0f);
    frontPlane.FitThroughPoint(origin);
    // This plane stays at the goal, while frontPlane is moved along with the progress made.
    vxPlane farPlane(dir, 0.0f);
    farPlane.FitThroughPoint(goalOrigin);

    int curAreaNum = areaNum;
    vxLoopGuard guard(areaNum);
    while (true) {
        if (!FloorSplitPoint(curAreaNum, pathPlane, frontPlane, false, endPos)) {
            endPos = origin;
        }
        // Half a unit of slack: with the goal 100 units away, a floor crossing at 99.6 measures
        // -0.4 and counts as arrived.
        if (farPlane.Distance(endPos) > -0.5f || curAreaNum == goalAreaNum) {
            endAreaNum = curAreaNum;
            return true;
        }
        // The next area's crossings are measured from here, so the closest one is where its floor
        // begins.
        frontPlane.FitThroughPoint(endPos);

        const vxAASReachability* found = nullptr;
        for (const vxAASReachability* reach = file->GetArea(curAreaNum).reach; reach; reach = reach->next) {
            if (reach->travelType != TRAVEL_WALK || guard.Has(reach->toAreaNum)) {
                continue;
            }
            const vxAASArea& to = file->GetArea(reach->toAreaNum);
            // An area is refused if it carries even one travel flag that the caller did not allow.
            if ((to.travelFlags & ~travelFlags) || (to.flags & AREA_LEDGE) || to.numFaces <= 0) {
                continue;
            }
            vxVec3 p;
            if (!FloorSplitPoint(reach->toAreaNum, pathPlane, frontPlane, true, p)) {
                continue;
            }
            // The gap between leaving one floor and entering the next is split into a part along
            // gravity, which may be as large as a step, and a sideways part, which may be at most
            // 0.2 units (0.04 squared). Without the split, every stair would end the path.
            const vxVec3 delta = endPos - p;
            const float along = delta * gravityDir;
            const vxVec3 rest = delta - gravityDir * along;
            if (std::fabs(along) > maxStepHeight || rest.LengthSqr() > 0.04f) {
                continue;
            }
            found = reach;
            break;
        }
        if (!found) {
            return false;
        }
        guard.Add(curAreaNum);
        curAreaNum = found->toAreaNum;
    }
}

// Moves from start towards end and returns the last sample that a straight line from origin still
// reaches. endAreaNum changes only with an accepted sample, so it keeps matching the returned
// point; if the first sample fails, start and the caller's area both stand.
vxVec3 vxAASLocal::SampleWalkPath(int areaNum, const vxVec3& origin, const vxVec3& start, const vxVec3& end,
                                  int travelFlags, int& endAreaNum) const {
    const vxVec3 dir = end - start;
    // The extra one keeps the spacing below 8 units and the divisor above zero. A length of 20
    // gives 2 + 1 = 3, so points at about 6.7 and 13.3 are tested; end itself is not. Below 8
    // units there is no sample and start is returned.
    const int numSamples = static_cast<int>(dir.Length() / WALK_PATH_SAMPLE_STEP) + 1;
    vxVec3 point = start;
    for (int i = 1; i < numSamples; i++) {
        const vxVec3 next = start + dir * (static_cast<float>(i) / numSamples);
        if ((point - next).LengthSqr() > MAX_WALK_PATH_DISTANCE_SQR) {
            return point;
        }
        vxVec3 endPos;
        int curEndArea;
        if (!WalkPathValid(areaNum, origin, 0, next, travelFlags, endPos, curEndArea)) {
            return point;
        }
        point = next;
        endAreaNum = curEndArea;
    }
    return point;
}

// Advances moveGoal along the route as long as each new point can be walked to straight from
// origin. False means that no route was found; path then holds the defaults or the progress made
// so far.
bool vxAASLocal::WalkPathToGoal(vxAASPath& path, int areaNum, const vxVec3& origin, int goalAreaNum,
                                const vxVec3& goalOrigin, int travelFlags) const {
    path.type = PATH_WALK;
    path.moveGoal = origin;
    path.moveArea = areaNum;
    path.secondaryGoal = origin;
    path.reachability = nullptr;
    if (!file || areaNum == goalAreaNum) {
        path.moveGoal = goalOrigin;
        return true;
    }
    int curAreaNum = areaNum;
    vxLoopGuard guard(areaNum);
    vxAASReachability* reach = nullptr;
    vxVec3 endPos;
    int endAreaNum;
    for (int step = 0; step < MAX_ROUTE_STEPS; step++) {
        int travelTime;
        // A query can succeed with a null reachability, so both results are tested before reach is
        // used.
        if (!RouteToGoalArea(curAreaNum, path.moveGoal, goalAreaNum, travelFlags, travelTime, &reach) || !reach) {
            return false;
        }
        if (curAreaNum != areaNum) {
            // The cheap distance test comes first and spares the floor walk for points that are
            // too far away.
            if ((reach->start - origin).LengthSqr() > MAX_WALK_PATH_DISTANCE_SQR ||
                !WalkPathValid(areaNum, origin, 0, reach->start, travelFlags, endPos, endAreaNum)) {
                path.moveGoal =
                    SampleWalkPath(areaNum, origin, path.moveGoal, reach->start, travelFlags, path.moveArea);
                return true;
            }
        }
        path.moveGoal = reach->start;
        path.moveArea = curAreaNum;
        // Other kinds of travel cannot be checked along the floor. The path ends at the take-off
        // point, and the switch below decides how to go on from there.
        if (reach->travelType != TRAVEL_WALK) {
            break;
        }
        if (!WalkPathValid(areaNum, origin, 0, reach->end, travelFlags, endPos, endAreaNum)) {
            return true;
        }
        path.moveGoal = reach->end;
        path.moveArea = reach->toAreaNum;
        if (reach->toAreaNum == goalAreaNum) {
            if (WalkPathValid(areaNum, origin, 0, goalOrigin, travelFlags, endPos, endAreaNum)) {
                path.moveGoal = goalOrigin;
                path.moveArea = goalAreaNum;
            } else {
                path.moveGoal = SampleWalkPath(areaNum, origin, path.moveGoal, goalOrigin, travelFlags, path.moveArea);
            }
            return true;
        }
        guard.Add(curAreaNum);
        curAreaNum = reach->toAreaNum;
        if (guard.Has(curAreaNum)) {
            common->Warning("vxAASLocal::WalkPathToGoal: local routing minimum going from area %d to area %d", areaNum,
                            goalAreaNum);
            break;
        }
    }
    // Reached after a reachability that is not a walk, a detected loop or the last step; reach is
    // set in each case. Types that the switch does not list leave a plain walk to moveGoal.
    int type = -1;
    switch (reach->travelType) {
        case TRAVEL_WALKOFFLEDGE: type = PATH_WALK_OFF_LEDGE; break;
        case TRAVEL_BARRIERJUMP: type = PATH_BARRIER_JUMP; break;
        case TRAVEL_JUMP: type = PATH_JUMP; break;
        default: break;
    }
    if (type >= 0) {
        path.type = type;
        path.secondaryGoal = reach->end;
        path.reachability = reach;
    }
    return true;
}

// A single trace replaces the area-by-area walk, so the areas and travel flags have no influence.
// On a blocked trace endPos and endAreaNum describe where it stopped.
bool vxAASLocal::FlyPathValid(int areaNum, const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin,
                              int travelFlags, vxVec3& endPos, int& endAreaNum) const {
    (void)areaNum;
    (void)goalAreaNum;
    (void)travelFlags;
    if (!file) {
        endPos = goalOrigin;
        endAreaNum = 0;
        return true;
    }
    vxAASTrace trace;
    file->Trace(trace, origin, goalOrigin);
    endPos = trace.endpos;
    endAreaNum = trace.lastAreaNum;
    return trace.fraction >= 1.0f;
}

// Works like WalkPathToGoal but does not look at the travel type, so the path type stays PATH_WALK
// and no secondary goal is set.
bool vxAASLocal::FlyPathToGoal(vxAASPath& path, int areaNum, const vxVec3& origin, int goalAreaNum,
                               const vxVec3& goalOrigin, int travelFlags) const {
    path.type = PATH_WALK;
    path.moveGoal = origin;
    path.moveArea = areaNum;
    path.secondaryGoal = origin;
    path.reachability = nullptr;
    if (!file || areaNum == goalAreaNum) {
        path.moveGoal = goalOrigin;
        return true;
    }
    int curAreaNum = areaNum;
    vxLoopGuard guard(areaNum);
    vxVec3 endPos;
    int endAreaNum;
    for (int step = 0; step < MAX_ROUTE_STEPS; step++) {
        int travelTime;
        vxAASReachability* reach;
        if (!RouteToGoalArea(curAreaNum, path.moveGoal, goalAreaNum, travelFlags, travelTime, &reach) || !reach) {
            return false;
        }
        if (curAreaNum != areaNum) {
            if ((reach->start - origin).LengthSqr() > MAX_WALK_PATH_DISTANCE_SQR ||
                !FlyPathValid(areaNum, origin, 0, reach->start, travelFlags, endPos, endAreaNum)) {
                // No sampling here: the path stays at the last accepted point.
                return true;
            }
        }
        path.moveGoal = reach->start;
        path.moveArea = curAreaNum;
        if (!FlyPathValid(areaNum, origin, 0, reach->end, travelFlags, endPos, endAreaNum)) {
            return true;
        }
        path.moveGoal = reach->end;
        path.moveArea = reach->toAreaNum;
        if (reach->toAreaNum == goalAreaNum) {
            // If the goal cannot be seen from origin, moveGoal stays at the end of the last
            // reachability.
            if (FlyPathValid(areaNum, origin, 0, goalOrigin, travelFlags, endPos, endAreaNum)) {
                path.moveGoal = goalOrigin;
                path.moveArea = goalAreaNum;
            }
            return true;
        }
        guard.Add(curAreaNum);
        curAreaNum = reach->toAreaNum;
        if (guard.Has(curAreaNum)) {
            common->Warning("vxAASLocal::FlyPathToGoal: local routing minimum going from area %d to area %d", areaNum,
                            goalAreaNum);
            return true;
        }
    }
    return true;
}
