// The records of a frame's render command list and the parts of a view the 2D path fills.
// Everything here lives in frame memory.
#ifndef VX_RENDERER_WORLD_RENDERCOMMANDS_H
#define VX_RENDERER_WORLD_RENDERCOMMANDS_H

#include <cstdint>

#include "core/geometry/Frustum.h"
#include "core/math/Plane.h"
#include "renderer/RenderWorld.h"

class vxMaterial;
class vxImage;
class vxDrawVert;
class vxRenderWorldLocal;
class vxRenderEntityLocal;
class vxRenderLightLocal;

enum renderCommandId_t { RC_NOP = 0, RC_DRAW_VIEW = 1, RC_SET_BUFFER = 2, RC_COPY_RENDER = 3, RC_SWAP_BUFFERS = 4 };

struct renderCommand_t {
    int32_t commandId;
    renderCommand_t* next;
};

// A pixel rectangle, inclusive, y up, with a window-depth range for the depth-bounds test.
struct vxScreenRect {
    int16_t x1, y1, x2, y2;
    float zmin, zmax;

    // Empty, so that the first point or rectangle added replaces it.
    void Clear() {
        x1 = y1 = 32000;
        x2 = y2 = -32000;
        zmin = 0.0f;
        zmax = 1.0f;
    }
    // Truncates toward zero; the depth range is kept.
    void AddPoint(float x, float y);
    void Expand() {
        x1--;
        y1--;
        x2++;
        y2++;
    }
    void Intersect(const vxScreenRect& rect);
    void Union(const vxScreenRect& rect);
    // The depth range is not compared.
    bool Equals(const vxScreenRect& rect) const {
        return x1 == rect.x1 && x2 == rect.x2 && y1 == rect.y1 && y2 == rect.y2;
    }
    bool IsEmpty() const { return x1 > x2 || y1 > y2; }
};

// One entity definition in one view; the view's worldEntity places world geometry.
struct viewEntity_t {
    viewEntity_t* next;
    vxRenderEntityLocal* entity;  // null for the world
    vxScreenRect scissor;
    bool weaponDepth;
    float depthHack;
    float modelMatrix[16];
    float modelViewMatrix[16];  // model to eye
    float mvpMatrix[16];        // row-major; only of the world entity while shadow mapping
};

struct triSurf_t;
struct vertCache_t;

// A vertex block's header as the front end left it, for the render thread, which must not read
// the header the next frame's front end may be changing. Null block: not copied.
struct vertBlockCopy_t {
    const vertCache_t* block;
    int32_t tag;
    int32_t offset;
    int32_t size;
    uint32_t fill;
};

// One surface of a view, or of one of a view light's chains.
struct drawSurf_t {
    const triSurf_t* geometry;        // a frame copy of the record while multi-threaded
    const viewEntity_t* viewEntity;   // places the geometry; the view's worldEntity for the world
    const vxMaterial* material;       // null for shadow surfaces
    float sort;                       // the view's surfaces are drawn in ascending order of it
    const float* registers;           // evaluated, or the material's constants; null for shadows
    drawSurf_t* nextInChain;          // next surface of a view light's chain
    vxScreenRect scissor;             // relative to the viewport
    int32_t flags;                    // DSF_*
    vertCache_t* texgenCoords;        // frame-temporary per-vertex texture coordinates
    const triSurf_t* sourceGeometry;  // what geometry was copied from
    // Of a view light's chain while multi-threaded: geometry's shadow and index blocks, in frame
    // memory; null otherwise.
    const vertBlockCopy_t* blockCopies;
};

enum { DSF_VIEW_INSIDE_SHADOW = 1 };

// One light definition in one view, in frame memory.
struct viewLight_t {
    viewLight_t* next;
    vxRenderLightLocal* light;
    vxScreenRect scissor;  // widened by every portal the light is seen through
    bool viewInside;       // the view origin lies inside the light's volume
    bool seesLightOrigin;
    int32_t shadowPlaneBits;
    vxVec3 lightOrigin;
    vxPlane lightProject[4];
    vxPlane fogPlane;
    const triSurf_t* frustumTris;
    const vxMaterial* lightShader;
    const float* registers;  // the light material evaluated for this view
    const vxImage* falloffImage;
    // Newest first, linked through nextInChain.
    drawSurf_t* shadowsAll;       // darken every lit surface
    drawSurf_t* litNoSelfShadow;  // lit surfaces of materials that do not shadow themselves
    drawSurf_t* shadowsOthers;    // shadows of those materials
    drawSurf_t* litShadowed;      // lit surfaces that receive every shadow
    drawSurf_t* litTranslucent;
    bool lightIsPoint;
    bool lightIsParallel;
    vxVec3 lightCenter;
    int32_t shadowLod;
    float shadowMatrix[16];
    drawSurf_t* shadowMapSurfs;
};

struct viewDef_t {
    int32_t renderViewX, renderViewY, renderViewWidth, renderViewHeight;  // virtual screen
    vxScreenRect viewport;
    vxScreenRect scissor;
    float projectionMatrix[16];
    float shaderTime;  // the render view's time in seconds
    bool is2D;
    drawSurf_t** surfaces;
    int32_t numSurfaces;
    int32_t maxSurfaces;

    // World views: the camera, its world and what the front end derives from them.
    renderView_t renderView;
    viewEntity_t worldEntity;
    vxRenderWorldLocal* world;
    vxVec3 areaOrigin;  // where the portal flood starts
    bool isSubview;
    bool isMirror;  // face culling reversed
    bool isXray;
    bool isEditor;
    int32_t clipPlaneCount;
    vxPlane clipPlane;  // positive side visible
    viewDef_t* parentView;
    const drawSurf_t* subviewSurf;
    viewLight_t* lightChain;
    viewEntity_t* entityChain;
    vxPlane frustumPlanes[5];  // positive side outside; the fifth is the near plane
    vxFrustum frustum;
    int32_t viewArea;  // -1 in no area
    bool* areaReachable;
    // Per area of the world, whether this view's flood reached it; null before the flood.
    bool* areaVisited;
};

struct drawViewCommand_t {
    int32_t commandId;
    renderCommand_t* next;
    viewDef_t* viewDef;
};

struct setBufferCommand_t {
    int32_t commandId;
    renderCommand_t* next;
    uint32_t buffer;
    int32_t frameCount;
};

struct copyRenderCommand_t {
    int32_t commandId;
    renderCommand_t* next;
    int32_t x, y, imageWidth, imageHeight;
    vxImage* image;
};

struct swapBuffersCommand_t {
    int32_t commandId;
    renderCommand_t* next;
};

// Runs the command list; the back end's milliseconds of the last run are kept.
void RB_ExecuteBackEndCommands(const renderCommand_t* cmds);
// Drops the fences of the frames handed to GL; called while the context still exists, before
// it goes.
void RB_ReleaseFrameFence();
extern int backEndMsec;
// A read-back the executor makes just before the next swap, while the back buffer still holds
// the frame: rectangle in pixels and the destination, RGBA or RGB rows bottom to top.
struct backEndCapture_t {
    int x, y, width, height;
    unsigned char* buffer;
    bool rgb;
};
extern backEndCapture_t* backEndCapture;
// Reads the capture's rectangle from the back buffer now.
void RB_ReadCapture(const backEndCapture_t* capture);

#endif
