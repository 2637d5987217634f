// A small executor of the command list until the back end lands: it clears, draws the 2D
// surfaces as coloured triangles textured with their material's first stage image, copies
// renders into images and swaps.
#include <cstdlib>

#include "core/geometry/DrawVert.h"
#include "framework/Common.h"
#include "framework/GLimp.h"
#include "framework/System.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/RenderCVars.h"
#include "renderer/RenderCommands.h"
#include "renderer/RenderCommon.h"
#include "renderer/RenderGL.h"
#include "renderer/RenderSystemLocal.h"

int backEndMsec = 0;
backEndCapture_t* backEndCapture = nullptr;

static void RB_SetBuffer(const setBufferCommand_t* cmd) {
    qgl.DrawBuffer(cmd->buffer);
    const char* clear = r_clear.GetString();
    float r = 0.0f, g = 0.0f, b = 0.0f;
    if (clear[0] == '1' && clear[1] == '\0') {
        r = 0.4f;
        b = 0.5f;
    } else if (!(clear[0] == '2' && clear[1] == '\0')) {
        char* end = nullptr;
        r = strtof(clear, &end);
        g = strtof(end, &end);
        b = strtof(end, &end);
    }
    qgl.Disable(GL_SCISSOR_TEST);
    qgl.ClearColor(r, g, b, 1.0f);
    qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

static void RB_Draw2DView(const viewDef_t* view) {
    const vxScreenRect& vp = view->viewport;
    // The offset moves the tile of a screenshot larger than the window into the window.
    qgl.Viewport(tr.viewportOffset[0] + vp.x1, tr.viewportOffset[1] + vp.y1, vp.x2 + 1 - vp.x1, vp.y2 + 1 - vp.y1);
    qgl.MatrixMode(GL_PROJECTION);
    qgl.LoadMatrixf(view->projectionMatrix);
    qgl.MatrixMode(GL_MODELVIEW);
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    qgl.LoadMatrixf(identity);
    qgl.Disable(GL_DEPTH_TEST);
    qgl.Disable(GL_CULL_FACE);
    qgl.Enable(GL_BLEND);
    qgl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (int i = 0; i < view->numDrawSurfs; i++) {
        const drawSurf_t* surf = view->drawSurfs[i];
        const vxMaterial* material = surf->material;
        vxImage* image = nullptr;
        if (material && material->GetNumStages() > 0) {
            image = material->GetStage(0)->texture.image;
        }
        if (image) {
            image->Bind();
        } else {
            vxImage::UnbindCurrentUnit();
        }
        qgl.Color4f(surf->shaderParms[0], surf->shaderParms[1], surf->shaderParms[2], surf->shaderParms[3]);
        qgl.Begin(GL_TRIANGLES);
        for (int j = 0; j < surf->numIndexes; j++) {
            const vxDrawVert& v = surf->verts[surf->indexes[j]];
            qgl.TexCoord2f(v.texCoord.x, v.texCoord.y);
            qgl.Vertex2f(v.position.x, v.position.y);
        }
        qgl.End();
    }
    vxImage::UnbindCurrentUnit();
    qgl.Disable(GL_BLEND);
}

// A capture of the current render crop into an image, for materials that show it.
static void RB_CopyRender(const copyRenderCommand_t* cmd) {
    if (cmd->image) {
        cmd->image->CopyFramebuffer(cmd->x, cmd->y, cmd->imageWidth, cmd->imageHeight, false);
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
    const unsigned int start = Sys_Milliseconds();
    R_CompleteBackgroundImageLoad(imageManager);
    for (; cmds; cmds = cmds->next) {
        switch (cmds->commandId) {
            case RC_NOP: break;
            case RC_DRAW_VIEW: {
                const viewDef_t* view = reinterpret_cast<const drawViewCommand_t*>(cmds)->viewDef;
                backEnd.viewDef = view;
                if (view->is2D) {
                    RB_Draw2DView(view);
                }
                break;
            }
            case RC_SET_BUFFER: RB_SetBuffer(reinterpret_cast<const setBufferCommand_t*>(cmds)); break;
            case RC_COPY_RENDER: RB_CopyRender(reinterpret_cast<const copyRenderCommand_t*>(cmds)); break;
            case RC_SWAP_BUFFERS:
                // The back buffer is undefined after the swap: a read-back happens before it.
                if (backEndCapture) {
                    RB_ReadCapture(backEndCapture);
                    backEndCapture = nullptr;
                }
                if (r_finish.GetBool()) {
                    qgl.Finish();
                }
                GLimp_SwapBuffers();
                break;
            default: common->Error("RB_ExecuteBackEndCommands: bad commandId");
        }
    }
    if (backEndCapture) {
        RB_ReadCapture(backEndCapture);
        backEndCapture = nullptr;
    }
    backEnd.viewDef = nullptr;  // the views belong to the frame just drawn
    backEndMsec = static_cast<int>(Sys_Milliseconds() - start);
}
