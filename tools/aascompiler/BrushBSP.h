// vxBrushBSP: the AAS compiler's brush BSP. The expanded brushes are cut into cells of a
// 512-unit grid and each cell by planes of its own brush sides; the leaves are then portalized,
// flooded from the entities of the type, and the unreached ones made solid. The later stages
// subdivide, merge and store the same tree.
#ifndef VX_TOOLS_AASCOMPILER_BRUSHBSP_H
#define VX_TOOLS_AASCOMPILER_BRUSHBSP_H

#include <unordered_map>
#include <unordered_set>

#include "core/geometry/Bounds.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Plane.h"
#include "tools/aascompiler/BrushChain.h"
#include "tools/mapcompiler/PlaneTable.h"

class vxBrush;
class vxBrushBSPTreeNode;
class vxBrushMapWriter;
class vxMapFile;
class vxWinding;
class vxMeltVertexSet;

// Node marks of portal melting.
const int NODE_MELTED = static_cast<int>(0x80000000u);
const int NODE_VISITED = 0x40000000;

class vxBrushBSPPortal {
public:
    vxBrushBSPPortal();
    ~vxBrushBSPPortal();
    vxBrushBSPPortal(const vxBrushBSPPortal&) = delete;
    vxBrushBSPPortal& operator=(const vxBrushBSPPortal&) = delete;

    // Links at the head of both nodes' lists; an error when already linked.
    void AddToNode(vxBrushBSPTreeNode* front, vxBrushBSPTreeNode* back);
    void RemoveFromNode(vxBrushBSPTreeNode* node);
    // New unlinked pieces (null where none); this portal is unchanged.
    void SplitByPlane(const vxPlane& splitPlane, vxBrushBSPPortal** front, vxBrushBSPPortal** back) const;
    // The side of the node in this portal: 1 when it is nodes[1], else 0.
    int SideOf(const vxBrushBSPTreeNode* node) const { return nodes[1] == node ? 1 : 0; }

    vxPlane plane;  // faces into nodes[0]
    int planeNum;
    vxWinding* winding;
    vxBrushBSPTreeNode* nodes[2];
    vxBrushBSPPortal* next[2];
    // The portal before this one in the list of nodes[s], null at the head: a node with many
    // portals loses one without a walk of its list.
    vxBrushBSPPortal* prev[2];
    int flags;
    int faceNum;
};

class vxBrushBSPTreeNode {
public:
    vxBrushBSPTreeNode();
    // Frees the brushes and the volume, and the portals no other node holds.
    ~vxBrushBSPTreeNode();
    vxBrushBSPTreeNode(const vxBrushBSPTreeNode&) = delete;
    vxBrushBSPTreeNode& operator=(const vxBrushBSPTreeNode&) = delete;

    bool IsLeaf() const { return !children[0] || !children[1]; }
    bool SplitLeafByPlane(const vxPlane& splitPlane, int splitPlaneNum);
    int SideOfPlane(const vxPlane& p, float epsilon) const;
    vxBounds PortalBounds() const;
    void ClearFlagThroughPortals(int flag);
    void ClearFlagInSubtree(int flag);
    void ClearFlagInSubtreeAndNeighbours(int flag);

    vxPlane plane;
    vxBrush* volume;
    int contents;
    vxBrushChain brushList;
    vxBrushBSPTreeNode* parent;
    vxBrushBSPTreeNode* children[2];
    vxBrushBSPPortal* portals;
    int flags;
    int areaNum;
    int occupied;
};

class vxBrushBSP {
public:
    vxBrushBSP();
    ~vxBrushBSP();
    vxBrushBSP(const vxBrushBSP&) = delete;
    vxBrushBSP& operator=(const vxBrushBSP&) = delete;

    void OpenBrushMap(const vxStr& fileName, const vxStr& suffix, int contents);
    // The root takes the chain's brushes over.
    void BuildFromBrushes(vxBrushChain& brushes, int mergeContents, vxBrushTest chopAllowed);
    void PruneSplits(int contents);
    void Portalize();
    bool RemoveOutside(const vxMapFile* map, int contents, const vxList<vxStr>& classNames);
    void WriteLeakFile(const vxStr& fileName);

