// The render world object: construction and destruction, the entity and light definitions
// by handle and their area references, and the operations whose front-end steps come later.
#include <cstring>

#include "framework/Common.h"
#include "framework/System.h"
#include "renderer/GLConfig.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/DebugTables.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"

// Gives entities, lights and worlds their empty starting state, and turns a caller's render view
// into a view definition that the front end renders. RenderScene also leaves its world, view and
// render view in tr, where the tool commands and later steps look for them. Worlds are made and
// freed through the render system, which keeps them in tr.worlds and must forget a world before it
// is deleted.
vxRenderEntityLocal::vxRenderEntityLocal()
    : world(nullptr),
      index(0),
      lastModifiedFrame(0),
      archivedInDemo(false),
      dynamicModel(nullptr),
      dynamicModelFrameCount(0),
      cachedDynamicModel(nullptr),
      referenceBounds(vxVec3(0.0f, 0.0f, 0.0f), vxVec3(0.0f, 0.0f, 0.0f)),
      cullBox(),
      cullBoxViewCount(-1),
      viewCount(0),
      viewEntity(nullptr),
      visibleCount(0),
      decals(nullptr),
      overlay(nullptr),
      areaRefs(nullptr),
      firstInteraction(nullptr),
      lastInteraction(nullptr),
      needsPortalSky(false),
      hasPortalSkySurface(false) {
    memset(&parms, 0, sizeof(parms));
    memset(modelMatrix, 0, sizeof(modelMatrix));
}

// A new light has no area references, interactions or view light. The arrays and parms are cleared
// in the body, so no plane, winding or matrix holds leftover memory.
vxRenderLightLocal::vxRenderLightLocal()
    : hasMoved(false),
      world(nullptr),
      index(0),
      areaNum(0),
      lastModifiedFrame(0),
      archivedInDemo(false),
      lightShader(nullptr),
      falloffImage(nullptr),
      globalLightOrigin(0.0f, 0.0f, 0.0f),
      frustumTris(nullptr),
      shadowFrustumCount(0),
      viewCount(0),
      lastSeenFace(0),
      viewLight(nullptr),
      areaRefs(nullptr),
      firstInteraction(nullptr),
      lastInteraction(nullptr),
      foggedPortals(nullptr) {
    memset(&parms, 0, sizeof(parms));
    memset(modelMatrix, 0, sizeof(modelMatrix));
    memset(lightProject, 0, sizeof(lightProject));
    memset(frustum, 0, sizeof(frustum));
    memset(frustumWindings, 0, sizeof(frustumWindings));
    memset(shadowFrustums, 0, sizeof(shadowFrustums));
}

vxRenderWorldLocal::vxRenderWorldLocal()
    : mapFileTime(-1),
      areaTree(nullptr),
      numAreaNodes(0),
      worldAreas(nullptr),
      numPortalAreas(0),
      connectionStamp(0),
      areaViewRects(nullptr),
      portalPairs(nullptr),
      numInterAreaPortals(0),
      interactionTable(nullptr),
      interactionTableWidth(0),
      interactionTableHeight(0),
      interactionsGenerated(false) {
    procModels.SetGranularity(16);
}

// The demo frame is told first, while this world still exists, so that it keeps no reference to it
// once FreeWorld has run.
vxRenderWorldLocal::~vxRenderWorldLocal() {
    tr.demoFrame.ForgetWorld(this);
    FreeWorld();
    // The debug tables are shared by every world: whatever this one queued goes with it.
    RB_ClearDebugText(0);
    RB_ClearDebugLines(0);
    RB_ClearDebugPolygons(0);
}

// Stores a copy for later readers and draws nothing.
void vxRenderWorldLocal::SetRenderView(const renderView_t* renderView) { tr.primaryRenderView = *renderView; }
// Builds the view in frame memory, publishes it in tr and then renders it. When GL is not running
// or the front end is skipped, it returns before touching tr, so the previous primary view stays
// in place.
void vxRenderWorldLocal::RenderScene(const renderView_t* renderView) {
    if (!glConfig.isInitialized || r_skipFrontEnd.GetBool()) {
        return;
    }
    if (renderView->fov_x <= 0.0f || renderView->fov_y <= 0.0f) {
        common->Error("vxRenderWorld::RenderScene: bad FOVs: %f, %f", renderView->fov_x, renderView->fov_y);
    }
    // The GUI surfaces gathered so far go out as their own 2D view once GUI surfaces exist.
    const unsigned int start = Sys_Milliseconds();

    // Cleared memory, so fields not set below start at zero or null. It belongs to the frame and
    // is not freed here.
    viewDef_t* view = static_cast<viewDef_t*>(R_FrameAllocCleared(sizeof(viewDef_t)));
    view->renderView = *renderView;
    // Set on the view's own copy only; the caller's view, tr.primaryRenderView and a recorded demo
    // keep the original value.
    if (tr.takingScreenshot) {
        view->renderView.forceUpdate = true;
    }
    tr.RenderViewToViewport(renderView->x, renderView->y, renderView->width, renderView->height, view->viewport);
    // The scissor is relative to the viewport and its far edges are inclusive: a viewport from x
    // 100 to 739 gives 0 to 639.
    view->scissor.x1 = 0;
    view->scissor.y1 = 0;
    view->scissor.x2 = static_cast<int16_t>(view->viewport.x2 - view->viewport.x1);
    view->scissor.y2 = static_cast<int16_t>(view->viewport.y2 - view->viewport.y1);
    view->scissor.zmin = 0.0f;
    view->scissor.zmax = 1.0f;
    view->isSubview = false;
    view->areaOrigin = renderView->viewOrigin;
    view->shaderTime = renderView->time * 0.001f;
    tr.frameShaderTime = view->shaderTime;
    view->world = this;
    const vxMat3& axis = renderView->viewAxis;
    // The triple product of the axes is 1 for an ordinary right-handed view and -1 when one axis
    // is flipped, as in a reflection. A degenerate axis gives 0 and counts as a mirror too.
    view->isMirror = axis[0] * axis[1].Cross(axis[2]) <= 0.0f;
    if (r_lockSurfaces.GetBool()) {
        tr.lockedView = *view;
    }

    tr.primaryWorld = this;
    tr.primaryRenderView = *renderView;
    tr.primaryView = view;
    R_RenderOneView(view);
    R_LabelSurfaceUnderCrosshair();
    if (R_DemoOut()) {
        WriteRenderView(*renderView);
    }
    // Added rather than assigned, so several scenes in one frame sum their time.
    tr.pc[PC_FRONT_END_MSEC] += static_cast<int>(Sys_Milliseconds() - start);
}

// The world is listed as well as returned, so it has to be released with FreeRenderWorld; a plain
// delete would leave a dead pointer in the list.
vxRenderWorld* vxRenderSystemLocal::AllocRenderWorld() {
    vxRenderWorldLocal* world = new vxRenderWorldLocal;
    worlds.Append(world);
    return world;
}

void vxRenderSystemLocal::FreeRenderWorld(vxRenderWorld* world) {
    // Cleared before the delete, so commands that test primaryWorld do not use a freed world.
    if (primaryWorld == world) {
        primaryWorld = nullptr;
    }
    for (int i = 0; i < worlds.Num(); i++) {
        if (worlds[i] == world) {
            worlds.RemoveIndex(i);
            break;
        }
    }
    delete world;
}
