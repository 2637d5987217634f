// The back end's GL state cache and the wrappers every back-end pass changes GL state through:
// blend, depth, colour-mask, polygon-mode and alpha-test state from one word, texture units,
// texture environment and face culling.
#ifndef VX_RENDERER_BACKEND_GLSTATE_H
#define VX_RENDERER_BACKEND_GLSTATE_H

#include <cstdint>

const uint32_t GLSTATE_SRCBLEND_ONE = 0x0;
const uint32_t GLSTATE_SRCBLEND_ZERO = 0x1;
const uint32_t GLSTATE_SRCBLEND_DST_COLOR = 0x3;
const uint32_t GLSTATE_SRCBLEND_ONE_MINUS_DST_COLOR = 0x4;
const uint32_t GLSTATE_SRCBLEND_SRC_ALPHA = 0x5;
const uint32_t GLSTATE_SRCBLEND_ONE_MINUS_SRC_ALPHA = 0x6;
const uint32_t GLSTATE_SRCBLEND_DST_ALPHA = 0x7;
const uint32_t GLSTATE_SRCBLEND_ONE_MINUS_DST_ALPHA = 0x8;
const uint32_t GLSTATE_SRCBLEND_ALPHA_SATURATE = 0x9;
const uint32_t GLSTATE_SRCBLEND_BITS = 0xF;

const uint32_t GLSTATE_DSTBLEND_ZERO = 0x00;
const uint32_t GLSTATE_DSTBLEND_ONE = 0x20;
const uint32_t GLSTATE_DSTBLEND_SRC_COLOR = 0x30;
const uint32_t GLSTATE_DSTBLEND_ONE_MINUS_SRC_COLOR = 0x40;
const uint32_t GLSTATE_DSTBLEND_SRC_ALPHA = 0x50;
const uint32_t GLSTATE_DSTBLEND_ONE_MINUS_SRC_ALPHA = 0x60;
const uint32_t GLSTATE_DSTBLEND_DST_ALPHA = 0x70;
const uint32_t GLSTATE_DSTBLEND_ONE_MINUS_DST_ALPHA = 0x80;
const uint32_t GLSTATE_DSTBLEND_BITS = 0xF0;

const uint32_t GLSTATE_DEPTHMASK = 0x100;
const uint32_t GLSTATE_REDMASK = 0x200;
const uint32_t GLSTATE_GREENMASK = 0x400;
const uint32_t GLSTATE_BLUEMASK = 0x800;
const uint32_t GLSTATE_ALPHAMASK = 0x1000;
const uint32_t GLSTATE_COLORMASK = GLSTATE_REDMASK | GLSTATE_GREENMASK | GLSTATE_BLUEMASK;
const uint32_t GLSTATE_POLYMODE_LINE = 0x2000;

const uint32_t GLSTATE_DEPTHFUNC_LESS = 0x0;
const uint32_t GLSTATE_DEPTHFUNC_ALWAYS = 0x10000;
const uint32_t GLSTATE_DEPTHFUNC_EQUAL = 0x20000;
const uint32_t GLSTATE_DEPTHFUNC_BITS = 0x30000;

const uint32_t GLSTATE_ATEST_EQ_255 = 1u << 28;
const uint32_t GLSTATE_ATEST_LT_128 = 2u << 28;
const uint32_t GLSTATE_ATEST_GE_128 = 4u << 28;
const uint32_t GLSTATE_ATEST_BITS = 7u << 28;

enum cullType_t { CT_FRONT_SIDED = 0, CT_BACK_SIDED = 1, CT_TWO_SIDED = 2 };

struct glStateCache_t {
    struct textureUnitState_t {
        int bound2D;
        int bound3D;
        int boundCube;
        int texEnvMode;
        int textureType;
    };
    textureUnitState_t textureUnits[8];
    int currentUnit;
    int cullMode;
    uint32_t stateBits;
    bool forceState;
    const void* currentProgram;
    const void* currentFramebuffer;
};

extern glStateCache_t glState;

// Fetches the entry points the wrappers use; false when one is missing.
bool GL_LoadStateFunctions();
void GL_State(uint32_t bits);
void GL_ForceState();
void GL_SelectTexture(int unit);
void GL_TexEnv(int mode);
// A mirror view swaps the culled side.
void GL_Cull(int cullType);
void RB_SetDefaultGLState();
void RB_Setup2DDrawing();

#endif
