// The view front end: view matrices, frustum, projection, surface order, and the transform and
// culling routines of the front end.
#include "renderer/world/ViewDef.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/geometry/Winding.h"
#include "core/lib/Color.h"
#include "core/lib/List.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "renderer/backend/RenderMatrix.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/EntityFrontEnd.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/Subview.h"

// Turns a viewDef_t into a sorted list of surfaces and a draw command. R_RenderOneView drives it:
// it makes the view current in tr.viewDef, builds matrices and frustum, floods the world, tightens
// the frustum, adds lights and entities, sorts, and renders subviews, which can call it again for
// nested views. Helpers such as R_ScreenRectFromNDCBounds read tr.viewDef, so they answer for
// whichever view is current. Model matrices hold their columns one after the other with the
// translation in elements 12 to 14, and culling planes face outward: a positive distance is
// outside.
const float flipMatrix[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};

void vxScreenRect::AddPoint(float x, float y) {
    const int ix = vxMath::FloatToIntSat(x);
    const int iy = vxMath::FloatToIntSat(y);
    if (ix < x1) {
        x1 = static_cast<int16_t>(ix);
    }
    if (ix > x2) {
        x2 = static_cast<int16_t>(ix);
    }
    if (iy < y1) {
        y1 = static_cast<int16_t>(iy);
    }
    if (iy > y2) {
        y2 = static_cast<int16_t>(iy);
    }
}

// Disjoint rectangles come out inverted: x ranges 10..50 and 60..80 give x1 = 60 and x2 = 50. The
// depth limits are left as they were.
void vxScreenRect::Intersect(const vxScreenRect& rect) {
    x1 = rect.x1 > x1 ? rect.x1 : x1;
    y1 = rect.y1 > y1 ? rect.y1 : y1;
    x2 = rect.x2 < x2 ? rect.x2 : x2;
    y2 = rect.y2 < y2 ? rect.y2 : y2;
}

void vxScreenRect::Union(const vxScreenRect& rect) {
    x1 = rect.x1 < x1 ? rect.x1 : x1;
    y1 = rect.y1 < y1 ? rect.y1 : y1;
    x2 = rect.x2 > x2 ? rect.x2 : x2;
    y2 = rect.y2 > y2 ? rect.y2 : y2;
}

// Shared by the frustum and the projection so that both use the same near distance. With r_znear
// at 3, cramZNear gives 0.75.
static float ZNear(const viewDef_t* view) {
    const float zNear = r_znear.GetFloat();
    return view->renderView.cramZNear ? zNear * 0.25f : zNear;
}

void R_BuildViewMatrix(viewDef_t* view) {
    viewEntity_t* world = &view->worldEntity;
    // Wipes the whole entity, mvpMatrix included, so R_RenderOneView fills that one after this
    // call.
    memset(world, 0, sizeof(*world));
    // Three ones: the world entity's model matrix is only ever read for its rotation.
    world->modelMatrix[0] = 1.0f;
    world->modelMatrix[5] = 1.0f;
    world->modelMatrix[10] = 1.0f;

    const vxVec3& o = view->renderView.viewOrigin;
    const vxMat3& axis = view->renderView.viewAxis;
    float viewer[16];
    for (int row = 0; row < 3; row++) {
        viewer[row + 0] = axis[row].x;
        viewer[row + 4] = axis[row].y;
        viewer[row + 8] = axis[row].z;
        // Dotting the origin with the axis puts the eye at zero. For a viewer at (100, 0, 0)
        // looking along +x, the point (150, 0, 0) lies 150 - 100 = 50 ahead.
        viewer[row + 12] = -(o * axis[row]);
    }
    viewer[3] = viewer[7] = viewer[11] = 0.0f;
    viewer[15] = 1.0f;
    // The view axes run forward, left, up; the flip turns them into right, up, backward. A point
    // 50 ahead ends at eye z = -50, which is why later code negates distances.
    R_MatrixMultiply(viewer, flipMatrix, world->modelViewMatrix);
}

