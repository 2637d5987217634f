// Renderer-wide state the image code reads before the render system and its back end exist:
// the back-end choice flags, the ambient light, the texture-unit record
// and the renderer's counted heap. There is no GL context and no render thread yet, so the
// capability flags stay false and texture work is never queued.
#ifndef VX_RENDERER_WORLD_RENDERCOMMON_H
#define VX_RENDERER_WORLD_RENDERCOMMON_H

#include "core/lib/Lib.h"
#include "renderer/GLConfig.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommands.h"

class vxCVar;

// True while the plain ARB back end (no per-pixel lighting) is in use.
extern bool simpleLightingMode;
// True once any back end has been chosen.
extern bool backEndChosen;
// The render system's ambient light, read by the ambient normal image.
extern float ambientLightVector[4];

const int MAX_TEXTURE_UNITS = 8;

// The back end's record of each texture unit and its frame counter.
struct backEndState_t {
    struct textureUnit_t {
        int textureType = 0;    // a vxTextureType
        int boundTexture = -1;  // -1 after texture creations and deletions
        int current2DMap = -1;  // per target: a bind is issued only on a change
        int current3DMap = -1;
        int currentCubeMap = -1;
    };
    int currentTextureUnit = 0;
    textureUnit_t textureUnits[MAX_TEXTURE_UNITS];
    // The frame's counts of what was drawn, cleared by the performance report.
    struct counters_t {
        int drawElements = 0;
        int drawIndexes = 0;
        int drawVertexes = 0;
        int drawRefIndexes = 0;
        int drawRefVertexes = 0;
        int shadowElements = 0;
        int shadowIndexes = 0;
        int shadowVertexes = 0;
        int vboIndexes = 0;
        float reportedLightScale = 0.0f;
    };
    int frameCount = 0;
    // The size of the frame being drawn, taken from its frame data; 0 before the first frame.
    int frameWidth = 0;
    int frameHeight = 0;
    const viewDef_t* currentView = nullptr;  // the view being drawn, or none
    counters_t counters;
    const viewEntity_t* currentEntity = nullptr;  // whose model-view matrix is loaded; null forces a load
    vxScreenRect currentScissor = {};             // last given to glScissor
    const viewLight_t* currentLight = nullptr;
    uint32_t depthFunction = 0;  // GLSTATE_DEPTHFUNC_EQUAL or _LESS for the interaction passes
    float lightTextureMatrix[16] = {};
    float lightColor[4] = {};  // of the fog or blend light being drawn
    float lightScale = 1.0f;
    float overBright = 1.0f;
    bool renderCopied = false;         // _currentRender holds this view
    int c_copyFrameBuffer = 0;         // frame-buffer copies into images
    bool renderThreadRunning = false;  // no render thread yet: texture work is done at once
    // The shadow-map pass's matrices per cube side (entry 0 for a map without sides), GL order.
    float shadowViewMatrices[6][16] = {};
    float shadowProjectionMatrices[6][16] = {};
    char shadowMarker = 'G';  // 'G' global shadows, 'L' local ones, in the debug dump names

    // Forgets the bound texture numbers, as after a texture is made or deleted.
    void ResetBindings();
};

extern backEndState_t backEnd;

// A renderer block of bytes; running out of memory is fatal. Free with R_StaticFree.
void* R_StaticAlloc(int bytes);
void* R_StaticAllocCleared(int bytes);
// R_StaticAlloc for a large, short-lived buffer (decoded texels): a block of Mem_AllocPages,
// whose pages go back to the system when R_StaticFree frees it.
void* R_StaticAllocPages(int bytes);
void R_StaticFree(void* block);
// The number of blocks handed out and not freed.
int R_StaticAllocCount();

#endif
