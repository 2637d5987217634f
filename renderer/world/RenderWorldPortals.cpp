// The render world's area and portal queries: which area holds a point or a box, the portals
// that leave an area, portal blocking and the connectivity it leaves.
#include "core/geometry/Winding.h"
#include "framework/Common.h"
#include "renderer/world/RenderWorldLocal.h"

// Each child value read decides the next step: a positive one descends, zero ends in solid with
// -1, and a negative one is a leaf. A child of -4, for example, gives area 3. Without a tree the
// answer is also -1, so callers must handle -1 before indexing areas with it.
int vxRenderWorldLocal::PointInArea(const vxVec3& point) const {
    if (!areaTree) {
        return -1;
    }
    int nodeNum = 0;
    while (true) {
        const areaTreeNode_t* node = &areaTree[nodeNum];
        // A point on the plane goes to the back.
        nodeNum = node->children[node->plane.Distance(point) > 0.0f ? 0 : 1];
        if (nodeNum == 0) {
            return -1;
        }
        if (nodeNum < 0) {
            nodeNum = -1 - nodeNum;
            if (nodeNum >= numPortalAreas) {
                common->Error("vxRenderWorld::PointInArea: area out of range");
            }
            return nodeNum;
        }
    }
}

// Loops down one child and recurses only where the box straddles a plane. Node 0 as the starting
// argument is the root, while 0 read from a child means solid, so the zero test comes after a step
// down and not at the top of the loop.
void vxRenderWorldLocal::CollectAreasInTree(int nodeNum, const vxBounds& bounds, int* areas, int* numAreas,
                                            int maxAreas) const {
    while (true) {
        if (nodeNum < 0) {
            const int area = -1 - nodeNum;
            // Several leaves can belong to the same area, so a box spanning them would otherwise
            // list it twice.
            for (int i = 0; i < *numAreas; i++) {
                if (areas[i] == area) {
                    return;
                }
            }
            // Once the array is full, further areas are dropped without notice.
            if (*numAreas < maxAreas) {
                areas[(*numAreas)++] = area;
            }
            return;
        }
        const areaTreeNode_t* node = &areaTree[nodeNum];
        const int side = bounds.PlaneSide(node->plane, 0.1f);
        if (side == PLANESIDE_FRONT) {
            nodeNum = node->children[0];
        } else if (side == PLANESIDE_BACK) {
            nodeNum = node->children[1];
        } else {
            // Solid has to be skipped before recursing: passing 0 would start again at the root
            // and never end.
            if (node->children[1] != 0) {
                CollectAreasInTree(node->children[1], bounds, areas, numAreas, maxAreas);
                if (*numAreas >= maxAreas) {
                    return;
                }
            }
            nodeNum = node->children[0];
        }
        if (nodeNum == 0) {
            return;
        }
    }
}

// A result equal to maxAreas may be incomplete. A box with equal corners is valid, as only a
// minimum above its maximum is rejected.
int vxRenderWorldLocal::BoundsInAreas(const vxBounds& bounds, int* areas, int maxAreas) const {
    if (bounds[0].x > bounds[1].x || bounds[0].y > bounds[1].y || bounds[0].z > bounds[1].z) {
        common->Warning("vxRenderWorld::BoundsInAreas() called with invalid bounds: { { %f %f %f }, { %f %f %f } } !",
                        bounds[0].x, bounds[0].y, bounds[0].z, bounds[1].x, bounds[1].y, bounds[1].z);
        return 0;
    }
    if (!areaTree) {
        return 0;
    }
    int numAreas = 0;
    CollectAreasInTree(0, bounds, areas, &numAreas, maxAreas);
    return numAreas;
}

int vxRenderWorldLocal::NumPortalsInArea(int areaNum) {
    if (areaNum < 0 || areaNum >= numPortalAreas) {
        common->Error("vxRenderWorld::NumPortalsInArea: bad areanum %i", areaNum);
    }
    int count = 0;
    for (const areaPortal_t* p = worldAreas[areaNum].firstPortal; p; p = p->nextInArea) {
        count++;
    }
    return count;
}

