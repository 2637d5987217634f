// Navigation drawn in the running game for map makers: routes and paths to an area, the area
// under the player with its faces and reachabilities, nearby wall edges, the point pushed into
// an area, a cover search, and the player steered along a walk path. One frame's lines each.
#include <cmath>
#include <cstdio>

#include "core/lib/Color.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/ai/AASLocal.h"
#include "game/ai/AIGoals.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"
#include "renderer/RenderWorld.h"

namespace {

// The walk routes, the path arrow, the cover search and the pull on the player share these flags,
// so that what is drawn and where the player is steered follow the same kinds of travel.
const int WALK_ROUTE_FLAGS = TRAVEL_WALK | TRAVEL_AIR;  // 0x400002
const int FLY_ROUTE_FLAGS = TRAVEL_WALK | TRAVEL_FLY | TRAVEL_AIR;
// Ends ShowPath's loop even if the route never arrives at the goal area.
const int MAX_SHOWN_ROUTE_STEPS = 100;
const int MAX_SHOWN_WALL_EDGES = 1024;
const float LABEL_SCALE = 0.1f;

// The area last described: its flag line is printed again only for another area.
int lastAreaShown = 0;

vxPlayer* LocalPlayer() { return static_cast<vxPlayer*>(gameLocal->LocalPlayer()); }

vxMat3 LabelAxis() {
    const vxPlayer* player = LocalPlayer();
    return player ? player->firstPersonViewAxis : vxMat3();
}

}  // namespace

// Area numbers outside 1 to numAreas - 1 switch a tool off, so 0 means none. The random pull has
// to run first: it may write aas_pullPlayer, which is read right after it, so a newly picked area
// is shown and pulled towards in the same call.
void vxAASLocal::Test(const vxVec3& origin) {
    if (!file) {
        return;
    }
    const int numAreas = file->GetNumAreas();
    const auto inRange = [numAreas](int area) { return area > 0 && area < numAreas; };
    if (aas_randomPullPlayer.GetBool()) {
        RandomPullPlayer(origin);
    }
    int area = aas_pullPlayer.GetInteger();
    if (inRange(area)) {
        ShowWalkPath(origin, area, AreaCenter(area));
        PullPlayer(origin, area);
    }
    area = aas_showPath.GetInteger();
    if (inRange(area)) {
        ShowWalkPath(origin, area, AreaCenter(area));
    }
    area = aas_showFlyPath.GetInteger();
    if (inRange(area)) {
        ShowFlyPath(origin, area, AreaCenter(area));
    }
    area = aas_showHideArea.GetInteger();
    if (inRange(area)) {
        ShowHideArea(origin, area);
    }
    if (aas_showAreas.GetBool()) {
        ShowAreaInfo(origin);
    }
    if (aas_showWallEdges.GetBool()) {
        ShowWallEdges(origin);
    }
    if (aas_showPushIntoArea.GetBool()) {
        ShowPushIntoArea(origin);
    }
}

// Draws two things: the route as one arrow per reachability, found by asking for the route again
// from the end of each one, and in blue the first straight stretch that the path search gives a
// mover. The route starts from origin pushed into its area, the path search from origin itself.
void vxAASLocal::ShowPath(const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin, bool fly) const {
    if (!file || !gameRenderWorld) {
        return;
    }
    const int flags = fly ? FLY_ROUTE_FLAGS : WALK_ROUTE_FLAGS;
    const int areaNum =
        PointReachableAreaNum(origin, DefaultSearchBounds(), fly ? AREA_REACHABLE_FLY : AREA_REACHABLE_WALK);
    vxVec3 current = origin;
    PushPointIntoAreaNum(areaNum, current);
    int currentArea = areaNum;
    for (int step = 0; step < MAX_SHOWN_ROUTE_STEPS; step++) {
        int travelTime = 0;
        vxAASReachability* reach = nullptr;
        if (!RouteToGoalArea(currentArea, current, goalAreaNum, flags, travelTime, &reach) || !reach) {
            break;
        }
        gameRenderWorld->DebugArrow(fly ? colorPurple : colorGreen, current, reach->start, 2);
        ShowReachability(reach);
        if (reach->toAreaNum == goalAreaNum) {
            break;
        }
        current = reach->end;
        currentArea = reach->toAreaNum;
    }
    vxAASPath path;
    const bool found = fly ? FlyPathToGoal(path, areaNum, origin, goalAreaNum, goalOrigin, flags)
                           : WalkPathToGoal(path, areaNum, origin, goalAreaNum, goalOrigin, flags);
    if (found) {
        gameRenderWorld->DebugArrow(colorBlue, origin, path.moveGoal, 2);
    }
}

