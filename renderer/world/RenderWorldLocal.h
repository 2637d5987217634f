// The render world's implementation: areas, portals and the area tree of one compiled map,
// the world's entity and light definitions and the references that tie them to areas.
#ifndef VX_RENDERER_WORLD_RENDERWORLDLOCAL_H
#define VX_RENDERER_WORLD_RENDERWORLDLOCAL_H

#include "core/geometry/Bounds.h"
#include "core/lib/BlockPool.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Plane.h"
#include "renderer/RenderWorld.h"
#include "renderer/backend/Interaction.h"
#include "renderer/shadows/ShadowVolume.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/ViewDef.h"

class vxLexer;
class vxWinding;
class vxRenderModelDecal;
class vxRenderModelOverlay;
class vxRenderWorldLocal;
struct viewEntity_t;
struct viewLight_t;
struct triSurf_t;
struct worldArea_t;

// The blocking bits a portal can carry, one connectivity flood each.
const int NUM_PORTAL_ATTRIBUTES = 3;

// One entity or light in one area; each area keeps a circular list with its head embedded.
struct areaReference_t {
    areaReference_t* areaNext;
    areaReference_t* areaPrev;
    areaReference_t* ownerNext;  // the owner's next reference
    class vxRenderEntityLocal* entity;
    class vxRenderLightLocal* light;
    worldArea_t* area;
};

struct portalPair_t;

// One side of a portal, kept in the list of the area it lies in.
struct areaPortal_t {
    int32_t targetArea;
    vxWinding* winding;  // owned
    vxBounds bounds;     // of the winding, for the flood's quick plane tests
    vxPlane plane;
    areaPortal_t* nextInArea;
    portalPair_t* pair;
};

struct portalPair_t {
    areaPortal_t* sides[2];  // side 0 lies in the first area the file names
    int32_t blockingMask;
    vxRenderLightLocal* fogLight;
    portalPair_t* nextFoggedPair;
};

// One portal side as the connection flood reads it: packed by area, so the flood walks arrays
// instead of the sides' scattered allocations.
struct areaLink_t {
    int32_t targetArea;
    int32_t pair;  // index into portalPairs
};

struct worldArea_t {
    int32_t areaNum;
    int32_t connectionStamps[NUM_PORTAL_ATTRIBUTES];
    int32_t visitCount;
    areaPortal_t* firstPortal;
    areaReference_t entityRefs;
    areaReference_t lightRefs;
};

// One step of a portal flood, on the call stack of the recursion.
const int MAX_PORTAL_PLANES = 20;
struct portalChain_t {
    const areaPortal_t* side;  // the portal this step went through; null in the first step
    const portalChain_t* parent;
    vxScreenRect rect;  // relative to the viewport
    int32_t numPlanes;
    vxPlane planes[MAX_PORTAL_PLANES + 1];  // positive side outside
};

struct areaTreeNode_t {
    vxPlane plane;        // front is a.x + b.y + c.z + d > 0
    int32_t children[2];  // > 0 a node, 0 solid, c < 0 the area -1 - c
    int32_t commonArea;   // -1 all solid below, -2 several areas below
};

class vxRenderEntityLocal : public vxRenderEntity {
public:
    vxRenderEntityLocal();
    int GetIndex() override { return index; }

    renderEntity_t parms;
    float modelMatrix[16];
    vxRenderWorldLocal* world;
    int32_t index;
    int32_t lastModifiedFrame;
    bool archivedInDemo;
    vxRenderModel* dynamicModel;
    int32_t dynamicModelFrameCount;
    vxRenderModel* cachedDynamicModel;
    vxBounds referenceBounds;
    // The reference bounds placed in the world for the view flood, which culls them through
    // every chain of portals reaching their areas; valid while cullBoxViewCount is the view's.
    placedCullBox_t cullBox;
    int32_t cullBoxViewCount;
    int32_t viewCount;
    viewEntity_t* viewEntity;
    int32_t visibleCount;
    vxRenderModelDecal* decals;
    vxRenderModelOverlay* overlay;
    areaReference_t* areaRefs;
    vxInteraction* firstInteraction;
    vxInteraction* lastInteraction;
    bool needsPortalSky;
    bool hasPortalSkySurface;  // a surface is drawn with the portal-sky material
};

