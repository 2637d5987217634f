// The GL state cache. Within one command list it is authoritative: the passes change these
// states only through the wrappers here, so a call that repeats the cached state sends nothing.
#include "renderer/backend/GLState.h"

#include <cstring>

#include "framework/Common.h"
#include "framework/GLimp.h"
#include "renderer/GLConfig.h"
#include "renderer/backend/BackEndGL.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/RenderCommon.h"

// Compares each requested state with the record in glState and calls GL where the two differ.
// GL_LoadStateFunctions has to run first, because the wrappers call through a table of function
// pointers that starts out null. RB_SetDefaultGLState then puts GL into a known state and resets
// the record to match it or to force a resend, after which GL_State, GL_SelectTexture, GL_TexEnv
// and GL_Cull keep GL and the record in step. The active texture unit is mirrored in backEnd as
// well, and backEnd also supplies the frame size and the mirror flag of the current view.
glStateCache_t glState;

namespace {

// Entry points the shared table does not carry.
struct stateFunctions_t {
    void(APIENTRY* DepthFunc)(GLenum);
    void(APIENTRY* DepthMask)(GLboolean);
    void(APIENTRY* ColorMask)(GLboolean, GLboolean, GLboolean, GLboolean);
    void(APIENTRY* PolygonMode)(GLenum, GLenum);
    void(APIENTRY* AlphaFunc)(GLenum, GLfloat);
    void(APIENTRY* CullFace)(GLenum);
    void(APIENTRY* TexEnvi)(GLenum, GLenum, GLint);
    void(APIENTRY* TexGeni)(GLenum, GLenum, GLint);
    void(APIENTRY* ClearDepth)(GLdouble);
    void(APIENTRY* EnableClientState)(GLenum);
    void(APIENTRY* DisableClientState)(GLenum);
    void(APIENTRY* ShadeModel)(GLenum);
    void(APIENTRY* LoadIdentity)();
    void(APIENTRY* Ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
    void(APIENTRY* ActiveTexture)(GLenum);
    void(APIENTRY* ClientActiveTexture)(GLenum);
};
stateFunctions_t gl = {};

// The slot's own pointer type is deduced from the reference, so the untyped address is cast to the
// right signature. A missing entry point leaves the slot null.
template <typename T>
bool Fetch(T& slot, const char* name) {
    slot = reinterpret_cast<T>(GLimp_ExtensionPointer(name));
    return slot != nullptr;
}

// Indexed by the low four bits of the state word. Slots past the listed ones are zero-filled, so
// they count as holes just like index 2.
const GLenum srcFactors[16] = {GL_ONE,
                               GL_ZERO,
                               0,
                               GL_DST_COLOR,
                               GL_ONE_MINUS_DST_COLOR,
                               GL_SRC_ALPHA,
                               GL_ONE_MINUS_SRC_ALPHA,
                               GL_DST_ALPHA,
                               GL_ONE_MINUS_DST_ALPHA,
                               GL_SRC_ALPHA_SATURATE};
// Indexed by the second four bits of the state word, shifted down by 4: GLSTATE_DSTBLEND_ONE is
// 0x20, which gives index 2. The order differs from the source table, so the two can't share one.
const GLenum dstFactors[16] = {GL_ZERO,
                               0,
                               GL_ONE,
                               GL_SRC_COLOR,
                               GL_ONE_MINUS_SRC_COLOR,
                               GL_SRC_ALPHA,
                               GL_ONE_MINUS_SRC_ALPHA,
                               GL_DST_ALPHA,
                               GL_ONE_MINUS_DST_ALPHA};

}  // namespace

// The results are gathered with &=, which doesn't short-circuit, so every entry point is still
// fetched after one has failed.
bool GL_LoadStateFunctions() {
    bool ok = Fetch(gl.DepthFunc, "glDepthFunc");
    ok &= Fetch(gl.DepthMask, "glDepthMask");
    ok &= Fetch(gl.ColorMask, "glColorMask");
    ok &= Fetch(gl.PolygonMode, "glPolygonMode");
    ok &= Fetch(gl.AlphaFunc, "glAlphaFunc");
    ok &= Fetch(gl.CullFace, "glCullFace");
    ok &= Fetch(gl.TexEnvi, "glTexEnvi");
    ok &= Fetch(gl.TexGeni, "glTexGeni");
    ok &= Fetch(gl.ClearDepth, "glClearDepth");
    ok &= Fetch(gl.EnableClientState, "glEnableClientState");
    ok &= Fetch(gl.DisableClientState, "glDisableClientState");
    ok &= Fetch(gl.ShadeModel, "glShadeModel");
    ok &= Fetch(gl.LoadIdentity, "glLoadIdentity");
    ok &= Fetch(gl.Ortho, "glOrtho");
    // These two don't count towards the result: without multitexture the load still succeeds, and
    // GL_SelectTexture then skips the GL calls.
    Fetch(gl.ActiveTexture, "glActiveTextureARB");
    Fetch(gl.ClientActiveTexture, "glClientActiveTextureARB");
    // The drawing passes' own entry points come with the state wrappers'.
    ok &= RB_LoadDrawFunctions();
    return ok;
}

// Affects one GL_State call, which clears the flag again. The texture unit, texture environment
// and cull records aren't touched by it.
void GL_ForceState() { glState.forceState = true; }

// The word describes the whole state, not a change to it: a group whose bits are left at zero goes
// to that group's zero setting. XOR with the cached word finds the groups that differ, and only
// those are sent.
void GL_State(uint32_t bits) {
    uint32_t diff;
    if (!r_useStateCaching.GetBool() || glState.forceState) {
        glState.forceState = false;
        // All bits set makes every group below count as changed, whatever the cache holds.
        diff = 0xFFFFFFFFu;
    } else {
        if (bits == glState.stateBits) {
            return;
        }
        diff = bits ^ glState.stateBits;
    }
    if (diff & GLSTATE_DEPTHFUNC_BITS) {
        if (bits & GLSTATE_DEPTHFUNC_EQUAL) {
            gl.DepthFunc(GL_EQUAL);
        } else if (bits & GLSTATE_DEPTHFUNC_ALWAYS) {
            gl.DepthFunc(GL_ALWAYS);
        } else {
            // The zero value, GLSTATE_DEPTHFUNC_LESS, selects GL_LEQUAL, so a surface drawn again
            // at the same depth still passes.
            gl.DepthFunc(GL_LEQUAL);
        }
    }
    // Both factors go out in one call, so a change in either resends both. For the word 0x10065
    // used by RB_Setup2DDrawing, src is 5 (GL_SRC_ALPHA) and dst is 0x60 >> 4 = 6
    // (GL_ONE_MINUS_SRC_ALPHA).
    if (diff & (GLSTATE_SRCBLEND_BITS | GLSTATE_DSTBLEND_BITS)) {
        const uint32_t src = bits & GLSTATE_SRCBLEND_BITS;
        const uint32_t dst = (bits & GLSTATE_DSTBLEND_BITS) >> 4;
        // Zero marks the holes in the tables; GL_ZERO itself is only valid in the first slots.
        if (src != GLSTATE_SRCBLEND_ZERO && srcFactors[src] == 0) {
            common->Error("GL_State: invalid src blend state bits\n");
        }
        if (dst != 0 && dstFactors[dst] == 0) {
            common->Error("GL_State: invalid dst blend state bits\n");
        }
        qgl.BlendFunc(srcFactors[src], dstFactors[dst]);
    }
    if (diff & GLSTATE_DEPTHMASK) {
        // Mask bits are inverted relative to GL: a set bit turns writing off, so a word of zero
        // writes depth and all colour channels.
        gl.DepthMask((bits & GLSTATE_DEPTHMASK) ? GL_FALSE : GL_TRUE);
    }
    // glColorMask takes all four channels at once, so a change in one channel resends the others
    // from the same word.
    if (diff & (GLSTATE_COLORMASK | GLSTATE_ALPHAMASK)) {
        gl.ColorMask((bits & GLSTATE_REDMASK) ? GL_FALSE : GL_TRUE, (bits & GLSTATE_GREENMASK) ? GL_FALSE : GL_TRUE,
                     (bits & GLSTATE_BLUEMASK) ? GL_FALSE : GL_TRUE, (bits & GLSTATE_ALPHAMASK) ? GL_FALSE : GL_TRUE);
    }
    if (diff & GLSTATE_POLYMODE_LINE) {
        gl.PolygonMode(GL_FRONT_AND_BACK, (bits & GLSTATE_POLYMODE_LINE) ? GL_LINE : GL_FILL);
    }
    if (diff & GLSTATE_ATEST_BITS) {
        switch (bits & GLSTATE_ATEST_BITS) {
            case 0: qgl.Disable(GL_ALPHA_TEST); break;
            case GLSTATE_ATEST_EQ_255:
                qgl.Enable(GL_ALPHA_TEST);
                gl.AlphaFunc(GL_EQUAL, 1.0f);
                break;
            case GLSTATE_ATEST_LT_128:
                qgl.Enable(GL_ALPHA_TEST);
                // With 8-bit alpha, 0.5 lies between 127/255 and 128/255, so 127 passes this test
                // and 128 passes the GEQUAL one below.
                gl.AlphaFunc(GL_LESS, 0.5f);
                break;
            case GLSTATE_ATEST_GE_128:
                qgl.Enable(GL_ALPHA_TEST);
                gl.AlphaFunc(GL_GEQUAL, 0.5f);
                break;
            default: break;
        }
    }
    glState.stateBits = bits;
}

void GL_SelectTexture(int unit) {
    if (unit == glState.currentUnit) {
        return;
    }
    // A unit must be within both limits. A rejected one leaves the previous unit active, so calls
    // that follow act on that unit.
    if (unit < 0 || unit >= glConfig.maxTextureUnits || unit >= glConfig.maxTextureImageUnits) {
        common->Warning("GL_SelectTexture: unit = %i", unit);
        return;
    }
    if (gl.ActiveTexture) {
        gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        // The client-side unit moves along with the server-side one, so texture coordinate array
        // calls address the same unit as texture binds.
        gl.ClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    }
    glState.currentUnit = unit;
    // The image code keeps its own record of the active unit.
    backEnd.currentTextureUnit = unit;
}

// The mode is remembered per texture unit and applies to the currently selected one, so
// GL_SelectTexture has to come first.
void GL_TexEnv(int mode) {
    glStateCache_t::textureUnitState_t& tmu = glState.textureUnits[glState.currentUnit];
    if (mode == tmu.texEnvMode) {
        return;
    }
    tmu.texEnvMode = mode;
    switch (mode) {
        case 0x8570:  // GL_COMBINE_ARB
        case GL_MODULATE:
        case GL_REPLACE:
        case GL_DECAL:
        case GL_ADD: gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode); break;
        default: common->Error("GL_TexEnv: invalid env '%d' passed\n", mode);
    }
}

