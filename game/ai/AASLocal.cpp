// The navigation runtime's object: loading and keeping the file, the statistics, and the
// queries that the file answers itself. Routing, paths, obstacles and goal searches live in
// their own sources beside this one.
#include "game/ai/AASLocal.h"

#include <cstdarg>
#include <cstdio>

#include "framework/Common.h"
#include "game/GameServices.h"
#include "game/ai/AASFileManager.h"

// Keeps one navigation file behind the file pointer, which decides what the other methods do. Init
// either keeps the loaded file or goes through Shutdown, a new load and BuildRoutingData, and a
// failure in the last two leaves the pointer null. Without a file, queries such as PointAreaNum
// and AreaFlags return 0 instead of failing. Teardown gives back the routing data and the
// obstacles before the file, because obstacles have left their blocks in the file's records.
void vxAASGamePrint(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    // Text beyond 1023 characters is cut off and still ends in a zero.
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (gameLocal) {
        // The finished text goes in as an argument, so a percent sign in it is not read as a
        // format.
        gameLocal->Print("%s", text);
    } else {
        common->Printf("%s", text);
    }
}

vxAAS* vxAASLocal::AllocLocal() { return new vxAASLocal(); }

// The program's navigation objects are this runtime's.
static const bool aasAllocInstalled = (vxAAS::Alloc = vxAASLocal::AllocLocal, true);

vxAASLocal::vxAASLocal() : obstacleList(16) {}

vxAASLocal::~vxAASLocal() {
    if (file) {
        FreeRoutingData();
        // This does nothing once file is null, so it must come before the pointer is cleared.
        RemoveAllObstacles();
        aasFileManager->FreeAAS(file);
        file = nullptr;
    }
    obstacleList.Clear();
}

bool vxAASLocal::Init(const char* mapName, unsigned int mapFileCRC) {
    const vxStr fileName(mapName ? mapName : "");
    // The name is compared without regard to case, and the CRC must match too, so a changed map
    // under the same name is loaded again.
    if (file && vxStr::CompareNoCase(fileName.c_str(), file->GetName()) == 0 && file->GetCRC() == mapFileCRC) {
        common->Printf("Keeping %s\n", file->GetName());
        // The kept file still carries the blocks of the old obstacles, which have to be undone.
        RemoveAllObstacles();
        return true;
    }
    // The old file goes before the new one is tried, so a failed load leaves no navigation at all.
    Shutdown();
    file = aasFileManager->LoadAAS(fileName.c_str(), mapFileCRC);
    if (!file) {
        common->Warning("Couldn't load AAS file: '%s'", fileName.c_str());
        return false;
    }
    if (!BuildRoutingData()) {
        // A file the routing cannot serve gives this type no navigation; the map goes on.
        aasFileManager->FreeAAS(file);
        // Later calls test this pointer and must not find the freed file.
        file = nullptr;
        return false;
    }
    return true;
}

// A second call finds no file and returns, so Init can call this whatever the state.
void vxAASLocal::Shutdown() {
    if (!file) {
        return;
    }
    FreeRoutingData();
    RemoveAllObstacles();
    aasFileManager->FreeAAS(file);
    file = nullptr;
}

int vxAASLocal::NumCaches(int type) const {
    int count = 0;
    for (const vxAASRoutingCache* cache = cacheListStart; cache; cache = cache->time_next) {
        // The comparison adds 1 for a cache of the type and 0 for another.
        count += cache->type == type;
    }
    return count;
}

