// Decals: the projection volume, cutting model triangles by it, the blocks that keep the
// pieces, their fading and their expiry.
#include "renderer/models/ModelDecal.h"

#include <cstring>
#include <vector>

#include "core/geometry/Winding.h"
#include "core/math/Math.h"
#include "core/simd/Simd.h"
#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/world/ViewDef.h"

// Marks a model with pieces of its own triangles that lie inside a projection volume.
// CreateProjectionInfo turns a four-point winding into clip, fade and texture planes,
// ProjectionInfoToModelSpace moves them into the model's space, and ProjectOntoModel clips the
// triangles against them. What remains is split at the fade planes and stored by AppendWinding in
// a chain of fixed-size blocks, each for one material. Later UpdateFadeColors recolours a block by
// age, and ExpireDecals packs or frees blocks, so its return value replaces the old head of the
// chain.
static vxVec3 PointOf(const vxVec5& p) { return vxVec3(p.x, p.y, p.z); }

// The normal of a clip plane, unit length with the degenerate-normal rule; false when the
// points give no direction (equal neighbours, or the origin on the line of an edge).
static bool ClipNormal(const vxVec3& a, const vxVec3& b, vxVec3& normal) {
    normal = a.Cross(b);
    const float lengthSqr = normal.LengthSqr();
    if (!(lengthSqr > 0.0f)) {
        return false;
    }
    normal.Normalize();
    normal.SnapToAxis();
    return true;
}

// Heights are measured along the winding's normal: the winding plane is at 0 and projectionOrigin
// at g. The volume lies between the two, and the positive side of a clip plane is the outside.
// When this returns false, info may be partly written and must not be used.
bool vxRenderModelDecal::CreateProjectionInfo(decalProjection_t& info, const vxWinding& winding,
                                              const vxVec3& projectionOrigin, bool parallel, float fadeDepth,
                                              const vxMaterial* material, int startTime) {
    if (winding.GetNumPoints() != 4) {
        common->Printf("vxRenderModelDecal::CreateProjectionInfo: winding must have %d points\n", 4);
        return false;
    }

    info.origin = projectionOrigin;
    info.material = material;
    info.parallel = parallel;
    info.fadeDepth = fadeDepth;
    info.startTime = startTime;
    info.allSurfaces = false;

    vxPlane plane;
    winding.GetPlane(plane);
    const vxVec3 n = plane.Normal();
    const float d = plane.d;
    const float g = plane.Distance(projectionOrigin);
    winding.GetBounds(info.bounds);

    if (parallel) {
        info.bounds[0] -= vxVec3(g, g, g);
        info.bounds[1] += vxVec3(g, g, g);
    } else {
        info.bounds.AddPoint(projectionOrigin);
    }
    for (int i = 0; i < 4; i++) {
        const vxVec3 p0 = PointOf(winding[i]);
        const vxVec3 p1 = PointOf(winding[(i + 1) % 4]);
        vxVec3 normal;
        // Parallel sides follow the winding's normal; otherwise each side runs through
        // projectionOrigin, so the volume narrows to a point there.
        const vxVec3 along = parallel ? n : projectionOrigin - p0;
        // A plane without direction would keep or cut everything at random.
        if (!ClipNormal(along, p1 - p0, normal)) {
            return false;
        }
        info.clipPlanes[i].SetNormal(normal);
        info.clipPlanes[i].FitThroughPoint(p0);
    }
    // Plane 4 passes through projectionOrigin and plane 5 through the winding, facing opposite
    // ways. The fade planes lie fadeDepth inside these ends: with g 64 and fadeDepth 8, at heights
    // 8 and 56.
    info.clipPlanes[4] = vxPlane(n, d - g);
    info.clipPlanes[5] = vxPlane(-n, -d);
    info.fadePlanes[0] = vxPlane(n, d - fadeDepth);
    info.fadePlanes[1] = vxPlane(-n, g - (fadeDepth + d));

    const vxVec3 p0 = PointOf(winding[0]);
    const vxVec3 p1 = PointOf(winding[1]);
    const vxVec3 p2 = PointOf(winding[2]);
    const float ds1 = winding[1].s - winding[0].s;
    const float ds2 = winding[2].s - winding[0].s;
    const float dt1 = winding[1].t - winding[0].t;
    const float dt2 = winding[2].t - winding[0].t;
    // Holds one over the determinant of the texture edges. a and b are the moves in space that go
    // with a step of 1 in s or t, and dividing by the squared length makes each a gradient: if 32
    // units span s from 0 to 1, sNormal has length 1/32. Distance to these planes is therefore a
    // texture coordinate.
    const float area = 1.0f / (ds1 * dt2 - dt1 * ds2);
    const vxVec3 a = ((p1 - p0) * dt2 - (p2 - p0) * dt1) * area;
    const vxVec3 b = ((p2 - p0) * ds1 - (p1 - p0) * ds2) * area;
    const vxVec3 sNormal = a / a.LengthSqr();
    const vxVec3 tNormal = b / b.LengthSqr();
    info.texturePlanes[0] = vxPlane(sNormal, winding[0].s - sNormal * p0);
    info.texturePlanes[1] = vxPlane(tNormal, winding[0].t - tNormal * p0);
    return true;
}