void R_BuildViewFrustum(viewDef_t* view) {
    const vxVec3& o = view->renderView.viewOrigin;
    const vxMat3& axis = view->renderView.viewAxis;
    const float h = view->renderView.fov_x * vxMath::Pi / 180.0f * 0.5f;
    const float v = view->renderView.fov_y * vxMath::Pi / 180.0f * 0.5f;
    const float sh = std::sin(h), ch = std::cos(h);
    const float sv = std::sin(v), cv = std::cos(v);

    vxPlane* planes = view->frustumPlanes;
    // Side planes at the half angle with outward normals. At fov_x 90 a point 100 ahead and 150 to
    // the right has distance 0.707 * (150 - 100) = 35 from plane 0 and is outside; a point 100
    // straight ahead has -71.
    planes[0].SetNormal(-(axis[0] * sh + axis[1] * ch));
    planes[1].SetNormal(-(axis[0] * sh - axis[1] * ch));
    planes[2].SetNormal(-(axis[0] * sv + axis[2] * cv));
    planes[3].SetNormal(-(axis[0] * sv - axis[2] * cv));
    // The fifth plane faces backward and, like the sides, passes through the eye, not through the
    // near plane.
    planes[4].SetNormal(-axis[0]);
    for (int i = 0; i < 5; i++) {
        planes[i].FitThroughPoint(o);
    }

    view->frustum.SetOrigin(o);
    view->frustum.SetAxis(axis);
    view->frustum.SetSize(ZNear(view), VIEW_FRUSTUM_FAR, VIEW_FRUSTUM_FAR * std::tan(h),
                          VIEW_FRUSTUM_FAR * std::tan(v));
}

// The jitter's own generator: seed * 69069 + 1, starting from 0.
static float JitterRandom() {
    static uint32_t seed = 0;
    seed = seed * 69069u + 1u;
    // The low 15 bits give a value from 0 up to but not including 1. The first two calls return 1
    // / 32768 and 3534 / 32768, and later views continue the same sequence.
    return static_cast<float>(seed & 0x7fff) / 32768.0f;
}

void R_BuildProjectionMatrix(viewDef_t* view) {
    float jx = 0.0f, jy = 0.0f;
    if (r_jitter.GetBool()) {
        jx = JitterRandom();
        jy = JitterRandom();
    }
    const float zNear = ZNear(view);
    const float ymax = zNear * std::tan(view->renderView.fov_y * vxMath::Pi / 360.0f);
    const float xmax = zNear * std::tan(view->renderView.fov_x * vxMath::Pi / 360.0f);
    const float width = 2.0f * xmax;
    const float height = 2.0f * ymax;
    // Scales the jitter to less than one pixel on the near plane; the viewport edges are
    // inclusive, hence the + 1. With 1280 pixels and a random 0.5, m[8] becomes 2 * 0.5 / 1280,
    // half a pixel in a clip range two units wide.
    jx = jx * width / static_cast<float>(view->viewport.x2 - view->viewport.x1 + 1);
    jy = jy * height / static_cast<float>(view->viewport.y2 - view->viewport.y1 + 1);

    float* m = view->projectionMatrix;
    for (int i = 0; i < 16; i++) {
        m[i] = 0.0f;
    }
    m[0] = 2.0f * zNear / width;
    m[5] = 2.0f * zNear / height;
    m[8] = 2.0f * jx / width;
    m[9] = 2.0f * jy / height;
    // Clip w becomes minus eye z, the distance ahead of the eye; points behind it get a negative
    // w.
    m[11] = -1.0f;
    // The finite far plane needs a chosen back end and r_useInfiniteFarZ off; it maps the near
    // distance to -1 and VIEW_FAR_PLANE to 1.
    if (backEndChosen && !r_useInfiniteFarZ.GetBool()) {
        m[10] = -(zNear + VIEW_FAR_PLANE) / (VIEW_FAR_PLANE - zNear);
        m[14] = -(2.0f * VIEW_FAR_PLANE * zNear) / (VIEW_FAR_PLANE - zNear);
    } else {
        // Not -1: points at infinity would land exactly on the far clip boundary.
        m[10] = -0.999f;
        m[14] = -2.0f * zNear;
    }
}

// A qsort-style comparator: the elements are pointers, so a and b point to pointers. Comparing
// instead of subtracting keeps close keys apart, as a difference of 0.5 would truncate to 0 in an
// int.
int R_CompareDrawSurfSort(const void* a, const void* b) {
    const float sa = (*static_cast<const drawSurf_t* const*>(a))->sort;
    const float sb = (*static_cast<const drawSurf_t* const*>(b))->sort;
    if (sa < sb) {
        return -1;
    }
    if (sa > sb) {
        return 1;
    }
    return 0;
}

