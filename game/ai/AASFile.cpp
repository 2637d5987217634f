// The navigation file's records and the upkeep of its lists: construction and destruction,
// clearing, the reversed reachability links, the finished areas and the size report.
#include "game/ai/AASFile.h"

#include "framework/Common.h"
#include "game/ai/AASFileLocal.h"

// Keeps the lists of a map's navigation data and the heap records that hang from its areas. An
// area owns its outgoing reachabilities through next; the incoming chains thread through the same
// records and own nothing. So the reversed links are built once the areas and their outgoing lists
// exist, and the destructor frees records by the outgoing lists alone. FinishAreas fills in values
// derived from the geometry, and the reports read the lists without changing them.
vxAASReachability::vxAASReachability()
    : travelType(0),
      toAreaNum(0),
      fromAreaNum(0),
      start(0, 0, 0),
      end(0, 0, 0),
      edgeNum(0),
      travelTime(0),
      number(0),
      disableCount(0),
      next(nullptr),
      rev_next(nullptr),
      areaTravelTimes(nullptr) {}

// The starting area, the list pointers and the runtime's fields stay as they were, so the caller
// sets fromAreaNum and links the record itself.
void vxAASReachability::CopyBase(const vxAASReachability& other) {
    travelType = other.travelType;
    toAreaNum = other.toAreaNum;
    start = other.start;
    end = other.end;
    edgeNum = other.edgeNum;
    travelTime = other.travelTime;
}

vxAASFile::vxAASFile()
    : crc(0),
      vertices(4096),
      edges(4096),
      edgeIndex(4096),
      faces(1024),
      faceIndex(4096),
      areas(1024),
      nodes(1024),
      portals(1024),
      portalIndex(4096),
      clusters(1024) {}

vxAASFile::~vxAASFile() {}

vxAASFileLocal::vxAASFileLocal() {}

vxAASFileLocal::~vxAASFileLocal() { DeleteReachabilities(); }

void vxAASFileLocal::DeleteReachabilities() {
    for (int i = 0; i < areas.Num(); i++) {
        vxAASReachability* reach = areas[i].reach;
        while (reach) {
            // Read before the delete, since the record that holds it is gone afterwards. The
            // destructor is virtual, so a special reachability frees its dictionary too.
            vxAASReachability* next = reach->next;
            delete reach;
            reach = next;
        }
        areas[i].reach = nullptr;
        areas[i].rev_reach = nullptr;
    }
}

void vxAASFileLocal::Clear() {
    planeList.Clear();
    vertices.Clear();
    edges.Clear();
    edgeIndex.Clear();
    faces.Clear();
    faceIndex.Clear();
    areas.Clear();
    nodes.Clear();
    portals.Clear();
    portalIndex.Clear();
    clusters.Clear();
}

void vxAASFileLocal::LinkReversedReachability() {
    for (int i = 0; i < areas.Num(); i++) {
        for (vxAASReachability* reach = areas[i].reach; reach; reach = reach->next) {
            vxAASArea& to = areas[reach->toAreaNum];
            // The record goes to the head of the incoming list: if areas 1 and 3 both lead to 5,
            // area 5 lists the one from 3 first. toAreaNum must be a valid index, and a second run
            // over linked lists would tie them into loops.
            reach->rev_next = to.rev_reach;
            to.rev_reach = reach;
        }
    }
}

void vxAASFileLocal::FinishAreas() {
    for (int i = 0; i < areas.Num(); i++) {
        areas[i].center = AreaReachableCenter(i);
        areas[i].bounds = AreaBounds(i);
    }
}

int vxAASFileLocal::NumReachabilities() const {
    int count = 0;
    for (int i = 0; i < areas.Num(); i++) {
        for (const vxAASReachability* reach = areas[i].reach; reach; reach = reach->next) {
            count++;
        }
    }
    return count;
}

int vxAASFileLocal::MemorySize() const {
    // The element sizes of the file's records on the 32-bit target, not this host's.
    int size = 16 + planeList.NumAllocated() * 16;
    size += 16 + vertices.NumAllocated() * 12;
    size += 16 + edges.NumAllocated() * 8;
    size += 16 + edgeIndex.NumAllocated() * 4;
    size += 16 + faces.NumAllocated() * 16;
    size += 16 + faceIndex.NumAllocated() * 4;
    size += 16 + areas.NumAllocated() * 64;
    size += 16 + nodes.NumAllocated() * 12;
    size += 16 + portals.NumAllocated() * 12;
    size += 16 + portalIndex.NumAllocated() * 4;
    size += 16 + clusters.NumAllocated() * 16;
    size += NumReachabilities() * 52;
    return size;
}

void vxAASFileLocal::ReportRoutingEfficiency() const {
    int numReachableAreas = 0;
    int total = 0;
    for (int i = 0; i < clusters.Num(); i++) {
        const int n = clusters[i].numReachableAreas;
        numReachableAreas += n;
        // Clusters of 10 and 20 reachable areas give 100 + 400; 4 portals then add 30 * 4. The
        // total of 620 is printed as 620 * 3 >> 10 = 1 KB.
        total += n * n;
    }
    total += numReachableAreas * portals.Num();
    common->Printf("%6d reachable areas\n", numReachableAreas);
    common->Printf("%6d reachabilities\n", NumReachabilities());
    common->Printf("%6d KB max routing cache\n", (total * 3) >> 10);
}

void vxAASFileLocal::PrintInfo() const {
    common->Printf("%6d KB file size\n", MemorySize() >> 10);
    common->Printf("%6d areas\n", areas.Num());
    common->Printf("%6d max tree depth\n", MaxTreeDepth());
    ReportRoutingEfficiency();
}
