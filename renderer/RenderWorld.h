// The render world's shared records and the part of its interface that the sound world uses:
// areas, portals and debug drawing. The rest lands with the render world.
#ifndef VX_RENDERER_RENDERWORLD_H
#define VX_RENDERER_RENDERWORLD_H

#include "core/math/Matrix.h"
#include "core/math/Vector.h"

class vxWinding;
class vxBounds;

// Shader parameters that entities hand their materials.
enum { SHADERPARM_RED = 0, SHADERPARM_GREEN = 1, SHADERPARM_BLUE = 2, SHADERPARM_ALPHA = 3 };
const int MAX_ENTITY_SHADER_PARMS = 4;

struct renderEntity_t {
    vxMat3 axis;
    float shaderParms[MAX_ENTITY_SHADER_PARMS];
};

struct renderView_t {
    vxMat3 viewaxis;          // rows: forward, left, up
    int x, y, width, height;  // a rectangle of the 640 x 480 virtual screen
    float fovX, fovY;         // degrees
};

// Blocking bits of a portal.
enum { PS_BLOCK_VIEW = 1, PS_BLOCK_LOCATION = 2, PS_BLOCK_AIR = 4, PS_BLOCK_ALL = 7 };

// One portal of an area as the render world hands it out; the winding stays the world's.
struct exitPortal_t {
    int areas[2];
    const vxWinding* w;
    int blockingBits;
};

class vxRenderWorld {
public:
    virtual ~vxRenderWorld() {}

    // -1 outside every area.
    virtual int PointInArea(const vxVec3& point) const = 0;
    virtual int NumPortalsInArea(int areaNum) = 0;
    virtual exitPortal_t GetPortal(int areaNum, int portalNum) = 0;

    // Debug drawing, kept for lifetime milliseconds (0: this frame).
    virtual void DebugArrow(const vxVec4& color, const vxVec3& start, const vxVec3& end, int size,
                            const int lifetime = 0) = 0;
    virtual void DebugBounds(const vxVec4& color, const vxBounds& bounds, const vxVec3& org,
                             const int lifetime = 0) = 0;
    virtual void DrawText(const char* text, const vxVec3& origin, float scale, const vxVec4& color,
                          const vxMat3& viewAxis, const int align = 1, const int lifetime = 0,
                          bool depthTest = false) = 0;
};

#endif