namespace {

// A key in the high half and the surface's index in the low one: equal keys keep their order.
typedef uint64_t sortEntry_t;

// Long lists are radix sorted; shorter ones merge sorted, where summing the
// digit counts would cost more than the moves.
const int SORT_RADIX_LIST = 1024;
const int SORT_MERGE_RUN = 16;
// Below this an insertion sort beats building the entries.
const int SORT_INSERTION_LIMIT = 48;

// Unsigned integers that order as the floats do: negatives flipped whole, positives with the
// sign bit raised.
inline uint32_t SortKeyBits(float f) {
    uint32_t u;
    memcpy(&u, &f, sizeof(u));
    // 1.0 (0x3F800000) becomes 0xBF800000 and -1.0 (0xBF800000) becomes 0x407FFFFF, so -1.0 sorts
    // first. Flipping the whole word also reverses the order among negatives, putting -2.0
    // (0x3FFFFFFF) below -1.0.
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

void InsertionSortDrawSurfs(drawSurf_t** surfaces, int numSurfaces) {
    for (int i = 1; i < numSurfaces; i++) {
        drawSurf_t* surf = surfaces[i];
        const float key = surf->sort;
        int j = i;
        // The strict comparison stops at equal keys, which keeps surfaces with the same sort value
        // in the order they were added.
        for (; j > 0 && surfaces[j - 1]->sort > key; j--) {
            surfaces[j] = surfaces[j - 1];
        }
        surfaces[j] = surf;
    }
}

void InsertionSortEntries(sortEntry_t* entries, int count) {
    for (int i = 1; i < count; i++) {
        const sortEntry_t entry = entries[i];
        int j = i;
        for (; j > 0 && entries[j - 1] > entry; j--) {
            entries[j] = entries[j - 1];
        }
        entries[j] = entry;
    }
}

// Bottom-up: sorted runs, then merges of neighbouring runs; returns the buffer holding the result.
sortEntry_t* MergeSortEntries(sortEntry_t* from, sortEntry_t* to, int count) {
    for (int start = 0; start < count; start += SORT_MERGE_RUN) {
        InsertionSortEntries(from + start, count - start < SORT_MERGE_RUN ? count - start : SORT_MERGE_RUN);
    }
    for (int width = SORT_MERGE_RUN; width < count; width *= 2) {
        for (int start = 0; start < count; start += 2 * width) {
            // Clamping to count handles a run without a partner: it is simply copied, which is
            // needed because the other buffer must hold the full list before the swap.
            const int mid = start + width < count ? start + width : count;
            const int end = start + 2 * width < count ? start + 2 * width : count;
            int a = start, b = mid, out = start;
            while (a < mid && b < end) {
                to[out++] = from[b] < from[a] ? from[b++] : from[a++];
            }
            while (a < mid) {
                to[out++] = from[a++];
            }
            while (b < end) {
                to[out++] = from[b++];
            }
        }
        // The buffers trade roles after a full pass, so the result may end in either one and the
        // caller must use the returned pointer.
        sortEntry_t* swap = from;
        from = to;
        to = swap;
    }
    return from;
}

// Three passes of 11 bits over the key half; the scatter is stable, so the indexes stay in order.
sortEntry_t* RadixSortEntries(sortEntry_t* from, sortEntry_t* to, int count) {
    const int bits = 11;
    const uint32_t mask = (1u << bits) - 1u;
    uint32_t counts[3][1 << 11];
    memset(counts, 0, sizeof(counts));
    // The three histograms come from one read: the passes reorder the entries but never change how
    // many share a digit.
    for (int i = 0; i < count; i++) {
        const uint32_t key = static_cast<uint32_t>(from[i] >> 32);
        counts[0][key & mask]++;
        counts[1][(key >> bits) & mask]++;
        counts[2][key >> (2 * bits)]++;
    }
    for (int pass = 0; pass < 3; pass++) {
        const int shift = 32 + pass * bits;
        uint32_t* digitCount = counts[pass];
        // Every key shares this digit: the pass would move nothing.
        if (digitCount[(from[0] >> shift) & mask] == static_cast<uint32_t>(count)) {
            // No entries moved, so the swap is skipped too and from still names the current data.
            continue;
        }
        uint32_t sum = 0;
        for (uint32_t d = 0; d <= mask; d++) {
            const uint32_t c = digitCount[d];
            // Counts become start positions: 2, 0, 3 turns into 0, 2, 2.
            digitCount[d] = sum;
            sum += c;
        }
        for (int i = 0; i < count; i++) {
            // Reading front to back keeps equal digits in order; without that a later pass would
            // undo the earlier ones.
            to[digitCount[(from[i] >> shift) & mask]++] = from[i];
        }
        sortEntry_t* swap = from;
        from = to;
        to = swap;
    }
    return from;
}

}  // namespace

int R_SortDrawSurfsScratchBytes(int numSurfaces) {
    // Must match the layout R_SortDrawSurfs carves out: two entry buffers, then the pointer copy.
    // With 8-byte pointers that is 24 bytes a surface.
    return numSurfaces * static_cast<int>(2 * sizeof(sortEntry_t) + sizeof(drawSurf_t*));
}

// Sorts ascending and stable. Up to 48 surfaces take the insertion sort, which leaves scratch
// alone, 49 to 1023 the merge sort and 1024 or more the radix sort. For the last two, scratch must
// hold R_SortDrawSurfsScratchBytes and be aligned for 64-bit entries.
void R_SortDrawSurfs(drawSurf_t** surfaces, int numSurfaces, void* scratch) {
    if (numSurfaces <= SORT_INSERTION_LIMIT) {
        InsertionSortDrawSurfs(surfaces, numSurfaces);
        return;
    }
    // The keys are read once from the surfaces; the pointers wait in scratch.
    sortEntry_t* entries = static_cast<sortEntry_t*>(scratch);
    drawSurf_t** original = reinterpret_cast<drawSurf_t**>(entries + 2 * numSurfaces);
    for (int i = 0; i < numSurfaces; i++) {
        original[i] = surfaces[i];
        entries[i] = (static_cast<uint64_t>(SortKeyBits(surfaces[i]->sort)) << 32) | static_cast<uint32_t>(i);
    }
    const sortEntry_t* sorted = numSurfaces >= SORT_RADIX_LIST
                                    ? RadixSortEntries(entries, entries + numSurfaces, numSurfaces)
                                    : MergeSortEntries(entries, entries + numSurfaces, numSurfaces);
    for (int i = 0; i < numSurfaces; i++) {
        // The cast keeps the low half, the original index. Reading from the copy is needed because
        // surfaces is being overwritten.
        surfaces[i] = original[static_cast<uint32_t>(sorted[i])];
    }
}

// Pulls the far plane in to what the view's lights and entities reach.
static void ConstrainViewFrustum(viewDef_t* view) {
    vxBounds bounds;
    bounds.Clear();
    for (const viewLight_t* vLight = view->lightChain; vLight; vLight = vLight->next) {
        if (vLight->light->frustumTris) {
            bounds.AddBounds(vLight->light->frustumTris->bounds);
        }
    }
    // World bounds: far entities must stay inside the frustum the interactions are culled by.
    for (const viewEntity_t* vEntity = view->entityChain; vEntity; vEntity = vEntity->next) {
        const vxRenderEntityLocal* def = vEntity->entity;
        // Inverted reference bounds are empty; transforming them would add a meaningless box.
        if (def->referenceBounds[0][0] <= def->referenceBounds[1][0]) {
            vxBounds world;
            world.FromTransformedBounds(def->referenceBounds, def->parms.origin, def->parms.axis);
            bounds.AddBounds(world);
        }
    }
    if (bounds[0][0] <= bounds[1][0]) {
        view->frustum.FitFarToBounds(bounds);
    }
    if (r_useFrustumFarDistance.GetFloat() > 0.0f) {
        const float oldFar = view->frustum.GetFarDistance();
        const float newFar = r_useFrustumFarDistance.GetFloat();
        // Left and up scale with the distance so that the angles stay the same: going from far
        // 1000 with left 800 to far 500 gives left 400.
        view->frustum.SetSize(view->frustum.GetNearDistance(), newFar, view->frustum.GetLeft() * newFar / oldFar,
                              view->frustum.GetUp() * newFar / oldFar);
    }
}

void R_RenderOneView(viewDef_t* view) {
    if (view->renderView.width < 1 || view->renderView.height < 1) {
        return;
    }
    tr.sortOffset = 0.0f;
    tr.viewCount++;
    // Kept on the stack because subviews nest: the parent's surface loop in R_GenerateSubViews
    // reads tr.viewDef again after a nested call returns.
    viewDef_t* oldView = tr.viewDef;
    tr.viewDef = view;

    R_BuildViewMatrix(view);
    R_BuildViewFrustum(view);
    R_BuildProjectionMatrix(view);
    if (r_useShadowMapping.GetBool()) {
        float projection[16], modelView[16];
        R_TransposeMatrix(view->projectionMatrix, projection);
        R_TransposeMatrix(view->worldEntity.modelViewMatrix, modelView);
        R_MatrixMultiply(projection, modelView, view->worldEntity.mvpMatrix);
    }
    if (view->world) {
        view->world->FloodViewThroughPortals();
    }
    ConstrainViewFrustum(view);
    R_AddLightSurfaces();
    R_AddEntityDrawSurfaces();
    R_RemoveUnusedViewLights();
    // Sorting waits until the list is complete and precedes the subviews, which walk it in sorted
    // order. The scratch is frame memory and is not freed here.
    if (view->numSurfaces > 1) {
        void* scratch = R_FrameAlloc(R_SortDrawSurfsScratchBytes(view->numSurfaces));
        R_SortDrawSurfs(view->surfaces, view->numSurfaces, scratch);
    }
    // Mirrors and render maps are drawn first; with r_subviewOnly the view showing them is not.
    if (!R_GenerateSubViews() || !r_subviewOnly.GetBool()) {
        if (R_DemoOut()) {
            R_WriteDemoDefUpdates(view);
        }
        // Added after the nested views have gone through this function, so their commands come
        // ahead of the view that shows them.
        R_AddDrawViewCommand(view);
    }
    tr.viewDef = oldView;
}

// Takes x as distance ahead, y growing to the left and z growing up. Screen x grows to the right,
// so y is negated and its limits swap: with w = 640, y from 0 to 0.5 gives x1 = 160 and x2 = 320,
// left of the middle. The result is relative to the viewport's corner.
vxScreenRect R_ScreenRectFromNDCBounds(const vxBounds& bounds) {
    const viewDef_t* view = tr.viewDef;
    const float w = static_cast<float>(view->viewport.x2 - view->viewport.x1);
    const float h = static_cast<float>(view->viewport.y2 - view->viewport.y1);
    vxScreenRect rect;
    rect.x1 = static_cast<int16_t>(vxMath::FloatToIntSat((1.0f - bounds[1].y) * 0.5f * w));
    rect.x2 = static_cast<int16_t>(vxMath::FloatToIntSat((1.0f - bounds[0].y) * 0.5f * w));
    rect.y1 = static_cast<int16_t>(vxMath::FloatToIntSat((1.0f + bounds[0].z) * 0.5f * h));
    rect.y2 = static_cast<int16_t>(vxMath::FloatToIntSat((1.0f + bounds[1].z) * 0.5f * h));
    rect.zmin = 0.0f;
    rect.zmax = 1.0f;
    if (r_useDepthBoundsTest.GetBool()) {
        R_EyeDepthToWindowDepth(-bounds[0].x, view->projectionMatrix, rect.zmin);
        R_EyeDepthToWindowDepth(-bounds[1].x, view->projectionMatrix, rect.zmax);
    }
    return rect;
}

// The axis rows become the matrix columns, so m[0] to m[2] is the local x direction in world
// space.
void R_AxisToModelMatrix(const vxMat3& axis, const vxVec3& origin, float m[16]) {
    for (int row = 0; row < 3; row++) {
        m[row * 4 + 0] = axis[row].x;
        m[row * 4 + 1] = axis[row].y;
        m[row * 4 + 2] = axis[row].z;
        m[row * 4 + 3] = 0.0f;
    }
    m[12] = origin.x;
    m[13] = origin.y;
    m[14] = origin.z;
    m[15] = 1.0f;
}

void R_LocalPointToGlobal(const float m[16], const vxVec3& in, vxVec3& out) {
    out.x = m[0] * in.x + m[4] * in.y + m[8] * in.z + m[12];
    out.y = m[1] * in.x + m[5] * in.y + m[9] * in.z + m[13];
    out.z = m[2] * in.x + m[6] * in.y + m[10] * in.z + m[14];
}

// Undoes R_LocalPointToGlobal by subtracting the origin and multiplying by the transposed
// rotation, which is the inverse only for an unscaled orthogonal axis. With origin (10, 0, 0) and
// local x along world y, local (2, 0, 0) is global (10, 2, 0), and d = (0, 2, 0) dots back to x =
// 2.
void R_GlobalPointToLocal(const float m[16], const vxVec3& in, vxVec3& out) {
    const vxVec3 d(in.x - m[12], in.y - m[13], in.z - m[14]);
    out.x = d.x * m[0] + d.y * m[1] + d.z * m[2];
    out.y = d.x * m[4] + d.y * m[5] + d.z * m[6];
    out.z = d.x * m[8] + d.y * m[9] + d.z * m[10];
}

void R_LocalVectorToGlobal(const float m[16], const vxVec3& in, vxVec3& out) {
    out.x = m[0] * in.x + m[4] * in.y + m[8] * in.z;
    out.y = m[1] * in.x + m[5] * in.y + m[9] * in.z;
    out.z = m[2] * in.x + m[6] * in.y + m[10] * in.z;
}

void R_GlobalVectorToLocal(const float m[16], const vxVec3& in, vxVec3& out) {
    out.x = in.x * m[0] + in.y * m[1] + in.z * m[2];
    out.y = in.x * m[4] + in.y * m[5] + in.z * m[6];
    out.z = in.x * m[8] + in.y * m[9] + in.z * m[10];
}

void R_GlobalPlaneToLocal(const float m[16], const vxPlane& in, vxPlane& out) {
    vxVec3 normal;
    R_GlobalVectorToLocal(m, in.Normal(), normal);
    out.SetNormal(normal);
    // The distance term absorbs the origin: the plane x = 50, stored as (1, 0, 0, -50), gets -50 +
    // 40 = -10 for an unrotated entity at x = 40, which is local x = 10.
    out[3] = in[3] + m[12] * in[0] + m[13] * in[1] + m[14] * in[2];
}

void R_LocalPlaneToGlobal(const float m[16], const vxPlane& in, vxPlane& out) {
    vxVec3 normal;
    R_LocalVectorToGlobal(m, in.Normal(), normal);
    out.SetNormal(normal);
    out[3] = in[3] - (m[12] * normal.x + m[13] * normal.y + m[14] * normal.z);
}

void R_TransformPoint4(const float m[16], const vxVec3& in, float out[4]) {
    for (int i = 0; i < 4; i++) {
        out[i] = m[i] * in.x + m[4 + i] * in.y + m[8 + i] * in.z + m[12 + i];
    }
}

// eye is an output as well as the middle step. dst is not divided by w, so callers can compare
// against w before any division, as R_SurfaceNdcBounds does.
void R_ModelToClip(const vxVec3& point, const float modelView[16], const float projection[16], float eye[4],
                   float dst[4]) {
    R_TransformPoint4(modelView, point, eye);
    for (int i = 0; i < 4; i++) {
        dst[i] = eye[0] * projection[i] + eye[1] * projection[4 + i] + eye[2] * projection[8 + i] +
                 eye[3] * projection[12 + i];
    }
}

void R_DivideByW(const float in[4], vxVec3& out) {
    const float invW = 1.0f / in[3];
    out.Set(in[0] * invW, in[1] * invW, in[2] * invW);
}

void R_EyeDepthToWindowDepth(float z, const float p[16], float& windowDepth) {
    const float clipZ = z * p[10] + p[14];
    const float clipW = z * p[11] + p[15];
    // A w of 0 or less is at or behind the eye and gives depth 0. With the infinite matrix and a
    // near distance of 3, z = -6 gives clipZ = 5.994 - 6 = -0.006 over w = 6, so about 0.4995.
    windowDepth = clipW <= 0.0f ? 0.0f : (clipZ / clipW) * 0.5f + 0.5f;
}

void R_GlobalToNormalizedDeviceCoords(const vxVec3& global, vxVec3& ndc) {
    const viewDef_t* view = tr.viewDef ? tr.viewDef : tr.primaryView;
    float eye[4], clip[4];
    R_ModelToClip(global, view->worldEntity.modelViewMatrix, view->projectionMatrix, eye, clip);
    // Depth is mapped to 0..1 while x and y stay in -1..1.
    ndc.Set(clip[0] / clip[3], clip[1] / clip[3], (clip[2] + clip[3]) / (2.0f * clip[3]));
}

static void PlaceCullSphere(const vxBounds& bounds, const float modelMatrix[16], vxVec3& center, float& radius) {
    const vxVec3 localCenter = (bounds[0] + bounds[1]) * 0.5f;
    // The radius is measured in model space and used in world space, so modelMatrix must not
    // scale. Bounds from (-3, -4, -12) to (3, 4, 12) give 13.
    radius = (localCenter - bounds[0]).Length();
    R_LocalPointToGlobal(modelMatrix, localCenter, center);
}

static void PlaceCullCorners(const vxBounds& bounds, const float modelMatrix[16], vxVec3 corners[8]) {
    for (int i = 0; i < 8; i++) {
        // The bits of i choose minimum or maximum per axis: i = 5 is maximum x, minimum y, maximum
        // z.
        const vxVec3 local(bounds[i & 1].x, bounds[(i >> 1) & 1].y, bounds[(i >> 2) & 1].z);
        R_LocalPointToGlobal(modelMatrix, local, corners[i]);
    }
}

static bool SphereOutsidePlanes(const vxVec3& center, float radius, int numPlanes, const vxPlane* planes) {
    for (int i = 0; i < numPlanes; i++) {
        // One plane with the sphere entirely on its outer side is enough. A false result means not
        // proven outside, not that the sphere is inside.
        if (planes[i].Distance(center) > radius) {
            return true;
        }
    }
    return false;
}

static bool CornersOutsidePlanes(const vxVec3 corners[8], int numPlanes, const vxPlane* planes) {
    for (int p = 0; p < numPlanes; p++) {
        int j = 0;
        for (; j < 8; j++) {
            // One corner behind the plane ends the search; j reaches 8 if there is none. A corner
            // exactly on the plane counts as outside, and corners outside different planes do not
            // cull the box.
            if (planes[p].Distance(corners[j]) < 0.0f) {
                break;
            }
        }
        if (j == 8) {
            tr.pc[PC_BOX_OUT]++;
            return true;
        }
    }
    tr.pc[PC_BOX_IN]++;
    return false;
}

bool R_RadiusCullLocalBounds(const vxBounds& bounds, const float modelMatrix[16], int numPlanes,
                             const vxPlane* planes) {
    if (r_useCulling.GetInteger() == 0) {
        return false;
    }
    vxVec3 center;
    float radius;
    PlaceCullSphere(bounds, modelMatrix, center, radius);
    return SphereOutsidePlanes(center, radius, numPlanes, planes);
}

bool R_CornerCullLocalBounds(const vxBounds& bounds, const float modelMatrix[16], int numPlanes,
                             const vxPlane* planes) {
    // Level 1 stops at the sphere test; the corners need 2 or more.
    if (r_useCulling.GetInteger() < 2) {
        return false;
    }
    vxVec3 corners[8];
    PlaceCullCorners(bounds, modelMatrix, corners);
    return CornersOutsidePlanes(corners, numPlanes, planes);
}

bool R_CullLocalBounds(const vxBounds& bounds, const float modelMatrix[16], int numPlanes, const vxPlane* planes) {
    if (R_RadiusCullLocalBounds(bounds, modelMatrix, numPlanes, planes)) {
        return true;
    }
    return R_CornerCullLocalBounds(bounds, modelMatrix, numPlanes, planes);
}

// Does the transforms once so that a box can be tested against several plane sets with
// R_CullPlacedBox, which follows the same levels and order as R_CullLocalBounds.
void R_PlaceCullBox(const vxBounds& bounds, const float modelMatrix[16], placedCullBox_t& box) {
    PlaceCullSphere(bounds, modelMatrix, box.center, box.radius);
    PlaceCullCorners(bounds, modelMatrix, box.corners);
}

bool R_CullPlacedBox(const placedCullBox_t& box, int numPlanes, const vxPlane* planes) {
    const int mode = r_useCulling.GetInteger();
    if (mode == 0) {
        return false;
    }
    if (SphereOutsidePlanes(box.center, box.radius, numPlanes, planes)) {
        return true;
    }
    return mode >= 2 && CornersOutsidePlanes(box.corners, numPlanes, planes);
}

// Reorders whole triangles in place so that neighbours in the list tend to share an edge; the
// corner order within a triangle is kept. Triangles (0,1,2), (5,6,7), (2,1,3) come out as first,
// third, second: the third shares vertices 1 and 2 with the first, and the chain then restarts at
// the lowest one left.
void R_OrderIndexes(int numIndexes, int32_t* indexes) {
    if (!r_orderIndexes.GetBool() || numIndexes < 3) {
        return;
    }
    const int numTris = numIndexes / 3;
    vxList<int32_t> oldIndexes;
    oldIndexes.SetNum(numIndexes);
    int numVerts = 0;
    for (int i = 0; i < numIndexes; i++) {
        oldIndexes[i] = indexes[i];
        if (indexes[i] + 1 > numVerts) {
            numVerts = indexes[i] + 1;
        }
    }
    // Each vertex's triangles, the last pushed first: heads per vertex, links per corner.
    vxList<int> head, next;
    head.SetNum(numVerts);
    next.SetNum(numTris * 3);
    for (int v = 0; v < numVerts; v++) {
        head[v] = -1;
    }
    for (int i = 0; i < numTris * 3; i++) {
        // Corner i belongs to triangle i / 3. After (0,1,2), (2,1,3), vertex 1 has head 4, next[4]
        // = 1 and next[1] = -1: triangle 1, then triangle 0.
        next[i] = head[oldIndexes[i]];
        head[oldIndexes[i]] = i;
    }
    vxList<bool> used;
    used.SetNum(numTris);
    for (int t = 0; t < numTris; t++) {
        used[t] = false;
    }

    int written = 0;
    int lowest = 0;
    while (written < numTris * 3) {
        while (lowest < numTris && used[lowest]) {
            lowest++;
        }
        if (lowest == numTris) {
            common->Error("R_OrderIndexes: ran out of unused tris");
        }
        int tri = lowest;
        while (tri >= 0) {
            const int32_t* corners = &oldIndexes[tri * 3];
            for (int k = 0; k < 3; k++) {
                indexes[written++] = corners[k];
            }
            used[tri] = true;
            // Along the edges (a, b), (b, c), (c, a): the first unwritten triangle that shares one.
            int found = -1;
            for (int e = 0; e < 3 && found < 0; e++) {
                const int a = corners[e], b = corners[(e + 1) % 3];
                for (int ref = head[a]; ref >= 0; ref = next[ref]) {
                    const int other = ref / 3;
                    if (used[other]) {
                        continue;
                    }
                    const int32_t* oc = &oldIndexes[other * 3];
                    // other is in the list of a, so finding b among its corners means it holds the
                    // edge, in either direction.
                    if (oc[0] == b || oc[1] == b || oc[2] == b) {
                        found = other;
                        break;
                    }
                }
            }
            tri = found;
        }
    }
}

// Builds the surface of the convex solid behind up to six outward planes. The caller takes over
// the returned surface and the new windings; entries of windings for dropped faces are not
// written, so they should be null beforehand.
triSurf_t* R_PolytopeSurface(int numPlanes, const vxPlane* planes, vxWinding** windings) {
    const int MAX_POLYTOPE_PLANES = 6;
    if (numPlanes > MAX_POLYTOPE_PLANES) {
        common->Error("R_PolytopeSurface: more than %d planes", MAX_POLYTOPE_PLANES);
    }
    vxFixedWinding planeWindings[MAX_POLYTOPE_PLANES];
    int numVerts = 0, numIndexes = 0;
    for (int i = 0; i < numPlanes; i++) {
        vxFixedWinding& w = planeWindings[i];
        w.BaseForPlane(planes[i]);
        for (int j = 0; j < numPlanes; j++) {
            // Keeps the part behind every other plane.
            if (j != i && !w.ClipInPlace(-planes[j], 0.1f)) {
                break;
            }
        }
        // Must agree with the test in the second loop, because the allocations are sized by these
        // sums. A box has six quads, so 6 * 4 = 24 vertices and 6 * 2 * 3 = 36 indexes.
        if (w.GetNumPoints() <= 2) {
            continue;
        }
        numVerts += w.GetNumPoints();
        numIndexes += (w.GetNumPoints() - 2) * 3;
    }

    triSurf_t* tri = R_AllocStaticTriSurf();
    R_AllocStaticTriSurfVerts(tri, numVerts);
    R_AllocStaticTriSurfIndexes(tri, numIndexes);
    for (int i = 0; i < numPlanes; i++) {
        const vxFixedWinding& w = planeWindings[i];
        if (w.GetNumPoints() < 3) {
            continue;
        }
        const int first = tri->numVerts;
        for (int k = 0; k < w.GetNumPoints(); k++) {
            vxDrawVert& v = tri->verts[tri->numVerts++];
            memset(static_cast<void*>(&v), 0, sizeof(v));
            v.position.Set(w[k].x, w[k].y, w[k].z);
        }
        // A fan around the face's first vertex: a quad gives (0, 1, 2) and (0, 2, 3), offset by
        // first.
        for (int k = 1; k < w.GetNumPoints() - 1; k++) {
            tri->indexes[tri->numIndexes++] = first;
            tri->indexes[tri->numIndexes++] = first + k;
            tri->indexes[tri->numIndexes++] = first + k + 1;
        }
        if (windings) {
            windings[i] = new vxWinding(w);
        }
    }
    R_BoundTriSurf(tri);
    return tri;
}

void R_ShowScreenRect(const vxScreenRect& rect, int colorIndex) {
    if (rect.IsEmpty() || !tr.viewDef || !tr.viewDef->world) {
        return;
    }
    static const vxVec4* const colors[8] = {&colorRed,     &colorGreen, &colorBlue,  &colorYellow,
                                            &colorMagenta, &colorCyan,  &colorWhite, &colorPurple};
    // The mask wraps the index into the table of eight: 9 picks green.
    tr.viewDef->world->DebugScreenRect(*colors[colorIndex & 7], rect, tr.viewDef);
}
