// The portal floods: what the current view sees through open portals (and the view's lights
// and entities with the rectangles they are seen through), the areas a light's volume reaches
// through portals and the areas a frustum reaches.
#include <cmath>
#include <cstring>
#include <limits>

#include "core/geometry/Winding.h"
#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/backend/Interaction.h"
#include "renderer/shadows/Alloca16.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/EntityFrontEnd.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldDecals.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"

static vxVec3 PointOf(const vxVec5& p) { return vxVec3(p.x, p.y, p.z); }

// Portals closer than this to the viewer or light are passed without clipping.
static const float PORTAL_PASS_DISTANCE = 1.0f;
static const float PORTAL_BEHIND_EPSILON = -0.1f;
// Light volume faces count as hidden by a plane they come this close to.
static const float LIGHT_FACE_EPSILON = 0.1f;

// A winding cut down by the flood, positions only: the floods clip every portal once per path
// reaching it, and texture coordinates play no part in them. Cut exactly as vxFixedWinding
// cuts, so the points, rectangles and planes come out the same to the bit.
struct floodWinding_t {
    int numPoints;
    vxVec3 points[MAX_POINTS_ON_WINDING];

    // False (and nothing copied) when the winding has more points than fit.
    bool CopyFrom(const vxWinding& w) {
        numPoints = w.GetNumPoints();
        if (numPoints > MAX_POINTS_ON_WINDING) {
            numPoints = 0;
            return false;
        }
        for (int i = 0; i < numPoints; i++) {
            points[i] = PointOf(w[i]);
        }
        return true;
    }
};

// The inward plane a winding is cut by (its front kept), with what split points need worked out once.
struct floodCutPlane_t {
    vxPlane plane;
    float axial[3];   // the coordinate a split point takes on an axial normal
    bool isAxial[3];  // the normal is +-1 on this axis

    explicit floodCutPlane_t(const vxPlane& inward) : plane(inward) {
        for (int j = 0; j < 3; j++) {
            isAxial[j] = plane[j] == 1.0f || plane[j] == -1.0f;
            axial[j] = plane[j] == 1.0f ? -plane.d : plane.d;
        }
    }

    // Where the edge from -> to meets the plane; axial planes give their own position exactly.
    // Written straight into the output point: a temporary copied out stalled on store forwarding.
    void SplitPoint(const vxVec3& from, const vxVec3& to, float distFrom, float distTo, vxVec3& mid) const {
        const float f = distFrom / (distFrom - distTo);
        mid.x = isAxial[0] ? axial[0] : from.x + f * (to.x - from.x);
        mid.y = isAxial[1] ? axial[1] : from.y + f * (to.y - from.y);
        mid.z = isAxial[2] ? axial[2] : from.z + f * (to.z - from.z);
    }
};

static int SideOf(float dist, float epsilon) {
    return dist > epsilon ? PLANESIDE_FRONT : (dist < -epsilon ? PLANESIDE_BACK : PLANESIDE_ON);
}

// Cuts a winding with points on both sides of the inward plane into out; false when the cut
// would overflow and the winding is to be left whole.
static bool CutToBack(const floodWinding_t& in, const vxPlane& plane, float* dists, float epsilon,
                      floodWinding_t& out) {
    const floodCutPlane_t cut(plane);
    const int numPoints = in.numPoints;
    dists[numPoints] = dists[0];
    const int maxPoints = numPoints + 4;
    int count = 0;
    int side = SideOf(dists[0], epsilon);
    for (int i = 0; i < numPoints; i++) {
        const int nextSide = SideOf(dists[i + 1], epsilon);
        if (side != PLANESIDE_BACK) {
            if (count >= maxPoints || count >= MAX_POINTS_ON_WINDING) {
                return false;  // past what a convex winding can give, or no room
            }
            out.points[count++] = in.points[i];
        }
        if (side != PLANESIDE_ON && nextSide != PLANESIDE_ON && nextSide != side) {
            if (count >= maxPoints || count >= MAX_POINTS_ON_WINDING) {
                return false;
            }
            const int next = i + 1 < numPoints ? i + 1 : 0;
            cut.SplitPoint(in.points[i], in.points[next], dists[i], dists[i + 1], out.points[count++]);
        }
        side = nextSide;
    }
    out.numPoints = count;
    return true;
}

