// vxAASFile: the navigation data of one map for one navigation type. The free space is cut
// into convex areas bounded by faces, edges and vertices; a tree of planes finds the area of a
// point; reachabilities say how a mover gets from one area into the next; clusters and portals
// group the areas for routing. The flag and travel constants here are the only definitions,
// shared by the compiler, the runtime and the monsters.
#ifndef VX_GAME_AI_AASFILE_H
#define VX_GAME_AI_AASFILE_H

#include "core/geometry/Bounds.h"
#include "core/lib/Dict.h"
#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"
#include "game/ai/AASSettings.h"

// Travel types and travel flags share one set of bits.
const int TRAVEL_DISABLED = 0x00000001;
const int TRAVEL_WALK = 0x00000002;
const int TRAVEL_CROUCH = 0x00000004;
const int TRAVEL_WALKOFFLEDGE = 0x00000008;
const int TRAVEL_BARRIERJUMP = 0x00000010;
const int TRAVEL_JUMP = 0x00000020;
const int TRAVEL_SWIM = 0x00000080;
const int TRAVEL_WATERJUMP = 0x00000100;
const int TRAVEL_FLY = 0x00000800;
const int TRAVEL_SPECIAL = 0x00001000;
const int TRAVEL_WATER = 0x00200000;  // area in water
const int TRAVEL_AIR = 0x00400000;    // area not in water

// Face flags.
const int FACE_SOLID = 0x0001;  // against solid space, too steep to stand on
const int FACE_FLOOR = 0x0004;  // against solid space, flat enough to stand on

// Area flags.
const int AREA_FLOOR = 0x0001;
const int AREA_GAP = 0x0002;
const int AREA_LEDGE = 0x0004;
const int AREA_LIQUID = 0x0010;
const int AREA_CROUCH = 0x0020;
const int AREA_REACHABLE_WALK = 0x0040;
const int AREA_REACHABLE_FLY = 0x0080;

// Area contents.
const int AREACONTENTS_WATER = 0x0002;
const int AREACONTENTS_CLUSTERPORTAL = 0x0004;
const int AREACONTENTS_OBSTACLE = 0x0008;

// The deepest area tree the trace's node stack walks.
const int MAX_AAS_TREE_DEPTH = 128;

// Planes in pairs (2k and its opposite 2k + 1) with a hash to find existing planes while
// building; loading appends without filling the hash.
class vxPlaneSet : public vxList<vxPlane> {
public:
    vxPlaneSet() : vxList<vxPlane>(4096), hash(1024, 1024) {}
    void Clear() {
        vxList<vxPlane>::Clear();
        hash.Free();
    }

    vxHashIndex hash;
};

struct vxAASEdge {
    int vertexNum[2];
};

struct vxAASFace {
    unsigned short planeNum;
    unsigned short flags;
    int numEdges;
    int firstEdge;   // in edgeIndex
    short areas[2];  // in front of the plane, behind it
};

struct vxAASReachability;

struct vxAASArea {
    int numFaces;
    int firstFace;  // in faceIndex
    vxBounds bounds;
    vxVec3 center;
    unsigned short flags;
    unsigned short contents;
    short cluster;  // positive: the cluster; negative: minus the portal this area is
    short clusterAreaNum;
    int travelFlags;
    vxAASReachability* reach;      // outgoing, through next
    vxAASReachability* rev_reach;  // incoming, through rev_next
};

struct vxAASNode {
    unsigned short planeNum;
    int children[2];  // front, back: node number, minus an area number, or 0 for solid
};

struct vxAASPortal {
    short areaNum;
    short clusters[2];
    short clusterAreaNum[2];
    unsigned short maxAreaTravelTime;  // filled by the runtime
};

struct vxAASCluster {
    int numAreas;
    int numReachableAreas;
    int numPortals;
    int firstPortal;  // in portalIndex
};

struct vxAASReachability {
    int travelType;
    short toAreaNum;
    short fromAreaNum;
    vxVec3 start;
    vxVec3 end;
    int edgeNum;
    unsigned short travelTime;
    unsigned char number;        // set by the runtime
    unsigned char disableCount;  // set by the runtime
    vxAASReachability* next;
    vxAASReachability* rev_next;
    unsigned short* areaTravelTimes;  // set by the runtime

    vxAASReachability();
    virtual ~vxAASReachability() {}
    // The fields the file holds: type, destination, start, end, edge and travel time.
    void CopyBase(const vxAASReachability& other);
    // The file's line of this reachability; a special one adds its dictionary block.
    virtual void Write(vxFile* fp) const;
    // Reads the fields of the file's line.
    bool Read(vxLexer& src);
};

// A special movement described by key/value strings; the only kind with TRAVEL_SPECIAL.
struct vxAASReachability_Special : public vxAASReachability {
    vxDict dict;

