// Minimal definitions of back-end functions whose owners have not landed them yet, so that the
// passes that call them link and run. Each block goes when its owner's real function lands.
#include "renderer/BackEndDraw.h"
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

// inter's interaction records, stood in for by glsl: no records until the owner lands them.
void RB_CreateSingleDrawInteractions(const drawSurf_t*, interactionCallback_t) {}

// draw's element drawing, stood in for by glsl: the surface's indexes, from the vertex cache
// when they are there.
void RB_DrawElementsWithCounters(const triSurf_t* tri) {
    backEnd.counters.drawElements++;
    backEnd.counters.drawIndexes += tri->numIndexes;
    backEnd.counters.drawVertexes += tri->numVerts;
    if (tri->indexCache) {
        qgl.DrawElements(GL_TRIANGLES, tri->numIndexes, GL_UNSIGNED_INT, vertexCache.Position(tri->indexCache));
        return;
    }
    UnbindIndex(0x8893);  // GL_ELEMENT_ARRAY_BUFFER: the indexes are a client pointer
    qgl.DrawElements(GL_TRIANGLES, tri->numIndexes, GL_UNSIGNED_INT, tri->indexes);
}
