// The render world: one map as the renderer sees it (areas, portals, the area tree and the
// entity and light definitions the game places in it), and the plain records through which the
// game, the GUIs and the tools describe entities, lights and cameras.
// The records' field order and widths are those of the render-demo format: changing them
// changes the format. Every pointer in a record is borrowed.
#ifndef VX_RENDERER_RENDERWORLD_H
#define VX_RENDERER_RENDERWORLD_H

#include <cstdint>

#include "core/geometry/Bounds.h"
#include "core/math/Matrix.h"
#include "core/math/Plane.h"
#include "core/math/Vector.h"

class vxWinding;
class vxSphere;
class vxBox;
class vxFrustum;
class vxRenderModel;
class vxMaterial;
class vxDeclSkin;
class vxSoundEmitter;
class vxUserInterface;
class vxJointMat;
class vxDemoFile;
struct vxScreenRect;
struct viewDef_t;

// Shader parameters that entities and lights hand their materials.
enum {
    SHADERPARM_RED = 0,
    SHADERPARM_GREEN = 1,
    SHADERPARM_BLUE = 2,
    SHADERPARM_ALPHA = 3,
    SHADERPARM_TIMESCALE = 3,
    SHADERPARM_TIMEOFFSET = 4,
    SHADERPARM_DIVERSITY = 5,
    SHADERPARM_MODE = 7,
    SHADERPARM_TIME_OF_DEATH = 7
};
const int MAX_ENTITY_SHADER_PARMS = 12;
const int MAX_GLOBAL_SHADER_PARMS = 12;
const int MAX_RENDERENTITY_GUI = 3;

// The largest definition handle the world accepts.
const int LUDICROUS_INDEX = 10000;

struct renderView_t;
struct renderEntity_t;

// Lets an entity's owner update the record just before the entity is first needed in a frame;
// view is null when there is none.
typedef bool (*deferredEntityCallback_t)(renderEntity_t* entity, const renderView_t* view);

struct renderEntity_t {
    vxRenderModel* hModel;
    int32_t entityNum;
    int32_t bodyId;
    vxBounds bounds;  // stands for the model while callback is set
    deferredEntityCallback_t callback;
    void* callbackData;
    int32_t suppressSurfaceInViewId;
    int32_t suppressShadowInViewId;
    int32_t suppressShadowInLightId;
    int32_t allowSurfaceInViewId;
    vxVec3 origin;
    vxMat3 axis;
    const vxMaterial* customShader;
    const vxMaterial* referenceShader;
    const vxDeclSkin* customSkin;
    vxSoundEmitter* referenceSound;
    float shaderParms[MAX_ENTITY_SHADER_PARMS];
    vxUserInterface* gui[MAX_RENDERENTITY_GUI];
    renderView_t* remoteRenderView;
    int32_t numJoints;
    vxJointMat* joints;
    float modelDepthHack;
    bool noSelfShadow;
    bool noShadow;
    bool noDynamicInteractions;
    bool weaponDepthHack;
    int32_t forceUpdate;
    int32_t timeGroup;
    int32_t xrayIndex;
};

struct renderLight_t {
    vxMat3 axis;
    vxVec3 origin;
    int32_t suppressLightInViewId;
    int32_t allowLightInViewId;
    bool noShadows;
    bool noSpecular;
    bool pointLight;
    bool parallel;
    vxVec3 lightRadius;
    vxVec3 lightCenter;
    vxVec3 target;
    vxVec3 right;
    vxVec3 up;
    vxVec3 start;
    vxVec3 end;
    vxRenderModel* prelightModel;
    int32_t lightId;
    const vxMaterial* shader;
    float shaderParms[MAX_ENTITY_SHADER_PARMS];
    vxSoundEmitter* referenceSound;
};