void vxAASLocal::ShowWalkPath(const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin) const {
    ShowPath(origin, goalAreaNum, goalOrigin, false);
}

void vxAASLocal::ShowFlyPath(const vxVec3& origin, int goalAreaNum, const vxVec3& goalOrigin) const {
    ShowPath(origin, goalAreaNum, goalOrigin, true);
}

void vxAASLocal::ShowReachability(const vxAASReachability* reach) const {
    gameRenderWorld->DebugArrow(colorCyan, reach->start, reach->end, 2);
    if (LocalPlayer()) {
        char text[16];
        snprintf(text, sizeof(text), "%d", reach->edgeNum);
        gameRenderWorld->DrawText(text, (reach->start + reach->end) * 0.5f, LABEL_SCALE, colorWhite, LabelAxis(), 1);
    }
}

// A negative edgeNum stands for the edge walked backwards. The record is found by the absolute
// value, and line and arrow keep the stored direction. The label sits 4 units above the middle,
// clear of the line.
void vxAASLocal::ShowEdge(int edgeNum, bool arrow) const {
    const vxAASEdge& edge = file->GetEdge(abs(edgeNum));
    const vxVec3& start = file->GetVertex(edge.vertexNum[0]);
    const vxVec3& end = file->GetVertex(edge.vertexNum[1]);
    if (arrow) {
        gameRenderWorld->DebugArrow(colorRed, start, end, 1);
    } else {
        gameRenderWorld->DebugLine(colorRed, start, end);
    }
    if (LocalPlayer()) {
        char text[16];
        snprintf(text, sizeof(text), "%d", abs(edgeNum));
        gameRenderWorld->DrawText(text, (start + end) * 0.5f + vxVec3(0, 0, 4), LABEL_SCALE, colorRed, LabelAxis(), 1);
    }
}

void vxAASLocal::ShowFace(int faceNum, bool reversed) const {
    const vxAASFace& face = file->GetFace(faceNum);
    vxVec3 centre(0, 0, 0);
    for (int i = 0; i < face.numEdges; i++) {
        const int edgeNum = file->GetEdgeIndex(face.firstEdge + i);
        ShowEdge(edgeNum, (face.flags & FACE_FLOOR) != 0);
        const vxAASEdge& edge = file->GetEdge(abs(edgeNum));
        // Takes the vertex at which the edge begins in the face's own winding, so that each corner
        // counts once. An edge stored as 7 to 4 but listed with a negative number runs from 4 to 7
        // and adds vertex 4.
        centre += file->GetVertex(edge.vertexNum[edgeNum < 0 ? 1 : 0]);
    }
    if (face.numEdges > 0) {
        centre /= static_cast<float>(face.numEdges);
    }
    const vxVec3 normal = file->GetPlane(face.planeNum).Normal() * 5.0f;
    gameRenderWorld->DebugArrow(colorGreen, centre, reversed ? centre - normal : centre + normal, 1);
}

void vxAASLocal::ShowArea(int areaNum) const {
    const vxAASArea& area = file->GetArea(areaNum);
    for (int i = 0; i < area.numFaces; i++) {
        const int faceNum = file->GetFaceIndex(area.firstFace + i);
        // The sign only says which way the face is seen from this area, so it is split into a
        // plain index and the flag that turns the normal's arrow round.
        ShowFace(abs(faceNum), faceNum < 0);
    }
    for (const vxAASReachability* reach = area.reach; reach; reach = reach->next) {
        ShowReachability(reach);
    }
}

int vxAASLocal::ReachableAreaOf(const vxVec3& origin) const {
    return PointReachableAreaNum(origin, DefaultSearchBounds(), AREA_REACHABLE_WALK | AREA_REACHABLE_FLY);
}

