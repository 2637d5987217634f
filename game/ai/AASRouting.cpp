// Routing over the navigation file's clusters: in-area travel times built at load, floods
// backwards from a goal inside a cluster (area caches) and over the cluster portals (portal
// caches), kept in an age list under a memory ceiling, and the route queries on top of them.
#include <cstring>

#include "core/math/Math.h"
#include "framework/Common.h"
#include "game/ai/AASLocal.h"

// The start time is 1 because a zero in travelTimes marks an entry that the flood has not reached.
vxAASRoutingCache::vxAASRoutingCache(int cacheType, int cacheSize)
    : type(cacheType),
      size(cacheSize),
      cluster(0),
      areaNum(0),
      travelFlags(0),
      next(nullptr),
      prev(nullptr),
      time_next(nullptr),
      time_prev(nullptr),
      startTravelTime(1),
      reachabilities(nullptr),
      travelTimes(nullptr) {
    // One block: the times first for their alignment, then the reachability numbers.
    const int n = size > 0 ? size : 1;
    // The trailing parentheses zero the block, so every entry starts as not reached. Half as many
    // shorts again, rounded up, hold the byte array: for n = 5 that is 5 + 3 = 8 shorts, 10 bytes
    // of times and 6 bytes for 5 numbers.
    travelTimes = new unsigned short[n + (n + 1) / 2]();
    reachabilities = reinterpret_cast<unsigned char*>(travelTimes + n);
}

// reachabilities points into the same block and must not be freed on its own.
vxAASRoutingCache::~vxAASRoutingCache() { delete[] travelTimes; }

namespace {

// Area flood list: a FIFO of preallocated entries.
struct vxFloodList {
    // The list only links entries that live in areaUpdate or portalUpdate; it owns none of them.
    vxAASFloodEntry* head = nullptr;
    vxAASFloodEntry* tail = nullptr;

