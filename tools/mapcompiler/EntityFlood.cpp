// The entity flood with its leak report, and the outside fill.
#include "tools/mapcompiler/EntityFlood.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/geometry/MapFile.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "renderer/Material.h"
#include "tools/mapcompiler/DmapState.h"

namespace {

int floodedLeafs;
int fillFilled, fillSolid, fillInside;

// The tree's portals and leaves are scattered through memory, and a depth-first walk of their
// lists waits on each record in turn, so on a large map it spends its time in cache misses.
// FloodEntities therefore floods the flat leaf lists it unpacks from the links MakeTreePortals
// kept (see vxDmapLeafLinks), reading the nodes only to see which leaves are open and to give
// the flooded ones their distance. A flood from a node alone, or of a tree without links, runs
// on a packed copy of the part of the tree it can reach: gathering the lists walks several
// leaves' lists at once with the records after each prefetched, and the depth-first pass then
// reads only the packed lists. Either way the leaves reached and their distances are the ones
// of a depth-first walk of the tree in portal-list order.

// How many portal lists the gathering walks at once.
const int GATHER_LANES = 16;
// Room for the reachable neighbours of most leaves without growing.
const size_t LANE_RESERVE = 32;

// A gathered leaf's reachable neighbours, in the order of its portal list.
struct packedLeaf_t {
    int first;  // into the packed lists
    int end;
};

// One leaf of the flood path: the leaf and the next of its neighbours to try; the flood on the
// leaf lists keeps the leaf's distance here too.
struct floodFrame_t {
    int leaf;
    int next;
    int dist;
};

// One portal list being walked: the next portal, and the node behind the last one, whose
// record is prefetched and read on the lane's next turn.
struct gatherLane_t {
    int leaf;  // -1 when the lane is idle
    vxDmapNode* node;
    vxDmapPortal* portal;
    vxDmapNode* behind;
    std::vector<int> neighbours;
};

// The arrays of a flood, kept for the floods of all entities so that they are made once.
struct floodScratch_t {
    std::vector<vxDmapNode*> leaves;
    std::vector<packedLeaf_t> packed;
    std::vector<int> lists;
    std::vector<int> distances;
    std::vector<floodFrame_t> stack;
    gatherLane_t lanes[GATHER_LANES];

