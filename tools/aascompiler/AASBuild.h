// vxAASBuild: the AAS compiler object one command run uses for every navigation type it
// compiles. CompileType runs the stages in their order for one type of one map; the loaders
// read the map's brushes and the compiled map's BSP, whose opaque leaves clip brush sides.
#ifndef VX_TOOLS_AASCOMPILER_AASBUILD_H
#define VX_TOOLS_AASCOMPILER_AASBUILD_H

#include <unordered_map>
#include <unordered_set>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"
#include "tools/aascompiler/AASLedge.h"
#include "tools/aascompiler/BrushChain.h"
#include "tools/mapcompiler/PlaneTable.h"

class vxAASFileLocal;
class vxBrushBSP;
class vxBrushBSPPortal;
class vxBrushBSPTreeNode;
class vxHashIndex;
class vxAASSettings;
class vxBrush;
class vxBrushMapWriter;
class vxCmdArgs;
class vxLexer;
class vxMapBrush;
class vxMapEntity;
class vxMapFile;
class vxMapPatch;
class vxFixedWinding;
class vxWinding;

// Never stored: the compiler's mark of space no mover enters.
const int AREACONTENTS_IMPASSABLE = 1;

// One interior node of the compiled map's BSP.
struct vxProcNode {
    vxPlane plane;    // a point is in front when plane.Distance(p) > 0
    int children[2];  // front, back: a node (> 0), opaque (0) or the area -1 - n (< 0)
};

class vxAASBuild {
public:
    vxAASBuild();
    ~vxAASBuild();
    vxAASBuild(const vxAASBuild&) = delete;
    vxAASBuild& operator=(const vxAASBuild&) = delete;

    // False when the map leaks; true otherwise, also when no entity uses the type.
    bool CompileType(const vxStr& fileName, const vxAASSettings* settings);
    bool RecomputeReachability(const vxStr& fileName, const vxAASSettings* settings);
    // Forgets the settings and frees everything the last compile built.
    void Reset();

    // Entity check and brush load.
    bool CollectTypeEntityClasses(const vxMapFile* map, vxList<vxStr>& classNames) const;
    vxBrushChain& LoadMapBrushes(const vxMapFile* map, vxBrushChain& chain) const;
    vxBrushChain& LoadEntityBrushes(const vxMapEntity* entity, int entityNum, vxBrushChain& chain) const;
    vxBrushChain& ConvertMapBrush(const vxMapBrush* mapBrush, const vxVec3& origin, const vxMat3& axis, int entityNum,
                                  int primitiveNum, vxBrushChain& chain) const;
    vxBrushChain& ConvertMapPatch(const vxMapPatch* patch, const vxVec3& origin, const vxMat3& axis, int entityNum,
                                  int primitiveNum, vxBrushChain& chain) const;
    static int NavContentsFromMaterial(int materialContents);
    static bool MayMergeBrushes(const vxBrush* b1, const vxBrush* b2);
    static bool BrushesHaveEqualContents(const vxBrush* b1, const vxBrush* b2);

    // The compiled map's BSP, when its ".proc" is not older than the map.
    bool LoadProcBSP(const char* name, int minFileTime);
    void ParseProcNodes(vxLexer& src);
    // Flags the sides that lie wholly in opaque leaves as no splitters.
    void MarkSidesInRenderSolid(vxBrushChain& chain);
    bool WindingInRenderSolid_r(int nodeNum, const vxWinding& w, const vxVec3& normal, const vxVec3& center,
                                float radius) const;
    void FreeProcNodes();
    // Grows the merged chain by every bounding box of the type into one chain, each copy
    // tagged with its box's contents bit.
    void ExpandForBoundingBoxes(vxBrushChain& chain) const;

    // Merges neighbouring open leaves of equal contents and kind wherever they stay convex.
    void MergeLeafNodes(vxBrushBSP& bsp);
    void MergeLeafNodes_r(vxBrushBSP& bsp, vxBrushBSPTreeNode* node);
    // Whether any neighbour was absorbed.
    bool MergeLeafNode(vxBrushBSP& bsp, vxBrushBSPTreeNode* leaf);
    // An opening in the bottom of the leaf on the portal's side into open space below.
    bool IsGapPortal(const vxBrushBSPPortal* portal, int side) const;