struct renderView_t {
    int32_t viewId;
    int32_t x, y, width, height;  // a rectangle of the 640 x 480 virtual screen
    float fov_x, fov_y;           // degrees
    vxVec3 viewOrigin;
    vxMat3 viewAxis;  // rows: forward, left, up
    bool cramZNear;
    bool forceUpdate;
    int32_t time;  // milliseconds
    float shaderParms[MAX_GLOBAL_SHADER_PARMS];
    const vxMaterial* globalMaterial;
};

// Blocking bits of a portal: bit 0 closes it to the view, bits 1 and 2 only for the
// connectivity that callers ask about.
enum portalConnection_t {
    PS_BLOCK_NONE = 0,
    PS_BLOCK_VIEW = 1,
    PS_BLOCK_LOCATION = 2,
    PS_BLOCK_AIR = 4,
    PS_BLOCK_ALL = 7
};

// One portal side leaving an area, as the world hands it out; the winding stays the world's.
struct portalInfo_t {
    int32_t areas[2];  // the queried area, then the area the side leads into
    const vxWinding* winding;
    int32_t blockingMask;
    int32_t portalHandle;  // 1-based
};

// Result of the model traces.
struct modelTrace_t {
    float fraction;  // 1 when nothing was hit
    vxVec3 point;
    vxVec3 normal;
    const vxMaterial* material;
    const renderEntity_t* entity;
    int32_t jointNumber;
};

// Result of GuiTrace: texture-axis position of the hit, -1 when nothing was hit.
struct guiPoint_t {
    float x, y;
    int32_t guiId;
};

// Handle interfaces of the world's entity and light definitions.
class vxRenderEntity {
public:
    virtual ~vxRenderEntity() {}
    virtual int GetIndex() = 0;
};

class vxRenderLight {
public:
    virtual ~vxRenderLight() {}
    virtual int GetIndex() = 0;
};

class vxRenderWorld {
public:
    virtual ~vxRenderWorld() {}

    // Loads the compiled ".proc" file of a map; false when the map could not be loaded.
    // A null or empty name gives an empty one-area world.
    virtual bool InitFromMap(const char* mapName) = 0;

    // Entity and light definitions by handle.
    virtual int AddEntityDef(const renderEntity_t* re) = 0;
    virtual void UpdateEntityDef(int entityHandle, const renderEntity_t* re) = 0;
    virtual void FreeEntityDef(int entityHandle) = 0;
    virtual const renderEntity_t* GetRenderEntity(int entityHandle) const = 0;
    virtual int AddLightDef(const renderLight_t* rlight) = 0;
    virtual void UpdateLightDef(int lightHandle, const renderLight_t* rlight) = 0;
    virtual void FreeLightDef(int lightHandle) = 0;
    virtual const renderLight_t* GetRenderLight(int lightHandle) const = 0;
    virtual void GenerateAllInteractions() = 0;
    virtual bool CheckAreaForPortalSky(int areaNum) = 0;

    // Decals and overlays.
    virtual void ProjectDecalOntoWorld(const vxWinding& winding, const vxVec3& projectionOrigin, bool parallel,
                                       float fadeDepth, const vxMaterial* material, int startTime) = 0;
    virtual void ProjectDecal(int entityHandle, const vxWinding& winding, const vxVec3& projectionOrigin, bool parallel,
                              float fadeDepth, const vxMaterial* material, int startTime) = 0;
    virtual void ProjectOverlay(int entityHandle, const vxPlane localTextureAxis[2], const vxMaterial* material) = 0;
    virtual void RemoveDecals(int entityHandle) = 0;

    // Rendering.
    virtual void SetRenderView(const renderView_t* renderView) = 0;
    virtual void RenderScene(const renderView_t* renderView) = 0;