void vxAASLocal::ShowAreaInfo(const vxVec3& origin) const {
    if (!file || !gameRenderWorld) {
        return;
    }
    const int areaNum = ReachableAreaOf(origin);
    vxVec3 target = origin;
    PushPointIntoAreaNum(areaNum, target);
    const int goalArea = aas_goalArea.GetInteger();
    if (goalArea != 0) {
        int travelTime = 0;
        vxAASReachability* reach = nullptr;
        RouteToGoalArea(areaNum, target, goalArea, WALK_ROUTE_FLAGS, travelTime, &reach);
        // The carriage return, with no newline, lets the travel time be rewritten in place when
        // this runs every frame.
        gameLocal->Print("\rtt = %4d", travelTime);
        if (reach) {
            gameLocal->Print(" to area %4d", reach->toAreaNum);
            ShowArea(reach->toAreaNum);
        }
    }
    if (areaNum != lastAreaShown) {
        const vxAASArea& area = file->GetArea(areaNum);
        gameLocal->Print("area %d: ", areaNum);
        if (area.flags & AREA_LEDGE) {
            gameLocal->Print("AREA_LEDGE ");
        }
        if (area.flags & AREA_REACHABLE_WALK) {
            gameLocal->Print("AREA_REACHABLE_WALK ");
        }
        if (area.flags & AREA_REACHABLE_FLY) {
            gameLocal->Print("AREA_REACHABLE_FLY ");
        }
        if (area.contents & AREACONTENTS_CLUSTERPORTAL) {
            gameLocal->Print("AREACONTENTS_CLUSTERPORTAL ");
        }
        if (area.contents & AREACONTENTS_OBSTACLE) {
            gameLocal->Print("AREACONTENTS_OBSTACLE ");
        }
        gameLocal->Print("\n");
        lastAreaShown = areaNum;
    }
    if (target != origin) {
        gameRenderWorld->DebugBounds(colorYellow, DefaultSearchBounds(), target);
    }
    ShowArea(areaNum);
}

// Looks at a cube of 512 units a side around origin. The array size goes along as the limit, so at
// most 1024 edges are drawn. Without a player even the lines are left out, as each edge carries a
// label.
void vxAASLocal::ShowWallEdges(const vxVec3& origin) const {
    if (!file || !gameRenderWorld || !LocalPlayer()) {
        return;
    }
    const int areaNum = ReachableAreaOf(origin);
    const vxBounds bounds(origin - vxVec3(256, 256, 256), origin + vxVec3(256, 256, 256));
    int edges[MAX_SHOWN_WALL_EDGES];
    const int numEdges = GetWallEdges(areaNum, bounds, TRAVEL_WALK, edges, MAX_SHOWN_WALL_EDGES);
    for (int i = 0; i < numEdges; i++) {
        vxVec3 start, end;
        GetEdge(edges[i], start, end);
        gameRenderWorld->DebugLine(colorRed, start, end);
        char text[16];
        snprintf(text, sizeof(text), "%d", edges[i]);
        gameRenderWorld->DrawText(text, (start + end) * 0.5f, LABEL_SCALE, colorWhite, LabelAxis(), 1);
    }
}

void vxAASLocal::ShowPushIntoArea(const vxVec3& origin) const {
    if (!file || !gameRenderWorld) {
        return;
    }
    vxVec3 target = origin;
    PushPointIntoAreaNum(ReachableAreaOf(origin), target);
    gameRenderWorld->DebugArrow(colorGreen, origin, target, 1);
}

// dir sets both the axis and the scale along it: the base lies at origin + dir, the tip at 1 + 3 *
// radius times dir. For dir (0, 0, 1) and radius 16 the base is 1 unit up and the tip 49. dir must
// not be zero, and its length does not change the radius.
void vxAASLocal::DrawCone(const vxVec3& origin, const vxVec3& dir, float radius, const vxVec4& color) const {
    // Two directions across the axis: any vector not along it, crossed twice.
    vxVec3 axis = dir;
    axis.Normalize();
    // A nearly vertical axis is crossed with x instead, since crossing it with z would give a side
    // close to zero length. For (0, 0, 1), other is (1, 0, 0) and side becomes (0, 1, 0).
    const vxVec3 other = fabsf(axis.z) < 0.9f ? vxVec3(0, 0, 1) : vxVec3(1, 0, 0);
    vxVec3 side = axis.Cross(other);
    side.Normalize();
    const vxVec3 up = axis.Cross(side);
    const vxVec3 base = origin + dir;
    const vxVec3 tip = origin + dir * (1.0f + 3.0f * radius);
    vxVec3 last = base + side * radius;
    // 18 steps of 20 degrees; the one at 360 closes the ring where last began.
    for (int degrees = 20; degrees <= 360; degrees += 20) {
        const float a = static_cast<float>(degrees) * vxMath::DegToRad;
        const vxVec3 point = base + side * (radius * cosf(a)) + up * (radius * sinf(a));
        gameRenderWorld->DebugLine(color, last, point);
        gameRenderWorld->DebugLine(color, point, tip);
        last = point;
    }
}

