// The game's potentially-visible sets. At map load the area-to-area visibility is computed once
// from the render world's portal areas; at run time a small pool of current sets answers what
// can be seen from a point, bounds or areas, optionally limited to the areas joined through
// open portals right now. A caller owns every handle it sets up or merges and frees it.
#ifndef VX_GAME_PVS_H
#define VX_GAME_PVS_H

#include <cstdint>

#include "core/geometry/Bounds.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"

// How a current set is made.
enum vxPVSType {
    PVS_TYPE_NORMAL = 0,            // the area PVS, limited to the areas connected now
    PVS_TYPE_ALL_PORTALS_OPEN = 1,  // the area PVS as if every portal were open
    PVS_TYPE_CONNECTED_AREAS = 2    // every area connected now, visible or not
};

// A current set: the slot it lives in (-1 for none) and a check word, the source area for one
// area, the exclusive-or of the sources otherwise.
struct vxPVSHandle {
    int32_t i;
    uint32_t h;
};

// One slot of the pool.
struct vxPVSCurrent {
    vxPVSHandle handle;
    uint8_t* pvs;  // area row size bytes
};

const int MAX_CURRENT_PVS = 8;
// The most areas a bounds set-up or test takes from the render world.
const int MAX_BOUNDS_AREAS = 16;

struct vxPVSPortal;
struct vxPVSArea;
struct vxPVSFloodEntry;
class vxWinding;

class vxPVS {
public:
    vxPVS();
    ~vxPVS();

    // Builds the area PVS of the game render world's current map and prints its statistics.
    void Init();
    // Frees the area PVS, the scratch arrays and the slots' storage.
    void Shutdown();

    // The area of a point, -1 outside every area.
    int GetPVSArea(const vxVec3& point) const;
    // The areas the bounds touch, at most maxAreas of them.
    int GetPVSAreas(const vxBounds& bounds, int* areas, int maxAreas) const;

    vxPVSHandle SetupCurrentPVSFromPoint(const vxVec3& source, vxPVSType type = PVS_TYPE_NORMAL);
    vxPVSHandle SetupCurrentPVSFromBounds(const vxBounds& source, vxPVSType type = PVS_TYPE_NORMAL);
    vxPVSHandle SetupCurrentPVSFromArea(int sourceArea, vxPVSType type = PVS_TYPE_NORMAL);
    vxPVSHandle SetupCurrentPVSFromAreas(const int* sourceAreas, int numSourceAreas, vxPVSType type = PVS_TYPE_NORMAL);
    // A third set, the union of two valid ones; both stay allocated.
    vxPVSHandle MergeCurrentPVS(vxPVSHandle pvs1, vxPVSHandle pvs2);
    void FreeCurrentPVS(vxPVSHandle handle);

    bool InCurrentPVS(vxPVSHandle handle, const vxVec3& target) const;
    bool InCurrentPVS(vxPVSHandle handle, const vxBounds& target) const;
    bool InCurrentPVS(vxPVSHandle handle, int targetArea) const;
    bool InCurrentPVS(vxPVSHandle handle, const int* targetAreas, int numTargetAreas) const;

    // Debug lines over the portals of every area seen from the source: red for the source
    // areas, cyan for the others; drawn for this frame only.
    void DrawPVS(const vxVec3& source, vxPVSType type = PVS_TYPE_NORMAL);
    void DrawPVS(const vxBounds& source, vxPVSType type = PVS_TYPE_NORMAL);
    void DrawCurrentPVS(vxPVSHandle handle, const vxVec3& source) const;

    // Whether any area of the set needs the portal sky; false for an invalid handle.
    bool CheckAreasForPortalSky(vxPVSHandle handle, const vxVec3& origin) const;

    // For tools and tests: the bits of a valid current set (null for an invalid handle), a bit
    // per area (byte j >> 3, bit j & 7) padded to whole 32-bit words, AreaRowBytes long.
    const uint8_t* CurrentBits(vxPVSHandle handle) const;
    int AreaRowBytes() const { return areaVisBytes; }

private:
    int numAreas;
    int numPortals;  // portal sides: a portal between two areas counts twice
    uint8_t* connectedAreas;
    int* areaQueue;
    uint8_t* areaPVS;
    vxPVSCurrent currentPVS[MAX_CURRENT_PVS];

    int portalVisBytes;
    int portalVisLongs;
    int areaVisBytes;
    int areaVisLongs;

    // Build records, null outside Init.
    vxPVSPortal* pvsPortals;
    vxPVSArea* pvsAreas;
    vxPVSPortal** areaPortalList;  // the areas' runs of portal pointers
    vxPVSFloodEntry* floodEntries;
    int passageMemory;

    vxPVSHandle AllocCurrentPVS(unsigned int h);
    bool HandleIsValid(vxPVSHandle handle) const;
    void GiveSlotsStorage();

    // The build, in its order.
    void CreatePVSData();
    void DestroyPVSData();
    void FrontPortalPVS();
    void FloodFrontPortalPVS(vxPVSPortal* portal, int areaNum);
    void CopyPortalPVSToMightSee();
    void CreatePassages();
    int AddPassageBoundaries(const vxWinding& source, const vxWinding& pass, bool flipClip, vxPlane* bounds,
                             int numBounds, int maxBounds) const;
    void DestroyPassages();
    void PassagePVS();
    void FloodPassagePVS(vxPVSPortal* source, const vxPVSPortal* portal, vxPVSFloodEntry* prevEntry);
    int AreaPVSFromPortalPVS();

    // Marks every area reached from the area through portals that do not block the view.
    void FloodConnectivity(int areaNum);
    // Clears the bits of the areas the connectivity flood did not mark.
    void KeepConnectedAreas(uint8_t* bits) const;

    void DrawSet(const uint8_t* bits, const int* sourceAreas, int numSourceAreas) const;
    void DrawAreaPortals(int area, const vxVec4& color) const;

    vxPVS(const vxPVS&) = delete;
    vxPVS& operator=(const vxPVS&) = delete;
};

#endif