    floodScratch_t() {
        for (gatherLane_t& lane : lanes) {
            lane.neighbours.reserve(LANE_RESERVE);
        }
    }
};

bool EntersFlood(const vxDmapNode* node) { return node->floodDistance == 0 && !node->opaque; }

bool SkippedLight(const vxDict& keys) {
    if (strcmp(keys.GetString("classname", ""), "light") != 0) {
        return false;
    }
    if (keys.GetString("light_start", "")[0]) {
        return true;
    }
    const char* texture = keys.GetString("texture", "");
    if (!texture[0]) {
        return false;
    }
    const vxMaterial* material = declManager->FindMaterial(texture);
    return material && material->fogLight;
}

// A gathered leaf is marked with its index, negated and less one, until the flood gives it its
// distance: no distance is negative.
int GatheredIndex(const vxDmapNode* node) { return node->floodDistance < 0 ? -node->floodDistance - 1 : -1; }

void AddGatheredLeaf(vxDmapNode* node, floodScratch_t& scratch) {
    node->floodDistance = -static_cast<int>(scratch.leaves.size()) - 1;
    scratch.leaves.push_back(node);
    scratch.packed.push_back({0, 0});
    __builtin_prefetch(node->portals);
}

// The index of the node behind a portal, gathered now if it is new; -1 when the flood cannot
// enter it.
int NeighbourIndex(vxDmapNode* other, floodScratch_t& scratch) {
    const int index = GatheredIndex(other);
    if (index >= 0 || !EntersFlood(other)) {
        return index;
    }
    AddGatheredLeaf(other, scratch);
    return static_cast<int>(scratch.leaves.size()) - 1;
}

// One turn of a lane: reads the node behind its last portal, prefetched on its last turn, and
// steps to the next portal, prefetching the next portal and the node behind this one. False
// once the list is done.
bool StepLane(gatherLane_t& lane, floodScratch_t& scratch) {
    if (lane.behind) {
        const int index = NeighbourIndex(lane.behind, scratch);
        if (index >= 0) {
            lane.neighbours.push_back(index);
        }
        lane.behind = nullptr;
    }
    vxDmapPortal* p = lane.portal;
    if (!p) {
        return false;
    }
    const int s = p->nodes[1] == lane.node;
    lane.behind = p->nodes[!s];
    lane.portal = p->next[s];
    __builtin_prefetch(lane.behind);
    __builtin_prefetch(lane.portal);
    return true;
}

void FinishLane(gatherLane_t& lane, floodScratch_t& scratch) {
    packedLeaf_t& packed = scratch.packed[static_cast<size_t>(lane.leaf)];
    packed.first = static_cast<int>(scratch.lists.size());
    scratch.lists.insert(scratch.lists.end(), lane.neighbours.begin(), lane.neighbours.end());
    packed.end = static_cast<int>(scratch.lists.size());
    lane.neighbours.clear();
    lane.leaf = -1;
}

// Gathers every leaf the flood can reach from the start, with its packed list; the start is
// leaf 0. The lanes take the gathered leaves in order and walk their lists in turns.
void GatherReachableLeaves(vxDmapNode* start, floodScratch_t& scratch) {
    scratch.leaves.clear();
    scratch.packed.clear();
    scratch.lists.clear();
    AddGatheredLeaf(start, scratch);
    size_t waiting = 0;  // the first gathered leaf no lane has taken
    int busy = 0;
    for (gatherLane_t& lane : scratch.lanes) {
        lane.leaf = -1;
    }
    do {
        for (gatherLane_t& lane : scratch.lanes) {
            if (lane.leaf < 0) {
                if (waiting == scratch.leaves.size()) {
                    continue;
                }
                lane.leaf = static_cast<int>(waiting);
                lane.node = scratch.leaves[waiting++];
                lane.portal = lane.node->portals;
                lane.behind = nullptr;
                busy++;
            }
            if (!StepLane(lane, scratch)) {
                FinishLane(lane, scratch);
                busy--;
            }
        }
    } while (busy > 0 || waiting < scratch.leaves.size());
}

// Depth first from leaf 0 at the given distance, trying each leaf's neighbours in list order.
void FloodPackedLeaves(int dist, floodScratch_t& scratch) {
    std::vector<int>& distances = scratch.distances;
    distances.assign(scratch.leaves.size(), 0);
    std::vector<floodFrame_t>& stack = scratch.stack;
    stack.clear();
    distances[0] = dist;
    stack.push_back({0, scratch.packed[0].first, dist});
    while (!stack.empty()) {
        floodFrame_t& top = stack.back();
        if (top.next == scratch.packed[static_cast<size_t>(top.leaf)].end) {
            stack.pop_back();
            continue;
        }
        const int other = scratch.lists[static_cast<size_t>(top.next++)];
        if (distances[static_cast<size_t>(other)] == 0) {
            distances[static_cast<size_t>(other)] = distances[static_cast<size_t>(top.leaf)] + 1;
            stack.push_back({other, scratch.packed[static_cast<size_t>(other)].first, 0});
        }
    }
}

void FloodLeafDistances(vxDmapNode* node, int dist, floodScratch_t& scratch) {
    if (!EntersFlood(node)) {
        return;
    }
    GatherReachableLeaves(node, scratch);
    FloodPackedLeaves(dist, scratch);
    const std::vector<vxDmapNode*>& leaves = scratch.leaves;
    for (size_t i = 0; i < leaves.size(); i++) {
        leaves[i]->floodDistance = scratch.distances[i];
    }
    floodedLeafs += static_cast<int>(leaves.size());
}

vxDmapNode* EntityLeaf(vxDmapNode* node, const vxVec3& origin) {
    while (node->planeNum != -1) {
        const float d = dmapGlobals.planes[node->planeNum].Distance(origin);
        node = d < 0.0f ? node->children[1] : node->children[0];
    }
    return node;
}

bool PlaceEntity(vxDmapNode* node, const vxVec3& origin, vxDmapEntity* entity, floodScratch_t& scratch) {
    node = EntityLeaf(node, origin);
    if (node->opaque) {
        return false;
    }
    node->floodEntity = entity;
    FloodLeafDistances(node, 1, scratch);
    return true;
}

// A tree's leaf links unpacked for the floods of its entities: each leaf's neighbours in the
// order of its portal list, and whether a flood may still enter it. Flat arrays a flood reads
// in place of the nodes and portals, made once for all the entities. A leaf no flood can enter
// when they are made (solid, or flooded before) never becomes enterable, so the lists leave it
// out; the order of the rest is kept.
struct leafGraph_t {
    bool made = false;
    std::vector<int> first;       // a leaf's neighbours run from first[leaf] to first[leaf + 1]
    std::vector<int> fill;        // where each list is filled next while they are made
    std::vector<int> neighbours;  // and one slot past them that takes the links left out
    std::vector<char> enterable;
    std::vector<floodFrame_t> stack;
};

void MakeLeafGraph(const vxDmapLeafLinks& links, leafGraph_t& graph) {
    const size_t leafCount = links.leaves.size();
    std::vector<char>& enterable = graph.enterable;
    enterable.resize(leafCount);
    for (size_t i = 0; i < leafCount; i++) {
        enterable[i] = EntersFlood(links.leaves[i]);
    }
    // Without branches: whether a link is kept follows the map, not a pattern a branch learns.
    std::vector<int>& first = graph.first;
    first.assign(leafCount + 1, 0);
    const std::vector<int>& ends = links.links;
    for (size_t i = 0; i < ends.size(); i += 2) {
        const size_t front = static_cast<size_t>(ends[i]);
        const size_t back = static_cast<size_t>(ends[i + 1]);
        const int kept = enterable[front] & enterable[back];
        first[front + 1] += kept;
        first[back + 1] += kept;
    }
    for (size_t i = 0; i < leafCount; i++) {
        first[i + 1] += first[i];
    }
    // Newest link first, as AddPortalToNode puts each portal at the head of both lists.
    graph.fill.assign(first.begin(), first.end() - 1);
    std::vector<int>& fill = graph.fill;
    const int leftOut = first[leafCount];
    graph.neighbours.resize(static_cast<size_t>(leftOut) + 1);
    int* neighbours = graph.neighbours.data();
    for (size_t i = ends.size(); i > 0; i -= 2) {
        const int front = ends[i - 2];
        const int back = ends[i - 1];
        const int kept = enterable[static_cast<size_t>(front)] & enterable[static_cast<size_t>(back)];
        int& frontFill = fill[static_cast<size_t>(front)];
        neighbours[kept ? frontFill : leftOut] = back;
        frontFill += kept;
        int& backFill = fill[static_cast<size_t>(back)];
        neighbours[kept ? backFill : leftOut] = front;
        backFill += kept;
    }
    graph.made = true;
}

// The leaf's number in the links, or -1 when it has no finished portal.
int LeafNumber(const vxDmapLeafLinks& links, const vxDmapNode* leaf) {
    const int n = leaf->leafNumber;
    const bool named =
        n >= 0 && static_cast<size_t>(n) < links.leaves.size() && links.leaves[static_cast<size_t>(n)] == leaf;
    return named ? n : -1;
}

// Depth first from the leaf at the given distance, trying each leaf's neighbours in list order.
void FloodLeafGraph(vxDmapNode* start, int dist, const vxDmapLeafLinks& links, leafGraph_t& graph) {
    if (!EntersFlood(start)) {
        return;
    }
    start->floodDistance = dist;
    floodedLeafs++;
    const int s = LeafNumber(links, start);
    if (s < 0) {
        return;
    }
    graph.enterable[static_cast<size_t>(s)] = 0;
    std::vector<floodFrame_t>& stack = graph.stack;
    stack.clear();
    stack.push_back({s, graph.first[static_cast<size_t>(s)], dist});
    while (!stack.empty()) {
        floodFrame_t& top = stack.back();
        if (top.next == graph.first[static_cast<size_t>(top.leaf) + 1]) {
            stack.pop_back();
            continue;
        }
        const size_t other = static_cast<size_t>(graph.neighbours[static_cast<size_t>(top.next++)]);
        if (graph.enterable[other]) {
            graph.enterable[other] = 0;
            const int d = top.dist + 1;
            links.leaves[other]->floodDistance = d;
            floodedLeafs++;
            stack.push_back({static_cast<int>(other), graph.first[other], d});
        }
    }
}

// The gathering's arrays are made only for a tree without links.
bool PlaceEntityInTree(vxDmapTree* tree, const vxVec3& origin, vxDmapEntity* entity,
                       std::unique_ptr<floodScratch_t>& scratch, leafGraph_t& graph) {
    if (!tree->leafLinks.complete) {
        if (!scratch) {
            scratch.reset(new floodScratch_t);
        }
        return PlaceEntity(tree->headNode, origin, entity, *scratch);
    }
    vxDmapNode* node = EntityLeaf(tree->headNode, origin);
    if (node->opaque) {
        return false;
    }
    node->floodEntity = entity;
    if (!graph.made) {
        MakeLeafGraph(tree->leafLinks, graph);
    }
    FloodLeafGraph(node, 1, tree->leafLinks, graph);
    return true;
}

}  // namespace