class vxRenderLightLocal : public vxRenderLight {
public:
    vxRenderLightLocal();
    int GetIndex() override { return index; }

    renderLight_t parms;
    bool hasMoved;
    float modelMatrix[16];
    vxRenderWorldLocal* world;
    int32_t index;
    int32_t areaNum;
    int32_t lastModifiedFrame;
    bool archivedInDemo;
    vxPlane lightProject[4];
    // World points into the light's texture space (row-major), and back; shadow mapping only.
    float shadowMatrix[16];
    float shadowMatrixInverse[16];
    const vxMaterial* lightShader;
    const class vxImage* falloffImage;
    vxVec3 globalLightOrigin;
    vxPlane frustum[6];
    vxWinding* frustumWindings[6];
    triSurf_t* frustumTris;
    int32_t shadowFrustumCount;
    lightShadowFrustum_t shadowFrustums[MAX_SHADOW_FRUSTUMS];
    int32_t viewCount;
    int32_t lastSeenFace;  // the volume face that last showed the light through a portal chain
    viewLight_t* viewLight;
    areaReference_t* areaRefs;
    vxInteraction* firstInteraction;
    vxInteraction* lastInteraction;
    portalPair_t* foggedPortals;
};

class vxRenderWorldLocal : public vxRenderWorld {
public:
    vxRenderWorldLocal();
    ~vxRenderWorldLocal() override;

    bool InitFromMap(const char* mapName) override;

    int AddEntityDef(const renderEntity_t* re) override;
    void UpdateEntityDef(int entityHandle, const renderEntity_t* re) override;
    void FreeEntityDef(int entityHandle) override;
    const renderEntity_t* GetRenderEntity(int entityHandle) const override;
    int AddLightDef(const renderLight_t* rlight) override;
    void UpdateLightDef(int lightHandle, const renderLight_t* rlight) override;
    void FreeLightDef(int lightHandle) override;
    const renderLight_t* GetRenderLight(int lightHandle) const override;
    void GenerateAllInteractions() override;
    bool CheckAreaForPortalSky(int areaNum) override;

    void ProjectDecalOntoWorld(const vxWinding& winding, const vxVec3& projectionOrigin, bool parallel, float fadeDepth,
                               const vxMaterial* material, int startTime) override;
    void ProjectDecal(int entityHandle, const vxWinding& winding, const vxVec3& projectionOrigin, bool parallel,
                      float fadeDepth, const vxMaterial* material, int startTime) override;
    void ProjectOverlay(int entityHandle, const vxPlane localTextureAxis[2], const vxMaterial* material) override;
    void RemoveDecals(int entityHandle) override;

    void SetRenderView(const renderView_t* renderView) override;
    void RenderScene(const renderView_t* renderView) override;

    int NumPortals() const override { return numInterAreaPortals; }
    int PortalForBounds(const vxBounds& bounds) override;
    void SetPortalState(int portal, int blockingBits) override;
    int GetPortalState(int portal) override;
    bool AreasAreConnected(int areaNum1, int areaNum2, portalConnection_t connection) override;
    int NumAreas() const override { return numPortalAreas; }
    int PointInArea(const vxVec3& point) const override;
    int BoundsInAreas(const vxBounds& bounds, int* areas, int maxAreas) const override;
    int NumPortalsInArea(int areaNum) override;
    portalInfo_t GetPortal(int areaNum, int portalNum) override;

    guiPoint_t GuiTrace(int entityHandle, const vxVec3& start, const vxVec3& end) const override;
    bool ModelTrace(modelTrace_t& trace, int entityHandle, const vxVec3& start, const vxVec3& end,
                    float radius) const override;
    bool TraceAll(modelTrace_t& trace, const vxVec3& start, const vxVec3& end, bool skipDynamic, bool skipListed,
                  float size) const override;
    bool FastWorldTrace(modelTrace_t& trace, const vxVec3& start, const vxVec3& end) const override;

    void StartWritingDemo(vxDemoFile* demo) override;
    void StopWritingDemo() override;
    bool ProcessDemoCommand(vxDemoFile* readDemo, renderView_t* demoRenderView) override;

    void RegenerateWorld() override;

