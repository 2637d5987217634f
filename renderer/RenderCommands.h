// The records of a frame's render command list and the parts of a view the 2D path fills.
// Everything here lives in frame memory.
#ifndef VX_RENDERER_RENDERCOMMANDS_H
#define VX_RENDERER_RENDERCOMMANDS_H

#include <cstdint>

class vxMaterial;
class vxImage;
class vxDrawVert;

enum renderCommandId_t { RC_NOP = 0, RC_DRAW_VIEW = 1, RC_SET_BUFFER = 2, RC_COPY_RENDER = 3, RC_SWAP_BUFFERS = 4 };

struct renderCommand_t {
    int32_t commandId;
    renderCommand_t* next;
};

// A pixel rectangle, inclusive.
struct vxScreenRect {
    int16_t x1, y1, x2, y2;
};

// One surface of a view: a copy of its triangles, its material and its colour.
struct drawSurf_t {
    const vxDrawVert* verts;
    const int32_t* indexes;
    int32_t numVerts;
    int32_t numIndexes;
    const vxMaterial* material;
    float shaderParms[4];
};

struct viewDef_t {
    int32_t renderViewX, renderViewY, renderViewWidth, renderViewHeight;  // virtual screen
    vxScreenRect viewport;
    vxScreenRect scissor;
    float projectionMatrix[16];
    float floatTime;
    bool is2D;
    drawSurf_t** drawSurfs;
    int32_t numDrawSurfs;
    int32_t maxDrawSurfs;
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