void vxAASLocal::Stats() const {
    if (!file) {
        return;
    }
    common->Printf("[%s]\n", file->GetName());
    file->PrintInfo();
    int numAreaCaches = 0, areaCacheMemory = 0, numPortalCaches = 0, portalCacheMemory = 0;
    for (const vxAASRoutingCache* cache = cacheListStart; cache; cache = cache->time_next) {
        if (cache->type == CACHETYPE_AREA) {
            numAreaCaches++;
            areaCacheMemory += cache->Size();
        } else {
            numPortalCaches++;
            portalCacheMemory += cache->Size();
        }
    }
    // The shift divides by 1024 and rounds down, so 2047 bytes print as 1 KB.
    vxAASGamePrint("%6d area cache (%d KB)\n", numAreaCaches, areaCacheMemory >> 10);
    vxAASGamePrint("%6d portal cache (%d KB)\n", numPortalCaches, portalCacheMemory >> 10);
    vxAASGamePrint("%6d total cache (%d KB)\n", numAreaCaches + numPortalCaches, totalCacheMemory >> 10);
    // Each time takes two bytes: 3000 of them are 6000 bytes and print as 5 KB. Widening first
    // keeps the product from overflowing an int.
    vxAASGamePrint("%6d area travel times (%zu KB)\n", numAreaTravelTimes,
                   (static_cast<size_t>(numAreaTravelTimes) * 2) >> 10);
    vxAASGamePrint("%6d area cache entries (%zu KB)\n", areaCacheIndexSize,
                   (static_cast<size_t>(areaCacheIndexSize) * 4) >> 10);
    vxAASGamePrint("%6d portal cache entries (%zu KB)\n", portalCacheIndexSize,
                   (static_cast<size_t>(portalCacheIndexSize) * 4) >> 10);
}

// Drawn by the debug drawing, which comes with the monsters.

const vxAASSettings* vxAASLocal::GetSettings() const { return file ? &file->GetSettings() : nullptr; }

// Needs a loaded file; there is no fallback here.
vxBounds vxAASLocal::DefaultSearchBounds() const { return file->GetSettings().boundingBoxes[0]; }

int vxAASLocal::PointAreaNum(const vxVec3& origin) const { return file ? file->PointAreaNum(origin) : 0; }

int vxAASLocal::PointReachableAreaNum(const vxVec3& origin, const vxBounds& searchBounds, int areaFlags) const {
    return file ? file->PointReachableAreaNum(origin, searchBounds, areaFlags, TRAVEL_DISABLED) : 0;
}

int vxAASLocal::BoundsReachableAreaNum(const vxBounds& bounds, int areaFlags) const {
    return file ? file->BoundsReachableAreaNum(bounds, areaFlags, TRAVEL_DISABLED) : 0;
}

void vxAASLocal::PushPointIntoAreaNum(int areaNum, vxVec3& origin) const {
    if (file) {
        file->PushPointIntoAreaNum(areaNum, origin);
    }
}

vxVec3 vxAASLocal::AreaCenter(int areaNum) const { return file ? file->GetArea(areaNum).center : vxVec3(0, 0, 0); }

int vxAASLocal::AreaFlags(int areaNum) const { return file ? file->GetArea(areaNum).flags : 0; }

int vxAASLocal::AreaTravelFlags(int areaNum) const { return file ? file->GetArea(areaNum).travelFlags : 0; }

bool vxAASLocal::Trace(vxAASTrace& trace, const vxVec3& start, const vxVec3& end) const {
    if (!file) {
        // Without a file the trace gets no distance and no areas, and only these three fields are
        // set.
        trace.fraction = 0.0f;
        trace.lastAreaNum = 0;
        trace.numAreas = 0;
        return true;
    }
    return file->Trace(trace, start, end);
}

const vxPlane& vxAASLocal::GetPlane(int planeNum) const {
    // The result is a reference, so the fallback plane has to outlive the call.
    static const vxPlane zeroPlane(0.0f, 0.0f, 0.0f, 0.0f);
    return file ? file->GetPlane(planeNum) : zeroPlane;
}

// A negative number means the edge taken backwards. If edge 7 runs from vertex 3 to vertex 9, then
// 7 gives 3, 9 and -7 gives 9, 3.
void vxAASLocal::GetEdgeVertexNumbers(int edgeNum, int verts[2]) const {
    if (!file) {
        verts[0] = verts[1] = 0;
        return;
    }
    const int index = edgeNum < 0 ? -edgeNum : edgeNum;
    const vxAASEdge& edge = file->GetEdge(index);
    const int reversed = edgeNum < 0;
    verts[0] = edge.vertexNum[reversed];
    verts[1] = edge.vertexNum[!reversed];
}

// The points follow the sign of edgeNum, so start and end swap for a negative number.
void vxAASLocal::GetEdge(int edgeNum, vxVec3& start, vxVec3& end) const {
    if (!file) {
        start.Zero();
        end.Zero();
        return;
    }
    int verts[2];
    GetEdgeVertexNumbers(edgeNum, verts);
    start = file->GetVertex(verts[0]);
    end = file->GetVertex(verts[1]);
}
