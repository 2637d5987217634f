// Minimal definitions of back-end functions whose owners have not landed them yet, so that the
// passes that call them link and run. Each block goes when its owner's real function lands.
#include "renderer/BackEndDraw.h"
#include "renderer/RenderCVars.h"
#include "renderer/RenderCommon.h"
#include "renderer/RenderGL.h"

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