// A box around everything a winding can be cut down to, so a plane it lies wholly on one side
// of is decided from the box alone. The slack covers the rounding of distances and split points,
// so a box decision is only taken where every point would have been decided the same way.
struct floodBox_t {
    enum side_t { CROSS, KEPT, CUT_AWAY };
    vxVec3 center;
    vxVec3 extents;
    float magnitude;  // what the rounding of a distance grows with

    explicit floodBox_t(const vxBounds& b)
        : center((b[0] + b[1]) * 0.5f),
          extents((b[1] - b[0]) * 0.5f),
          magnitude(fabsf(center.x) + fabsf(center.y) + fabsf(center.z) + extents.x + extents.y + extents.z) {}

    // KEPT when every point lies farther than epsilon in front of the plane (the plane changes
    // nothing), CUT_AWAY when none lies farther than epsilon (nothing is left).
    side_t Side(const vxPlane& plane, float epsilon) const {
        const float dist = plane.a * center.x + plane.b * center.y + plane.c * center.z + plane.d;
        const float reach = fabsf(plane.a) * extents.x + fabsf(plane.b) * extents.y + fabsf(plane.c) * extents.z +
                            1e-4f * (magnitude + fabsf(plane.d)) + 1e-3f;
        if (dist - reach > epsilon) {
            return KEPT;
        }
        if (dist + reach < epsilon) {
            return CUT_AWAY;
        }
        return CROSS;
    }
};

// Clips w to the back of each plane in turn (points within epsilon count as on a plane, and an
// edge only touching it keeps its points), cutting back and forth between w and scratch; the
// winding left, or null when nothing is. A cut that would overflow leaves the winding whole, as
// a fixed winding leaves it. Planes the box around w lies wholly on one side of are decided
// without touching the points.
static const floodWinding_t* ClipToPlanes(floodWinding_t& w, floodWinding_t& scratch, const vxPlane* planes,
                                          int numPlanes, float epsilon, const floodBox_t& box) {
    floodWinding_t* current = &w;
    floodWinding_t* other = &scratch;
    float dists[MAX_POINTS_ON_WINDING + 1];
    for (int i = 0; i < numPlanes; i++) {
        const vxPlane plane = -planes[i];
        const floodBox_t::side_t boxSide = box.Side(plane, epsilon);
        if (boxSide == floodBox_t::KEPT) {
            continue;
        }
        if (boxSide == floodBox_t::CUT_AWAY) {
            return nullptr;
        }
        const int numPoints = current->numPoints;
        // The extremes say whether any point is kept or cut away (a NaN distance is neither).
        float farthestKept = -std::numeric_limits<float>::infinity();
        float farthestCut = std::numeric_limits<float>::infinity();
        for (int j = 0; j < numPoints; j++) {
            const vxVec3& p = current->points[j];
            const float dist = plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d;
            dists[j] = dist;
            farthestKept = dist > farthestKept ? dist : farthestKept;
            farthestCut = dist < farthestCut ? dist : farthestCut;
        }
        if (!(farthestKept > epsilon)) {
            return nullptr;
        }
        if (farthestCut < -epsilon && CutToBack(*current, plane, dists, epsilon, *other)) {
            floodWinding_t* cutWinding = other;
            other = current;
            current = cutWinding;
        }
    }
    return current->numPoints > 0 ? current : nullptr;
}

static bool SideInChain(const areaPortal_t* side, const portalChain_t* chain) {
    for (const portalChain_t* c = chain; c; c = c->parent) {
        if (c->side == side) {
            return true;
        }
    }
    return false;
}

// The portal's winding clipped to the negative side of every plane of the chain; null when
// nothing is left or the winding is too big to clip.
static const floodWinding_t* ClipPortalToChain(const areaPortal_t* portal, const portalChain_t* chain,
                                               floodWinding_t& w, floodWinding_t& scratch) {
    if (!w.CopyFrom(*portal->winding)) {
        return nullptr;
    }
    return ClipToPlanes(w, scratch, chain->planes, chain->numPlanes, 0.0f, floodBox_t(portal->bounds));
}