    // Render-demo records of this world; each writes only while the session records a demo and
    // this is the session's render world.
    void WriteLoadMap();
    void WriteRenderView(const renderView_t& renderView);
    void WriteRenderEntity(int handle, const renderEntity_t& re);
    void WriteFreeEntity(int handle);
    void WriteRenderLight(int handle, const renderLight_t& light);
    void WriteFreeLight(int handle);
    void WritePortalState(int portal, int blockingBits);
    // Read one update record from the demo being played and apply it.
    void ReadRenderEntity(vxDemoFile* demo);
    void ReadRenderLight(vxDemoFile* demo);

    void DebugClearLines(int time) override;
    void DebugLine(const vxVec4& color, const vxVec3& start, const vxVec3& end, const int lifetime = 0,
                   const bool depthTest = false) override;
    void DebugArrow(const vxVec4& color, const vxVec3& start, const vxVec3& end, int size,
                    const int lifetime = 0) override;
    void DebugWinding(const vxVec4& color, const vxWinding& w, const vxVec3& origin, const vxMat3& axis,
                      const int lifetime = 0, const bool depthTest = false) override;
    void DebugCircle(const vxVec4& color, const vxVec3& origin, const vxVec3& dir, const float radius,
                     const int numSteps, const int lifetime = 0, const bool depthTest = false) override;
    void DebugSphere(const vxVec4& color, const vxSphere& sphere, const int lifetime = 0,
                     bool depthTest = false) override;
    void DebugBounds(const vxVec4& color, const vxBounds& bounds, const vxVec3& org = vxVec3(0, 0, 0),
                     const int lifetime = 0) override;
    void DebugBox(const vxVec4& color, const vxBox& box, const int lifetime = 0) override;
    void DebugFrustum(const vxVec4& color, const vxFrustum& frustum, const bool showFromOrigin = false,
                      const int lifetime = 0) override;
    void DebugCone(const vxVec4& color, const vxVec3& apex, const vxVec3& dir, float radius1, float radius2,
                   const int lifetime = 0) override;
    void DebugAxis(const vxVec3& origin, const vxMat3& axis) override;
    void DebugClearPolygons(int time) override;
    void DebugPolygon(const vxVec4& color, const vxWinding& winding, const int lifeTime = 0,
                      const bool depthTest = false) override;
    void DrawText(const char* text, const vxVec3& origin, float scale, const vxVec4& color, const vxMat3& viewAxis,
                  const int align = 1, const int lifetime = 0, bool depthTest = false) override;
    void DebugScreenRect(const vxVec4& color, const vxScreenRect& rect, const viewDef_t* viewDef) override;
    // Outlines, in the current GL space, every portal side of the areas the view's flood reached:
    // green where it leads into a reached area, red where it does not.
    void DrawVisitedPortals(const viewDef_t* view) const;

    // Loading and freeing.
    void FreeWorld();
    void MakeEmptyWorld();
    void FreeAllDefs();
    void CreateAreaModelEntities();
    int ComputeCommonAreas(int nodeNum);
    void ResetPortalStates();
    void ParseInterAreaPortals(vxLexer* src);
    void ParseNodes(vxLexer* src);

    // Areas and portals.
    // Stamps every area that portals open for bits firstBit to firstBit + numBits - 1 lead to
    // from areaNum, bit firstBit + k with stamp + k; areas whose stamp of firstBit is already
    // reached or newer stop the flood.
    void FloodAreaConnections(int areaNum, int firstBit, int numBits, int32_t stamp, int32_t reached);
    void CollectAreasInTree(int nodeNum, const vxBounds& bounds, int* areas, int* numAreas, int maxAreas) const;
    // The first solid space along start-end below nodeNum; trace.fraction must start at 1.
    void TraceAreaTree(modelTrace_t& trace, int parentNodeNum, int nodeNum, float startFraction, float endFraction,
                       const vxVec3& start, const vxVec3& end) const;
    void AddEntityRefToArea(vxRenderEntityLocal* def, worldArea_t* area);
    void AddLightRefToArea(vxRenderLightLocal* light, worldArea_t* area);
    // Links the entity and/or the light into every area the point set reaches; the caller
    // raises tr.viewCount first so that each area is linked once.
    void PushPolytopeIntoTree(vxRenderEntityLocal* def, vxRenderLightLocal* light, int numPoints, const vxVec3* points);
    // Floods: what the current view sees, what a light's volume reaches, what a frustum reaches.
    void FloodViewThroughPortals();
    void FloodLightFromOrigin(vxRenderLightLocal* light);
    areaNumRef_t* AreasSeenByFrustum(const vxFrustum& frustum, areaNumRef_t* areas);
    // Grows the interaction table to cover every definition with room to spare, keeping its
    // cells; a table that would grow too large is dropped, and lookups go through the chains.
    void ResizeInteractionTable();
    void FreeInteractions();
    // The table cell of a pair, null when there is no table or the pair lies outside it.
    vxInteraction** InteractionCell(const vxRenderLightLocal* light, const vxRenderEntityLocal* def) const;
    // The interaction of a pair, from the table when it covers the pair, else from the chains.
    vxInteraction* FindInteraction(const vxRenderLightLocal* light, const vxRenderEntityLocal* def) const;

