// Subviews: mirrors, x-ray views and remote cameras. Each is a copy of the current view in
// frame memory, changed and sent through the whole view front end before the view that shows
// it; render-map stages then copy the result into an image.
#include "renderer/world/Subview.h"

#include <cstring>

#include "core/geometry/Bounds.h"
#include "core/geometry/Winding.h"
#include "framework/System.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"

// A copy of the current view that the front end will fill again: the surfaces and the light
// and entity chains belong to the view they were made for.
static viewDef_t* CopyCurrentView() {
    auto* view = static_cast<viewDef_t*>(R_FrameAlloc(sizeof(viewDef_t)));
    memcpy(static_cast<void*>(view), tr.viewDef, sizeof(viewDef_t));
    view->surfaces = nullptr;
    view->numSurfaces = 0;
    view->maxSurfaces = 0;
    view->lightChain = nullptr;
    view->entityChain = nullptr;
    view->renderView.viewId = 0;
    return view;
}

bool R_SurfaceNdcBounds(const drawSurf_t* drawSurf, vxBounds& ndcBounds) {
    ndcBounds.Clear();
    const triSurf_t* tri = drawSurf->geometry;
    const viewDef_t* view = tr.viewDef;
    if (!tri || !tri->verts || tri->numVerts == 0) {
        return true;
    }
    const viewEntity_t* space = drawSurf->viewEntity;

    unsigned andBits = ~0u;
    for (int i = 0; i < tri->numVerts; i++) {
        float eye[4], clip[4];
        R_ModelToClip(tri->verts[i].position, space->modelViewMatrix, view->projectionMatrix, eye, clip);
        unsigned bits = 0;
        for (int k = 0; k < 3; k++) {
            if (clip[k] >= clip[3]) {
                bits |= 1u << (k * 2);
            } else if (clip[k] <= -clip[3]) {
                bits |= 2u << (k * 2);
            }
        }
        andBits &= bits;
    }
    if (andBits) {
        return true;
    }

    vxVec3 localView;
    R_GlobalPointToLocal(space->modelMatrix, view->renderView.viewOrigin, localView);
    vxFixedWinding w;
    for (int i = 0; i + 2 < tri->numIndexes; i += 3) {
        const vxVec3& a = tri->verts[tri->indexes[i]].position;
        const vxVec3& b = tri->verts[tri->indexes[i + 1]].position;
        const vxVec3& c = tri->verts[tri->indexes[i + 2]].position;
        // Surfaces of a GUI drawn on a surface face the way the surface does.
        if (tr.guiRecursionLevel == 0 && (a - localView) * ((c - a).Cross(b - a)) >= 0.0f) {
            return true;
        }
        w.Clear();
        for (const vxVec3* p : {&a, &b, &c}) {
            vxVec3 world;
            R_LocalPointToGlobal(space->modelMatrix, *p, world);
            w.AddPoint(vxVec5(world.x, world.y, world.z, 0.0f, 0.0f));
        }
        for (int plane = 0; plane < 4; plane++) {
            if (!w.ClipInPlace(-view->frustumPlanes[plane], 0.1f)) {
                break;
            }
        }
        for (int p = 0; p < w.GetNumPoints(); p++) {
            vxVec3 ndc;
            R_GlobalToNormalizedDeviceCoords(vxVec3(w[p].x, w[p].y, w[p].z), ndc);
            ndcBounds.AddPoint(ndc);
        }
    }
    return ndcBounds[1].x < ndcBounds[0].x;
}