    // Fewer, larger portals: same neighbours joined, coplanar pieces against skip contents joined.
    void MergePortals(int skipContents);
    // Inserts the vertices of nearby portals into the edges they lie on.
    void MeltPortals(int skipContents);

    // Leaf merging.
    bool MergeLeafPair(vxBrushBSPPortal* portal, int side);
    // While on, the box of each leaf's portal points is kept from one merge test to the next;
    // only MergeLeafPair may change portals meanwhile. Off forgets them.
    void KeepLeafBounds(bool keep);
    void ReplaceLeaf_r(vxBrushBSPTreeNode* node, const vxBounds& bounds, vxBrushBSPTreeNode* oldLeaf,
                       vxBrushBSPTreeNode* newLeaf);
    void CollapseMergedNodes_r(vxBrushBSPTreeNode* node);

    // The leaf holding a point: the front child on a zero distance.
    vxBrushBSPTreeNode* PointLeaf(const vxVec3& point) const;

    vxBrushBSPTreeNode* root;
    vxBrushBSPTreeNode* outside;
    vxBounds treeBounds;
    vxPlaneTable portalPlanes;
    int numSplits;
    int numGridCellSplits;
    int numPrunedSplits;
    int numPortalizedNodes;
    int numSolidLeafNodes;
    int numOutsideLeafNodes;
    int numInsideLeafNodes;
    int numMergedPortals;
    int numInsertedPoints;
    vxVec3 leakOrigin;
    int brushMapContents;
    vxBrushMapWriter* brushMap;
    vxBrushTest brushChopAllowed;

private:
    void SplitIntoGridCells(vxBrushBSPTreeNode* node);
    void BuildCellTree(vxBrushBSPTreeNode* cell, int mergeContents);
    vxBrushBSPTreeNode* BuildSubtree(vxBrushBSPTreeNode* node, vxPlaneTable& planes, vxList<unsigned char>& tested,
                                     int mergeContents);
    int ChooseSplitPlane(vxBrushBSPTreeNode* node, const vxPlaneTable& planes, vxList<unsigned char>& tested);
    void MarkUsedSplitSides(vxBrushBSPTreeNode* node, int planeNum);
    void PruneSplits_r(vxBrushBSPTreeNode* node, int contents);
    void MakeLeaf(vxBrushBSPTreeNode* node);
    void SplitNode(vxBrushBSPTreeNode* node, const vxPlane& splitPlane, bool useBestSide);

    void CreateOutsideBox();
    void PortalizeNode_r(vxBrushBSPTreeNode* node);
    vxWinding* NodeBaseWinding(const vxBrushBSPTreeNode* node) const;
    void MakeNodePortal(vxBrushBSPTreeNode* node);
    void SplitNodePortals(vxBrushBSPTreeNode* node);

    bool FloodFromInsideEntities(const vxMapFile* map, int contents, const vxList<vxStr>& classNames);
    void FloodThroughPortals_r(vxBrushBSPTreeNode* node, int contents, int distance);
    void SolidifyOutside_r(vxBrushBSPTreeNode* node, int contents);

    void NumberPortalPlanes_r(vxBrushBSPTreeNode* node);
    void MergePortals_r(vxBrushBSPTreeNode* node, int skipContents);
    void MergeLeafPortals(vxBrushBSPTreeNode* leaf, int skipContents);
    void RemoveColinearPortalPoints_r(vxBrushBSPTreeNode* node, int skipContents);
    void MeltPortals_r(vxBrushBSPTreeNode* node, int skipContents, vxMeltVertexSet& vertices);
    void MeltLeafPortals(vxBrushBSPTreeNode* leaf, int skipContents, vxMeltVertexSet& vertices);
    void CollectVertices_r(vxBrushBSPTreeNode* node, int skipContents, const vxBounds& box, vxMeltVertexSet& vertices);

    void DeleteTree();
    vxBounds LeafPointBounds(const vxBrushBSPTreeNode* leaf);

    std::unordered_set<const vxBrushBSPTreeNode*> handledLeaves;  // of one portal merge
    bool keepLeafBounds;
    // The grid of one BuildFromBrushes: the cells built so far, the most it may hold, and the
    // contents whose solid siblings merge.
    struct gridCells_t {
        long long built;
        long long most;
        int mergeContents;
    } gridCells;
    std::unordered_map<const vxBrushBSPTreeNode*, vxBounds> leafBounds;
};

#endif