    vxStr mapFileName;
    int32_t mapFileTime;
    areaTreeNode_t* areaTree;
    int32_t numAreaNodes;
    worldArea_t* worldAreas;
    int32_t numPortalAreas;
    int32_t connectionStamp;
    vxList<int> floodStack;         // the connection flood's scratch, kept between floods
    vxList<areaLink_t> areaLinks;   // every area's portal sides in its list's order
    vxList<int32_t> areaLinkStart;  // area i's links are [start[i], start[i + 1])
    vxScreenRect* areaViewRects;
    portalPair_t* portalPairs;
    int32_t numInterAreaPortals;
    vxList<vxRenderModel*> procModels;
    vxList<vxRenderEntityLocal*> entityDefs;
    vxList<vxRenderLightLocal*> lightDefs;
    vxInteraction** interactionTable;
    int32_t interactionTableWidth;
    int32_t interactionTableHeight;
    bool interactionsGenerated;
    vxBlockPool<areaReference_t, 1024> areaReferenceAllocator;
    vxBlockPool<vxInteraction, 256> interactionAllocator;
    vxBlockPool<areaNumRef_t, 1024> areaNumRefAllocator;

private:
    // sidesInChain marks, per portal side, the sides of the chain being flooded.
    void FloodViewIntoArea(int areaNum, const vxVec3& origin, const portalChain_t* chain, byte* sidesInChain);
    void CollectAreaEntities(int areaNum, const portalChain_t* chain);
    void CollectAreaLights(int areaNum, const portalChain_t* chain);
    bool LightOutsidePortalPlanes(vxRenderLightLocal* light, const portalChain_t* chain) const;
    vxScreenRect ScreenRectOfWinding(const vxWinding& winding) const;
    bool PortalHiddenByFog(const areaPortal_t* portal) const;
    void MarkReachableAreas();
    void FloodLightIntoArea(vxRenderLightLocal* light, int areaNum, const portalChain_t* chain);
    areaNumRef_t* AreasSeenByFrustumFrom(const vxFrustum& frustum, int areaNum, const vxBounds& bounds,
                                         areaNumRef_t* areas);
    void PushPolytopeIntoNode(int nodeNum, vxRenderEntityLocal* def, vxRenderLightLocal* light, const vxVec3& center,
                              float radius, int numPoints, const vxVec3* points);
    void FreeAreas();
    void AllocAreas(int count);
    void BuildAreaLinks();
    // The demo file with the marker and command written, null when this world writes none.
    vxDemoFile* BeginDemoCommand(int command) const;
    void ReadLoadMap(vxDemoFile* demo);
    void CheckLoadedWorld(vxLexer* src) const;
    void AbandonLoad();
};

// The lowest free handle of a definition list, -1 when every slot is taken.
template <class T>
int R_FirstFreeHandle(const vxList<T*>& defs) {
    for (int i = 0; i < defs.Num(); i++) {
        if (!defs[i]) {
            return i;
        }
    }
    return -1;
}

// Writes the definitions the view sees whose current parameters are not yet in the render demo.
void R_WriteDemoDefUpdates(const viewDef_t* view);
// Releases what the demo reader made for an entity record (joints, callback data, GUIs).
void R_FreeDemoEntityParms(renderEntity_t& re);

// Area models are named "_area" followed by the area number.
const char* const AREA_MODEL_PREFIX = "_area";

#endif