viewDef_t* R_BuildMirrorView(const drawSurf_t* drawSurf) {
    const triSurf_t* tri = drawSurf->geometry;
    if (!tri || !tri->verts || tri->numIndexes < 3) {
        return nullptr;
    }
    const vxVec3& a = tri->verts[tri->indexes[0]].position;
    const vxVec3& b = tri->verts[tri->indexes[1]].position;
    const vxVec3& c = tri->verts[tri->indexes[2]].position;
    vxVec3 normal = (a - b).Cross(c - b);
    // A degenerate first triangle has no plane to reflect in.
    if (!(normal.LengthSqr() > 0.0f)) {
        return nullptr;
    }
    normal.Normalize();
    normal.SnapToAxis();
    const vxPlane local(normal, -(normal * b));

    const float* modelMatrix = drawSurf->viewEntity->modelMatrix;
    vxPlane world;
    R_LocalPlaneToGlobal(modelMatrix, local, world);
    const vxVec3 n = world.Normal();
    const vxVec3 o = n * -world.d;

    viewDef_t* view = CopyCurrentView();
    view->isSubview = true;
    view->isMirror = true;
    const renderView_t& from = tr.viewDef->renderView;
    view->renderView.viewOrigin = from.viewOrigin - n * (2.0f * ((from.viewOrigin - o) * n));
    for (int i = 0; i < 3; i++) {
        view->renderView.viewAxis[i] = from.viewAxis[i] - n * (2.0f * (from.viewAxis[i] * n));
    }
    // The flood starts just in front of the mirror.
    R_LocalPointToGlobal(modelMatrix, tri->bounds.GetCenter() + normal * 16.0f, view->areaOrigin);
    view->clipPlaneCount = 1;
    view->clipPlane = vxPlane(n, -(n * o));
    return view;
}

// Renders the view into a render rectangle the texture's size and copies it into the image,
// which becomes the stage's.
static void RenderToImage(viewDef_t* view, const drawSurf_t* drawSurf, stageTexture_t& texture, vxImage* image) {
    tr.CropRenderSize(texture.width, texture.height, true, false);
    view->renderView.x = 0;
    view->renderView.y = 0;
    view->renderView.width = 640;
    view->renderView.height = 480;
    view->renderViewX = 0;
    view->renderViewY = 0;
    view->renderViewWidth = 640;
    view->renderViewHeight = 480;
    tr.RenderViewToViewport(0, 0, 640, 480, view->viewport);
    view->scissor.x1 = 0;
    view->scissor.y1 = 0;
    view->scissor.x2 = static_cast<int16_t>(view->viewport.x2 - view->viewport.x1);
    view->scissor.y2 = static_cast<int16_t>(view->viewport.y2 - view->viewport.y1);
    view->parentView = tr.viewDef;
    view->subviewSurf = drawSurf;
    R_RenderOneView(view);
    texture.dynamicFrameCount = tr.frameCount;
    texture.image = image;
    tr.CaptureRenderToImage(image->name.c_str());
    tr.UnCrop();
}

static void R_RenderMirrorImage(const drawSurf_t* drawSurf, stageTexture_t& texture) {
    viewDef_t* view = R_BuildMirrorView(drawSurf);
    if (!view) {
        return;
    }
    view->isMirror = view->isMirror != tr.viewDef->isMirror;
    RenderToImage(view, drawSurf, texture, imageManager->scratchImage);
}

static void R_RenderXrayImage(const drawSurf_t* drawSurf, stageTexture_t& texture) {
    viewDef_t* view = CopyCurrentView();
    view->isSubview = true;
    view->isXray = true;
    view->isMirror = view->isMirror != tr.viewDef->isMirror;
    RenderToImage(view, drawSurf, texture, imageManager->scratchImage2);
}

static void R_RenderRemoteImage(const drawSurf_t* drawSurf, stageTexture_t& texture) {
    const vxRenderEntityLocal* def = drawSurf->viewEntity->entity;
    if (!def || !def->parms.remoteRenderView) {
        return;
    }
    viewDef_t* view = CopyCurrentView();
    view->renderView = *def->parms.remoteRenderView;
    view->renderView.viewId = 0;
    view->isSubview = true;
    view->isMirror = false;
    view->areaOrigin = view->renderView.viewOrigin;
    RenderToImage(view, drawSurf, texture, texture.image ? texture.image : imageManager->scratchImage);
}

