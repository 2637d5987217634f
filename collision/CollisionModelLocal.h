// The collision model manager's records and its one implementation. Private to collision/.
#ifndef VX_COLLISION_COLLISIONMODELLOCAL_H
#define VX_COLLISION_COLLISIONMODELLOCAL_H

#include <cmath>
#include <cstdint>

#include "collision/CollisionModel.h"
#include "core/geometry/Bounds.h"
#include "core/geometry/TraceModel.h"
#include "core/geometry/Winding.h"
#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Plane.h"
#include "core/math/Pluecker.h"
#include "core/math/Rotation.h"

// Holds the data that loading, building and tracing share: a model keeps vertices and edges in
// arrays, and an axial tree whose nodes list polygons and brushes by reference. Polygons name
// edges by signed number and edges name vertices by index, so the arrays can move while they grow
// without breaking either. Several nodes can list one polygon or brush, so walks stamp records
// with the manager's visitCounter and pass over those already stamped. During a build the brushes
// come first, then the polygons cut by them, using the hashes and winding lists that
// AllocBuildTables makes. The inline helpers at the end change coordinate spaces, classify signs
// and turn a signed edge number into its start and end vertex.
class vxLexer;
class vxMapBrush;
class vxMapPatch;
class vxRenderWorld;
class vxSurface_Patch;

// The map BSP can remove a face only if its contents hold this bit; see ProcBSPRemovesWinding.
constexpr int CM_CONTENTS_SOLID = 1;
// This bit and the next do not make a surface collide: the build masks them out before it asks
// whether a brush side or patch has contents.
constexpr int CM_CONTENTS_AREAPORTAL = 1 << 20;
constexpr int CM_CONTENTS_NOCARVE = 1 << 21;
constexpr int CM_SURF_COLLISION = 0x40;
// TryMergePolygons refuses a merge that would pass this count, because one polygon's edges must
// fit edgeLineCache and its neighbours in vxTraceWork.
constexpr int CM_MAX_POLYGON_EDGES = 64;  // what the trace caches hold
// Room for the pieces of one face while brushes cut it. When a cut would need more, that cut is
// dropped and the list stays as it was before the brush.
constexpr int CM_MAX_WINDING_LIST = 128;

// Sizes the statistics report; the records in memory are the host's own size.
constexpr int CM_VERTEX_REPORT_SIZE = 24;
// FinishBuiltModel multiplies these by the model's counts to get usedMemory, so a changed record
// layout does not alter the reported figures.
constexpr int CM_EDGE_REPORT_SIZE = 36;
constexpr int CM_NODE_REPORT_SIZE = 28;
constexpr int CM_REF_REPORT_SIZE = 8;
// A polygon of 4 edges reports 56 + 16 = 72 bytes.
inline int PolygonReportSize(int numEdges) { return 56 + 4 * numEdges; }
// A brush of 6 planes reports 44 + 96 = 140 bytes.
inline int BrushReportSize(int numPlanes) { return 44 + 16 * numPlanes; }

struct vxCollisionVertex {
    // The build rounds a coordinate that lies within 0.01 of a whole number, and treats positions
    // closer than 0.1 on all three axes as one vertex.
    vxVec3 pos;
    int visitStamp;
    uint64_t sideBits;  // per-query side caches, wide enough for trace-model edge 32
    uint64_t sideBitsValid;
};

// An edge runs from vertexIndex[0] to vertexIndex[1]. A polygon that walks it the other way stores
// the negated number, which is why the build leaves record 0 unused: zero has no sign.
struct vxCollisionEdge {
    int visitStamp;
    // Set by the build when the edge lies flat against, or in a hollow corner with, another
    // polygon of the same contents.
    uint16_t isInternal;
    // How many polygons use the edge. FindOrAddEdge shares an edge only while this is 1, so each
    // polygon that goes away must lower it and each merged one must raise it.
    uint16_t userCount;
    uint64_t sideBits;
    uint64_t sideBitsValid;
    int vertexIndex[2];
    vxVec3 normal;
};

// A record of variable length: NewPolygon takes the edge count, and the edges run on past the
// declared array. Copying the struct by value would lose all edges but the first.
struct vxCollisionPolygon {
    vxBounds bounds;
    // Equal to visitCounter once the current walk has handled the polygon. New polygons get 0, so
    // one made by a merge is still looked at by the walk that made it.
    int visitStamp;
    int contents;
    const vxMaterial* material;
    vxPlane plane;  // normal . p + d = 0
    int id;         // the identity polygon contacts report
    int numEdges;
    // Each entry is positive when the polygon walks the edge from vertexIndex[0] to vertexIndex[1]
    // and negative when it walks it backwards. Read the ends through CM_PolygonStartVertex and
    // CM_PolygonEndVertex.
    int edges[1];  // numEdges signed edge numbers follow
};

