// Minimal definitions of back-end functions whose owners have not landed them yet, so that the
// passes that call them link and run. Each block goes when its owner's real function lands.
#include "framework/GLimp.h"
#include "renderer/BackEndDraw.h"
#include "renderer/Material.h"
#include "renderer/RenderCVars.h"
#include "renderer/RenderCommon.h"
#include "renderer/RenderGL.h"
#include "renderer/TriSurf.h"

// draw's surface loop, stood in for by stencil: model-view matrix and scissor per surface.
void RB_RenderDrawSurfChainWithFunction(const drawSurf_t* first, surfaceFunction_t function) {
    backEnd.currentEntity = nullptr;
    for (const drawSurf_t* surf = first; surf; surf = surf->nextInChain) {
        if (surf->viewEntity != backEnd.currentEntity) {
            qgl.LoadMatrixf(surf->viewEntity->modelViewMatrix);
        }
        const viewDef_t* view = backEnd.currentView;
        if (view && r_useScissor.GetBool() && !surf->scissor.Equals(backEnd.currentScissor)) {
            backEnd.currentScissor = surf->scissor;
            qgl.Scissor(view->viewport.x1 + surf->scissor.x1, view->viewport.y1 + surf->scissor.y1,
                        surf->scissor.x2 + 1 - surf->scissor.x1, surf->scissor.y2 + 1 - surf->scissor.y1);
        }
        function(surf);
        backEnd.currentEntity = surf->viewEntity;
    }
}

// draw's depth hacks, stood in for by inter: the interaction records call them; weak, so the
// real ones win as soon as they are linked.
__attribute__((weak)) void RB_EnterWeaponDepthHack() {}

__attribute__((weak)) void RB_EnterModelDepthHack(const drawSurf_t*) {}

__attribute__((weak)) void RB_LeaveDepthHack() {}

// draw's stage texture matrix, stood in for by inter: the six registers, translations kept
// within -40 to 40.
__attribute__((weak)) void RB_GetShaderTextureMatrix(const float* registers, const stageTexture_t* texture,
                                                     float matrix[16]) {
    const auto wrap = [](float v) {
        return (v < -40.0f || v > 40.0f) ? v - static_cast<float>(static_cast<int>(v)) : v;
    };
    for (int i = 0; i < 16; i++) {
        matrix[i] = 0.0f;
    }
    matrix[0] = registers[texture->matrix[0][0]];
    matrix[4] = registers[texture->matrix[0][1]];
    matrix[12] = wrap(registers[texture->matrix[0][2]]);
    matrix[1] = registers[texture->matrix[1][0]];
    matrix[5] = registers[texture->matrix[1][1]];
    matrix[13] = wrap(registers[texture->matrix[1][2]]);
    matrix[10] = matrix[15] = 1.0f;
}

// draw's element drawing, stood in for by inter: the surface's indexes from memory.
__attribute__((weak)) void RB_DrawElementsWithCounters(const triSurf_t* tri) {
    typedef void(APIENTRY * bindBuffer_t)(GLenum, GLuint);
    typedef void(APIENTRY * drawElements_t)(GLenum, GLsizei, GLenum, const void*);
    static auto bindBuffer = reinterpret_cast<bindBuffer_t>(GLimp_ExtensionPointer("glBindBufferARB"));
    static auto drawElements = reinterpret_cast<drawElements_t>(GLimp_ExtensionPointer("glDrawElements"));
    if (bindBuffer) {
        bindBuffer(0x8893 /* GL_ELEMENT_ARRAY_BUFFER */, 0);
    }
    drawElements(GL_TRIANGLES, tri->numIndexes, GL_UNSIGNED_INT, tri->indexes);
    backEnd.counters.drawElements++;
    backEnd.counters.drawIndexes += tri->numIndexes;
}
