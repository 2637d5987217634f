// vxAASFileLocal, the one implementation of vxAASFile: the queries and the trace, the text
// writer and loader with the loader's validation, and the upkeep the loader and the compiler
// share (clearing, reversed links, area centres and bounds), and the compiler's upkeep.
#ifndef VX_GAME_AI_AASFILELOCAL_H
#define VX_GAME_AI_AASFILELOCAL_H

#include "game/ai/AASFile.h"

class vxAASFileLocal : public vxAASFile {
public:
    vxAASFileLocal();
    ~vxAASFileLocal() override;

    vxVec3 EdgeCenter(int edgeNum) const override;
    vxVec3 FaceCenter(int faceNum) const override;
    vxVec3 AreaCenter(int areaNum) const override;
    vxBounds EdgeBounds(int edgeNum) const override;
    vxBounds FaceBounds(int faceNum) const override;
    vxBounds AreaBounds(int areaNum) const override;
    int PointAreaNum(const vxVec3& origin) const override;
    int PointReachableAreaNum(const vxVec3& origin, const vxBounds& searchBounds, int areaFlags,
                              int excludeTravelFlags) const override;
    int BoundsReachableAreaNum(const vxBounds& bounds, int areaFlags, int excludeTravelFlags) const override;
    void PushPointIntoAreaNum(int areaNum, vxVec3& point) const override;
    bool Trace(vxAASTrace& trace, const vxVec3& start, const vxVec3& end) const override;
    void PrintInfo() const override;

    vxVec3 AreaReachableCenter(int areaNum) const;
    // Nodes on the longest path from the root; trusts the tree to be one (the loader checks).
    int MaxTreeDepth() const;

    bool Write(const vxStr& fileName, unsigned int mapFileCRC);
    // False, with a warning, for a file that is not a sound navigation file.
    bool Load(const vxStr& fileName, unsigned int mapFileCRC);

    // Empties every list; frees no reachability.
    void Clear();
    // Puts every reachability at the head of its destination's incoming list.
    void LinkReversedReachability();
    // Every area's reachable centre and bounds.
    void FinishAreas();
    // Frees every area's reachabilities.
    void DeleteReachabilities();
    // Leaves only the dummy portal and the dummy cluster.
    void DeleteClusters();
    // Drops the vertices, edges and faces no area uses and renumbers the rest in first-use order.
    void Optimize();
    int MemorySize() const;
    int NumReachabilities() const;
    void ReportRoutingEfficiency() const;

    // The builders (the compiler and the tests' generator) fill the lists directly.
    vxPlaneSet& Planes() { return planeList; }
    vxList<vxVec3>& Vertices() { return vertices; }
    vxList<vxAASEdge>& Edges() { return edges; }
    vxList<int>& EdgeIndexes() { return edgeIndex; }
    vxList<vxAASFace>& Faces() { return faces; }
    vxList<int>& FaceIndexes() { return faceIndex; }
    vxList<vxAASArea>& Areas() { return areas; }
    vxList<vxAASNode>& Nodes() { return nodes; }
    vxList<vxAASPortal>& Portals() { return portals; }
    vxList<int>& PortalIndexes() { return portalIndex; }
    vxList<vxAASCluster>& Clusters() { return clusters; }
    vxAASSettings& Settings() { return settings; }

private:
    // Each list's section of the text format.
    bool ParsePlanes(vxLexer& src);
    bool ParseVertices(vxLexer& src);
    bool ParseEdges(vxLexer& src);
    bool ParseEdgeIndex(vxLexer& src);
    bool ParseFaces(vxLexer& src);
    bool ParseFaceIndex(vxLexer& src);
    bool ParseAreas(vxLexer& src);
    bool ParseNodes(vxLexer& src);
    bool ParsePortals(vxLexer& src);
    bool ParsePortalIndex(vxLexer& src);
    bool ParseClusters(vxLexer& src);
    bool ParseReachabilities(vxLexer& src, int areaNum);

    // The section's count; false, with a warning, when the rest of the text cannot hold that
    // many entries of at least minEntryBytes each.
    bool ParseCount(vxLexer& src, const char* section, int minEntryBytes, int& count);
    // Reads the entry number that opens an entry; false at the end of the text.
    bool ParseEntryNumber(vxLexer& src);
    // Links the reversed reachabilities once every destination is known to be an area.
    bool LinkReadReachabilities();
    // Every number of the file against its list, the tree's shape and depth and the settings'
    // box; false with a warning that names the section and the entry.
    bool Validate(int& treeDepth) const;
    // The tree's depth, or -1 (reported) when a node is reached twice.
    int ValidateTree() const;
    void ReportDamage(const char* section, int entry, const char* what) const;

    int textLength = 0;  // of the text being loaded, to bound the section counts
};

#endif