void GL_Cull(int cullType) {
    if (glState.cullMode == cullType) {
        return;
    }
    if (cullType == CT_TWO_SIDED) {
        qgl.Disable(GL_CULL_FACE);
    } else {
        // Also after the mode was forgotten (-1): culling may have been left off.
        if (glState.cullMode != CT_FRONT_SIDED && glState.cullMode != CT_BACK_SIDED) {
            qgl.Enable(GL_CULL_FACE);
        }
        // Mirroring reverses the winding of triangles on screen, so the culled face is swapped.
        // CT_BACK_SIDED culls GL_BACK in a normal view (true != false) and GL_FRONT in a mirror
        // view (true != true is false). With no current view the normal case applies.
        const bool mirror = backEnd.currentView && backEnd.currentView->isMirror;
        const bool cullBack = cullType == CT_BACK_SIDED;
        gl.CullFace((cullBack != mirror) ? GL_BACK : GL_FRONT);
    }
    glState.cullMode = cullType;
}

// The size of the frame being drawn; before any frame, the window's.
static void RB_FrameSize(int& width, int& height) {
    width = backEnd.frameWidth > 0 ? backEnd.frameWidth : glConfig.vidWidth;
    height = backEnd.frameHeight > 0 ? backEnd.frameHeight : glConfig.vidHeight;
}