    void Write(vxFile* fp) const override;
    // Reads the brace block of pairs.
    bool ReadDict(vxLexer& src);
};

// The in/out record of Trace. The caller owns the arrays; at most maxAreas entries are written.
struct vxAASTrace {
    int flags = 0;          // area flags that stop the trace
    int travelFlags = 0;    // area travel flags that stop the trace
    int maxAreas = 0;       // capacity of areas and points
    int getOutOfSolid = 0;  // a trace from solid goes on until it reaches an area
    float fraction = 0.0f;
    vxVec3 endpos = vxVec3(0, 0, 0);
    int planeNum = 0;  // where it stopped, facing the start
    int lastAreaNum = 0;
    int blockingAreaNum = 0;
    int numAreas = 0;
    int* areas = nullptr;
    vxVec3* points = nullptr;
};

class vxAASFile {
public:
    virtual ~vxAASFile();

    virtual vxVec3 EdgeCenter(int edgeNum) const = 0;
    virtual vxVec3 FaceCenter(int faceNum) const = 0;
    virtual vxVec3 AreaCenter(int areaNum) const = 0;
    virtual vxBounds EdgeBounds(int edgeNum) const = 0;
    virtual vxBounds FaceBounds(int faceNum) const = 0;
    virtual vxBounds AreaBounds(int areaNum) const = 0;
    virtual int PointAreaNum(const vxVec3& origin) const = 0;
    virtual int PointReachableAreaNum(const vxVec3& origin, const vxBounds& searchBounds, int areaFlags,
                                      int excludeTravelFlags) const = 0;
    virtual int BoundsReachableAreaNum(const vxBounds& bounds, int areaFlags, int excludeTravelFlags) const = 0;
    virtual void PushPointIntoAreaNum(int areaNum, vxVec3& point) const = 0;
    virtual bool Trace(vxAASTrace& trace, const vxVec3& start, const vxVec3& end) const = 0;
    virtual void PrintInfo() const = 0;

    const char* GetName() const { return name.c_str(); }
    unsigned int GetCRC() const { return crc; }
    const vxAASSettings& GetSettings() const { return settings; }

    int GetNumPlanes() const { return planeList.Num(); }
    const vxPlane& GetPlane(int index) const { return planeList[index]; }
    int GetNumVertices() const { return vertices.Num(); }
    const vxVec3& GetVertex(int index) const { return vertices[index]; }
    int GetNumEdges() const { return edges.Num(); }
    const vxAASEdge& GetEdge(int index) const { return edges[index]; }
    int GetNumEdgeIndexes() const { return edgeIndex.Num(); }
    int GetEdgeIndex(int index) const { return edgeIndex[index]; }
    int GetNumFaces() const { return faces.Num(); }
    const vxAASFace& GetFace(int index) const { return faces[index]; }
    int GetNumFaceIndexes() const { return faceIndex.Num(); }
    int GetFaceIndex(int index) const { return faceIndex[index]; }
    int GetNumAreas() const { return areas.Num(); }
    const vxAASArea& GetArea(int index) const { return areas[index]; }
    // The runtime switches travel flags and reachabilities of a loaded file.
    vxAASArea& GetArea(int index) { return areas[index]; }
    int GetNumNodes() const { return nodes.Num(); }
    const vxAASNode& GetNode(int index) const { return nodes[index]; }
    int GetNumPortals() const { return portals.Num(); }
    const vxAASPortal& GetPortal(int index) const { return portals[index]; }
    vxAASPortal& GetPortal(int index) { return portals[index]; }
    int GetNumPortalIndexes() const { return portalIndex.Num(); }
    int GetPortalIndex(int index) const { return portalIndex[index]; }
    int GetNumClusters() const { return clusters.Num(); }
    const vxAASCluster& GetCluster(int index) const { return clusters[index]; }

    // TRAVEL_WATER for an area in water, else TRAVEL_AIR.
    int AreaContentsTravelFlags(int areaNum) const {
        return (areas[areaNum].contents & AREACONTENTS_WATER) ? TRAVEL_WATER : TRAVEL_AIR;
    }

protected:
    vxAASFile();

    vxStr name;
    unsigned int crc;

    vxPlaneSet planeList;
    vxList<vxVec3> vertices;
    vxList<vxAASEdge> edges;
    vxList<int> edgeIndex;
    vxList<vxAASFace> faces;
    vxList<int> faceIndex;
    vxList<vxAASArea> areas;
    vxList<vxAASNode> nodes;
    vxList<vxAASPortal> portals;
    vxList<int> portalIndex;
    vxList<vxAASCluster> clusters;
    vxAASSettings settings;
};

#endif
