// The back end's command loop: plays one frame's command list on the thread that holds the GL
// context, handing each view to the drawing passes.
#include <cstdio>
#include <cstring>

#include "core/geometry/DrawVert.h"
#include "framework/Common.h"
#include "framework/GLimp.h"
#include "framework/System.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/DebugDiagnostics.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/RenderMatrix.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

vxCVar r_fillWindowAlphaChan("r_fillWindowAlphaChan", "-1", CVF_SYSTEM | CVF_ARCHIVE,
                             "Make sure alpha channel of windows default framebuffer is completely opaque at the end "
                             "of each frame. Needed at least when using Wayland.\n 1: do this, 0: don't do it, -1: let "
                             "quolm3 decide (default)");

int backEndMsec = 0;
backEndCapture_t* backEndCapture = nullptr;

namespace {

// Commands counted per list for r_debugRenderToTexture.
struct listCounts_t {
    int views3D, views2D, setBuffers, swaps, copies;
};

// The window layer raises this when its default frame buffer's alpha must be made opaque;
// nothing does on the platforms we run on.
const bool windowNeedsOpaqueAlpha = false;

void RB_SetBuffer(const setBufferCommand_t* cmd) {
    backEnd.frameCount = cmd->frameCount;
    qgl.DrawBuffer(cmd->buffer);
    const char* clear = r_clear.GetString();
    const bool forced = r_clear.GetFloat() != 0.0f || strlen(clear) != 1 || r_lockSurfaces.GetBool() ||
                        r_singleArea.GetBool() || r_showOverDraw.GetBool();
    if (!forced) {
        return;
    }
    float c[3] = {0.0f, 0.0f, 0.0f};
    if (sscanf(clear, "%f %f %f", &c[0], &c[1], &c[2]) == 3) {
        qgl.ClearColor(c[0], c[1], c[2], 1.0f);
    } else if (r_clear.GetInteger() == 2) {
        qgl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    } else if (r_showOverDraw.GetBool()) {
        qgl.ClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    } else {
        qgl.ClearColor(0.4f, 0.0f, 0.25f, 1.0f);
    }
    qgl.Clear(GL_COLOR_BUFFER_BIT);
}

void RB_CopyRender(const copyRenderCommand_t* cmd) {
    if (r_skipCopyTexture.GetBool() || !cmd->image) {
        return;
    }
    cmd->image->CopyFramebuffer(cmd->x, cmd->y, cmd->imageWidth, cmd->imageHeight, false);
}

// Adds (0, 0, 0, 1) over the window: colour stays, alpha saturates to opaque.
void RB_FillWindowAlpha() {
    typedef GLboolean(APIENTRY * isEnabled_t)(GLenum);
    typedef void(APIENTRY * noArgs_t)();
    typedef void(APIENTRY * blendEquation_t)(GLenum);
    typedef void(APIENTRY * ortho_t)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
    static auto isEnabled = reinterpret_cast<isEnabled_t>(GLimp_ExtensionPointer("glIsEnabled"));
    static auto blendEquation = reinterpret_cast<blendEquation_t>(GLimp_ExtensionPointer("glBlendEquation"));
    static auto pushMatrix = reinterpret_cast<noArgs_t>(GLimp_ExtensionPointer("glPushMatrix"));
    static auto popMatrix = reinterpret_cast<noArgs_t>(GLimp_ExtensionPointer("glPopMatrix"));
    static auto loadIdentity = reinterpret_cast<noArgs_t>(GLimp_ExtensionPointer("glLoadIdentity"));
    static auto ortho = reinterpret_cast<ortho_t>(GLimp_ExtensionPointer("glOrtho"));
    if (!isEnabled || !blendEquation || !pushMatrix || !popMatrix || !loadIdentity || !ortho) {
        return;
    }
    const bool blend = isEnabled(GL_BLEND);
    const bool scissor = isEnabled(GL_SCISSOR_TEST);
    const bool texture = isEnabled(GL_TEXTURE_2D);
    // Culling and the depth test could drop the quad after a 3D view: the fill must cover all.
    const bool cull = isEnabled(GL_CULL_FACE);
    const bool depth = isEnabled(GL_DEPTH_TEST);
    qgl.Disable(GL_CULL_FACE);
    qgl.Disable(GL_DEPTH_TEST);
    qgl.Enable(GL_BLEND);
    qgl.Disable(GL_SCISSOR_TEST);
    qgl.Disable(GL_TEXTURE_2D);
    if (glConfig.ARBVertexProgramAvailable) {
        qgl.Disable(0x8620);  // GL_VERTEX_PROGRAM_ARB
    }
    if (glConfig.ARBFragmentProgramAvailable) {
        qgl.Disable(0x8804);  // GL_FRAGMENT_PROGRAM_ARB
    }
    blendEquation(0x8006);  // GL_FUNC_ADD
    qgl.BlendFunc(GL_ONE, GL_ONE);
    qgl.MatrixMode(GL_MODELVIEW);
    pushMatrix();
    loadIdentity();
    qgl.MatrixMode(GL_PROJECTION);
    pushMatrix();
    loadIdentity();
    ortho(0, 1, 0, 1, -1, 1);
    qgl.Color4f(0, 0, 0, 1);
    qgl.Begin(GL_QUADS);
    qgl.Vertex2f(0, 0);
    qgl.Vertex2f(0, 1);
    qgl.Vertex2f(1, 1);
    qgl.Vertex2f(1, 0);
    qgl.End();
    popMatrix();
    qgl.MatrixMode(GL_MODELVIEW);
    popMatrix();
    blendEquation(0x8006);
    blend ? qgl.Enable(GL_BLEND) : qgl.Disable(GL_BLEND);
    texture ? qgl.Enable(GL_TEXTURE_2D) : qgl.Disable(GL_TEXTURE_2D);
    scissor ? qgl.Enable(GL_SCISSOR_TEST) : qgl.Disable(GL_SCISSOR_TEST);
    cull ? qgl.Enable(GL_CULL_FACE) : qgl.Disable(GL_CULL_FACE);
    depth ? qgl.Enable(GL_DEPTH_TEST) : qgl.Disable(GL_DEPTH_TEST);
}

// The fences of the last two frames handed to GL, the newest at newestFence. The software
// rasteriser draws a frame while the next one is built and takes a fresh scene (several
// megabytes, kept until the context goes) whenever every scene it has is still drawing, so
// frames that outrun it would add one after another; waiting for the frame before the last
// keeps two in flight, as a display's swap chain does.
GLsync frameFences[2] = {nullptr, nullptr};
int newestFence = 0;

void DeleteFence(GLsync& fence) {
    if (fence) {
        qgl.DeleteSync(fence);
        fence = nullptr;
    }
}

void RB_FenceFrame() {
    if (!qgl.FenceSync) {
        return;
    }
    newestFence ^= 1;
    DeleteFence(frameFences[newestFence]);
    frameFences[newestFence] = qgl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

void RB_WaitForOlderFrame() {
    GLsync& older = frameFences[newestFence ^ 1];
    if (!older) {
        return;
    }
    const GLuint64 oneSecond = 1000000000;
    qgl.ClientWaitSync(older, GL_SYNC_FLUSH_COMMANDS_BIT, oneSecond);
    DeleteFence(older);
}

void RB_SwapBuffers() {
    const int fill = r_fillWindowAlphaChan.GetInteger();
    if (fill == 1 || (fill == -1 && windowNeedsOpaqueAlpha)) {
        RB_FillWindowAlpha();
    }
    // The back buffer is undefined after the swap: a read-back happens before it.
    if (backEndCapture) {
        RB_ReadCapture(backEndCapture);
        backEndCapture = nullptr;
    }
    if (r_finish.GetBool()) {
        qgl.Finish();
    }
    if (!r_frontBuffer.GetBool()) {
        GLimp_SwapBuffers();
    }
    RB_FenceFrame();
}

}  // namespace

void RB_ReleaseFrameFence() {
    DeleteFence(frameFences[0]);
    DeleteFence(frameFences[1]);
}

// GUI views are drawn even while r_skipRender is set.
// While surfaces are locked the main view is drawn from the locked view point, with this
// frame's own surfaces, lights and entities.
static void RB_TakeLockedViewPoint(viewDef_t* v) {
    const viewDef_t own = *v;
    *v = tr.lockedView;
    v->world = own.world;
    v->shaderTime = own.shaderTime;
    v->surfaces = own.surfaces;
    v->numSurfaces = own.numSurfaces;
    v->maxSurfaces = own.maxSurfaces;
    v->lightChain = own.lightChain;
    v->entityChain = own.entityChain;
    v->areaReachable = own.areaReachable;
    for (viewEntity_t* e = v->entityChain; e; e = e->next) {
        R_MatrixMultiply(e->modelMatrix, v->worldEntity.modelViewMatrix, e->modelViewMatrix);
    }
}

void RB_DrawView(const drawViewCommand_t* cmd) {
    if (r_lockSurfaces.GetBool() && cmd->viewDef == tr.primaryView) {
        RB_TakeLockedViewPoint(cmd->viewDef);
    }
    const viewDef_t* view = cmd->viewDef;
    backEnd.currentView = view;
    backEnd.renderCopied = false;
    if (view->numSurfaces == 0) {
        return;
    }
    // Views of the GUI list have no world behind them.
    const bool world = view->entityChain || !view->is2D;
    if (world && r_skipRender.GetBool()) {
        return;
    }
    RB_ApplyOverdrawMaterial(cmd->viewDef);
    const bool releaseContext = world && r_skipRenderContext.GetBool();
    if (releaseContext) {
        GLimp_DeactivateContext();
    }
    RB_DrawViewPasses();
    if (releaseContext) {
        GLimp_ActivateContext();
        RB_SetDefaultGLState();
    }
}

// Rows come back tightly packed, also for RGB rows whose length is not a multiple of 4.
void RB_ReadCapture(const backEndCapture_t* c) {
    GLint alignment = 4;
    qgl.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    qgl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    qgl.ReadBuffer(GL_BACK);
    qgl.ReadPixels(c->x, c->y, c->width, c->height, c->rgb ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, c->buffer);
    qgl.PixelStorei(GL_PACK_ALIGNMENT, alignment);
}

void RB_ExecuteBackEndCommands(const renderCommand_t* cmds) {
    if (cmds->commandId == RC_NOP && !cmds->next) {
        return;
    }
    RB_WaitForOlderFrame();
    const unsigned int start = Sys_Milliseconds();
    RB_SetDefaultGLState();
    R_CompleteBackgroundImageLoad(imageManager);
    listCounts_t counts = {0, 0, 0, 0, 0};
    for (; cmds; cmds = cmds->next) {
        switch (cmds->commandId) {
            case RC_NOP: break;
            case RC_DRAW_VIEW: {
                const viewDef_t* view = reinterpret_cast<const drawViewCommand_t*>(cmds)->viewDef;
                RB_DrawView(reinterpret_cast<const drawViewCommand_t*>(cmds));
                view->entityChain ? counts.views3D++ : counts.views2D++;
                break;
            }
            case RC_SET_BUFFER:
                RB_SetBuffer(reinterpret_cast<const setBufferCommand_t*>(cmds));
                counts.setBuffers++;
                break;
            case RC_COPY_RENDER:
                RB_CopyRender(reinterpret_cast<const copyRenderCommand_t*>(cmds));
                counts.copies++;
                break;
            case RC_SWAP_BUFFERS:
                RB_SwapBuffers();
                counts.swaps++;
                break;
            default: common->Error("RB_ExecuteBackEndCommands: bad commandId");
        }
    }
    if (backEndCapture) {
        RB_ReadCapture(backEndCapture);
        backEndCapture = nullptr;
    }
    qgl.BindTexture(GL_TEXTURE_2D, 0);
    backEnd.textureUnits[0].current2DMap = -1;
    backEnd.currentView = nullptr;  // the views belong to the frame just drawn
    backEndMsec = static_cast<int>(Sys_Milliseconds() - start);
    if (r_debugRenderToTexture.GetInteger() == 1) {
        common->Printf("3d: %i, 2d: %i, SetBuf: %i, SwpBuf: %i, CpyRenders: %i, CpyFrameBuf: %i\n", counts.views3D,
                       counts.views2D, counts.setBuffers, counts.swaps, counts.copies, backEnd.c_copyFrameBuffer);
        backEnd.c_copyFrameBuffer = 0;
    }
}