// Exact axial normals, so planes built from axial portals compare and cull exactly.
static void SnapAxial(vxVec3& n) {
    // The other two axes of each axis, looked up: a modulo an edge showed in the flood's profile.
    static const int OTHER_AXES[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    for (int i = 0; i < 3; i++) {
        const int j = OTHER_AXES[i][0], k = OTHER_AXES[i][1];
        if (n[j] == 0.0f && n[k] == 0.0f) {
            n[i] = n[i] > 0.0f ? 1.0f : -1.0f;
            return;
        }
        if (fabsf(n[i]) == 1.0f) {
            n[j] = n[k] = 0.0f;
            return;
        }
    }
}

// The planes through the origin and each edge of the clipped winding, at most twenty.
static void ChainPlanesFromWinding(const floodWinding_t& w, const vxVec3& origin, portalChain_t& step) {
    step.numPlanes = 0;
    const int numPoints = w.numPoints;
    const int numEdges = numPoints < MAX_PORTAL_PLANES ? numPoints : MAX_PORTAL_PLANES;
    // Each point's offset from the origin, shared by the two edges through it.
    vxVec3 toPoints[MAX_PORTAL_PLANES + 1];
    const int numOffsets = numEdges < numPoints ? numEdges + 1 : numEdges;
    for (int i = 0; i < numOffsets; i++) {
        toPoints[i] = origin - w.points[i];
    }
    for (int i = 0; i < numEdges; i++) {
        const vxVec3& a = toPoints[i];
        const vxVec3& b = toPoints[i + 1 < numPoints ? i + 1 : 0];
        vxVec3 n = b.Cross(a);
        const float length = n.Length();
        if (length < 0.01f) {
            continue;
        }
        n *= 1.0f / length;
        SnapAxial(n);
        step.planes[step.numPlanes++] = vxPlane(n, -(n * origin));
    }
}

// The pixel rectangle of points seen by the current view: each point taken to normalised device
// coordinates as R_GlobalToNormalizedDeviceCoords does, inline for the flood's many points.
static vxScreenRect ScreenRectOfPoints(const vxVec3* points, int numPoints) {
    const viewDef_t* view = tr.viewDef;
    const float* m = view->worldEntity.modelViewMatrix;
    const float* p = view->projectionMatrix;
    const float width = static_cast<float>(view->viewport.x2 - view->viewport.x1);
    const float height = static_cast<float>(view->viewport.y2 - view->viewport.y1);
    vxScreenRect rect;
    rect.Clear();
    for (int i = 0; i < numPoints; i++) {
        const vxVec3& v = points[i];
        float eye[4];
        for (int j = 0; j < 4; j++) {
            eye[j] = m[j] * v.x + m[4 + j] * v.y + m[8 + j] * v.z + m[12 + j];
        }
        const float cx = eye[0] * p[0] + eye[1] * p[4] + eye[2] * p[8] + eye[3] * p[12];
        const float cy = eye[0] * p[1] + eye[1] * p[5] + eye[2] * p[9] + eye[3] * p[13];
        const float cw = eye[0] * p[3] + eye[1] * p[7] + eye[2] * p[11] + eye[3] * p[15];
        rect.AddPoint((cx / cw + 1.0f) * 0.5f * width, (cy / cw + 1.0f) * 0.5f * height);
    }
    rect.Expand();
    return rect;
}

// Whether widening a scissor by rect would leave it as it is.
static bool RectCovers(const vxScreenRect& scissor, const vxScreenRect& rect) {
    return rect.x1 >= scissor.x1 && rect.y1 >= scissor.y1 && rect.x2 <= scissor.x2 && rect.y2 <= scissor.y2;
}

void vxRenderWorldLocal::FloodViewThroughPortals() {
    viewDef_t* view = tr.viewDef;
    view->lightChain = nullptr;
    view->entityChain = nullptr;
    view->viewArea = r_usePortals.GetBool() ? PointInArea(view->areaOrigin) : -1;
    MarkReachableAreas();
    tr.viewCount++;
    view->areaVisited = static_cast<bool*>(R_FrameAllocCleared(numPortalAreas > 0 ? numPortalAreas : 1));
    const bool collectLights = !r_noLight.GetBool() && !simpleLightingMode;

    portalChain_t first = {};
    first.rect = view->scissor;
    first.numPlanes = 5;
    for (int i = 0; i < 5; i++) {
        first.planes[i] = view->frustumPlanes[i];
    }

    if (r_singleArea.GetBool()) {
        static int lastPrintedArea = 0;
        if (view->viewArea < 0) {
            return;
        }
        if (view->viewArea != lastPrintedArea) {
            lastPrintedArea = view->viewArea;
            common->Printf("entering portal area %i\n", view->viewArea);
        }
        worldAreas[view->viewArea].visitCount = tr.viewCount;
        view->areaVisited[view->viewArea] = true;
        CollectAreaEntities(view->viewArea, &first);
        if (collectLights) {
            CollectAreaLights(view->viewArea, &first);
        }
        return;
    }

    if (view->viewArea >= 0) {
        for (int i = 0; i < numPortalAreas; i++) {
            areaViewRects[i].Clear();
        }
        // One mark per portal side instead of a walk up the chain for every portal.
        byte* sidesInChain = static_cast<byte*>(R_FrameAllocCleared(numInterAreaPortals * 2 + 1));
        FloodViewIntoArea(view->viewArea, view->renderView.viewOrigin, &first, sidesInChain);
        return;
    }
    // Outside the world or without portals everything is seen through the whole view.
    for (int i = 0; i < numPortalAreas; i++) {
        areaViewRects[i] = view->scissor;
        worldAreas[i].visitCount = tr.viewCount;
        view->areaVisited[i] = true;
        CollectAreaEntities(i, &first);
        if (collectLights) {
            CollectAreaLights(i, &first);
        }
    }
}

// The index of a portal side among all sides, for per-side marks.
static int SideIndex(const areaPortal_t* side, const portalPair_t* pairs) {
    return static_cast<int>(side->pair - pairs) * 2 + (side->pair->sides[1] == side);
}

void vxRenderWorldLocal::FloodViewIntoArea(int areaNum, const vxVec3& origin, const portalChain_t* chain,
                                           byte* sidesInChain) {
    worldArea_t* area = &worldAreas[areaNum];
    area->visitCount = tr.viewCount;
    tr.viewDef->areaVisited[areaNum] = true;
    CollectAreaEntities(areaNum, chain);
    if (!r_noLight.GetBool() && !simpleLightingMode) {
        CollectAreaLights(areaNum, chain);
    }
    if (areaViewRects[areaNum].IsEmpty()) {
        areaViewRects[areaNum] = chain->rect;
    } else {
        areaViewRects[areaNum].Union(chain->rect);
    }

    for (const areaPortal_t* p = area->firstPortal; p; p = p->nextInArea) {
        if (p->pair->blockingMask & PS_BLOCK_VIEW) {
            continue;
        }
        const float d = p->plane.Distance(origin);
        const int sideIndex = SideIndex(p, portalPairs);
        if (d < PORTAL_BEHIND_EPSILON || sidesInChain[sideIndex]) {
            continue;
        }
        if (d < PORTAL_PASS_DISTANCE) {
            portalChain_t next = *chain;
            next.side = p;
            next.parent = chain;
            sidesInChain[sideIndex] = 1;
            FloodViewIntoArea(p->targetArea, origin, &next, sidesInChain);
            sidesInChain[sideIndex] = 0;
            continue;
        }
        floodWinding_t w, scratch;
        const floodWinding_t* seen = ClipPortalToChain(p, chain, w, scratch);
        if (!seen || PortalHiddenByFog(p)) {
            continue;
        }
        portalChain_t next;
        next.side = p;
        next.parent = chain;
        next.rect = ScreenRectOfPoints(seen->points, seen->numPoints);
        next.rect.Intersect(chain->rect);
        ChainPlanesFromWinding(*seen, origin, next);
        next.planes[next.numPlanes++] = p->plane;
        sidesInChain[sideIndex] = 1;
        FloodViewIntoArea(p->targetArea, origin, &next, sidesInChain);
        sidesInChain[sideIndex] = 0;
    }
}

vxScreenRect vxRenderWorldLocal::ScreenRectOfWinding(const vxWinding& w) const {
    const viewDef_t* view = tr.viewDef;
    const float width = static_cast<float>(view->viewport.x2 - view->viewport.x1);
    const float height = static_cast<float>(view->viewport.y2 - view->viewport.y1);
    vxScreenRect rect;
    rect.Clear();
    for (int i = 0; i < w.GetNumPoints(); i++) {
        vxVec3 ndc;
        R_GlobalToNormalizedDeviceCoords(PointOf(w[i]), ndc);
        rect.AddPoint((ndc.x + 1.0f) * 0.5f * width, (ndc.y + 1.0f) * 0.5f * height);
    }
    rect.Expand();
    return rect;
}

bool vxRenderWorldLocal::PortalHiddenByFog(const areaPortal_t* portal) const {
    const vxRenderLightLocal* fog = portal->pair->fogLight;
    if (!fog || !fog->lightShader || fog->lightShader->GetNumStages() == 0) {
        return false;
    }
    const vxMaterial* material = fog->lightShader;
    const viewDef_t* view = tr.viewDef;
    float* registers = static_cast<float*>(R_FrameAlloc(material->GetNumRegisters() * static_cast<int>(sizeof(float))));
    R_EvaluateExpression(material, registers, fog->parms.shaderParms, view->shaderTime, view->renderView.shaderParms,
                         nullptr);
    const float a = registers[material->GetStage(0)->color[3]];
    const float k = a > 1.0f ? -0.5f / a : -0.001f;
    const float* m = view->worldEntity.modelViewMatrix;
    const vxWinding& w = *portal->winding;
    for (int i = 0; i < w.GetNumPoints(); i++) {
        const float depth = k * (m[2] * w[i].x + m[6] * w[i].y + m[10] * w[i].z + m[14]);
        if (depth < 0.5f) {
            return false;
        }
    }
    return true;
}

void vxRenderWorldLocal::CollectAreaEntities(int areaNum, const portalChain_t* chain) {
    const viewDef_t* view = tr.viewDef;
    const int single = r_singleEntity.GetInteger();
    const bool suppress = !r_skipSuppress.GetBool();
    const bool useCulling = r_useEntityCulling.GetBool();
    const areaReference_t* head = &worldAreas[areaNum].entityRefs;
    for (const areaReference_t* ref = head->areaNext; ref != head; ref = ref->areaNext) {
        vxRenderEntityLocal* def = ref->entity;
        if (single >= 0 && def->index != single) {
            continue;
        }
        if (def->decals) {
            R_DropFadedDecals(def, view->renderView.time);
        }
        const int viewId = view->renderView.viewId;
        if (suppress && ((def->parms.suppressSurfaceInViewId && def->parms.suppressSurfaceInViewId == viewId) ||
                         (def->parms.allowSurfaceInViewId && def->parms.allowSurfaceInViewId != viewId))) {
            continue;
        }
        // Seen already through a rectangle that covers this one: the cull could add nothing.
        if (def->viewCount == tr.viewCount && RectCovers(def->viewEntity->scissor, chain->rect)) {
            continue;
        }
        if (useCulling) {
            if (def->cullBoxViewCount != tr.viewCount) {
                R_PlaceCullBox(def->referenceBounds, def->modelMatrix, def->cullBox);
                def->cullBoxViewCount = tr.viewCount;
            }
            if (R_CullPlacedBox(def->cullBox, chain->numPlanes, chain->planes)) {
                continue;
            }
        }
        viewEntity_t* vEnt = R_GetViewEntity(def);
        vEnt->scissor.Union(chain->rect);
    }
}

void vxRenderWorldLocal::CollectAreaLights(int areaNum, const portalChain_t* chain) {
    const viewDef_t* view = tr.viewDef;
    const int single = r_singleLight.GetInteger();
    const areaReference_t* head = &worldAreas[areaNum].lightRefs;
    for (const areaReference_t* ref = head->areaNext; ref != head; ref = ref->areaNext) {
        vxRenderLightLocal* light = ref->light;
        if (single >= 0 && light->index != single) {
            continue;
        }
        // Seen already through a rectangle that covers this one: the light's culls, the costliest
        // test of the flood, could add nothing.
        if (light->viewCount == tr.viewCount && RectCovers(light->viewLight->scissor, chain->rect)) {
            continue;
        }
        // A shadowing light in an area the view cannot reach casts nothing the view sees.
        // The reachable test first: it is the cheap one, and with open portals it passes almost always.
        if (light->areaNum != -1 && !view->areaReachable[light->areaNum] && !backEndChosen &&
            r_useLightCulling.GetInteger() > 2 && !light->parms.noShadows && light->lightShader &&
            R_LightMaterialCastsShadows(light->lightShader)) {
            continue;
        }
        if (LightOutsidePortalPlanes(light, chain)) {
            continue;
        }
        viewLight_t* vLight = R_GetViewLight(light);
        vLight->scissor.Union(chain->rect);
    }
}

// The bounds of every face of the light's volume: its surface's, which is built from the faces.
static vxBounds LightVolumeBounds(const vxRenderLightLocal* light) {
    if (light->frustumTris) {
        return light->frustumTris->bounds;
    }
    vxBounds bounds;
    bounds.Clear();
    for (const vxWinding* w : light->frustumWindings) {
        for (int i = 0; w && i < w->GetNumPoints(); i++) {
            bounds.AddPoint(PointOf((*w)[i]));
        }
    }
    return bounds;
}

bool vxRenderWorldLocal::LightOutsidePortalPlanes(vxRenderLightLocal* light, const portalChain_t* chain) const {
    const int mode = r_useLightCulling.GetInteger();
    const int numPlanes = chain->numPlanes - 1;
    if (mode == 0) {
        return false;
    }
    if (mode == 1) {
        const triSurf_t* tris = light->frustumTris;
        if (!tris) {
            return false;
        }
        for (int i = 0; i < numPlanes; i++) {
            int j = 0;
            while (j < tris->numVerts && chain->planes[i].Distance(tris->verts[j].position) >= 0.0f) {
                j++;
            }
            if (j == tris->numVerts) {
                tr.pc[PC_BOX_OUT]++;
                return true;
            }
        }
        return false;
    }
    // The planes the whole volume crosses are the only ones a face can be cut by; one the volume
    // lies wholly outside of hides every face.
    const floodBox_t volume(LightVolumeBounds(light));
    vxPlane crossing[MAX_PORTAL_PLANES + 1];
    int numCrossing = 0;
    for (int i = 0; i < numPlanes; i++) {
        const floodBox_t::side_t side = volume.Side(-chain->planes[i], LIGHT_FACE_EPSILON);
        if (side == floodBox_t::CUT_AWAY) {
            return true;
        }
        if (side == floodBox_t::CROSS) {
            crossing[numCrossing++] = chain->planes[i];
        }
    }
    const vxVec3& viewOrigin = tr.viewDef->renderView.viewOrigin;
    // Each face is clipped on its own, so the order they are tried in changes only the time:
    // the face that showed the light last is tried first, as it most often shows it again.
    const int firstFace = light->lastSeenFace;
    for (int k = 0; k < 6; k++) {
        const int i = firstFace + k < 6 ? firstFace + k : firstFace + k - 6;
        if (light->frustum[i].Distance(viewOrigin) >= 0.0f || !light->frustumWindings[i]) {
            continue;
        }
        floodWinding_t w, scratch;
        if (!w.CopyFrom(*light->frustumWindings[i])) {
            continue;
        }
        if (ClipToPlanes(w, scratch, crossing, numCrossing, LIGHT_FACE_EPSILON, volume)) {
            light->lastSeenFace = i;
            return false;
        }
    }
    return true;
}

void vxRenderWorldLocal::MarkReachableAreas() {
    viewDef_t* view = tr.viewDef;
    view->areaReachable = static_cast<bool*>(R_FrameAlloc(numPortalAreas > 0 ? numPortalAreas : 1));
    if (view->viewArea == -1) {
        for (int i = 0; i < numPortalAreas; i++) {
            view->areaReachable[i] = true;
        }
        return;
    }
    // The connection stamps already name each group of areas that open portals join, and stay
    // current as portals open and close: no walk through the portals for every view.
    static_assert(PS_BLOCK_VIEW == 1 << 0, "the view's connection stamps are the first");
    const int viewGroup = worldAreas[view->viewArea].connectionStamps[0];
    for (int i = 0; i < numPortalAreas; i++) {
        view->areaReachable[i] = worldAreas[i].connectionStamps[0] == viewGroup;
    }
}

void vxRenderWorldLocal::FloodLightFromOrigin(vxRenderLightLocal* light) {
    if (light->areaNum == -1) {
        return;
    }
    portalChain_t first = {};
    first.numPlanes = 6;
    for (int i = 0; i < 6; i++) {
        first.planes[i] = light->frustum[i];
    }
    FloodLightIntoArea(light, light->areaNum, &first);
}

void vxRenderWorldLocal::FloodLightIntoArea(vxRenderLightLocal* light, int areaNum, const portalChain_t* chain) {
    worldArea_t* area = &worldAreas[areaNum];
    AddLightRefToArea(light, area);
    for (const areaPortal_t* p = area->firstPortal; p; p = p->nextInArea) {
        const float d = p->plane.Distance(light->globalLightOrigin);
        if (d < PORTAL_BEHIND_EPSILON || SideInChain(p, chain)) {
            continue;
        }
        if (d < PORTAL_PASS_DISTANCE) {
            portalChain_t next = *chain;
            next.side = p;
            next.parent = chain;
            FloodLightIntoArea(light, p->targetArea, &next);
            continue;
        }
        floodWinding_t w, scratch;
        const floodWinding_t* seen = ClipPortalToChain(p, chain, w, scratch);
        if (!seen) {
            continue;
        }
        // Whatever back end is chosen: a light stopped here would never reach the areas behind
        // its portals, precomputed shadow or not.
        portalChain_t next;
        next.side = p;
        next.parent = chain;
        next.rect.Clear();
        ChainPlanesFromWinding(*seen, light->globalLightOrigin, next);
        FloodLightIntoArea(light, p->targetArea, &next);
    }
}

static bool AreaInList(const areaNumRef_t* list, int areaNum) {
    for (; list; list = list->next) {
        if (list->areaNum == areaNum) {
            return true;
        }
    }
    return false;
}

areaNumRef_t* vxRenderWorldLocal::AreasSeenByFrustum(const vxFrustum& frustum, areaNumRef_t* areas) {
    const vxBounds bounds(vxVec3(frustum.GetNearDistance(), -1.0f, -1.0f),
                          vxVec3(frustum.GetFarDistance(), 1.0f, 1.0f));
    for (areaNumRef_t* ref = areas; ref; ref = ref->next) {
        areas = AreasSeenByFrustumFrom(frustum, ref->areaNum, bounds, areas);
    }
    return areas;
}

areaNumRef_t* vxRenderWorldLocal::AreasSeenByFrustumFrom(const vxFrustum& frustum, int areaNum, const vxBounds& bounds,
                                                         areaNumRef_t* areas) {
    for (const areaPortal_t* p = worldAreas[areaNum].firstPortal; p; p = p->nextInArea) {
        if (AreaInList(areas, p->targetArea)) {
            continue;
        }
        if (p->plane.Distance(frustum.GetOrigin()) < PORTAL_BEHIND_EPSILON) {
            continue;
        }
        if (frustum.PlaneSide(p->plane, 0.0f) != PLANESIDE_CROSS) {
            continue;
        }
        vxBounds newBounds;
        if (!frustum.ProjectionBoundsOfWinding(*p->winding, newBounds)) {
            continue;
        }
        for (int i = 0; i < 3; i++) {
            newBounds[0][i] = newBounds[0][i] > bounds[0][i] ? newBounds[0][i] : bounds[0][i];
            newBounds[1][i] = newBounds[1][i] < bounds[1][i] ? newBounds[1][i] : bounds[1][i];
        }
        if (newBounds[0][0] > newBounds[1][0] || newBounds[0][1] > newBounds[1][1] ||
            newBounds[0][2] > newBounds[1][2]) {
            continue;
        }
        newBounds[1][0] = frustum.GetFarDistance();
        areaNumRef_t* ref = areaNumRefAllocator.Alloc();
        ref->areaNum = p->targetArea;
        ref->next = areas;
        areas = ref;
        areas = AreasSeenByFrustumFrom(frustum, p->targetArea, newBounds, areas);
    }
    return areas;
}