// Laid out like the polygon record, with the planes running on past the declared array.
struct vxCollisionBrush {
    int visitStamp;
    vxBounds bounds;
    // The joined contents of the sides, without the area portal and no-carve bits. A brush cuts
    // only faces whose contents equal this exactly.
    int contents;
    const vxMaterial* material;
    // The primitive's index in its map entity. It keeps a brush from cutting away its own faces.
    int primitiveIndex;
    int numPlanes;
    // Outward planes, so a point inside the brush has a negative distance to each. Clipping code
    // negates them to keep the inside in front.
    vxPlane planes[1];  // numPlanes outward planes follow
};

// One entry of a node's list. The polygon belongs to the model, not to the entry, and several
// entries may point at it.
struct vxCollisionPolygonRef {
    vxCollisionPolygon* p;
    vxCollisionPolygonRef* next;
};

struct vxCollisionBrushRef {
    vxCollisionBrush* b;
    vxCollisionBrushRef* next;
};

// Inner nodes can hold references too: a polygon or brush that straddles the whole subtree stays
// at the node instead of being copied into every leaf below.
struct vxCollisionNode {
    int axis;  // -1 for a leaf
    float dist;
    vxCollisionPolygonRef* polygons;
    vxCollisionBrushRef* brushes;
    vxCollisionNode* parent;
    // Both are null in a leaf. Code tests axis for -1 before it reads them, and that test also
    // ends the descent.
    vxCollisionNode* children[2];  // [0] above dist, [1] below
};

struct vxCollisionNodeBlock {
    vxCollisionNode* nextFree;
    vxCollisionNodeBlock* next;
};

// References are handed out from blocks, so taking one off a node's list does not free it.
struct vxCollisionPolygonRefBlock {
    vxCollisionPolygonRef* nextFree;
    vxCollisionPolygonRefBlock* next;
};

struct vxCollisionBrushRefBlock {
    vxCollisionBrushRef* nextFree;
    vxCollisionBrushRefBlock* next;
};

struct vxCollisionModel {
    vxStr name;
    vxBounds bounds;
    int contents;
    bool isConvex;
    // Allocated room, at least numVertices. FindOrAddVertex moves the array when the room runs
    // out, so a pointer or reference to a vertex must not be held across that call.
    int maxVertices;
    int numVertices;
    vxCollisionVertex* vertices;
    int maxEdges;
    // Includes the unused record 0, so a model with one real edge counts 2. Like the vertices, the
    // edge array moves when it grows.
    int numEdges;
    vxCollisionEdge* edges;
    // The tree that owns the way to every polygon and brush reference; a small model has just this
    // one leaf.
    vxCollisionNode* root;
    vxCollisionNodeBlock* nodeBlocks;
    vxCollisionPolygonRefBlock* polygonRefBlocks;
    vxCollisionBrushRefBlock* brushRefBlocks;
    int nextPolygonId;
    int numPolygons;
    int polygonMemory;
    int numBrushes;
    int brushMemory;
    int numNodes;
    int numBrushRefs;
    int numPolygonRefs;
    int numInternalEdges;
    int numSharpEdges;
    // Faces dropped whole, either inside the solid part of the map BSP or covered by brushes of
    // the same contents.
    int numRemovedPolygons;
    // Counts merges, each of which turns two polygons into one: three faces joined into one make
    // 2.
    int numMergedPolygons;
    int usedMemory;
};

// Node 0 is the root. Since a child number of 0 means solid, no node can point back to the root.
struct vxCollisionProcNode {
    vxPlane plane;
    // An area is stored as -1 - n so that area 0 differs from solid: -1 is area 0 and -3 is area
    // 2.
    int children[2];  // >0 node, 0 solid, <0 area -1-n
};

// The pieces left of one face while brushes cut it. They all lie in the face's plane, so one
// normal serves for all.
struct vxCollisionWindingList {
    int numWindings;
    vxFixedWinding w[CM_MAX_WINDING_LIST];
    vxVec3 normal;
    // The bounds, origin and radius are those of the uncut face, grown by the chop epsilon. They
    // are not shrunk as pieces disappear, so they may only be used to rule brushes out.
    vxBounds bounds;
    vxVec3 origin;
    float radius;
    int contents;
    // The primitive the face came from. A negative value comes from a patch, whose faces are also
    // cut where they lie on a brush face of the same facing.
    int primitiveIndex;
};