void vxRenderModelDecal::ProjectionInfoToModelSpace(decalProjection_t& localInfo, const decalProjection_t& info,
                                                    const vxVec3& origin, const vxMat3& axis) {
    float modelMatrix[16];
    R_AxisToModelMatrix(axis, origin, modelMatrix);
    for (int j = 0; j < 6; j++) {
        R_GlobalPlaneToLocal(modelMatrix, info.clipPlanes[j], localInfo.clipPlanes[j]);
    }
    for (int j = 0; j < 2; j++) {
        R_GlobalPlaneToLocal(modelMatrix, info.fadePlanes[j], localInfo.fadePlanes[j]);
        R_GlobalPlaneToLocal(modelMatrix, info.texturePlanes[j], localInfo.texturePlanes[j]);
    }
    R_GlobalPointToLocal(modelMatrix, info.origin, localInfo.origin);
    localInfo.bounds.FromTransformedBounds(info.bounds + (-origin), vxVec3(0.0f, 0.0f, 0.0f), axis.Transpose());
    localInfo.material = info.material;
    localInfo.parallel = info.parallel;
    localInfo.fadeDepth = info.fadeDepth;
    localInfo.startTime = info.startTime;
    localInfo.allSurfaces = info.allSurfaces;
}

vxRenderModelDecal* vxRenderModelDecal::Alloc() {
    // The vertex and index arrays are filled as windings arrive; only the header starts clear.
    vxRenderModelDecal* decal = new vxRenderModelDecal;
    decal->material = nullptr;
    std::memset(&decal->tri, 0, sizeof(decal->tri));
    decal->tri.verts = decal->verts;
    decal->tri.indexes = decal->indexes;
    decal->next = nullptr;
    return decal;
}

void vxRenderModelDecal::Free(vxRenderModelDecal* decal) { delete decal; }

// A fan of n points needs n vertices and 3 * (n - 2) indexes: 5 points take 5 and 9. The
// comparisons are strict, and AppendWinding tests the same limits for an empty block, so the two
// must change together.
bool vxRenderModelDecal::Fits(int numPoints) const {
    return tri.numVerts + numPoints < MAX_DECAL_VERTS && tri.numIndexes + 3 * (numPoints - 2) < MAX_DECAL_INDEXES;
}

// Inclusive overlap of two boxes.
static bool BoundsTouch(const vxBounds& a, const vxBounds& b) {
    for (int i = 0; i < 3; i++) {
        if (a[0][i] > b[1][i] || a[1][i] < b[0][i]) {
            return false;
        }
    }
    return true;
}