// portalNum counts from 0 along the area's portal list, the same list NumPortalsInArea counts. The
// returned winding still belongs to the portal, so the caller must not free it.
portalInfo_t vxRenderWorldLocal::GetPortal(int areaNum, int portalNum) {
    if (areaNum < 0 || areaNum >= numPortalAreas) {
        common->Error("vxRenderWorld::GetPortal: areaNum > numAreas");
    }
    const areaPortal_t* portal = worldAreas[areaNum].firstPortal;
    for (int i = 0; portal && i < portalNum; i++) {
        portal = portal->nextInArea;
    }
    // A negative number never enters the loop above and would pass as the first portal, hence its
    // own test.
    if (portalNum < 0 || !portal) {
        common->Error("vxRenderWorld::GetPortal: portalNum > numPortals");
    }
    portalInfo_t info;
    info.areas[0] = areaNum;
    info.areas[1] = portal->targetArea;
    info.winding = portal->winding;
    info.blockingMask = portal->pair->blockingMask;
    // Handles are the pair's index plus one, which leaves 0 to mean no portal; pair 0 has handle
    // 1.
    info.portalHandle = static_cast<int32_t>(portal->pair - portalPairs) + 1;
    return info;
}

// Returns the handle of the lowest-numbered pair whose winding's box meets the bounds, or 0 if
// none does. The test compares boxes, not the winding itself, and touching counts as meeting.
int vxRenderWorldLocal::PortalForBounds(const vxBounds& bounds) {
    for (int i = 0; i < numInterAreaPortals; i++) {
        const vxWinding* w = portalPairs[i].sides[0]->winding;
        // Starts inside out so that the first point added sets both corners.
        vxBounds wb(vxVec3(1e30f, 1e30f, 1e30f), vxVec3(-1e30f, -1e30f, -1e30f));
        for (int j = 0; j < w->GetNumPoints(); j++) {
            wb.AddPoint(vxVec3((*w)[j].x, (*w)[j].y, (*w)[j].z));
        }
        if (wb[0].x <= bounds[1].x && wb[0].y <= bounds[1].y && wb[0].z <= bounds[1].z && bounds[0].x <= wb[1].x &&
            bounds[0].y <= wb[1].y && bounds[0].z <= wb[1].z) {
            return i + 1;
        }
    }
    return 0;
}

int vxRenderWorldLocal::GetPortalState(int portal) {
    if (portal == 0) {
        return 0;
    }
    if (portal < 0 || portal > numInterAreaPortals) {
        common->Error("GetPortalState: bad portal number %i", portal);
    }
    return portalPairs[portal - 1].blockingMask;
}

void vxRenderWorldLocal::SetPortalState(int portal, int blockingBits) {
    if (portal == 0) {
        return;
    }
    if (portal < 0 || portal > numInterAreaPortals) {
        common->Error("SetPortalState: bad portal number %i", portal);
    }
    portalPair_t* pair = &portalPairs[portal - 1];
    const int old = pair->blockingMask;
    if (old == blockingBits) {
        return;
    }
    // Must be stored before the floods, which read the mask to decide whether this portal lets
    // them through.
    pair->blockingMask = blockingBits;
    // One flood from one side per changed bit: areas still reached take the new stamp, areas
    // cut off keep the old one.
    for (int bit = 0; bit < NUM_PORTAL_ATTRIBUTES; bit++) {
        // Only bits that differ need a flood: going from mask 1 to mask 5 changes just bit 2, and
        // the other stamps stay valid.
        if ((old ^ blockingBits) & (1 << bit)) {
            connectionStamp++;
            FloodAreaConnections(pair->sides[0]->targetArea, bit, 1, connectionStamp, connectionStamp);
        }
    }
    WritePortalState(portal, blockingBits);
}

// Depth first with an explicit stack, so a long chain of areas cannot overflow the call stack.
// An area is stamped as it is pushed, so it goes on the stack once however many links reach it;
// every area reached takes the same stamps, so the order changes nothing.
void vxRenderWorldLocal::FloodAreaConnections(int areaNum, int firstBit, int numBits, int32_t stamp, int32_t reached) {
    VX_ASSERT(firstBit >= 0 && numBits > 0 && firstBit + numBits <= NUM_PORTAL_ATTRIBUTES);
    // A link is passed only if it blocks none of the flooded bits. With firstBit 1 and numBits 2
    // the mask is 6.
    const int blocking = ((1 << numBits) - 1) << firstBit;
    const auto stampArea = [&](int a) {
        for (int k = 0; k < numBits; k++) {
            worldAreas[a].connectionStamps[firstBit + k] = stamp + k;
        }
    };
    if (worldAreas[areaNum].connectionStamps[firstBit] >= reached) {
        return;
    }
    // Each area is pushed at most once: room for all of them is all the stack needs.
    floodStack.SetNum(numPortalAreas);
    // The pointer stays valid because nothing resizes the stack during the flood.
    int* stack = &floodStack[0];
    int count = 0;
    stampArea(areaNum);
    stack[count++] = areaNum;
    while (count > 0) {
        const int current = stack[--count];
        for (int l = areaLinkStart[current]; l < areaLinkStart[current + 1]; l++) {
            const areaLink_t& link = areaLinks[l];
            if (worldAreas[link.targetArea].connectionStamps[firstBit] < reached &&
                !(portalPairs[link.pair].blockingMask & blocking)) {
                VX_ASSERT(count < numPortalAreas);
                stampArea(link.targetArea);
                stack[count++] = link.targetArea;
            }
        }
    }
}