struct vxTraceVertex {
    int used;
    vxVec3 p;
    vxVec3 endp;
    int planeSide;  // rotations: behind the model polygon being tested
    vxPluecker pl;
    vxVec3 rotationOrigin;  // rotations: the centre of its circle
    vxBounds rotationBounds;
};

struct vxTraceEdge {
    int used;
    vxVec3 start;
    vxVec3 end;
    int vertexNum[2];
    vxPluecker pl;
    vxVec3 cross;
    vxBounds rotationBounds;
    vxPluecker plFrame;  // rotations: the line about the origin in frame coordinates
    int bitNum;          // translations: its side-cache bit; rotations: the cached side of the axis
};

struct vxTracePolygon {
    int used;
    vxVec3 normal;
    // The same sign convention as a vxPlane's d: a point in front of the polygon gives a positive
    // sum.
    float dist;  // normal . x + dist = 0
    int numEdges;
    int edges[MAX_TRACE_MODEL_POLYGON_EDGES];
    vxBounds rotationBounds;
};

struct vxTraceWork {
    int numVerts;
    vxTraceVertex verts[MAX_TRACE_MODEL_VERTICES];
    int numEdges;
    vxTraceEdge edges[MAX_TRACE_MODEL_EDGES + 1];
    int numPolys;
    vxTracePolygon polys[MAX_TRACE_MODEL_POLYGONS];
    vxCollisionModel* model;
    vxVec3 start;
    vxVec3 end;
    vxVec3 dir;
    vxBounds bounds;
    vxBounds size;
    vxVec3 extents;
    int contentMask;
    vxTraceResult trace;
    bool rotation;
    bool pointTrace;
    bool positionTest;
    bool isConvex;  // the model traced against
    bool trmConvex;
    bool collectContacts;
    bool stopTrace;
    bool axisThroughTrm;
    vxVec3 origin;  // rotations: the axis point nearest the start
    vxVec3 axis;
    vxMat3 frame;  // columns: two perpendiculars of the axis, then the axis
    float angle;   // of this part, degrees
    // The tangent of half the angle grows steadily from 0 for no turn to 1 for 90 degrees, and has
    // no finite value at 180. Comparing tangents therefore orders collisions along the turn.
    float maxTan;  // tangent of the half angle that can still be turned
    float radius;
    vxRotation modelVertexRotation;  // by -angle: model vertices against the trace model
    vxContactInfo* contacts;
    int maxContacts;
    int numContacts;
    vxPlane sweepPlane1;
    float sweepPlaneMargin1;
    vxPlane sweepPlane2;
    float sweepPlaneMargin2;
    vxPluecker edgeLineCache[CM_MAX_POLYGON_EDGES];
    vxPluecker vertexPathCache[CM_MAX_POLYGON_EDGES + 1];
    vxVec3 rotationOriginCache[CM_MAX_POLYGON_EDGES + 1];
};

// Owns the loaded models and the tables used to build them. Several build steps take numModels ==
// 0 to mean that the world itself is being built, so the world must be the first model, and must
// be counted only after it is complete.
class vxCollisionModelManagerLocal : public vxCollisionModelManager {
public:
    vxCollisionModelManagerLocal();
    ~vxCollisionModelManagerLocal() override;