void vxRenderModelDecal::ProjectOntoModel(const vxRenderModel* model, const decalProjection_t& localInfo) {
    std::vector<byte> cullBits;
    for (int surfaceNum = 0; surfaceNum < model->NumSurfaces(); surfaceNum++) {
        const modelSurface_t* surf = model->Surface(surfaceNum);
        const triSurf_t* stri = surf->geometry;
        if (stri == nullptr || surf->material == nullptr) {
            continue;
        }
        if (!surf->material->allowOverlays && !localInfo.allSurfaces) {
            continue;
        }
        if (!BoundsTouch(stri->bounds, localInfo.bounds)) {
            continue;
        }

        cullBits.resize(static_cast<size_t>(stri->numVerts > 0 ? stri->numVerts : 1));
        simdProcessor->DecalPointCull(cullBits.data(), localInfo.clipPlanes, stri->verts, stri->numVerts);

        const vxVec3 windingNormal = localInfo.clipPlanes[4].Normal();
        const vxPlane& backPlane = localInfo.clipPlanes[5];
        for (int i = 0; i + 2 < stri->numIndexes; i += 3) {
            const int v[3] = {stri->indexes[i], stri->indexes[i + 1], stri->indexes[i + 2]};
            const byte c0 = cullBits[v[0]];
            const byte c1 = cullBits[v[1]];
            const byte c2 = cullBits[v[2]];
            // Bit j marks a vertex outside clip plane j. A bit common to all three puts the whole
            // triangle outside one plane: 3, 2 and 6 share bit 1 and are dropped. With 1, 2 and 4
            // nothing is shared, so clipping has to decide.
            if (c0 & c1 & c2) {
                continue;
            }
            // Triangles turned away from the winding's normal are skipped, with some slack: a
            // product of -0.05 still passes, -0.5 does not. Without derived face planes the test
            // is not made.
            if (stri->facePlanes != nullptr && stri->facePlanesDerived &&
                stri->facePlanes[i / 3].Normal() * windingNormal < -0.1f) {
                continue;
            }

            vxFixedWinding w;
            for (int k = 0; k < 3; k++) {
                const vxVec3& p = stri->verts[v[k]].position;
                vxVec3 onPlane = p;
                if (!localInfo.parallel) {
                    const float denom = (p - localInfo.origin) * backPlane.Normal();
                    if (denom != 0.0f) {
                        // Slides the vertex along its line to the origin onto the winding plane;
                        // only the texture coordinate is read there, the position stays p. With
                        // the origin at height 64 and p at 16, Distance is -16 and denom 48, so
                        // scale is -1/3 and the height becomes 16 - 48/3 = 0. A denom of 0 means a
                        // line parallel to the plane, and p itself is used.
                        const float scale = backPlane.Distance(p) / denom;
                        onPlane = p + (localInfo.origin - p) * scale;
                    }
                }
                w.AddPoint(vxVec5(p.x, p.y, p.z, localInfo.texturePlanes[0].Distance(onPlane),
                                  localInfo.texturePlanes[1].Distance(onPlane)));
            }

            const byte crossed = c0 | c1 | c2;
            for (int j = 0; j < 6 && w.GetNumPoints() > 0; j++) {
                if (crossed & (1 << j)) {
                    w.ClipInPlace(-localInfo.clipPlanes[j], 0.1f);
                }
            }
            if (w.GetNumPoints() > 0) {
                AppendWindingSplitByFade(w, localInfo.material, localInfo.fadePlanes, localInfo.fadeDepth,
                                         localInfo.startTime);
            }
        }
    }
}

void vxRenderModelDecal::AppendWindingSplitByFade(const vxWinding& winding, const vxMaterial* mat,
                                                  const vxPlane fadePlanes[2], float fadeDepth, int startTime) {
    vxFixedWinding front(winding);
    vxFixedWinding back;
    for (int j = 0; j < 2; j++) {
        // Fade is stored per vertex, so the ramps need vertices where they begin. Unsplit, a
        // triangle reaching from one end of the volume to the other would have fade 0 at its
        // corners and vanish in the middle as well.
        if (front.Split(&back, fadePlanes[j], 0.1f) == PLANESIDE_CROSS) {
            AppendWinding(back, mat, fadePlanes, fadeDepth, startTime);
        }
    }
    AppendWinding(front, mat, fadePlanes, fadeDepth, startTime);
}

void vxRenderModelDecal::AppendWinding(const vxWinding& w, const vxMaterial* mat, const vxPlane fadePlanes[2],
                                       float fadeDepth, int startTime) {
    const int n = w.GetNumPoints();
    // A winding too large for an empty block would chain blocks forever.
    if (n < 3 || n >= MAX_DECAL_VERTS || 3 * (n - 2) >= MAX_DECAL_INDEXES) {
        return;
    }
    vxRenderModelDecal* block = this;
    // Takes the first block that has room and is empty or holds the same material, adding one at
    // the end if there is none. mat must not be null, as a null material marks a block as empty.
    while (!((block->material == nullptr || block->material == mat) && block->Fits(n))) {
        if (block->next == nullptr) {
            block->next = Alloc();
        }
        block = block->next;
    }
    block->material = mat;

    const decalInfo_t& info = mat->GetDecalInfo();
    const float invFade = -1.0f / fadeDepth;
    const int first = block->tri.numVerts;
    for (int i = 0; i < n; i++) {
        const vxVec3 p = PointOf(w[i]);
        vxDrawVert& v = block->verts[first + i];
        // f is 1 at an end of the volume, 0 at its fade plane and negative further in, so the
        // second end is tried only when the first does not apply. With g 64 and fadeDepth 8,
        // height 2 gives f 0.75 and a fade of 0.25; height 30 is negative for both and gets 1.
        float f = fadePlanes[0].Distance(p) * invFade;
        float scale;
        if (f < 0.0f) {
            f = fadePlanes[1].Distance(p) * invFade;
        }
        if (f < 0.0f) {
            block->vertFade[first + i] = 1.0f;
            scale = 1.0f;
        } else if (f > 0.99f) {
            block->vertFade[first + i] = 0.0f;
            scale = 0.0f;
        } else {
            block->vertFade[first + i] = 1.0f - f;
            scale = 1.0f - f;
        }
        for (int k = 0; k < 4; k++) {
            const int c = vxMath::FloatToIntSat(info.start[k] * 255.0f * scale);
            v.color[k] = static_cast<byte>(c < 0 ? 0 : (c > 255 ? 255 : c));
        }
        v.position = p;
        v.texCoord = vxVec2(w[i].s, w[i].t);
    }
    for (int k = 2; k < n; k++) {
        const int at = block->tri.numIndexes;
        // With first 10 and n 4 the triangles are 10, 11, 12 and 10, 12, 13. The start time is
        // kept per index, so it can be packed alongside the indexes.
        block->indexes[at] = first;
        block->indexes[at + 1] = first + k - 1;
        block->indexes[at + 2] = first + k;
        block->triStartTime[at] = block->triStartTime[at + 1] = block->triStartTime[at + 2] = startTime;
        block->tri.numIndexes += 3;
    }
    block->tri.numVerts += n;
}

