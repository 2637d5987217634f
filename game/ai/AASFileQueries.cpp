// The geometric questions asked of a loaded navigation file: centres and bounds of edges,
// faces and areas, the area of a point, reachable areas near a point or touching a box, and
// the trace of a line through the area tree.
#include "framework/Common.h"
#include "game/ai/AASFileLocal.h"

namespace {

// The plane a face entry of an area uses: a negative entry sees the face from behind.
int FacePlaneSeenFromArea(int faceEntry, int facePlaneNum) { return faceEntry < 0 ? (facePlaneNum ^ 1) : facePlaneNum; }

int AbsNum(int n) { return n < 0 ? -n : n; }

}  // namespace

vxVec3 vxAASFileLocal::EdgeCenter(int edgeNum) const {
    const vxAASEdge& edge = edges[edgeNum];
    return (vertices[edge.vertexNum[0]] + vertices[edge.vertexNum[1]]) * 0.5f;
}

vxVec3 vxAASFileLocal::FaceCenter(int faceNum) const {
    const vxAASFace& face = faces[faceNum];
    vxVec3 center(0, 0, 0);
    if (face.numEdges <= 0) {
        return center;
    }
    for (int i = 0; i < face.numEdges; i++) {
        const int edgeNum = edgeIndex[face.firstEdge + i];
        const vxAASEdge& edge = edges[AbsNum(edgeNum)];
        center += vertices[edge.vertexNum[edgeNum < 0]];
    }
    return center * (1.0f / face.numEdges);
}

vxVec3 vxAASFileLocal::AreaCenter(int areaNum) const {
    const vxAASArea& area = areas[areaNum];
    vxVec3 center(0, 0, 0);
    if (area.numFaces <= 0) {
        return center;
    }
    for (int i = 0; i < area.numFaces; i++) {
        center += FaceCenter(AbsNum(faceIndex[area.firstFace + i]));
    }
    return center * (1.0f / area.numFaces);
}

vxBounds vxAASFileLocal::EdgeBounds(int edgeNum) const {
    const vxAASEdge& edge = edges[AbsNum(edgeNum)];
    vxBounds bounds;
    bounds.Clear();
    bounds.AddPoint(vertices[edge.vertexNum[0]]);
    bounds.AddPoint(vertices[edge.vertexNum[1]]);
    return bounds;
}

vxBounds vxAASFileLocal::FaceBounds(int faceNum) const {
    const vxAASFace& face = faces[faceNum];
    vxBounds bounds;
    bounds.Clear();
    for (int i = 0; i < face.numEdges; i++) {
        const int edgeNum = edgeIndex[face.firstEdge + i];
        bounds.AddPoint(vertices[edges[AbsNum(edgeNum)].vertexNum[edgeNum < 0]]);
    }
    return bounds;
}

vxBounds vxAASFileLocal::AreaBounds(int areaNum) const {
    const vxAASArea& area = areas[areaNum];
    vxBounds bounds;
    bounds.Clear();
    for (int i = 0; i < area.numFaces; i++) {
        bounds += FaceBounds(AbsNum(faceIndex[area.firstFace + i]));
    }
    return bounds;
}

int vxAASFileLocal::PointAreaNum(const vxVec3& origin) const {
    int nodeNum = 1;
    while (nodeNum > 0) {
        const vxAASNode& node = nodes[nodeNum];
        nodeNum = planeList[node.planeNum].Distance(origin) >= 0.0f ? node.children[0] : node.children[1];
    }
    return -nodeNum;
}

namespace {

bool AreaAcceptable(const vxAASArea& area, int areaFlags, int excludeTravelFlags) {
    return (area.flags & areaFlags) && !(area.travelFlags & excludeTravelFlags);
}

}  // namespace

int vxAASFileLocal::BoundsReachableAreaNum(const vxBounds& bounds, int areaFlags, int excludeTravelFlags) const {
    // The back side of a crossing node is searched by recursion, the front side by the loop;
    // the loader keeps the tree at most MAX_AAS_TREE_DEPTH deep.
    struct Search {
        const vxAASFileLocal& file;
        const vxBounds& bounds;
        int areaFlags;
        int excludeTravelFlags;

        int From(int nodeNum) const {
            while (nodeNum > 0) {
                const vxAASNode& node = file.nodes[nodeNum];
                const int side = bounds.PlaneSide(file.planeList[node.planeNum], 0.1f);
                if (side == PLANESIDE_FRONT) {
                    nodeNum = node.children[0];
                } else if (side == PLANESIDE_BACK) {
                    nodeNum = node.children[1];
                } else {
                    const int areaNum = From(node.children[1]);
                    if (areaNum) {
                        return areaNum;
                    }
                    nodeNum = node.children[0];
                }
            }
            if (nodeNum < 0 && AreaAcceptable(file.areas[-nodeNum], areaFlags, excludeTravelFlags)) {
                return -nodeNum;
            }
            return 0;
        }
    };
    return Search{*this, bounds, areaFlags, excludeTravelFlags}.From(1);
}