    void LoadMap(const vxMapFile* mapFile, bool rebuild = false) override;
    void FreeMap() override;
    vxCollisionModelHandle LoadModel(const char* modelName, bool precache) override;
    vxCollisionModelHandle SetupTrmModel(const vxTraceModel& trm, const vxMaterial* material) override;
    bool TrmFromModel(const char* modelName, vxTraceModel& trm) override;
    const char* GetModelName(vxCollisionModelHandle model) const override;
    bool GetModelBounds(vxCollisionModelHandle model, vxBounds& bounds) const override;
    bool GetModelContents(vxCollisionModelHandle model, int& contents) const override;
    bool GetModelVertex(vxCollisionModelHandle model, int vertexNum, vxVec3& vertex) const override;
    bool GetModelEdge(vxCollisionModelHandle model, int edgeNum, vxVec3& start, vxVec3& end) const override;
    bool GetModelPolygon(vxCollisionModelHandle model, int polygonNum, vxFixedWinding& winding) const override;
    void Translation(vxTraceResult* results, const vxVec3& start, const vxVec3& end, const vxTraceModel* trm,
                     const vxMat3& trmAxis, int contentMask, vxCollisionModelHandle model, const vxVec3& modelOrigin,
                     const vxMat3& modelAxis) override;
    void Rotation(vxTraceResult* results, const vxVec3& start, const vxRotation& rotation, const vxTraceModel* trm,
                  const vxMat3& trmAxis, int contentMask, vxCollisionModelHandle model, const vxVec3& modelOrigin,
                  const vxMat3& modelAxis) override;
    int Contents(const vxVec3& start, const vxTraceModel* trm, const vxMat3& trmAxis, int contentMask,
                 vxCollisionModelHandle model, const vxVec3& modelOrigin, const vxMat3& modelAxis) override;
    int Contacts(vxContactInfo* contacts, int maxContacts, const vxVec3& start, const vxVec6& dir, float depth,
                 const vxTraceModel* trm, const vxMat3& trmAxis, int contentMask, vxCollisionModelHandle model,
                 const vxVec3& modelOrigin, const vxMat3& modelAxis) override;
    void DebugOutput(const vxVec3& origin) override;
    void DrawModel(vxCollisionModelHandle model, const vxVec3& modelOrigin, const vxMat3& modelAxis,
                   const vxVec3& viewOrigin, float radius) override;
    void ModelInfo(vxCollisionModelHandle model) override;
    void ListModels() override;
    bool WriteCollisionModelForMapEntity(const vxMapEntity* mapEnt, const char* filename, bool testTraceModel) override;

    // For tests and tools: the model behind a handle (the slot included), or null.
    vxCollisionModel* ModelForHandle(vxCollisionModelHandle handle) const;
    int NumModels() const { return numModels; }
    bool IsLoaded() const { return loaded; }
    bool HasProcNodes() const { return procNodes != nullptr; }
    int NumProcNodes() const { return numProcNodes; }

    // Records (store).
    vxCollisionModel* NewModel();
    // The build clears the returned node itself before it sets the axis, so code that adds nodes
    // should not count on their contents.
    vxCollisionNode* NewNode(vxCollisionModel* model, int blockSize);
    vxCollisionPolygonRef* NewPolygonRef(vxCollisionModel* model, int blockSize);
    vxCollisionBrushRef* NewBrushRef(vxCollisionModel* model, int blockSize);
    void LinkPolygonRefToNode(vxCollisionModel* model, vxCollisionNode* node, vxCollisionPolygon* p);
    void LinkBrushRefToNode(vxCollisionModel* model, vxCollisionNode* node, vxCollisionBrush* b);
    vxCollisionPolygon* NewPolygon(vxCollisionModel* model, int numEdges);
    vxCollisionBrush* NewBrush(vxCollisionModel* model, int numPlanes);
    void ReleasePolygon(vxCollisionModel* model, vxCollisionPolygon* p);
    void ReleaseBrush(vxCollisionModel* model, vxCollisionBrush* b);
    void ReleaseModel(vxCollisionModel* model);
    int FindModelByName(const char* name) const;
    void NodeBounds(vxBounds& bounds, const vxCollisionNode* node) const;
    int NodeContents(const vxCollisionNode* node) const;
    // Decides whether a record stays at an inner node or moves down. Linking and splitting both
    // ask it, and they must agree, or a split would move a reference that linking puts straight
    // back.
    static bool BoundsStraddleSubtree(const vxCollisionNode* node, const vxBounds& bounds);
    void ComputeEdgeNormals(vxCollisionModel* model, vxCollisionNode* node);
    void CompactArrays(vxCollisionModel* model);
    void PrintModelStatistics(const vxCollisionModel* model) const;
    static void SumModelStatistics(vxCollisionModel* sum, const vxCollisionModel* model);

    // Map BSP.
    void LoadProcBSP(const char* mapName);
    void ParseProcNodes(vxLexer* src);
    void FreeProcNodes();

    // Collision files.
    bool LoadCollisionModelFile(const char* name, unsigned int mapFileCRC);
    // The reader on a file's text; fileName names it in messages.
    bool LoadCollisionModelText(const char* fileName, const char* text, int length, unsigned int mapFileCRC);
    // False, with a warning, when the file could not be written whole; no partial file is left.
    bool WriteCollisionModelsToFile(const char* name, int firstModel, int lastModel, unsigned int mapFileCRC);
    void WriteCollisionModel(vxStr& out, vxCollisionModel* model);