vxRenderModelDecal* vxRenderModelDecal::ExpireDecals(vxRenderModelDecal* decals, int time) {
    if (decals == nullptr) {
        return nullptr;
    }
    decals->next = ExpireDecals(decals->next, time);
    if (decals->material == nullptr) {
        vxRenderModelDecal* rest = decals->next;
        Free(decals);
        return rest;
    }
    const decalInfo_t& info = decals->material->GetDecalInfo();
    // With stayTime 2000, fadeTime 1000 and time 5000 the limit is 2000: a triangle started at
    // 2000 goes, one started at 2001 stays.
    const int minTime = time - (info.stayTime + info.fadeTime);

    int remap[MAX_DECAL_VERTS];
    for (int i = 0; i < MAX_DECAL_VERTS; i++) {
        remap[i] = -1;
    }
    int numIndexes = 0;
    for (int i = 0; i + 2 < decals->tri.numIndexes; i += 3) {
        if (decals->triStartTime[i] > minTime) {
            for (int k = 0; k < 3; k++) {
                decals->indexes[numIndexes + k] = decals->indexes[i + k];
                decals->triStartTime[numIndexes + k] = decals->triStartTime[i + k];
            }
            numIndexes += 3;
        }
    }
    if (numIndexes == 0) {
        vxRenderModelDecal* rest = decals->next;
        Free(decals);
        return rest;
    }
    for (int i = 0; i < numIndexes; i++) {
        // 0 only means in use here; the next loop replaces it with the new vertex number, while -1
        // stays for a vertex no kept triangle needs. If only vertices 4, 5 and 6 are in use, they
        // become 0, 1 and 2.
        remap[decals->indexes[i]] = 0;
    }
    // Kept vertices move down in order, with their fade values.
    int numVerts = 0;
    for (int i = 0; i < decals->tri.numVerts; i++) {
        if (remap[i] == 0) {
            decals->verts[numVerts] = decals->verts[i];
            decals->vertFade[numVerts] = decals->vertFade[i];
            remap[i] = numVerts++;
        }
    }
    for (int i = 0; i < numIndexes; i++) {
        decals->indexes[i] = remap[decals->indexes[i]];
    }
    decals->tri.numIndexes = numIndexes;
    decals->tri.numVerts = numVerts;
    return decals;
}

void vxRenderModelDecal::UpdateFadeColors(int viewTime) {
    if (material == nullptr) {
        return;
    }
    const decalInfo_t& info = material->GetDecalInfo();
    for (int i = 0; i + 2 < tri.numIndexes; i += 3) {
        const int age = viewTime - triStartTime[i];
        // Up to stayTime the colours from AppendWinding stand. A fadeTime of 0 leaves no age that
        // passes, so the division below is not reached.
        if (!(age > info.stayTime && age <= info.stayTime + info.fadeTime)) {
            continue;
        }
        const float f = static_cast<float>(age - info.stayTime) / static_cast<float>(info.fadeTime);
        float c[4];
        for (int k = 0; k < 4; k++) {
            c[k] = info.start[k] + f * (info.end[k] - info.start[k]);
        }
        for (int j = 0; j < 3; j++) {
            const int v = indexes[i + j];
            for (int k = 0; k < 4; k++) {
                // Computed from the stored fade and not from the current colour, so repeated calls
                // do not compound, and a vertex shared within a fan gets the same result each
                // time.
                const int value = vxMath::FloatToIntSat(vertFade[v] * 255.0f * c[k]);
                verts[v].color[k] = static_cast<byte>(value < 0 ? 0 : (value > 255 ? 255 : value));
            }
        }
    }
}
