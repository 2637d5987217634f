// Minimal definitions of back-end functions whose owners have not landed them yet, so that the
// passes that call them link and run. Each block goes when its owner's real function lands.
#include "framework/GLimp.h"
#include "renderer/BackEndDraw.h"
#include "renderer/Material.h"
#include "renderer/RenderCVars.h"
#include "renderer/RenderCommon.h"
#include "renderer/RenderGL.h"
#include "renderer/TriSurf.h"
#include "renderer/VertexCache.h"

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

// draw's element drawing, stood in for by stencil: the surface's indexes from memory.
void RB_DrawElementsWithCounters(const triSurf_t* tri) {
    typedef void(APIENTRY * drawElements_t)(GLenum, GLsizei, GLenum, const void*);
    static auto drawElements = reinterpret_cast<drawElements_t>(GLimp_ExtensionPointer("glDrawElements"));
    backEnd.counters.drawElements++;
    backEnd.counters.drawIndexes += tri->numIndexes;
    backEnd.counters.drawVertexes += tri->numVerts;
    drawElements(GL_TRIANGLES, tri->numIndexes, GL_UNSIGNED_INT, tri->indexes);
}

// draw's triangle-surface drawing, stood in for by stencil: positions and texture coordinates
// from the ambient cache.
void RB_T_RenderTriangleSurface(const drawSurf_t* surf) {
    typedef void(APIENTRY * pointer_t)(GLint, GLenum, GLsizei, const void*);
    static auto vertexPointer = reinterpret_cast<pointer_t>(GLimp_ExtensionPointer("glVertexPointer"));
    static auto texCoordPointer = reinterpret_cast<pointer_t>(GLimp_ExtensionPointer("glTexCoordPointer"));
    const triSurf_t* tri = surf->geometry;
    if (!tri->ambientCache) {
        return;
    }
    const unsigned char* p = static_cast<const unsigned char*>(vertexCache.Position(tri->ambientCache));
    vertexPointer(3, GL_FLOAT, 60, p);
    texCoordPointer(2, GL_FLOAT, 60, p + 12);
    RB_DrawElementsWithCounters(tri);
}

// draw's stage texture matrix, stood in for by stencil: the six registers, translations wrapped.
void RB_GetShaderTextureMatrix(const float* registers, const stageTexture_t* texture, float matrix[16]) {
    auto wrap = [](float v) { return (v < -40.0f || v > 40.0f) ? v - static_cast<float>(static_cast<int>(v)) : v; };
    for (int i = 0; i < 16; i++) {
        matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    matrix[0] = registers[texture->matrix[0][0]];
    matrix[4] = registers[texture->matrix[0][1]];
    matrix[12] = wrap(registers[texture->matrix[0][2]]);
    matrix[1] = registers[texture->matrix[1][0]];
    matrix[5] = registers[texture->matrix[1][1]];
    matrix[13] = wrap(registers[texture->matrix[1][2]]);
}