    // The entry must not be in the list already, or its links would be overwritten. The floods
    // test isInList before they append a neighbour.
    void Append(vxAASFloodEntry* entry) {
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
    // Needs a list that is not empty. Clearing isInList lets an area be queued again when a
    // shorter way to it turns up, and a drained list leaves the flags clear for the next flood.
    vxAASFloodEntry* TakeFirst() {
        vxAASFloodEntry* entry = head;
        head = entry->next;
        if (head) {
            head->prev = nullptr;
        } else {
            tail = nullptr;
        }
        entry->next = entry->prev = nullptr;
        entry->isInList = false;
        return entry;
    }
};

int NumIncoming(const vxAASArea& area) {
    int count = 0;
    for (const vxAASReachability* reach = area.rev_reach; reach; reach = reach->rev_next) {
        count++;
    }
    return count;
}

int NumOutgoing(const vxAASArea& area) {
    int count = 0;
    for (const vxAASReachability* reach = area.reach; reach; reach = reach->next) {
        count++;
    }
    return count;
}

bool HasTravelTimeRows(const vxAASArea& area) { return (area.flags & (AREA_REACHABLE_WALK | AREA_REACHABLE_FLY)) != 0; }

}  // namespace

// Distance is weighted by the kind of area: 300 units cost 300 crouching, about 200 in water and
// about 100 otherwise. Crouch is tested first and wins where both flags are set. The result is at
// least 1.
unsigned short vxAASLocal::TravelTimeInArea(int areaNum, const vxVec3& start, const vxVec3& end) const {
    float dist = (end - start).Length();
    const int travelFlags = file->GetArea(areaNum).travelFlags;
    if (travelFlags & TRAVEL_CROUCH) {
    } else if (travelFlags & TRAVEL_WATER) {
        dist *= 0.6666667f;
    } else {
        dist *= 0.33333334f;
    }
    if (dist < 1.0f) {
        return 1;
    }
    return static_cast<unsigned short>(vxMath::FloatToIntSat(dist));
}

// A negative cluster marks a portal area, which borders two clusters and has an index in each. For
// a portal, clusterNum must be one of those two, since any other value yields the index of the
// second. Callers check the range of the result.
int vxAASLocal::ClusterAreaIndex(int areaNum, int clusterNum) const {
    const vxAASArea& area = file->GetArea(areaNum);
    if (area.cluster > 0) {
        return area.clusterAreaNum;
    }
    const vxAASPortal& portal = file->GetPortal(-area.cluster);
    return portal.clusters[0] == clusterNum ? portal.clusterAreaNum[0] : portal.clusterAreaNum[1];
}

// Turns a stored byte back into a reachability; it relies on ComputeAreaTravelTimes numbering them
// in list order. Returns null if the list is shorter than n.
vxAASReachability* vxAASLocal::NthReachability(int areaNum, int n) const {
    vxAASReachability* reach = Area(areaNum).reach;
    for (int i = 0; reach && i < n; i++) {
        reach = reach->next;
    }
    return reach;
}

// The times come first because they can fail: a false result then leaves no tables allocated.
bool vxAASLocal::BuildRoutingData() {
    if (!ComputeAreaTravelTimes()) {
        return false;
    }
    AllocateRoutingTables();
    return true;
}

void vxAASLocal::FreeRoutingData() {
    delete[] areaTravelTimes;
    areaTravelTimes = nullptr;
    numAreaTravelTimes = 0;
    FreeRoutingTables();
}

// Counts the entries first, then fills one array. Each outgoing reachability gets a row with one
// column per incoming one, so an area with 3 out and 4 in takes 12 entries and the row of number 2
// starts 8 entries in.
bool vxAASLocal::ComputeAreaTravelTimes() {
    const int numAreas = file->GetNumAreas();
    int total = 0;
    for (int i = 0; i < numAreas; i++) {
        const vxAASArea& area = file->GetArea(i);
        const int numOut = NumOutgoing(area);
        if (numOut > MAX_REACH_PER_AREA) {
            // Reachability numbers are bytes: such a file cannot be routed at all.
            common->Warning("%s: area %d has %d reachabilities (i >= MAX_REACH_PER_AREA)", file->GetName(), i, numOut);
            return false;
        }
        if (HasTravelTimeRows(area)) {
            total += numOut * NumIncoming(area);
        }
    }
    areaTravelTimes = new unsigned short[total > 0 ? total : 1];
    numAreaTravelTimes = total;
    unsigned short* row = areaTravelTimes;
    for (int i = 0; i < numAreas; i++) {
        vxAASArea& area = Area(i);
        if (!HasTravelTimeRows(area)) {
            continue;
        }
        unsigned short largest = 0;
        int n = 0;
        for (vxAASReachability* reach = area.reach; reach; reach = reach->next, n++) {
            reach->number = static_cast<unsigned char>(n);
            reach->disableCount = 0;
            reach->areaTravelTimes = row;
            // Columns must follow the rev_reach order, because FloodAreaCache indexes a row by
            // counting along that same list.
            for (const vxAASReachability* in = area.rev_reach; in; in = in->rev_next) {
                // The time from where an incoming reachability lands to where the outgoing one
                // starts.
                const unsigned short t = TravelTimeInArea(i, in->end, reach->start);
                *row++ = t;
                if (t > largest) {
                    largest = t;
                }
            }
        }
        // For a portal, the slowest crossing is kept as a cautious cost, used where the exact way
        // through the area is not known.
        if (area.cluster < 0) {
            file->GetPortal(-area.cluster).maxAreaTravelTime = largest;
        }
    }
    return true;
}

// Needs the in-area times to be built already and sets up empty caches. The sizes fall back to 1,
// so that an empty file still gets valid arrays.
void vxAASLocal::AllocateRoutingTables() {
    const int numClusters = file->GetNumClusters();
    const int numAreas = file->GetNumAreas();
    areaCacheIndexSize = 0;
    int largestCluster = 0;
    for (int i = 0; i < numClusters; i++) {
        const int n = file->GetCluster(i).numReachableAreas;
        areaCacheIndexSize += n > 0 ? n : 0;
        largestCluster = n > largestCluster ? n : largestCluster;
    }
    areaCacheIndex = new vxAASRoutingCache**[numClusters > 0 ? numClusters : 1];
    vxAASRoutingCache** heads = new vxAASRoutingCache*[areaCacheIndexSize > 0 ? areaCacheIndexSize : 1]();
    // Entry 0 owns the heads, also for a file without clusters.
    areaCacheIndex[0] = heads;
    for (int i = 0; i < numClusters; i++) {
        // All clusters share one array of heads, and each gets its slice. With 0, 5 and 3
        // reachable areas there are 8 heads, and the slices start at 0, 0 and 5.
        areaCacheIndex[i] = heads;
        const int n = file->GetCluster(i).numReachableAreas;
        heads += n > 0 ? n : 0;
    }
    // Portal caches are found by the number of the goal area, so there is one chain for each area
    // in the file.
    portalCacheIndexSize = numAreas;
    portalCacheIndex = new vxAASRoutingCache*[numAreas > 0 ? numAreas : 1]();
    // Entries are indexed by cluster-area number, which a cluster keeps below its count.
    const int numAreaEntries = numAreas > largestCluster ? numAreas : largestCluster;
    areaUpdate = new vxAASFloodEntry[numAreaEntries > 0 ? numAreaEntries : 1]();
    // One entry more than there are portals: the last one starts the flood from the goal, which
    // need not be a portal.
    portalUpdate = new vxAASFloodEntry[file->GetNumPortals() + 1]();
    goalAreaTravelTimes = new unsigned short[numAreas > 0 ? numAreas : 1]();
    int maxIncoming = 1;
    for (int i = 0; i < numAreas; i++) {
        const int n = NumIncoming(file->GetArea(i));
        maxIncoming = n > maxIncoming ? n : maxIncoming;
    }
    // Serves as the row for the goal area, where no crossing is needed. It is as long as the
    // largest incoming count, so each column index used in a flood stays inside it.
    zeroTravelTimes = new unsigned short[maxIncoming]();
    cacheListStart = cacheListEnd = nullptr;
    totalCacheMemory = 0;
}

// The null test makes a second call harmless. The caches have to go first, since they are found
// through the heads freed right after.
void vxAASLocal::FreeRoutingTables() {
    if (!areaCacheIndex) {
        return;
    }
    FreeRoutingCaches();
    delete[] areaCacheIndex[0];
    delete[] areaCacheIndex;
    areaCacheIndex = nullptr;
    areaCacheIndexSize = 0;
    delete[] portalCacheIndex;
    portalCacheIndex = nullptr;
    portalCacheIndexSize = 0;
    delete[] areaUpdate;
    areaUpdate = nullptr;
    delete[] portalUpdate;
    portalUpdate = nullptr;
    delete[] goalAreaTravelTimes;
    goalAreaTravelTimes = nullptr;
    delete[] zeroTravelTimes;
    zeroTravelTimes = nullptr;
    cacheListStart = cacheListEnd = nullptr;
    totalCacheMemory = 0;
}

// The cache must be in the age list: with both links null it is taken for the only member, and
// both list ends are cleared. The memory total is reduced here and raised in LinkCache, so the two
// must stay paired.
void vxAASLocal::UnlinkCache(vxAASRoutingCache* cache) const {
    if (cache->time_next) {
        cache->time_next->time_prev = cache->time_prev;
    } else {
        cacheListEnd = cache->time_prev;
    }
    if (cache->time_prev) {
        cache->time_prev->time_next = cache->time_next;
    } else {
        cacheListStart = cache->time_next;
    }
    cache->time_next = cache->time_prev = nullptr;
    totalCacheMemory -= cache->Size();
}

// Appends at the end, which is the most recently used side; EvictOldestCache takes from the start.
void vxAASLocal::LinkCache(vxAASRoutingCache* cache) const {
    cache->time_next = nullptr;
    cache->time_prev = cacheListEnd;
    if (cacheListEnd) {
        cacheListEnd->time_next = cache;
    } else {
        cacheListStart = cache;
    }
    cacheListEnd = cache;
    totalCacheMemory += cache->Size();
}

// Takes a cache out of the age list and frees it; the caller has unlinked it from its chain.
void vxAASLocal::FreeCache(vxAASRoutingCache* cache) const {
    // A cache that is alone in the list has two null links, so it is recognised by being the list
    // start.
    if (cache->time_next || cache->time_prev || cacheListStart == cache) {
        UnlinkCache(cache);
    }
    delete cache;
}

void vxAASLocal::FreeClusterCaches(int clusterNum) {
    if (!areaCacheIndex) {
        return;
    }
    const int n = file->GetCluster(clusterNum).numReachableAreas;
    vxAASRoutingCache** row = areaCacheIndex[clusterNum];
    for (int i = 0; i < n; i++) {
        vxAASRoutingCache* cache = row[i];
        while (cache) {
            // Read before the cache is freed, as the link goes with it.
            vxAASRoutingCache* next = cache->next;
            FreeCache(cache);
            cache = next;
        }
        row[i] = nullptr;
    }
}

void vxAASLocal::FreePortalCaches() {
    if (!portalCacheIndex) {
        return;
    }
    for (int i = 0; i < portalCacheIndexSize; i++) {
        vxAASRoutingCache* cache = portalCacheIndex[i];
        while (cache) {
            vxAASRoutingCache* next = cache->next;
            FreeCache(cache);
            cache = next;
        }
        portalCacheIndex[i] = nullptr;
    }
}

// The clusters are counted through the file, so this must run while the file is still loaded.
void vxAASLocal::FreeRoutingCaches() {
    if (!file) {
        return;
    }
    for (int i = 0; i < file->GetNumClusters(); i++) {
        FreeClusterCaches(i);
    }
    FreePortalCaches();
}

// A portal area takes part in the floods of both its clusters, so both lose their caches. The
// portal caches all go, because their times are sums over area caches from several clusters.
void vxAASLocal::FreeCachesTouchingArea(int areaNum) {
    const vxAASArea& area = file->GetArea(areaNum);
    if (area.cluster < 1) {
        if (area.cluster < 0) {
            const vxAASPortal& portal = file->GetPortal(-area.cluster);
            FreeClusterCaches(portal.clusters[0]);
            FreeClusterCaches(portal.clusters[1]);
        }
    } else {
        FreeClusterCaches(area.cluster);
    }
    FreePortalCaches();
}

// Must not be called with an empty list; the caller's memory test sees to that. The cache also
// leaves the chain of its table slot, and without that step the slot would point at freed memory.
void vxAASLocal::EvictOldestCache() const {
    vxAASRoutingCache* cache = cacheListStart;
    UnlinkCache(cache);
    if (cache->prev) {
        cache->prev->next = cache->next;
    } else if (cache->type == CACHETYPE_AREA) {
        // No predecessor means that the cache heads its chain, so the slot is worked out again
        // from the cluster and goal area stored in it.
        areaCacheIndex[cache->cluster][ClusterAreaIndex(cache->areaNum, cache->cluster)] = cache->next;
    } else {
        portalCacheIndex[cache->areaNum] = cache->next;
    }
    if (cache->next) {
        cache->next->prev = cache->prev;
    }
    delete cache;
}

// One slot holds a chain of caches for the same goal, one for each set of travel flags. Null means
// that the cluster or the index is out of range, which callers must handle.
vxAASRoutingCache* vxAASLocal::AreaCacheFor(int clusterNum, int goalAreaNum, int travelFlags) const {
    if (clusterNum < 1 || clusterNum >= file->GetNumClusters()) {
        return nullptr;
    }
    const int index = ClusterAreaIndex(goalAreaNum, clusterNum);
    if (index < 0 || index >= file->GetCluster(clusterNum).numReachableAreas) {
        return nullptr;
    }
    vxAASRoutingCache*& head = areaCacheIndex[clusterNum][index];
    for (vxAASRoutingCache* cache = head; cache; cache = cache->next) {
        if (cache->travelFlags == travelFlags) {
            // Taking it out and linking it again moves a hit to the recently used end, away from
            // eviction.
            UnlinkCache(cache);
            LinkCache(cache);
            return cache;
        }
    }
    vxAASRoutingCache* cache = new vxAASRoutingCache(CACHETYPE_AREA, file->GetCluster(clusterNum).numReachableAreas);
    cache->cluster = clusterNum;
    cache->areaNum = goalAreaNum;
    cache->travelFlags = travelFlags;
    cache->next = head;
    if (head) {
        head->prev = cache;
    }
    head = cache;
    FloodAreaCache(cache);
    LinkCache(cache);
    return cache;
}

// Spreads backwards from the goal over incoming reachabilities, inside one cluster. An area is
// queued again whenever its time improves, so the order of the queue affects the work but not the
// need to settle on shorter times.
void vxAASLocal::FloodAreaCache(vxAASRoutingCache* cache) const {
    const int n = cache->size;
    const int goalIndex = ClusterAreaIndex(cache->areaNum, cache->cluster);
    if (goalIndex < 0 || goalIndex >= n) {
        return;
    }
    cache->travelTimes[goalIndex] = cache->startTravelTime;
    // The inverted mask makes one AND enough: a nonzero result means that the reachability or area
    // needs something the caller did not allow.
    const int badTravelFlags = ~cache->travelFlags;
    const bool ledgePenalty = !(cache->travelFlags & TRAVEL_FLY);

    vxAASFloodEntry* first = &areaUpdate[goalIndex];
    first->areaNum = cache->areaNum;
    first->tmpTravelTime = cache->startTravelTime;
    first->areaTravelTimes = zeroTravelTimes;
    vxFloodList list;
    list.Append(first);
    while (list.head) {
        vxAASFloodEntry* current = list.TakeFirst();
        int k = 0;
        for (const vxAASReachability* reach = file->GetArea(current->areaNum).rev_reach; reach;
             reach = reach->rev_next, k++) {
            if (reach->travelType & badTravelFlags) {
                continue;
            }
            // A reachability out of an area without in-area rows cannot be continued from.
            if (!reach->areaTravelTimes) {
                continue;
            }
            const int fromAreaNum = reach->fromAreaNum;
            const vxAASArea& from = file->GetArea(fromAreaNum);
            if (from.travelFlags & badTravelFlags) {
                continue;
            }
            // Portal areas have a negative cluster and pass this test, so the flood reaches the
            // borders of the cluster without entering the next one.
            if (from.cluster > 0 && from.cluster != cache->cluster) {
                continue;
            }
            const int j = ClusterAreaIndex(fromAreaNum, cache->cluster);
            if (j < 0 || j >= n) {
                continue;
            }
            // Adds the time from current to the goal, the reachability itself, and the crossing of
            // current from where the reachability lands to where the onward one starts. From the
            // start value 1 and a reachability of 20, the first area gets 21; one of 10 behind a
            // crossing of 15 then gives 46.
            const unsigned short t =
                static_cast<unsigned short>(current->tmpTravelTime + reach->travelTime + current->areaTravelTimes[k]);
            // Zero means no time yet. An equal time is refused as well, which keeps the first
            // route found and stops areas from being queued without gain.
            if (cache->travelTimes[j] && t >= cache->travelTimes[j]) {
                continue;
            }
            cache->travelTimes[j] = t;
            cache->reachabilities[j] = reach->number;
            vxAASFloodEntry* entry = &areaUpdate[j];
            entry->areaNum = fromAreaNum;
            entry->tmpTravelTime = t;
            // This row belongs to the reachability by which the route leaves fromAreaNum, so its
            // columns match the incoming list walked when that area is taken from the queue.
            entry->areaTravelTimes = reach->areaTravelTimes;
            if (ledgePenalty && (from.flags & AREA_LEDGE)) {
                // The penalty goes only into the queued time. The ledge area's own stored time is
                // unchanged, while routes that pass through it look 250 longer.
                entry->tmpTravelTime = static_cast<unsigned short>(entry->tmpTravelTime + 250);
            }
            // An entry still waiting just takes over the better values written above; appending it
            // twice would break the links.
            if (!entry->isInList) {
                list.Append(entry);
            }
        }
    }
}

// Only the travel flags are compared, because a goal area is looked up with the same cluster each
// time: RouteToGoalArea settles on clusters[0] for a goal that is a portal.
vxAASRoutingCache* vxAASLocal::PortalCacheFor(int clusterNum, int goalAreaNum, int travelFlags) const {
    vxAASRoutingCache*& head = portalCacheIndex[goalAreaNum];
    for (vxAASRoutingCache* cache = head; cache; cache = cache->next) {
        if (cache->travelFlags == travelFlags) {
            UnlinkCache(cache);
            LinkCache(cache);
            return cache;
        }
    }
    vxAASRoutingCache* cache = new vxAASRoutingCache(CACHETYPE_PORTAL, file->GetNumPortals());
    cache->cluster = clusterNum;
    cache->areaNum = goalAreaNum;
    cache->travelFlags = travelFlags;
    cache->next = head;
    if (head) {
        head->prev = cache;
    }
    head = cache;
    FloodPortalCache(cache);
    // Linked only after the flood, which itself links area caches, so this one ends up newer than
    // those it was built from.
    LinkCache(cache);
    return cache;
}

// Floods from portal to portal, with area caches supplying the times inside each cluster. Those
// may be flooded while this list is in use, which is why portals have their own entry array apart
// from areaUpdate.
void vxAASLocal::FloodPortalCache(vxAASRoutingCache* cache) const {
    const int numPortals = file->GetNumPortals();
    vxAASFloodEntry* first = &portalUpdate[numPortals];
    first->cluster = cache->cluster;
    first->areaNum = cache->areaNum;
    first->tmpTravelTime = cache->startTravelTime;
    vxFloodList list;
    list.Append(first);
    while (list.head) {
        vxAASFloodEntry* current = list.TakeFirst();
        const int clusterNum = current->cluster;
        const vxAASRoutingCache* areaCache = AreaCacheFor(clusterNum, current->areaNum, cache->travelFlags);
        if (!areaCache) {
            // A cluster or area that cannot be indexed yields no cache, and the flood does not go
            // on from there.
            continue;
        }
        const vxAASCluster& cluster = file->GetCluster(clusterNum);
        for (int i = 0; i < cluster.numPortals; i++) {
            const int portalNum = file->GetPortalIndex(cluster.firstPortal + i);
            const vxAASPortal& portal = file->GetPortal(portalNum);
            const int j = ClusterAreaIndex(portal.areaNum, clusterNum);
            if (j < 0 || j >= cluster.numReachableAreas || !areaCache->travelTimes[j]) {
                continue;
            }
            const unsigned short t = static_cast<unsigned short>(areaCache->travelTimes[j] + current->tmpTravelTime);
            if (cache->travelTimes[portalNum] && t >= cache->travelTimes[portalNum]) {
                continue;
            }
            cache->travelTimes[portalNum] = t;
            // The number of the reachability to take out of the portal area, so a query that
            // starts in a portal can use it directly.
            cache->reachabilities[portalNum] = areaCache->reachabilities[j];
            vxAASFloodEntry* entry = &portalUpdate[portalNum];
            // The flood continues in the cluster on the other side of the portal.
            entry->cluster = portal.clusters[0] == clusterNum ? portal.clusters[1] : portal.clusters[0];
            entry->areaNum = portal.areaNum;
            // The stored time leaves out the crossing of the portal area, but whatever lies beyond
            // has to pay for it. With 40 from the area cache and 1 queued, 41 is stored; a slowest
            // crossing of 12 makes 53 for the next cluster.
            entry->tmpTravelTime = static_cast<unsigned short>(t + portal.maxAreaTravelTime);
            if (!entry->isInList) {
                list.Append(entry);
            }
        }
    }
}

// Finds the first reachability to take from areaNum and the estimated time to the goal. On failure
// the time is 0 and the reachability null. Start and goal in the same area also give 0 and null,
// but with a true result.
bool vxAASLocal::RouteToGoalArea(int areaNum, const vxVec3 origin, int goalAreaNum, int travelFlags, int& travelTime,
                                 vxAASReachability** reach) const {
    travelTime = 0;
    *reach = nullptr;
    if (!file) {
        return false;
    }
    if (areaNum == goalAreaNum) {
        return true;
    }
    if (areaNum <= 0 || areaNum >= file->GetNumAreas()) {
        vxAASGamePrint("RouteToGoalArea: areaNum %d out of range\n", areaNum);
        return false;
    }
    if (goalAreaNum <= 0 || goalAreaNum >= file->GetNumAreas()) {
        vxAASGamePrint("RouteToGoalArea: goalAreaNum %d out of range\n", goalAreaNum);
        return false;
    }
    // Memory is trimmed only here, before a cache is looked up. The cache pointers used further
    // down therefore stay valid for the whole query, even if new caches push the total over the
    // limit.
    while (totalCacheMemory > MAX_ROUTING_CACHE_MEMORY) {
        EvictOldestCache();
    }

    const int clusterNum = file->GetArea(areaNum).cluster;
    int goalClusterNum = file->GetArea(goalAreaNum).cluster;
    const vxAASPortal* goalPortal = goalClusterNum < 0 ? &file->GetPortal(-goalClusterNum) : nullptr;

    // A start inside a portal area needs no search over portals, as the portal cache already holds
    // its time and its first reachability.
    if (clusterNum < 0) {
        if (goalPortal) {
            goalClusterNum = goalPortal->clusters[0];
        }
        const vxAASRoutingCache* portalCache = PortalCacheFor(goalClusterNum, goalAreaNum, travelFlags);
        if (!portalCache->travelTimes[-clusterNum]) {
            return false;
        }
        vxAASReachability* next = NthReachability(areaNum, portalCache->reachabilities[-clusterNum]);
        if (!next) {
            return false;
        }
        *reach = next;
        travelTime = portalCache->travelTimes[-clusterNum] + TravelTimeInArea(areaNum, origin, next->start);
        return true;
    }

    vxAASReachability* bestReach = nullptr;
    unsigned short bestTime = 0;
    int sameClusterGoal = goalClusterNum;
    // A goal on the border of the start's own cluster counts as lying in it, so the direct route
    // through the area cache is tried.
    if (goalPortal && (goalPortal->clusters[0] == clusterNum || goalPortal->clusters[1] == clusterNum)) {
        sameClusterGoal = clusterNum;
    }
    if (clusterNum > 0 && sameClusterGoal == clusterNum) {
        const vxAASRoutingCache* areaCache = AreaCacheFor(clusterNum, goalAreaNum, travelFlags);
        const int i = ClusterAreaIndex(areaNum, clusterNum);
        if (areaCache && i >= 0 && i < areaCache->size && areaCache->travelTimes[i]) {
            bestReach = NthReachability(areaNum, areaCache->reachabilities[i]);
            if (bestReach) {
                bestTime = static_cast<unsigned short>(areaCache->travelTimes[i] +
                                                       TravelTimeInArea(areaNum, origin, bestReach->start));
            }
        }
    }
    // Noted before the portal loop, which overwrites bestReach and would otherwise hide whether a
    // direct route existed.
    const bool sameClusterResult = bestReach != nullptr;

    if (goalPortal) {
        goalClusterNum = goalPortal->clusters[0];
    }
    const vxAASRoutingCache* portalCache = PortalCacheFor(goalClusterNum, goalAreaNum, travelFlags);
    if (clusterNum < 1 || clusterNum >= file->GetNumClusters()) {
        return false;
    }
    const vxAASCluster& cluster = file->GetCluster(clusterNum);
    const int i = ClusterAreaIndex(areaNum, clusterNum);
    if (i < 0 || i >= cluster.numReachableAreas) {
        return false;
    }
    // Compares the ways out of the cluster. A portal counts only if it can reach the goal and can
    // itself be reached from areaNum.
    for (int p = 0; p < cluster.numPortals; p++) {
        const int portalNum = file->GetPortalIndex(cluster.firstPortal + p);
        if (!portalCache->travelTimes[portalNum]) {
            continue;
        }
        const vxAASPortal& portal = file->GetPortal(portalNum);
        const vxAASRoutingCache* areaCache = AreaCacheFor(clusterNum, portal.areaNum, travelFlags);
        if (!areaCache || !areaCache->travelTimes[i]) {
            continue;
        }
        vxAASReachability* candidate = NthReachability(areaNum, areaCache->reachabilities[i]);
        if (!candidate) {
            continue;
        }
        if (sameClusterResult) {
            // A way out through the portal that comes straight back in is no better route.
            const vxAASReachability* beyond = NthReachability(portal.areaNum, portalCache->reachabilities[portalNum]);
            if (!beyond) {
                continue;
            }
            // With a direct route at hand, a portal is considered only if the next area behind it
            // lies in another cluster; a further portal area, with its negative number, is passed
            // over too.
            const int beyondCluster = file->GetArea(beyond->toAreaNum).cluster;
            if (beyondCluster < 0 || beyondCluster == clusterNum) {
                continue;
            }
        }
        // With 60 from the portal to the goal, 25 to the portal and 10 for its slowest crossing,
        // the candidate costs 95. It must be strictly faster to replace the current best.
        const unsigned short t = static_cast<unsigned short>(portalCache->travelTimes[portalNum] +
                                                             areaCache->travelTimes[i] + portal.maxAreaTravelTime);
        if (!bestReach || t < bestTime) {
            bestReach = candidate;
            bestTime = t;
        }
    }
    if (!bestReach) {
        return false;
    }
    *reach = bestReach;
    travelTime = bestTime;
    return true;
}

// A result of 0 is ambiguous: it stands for no file, no route, or a start that is already in the
// goal area. Callers that need to tell these apart have to use RouteToGoalArea.
int vxAASLocal::TravelTimeToGoalArea(int areaNum, const vxVec3& origin, int goalAreaNum, int travelFlags) const {
    if (!file) {
        return 0;
    }
    int travelTime;
    vxAASReachability* reach;
    if (!RouteToGoalArea(areaNum, origin, goalAreaNum, travelFlags, travelTime, &reach)) {
        return 0;
    }
    return travelTime;
}