    // Turns the final tree into a new navigation file in file.
    // mapName, when given, is named by the errors of a tree the file cannot hold.
    bool StoreAAS(const vxBrushBSP& bsp, const char* mapName = nullptr);
    int StoreNode_r(vxBrushBSPTreeNode* node);
    int StoreChild(vxBrushBSPTreeNode* child);
    bool StoreLeafArea(vxBrushBSPTreeNode* node, int& out);
    bool StorePortalFace(vxBrushBSPPortal* portal, int side, int& out);
    void FindOrAddEdge(const vxVec3& first, const vxVec3& second, int& out, const int* firstVertex);
    bool FindOrAddVertex(const vxVec3& point, int& out);

    // Gravitational subdivision.
    void GravitationalSubdivision(vxBrushBSP& bsp);
    void MarkFloorPortals_r(vxBrushBSPTreeNode* node);
    void GravitationalSubdivision_r(vxBrushBSPTreeNode* node);
    void GravitationalSubdivideLeaf(vxBrushBSPTreeNode* leaf);

    // Ledge subdivision.
    void OpenLedgeMap(const vxStr& fileName, const vxStr& suffix);
    void LedgeSubdivision(vxBrushBSP& bsp);
    void SearchLedges_r(vxBrushBSPTreeNode* root, vxBrushBSPTreeNode* node);
    void SearchLedges(vxBrushBSPTreeNode* root, vxBrushBSPTreeNode* leaf);
    bool DropBelowEdge_r(vxBrushBSPTreeNode* node, vxFixedWinding winding, const vxPlane& floorPlane,
                         const vxVec3& edgeNormal, const vxVec3& center, float radius) const;
    void RecordLedge(const vxVec3& p1, const vxVec3& p2, vxBrushBSPTreeNode* leaf);
    void SubdivideAtLedges();
    // narrowTop: the ledge's floor is a top too narrow to cut into a centre and strips.
    void LedgeSubdivision_r(vxBrushBSPTreeNode* node, const vxAASLedge& ledge, bool narrowTop);
    // The neighbours the ledge's volume reaches go to reached, in order.
    void LedgeSubdivideLeaf(vxBrushBSPTreeNode* leaf, const vxAASLedge& ledge, bool narrowTop,
                            vxList<vxBrushBSPTreeNode*>& reached);

    const vxAASSettings* typeSettings;
    vxAASFileLocal* file;
    vxProcNode* renderNodes;
    int numRenderNodes;
    int numGravitationalSubdivisions;
    int numMergedLeafNodes;
    int numLedgeSubdivisions;
    vxList<vxAASLedge> ledgeList;
    vxBrushMapWriter* ledgeMap;

private:
    // Of the leaf being merged: per neighbour, its gap portals and how many of them lead into the
    // leaf, kept up as the leaf absorbs others.
    struct gapCount_t {
        int all;
        int intoLeaf;
    };
    std::unordered_map<const vxBrushBSPTreeNode*, gapCount_t> neighbourGaps;
    bool AllGapPortalsOfNeighbourLeadTo(const vxBrushBSPTreeNode* neighbour, const vxBrushBSPTreeNode* leaf);
    // Of the leaf being merged: how many of its gap portals lead into each leaf.
    std::unordered_set<const vxBrushBSPTreeNode*> leafGapTargets;
    bool leafGapTargetsKnown;
    bool AllGapPortalsOfLeafLeadTo(const vxBrushBSPTreeNode* leaf, const vxBrushBSPTreeNode* other);
    void CountMovedGapPortals(const vxBrushBSPTreeNode* leaf, const vxBrushBSPTreeNode* absorbed, int moved);
    // Every child is opaque, an area, or a later node.
    bool ProcNodesValid(const char* fileName) const;
    void ReleaseCompile();

    void CountTree_r(const vxBrushBSPTreeNode* node, const vxBrushBSPTreeNode* from, int counts[4]) const;
    void PresizeFileLists(const vxBrushBSP& bsp);
    int StorePlane(const vxPlane& plane);
    void ReleaseStore();
    void FileLimitError(const char* what, int limit) const;
    vxStr storeMapName;

    // What a compile holds while it runs, released on every way out.
    vxMapFile* compileMap;
    vxBrushChain compileBrushes;
    vxBrushBSP* compileBSP;

    // Where RecordLedge finds the ledges near an edge.
    vxAASLedgeGrid ledgeGrid;
    std::vector<int> nearLedges;

    // The store's lookups.
    vxHashIndex* vertexHash;
    vxHashIndex* edgeHash;
    vxVec3 hashMins;
    vxPlaneTable* storePlanes;
};

// Applies the option words of the arguments to the settings; the index of the last argument.
int ApplyCompileOptions(const vxCmdArgs& args, vxAASSettings& settings);

#endif