    // Building.
    void AllocBuildTables();
    // Sets every pointer to null after deleting, so a second call does nothing and
    // AllocBuildTables can make the tables anew.
    void FreeBuildTables();
    // Needs the build tables. Returns null for an entity without primitives; otherwise the caller
    // gets the model and has to store it, since numModels is not changed here.
    vxCollisionModel* ModelFromMapEntity(const vxMapEntity* mapEnt);

private:
    // Store.
    void ResetState();
    void BuildModels(const vxMapFile* mapFile, bool rebuild);
    void ReleaseTree(vxCollisionModel* model, vxCollisionNode* root, vxCollisionNode* node);
    void UnlinkPolygonEverywhere(vxCollisionNode* node, const vxCollisionPolygon* p);
    void UnlinkBrushEverywhere(vxCollisionNode* node, const vxCollisionBrush* b);
    bool ValidHandle(vxCollisionModelHandle handle) const;
    const vxCollisionPolygon* FindPolygonById(const vxCollisionNode* node, int id) const;

    // Collision files.
    bool ParseCollisionModel(vxLexer* src);
    bool ParseVertices(vxLexer* src, vxCollisionModel* model);
    bool ParseEdges(vxLexer* src, vxCollisionModel* model);
    bool ParseNodes(vxLexer* src, vxCollisionModel* model);
    bool ParsePolygons(vxLexer* src, vxCollisionModel* model);
    bool ParseBrushes(vxLexer* src, vxCollisionModel* model);
    void CollectPolygons(vxCollisionNode* node, vxList<vxCollisionPolygon*>& out);
    void CollectBrushes(vxCollisionNode* node, vxList<vxCollisionBrush*>& out);
    bool WriteCollisionText(const char* fileName, const vxStr& text, const char* who);

    // Building.
    void ResetBuildHashes(const vxBounds& bounds);
    void BrushToCollisionBrush(vxCollisionModel* model, const vxMapBrush* brush, int primitiveNum);
    void BrushSidesToPolygons(vxCollisionModel* model, const vxMapBrush* brush, int primitiveNum);
    void PatchToPolygons(vxCollisionModel* model, const vxMapPatch* patch, int primitiveNum);
    void PolygonsFromPatchMesh(vxCollisionModel* model, const vxSurface_Patch& mesh, const vxMaterial* material,
                               int primitiveNum);
    // May reverse the caller's winding in place for a two-sided material, so w must not be reused
    // as the same face afterwards.
    void PolygonFromWinding(vxCollisionModel* model, vxFixedWinding* w, const vxPlane& plane,
                            const vxMaterial* material, int primitiveNum);
    void AddCollisionPolygon(vxCollisionModel* model, const vxFixedWinding* w, const vxPlane& plane,
                             const vxMaterial* material);
    // Returns true when a vertex within the epsilon was already there, and gives its number in
    // either case.
    bool FindOrAddVertex(vxCollisionModel* model, const vxVec3& v, int* vertexNum);
    // Gives a negative number when an existing edge is shared in reverse, and 0 when both ends
    // fall on one vertex.
    bool FindOrAddEdge(vxCollisionModel* model, const vxVec3& v1, const vxVec3& v2, int* edgeNum, int v1num);
    // The result is null, w itself or a slot of cm_windingList. A slot lasts only until the next
    // call, so use it before cutting another face.
    vxFixedWinding* UncoveredWinding(vxCollisionModel* model, vxFixedWinding* w, const vxPlane& plane, int contents,
                                     int primitiveNum);
    void ChopWindingsWithNodeBrushes(vxCollisionWindingList* list, vxCollisionNode* node);
    void ChopWindingWithBrush(vxCollisionWindingList* list, const vxCollisionBrush* b);
    bool ProcBSPRemovesWinding(const vxFixedWinding* w, const vxPlane& plane, int contents);
    // Cuts w while it walks, so callers pass a copy they can spare.
    bool ProcBSPWalk(vxFixedWinding* w, const vxPlane& plane, int nodeNum, const vxVec3& origin, float radius,
                     int* budget);
    vxCollisionNode* BuildAxialTree(vxCollisionModel* model, vxCollisionNode* node);
    void BuildAxialTreeNode(vxCollisionModel* model, vxCollisionNode* node, const vxBounds& bounds, int depth);
    bool FindSplitter(const vxCollisionNode* node, const vxBounds& bounds, int* planeType, float* planeDist) const;
    // A null ref asks for a new reference; a given one is moved to the first node found instead of
    // being allocated again.
    void LinkPolygonIntoTree(vxCollisionModel* model, vxCollisionNode* node, vxCollisionPolygonRef* ref,
                             vxCollisionPolygon* p);
    void LinkBrushIntoTree(vxCollisionModel* model, vxCollisionNode* node, vxCollisionBrushRef* ref,
                           vxCollisionBrush* b);
    void FinishBuiltModel(vxCollisionModel* model);
    void MergeTreePolygons(vxCollisionModel* model, vxCollisionNode* node);
    bool MergePolygonWithTreePolygons(vxCollisionModel* model, vxCollisionNode* node, vxCollisionPolygon* p);
    // Leaves both sources as they were and returns null when they cannot be joined. On success the
    // caller must swap the references, lower the edge counts and release both sources.
    vxCollisionPolygon* TryMergePolygons(vxCollisionModel* model, vxCollisionPolygon* p1, vxCollisionPolygon* p2);
    void ReplacePolygons(vxCollisionModel* model, vxCollisionNode* node, vxCollisionPolygon* p1, vxCollisionPolygon* p2,
                         vxCollisionPolygon* newp);
    void FindInternalEdges(vxCollisionModel* model, vxCollisionNode* node);
    void FindInternalPolygonEdges(vxCollisionModel* model, vxCollisionNode* node, vxCollisionPolygon* p);
    void FindInternalEdgesOnPolygon(vxCollisionModel* model, vxCollisionPolygon* p1, vxCollisionPolygon* p2);
    bool PointInsidePolygon(const vxCollisionModel* model, const vxCollisionPolygon* p, const vxVec3& v) const;