void FloodLeafDistances_r(vxDmapNode* node, int dist) {
    floodScratch_t scratch;
    FloodLeafDistances(node, dist, scratch);
}

bool PlaceEntityInLeaf(vxDmapNode* node, const vxVec3& origin, vxDmapEntity* entity) {
    floodScratch_t scratch;
    return PlaceEntity(node, origin, entity, scratch);
}

bool FloodEntities(vxDmapTree* tree) {
    common->Printf("--- FloodEntities ---\n");
    tree->outsideNode.floodDistance = 0;
    floodedLeafs = 0;
    bool placed = false;
    bool reported = false;
    std::unique_ptr<floodScratch_t> scratch;
    leafGraph_t graph;
    for (int i = 1; i < dmapGlobals.numEntities; i++) {
        const vxDict& keys = dmapGlobals.entities[i].mapEntity->epairs;
        vxVec3 origin;
        if (!keys.GetVector("origin", "", origin)) {
            continue;
        }
        if (keys.FindKey("noFlood")) {
            continue;
        }
        if (SkippedLight(keys)) {
            continue;
        }
        if (PlaceEntityInTree(tree, origin, &dmapGlobals.entities[i], scratch, graph)) {
            placed = true;
        }
        if (tree->outsideNode.floodDistance != 0 && !reported) {
            common->Printf("Leak on entity # %d\n", i);
            common->Printf("Entity classname was: %s\n", keys.GetString("classname", ""));
            common->Printf("Entity name was: %s\n", keys.GetString("name", ""));
            common->Printf("Entity origin is: %f %f %f\n\n\n", origin.x, origin.y, origin.z);
            reported = true;
        }
    }
    common->Printf("%5i flooded leafs\n", floodedLeafs);
    if (!placed) {
        common->Printf("no entities in open -- no filling\n");
        return false;
    }
    if (tree->outsideNode.floodDistance != 0) {
        common->Printf("entity reached from outside -- no filling\n");
        return false;
    }
    return true;
}

void FillOutsideLeafs_r(vxDmapNode* node) {
    if (node->planeNum != -1) {
        FillOutsideLeafs_r(node->children[0]);
        FillOutsideLeafs_r(node->children[1]);
        return;
    }
    if (node->floodDistance != 0) {
        fillInside++;
        return;
    }
    if (node->opaque) {
        fillSolid++;
    } else {
        node->opaque = true;
        fillFilled++;
    }
}

void FillOutside(vxDmapEntity* e) {
    fillFilled = fillSolid = fillInside = 0;
    common->Printf("--- FillOutside ---\n");
    FillOutsideLeafs_r(e->tree->headNode);
    common->Printf("%5i solid leafs\n", fillSolid);
    common->Printf("%5i leafs filled\n", fillFilled);
    common->Printf("%5i inside leafs\n", fillInside);
}