// Whether a view in the chain that led here was made for this very surface.
static bool ShownInItsOwnSubview(const drawSurf_t* drawSurf) {
    for (const viewDef_t* v = tr.viewDef; v; v = v->parentView) {
        const drawSurf_t* made = v->subviewSurf;
        if (!made || made->viewEntity->entity != drawSurf->viewEntity->entity) {
            continue;
        }
        if (made->geometry == drawSurf->geometry ||
            (multithreadActive && made->sourceGeometry && made->sourceGeometry == drawSurf->sourceGeometry)) {
            return true;
        }
    }
    return false;
}

// The pixel rectangle of NDC bounds inside the view's viewport, widened by a pixel.
static vxScreenRect SubviewScissor(const viewDef_t* view, const vxBounds& ndc) {
    const int width = view->viewport.x2 - view->viewport.x1 + 1;
    const int height = view->viewport.y2 - view->viewport.y1 + 1;
    vxScreenRect rect;
    rect.Clear();
    rect.x1 = static_cast<int16_t>(view->viewport.x1 + static_cast<int>((ndc[0].x + 1.0f) * 0.5f * width));
    rect.x2 = static_cast<int16_t>(view->viewport.x1 + static_cast<int>((ndc[1].x + 1.0f) * 0.5f * width));
    rect.y1 = static_cast<int16_t>(view->viewport.y1 + static_cast<int>((ndc[0].y + 1.0f) * 0.5f * height));
    rect.y2 = static_cast<int16_t>(view->viewport.y1 + static_cast<int>((ndc[1].y + 1.0f) * 0.5f * height));
    rect.Expand();
    rect.Intersect(view->scissor);
    return rect;
}

bool R_GenerateSurfaceSubView(drawSurf_t* drawSurf) {
    if (r_skipSubviews.GetInteger() != 0) {
        return false;
    }
    vxBounds ndc;
    if (R_SurfaceNdcBounds(drawSurf, ndc)) {
        return false;
    }
    if (ShownInItsOwnSubview(drawSurf)) {
        return false;
    }
    vxScreenRect scissor = SubviewScissor(tr.viewDef, ndc);
    if (scissor.IsEmpty()) {
        return false;
    }
    if (r_lockSurfaces.GetBool() && tr.viewDef == tr.primaryView) {
        // The frame is drawn from the locked view point: crop the subview to where the surface
        // shows from there too. Its culling there does not count.
        tr.viewDef = &tr.lockedView;
        vxBounds lockedNdc;
        R_SurfaceNdcBounds(drawSurf, lockedNdc);
        scissor.Intersect(SubviewScissor(&tr.lockedView, lockedNdc));
        tr.viewDef = tr.primaryView;
    }

    const vxMaterial* material = drawSurf->material;
    if (material->GetSort() == SORT_SUBVIEW) {
        viewDef_t* view = R_BuildMirrorView(drawSurf);
        if (!view) {
            return false;
        }
        view->scissor = scissor;
        view->parentView = tr.viewDef;
        view->subviewSurf = drawSurf;
        view->isMirror = view->isMirror != tr.viewDef->isMirror;
        R_RenderOneView(view);
        return true;
    }
    for (int i = 0; i < material->GetNumStages(); i++) {
        stageTexture_t& texture = material->stages[i].texture;
        if (texture.dynamicFrameCount == tr.frameCount) {
            continue;
        }
        switch (texture.dynamic) {
            case DYNAMIC_MIRROR: R_RenderMirrorImage(drawSurf, texture); break;
            case DYNAMIC_XRAY: R_RenderXrayImage(drawSurf, texture); break;
            case DYNAMIC_REMOTE: R_RenderRemoteImage(drawSurf, texture); break;
            default: break;
        }
    }
    return true;
}

bool R_GenerateSubViews() {
    if (r_skipSubviews.GetInteger() != 0) {
        return false;
    }
    bool rendered = false;
    // The count is read each time: a subview can change what the current view holds.
    for (int i = 0; i < tr.viewDef->numSurfaces; i++) {
        drawSurf_t* drawSurf = tr.viewDef->surfaces[i];
        if (drawSurf->material && drawSurf->material->hasSubview && R_GenerateSurfaceSubView(drawSurf)) {
            rendered = true;
        }
    }
    return rendered;
}