    // Trace-model slot.
    void PrepareTraceModelSlot();
    void ReleaseTraceModelSlot();
    bool TraceModelFromCollisionModel(vxCollisionModel* model, vxTraceModel& trm);
    vxCollisionModel* ModelFromRenderModel(const char* fileName);

    // Translation.
    void SetupTrm(vxTraceWork* tw, const vxTraceModel* trm);
    void SetupSweepPlanes(vxTraceWork* tw);
    void TraceThroughModel(vxTraceWork* tw);
    void TraceThroughNode(vxTraceWork* tw, vxCollisionNode* node, const vxVec3& p1, const vxVec3& p2, float f1,
                          float f2);
    int TestNodeReferences(vxTraceWork* tw, vxCollisionNode* node);
    int TranslateThroughPolygon(vxTraceWork* tw, vxCollisionPolygon* poly);
    void TranslateTrmVertexThroughPolygon(vxTraceWork* tw, vxCollisionPolygon* poly, vxTraceVertex* v, int bitNum);
    void TranslatePointThroughPolygon(vxTraceWork* tw, vxCollisionPolygon* poly, vxTraceVertex* v);
    void TranslateTrmEdgeThroughPolygon(vxTraceWork* tw, vxCollisionPolygon* poly, vxTraceEdge* trmEdge);
    void TranslateVertexThroughTrmPolygon(vxTraceWork* tw, vxTracePolygon* trmpoly, vxCollisionPolygon* poly,
                                          vxCollisionVertex* v, const vxVec3& endp, const vxPluecker& pl);
    void AddContact(vxTraceWork* tw);
    static float TranslationPlaneFraction(const vxPlane& plane, const vxVec3& start, const vxVec3& end);