// Steers the player one step along the walk path. The result tells RandomPullPlayer whether to
// keep its target: false when the area is 0, no file is loaded, the player has arrived or no path
// is found; true while pulling and also when there is no player to pull.
bool vxAASLocal::PullPlayer(const vxVec3& origin, int toAreaNum) const {
    vxPlayer* player = LocalPlayer();
    if (!player || !player->PhysicsObject()) {
        return true;
    }
    if (toAreaNum == 0 || !file) {
        return false;
    }
    const int areaNum = ReachableAreaOf(origin);
    const vxVec3 centre = AreaCenter(toAreaNum);
    const vxBounds& bounds = player->PhysicsObject()->GetAbsBounds();
    // Arrival means that the area's centre lies in the player's bounds grown by 8 units on each
    // side, not that origin has entered the area.
    bool within = true;
    for (int i = 0; i < 3; i++) {
        within = within && centre[i] >= bounds[0][i] - 8.0f && centre[i] <= bounds[1][i] + 8.0f;
    }
    if (within) {
        return false;
    }
    vxAASPath path;
    if (!WalkPathToGoal(path, areaNum, origin, toAreaNum, centre, WALK_ROUTE_FLAGS)) {
        return false;
    }
    vxVec3 dir = path.moveGoal - origin;
    // Halving the height flattens the look: a goal 100 ahead and 100 up gives (100, 0, 50), about
    // 27 degrees instead of 45.
    dir.z *= 0.5f;
    dir.Normalize();
    vxAngles delta = dir.ToAngles() - player->viewAngles - player->ViewAnglesOffset();
    // Takes the shorter way round: a difference of 350 becomes -10, and a tenth of it, -1 degree,
    // is added in this call, so the view turns gradually.
    delta.Normalize180();
    player->SetViewAnglesOffset(player->ViewAnglesOffset() + delta * 0.1f);
    // The push is a steady 100 units per second along the ground however steep dir is; the
    // vertical velocity is kept so that a fall goes on as before.
    vxVec3 horizontal(dir.x, dir.y, 0.0f);
    horizontal.Normalize();
    const vxVec3 velocity = player->PhysicsObject()->GetLinearVelocity();
    player->PhysicsObject()->SetLinearVelocity(horizontal * 100.0f + vxVec3(0, 0, velocity.z));
    return true;
}

// Keeps the area in aas_pullPlayer as the target as long as PullPlayer returns true; a new one is
// looked for only after false.
void vxAASLocal::RandomPullPlayer(const vxVec3& origin) {
    const int area = aas_pullPlayer.GetInteger();
    if (PullPlayer(origin, area)) {
        if (file && area > 0 && area < file->GetNumAreas()) {
            ShowWalkPath(origin, area, AreaCenter(area));
        }
        return;
    }
    if (!file || file->GetNumAreas() == 0) {
        return;
    }
    const int numAreas = file->GetNumAreas();
    const int start = static_cast<int>(gameLocal->random.RandomFloat() * numAreas);
    for (int i = 0; i < numAreas; i++) {
        const int candidate = (start + i) % numAreas;
        if (file->GetArea(candidate).flags & (AREA_REACHABLE_WALK | AREA_REACHABLE_FLY)) {
            aas_pullPlayer.SetInteger(candidate);
        }
    }
}

// Searches from origin's area for the nearest goal that cover accepts, with a 32 unit cube round
// the given area's centre as the one obstacle. The yellow cone marks that centre; the goal's area,
// the path to it and the white cone appear only if a goal is found.
void vxAASLocal::ShowHideArea(const vxVec3& origin, int areaNum) const {
    if (!file || !gameRenderWorld) {
        return;
    }
    const int startArea = ReachableAreaOf(origin);
    const vxVec3 centre = AreaCenter(areaNum);
    vxAASGoalObstacle obstacle;
    obstacle.absBounds = vxBounds(centre - vxVec3(16, 16, 16), centre + vxVec3(16, 16, 16));
    DrawCone(centre, vxVec3(0, 0, 1), 16.0f, colorYellow);
    vxAASFindCover cover(centre);
    vxAASGoal goal;
    if (FindNearestGoal(goal, startArea, origin, centre, WALK_ROUTE_FLAGS, &obstacle, 1, cover)) {
        ShowArea(goal.area);
        ShowWalkPath(origin, goal.area, goal.origin);
        DrawCone(goal.origin, vxVec3(0, 0, 1), 16.0f, colorWhite);
    }
}