// Does no flooding itself; it relies on the stamps that SetPortalState keeps current. An area
// number of -1, as PointInArea returns for solid, is connected to nothing.
bool vxRenderWorldLocal::AreasAreConnected(int areaNum1, int areaNum2, portalConnection_t connection) {
    if (areaNum1 == -1 || areaNum2 == -1) {
        return false;
    }
    if (areaNum1 < 0 || areaNum1 >= numPortalAreas || areaNum2 < 0 || areaNum2 >= numPortalAreas) {
        common->Error("vxRenderWorldLocal::AreAreasConnected: bad parms: %i, %i", areaNum1, areaNum2);
    }
    // The connection must be exactly one attribute bit: 4 selects stamp 2, while a combination
    // such as 3 matches none and is an error.
    int bit = -1;
    for (int b = 0; b < NUM_PORTAL_ATTRIBUTES; b++) {
        if (static_cast<int>(connection) == (1 << b)) {
            bit = b;
        }
    }
    if (bit < 0) {
        common->Error("vxRenderWorldLocal::AreasAreConnected: bad connection number: %i\n",
                      static_cast<int>(connection));
    }
    return worldAreas[areaNum1].connectionStamps[bit] == worldAreas[areaNum2].connectionStamps[bit];
}

bool vxRenderWorldLocal::CheckAreaForPortalSky(int areaNum) {
    if (areaNum < 0 || areaNum >= numPortalAreas) {
        return false;
    }
    const areaReference_t* head = &worldAreas[areaNum].entityRefs;
    // The list is circular, so the walk ends on returning to the embedded head, which is no entry
    // itself.
    for (const areaReference_t* ref = head->areaNext; ref != head; ref = ref->areaNext) {
        if (ref->entity && ref->entity->hasPortalSkySurface) {
            return true;
        }
    }
    return false;
}

// The fractions place this piece's start and end on the whole line, while start and end are the
// piece's own points. Pieces are visited nearest first, and trace.fraction holds the nearest hit
// so far.
void vxRenderWorldLocal::TraceAreaTree(modelTrace_t& trace, int parentNodeNum, int nodeNum, float startFraction,
                                       float endFraction, const vxVec3& start, const vxVec3& end) const {
    while (true) {
        if (startFraction >= trace.fraction) {
            return;  // a nearer hit is known
        }
        if (nodeNum < 0) {
            return;  // open space of an area
        }
        // A parent of -1 marks node 0 as the root; under any other parent, 0 is solid.
        if (nodeNum == 0 && parentNodeNum != -1) {
            const vxPlane& plane = areaTree[parentNodeNum].plane;
            trace.fraction = startFraction;
            trace.point = start;
            trace.normal = plane.Normal();
            return;
        }
        const areaTreeNode_t* node = &areaTree[nodeNum];
        const float t1 = node->plane.Distance(start);
        const float t2 = node->plane.Distance(end);
        if (t1 >= 0.0f && t2 >= 0.0f) {
            parentNodeNum = nodeNum;
            nodeNum = node->children[0];
            continue;
        }
        if (t1 < 0.0f && t2 < 0.0f) {
            parentNodeNum = nodeNum;
            nodeNum = node->children[1];
            continue;
        }
        // The ends lie on different sides here, so the divisor cannot be zero. With distances 30
        // and -10, f is 0.75; a piece running from 0.2 to 0.6 is then split at 0.5.
        const float f = t1 / (t1 - t2);
        const vxVec3 mid = start + (end - start) * f;
        const float midFraction = startFraction + (endFraction - startFraction) * f;
        // The half holding the start goes first: a hit there lowers trace.fraction to midFraction
        // or less, and the second call returns at once.
        const int startSide = t1 < t2 ? 1 : 0;
        TraceAreaTree(trace, nodeNum, node->children[startSide], startFraction, midFraction, start, mid);
        TraceAreaTree(trace, nodeNum, node->children[startSide ^ 1], midFraction, endFraction, mid, end);
        return;
    }
}