    // Portals and areas. Portal handles are 1-based; 0 is no portal.
    virtual int NumPortals() const = 0;
    virtual int PortalForBounds(const vxBounds& bounds) = 0;
    virtual void SetPortalState(int portal, int blockingBits) = 0;
    virtual int GetPortalState(int portal) = 0;
    // connection is one of PS_BLOCK_VIEW, PS_BLOCK_LOCATION, PS_BLOCK_AIR.
    virtual bool AreasAreConnected(int areaNum1, int areaNum2, portalConnection_t connection) = 0;
    virtual int NumAreas() const = 0;
    // -1 outside every area.
    virtual int PointInArea(const vxVec3& point) const = 0;
    virtual int BoundsInAreas(const vxBounds& bounds, int* areas, int maxAreas) const = 0;
    virtual int NumPortalsInArea(int areaNum) = 0;
    virtual portalInfo_t GetPortal(int areaNum, int portalNum) = 0;

    // Traces against what is drawn.
    virtual guiPoint_t GuiTrace(int entityHandle, const vxVec3& start, const vxVec3& end) const = 0;
    virtual bool ModelTrace(modelTrace_t& trace, int entityHandle, const vxVec3& start, const vxVec3& end,
                            float radius) const = 0;
    virtual bool TraceAll(modelTrace_t& trace, const vxVec3& start, const vxVec3& end, bool skipDynamic,
                          bool skipListed, float size) const = 0;
    virtual bool FastWorldTrace(modelTrace_t& trace, const vxVec3& start, const vxVec3& end) const = 0;

    // Render demos.
    virtual void StartWritingDemo(vxDemoFile* demo) = 0;
    virtual void StopWritingDemo() = 0;
    // True when the command ended a frame.
    virtual bool ProcessDemoCommand(vxDemoFile* readDemo, renderView_t* demoRenderView) = 0;

    virtual void RegenerateWorld() = 0;

    // Debug drawing, kept for lifetime milliseconds (0: this frame); without the depth test the
    // lines are drawn over everything.
    virtual void DebugClearLines(int time) = 0;
    virtual void DebugLine(const vxVec4& color, const vxVec3& start, const vxVec3& end, const int lifetime = 0,
                           const bool depthTest = false) = 0;
    virtual void DebugArrow(const vxVec4& color, const vxVec3& start, const vxVec3& end, int size,
                            const int lifetime = 0) = 0;
    virtual void DebugWinding(const vxVec4& color, const vxWinding& w, const vxVec3& origin, const vxMat3& axis,
                              const int lifetime = 0, const bool depthTest = false) = 0;
    virtual void DebugCircle(const vxVec4& color, const vxVec3& origin, const vxVec3& dir, const float radius,
                             const int numSteps, const int lifetime = 0, const bool depthTest = false) = 0;
    virtual void DebugSphere(const vxVec4& color, const vxSphere& sphere, const int lifetime = 0,
                             bool depthTest = false) = 0;
    virtual void DebugBounds(const vxVec4& color, const vxBounds& bounds, const vxVec3& org = vxVec3(0, 0, 0),
                             const int lifetime = 0) = 0;
    virtual void DebugBox(const vxVec4& color, const vxBox& box, const int lifetime = 0) = 0;
    virtual void DebugFrustum(const vxVec4& color, const vxFrustum& frustum, const bool showFromOrigin = false,
                              const int lifetime = 0) = 0;
    virtual void DebugCone(const vxVec4& color, const vxVec3& apex, const vxVec3& dir, float radius1, float radius2,
                           const int lifetime = 0) = 0;
    virtual void DebugAxis(const vxVec3& origin, const vxMat3& axis) = 0;
    virtual void DebugClearPolygons(int time) = 0;
    virtual void DebugPolygon(const vxVec4& color, const vxWinding& winding, const int lifeTime = 0,
                              const bool depthTest = false) = 0;
    // align: 0 left, 1 centred, 2 right.
    virtual void DrawText(const char* text, const vxVec3& origin, float scale, const vxVec4& color,
                          const vxMat3& viewAxis, const int align = 1, const int lifetime = 0,
                          bool depthTest = false) = 0;
    virtual void DebugScreenRect(const vxVec4& color, const vxScreenRect& rect, const viewDef_t* viewDef) = 0;
};

#endif