int vxAASFileLocal::PointReachableAreaNum(const vxVec3& origin, const vxBounds& searchBounds, int areaFlags,
                                          int excludeTravelFlags) const {
    const int MAX_TRACE_AREAS = 32;
    int traceAreas[MAX_TRACE_AREAS];
    vxVec3 tracePoints[MAX_TRACE_AREAS];

    vxVec3 p = origin;
    int areaNum = PointAreaNum(p);
    if (areaNum && AreaAcceptable(areas[areaNum], areaFlags, excludeTravelFlags)) {
        return areaNum;
    }
    vxAASTrace trace;
    trace.maxAreas = MAX_TRACE_AREAS;
    trace.areas = traceAreas;
    trace.points = tracePoints;
    trace.getOutOfSolid = 1;
    if (!areaNum) {
        // In solid: look upwards for the first area.
        Trace(trace, p, p + vxVec3(0, 0, 32));
        if (trace.numAreas >= 1) {
            if (AreaAcceptable(areas[traceAreas[0]], areaFlags, excludeTravelFlags)) {
                return traceAreas[0];
            }
            p = tracePoints[0];
            p.z += 1.0f;
        }
    }
    Trace(trace, p, p - vxVec3(0, 0, 32));
    if (trace.lastAreaNum) {
        if (AreaAcceptable(areas[trace.lastAreaNum], areaFlags, excludeTravelFlags)) {
            return trace.lastAreaNum;
        }
    }
    for (int i = 1; i <= 12; i++) {
        const float scale = static_cast<float>(i) / 12.0f;
        const vxBounds bounds(searchBounds[0] * scale + origin, searchBounds[1] * scale + origin);
        areaNum = BoundsReachableAreaNum(bounds, areaFlags, excludeTravelFlags);
        if (areaNum && AreaAcceptable(areas[areaNum], areaFlags, excludeTravelFlags)) {
            return areaNum;
        }
    }
    return 0;
}

void vxAASFileLocal::PushPointIntoAreaNum(int areaNum, vxVec3& point) const {
    const vxAASArea& area = areas[areaNum];
    for (int i = 0; i < area.numFaces; i++) {
        const int faceEntry = faceIndex[area.firstFace + i];
        const vxAASFace& face = faces[AbsNum(faceEntry)];
        const vxPlane& plane = planeList[FacePlaneSeenFromArea(faceEntry, face.planeNum)];
        const float d = plane.Distance(point);
        if (d < 0.0f) {
            point -= d * plane.Normal();
        }
    }
}

vxVec3 vxAASFileLocal::AreaReachableCenter(int areaNum) const {
    const vxAASArea& area = areas[areaNum];
    if (!(area.flags & (AREA_REACHABLE_WALK | AREA_REACHABLE_FLY)) || (area.flags & AREA_LIQUID)) {
        return AreaCenter(areaNum);
    }
    vxVec3 center(0, 0, 0);
    int numFloorFaces = 0;
    for (int i = 0; i < area.numFaces; i++) {
        const int faceNum = AbsNum(faceIndex[area.firstFace + i]);
        if (faces[faceNum].flags & FACE_FLOOR) {
            center += FaceCenter(faceNum);
            numFloorFaces++;
        }
    }
    if (numFloorFaces > 0) {
        center *= 1.0f / numFloorFaces;
    }
    vxAASTrace trace;
    Trace(trace, center + vxVec3(0, 0, 1), center - vxVec3(0, 0, 1023));
    return trace.endpos;
}

namespace {

// One piece of the traced line waiting to be walked from a node: the plane where it was last
// cut and the node (or leaf) it goes down.
struct vxAASTraceStackEntry {
    vxVec3 start;
    vxVec3 end;
    int planeNum;
    int nodeNum;
};

}  // namespace

// Where a leaf stops the trace, and the plane it stopped on, facing the start.
static void StopTrace(const vxPlaneSet& planes, vxAASTrace& trace, const vxVec3& at, int planeNum, const vxVec3& start,
                      const vxVec3& end) {
    trace.fraction = 0.0f;
    trace.planeNum = planeNum;
    if (trace.lastAreaNum) {
        const vxVec3 delta = end - start;
        const float length = delta.Length();
        // A line of no length stops where it starts.
        trace.fraction = length > 0.0f ? (at - start).Length() / length : 0.0f;
        if (planeNum >= 0 && planeNum < planes.Num() && planes[planeNum].Normal() * delta > 0.0f) {
            trace.planeNum = planeNum ^ 1;
        }
    }
    trace.endpos = at;
}