    // Rotation.
    void Rotation180(vxTraceResult* results, const vxVec3& rotationOrigin, const vxVec3& rotationAxis, float startAngle,
                     float endAngle, const vxVec3& start, const vxTraceModel* trm, const vxMat3& trmAxis,
                     int contentMask, vxCollisionModelHandle handle, const vxVec3& modelOrigin,
                     const vxMat3& modelAxis);
    void SetupRotationTrm(vxTraceWork* tw, const vxTraceModel* trm, const vxMat3& trmAxis, bool modelRotated,
                          const vxMat3& modelAxis, const vxVec3& start, float startAngle, float endAngle);
    void TracePointArc(vxTraceWork* tw, float startAngle, float endAngle);
    int RotateThroughPolygon(vxTraceWork* tw, vxCollisionPolygon* poly);
    void RotateTrmVertexThroughPolygon(vxTraceWork* tw, vxCollisionPolygon* poly, vxTraceVertex* v, int vertexNum);
    void RotateModelVertexThroughTrmPolygon(vxTraceWork* tw, vxTracePolygon* trmpoly, vxCollisionPolygon* poly,
                                            vxCollisionVertex* v, const vxVec3& rotationOrigin);
    void RotateTrmEdgeThroughPolygon(vxTraceWork* tw, vxCollisionPolygon* poly, vxTraceEdge* trmEdge, int edgeNum);
    bool RotatePointThroughPlane(const vxTraceWork* tw, const vxVec3& start, const vxVec3& end, const vxPlane& plane,
                                 const vxVec3& rotationOrigin, float angle, float& tanHalfAngle, vxVec3& collisionPoint,
                                 vxVec3& motionDir) const;
    // Turning about a unit axis through origin by the angle whose half-angle tangent is t.
    static vxVec3 RotatePointByTan(const vxVec3& point, const vxVec3& origin, const vxVec3& axis, float t);
    // In half-angle form the cosine is (1 - t*t) / (1 + t*t) and the sine 2t / (1 + t*t), so t = 0
    // is no turn and t = 1 a quarter turn.
    static void RotateEdgeByTan(vxVec3& start, vxVec3& end, const vxVec3& origin, const vxVec3& axis, float t);
    // Bounds of the arc of a point turning from start to end about the circle centre, grown by 1.
    static vxBounds RotationBounds(const vxVec3& centre, const vxVec3& axis, const vxVec3& start, const vxVec3& end);
    // First half-angle tangent at or above minTan (below the result's start, maxTan) at which a
    // turning point meets the plane; false when it never does.
    static bool RotationPlaneTan(const vxTraceWork* tw, const vxVec3& point, const vxVec3& centre, const vxPlane& plane,
                                 float angle, float minTan, float& result);
    static bool RotationPlaneExtremeTan(const vxTraceWork* tw, const vxVec3& point, const vxVec3& centre,
                                        const vxPlane& plane, float angle, float& result, float& direction);
    // next, when given, receives the crossing after the result (or maxTan).
    static bool RotationEdgeTan(const vxTraceWork* tw, const vxPluecker& plFrame, const vxVec3& vStart,
                                const vxVec3& vEnd, float minTan, float& result, float* next = nullptr);
    static bool RotationEdgeExtremeTan(const vxTraceWork* tw, const vxPluecker& plFrame, const vxVec3& vStart,
                                       const vxVec3& vEnd, float& result, float& direction);
    bool EdgeCollisionPoint(const vxTraceWork* tw, const vxVec3& start, const vxVec3& end, const vxVec3& vStart,
                            const vxVec3& vEnd, float tanHalfAngle, vxVec3& point, vxVec3& normal) const;

    // Debug drawing.
    void DrawNodePolygons(vxRenderWorld* rw, const vxCollisionModel* model, const vxCollisionNode* node,
                          const vxVec3& origin, const vxMat3& axis, const vxVec3& viewPos, float radius, int mask);
    void DrawPolygon(vxRenderWorld* rw, const vxCollisionModel* model, const vxCollisionPolygon* p,
                     const vxVec3& origin, const vxMat3& axis, const vxVec3& viewPos);
    void DrawEdge(vxRenderWorld* rw, const vxCollisionModel* model, int edgeNum, const vxVec3& origin,
                  const vxMat3& axis);

    // Contents and contacts.
    int TestTrmAtPosition(vxTraceResult* results, const vxVec3& start, const vxTraceModel* trm, const vxMat3& trmAxis,
                          int contentMask, vxCollisionModelHandle model, const vxVec3& modelOrigin,
                          const vxMat3& modelAxis);
    int PointContents(const vxVec3& start, vxCollisionModelHandle model, const vxVec3& modelOrigin,
                      const vxMat3& modelAxis);
    int PointContentsAtLeaf(const vxVec3& p, const vxCollisionModel* model) const;
    int TestTrmVerticesInBrush(vxTraceWork* tw, vxCollisionBrush* b);
    int TestTrmInPolygon(vxTraceWork* tw, vxCollisionPolygon* p);

    vxStr mapName;
    unsigned int mapFileTime;
    bool loaded;
    // Raised before each walk that must see a record once. Raising it in the middle of a walk
    // would make records already handled look new.
    int visitCounter;
    int maxModels;
    // Stays 0 while the world model is built, which switches on the map BSP tests for its faces.
    int numModels;
    vxCollisionModel** models;
    vxCollisionPolygonRef* tracePolygonRefs[MAX_TRACE_MODEL_POLYGONS];
    vxCollisionBrushRef* traceBrushRef;
    const vxMaterial* traceMaterial;
    int numProcNodes;
    // Null when no map BSP is loaded; faces are then cut by brushes alone.
    vxCollisionProcNode* procNodes;
    bool collectContacts;
    vxContactInfo* contacts;
    int maxContacts;
    int numContacts;