// Sets GL directly rather than through GL_State, since the cache can't be relied on at this point.
void RB_SetDefaultGLState() {
    gl.ClearDepth(1.0);
    qgl.Color4f(1, 1, 1, 1);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.DisableClientState(GL_COLOR_ARRAY);
    memset(&glState, 0, sizeof(glState));
    // The zeroed state word would stand for GL_LEQUAL, while GL_ALWAYS is set below. Without the
    // forced resend, a first GL_State(0) would match the cache and return without sending
    // anything.
    glState.forceState = true;
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    qgl.Enable(GL_DEPTH_TEST);
    qgl.Enable(GL_BLEND);
    qgl.Enable(GL_SCISSOR_TEST);
    qgl.Enable(GL_CULL_FACE);
    qgl.Disable(GL_LIGHTING);
    qgl.Disable(GL_LINE_STIPPLE);
    qgl.Disable(GL_STENCIL_TEST);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl.DepthMask(GL_TRUE);
    gl.DepthFunc(GL_ALWAYS);
    gl.CullFace(GL_FRONT_AND_BACK);
    gl.ShadeModel(GL_SMOOTH);
    if (r_useScissor.GetBool()) {
        int width, height;
        RB_FrameSize(width, height);
        qgl.Scissor(0, 0, width, height);
    }
    // The zeroed cache says unit 0; make GL agree before walking down from the last unit.
    glState.currentUnit = -1;
    // Counting down leaves unit 0 selected when the loop ends.
    for (int unit = glConfig.maxTextureUnits - 1; unit >= 0; unit--) {
        GL_SelectTexture(unit);
        gl.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        gl.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        gl.TexGeni(GL_R, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        gl.TexGeni(GL_Q, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        // The zeroed record holds mode 0, which differs from GL_MODULATE, so this reaches GL for
        // each unit.
        GL_TexEnv(GL_MODULATE);
        // The image code enables a target only when its record says another one is on.
        backEnd.textureUnits[unit].textureType = 0;
        qgl.Disable(GL_TEXTURE_2D);
        if (glConfig.texture3DAvailable) {
            qgl.Disable(GL_TEXTURE_3D);
        }
        if (glConfig.cubeMapAvailable) {
            qgl.Disable(GL_TEXTURE_CUBE_MAP);
        }
    }
}

// Leaves the projection and modelview matrices, viewport and scissor replaced; nothing here saves
// the old ones, so a 3D pass that follows has to set its own.
void RB_Setup2DDrawing() {
    int width, height;
    RB_FrameSize(width, height);
    qgl.Viewport(0, 0, width, height);
    if (r_useScissor.GetBool()) {
        qgl.Scissor(0, 0, width, height);
    }
    qgl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    // Bottom is 480 and top is 0, so y grows downwards from the upper left corner. Coordinates are
    // virtual and stretch to the frame: in a 1280x960 frame, x = 320 lands at pixel column 640.
    gl.Ortho(0, 640, 480, 0, 0, 1);
    qgl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS | GLSTATE_DSTBLEND_ONE_MINUS_SRC_ALPHA | GLSTATE_SRCBLEND_SRC_ALPHA);
    GL_Cull(CT_TWO_SIDED);
    // The depth and stencil enables aren't part of the state word, so a later GL_State call
    // doesn't turn them back on. With the depth test disabled, GL doesn't write depth either,
    // although the word above leaves the depth mask open.
    qgl.Disable(GL_DEPTH_TEST);
    qgl.Disable(GL_STENCIL_TEST);
}