bool vxAASFileLocal::Trace(vxAASTrace& trace, const vxVec3& start, const vxVec3& end) const {
    trace.lastAreaNum = 0;
    trace.blockingAreaNum = 0;
    trace.numAreas = 0;

    // A leaf reached by the piece from segStart: true when it stops the trace.
    auto leafStops = [&](int nodeNum, const vxVec3& segStart, int planeNum) {
        if (nodeNum < 0) {
            const int areaNum = -nodeNum;
            const vxAASArea& area = areas[areaNum];
            if ((area.flags & trace.flags) || (area.travelFlags & trace.travelFlags)) {
                StopTrace(planeList, trace, segStart, planeNum, start, end);
                trace.blockingAreaNum = areaNum;
                return true;
            }
            trace.lastAreaNum = areaNum;
            if (trace.numAreas < trace.maxAreas) {
                if (trace.areas) {
                    trace.areas[trace.numAreas] = areaNum;
                }
                if (trace.points) {
                    trace.points[trace.numAreas] = segStart;
                }
                trace.numAreas++;
            }
            return false;
        }
        StopTrace(planeList, trace, segStart, planeNum, start, end);
        trace.blockingAreaNum = 0;
        return trace.lastAreaNum != 0 || !trace.getOutOfSolid;
    };

    // Lives on this call's frame: no heap in the trace.
    vxAASTraceStackEntry stack[MAX_AAS_TREE_DEPTH];
    int count = 1;
    stack[0] = {start, end, 0, 1};
    while (count > 0) {
        vxAASTraceStackEntry& top = stack[count - 1];
        if (top.nodeNum <= 0) {
            if (leafStops(top.nodeNum, top.start, top.planeNum)) {
                return true;
            }
            count--;
            continue;
        }
        const vxAASNode& node = nodes[top.nodeNum];
        const vxPlane& plane = planeList[node.planeNum];
        const float front = plane.Distance(top.start);
        const float back = plane.Distance(top.end);
        if (front >= -0.1f && back >= -0.1f) {
            top.nodeNum = node.children[0];
            continue;
        }
        if (front < 0.1f && back < 0.1f) {
            top.nodeNum = node.children[1];
            continue;
        }
        // Cut the piece a little before the plane, so the near part stays on its side.
        float k = front >= 0.0f ? (front - 0.125f) / (front - back) : (front + 0.125f) / (front - back);
        if (k < 0.0f) {
            k = 0.001f;
        } else if (k > 1.0f) {
            k = 0.999f;
        }
        const vxVec3 mid = top.start + k * (top.end - top.start);
        const int nearChild = front >= 0.0f ? node.children[0] : node.children[1];
        const int farChild = front >= 0.0f ? node.children[1] : node.children[0];
        const vxAASTraceStackEntry nearPart = {top.start, mid, top.planeNum, nearChild};
        top = {mid, top.end, static_cast<int>(node.planeNum), farChild};
        // A near part that is a leaf is walked at once, as it would be from the stack's top;
        // so a tree as deep as the stack never needs an entry more.
        if (nearChild <= 0) {
            if (leafStops(nearChild, nearPart.start, nearPart.planeNum)) {
                return true;
            }
            continue;
        }
        if (count >= MAX_AAS_TREE_DEPTH) {
            common->Error("vxAASFileLocal::Trace: stack overflow\n");
        }
        stack[count++] = nearPart;
    }
    if (trace.lastAreaNum) {
        trace.fraction = 1.0f;
        trace.endpos = end;
    } else {
        trace.fraction = 0.0f;
        trace.endpos = start;
    }
    trace.planeNum = 0;
    return false;
}

int vxAASFileLocal::MaxTreeDepth() const {
    struct Walk {
        const vxAASFileLocal& file;
        int depth;
        int maxDepth;

        void From(int nodeNum) {
            if (nodeNum <= 0) {
                return;
            }
            depth++;
            if (depth > maxDepth) {
                maxDepth = depth;
            }
            From(file.nodes[nodeNum].children[0]);
            From(file.nodes[nodeNum].children[1]);
            depth--;
        }
    };
    if (nodes.Num() < 2) {
        return 0;
    }
    Walk walk{*this, 0, 0};
    walk.From(1);
    return walk.maxDepth;
}