    // Build tables.
    vxHashIndex* cm_vertexHash;
    vxHashIndex* cm_edgeHash;
    // Only the lower corner matters to the vertex hash, which measures its cells from there.
    vxBounds cm_modelBounds;
    // The three lists have fixed roles: this one holds the face so far, cm_outList the outcome of
    // the current brush, and cm_tmpList the pieces of one winding for one order of planes.
    vxCollisionWindingList* cm_windingList;
    vxCollisionWindingList* cm_outList;
    vxCollisionWindingList* cm_tmpList;
    // Cuts of one winding that found the list full, warned once when the winding is done.
    int cm_fullListCuts;
    vxFixedWinding cm_scratchWinding;  // the back part of a split when the temporary list is full

    // The one trace-work record of translations; big, so not on the stack.
    vxTraceWork* traceWork;
    // Rotations keep a record of their own.
    vxTraceWork* rotationWork;
};

extern vxCollisionModelManagerLocal collisionModelManagerLocal;

// The contents names of collision files, "none" (all bits) first.
int CM_NumContentsNames();
const char* CM_ContentsName(int index);
int CM_ContentsFlag(int index);
vxStr CM_StringFromContents(int contents);
int CM_ContentsFromString(const char* text);
// The names cm_drawMask takes, in the same order.
const char* CM_DrawMaskName(int index);

// Shared helpers.
bool CM_IsRotated(const vxMat3& axis);
// Model space: v by the transpose of axis.
inline vxVec3 CM_ToModelSpace(const vxVec3& v, const vxMat3& axis) {
    // The rows of axis are dotted with v, which undoes CM_FromModelSpace when axis is a pure
    // rotation.
    return vxVec3(axis[0] * v, axis[1] * v, axis[2] * v);
}
// Row vector times matrix.
inline vxVec3 CM_FromModelSpace(const vxVec3& v, const vxMat3& axis) {
    // The vector (1, 0, 0) comes out as axis[0], so the rows are the model's own axes seen from
    // outside.
    return axis[0] * v.x + axis[1] * v.y + axis[2] * v.z;
}
void CM_LineFromPoints(vxPluecker& pl, const vxVec3& a, const vxVec3& b);
void CM_LineFromRay(vxPluecker& pl, const vxVec3& p, const vxVec3& d);

inline int CM_SideBit(float product) {
    // The sign bit itself: -0.0 counts as negative.
    uint32_t bits;
    // Copying the bytes is the defined way to read a float's bits; a pointer cast would break the
    // aliasing rules.
    __builtin_memcpy(&bits, &product, 4);
    // Gives 1 for a negative product and 0 for a positive one, ready to be shifted into a side
    // mask.
    return static_cast<int>(bits >> 31);
}
// The geometry library's bounds-to-plane distance, inline for the trace loop: the centre's
// distance d less the half extent's reach r along the normal, 0 when the plane cuts the bounds.
inline float CM_BoundsPlaneDistance(const vxBounds& b, const vxPlane& plane) {
    const vxVec3 c = (b[0] + b[1]) * 0.5f;
    const float d = plane.Distance(c);
    // The reach is the largest distance of a corner from the centre along the normal, so no corner
    // has to be tested singly.
    const float r =
        std::fabs((b[1].x - c.x) * plane.a) + std::fabs((b[1].y - c.y) * plane.b) + std::fabs((b[1].z - c.z) * plane.c);
    // For bounds from -1 to 1 and the plane x = 5, d is -5 and r is 1: this test fails, the next
    // finds -4 below zero and returns -4, the gap on the back side.
    if (d - r > 0.0f) {
        return d - r;
    }
    if (d + r < 0.0f) {
        return d + r;
    }
    return 0.0f;
}
// For an edge with vertices 3 and 9, number 7 starts at 3 and number -7 starts at 9.
inline int CM_PolygonStartVertex(const vxCollisionModel* model, int edgeNum) {
    const vxCollisionEdge& e = model->edges[edgeNum < 0 ? -edgeNum : edgeNum];
    return edgeNum < 0 ? e.vertexIndex[1] : e.vertexIndex[0];
}
// The mirror of the start: with the same edge, 7 ends at 9 and -7 ends at 3.
inline int CM_PolygonEndVertex(const vxCollisionModel* model, int edgeNum) {
    const vxCollisionEdge& e = model->edges[edgeNum < 0 ? -edgeNum : edgeNum];
    return edgeNum < 0 ? e.vertexIndex[0] : e.vertexIndex[1];
}

#endif
